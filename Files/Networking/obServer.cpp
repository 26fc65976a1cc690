/*
 * Accepts connections and datagrams on a listening socket and turns what arrives into engine
 * events or debugger callbacks. Poll drives it: for TCP it first flushes or disconnects clients
 * with unsent bytes, then polls listener and clients together, accepts, and has ready clients read
 * themselves and pass their bytes back to OnClientData; for UDP it drains the listener. A TCP
 * client counts as connected once its answer to the greeting checks out, while a raw server skips
 * that exchange. Handlers may remove clients or destroy the server during a poll, so the loops
 * walk copies and recheck membership.
 */
#include "Files/Networking/obSocket.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/Network.h"

namespace {
// Built byte by byte, lowest first, so neither the host's byte order nor the alignment of p
// matters: 10 00 00 00 reads as 16.
uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void WriteWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
} // namespace

// --- SocketSet ------------------------------------------------------------------------------

SocketSet::SocketSet()
{
    for (uint32_t i = 0; i < kCapacity; ++i) {
        handles[i] = -1;
        owners[i] = nullptr;
        ownerHandles[i] = -1;
    }
}

// handles is packed from 0 to count - 1, while owners and ownerHandles share a place that stays
// fixed during membership. A closed socket, a full set or a handle already present gives false and
// changes nothing.
bool SocketSet::Add(obSocket* owner)
{
    if (owner->handle < 0 || count == kCapacity)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (handles[i] == owner->handle)
            return false;
    for (uint32_t i = 0; i < kCapacity; ++i)
        if (!owners[i]) {
            owners[i] = owner;
            // Recorded apart from the owner's own field, which may change when other code closes
            // or reconnects the socket; Remove goes by this number.
            ownerHandles[i] = owner->handle;
            handles[count++] = owner->handle;
            return true;
        }
    return false;
}

bool SocketSet::Remove(obSocket* owner)
{
    for (uint32_t place = 0; place < kCapacity; ++place) {
        if (owners[place] != owner)
            continue;
        const int handle = ownerHandles[place];
        owners[place] = nullptr;
        ownerHandles[place] = -1;
        for (uint32_t i = 0; i < count; ++i)
            if (handles[i] == handle) {
                // Closes the gap so that handles stays packed: with count 4 and i 1, two entries
                // move down and index 3 becomes -1.
                std::memmove(&handles[i], &handles[i + 1], (count - i - 1) * sizeof handles[0]);
                handles[--count] = -1;
                break;
            }
        return true;
    }
    return false;
}

// --- obServer -------------------------------------------------------------------------------

obServer::obServer(bool isRaw) : raw(isRaw) {}

obServer::~obServer() { Destroy(); }

// Returns 0 once bound (and listening, for TCP), -1 for an unknown type or when no socket opens,
// else the result of the failed bind or listen. A failure after the listener was made deletes it
// and leaves it null, which turns Poll into a no-op. A running server must be destroyed first,
// since the pointers are overwritten here.
int obServer::Start(int32_t serverType, int port, int32_t clientLimit, bool isDebugger)
{
    type = serverType;
    maxClients = clientLimit;
    if (serverType != NETWORK_TCP && serverType != NETWORK_UDP && serverType != NETWORK_TCP_LATE &&
        serverType != NETWORK_TCP_DATAGRAM)
        return -1;
    listener = new obSocket(serverType);
    listener->isDebugger = isDebugger;
    if (serverType == NETWORK_TCP || serverType == NETWORK_UDP) {
        listener->handle = HostSocket_Create(serverType == NETWORK_TCP ? Host::SocketKind::Stream
                                                                       : Host::SocketKind::Datagram);
        if (listener->handle < 0) {
            dbg_csol->Output("Error: Can't create socket\n");
        } else {
            bool ok = true;
            if (serverType == NETWORK_TCP) {
                if (HostSocket_SetNoDelay(listener->handle, true) != 0) {
                    dbg_csol->Output("Error (0x%8x): Could not set socket option\n", unsigned(Network_SocketErrorCode()));
                    ok = false;
                } else if (HostSocket_SetLinger(listener->handle, isDebugger, 0) != 0) {
                    dbg_csol->Output("Error (0x%08x): Could not set socket option\n", unsigned(Network_SocketErrorCode()));
                    ok = false;
                } else if (HostSocket_SetReuseAddress(listener->handle, true) != 0) {
                    // Before the first bind: the port is taken again at once while
                    // connections of an earlier listener (this run's or a run just
                    // ended) still hold it, and the accepted clients inherit the
                    // flag. A second live listener on the port is still refused.
                    dbg_csol->Output("Error (0x%08x): Could not set socket option\n", unsigned(Network_SocketErrorCode()));
                    ok = false;
                }
            }
            if (ok) {
                // A connection can vanish between the poll and the accept; a blocking listener
                // would then hold up the whole step.
                if (HostSocket_SetNonBlocking(listener->handle, true) != 0)
                    dbg_csol->Output("Error: Can't put socket into ASYNC mode\n");
                listener->SetTimeouts(listener->receiveTimeout, listener->sendTimeout);
            }
        }
    }
    if (listener->handle < 0) {
        dbg_csol->Output("Error: Can't open main server socket\n");
        delete listener;
        listener = nullptr;
        return -1;
    }
    // The debugger's listener takes connections from this machine only.
    Host::SocketAddress any;
    any.port = uint16_t(port);
    if (isDebugger)
        any = Network_Loopback(port);
    int r = HostSocket_Bind(listener->handle, any);
    if (r != 0) {
        dbg_csol->Output("Error (0x%8x): Can't bind port\n", unsigned(Network_SocketErrorCode()));
        dbg_csol->Output("Setting SO_REUSEADDR and retrying...");
        HostSocket_SetReuseAddress(listener->handle, true);
        r = HostSocket_Bind(listener->handle, any);
        if (r != 0)
            dbg_csol->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", unsigned(Network_SocketErrorCode()));
    }
    if (r != 0) {
        dbg_csol->Output("cannot bind port ");
        delete listener;
        listener = nullptr;
        return r;
    }
    if (serverType == NETWORK_TCP) {
        r = HostSocket_Listen(listener->handle, 5);
        if (r != 0) {
            dbg_csol->Output("cannot listen on selected port");
            delete listener;
            listener = nullptr;
            return r;
        }
    } else {
        // Datagrams arrive on the listener itself, so it needs the buffer that OnClientData hands
        // to the debugger; over TCP the debugger's clients get their own in Accept.
        listener->packetBuffer = new Buffer_Standard(int32_t(packetBufferSize), eBuffer_Grow, 1);
    }
    // Port 0 asks the system for one: the listener keeps the port it got.
    Host::SocketAddress local;
    listener->port = (port == 0 && HostSocket_LocalAddress(listener->handle, &local)) ? local.port : port;
    clients = new SocketSet();
    // The listener is a member like the clients, so one poll covers both. It uses up a place but
    // is not counted in clientCount.
    clients->Add(listener);
    receive.assign(65536, 0);
    return 0;
}

void obServer::SetId(int32_t serverId)
{
    // Events carry the id of the socket the data came through, which for datagrams is the
    // listener.
    id = serverId;
    if (listener)
        listener->id = serverId;
}

void obServer::Poll()
{
    if (!listener)
        return;
    if (type == NETWORK_UDP || type == NETWORK_TCP_DATAGRAM)
        PollUDP();
    else
        PollTCP();
}

// Takes ownership: the client is deleted, which closes its handle, so no slot or set may still
// point to it.
void obServer::Refuse(obSocket* client)
{
    client->ReadPeerAddress();
    dbg_csol->Output("Client Refused: %s\n", client->ipText);
    if (HostSocket_Send(client->handle, kNetworkRefusal, sizeof kNetworkRefusal) < int64_t(sizeof kNetworkRefusal))
        dbg_csol->Output("send error");
    delete client;
}

void obServer::Accept()
{
    Host::SocketAddress peer;
    const int handle = HostSocket_Accept(listener->handle, &peer);
    if (handle < 0) {
        if (HostSocket_LastError() != Host::SocketError::WouldBlock)
            Network_PrintSocketError();
        return;
    }
    // Clients are read only when the poll finds them readable, and never block the step.
    HostSocket_SetNonBlocking(handle, true);
    obSocket* client = new obSocket(handle, type);
    // Tested before a slot is taken, so there is nothing to give back. With maxClients 2, the
    // third connection is refused.
    if (clientCount >= maxClients) {
        Refuse(client);
        return;
    }
    int32_t slot = -1;
    if (listener->isDebugger) {
        client->isDebugger = true;
    } else {
        slot = Network_AllocSocketSlot();
        if (slot < 0) {
            Refuse(client);
            return;
        }
        SocketSlot* s = Network_Slot(slot);
        s->isServerClient = true;
        s->socket = client;
    }
    if (!clients->Add(client)) {
        // The slot still points to the client that Refuse is about to delete, so it is cleared
        // first.
        if (slot >= 0)
            *Network_Slot(slot) = SocketSlot();
        Refuse(client);
        return;
    }
    ++clientCount;
    client->ReadPeerAddress();
    dbg_csol->Output("Client(%d) Connected: %s\n", slot, client->ipText);
    client->port = listener->port;
    client->id = slot;
    if (client->isDebugger)
        client->packetBuffer = new Buffer_Standard(int32_t(packetBufferSize), eBuffer_Grow, 1);
    if (!raw) {
        // The connect event now waits until OnClientData has checked the client's answer. A
        // greeting that is only queued counts as sent; TendClients pushes out the rest.
        client->framed = true;
        client->state = CLIENT_GREETED;
        if (client->SendWhole(kNetworkGreeting, sizeof kNetworkGreeting) < 0) {
            // A client that cannot be greeted leaves at once, slot and all.
            dbg_csol->Output("send error");
            Drop(client);
        }
    } else {
        client->state = CLIENT_CONNECTED;
        Network_PostConnectEvent(1, id, slot, client->port, client->otherPort, client->ipText);
    }
}

// Removes a client that never got a connect event, so none is posted for its leaving. The object
// is not deleted directly: the call may come from inside the client's own ReadStream, which still
// looks at itself after OnClientData returns.
void obServer::Drop(obSocket* client)
{
    RemoveClient(client);
    client->Close();
    client->state = CLIENT_CLOSED;
    if (client->isDebugger)
        Network_Retire(client);
    else
        Network_FreeSocketSlot(client);
}

void obServer::Disconnect(obSocket* client)
{
    dbg_csol->Output("Client(%d) Disconnected: %s\n", client->id, client->ipText);
    char ip[64];
    std::memcpy(ip, client->ipText, sizeof ip);
    // The slot is freed before the event is posted, so everything the event reports is copied out
    // first.
    const int32_t clientPort = client->port, otherPort = client->otherPort, clientId = client->id;
    const int32_t stateBefore = client->state;
    RemoveClient(client);
    client->Close();
    client->state = CLIENT_CLOSED;
    if (client->isDebugger) {
        if (g_NetworkDebugger.disconnected)
            g_NetworkDebugger.disconnected();
        Network_Retire(client);
        return;
    }
    Network_FreeSocketSlot(client);
    // A client still in the greeting had no connect event (1), so it gets no disconnect event (2)
    // either.
    if (stateBefore == CLIENT_CONNECTED)
        Network_PostConnectEvent(2, id, clientId, clientPort, otherPort, ip);
}

// Compares pointers without following them, so it can be asked about a client that has already
// left. Null must not be passed, as it matches a free place.
bool obServer::HasClient(const obSocket* client) const
{
    if (!clients)
        return false;
    for (const obSocket* o : clients->owners)
        if (o == client)
            return true;
    return false;
}

void obServer::PollTCP()
{
    // Events of this poll may destroy the server: it is deleted only after.
    Network_BeginDelivery();
    // Tending comes first so that a client closed elsewhere leaves the set before ReadClients
    // polls the handle number it joined with.
    TendClients();
    if (listener)
        ReadClients();
    Network_EndDelivery();
}

// Collects the clients whose handle changed, that have bytes waiting or whose sending broke off,
// then flushes or disconnects them. The list is made beforehand because Disconnect changes the
// set. This is where a drop noted by SendWhole becomes a real disconnect.
void obServer::TendClients()
{
    // Each with the handle it joined with.
    std::vector<std::pair<obSocket*, int>> tended;
    for (uint32_t place = 0; place < SocketSet::kCapacity; ++place) {
        obSocket* owner = clients->owners[place];
        if (owner && owner != listener &&
            (owner->handle != clients->ownerHandles[place] || owner->HasWaiting() || owner->sendDropped))
            tended.emplace_back(owner, clients->ownerHandles[place]);
    }
    for (const auto& [owner, joined] : tended) {
        // A disconnect event before may have taken it out, or the server itself.
        if (!listener || Network_IsRetired(owner) || owner->state == CLIENT_CLOSED || !HasClient(owner))
            continue;
        // Closed by other code (a connect on it): the number it joined with
        // may be the next connection's.
        if (owner->handle != joined || !owner->FlushWaiting())
            Disconnect(owner);
    }
}

void obServer::ReadClients()
{
    // A copy of the members: events during the walk may add or remove clients.
    SocketSet scratch = *clients;
    std::vector<Host::SocketPollEntry> entries(scratch.count);
    for (uint32_t i = 0; i < scratch.count; ++i) {
        entries[i].handle = scratch.handles[i];
        entries[i].wanted = Host::SOCKET_READABLE;
    }
    const int ready = HostSocket_Poll(entries.data(), entries.size(), 0);
    if (ready < 0)
        Network_PrintSocketError();
    if (ready <= 0)
        return;
    for (uint32_t place = 0; place < SocketSet::kCapacity; ++place) {
        obSocket* owner = scratch.owners[place];
        if (!owner || !listener)
            continue;
        bool isReady = false;
        for (const Host::SocketPollEntry& e : entries)
            if (e.handle == scratch.ownerHandles[place]) {
                // Error flags count as ready too, so a failed connection is also read, and is
                // disconnected below when ReadStream returns false.
                isReady = e.ready != 0;
                break;
            }
        if (!isReady || Network_IsRetired(owner))
            continue;
        // Clients accepted here are not in the copy being walked; their first read comes with the
        // next poll.
        if (owner == listener) {
            Accept();
            continue;
        }
        // The client may have left the set during an event of this walk.
        if (HasClient(owner) && !owner->ReadStream(this) && !Network_IsRetired(owner) &&
            owner->state != CLIENT_CLOSED && listener && HasClient(owner))
            Disconnect(owner);
    }
}

void obServer::PollUDP()
{
    Host::SocketPollEntry entry;
    entry.handle = listener->handle;
    entry.wanted = Host::SOCKET_READABLE;
    if (HostSocket_Poll(&entry, 1, 0) <= 0)
        return;
    Network_BeginDelivery();
    obSocket* l = listener;
    // A handler may destroy or restart the server, so the loop goes on only while the same
    // listener is in place.
    while (listener == l && !Network_IsRetired(l) && Network_DatagramWaiting(l->handle)) {
        const int64_t available = HostSocket_Available(l->handle);
        // A datagram larger than the buffer would be cut: 70000 waiting bytes grow it from 65536
        // to 102768.
        if (size_t(available) > receive.size())
            receive.resize(size_t(available) + 32768);
        Host::SocketAddress from;
        const int64_t n = HostSocket_ReceiveFrom(l->handle, receive.data(), receive.size(), &from);
        if (n < 0)
            break;
        // The sender's address is stored in the listener because DispatchData takes the event's
        // address from there.
        Network_FormatAddress(from, l->ipText, sizeof l->ipText);
        l->port = from.port;
        l->otherPort = from.port;
        // The datagram is copied out: a handler may destroy this server.
        std::vector<uint8_t> datagram(receive.begin(), receive.begin() + n);
        OnClientData(l, datagram.data(), datagram.size());
    }
    Network_EndDelivery();
}

void obServer::OnClientData(obSocket* client, const uint8_t* data, size_t size)
{
    const bool datagrams = type == NETWORK_UDP || type == NETWORK_TCP_DATAGRAM;
    if (client->state == CLIENT_GREETED && !datagrams) {
        // The third word is the answer's own length, 16. The fourth is not looked at.
        const bool answered = size >= 16 && ReadWord(data) == kNetworkClientAnswer[0] &&
                              ReadWord(data + 4) == kNetworkClientAnswer[1] && ReadWord(data + 8) == 16;
        if (!answered) {
            dbg_csol->Output("ERROR: login failed\n");
            // The client is closed and leaves without an event (it never connected).
            Drop(client);
            return;
        }
        uint8_t answer[12];
        WriteWord(answer, kNetworkServerAnswer[0]);
        WriteWord(answer + 4, kNetworkServerAnswer[1]);
        WriteWord(answer + 8, 12);
        if (client->SendWhole(answer, sizeof answer) < 0) {
            dbg_csol->Output("send error");
            Drop(client);
            return;
        }
        // Set before the event or callback runs, so that a disconnect from there on is reported as
        // one of a connected client.
        client->state = CLIENT_CONNECTED;
        if (client->isDebugger) {
            if (g_NetworkDebugger.connected)
                g_NetworkDebugger.connected();
        } else {
            Network_PostConnectEvent(1, id, client->id, client->port, client->otherPort, client->ipText);
        }
        return;
    }
    if (client->state == CLIENT_CONNECTED || datagrams) {
        // Debugger packets go to the callback whole, header included, with the client's buffer
        // rewound. They post no data event, even when no callback is set.
        if (client->isDebugger && size >= 8 && ReadWord(data) == kDebugPacketMagic &&
            ReadWord(data + 4) == kDebugPacketHeaderWord) {
            if (client->packetBuffer)
                client->packetBuffer->Seek(eBuffer_SeekStart, 0);
            if (g_NetworkDebugger.packet)
                g_NetworkDebugger.packet(client, client->packetBuffer, data, size);
            return;
        }
        client->DispatchData(size, data);
    }
}

// The count drops only if the client was really a member, so a second call changes nothing. Not
// for the listener, which is a member but was never counted.
bool obServer::RemoveClient(obSocket* client)
{
    if (!clients || !clients->Remove(client))
        return false;
    --clientCount;
    return true;
}

// The null listener is what tells a poll further up the call stack to stop. A second call finds
// nothing left to free, so the destructor may follow an explicit call.
void obServer::Destroy()
{
    if (listener) {
        listener->Destroy();
        delete listener;
        listener = nullptr;
    }
    delete clients;
    clients = nullptr;
    receive.clear();
}
