// The silent device: mixes whole updates at the pace of the clock and
// discards them, so that sources advance and end as with a real output.
#include "Files/Base/Timing.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Platform/MemoryManager.h"

namespace {

uint32_t NullDeviceThread(CThread* thread)
{
    ALCdevice_null* device = static_cast<ALCdevice_null*>(thread->data);
    const uint32_t update = device->updateSize;
    const uint64_t frequency = device->frequency;
    device->mixBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(
        size_t(Format_Bytes(device->format)) * size_t(Format_Channels(device->format)) * update,
        "Files/Sound/OBOpenAL/ALCdevice_null", 68, true));
    uint64_t start = Timing_GetMicroseconds();
    while (!thread->stopRequested) {
        uint64_t now = Timing_GetMicroseconds();
        uint64_t pending = now > start ? (now - start) * frequency / 1000000 : 0;
        if (pending < update) {
            Thread_Sleep(1);
            continue;
        }
        while (pending >= update && !thread->stopRequested) {
            ALu_Mix(device, device->mixBuffer, ALsizei(update));
            ALu_Advance(device, ALsizei(update));
            start += uint64_t(update) * 1000000 / frequency;
            pending -= update;
        }
    }
    return 0;
}

}

void ALCdevice_null::Start() { thread.Start(NullDeviceThread, this); }

void ALCdevice_null::Stop() { StopThread(); }
