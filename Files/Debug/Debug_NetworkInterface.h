#pragma once
// The remote-debugger link: a framed TCP server on the loopback address whose
// listener is the debugger's, made only when asked for (the "-debugport"
// option, Debug_StartServer). A debugger that completed the handshake sends
// packets (0xBE11C0DE, 44, total size, command, payload); each is answered by
// zero or one reply packet (0xBE11C0DE, total size, command, payload) built
// in the connection's packet buffer. While the game is held (a pause, a
// breakpoint, a step) frames run no step and the link keeps serving.
//
// Requests come from outside: every count, length and position is bounded by
// the bytes of the packet; addresses the debugger sends back are used only
// when they name live code, objects or arrays of this process.
// Main thread, or the dialog thread while a modal dialog holds the main thread.
#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Value.h"

class IBuffer;
class CInstance;
class OBObjectBase;
class obSocket;
class Buffer_Standard;

// What the link reads and runs on higher floors (connected by the runner at start-up).
struct DebugLinkHooks {
    // The interpreter: payload writers (Files/Code/VM_DebugState.h).
    void (*writeValue)(IBuffer* buffer, const RValue* value) = nullptr;
    void (*writeInstanceDetails)(IBuffer* buffer, CInstance* instance) = nullptr;
    void (*writeObjectProperties)(IBuffer* buffer, OBObjectBase* object) = nullptr;
    void (*writeOverview)(IBuffer* buffer, uint32_t flags) = nullptr;
    void (*writeState)(IBuffer* buffer, uint32_t flags) = nullptr;
    // Data structures by kind (0 list, 1 map, 2 stack, 3 queue, 4 priority, 5 grid).
    void (*writeStructure)(IBuffer* buffer, uint32_t kind, int32_t id, int32_t start) = nullptr;
    bool (*setStructure)(uint32_t kind, int32_t id, int32_t element, int32_t second, const RValue* value) = nullptr;
    // The live array whose address the debugger names, or null.
    RefArray* (*findArray)(uint64_t address) = nullptr;
    // Runs bytecode whose names the link has bound (a watch or a condition) in
    // the current frame's self, other and locals (a dummy instance and new
    // locals without one), with errors only marking the failure; the value it
    // leaves into out. False when the code is refused or fails.
    bool (*runCode)(const uint8_t* code, uint32_t size, const char* const* strings, int count, RValue* out) = nullptr;
    // Breakpoints by code address (only instruction starts of the game's code are taken).
    void (*addBreakpoint)(uint64_t address, int32_t conditionSize, const uint8_t* condition) = nullptr;
    void (*removeBreakpoint)(uint64_t address) = nullptr;
    void (*clearBreakpoints)() = nullptr;
    void (*armBreakpoints)() = nullptr;
    void (*disarmBreakpoints)() = nullptr;
    // The interpreter's debug server (the link's pause loop, tick and step
    // state) installed or taken away.
    void (*installServer)(bool on) = nullptr;
    // Stepping: mode -1 none, 0 into, 1 over, 2 out, from the current frame's position.
    void (*setStep)(int32_t mode) = nullptr;
    // Marks the next poll time of the interpreter's debug loop.
    void (*markServiced)(uint64_t micros) = nullptr;
    // The window: messages, its front, the mouse in room coordinates.
    void (*pumpMessages)() = nullptr;
    void (*bringWindowToFront)() = nullptr;
    bool (*leftButtonDown)() = nullptr;
    void (*mouseInRoom)(double* x, double* y) = nullptr;
    // The first instance of the room's list whose mask holds the point, or -1.
    int32_t (*instanceAt)(double x, double y) = nullptr;
    // Texture pixels for command 18 (a memory-manager block the link frees):
    // false when none; surface ids map to their texture.
    bool (*readTexture)(int32_t id, bool isTexture, int32_t* textureId, int32_t* width, int32_t* height,
                        uint32_t** pixels) = nullptr;
    void (*writeSurfaceList)(IBuffer* buffer, bool on) = nullptr;
    // The debug-information file read beside the game (null, 0 when none).
    void (*debugInfoFile)(const uint8_t** data, uint32_t* size) = nullptr;
};
extern DebugLinkHooks g_DebugLinkHooks;
// True when every hook above is connected.
bool Debug_LinkHooksConnected();

// The start-up step: prints "Debug Init Remote Interface\n" and starts the
// server when a port was asked for (-1: none), and its pings when a ping port
// was (-1: none).
void Debug_InitRemoteInterface(int32_t port, int32_t pingPort = -1);
// Makes the debugger's server on 127.0.0.1 at the port (0: any free port);
// false when it cannot listen.
bool Debug_StartServer(int32_t port);
bool Debug_ServerExists();
// The port the server listens on (-1 without one).
int32_t Debug_ServerPort();
// Destroys the server and its connection (shutdown, and after a quit command).
void Debug_DestroyServer();

// Pings: while pings are on, every tick sends at most every half second the
// framed datagram "VLT:Ping" to 127.0.0.1 at the port, from a datagram socket
// of the socket table, so a debugger waiting there learns the game runs. A
// debugger's connection ends them. False when no socket could be made.
bool Debug_StartPing(int32_t port);
void Debug_Ping();
// Frees the ping socket's slot and turns pings off.
void Debug_DestroyPingSocket();
// The ping socket's slot (-1 none).
int32_t Debug_PingSocket();

bool Debug_IsConnected();
void Debug_SetConnected(bool connected);
bool Debug_IsPaused();
bool Debug_QuitRequested();
void Debug_QuitCommand();
int32_t Debug_PickedInstance();

// One incoming packet of a connection (the whole packet, header included).
void ProcessDebugPacket(obSocket* connection, Buffer_Standard* packetBuffer, const uint8_t* packet, size_t size);

// The per-frame service: polls the server, picking, frame-rate samples,
// the quit request.
void Debug_Tick();
// Holds the game until the debugger resumes (0), steps (1) or the quit flag is set (0).
int Debug_PauseLoop();
void Debug_SetPaused(bool paused);
void Debug_SetStepMode(int32_t mode);
// Command 9's payload (after the command word).
void Debug_SetBreakpoints(const uint8_t* payload, size_t size);
void Debug_PickInstance();
// Runs a breakpoint's condition (a code block) into result; false when it
// could not be evaluated (result is then "Unable to evaluate").
bool Debug_EvaluateCondition(const uint8_t* block, size_t size, RValue* result);
// The runtime error that holds the game while a debugger is connected: kept
// for the next state payload, which sends and clears it.
void Debug_SetErrorText(const char* text);
void Debug_WriteErrorText(IBuffer* buffer);
// A runtime error while a debugger is connected: the text becomes the pending
// error text, the pause loop holds the game until the debugger lets it go,
// and the text is cleared; true. False (nothing done) without a debugger.
bool Debug_HoldForError(const char* text);
// The console text collected for the debugger (forwarding is off unless turned on).
void Debug_SetConsoleForwarding(bool on);
void Debug_AppendMessage(const char* text);
void Debug_WriteMessages(IBuffer* buffer);
// Bytes of the C heap in use less the link's own buffers.
uint64_t Debug_HeapUsage();
// Around a modal dialog while a debugger is connected: a thread serves the
// link every 16 ms.
void Debug_StartDialogThread();
void Debug_StopDialogThread();
