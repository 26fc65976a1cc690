// Audio groups in a running game: loading a group's file on its loader
// thread, the progress, the "audiogroup_load" event delivered to scripts,
// playing the group's sounds, unloading while they play, and the refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Runner/GameFile.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Audio/HostAudio.h"
#include "SoundFixture.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"
#include "support/WavImage.h"

namespace fs = std::filesystem;
using vlpack::EventFunctionName;

namespace {

std::vector<uint8_t> OggFile(const char* name)
{
    // A file that cannot be opened gives an empty vector and no error here, so a wrong name shows
    // up only later, when the group is loaded.
    std::ifstream in(std::string(TestPaths::SourceDir()) + "/tests/sound/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any loader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

vlpack::Sound GroupSound(const char* name, int group, int audioIndex, uint32_t flags = 101)
{
    vlpack::Sound sound;
    sound.name = name, sound.fileName = std::string(name) + ".snd", sound.group = group;
    // The audio index counts within the group's own file: snd_main and snd_wav both have index 0
    // but name different data. The flags decide how the sound is kept: 103 is used for the Ogg
    // decoded on load and 102 for the one that stays compressed.
    sound.audioIndex = audioIndex, sound.flags = flags;
    return sound;
}

// Groups: 0 the container's, 1 "music" (a WAV, an Ogg decoded on load and a
// compressed Ogg in its file), 2 "empty" (no sounds), 3 "missing" (no file),
// 4 "damaged" (a file that is no AUDO file).
class AudioGroups : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        UseFolder("audiogroup");
        // Only the files and the description are made here; the game runs once a test calls Start.
        // The order of the three entries must match the audio indices 0 to 2 of the sounds in
        // group 1.
        WriteFile(folder + "/audiogroup1.dat",
                  vlpack::PackAudioGroupFile({SquareWav(8000, 2.0, 440, 8000), OggFile("mono_22050_1s.ogg"),
                                              OggFile("stereo_22050_1s.ogg")}));
        WriteFile(folder + "/audiogroup4.dat", std::vector<uint8_t>(64, 'x'));

        game.objects = {MakeObject("obj_listener", {{7, 72}})};
        // The room needs an instance of obj_listener, because the event is delivered to instances
        // and nothing would be recorded without one.
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        game.audioFiles = {SquareWav(8000, 0.5, 220, 8000)};
        game.audioGroups = {"audiogroup_default", "music", "empty", "missing", "damaged"};
        // The position in this list is the sound id that the tests use: 0 plays from the
        // container, 1 to 3 belong to "music", and 4 and 5 to the groups that cannot load.
        game.sounds = {GroupSound("snd_main", 0, 0), GroupSound("snd_wav", 1, 0),
                       GroupSound("snd_loaded", 1, 1, 103), GroupSound("snd_compressed", 1, 2, 102),
                       GroupSound("snd_nofile", 3, 0), GroupSound("snd_bad", 4, 0)};
        harness.On(EventFunctionName("obj_listener", 7, 72), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
            // The handler reads the event's map while the event runs and keeps only text, such as
            // "audiogroup_load 1", so the tests need nothing from the map afterwards.
            CDS_Map* map = DsMap_Get(g_BuiltinGlobals.asyncLoad);
            ASSERT_NE(map, nullptr);
            events.push_back(Text(map, "type") + " " + std::to_string(int(Number(map, "group_id"))));
        });
    }
    static const RValue* Value(CDS_Map* map, const char* key)
    {
        // The temporary key is freed right after the lookup. The returned pointer leads into the
        // map, so it is good only while the map and that entry exist; a missing key gives null.
        RValue k;
        RValue_SetString(&k, key);
        DsMapPair* pair = map->Find(&k);
        RValue_Free(&k);
        return pair ? &pair->value : nullptr;
    }
    static std::string Text(CDS_Map* map, const char* key)
    {
        const RValue* v = Value(map, key);
        // A missing key or a value of another kind gives "?", as it gives -1 in Number, so a bad
        // event shows up in the recorded text and does not crash the test.
        return v && RValue_Kind(v) == KIND_STRING ? RValue_GetStringText(v) : "?";
    }
    static double Number(CDS_Map* map, const char* key)
    {
        const RValue* v = Value(map, key);
        return v && RValue_Kind(v) == KIND_NUMBER ? v->val : -1;
    }
    void Start() { StartGame(harness, game); }
    std::string Name(int group)
    {
        RValue r = Builtin_CallNumbers("audio_group_name", {double(group)});
        // The text is copied before the result is freed, since the pointer belongs to the RValue.
        std::string text = RValue_Kind(&r) == KIND_STRING ? RValue_GetStringText(&r) : "?";
        RValue_Free(&r);
        return text;
    }
    int32_t Play(int sound) { return int32_t(Real("audio_play_sound", {double(sound), 1, 0})); }
    bool Playing(int32_t id) { return Real("audio_is_playing", {double(id)}) != 0; }
    // One frame at a time until the group is loaded (false after 5 s).
    bool RunUntilLoaded(int group)
    {
        // At most 500 rounds with a pause of 10 ms make the 5 seconds. The frame has to come
        // first, because the main thread notices the end of a load in its tick; the pause gives
        // the loader thread time to work.
        for (int i = 0; i < 500; ++i) {
            harness.RunFrames(1);
            if (Real("audio_group_is_loaded", {double(group)})) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    vlpack::GameDescription game;
    GameHarness harness;
    std::vector<std::string> events;
};

TEST_F(AudioGroups, GroupZeroIsAlwaysLoadedAndOthersAnswerByTheirState)
{
    Start();
    EXPECT_EQ(AudioGroup_Count(), 5);
    EXPECT_EQ(Real("audio_group_load", {0}), 0);
    EXPECT_EQ(Real("audio_group_is_loaded", {0}), 1);
    EXPECT_EQ(Real("audio_group_load_progress", {0}), 100);
    EXPECT_EQ(Real("audio_group_unload", {0}), 0);
    EXPECT_EQ(Name(1), "music");
    // With five groups, 5 is the first index past the end; it and the negative one must be refused
    // without touching a group.
    for (int g : {-1, 5, 1000}) {
        EXPECT_EQ(Name(g), "<undefined>") << g;
        EXPECT_EQ(Real("audio_group_load", {double(g)}), 0) << g;
        EXPECT_EQ(Real("audio_group_is_loaded", {double(g)}), 0) << g;
        EXPECT_EQ(Real("audio_group_load_progress", {double(g)}), 0) << g;
    }
    EXPECT_EQ(Real("audio_group_load", {2}), 0); // no sounds
    EXPECT_EQ(Real("audio_group_load", {3}), 0);
    EXPECT_NE(console.text.find("Failed to load audiogroup3.dat\n"), std::string::npos) << console.text;
    EXPECT_EQ(Real("audio_group_load", {4}), 0);
    EXPECT_NE(console.text.find("Format error loading audiogroup4.dat\n"), std::string::npos) << console.text;
    EXPECT_EQ(Real("audio_group_is_loaded", {4}), 0);
    // A sound of a group that is not loaded does not play.
    EXPECT_EQ(Play(1), -1);
    EXPECT_NE(console.text.find("snd_wav: Audio Group 1 is not loaded\n"), std::string::npos);
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);
}

TEST_F(AudioGroups, ALoadedGroupPostsOneEventAndPlaysItsSounds)
{
    Start();
    EXPECT_EQ(Real("audio_group_load", {1}), 1);
    EXPECT_NE(console.text.find("Audio group 1 -> Loading...\n"), std::string::npos);
    EXPECT_EQ(Real("audio_group_load", {1}), 0); // loading already
    double progress = Real("audio_group_load_progress", {1});
    // How far the loader has come depends on thread timing, so each step of a file with three
    // sounds is allowed: 0, 1, 2 or 3 of 3 in whole percent.
    EXPECT_TRUE(progress == 0 || progress == 33 || progress == 66 || progress == 100) << progress;
    // The event cannot have arrived yet, however fast the loader is, because no frame has run
    // since the load began.
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(RunUntilLoaded(1));
    EXPECT_NE(console.text.find("Audio group 1 -> Loaded\n"), std::string::npos);
    EXPECT_NE(console.text.find("Decoding ogg snd_loaded.snd ...\n"), std::string::npos); // printed by the main thread
    EXPECT_EQ(Real("audio_group_load_progress", {1}), 100);
    EXPECT_EQ(Real("audio_group_load", {1}), 0); // loaded already
    // The tick that saw the load end runs before the frame's step, whose
    // asynchronous stage delivers the event; it comes once.
    EXPECT_EQ(events, std::vector<std::string>{"audiogroup_load 1"});
    harness.RunFrames(3);
    EXPECT_EQ(events, std::vector<std::string>{"audiogroup_load 1"});

    EXPECT_GT(Audio_GetSound(1)->alBuffer, 0);
    EXPECT_GT(Audio_GetSound(2)->alBuffer, 0);
    for (int sound : {1, 2, 3}) {
        int32_t voice = Play(sound);
        EXPECT_GE(voice, 400001) << sound;
        EXPECT_TRUE(Playing(voice)) << sound;
    }
    // The time of 0 sets the gain at once, so it can be read back without running a frame.
    RValue none = Builtin_CallNumbers("audio_group_set_gain", {1, 0.25, 0});
    RValue_Free(&none);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(1), 0.25f);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(3), 0.25f);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(0), 1.0f); // another group's sound
}

TEST_F(AudioGroups, AnUnloadWaitsForTheGroupsVoicesAndAllowsALoadAgain)
{
    Start();
    ASSERT_EQ(Real("audio_group_load", {1}), 1);
    ASSERT_TRUE(RunUntilLoaded(1));
    int32_t voice = Play(1);
    // This voice belongs to group 0 and is the control: the unload must stop only the voices of
    // its own group.
    int32_t other = Play(0);
    ASSERT_TRUE(Playing(voice));
    EXPECT_EQ(Real("audio_group_unload", {1}), 1);
    // The group counts as not loaded as soon as the unload is asked for, though its buffers are
    // still there. Until they are freed, both a second unload and a new load are refused.
    EXPECT_EQ(Real("audio_group_is_loaded", {1}), 0);
    EXPECT_EQ(Real("audio_group_unload", {1}), 0);
    EXPECT_EQ(Real("audio_group_load", {1}), 0); // unloading
    // The silent stop keeps the voice for two ticks: the buffers stay until it ends.
    harness.RunFrames(1);
    EXPECT_GT(Audio_GetSound(1)->alBuffer, 0);
    // With the frame above this makes five, enough for the two ticks of the stop and the freeing
    // that follows.
    harness.RunFrames(4);
    EXPECT_FALSE(Playing(voice));
    EXPECT_TRUE(Playing(other)); // group 0's sound goes on
    EXPECT_EQ(Audio_GetSound(1)->alBuffer, -1);
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);
    EXPECT_NE(console.text.find("Audio group 1 -> Unloaded\n"), std::string::npos);
    EXPECT_EQ(Real("audio_group_load_progress", {1}), 0);

    ASSERT_EQ(Real("audio_group_load", {1}), 1);
    ASSERT_TRUE(RunUntilLoaded(1));
    harness.RunFrames(2);
    // One event for each load and none for the unload between them.
    EXPECT_EQ(events, (std::vector<std::string>{"audiogroup_load 1", "audiogroup_load 1"}));
    EXPECT_TRUE(Playing(Play(1)));
}

TEST_F(AudioGroups, QuittingWhileAGroupLoadsWaitsForItsLoader)
{
    Start();
    // No frame runs after this, so the main thread has not yet taken over the result of the load
    // when the quit comes.
    ASSERT_EQ(Real("audio_group_load", {1}), 1);
    SoundSystem_Quit(); // must not free the group under its loader thread
    EXPECT_EQ(AudioGroup_Count(), 0);
}

} // namespace
