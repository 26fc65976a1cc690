// Ogg Vorbis sounds in a running game: decoded whole on load, compressed and
// streamed sounds played through the decoding threads, streams made by
// scripts, on the silent output device (which mixes by the clock).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Debug/Debug_OverlayText.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Option/Option_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Host/Audio/HostAudio.h"
#include "SoundFixture.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"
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
    kMonoOgg,    // compressed: the same audio as kLoaded
    kThreeOgg,   // compressed: three channels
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
                   OggSound("snd_missing", "missing.ogg", 100, 0), OggSound("snd_wav", "a.wav", 101, 6),
                   OggSound("snd_mono_ogg", "mono2.ogg", 102, 0),   OggSound("snd_three_ogg", "three2.ogg", 102, 3)};
    game.sounds[kWav].type = ".wav";
    return game;
}

class OggSounds : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        UseFolder("ogg");
        Platform_SetSavePrePend(folder + "/save/");
        fs::create_directories(folder + "/save");
        std::vector<uint8_t> stream = OggFile("stereo_22050_1s.ogg");
        std::ofstream(folder + "/stream.ogg", std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    void TearDown() override
    {
        SoundFixture::TearDown();
        Platform_SetSavePrePend("");
    }
    void Start() { StartGame(harness, OggGame()); }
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
    // Shorter than one block: one buffer is queued and played. On a busy
    // machine a frame may outlast the tenth of a second: the source is seen
    // playing, or stopped once it has played.
    ALint queued = -1;
    ASSERT_TRUE(harness.RunFramesUntil([&] {
        const ALint state = SourceValue(voice, AL_SOURCE_STATE);
        queued = SourceValue(voice, AL_BUFFERS_QUEUED);
        return state == AL_PLAYING || state == AL_STOPPED;
    }));
    EXPECT_EQ(queued, 1);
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

TEST_F(OggSounds, AThreeChannelStreamFillsItsBlocksWithWholeFramesAndLoops)
{
    Start();
    // 16384 bytes hold no whole number of three-channel frames: the last 4
    // bytes of each block stay empty and the stream goes on from where it was.
    int32_t voice = Play(kThreeOgg, 1);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceValue(voice, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_EQ(SourceValue(voice, AL_BUFFERS_QUEUED), 2);
    RunFor(0.6); // past the quarter second's end: looped
    EXPECT_TRUE(Playing(voice));
    Do("audio_stop_sound", {double(voice)});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return !Playing(voice); }));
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

// --- Sync groups ------------------------------------------------------------------

// The sources of the current context that are not the engine's (the sync
// groups' own sources), oldest first.
std::vector<ALuint> GroupSources()
{
    std::vector<ALuint> pool;
    for (int i = 0; i < Audio_SourceCount(); ++i) pool.push_back(Audio_SourceName(i));
    std::vector<ALuint> result;
    ALContextLock locked;
    for (const ALsource_struct* source = locked.context ? locked.context->sourceHead : nullptr; source;
         source = source->next)
        if (std::find(pool.begin(), pool.end(), source->name) == pool.end()) result.push_back(source->name);
    return result;
}

ALint SourceInt(ALuint source, ALenum parameter)
{
    ALint value = -1;
    alGetSourcei(source, parameter, &value);
    return value;
}

// The 16-bit samples of the first buffer queued on a source (empty when it has none).
std::vector<int16_t> FirstQueuedBlock(ALuint name)
{
    ALContextLock locked;
    const ALsource_struct* source = AL_FindSource(locked.context, name);
    if (!source || !source->queueHead || !source->queueHead->data) return {};
    const auto* samples = reinterpret_cast<const int16_t*>(source->queueHead->data);
    return std::vector<int16_t>(samples, samples + source->queueHead->size / 2);
}

std::vector<int16_t> BufferSamples(ALuint name, size_t count)
{
    ALContextLock locked;
    const ALbuffer_struct* buffer = AL_FindBuffer(locked.context, name);
    if (!buffer || buffer->size / 2 < count) return {};
    const auto* samples = reinterpret_cast<const int16_t*>(buffer->data);
    return std::vector<int16_t>(samples, samples + count);
}

class SyncGroups : public OggSounds {
protected:
    double Add(double group, int sound) { return Real("audio_play_in_sync_group", {group, double(sound), 0, 0}); }
    double Position(double group) { return Real("audio_sync_group_get_track_pos", {group}); }
    bool GroupPlaying(double group) { return Real("audio_sync_group_is_playing", {group}) != 0; }
};

TEST_F(SyncGroups, TracksPlayInStepThroughOneSourceAndLoopAtTheirOwnLengths)
{
    Start();
    double group = Real("audio_create_sync_group", {1});
    EXPECT_EQ(group, 0);
    ASSERT_EQ(GroupSources().size(), 1u);
    const ALuint source = GroupSources()[0];
    EXPECT_EQ(Add(group, kStereo), 0);
    EXPECT_EQ(Add(group, kShort), 1); // 0.1 s: wraps many times while the group plays
    EXPECT_EQ(Add(group, kStreamed), 2);
    // Only Ogg sounds, and only sounds that exist.
    EXPECT_EQ(Add(group, kWav), -1);
    EXPECT_NE(console.text.find("Error: cannot play uncompressed sounds in a sync group\n"), std::string::npos);
    EXPECT_EQ(Add(group, 99), -1);
    EXPECT_NE(console.text.find("Error: no sound exists for soundid 99\n"), std::string::npos);
    EXPECT_EQ(Add(7, kStereo), -1); // no such group
    EXPECT_FALSE(GroupPlaying(group));

    Do("audio_start_sync_group", {group});
    EXPECT_TRUE(GroupPlaying(group));
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 2);
    // Just started: two stereo blocks of 4096 frames at 22050 Hz, plus the offset.
    const double twoBlocks = 8192.0 / 22050.0;
    EXPECT_GE(Position(group), twoBlocks - 1e-4);
    EXPECT_LT(Position(group), twoBlocks + 0.3);
    // A looping group goes on past the length of its longest track.
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Position(group) > 1.3; }));
    EXPECT_TRUE(GroupPlaying(group));
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(console.text.find("): "), std::string::npos) << console.text; // nothing logged

    // A second start while it plays is logged and ignored.
    Do("audio_start_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] {
        return console.text.find("(0): OggSyncThread already playing, ignoring new play request\n") != std::string::npos;
    }));
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);

    // Pause and resume hold and restart the one source.
    Do("audio_pause_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PAUSED; }));
    Do("audio_resume_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }));

    // A stop empties the queue; a new start opens the tracks from the beginning.
    Do("audio_stop_sync_group", {group});
    EXPECT_FALSE(GroupPlaying(group));
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(source, AL_BUFFERS_QUEUED) == 0; }));
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    Do("audio_start_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }));
    EXPECT_LT(Position(group), twoBlocks + 0.3);

    // Destroying it ends its thread and deletes its source; the slot is taken again.
    Do("audio_destroy_sync_group", {group});
    EXPECT_TRUE(GroupSources().empty());
    EXPECT_FALSE(GroupPlaying(group));
    EXPECT_EQ(Position(group), -1);
    EXPECT_EQ(Real("audio_create_sync_group", {0}), 0);
    EXPECT_EQ(Real("audio_create_sync_group", {0}), 1);
}

TEST_F(SyncGroups, AddingPastThirtyTwoTracksAndStartingAnEmptyGroupAreRefused)
{
    Start();
    double empty = Real("audio_create_sync_group", {0});
    Do("audio_start_sync_group", {empty});
    EXPECT_FALSE(GroupPlaying(empty)); // not even requested
    double full = Real("audio_create_sync_group", {0});
    for (int k = 0; k < 32; ++k) ASSERT_EQ(Add(full, kShort), k);
    EXPECT_EQ(Add(full, kStereo), -1);
    EXPECT_NE(console.text.find("Too many sounds added to sync group, not adding this one.\n"), std::string::npos);
    // A group that does not loop: every track reaches its end and drops out,
    // the group's source plays on (silence) until it is stopped.
    Do("audio_start_sync_group", {full});
    const ALuint source = GroupSources()[1];
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Position(full) > 0.5; }));
    EXPECT_TRUE(GroupPlaying(full));
    EXPECT_EQ(console.text.find("): "), std::string::npos) << console.text;
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SyncGroups, ATrackThatDoesNotOpenFailsTheGroupWhichTheTickDestroys)
{
    Start();
    double group = Real("audio_create_sync_group", {1});
    EXPECT_EQ(Add(group, kStereo), 0);
    EXPECT_EQ(Add(group, kDamagedOgg), 1);
    Do("audio_start_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Position(group) == -1; }));
    EXPECT_NE(console.text.find("(0): failed to open stream file!"), std::string::npos) << console.text;
    EXPECT_TRUE(GroupSources().empty());
    EXPECT_FALSE(GroupPlaying(group));
}

TEST_F(SyncGroups, TheMixIsTheSumOfTheTracksClampedAndSilentTracksAddNothing)
{
    Start();
    const std::vector<int16_t> decoded = BufferSamples(ALuint(Audio_GetSound(kLoaded)->alBuffer), 22050);
    ASSERT_EQ(decoded.size(), 22050u);
    // One group of one track, one of the same track twice, one of it silenced.
    double single = Real("audio_create_sync_group", {1});
    double twice = Real("audio_create_sync_group", {1});
    EXPECT_EQ(Add(single, kMonoOgg), 0);
    EXPECT_EQ(Add(twice, kMonoOgg), 0);
    EXPECT_EQ(Add(twice, kMonoOgg), 1);
    std::vector<ALuint> sources = GroupSources();
    ASSERT_EQ(sources.size(), 2u);
    for (double group : {single, twice}) Do("audio_start_sync_group", {group});
    // Paused while the first of the two blocks plays, which then stays queued.
    ASSERT_TRUE(harness.RunFramesUntil([&] {
        return SourceInt(sources[0], AL_SOURCE_STATE) == AL_PLAYING && SourceInt(sources[1], AL_SOURCE_STATE) == AL_PLAYING;
    }));
    for (double group : {single, twice}) Do("audio_pause_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] {
        return SourceInt(sources[0], AL_SOURCE_STATE) == AL_PAUSED && SourceInt(sources[1], AL_SOURCE_STATE) == AL_PAUSED;
    }));
    ASSERT_EQ(SourceInt(sources[0], AL_BUFFERS_PROCESSED), 0);
    ASSERT_EQ(SourceInt(sources[1], AL_BUFFERS_PROCESSED), 0);
    // The block queued first is one of the sound's blocks of 8192 samples: on a
    // busy machine a group may have played its first block before the pause.
    auto blockStart = [&](const std::vector<int16_t>& block, int tracks) -> size_t {
        for (size_t start = 0; !block.empty() && start + block.size() <= decoded.size(); start += 8192) {
            bool same = true;
            for (size_t i = 0; i < block.size() && same; ++i)
                same = block[i] == std::clamp(tracks * int(decoded[start + i]), -32767, 32767);
            if (same) return start;
        }
        return decoded.size();
    };
    std::vector<int16_t> one = FirstQueuedBlock(sources[0]);
    std::vector<int16_t> two = FirstQueuedBlock(sources[1]);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_LT(blockStart(one, 1), decoded.size()) << "the single track's block is the sound's own";
    const size_t twoStart = blockStart(two, 2);
    ASSERT_LT(twoStart, decoded.size()) << "the two tracks' block is their sum, clamped";
    int clamped = 0;
    for (size_t i = 0; i < two.size(); ++i) clamped += 2 * std::abs(int(decoded[twoStart + i])) > 32767;
    EXPECT_GT(clamped, 0) << "the fixture reaches full scale";

    // A track whose sound is silent is neither decoded nor mixed.
    Do("audio_sound_gain", {kMonoOgg, 0, 0});
    double silent = Real("audio_create_sync_group", {1});
    EXPECT_EQ(Add(silent, kMonoOgg), 0);
    Do("audio_start_sync_group", {silent});
    const ALuint third = GroupSources()[2];
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(third, AL_SOURCE_STATE) == AL_PLAYING; }));
    Do("audio_pause_sync_group", {silent});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(third, AL_SOURCE_STATE) == AL_PAUSED; }));
    std::vector<int16_t> quiet = FirstQueuedBlock(third);
    ASSERT_EQ(quiet.size(), 8192u);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(SyncGroups, AStreamInAGroupIsKeptUntilTheGroupIsDestroyed)
{
    Start();
    int32_t stream = int32_t(StringCall("audio_create_stream", "stream.ogg"));
    double group = Real("audio_create_sync_group", {1});
    EXPECT_EQ(Add(group, stream), 0);
    Do("audio_start_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Position(group) > 0.5; }));
    EXPECT_EQ(Real("audio_destroy_stream", {double(stream)}), 1);
    RunFor(0.2);
    EXPECT_EQ(StringCall("audio_create_stream", "stream.ogg"), 300001); // slot 0 still held
    Do("audio_destroy_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return StringCall("audio_create_stream", "stream.ogg") == 300000; }));
}

TEST_F(SyncGroups, TheSyncDisplayShowsTheGroupsQueuedBlocksOverTheFrame)
{
    constexpr int kWidth = 320, kHeight = 240;
    ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
    ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    Start();
    double group = Real("audio_create_sync_group", {1});
    Add(group, kStereo);
    Do("audio_start_sync_group", {group});
    ASSERT_TRUE(harness.RunFramesUntil([&] { return SourceInt(GroupSources()[0], AL_BUFFERS_QUEUED) == 2; }));
    // The switches as a whole: the sync display, the audio display, none.
    Do("audio_debug", {1});
    EXPECT_EQ(g_DebugOverlay.switches, DEBUG_OVERLAY_AUDIO);
    Do("audio_sync_group_debug", {group});
    EXPECT_EQ(g_DebugOverlay.switches, DEBUG_OVERLAY_AUDIO_SYNC);
    auto draw = [&] {
        EXPECT_TRUE(Start_Frame());
        GR_D3D_SetViewport(0, 0, kWidth, kHeight);
        GR_D3D_SetViewArea(0, 0, float(kWidth), float(kHeight), 0);
        Draw_Clear(0xFF000000u);
        DebugOverlay_DrawAudio();
        GraphicsFlush();
        std::vector<uint8_t> picture = PictureTest_ReadScreen(kWidth, kHeight);
        End_Frame(false);
        return picture;
    };
    auto white = [&](const std::vector<uint8_t>& picture, int x, int y) {
        const uint8_t* p = &picture[(size_t(y) * kWidth + size_t(x)) * 4];
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    auto lit = [&](const std::vector<uint8_t>& picture, int y0, int y1) {
        size_t n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kWidth; ++x) n += picture[(size_t(y) * kWidth + size_t(x)) * 4 + 1] != 0;
        return n;
    };
    const int h = int(DebugOverlay_LineHeight());
    const int boxes = 100 + 2 * h + h / 2;
    std::vector<uint8_t> shown = draw();
    ASSERT_FALSE(shown.empty());
    // Two queued blocks: boxes at x = 10 and 115, 100 wide (the first under
    // the "2 buffers queued" line), none at 220; the title above; one track
    // line below the queue's line.
    EXPECT_TRUE(white(shown, 200, boxes));
    EXPECT_TRUE(white(shown, 212, boxes));
    EXPECT_FALSE(white(shown, 217, boxes));
    EXPECT_FALSE(white(shown, 260, boxes));
    EXPECT_GT(lit(shown, 100, 100 + h), 50u);
    EXPECT_GT(lit(shown, 100 + 4 * h, 100 + 5 * h), 50u);
    // A group that does not exist: the count line only.
    Do("audio_sync_group_debug", {5});
    std::vector<uint8_t> missing = draw();
    EXPECT_GT(lit(missing, 100, 100 + h), 50u);
    EXPECT_EQ(lit(missing, 100 + h + 2, kHeight), 0u);
    // Off: nothing.
    Do("audio_sync_group_debug", {-1});
    EXPECT_EQ(g_DebugOverlay.switches, 0);
    EXPECT_EQ(lit(draw(), 0, kHeight), 0u);
    PictureTest_CloseDevice();
}

} // namespace
