/*
 * Declares a table of function pointers, one per socket operation, and two accessors that each
 * return a filled table by const reference. Code holding such a reference can make the same calls
 * whichever backend is behind it, passing an int handle to name the socket. Failure reasons travel
 * separately, through Socket_SetLastError, and belong to the calling thread.
 */
#pragma once
// Private to Host/Socket: the backends behind HostSocket.
#include "Host/Socket/HostSocket.h"

namespace Host {
// The members have no default values. A table filled by position must follow this order, and a
// trailing member left out becomes null.
struct SocketBackendTable {
    int (*create)(SocketKind kind);
    int (*close)(int handle);
    int (*setNonBlocking)(int handle, bool on);
    int (*setNoDelay)(int handle, bool on);
    int (*setLinger)(int handle, bool on, int seconds);
    int (*setReuseAddress)(int handle, bool on);
    int (*setBroadcast)(int handle, bool on);
    int (*setTimeouts)(int handle, uint32_t receiveMs, uint32_t sendMs);
    int (*bind)(int handle, const SocketAddress& address);
    int (*listen)(int handle, int backlog);
    int (*accept)(int handle, SocketAddress* peer);
    int (*connect)(int handle, const SocketAddress& address);
    SocketError (*pendingError)(int handle);
    int64_t (*send)(int handle, const void* data, size_t size);
    int64_t (*receive)(int handle, void* data, size_t size);
    int64_t (*sendNow)(int handle, const void* data, size_t size);
    int64_t (*sendTo)(int handle, const void* data, size_t size, const SocketAddress& to);
    int64_t (*receiveFrom)(int handle, void* data, size_t size, SocketAddress* from);
    int64_t (*available)(int handle);
    int (*poll)(SocketPollEntry* entries, size_t count, int timeoutMs);
    bool (*localAddress)(int handle, SocketAddress* out);
    bool (*peerAddress)(int handle, SocketAddress* out);
    bool (*resolve)(const char* host, SocketAddress* out);
};
const SocketBackendTable& Socket_PosixBackend();
const SocketBackendTable& Socket_NullBackend();
// The reason the calling thread's last call failed.
void Socket_SetLastError(SocketError error);
}
