// Output devices: the silent device, the SDL output (disk driver) and the ALC calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/OBOpenAL/alut.h"
#include "Host/Audio/HostAudio.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ALu_ResetClock();
        savedConsole = dbg_csol;
        dbg_csol = &console;
    }
    void TearDown() override
    {
        dbg_csol = savedConsole;
        HostAudio_SetBackend(Host::AudioBackend::SDL);
        ALu_ResetClock();
    }
    // Waits until the source has stopped, at most the time given.
    static bool WaitForStop(ALuint source, double seconds)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        ALint state = AL_PLAYING;
        while (std::chrono::steady_clock::now() < end) {
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    RecordingConsole console;
    tagIConsole* savedConsole = nullptr;
};

// One second of a 440 Hz sine at 48000 Hz, 16-bit mono, peak 16384 (starting
// off zero, so that its first sample is told from silence).
std::vector<int16_t> Tone()
{
    std::vector<int16_t> samples(48000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            int16_t(std::lround(16384.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 48000.0 + 0.5)));
    return samples;
}

TEST_F(DeviceTest, WithoutAnOutputTheSilentDeviceStillEndsSources)
{
    HostAudio_SetBackend(Host::AudioBackend::Null);
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    EXPECT_EQ(console.text, "No audio output devices found.  Will fallback to use dummy output.\n");
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "OBOpenAL Device");

    // A fifth of a second: the silent device mixes it at the pace of the clock.
    std::vector<int16_t> samples(9600, 1000);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    auto start = std::chrono::steady_clock::now();
    alSourcePlay(source);
    EXPECT_TRUE(WaitForStop(source, 5.0));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, 0.2 - 0.034); // not before its length (one update of slack)
    EXPECT_GT(ALu_GetLastMixTime(), 0u);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_TRUE(alutExit());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(alutExit());
    EXPECT_EQ(alutGetError(), ALUT_ERROR_INVALID_OPERATION);
}

TEST_F(DeviceTest, AlcCalls)
{
    HostAudio_SetBackend(Host::AudioBackend::Null);
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 44100, AL_FORMAT_MONO16, 1024), nullptr);
    EXPECT_STREQ(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), "");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(device, ALC_EXTENSIONS), nullptr);
    console.text.clear();
    EXPECT_EQ(alcGetString(device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(console.text, "OBOpenAl alcGetString currently does not support getting the name of a device\n");
    ALCint samples = 7;
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &samples);
    EXPECT_EQ(samples, 0);
    console.text.clear();
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &samples);
    EXPECT_EQ(console.text, "OBOpenAl alcGetIntegerv currently does not support parameter 4103\n");
    EXPECT_EQ(alcGetError(device), ALC_NO_ERROR);
    EXPECT_TRUE(alcCloseDevice(device));
}

// A context destroyed while the device's thread mixes it: the pass in
// progress ends first, and later passes find no context.
TEST_F(DeviceTest, DestroyingTheCurrentContextWhileMixing)
{
    HostAudio_SetBackend(Host::AudioBackend::Null);
    ALCdevice* device = alcOpenDevice(nullptr);
    for (int round = 0; round < 20; ++round) {
        ALCcontext* context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        std::vector<int16_t> samples(480, 100);
        ALuint buffer = 0, sources[8];
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), 960, 48000);
        alGenSources(8, sources);
        for (ALuint s : sources) {
            alSourcei(s, AL_BUFFER, ALint(buffer));
            alSourcei(s, AL_LOOPING, 1);
            alSourcePlay(s);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        alcDestroyContext(context);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
    }
    EXPECT_TRUE(alcCloseDevice(device));
}

// The capture path, with SDL's disk driver reading what it captures from a file.
TEST_F(DeviceTest, TheHostsCaptureDeviceDeliversItsFramesOldestFirst)
{
    const std::string folder = TestPaths::MakeTempDir("audio_capture");
    std::vector<int16_t> input(16000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = int16_t(i * 37 - 9000);
    std::ofstream(folder + "/in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * 2));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder + "/in.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    HostAudio_SetBackend(Host::AudioBackend::SDL);
    const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list, list + 29), std::string("System audio capture device\0\0", 29));
    // Formats other than 16-bit, unknown names and empty capacities are refused.
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO8, 1000), nullptr);
    EXPECT_EQ(alcCaptureOpenDevice("no such device", 16000, AL_FORMAT_MONO16, 1000), nullptr);
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 0), nullptr);

    ALCdevice* device = alcCaptureOpenDevice("System audio capture device", 16000, AL_FORMAT_MONO16, 32000);
    ASSERT_NE(device, nullptr);
    ALCint available = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
    EXPECT_EQ(available, 0); // nothing before the start
    alcCaptureStart(device);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (available < 4000 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
    }
    ASSERT_GE(available, 4000);
    std::vector<int16_t> got(3000);
    alcCaptureSamples(device, got.data(), 3000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), input.begin()));
    alcCaptureSamples(device, got.data(), 1000);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, input.begin() + 3000));
    alcCaptureStop(device);
    EXPECT_TRUE(alcCaptureCloseDevice(device));

    // The Null backend offers none.
    HostAudio_SetBackend(Host::AudioBackend::Null);
    EXPECT_STREQ(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), "");
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 1000), nullptr);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIOFILE");
}

// The real output path, with SDL's disk driver writing what it plays to a file.
TEST_F(DeviceTest, AToneAtTheListenerReachesTheOutputFile)
{
    const std::string file = TestPaths::MakeTempDir("audio_disk") + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const bool started = alutInit(nullptr, nullptr);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(started);
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(dynamic_cast<ALCdevice_host*>(device), nullptr) << console.text;
    EXPECT_NE(console.text.find("Unable to find output device \"null\" defaulting to \""), std::string::npos);
    EXPECT_NE(console.text.find(" via SDL audio\"\n"), std::string::npos);

    std::vector<int16_t> tone = Tone();
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    EXPECT_TRUE(WaitForStop(source, 10.0));
    // Let the queued fragments play out, then close (the thread ends before the output).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(alutExit());

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frames = bytes.size() / 4;
    ASSERT_GE(frames, 48000u);
    const int16_t* out = reinterpret_cast<const int16_t*>(bytes.data());
    // The mixer's samples: the tone at gain 1/sqrt(2) on each channel (a source at the listener).
    const float gain = 1.0f / std::sqrt(2.0f);
    size_t matched = 0, gaps = 0, mismatched = 0;
    int peak = 0;
    for (size_t i = 0; i < frames; ++i) {
        int left = out[2 * i], right = out[2 * i + 1];
        EXPECT_EQ(left, right) << i;
        peak = std::max(peak, std::abs(left));
        if (matched < tone.size()) {
            int expected = int16_t(float(tone[matched]) * (1.0f / 32768.0f) * gain * 32768.0f);
            if (left == expected && (matched > 0 || left != 0))
                ++matched;
            else if (left == 0)
                gaps += matched > 0 ? 1 : 0; // silence before the tone, or an underrun inside it
            else
                ++mismatched;
        } else if (left != 0) {
            ++mismatched;
        }
    }
    // Every sample of the second arrives, in order, at the expected level, and nothing else.
    EXPECT_EQ(matched, tone.size()) << "gaps " << gaps;
    EXPECT_EQ(mismatched, 0u) << "gaps " << gaps;
    EXPECT_NEAR(peak, 16384.0 * 0.70710678, 1.0);
}


// Closing the output while its thread mixes: the thread has ended before the
// output goes, every time.
TEST_F(DeviceTest, ClosingTheOutputWhileItsThreadMixes)
{
    const std::string folder = TestPaths::MakeTempDir("audio_close");
    std::vector<int16_t> tone = Tone();
    for (int round = 0; round < 3; ++round) {
        const std::string file = folder + "/out" + std::to_string(round) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        const bool started = alutInit(nullptr, nullptr);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        ASSERT_TRUE(started);
        ASSERT_NE(dynamic_cast<ALCdevice_host*>(alcGetContextsDevice(alcGetCurrentContext())), nullptr);
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), 48000);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, 1);
        alSourcePlay(source);
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * round));
        EXPECT_TRUE(alutExit());
    }
}

}
