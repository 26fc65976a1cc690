// Sockets and servers of a running game over loopback: the greeting and the
// answers byte for byte, framed messages both ways as networking events seen
// by both instances of the room, refusals of a bad handshake and of a huge
// frame, a peer gone mid-frame, and sockets destroyed by their own events.
#include <gtest/gtest.h>

#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"
#include "NetworkFixture.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"

using harness::Num;
using harness::Str;

namespace {

// These must stay equal to the ids NetworkGame places in its room.
constexpr int32_t kFirst = 100001, kSecond = 100002;

// Each test gets its own running game. Server must be called before Handshaken, because it fills
// in the port that Handshaken connects to.
class NetworkTest : public ::testing::Test {
protected:
    // A framed server on a free port; its number.
    double Server(int maxClients = 8, bool raw = false)
    {
        // The port argument is 0, so the system picks a free one and ServerPort finds out which.
        const double server = game.Call(raw ? "network_create_server_raw" : "network_create_server",
                                        {Num(0), Num(0), Num(maxClients)});
        EXPECT_GE(server, 0);
        port = game.ServerPort(int32_t(server));
        return server;
    }
    std::function<void()> Pump()
    {
        // One frame per call. The function holds a pointer to this fixture and must not outlive
        // it.
        return [this] { game.Frames(1); };
    }
    // A raw peer through the handshake.
    int Handshaken()
    {
        // The server speaks first with 18 bytes, the 17 visible characters and a closing zero; the
        // length is passed because a plain literal would stop at that zero. The peer then sends 16
        // bytes and gets 12 back, whose last word is their own size. Tests rely on the connection
        // event having been recorded by the time this returns.
        const int h = rawpeer::Connect(port);
        EXPECT_EQ(rawpeer::Read(h, 18, Pump()), std::string("VL:Tessel-Connect\0", 18));
        EXPECT_TRUE(rawpeer::Send(h, rawpeer::ClientAnswer()));
        EXPECT_EQ(rawpeer::Read(h, 12, Pump()),
                  rawpeer::Words({kNetworkServerAnswer[0], kNetworkServerAnswer[1], 12}));
        return h;
    }
    NetworkGame game;
    int port = 0;
};

// The header is three words: a marker, the header's size of 12 and the payload's length. "ping"
// thus makes a frame of 12 + 4 = 16 bytes.
std::string Frame(const std::string& payload)
{
    return rawpeer::Words({0xDEADC0DE, 12, uint32_t(payload.size())}) + payload;
}

TEST_F(NetworkTest, TheGreetingAndBothAnswersAreByteExactAndBothInstancesSeeTheConnection)
{
    const double server = Server();
    const int peer = Handshaken();
    ASSERT_EQ(game.Of(kFirst).size(), 1u);
    ASSERT_EQ(game.Of(kSecond).size(), 1u);
    for (const NetEvent& e : game.events) {
        // In these tests type 1 is a connection, 2 a disconnection, 3 data and 4 the end of a
        // non-blocking connect.
        EXPECT_EQ(e.type, 1);
        EXPECT_EQ(e.id, server);
        EXPECT_GE(e.socket, 0);
        // The event's id names the server, while its socket is the new number given to the
        // accepted client.
        EXPECT_NE(e.socket, server);
        EXPECT_EQ(e.port, port);
        EXPECT_EQ(e.ip, "127.0.0.1");
        EXPECT_GT(e.otherPort, 0);
    }
    HostSocket_Close(peer);
}

TEST_F(NetworkTest, FramedMessagesGoBothWaysBetweenTwoSocketsOfTheGame)
{
    const double server = Server();
    const double client = game.Call("network_create_socket", {Num(0)});
    // The blocking connect lets the game's own server greet and answer it.
    EXPECT_EQ(game.Call("network_connect", {Num(client), Str("127.0.0.1"), Num(port)}), 0);
    ASSERT_EQ(game.Of(kFirst).size(), 1u);
    // This is the server's end of the connection. Data sent by the client is reported under this
    // number, and replies go out through it.
    const double accepted = game.Of(kFirst)[0].socket;
    game.events.clear();

    // The result counts the 12 header bytes as well as the 4 of the payload.
    EXPECT_EQ(game.Call("network_send_packet", {Num(client), Num(game.Buffer("ping")), Num(4)}), 16);
    ASSERT_TRUE(game.Until([&] { return game.Of(kFirst).size() == 1; }));
    NetEvent e = game.Of(kFirst)[0];
    EXPECT_EQ(e.type, 3);
    EXPECT_EQ(e.id, accepted);
    EXPECT_EQ(e.bytes, "ping");
    EXPECT_EQ(e.size, 4);
    EXPECT_EQ(e.port, port); // a server's client reports the listener's port
    game.events.clear();

    // Two messages sent together arrive as two events; a message may be empty.
    const double reply = game.Buffer(std::string("pong\0!", 6));
    EXPECT_EQ(game.Call("network_send_packet", {Num(accepted), Num(reply), Num(6)}), 18);
    EXPECT_EQ(game.Call("network_send_packet", {Num(accepted), Num(reply), Num(0)}), 12);
    ASSERT_TRUE(game.Until([&] { return game.Of(kFirst).size() == 2; }));
    EXPECT_EQ(game.Of(kFirst)[0].id, client);
    EXPECT_EQ(game.Of(kFirst)[0].bytes, std::string("pong\0!", 6));
    // An empty message is still a 12-byte frame on the wire, so it has an event of its own with
    // size 0.
    EXPECT_EQ(game.Of(kFirst)[1].size, 0);
    EXPECT_EQ(game.Of(kSecond).size(), 2u);

    // The client goes: the server's side sees it leave.
    game.events.clear();
    game.Call("network_destroy", {Num(client)});
    ASSERT_TRUE(game.Until([&] { return game.Of(kFirst).size() == 1; }));
    EXPECT_EQ(game.Of(kFirst)[0].type, 2);
    EXPECT_EQ(game.Of(kFirst)[0].socket, accepted);
    EXPECT_EQ(game.Of(kFirst)[0].id, server);
    // By the time the leave has been seen, the number is free for another socket.
    EXPECT_FALSE(Network_Slot(int32_t(accepted))->inUse);
}

TEST_F(NetworkTest, ABadHandshakeIsRefusedWithoutAnEvent)
{
    Server();
    const int peer = rawpeer::Connect(port);
    ASSERT_EQ(rawpeer::Read(peer, 18, Pump()).size(), 18u);
    // The length and the last two words are those of a good answer. Only the first two differ, so
    // the refusal rests on them.
    ASSERT_TRUE(rawpeer::Send(peer, rawpeer::Words({1, 2, 16, 0})));
    EXPECT_TRUE(rawpeer::Closed(peer, Pump()));
    EXPECT_NE(game.console.text.find("ERROR: login failed\n"), std::string::npos);
    // Neither a connection nor a disconnection is reported, because the peer never got through the
    // handshake.
    EXPECT_TRUE(game.events.empty());
    HostSocket_Close(peer);
}

TEST_F(NetworkTest, AServerWithNoRoomSaysByeAndCountsNoMore)
{
    const double server = Server(1);
    const int first = Handshaken();
    const int second = rawpeer::Connect(port);
    // With its one place taken, the server sends these 6 bytes in place of the greeting and then
    // closes.
    EXPECT_EQ(rawpeer::Read(second, 6, Pump()), "VL:BYE");
    EXPECT_TRUE(rawpeer::Closed(second, Pump()));
    EXPECT_EQ(Network_Slot(int32_t(server))->server->clientCount, 1);
    EXPECT_NE(game.console.text.find("Client Refused: 127.0.0.1\n"), std::string::npos);
    HostSocket_Close(first);
    HostSocket_Close(second);
}

TEST_F(NetworkTest, APeerGoneMidFrameLeavesWithADisconnectAndNoData)
{
    Server();
    const int peer = Handshaken();
    game.events.clear();
    // The whole frame would be 112 bytes. The 40 sent hold the full header and 28 of the 100
    // payload bytes, so the server knows the length and waits for the rest.
    ASSERT_TRUE(rawpeer::Send(peer, Frame(std::string(100, 'x')).substr(0, 40)));
    // These frames give the server time to read the partial message, so the empty list means it
    // held the bytes back and not that it never looked.
    game.Frames(3);
    EXPECT_TRUE(game.events.empty());
    HostSocket_Close(peer);
    ASSERT_TRUE(game.Until([&] { return !game.events.empty(); }));
    EXPECT_EQ(game.Of(kFirst).size(), 1u);
    EXPECT_EQ(game.Of(kFirst)[0].type, 2);
}

TEST_F(NetworkTest, AGigabyteLengthIsRefusedWithoutRoomBeingMadeForIt)
{
    Server();
    const int peer = Handshaken();
    game.events.clear();
    // Only 15 bytes are sent, so the refusal must come from the length in the header. The console
    // gives the whole frame: 1,073,741,824 + 12 = 1,073,741,836.
    ASSERT_TRUE(rawpeer::Send(peer, rawpeer::Words({0xDEADC0DE, 12, 1u << 30}) + "abc"));
    ASSERT_TRUE(game.Until([&] { return !game.events.empty(); }));
    EXPECT_EQ(game.Of(kFirst)[0].type, 2);
    EXPECT_NE(game.console.text.find("a frame of 1073741836 bytes from 127.0.0.1 refused"), std::string::npos);
    EXPECT_TRUE(rawpeer::Closed(peer, Pump()));
    HostSocket_Close(peer);
}

// A framed message far larger than the socket takes at once reaches a peer
// that reads it slowly, whole, and the message sent after it keeps its framing.
TEST_F(NetworkTest, AMessageLargerThanTheSocketTakesReachesASlowPeerWhole)
{
    Server();
    const int peer = Handshaken();
    ASSERT_EQ(game.Of(kFirst).size(), 1u);
    const double accepted = game.Of(kFirst)[0].socket;
    std::string payload(12u << 20, '\0');
    // The second term shifts the pattern every 4093 bytes. Without it the bytes would repeat every
    // 256, and a lost or doubled block of, say, 4096 bytes could go unnoticed in the middle.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 13 + i / 4093);
    // The send reports the full size, 12 MiB plus 12, although the peer has read nothing yet. What
    // the socket does not take has to be kept and sent during later frames.
    EXPECT_EQ(game.Call("network_send_packet", {Num(accepted), Num(game.Buffer(payload)), Num(double(payload.size()))}),
              double(payload.size() + 12));
    // A raw send adds no header, so the frame is built by hand: 12 + 5 = 17 bytes. It must queue
    // behind the rest of the large message and not land inside it.
    EXPECT_EQ(game.Call("network_send_raw", {Num(accepted), Num(game.Buffer(Frame("after"))), Num(17)}), 17);
    const std::string expected = Frame(payload) + Frame("after");
    const std::string got = rawpeer::ReadSlowly(peer, expected.size(), 65536, Pump());
    EXPECT_EQ(got.size(), expected.size());
    // Compared as a truth value because EXPECT_EQ would print both 12 MiB strings on a failure.
    EXPECT_TRUE(got == expected);
    HostSocket_Close(peer);
}

// A connect on a server's client fails and closes its connection: the client
// leaves the server, and the next clients (which may get the number its
// connection had) are greeted, answered and read.
TEST_F(NetworkTest, AConnectOnAServersClientClosesItAndTheNextClientsAreServed)
{
    Server(2);
    const int first = Handshaken();
    ASSERT_EQ(game.Of(kFirst).size(), 1u);
    const double accepted = game.Of(kFirst)[0].socket;
    // The number belongs to a connection the server accepted, so connecting it elsewhere has to
    // fail, and its existing connection ends with it.
    EXPECT_NE(game.Call("network_connect", {Num(accepted), Str("127.0.0.1"), Num(port)}), 0);
    EXPECT_TRUE(rawpeer::Closed(first, Pump()));
    // The list still holds the connection event, so the leave is the second entry.
    ASSERT_TRUE(game.Until([&] { return game.Of(kFirst).size() == 2; }));
    EXPECT_EQ(game.Of(kFirst)[1].type, 2);
    EXPECT_EQ(game.Of(kFirst)[1].socket, accepted);
    // Each round gives the first instance three events in order: connection, data, leave. Waiting
    // for the leave frees the place and the number before the next client comes, so reuse is tried
    // several times.
    for (int i = 0; i < 3; ++i) {
        game.events.clear();
        const int next = Handshaken();
        ASSERT_EQ(game.Of(kFirst).size(), 1u) << i;
        ASSERT_TRUE(rawpeer::Send(next, Frame("still read")));
        ASSERT_TRUE(game.Until([&] { return game.Of(kFirst).size() == 2; })) << i;
        EXPECT_EQ(game.Of(kFirst)[1].bytes, "still read");
        HostSocket_Close(next);
        ASSERT_TRUE(game.Until([&] { return game.Of(kFirst).size() == 3; })) << i;
    }
    HostSocket_Close(first);
}

TEST_F(NetworkTest, AFrameSplitOverManyPollsArrivesWhole)
{
    Server();
    const int peer = Handshaken();
    game.events.clear();
    const std::string frame = Frame("split over polls");
    // The frame is 12 + 16 = 28 bytes, sent one per game frame. The header is split as well, so
    // the server must keep partial headers between polls and not only partial payloads.
    for (char c : frame) {
        ASSERT_TRUE(rawpeer::Send(peer, std::string(1, c)));
        game.Frames(1);
    }
    ASSERT_TRUE(game.Until([&] { return !game.events.empty(); }));
    EXPECT_EQ(game.Of(kFirst).size(), 1u);
    EXPECT_EQ(game.Of(kFirst)[0].bytes, "split over polls");
    HostSocket_Close(peer);
}

TEST_F(NetworkTest, AHandlerMayDestroyTheSocketAndTheServerItsEventComesFrom)
{
    const double server = Server();
    const int a = Handshaken();
    const int b = Handshaken();
    game.events.clear();
    bool first = true;
    game.onEvent = [&](const NetEvent& e) {
        // The flag limits the destruction to the first data event. Without it the later "three"
        // would destroy its own socket too.
        if (e.type == 3 && first) {
            first = false;
            game.Call("network_destroy", {Num(e.id)});
            game.Call("network_destroy", {Num(server)});
        }
    };
    // Both frames go in one send, so the second may already have been read when the handler for
    // the first destroys the socket.
    ASSERT_TRUE(rawpeer::Send(a, Frame("one") + Frame("two")));
    ASSERT_TRUE(game.Until([&] { return !game.events.empty(); }));
    EXPECT_EQ(game.Of(kFirst)[0].bytes, "one");
    EXPECT_FALSE(Network_Slot(int32_t(server))->inUse);
    EXPECT_TRUE(rawpeer::Closed(a, Pump()));
    // The other client stays open as a plain socket and still delivers.
    ASSERT_TRUE(rawpeer::Send(b, Frame("three")));
    ASSERT_TRUE(game.Until([&] { return game.Of(kFirst).size() == 2; }));
    EXPECT_EQ(game.Of(kFirst)[1].bytes, "three");
    // Extra frames give "two" a chance to appear wrongly before the count is checked.
    game.Frames(3);
    EXPECT_EQ(game.Of(kFirst).size(), 2u); // "two" died with its socket
    HostSocket_Close(a);
    HostSocket_Close(b);
}

TEST_F(NetworkTest, ADebuggersListenerTakesConnectionsOnTheLoopbackAddressOnly)
{
    for (const bool debugger : {false, true}) {
        // The server object is made directly and not through a built-in, since the debugger flag
        // is an argument of Start.
        obServer server(false);
        ASSERT_EQ(server.Start(NETWORK_TCP, 0, 1, debugger), 0);
        Host::SocketAddress local;
        ASSERT_TRUE(HostSocket_LocalAddress(server.listener->handle, &local));
        EXPECT_EQ(local.ip[0], debugger ? 127 : 0);
        EXPECT_EQ(local.ip[3], debugger ? 1 : 0);
    }
}

// An empty datagram shows no bytes waiting, yet stays first in the queue until
// it is read: the datagrams behind it still arrive, at a UDP socket and at a
// UDP server.
TEST_F(NetworkTest, AnEmptyDatagramDoesNotHoldUpTheOnesBehindIt)
{
    for (const bool server : {false, true}) {
        const double number = server ? game.Call("network_create_server", {Num(1), Num(0), Num(4)})
                                     : game.Call("network_create_socket_ext", {Num(1), Num(0)});
        ASSERT_GE(number, 0);
        Host::SocketAddress local;
        // ServerPort looks only at a listener, so the port is read from the slot's own socket,
        // which works for both kinds.
        ASSERT_TRUE(HostSocket_LocalAddress(Network_SlotSocket(int32_t(number))->handle, &local));
        const int peer = HostSocket_Create(Host::SocketKind::Datagram);
        ASSERT_GE(peer, 0);
        game.events.clear();
        EXPECT_EQ(HostSocket_SendTo(peer, "", 0, Network_Loopback(local.port)), 0);
        EXPECT_EQ(HostSocket_SendTo(peer, "abc", 3, Network_Loopback(local.port)), 3);
        // Looks for the bytes and does not count events, so the test holds whether or not the
        // empty datagram has an event of its own.
        EXPECT_TRUE(game.Until([&] {
            for (const NetEvent& e : game.Of(kFirst))
                if (e.bytes == "abc")
                    return true;
            return false;
        })) << (server ? "server" : "socket");
        HostSocket_Close(peer);
        game.Call("network_destroy", {Num(number)});
    }
}

TEST_F(NetworkTest, SocketNumbersAreTheLowestFreeAndRunOutAfter1024)
{
    std::vector<double> made;
    for (int i = 0; i < 1024; ++i)
        made.push_back(game.Call("network_create_socket", {Num(0)}));
    // Numbers run from 0 to 1023. This needs an empty table at the start, which the fixture's
    // teardown leaves by closing all sockets.
    EXPECT_EQ(made.front(), 0);
    EXPECT_EQ(made.back(), 1023);
    EXPECT_EQ(game.Call("network_create_socket", {Num(0)}), -1);
    // The table is full, so 17 is the only gap and the next socket must take it.
    game.Call("network_destroy", {Num(17)});
    EXPECT_EQ(game.Call("network_create_socket", {Num(0)}), 17);
}

TEST_F(NetworkTest, ServerClientLimitsAndConfigurationAnswers)
{
    // The limit lies between 1014, which is accepted below, and 1015. A server for 0 clients is
    // refused too.
    EXPECT_EQ(game.Call("network_create_server", {Num(0), Num(0), Num(1015)}), -1);
    EXPECT_EQ(game.Call("network_create_server", {Num(0), Num(0), Num(0)}), -1);
    const double s = game.Call("network_create_server", {Num(0), Num(0), Num(1014)});
    EXPECT_GE(s, 0);
    EXPECT_EQ(game.Call("network_set_config", {Num(9), Num(1)}), -1);
    EXPECT_EQ(game.Call("network_set_config", {Num(0), Num(2000)}), 0);
    EXPECT_EQ(g_NetworkConfig.connectTimeoutMs, 2000);
    // The configuration is global and outlives the game, so it goes back to its defaults for the
    // tests that follow.
    g_NetworkConfig = NetworkConfig();
    // Called directly because the fixture's Call would turn a text result into 0. The value is
    // freed only after its text has been compared.
    RValue resolved = Builtin_Call("network_resolve", {Str("localhost")}, nullptr);
    EXPECT_STREQ(RValue_GetStringText(&resolved), "127.0.0.1");
    RValue_Free(&resolved);
}

TEST_F(NetworkTest, ANonBlockingConnectReportsItsEndAsAnEvent)
{
    Server();
    // Option 1 makes connects non-blocking, so the 0 returned below means the attempt has started,
    // not that it has succeeded.
    game.Call("network_set_config", {Num(1), Num(1)});
    const double client = game.Call("network_create_socket", {Num(0)});
    EXPECT_EQ(game.Call("network_connect", {Num(client), Str("127.0.0.1"), Num(port)}), 0);
    ASSERT_TRUE(game.Until([&] {
        // The server in the same game also reports this connection as type 1, so the event is
        // found by its type and not by its position.
        for (const NetEvent& e : game.Of(kFirst))
            if (e.type == 4)
                return true;
        return false;
    }));
    g_NetworkConfig = NetworkConfig();
    for (const NetEvent& e : game.Of(kFirst))
        if (e.type == 4) {
            EXPECT_EQ(e.succeeded, 1);
            EXPECT_EQ(e.socket, client);
            EXPECT_EQ(e.port, port);
        }
}

} // namespace
