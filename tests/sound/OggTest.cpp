// Ogg Vorbis sounds in a running game: decoded whole on load, compressed and
// streamed sounds played through the decoding threads, streams made by
// scripts, on the silent output device (which mixes by the clock).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/GameFile.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Host/Audio/HostAudio.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"
#include "support/WavImage.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> OggFile(const char* name)
{
    std::ifstream in(std::string(TestPaths::SourceDir()) + "/tests/sound/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

vlpack::Sound OggSound(const char* name, const char* file, uint32_t flags, int audioIndex)
{
    vlpack::Sound sound;
    sound.name = name, sound.fileName = file, sound.type = ".ogg", sound.flags = flags, sound.audioIndex = audioIndex;
    return sound;
}

enum : int {
    kLoaded,     // decoded whole on load: mono, 22050 Hz, 1 s
    kShort,      // compressed: 0.1 s
    kStereo,     // compressed: stereo, 1 s
    kStreamed,   // streamed from "stream.ogg" beside the game
    kThree,      // decoded whole: three channels
    kTruncated,  // decoded whole: the last fifth cut off
    kDamaged,    // decoded whole: a damaged header
    kDamagedOgg, // compressed: the same damaged header
    kMissing,    // streamed from a file that does not exist
    kWav,        // a WAV image, for comparison
};

vlpack::GameDescription OggGame()
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    game.audioFiles = {OggFile("mono_22050_1s.ogg"), OggFile("mono_22050_short.ogg"),
                       OggFile("stereo_22050_1s.ogg"), OggFile("three_22050_quarter.ogg"),
                       OggFile("mono_truncated.ogg"), OggFile("mono_damaged.ogg"),
                       SquareWav(8000, 0.5, 220, 8000)};
    game.sounds = {OggSound("snd_loaded", "mono.ogg", 103, 0),    OggSound("snd_short", "short.ogg", 102, 1),
                   OggSound("snd_stereo", "stereo.ogg", 102, 2),  OggSound("snd_streamed", "stream.ogg", 100, 0),
                   OggSound("snd_three", "three.ogg", 103, 3),    OggSound("snd_truncated", "truncated.ogg", 103, 4),
                   OggSound("snd_damaged", "damaged.ogg", 103, 5), OggSound("snd_damaged_ogg", "damaged2.ogg", 102, 5),
                   OggSound("snd_missing", "missing.ogg", 100, 0), OggSound("snd_wav", "a.wav", 101, 6)};
    game.sounds[kWav].type = ".wav";
    return game;
}

class OggSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostAudio_SetBackend(Host::AudioBackend::Null);
        savedConsole = dbg_csol;
        dbg_csol = &console;
        int id = -1;
        if (!Function_Find("audio_play_sound", &id)) InitSoundFunctions();
        folder = fs::weakly_canonical(TestPaths::MakeTempDir("ogg")).string();
        savedCwd = fs::current_path();
        fs::current_path(folder);
        Platform_SetProgramDirectory(folder + "/");
        Platform_SetSavePrePend(folder + "/save/");
        fs::create_directories(folder + "/save");
        std::vector<uint8_t> stream = OggFile("stereo_22050_1s.ogg");
        std::ofstream(folder + "/stream.ogg", std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    void TearDown() override
    {
        SoundSystem_Quit();
        dbg_csol = savedConsole;
        fs::current_path(savedCwd);
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
    }
    void Start()
    {
        ASSERT_TRUE(harness.Load(OggGame())) << harness.Error();
        ASSERT_TRUE(SoundSystem_Prepare());
        harness.Start();
    }
    double Real(const char* name, std::vector<double> numbers)
    {
        RValue r = Builtin_CallNumbers(name, numbers);
        EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER) << name;
        return r.val;
    }
    double StringCall(const char* name, const char* text)
    {
        RValue arg;
        RValue_SetString(&arg, text);
        RValue r = Builtin_Call(name, {arg}, nullptr);
        EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER) << name;
        return r.val;
    }
    void Do(const char* name, std::vector<double> numbers)
    {
        RValue r = Builtin_CallNumbers(name, numbers);
        RValue_Free(&r);
    }
    int32_t Play(int sound, int loop = 0) { return int32_t(Real("audio_play_sound", {double(sound), 1, double(loop)})); }
    bool Playing(int32_t id) { return Real("audio_is_playing", {double(id)}) != 0; }
    void RunFor(double seconds)
    {
        harness.RunFramesUntil([] { return false; }, seconds);
    }
    ALint SourceValue(int32_t voiceId, ALenum parameter)
    {
        CAudioVoice* voice = Audio_FindVoice(voiceId);
        ALint value = -1;
        if (voice) alGetSourcei(Audio_SourceName(voice->sourceIndex), parameter, &value);
        return value;
    }
    ALint BufferValue(int sound, ALenum parameter)
    {
        ALint value = -1;
        alGetBufferi(ALuint(Audio_GetSound(sound)->alBuffer), parameter, &value);
        return value;
    }

    GameHarness harness;
    RecordingConsole console;
    tagIConsole* savedConsole = nullptr;
    std::string folder;
    fs::path savedCwd;
};

TEST_F(OggSounds, SoundsDecodedOnLoadGetOneBufferOfTheirFormat)
{
    Start();
    struct Case {
        int sound;
        ALint channels, size;
    };
    // Three channels give a stereo buffer sized for two: the decoder writes
    // whole three-channel frames, so it stops 4 bytes short of the block and
    // the buffer holds the first 22044 bytes of the interleaved samples.
    for (const Case& c : {Case{kLoaded, 1, 22050 * 2}, Case{kThree, 2, 22044}}) {
        ASSERT_GT(Audio_GetSound(c.sound)->alBuffer, 0) << c.sound;
        EXPECT_EQ(BufferValue(c.sound, AL_CHANNELS), c.channels) << c.sound;
        EXPECT_EQ(BufferValue(c.sound, AL_BITS), 16) << c.sound;
        EXPECT_EQ(BufferValue(c.sound, AL_FREQUENCY), 22050) << c.sound;
        EXPECT_EQ(BufferValue(c.sound, AL_SIZE), c.size) << c.sound;
    }
    EXPECT_NE(console.text.find("Decoding ogg mono.ogg ...\n"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("Ogg unexpected decompressed size: 22044 (expected: 22048)\n"), std::string::npos);
    // A stream cut off before its last page tells no length: the block of 0
    // bytes is refused and there is no buffer.
    EXPECT_EQ(Audio_GetSound(kTruncated)->alBuffer, -1);
    EXPECT_NE(console.text.find("ERROR: failed to allocate buffer of 0 bytes for sound truncated.ogg\n"),
              std::string::npos);
    // A damaged header gives no buffer.
    EXPECT_EQ(Audio_GetSound(kDamaged)->alBuffer, -1);
    EXPECT_NE(console.text.find("opening ogg stream for damaged.ogg\n"), std::string::npos) << console.text;
    // Compressed and streamed sounds are not decoded at start-up.
    EXPECT_EQ(Audio_GetSound(kShort)->alBuffer, -1);
    EXPECT_EQ(console.text.find("Decoding ogg short.ogg"), std::string::npos);

    EXPECT_NEAR(Real("audio_sound_length", {kLoaded}), 1.0, 1e-4);
    EXPECT_NEAR(Real("audio_sound_length", {kStereo}), 1.0, 1e-4); // probed from the stream
    EXPECT_NEAR(Real("audio_sound_length", {kStreamed}), 1.0, 1e-4);
    EXPECT_EQ(Audio_GetSound(kStereo)->channels, 2);
    EXPECT_EQ(Audio_GetSound(kStereo)->sampleRate, 22050);
    EXPECT_EQ(Audio_GetSound(kStereo)->sampleCount, 22050);
    EXPECT_EQ(Real("audio_get_type", {kStreamed}), 1);
    EXPECT_EQ(Real("audio_get_type", {kShort}), 0);

    int32_t voice = Play(kLoaded);
    EXPECT_GE(voice, 400001);
    EXPECT_TRUE(Playing(voice));
    EXPECT_FALSE(Audio_FindVoice(voice)->isOgg);
}

TEST_F(OggSounds, ACompressedSoundPlaysThroughItsChannelAndEndsWithIt)
{
    Start();
    int32_t voice = Play(kShort);
    ASSERT_GE(voice, 400001);
    EXPECT_TRUE(Audio_FindVoice(voice)->isOgg);
    EXPECT_TRUE(Playing(voice)); // before the thread took the command
    // Shorter than one block: one buffer is queued and played.
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(voice, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_EQ(SourceValue(voice, AL_BUFFERS_QUEUED), 1);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return !Playing(voice); }));
    EXPECT_EQ(Audio_FindVoice(voice), nullptr);
    EXPECT_EQ(console.text.find("): "), std::string::npos) << console.text; // the threads logged nothing

    // The damaged stream does not open: its voice ends at a following tick,
    // after the thread's log reached the console.
    int32_t damaged = Play(kDamagedOgg);
    ASSERT_GE(damaged, 400001);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return !Playing(damaged); }));
    EXPECT_NE(console.text.find("ov_open_callbacks error "), std::string::npos) << console.text;
}

TEST_F(OggSounds, ALoopingStreamKeepsPlayingPastItsEndUntilStopped)
{
    Start();
    int32_t voice = Play(kStereo, 1);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(voice, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_EQ(SourceValue(voice, AL_BUFFERS_QUEUED), 2);
    RunFor(1.4);
    EXPECT_TRUE(Playing(voice));
    double position = Real("audio_sound_get_track_position", {double(voice)});
    EXPECT_GE(position, 0.0);
    EXPECT_LE(position, 1.0); // wrapped by the length
    // Pausing holds the source; resuming plays it again.
    Do("audio_pause_sound", {double(voice)});
    EXPECT_EQ(SourceValue(voice, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(Real("audio_is_paused", {double(voice)}), 1);
    Do("audio_resume_sound", {double(voice)});
    EXPECT_EQ(SourceValue(voice, AL_SOURCE_STATE), AL_PLAYING);
    // A silent stop ends the voice a few ticks later, through its channel.
    Do("audio_stop_sound", {double(voice)});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return !Playing(voice); }));
    EXPECT_EQ(Real("audio_is_playing", {kStereo}), 0);
}

TEST_F(OggSounds, ASeekMovesTheStreamAndTheTrackPosition)
{
    Start();
    int32_t voice = Play(kStereo);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(voice, AL_SOURCE_STATE) == AL_PLAYING; }));
    Do("audio_sound_set_track_position", {double(voice), 0.6});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Real("audio_sound_get_track_position", {double(voice)}) >= 0.6; }));
    EXPECT_LT(Real("audio_sound_get_track_position", {double(voice)}), 0.95);
    // From 0.6 s the rest plays out well within a second.
    EXPECT_TRUE(harness.RunFramesUntil([&] { return !Playing(voice); }, 2.0));

    // A start position set on the sound applies to later plays.
    Do("audio_sound_set_track_position", {kStereo, 0.5});
    int32_t later = Play(kStereo);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(later, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_GE(Real("audio_sound_get_track_position", {double(later)}), 0.5);
}

TEST_F(OggSounds, StreamedSoundsPlayFromTheirFileBesideTheGame)
{
    Start();
    int32_t voice = Play(kStreamed);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(voice, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_EQ(Audio_GetSound(kStreamed)->streamPath, folder + "/stream.ogg");
    EXPECT_TRUE(Playing(voice));

    // No file: the play message, and a voice that never plays.
    int32_t missing = Play(kMissing);
    EXPECT_GE(missing, 400001);
    EXPECT_FALSE(Playing(missing));
    EXPECT_NE(console.text.find("COggAudio::PlaySound- could not find audio file for sound missing.ogg\n"),
              std::string::npos)
        << console.text;
}

TEST_F(OggSounds, ScriptStreamsResolveUntilDestroyedAndAreDeletedWhenIdle)
{
    Start();
    EXPECT_EQ(StringCall("audio_create_stream", "nothing.ogg"), -1);
    EXPECT_NE(console.text.find("audio_create_stream : could not file file 'nothing.ogg'\n"), std::string::npos);
    int32_t stream = int32_t(StringCall("audio_create_stream", "stream.ogg"));
    EXPECT_EQ(stream, 300000);
    EXPECT_NE(console.text.find("create stream 300000\n"), std::string::npos);
    EXPECT_EQ(Real("audio_exists", {double(stream)}), 0); // streams are no assets
    EXPECT_EQ(Real("audio_get_type", {double(stream)}), 1);
    EXPECT_EQ(Real("audio_sound_length", {double(stream)}), 0);
    int32_t voice = Play(stream, 1);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(voice, AL_SOURCE_STATE) == AL_PLAYING; }));

    EXPECT_EQ(Real("audio_destroy_stream", {200000}), -1);
    EXPECT_NE(console.text.find("audio_destroy_stream : Invalid stream id: 200000\n"), std::string::npos);
    EXPECT_EQ(Real("audio_destroy_stream", {300001}), -1); // past the table
    EXPECT_EQ(Real("audio_destroy_stream", {double(stream)}), 1);
    EXPECT_EQ(Audio_GetSound(stream), nullptr); // no longer resolves
    ASSERT_TRUE(harness.RunFramesUntil([&] { return !Playing(voice); }));
    // Once no channel plays it the record is deleted and its slot taken again.
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Real("audio_destroy_stream", {double(stream)}) == -1; }));
    EXPECT_EQ(StringCall("audio_create_stream", "stream.ogg"), 300000);
}

TEST_F(OggSounds, AChannelCountChangeRestartsTheChannelsOnTheNewSources)
{
    Start();
    int32_t voice = Play(kStereo, 1);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(voice, AL_SOURCE_STATE) == AL_PLAYING; }));
    Do("audio_channel_num", {8});
    EXPECT_EQ(Audio_SourceCount(), 8);
    EXPECT_FALSE(Playing(voice));
    int32_t next = Play(kStereo);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(next, AL_SOURCE_STATE) == AL_PLAYING; }));
}

} // namespace
