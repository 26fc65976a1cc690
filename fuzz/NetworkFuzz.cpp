// libFuzzer target of what peers send: the first byte chooses
//  - bit 0 set: the bytes, after a command word taken from the second byte,
//    are a debugger packet handed to the link's dispatch (the command reader
//    over a running game: instances, objects, arrays, data structures,
//    buffers, watch code blocks, breakpoints, pause and step);
//  - else bit 1 set: the bytes are datagrams (each a length byte, then up to
//    that many bytes) sent to a script's UDP socket, read with reliable
//    datagrams on when bit 3 is set (bit 2: each gets its right checksum, so
//    the sequence, duplicate and acknowledgement checks are reached);
//  - else: the bytes arrive on a framed server's client after a good
//    handshake (the frame reader with its refusals), then the peer goes.
// Watch code runs in the interpreter; a long run is cut at its second message
// pump (every 4096th branch pumps).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/CRC32.h"
#include "Files/Base/RunState.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/obSocket.h"
#include "Files/Run/Run_Command.h"
#include "SaveLoadFuzzGame.h"
#include "fuzz/FuzzBuiltinCalls.h"

namespace {

int g_pumps = 0;

void CutLongRuns()
{
    if (++g_pumps >= 2)
        for (VMExec* frame = VM_CurrentFrame(); frame != nullptr; frame = frame->outer)
            VM_Stop(frame);
}

void PutWord(std::vector<uint8_t>& out, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(w >> (8 * i)));
}

// Drains what the server sent to the peer.
void Drain(int peer)
{
    uint8_t sink[4096];
    while (HostSocket_Available(peer) > 0 && HostSocket_Receive(peer, sink, sizeof sink) > 0) {
    }
}

void FrameReader(int32_t server, int port, const uint8_t* data, size_t size)
{
    const int peer = HostSocket_Create(Host::SocketKind::Stream);
    if (peer < 0 || HostSocket_Connect(peer, Network_Loopback(port)) != 0)
        std::abort();
    HostSocket_SetNonBlocking(peer, true);
    std::vector<uint8_t> bytes;
    PutWord(bytes, kNetworkClientAnswer[0]);
    PutWord(bytes, kNetworkClientAnswer[1]);
    PutWord(bytes, 16);
    PutWord(bytes, 0);
    bytes.insert(bytes.end(), data, data + size);
    // The greeting first; then the answer and the input.
    for (int i = 0; i < 50 && HostSocket_Available(peer) < 18; ++i)
        Network_Poll();
    Drain(peer);
    size_t sent = 0;
    for (int i = 0; i < 200 && sent < bytes.size(); ++i) {
        const int64_t n = HostSocket_Send(peer, bytes.data() + sent, bytes.size() - sent);
        if (n > 0)
            sent += size_t(n);
        Network_Poll();
        Drain(peer);
    }
    HostSocket_Close(peer);
    for (int i = 0; i < 20; ++i)
        Network_Poll();
    (void)server;
}

void Datagrams(uint8_t mode, const uint8_t* data, size_t size)
{
    static int32_t slot = -1;
    static int peer = -1;
    static Host::SocketAddress to;
    if (slot < 0) {
        obSocket* socket = Network_MakeSlotSocket(NETWORK_UDP, 65536, &slot);
        Host::SocketAddress local;
        peer = HostSocket_Create(Host::SocketKind::Datagram);
        if (!socket || !socket->MakeHandle() || HostSocket_Bind(socket->handle, Network_Loopback(0)) != 0 ||
            !HostSocket_LocalAddress(socket->handle, &local) || peer < 0 ||
            HostSocket_Bind(peer, Network_Loopback(0)) != 0)
            std::abort();
        HostSocket_SetNonBlocking(peer, true);
        to = Network_Loopback(local.port);
    }
    Network_SlotSocket(slot)->reliable = (mode & 8) != 0;
    for (int sent = 0; size > 0 && sent < 16; ++sent) {
        const size_t n = std::min<size_t>(data[0], size - 1);
        std::vector<uint8_t> datagram(data + 1, data + 1 + n);
        data += 1 + n;
        size -= 1 + n;
        if ((mode & 4) && datagram.size() >= 4) {
            const uint32_t crc = CRC32_Data(datagram.data() + 4, datagram.size() - 4);
            for (int i = 0; i < 4; ++i)
                datagram[size_t(i)] = uint8_t(crc >> (8 * i));
        }
        HostSocket_SendTo(peer, datagram.data(), datagram.size(), to);
        Network_Poll();
        Drain(peer);
    }
    Network_Poll();
    Drain(peer);
    // Peers and acknowledgements waiting to be sent again go with the input.
    Rely_Reset();
}

void DebugPacket(const uint8_t* data, size_t size)
{
    static obSocket connection(NETWORK_TCP);
    static Buffer_Standard reply(1024, eBuffer_Grow, 1);
    const uint32_t command = size ? data[0] % 24 : 0;
    std::vector<uint8_t> packet;
    PutWord(packet, kDebugPacketMagic);
    PutWord(packet, kDebugPacketHeaderWord);
    PutWord(packet, uint32_t(16 + (size ? size - 1 : 0)));
    PutWord(packet, command);
    if (size > 1)
        packet.insert(packet.end(), data + 1, data + size);
    reply.Seek(eBuffer_SeekStart, 0);
    g_pumps = 0;
    ProcessDebugPacket(&connection, &reply, packet.data(), packet.size());
    Debug_SetPaused(false);
    Debug_SetStepMode(-1);
    Run_PendingRoom = ROOM_CHANGE_NONE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    static int32_t server = -1;
    static int port = 0;
    if (!ready) {
        savefuzz::Running();
        fuzzcall::Quieten();
        VM_SetMessagePump(CutLongRuns);
        obServer* s = new obServer(false);
        if (s->Start(NETWORK_TCP, 0, 8, false) != 0)
            std::abort();
        server = Network_AllocSocketSlot();
        Network_Slot(server)->server = s;
        s->SetId(server);
        port = s->listener->port;
        ready = true;
    }
    if (size == 0)
        return 0;
    if (data[0] & 1)
        DebugPacket(data + 1, size - 1);
    else if (data[0] & 2)
        Datagrams(data[0], data + 1, size - 1);
    else
        FrameReader(server, port, data + 1, size - 1);
    savefuzz::PlaySteps(1);
    return 0;
}
