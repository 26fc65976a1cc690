// The legacy sound system of games that do not select the audio engine: the
// sound table from SOND and AUDO, its slots and hardware sounds in the mixer,
// fades by frames, the legacy and resource built-ins, MP3 music and the CD
// player without a drive, AU images and refused raw ones.
//
// tests/sound/data/sine_440_mono.mp3 is half a second of a 440 Hz sine at
// 22050 Hz, mono, 32 kbit/s, made once with
//   lame --quiet -m m -b 32 --resample 22.05 --noreplaygain -t sine440.wav sine_440_mono.mp3
// from a 16-bit WAV of the sine (amplitude 12000) written by a few lines of Python.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_AUDecode.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_MP3Decode.h"
#include "Files/Sound/Sound_MP3Player.h"
#include "Files/Sound/Sound_Main.h"
#include "SoundFixture.h"
#include "Files/Code/Code_Constant.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/WavImage.h"

namespace {

using harness::Num;
using harness::Str;
using vlpack::EventFunctionName;

std::vector<uint8_t> DataFile(const char* name)
{
    std::ifstream in(std::string(TestPaths::SourceDir()) + "/tests/sound/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

vlpack::Sound LegacySound(const char* name, uint32_t kind, const char* type, const char* file, int audioIndex,
                          bool preload, float volume = 1.0f)
{
    vlpack::Sound sound;
    sound.name = name, sound.flags = kind, sound.type = type, sound.fileName = file;
    sound.audioIndex = audioIndex, sound.group = preload ? 1 : 0, sound.volume = volume;
    return sound;
}

// Sounds: 0 "snd_tone" (a 440 Hz square, preloaded, volume 0.75); 1 "snd_late"
// (the same, not preloaded); 2 "snd_music" (music kind, "music.mp3"); 3 empty;
// 4 "snd_tone" again; 5 "snd_clip" (kind 0 whose container data is the MP3,
// named in upper case: played from its slot, not as music).
vlpack::GameDescription LegacyGame()
{
    vlpack::GameDescription game;
    game.options.flags &= ~(1ull << 2);
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    game.audioFiles = {SquareWav(8000, 0.5, 440, 8000), DataFile("sine_440_mono.mp3")};
    vlpack::Sound empty;
    empty.present = false;
    game.sounds = {LegacySound("snd_tone", 0, ".wav", "tone.wav", 0, true, 0.75f),
                   LegacySound("snd_late", 0, ".wav", "late.wav", 0, false),
                   LegacySound("snd_music", 1, ".mp3", "music.mp3", 1, true),
                   empty,
                   LegacySound("snd_tone", 0, ".wav", "tone2.wav", 0, false),
                   LegacySound("snd_clip", 0, ".MP3", "CLIP.MP3", 1, true)};
    return game;
}

// The amplitude of the frequency in the left channel of interleaved frames
// (Goertzel), relative to full scale.
double ToneAmplitude(const std::vector<int16_t>& frames, int channels, double rate, double frequency)
{
    const size_t n = frames.size() / size_t(channels);
    const double w = 2 * M_PI * frequency / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s = frames[i * size_t(channels)] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(n);
}

class LegacySounds : public SoundFixture {
protected:
    void TearDown() override
    {
        // Audio comes back on first, so that the sound system's end ends the device too.
        g_Options.noAudio = false;
        SoundFixture::TearDown();
    }
    void Start(const vlpack::GameDescription& game = LegacyGame()) { StartGame(harness, game); }
    // What the output device mixes next (the sources are not advanced).
    std::vector<int16_t> Render(int frames)
    {
        ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
        channels = Format_Channels(device->format);
        rate = device->frequency;
        std::vector<int16_t> out(size_t(frames) * size_t(channels));
        ALu_Mix(device, out.data(), frames);
        return out;
    }
    // The 440 Hz tone is heard, well above a frequency the sound lacks.
    void ExpectTone(const char* what)
    {
        const std::vector<int16_t> out = Render(4800);
        const double tone = ToneAmplitude(out, channels, rate, 440), off = ToneAmplitude(out, channels, rate, 620);
        EXPECT_GT(tone, 0.05) << what;
        EXPECT_GT(tone, 10 * off) << what;
    }
    void ExpectSilence(const char* what)
    {
        const std::vector<int16_t> out = Render(2400);
        EXPECT_LT(ToneAmplitude(out, channels, rate, 440), 0.001) << what;
    }
    // Runtime errors reported while the body runs.
    template <class Body>
    std::string Errors(Body body)
    {
        static std::string* sink;
        std::string errors;
        sink = &errors;
        RuntimeErrorHandler previous = RuntimeError_SetHandler([](const char* m) { *sink += std::string(m) + "\n"; });
        body();
        RuntimeError_SetHandler(previous);
        return errors;
    }

    GameHarness harness;
    int channels = 2;
    double rate = 48000;
};

TEST_F(LegacySounds, TheContainersSoundsFillTheLegacyTable)
{
    Start();
    EXPECT_EQ(Sound_GetCount(), 6);
    EXPECT_EQ(Audio_GetNameCount(), 0) << "the audio engine holds no sounds";
    EXPECT_STREQ(Sound_GetName(1), "snd_late");
    EXPECT_STREQ(Sound_GetName(3), "<undefined>");
    EXPECT_EQ(Sound_Find("snd_tone"), 0) << "the lower of two equal names";
    EXPECT_EQ(Sound_Find("SND_TONE"), -1);
    const CSound* tone = Sound_Get(0);
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->extension, ".wav");
    EXPECT_EQ(tone->fileName, "tone.wav");
    EXPECT_DOUBLE_EQ(tone->volume, 0.75);
    EXPECT_TRUE(tone->preload);
    EXPECT_GE(tone->handle, 0) << "preloaded at preparation";
    EXPECT_NE(SoundSlot_Hardware(tone->handle), nullptr);
    EXPECT_EQ(Sound_Get(1)->handle, -1) << "loaded on first use";
    // Music from the container gets a slot without a hardware sound.
    EXPECT_GE(Sound_Get(2)->handle, 0);
    EXPECT_EQ(SoundSlot_Hardware(Sound_Get(2)->handle), nullptr);
    // Built-ins that read the table.
    EXPECT_EQ(Real("sound_exists", {3}), 0);
    EXPECT_EQ(Real("sound_get_kind", {2}), 1);
    EXPECT_EQ(Real("sound_get_preload", {1}), 0);
    EXPECT_EQ(Real("audio_system", {}), 0);
    EXPECT_EQ(Real("audio_play_sound", {0, 1, 0}), -1);
    RValue index;
    ASSERT_TRUE(Constant_Lookup("snd_late", &index));
    EXPECT_EQ(index.val, 1);
}

TEST_F(LegacySounds, PlayLoopStopAndVolumeReachTheMixer)
{
    Start();
    ExpectSilence("nothing plays yet");
    const int32_t late = 1;
    Real("sound_isplaying", {late}); // result only
    EXPECT_EQ(Real("sound_isplaying", {late}), 0);
    Builtin_CallNumbers("sound_loop", {late});
    EXPECT_GE(Sound_Get(late)->handle, 0) << "the first play loads the sound";
    EXPECT_EQ(Real("sound_isplaying", {late}), 1);
    ExpectTone("a looping square of 440 Hz");
    harness.RunFrames(40); // beyond the half second of the sound
    EXPECT_EQ(Real("sound_isplaying", {late}), 1) << "it loops";

    // The volume is stored and reached in one frame.
    Builtin_CallNumbers("sound_volume", {late, 0.5});
    EXPECT_DOUBLE_EQ(Sound_Get(late)->volume, 0.5);
    HardwareSound* hardware = SoundSlot_Hardware(Sound_Get(late)->handle);
    ASSERT_NE(hardware, nullptr);
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(hardware->volume, 0.5f);
    const ALsource_struct* source = AL_FindSource(alcGetCurrentContext(), hardware->sources[0]);
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->gain, 0.5f);

    Builtin_CallNumbers("sound_stop", {late});
    EXPECT_EQ(Real("sound_isplaying", {late}), 0);
    ExpectSilence("stopped");

    // sound_play of the preloaded tone fades to its own volume within one frame.
    Builtin_CallNumbers("sound_play", {0});
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(SoundSlot_Hardware(Sound_Get(0)->handle)->volume, 0.75f);
    Builtin_CallNumbers("sound_stop_all", {});
    EXPECT_EQ(Real("sound_isplaying", {0}), 0);
}

TEST_F(LegacySounds, FadesCountFramesAndPlaysTakeTheSourcesInTurn)
{
    Start();
    const int32_t slot = Sound_Get(0)->GetSoundId();
    HardwareSound* hardware = SoundSlot_Hardware(slot);
    ASSERT_NE(hardware, nullptr);
    harness.RunFrames(1); // the preparation's fade to 0.75
    // 1000 ms at room speed 60 (16 ms a frame): 62 frames.
    Builtin_CallNumbers("sound_fade", {0, 0.25, 1000});
    EXPECT_EQ(hardware->fadeFrames, 62);
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.75) << "a fade leaves the stored volume";
    harness.RunFrames(61);
    EXPECT_GT(hardware->volume, 0.25f);
    harness.RunFrames(1);
    EXPECT_NEAR(hardware->volume, 0.25f, 1e-5f);
    // A fade beyond 1 stops at 1.
    SoundSlot_SetVolume(slot, 3.0f, 0);
    harness.RunFrames(1);
    EXPECT_EQ(hardware->volume, 1.0f);
    // Five plays: the fifth takes the first play's source again.
    for (int i = 0; i < 5; ++i) Builtin_CallNumbers("sound_play", {0});
    EXPECT_EQ(hardware->nextSource, 1);
    harness.RunFrames(1); // the plays' fade to the sound's volume
    // The master volume reaches a playing sound only when a fade of it runs.
    Builtin_CallNumbers("sound_global_volume", {0.5});
    const ALsource_struct* source = AL_FindSource(alcGetCurrentContext(), hardware->sources[0]);
    EXPECT_FLOAT_EQ(source->gain, 0.75f);
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(source->gain, 0.75f);
    SoundSlot_SetVolume(slot, 1.0f, 0);
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(source->gain, 0.5f);
}

TEST_F(LegacySounds, MissingSoundsAreReportedByEveryMemberButIsPlaying)
{
    Start();
    const std::string errors = Errors([&] {
        for (const char* name : {"sound_play", "sound_loop", "sound_stop"}) Builtin_CallNumbers(name, {3});
        Builtin_CallNumbers("sound_volume", {-1, 0.5});
        Builtin_CallNumbers("sound_effect_echo", {99, 1, 1, 1, 1, 1});
        EXPECT_EQ(Real("sound_isplaying", {-1}), 0);
    });
    std::string expected;
    for (int i = 0; i < 5; ++i) expected += "Sound does not exist.\n";
    EXPECT_EQ(errors, expected);
    // An effect built-in gives a sound its slot and changes nothing else.
    EXPECT_EQ(Errors([&] { Builtin_CallNumbers("sound_effect_echo", {4, 1, 1, 1, 1, 1}); }), "");
    EXPECT_GE(Sound_Get(4)->handle, 0);
}

TEST_F(LegacySounds, ResourceBuiltinsAddReplaceDeleteAndRestore)
{
    UseFolder("legacy_resources");
    {
        const std::vector<uint8_t> wav = SquareWav(8000, 0.1, 440, 8000);
        std::filesystem::create_directories("sub");
        std::ofstream("sub/extra.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                               std::streamsize(wav.size()));
        const std::vector<uint8_t> mp3 = DataFile("sine_440_mono.mp3");
        std::ofstream("song.mp3", std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()),
                                                          std::streamsize(mp3.size()));
    }
    Start();
    RValue added = Builtin_Call("sound_add", {Str("sub/extra.wav"), Num(0), Num(1)}, nullptr);
    EXPECT_EQ(added.val, 6);
    EXPECT_STREQ(Sound_GetName(6), "sub/extra.wav");
    EXPECT_EQ(Sound_Get(6)->fileName, "extra.wav");
    EXPECT_EQ(Sound_Get(6)->extension, ".wav");
    EXPECT_NE(SoundSlot_Hardware(Sound_Get(6)->handle), nullptr) << "preloaded from the file";
    // A missing file: -1, and the index stays with a cleared sound.
    RValue missing = Builtin_Call("sound_add", {Str("none.wav"), Num(0), Num(1)}, nullptr);
    EXPECT_EQ(missing.val, -1);
    EXPECT_EQ(Sound_GetCount(), 8);
    EXPECT_EQ(Real("sound_exists", {7}), 1);
    EXPECT_EQ(Real("sound_get_kind", {7}), -1);
    // An MP3 file of the music kind gets a slot without data.
    RValue song = Builtin_Call("sound_add", {Str("song.mp3"), Num(1), Num(1)}, nullptr);
    EXPECT_EQ(SoundSlot_Hardware(Sound_Get(int32_t(song.val))->handle), nullptr);
    // Replace keeps the name; restore takes a new slot each time.
    RValue replaced = Builtin_Call("sound_replace", {Num(1), Str("sub/extra.wav"), Num(0), Num(0)}, nullptr);
    EXPECT_EQ(replaced.val, 1);
    EXPECT_STREQ(Sound_GetName(1), "snd_late");
    Builtin_CallNumbers("sound_restore", {1});
    const int32_t first = Sound_Get(1)->handle;
    Builtin_CallNumbers("sound_restore", {1});
    EXPECT_EQ(Sound_Get(1)->handle, first + 1);
    Builtin_CallNumbers("sound_discard", {1});
    EXPECT_EQ(Sound_Get(1)->handle, -1);
    // Delete empties the index; the name is no longer found.
    EXPECT_EQ(Real("sound_delete", {0}), 1);
    EXPECT_STREQ(Sound_GetName(0), "<undefined>");
    EXPECT_EQ(Sound_Find("snd_tone"), 4);
    EXPECT_EQ(Real("audio_delete", {0}), 0) << "already deleted";
    EXPECT_EQ(Real("sound_replace", {40, 0, 0, 0}), 0);
}

TEST_F(LegacySounds, AGameWhoseObjectsPlayLegacySounds)
{
    constexpr int kCreate = 0, kStep = 3;
    vlpack::GameDescription game = LegacyGame();
    game.objects = {MakeObject("obj_player", {{kCreate, 0}, {kStep, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    int steps = 0;
    harness.On(EventFunctionName("obj_player", kCreate, 0),
               [](CInstance*, CInstance*, RValue*, int, RValue**) { Builtin_CallNumbers("sound_loop", {1}); });
    harness.On(EventFunctionName("obj_player", kStep, 0), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        ++steps;
        if (steps == 2) Builtin_CallNumbers("sound_volume", {1, 0.25});
        if (steps == 4) Builtin_CallNumbers("sound_stop", {1});
    });
    Start(game);
    EXPECT_EQ(Real("sound_isplaying", {1}), 1);
    ExpectTone("the Create event's loop");
    harness.RunFrames(3);
    EXPECT_FLOAT_EQ(SoundSlot_Hardware(Sound_Get(1)->handle)->volume, 0.25f);
    EXPECT_EQ(Real("sound_isplaying", {1}), 1);
    harness.RunFrames(1);
    EXPECT_EQ(Real("sound_isplaying", {1}), 0);
}

TEST_F(LegacySounds, MP3MusicAndMP3DataPlayThroughTheMixer)
{
    UseFolder("legacy_music");
    {
        const std::vector<uint8_t> mp3 = DataFile("sine_440_mono.mp3");
        std::ofstream("music.mp3", std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()),
                                                           std::streamsize(mp3.size()));
    }
    Start();
    // Container data of kind 0 holding an MP3 image plays from its slot.
    Builtin_CallNumbers("sound_play", {5});
    EXPECT_EQ(Real("sound_isplaying", {5}), 1);
    ExpectTone("MP3 data from the container");
    Builtin_CallNumbers("sound_stop", {5});

    // The music kind plays its file through the music player.
    Builtin_CallNumbers("sound_loop", {2});
    EXPECT_EQ(MP3_AliasNumber(), 1);
    EXPECT_EQ(Real("sound_isplaying", {2}), 1);
    EXPECT_TRUE(MP3_IsOpen());
    ExpectTone("MP3 music");
    // The music's volume fades by frames and reaches the music's source.
    Builtin_CallNumbers("sound_volume", {2, 0.5});
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(SoundSystem_Hardware()->MusicVolume(), 0.5f);
    const ALsource_struct* music = nullptr;
    for (const ALsource_struct* source = alcGetCurrentContext()->sourceHead; source; source = source->next)
        if (source->buffer && source->buffer->label && std::string(source->buffer->label) == "MediaFile1")
            music = source;
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(music->gain, 0.5f);
    RValue mode = Builtin_Call("MCI_command", {Str("status MediaFile1 mode")}, nullptr);
    EXPECT_STREQ(RValue_GetStringText(&mode), "playing");
    RValue_Free(&mode);
    // Starting it again closes the first music: the alias number starts over.
    Builtin_CallNumbers("sound_play", {2});
    EXPECT_EQ(MP3_AliasNumber(), 1);
    EXPECT_EQ(MCI_OpenCount(), 1u);
    Builtin_CallNumbers("sound_stop", {2});
    EXPECT_EQ(MP3_AliasNumber(), 0);
    EXPECT_EQ(MCI_OpenCount(), 0u);
    ExpectSilence("music stopped");
    EXPECT_EQ(console.text.find("error"), std::string::npos) << console.text;
    // With no music open the status command fails, is reported and answers false.
    EXPECT_FALSE(MP3_IsPlaying());
    EXPECT_NE(console.text.find("error getting mp3 status - The specified device is not open or is not "
                                "recognized by MCI.\n"),
              std::string::npos);
    // A music file that is missing reports each failed command and plays nothing.
    console.text.clear();
    MP3_Play("absent.mp3", false);
    EXPECT_NE(console.text.find("error opening mp3 file " + folder + "/absent.mp3 - Cannot find the specified file."),
              std::string::npos)
        << console.text;
    EXPECT_NE(console.text.find("error playing file for "), std::string::npos);
    MP3_Stop();
    // Names that would leave the game's folder or add words to the command open nothing.
    std::filesystem::create_directories("inner");
    std::filesystem::copy_file("music.mp3", "inner/tune.mp3");
    ASSERT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    std::filesystem::current_path("inner");
    Platform_SetProgramDirectory(folder + "/inner/");
    for (const char* name : {"../music.mp3", "tune.mp3\" type mpegvideo alias MediaFile9 \"x"}) {
        console.text.clear();
        MP3_Play(name, false);
        EXPECT_NE(console.text.find("error opening mp3 file "), std::string::npos) << name;
        EXPECT_EQ(MCI_OpenCount(), 0u) << name;
    }
    MP3_Play("tune.mp3", false);
    EXPECT_EQ(MCI_OpenCount(), 1u) << console.text;
    MP3_Stop();
}

// An AU image of half a second of a 440 Hz square at 8000 Hz, mono: 16-bit
// (encoding 3) or 8-bit (encoding 2) linear samples, big-endian as AU keeps them.
std::vector<uint8_t> SquareAu(uint32_t encoding)
{
    const uint32_t rate = 8000, frames = rate / 2, bytes = encoding == 3 ? 2 : 1;
    std::vector<uint8_t> au;
    for (uint32_t word : {0x2E736E64u, 24u, frames * bytes, encoding, rate, 1u})
        for (int shift = 24; shift >= 0; shift -= 8) au.push_back(uint8_t(word >> shift));
    for (uint32_t i = 0; i < frames; ++i) {
        const bool high = (i * 440 * 2 / rate) % 2 == 0;
        if (encoding == 3) {
            const int16_t v = high ? 8000 : -8000;
            au.push_back(uint8_t(uint16_t(v) >> 8));
            au.push_back(uint8_t(uint16_t(v)));
        } else {
            au.push_back(uint8_t(int8_t(high ? 32 : -32)));
        }
    }
    return au;
}

TEST_F(LegacySounds, AUImagesPlayAndRawImagesAreRefused)
{
    // Sounds 6 and 7 hold AU images, 8 a raw image (bare samples, no header).
    vlpack::GameDescription game = LegacyGame();
    std::vector<uint8_t> raw = SquareAu(3);
    raw.erase(raw.begin(), raw.begin() + 24);
    game.audioFiles.insert(game.audioFiles.end(), {SquareAu(3), SquareAu(2), raw});
    game.sounds.push_back(LegacySound("snd_au16", 0, ".au", "tone16.au", 2, true));
    game.sounds.push_back(LegacySound("snd_au8", 0, ".au", "tone8.au", 3, true));
    game.sounds.push_back(LegacySound("snd_raw", 0, ".raw", "tone.raw", 4, true));
    Start(game);
    for (double sound : {6, 7}) {
        SCOPED_TRACE(sound);
        Builtin_CallNumbers("sound_play", {sound});
        EXPECT_EQ(Real("sound_isplaying", {sound}), 1);
        ExpectTone("an AU image");
        Builtin_CallNumbers("sound_stop", {sound});
        ExpectSilence("stopped");
    }
    // The raw image was refused when it was loaded: its slot has no sound.
    EXPECT_NE(console.text.find("ALUT error on load 0000020f(527) : Unsupported file type\n"), std::string::npos)
        << console.text;
    Builtin_CallNumbers("sound_play", {8});
    EXPECT_EQ(Real("sound_isplaying", {8}), 0);
    ExpectSilence("a raw image");
}

TEST(AUDecode, BoundedByTheImageAndRefusedWithAReason)
{
    AUSamples sound;
    std::string error;
    const std::vector<uint8_t> au = SquareAu(3);
    ASSERT_TRUE(AU_Decode(au.data(), au.size(), &sound, &error)) << error;
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 8000);
    EXPECT_EQ(sound.samples.size(), 4000u);
    EXPECT_EQ(sound.samples[0], 8000);
    // A header claiming more data than the image holds decodes what is there.
    std::vector<uint8_t> claims = SquareAu(3);
    claims[8] = 0x7F;
    ASSERT_TRUE(AU_Decode(claims.data(), claims.size(), &sound, &error)) << error;
    EXPECT_EQ(sound.samples.size(), 4000u);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    } refused[] = {
        {"no magic", std::vector<uint8_t>(64, 0)},
        {"a header only", std::vector<uint8_t>(au.begin(), au.begin() + 24)},
        {"a cut header", std::vector<uint8_t>(au.begin(), au.begin() + 10)},
        {"three channels", [] {
             std::vector<uint8_t> a = SquareAu(3);
             a[23] = 3;
             return a;
         }()},
        {"an unknown encoding", [] {
             std::vector<uint8_t> a = SquareAu(3);
             a[15] = 99;
             return a;
         }()},
    };
    for (const Case& c : refused) {
        error.clear();
        EXPECT_FALSE(AU_Decode(c.image.data(), c.image.size(), &sound, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(sound.samples.empty()) << c.what;
    }
}

TEST_F(LegacySounds, TheCDPlayerAnswersAsWithoutADisc)
{
    Start();
    for (const char* name : {"cd_present", "cd_number", "cd_playing", "cd_paused", "cd_track", "cd_length",
                             "cd_position", "cd_track_position"})
        EXPECT_EQ(Real(name, {}), 0) << name;
    EXPECT_EQ(Real("cd_track_length", {1}), 0);
    for (const char* name : {"cd_init", "cd_stop", "cd_pause", "cd_resume", "cd_open_door", "cd_close_door"}) {
        RValue r = Builtin_CallNumbers(name, {});
        EXPECT_EQ(RValue_Kind(&r), KIND_UNDEFINED) << name;
    }
    Builtin_CallNumbers("cd_play", {0, 2});
    Builtin_CallNumbers("cd_set_position", {5000});
    Builtin_CallNumbers("cd_set_track_position", {125900});
    EXPECT_FALSE(CD_Playing());
    RValue reply = Builtin_Call("MCI_command", {Str("status cdaudio mode")}, nullptr);
    EXPECT_STREQ(RValue_GetStringText(&reply), "");
    RValue_Free(&reply);
    // The CD family works with audio off.
    g_Options.noAudio = true;
    EXPECT_EQ(Real("cd_present", {}), 0);
}

TEST_F(LegacySounds, WithAudioOffTheLegacyFamilyDoesNothing)
{
    Start();
    g_Options.noAudio = true;
    std::string errors = Errors([&] {
        for (const char* name : {"sound_play", "sound_isplaying", "sound_stop", "sound_loop"}) {
            RValue r = Builtin_CallNumbers(name, {99});
            EXPECT_EQ(RValue_Kind(&r), KIND_UNDEFINED) << name;
        }
    });
    EXPECT_EQ(errors, "");
}

TEST(MP3Decode, TheFixtureDecodesToItsTone)
{
    const std::vector<uint8_t> image = DataFile("sine_440_mono.mp3");
    ASSERT_FALSE(image.empty());
    MP3Samples sound;
    std::string error;
    ASSERT_TRUE(MP3_Decode(image.data(), image.size(), &sound, &error)) << error;
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_NEAR(double(sound.Frames()) / 22050.0, 0.5, 0.1);
    const double tone = ToneAmplitude(sound.samples, 1, 22050, 440);
    EXPECT_NEAR(tone, 12000.0 / 32768.0, 0.1);
    EXPECT_LT(ToneAmplitude(sound.samples, 1, 22050, 620), tone / 10);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"the first half", std::vector<uint8_t>(image.begin(), image.begin() + long(image.size() / 2)), true},
        {"a WAV image", SquareWav(8000, 0.1, 440, 8000), false},
        {"no bytes", {}, false},
        {"a lone frame header", {0xFF, 0xF3, 0x40, 0xC4}, false},
        {"an ID3 tag and nothing else", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        MP3Samples part;
        EXPECT_EQ(MP3_Decode(c.bytes.data(), c.bytes.size(), &part, &error), c.decodes) << c.what;
        if (c.decodes) {
            EXPECT_GT(part.Frames(), 0u) << c.what;
            EXPECT_LT(part.Frames(), sound.Frames()) << c.what;
        } else {
            EXPECT_TRUE(part.samples.empty()) << c.what;
        }
    }
}

} // namespace
