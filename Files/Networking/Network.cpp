/*
 * Keeps the numbered slots that own sockets and servers, polls them and turns what they report
 * into script events. An event fills the shared map, points async_load at it and runs the handlers
 * before returning. Since handlers can destroy what is being polled, freed objects go to two
 * retired lists and are deleted only when the delivery depth is back at zero. Code that holds a
 * socket or server pointer across an event therefore needs an open delivery around it, and must
 * look at the slot again afterwards.
 */
#include "Files/Networking/Network.h"

#include <algorithm>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/obSocket.h"
#include "Files/Support/Support_DsMutex.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Variable/Variable_BuiltIn.h"

NetworkConfig g_NetworkConfig;
// The asynchronous networking event (ev_other's subtype, ev_networking).
constexpr int kNetworkingEvent = 68;
NetworkDebuggerHooks g_NetworkDebugger;

namespace {

SocketSlot g_slots[kNetworkSlotCount];
// The map the networking events fill, kept from one event to the next; a
// script may destroy it and make a map of its own in its id, which is left alone.
DsMapRef g_eventMap;

// Deferred deletion while events run.
int g_deliveryDepth = 0;
// Objects here no longer belong to a slot; the lists own them until DeleteRetired runs.
std::vector<obSocket*> g_retiredSockets;
std::vector<obServer*> g_retiredServers;

void DeleteRetired()
{
    // Deleting may not run events, so the lists stay as they are while it runs.
    std::vector<obSocket*> sockets;
    std::vector<obServer*> servers;
    sockets.swap(g_retiredSockets);
    servers.swap(g_retiredServers);
    for (obSocket* s : sockets)
        delete s;
    for (obServer* s : servers)
        delete s;
}

// Starts an event: the map made or emptied.
int32_t ResetEventMap()
{
    bool exists;
    {
        DsMutexGuard lock;
        exists = DsMap_GetRef(g_eventMap) != nullptr;
    }
    if (!exists)
        g_eventMap = DsMap_Ref(DsMap_Create());
    else
        DsMap_Clear(g_eventMap.id);
    return g_eventMap.id;
}

void RunNetworkingEvent()
{
    Network_BeginDelivery();
    // Saved and put back because a handler can cause another networking event: the outer handler
    // must find its own async_load again. A negative earlier value comes back as -1.
    const int32_t previous = g_BuiltinGlobals.asyncLoad;
    g_BuiltinGlobals.asyncLoad = g_eventMap.id;
    Event_PerformAsync(kNetworkingEvent);
    g_BuiltinGlobals.asyncLoad = previous < 0 ? -1 : previous;
    Network_EndDelivery();
}

} // namespace

SocketSlot* Network_Slot(int32_t number)
{
    if (number < 0 || number >= kNetworkSlotCount)
        return nullptr;
    return &g_slots[number];
}

obSocket* Network_SlotSocket(int32_t number)
{
    SocketSlot* slot = Network_Slot(number);
    if (!slot || !slot->inUse)
        return nullptr;
    if (slot->socket)
        return slot->socket;
    return slot->server ? slot->server->listener : nullptr;
}

int32_t Network_AllocSocketSlot()
{
    for (int32_t i = 0; i < kNetworkSlotCount; ++i)
        if (!g_slots[i].inUse) {
            // The entry is reset before it is claimed, so nothing of the former user remains. The
            // caller still has to store a socket or server in it; until then Network_SlotSocket
            // gives null for the number.
            g_slots[i] = SocketSlot();
            g_slots[i].inUse = true;
            return i;
        }
    return -1;
}

obSocket* Network_MakeSlotSocket(int32_t type, size_t receiveBytes, int32_t* slot)
{
    *slot = Network_AllocSocketSlot();
    if (*slot < 0)
        return nullptr;
    obSocket* socket = new obSocket(type);
    g_slots[*slot].socket = socket;
    socket->id = *slot;
    if (receiveBytes > 0)
        socket->AllocReceiveBuffer(receiveBytes);
    return socket;
}

// Retiring deletes the socket at once when no delivery is open, so the caller's pointer may be
// dead on return. Unlike Network_DestroySlot, this does not take the socket out of any server's
// client list.
int32_t Network_FreeSocketSlot(obSocket* socket)
{
    for (int32_t i = 0; i < kNetworkSlotCount; ++i) {
        SocketSlot& slot = g_slots[i];
        if (!slot.inUse || slot.socket != socket)
            continue;
        slot.inUse = false;
        slot.isServerClient = false;
        if (slot.socket)
            Network_Retire(slot.socket);
        if (slot.server)
            Network_Retire(slot.server);
        slot.socket = nullptr;
        slot.server = nullptr;
        return i;
    }
    return -1;
}

void Network_DestroySlot(int32_t number)
{
    SocketSlot* slot = Network_Slot(number);
    if (!slot || !slot->inUse)
        return;
    // Marked free first, so the searches below that test inUse pass over this slot.
    slot->inUse = false;
    slot->isServerClient = false;
    if (obServer* server = slot->server) {
        // Its clients stay open as plain sockets in their slots.
        for (SocketSlot& other : g_slots)
            if (other.isServerClient && other.socket && server->RemoveClient(other.socket))
                other.isServerClient = false;
        server->Destroy();
        Network_Retire(server);
    }
    if (obSocket* socket = slot->socket) {
        // A server must drop the socket from its clients before it is retired, or it would go on
        // polling a deleted object.
        for (SocketSlot& other : g_slots)
            if (other.inUse && other.server)
                other.server->RemoveClient(socket);
        socket->Close();
        socket->state = CLIENT_CLOSED;
        Network_Retire(socket);
    }
    slot->socket = nullptr;
    slot->server = nullptr;
}

// Drops only the reference to the event map; the map itself is not destroyed here.
void Network_ResetTable()
{
    Network_CloseAll();
    g_eventMap = DsMapRef();
}

void Network_PollServers()
{
    for (SocketSlot& slot : g_slots)
        if (slot.inUse && slot.server)
            slot.server->Poll();
}

void Network_Poll()
{
    // One delivery spans the whole poll. A handler's own event raises the depth from 1 to 2 and
    // back to 1, which deletes nothing, so the local socket and server pointers stay valid until
    // the end.
    Network_BeginDelivery();
    for (int32_t i = 0; i < kNetworkSlotCount; ++i) {
        SocketSlot& slot = g_slots[i];
        if (!slot.inUse)
            continue;
        if (obSocket* socket = slot.socket) {
            // If a handler run from here frees the slot, the inUse tests that follow keep the
            // freed slot from being flushed or read.
            socket->UpdateConnect();
            // A server's client is flushed by its server.
            if (slot.inUse && !slot.isServerClient && !socket->FlushWaiting())
                socket->Close();
        }
        if (!slot.inUse)
            continue;
        if (obServer* server = slot.server) {
            server->Poll();
            continue;
        }
        // Read from the slot again rather than reused from above, because the slot may have been
        // freed and taken by another socket meanwhile.
        obSocket* socket = slot.socket;
        // An empty receive buffer marks a socket that is not read here, a server's client is left
        // to its server, and a socket still connecting or handshaking has no script data yet.
        if (!socket || socket->receive.empty() || slot.isServerClient || socket->connecting || socket->handshaking)
            continue;
        if (socket->type == NETWORK_UDP || socket->type == NETWORK_TCP_DATAGRAM)
            socket->ReadDatagrams();
        else
            socket->ReadStream(nullptr);
    }
    Rely_Tick();
    Network_EndDelivery();
}

void Network_CloseAll()
{
    for (int32_t i = 0; i < kNetworkSlotCount; ++i)
        Network_DestroySlot(i);
    if (g_deliveryDepth == 0)
        DeleteRetired();
}

void Network_BeginDelivery() { ++g_deliveryDepth; }

void Network_EndDelivery()
{
    // The depth test keeps an unmatched call from taking the count below zero, which would stop
    // later deliveries from reaching the deletion.
    if (g_deliveryDepth > 0 && --g_deliveryDepth == 0)
        DeleteRetired();
}

void Network_Retire(obSocket* socket)
{
    // The search prevents a second entry for the same socket, which would delete it twice.
    if (!socket || std::find(g_retiredSockets.begin(), g_retiredSockets.end(), socket) != g_retiredSockets.end())
        return;
    socket->Close();
    g_retiredSockets.push_back(socket);
    if (g_deliveryDepth == 0)
        DeleteRetired();
}

void Network_Retire(obServer* server)
{
    if (!server || std::find(g_retiredServers.begin(), g_retiredServers.end(), server) != g_retiredServers.end())
        return;
    // Unlike the socket overload, this one does not shut the object down; Network_DestroySlot
    // calls Destroy beforehand.
    g_retiredServers.push_back(server);
    if (g_deliveryDepth == 0)
        DeleteRetired();
}

bool Network_IsRetired(const obSocket* socket)
{
    // Compares addresses without touching the object. The answer is useful only inside a delivery,
    // since outside one the list has already been emptied.
    return std::find(g_retiredSockets.begin(), g_retiredSockets.end(), socket) != g_retiredSockets.end();
}

void Network_PostConnectEvent(int32_t type, int32_t server, int32_t socket, int32_t port, int32_t otherPort,
                              const char* ip)
{
    const int32_t map = ResetEventMap();
    DsMap_AddRealLocked(map, "type", type);
    DsMap_AddRealLocked(map, "id", server);
    DsMap_AddRealLocked(map, "socket", socket);
    DsMap_AddRealLocked(map, "port", port);
    DsMap_AddRealLocked(map, "other_port", otherPort);
    DsMap_AddStringLocked(map, "ip", ip);
    RunNetworkingEvent();
}

void Network_PostDataEvent(int32_t socket, const uint8_t* data, size_t size, const char* ip, int32_t port)
{
    // A fixed buffer of exactly the data, alignment 1.
    const int32_t index = Buffer_Create(int32_t(size), eBuffer_Fixed, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer)
        return;
    if (size)
        std::copy(data, data + size, buffer->Data());
    const int32_t map = ResetEventMap();
    DsMap_AddRealLocked(map, "type", 3);
    DsMap_AddRealLocked(map, "id", socket);
    DsMap_AddRealLocked(map, "buffer", index);
    DsMap_AddRealLocked(map, "size", double(size));
    DsMap_AddStringLocked(map, "ip", ip);
    DsMap_AddRealLocked(map, "port", port);
    // Taken before the handlers run, because afterwards the buffer pointer may no longer be valid.
    const uint64_t serial = buffer->Serial();
    RunNetworkingEvent();
    // A handler may have deleted it already (and the index been taken again),
    // or made a buffer sound of it, which keeps it until the sound is freed.
    Buffer_Release(index, serial);
}

void Network_PostNonBlockingConnectEvent(int32_t socket, bool succeeded, const char* ip, int32_t port)
{
    const int32_t map = ResetEventMap();
    DsMap_AddRealLocked(map, "type", 4);
    DsMap_AddRealLocked(map, "socket", socket);
    // Here id repeats the socket's number, whereas in the connect and disconnect events it is the
    // server's, so a handler has to check type first.
    DsMap_AddRealLocked(map, "id", socket);
    DsMap_AddRealLocked(map, "succeeded", succeeded ? 1 : 0);
    DsMap_AddStringLocked(map, "ip", ip);
    DsMap_AddRealLocked(map, "port", port);
    RunNetworkingEvent();
}
