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
