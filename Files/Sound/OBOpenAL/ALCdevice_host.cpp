// The output device: keeps updateCount fragments of updateSize frames queued
// on the host's audio output, mixing a fragment whenever one has played.
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Value.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Host/Audio/HostAudio.h"
#include "Platform/MemoryManager.h"

namespace {

// The names the device offers: the host's outputs, marked as such.
std::vector<std::string> OutputDeviceNames()
{
    std::vector<std::string> names;
    for (const std::string& output : HostAudio_OutputNames())
        names.push_back(output + " via SDL audio");
    return names;
}

uint32_t HostDeviceThread(CThread* thread)
{
    ALCdevice_host* device = static_cast<ALCdevice_host*>(thread->data);
    const size_t frameBytes = size_t(Format_Channels(device->format)) * size_t(Format_Bytes(device->format));
    const size_t fragment = size_t(device->updateSize) * frameBytes;
    const size_t bufferBytes = size_t(device->updateCount) * fragment;
    device->mixBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(fragment, __FILE__, __LINE__, true));
    while (!thread->stopRequested) {
        size_t queued = HostAudio_QueuedBytes(device->output);
        size_t room = queued < bufferBytes ? bufferBytes - queued : 0;
        bool mixed = false;
        for (; room >= fragment && !thread->stopRequested; room -= fragment) {
            // Without a current context nothing is mixed; the output plays silence meanwhile.
            if (!ALu_MixAndAdvance(device, device->mixBuffer, ALsizei(device->updateSize)))
                break;
            if (!HostAudio_Queue(device->output, device->mixBuffer, fragment))
                break;
            mixed = true;
        }
        if (!mixed)
            Thread_Sleep(1);
    }
    return 0;
}

}

ALCdevice_host::~ALCdevice_host()
{
    StopThread();
    HostAudio_Close(output);
    MemoryManager::Free(deviceName);
}

void ALCdevice_host::Open(const char* name)
{
    updateCount = 4;
    std::vector<std::string> names = OutputDeviceNames();
    if (names.empty()) {
        dbg_csol->Output("No audio output devices found.  Will fallback to use dummy output.\n");
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    size_t chosen = 0;
    if (name) {
        while (chosen < names.size() && names[chosen] != name)
            ++chosen;
        if (chosen == names.size()) {
            dbg_csol->Output("Unable to find output device \"%s\" defaulting to \"%s\"\n", name, names[0].c_str());
            chosen = 0;
        }
    }
    outputIndex = chosen;
    MemoryManager::Free(deviceName);
    deviceName = String_Duplicate(names[chosen].c_str());
}

void ALCdevice_host::Reset()
{
    // The output stays 16-bit stereo at the device's frequency; the host converts for its hardware.
    HostAudioFormat wanted;
    wanted.frequency = int(frequency);
    wanted.channels = Format_Channels(format);
    std::string reason;
    output = HostAudio_Open(outputIndex, wanted, &reason);
    if (!output) {
        dbg_csol->Output("Unable to open audio output for device \"%s\": %s\n", deviceName ? deviceName : "",
                         reason.c_str());
        AL_SetError(AL_INVALID_VALUE);
    }
}

void ALCdevice_host::Start() { thread.Start(HostDeviceThread, this); }

void ALCdevice_host::Stop()
{
    // The thread has ended before its output goes.
    StopThread();
    HostAudio_Close(output);
    output = nullptr;
}
