// No sockets: every call fails with NotAvailable (BadHandle for a handle,
// which this backend never makes).
#include "Host/Socket/SocketBackend.h"

namespace {
using Host::SocketAddress;
using Host::SocketError;

// The int -1 widens to int64_t in the send and receive functions, so one helper serves both result
// types.
int Fail(SocketError error)
{
    Host::Socket_SetLastError(error);
    return -1;
}
int Create(Host::SocketKind) { return Fail(SocketError::NotAvailable); }
int OnHandle(int) { return Fail(SocketError::BadHandle); }
int OnHandleFlag(int, bool) { return Fail(SocketError::BadHandle); }
int Linger(int, bool, int) { return Fail(SocketError::BadHandle); }
int Timeouts(int, uint32_t, uint32_t) { return Fail(SocketError::BadHandle); }
// Fills both the bind and the connect slot, which take the same arguments.
int AtAddress(int, const SocketAddress&) { return Fail(SocketError::BadHandle); }
int Listen(int, int) { return Fail(SocketError::BadHandle); }
int Accept(int, SocketAddress*) { return Fail(SocketError::BadHandle); }
// Hands the reason back directly and leaves the last error as it was.
SocketError Pending(int) { return SocketError::BadHandle; }
int64_t Send(int, const void*, size_t) { return Fail(SocketError::BadHandle); }
int64_t Receive(int, void*, size_t) { return Fail(SocketError::BadHandle); }
int64_t SendTo(int, const void*, size_t, const SocketAddress&) { return Fail(SocketError::BadHandle); }
int64_t ReceiveFrom(int, void*, size_t, SocketAddress*) { return Fail(SocketError::BadHandle); }
// 0 is this query's answer for failure, so no reason is recorded.
int64_t Available(int) { return 0; }
int Poll(Host::SocketPollEntry* entries, size_t count, int)
{
    // Cleared although the call fails, so a caller that looks at the entries finds no events left
    // from an earlier poll.
    for (size_t i = 0; i < count; ++i)
        entries[i].ready = 0;
    return Fail(SocketError::BadHandle);
}
bool Address(int, SocketAddress*)
{
    Fail(SocketError::BadHandle);
    return false;
}
bool Resolve(const char*, SocketAddress*)
{
    Fail(SocketError::NotAvailable);
    return false;
}

// Filled by position, in the same order as the Posix table. Several slots share a signature, so
// two swapped entries would still compile. The second Send stands in the sendNow slot.
const Host::SocketBackendTable kNull = {Create, OnHandle, OnHandleFlag, OnHandleFlag, Linger, OnHandleFlag,
                                        OnHandleFlag, Timeouts, AtAddress, Listen, Accept, AtAddress, Pending,
                                        Send, Receive, Send, SendTo, ReceiveFrom, Available, Poll, Address, Address,
                                        Resolve};
}

const Host::SocketBackendTable& Host::Socket_NullBackend() { return kNull; }
