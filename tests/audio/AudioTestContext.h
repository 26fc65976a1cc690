#pragma once
// A current context on a silent device whose mix thread never starts: tests
// drive the mixer themselves, pass by pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "support/RecordingConsole.h"

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ALu_ResetClock();
        Panning_Init(&device);
        context = alcCreateContext(&device, nullptr);
        ASSERT_NE(context, nullptr);
        alcMakeContextCurrent(context);
        alGetError();
        savedConsole = dbg_csol;
        dbg_csol = &console;
    }
    void TearDown() override
    {
        dbg_csol = savedConsole;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        ALu_ResetClock();
    }

    ALuint NewSource()
    {
        ALuint name = 0;
        alGenSources(1, &name);
        return name;
    }
    // A buffer holding the samples (kept alive by the test).
    ALuint NewBuffer(ALenum format, const void* data, ALsizei bytes, ALsizei frequency)
    {
        ALuint name = 0;
        alGenBuffers(1, &name);
        alBufferData(name, format, data, bytes, frequency);
        return name;
    }
    ALsource_struct* Source(ALuint name) { return AL_FindSource(context, name); }
    ALint Geti(ALuint source, ALenum parameter)
    {
        ALint value = -12345;
        alGetSourcei(source, parameter, &value);
        return value;
    }
    // One mixing pass of the given frames into 16-bit stereo, then the advance.
    std::vector<int16_t> Pass(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2, int16_t(0x5555));
        ALu_Mix(&device, out.data(), frames);
        ALu_Advance(&device, frames);
        return out;
    }

    ALCdevice_null device;
    ALCcontext* context = nullptr;
    RecordingConsole console;
    tagIConsole* savedConsole = nullptr;
};
