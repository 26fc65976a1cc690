/*
 * Forwards the audio calls to the backend chosen at run time. The choice is read only when listing
 * or opening; an open device carries its backend in its virtual methods, so a later switch does
 * not redirect it. Calls on a null device do nothing or give 0 or false, so the result of a failed
 * open can be passed on.
 */
#include "Host/Audio/HostAudio.h"

#include <atomic>

#include "Host/Audio/AudioBackend.h"

namespace {
std::atomic<Host::AudioBackend> g_backend{Host::AudioBackend::SDL};
}

void HostAudio_SetBackend(Host::AudioBackend backend) { g_backend.store(backend); }

std::vector<std::string> HostAudio_OutputNames()
{
    if (g_backend.load() == Host::AudioBackend::SDL)
        return Host::Audio_OutputNamesSDL();
    return Host::Audio_OutputNamesNull();
}

HostAudioOutput* HostAudio_Open(size_t index, const HostAudioFormat& format, std::string* error)
{
    // The index counts within the SDL name list, so names and open must use the same backend.
    if (g_backend.load() == Host::AudioBackend::SDL)
        return Host::Audio_OpenSDL(index, format, error);
    return Host::Audio_OpenNull(error);
}

size_t HostAudio_QueuedBytes(HostAudioOutput* output) { return output ? output->QueuedBytes() : 0; }

bool HostAudio_Queue(HostAudioOutput* output, const void* frames, size_t bytes)
{
    return output && output->Queue(frames, bytes);
}

void HostAudio_Close(HostAudioOutput* output) { delete output; }

std::vector<std::string> HostAudio_CaptureNames()
{
    if (g_backend.load() == Host::AudioBackend::SDL)
        return Host::Audio_CaptureNamesSDL();
    return {};
}

HostAudioCapture* HostAudio_OpenCapture(const std::string& name, const HostAudioFormat& format, std::string* error)
{
    if (g_backend.load() == Host::AudioBackend::SDL)
        return Host::Audio_OpenCaptureSDL(name, format, error);
    return Host::Audio_OpenCaptureNull(error);
}

void HostAudio_SetCapturing(HostAudioCapture* capture, bool on)
{
    if (capture)
        capture->SetCapturing(on);
}

size_t HostAudio_CapturedBytes(HostAudioCapture* capture) { return capture ? capture->CapturedBytes() : 0; }

size_t HostAudio_ReadCapture(HostAudioCapture* capture, void* out, size_t bytes)
{
    // With a null out the device is not asked at all, so the collected bytes stay queued.
    return capture && out ? capture->Read(out, bytes) : 0;
}

void HostAudio_CloseCapture(HostAudioCapture* capture) { delete capture; }
