// The host's socket service over loopback: streams and datagrams, the pending
// error of a refused connect, a peer's close, foreign handles and the null backend.
#include "Host/Socket/HostSocket.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using Host::SocketAddress;
using Host::SocketError;
using Host::SocketKind;

namespace {

SocketAddress Loopback(uint16_t port)
{
    SocketAddress a;
    a.ip[0] = 127;
    a.ip[3] = 1;
    a.port = port;
    return a;
}

// A listening stream socket on a free loopback port.
int Listener(uint16_t* port)
{
    // EXPECT is used throughout because a fatal ASSERT needs a function returning void, and this
    // one returns the handle.
    const int h = HostSocket_Create(SocketKind::Stream);
    EXPECT_GE(h, 0);
    // Binding to port 0 lets the system choose a free port. The number is known only afterwards,
    // so it is read back from the local address.
    EXPECT_EQ(HostSocket_Bind(h, Loopback(0)), 0);
    EXPECT_EQ(HostSocket_Listen(h, 5), 0);
    SocketAddress local;
    EXPECT_TRUE(HostSocket_LocalAddress(h, &local));
    *port = local.port;
    return h;
}

// Needs both one ready entry and the wanted bit in it, so a poll that wakes for another condition
// alone counts as a failure.
bool WaitFor(int handle, uint8_t wanted)
{
    Host::SocketPollEntry e;
    e.handle = handle;
    e.wanted = wanted;
    return HostSocket_Poll(&e, 1, 2000) == 1 && (e.ready & wanted) != 0;
}

TEST(HostSocket, AStreamCarriesBytesBothWaysAndAPeersCloseReadsAsZero)
{
    uint16_t port = 0;
    const int listener = Listener(&port);
    const int client = HostSocket_Create(SocketKind::Stream);
    ASSERT_EQ(HostSocket_SetNonBlocking(client, true), 0);
    // Over loopback a non-blocking connect may finish at once (0) or still be under way
    // (InProgress), so both are accepted.
    const int r = HostSocket_Connect(client, Loopback(port));
    if (r != 0) {
        EXPECT_EQ(HostSocket_LastError(), SocketError::InProgress);
        ASSERT_TRUE(WaitFor(client, Host::SOCKET_WRITABLE));
    }
    // Becoming writable says only that the connect has ended. The pending error tells whether it
    // succeeded.
    EXPECT_EQ(HostSocket_PendingError(client), SocketError::None);
    // The listener was left blocking, so the wait makes sure a connection is queued before the
    // accept, which could otherwise hang the test.
    ASSERT_TRUE(WaitFor(listener, Host::SOCKET_READABLE));
    SocketAddress peer;
    const int accepted = HostSocket_Accept(listener, &peer);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(peer.ip[0], 127);
    SocketAddress clientLocal;
    ASSERT_TRUE(HostSocket_LocalAddress(client, &clientLocal));
    // The port the listener's side sees must be the client's own local port, which ties the
    // accepted handle to this client.
    EXPECT_EQ(peer.port, clientLocal.port);

    EXPECT_EQ(HostSocket_Send(client, "hello", 5), 5);
    // The send returning 5 does not mean the bytes have arrived, so the other side waits before
    // counting them.
    ASSERT_TRUE(WaitFor(accepted, Host::SOCKET_READABLE));
    EXPECT_EQ(HostSocket_Available(accepted), 5);
    char buffer[16] = {};
    EXPECT_EQ(HostSocket_Receive(accepted, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(HostSocket_Send(accepted, "ok", 2), 2);
    ASSERT_TRUE(WaitFor(client, Host::SOCKET_READABLE));
    EXPECT_EQ(HostSocket_Receive(client, buffer, sizeof buffer), 2);

    // Nothing waiting on a non-blocking socket: WouldBlock, not a hang.
    EXPECT_EQ(HostSocket_Receive(client, buffer, sizeof buffer), -1);
    EXPECT_EQ(HostSocket_LastError(), SocketError::WouldBlock);

    EXPECT_EQ(HostSocket_Close(client), 0);
    // A close also makes the other end readable. The receive then gives 0, which differs from the
    // -1 of an empty socket above.
    ASSERT_TRUE(WaitFor(accepted, Host::SOCKET_READABLE));
    EXPECT_EQ(HostSocket_Receive(accepted, buffer, sizeof buffer), 0);
    // Sending to the gone peer fails (no signal ends the process).
    int64_t sent = 0;
    // The first send after the close can still be accepted, since the failure shows only once the
    // peer's system has answered. Up to eight tries are made and the loop stops at the first
    // negative result, for example 1, then -1.
    for (int i = 0; i < 8 && sent >= 0; ++i)
        sent = HostSocket_Send(accepted, "x", 1);
    EXPECT_EQ(sent, -1);
    HostSocket_Close(accepted);
    HostSocket_Close(listener);
}

TEST(HostSocket, AConnectToAClosedPortEndsWithARefusalInThePendingError)
{
    uint16_t port = 0;
    const int listener = Listener(&port);
    // Opening and closing a listener yields a port number that was free a moment ago, which is the
    // best guess at one that refuses.
    HostSocket_Close(listener); // the port is free again, nobody listens
    const int client = HostSocket_Create(SocketKind::Stream);
    ASSERT_EQ(HostSocket_SetNonBlocking(client, true), 0);
    if (HostSocket_Connect(client, Loopback(port)) == 0)
        GTEST_SKIP() << "something else took the port";
    // The refusal may come at once from the connect or later through the pending error, so each
    // path checks the place where it appears.
    if (HostSocket_LastError() == SocketError::InProgress) {
        // A connect that fails also ends the wait for writability, so this wait must succeed even
        // though no connection is made.
        ASSERT_TRUE(WaitFor(client, Host::SOCKET_WRITABLE));
        EXPECT_EQ(HostSocket_PendingError(client), SocketError::Refused);
    } else {
        EXPECT_EQ(HostSocket_LastError(), SocketError::Refused);
    }
    HostSocket_Close(client);
}

TEST(HostSocket, DatagramsKeepTheirBoundariesAndNameTheirSender)
{
    const int a = HostSocket_Create(SocketKind::Datagram);
    const int b = HostSocket_Create(SocketKind::Datagram);
    ASSERT_EQ(HostSocket_Bind(a, Loopback(0)), 0);
    ASSERT_EQ(HostSocket_Bind(b, Loopback(0)), 0);
    // Both sockets are bound first, so each has a port to read back: b's to send to and a's to
    // recognise the sender by.
    SocketAddress aAddress, bAddress;
    ASSERT_TRUE(HostSocket_LocalAddress(a, &aAddress));
    ASSERT_TRUE(HostSocket_LocalAddress(b, &bAddress));
    EXPECT_EQ(HostSocket_SendTo(a, "one", 3, bAddress), 3);
    EXPECT_EQ(HostSocket_SendTo(a, "three", 5, bAddress), 5);
    ASSERT_TRUE(WaitFor(b, Host::SOCKET_READABLE));
    // Two datagrams of 3 and 5 bytes were sent. A stream would count 8 waiting bytes, but here the
    // answer stops at the first boundary.
    EXPECT_EQ(HostSocket_Available(b), 3); // the next datagram's size
    char buffer[16];
    SocketAddress from;
    EXPECT_EQ(HostSocket_ReceiveFrom(b, buffer, sizeof buffer, &from), 3);
    EXPECT_EQ(from.port, aAddress.port);
    ASSERT_TRUE(WaitFor(b, Host::SOCKET_READABLE));
    EXPECT_EQ(HostSocket_ReceiveFrom(b, buffer, sizeof buffer, &from), 5);
    EXPECT_EQ(std::string(buffer, 5), "three");
    HostSocket_Close(a);
    HostSocket_Close(b);
}

// Numbers 0 and 2 are open descriptors of the process itself, so refusing them shows that the
// service checks for handles it made and not merely for open ones.
TEST(HostSocket, HandlesItDidNotMakeAreRefused)
{
    char c;
    EXPECT_EQ(HostSocket_Receive(0, &c, 1), -1); // standard input
    EXPECT_EQ(HostSocket_LastError(), SocketError::BadHandle);
    EXPECT_EQ(HostSocket_Close(2), -1);
    EXPECT_EQ(HostSocket_Close(-1), -1);
    const int h = HostSocket_Create(SocketKind::Stream);
    ASSERT_GE(h, 0);
    EXPECT_EQ(HostSocket_Close(h), 0);
    // No socket is made between the two closes, so the number cannot have been given out again and
    // the second close must fail.
    EXPECT_EQ(HostSocket_Close(h), -1); // closed once only
    EXPECT_EQ(HostSocket_LastError(), SocketError::BadHandle);
}

TEST(HostSocket, NamesResolveToIPv4)
{
    SocketAddress a;
    ASSERT_TRUE(HostSocket_Resolve("10.1.2.3", &a));
    EXPECT_EQ(a.ip[0], 10);
    EXPECT_EQ(a.ip[3], 3);
    ASSERT_TRUE(HostSocket_Resolve("localhost", &a));
    // Only the first byte is checked, since the whole 127 block is loopback.
    EXPECT_EQ(a.ip[0], 127);
    EXPECT_FALSE(HostSocket_Resolve("", &a));
    EXPECT_EQ(HostSocket_LastError(), SocketError::NotFound);
}

TEST(HostSocket, TheNullBackendMakesNothing)
{
    // The backend choice outlives this test. The checks up to the switch back are EXPECTs, because
    // an ASSERT would return early and leave the null backend for later tests.
    HostSocket_SetBackend(Host::SocketBackend::Null);
    EXPECT_EQ(HostSocket_Create(SocketKind::Stream), -1);
    EXPECT_EQ(HostSocket_LastError(), SocketError::NotAvailable);
    SocketAddress a;
    EXPECT_FALSE(HostSocket_Resolve("127.0.0.1", &a));
    EXPECT_EQ(HostSocket_Available(3), 0);
    HostSocket_SetBackend(Host::SocketBackend::Posix);
    // Making a real socket again shows that the switch back took effect.
    const int h = HostSocket_Create(SocketKind::Datagram);
    EXPECT_GE(h, 0);
    HostSocket_Close(h);
}

} // namespace
