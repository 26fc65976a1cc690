/*
 * Two abstract device classes and the functions by which each backend lists and opens its devices;
 * HostAudio.cpp picks the backend and then reaches an open device through these virtual methods
 * alone.
 */
#pragma once
// Private to Host/Audio: an open output or capture device of one backend.
#include <cstddef>
#include <string>
#include <vector>

#include "Host/Audio/HostAudio.h"

class HostAudioOutput {
public:
    // Must stay virtual: HostAudio_Close deletes through this base pointer, and the SDL class
    // closes its device in its own destructor.
    virtual ~HostAudioOutput() = default;
    virtual size_t QueuedBytes() = 0;
    virtual bool Queue(const void* frames, size_t bytes) = 0;
};

class HostAudioCapture {
public:
    virtual ~HostAudioCapture() = default;
    virtual void SetCapturing(bool on) = 0;
    virtual size_t CapturedBytes() = 0;
    virtual size_t Read(void* out, size_t bytes) = 0;
};

namespace Host {
std::vector<std::string> Audio_OutputNamesSDL();
HostAudioOutput* Audio_OpenSDL(size_t index, const HostAudioFormat& format, std::string* error);
std::vector<std::string> Audio_CaptureNamesSDL();
HostAudioCapture* Audio_OpenCaptureSDL(const std::string& name, const HostAudioFormat& format, std::string* error);
std::vector<std::string> Audio_OutputNamesNull();
HostAudioOutput* Audio_OpenNull(std::string* error);
HostAudioCapture* Audio_OpenCaptureNull(std::string* error);
}
