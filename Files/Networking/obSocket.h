#pragma once
// Sockets and servers of the network built-ins and of the debugger link, over
// the host's socket service (Host/Socket).
//
// Framed connections exchange messages of a 12-byte header (magic 0xDEADC0DE,
// 12, payload length; little-endian words) and the payload. A framed connect
// runs a handshake: the server greets with "VL:Tessel-Connect" and its zero
// byte, the client answers with two fixed words, 16 and 0, the server answers
// with two fixed words and 12; a server with no room sends "VL:BYE". The stream
// reader also cuts debugger packets (0xBE11C0DE, 44, total size) out of a stream.
//
// Peers are not trusted: a frame whose length is below its header or above
// kNetworkMaxFrame is refused and the connection closed (a server's client
// then leaves with a disconnect event); buffers grow only as bytes arrive.
//
// Stream sends (framed messages, raw sends, the handshake's answer, debugger
// replies) never wait: what the socket does not take at once waits, in order,
// and goes out on the following polls, so a message larger than the socket's
// buffer arrives whole and the framing holds. A peer that stops reading is
// dropped: a send while kNetworkMaxWaiting bytes already wait is refused, and
// waiting bytes of which none is taken for kNetworkSendStallMs end the
// connection (a server's client then leaves as when its peer closes).
// Main thread only (the debugger's server also from the dialog thread while
// the main thread waits in a modal dialog).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Host/Socket/HostSocket.h"

class Buffer_Standard;
class obServer;

constexpr uint32_t kNetworkFrameMagic = 0xDEADC0DEu;
constexpr uint32_t kNetworkFrameHeaderSize = 12;
constexpr uint32_t kDebugPacketMagic = 0xBE11C0DEu;
constexpr uint32_t kDebugPacketHeaderWord = 44;
// The largest frame or debugger packet a peer may send, header included.
constexpr size_t kNetworkMaxFrame = 64u << 20;
// What may wait to go out on one stream before a further send drops it, and
// how long waiting bytes may go untaken.
constexpr size_t kNetworkMaxWaiting = 64u << 20;
constexpr uint64_t kNetworkSendStallMs = 10000;
// The handshake's fixed words (docs/ARCHITECTURE.md, "Networking").
constexpr uint32_t kNetworkClientAnswer[2] = {0x564C5443u, 0x6C69656Eu}; // "VLTC", "lien"
constexpr uint32_t kNetworkServerAnswer[2] = {0x564C5453u, 0x65727665u}; // "VLTS", "erve"
extern const char kNetworkGreeting[18]; // "VL:Tessel-Connect" and its zero
extern const char kNetworkRefusal[6];   // "VL:BYE"
// Socket types: 0 TCP, 1 UDP, 2 Bluetooth (never made), 3 a stream whose
// handle is made when it connects, 4 a stream handle read as datagrams.
enum : int32_t { NETWORK_TCP = 0, NETWORK_UDP = 1, NETWORK_BLUETOOTH = 2, NETWORK_TCP_LATE = 3, NETWORK_TCP_DATAGRAM = 4 };
// Connection states of a server's client.
enum : int32_t { CLIENT_NONE = 0, CLIENT_GREETED = 1, CLIENT_CONNECTED = 2, CLIENT_CLOSED = 3 };

struct NetworkFrameHeader {
    uint32_t magic;
    uint32_t headerSize;
    uint32_t payloadLength;
};

class obSocket {
public:
    explicit obSocket(int32_t type);
    // A client accepted by a server: its handle, the server's type, a 4096-byte receive buffer.
    obSocket(int acceptedHandle, int32_t type);
    ~obSocket();
    obSocket(const obSocket&) = delete;
    obSocket& operator=(const obSocket&) = delete;

    // Makes the socket's handle for its type when it has none; false when that fails.
    bool MakeHandle();
    void AllocReceiveBuffer(size_t size);
    // 0, or -1 on a failure (printed).
    int ConnectRaw(const char* host, int port);
    // 0 connected (or started in non-blocking mode), else non-zero.
    int Connect(const char* host, int port);
    void UpdateConnect();
    // 0 failed, 1 waiting, 2 connected.
    int HandshakeStep();
    // One framed message (a datagram on a UDP socket, else a stream send);
    // length + 12, or what the send gave.
    int64_t SendPacket(const void* data, size_t length);
    // The bytes as they are (one datagram on a UDP socket, else a stream send).
    int64_t SendRaw(const void* data, size_t length);
    // A stream send of the bytes whole and in order, never waiting: what the
    // socket does not take now waits for the following polls. The length, or
    // -1 when the send failed (nothing of it kept) or the peer has stopped
    // reading (the connection is then dropped by the next poll).
    int64_t SendWhole(const void* data, size_t length);
    // Sends what waits, without waiting; false when the connection must be
    // dropped (a failed send, a peer that stopped reading).
    bool FlushWaiting();
    bool HasWaiting() const { return waitingSent < waiting.size(); }
    int64_t SendPacketTo(const char* host, int port, const void* data, size_t length, bool framed);
    // 0 all sent, -2 failed, -3 short.
    int SendTo(const char* host, int port, const void* data, size_t length);
    int SendBroadcast(int port, const void* data, size_t length);
    // Reads and delivers; false when nothing was read (a readable stream then has closed).
    bool ReadStream(obServer* server);
    void ReadDatagrams();
    void DispatchData(size_t size, const uint8_t* data);
    int SetTimeouts(uint32_t receiveMs, uint32_t sendMs);
    int SetLingerReset();
    int Close();
    void Destroy();
    // Fills ipText and otherPort from the connected peer.
    void ReadPeerAddress();
    // Waits up to ms for up to want bytes into the receive buffer, polling the
    // game's servers meanwhile; the bytes read.
    size_t WaitForBytes(int ms, size_t want);

    int handle = -1;
    int broadcastHandle = -1;
    int32_t type = 0;
    Host::SocketAddress peerAddress;
    int32_t state = CLIENT_NONE;
    bool isDebugger = false;
    bool connecting = false;
    bool handshakeWanted = false;
    bool handshaking = false;
    bool reliable = false;
    // A peer's frame was refused: the connection is closed (a server's
    // client by its server) and nothing more is read from it.
    bool refused = false;
    // A framed connection (a framed connect, or a framed server's client): a
    // header that arrives in parts is waited for.
    bool framed = false;
    // Bytes of stream sends still to go out: waiting[waitingSent..].
    std::vector<uint8_t> waiting;
    size_t waitingSent = 0;
    // When the waiting bytes last moved (or began to wait).
    uint64_t waitingSince = 0;
    // The peer stopped reading: nothing more is sent, the next poll drops it.
    bool sendDropped = false;
    int32_t handshakeState = 0;
    uint64_t handshakeStart = 0;
    uint64_t connectStart = 0;
    Buffer_Standard* packetBuffer = nullptr;
    std::vector<uint8_t> receive;
    std::vector<uint8_t> send;
    std::vector<uint8_t> copy;
    int32_t id = -1;
    char ipText[64] = {};
    int32_t port = 0;
    int32_t otherPort = 0;
    uint32_t receiveTimeout = 120;
    uint32_t sendTimeout = 120;
    // The frame being read: 0 none, -1 unframed, else its total size.
    int64_t expectedSize = 0;
    size_t receivedSize = 0;

private:
    // Nothing waits to go out any more (the connection ended or begins anew).
    void ForgetWaiting();
    // Delivers the first size bytes of the receive buffer.
    void Deliver(obServer* server, size_t size);
    enum class HeaderRead { Nothing, Partial, Done };
    HeaderRead ReadHeader(bool byServer);
    // Refuses the frame being read. A server's client stays open until its
    // server has taken it out of its set (the read then reports nothing and
    // the server closes it); any other socket is closed here.
    void Refuse(uint64_t size, bool byServer);
};

// The members of a server: owners in fixed places, their handles packed.
// Each owner's place also keeps the handle it joined with, and a member
// leaves by that handle: never by the owner's own field, which a reader may
// have cleared, so the packed handles and the owners stay in step.
struct SocketSet {
    static constexpr uint32_t kCapacity = 1024;
    uint32_t count = 0;
    int handles[kCapacity];
    obSocket* owners[kCapacity];
    int ownerHandles[kCapacity];
    SocketSet();
    // False (nothing changed) when the owner has no handle, its handle is
    // already a member's, or the set is full.
    bool Add(obSocket* owner);
    // True when the owner was a member.
    bool Remove(obSocket* owner);
};

class obServer {
public:
    explicit obServer(bool raw);
    ~obServer();
    obServer(const obServer&) = delete;
    obServer& operator=(const obServer&) = delete;

    // 0, or a negative value after printing why.
    int Start(int32_t type, int port, int32_t maxClients, bool isDebugger);
    void SetId(int32_t id);
    void Poll();
    void OnClientData(obSocket* client, const uint8_t* data, size_t size);
    bool RemoveClient(obSocket* client);
    void Destroy();

    obSocket* listener = nullptr;
    SocketSet* clients = nullptr;
    std::vector<uint8_t> receive;
    uint32_t packetBufferSize = 131072;
    int32_t id = -1;
    bool raw = false;
    int32_t type = 0;
    int32_t maxClients = 1014;
    int32_t clientCount = 0;

private:
    bool HasClient(const obSocket* client) const;
    void PollTCP();
    // Sends what waits on each client. A client that must be dropped, and one
    // whose handle other code closed, leaves as when its peer closes.
    void TendClients();
    // Accepts and reads the clients the poll finds readable.
    void ReadClients();
    void PollUDP();
    void Accept();
    void Refuse(obSocket* client);
    // Takes a client out that leaves without an event: closed, its slot freed.
    void Drop(obSocket* client);
    void Disconnect(obSocket* client);
};

// Whether a datagram waits on the handle: bytes are available, or the handle is
// readable (an empty datagram shows no bytes, yet waits until it is read).
bool Network_DatagramWaiting(int handle);
// 127.0.0.1 at the port.
Host::SocketAddress Network_Loopback(int port);
// Dotted IPv4 text ("localhost" is 127.0.0.1) or a host name; false when it
// does not resolve.
bool Network_ResolveAddress(const char* text, Host::SocketAddress* out);
// The dotted text of an address (at most 15 characters and the zero).
void Network_FormatAddress(const Host::SocketAddress& address, char* text, size_t size);
// The error of the calling thread's last socket call: printed as its table
// line (nothing for errors without one), or as its number.
void Network_PrintSocketError();
int32_t Network_SocketErrorCode();
class tagIConsole;
void Network_HexDump(tagIConsole* console, const uint8_t* data, size_t length);
