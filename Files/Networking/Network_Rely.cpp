/*
 * Adds acknowledgement and resending to datagrams. A sent packet gets a checksum and a number and
 * is kept in g_pending until the other side names that number; Rely_Tick sends it again while it
 * waits. In the other direction, Rely_Receive checks a packet, records its number for the sender
 * and hands out the payload, or, for an acknowledgement, releases the packets it lists. g_pending
 * and the byte counts in g_kept describe the same packets and must change together, which is why
 * removal goes through Forget.
 */
#include "Files/Networking/Network_Rely.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Files/Base/CRC32.h"
#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"

namespace {

constexpr double kAckInterval = 1.0;    // seconds
constexpr double kResendInterval = 3.0; // seconds
// Ring positions run from 0 to 254 and so fit the uint8_t indices. One position stays free, so at
// most 254 numbers wait for acknowledgement.
constexpr int kHistory = 255;
// Bytes 0 to 3 hold the checksum, byte 4 the type, bytes 5 to 7 zero, and bytes 8 to 11 the
// sequence number.
constexpr size_t kHeader = 12;
// Bytes of packets kept for one destination (socket, host, port): a silent
// peer is sent to again without end, so what waits for it is bounded.
constexpr size_t kMostPendingBytes = size_t(1) << 20;

struct RelyPending {
    uint32_t sequence;
    // The complete packet with its header, resent unchanged so that the receiver can recognise the
    // number as a repeat.
    std::vector<uint8_t> packet;
    std::string host;
    int32_t port;
    int32_t socket;
    uint64_t lastSent;
};

struct RelyPeer {
    std::string host;
    int32_t port = 0;
    int32_t socket = 0;
    // Serves two purposes: all entries are searched for duplicates, while those from ackStart up
    // to but not including ackEnd still wait to be acknowledged.
    uint32_t history[kHistory] = {};
    uint8_t ackStart = 0;
    uint8_t ackEnd = 0;
    uint64_t lastAck = 0;
};

// Starts at 1 because unused history entries are 0, so a known peer's packet numbered 0 would pass
// for a duplicate.
uint32_t g_sequence = 1;
std::list<RelyPending> g_pending; // oldest send first
std::list<RelyPeer> g_peers;

// The bytes kept for each destination, and whether its refusal was reported.
struct Destination {
    int32_t socket;
    std::string host;
    int32_t port;
    bool operator<(const Destination& o) const
    {
        return std::tie(socket, port, host) < std::tie(o.socket, o.port, o.host);
    }
};
struct Kept {
    size_t bytes = 0;
    bool reported = false;
};
std::map<Destination, Kept> g_kept;

// Makes the entry if there is none, so a caller that then keeps nothing has to erase it again.
Kept& KeptFor(const RelyPending& p) { return g_kept[Destination{p.socket, p.host, p.port}]; }

void Forget(std::list<RelyPending>::iterator it)
{
    auto kept = g_kept.find(Destination{it->socket, it->host, it->port});
    // The subtraction is capped so the unsigned count cannot wrap. Reaching zero erases the entry,
    // and with it the reported flag.
    if (kept != g_kept.end() && (kept->second.bytes -= std::min(kept->second.bytes, it->packet.size())) == 0)
        g_kept.erase(kept);
    g_pending.erase(it);
}

uint32_t ReadWord(const uint8_t* p)
{
    // Low byte first, whatever the machine's own order: 01 02 00 00 reads as 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void WriteWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

double SecondsSince(uint64_t micros)
{
    const uint64_t now = Timing_GetMicroseconds();
    // A time that is not in the past counts as 0 seconds; the unsigned difference would otherwise
    // be enormous.
    return now > micros ? double(now - micros) / 1000000.0 : 0.0;
}

std::vector<uint8_t> BuildPacket(uint8_t type, uint32_t sequence, const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> packet(kHeader + size, 0);
    packet[4] = type;
    WriteWord(&packet[8], sequence);
    if (size)
        std::memcpy(&packet[kHeader], payload, size);
    // Must come last, since it covers everything after itself. A 10-byte payload makes a 22-byte
    // packet with the checksum taken over 18 bytes.
    WriteWord(&packet[0], CRC32_Data(&packet[4], packet.size() - 4));
    return packet;
}

// A bare datagram from the socket (or its server's listener): the bytes sent or a negative code.
int64_t SendBare(int32_t socket, const std::string& host, int port, const std::vector<uint8_t>& packet)
{
    // Looked up by number at each send, so a socket destroyed since the first send gives -1
    // instead of a dead pointer.
    obSocket* s = Network_SlotSocket(socket);
    if (!s)
        return -1;
    return s->SendPacketTo(host.c_str(), port, packet.data(), packet.size(), false);
}

// Sends and keeps a packet until acknowledged; the send's result. A data
// packet that would take its destination's kept bytes past the bound is not
// sent (-5, with one line until the destination has room again); an
// acknowledgement is then sent without being kept.
int64_t SendKept(uint8_t type, int32_t socket, const std::string& host, int port, const uint8_t* payload, size_t size)
{
    RelyPending pending{g_sequence, BuildPacket(type, g_sequence, payload, size), host, port, socket,
                        Timing_GetMicroseconds()};
    Kept& kept = KeptFor(pending);
    // Cannot wrap, because bytes grows only by packets that fit. With 1,048,000 bytes kept, 576
    // remain: a 576-byte packet fits, a 577-byte one does not.
    const bool fits = pending.packet.size() <= kMostPendingBytes - kept.bytes;
    if (!fits && type == 1) {
        if (!kept.reported)
            dbg_csol->Output("network_send_udp: %s:%d has not acknowledged %zu bytes of reliable datagrams; "
                             "nothing more is sent to it until it does\n",
                             host.c_str(), port, kept.bytes);
        kept.reported = true;
        // Zero means the entry was made just now and this packet alone exceeds the bound.
        if (kept.bytes == 0)
            g_kept.erase(Destination{socket, host, port});
        return -5;
    }
    ++g_sequence;
    const int64_t sent = SendBare(socket, host, port, pending.packet);
    // Kept whatever the send returned; after a failure Rely_Tick tries once more and drops the
    // packet if that fails too.
    if (fits) {
        kept.bytes += pending.packet.size();
        g_pending.push_back(std::move(pending));
    } else if (kept.bytes == 0) {
        g_kept.erase(Destination{socket, host, port});
    }
    return sent;
}

void SendAcks(RelyPeer& peer)
{
    if (peer.ackStart == peer.ackEnd)
        return;
    std::vector<uint8_t> words;
    // Walks the ring past its end: from 253 to 1 it takes positions 253, 254 and 0.
    for (int i = peer.ackStart; i != peer.ackEnd; i = (i + 1) % kHistory) {
        uint8_t w[4];
        WriteWord(w, peer.history[i]);
        words.insert(words.end(), w, w + 4);
    }
    SendKept(2, peer.socket, peer.host, peer.port, words.data(), words.size());
    // Only the waiting range is emptied; the numbers stay in history to catch repeats.
    peer.ackStart = peer.ackEnd;
    peer.lastAck = Timing_GetMicroseconds();
}

// False for a number already received from the peer.
bool RecordReceived(int32_t socket, const char* host, int port, uint32_t sequence)
{
    RelyPeer* peer = nullptr;
    for (RelyPeer& p : g_peers)
        if (p.port == port && p.socket == socket && p.host == host) {
            peer = &p;
            break;
        }
    if (peer) {
        for (uint32_t seen : peer->history)
            if (seen == sequence) {
                dbg_csol->Output("Already received packet %d from %s:%d\n", int(sequence), host, port);
                return false;
            }
    } else {
        g_peers.emplace_back();
        peer = &g_peers.back();
        peer->host = host;
        peer->port = port;
        peer->socket = socket;
        peer->lastAck = Timing_GetMicroseconds();
    }
    // A full ring is acknowledged at once, so that no waiting number is lost.
    if ((peer->ackEnd + 1) % kHistory == peer->ackStart)
        SendAcks(*peer);
    peer->history[peer->ackEnd] = sequence;
    peer->ackEnd = uint8_t((peer->ackEnd + 1) % kHistory);
    return true;
}

void Acknowledge(uint32_t sequence)
{
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it)
        if (it->sequence == sequence) {
            Kept& kept = KeptFor(*it);
            // Cleared so that a later refusal is reported again. This has to precede Forget, which
            // may erase the entry.
            kept.reported = false;
            Forget(it);
            return;
        }
}

} // namespace

int64_t Rely_Send(int32_t socket, const char* host, int port, const uint8_t* data, size_t size)
{
    const int64_t sent = SendKept(1, socket, host ? host : "", port, data, size);
    // The result counts payload bytes only: 22 sent gives 10. A send of 12 bytes or fewer gives
    // -4, which includes an empty payload.
    if (sent < int64_t(kHeader + 1))
        return sent < 0 ? sent : -4;
    return sent - int64_t(kHeader);
}

const uint8_t* Rely_Receive(int32_t socket, const uint8_t* packet, size_t size, const char* host, int port,
                            size_t* payloadSize)
{
    // Also guarantees that the checksum and type can be read and that size - 4 does not wrap.
    if (size < 8) {
        dbg_csol->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
        return nullptr;
    }
    if (CRC32_Data(packet + 4, size - 4) != ReadWord(packet)) {
        dbg_csol->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
        return nullptr;
    }
    const uint8_t type = packet[4];
    // Type 0 has no sequence number, so its payload starts at byte 8 and it is neither recorded
    // nor acknowledged.
    if (type == 0) {
        *payloadSize = size - 8;
        return packet + 8;
    }
    if ((type != 1 && type != 2) || size < kHeader) {
        dbg_csol->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
        return nullptr;
    }
    // Acknowledgements are recorded too, having numbers of their own. Repeats end here, so a
    // payload is not handed out again while its number is in the history.
    if (!RecordReceived(socket, host, port, ReadWord(packet + 8)))
        return nullptr;
    if (type == 1) {
        *payloadSize = size - kHeader;
        return packet + kHeader;
    }
    // An incomplete last word is ignored: at size 22 the words at 12 and 16 are read, and the one
    // at 20 is not.
    for (size_t at = kHeader; at + 4 <= size; at += 4)
        Acknowledge(ReadWord(packet + at));
    return nullptr;
}

void Rely_Tick()
{
    // With nothing waiting, SendAcks leaves lastAck alone, so after a quiet second the next number
    // received is acknowledged at the following tick.
    for (RelyPeer& peer : g_peers)
        if (SecondsSince(peer.lastAck) > kAckInterval)
            SendAcks(peer);
    // Entries sent again go to the end; the walk covers those present when it began.
    size_t left = g_pending.size();
    for (auto it = g_pending.begin(); left > 0 && it != g_pending.end(); --left) {
        // The list is in order of last send, so the first entry that is not yet due ends the walk.
        if (SecondsSince(it->lastSent) <= kResendInterval)
            break;
        // Fetched before the entry is moved or erased, as either would lose the place in the walk.
        auto next = std::next(it);
        if (SendBare(it->socket, it->host, it->port, it->packet) >= 0) {
            it->lastSent = Timing_GetMicroseconds();
            g_pending.splice(g_pending.end(), g_pending, it);
        } else {
            Forget(it);
        }
        it = next;
    }
}

void Rely_Reset()
{
    g_pending.clear();
    g_kept.clear();
    g_peers.clear();
    g_sequence = 1;
}

// Counts acknowledgements that are being kept as well as data packets.
size_t Rely_PendingCount() { return g_pending.size(); }
bool Rely_IsPending(uint32_t sequence)
{
    for (const RelyPending& p : g_pending)
        if (p.sequence == sequence)
            return true;
    return false;
}
