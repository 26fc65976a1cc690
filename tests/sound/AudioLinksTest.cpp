// What one audio object keeps of another while a bytecode game frees or
// rebuilds the other: a play queue's voice when the channel count changes
// (every voice is deleted and made again), and a sync group's track of a
// sound whose audio group is unloaded (the group's file is freed only once
// the group's thread has let go of it, and the other tracks play on).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Assembler.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "SoundFixture.h"
#include "support/GameBuilders.h"
#include "support/ScriptCode.h"

namespace {

using script::Call;
using script::Do;
using script::Global;
using script::GlobalNumber;
using script::Number;
using script::Store;
using vlpack::EventFunctionName;

constexpr int kOther = 7, kAsyncAudioPlayback = 74;

class AudioLinks : public SoundFixture {
protected:
    void TearDown() override
    {
        harness.Unload();
        Buffer_FreeAll();
        SoundFixture::TearDown();
    }
    // One object in one room with the events given; globals g0 to g3.
    void Describe(std::vector<vlpack::ObjectEvent> events)
    {
        game.objects = {MakeObject("obj", std::move(events))};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        game.bytecode.localCount = 1;
        game.bytecode.globalCount = 4;
        for (int i = 0; i < 4; ++i) game.bytecode.variables.push_back({"g" + std::to_string(i), -5, i, {}});
    }
    int Code(const std::string& name, const std::string& source) { return vlpack::Assemble(game, name, source); }
    // Runs a code entry of the game; its result as a number.
    static double Run(int index)
    {
        CCode code(index, false);
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr));
        const double value = RValue_Kind(&result) == KIND_NUMBER ? result.val : -1e300;
        RValue_Free(&result);
        return value;
    }

    vlpack::GameDescription game;
    GameHarness harness;
};

// Play queues: one object whose "Audio Playback" events count in global 2;
// global 0 the queue, global 1 an 8000-byte buffer of u8 samples. The set-up
// code queues 4000 bytes of the buffer and gives the queue's voice id, as
// "queue" does again; "free" frees the queue.
class PlayQueues : public AudioLinks {
protected:
    void SetUp() override
    {
        AudioLinks::SetUp();
        Describe({{0, 0}, {kOther, kAsyncAudioPlayback}});
        const std::string queueBuffer = Call("audio_queue_sound", {Global(0), Global(1), Number(0), Number(4000)});
        Code(EventFunctionName("obj", 0, 0), Store(2, Number(0)) + "exit.i");
        Code(EventFunctionName("obj", kOther, kAsyncAudioPlayback), script::Count(2) + "exit.i");
        setUp = Code("set_up", Store(1, Call("buffer_create", {Number(8000), Number(0), Number(1)})) +
                                   Do("buffer_fill", {Global(1), Number(0), Number(1), Number(128), Number(8000)}) +
                                   Store(0, Call("audio_create_play_queue", {Number(1), Number(8000), Number(0)})) +
                                   queueBuffer + "ret.v");
        queue = Code("queue", queueBuffer + "ret.v");
        free = Code("free", Call("audio_free_play_queue", {Global(0)}) + "ret.v");
    }
    // After the queue was freed: each queued buffer came back once, and no
    // buffer sound holds the byte buffer any more.
    void ExpectEveryBufferBack(int buffers)
    {
        harness.RunFrames(2);
        EXPECT_EQ(GlobalNumber(2), buffers) << "Audio Playback events";
        IBuffer* bytes = Buffer_Get(int32_t(GlobalNumber(1)));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes->InUse(), 0) << "no buffer sound holds the byte buffer";
        EXPECT_EQ(Audio_GetSound(int32_t(GlobalNumber(0))), nullptr);
    }

    int setUp = -1, queue = -1, free = -1;
};

// A queue holds a voice with a buffer queued; the channel count changes and
// every voice goes. Queueing again takes a new voice, the queue plays and is
// freed, and each queued buffer comes back.
TEST_F(PlayQueues, AQueueWhoseVoiceWentWithTheChannelsTakesANewOne)
{
    const int channels = Code("channels", Do("audio_channel_num", {Number(20)}) + "exit.i");
    const int play = Code("play", Call("audio_play_sound", {Global(0), Number(1), Number(0)}) + "ret.v");
    StartGame(harness, game, true);

    const double first = Run(setUp);
    EXPECT_GT(first, 400000);
    Run(channels);
    EXPECT_EQ(Audio_SourceCount(), 20);
    const double second = Run(queue);
    EXPECT_GT(second, first) << "a new voice";
    EXPECT_GT(Run(play), second) << "a play takes the voice under a new id";
    EXPECT_EQ(Run(free), 1);
    ExpectEveryBufferBack(2);
}

// The buffer sound a queue plays (ids from 100000) cannot be freed while the
// queue's source holds its samples, which are the byte buffer's own bytes: the
// byte buffer stays in use (buffer_delete refuses it) until the queue gives
// the buffer back; then it can be deleted.
TEST_F(PlayQueues, ABufferSoundIsNotFreedUnderTheQueueThatPlaysIt)
{
    const int freeSound = Code("free_sound", Call("audio_free_buffer_sound", {Number(100000)}) + "ret.v");
    const int deleteBuffer = Code("delete_buffer", Do("buffer_delete", {Global(1)}) + "exit.i");
    StartGame(harness, game, true);

    EXPECT_GT(Run(setUp), 400000);
    EXPECT_EQ(Run(freeSound), 0);
    ASSERT_NE(Audio_GetSound(100000), nullptr);
    IBuffer* bytes = Buffer_Get(int32_t(GlobalNumber(1)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->InUse(), 1) << "the queue still plays its bytes";
    EXPECT_EQ(Run(free), 1);
    ExpectEveryBufferBack(1);
    Run(deleteBuffer);
    EXPECT_EQ(Buffer_Get(int32_t(GlobalNumber(1))), nullptr);
}

std::vector<uint8_t> OggFile(const char* name)
{
    std::ifstream in(std::string(TestPaths::SourceDir()) + "/tests/sound/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

vlpack::Sound CompressedSound(const char* name, int group)
{
    vlpack::Sound sound;
    sound.name = name, sound.fileName = std::string(name) + ".ogg", sound.group = group;
    sound.audioIndex = 0, sound.flags = 102;
    return sound;
}

// A looping sync group plays sound 0 (the container's) and sound 1 (of audio
// group 1) while group 1 is unloaded. Group 1's file goes only once no track
// reads sound 1 any more; the group plays on with sound 0; a load brings sound
// 1 back to the group.
TEST_F(AudioLinks, UnloadingAGroupWaitsForTheSyncTracksOfItsSounds)
{
    UseFolder("synctracks");
    const std::vector<uint8_t> groupFile = vlpack::PackAudioGroupFile({OggFile("stereo_22050_1s.ogg")});
    std::ofstream(folder + "/audiogroup1.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(groupFile.data()), std::streamsize(groupFile.size()));
    Describe({});
    game.audioFiles = {OggFile("stereo_22050_1s.ogg")};
    game.audioGroups = {"audiogroup_default", "music"};
    game.sounds = {CompressedSound("snd_main", 0), CompressedSound("snd_music", 1)};
    const int load = Code("load", Call("audio_group_load", {Number(1)}) + "ret.v");
    // Adds the sound to the sync group of global 0: the track's index.
    const auto add = [](double sound) {
        return Call("audio_play_in_sync_group", {Global(0), Number(sound), Number(0), Number(0)});
    };
    const int play = Code("play", Store(0, Call("audio_create_sync_group", {Number(1)})) + Store(1, add(0)) +
                                      Store(2, add(1)) + Do("audio_start_sync_group", {Global(0)}) + "exit.i");
    const int unload = Code("unload", Call("audio_group_unload", {Number(1)}) + "ret.v");
    const int position = Code("position", Call("audio_sync_group_get_track_pos", {Global(0)}) + "ret.v");
    const int playing = Code("playing", Call("audio_sync_group_is_playing", {Global(0)}) + "ret.v");
    const int addAgain = Code("add_again", add(1) + "ret.v");
    StartGame(harness, game, true);

    ASSERT_EQ(Run(load), 1);
    ASSERT_TRUE(harness.RunFramesUntil([] { return AudioGroup_IsLoaded(1); }));
    Run(play);
    EXPECT_EQ(GlobalNumber(1), 0);
    EXPECT_EQ(GlobalNumber(2), 1);
    CAudioSound* music = Audio_GetSound(1);
    ASSERT_NE(music, nullptr);
    // The group's thread mixes both tracks.
    const double started = Run(position);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Run(position) > started + 0.2; }));

    ASSERT_EQ(Run(unload), 1);
    bool unloaded = false;
    for (int i = 0; i < 400 && !unloaded; ++i) {
        harness.RunFrames(1);
        unloaded = music->data == nullptr;
        if (unloaded)
            EXPECT_FALSE(g_OggAudio.IsPlayingSound(music)) << "the file went while a track still read it";
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(unloaded);
    EXPECT_NE(console.text.find("Audio group 1 -> Unloaded\n"), std::string::npos) << console.text;

    EXPECT_EQ(Run(playing), 1);
    const double atUnload = Run(position);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Run(position) > atUnload + 0.2; })) << "the other track plays on";
    EXPECT_EQ(console.text.find("failed to open"), std::string::npos) << console.text;

    ASSERT_EQ(Run(load), 1);
    ASSERT_TRUE(harness.RunFramesUntil([] { return AudioGroup_IsLoaded(1); }));
    EXPECT_EQ(Run(addAgain), 2);
    EXPECT_TRUE(g_OggAudio.IsPlayingSound(music));
}

} // namespace
