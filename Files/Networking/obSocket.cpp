/*
 * Runs a single connection or datagram socket: connecting with its greeting exchange, sending with
 * a queue for what the system will not take yet, and cutting streams into frames; address and
 * error helpers are here too. Incoming stream bytes pass ReadHeader and ReadStream to Deliver,
 * which calls the server's OnClientData or goes straight to DispatchData, where the frame header
 * is stripped and the data event posted. SendWhole queues what does not go out, so FlushWaiting
 * has to be called until the queue is empty. expectedSize and receivedSize carry a half-read frame
 * from one call to the next.
 */
#include "Files/Networking/obSocket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Option/Option_CommandLine.h"

// 17 characters and the terminating zero. The zero is sent and compared as well, since both ends
// use sizeof.
const char kNetworkGreeting[18] = "VL:Tessel-Connect";
// No terminator, so 6 bytes go out. A client in Connect gets 6 where it needs 18 and gives up.
const char kNetworkRefusal[6] = {'V', 'L', ':', 'B', 'Y', 'E'};

namespace {

uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Whole milliseconds, rounded down: 2999 microseconds give 2. A start time not before now gives 0,
// where the unsigned subtraction would wrap to a huge value.
uint64_t ElapsedMs(uint64_t since)
{
    const uint64_t now = Timing_GetMicroseconds();
    return now > since ? (now - since) / 1000 : 0;
}

// The client's 16-byte answer and the server's 12-byte one.
void ClientAnswer(uint8_t out[16])
{
    WriteWord(out, kNetworkClientAnswer[0]);
    WriteWord(out + 4, kNetworkClientAnswer[1]);
    WriteWord(out + 8, 16);
    WriteWord(out + 12, 0);
}

// Reads 12 bytes, so the caller makes sure that many arrived.
bool IsServerAnswer(const uint8_t* p)
{
    return ReadWord(p) == kNetworkServerAnswer[0] && ReadWord(p + 4) == kNetworkServerAnswer[1] && ReadWord(p + 8) == 12;
}

// The buffer grows to hold need bytes: doubling, within kNetworkMaxFrame.
void Reserve(std::vector<uint8_t>& buffer, size_t need)
{
    // Changes the size and not just the capacity, because callers write through data(). Bytes
    // already there are kept and the buffer never shrinks: 5000 needed takes 4096 to 8192, and 12
    // needed takes an empty buffer to 64.
    if (buffer.size() >= need)
        return;
    size_t size = std::max<size_t>(buffer.size(), 64);
    while (size < need)
        size *= 2;
    buffer.resize(size);
}

} // namespace

// --- addresses and errors -----------------------------------------------------------------

bool Network_ResolveAddress(const char* text, Host::SocketAddress* out)
{
    if (!text)
        return false;
    // Answered without a name lookup, and as the IPv4 loopback address.
    if (std::strcmp(text, "localhost") == 0)
        text = "127.0.0.1";
    return HostSocket_Resolve(text, out);
}

Host::SocketAddress Network_Loopback(int port)
{
    Host::SocketAddress a;
    a.ip[0] = 127;
    a.ip[3] = 1;
    a.port = uint16_t(port);
    return a;
}

// An empty datagram has 0 bytes available but still makes the socket readable. Without the poll it
// would stay at the head of the queue unseen.
bool Network_DatagramWaiting(int handle)
{
    if (HostSocket_Available(handle) > 0)
        return true;
    Host::SocketPollEntry entry;
    entry.handle = handle;
    entry.wanted = Host::SOCKET_READABLE;
    return HostSocket_Poll(&entry, 1, 0) == 1 && (entry.ready & Host::SOCKET_READABLE) != 0;
}

void Network_FormatAddress(const Host::SocketAddress& a, char* text, size_t size)
{
    std::snprintf(text, std::min<size_t>(size, 16), "%d.%d.%d.%d", a.ip[0], a.ip[1], a.ip[2], a.ip[3]);
}

namespace {
// Maps a host error to the Winsock number reported on each platform. A null text means that
// Network_PrintSocketError stays silent for it.
struct ErrorRow {
    Host::SocketError error;
    int32_t code;
    const char* text;
};
const ErrorRow kErrors[] = {
    {Host::SocketError::Interrupted, 10004, "Error (WSAEINTR): interrupted system call\n"},
    {Host::SocketError::BadHandle, 10009, "Error (WSAEBADF): bad file number\n"},
    {Host::SocketError::Access, 10013, "Error (WSAEACCES): permission denied\n"},
    {Host::SocketError::Fault, 10014, "Error (WSAEFAULT): bad address\n"},
    {Host::SocketError::Invalid, 10022, "Error (WSAEINVAL): invalid argument\n"},
    {Host::SocketError::TooManyFiles, 10024, "Error (WSAEMFILE): too many open files\n"},
    {Host::SocketError::WouldBlock, 10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {Host::SocketError::InProgress, 10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {Host::SocketError::Already, 10037, "Error (WSAEALREADY): operation already in progress\n"},
    {Host::SocketError::NotSocket, 10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {Host::SocketError::DestinationRequired, 10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {Host::SocketError::WrongProtocol, 10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {Host::SocketError::ProtocolNotSupported, 10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {Host::SocketError::NotSupported, 10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {Host::SocketError::AddressInUse, 10048, nullptr},
    {Host::SocketError::Unreachable, 10051, nullptr},
    {Host::SocketError::Reset, 10054, nullptr},
    {Host::SocketError::NotConnected, 10057, nullptr},
    {Host::SocketError::TimedOut, 10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {Host::SocketError::Refused, 10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {Host::SocketError::NotAvailable, 10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
    {Host::SocketError::NotFound, 11001, nullptr},
};
const ErrorRow* FindError(Host::SocketError error)
{
    for (const ErrorRow& row : kErrors)
        if (row.error == error)
            return &row;
    return nullptr;
}
} // namespace

// 0 means no error, and 10000 stands for an error without a row in the table.
int32_t Network_SocketErrorCode()
{
    const Host::SocketError error = HostSocket_LastError();
    if (error == Host::SocketError::None)
        return 0;
    const ErrorRow* row = FindError(error);
    return row ? row->code : 10000;
}

void Network_PrintSocketError()
{
    const ErrorRow* row = FindError(HostSocket_LastError());
    if (row && row->text)
        dbg_csol->Output("%s", row->text);
}

void Network_HexDump(tagIConsole* console, const uint8_t* data, size_t length)
{
    for (size_t row = 0; row < length; row += 16) {
        // 128 bytes. A full row needs 12 for the offset, 48 for the hex, 1 for the tab, 48 for the
        // characters and the terminator, 110 in all.
        char line[16 * 3 + 16 * 3 + 32];
        int n = std::snprintf(line, sizeof line, "%08x :: ", unsigned(row));
        // The last row may be short: 20 bytes give rows at 0 and 10 (hex), the second with 4
        // bytes. A length of 0 prints nothing.
        const size_t end = std::min(length, row + 16);
        for (size_t i = row; i < end; ++i)
            n += std::snprintf(line + n, sizeof line - size_t(n), " %02x", data[i]);
        n += std::snprintf(line + n, sizeof line - size_t(n), "\t");
        for (size_t i = row; i < end; ++i) {
            const unsigned char c = data[i];
            const bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            n += std::snprintf(line + n, sizeof line - size_t(n), " %c", shown ? c : '.');
        }
        console->Output("%s\n", line);
    }
}

// --- obSocket -------------------------------------------------------------------------------

obSocket::obSocket(int32_t socketType) : type(socketType) {}

obSocket::obSocket(int acceptedHandle, int32_t socketType) : handle(acceptedHandle), type(socketType)
{
    receive.assign(4096, 0);
}

obSocket::~obSocket() { Destroy(); }

// Keeps a handle that is already open, so it can be called repeatedly. Only NETWORK_UDP gets a
// datagram socket.
bool obSocket::MakeHandle()
{
    if (handle >= 0)
        return true;
    handle = HostSocket_Create(type == NETWORK_UDP ? Host::SocketKind::Datagram : Host::SocketKind::Stream);
    return handle >= 0;
}

void obSocket::AllocReceiveBuffer(size_t size) { receive.assign(size, 0); }

// Opens the connection without the greeting exchange. With nonBlockingConnect set, 0 only means
// that the attempt has begun, and UpdateConnect reports the outcome; otherwise it waits up to
// connectTimeoutMs. Once connecting has failed, the handle is closed and set to -1, so the next
// call creates a fresh one.
int obSocket::ConnectRaw(const char* host, int connectPort)
{
    Host::SocketAddress address;
    if (!Network_ResolveAddress(host, &address))
        return -1;
    address.port = uint16_t(connectPort);
    Network_FormatAddress(address, ipText, sizeof ipText);
    port = connectPort;
    // A new connection: nothing of an earlier one waits to go out, and its
    // frames are read again.
    ForgetWaiting();
    refused = false;
    if (handle < 0)
        handle = HostSocket_Create(Host::SocketKind::Stream);
    if (handle < 0) {
        Network_PrintSocketError();
        return -1;
    }
    HostSocket_SetNoDelay(handle, true);
    if (HostSocket_SetNonBlocking(handle, true) != 0)
        dbg_csol->Output("ioctlsocket failed with error: %ld\n", long(Network_SocketErrorCode()));
    // A non-blocking connect normally ends with in progress or would block; only other errors are
    // failures.
    if (HostSocket_Connect(handle, address) != 0 && HostSocket_LastError() != Host::SocketError::InProgress &&
        HostSocket_LastError() != Host::SocketError::WouldBlock) {
        dbg_csol->Output("Error (0x%08x): Could not connect socket\n", unsigned(Network_SocketErrorCode()));
        Network_PrintSocketError();
        HostSocket_Close(handle);
        handle = -1;
        return -1;
    }
    if (g_NetworkConfig.nonBlockingConnect) {
        connecting = true;
        connectStart = Timing_GetMicroseconds();
        return 0;
    }
    Host::SocketPollEntry entry;
    entry.handle = handle;
    entry.wanted = Host::SOCKET_READABLE | Host::SOCKET_WRITABLE;
    if (HostSocket_Poll(&entry, 1, g_NetworkConfig.connectTimeoutMs) != 1) {
        dbg_csol->Output("Socket timeout connecting\n");
        HostSocket_Close(handle);
        handle = -1;
        return -1;
    }
    // A connect that ended with an error (refused, unreachable) is a failure.
    const Host::SocketError pending = HostSocket_PendingError(handle);
    if (pending != Host::SocketError::None) {
        dbg_csol->Output("Socket connect failed\n");
        HostSocket_Close(handle);
        handle = -1;
        return -1;
    }
    // The waiting variant goes back to blocking mode; a connect finished by UpdateConnect stays
    // non-blocking.
    HostSocket_SetNonBlocking(handle, false);
    return 0;
}

// Returns what has arrived as soon as there is something, at most want bytes, so the result can be
// less than want. 0 means the time ran out, the peer closed or the read failed.
size_t obSocket::WaitForBytes(int ms, size_t want)
{
    Reserve(receive, want);
    const uint64_t start = Timing_GetMicroseconds();
    for (;;) {
        if (HostSocket_Available(handle) > 0) {
            const int64_t n = HostSocket_Receive(handle, receive.data(), want);
            return n > 0 ? size_t(n) : 0;
        }
        if (ElapsedMs(start) >= uint64_t(ms))
            return 0;
        // The server being connected to may live in this same program. Without polling it here it
        // could never accept or answer, and the wait would run out.
        Network_PollServers();
        Host::SocketPollEntry entry;
        entry.handle = handle;
        entry.wanted = Host::SOCKET_READABLE;
        HostSocket_Poll(&entry, 1, 1);
        if (entry.ready && HostSocket_Available(handle) == 0 && !Network_IsRetired(this)) {
            // Readable with nothing to read: the peer closed.
            if (entry.ready & Host::SOCKET_FAILED)
                return 0;
            char probe;
            // A read of 0 bytes takes nothing from the stream. Available is asked again because
            // data may have come in since the poll.
            if (HostSocket_Receive(handle, &probe, 0) == 0 && HostSocket_Available(handle) == 0)
                return 0;
        }
    }
}

// Connects and carries out the exchange: 18-byte greeting in, 16-byte answer out, 12-byte answer
// in. Any mismatch or timeout closes the handle and gives -1. With nonBlockingConnect, the
// exchange is left to UpdateConnect.
int obSocket::Connect(const char* host, int connectPort)
{
    const int r = ConnectRaw(host, connectPort);
    if (r != 0)
        return r;
    framed = true;
    if (g_NetworkConfig.nonBlockingConnect) {
        handshakeWanted = true;
        return 0;
    }
    // More than the greeting before the answer is not this protocol: read one
    // byte past it so that extra bytes show.
    const size_t got = WaitForBytes(5000, sizeof kNetworkGreeting + 1);
    if (got == sizeof kNetworkGreeting && std::memcmp(receive.data(), kNetworkGreeting, sizeof kNetworkGreeting) == 0) {
        uint8_t answer[16];
        ClientAnswer(answer);
        if (HostSocket_Send(handle, answer, sizeof answer) == int64_t(sizeof answer) && WaitForBytes(5000, 12) == 12 &&
            IsServerAnswer(receive.data())) {
            dbg_csol->Output("Socket Connected.\n");
            return 0;
        }
    }
    HostSocket_Close(handle);
    handle = -1;
    return -1;
}

// Advances a non-blocking connect without waiting: first until the socket is writable, then, if a
// handshake is wanted, one HandshakeStep per call. Flags and handle are settled before the result
// is posted, so whoever handles the event finds the attempt finished.
void obSocket::UpdateConnect()
{
    if (connecting) {
        Host::SocketPollEntry entry;
        entry.handle = handle;
        entry.wanted = Host::SOCKET_WRITABLE;
        const bool ready = HostSocket_Poll(&entry, 1, 0) == 1;
        if (ready && HostSocket_PendingError(handle) == Host::SocketError::None) {
            connecting = false;
            connectStart = 0;
            if (handshakeWanted) {
                // The handshake begins with the next call, and success is not reported until it is
                // through.
                handshakeState = 0;
                handshaking = true;
            } else {
                Network_PostNonBlockingConnectEvent(id, true, ipText, port);
            }
        } else if (ready || ElapsedMs(connectStart) > uint64_t(g_NetworkConfig.connectTimeoutMs)) {
            // Ready with an error: the connect failed (refused, unreachable).
            connecting = false;
            HostSocket_Close(handle);
            handle = -1;
            Network_PostNonBlockingConnectEvent(id, false, ipText, port);
        }
        return;
    }
    if (!handshaking)
        return;
    switch (HandshakeStep()) {
    case 2:
        handshaking = false;
        Network_PostNonBlockingConnectEvent(id, true, ipText, port);
        break;
    case 0:
        HostSocket_Close(handle);
        handle = -1;
        handshaking = false;
        Network_PostNonBlockingConnectEvent(id, false, ipText, port);
        break;
    default:
        break;
    }
}

// Returns 0 for failed, 1 for not finished and 2 for done. The states run 0 (start the clock), 1
// (await the greeting), 3 (await the server's answer). Bytes are counted with Available and left
// in the socket until the expected number is there.
int obSocket::HandshakeStep()
{
    const uint64_t timeout = uint64_t(g_NetworkConfig.connectTimeoutMs);
    switch (handshakeState) {
    case 0:
        handshakeStart = Timing_GetMicroseconds();
        dbg_csol->Output("handshake start %lld\n", (long long)handshakeStart);
        handshakeState = 1;
        return 1;
    case 1: {
        const int64_t available = HostSocket_Available(handle);
        dbg_csol->Output("handshake wait1 peek %d\n", int(available));
        const bool expired = ElapsedMs(handshakeStart) > timeout;
        if (expired && available == 0) {
            dbg_csol->Output("handshake wait1 time_expired %lld %lld\n", (long long)handshakeStart,
                             (long long)Timing_GetMicroseconds());
            return 0;
        }
        // Until the time is up, a partial greeting is waited for. Afterwards 10 bytes fail the
        // exact size test below, while a full 18 are still accepted. More than 18 fail at once.
        if (!expired && available < int64_t(sizeof kNetworkGreeting)) {
            dbg_csol->Output("handshake wait1 %d < %d\n", int(available), int(sizeof kNetworkGreeting));
            return 1;
        }
        if (available != int64_t(sizeof kNetworkGreeting))
            return 0;
        Reserve(receive, sizeof kNetworkGreeting);
        const int64_t n = HostSocket_Receive(handle, receive.data(), sizeof kNetworkGreeting);
        dbg_csol->Output("handshake wait1 read %d\n", int(n));
        if (n != int64_t(sizeof kNetworkGreeting) ||
            std::memcmp(receive.data(), kNetworkGreeting, sizeof kNetworkGreeting) != 0)
            return 0;
        uint8_t answer[16];
        ClientAnswer(answer);
        if (HostSocket_Send(handle, answer, sizeof answer) != int64_t(sizeof answer))
            return 0;
        // The clock starts anew, so the server's answer gets a full timeout of its own.
        handshakeStart = Timing_GetMicroseconds();
        handshakeState = 3;
        return 1;
    }
    case 3: {
        const int64_t available = HostSocket_Available(handle);
        dbg_csol->Output("handshake wait2 peek %d\n", int(available));
        if (ElapsedMs(handshakeStart) > timeout && available == 0)
            return 0;
        if (available != 12)
            return 1;
        Reserve(receive, 12);
        if (HostSocket_Receive(handle, receive.data(), 12) == 12 && IsServerAnswer(receive.data())) {
            dbg_csol->Output("Socket Connected.\n");
            return 2;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Puts a header of three words before the data: magic, header size and payload length. The result
// counts the header too, so 5 bytes give 17. The size limit matches the one in ReadHeader, where a
// larger frame would be refused.
int64_t obSocket::SendPacket(const void* data, size_t length)
{
    if (length > kNetworkMaxFrame - kNetworkFrameHeaderSize)
        return -1;
    if (g_Options.networkDebug) {
        dbg_csol->Output("WRI : ");
        Network_HexDump(dbg_csol, static_cast<const uint8_t*>(data), length);
    }
    send.resize(std::max(send.size(), length + kNetworkFrameHeaderSize));
    WriteWord(send.data(), kNetworkFrameMagic);
    WriteWord(send.data() + 4, kNetworkFrameHeaderSize);
    WriteWord(send.data() + 8, uint32_t(length));
    // With no data the pointer may be null, which memcpy must not be given even for 0 bytes.
    if (length)
        std::memcpy(send.data() + kNetworkFrameHeaderSize, data, length);
    return SendRaw(send.data(), length + kNetworkFrameHeaderSize);
}

int64_t obSocket::SendRaw(const void* data, size_t length)
{
    // A datagram is sent as a unit, so there is no remainder to queue.
    if (type == NETWORK_UDP)
        return HostSocket_Send(handle, data, length);
    return SendWhole(data, length);
}

// Returns the full length or -1, never a partial count. The full length means sent or queued;
// queued bytes are copied, so the caller may reuse its buffer at once.
int64_t obSocket::SendWhole(const void* data, size_t length)
{
    if (handle < 0 || sendDropped)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (HasWaiting()) {
        // Behind what waits, so the stream keeps its order.
        const size_t pending = waiting.size() - waitingSent;
        // Tested before the new bytes are added, so the queue can pass the limit by one message.
        if (pending >= kNetworkMaxWaiting) {
            dbg_csol->Output("Network: %s has not read %llu bytes sent to it, connection dropped\n", ipText,
                             (unsigned long long)pending);
            sendDropped = true;
            return -1;
        }
        // What went out is dropped from the front once it is the larger part.
        if (waitingSent > pending) {
            waiting.erase(waiting.begin(), waiting.begin() + ptrdiff_t(waitingSent));
            waitingSent = 0;
        }
        waiting.insert(waiting.end(), bytes, bytes + length);
        return FlushWaiting() ? int64_t(length) : -1;
    }
    size_t sent = 0;
    while (sent < length) {
        const int64_t n = HostSocket_SendNow(handle, bytes + sent, length - sent);
        if (n < 0 && HostSocket_LastError() != Host::SocketError::WouldBlock) {
            // A message cut part-way has broken the stream: the connection goes.
            sendDropped = sent > 0;
            return -1;
        }
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    if (sent < length) {
        // Of 1000 bytes with 600 taken, the last 400 are kept, and the stall clock starts now.
        waiting.assign(bytes + sent, bytes + length);
        waitingSent = 0;
        waitingSince = Timing_GetMicroseconds();
    }
    return int64_t(length);
}

// False means the connection is to be given up; true means the queue is empty or the peer still
// has time. It only sets sendDropped and does not close the handle, which is left to the caller.
bool obSocket::FlushWaiting()
{
    if (sendDropped)
        return false;
    while (HasWaiting()) {
        const int64_t n = HostSocket_SendNow(handle, waiting.data() + waitingSent, waiting.size() - waitingSent);
        if (n < 0 && HostSocket_LastError() != Host::SocketError::WouldBlock) {
            sendDropped = true;
            return false;
        }
        if (n <= 0)
            break;
        waitingSent += size_t(n);
        // Each bit of progress restarts the stall clock, so a slow peer that keeps reading is not
        // dropped, however long the queue takes.
        waitingSince = Timing_GetMicroseconds();
    }
    if (!HasWaiting()) {
        ForgetWaiting();
        return true;
    }
    if (ElapsedMs(waitingSince) > kNetworkSendStallMs) {
        dbg_csol->Output("Network: %s took none of %llu waiting bytes for %llu seconds, connection dropped\n", ipText,
                         (unsigned long long)(waiting.size() - waitingSent),
                         (unsigned long long)(kNetworkSendStallMs / 1000));
        sendDropped = true;
        return false;
    }
    return true;
}

// Returns the bytes sent with the header, so 5 bytes give 17 framed and 5 unframed. Errors are -1
// for too long, or the -2 and -3 of SendTo.
int64_t obSocket::SendPacketTo(const char* host, int toPort, const void* data, size_t length, bool framed)
{
    if (length > kNetworkMaxFrame - kNetworkFrameHeaderSize)
        return -1;
    const size_t header = framed ? kNetworkFrameHeaderSize : 0;
    send.resize(std::max(send.size(), length + header));
    if (framed) {
        WriteWord(send.data(), kNetworkFrameMagic);
        WriteWord(send.data() + 4, kNetworkFrameHeaderSize);
        WriteWord(send.data() + 8, uint32_t(length));
    }
    if (length)
        std::memcpy(send.data() + header, data, length);
    const int r = SendTo(host, toPort, send.data(), length + header);
    return r == 0 ? int64_t(length + header) : r;
}

// 0 when all went, -2 when the address does not resolve or the send fails, -3 when fewer bytes
// went out than asked.
int obSocket::SendTo(const char* host, int toPort, const void* data, size_t length)
{
    Host::SocketAddress address;
    if (!Network_ResolveAddress(host, &address))
        return -2;
    address.port = uint16_t(toPort);
    const int64_t n = HostSocket_SendTo(handle, data, length, address);
    if (n < 0)
        return -2;
    return size_t(n) == length ? 0 : -3;
}

int obSocket::SendBroadcast(int toPort, const void* data, size_t length)
{
    // Broadcasts use a datagram socket of their own, made on first use and kept until Destroy. If
    // the option cannot be set, the socket is closed again so that the next call starts over.
    if (broadcastHandle < 0) {
        broadcastHandle = HostSocket_Create(Host::SocketKind::Datagram);
        if (broadcastHandle < 0)
            return -1;
        if (HostSocket_SetBroadcast(broadcastHandle, true) != 0) {
            HostSocket_Close(broadcastHandle);
            broadcastHandle = -1;
            return -1;
        }
    }
    Host::SocketAddress address;
    std::memset(address.ip, 255, 4);
    address.port = uint16_t(toPort);
    const int64_t n = HostSocket_SendTo(broadcastHandle, data, length, address);
    if (n < 0)
        return -2;
    return size_t(n) == length ? 0 : -3;
}

void obSocket::Refuse(uint64_t size, bool byServer)
{
    dbg_csol->Output("Network: a frame of %llu bytes from %s refused, connection closed\n", (unsigned long long)size,
                     ipText);
    // Stops ReadStream. For a server's client the handle stays open here: ReadStream then returns
    // false, and the server disconnects it with the usual bookkeeping.
    refused = true;
    expectedSize = 0;
    receivedSize = 0;
    if (!byServer)
        Close();
}

void obSocket::Deliver(obServer* server, size_t size)
{
    if (server)
        server->OnClientData(this, receive.data(), size);
    else
        DispatchData(size, receive.data());
}

// Reads the header of the next frame. On a framed connection a header that
// came in parts waits for its rest; on others fewer than 12 bytes are data.
obSocket::HeaderRead obSocket::ReadHeader(bool byServer)
{
    if (HostSocket_Available(handle) <= 0)
        return HeaderRead::Nothing;
    Reserve(receive, kNetworkFrameHeaderSize);
    // Appends to what an earlier call left: after 5 bytes of a header, 7 more are asked for.
    const int64_t n = HostSocket_Receive(handle, receive.data() + receivedSize, kNetworkFrameHeaderSize - receivedSize);
    if (n <= 0)
        return HeaderRead::Nothing;
    receivedSize += size_t(n);
    if (receivedSize < kNetworkFrameHeaderSize) {
        if (framed)
            return HeaderRead::Partial;
        expectedSize = -1;
        return HeaderRead::Done;
    }
    // expectedSize is 0 before a header, the whole frame's size once known, and -1 for data
    // without a frame. Such data, like the client's handshake answer, keeps its first 12 bytes in
    // the buffer as payload.
    expectedSize = -1;
    const uint32_t magic = ReadWord(receive.data()), second = ReadWord(receive.data() + 4);
    uint64_t total = 0;
    if (magic == kNetworkFrameMagic && second == kNetworkFrameHeaderSize)
        total = uint64_t(ReadWord(receive.data() + 8)) + kNetworkFrameHeaderSize;
    else if (magic == kDebugPacketMagic && second == kDebugPacketHeaderWord)
        total = ReadWord(receive.data() + 8);
    else
        return HeaderRead::Done;
    if (total < kNetworkFrameHeaderSize || total > kNetworkMaxFrame) {
        Refuse(total, byServer);
        return HeaderRead::Nothing;
    }
    expectedSize = int64_t(total);
    return HeaderRead::Done;
}

// Reads and delivers what has arrived, and returns whether anything came. ReadClients calls it on
// a ready socket, so false there means that the peer closed or its frame was refused.
bool obSocket::ReadStream(obServer* server)
{
    bool any = false;
    // Frames that arrived together are delivered one by one, at most this many a
    // call, so that one peer cannot hold the poll; the rest waits for the next.
    for (int frames = 0; frames < 64 && handle >= 0 && !refused; ++frames) {
        // A nonzero value means that a frame was left unfinished by an earlier call and is carried
        // on without a new header.
        if (expectedSize == 0) {
            const HeaderRead read = ReadHeader(server != nullptr);
            if (read == HeaderRead::Nothing)
                return any && !refused;
            any = true;
            if (read == HeaderRead::Partial)
                return true;
        }
        bool complete = false;
        for (;;) {
            // Hides the member of the same name: here it says that the size is known, not that the
            // connection uses frames. The size test precedes Available so that a frame with an
            // empty payload completes at once.
            const bool framed = expectedSize > 0;
            if (framed && receivedSize == size_t(expectedSize)) {
                complete = true;
                break;
            }
            const int64_t available = HostSocket_Available(handle);
            if (available <= 0)
                break;
            // Room grows with what has arrived, never with what a header claims.
            size_t want = framed ? size_t(expectedSize) - receivedSize : receive.size() - receivedSize;
            if (!framed && want == 0) {
                if (receivedSize >= kNetworkMaxFrame)
                    break;
                // Data without a known size is gathered until the socket is empty or
                // kNetworkMaxFrame is reached, with the buffer doubling when full.
                Reserve(receive, receive.size() * 2);
                continue;
            }
            // If a header claims a million bytes and 100 have arrived, the buffer need only hold
            // 112.
            want = std::min(want, size_t(available));
            Reserve(receive, receivedSize + want);
            const int64_t n = HostSocket_Receive(handle, receive.data() + receivedSize, want);
            if (n <= 0)
                break;
            any = true;
            receivedSize += size_t(n);
        }
        // Data without a frame has no end to wait for, so whatever has come is delivered.
        if (!complete && !(expectedSize < 1 && receivedSize > 0))
            return any; // a frame still arriving: kept for the next call
        const size_t size = receivedSize;
        // Reset before delivery, because a handler may close or reconnect this socket, and the
        // next read must start at a header.
        expectedSize = 0;
        receivedSize = 0;
        Deliver(server, size);
        if (!complete || Network_IsRetired(this))
            return true;
    }
    return any;
}

// Drains the socket, with a data event for each datagram delivered. Handle and retirement are
// tested every time round, as a handler may close the socket. ipText and port take the sender's
// address, which the event reports.
void obSocket::ReadDatagrams()
{
    while (handle >= 0 && !Network_IsRetired(this) && Network_DatagramWaiting(handle)) {
        const int64_t available = HostSocket_Available(handle);
        if (size_t(available) > receive.size())
            receive.resize(std::min(size_t(available) + 32768, kNetworkMaxFrame + 32768));
        Host::SocketAddress from;
        const int64_t n = HostSocket_ReceiveFrom(handle, receive.data(), receive.size(), &from);
        if (n < 0)
            break;
        Network_FormatAddress(from, ipText, sizeof ipText);
        port = from.port;
        const uint8_t* payload = receive.data();
        size_t size = size_t(n);
        if (reliable) {
            payload = Rely_Receive(id, receive.data(), size, ipText, port, &size);
            // Null means nothing to deliver, as for an acknowledgement, a duplicate or a damaged
            // packet; the loop goes on to the next datagram.
            if (!payload)
                continue;
        }
        DispatchData(size, payload);
    }
}

void obSocket::DispatchData(size_t size, const uint8_t* data)
{
    if (g_Options.networkDebug) {
        dbg_csol->Output("RCV : ");
        Network_HexDump(dbg_csol, data, size);
    }
    // The event gets a copy, so its payload does not lie in the receive buffer, which a later read
    // overwrites or moves. The copy buffer only grows.
    copy.resize(std::max(copy.size(), size));
    if (size)
        std::memcpy(copy.data(), data, size);
    const uint8_t* payload = copy.data();
    if (size >= kNetworkFrameHeaderSize && ReadWord(payload) == kNetworkFrameMagic &&
        ReadWord(payload + 4) == kNetworkFrameHeaderSize) {
        // The header's length, within the bytes that came.
        const size_t length = std::min<size_t>(ReadWord(payload + 8), size - kNetworkFrameHeaderSize);
        payload += kNetworkFrameHeaderSize;
        size = length;
    }
    Network_PostDataEvent(id, payload, size, ipText, port);
}

int obSocket::SetTimeouts(uint32_t receiveMs, uint32_t sendMs)
{
    // Stored whatever the call below returns; obServer::Start passes the stored values back in to
    // apply them to its new handle.
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    return HostSocket_SetTimeouts(handle, receiveMs, sendMs);
}

int obSocket::SetLingerReset()
{
    // Linger on with zero seconds: closing then resets the connection and discards unsent data.
    const int r = HostSocket_SetLinger(handle, true, 0);
    if (r != 0)
        dbg_csol->Output("Error (0x%08x): Could not set socket option\n", unsigned(Network_SocketErrorCode()));
    return r;
}

void obSocket::ForgetWaiting()
{
    // Swapping with an empty vector gives the memory back, which clear() would not. Sending is
    // allowed again afterwards, so this belongs where a connection ends, starts or has nothing
    // left to send.
    std::vector<uint8_t>().swap(waiting);
    waitingSent = 0;
    sendDropped = false;
}

// Unsent bytes are discarded, not flushed. A socket that is not open gives -1, so a repeated call
// does no harm.
int obSocket::Close()
{
    ForgetWaiting();
    if (handle < 0)
        return -1;
    const int r = HostSocket_Close(handle);
    // Cleared even if closing failed, since the system may give the same number to another socket.
    handle = -1;
    return r;
}

// Frees the packet buffer, which the socket owns, and closes both handles. Pointers and handles
// are reset, so the destructor can run it again after an explicit call.
void obSocket::Destroy()
{
    receive.clear();
    receive.shrink_to_fit();
    copy.clear();
    copy.shrink_to_fit();
    delete packetBuffer;
    packetBuffer = nullptr;
    Close();
    if (broadcastHandle >= 0)
        HostSocket_Close(broadcastHandle);
    broadcastHandle = -1;
}

void obSocket::ReadPeerAddress()
{
    Host::SocketAddress peer;
    // When the peer cannot be read, the address fields keep their earlier values.
    if (HostSocket_PeerAddress(handle, &peer)) {
        peerAddress = peer;
        Network_FormatAddress(peer, ipText, sizeof ipText);
        otherPort = peer.port;
    }
}
