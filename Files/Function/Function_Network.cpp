/*
 * Gives scripts their network functions, each working through a slot number in a socket table
 * shared with the networking code. A handler reads its arguments, finds the socket in the slot and
 * passes the work to it, while the create handlers fill a slot and return its number. Handlers
 * that answer with a number store a default result first, so an early return still leaves a
 * defined value. Framed and raw variants share one worker function and differ by a bool. A slot
 * has to be created before the connect, send and time-out calls can find a socket in it.
 */
#include "Files/Function/Function_Network.h"

#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/obSocket.h"

namespace {

// MakeSocket and CreateServer both report this text and then carry on to ask for a slot, so the
// report alone does not end the call.
const char kBluetooth[] = "Error: Bluetooth not yet implemented";

// The bytes of a script buffer a send may take: the first size bytes, within the buffer.
bool BufferBytes(int32_t index, double size, const uint8_t** data, size_t* length)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer)
        return false;
    // A negative buffer size counts as 0, because std::clamp needs its upper bound to be no less
    // than its lower one. With a buffer of 100 bytes, a size of 250 gives 100, -5 gives 0 and 12.7
    // is cut to 12.
    const double limit = double(std::max(buffer->Size(), 0));
    *data = buffer->Data();
    *length = size_t(std::clamp(size, 0.0, limit));
    // A length of 0 is still a success, so an empty send goes on to the socket. The two outputs
    // are written on this path alone, and callers must not read them after false.
    return true;
}

// A script socket of the type in the lowest free slot (null after the report when none is free).
obSocket* MakeSocket(int32_t type, int32_t* slot)
{
    if (type == NETWORK_BLUETOOTH)
        RuntimeError_Report(kBluetooth, false);
    // The slot number comes back through the pointer. Callers read it only after a non-null
    // return, which is why they can declare it without a value.
    obSocket* socket = Network_MakeSlotSocket(type, 65536, slot);
    if (!socket)
        RuntimeError_Report("Cannot allocate any more sockets", false);
    return socket;
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    const int32_t type = OBGI32(args, 0);
    int32_t slot;
    obSocket* socket = MakeSocket(type, &slot);
    if (!socket)
        return;
    // These two types get their handle at creation; for other types this function makes no handle.
    if (type == NETWORK_UDP || type == NETWORK_TCP_DATAGRAM)
        socket->MakeHandle();
    RValue_SetReal(&result, slot);
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    const int32_t type = OBGI32(args, 0);
    const int32_t port = OBGI32(args, 1);
    int32_t slot;
    obSocket* socket = MakeSocket(type, &slot);
    if (!socket)
        return;
    // NETWORK_UDP alone gives a datagram socket here; any other type gives a stream.
    socket->handle = HostSocket_Create(type == NETWORK_UDP ? Host::SocketKind::Datagram : Host::SocketKind::Stream);
    // A NETWORK_TCP_LATE socket stays unbound and its port field is not set here. The other types
    // must bind at once, or they lose their slot and the result stays -1.
    if (type != NETWORK_TCP_LATE) {
        Host::SocketAddress any;
        any.port = uint16_t(port);
        // The handle is tested first, so a negative one is never passed to the bind.
        if (socket->handle < 0 || HostSocket_Bind(socket->handle, any) != 0) {
            Network_DestroySlot(slot);
            return;
        }
        socket->port = port;
    }
    RValue_SetReal(&result, slot);
}

// Checks the client limit before it takes a slot, so a refused count leaves the socket table as it
// was. The raw flag goes to the server's constructor and changes nothing else here.
void CreateServer(RValue& result, RValue* args, bool raw)
{
    RValue_SetReal(&result, -1);
    const int32_t type = OBGI32(args, 0);
    const int32_t port = OBGI32(args, 1);
    const int32_t maxClients = OBGI32(args, 2);
    // Accepted counts run from 1 to kNetworkMaxClients, both included.
    if (maxClients > kNetworkMaxClients) {
        RuntimeError_Report("Maximum number of clients for server must be less than 1014 on this platform", false);
        return;
    }
    if (maxClients < 1) {
        RuntimeError_Report("Maximum number of clients for server cannot be less than 1", false);
        return;
    }
    if (type == NETWORK_BLUETOOTH)
        RuntimeError_Report(kBluetooth, false);
    const int32_t slot = Network_AllocSocketSlot();
    if (slot < 0) {
        RuntimeError_Report("Cannot allocate anymore sockets", false);
        return;
    }
    obServer* server = new obServer(raw);
    Network_Slot(slot)->server = server;
    // The server already sits in its slot when it starts. On failure the object is deleted and the
    // slot is reset as well, since otherwise the slot would keep a dangling pointer and stay
    // unusable.
    if (server->Start(type, port, maxClients, false) != 0) {
        delete server;
        *Network_Slot(slot) = SocketSlot();
        return;
    }
    // The server learns its number only after a good start; it is the same number the script
    // receives.
    server->SetId(slot);
    RValue_SetReal(&result, slot);
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int, RValue* args) { CreateServer(result, args, false); }
void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) { CreateServer(result, args, true); }

// The result tells the failures apart: 0 for a wrong argument count or a negative number, -1 for a
// number without a socket, and otherwise whatever the socket's own connect call returns.
void Connect(RValue& result, int argc, RValue* args, bool raw)
{
    RValue_SetReal(&result, 0);
    // Only the framed variant insists on exactly three arguments.
    if (!raw && argc != 3) {
        RuntimeError_Report("Illegal argument count", false);
        return;
    }
    const int32_t number = OBGI32(args, 0);
    if (number < 0) {
        RuntimeError_Report("Illegal socket index", false);
        return;
    }
    const ArgText host(args, 1);
    const int32_t port = OBGI32(args, 2);
    // A number naming no socket cannot connect.
    SocketSlot* slot = Network_Slot(number);
    // CreateServer fills just the server of a slot, so a slot in use need not hold a socket, and
    // both are tested.
    obSocket* socket = slot && slot->inUse ? slot->socket : nullptr;
    if (!socket) {
        RValue_SetReal(&result, -1);
        return;
    }
    RValue_SetReal(&result, raw ? socket->ConnectRaw(host.c_str(), port) : socket->Connect(host.c_str(), port));
}

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { Connect(result, argc, args, false); }
void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { Connect(result, argc, args, true); }

// A missing socket or buffer gives -1 without a report. Otherwise the script gets the value that
// SendPacket or SendRaw returned, unchanged.
void Send(RValue& result, RValue* args, bool framed)
{
    RValue_SetReal(&result, -1);
    obSocket* socket = Network_SlotSocket(OBGI32(args, 0));
    const uint8_t* data;
    size_t length;
    if (!socket || !BufferBytes(OBGI32(args, 1), OBGR(args, 2), &data, &length))
        return;
    const int64_t sent = framed ? socket->SendPacket(data, length) : socket->SendRaw(data, length);
    RValue_SetReal(&result, double(sent));
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int, RValue* args) { Send(result, args, true); }
void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) { Send(result, args, false); }

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    obSocket* socket = Network_SlotSocket(OBGI32(args, 0));
    if (!socket)
        return;
    const uint8_t* data;
    size_t length;
    // Unlike the other sends, a bad buffer is reported here; a missing socket still gives a quiet
    // -1.
    if (!BufferBytes(OBGI32(args, 2), OBGR(args, 3), &data, &length)) {
        RuntimeError_Report("Illegal Buffer ID", false);
        return;
    }
    const int r = socket->SendBroadcast(OBGI32(args, 1), data, length);
    // SendBroadcast answers 0 for success, which becomes the byte count for the script. Asking for
    // 500 bytes of a 32-byte buffer gives 32, the clamped length. Other codes pass through.
    RValue_SetReal(&result, r == 0 ? double(length) : double(r));
}

void SendUDP(RValue& result, RValue* args, bool framed)
{
    RValue_SetReal(&result, -1);
    const int32_t number = OBGI32(args, 0);
    obSocket* socket = Network_SlotSocket(number);
    const ArgText host(args, 1);
    const int32_t port = OBGI32(args, 2);
    const uint8_t* data;
    size_t length;
    if (!socket || !BufferBytes(OBGI32(args, 3), OBGR(args, 4), &data, &length))
        return;
    // Only framed sends on a socket marked by network_set_config take this path. Rely_Send wants
    // the slot number, not the socket pointer, so the number is kept from the start.
    if (framed && socket->reliable) {
        RValue_SetReal(&result, double(Rely_Send(number, host.c_str(), port, data, length)));
        return;
    }
    RValue_SetReal(&result, double(socket->SendPacketTo(host.c_str(), port, data, length, framed)));
}

void F_NetworkSendUDP(RValue& result, CInstance*, CInstance*, int, RValue* args) { SendUDP(result, args, true); }
void F_NetworkSendUDPRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) { SendUDP(result, args, false); }

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Host::SocketAddress address;
    char text[16] = "";
    if (Network_ResolveAddress(ArgText(args, 0).c_str(), &address))
        Network_FormatAddress(address, text, sizeof text);
    RValue_SetString(&result, text);
}

void F_NetworkDestroy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetUndefined(&result);
    Network_DestroySlot(OBGI32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    obSocket* socket = Network_SlotSocket(OBGI32(args, 0));
    if (!socket)
        return;
    // Negative times become 0 before the cast; without that, -1 would turn into 4294967295.
    RValue_SetReal(&result, socket->SetTimeouts(uint32_t(std::max(OBGI32(args, 1), 0)),
                                                uint32_t(std::max(OBGI32(args, 2), 0))));
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    const int32_t parameter = OBGI32(args, 0);
    switch (parameter) {
    case 0:
        g_NetworkConfig.connectTimeoutMs = std::max(OBGI32(args, 1), 0);
        return;
    case 1:
        // Only values above 0.5 switch it on: 1 does, 0.5 does not.
        g_NetworkConfig.nonBlockingConnect = OBGR(args, 1) > 0.5;
        return;
    case 2:
    case 3:
    // 2 turns reliable sending on for the socket and 3 turns it off, both leaving the result at 0.
    // 4 returns what SetLingerReset gives. A number without a socket also leaves 0.
    case 4: {
        SocketSlot* slot = Network_Slot(OBGI32(args, 1));
        obSocket* socket = slot && slot->inUse ? slot->socket : nullptr;
        if (!socket)
            return;
        if (parameter == 4)
            RValue_SetReal(&result, socket->SetLingerReset());
        else
            socket->reliable = parameter == 2;
        return;
    }
    default:
        RuntimeError_Report("network_set_config : unknown parameter", false);
        RValue_SetReal(&result, -1);
        return;
    }
}

struct Entry {
    const char* name;
    BuiltinHandler handler;
    int count;
};
// Most handlers do not look at argc, so a count must cover the highest index its handler reads:
// network_send_udp reads arguments 0 to 4 and needs 5.
const Entry kFunctions[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4},
    {"network_send_udp", F_NetworkSendUDP, 5},
    {"network_send_udp_raw", F_NetworkSendUDPRaw, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, 2},
};

} // namespace

void InitNetworkingFunctions()
{
    // The table is reset before any name is registered, so no network function can be found while
    // old slots remain.
    Network_ResetTable();
    for (const Entry& e : kFunctions)
        Function_Add(e.name, e.handler, e.count, 0);
}
