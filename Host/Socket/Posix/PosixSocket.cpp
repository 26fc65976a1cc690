// BSD sockets: IPv4 only, close-on-exec, MSG_NOSIGNAL on every send. Only
// descriptors this backend made are acted on (a table of them under a lock),
// so a stale or foreign number never closes or reads someone else's file.
#include "Host/Socket/SocketBackend.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
using Host::SocketAddress;
using Host::SocketError;

// Guards g_made alone. It is released before any socket call starts, so a thread blocked in accept
// or receive does not hold up the others.
std::mutex g_lock;
std::vector<uint8_t> g_made; // g_made[fd] != 0: the backend made fd

void Remember(int fd)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Grows with 64 entries to spare so that not every new descriptor resizes the table: fd 100 in
    // an empty table gives 164 entries. fd must not be negative here; the callers test that first.
    if (static_cast<size_t>(fd) >= g_made.size())
        g_made.resize(static_cast<size_t>(fd) + 64, 0);
    g_made[static_cast<size_t>(fd)] = 1;
}

bool Known(int fd)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return fd >= 0 && static_cast<size_t>(fd) < g_made.size() && g_made[static_cast<size_t>(fd)] != 0;
}

// Tests and clears the mark under one lock, so when two threads close the same handle only one
// gets true and goes on to close it.
bool Forget(int fd)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (fd < 0 || static_cast<size_t>(fd) >= g_made.size() || g_made[static_cast<size_t>(fd)] == 0)
        return false;
    g_made[static_cast<size_t>(fd)] = 0;
    return true;
}

// Several codes may share one reason, and codes without a case become Other. EAGAIN gets its own
// label only where it differs from EWOULDBLOCK, since equal case labels do not compile. EPIPE
// counts as Reset: it is what a send to a departed peer gives once MSG_NOSIGNAL holds back the
// signal.
SocketError FromErrno(int code)
{
    switch (code) {
    case 0: return SocketError::None;
    case EINTR: return SocketError::Interrupted;
    case EBADF: return SocketError::BadHandle;
    case EACCES: case EPERM: return SocketError::Access;
    case EFAULT: return SocketError::Fault;
    case EINVAL: return SocketError::Invalid;
    case EMFILE: case ENFILE: return SocketError::TooManyFiles;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK: return SocketError::WouldBlock;
    case EINPROGRESS: return SocketError::InProgress;
    case EALREADY: return SocketError::Already;
    case ENOTSOCK: return SocketError::NotSocket;
    case EDESTADDRREQ: return SocketError::DestinationRequired;
    case EPROTOTYPE: return SocketError::WrongProtocol;
    case EPROTONOSUPPORT: return SocketError::ProtocolNotSupported;
    case EOPNOTSUPP: return SocketError::NotSupported;
    case ETIMEDOUT: return SocketError::TimedOut;
    case ECONNREFUSED: return SocketError::Refused;
    case EADDRINUSE: return SocketError::AddressInUse;
    case ENOTCONN: return SocketError::NotConnected;
    case ECONNRESET: case EPIPE: return SocketError::Reset;
    case ENETUNREACH: case EHOSTUNREACH: return SocketError::Unreachable;
    default: return SocketError::Other;
    }
}

// Must run directly after the failed call, before anything else can overwrite errno.
int FailErrno()
{
    Host::Socket_SetLastError(FromErrno(errno));
    return -1;
}

int FailWith(SocketError error)
{
    Host::Socket_SetLastError(error);
    return -1;
}

sockaddr_in ToNative(const SocketAddress& a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    std::memcpy(&s.sin_addr.s_addr, a.ip, 4);
    return s;
}

void FromNative(const sockaddr_in& s, SocketAddress* out)
{
    std::memcpy(out->ip, &s.sin_addr.s_addr, 4);
    out->port = ntohs(s.sin_port);
}

int Done(int result) { return result == 0 ? 0 : FailErrno(); }

int SetInt(int fd, int level, int name, int value)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    return Done(setsockopt(fd, level, name, &value, sizeof value));
}

int Create(Host::SocketKind kind)
{
    // Setting close-on-exec at creation leaves no moment in which a program started by another
    // thread could inherit the socket.
    const int type = (kind == Host::SocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0)
        return FailErrno();
    Remember(fd);
    return fd;
}

int Close(int fd)
{
    // The mark goes before the descriptor does. After close the system may give the same number to
    // a socket made on another thread, and clearing the mark then would disown that new socket.
    if (!Forget(fd))
        return FailWith(SocketError::BadHandle);
    // The result is ignored because a socket that was never connected fails here and must still be
    // closed.
    shutdown(fd, SHUT_RDWR);
    return Done(close(fd));
}

int SetNonBlocking(int fd, bool on)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    // The current flags are read first so that only O_NONBLOCK changes.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return FailErrno();
    return Done(fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

int SetNoDelay(int fd, bool on) { return SetInt(fd, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }
int SetReuseAddress(int fd, bool on) { return SetInt(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
int SetBroadcast(int fd, bool on) { return SetInt(fd, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }

int SetLinger(int fd, bool on, int seconds)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    linger l{};
    l.l_onoff = on ? 1 : 0;
    // A negative time is taken as 0, which with linger on makes the close reset the connection.
    l.l_linger = seconds < 0 ? 0 : seconds;
    return Done(setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l));
}

// Splits the time because tv_usec must stay below one million: 1500 ms gives 1 s and 500000 us. 0
// gives an all-zero timeval, which the socket options take as no time-out.
timeval Millis(uint32_t ms)
{
    timeval t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return t;
}

int SetTimeouts(int fd, uint32_t receiveMs, uint32_t sendMs)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    const timeval r = Millis(receiveMs), s = Millis(sendMs);
    // The two options are set one after the other: if the second fails, the receive time-out has
    // already changed.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r) != 0)
        return FailErrno();
    return Done(setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &s, sizeof s));
}

int Bind(int fd, const SocketAddress& address)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    const sockaddr_in s = ToNative(address);
    return Done(bind(fd, reinterpret_cast<const sockaddr*>(&s), sizeof s));
}

int Listen(int fd, int backlog)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    return Done(listen(fd, backlog));
}

int Accept(int fd, SocketAddress* peer)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    sockaddr_in s{};
    socklen_t length = sizeof s;
    // On Linux the new socket does not take over the listener's non-blocking mode, so a caller
    // that needs it sets it on the returned handle.
    const int client = accept4(fd, reinterpret_cast<sockaddr*>(&s), &length, SOCK_CLOEXEC);
    if (client < 0)
        return FailErrno();
    Remember(client);
    if (peer)
        FromNative(s, peer);
    return client;
}

// On a non-blocking handle a connect under way also comes back as -1, with InProgress. The caller
// then polls for SOCKET_WRITABLE and asks PendingError how it ended.
int Connect(int fd, const SocketAddress& address)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    const sockaddr_in s = ToNative(address);
    return Done(connect(fd, reinterpret_cast<const sockaddr*>(&s), sizeof s));
}

SocketError PendingError(int fd)
{
    if (!Known(fd))
        return SocketError::BadHandle;
    int code = 0;
    socklen_t length = sizeof code;
    // Reading SO_ERROR also clears it, so a second call gives None unless a new error has come up.
    // When the query itself fails, its own errno is the answer.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0)
        return FromErrno(errno);
    return FromErrno(code);
}

// Sizes above what one call can report are cut to INT_MAX bytes a call.
size_t Clamp(size_t size) { return size > static_cast<size_t>(INT_MAX) ? static_cast<size_t>(INT_MAX) : size; }

// Takes the result of a socket call as its argument, so errno is still that call's when FailErrno
// reads it.
int64_t Checked(ssize_t n) { return n < 0 ? FailErrno() : static_cast<int64_t>(n); }

int64_t Send(int fd, const void* data, size_t size)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    return Checked(send(fd, data, Clamp(size), MSG_NOSIGNAL));
}

int64_t SendNow(int fd, const void* data, size_t size)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    // MSG_DONTWAIT applies to this one call and leaves the handle's blocking mode alone. A stream
    // may take only part of the data, so the count returned can be below size.
    return Checked(send(fd, data, Clamp(size), MSG_NOSIGNAL | MSG_DONTWAIT));
}

int64_t Receive(int fd, void* data, size_t size)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    // A datagram longer than size is cut to fit, and the rest of it is lost.
    return Checked(recv(fd, data, Clamp(size), 0));
}

int64_t SendTo(int fd, const void* data, size_t size, const SocketAddress& to)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    const sockaddr_in s = ToNative(to);
    return Checked(sendto(fd, data, Clamp(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s), sizeof s));
}

int64_t ReceiveFrom(int fd, void* data, size_t size, SocketAddress* from)
{
    if (!Known(fd))
        return FailWith(SocketError::BadHandle);
    sockaddr_in s{};
    socklen_t length = sizeof s;
    const ssize_t n = recvfrom(fd, data, Clamp(size), 0, reinterpret_cast<sockaddr*>(&s), &length);
    if (n >= 0 && from)
        FromNative(s, from);
    return Checked(n);
}

int64_t Available(int fd)
{
    if (!Known(fd))
        return 0;
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return n;
}

int Poll(Host::SocketPollEntry* entries, size_t count, int timeoutMs)
{
    std::vector<pollfd> fds(count);
    for (size_t i = 0; i < count; ++i) {
        entries[i].ready = 0;
        // An unknown handle does not fail the whole call: its entry is skipped and ends with ready
        // 0, while the others are polled as usual.
        fds[i].fd = Known(entries[i].handle) ? entries[i].handle : -1; // poll skips negative entries
        fds[i].events = static_cast<short>(((entries[i].wanted & Host::SOCKET_READABLE) ? POLLIN : 0) |
                                           ((entries[i].wanted & Host::SOCKET_WRITABLE) ? POLLOUT : 0));
    }
    int n;
    do {
        // A negative time-out becomes 0, since poll itself would take it as a wait without end.
        // The loop keeps a signal from being reported as a failure.
        n = poll(fds.data(), static_cast<nfds_t>(count), timeoutMs < 0 ? 0 : timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return FailErrno();
    int ready = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t r = 0;
        // A closed or failed connection counts as readable: its read then tells what happened.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
            r |= entries[i].wanted & Host::SOCKET_READABLE;
        // Errors and hang-ups wake a waiting writer too, so a refused connect does not go
        // unnoticed. With wanted 2 and revents POLLOUT, POLLERR and POLLHUP, ready becomes 2 + 4 =
        // 6.
        if (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))
            r |= entries[i].wanted & Host::SOCKET_WRITABLE;
        // Reported whether or not the entry asked for it.
        if (fds[i].revents & (POLLERR | POLLNVAL))
            r |= Host::SOCKET_FAILED;
        entries[i].ready = r;
        // Adds one per entry, however many events it has.
        ready += r != 0;
    }
    return ready;
}

bool Name(int fd, SocketAddress* out, bool peer)
{
    if (!Known(fd)) {
        FailWith(SocketError::BadHandle);
        return false;
    }
    sockaddr_in s{};
    socklen_t length = sizeof s;
    const int r = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&s), &length)
                       : getsockname(fd, reinterpret_cast<sockaddr*>(&s), &length);
    if (r != 0 || s.sin_family != AF_INET) {
        FailErrno();
        return false;
    }
    FromNative(s, out);
    return true;
}
bool LocalAddress(int fd, SocketAddress* out) { return Name(fd, out, false); }
bool PeerAddress(int fd, SocketAddress* out) { return Name(fd, out, true); }

bool Resolve(const char* host, SocketAddress* out)
{
    if (!host) {
        FailWith(SocketError::NotFound);
        return false;
    }
    in_addr a{};
    // Dotted text is converted without a name lookup, which could block. Only the ip is written,
    // here and below; the port in out stays as the caller set it.
    if (inet_pton(AF_INET, host, &a) == 1) {
        std::memcpy(out->ip, &a.s_addr, 4);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // With the family limited to AF_INET, the first result can be read as a sockaddr_in. Each
    // lookup failure, even a passing one, is reported as NotFound.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        FailWith(SocketError::NotFound);
        return false;
    }
    const sockaddr_in* s = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // The address belongs to the result list, so it is copied before the list is freed.
    std::memcpy(out->ip, &s->sin_addr.s_addr, 4);
    freeaddrinfo(found);
    return true;
}

// The order must match the table's members: SetReuseAddress and SetBroadcast, for one, have the
// same signature and could be swapped without a compile error.
const Host::SocketBackendTable kPosix = {Create, Close, SetNonBlocking, SetNoDelay, SetLinger, SetReuseAddress,
                                         SetBroadcast, SetTimeouts, Bind, Listen, Accept, Connect, PendingError,
                                         Send, Receive, SendNow, SendTo, ReceiveFrom, Available, Poll, LocalAddress,
                                         PeerAddress, Resolve};
}

const Host::SocketBackendTable& Host::Socket_PosixBackend() { return kPosix; }
