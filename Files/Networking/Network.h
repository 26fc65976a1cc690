#pragma once
// The socket table of the network built-ins (1,024 slots: the numbers scripts
// see), the per-step network poll and the asynchronous networking events.
//
// Events are not queued: each runs the asynchronous networking event (other
// event 68) of every instance at once, with async_load naming one map that all
// events reuse (cleared before each). The data event's buffer is a fixed buffer
// of exactly the data, deleted when the handlers have run.
//
// A handler may destroy any socket or server, also the one delivering: the
// slot is freed at once and the objects are deleted when the outermost
// delivery has returned (Network_EndDelivery).
// Main thread only.
#include <cstddef>
#include <cstdint>

class obSocket;
class obServer;
class Buffer_Standard;

constexpr int32_t kNetworkSlotCount = 1024;
constexpr int32_t kNetworkMaxClients = 1014;

struct SocketSlot {
    bool inUse = false;
    bool isServerClient = false;
    obSocket* socket = nullptr;
    obServer* server = nullptr;
};

// The engine-wide settings network_set_config changes.
struct NetworkConfig {
    int32_t connectTimeoutMs = 50000;
    bool nonBlockingConnect = false;
};
extern NetworkConfig g_NetworkConfig;

// The slot of a number (null outside 0..1023).
SocketSlot* Network_Slot(int32_t number);
// The socket a number names: the slot's socket, or its server's listener; null
// when the slot is free or holds neither.
obSocket* Network_SlotSocket(int32_t number);
// The lowest free slot, marked in use, or -1.
int32_t Network_AllocSocketSlot();
// A new socket of the type in the lowest free slot, its id the slot's number,
// with a zero-filled receive buffer of receiveBytes (0: none, so the poll
// never reads it); null when every slot is taken.
obSocket* Network_MakeSlotSocket(int32_t type, size_t receiveBytes, int32_t* slot);
// Frees the used slot holding the socket; its number or -1.
int32_t Network_FreeSocketSlot(obSocket* socket);
// network_destroy's work (no event).
void Network_DestroySlot(int32_t number);
// Empties the table (the registration of the built-ins, and tests).
void Network_ResetTable();
// The per-step poll: connects, servers, plain sockets, then the reliable
// datagrams' timers.
void Network_Poll();
// Destroys all 1,024 slots in order (shutdown).
void Network_CloseAll();
// Polls every server of the table (a blocking framed connect waiting for its
// greeting lets a server of the same game answer it).
void Network_PollServers();

// Events (types 1 connected, 2 disconnected, 3 data, 4 non-blocking connect ended).
void Network_PostConnectEvent(int32_t type, int32_t server, int32_t socket, int32_t port, int32_t otherPort,
                              const char* ip);
void Network_PostDataEvent(int32_t socket, const uint8_t* data, size_t size, const char* ip, int32_t port);
void Network_PostNonBlockingConnectEvent(int32_t socket, bool succeeded, const char* ip, int32_t port);

// Deletion deferred while events run: a destroyed socket or server is kept
// (closed) until the outermost delivery ends.
void Network_BeginDelivery();
void Network_EndDelivery();
void Network_Retire(obSocket* socket);
void Network_Retire(obServer* server);
// The socket was destroyed (closed and retired): its reader must stop.
bool Network_IsRetired(const obSocket* socket);

// What the debugger link does with its server's connection (filled by the
// link when it starts; null entries do nothing).
struct NetworkDebuggerHooks {
    void (*packet)(obSocket* connection, Buffer_Standard* packetBuffer, const uint8_t* packet, size_t size) = nullptr;
    void (*connected)() = nullptr;
    void (*disconnected)() = nullptr;
};
extern NetworkDebuggerHooks g_NetworkDebugger;
