// The game's own sounds, read from its container and played by the audio
// engine on the silent output device: each is a WAV image with samples.
#include "Files/Code/Code_Function.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/Runner.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/SoundHardware.h"
#include "Host/Audio/HostAudio.h"
#include "support/GameHarness.h"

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

} // namespace
