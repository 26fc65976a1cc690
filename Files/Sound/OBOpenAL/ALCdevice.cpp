// The ALC device calls and what every output device shares.
#include "Files/Base/Console.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Platform/MemoryManager.h"

// The mixing thread writes into mixBuffer, so the buffer is freed only after the join. No stop is
// requested here: a thread that was started must have been told to end through StopThread.
ALCdevice_struct::~ALCdevice_struct()
{
    thread.Join();
    MemoryManager::Free(mixBuffer);
}

// Runs a second time from ~ALCdevice_host after alcCloseDevice has called Stop, and also on a
// device that was never started because Open failed, so Join has to accept an ended or unstarted
// thread.
void ALCdevice_struct::StopThread()
{
    thread.terminationMutex->Lock();
    thread.stopRequested = true;
    thread.terminationMutex->Unlock();
    thread.Join();
}

ALCdevice* alcOpenDevice(const ALCchar* name)
{
    // The output device first; any failure on the way falls back to the silent device.
    ALCdevice* device = new ALCdevice_host;
    device->Open("null");
    bool failed = alGetError() != AL_NO_ERROR;
    if (!failed) {
        Panning_Init(device);
        failed = alGetError() != AL_NO_ERROR;
    }
    // Reset opens the host's output and Start launches the thread that feeds it, so an output that
    // fails to open is caught before a thread exists.
    if (!failed) {
        device->Reset();
        failed = alGetError() != AL_NO_ERROR;
    }
    if (!failed) {
        device->Start();
        return device;
    }
    delete device;
    device = new ALCdevice_null;
    device->Open("null");
    Panning_Init(device);
    device->Reset();
    device->Start();
    return device;
}

ALCboolean alcCloseDevice(ALCdevice* device)
{
    if (!device)
        return ALC_FALSE;
    // The thread ends first, since it uses the device's fields and mixing buffer until it returns.
    device->Stop();
    device->Close();
    delete device;
    return ALC_TRUE;
}

ALCenum alcGetError(ALCdevice* device) { return device ? device->error : ALC_NO_ERROR; }

ALCdevice* alcCaptureOpenDevice(const ALCchar* name, ALCuint frequency, ALCenum format, ALCsizei size)
{
    auto* device = new ALCdevice_capture;
    if (!device->OpenCapture(name, frequency, format, size)) {
        delete device;
        return nullptr;
    }
    return device;
}

ALCboolean alcCaptureCloseDevice(ALCdevice* device)
{
    if (!device)
        return ALC_FALSE;
    device->CaptureStop();
    device->CaptureClose();
    delete device;
    return ALC_TRUE;
}

void alcCaptureStart(ALCdevice* device)
{
    if (device)
        device->CaptureStart();
}

void alcCaptureStop(ALCdevice* device)
{
    if (device)
        device->CaptureStop();
}

void alcCaptureSamples(ALCdevice* device, ALCvoid* buffer, ALCsizei samples)
{
    if (device)
        device->CaptureRead(buffer, samples);
}

void alcGetIntegerv(ALCdevice* device, ALCenum parameter, ALCsizei size, ALCint* data)
{
    if (parameter == ALC_CAPTURE_SAMPLES) {
        // A null device counts as 0 captured frames; without room in data nothing is written.
        if (data && size >= 1)
            data[0] = device ? device->CaptureAvailable() : 0;
        return;
    }
    dbg_csol->Output("OBOpenAl alcGetIntegerv currently does not support parameter %d\n", parameter);
}

const ALCchar* alcGetString(ALCdevice* device, ALCenum parameter)
{
    if (parameter == ALC_DEVICE_SPECIFIER)
        return device ? "OBOpenAL Device" : nullptr;
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
        // The list of capture names is given for a null device; an open one falls through to null.
        if (!device)
            return AL_CaptureDeviceList();
        dbg_csol->Output("OBOpenAl alcGetString currently does not support getting the name of a device\n");
    }
    return nullptr;
}
