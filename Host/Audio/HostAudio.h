#pragma once
// Audio output and capture. The SDL backend (the default) plays and records
// through SDL audio; the Null backend has no output and no capture device at
// all, so the engine's mixer paces itself by the clock instead. An output
// takes interleaved signed 16-bit frames pushed into its queue and plays them
// in order; an empty queue plays silence. A capture device collects signed
// 16-bit frames while it captures, to be read oldest first.
#include <cstddef>
#include <string>
#include <vector>

namespace Host {
enum class AudioBackend : unsigned char { Null, SDL };
}

class HostAudioOutput;
class HostAudioCapture;

struct HostAudioFormat {
    int frequency = 48000;
    int channels = 2;
};

void HostAudio_SetBackend(Host::AudioBackend backend);
// The outputs that can be opened, by name (empty when there is none).
std::vector<std::string> HostAudio_OutputNames();
// Opens output `index` of HostAudio_OutputNames for frames of the format and
// starts playing; null with a reason in *error when it cannot.
HostAudioOutput* HostAudio_Open(size_t index, const HostAudioFormat& format, std::string* error);
// Bytes queued and not yet played.
size_t HostAudio_QueuedBytes(HostAudioOutput* output);
// Appends whole frames to the queue; false when the output refused them.
bool HostAudio_Queue(HostAudioOutput* output, const void* frames, size_t bytes);
// Stops the output and releases it (null does nothing).
void HostAudio_Close(HostAudioOutput* output);

// The capture devices that can be opened, by name (empty when there is none).
std::vector<std::string> HostAudio_CaptureNames();
// Opens the named capture device for frames of the format, not capturing
// yet; null with a reason in *error when it cannot.
HostAudioCapture* HostAudio_OpenCapture(const std::string& name, const HostAudioFormat& format, std::string* error);
// Starts or stops collecting frames (what was collected stays readable).
void HostAudio_SetCapturing(HostAudioCapture* capture, bool on);
// Bytes collected and not read yet.
size_t HostAudio_CapturedBytes(HostAudioCapture* capture);
// Moves up to `bytes` collected bytes, oldest first, into `out`; the bytes moved.
size_t HostAudio_ReadCapture(HostAudioCapture* capture, void* out, size_t bytes);
// Stops the device and releases it (null does nothing).
void HostAudio_CloseCapture(HostAudioCapture* capture);
