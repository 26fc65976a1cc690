// A bytecode game makes a buffer sound of the byte buffer that an asynchronous
// event hands it (a recorder's samples, a datagram's bytes): the buffer lives
// on after the event while the sound uses it, keeps its slot, and goes when
// the sound is freed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Assembler.h"
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/Async_Request.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/SoundHardware.h"
#include "Host/Audio/HostAudio.h"
#include "Host/Socket/HostSocket.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

namespace {

constexpr int32_t kFirstSound = AUDIO_BUFFER_SOUND_BASE;

// The built-in variable's id, as the runner numbers it once a game is read.
int BuiltinVariable(const char* name)
{
    GameHarness names;
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    EXPECT_TRUE(names.LoadBytecode(game)) << names.Error();
    return Variable_FindBuiltin(name);
}

class EventBufferSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConsole = dbg_csol;
        dbg_csol = &console;
        asyncLoad = BuiltinVariable("async_load");
        ASSERT_GE(asyncLoad, 0);
    }
    void TearDown() override
    {
        Network_CloseAll();
        SoundSystem_Quit();
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE"}) unsetenv(name);
        HostAudio_SetBackend(Host::AudioBackend::Null);
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead()) LoadSave_RemoveRequest(record);
        Buffer_FreeAll();
        dbg_csol = savedConsole;
    }
    // One object in one room: its Create event runs the start code; its
    // asynchronous event (subtype) makes a buffer sound of the buffer whose
    // index the event's map holds under the key; "free_first" frees the first
    // buffer sound.
    void Load(int subtype, const char* key, const std::string& start)
    {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_listener", {{0, 0}, {7, subtype}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        game.bytecode.localCount = 1;
        vlpack::Assemble(game, vlpack::EventFunctionName("obj_listener", 0, 0), start + "exit.i");
        vlpack::Assemble(game, vlpack::EventFunctionName("obj_listener", 7, subtype), R"(
            pushi 0                 ; audio_mono
            conv.i.v
            pushi 0                 ; the whole buffer
            conv.i.v
            pushi 0                 ; from its start
            conv.i.v
            push.i 8000
            conv.i.v
            pushi 1                 ; buffer_u8
            conv.i.v
            push.s ")" + std::string(key) + R"("
            conv.s.v
            push.v self )" + std::to_string(asyncLoad) + R"(
            call.i ds_map_find_value 2
            call.i audio_create_buffer_sound 6
            popz.v
            exit.i
        )");
        freeFirst = vlpack::Assemble(game, "free_first", "push.i " + std::to_string(kFirstSound) +
                                                             "\nconv.i.v\ncall.i audio_free_buffer_sound 1\npopz.v\nexit.i");
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        ASSERT_TRUE(SoundSystem_Prepare());
        harness.Start();
    }
    void RunCode(int index)
    {
        CCode code(index, false);
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr));
        RValue_Free(&result);
    }
    // After the first event: its buffer still in its slot, in use by the
    // sound, whose samples are the buffer's bytes; a new buffer takes another
    // slot; freeing the sound deletes the event's buffer and nothing else.
    void ExpectTheBufferLivesWithItsSound(const std::vector<uint8_t>& expected)
    {
        ASSERT_TRUE(harness.RunFramesUntil([] { return Audio_GetSound(kFirstSound) != nullptr; }));
        harness.RunFrames(2); // the event's clean-up is long past
        CAudioSound* sound = Audio_GetSound(kFirstSound);
        ASSERT_NE(sound, nullptr);
        const int32_t index = sound->bufferIndex;
        IBuffer* bytes = Buffer_Get(index);
        ASSERT_NE(bytes, nullptr) << "the event's buffer was freed under its sound";
        EXPECT_EQ(bytes->InUse(), 1);
        ALint size = -1;
        alGetBufferi(ALuint(sound->alBuffer), AL_SIZE, &size);
        EXPECT_EQ(size, bytes->Size());
        ASSERT_GE(size_t(bytes->Size()), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes->Data()));
        const int32_t other = Buffer_Create(16, eBuffer_Fixed, 1);
        EXPECT_NE(other, index);
        IBuffer* otherBytes = Buffer_Get(other);
        otherBytes->AddUser(); // a user of its own, which freeing the sound must not take away
        RunCode(freeFirst);
        EXPECT_EQ(Audio_GetSound(kFirstSound), nullptr);
        EXPECT_EQ(Buffer_Get(index), nullptr) << "the sound's end lets the released buffer go";
        EXPECT_EQ(Buffer_Get(other), otherBytes);
        EXPECT_EQ(otherBytes->InUse(), 1);
        otherBytes->RemoveUser();
    }

    GameHarness harness;
    RecordingConsole console;
    tagIConsole* savedConsole = nullptr;
    int asyncLoad = -1;
    int freeFirst = -1;
};

// SDL's disk driver captures from a file: the "Audio Recording" event's buffer.
TEST_F(EventBufferSound, ARecordingsBufferLivesWhileItsSoundPlays)
{
    const std::string folder = TestPaths::MakeTempDir("eventbuffersound");
    std::vector<int16_t> input(32000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = int16_t(i * 13 + 1);
    std::ofstream(folder + "/in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * 2));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder + "/in.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (folder + "/out.raw").c_str(), 1);
    HostAudio_SetBackend(Host::AudioBackend::SDL);
    Load(73, "buffer_id",
         "call.i audio_get_recorder_count 0\npopz.v\npushi 0\nconv.i.v\ncall.i audio_start_recording 1\npopz.v\n");
    const auto* first = reinterpret_cast<const uint8_t*>(input.data());
    ExpectTheBufferLivesWithItsSound(std::vector<uint8_t>(first, first + 3200));
}

// A datagram to the game's own socket: the "Networking" data event's buffer.
TEST_F(EventBufferSound, ANetworkDataEventsBufferLivesWhileItsSoundPlays)
{
    HostAudio_SetBackend(Host::AudioBackend::Null);
    Load(68, "buffer", "pushi 0\nconv.i.v\npushi 1\nconv.i.v\ncall.i network_create_socket_ext 2\npopz.v\n");
    obSocket* socket = Network_SlotSocket(0);
    ASSERT_NE(socket, nullptr);
    Host::SocketAddress local;
    ASSERT_TRUE(HostSocket_LocalAddress(socket->handle, &local));
    const std::vector<uint8_t> datagram = {10, 200, 30, 140, 50, 160, 70, 180};
    const int peer = HostSocket_Create(Host::SocketKind::Datagram);
    ASSERT_EQ(HostSocket_SendTo(peer, datagram.data(), datagram.size(), Network_Loopback(local.port)),
              int64_t(datagram.size()));
    HostSocket_Close(peer);
    ExpectTheBufferLivesWithItsSound(datagram);
}

} // namespace
