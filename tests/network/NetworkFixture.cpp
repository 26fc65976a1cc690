/*
 * Runs a small game with two instances that record their networking events, and supplies plain
 * host sockets that act as its peers. During an event the handler reads the current async map,
 * copies it into a NetEvent, appends that to the shared list and only then calls the test's own
 * hook. Built-ins are called by name through one wrapper that reduces their results to numbers.
 * The peer helpers that wait take a pump function, because the game advances only when frames are
 * run, and a peer that waited without running them would wait for an answer nobody sends. Teardown
 * closes the network before it unloads the game and frees the buffers.
 */
#include "NetworkFixture.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <gtest/gtest.h>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"
#include "Files/Run/Run_Command.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"

using harness::Num;

namespace {
// A missing key gives -1, the same as the defaults in NetEvent, so a test can tell a field the
// event did not carry from a real 0.
double MapReal(int32_t map, const char* key)
{
    RValue v = Builtin_MapValue(map, key);
    return RValue_Kind(&v) == KIND_UNDEFINED ? -1 : OBGR(&v, 0);
}
std::string MapText(int32_t map, const char* key)
{
    RValue v = Builtin_MapValue(map, key);
    const char* text = RValue_Kind(&v) == KIND_STRING ? RValue_GetStringText(&v) : nullptr;
    return text ? text : "";
}
} // namespace

NetworkGame::NetworkGame()
{
    // The recording console goes in before the game loads, so lines written while loading are kept
    // too.
    m_savedConsole = dbg_csol;
    dbg_csol = &console;
    Run_PendingRoom = ROOM_CHANGE_NONE;
    vlpack::GameDescription game;
    // These two event pairs must match the ones the handlers below are registered under, or the
    // handlers would never run.
    game.objects = {MakeObject("obj_net", {{7, 68}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001), Placed(0, 100002)})};
    // Runs once per instance, so one network event leaves two entries in the list, one for 100001
    // and one for 100002.
    harness.On(vlpack::EventFunctionName("obj_net", 7, 68), [this](CInstance* self, CInstance* other, RValue*, int,
                                                                     RValue**) {
        EXPECT_EQ(self, other);
        const int32_t map = g_BuiltinGlobals.asyncLoad;
        NetEvent e;
        e.instance = self->id;
        e.type = MapReal(map, "type");
        e.id = MapReal(map, "id");
        e.socket = MapReal(map, "socket");
        e.size = MapReal(map, "size");
        e.port = MapReal(map, "port");
        e.otherPort = MapReal(map, "other_port");
        e.succeeded = MapReal(map, "succeeded");
        e.ip = MapText(map, "ip");
        // The bytes are copied during the event, so tests can compare them later without depending
        // on the buffer still existing.
        if (e.type == 3) {
            IBuffer* buffer = Buffer_Get(int32_t(MapReal(map, "buffer")));
            EXPECT_NE(buffer, nullptr);
            if (buffer) {
                EXPECT_EQ(buffer->Size(), int32_t(e.size));
                e.bytes.assign(reinterpret_cast<const char*>(buffer->Data()), size_t(buffer->Size()));
            }
        }
        // Recording comes before the hook, so a hook that destroys the socket cannot change what
        // was recorded. The hook runs for the first instance only, and so once per event and not
        // twice.
        events.push_back(e);
        if (onEvent && self->id == 100001)
            onEvent(e);
    });
    harness.On(vlpack::EventFunctionName("obj_net", 3, 0), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
        ++steps;
        if (onStep)
            onStep();
    });
    // A constructor cannot use the fatal ASSERT forms, so a failed load is reported and the test
    // goes on.
    EXPECT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
}

NetworkGame::~NetworkGame()
{
    // The console is put back last: lines written while closing and unloading still reach the
    // recording one, and the global pointer no longer refers to it once this object is gone.
    Network_CloseAll();
    harness.Unload();
    Buffer_FreeAll();
    dbg_csol = m_savedConsole;
}

double NetworkGame::Call(const char* name, std::vector<RValue> args)
{
    RValue v = Builtin_Call(name, std::move(args), nullptr);
    // A text result also becomes 0, so a built-in that returns text has to be called directly.
    const double d = RValue_Kind(&v) == KIND_UNDEFINED || RValue_Kind(&v) == KIND_STRING ? 0 : OBGR(&v, 0);
    RValue_Free(&v);
    return d;
}

double NetworkGame::Buffer(const std::string& bytes)
{
    const double b = Call("buffer_create", {Num(double(bytes.size())), Num(0), Num(1)});
    IBuffer* buffer = Buffer_Get(int32_t(b));
    EXPECT_NE(buffer, nullptr);
    if (buffer && !bytes.empty())
        std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    return b;
}

std::vector<NetEvent> NetworkGame::Of(int32_t instance) const
{
    std::vector<NetEvent> out;
    for (const NetEvent& e : events)
        if (e.instance == instance)
            out.push_back(e);
    return out;
}

// Gives -1 when the slot is missing, holds no server or has no listener.
int NetworkGame::ServerPort(int32_t server) const
{
    SocketSlot* slot = Network_Slot(server);
    return slot && slot->server && slot->server->listener ? slot->server->listener->port : -1;
}

namespace rawpeer {
Host::SocketAddress Loopback(int port) { return Network_Loopback(port); }

int Connect(int port)
{
    const int h = HostSocket_Create(Host::SocketKind::Stream);
    // The system completes a loopback connect from the listen queue, so this returns before the
    // game has run a frame to accept it. Only then does the handle become non-blocking, so that
    // later reads cannot stall the pump.
    EXPECT_EQ(HostSocket_Connect(h, Loopback(port)), 0);
    HostSocket_SetNonBlocking(h, true);
    return h;
}

// Takes no more than the bytes still wanted, so whatever follows them stays in the socket for the
// next read. A closed peer also shows nothing available, so a short result comes only after the
// full two seconds.
std::string Read(int handle, size_t n, const std::function<void()>& pump)
{
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
        pump();
        if (HostSocket_Available(handle) <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        char buffer[4096];
        const int64_t got = HostSocket_Receive(handle, buffer, std::min(sizeof buffer, n - out.size()));
        if (got <= 0)
            break;
        out.append(buffer, size_t(got));
    }
    return out;
}

// Bytes still waiting are thrown away one per pass until the receive gives 0 or a real error such
// as a reset. WouldBlock does not count as closed.
bool Closed(int handle, const std::function<void()>& pump)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        Host::SocketPollEntry e;
        e.handle = handle;
        e.wanted = Host::SOCKET_READABLE;
        if (HostSocket_Poll(&e, 1, 1) == 1) {
            char c;
            const int64_t got = HostSocket_Receive(handle, &c, 1);
            if (got == 0 || (got < 0 && HostSocket_LastError() != Host::SocketError::WouldBlock))
                return true;
        }
    }
    return false;
}

// Makes a single attempt, so a partial send counts as a failure. SendWhole is the one that carries
// on.
bool Send(int handle, const std::string& bytes)
{
    return HostSocket_Send(handle, bytes.data(), bytes.size()) == int64_t(bytes.size());
}

bool SendWhole(int handle, const std::string& bytes, const std::function<void()>& pump)
{
    size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sent < bytes.size() && std::chrono::steady_clock::now() < end) {
        // Each try starts at the first byte not yet taken. When the socket is full the pump runs,
        // so the game can read and make room.
        const int64_t n = HostSocket_Send(handle, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && HostSocket_LastError() != Host::SocketError::WouldBlock)
            return false;
        if (n > 0)
            sent += size_t(n);
        else
            pump();
    }
    return sent == bytes.size();
}

// Receives without asking what is available, so unlike Read it ends at once when the peer closes.
// The small chunks and rests keep the sender's queue full.
std::string ReadSlowly(int handle, size_t n, size_t chunk, const std::function<void()>& pump)
{
    std::string out;
    std::vector<char> buffer(chunk);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
        pump();
        const int64_t got = HostSocket_Receive(handle, buffer.data(), std::min(chunk, n - out.size()));
        if (got == 0 || (got < 0 && HostSocket_LastError() != Host::SocketError::WouldBlock))
            break;
        if (got > 0)
            out.append(buffer.data(), size_t(got));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

// Writes each word lowest byte first whatever the host's byte order: 0xDEADC0DE becomes DE C0 AD
// DE.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(char(w >> (8 * i)));
    return out;
}

// The third word is the answer's own size, four words of 4 bytes making 16.
std::string ClientAnswer() { return Words({kNetworkClientAnswer[0], kNetworkClientAnswer[1], 16, 0}); }
} // namespace rawpeer
