#pragma once
// IPv4 stream and datagram sockets. The Posix backend works over BSD sockets
// with poll(); every send passes MSG_NOSIGNAL, so a peer that went away gives
// an error and never a signal. The Null backend makes no socket (every
// creation fails with NotAvailable) and resolves nothing.
//
// A handle is a small non-negative number, -1 for none. Calls on a handle the
// backend did not make fail with BadHandle. Failures return -1 and leave their
// reason in HostSocket_LastError() (per thread).
#include <cstddef>
#include <cstdint>

namespace Host {
enum class SocketBackend : uint8_t { Null, Posix };
enum class SocketKind : uint8_t { Stream, Datagram };

// Why the last call failed.
enum class SocketError : uint8_t {
    None,
    Interrupted,
    BadHandle,
    Access,
    Fault,
    Invalid,
    TooManyFiles,
    WouldBlock,
    InProgress,
    Already,
    NotSocket,
    DestinationRequired,
    WrongProtocol,
    ProtocolNotSupported,
    NotSupported,
    TimedOut,
    Refused,
    AddressInUse,
    NotConnected,
    Reset,
    Unreachable,
    NotFound,      // a name that does not resolve
    NotAvailable,  // the backend has no sockets
    Other,
};

struct SocketAddress {
    uint8_t ip[4] = {0, 0, 0, 0}; // 0.0.0.0: every local address (bind)
    uint16_t port = 0;
};

// One entry of HostSocket_Poll: the events asked for and those found.
enum : uint8_t { SOCKET_READABLE = 1, SOCKET_WRITABLE = 2, SOCKET_FAILED = 4 };
struct SocketPollEntry {
    int handle = -1;
    uint8_t wanted = 0;
    uint8_t ready = 0;
};
}

// Chooses the backend (Posix at start). Handles of one backend mean nothing to the other.
void HostSocket_SetBackend(Host::SocketBackend backend);
Host::SocketError HostSocket_LastError();

int HostSocket_Create(Host::SocketKind kind);
// Shuts both directions down, then closes; -1 for no handle.
int HostSocket_Close(int handle);
int HostSocket_SetNonBlocking(int handle, bool on);
int HostSocket_SetNoDelay(int handle, bool on);
// Linger on with the time in seconds (0: closing resets the connection), or off.
int HostSocket_SetLinger(int handle, bool on, int seconds);
int HostSocket_SetReuseAddress(int handle, bool on);
int HostSocket_SetBroadcast(int handle, bool on);
// Receive and send time-outs in milliseconds (0: none).
int HostSocket_SetTimeouts(int handle, uint32_t receiveMs, uint32_t sendMs);
int HostSocket_Bind(int handle, const Host::SocketAddress& address);
int HostSocket_Listen(int handle, int backlog);
// The accepted connection's handle and its peer, or -1 (WouldBlock when none waits).
int HostSocket_Accept(int handle, Host::SocketAddress* peer);
// 0 when connected; -1 with InProgress when a non-blocking connect has started.
int HostSocket_Connect(int handle, const Host::SocketAddress& address);
// The socket's pending error (SO_ERROR) as a reason: None after a connect that
// succeeded.
Host::SocketError HostSocket_PendingError(int handle);
// Bytes handed over or received, or -1. A stream whose peer closed receives 0.
int64_t HostSocket_Send(int handle, const void* data, size_t size);
int64_t HostSocket_Receive(int handle, void* data, size_t size);
// What the socket takes now, without waiting even on a blocking handle; -1
// with WouldBlock when it takes nothing.
int64_t HostSocket_SendNow(int handle, const void* data, size_t size);
int64_t HostSocket_SendTo(int handle, const void* data, size_t size, const Host::SocketAddress& to);
int64_t HostSocket_ReceiveFrom(int handle, void* data, size_t size, Host::SocketAddress* from);
// Bytes waiting to be read (for a datagram socket: the next datagram's, or
// more); 0 when the query fails.
int64_t HostSocket_Available(int handle);
// Waits up to timeoutMs (0: not at all) for any entry's wanted events; fills
// each entry's ready set. The number of ready entries, or -1.
int HostSocket_Poll(Host::SocketPollEntry* entries, size_t count, int timeoutMs);
// The local (bound) and the peer's address of a socket; false when unknown.
bool HostSocket_LocalAddress(int handle, Host::SocketAddress* out);
bool HostSocket_PeerAddress(int handle, Host::SocketAddress* out);
// A dotted IPv4 text or a host name to an IPv4 address (the first the name
// lookup gives); false with NotFound when it does not resolve.
bool HostSocket_Resolve(const char* host, Host::SocketAddress* out);
