// Buffer sounds and play queues in a running game: PCM samples of byte
// buffers played in place, the byte buffer locked while its sound lives,
// queues whose played buffers come back to scripts as "Audio Playback" events;
// recorders whose captured samples reach scripts as "Audio Recording" events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/Async_Request.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Audio/HostAudio.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"
#include "support/WavImage.h"

using vlpack::EventFunctionName;

namespace {

// Format and channel arguments as the scripts pass them. The channel argument is a code, not a
// count: kStereo is 1, yet the sound it makes has two channels.
constexpr int kU8 = 1, kS16 = 4, kMono = 0, kStereo = 1;

// Each test may first change the game description or the audio backend, then calls Start, then
// drives the engine through its script functions by name with Real and Do. Playback results come
// back by another way: the listener's handler appends to events while the harness runs frames, so
// a test must run frames before it looks there.
class BufferSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Chosen here but first used in Start, so a test can still put another backend in its
        // place, as the recording test does with SDL.
        HostAudio_SetBackend(Host::AudioBackend::Null);
        // The two consoles are globals that Start points at members of this fixture. TearDown puts
        // the old ones back, or they would point at destroyed objects in the next test.
        savedConsole = dbg_csol;
        savedRelease = rel_csol;
        int id = -1;
        // The function table can already be filled by an earlier test in the same process, so one
        // known name of each group decides whether that group still has to be registered.
        if (!Function_Find("audio_play_sound", &id)) InitSoundFunctions();
        if (!Function_Find("buffer_delete", &id)) InitBufferFunctions();
        game.objects = {MakeObject("obj_listener", {{7, 74}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        game.audioFiles = {SquareWav(8000, 0.5, 220, 8000)};
        // This is sound 0 of the game, the plain sound that competes with a queue for voices in
        // OtherSoundsLeaveAWaitingQueueVoiceAlone.
        vlpack::Sound tone;
        tone.name = "snd_tone", tone.fileName = "tone.wav", tone.audioIndex = 0;
        game.sounds = {tone};
        // The numbers are copied out while the event runs, so the tests need nothing from the
        // async map afterwards.
        harness.On(EventFunctionName("obj_listener", 7, 74), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
            CDS_Map* map = DsMap_Get(g_BuiltinGlobals.asyncLoad);
            ASSERT_NE(map, nullptr);
            events.push_back({int(Number(map, "queue_id")), int(Number(map, "buffer_id")),
                              int(Number(map, "queue_shutdown"))});
        });
    }
    // The order matters: buffer sounds play the byte buffers' own memory, so the sound system
    // stops before the buffers are freed. The consoles go back last, so whatever the steps before
    // them print still goes to the recording ones.
    void TearDown() override
    {
        SoundSystem_Quit();
        // The queue voices' last "Audio Playback" events of the shutdown are not delivered.
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead()) LoadSave_RemoveRequest(record);
        Buffer_FreeAll();
        dbg_csol = savedConsole;
        rel_csol = savedRelease;
    }
    // Gives -99 for a missing key or a value that is not a number, so an incomplete event map
    // fails the comparisons instead of passing as 0. The pair found belongs to the map, so the key
    // can be freed before the pair is read.
    static double Number(CDS_Map* map, const char* key)
    {
        RValue k;
        RValue_SetString(&k, key);
        DsMapPair* pair = map->Find(&k);
        RValue_Free(&k);
        return pair && RValue_Kind(&pair->value) == KIND_NUMBER ? pair->value.val : -99;
    }
    // The recording consoles are put in only after the game has started, so their text begins
    // empty of load and start messages. Changes to the game description or the backend have to
    // come before this call.
    void Start()
    {
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        ASSERT_TRUE(SoundSystem_Prepare());
        harness.Start();
        dbg_csol = &console;
        rel_csol = &release;
    }
    // For calls whose numeric result matters. A result of another kind fails the test under the
    // function's name; a number owns no memory, so nothing is freed.
    double Real(const char* name, std::vector<double> numbers)
    {
        RValue r = Builtin_CallNumbers(name, numbers);
        EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER) << name;
        return r.val;
    }
    // For calls whose result is of no interest: its kind is not checked, and it is freed whatever
    // it holds.
    void Do(const char* name, std::vector<double> numbers)
    {
        RValue r = Builtin_CallNumbers(name, numbers);
        RValue_Free(&r);
    }
    // A fixed byte buffer of the size, filled with a ramp.
    int32_t Bytes(int32_t size)
    {
        int32_t index = Buffer_Create(size, eBuffer_Fixed, 1);
        uint8_t* data = Buffer_Get(index)->Data();
        // The value wraps at 256: byte 36 is 252 and byte 37 is 3 (259 - 256). The bytes are
        // written straight into the buffer's memory, without a buffer write call.
        for (int32_t i = 0; i < size; ++i) data[i] = uint8_t(i * 7);
        return index;
    }
    // Asks OpenAL rather than the sound object, so it shows what the audio layer was really given.
    // The sound must exist, as its pointer is used unchecked.
    ALint BufferValue(int32_t soundId, ALenum parameter)
    {
        ALint value = -1;
        alGetBufferi(ALuint(Audio_GetSound(soundId)->alBuffer), parameter, &value);
        return value;
    }
    // Goes from voice id to voice to its OpenAL source. The result stays -1 when no voice is found
    // under the id, which tests use as the sign of a voice that is not active.
    ALint SourceValue(int32_t voiceId, ALenum parameter)
    {
        CAudioVoice* voice = Audio_FindVoice(voiceId);
        ALint value = -1;
        if (voice) alGetSourcei(Audio_SourceName(voice->sourceIndex), parameter, &value);
        return value;
    }

    struct Event {
        int queue, buffer, shutdown;
        // Lets a test compare the whole event list in one step, so a missing, extra or reordered
        // event fails as well as a wrong field.
        bool operator==(const Event& o) const { return queue == o.queue && buffer == o.buffer && shutdown == o.shutdown; }
    };
    vlpack::GameDescription game;
    GameHarness harness;
    RecordingConsole console, release;
    tagIConsole* savedConsole = nullptr;
    tagIConsole* savedRelease = nullptr;
    std::vector<Event> events;
};

TEST_F(BufferSounds, BufferSoundsTakeTheirSamplesInPlaceWithClampedRates)
{
    Start();
    int32_t bytes = Bytes(1000);
    // The arguments are buffer, format, rate, offset, length and channels. A rate of 500 is raised
    // to 1000, and length 0 takes all the data there is.
    int32_t slow = int32_t(Real("audio_create_buffer_sound", {double(bytes), kU8, 500, 0, 0, kMono}));
    EXPECT_EQ(slow, 100000);
    EXPECT_EQ(BufferValue(slow, AL_FREQUENCY), 1000);
    EXPECT_EQ(BufferValue(slow, AL_SIZE), 1000);
    // 96000 is lowered to 48000, and offset 100 leaves 1000 - 100 = 900 bytes. The new id is the
    // next after 100000.
    int32_t fast = int32_t(Real("audio_create_buffer_sound", {double(bytes), kU8, 96000, 100, 0, kMono}));
    EXPECT_EQ(fast, 100001);
    EXPECT_EQ(BufferValue(fast, AL_FREQUENCY), 48000);
    EXPECT_EQ(BufferValue(fast, AL_SIZE), 900); // everything from the offset
    // audio_exists answers 0 for a buffer sound even while it is alive, as the size just read from
    // it shows.
    EXPECT_EQ(Real("audio_exists", {double(fast)}), 0);

    int32_t big = Bytes(4000);
    // One stereo frame of 16-bit samples takes 4 bytes, so 4000 bytes are 1000 frames, one second
    // at rate 1000.
    int32_t stereo = int32_t(Real("audio_create_buffer_sound", {double(big), kS16, 1000, 0, 4000, kStereo}));
    EXPECT_NEAR(Real("audio_sound_length", {double(stereo)}), 1.0, 1e-6);
    // A second sound over the same bytes: as 8-bit mono they are 4000 samples and last four
    // seconds. Several sounds may share one byte buffer.
    int32_t mono = int32_t(Real("audio_create_buffer_sound", {double(big), kU8, 1000, 0, 4000, kMono}));
    EXPECT_NEAR(Real("audio_sound_length", {double(mono)}), 4.0, 1e-6);
    EXPECT_EQ(BufferValue(stereo, AL_CHANNELS), 2);

    int32_t voice = int32_t(Real("audio_play_sound", {double(mono), 1, 0}));
    EXPECT_GE(voice, 400001);
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 1);

    // A format or channel count outside the lists is a runtime error (its
    // report is not captured here); the others print their message.
    EXPECT_EQ(Real("audio_create_buffer_sound", {double(big), 2, 1000, 0, 0, kMono}), -1);
    EXPECT_EQ(Real("audio_create_buffer_sound", {double(big), kU8, 1000, 0, 0, 3}), -1);
    // Arguments that must give -1, with the text that must be printed for them.
    struct Refusal {
        std::vector<double> args;
        const char* message;
    };
    // The second case asks for one byte too many: 3000 + 1001 = 4001 of 4000.
    const Refusal refusals[] = {
        {{77, kU8, 1000, 0, 0, kMono}, "audio_create_buffer_sound: Invalid buffer id: 77\n"},
        {{double(big), kU8, 1000, 3000, 1001, kMono},
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 3000 length 1001"},
    };
    for (const Refusal& r : refusals) {
        // Emptied for each case, so a message left from the one before cannot satisfy the search.
        // Both consoles are searched, so it does not matter which of them got the message.
        console.text.clear(), release.text.clear();
        EXPECT_EQ(Real("audio_create_buffer_sound", r.args), -1) << r.message;
        EXPECT_NE((console.text + release.text).find(r.message), std::string::npos) << console.text << release.text;
    }
}

TEST_F(BufferSounds, TheSoundTakesTheBuffersUsedSizeNotItsGrownSize)
{
    Start();
    // A buffer made with size N holds N bytes of data; growing it with
    // buffer_resize adds room, not data.
    const int32_t bytes = Bytes(100);
    ASSERT_EQ(Buffer_Get(bytes)->UsedSize(), 100);
    Do("buffer_resize", {double(bytes), 1000});
    ASSERT_EQ(Buffer_Get(bytes)->Size(), 1000);
    EXPECT_EQ(Buffer_Get(bytes)->UsedSize(), 100);
    // Offset 40 with length 0 gives 100 - 40 = 60 bytes; counting from the grown size would give
    // 960.
    const int32_t whole = int32_t(Real("audio_create_buffer_sound", {double(bytes), kU8, 1000, 40, 0, kMono}));
    ASSERT_GE(whole, 100000);
    EXPECT_EQ(BufferValue(whole, AL_SIZE), 60) << "the used size less the offset";
    console.text.clear(), release.text.clear();
    // 50 + 51 = 101 is one byte beyond the 100 used, though it would fit easily in the grown 1000.
    EXPECT_EQ(Real("audio_create_buffer_sound", {double(bytes), kU8, 1000, 50, 51, kMono}), -1);
    EXPECT_NE((console.text + release.text)
                  .find("audio_create_buffer_sound: not enough data in buffer to create sound with offset 50 length 51"),
              std::string::npos);
    // A buffer made with size 0 holds nothing: its sound is refused as empty.
    const int32_t none = Buffer_Create(0, eBuffer_Grow, 1);
    ASSERT_EQ(Buffer_Get(none)->UsedSize(), 0);
    console.text.clear(), release.text.clear();
    EXPECT_EQ(Real("audio_create_buffer_sound", {double(none), kU8, 1000, 0, 0, kMono}), -1);
    EXPECT_NE((console.text + release.text)
                  .find("audio_create_buffer_sound: not queueing data, buffer " + std::to_string(none) + " is empty"),
              std::string::npos);
}

TEST_F(BufferSounds, TheByteBufferIsLockedWhileItsSoundLives)
{
    Start();
    int32_t bytes = Bytes(800);
    int32_t sound = int32_t(Real("audio_create_buffer_sound", {double(bytes), kS16, 8000, 0, 0, kMono}));
    // The sound is only 50 ms long (400 samples at 8000), so it is looped: the voice cannot end by
    // itself, and its stop below must come from freeing the sound.
    int32_t voice = int32_t(Real("audio_play_sound", {double(sound), 1, 1}));
    Do("buffer_delete", {double(bytes)});
    EXPECT_NE(Buffer_Get(bytes), nullptr); // refused: in use
    EXPECT_EQ(Real("audio_free_buffer_sound", {double(sound)}), 1);
    EXPECT_EQ(Real("audio_is_playing", {double(voice)}), 0); // its voices stop at once
    // The id names no sound after the first free, so a second one does nothing and answers 0.
    EXPECT_EQ(Real("audio_free_buffer_sound", {double(sound)}), 0);
    EXPECT_EQ(Audio_GetSound(sound), nullptr);
    // The same call that was refused above now succeeds, because the sound's hold on the bytes
    // ended with the sound.
    Do("buffer_delete", {double(bytes)});
    EXPECT_EQ(Buffer_Get(bytes), nullptr);
}

TEST_F(BufferSounds, AQueueReturnsEachPlayedBufferWithAnEvent)
{
    Start();
    int32_t queue = int32_t(Real("audio_create_play_queue", {kS16, 8000, kMono}));
    EXPECT_EQ(queue, 200000);
    EXPECT_NE(console.text.find("create queue 200000\n"), std::string::npos);
    // 160 bytes are 80 samples of 16 bits, at 8000 samples a second.
    int32_t a = Bytes(160), b = Bytes(160); // 10 ms each
    int32_t voice = int32_t(Real("audio_queue_sound", {double(queue), double(a), 0, 0}));
    EXPECT_GE(voice, 400001);
    EXPECT_EQ(Real("audio_queue_sound", {double(queue), double(b), 0, 0}), voice); // one voice per queue
    EXPECT_EQ(SourceValue(voice, AL_BUFFERS_QUEUED), -1); // not active until played
    EXPECT_EQ(Real("audio_is_playing", {double(queue)}), 0);
    int32_t playing = int32_t(Real("audio_play_sound", {double(queue), 1, 0}));
    EXPECT_GE(playing, 400001);
    // Both buffers queued before the play reach the source together once the queue starts.
    EXPECT_EQ(SourceValue(playing, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(Real("audio_play_sound", {double(queue), 1, 0}), -1); // playing already
    // Buffers come back only as frames run, so the test waits for both events. They must arrive in
    // the order queued, with shutdown 0 because each was played to its end.
    ASSERT_TRUE(harness.RunFramesUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<Event>{{queue, a, 0}, {queue, b, 0}}));
    // The buffer sounds are freed, so the byte buffers may go.
    Do("buffer_delete", {double(a)});
    EXPECT_EQ(Buffer_Get(a), nullptr);
    // A queue that ran dry plays again on its voice with a new id.
    Real("audio_queue_sound", {double(queue), double(b), 0, 0});
    int32_t again = int32_t(Real("audio_play_sound", {double(queue), 1, 0}));
    EXPECT_GT(again, playing);

    console.text.clear();
    // The id lies above the first queue's 200000, but no queue was made under it.
    EXPECT_EQ(Real("audio_queue_sound", {200005, double(b), 0, 0}), -1);
    EXPECT_NE(console.text.find("audio_queue_buffer_sound : Invalid queue id: 200005\n"), std::string::npos);
    Do("audio_sound_set_track_position", {double(queue), 1});
    EXPECT_NE(console.text.find("Error: audio_sound_set_track_position not supported on sound queues.\n"),
              std::string::npos);
}

TEST_F(BufferSounds, FreeingAQueueReturnsEveryQueuedBufferAsShutDown)
{
    Start();
    int32_t queue = int32_t(Real("audio_create_play_queue", {kU8, 8000, kMono}));
    // Each buffer lasts a full second and no frame runs before the queue is freed, so all three
    // are still queued at that point and must come back with shutdown 1.
    std::vector<int32_t> buffers = {Bytes(8000), Bytes(8000), Bytes(8000)};
    for (int32_t b : buffers) Real("audio_queue_sound", {double(queue), double(b), 0, 0});
    Real("audio_play_sound", {double(queue), 1, 0});
    EXPECT_EQ(Real("audio_free_play_queue", {double(queue)}), 1);
    EXPECT_EQ(Real("audio_free_play_queue", {double(queue)}), 0);
    EXPECT_EQ(Audio_GetSound(queue), nullptr);
    // The queue is gone as soon as it is freed, but its events wait for the next frame to reach
    // the listener.
    harness.RunFrames(1);
    EXPECT_EQ(events, (std::vector<Event>{{queue, buffers[0], 1}, {queue, buffers[1], 1}, {queue, buffers[2], 1}}));
    // The byte buffers outlive the queue; only the hold of its buffer sounds on them ends.
    for (int32_t b : buffers) EXPECT_EQ(Buffer_Get(b)->InUse(), 0);
    // The freed slot is taken again.
    EXPECT_EQ(Real("audio_create_play_queue", {kU8, 8000, kStereo}), queue);
    // Refusals go through the runtime error report.
    EXPECT_EQ(Real("audio_create_play_queue", {kU8, 8000, 5}), -1);
    EXPECT_EQ(Real("audio_create_play_queue", {3, 8000, kMono}), -1);
}

TEST_F(BufferSounds, OtherSoundsLeaveAWaitingQueueVoiceAlone)
{
    Start();
    // Four voices in all, few enough for the test to use up every one.
    Do("audio_channel_num", {4});
    int32_t queue = int32_t(Real("audio_create_play_queue", {kU8, 8000, kMono}));
    int32_t queued = int32_t(Real("audio_queue_sound", {double(queue), double(Bytes(800)), 0, 0}));
    // The queue's voice waits with its buffer: three plain plays find the
    // other three voices and a fourth finds none (priority 1 takes no voice of 10).
    for (int i = 0; i < 3; ++i) EXPECT_GE(Real("audio_play_sound", {0, 1, 1}), 400001) << i;
    // The plain plays loop, so none of their voices comes free before this call.
    EXPECT_EQ(Real("audio_play_sound", {0, 1, 1}), -1);
    // The queue still has the voice it was given when its buffer was queued, under the same id.
    EXPECT_EQ(Audio_FindQueueVoice(queue)->voiceId, queued);
}

// Relies on the Null backend chosen in SetUp, which offers no capture device, so even device 0 is
// refused.
TEST_F(BufferSounds, WithoutCaptureDevicesEveryRecordingRequestEndsWithItsMessage)
{
    Start();
    EXPECT_EQ(Real("audio_get_recorder_count", {}), 0);
    struct Case {
        const char* name;
        double argument;
        const char* message;
    };
    const Case cases[] = {
        {"audio_get_recorder_info", 0, "audio_get_recorder_info: device 0 no longer attached\n"},
        {"audio_get_recorder_info", -1, "audio_get_recorder_info: device -1 not available\n"},
        {"audio_start_recording", 0, "audio_start_recording: device 0 not available\n"},
        {"audio_start_recording", 1, "audio_start_recording: device 1 out of range\n"},
        {"audio_stop_recording", 0, "audio_stop_recording : recorder 0 is not currently recording\n"},
    };
    for (const Case& c : cases) {
        console.text.clear();
        EXPECT_EQ(Real(c.name, {c.argument}), -1) << c.name;
        // The whole text is compared, so a second message or a stray line fails the case too.
        EXPECT_EQ(console.text, c.message) << c.name;
    }
}

// SDL's disk driver plays into a file and captures from one: the recorder's
// samples are the input file's, in order, in events of more than 0.1 s.
TEST_F(BufferSounds, ACaptureDevicesSamplesReachScriptsAsRecordingEvents)
{
    const std::string folder = TestPaths::MakeTempDir("recording");
    // Two seconds of mono samples at the recorder's rate of 16000, far more than the quarter
    // second the test waits for.
    std::vector<int16_t> input(32000);
    // The samples run 5, 16, 27 and so on, wrapping round at the 16-bit limit. Neighbours always
    // differ, so a lost or repeated sample shows in the comparison.
    for (size_t i = 0; i < input.size(); ++i) input[i] = int16_t(i * 11 + 5);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the driver opens it.
    std::ofstream(folder + "/in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * 2));
    // SDL takes its driver and the driver's files from the environment, so these have to be set
    // before Start opens the audio.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder + "/in.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (folder + "/out.raw").c_str(), 1);
    HostAudio_SetBackend(Host::AudioBackend::SDL);
    struct Recording {
        int channel, length, bufferId;
        bool buffer;
        std::vector<uint8_t> bytes;
    };
    std::vector<Recording> recordings;
    // The object is replaced by one that also has event 73, the recording event; without it the
    // handler below would not be called.
    game.objects[0] = MakeObject("obj_listener", {{7, 73}, {7, 74}});
    harness.On(EventFunctionName("obj_listener", 7, 73), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        CDS_Map* map = DsMap_Get(g_BuiltinGlobals.asyncLoad);
        ASSERT_NE(map, nullptr);
        const int bufferId = int(Number(map, "buffer_id"));
        IBuffer* buffer = Buffer_Get(bufferId);
        Recording r{int(Number(map, "channel_index")), int(Number(map, "data_len")), bufferId, buffer != nullptr, {}};
        // The samples are copied during the event because its buffer is deleted after delivery.
        if (buffer) r.bytes.assign(buffer->Data(), buffer->Data() + r.length);
        recordings.push_back(std::move(r));
    });
    Start();
    EXPECT_EQ(Real("audio_get_recorder_count", {}), 1);
    int32_t info = int32_t(Real("audio_get_recorder_info", {0}));
    CDS_Map* map = DsMap_Get(info);
    ASSERT_NE(map, nullptr);
    RValue key;
    RValue_SetString(&key, "name");
    DsMapPair* name = map->Find(&key);
    RValue_Free(&key);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(RValue_GetStringText(&name->value), "System audio capture device");
    EXPECT_EQ(Number(map, "index"), 0);
    // The recorder describes itself in the codes that buffer sounds take: 4 is kS16 and channels 0
    // is kMono.
    EXPECT_EQ(Number(map, "data_format"), 4);
    EXPECT_EQ(Number(map, "sample_rate"), 16000);
    EXPECT_EQ(Number(map, "channels"), 0);

    // On success the result is the channel index, the same 0 that each event carries as
    // channel_index.
    EXPECT_EQ(Real("audio_start_recording", {0}), 0);
    console.text.clear();
    EXPECT_EQ(Real("audio_start_recording", {0}), -1);
    EXPECT_EQ(console.text, "audio_start_recording: device 0 already recording\n");
    size_t recorded = 0;
    ASSERT_TRUE(harness.RunFramesUntil([&] {
        // The condition is evaluated again and again, so the sum starts afresh each time. The 8000
        // bytes it waits for are 4000 samples, a quarter of a second.
        recorded = 0;
        for (const Recording& r : recordings) recorded += r.bytes.size();
        return recorded >= 8000;
    }));
    std::vector<uint8_t> joined;
    for (const Recording& r : recordings) {
        EXPECT_EQ(r.channel, 0);
        EXPECT_TRUE(r.buffer);
        // 0.1 s at 16000 samples of 2 bytes is 3200 bytes.
        EXPECT_GT(r.length, 3200); // more than 0.1 s of 16-bit samples
        joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
    }
    const auto* expected = reinterpret_cast<const uint8_t*>(input.data());
    // Must hold before the comparison, which reads as many bytes of the input as were recorded.
    ASSERT_LE(joined.size(), input.size() * 2);
    // Compared from the input's first byte, so samples lost at the start or between two events
    // would shift the rest and fail.
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), expected));
    // The events' buffers are deleted once delivered.
    for (const Recording& r : recordings) EXPECT_EQ(Buffer_Get(r.bufferId), nullptr) << r.bufferId;

    EXPECT_EQ(Real("audio_stop_recording", {0}), 0);
    EXPECT_EQ(Real("audio_stop_recording", {0}), -1);
    // The environment belongs to the whole process, so the disk driver's settings are taken out
    // again for the tests that follow.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIOFILE");
}

} // namespace
