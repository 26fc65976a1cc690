// The debugger link: its server and connection, the packet dispatch and the
// commands answered through the command reader.
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Debug_LinkInternal.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Files/Base/Console.h"
#include "Files/Base/RunState.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

// Starts with null pointers. The reply builders below call hooks such as writeValue and
// readTexture with no null test, so they count on the runner having connected them before packets
// arrive; installServer and debugInfoFile are tested where they are called.
DebugLinkHooks g_DebugLinkHooks;
// What the link keeps between calls: the server, the ping socket, the pause and connection flags,
// and the frame-rate samples that FrameUpdate reports and then clears.
DebugLinkState g_DebugLink;

// The result is one chain of pointer tests, so a hook added to the struct counts here only once it
// is named in the chain.
bool Debug_LinkHooksConnected()
{
    const DebugLinkHooks& h = g_DebugLinkHooks;
    return h.writeValue && h.writeInstanceDetails && h.writeObjectProperties && h.writeOverview && h.writeState &&
           h.writeStructure && h.setStructure && h.findArray && h.runCode && h.addBreakpoint && h.removeBreakpoint &&
           h.clearBreakpoints && h.armBreakpoints && h.disarmBreakpoints && h.installServer && h.setStep &&
           h.markServiced && h.pumpMessages && h.bringWindowToFront && h.leftButtonDown && h.mouseInRoom &&
           h.instanceAt && h.readTexture && h.writeSurfaceList && h.debugInfoFile;
}

// --- requests ---------------------------------------------------------------------------

bool DebugRequest::Take(void* out, size_t n)
{
    // Written as size - pos < n because pos + n could wrap for a huge n; this relies on pos never
    // passing size. One short read clears ok for good, so later reads fail too and yield zeros.
    // With size 18 and pos 16, a U32 finds 2 bytes left, fails and returns 0.
    if (!ok || size - pos < n) {
        ok = false;
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, data + pos, n);
    pos += n;
    return true;
}

// Builds the word lowest byte first whatever the host's byte order: the bytes DE C0 11 BE give
// 0xBE11C0DE.
uint32_t DebugRequest::U32()
{
    uint8_t b[4];
    Take(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t DebugRequest::U64()
{
    // The low half is read in a statement of its own, since C++ leaves open which operand of | is
    // evaluated first; two reads in one expression could swap the halves.
    const uint64_t low = U32();
    return low | uint64_t(U32()) << 32;
}

double DebugRequest::F64()
{
    const uint64_t bits = U64();
    double d;
    // Copies the bit pattern; a cast would convert the integer's value instead. A failed read
    // leaves zero bits, which is 0.0.
    std::memcpy(&d, &bits, 8);
    return d;
}

std::string DebugRequest::Text()
{
    const uint32_t length = U32();
    // The length is checked against the bytes left before the string is made, so a claimed length
    // of billions allocates nothing.
    if (!ok || length > Remaining()) {
        ok = false;
        return {};
    }
    std::string text(reinterpret_cast<const char*>(data + pos), length);
    // The position moves by the declared length, even when the text is cut at a zero below. A
    // length of 6 over "abc" and three zeros returns "abc" and still steps 6 bytes, so the next
    // field is read from its true start.
    pos += length;
    // A text of the request may carry its zero.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

bool DebugRequest::Count(uint32_t count, size_t each)
{
    // Here each is the least number of bytes an entry takes. Dividing avoids the overflow a
    // product could have: 0x40000000 entries of 4 bytes wrap to 0 in 32 bits. With 40 bytes left
    // and entries of 12, a count of 3 passes and 4 fails.
    if (!ok || (each > 0 && count > Remaining() / each)) {
        ok = false;
        return false;
    }
    return true;
}

// --- server and connection ------------------------------------------------------------------

namespace {

void OnPacket(obSocket* connection, Buffer_Standard* packetBuffer, const uint8_t* packet, size_t size)
{
    ProcessDebugPacket(connection, packetBuffer, packet, size);
}

void OnConnected()
{
    // Pings exist so that a waiting debugger can find the game; once one has connected they have
    // done their work.
    Debug_DestroyPingSocket();
    Debug_SetConnected(true);
}

// Undoes what would otherwise outlast the debugger: with nobody left to resume it, a paused game
// would stay held. Debug_DestroyServer also calls this when the link is still marked connected.
void OnDisconnected()
{
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    Debug_SetConnected(false);
}

obSocket* Connection()
{
    obServer* server = g_DebugLink.server;
    if (!server || !server->clients)
        return nullptr;
    // The owners list holds the listener as well and may have empty entries, so both are passed
    // over; the first client in the connected state is the answer.
    for (obSocket* s : server->clients->owners)
        if (s && s != server->listener && s->state == CLIENT_CONNECTED)
            return s;
    return nullptr;
}

} // namespace

void Debug_InitRemoteInterface(int32_t port, int32_t pingPort)
{
    silent_csol->Output("Debug Init Remote Interface\n");
    // The order of the tests matters: pings begin only after the server listens, so a debugger
    // that hears one has something to connect to. Port 0 passes, as it asks for any free port.
    if (port >= 0 && Debug_StartServer(port) && pingPort >= 0)
        Debug_StartPing(pingPort);
}

bool Debug_StartServer(int32_t port)
{
    // A second call keeps the running server, whatever port it asks for, and reports success.
    if (g_DebugLink.server)
        return true;
    obServer* server = new obServer(false);
    if (server->Start(NETWORK_TCP, port, 1, true) != 0) {
        delete server;
        dbg_csol->Output("Debugger: cannot listen on port %d\n", port);
        return false;
    }
    // Recorded only after Start has succeeded, so a failed start can delete its server with
    // nothing else pointing at it.
    g_DebugLink.server = server;
    g_NetworkDebugger.packet = OnPacket;
    g_NetworkDebugger.connected = OnConnected;
    g_NetworkDebugger.disconnected = OnDisconnected;
    if (g_DebugLinkHooks.installServer)
        g_DebugLinkHooks.installServer(true);
    // Prints the listener's port and not the argument, which may be 0 for any free port.
    dbg_csol->Output("Debugger: listening on 127.0.0.1:%d\n", server->listener->port);
    return true;
}

bool Debug_ServerExists() { return g_DebugLink.server != nullptr; }

int32_t Debug_ServerPort() { return g_DebugLink.server ? g_DebugLink.server->listener->port : -1; }

void Debug_DestroyServer()
{
    obServer* server = g_DebugLink.server;
    if (!server)
        return;
    // Cleared before the teardown begins, so that Debug_ServerExists, Debug_ServerPort and
    // Connection already answer as if there were no server while the sockets are being removed.
    g_DebugLink.server = nullptr;
    if (server->clients)
        for (obSocket* s : server->clients->owners)
            if (s && s != server->listener) {
                server->RemoveClient(s);
                Network_Retire(s);
            }
    // The flag is still set if removing the clients did not run the disconnect step. Testing it
    // keeps that step from running twice.
    if (g_DebugLink.connected)
        OnDisconnected();
    Debug_DestroyPingSocket();
    if (g_DebugLinkHooks.installServer)
        g_DebugLinkHooks.installServer(false);
    server->Destroy();
    Network_Retire(server);
}

// --- pings ----------------------------------------------------------------------------------

namespace {
// In microseconds, as Timing_GetMicroseconds counts: half a second.
constexpr uint64_t kPingInterval = 500000;
const char kPingHost[] = "127.0.0.1";

// The ping socket when its slot still holds it.
obSocket* PingSocket()
{
    const DebugLinkState& l = g_DebugLink;
    const SocketSlot* slot = Network_Slot(l.pingSocket);
    // The slot number alone proves nothing, since a freed slot can be taken by another socket. The
    // stored object pointer has to match as well.
    return slot && slot->inUse && slot->socket == l.pingObject ? l.pingObject : nullptr;
}
} // namespace

bool Debug_StartPing(int32_t port)
{
    // Drops an earlier ping socket first, so starting again with another port does not leave its
    // slot occupied.
    Debug_DestroyPingSocket();
    int32_t slot = -1;
    obSocket* socket = Network_MakeSlotSocket(NETWORK_UDP, 0, &slot);
    if (!socket)
        return false;
    if (!socket->MakeHandle()) {
        // Nothing has been recorded in the link state yet, so the new slot must be given back
        // here.
        Network_DestroySlot(slot);
        return false;
    }
    DebugLinkState& l = g_DebugLink;
    l.pingSocket = slot;
    l.pingObject = socket;
    l.pingHost = kPingHost;
    l.pingPort = port;
    l.pingOn = true;
    // Zero means that no ping has been sent, which lets the next Debug_Ping send at once.
    l.lastPing = 0;
    return true;
}

void Debug_Ping()
{
    DebugLinkState& l = g_DebugLink;
    const uint64_t now = Timing_GetMicroseconds();
    // With the last ping at 1000000, a call at 1400000 returns here and one at 1500000 sends.
    if (l.lastPing != 0 && now - l.lastPing < kPingInterval)
        return;
    // The time is taken before the send and whatever its outcome, so a failing socket is tried
    // once per interval and not on each tick.
    l.lastPing = now;
    dbg_csol->Output("PingIP %s Port:%d\n", l.pingHost.c_str(), int(l.pingPort));
    if (obSocket* socket = PingSocket()) {
        // Eight characters listed singly, so the array has no closing zero and sizeof gives
        // exactly the payload length.
        static const char kPing[8] = {'V', 'L', 'T', ':', 'P', 'i', 'n', 'g'};
        const int64_t sent = socket->SendPacketTo(l.pingHost.c_str(), l.pingPort, kPing, sizeof kPing, true);
        dbg_csol->Output("---sent= %d\n", int(sent));
    }
}

void Debug_DestroyPingSocket()
{
    DebugLinkState& l = g_DebugLink;
    if (l.pingSocket >= 0) {
        dbg_csol->Output("DebuggerDestroyIPSocket %d\n", int(l.pingSocket));
        // The slot is destroyed only while it still holds the link's own socket; otherwise some
        // other user's socket would go. The fields are reset in both cases, so a repeated call
        // finds -1 and frees nothing.
        if (PingSocket())
            Network_DestroySlot(l.pingSocket);
        l.pingSocket = -1;
        l.pingObject = nullptr;
    }
    l.pingOn = false;
}

int32_t Debug_PingSocket() { return g_DebugLink.pingSocket; }

bool Debug_IsConnected() { return g_DebugLink.connected; }

void Debug_SetConnected(bool connected)
{
    g_DebugLink.connected = connected;
    if (connected) {
        dbg_csol->Output("Debugger connected\n");
        return;
    }
    dbg_csol->Output("Debugger disconnected\n");
    // The frame wait and the profiler are set by the flags of command 1. With the debugger gone no
    // further update would put them back, so it is done here.
    g_RunState.frameWait = 1;
    g_Profiler.SetEnabled(false);
}

bool Debug_IsPaused() { return g_DebugLink.paused; }
bool Debug_QuitRequested() { return g_DebugLink.quitRequested; }
int32_t Debug_PickedInstance() { return g_DebugLink.pickedInstance; }

void Debug_QuitCommand()
{
    g_DebugLink.quitRequested = true;
    dbg_csol->Output("Got Debugger quit command\n");
}

void Debug_Send(obSocket* connection, const uint8_t* bytes, size_t length)
{
    // Whole or not at all: what the socket does not take at once follows on
    // the next polls; a debugger that stops reading is dropped by its server.
    if (connection)
        connection->SendWhole(bytes, length);
}

// --- replies --------------------------------------------------------------------------------

namespace {

// Writes into bytes already in the buffer, lowest first as U32 reads them, and leaves the buffer's
// position alone. The four bytes at the offset must have been written before.
void PatchWord(IBuffer* buffer, size_t at, uint32_t value)
{
    uint8_t* p = buffer->Data() + at;
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// Sends the reply built from the start of the packet buffer, its size written at offset 4.
void SendReply(obSocket* connection, IBuffer* reply)
{
    // The position is the reply's length, since writing began at 0. The buffer is used again for
    // each reply, so its own size could include bytes of a longer, earlier one.
    const int32_t size = reply->Position();
    PatchWord(reply, 4, uint32_t(size));
    Debug_Send(connection, reply->Data(), size_t(size));
}

// Rewinds the buffer and writes the 12-byte header. The second word is a placeholder at offset 4
// that SendReply fills in once the payload's length is known.
void BeginReply(IBuffer* reply, uint32_t command)
{
    reply->Seek(eBuffer_SeekStart, 0);
    Debug_WriteU32(reply, kDebugPacketMagic);
    Debug_WriteU32(reply, 0);
    Debug_WriteU32(reply, command);
}

// The samples or the running sum are reset once reported, so each update covers the frames since
// the one before. The new format sends single samples, the frame rate and the tags; the old one
// sends one average.
void FrameUpdate(IBuffer* reply, DebugRequest& request)
{
    const uint32_t echo = request.U32();
    const int32_t flags = int32_t(request.U32());
    Debug_WriteU32(reply, g_DebugLink.paused ? 1 : 0);
    Debug_WriteU32(reply, echo);
    if (g_GameHeader.newFormat) {
        Debug_WriteU32(reply, uint32_t(g_DebugLink.samples.size()));
        for (float f : g_DebugLink.samples)
            Debug_WriteF32(reply, f);
        Debug_WriteS32(reply, g_RunState.fps);
        g_DebugLink.samples.clear();
    } else {
        // No frame since the last update: the average is 0.
        const int32_t average = g_DebugLink.sampleCount ? int32_t(g_DebugLink.sampleSum / float(g_DebugLink.sampleCount)) : 0;
        Debug_WriteS32(reply, average);
        g_DebugLink.sampleSum = 0;
        g_DebugLink.sampleCount = 0;
    }
    Debug_WriteU32(reply, uint32_t(Debug_HeapUsage()));
    Debug_WriteU64(reply, 0);
    if (g_GameHeader.newFormat) {
        // The count goes out in two bytes, so it is capped to fit: of 70000 tags the first 65535
        // are sent.
        const int count = std::min(Debug_TagCount(), 0xFFFF);
        uint8_t word[2] = {uint8_t(count), uint8_t(count >> 8)};
        Debug_WriteBytes(reply, word, 2);
        for (int i = 0; i < count; ++i) {
            const DebugTag& tag = Debug_GetTag(i);
            uint8_t kind[2] = {uint8_t(tag.kind), uint8_t(tag.kind >> 8)};
            Debug_WriteBytes(reply, kind, 2);
            Debug_WriteString(reply, tag.text.c_str());
        }
        Debug_FrameUpdateTags();
    }
    Debug_WriteMessages(reply);
    // Bit 0 turns the profiler on and bit 1 turns the frame wait off. Both are set afresh by each
    // update, so a debugger must repeat a flag to keep its effect: flags 3 followed by flags 0
    // restores the wait and stops the profiler.
    g_Profiler.SetEnabled((flags & 1) != 0);
    g_RunState.frameWait = (flags & 2) ? 0 : 1;
    g_Profiler.WriteToBuffer(reply);
}

void InstanceDetails(IBuffer* reply, DebugRequest& request)
{
    const uint32_t count = request.U32();
    // Each entry is one 4-byte id, so after this test the reads in the loop cannot run short. A
    // refused count leaves the payload empty.
    if (!request.Count(count, 4))
        return;
    Debug_WriteU32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = int32_t(request.U32());
        Debug_WriteU32(reply, uint32_t(id));
        CInstance* instance = Instance_FindById(id);
        // An id may still be found after its instance has stopped being live; such an id is
        // answered with 0, like an unknown one.
        if (instance && Instance_IsLive(instance)) {
            Debug_WriteU32(reply, 1);
            g_DebugLinkHooks.writeInstanceDetails(reply, instance);
        } else {
            Debug_WriteU32(reply, 0);
        }
    }
}

void ObjectProperties(IBuffer* reply, DebugRequest& request)
{
    const uint32_t count = request.U32();
    if (!request.Count(count, 8))
        return;
    // Only objects of the object table are read: an address is a claim to check.
    std::unordered_set<uint64_t> live;
    // The table is walked once per request, so each reference then costs a single hash lookup.
    // References are compared as plain numbers and turned into a pointer only after a match.
    for (int i = 0, n = ObjectTable_Capacity(); i < n; ++i)
        if (OBObjectBase* o = ObjectTable_Get(i))
            live.insert(uint64_t(reinterpret_cast<uintptr_t>(o)));
    Debug_WriteU32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t reference = request.U64();
        Debug_WriteU64(reply, reference);
        if (reference != 0 && live.count(reference)) {
            Debug_WriteU32(reply, 1);
            g_DebugLinkHooks.writeObjectProperties(reply, reinterpret_cast<OBObjectBase*>(uintptr_t(reference)));
        } else {
            Debug_WriteU32(reply, 0);
        }
    }
}

void Watches(IBuffer* reply, DebugRequest& request)
{
    const uint32_t count = request.U32();
    // Eight bytes are the least an entry can take: the watch number and one word of its block.
    // Blocks vary in length, so the loop also tests ok on each pass.
    if (!request.Count(count, 8))
        return;
    Debug_WriteU32(reply, count);
    for (uint32_t i = 0; i < count && request.ok; ++i) {
        const uint32_t watch = request.U32();
        RValue value;
        // Gives writeValue a defined value to send when the evaluation fails before it has set
        // one.
        RValue_SetUndefined(&value);
        // A failed evaluation marks the whole request as failed. This watch is still answered,
        // then the loop ends, because the position of the next block is no longer certain.
        if (!Debug_EvaluateBlock(request, &value))
            request.ok = false;
        Debug_WriteU32(reply, watch);
        g_DebugLinkHooks.writeValue(reply, &value);
        RValue_Free(&value);
    }
}

void State(IBuffer* reply, DebugRequest& request)
{
    // The paused word goes first and tells the debugger which layout follows: the overview of a
    // running game, or the heap figure and full state of a held one.
    const uint32_t flags = request.U32();
    Debug_WriteU32(reply, g_DebugLink.paused ? 1 : 0);
    if (!g_DebugLink.paused) {
        g_DebugLinkHooks.writeOverview(reply, flags);
        return;
    }
    Debug_WriteU32(reply, uint32_t(Debug_HeapUsage()));
    Debug_WriteU64(reply, 0);
    g_DebugLinkHooks.writeState(reply, flags);
}

void Arrays(IBuffer* reply, DebugRequest& request)
{
    const uint32_t count = request.U32();
    if (!request.Count(count, 12))
        return;
    Debug_WriteU32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t reference = request.U64();
        int32_t first = int32_t(request.U32());
        // The address is looked up by the hook and never followed directly. An unknown or zero one
        // is answered with 0 rows and none sent.
        RefArray* array = reference ? g_DebugLinkHooks.findArray(reference) : nullptr;
        const int32_t rows = array ? array->rowCount : 0;
        int32_t sent;
        // A negative first row asks for the whole array if it is small: 7 rows are all sent, while
        // for 11 only the row count goes out, and the debugger can then ask by position.
        if (first < 0) {
            first = 0;
            sent = rows <= 10 ? rows : 0;
        } else {
            // A page of at most ten rows. Of 25 rows, a first row of 20 sends 5 and one of 25
            // sends none; comparing before subtracting keeps the number from going negative.
            sent = first < rows ? std::min(10, rows - first) : 0;
        }
        Debug_WriteU64(reply, reference);
        Debug_WriteU32(reply, uint32_t(rows));
        Debug_WriteU32(reply, uint32_t(first));
        Debug_WriteU32(reply, uint32_t(sent));
        for (int32_t r = first; r < first + sent; ++r) {
            const RefArrayRow& row = array->rows[r];
            Debug_WriteU32(reply, uint32_t(row.length));
            for (int32_t c = 0; c < row.length; ++c)
                g_DebugLinkHooks.writeValue(reply, &row.values[c]);
        }
    }
}

void Structures(IBuffer* reply, DebugRequest& request)
{
    const uint32_t count = request.U32();
    if (!request.Count(count, 12))
        return;
    Debug_WriteU32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = request.U32();
        const int32_t index = int32_t(request.U32());
        const int32_t start = int32_t(request.U32());
        Debug_WriteU32(reply, kind);
        Debug_WriteU32(reply, uint32_t(index));
        Debug_WriteU32(reply, uint32_t(std::max(start, 0)));
        // A kind above 5 gets the three echoed words and nothing after them. The hook is given the
        // start as received, while the echo above shows a negative one as 0.
        if (kind <= 5)
            g_DebugLinkHooks.writeStructure(reply, kind, index, start);
    }
}

void Buffers(IBuffer* reply, DebugRequest& request, const Buffer_Standard* own)
{
    const int32_t count = int32_t(request.U32());
    if (count < 0 || !request.Count(uint32_t(count), 8))
        return;
    Debug_WriteU32(reply, uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = int32_t(request.U32());
        const uint32_t block = request.U32();
        Debug_WriteU32(reply, uint32_t(index));
        IBuffer* buffer = Buffer_Get(index);
        // The reply being built can itself be named here. Copying it into itself would read from
        // memory that the write may move, so it is answered like a missing buffer, with all bits
        // set in place of a size.
        if (!buffer || buffer == own) {
            Debug_WriteU32(reply, 0xFFFFFFFFu);
            continue;
        }
        const int64_t size = std::max(buffer->Size(), 0);
        int64_t start = int64_t(block) * 1024;
        // A block past the end is moved back to the last one. At size 2500, block 9 becomes start
        // 2048 with length 452. Subtracting 1 from the size matters at exact multiples: 2048 bytes
        // end with the block at 1024, not an empty one at 2048.
        if (start >= size)
            start = size > 0 ? ((size - 1) / 1024) * 1024 : 0;
        const int64_t length = std::clamp<int64_t>(size - start, 0, 1024);
        Debug_WriteU32(reply, uint32_t(size));
        Debug_WriteU32(reply, uint32_t(buffer->Kind()));
        Debug_WriteU32(reply, uint32_t(buffer->Alignment()));
        Debug_WriteU32(reply, uint32_t(buffer->Position()));
        Debug_WriteU32(reply, uint32_t(start));
        Debug_WriteU32(reply, uint32_t(length));
        Debug_WriteBytes(reply, buffer->Data() + start, size_t(length));
    }
}

void EditStructure(IBuffer* reply, DebugRequest& request)
{
    const uint32_t kind = request.U32();
    const int32_t index = int32_t(request.U32());
    const int32_t element = int32_t(request.U32());
    const int32_t second = int32_t(request.U32());
    const uint32_t valueType = request.U32();
    RValue value;
    if (valueType == 1) {
        const std::string text = request.Text();
        RValue_SetString(&value, text.c_str());
    } else {
        RValue_SetReal(&value, request.F64());
    }
    // The fields have been read by now, so a request that ran short anywhere has ok false and
    // changes nothing. The value belongs to this function and is freed whatever the hook returns.
    const bool done = request.ok && kind <= 5 && g_DebugLinkHooks.setStructure(kind, index, element, second, &value);
    RValue_Free(&value);
    Debug_WriteU32(reply, done ? 1 : 0);
}

void Textures(IBuffer* reply, DebugRequest& request)
{
    const int32_t count = int32_t(request.U32());
    if (count < 0 || !request.Count(uint32_t(count), 8))
        return;
    Debug_WriteU32(reply, uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = int32_t(request.U32());
        const bool isTexture = request.U32() != 0;
        int32_t texture = -1, width = 0, height = 0;
        uint32_t* pixels = nullptr;
        if (!g_DebugLinkHooks.readTexture(id, isTexture, &texture, &width, &height, &pixels)) {
            // A lone -1 stands for the whole entry; no sizes or pixels follow it.
            Debug_WriteS32(reply, -1);
            continue;
        }
        Debug_WriteS32(reply, texture);
        Debug_WriteS32(reply, isTexture ? -1 : id);
        Debug_WriteU32(reply, uint32_t(width));
        Debug_WriteU32(reply, uint32_t(height));
        // The factors are widened before multiplying, at 4 bytes a pixel: 64 by 32 gives 8192.
        const size_t bytes = size_t(width) * size_t(height) * 4;
        Debug_WriteU32(reply, uint32_t(bytes));
        Debug_WriteBytes(reply, pixels, bytes);
        MemoryManager::Free(pixels);
    }
}

} // namespace

// Writes one command's payload at the reply's current position, without a header, and reads its
// request from where the last one ended. That lets a single command and a list of them share this
// code. An unknown command writes nothing and returns false.
bool Debug_ReadCommand(uint32_t command, IBuffer* reply, DebugRequest& request, const Buffer_Standard* own)
{
    switch (command) {
    case 1: FrameUpdate(reply, request); return true;
    case 7: InstanceDetails(reply, request); return true;
    case 8: ObjectProperties(reply, request); return true;
    case 10: Watches(reply, request); return true;
    case 11: State(reply, request); return true;
    case 12: Arrays(reply, request); return true;
    case 13: Structures(reply, request); return true;
    case 15: Debug_WriteU32(reply, uint32_t(g_DebugLink.pickedInstance)); return true;
    case 16: Buffers(reply, request, own); return true;
    case 17: EditStructure(reply, request); return true;
    case 18: Textures(reply, request); return true;
    default:
        dbg_csol->Output("Debug_ReadCommand: unknown command %d\n", int(command));
        return false;
    }
}

void Debug_ProcessCommandList(uint32_t command, obSocket* connection, Buffer_Standard* reply, const uint8_t* packet,
                              size_t size)
{
    // Offset 16 is the first payload byte, after the four header words. A list keeps this one
    // request for its commands, so each handler must consume exactly its own fields.
    DebugRequest request{packet, size, 16};
    BeginReply(reply, command);
    if (command == 19) {
        // A count beyond the packet is answered as any other: the bare header.
        const uint32_t count = request.U32();
        if (request.Count(count, 4)) {
            // The listed numbers come first; each command's request follows in order.
            std::vector<uint32_t> commands(count);
            for (uint32_t& c : commands)
                c = request.U32();
            Debug_WriteU32(reply, count);
            for (uint32_t c : commands) {
                Debug_WriteU32(reply, c);
                // A list inside a list is not opened, which rules out recursion; its number is
                // still echoed, with no payload.
                if (c == 19)
                    dbg_csol->Output("Debug_ReadCommand: unknown command %d\n", 19);
                else
                    Debug_ReadCommand(c, reply, request, reply);
            }
        }
    } else {
        // The reply is passed twice: as the target, and as the buffer command 16 must not read.
        Debug_ReadCommand(command, reply, request, reply);
    }
    SendReply(connection, reply);
}

void ProcessDebugPacket(obSocket* connection, Buffer_Standard* packetBuffer, const uint8_t* packet, size_t size)
{
    // Sixteen bytes are the full header. The test also keeps size - 16, used for command 9, from
    // wrapping below zero.
    if (size < 16 || !packetBuffer) {
        dbg_csol->Output("ProcessDebugPacket called with unknown command %d\n", -1);
        return;
    }
    DebugRequest request{packet, size, 12};
    const uint32_t command = request.U32();
    switch (command) {
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 16: case 17: case 18: case 19:
        // Answered through a fresh request that starts at the payload; the one made here served to
        // read the command word.
        Debug_ProcessCommandList(command, connection, packetBuffer, packet, size);
        break;
    case 2:
        Debug_SendGameStructure(connection, packetBuffer);
        break;
    case 3:
        Debug_SetPaused(true);
        break;
    case 4:
        Debug_SetPaused(false);
        break;
    case 6:
        Debug_SetStepMode(int32_t(request.U32()));
        break;
    case 9:
        Debug_SetBreakpoints(packet + 16, size - 16);
        break;
    case 14:
        // Only marks a pending room change; the restart itself does not happen while the packet is
        // being handled.
        Run_PendingRoom = ROOM_CHANGE_RESTART;
        if (Debug_TagsEnabled())
            Debug_AddTag(DEBUG_TAG_GAME, "Game restarted");
        break;
    case 15:
        BeginReply(packetBuffer, 15);
        Debug_WriteU32(packetBuffer, uint32_t(g_DebugLink.pickedInstance));
        SendReply(connection, packetBuffer);
        break;
    case 20:
        Debug_QuitCommand();
        break;
    case 21:
        Debug_SendOBDebug(connection, packetBuffer);
        break;
    default:
        dbg_csol->Output("ProcessDebugPacket called with unknown command %d\n", int(command));
        break;
    }
}

void Debug_SendOBDebug(obSocket* connection, Buffer_Standard* reply)
{
    // Built without BeginReply because this reply has no command word: the data starts at offset
    // 8. The size stays at offset 4, so SendReply still fits. Without a file a single zero word is
    // sent, 12 bytes in all.
    reply->Seek(eBuffer_SeekStart, 0);
    Debug_WriteU32(reply, kDebugPacketMagic);
    Debug_WriteU32(reply, 0);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (g_DebugLinkHooks.debugInfoFile)
        g_DebugLinkHooks.debugInfoFile(&data, &size);
    if (data && size)
        Debug_WriteBytes(reply, data, size);
    else
        Debug_WriteU32(reply, 0);
    dbg_csol->Output("Debug_SendOBDebug: packet size %d\n", int(reply->Position()));
    SendReply(connection, reply);
}

void Debug_SendGameStructure(obSocket* connection, Buffer_Standard* reply)
{
    BeginReply(reply, 2);
    Debug_WriteGameStructure(reply);
    dbg_csol->Output("Debug_SendGameStructure: packet size %d\n", int(reply->Position()));
    SendReply(connection, reply);
}

uint64_t Debug_HeapUsage()
{
    const int64_t heap = MemoryManager::HeapBytes();
    int64_t own = int64_t(g_DebugLink.console.capacity());
    // The link's own memory is taken off so that being debugged does not inflate the figure. The
    // console text counts by its capacity, which is what it holds allocated, not by its length.
    if (obSocket* c = Connection())
        own += int64_t(c->receive.size()) + (c->packetBuffer ? c->packetBuffer->Size() : 0);
    // Held at zero, since a negative difference would turn into a huge unsigned number.
    return uint64_t(std::max<int64_t>(heap - own, 0));
}
