// The game's own sounds, read from its container and played by the audio
// engine on the silent output device: each is a WAV image with samples.
#include "Files/Code/Code_Function.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/Runner.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/SoundHardware.h"
#include "Host/Audio/HostAudio.h"
#include "support/BuiltinCall.h"
#include "support/GameHarness.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

class GameSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostAudio_SetBackend(Host::AudioBackend::Null);
        g_GameDataHooks.registerBuiltins = InitVLSFunctions;
        ASSERT_TRUE(harness.LoadCompiledGame(CompiledGame_FillLink)) << harness.Error();
        ASSERT_TRUE(SoundSystem_Prepare());
    }
    void TearDown() override
    {
        SoundSystem_Quit();
        g_GameDataHooks.registerBuiltins = nullptr;
        Function_FreeTable();
        HostAudio_SetBackend(Host::AudioBackend::SDL);
    }

    GameHarness harness;
};

TEST_F(GameSound, AFootstepFromTheContainerPlaysItsSamples)
{
    CAudioSound* sound = Audio_GetSound(0); // snd_footstep_normal0
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->UsesOgg());
    EXPECT_NE(sound->alBuffer, -1) << "the WAV image became no AL buffer";

    // Looping: the fallback output's own thread mixes in real time too, and a
    // short sound could play out before the mix below on a busy machine.
    const int32_t voice = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GE(voice, 0);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->format, AL_FORMAT_STEREO16);
    std::vector<int16_t> frames(2 * 4800);
    ALu_Mix(device, frames.data(), 4800);
    int peak = 0;
    for (int16_t s : frames)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000) << "the voice mixed silence";
}

// The world's Create sets the master gain to 10 through `audio_master_gain`.
// A looping sound of constant samples, mixed at that gain, lies far past full
// scale: every sample it gives must stay at the limit of its sign, where a
// wrapped sum would come back inside the range.
TEST_F(GameSound, TheWorldsMasterGainOfTenSaturatesTheMixInsteadOfWrapping)
{
    constexpr double kFixed = 0, kS16 = 4, kMono = 0, kBytes = 9600;
    Builtin_CallNumbers("audio_master_gain", {10});
    EXPECT_EQ(Audio_GetMasterGain(0), 10.0f);
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->format, AL_FORMAT_STEREO16);

    for (const int level : {20000, -20000}) {
        const double buffer = Builtin_CallNumbers("buffer_create", {kBytes, kFixed, 1}).val;
        ASSERT_GE(buffer, 0);
        Builtin_CallNumbers("buffer_fill", {buffer, 0, kS16, double(level), kBytes});
        const double sound =
            Builtin_CallNumbers("audio_create_buffer_sound", {buffer, kS16, 48000, 0, kBytes, kMono}).val;
        ASSERT_GE(sound, 100000) << "level " << level;
        const double voice = Builtin_CallNumbers("audio_play_sound", {sound, 1, 1}).val;
        ASSERT_GE(voice, 400001);

        std::vector<int16_t> frames(2 * 4800);
        ALu_Mix(device, frames.data(), 4800);
        const int16_t limit = level > 0 ? INT16_MAX : INT16_MIN;
        int atLimit = 0, elsewhere = 0;
        for (int16_t s : frames)
            s == limit ? ++atLimit : s != 0 ? ++elsewhere : 0;
        EXPECT_GT(atLimit, 1000) << "level " << level;
        EXPECT_EQ(elsewhere, 0) << "level " << level << ": samples inside the range, so the sum wrapped";

        Builtin_CallNumbers("audio_stop_sound", {voice});
        Builtin_CallNumbers("audio_free_buffer_sound", {sound});
        Builtin_CallNumbers("buffer_delete", {buffer});
    }
}

} // namespace
