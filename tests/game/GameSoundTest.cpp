// The game's own sounds, read from its container and played by the audio
// engine on the silent output device: each is a WAV image with samples; and
// the samples themselves, whose lengths and spectra say what they are.
#include "Files/Code/Code_Function.h"
#include "Files/Run/GameChunk.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/Runner.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/SoundHardware.h"
#include "Host/Audio/HostAudio.h"
#include "support/BuiltinCall.h"
#include "game/Game_Container.h"
#include "game/Game_Indices.h"
#include "support/GameHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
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

// The generated sounds as the container holds them: WAV images of their
// stated lengths whose spectra say what they are.
class GameSoundSamples : public ::testing::Test {
protected:
    // The samples of a sound of the container (16-bit mono at 22050 Hz), in [-1, 1].
    static std::vector<double> Samples(int sound)
    {
        static std::vector<std::vector<double>> table = ReadAll();
        return table.at(size_t(sound));
    }
    static constexpr double kRate = 22050;

    // The energy of each frequency band of a stretch of samples (a plain DFT of
    // the stretch under a Hann window, bins of kRate / n hertz).
    static std::vector<double> Spectrum(const std::vector<double>& s, size_t from, size_t n)
    {
        std::vector<double> bins(n / 2, 0.0);
        for (size_t k = 1; k < n / 2; ++k) {
            double re = 0, im = 0;
            for (size_t i = 0; i < n && from + i < s.size(); ++i) {
                const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n));
                re += s[from + i] * w * std::cos(2 * M_PI * double(k * i) / double(n));
                im -= s[from + i] * w * std::sin(2 * M_PI * double(k * i) / double(n));
            }
            bins[k] = re * re + im * im;
        }
        return bins;
    }
    // The share of the energy below the frequency.
    static double ShareBelow(const std::vector<double>& bins, double hertz)
    {
        double below = 0, all = 0;
        for (size_t k = 0; k < bins.size(); ++k) {
            all += bins[k];
            if (double(k) * kRate / double(2 * bins.size()) < hertz) below += bins[k];
        }
        return below / all;
    }
    // The share of the energy in the five strongest bins: near 1 for a tone, small for noise.
    static double Peakiness(std::vector<double> bins)
    {
        double all = 0;
        for (double b : bins) all += b;
        std::sort(bins.rbegin(), bins.rend());
        return (bins[0] + bins[1] + bins[2] + bins[3] + bins[4]) / all;
    }
    static double PeakHertz(const std::vector<double>& bins)
    {
        return double(std::max_element(bins.begin(), bins.end()) - bins.begin()) * kRate / double(2 * bins.size());
    }
    static double Rms(const std::vector<double>& s, size_t from, size_t n)
    {
        double sum = 0;
        for (size_t i = from; i < from + n; ++i) sum += s[i] * s[i];
        return std::sqrt(sum / double(n));
    }
    static double Seconds(const std::vector<double>& s) { return double(s.size()) / kRate; }

private:
    static std::vector<std::vector<double>> ReadAll()
    {
        std::vector<std::vector<double>> sounds(GAME_SOUND_COUNT);
        static std::vector<uint8_t> container(g_GameContainer, g_GameContainerEnd);
        const uint8_t* base = container.data();
        auto u32 = [&](size_t at) {
            return uint32_t(base[at]) | uint32_t(base[at + 1]) << 8 | uint32_t(base[at + 2]) << 16 |
                   uint32_t(base[at + 3]) << 24;
        };
        // The SOND list's empty places hold 0; the AUDO entries are the present sounds' WAV images in index order.
        std::vector<bool> present;
        std::vector<std::pair<size_t, size_t>> waves;
        GameChunk_Walk(container.data(), uint32_t(container.size()), [&](const GameChunk& chunk) {
            const size_t list = size_t(chunk.Data() - base);
            if (chunk.tag == GameChunk_Tag("SOND"))
                for (uint32_t k = 0; k < u32(list); ++k) present.push_back(u32(list + 4 + k * 4) != 0);
            if (chunk.tag == GameChunk_Tag("AUDO"))
                for (uint32_t k = 0; k < u32(list); ++k) {
                    const size_t at = u32(list + 4 + k * 4);
                    waves.emplace_back(at + 4, u32(at));
                }
        });
        EXPECT_EQ(present.size(), size_t(GAME_SOUND_COUNT));
        size_t next = 0;
        for (size_t sound = 0; sound < present.size(); ++sound) {
            if (!present[sound]) continue;
            const auto [at, size] = waves.at(next++);
            const uint8_t* wav = base + at;
            EXPECT_EQ(std::string(wav, wav + 4), "RIFF");
            EXPECT_EQ(wav[22] | wav[23] << 8, 1) << "mono";
            EXPECT_EQ(u32(at + 24), 22050u);
            for (size_t i = 44; i + 1 < size; i += 2)
                sounds[sound].push_back(int16_t(uint16_t(wav[i] | wav[i + 1] << 8)) / 32768.0);
        }
        return sounds;
    }
};

// Footsteps are short bursts of low-passed noise: no pitch, little above 2 kHz.
TEST_F(GameSoundSamples, FootstepsAreShortBurstsOfLowNoise)
{
    for (int sound : {SND_snd_footstep_normal0, SND_snd_footstep_normal3, SND_snd_footstep_normal5}) {
        const std::vector<double> s = Samples(sound);
        EXPECT_NEAR(Seconds(s), 0.12, 0.001) << sound;
        const std::vector<double> bins = Spectrum(s, 0, 1024);
        EXPECT_GT(ShareBelow(bins, 2000), 0.85) << sound;
        EXPECT_LT(Peakiness(bins), 0.7) << sound << ": a tone, not noise";
        // Loud at the start, quiet by the end.
        EXPECT_GT(Rms(s, 0, 400), 8 * Rms(s, s.size() - 400, 400)) << sound;
    }
}

// A landing thumps: its energy lies low, under 1 kHz, and it dies away.
TEST_F(GameSoundSamples, LandingsThumpLow)
{
    for (int sound : {SND_snd_objectLand_normal0, SND_snd_buurman_land}) {
        const std::vector<double> s = Samples(sound);
        EXPECT_NEAR(Seconds(s), 0.25, 0.001) << sound;
        EXPECT_GT(ShareBelow(Spectrum(s, 0, 2048), 1000), 0.8) << sound;
        EXPECT_GT(Rms(s, 0, 1000), 10 * Rms(s, s.size() - 1000, 1000)) << sound;
    }
}

// The goal chime is tonal and rises: its strongest pitch early lies below its strongest pitch late.
TEST_F(GameSoundSamples, TheGoalChimeRises)
{
    for (int sound : {SND_snd_goalAchieved0, SND_snd_goalAchieved1}) {
        const std::vector<double> s = Samples(sound);
        EXPECT_NEAR(Seconds(s), 1.0, 0.001) << sound;
        const std::vector<double> early = Spectrum(s, 0, 2048), late = Spectrum(s, size_t(0.34 * kRate), 2048);
        EXPECT_GT(Peakiness(early), 0.8) << sound << ": noise, not a tone";
        EXPECT_GT(PeakHertz(late), 1.5 * PeakHertz(early)) << sound;
    }
}

// The saw rasps: broad noise high up, chopped into four strokes a loop of two seconds.
TEST_F(GameSoundSamples, TheSawRaspsInStrokes)
{
    const std::vector<double> s = Samples(SND_sou_zagen);
    EXPECT_NEAR(Seconds(s), 2.0, 0.001);
    EXPECT_LT(ShareBelow(Spectrum(s, size_t(0.2 * kRate), 2048), 2000), 0.4);
    // Loud in the middle of each stroke, nearly silent between strokes.
    for (int stroke = 0; stroke < 4; ++stroke) {
        const size_t middle = size_t((0.25 + 0.5 * stroke) * kRate), between = size_t(0.5 * stroke * kRate);
        EXPECT_GT(Rms(s, middle - 500, 1000), 4 * Rms(s, between, 200)) << stroke;
    }
}

// What the game plays looping joins its end to its start: the step across the
// seam is like the steps beside it.
TEST_F(GameSoundSamples, LoopsJoinEndToStart)
{
    const std::pair<int, double> loops[] = {
        {SND_snd_ambience, 4.0},      {SND_snd_gieterNew, 1.5},          {SND_sou_zagen, 2.0},
        {SND_snd_skelterDrive0, 1.0}, {SND_snd_buurmanSoundtrack0, 8.0}, {SND_snd_buurmanSoundtrack2, 8.0}};
    for (const auto& [sound, seconds] : loops) {
        const std::vector<double> s = Samples(sound);
        EXPECT_NEAR(Seconds(s), seconds, 0.001) << sound;
        // The steps between neighbouring samples near the seam, on both sides of it.
        double steps = 0;
        for (size_t i = 1; i < 200; ++i)
            steps += (s[i] - s[i - 1]) * (s[i] - s[i - 1]) +
                     (s[s.size() - i] - s[s.size() - i - 1]) * (s[s.size() - i] - s[s.size() - i - 1]);
        EXPECT_LE(std::fabs(s.front() - s.back()), 4 * std::sqrt(steps / 398) + 1e-4) << sound;
    }
    // The noises that loop are as loud at their end as at their start (the tunes start a bar with its bass note).
    for (int sound : {SND_snd_ambience, SND_snd_gieterNew, SND_snd_skelterDrive0}) {
        const std::vector<double> s = Samples(sound);
        const double head = Rms(s, 0, 1100), tail = Rms(s, s.size() - 1100, 1100);
        EXPECT_LT(std::max(head, tail), 3 * std::min(head, tail)) << sound;
    }
    // The garden's ambience is soft: wind below 1 kHz, well under full scale.
    const std::vector<double> ambience = Samples(SND_snd_ambience);
    EXPECT_GT(ShareBelow(Spectrum(ambience, 0, 2048), 1000), 0.8);
    double peak = 0;
    for (double v : ambience) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 0.5);
}

} // namespace
