#include <SDL.h>

#include <algorithm>

#include "Host/Audio/AudioBackend.h"

namespace {

// SDL's output queue; the audio subsystem stays initialised while it is open.
class SDLAudioOutput final : public HostAudioOutput {
public:
    explicit SDLAudioOutput(SDL_AudioDeviceID device) : m_device(device) {}
    ~SDLAudioOutput() override
    {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    size_t QueuedBytes() override { return SDL_GetQueuedAudioSize(m_device); }
    bool Queue(const void* frames, size_t bytes) override
    {
        return bytes <= 0xFFFFFFFFu && SDL_QueueAudio(m_device, frames, static_cast<Uint32>(bytes)) == 0;
    }

private:
    SDL_AudioDeviceID m_device;
};

// An SDL capture device in queue mode: SDL collects the frames while it is
// not paused and hands them out oldest first.
class SDLAudioCapture final : public HostAudioCapture {
public:
    explicit SDLAudioCapture(SDL_AudioDeviceID device) : m_device(device) {}
    ~SDLAudioCapture() override
    {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void SetCapturing(bool on) override { SDL_PauseAudioDevice(m_device, on ? 0 : 1); }
    size_t CapturedBytes() override { return SDL_GetQueuedAudioSize(m_device); }
    size_t Read(void* out, size_t bytes) override
    {
        return SDL_DequeueAudio(m_device, out, static_cast<Uint32>(std::min<size_t>(bytes, 0xFFFFFFFFu)));
    }

private:
    SDL_AudioDeviceID m_device;
};

// Opens a device of 16-bit frames without a callback (its queue is used), the
// audio subsystem initialised; 0 with SDL's reason in *error.
SDL_AudioDeviceID OpenQueueDevice(const char* name, bool capture, const HostAudioFormat& format, std::string* error)
{
    SDL_AudioSpec wanted{};
    wanted.freq = format.frequency;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to and from what the hardware takes.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, capture ? 1 : 0, &wanted, &obtained, 0);
    if (device == 0)
        *error = SDL_GetError();
    return device;
}

// The output names; a driver that cannot list its outputs (count -1) offers
// its default output under the driver's name.
std::vector<std::string> ListOutputs(bool* defaultOnly)
{
    std::vector<std::string> names;
    *defaultOnly = false;
    int count = SDL_GetNumAudioDevices(0);
    if (count < 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        names.push_back(std::string(driver ? driver : "audio") + " default output");
        *defaultOnly = true;
    }
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.push_back(name ? name : "");
    }
    return names;
}

}

namespace Host {

std::vector<std::string> Audio_OutputNamesSDL()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return {};
    bool defaultOnly;
    std::vector<std::string> names = ListOutputs(&defaultOnly);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

HostAudioOutput* Audio_OpenSDL(size_t index, const HostAudioFormat& format, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    bool defaultOnly;
    std::vector<std::string> names = ListOutputs(&defaultOnly);
    if (index >= names.size()) {
        *error = "the output is gone";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioDeviceID device = OpenQueueDevice(defaultOnly ? nullptr : names[index].c_str(), false, format, error);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return new SDLAudioOutput(device);
}

std::vector<std::string> Audio_CaptureNamesSDL()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return {};
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        if (name && *name)
            names.push_back(name);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

HostAudioCapture* Audio_OpenCaptureSDL(const std::string& name, const HostAudioFormat& format, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioDeviceID device = OpenQueueDevice(name.c_str(), true, format, error);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return new SDLAudioCapture(device);
}

}
