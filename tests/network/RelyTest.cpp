// Reliable datagrams between two UDP sockets of a running game: a message
// sent once is delivered once, a copy is dropped with its line, a damaged
// packet is dropped, an unsequenced one is delivered without a check,
// acknowledgements empty the sender's pending list, and a packet nobody
// acknowledges is sent again once more than 3 seconds have passed.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Base/CRC32.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/obSocket.h"
#include "NetworkFixture.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/FakeClock.h"

using harness::Num;
using harness::Str;

namespace {

constexpr int32_t kFirst = 100001;

std::string Packet(uint8_t type, uint32_t sequence, const std::string& payload)
{
    std::string p = rawpeer::Words({0}) + char(type) + std::string(3, '\0');
    if (type != 0)
        p += rawpeer::Words({sequence});
    p += payload;
    const std::string crc = rawpeer::Words({CRC32_Data(p.data() + 4, p.size() - 4)});
    return crc + p.substr(4);
}

class RelyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rely_Reset();
        receiver = game.Call("network_create_socket_ext", {Num(1), Num(0)});
        ASSERT_GE(receiver, 0);
        Host::SocketAddress local;
        ASSERT_TRUE(HostSocket_LocalAddress(Network_SlotSocket(int32_t(receiver))->handle, &local));
        port = local.port;
        EXPECT_EQ(game.Call("network_set_config", {Num(2), Num(receiver)}), 0);
        peer = HostSocket_Create(Host::SocketKind::Datagram);
        HostSocket_Bind(peer, rawpeer::Loopback(0));
        HostSocket_LocalAddress(peer, &peerAddress);
    }
    void TearDown() override
    {
        HostSocket_Close(peer);
        Rely_Reset();
    }
    void SendRaw(const std::string& bytes)
    {
        ASSERT_EQ(HostSocket_SendTo(peer, bytes.data(), bytes.size(), rawpeer::Loopback(port)), int64_t(bytes.size()));
    }
    // Runs frames until the receiver has seen n data events.
    bool Delivered(size_t n)
    {
        return game.Until([&] { return game.Of(kFirst).size() >= n; });
    }
    NetworkGame game;
    double receiver = -1;
    int port = 0;
    int peer = -1;
    Host::SocketAddress peerAddress;
};

TEST_F(RelyTest, ACopyOfAPacketIsDroppedWithItsLine)
{
    const std::string packet = Packet(1, 5, "hello");
    SendRaw(packet);
    SendRaw(packet);
    ASSERT_TRUE(Delivered(1));
    game.Frames(3);
    ASSERT_EQ(game.Of(kFirst).size(), 1u);
    EXPECT_EQ(game.Of(kFirst)[0].bytes, "hello");
    EXPECT_EQ(game.Of(kFirst)[0].id, receiver);
    EXPECT_EQ(game.Of(kFirst)[0].port, peerAddress.port);
    const std::string line = "Already received packet 5 from 127.0.0.1:" + std::to_string(peerAddress.port) + "\n";
    EXPECT_NE(game.console.text.find(line), std::string::npos) << game.console.text;
}

TEST_F(RelyTest, DamagedAndUnknownPacketsAreDroppedAndUnsequencedOnesDelivered)
{
    std::string damaged = Packet(1, 6, "abc");
    damaged[13] ^= 1;
    SendRaw(damaged);
    SendRaw(Packet(7, 7, "x"));
    SendRaw("ab");
    SendRaw(Packet(0, 0, "plain"));
    SendRaw(Packet(0, 0, "plain"));
    ASSERT_TRUE(Delivered(2));
    game.Frames(2);
    ASSERT_EQ(game.Of(kFirst).size(), 2u);
    EXPECT_EQ(game.Of(kFirst)[0].bytes, "plain");
    EXPECT_EQ(game.Of(kFirst)[1].bytes, "plain");
    const std::string from = "127.0.0.1:" + std::to_string(peerAddress.port);
    EXPECT_NE(game.console.text.find("RELY: crc on incoming packet from " + from + " does not match, discarding!\n"),
              std::string::npos);
    EXPECT_NE(game.console.text.find("RELY: malformed packet from " + from + " (unknown type).  discarding!\n"),
              std::string::npos);
}

TEST_F(RelyTest, TwoReliableSocketsExchangeAMessageAndTheSendersPendingListEmpties)
{
    const double sender = game.Call("network_create_socket_ext", {Num(1), Num(0)});
    game.Call("network_set_config", {Num(2), Num(sender)});
    const double buffer = game.Buffer("over rely");
    EXPECT_EQ(game.Call("network_send_udp", {Num(sender), Str("127.0.0.1"), Num(port), Num(buffer), Num(9)}), 9);
    EXPECT_EQ(Rely_PendingCount(), 1u);
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(game.Of(kFirst)[0].bytes, "over rely");
    // The receiver acknowledges within a second or so; the sender then drops its copy.
    EXPECT_TRUE(Rely_IsPending(1));
    ASSERT_TRUE(game.harness.RunFramesUntil([&] { return !Rely_IsPending(1); }, 3));
    EXPECT_EQ(game.Of(kFirst).size(), 1u); // acknowledgements are no data events
}

// The next datagram that reaches the raw peer within the wait, or "" for none.
std::string NextDatagram(int socket, int waitMs)
{
    Host::SocketPollEntry e;
    e.handle = socket;
    e.wanted = Host::SOCKET_READABLE;
    if (HostSocket_Poll(&e, 1, waitMs) != 1)
        return "";
    char bytes[512];
    Host::SocketAddress from;
    const int64_t got = HostSocket_ReceiveFrom(socket, bytes, sizeof bytes, &from);
    return got > 0 ? std::string(bytes, size_t(got)) : "";
}

TEST_F(RelyTest, APacketNobodyAcknowledgesIsSentAgainWhenMoreThanThreeSecondsHavePassed)
{
    FakeClock clock(1);
    const double sender = game.Call("network_create_socket_ext", {Num(1), Num(0)});
    game.Call("network_set_config", {Num(2), Num(sender)});
    const double buffer = game.Buffer("anyone?");
    // The raw peer reads the packet and never acknowledges it.
    EXPECT_EQ(game.Call("network_send_udp", {Num(sender), Str("127.0.0.1"), Num(peerAddress.port), Num(buffer), Num(7)}),
              7);
    const std::string first = NextDatagram(peer, 2000);
    ASSERT_EQ(first.size(), 12u + 7u);
    EXPECT_EQ(first.substr(12), "anyone?");
    EXPECT_EQ(first[4], 1) << "a data packet";
    uint32_t sequence = 0;
    std::memcpy(&sequence, first.data() + 8, 4);
    EXPECT_TRUE(Rely_IsPending(sequence));
    // Not yet at 2.9 seconds, nor at exactly 3.
    clock.Advance(2'900'000);
    game.Frames(1);
    EXPECT_EQ(NextDatagram(peer, 100), "");
    clock.Advance(100'000 - 5'000);
    game.Frames(1);
    EXPECT_EQ(NextDatagram(peer, 100), "");
    // Past 3 seconds the same packet comes again, and stays pending.
    clock.Advance(200'000);
    game.Frames(1);
    EXPECT_EQ(NextDatagram(peer, 2000), first);
    EXPECT_TRUE(Rely_IsPending(sequence));
    // And again 3 seconds after that resend, not sooner.
    clock.Advance(2'000'000);
    game.Frames(1);
    EXPECT_EQ(NextDatagram(peer, 100), "");
    clock.Advance(1'200'000);
    game.Frames(1);
    EXPECT_EQ(NextDatagram(peer, 2000), first);
}

} // namespace
