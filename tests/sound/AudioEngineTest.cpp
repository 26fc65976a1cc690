// The audio engine in a running game: sounds from the container, voices and
// priorities, fades at room speed, silent stops, pitch, emitters, the
// listener and the audio built-ins, on the silent output device.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Option/Option_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Host/Audio/HostAudio.h"
#include "SoundFixture.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/WavImage.h"

namespace {

// Sounds 0 "snd_tone" and 1 "snd_hum" are WAV images; 2 "snd_broken" holds
// bytes that are no WAV image; slot 3 is empty; 4 "snd_tone" again names audio 0.
vlpack::GameDescription SoundGame()
{
    // The order of the sounds fixes the ids that the tests pass as plain numbers, so a sound added
    // in the middle would shift them.
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    // Sound 1 must stay exactly half a second long: the length test expects 0.5, and the track
    // position test relies on 0.5 being the end and 0.25 lying inside.
    game.audioFiles = {SquareWav(8000, 3.0, 440, 8000), SquareWav(8000, 0.5, 220, 8000), {1, 2, 3, 4, 5, 6}};
    vlpack::Sound tone;
    tone.name = "snd_tone", tone.fileName = "tone.wav", tone.audioIndex = 0, tone.flags = 101, tone.volume = 0.75f;
    vlpack::Sound hum;
    hum.name = "snd_hum", hum.fileName = "hum.wav", hum.audioIndex = 1, hum.flags = 101;
    vlpack::Sound broken;
    broken.name = "snd_broken", broken.fileName = "broken.wav", broken.audioIndex = 2, broken.flags = 101;
    vlpack::Sound empty;
    // The slot still counts as a name, so the table has five entries, but audio_exists answers 0
    // for it and playing it gives 0.
    empty.present = false;
    game.sounds = {tone, hum, broken, empty, tone};
    return game;
}

class AudioEngine : public SoundFixture {
protected:
    void TearDown() override
    {
        // The option is a global that outlives the test, so it is put back here; otherwise every
        // later test in the process would run without audio after the one that sets it. The base's
        // teardown still sees the value the test ran with.
        SoundFixture::TearDown();
        g_Options.noAudio = false;
    }

    void Start(const vlpack::GameDescription& game = SoundGame())
    {
        // The order matters: the container is loaded, then the sound system prepared, then the
        // game started. Options that the engine reads at its start have to be set before this
        // call. A failed ASSERT leaves only this helper, so the test body goes on after it.
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        ASSERT_TRUE(SoundSystem_Prepare());
        harness.Start();
    }

    RValue Call(const char* name, std::vector<double> numbers)
    {
        // The lookup is there to name a built-in that is not registered; being an EXPECT, it does
        // not prevent the call. The caller owns the result and frees it when it is a string.
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        return Builtin_CallNumbers(name, numbers);
    }
    double Real(const char* name, std::vector<double> numbers)
    {
        // The kind is checked because val means a number only for KIND_NUMBER. An undefined
        // result, as given without audio, fails here with the built-in's name; string results go
        // through Call instead.
        RValue r = Call(name, std::move(numbers));
        EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER) << name;
        return r.val;
    }
    int32_t Play(int sound, double priority = 1, int loop = 0)
    {
        // The answer is a voice id from 400001 up, 0 when the sound does not exist, or -1 when the
        // play is refused, for example because no voice is free.
        return int32_t(Real("audio_play_sound", {double(sound), priority, double(loop)}));
    }

    GameHarness harness;
};

TEST_F(AudioEngine, TheContainersSoundsBecomeTheSoundTable)
{
    Start();
    EXPECT_EQ(Audio_GetNameCount(), 5);
    EXPECT_STREQ(Audio_GetName(1), "snd_hum");
    EXPECT_EQ(Audio_Find("snd_tone"), 4); // the last of two equal names
    EXPECT_EQ(Audio_Find("SND_TONE"), -1);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(0), 0.75f);
    EXPECT_EQ(Real("audio_exists", {0}), 1);
    EXPECT_EQ(Real("audio_exists", {3}), 0); // an empty slot
    // Five sounds have the ids 0 to 4, so 5 is the first one past the table. Each of these must
    // give the fallback answers and not an entry outside the table.
    for (int id : {5, 99999, -1, 100000}) {
        EXPECT_EQ(Audio_GetSound(id), nullptr) << id;
        EXPECT_STREQ(Audio_GetName(id), "<undefined>") << id;
        EXPECT_EQ(Audio_GetType(id), -1) << id;
    }
    EXPECT_EQ(Real("audio_system", {}), 1);
    EXPECT_EQ(Audio_SourceCount(), 128);
    EXPECT_NEAR(Real("audio_sound_length", {1}), 0.5, 1e-6);
    RValue name = Call("audio_get_name", {0});
    EXPECT_EQ(RValue_Kind(&name), KIND_STRING);
    EXPECT_STREQ(RValue_GetStringText(&name), "snd_tone");
    RValue_Free(&name);
}

TEST_F(AudioEngine, VoiceIdsCountUpFrom400001AndNeverRepeat)
{
    Start();
    // Only a lower bound is checked here, so the test does not depend on ids handed out earlier;
    // the next voice must then be exactly one higher.
    int32_t first = Play(0);
    EXPECT_GE(first, 400001);
    EXPECT_EQ(Play(1), first + 1);
    EXPECT_EQ(Real("audio_is_playing", {double(first)}), 1);
    EXPECT_EQ(Real("audio_is_playing", {0}), 1); // a sound id: any voice of it
    // A voice id is accepted where a sound id is, and answers with the name of the sound it plays.
    EXPECT_STREQ(Audio_GetName(first), "snd_tone");
    EXPECT_EQ(Real("audio_exists", {double(first)}), 1);
    // A missing sound answers 0 with a console line.
    EXPECT_EQ(Play(3), 0);
    EXPECT_EQ(Play(77), 0);
    EXPECT_NE(console.text.find("Error: no sound exists for soundid 77\n"), std::string::npos);
}

TEST_F(AudioEngine, ASoundWhoseDataFailsToDecodeGivesAVoiceThatIsNotPlaying)
{
    Start();
    // The play still returns a proper id although nothing can sound, so a script cannot tell the
    // failure from the id. It shows in audio_is_playing, asked by voice and by sound, and in the
    // length of -1.
    int32_t voice = Play(2);
    EXPECT_GE(voice, 400001);
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 0);
    EXPECT_EQ(Real("audio_is_playing", {2}), 0);
    EXPECT_EQ(Real("audio_sound_length", {2}), -1);
    // The inactive voice is the first one the next play takes.
    int32_t next = Play(0);
    // Two plays with one voice in the list prove that the slot was taken over and given the new
    // id, not that a second voice was added.
    EXPECT_EQ(Audio_Voices().size(), 1u);
    EXPECT_EQ(Audio_Voices()[0]->voiceId, next);
}

TEST_F(AudioEngine, AllVoicesBusyOnlyAStrictlyHigherPriorityTakesTheFirstLowest)
{
    Start();
    // The voices loop, so none can end by itself and free a source. Together they use up the
    // default pool of 128, all at priority 5.
    for (int i = 0; i < 128; ++i) ASSERT_GE(Play(0, 5, 1), 400001);
    ASSERT_EQ(Audio_Voices().size(), 128u);
    // The id is kept now because the slot gets a new one when its voice is replaced.
    int32_t firstVoice = Audio_Voices()[0]->voiceId;
    EXPECT_EQ(Play(0, 5), -1);
    EXPECT_EQ(Play(0, 4), -1);
    // Priority 6 beats the 5 that all voices share, while 5 and 4 were refused with -1 above.
    // Among equals the first slot loses: its old id stops at once, with no silent stop, and slot 1
    // plays on.
    int32_t taker = Play(1, 6);
    ASSERT_GE(taker, 400001);
    EXPECT_EQ(Audio_Voices()[0]->voiceId, taker);
    EXPECT_EQ(Real("audio_is_playing", {double(firstVoice)}), 0);
    EXPECT_EQ(Real("audio_is_playing", {double(Audio_Voices()[1]->voiceId)}), 1);
}

TEST_F(AudioEngine, ChannelCountsRoundUpAndRebuildThePool)
{
    Start();
    struct Case {
        int asked, sources;
    } cases[] = {{1, 4}, {2, 4}, {3, 6}, {5, 6}, {7, 10}, {8, 8}, {128, 128}};
    // The expected counts are not simply the next multiple of 4: 3 and 5 both become 6 and 7
    // becomes 10, while 8 and 128 stay. The 128 has to be the last case, because the check after
    // the loop asks for the same count again.
    for (const Case& c : cases) {
        Call("audio_channel_num", {double(c.asked)});
        EXPECT_EQ(Audio_SourceCount(), c.sources) << c.asked;
    }
    // 128 again: nothing changes and nothing is printed.
    console.text.clear();
    Call("audio_channel_num", {128});
    EXPECT_EQ(console.text, "");
    Call("audio_channel_num", {5});
    // The line names the count actually used, 6, and not the 5 asked for.
    EXPECT_NE(console.text.find("Audio setting channel count to 6\n"), std::string::npos);
    // Six looping voices fill the new pool, so a seventh of equal priority is refused. This shows
    // that the count limits the plays and is not just a reported number.
    for (int i = 0; i < 6; ++i) EXPECT_GE(Play(0, 1, 1), 400001);
    EXPECT_EQ(Play(0, 1, 1), -1);
}

TEST_F(AudioEngine, FadesAtRoomSpeed60TakeTheirTicks)
{
    Start();
    // The result of 62, not 60, agrees with a tick of 16 whole milliseconds: 1000 / 60 cuts to 16
    // and 1000 / 16 to 62. A fade takes at least one tick, even for a time of 0.
    EXPECT_EQ(Audio_FadeTicks(1000), 62);
    EXPECT_EQ(Audio_FadeTicks(1), 1);
    EXPECT_EQ(Audio_FadeTicks(0), 1);
    int32_t voice = Play(0, 1, 1);
    Call("audio_sound_gain", {double(voice), 0, 1000});
    // One tick before the end the gain must still be audible. A linear fade would have a 62nd of
    // its start left, about 0.016 from a gain of 1 or 0.012 from 0.75, both above the 0.005 asked
    // for.
    harness.RunFrames(61);
    EXPECT_GT(Real("audio_sound_get_gain", {double(voice)}), 0.005);
    harness.RunFrames(1);
    EXPECT_NEAR(Real("audio_sound_get_gain", {double(voice)}), 0.0, 1e-5);
    // A sound's own fade: gain 2 with a time is clamped to 1 by the tick.
    Call("audio_sound_gain", {1, 2, 100});
    // Ten frames are more than a fade of 100 ms needs, given 62 ticks for 1000 ms, so the gain has
    // reached its end value.
    harness.RunFrames(10);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(1), 1.0f);
    // Without a time the gain is set at once, above 1 too; a negative gain becomes 0.
    Call("audio_sound_gain", {1, 2, 0});
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(1), 2.0f);
    Call("audio_sound_gain", {1, -3, 0});
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(1), 0.0f);
}

TEST_F(AudioEngine, ASilentStopKeepsTheVoicePlayingForTwoTicks)
{
    Start();
    // A looping voice cannot run out, so only the stop can end it. It counts as playing right
    // after the call and after one frame, and is gone after the second.
    int32_t voice = Play(0, 1, 1);
    Call("audio_stop_sound", {double(voice)});
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 1);
    harness.RunFrames(1);
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 1);
    harness.RunFrames(1);
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 0);
    // audio_stop_all stops every voice the same way.
    int32_t a = Play(0, 1, 1), b = Play(1, 1, 1);
    Call("audio_stop_all", {});
    harness.RunFrames(1);
    // The sum is 2 only if both voices still play. The last check asks by sound id instead, which
    // covers any voice of the two sounds.
    EXPECT_EQ(Real("audio_is_playing", {double(a)}) + Real("audio_is_playing", {double(b)}), 2);
    harness.RunFrames(1);
    EXPECT_EQ(Real("audio_is_playing", {0}) + Real("audio_is_playing", {1}), 0);
}

TEST_F(AudioEngine, PitchIsClampedAndVoicesKeepTheirOwn)
{
    Start();
    int32_t voice = Play(0, 1, 1);
    Call("audio_sound_pitch", {0, 0});
    // The lower limit is 0.0039 itself and not 1/256, which is 0.00390625; the float comparison
    // would tell the two apart.
    EXPECT_FLOAT_EQ(float(Real("audio_sound_get_pitch", {0})), 0.0039f);
    Call("audio_sound_pitch", {double(voice), 1000});
    // The voice is clamped to the upper limit of 256 while its sound keeps 0.0039, so setting a
    // voice's pitch does not write through to the sound.
    EXPECT_FLOAT_EQ(float(Real("audio_sound_get_pitch", {double(voice)})), 256.0f);
    EXPECT_FLOAT_EQ(float(Real("audio_sound_get_pitch", {0})), 0.0039f);
    // The id 499999 lies in the range of voice ids but belongs to no voice, and the answer is the
    // neutral pitch of 1.
    EXPECT_EQ(Real("audio_sound_get_pitch", {400000 + 99999}), 1); // no such voice
}

TEST_F(AudioEngine, PauseAndResume)
{
    Start();
    int32_t voice = Play(0, 1, 1);
    Call("audio_pause_sound", {double(voice)});
    EXPECT_EQ(Real("audio_is_paused", {double(voice)}), 1);
    // A paused voice still counts as playing, so scripts need audio_is_paused to tell the two
    // states apart.
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 1);
    // Resuming everything also wakes a voice that was paused on its own.
    Call("audio_resume_all", {});
    EXPECT_EQ(Real("audio_is_paused", {double(voice)}), 0);
}

TEST_F(AudioEngine, TheListenerAndTheMasterGain)
{
    Start();
    // The pointer is fetched once and read again after later calls, so the built-ins must change
    // this same listener and not replace it.
    const CAudioListener* l = Audio_GetListener();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->atZ, 1);
    EXPECT_EQ(l->upY, 1);
    Call("audio_master_gain", {0.5});
    EXPECT_EQ(Real("audio_get_master_gain", {0}), 0.5);
    // A negative master gain is raised to 0, not refused: the 0.5 set before is gone.
    Call("audio_set_master_gain", {0, -2});
    EXPECT_EQ(Real("audio_get_master_gain", {0}), 0);
    Call("audio_set_master_gain", {1, 0.7}); // only listener 0 exists
    EXPECT_EQ(Real("audio_get_master_gain", {1}), 0);
    Call("audio_listener_position", {1, 2, 3});
    Call("audio_listener_set_orientation", {0, 0, 0, -1, 0, 1, 0});
    EXPECT_EQ(l->x, 1);
    EXPECT_EQ(l->z, 3);
    EXPECT_EQ(l->atZ, -1);
    // Listener 1 does not exist, so the call is ignored and listener 0 keeps its x of 1.
    Call("audio_listener_set_position", {1, 9, 9, 9});
    EXPECT_EQ(l->x, 1);
    EXPECT_EQ(Real("audio_get_listener_count", {}), 1);
    Call("audio_set_listener_mask", {5});
    EXPECT_EQ(Real("audio_get_listener_mask", {}), 5);
    // A voice takes over the global mask, here 5, when it starts.
    int32_t voice = Play(0);
    EXPECT_EQ(Real("audio_sound_get_listener_mask", {double(voice)}), 5);
    Call("audio_sound_set_listener_mask", {double(voice), -1});
    // Masks are read back as unsigned 32-bit numbers, so -1 comes out as 4294967295.
    EXPECT_EQ(Real("audio_sound_get_listener_mask", {double(voice)}), 4294967295.0);
    // The sound has a mask of its own, still 1, which neither the global mask nor the voice's
    // change has touched.
    EXPECT_EQ(Real("audio_sound_get_listener_mask", {0}), 1);
    Call("audio_falloff_set_model", {7});
    EXPECT_NE(console.text.find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
}

TEST_F(AudioEngine, TheListenerMaps)
{
    Start();
    Call("audio_listener_position", {4, 5, 6});
    // The result is the id of a new map that the caller has to destroy, as the end of the test
    // does. For a listener other than 0 it is -1 and there is no map.
    int32_t data = int32_t(Real("audio_listener_get_data", {0}));
    ASSERT_GE(data, 0);
    EXPECT_EQ(Builtin_MapValue(data, "x").val, 4);
    EXPECT_EQ(Builtin_MapValue(data, "z").val, 6);
    EXPECT_EQ(Builtin_MapValue(data, "lookat_z").val, 1);
    EXPECT_EQ(Builtin_MapValue(data, "up_y").val, 1);
    EXPECT_EQ(Real("audio_listener_get_data", {1}), -1);
    int32_t info = int32_t(Real("audio_get_listener_info", {0}));
    ASSERT_GE(info, 0);
    RValue name = Builtin_MapValue(info, "name");
    EXPECT_STREQ(RValue_GetStringText(&name), "default");
    EXPECT_EQ(Builtin_MapValue(info, "mask").val, 1);
    EXPECT_EQ(Builtin_MapValue(info, "index").val, 0);
    EXPECT_EQ(Real("audio_get_listener_info", {1}), -1);
    DsMap_Destroy(data);
    DsMap_Destroy(info);
}

TEST_F(AudioEngine, ChannelCountsAboveTheMostAreCutWithAConsoleLine)
{
    Start();
    Call("audio_channel_num", {10000000});
    EXPECT_EQ(Audio_SourceCount(), AUDIO_MAX_SOURCES);
    EXPECT_NE(console.text.find("Audio channel count 10000000 is more than 1024: using 1024\n"), std::string::npos)
        << console.text;
    // Near 2^31 the rounding to a multiple of 4 must not overflow.
    for (double asked : {2147483647.0, 2147483646.0, 1025.0}) {
        // Going back to 8 first makes each request a real change. Without it the pool would still
        // have the most sources from the previous round, and the check would pass even if the
        // request did nothing.
        Call("audio_channel_num", {8});
        Call("audio_channel_num", {asked});
        EXPECT_EQ(Audio_SourceCount(), AUDIO_MAX_SOURCES) << asked;
    }
    // The whole pool is made again each time, and plays on every source.
    Call("audio_channel_num", {8});
    EXPECT_EQ(Audio_SourceCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_GE(Play(0, 1, 1), 400001);
    EXPECT_EQ(Play(0, 1, 1), -1);
}

TEST_F(AudioEngine, AChannelCountChangeEmptiesEveryEmittersVoices)
{
    // A voice of a sound that failed to decode never starts, but its emitter
    // lists it; the channel change deletes it, and the next tick must not
    // read it (a use after free under the sanitizer build).
    Start();
    // Sound 2 is the one that does not decode, so the play below gives an id to a voice that is
    // not playing but stays with the emitter.
    const int emitter = int(Real("audio_emitter_create", {}));
    ASSERT_GE(Real("audio_play_sound_on", {double(emitter), 2, 0, 1}), 400001);
    Call("audio_channel_num", {8});
    // The frames are what make the engine go through the emitter's voices after the pool was
    // rebuilt.
    harness.RunFrames(2);
    int32_t voice = Play(0, 1, 1);
    EXPECT_GE(voice, 400001);
    // The emitter itself survives the change of channel count and can start new voices.
    EXPECT_GE(Real("audio_play_sound_on", {double(emitter), 0, 1, 1}), 400001);
    harness.RunFrames(2);
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 1);
}

TEST_F(AudioEngine, EmittersAreReusedAndKeepTheirSettings)
{
    Start();
    EXPECT_EQ(Real("audio_emitter_create", {}), 0);
    EXPECT_EQ(Real("audio_emitter_create", {}), 1);
    EXPECT_EQ(Real("audio_emitter_create", {}), 2);
    Call("audio_emitter_position", {1, 10, 20, 30});
    Call("audio_emitter_gain", {1, 0.25});
    // Unlike a sound's gain, where a negative value becomes 0, the emitter's is left alone: 0.25
    // is read back further down.
    Call("audio_emitter_gain", {1, -0.5});
    // The middle one of three is freed, so the next create tells reuse from appending: it must
    // answer 1, not 3. The reused emitter still has the position and gain set before the free, so
    // a script that wants defaults must set them again.
    Call("audio_emitter_free", {1});
    EXPECT_EQ(Real("audio_emitter_exists", {1}), 0);
    EXPECT_EQ(Real("audio_emitter_create", {}), 1);
    EXPECT_EQ(Real("audio_emitter_get_x", {1}), 10);
    EXPECT_EQ(Real("audio_emitter_get_z", {1}), 30);
    EXPECT_EQ(Real("audio_emitter_get_gain", {1}), 0.25);
    // An emitter that was never made answers with fixed values: gain 0, pitch 1 and position 0.
    EXPECT_EQ(Real("audio_emitter_get_gain", {50}), 0);
    EXPECT_EQ(Real("audio_emitter_get_pitch", {50}), 1);
    EXPECT_EQ(Real("audio_emitter_get_x", {50}), 0);
    // A voice on an emitter; freeing the emitter stops it silently.
    Call("audio_emitter_set_listener_mask", {1, 6});
    int32_t voice = int32_t(Real("audio_play_sound_on", {1, 0, 1, 1}));
    ASSERT_GE(voice, 400001);
    // The voice copied the mask of 6 when it started; changing the emitter's mask to 2 afterwards
    // does not reach it.
    EXPECT_EQ(Real("audio_sound_get_listener_mask", {double(voice)}), 6);
    Call("audio_emitter_set_listener_mask", {1, 2});
    EXPECT_EQ(Real("audio_sound_get_listener_mask", {double(voice)}), 6);
    Call("audio_emitter_free", {1});
    // Three frames cover the two ticks for which a silently stopped voice still counts as playing.
    harness.RunFrames(3);
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 0);
    EXPECT_EQ(Real("audio_play_sound_on", {1, 0, 0, 1}), -1); // inactive emitter
    EXPECT_NE(console.text.find("Audio_PlaySound Attempting to play sound on inactive emitter 1\n"), std::string::npos);
    EXPECT_EQ(Real("audio_play_sound_on", {99, 0, 0, 1}), -1);
}

TEST_F(AudioEngine, PlaysAtAPositionAndTrackPositions)
{
    Start();
    int32_t voice = int32_t(Real("audio_play_sound_at", {1, 10, 0, 0, 100, 1000, 1, 0, 1}));
    EXPECT_GE(voice, 400001);
    EXPECT_EQ(Real("audio_play_sound_at", {3, 10, 0, 0, 100, 1000, 1, 0, 1}), 0);
    // A start position at the length is ignored; half the length is kept.
    Call("audio_sound_set_track_position", {1, 0.5});
    EXPECT_EQ(Real("audio_sound_get_track_position", {1}), 0);
    Call("audio_sound_set_track_position", {1, 0.25});
    EXPECT_EQ(Real("audio_sound_get_track_position", {1}), 0.25);
    // The position set on the sound is where its next voice starts; the small tolerance allows for
    // rounding to whole samples.
    int32_t later = Play(1);
    EXPECT_GE(Real("audio_sound_get_track_position", {double(later)}), 0.25 - 1e-3);
}

TEST_F(AudioEngine, GameEndStopsEveryVoiceAtOnce)
{
    Start();
    int32_t voice = Play(0, 1, 1);
    // No frame runs between this and the check, so the looping voice must end at once and not
    // after the two ticks of a silent stop.
    harness.End();
    EXPECT_EQ(Audio_IsPlaying(voice), false);
    EXPECT_EQ(Audio_GetNameCount(), 5); // the tables stay
}

TEST_F(AudioEngine, NoAudioLeavesTheResultsUndefined)
{
    // This has to come before Start, since the engine reads the option when it starts.
    g_Options.noAudio = true;
    Start();
    EXPECT_FALSE(g_GameOptions.newAudio); // cleared by the engine's start
    EXPECT_EQ(Audio_GetNameCount(), 5);   // the table was still read
    for (const char* name : {"audio_play_sound", "audio_is_playing", "audio_exists", "audio_system",
                             "audio_sound_get_gain", "audio_emitter_create", "audio_music_is_playing",
                             "audio_create_sync_group", "audio_sync_group_is_playing", "audio_debug"}) {
        // All names get the same three arguments, though some take fewer, such as audio_system
        // with none. The result must be undefined whatever was passed.
        RValue r = Call(name, {0, 1, 0});
        EXPECT_EQ(RValue_Kind(&r), KIND_UNDEFINED) << name;
    }
    EXPECT_EQ(Real("cd_present", {}), 0); // the CD family has no guard
    // The list contains audio_music_is_playing, which prints a deprecation line when audio is on.
    // With audio off it must return before printing.
    EXPECT_EQ(console.text.find("deprecated"), std::string::npos);
    EXPECT_FALSE(Audio_Exists(0));
}

TEST_F(AudioEngine, DeprecatedMusicBuiltinsSayWhatTheyAre)
{
    Start();
    EXPECT_EQ(Real("audio_music_is_playing", {}), 0);
    Call("audio_play_music", {0, 0});
    // Searching for both lines as one string also checks that they follow each other directly and
    // in the order of the calls.
    EXPECT_NE(console.text.find("audio_music_is_playing :: deprecated function\naudio_play_music :: deprecated function\n"),
              std::string::npos);
}

TEST_F(AudioEngine, WithTheLegacySystemSelectedTheAudioFamilyAnswersItsFailureValues)
{
    vlpack::GameDescription game = SoundGame();
    game.sounds.clear();
    game.audioFiles.clear();
    // Clearing bit 2 of the option flags selects the legacy system, which audio_system reports as
    // 0.
    game.options.flags &= ~(1ull << 2);
    Start(game);
    EXPECT_EQ(Real("audio_system", {}), 0);
    // The answer is -1 here, where the engine gives 0 for a sound that does not exist.
    EXPECT_EQ(Play(0), -1);
    EXPECT_EQ(Real("audio_is_playing", {0}), 0);
}

// Legacy sound built-ins while the audio engine is selected.
TEST_F(AudioEngine, LegacyBuiltinsDoNothingExceptThe3DOnes)
{
    Start();
    std::string errors;
    // Setting a null handler serves only to get hold of the current one, which is put back at the
    // end.
    RuntimeErrorHandler previous = RuntimeError_SetHandler(nullptr);
    // The handler is a plain function pointer, so the lambda cannot capture the local string. It
    // reaches it through this static pointer, which it may use without a capture.
    static std::string* sink;
    sink = &errors;
    RuntimeError_SetHandler([](const char* message) { *sink += std::string(message) + "\n"; });
    Call("sound_play", {0});
    Call("sound_isplaying", {-1});
    EXPECT_EQ(errors, "");
    Call("sound_3d_set_sound_cone", {0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(errors, "Sound does not exist.\n");
    // The old handler must be back before errors goes out of scope, or a later error would write
    // to a destroyed string.
    RuntimeError_SetHandler(previous);
}

// The registration list: 135 names in order, with their argument counts, and
// the flag byte of each run of names.
TEST_F(AudioEngine, TheBuiltinsAreRegisteredInOrder)
{
    const std::string list =
        "sound_play 1, sound_loop 1, sound_stop 1, sound_stop_all 0, sound_isplaying 1, sound_volume 2, sound_fade 3, sound_pan 2, sound_background_tempo 1, sound_global_volume 1, sound_set_search_directory 1, sound_effect_set 2, sound_effect_chorus 8, sound_effect_compressor 7, sound_effect_echo 6, sound_effect_flanger 8, sound_effect_gargle 3, sound_effect_equalizer 4, sound_effect_reverb 5, sound_3d_set_sound_position 4, sound_3d_set_sound_velocity 4, sound_3d_set_sound_distance 3, sound_3d_set_sound_cone 7, cd_init 0, cd_present 0, cd_number 0, cd_playing 0, cd_paused 0, cd_track 0, cd_length 0, cd_track_length 1, cd_position 0, cd_track_position 0, cd_play 2, cd_stop 0, cd_pause 0, cd_resume 0, cd_set_position 1, cd_set_track_position 1, cd_open_door 0, cd_close_door 0, MCI_command 1, audio_listener_position 3, audio_listener_velocity 3, audio_listener_orientation 6, audio_emitter_position 4, audio_emitter_velocity 4, audio_system 0, audio_emitter_create 0, audio_emitter_free 1, audio_play_sound 3, audio_play_sound_on 4, audio_play_sound_at 9, audio_falloff_set_model 1, audio_stop_sound 1, audio_pause_sound 1, audio_resume_sound 1, audio_pause_all 0, audio_resume_all 0, audio_is_playing 1, audio_is_paused 1, audio_exists 1, audio_master_gain 1, audio_emitter_exists 1, audio_get_type 1, audio_emitter_gain 2, audio_emitter_pitch 2, audio_emitter_falloff 4, audio_channel_num 1, audio_play_music 2, audio_stop_music 0, audio_pause_music 0, audio_resume_music 0, audio_music_is_playing 0, audio_music_gain 2, audio_sound_gain 3, audio_sound_pitch 2, audio_stop_all 0, audio_sound_length 1, audio_emitter_get_gain 1, audio_emitter_get_pitch 1, audio_emitter_get_x 1, audio_emitter_get_y 1, audio_emitter_get_z 1, audio_emitter_get_vx 1, audio_emitter_get_vy 1, audio_emitter_get_vz 1, audio_listener_set_position 4, audio_listener_set_velocity 4, audio_listener_set_orientation 7, audio_listener_get_data 1, audio_set_master_gain 2, audio_get_master_gain 1, audio_sound_get_gain 1, audio_sound_get_pitch 1, audio_get_name 1, audio_sound_set_track_position 2, audio_sound_get_track_position 1, audio_group_load 1, audio_group_unload 1, audio_group_is_loaded 1, audio_group_load_progress 1, audio_group_name 1, audio_group_stop_all 1, audio_group_set_gain 3, audio_create_buffer_sound 6, audio_free_buffer_sound 1, audio_create_play_queue 3, audio_free_play_queue 1, audio_queue_sound 4, audio_start_recording 1, audio_stop_recording 1, audio_get_recorder_count 0, audio_get_recorder_info 1, audio_sound_get_listener_mask 1, audio_sound_set_listener_mask 2, audio_emitter_get_listener_mask 1, audio_emitter_set_listener_mask 2, audio_get_listener_mask 0, audio_set_listener_mask 1, audio_get_listener_info 1, audio_get_listener_count 0, audio_create_sync_group 1, audio_destroy_sync_group 1, audio_play_in_sync_group 4, audio_start_sync_group 1, audio_pause_sync_group 1, audio_resume_sync_group 1, audio_stop_sync_group 1, audio_sync_group_get_track_pos 1, audio_sync_group_debug 1, audio_sync_group_is_playing 1, audio_create_stream 1, audio_destroy_stream 1, audio_debug 1";
    // Only the first name of each run is listed; the flag then holds until the next listed name.
    // So sound_effect_set switches to 1, and this lasts through audio_emitter_pitch and the rest
    // up to audio_play_music, which switches back to 0.
    const std::map<std::string, int> flagFrom = {{"sound_play", 0},         {"sound_effect_set", 1},
                                                 {"audio_play_music", 0},   {"audio_stop_music", 1},
                                                 {"audio_group_load", 0},   {"audio_sound_get_listener_mask", 1},
                                                 {"audio_create_sync_group", 0}};
    // Only the first name is looked up. The others must follow it without gaps, because the index
    // just counts up from there.
    int index = -1;
    ASSERT_TRUE(Function_Find("sound_play", &index));
    std::istringstream in(list);
    std::string name, count;
    int flag = 0, seen = 0;
    while (in >> name >> count) {
        // Reading by whitespace leaves the comma on the count, as in "1,"; the last pair has none.
        if (!count.empty() && count.back() == ',') count.pop_back();
        if (flagFrom.count(name)) flag = flagFrom.at(name);
        const char* registered = nullptr;
        BuiltinHandler handler = nullptr;
        int arguments = -1;
        // The start value 9 is neither of the expected flags, so an entry that does not fill it in
        // fails the comparison.
        uint8_t registeredFlag = 9;
        Function_GetEntry(index++, &registered, &handler, &arguments, &registeredFlag);
        // This has to stop the test, since comparing a null pointer with a std::string below is
        // undefined.
        ASSERT_NE(registered, nullptr) << name;
        EXPECT_EQ(registered, name);
        EXPECT_EQ(arguments, std::stoi(count)) << name;
        EXPECT_EQ(registeredFlag, flag) << name;
        ++seen;
    }
    // Guards the list itself: a malformed entry could end the loop early, and the checks inside
    // would then pass on fewer names.
    EXPECT_EQ(seen, 135);
}

} // namespace
