/*
 * Forwards socket calls to one of two function tables, Posix or Null. The table is picked again on
 * each call from g_backend, so a switch takes effect with the next call. The backends hand a
 * failure's reason back through Socket_SetLastError, and HostSocket_LastError reads it. A
 * successful call does not clear that reason, so it has meaning only right after a call that
 * failed.
 */
#include "Host/Socket/HostSocket.h"

#include <atomic>

#include "Host/Socket/SocketBackend.h"

namespace {
std::atomic<Host::SocketBackend> g_backend{Host::SocketBackend::Posix};
// One per thread, so a failure on one thread does not replace the reason another is about to read.
thread_local Host::SocketError t_lastError = Host::SocketError::None;

const Host::SocketBackendTable& Backend()
{
    // Any value other than Posix selects the Null table. Sockets made before a switch to Null stay
    // open but are refused until Posix is chosen again, because the Posix backend's own table of
    // handles is left as it was.
    return g_backend.load() == Host::SocketBackend::Posix ? Host::Socket_PosixBackend() : Host::Socket_NullBackend();
}
}

void Host::Socket_SetLastError(SocketError error) { t_lastError = error; }

void HostSocket_SetBackend(Host::SocketBackend backend) { g_backend.store(backend); }
Host::SocketError HostSocket_LastError() { return t_lastError; }

int HostSocket_Create(Host::SocketKind kind) { return Backend().create(kind); }
int HostSocket_Close(int handle) { return Backend().close(handle); }
int HostSocket_SetNonBlocking(int handle, bool on) { return Backend().setNonBlocking(handle, on); }
int HostSocket_SetNoDelay(int handle, bool on) { return Backend().setNoDelay(handle, on); }
int HostSocket_SetLinger(int handle, bool on, int seconds) { return Backend().setLinger(handle, on, seconds); }
int HostSocket_SetReuseAddress(int handle, bool on) { return Backend().setReuseAddress(handle, on); }
int HostSocket_SetBroadcast(int handle, bool on) { return Backend().setBroadcast(handle, on); }
int HostSocket_SetTimeouts(int handle, uint32_t receiveMs, uint32_t sendMs)
{
    return Backend().setTimeouts(handle, receiveMs, sendMs);
}
int HostSocket_Bind(int handle, const Host::SocketAddress& address) { return Backend().bind(handle, address); }
int HostSocket_Listen(int handle, int backlog) { return Backend().listen(handle, backlog); }
int HostSocket_Accept(int handle, Host::SocketAddress* peer) { return Backend().accept(handle, peer); }
int HostSocket_Connect(int handle, const Host::SocketAddress& address) { return Backend().connect(handle, address); }
// The reason is the return value itself; neither backend also stores it for HostSocket_LastError.
Host::SocketError HostSocket_PendingError(int handle) { return Backend().pendingError(handle); }
int64_t HostSocket_Send(int handle, const void* data, size_t size) { return Backend().send(handle, data, size); }
int64_t HostSocket_Receive(int handle, void* data, size_t size) { return Backend().receive(handle, data, size); }
int64_t HostSocket_SendNow(int handle, const void* data, size_t size) { return Backend().sendNow(handle, data, size); }
int64_t HostSocket_SendTo(int handle, const void* data, size_t size, const Host::SocketAddress& to)
{
    return Backend().sendTo(handle, data, size, to);
}
int64_t HostSocket_ReceiveFrom(int handle, void* data, size_t size, Host::SocketAddress* from)
{
    return Backend().receiveFrom(handle, data, size, from);
}
int64_t HostSocket_Available(int handle) { return Backend().available(handle); }
int HostSocket_Poll(Host::SocketPollEntry* entries, size_t count, int timeoutMs)
{
    return Backend().poll(entries, count, timeoutMs);
}
bool HostSocket_LocalAddress(int handle, Host::SocketAddress* out) { return Backend().localAddress(handle, out); }
bool HostSocket_PeerAddress(int handle, Host::SocketAddress* out) { return Backend().peerAddress(handle, out); }
bool HostSocket_Resolve(const char* host, Host::SocketAddress* out) { return Backend().resolve(host, out); }
