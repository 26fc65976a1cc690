#pragma once
// The interpreter's side of the remote debugger: the debug server the
// debugger link installs while it runs, the interpreter's debug loop, and the
// breakpoint table with its break words.
//
// Stopping works by overwriting instruction words in the code bytes with
// break words (opcode byte 0xFF): 0xFFFF0000 at an armed breakpoint,
// 0xFF0F0000 in place of the next word when the debug loop steps or a break
// was requested. A break word with low half 0 stops (VM_Break), holds the game
// in the link's pause loop and then runs the word it replaced; low half
// 0xFFFF checks the element index on top of the stack; any other does nothing.
//
// The debugger link lies on a lower floor: the runner connects its commands
// to the functions below, and the link's own services reach the interpreter
// through the VMDebugServer it hands to VM_SetDebugServer.
#include <cstdint>

struct RValue;
class IBuffer;
struct VMExec;

// What the debugger link gives the interpreter while it has a debug server.
// Without one (the state after start-up) every run takes the fast loop and a
// stop word passes on.
struct VMDebugServer {
    // Runs the compiled expression of a conditional breakpoint (a buffer over
    // its bytes) as a watch expression into out; a script error in it sets the
    // script-error flag instead of ending the run.
    void (*evaluate)(RValue* out, IBuffer* condition) = nullptr;
    // Holds the game at a stop until the debugger resumes or steps.
    void (*pauseLoop)() = nullptr;
    // One step of the link, run from the debug loop when a poll is due.
    void (*tick)() = nullptr;
    // Long runs poll the link: every 20,000 instructions, when more than half
    // a second (the clock's microseconds) has passed since lastPollMicros.
    bool pollSwitch = false;
    uint64_t lastPollMicros = 0;
    // Stepping: mode 0 into, 1 over, 2 out, -1 none; the code bytes, source
    // line and depth (the sum of call depth + 1 over the frames) it started at.
    int32_t stepMode = -1;
    const uint8_t* stepCode = nullptr;
    int32_t stepLine = 0;
    int32_t stepDepth = 0;
    // A break asked for by the debugger: the next instruction stops.
    bool breakRequest = false;
    // The link's own sections of the state payload (VM_WriteDebugState): the
    // debug output collected since the last update (a string, the collection
    // emptied), the texture and surface section (the switch on or off) and
    // the last runtime error's text (a string, then cleared). Without them the
    // sections are written empty (an empty string, u32 0).
    void (*writeDebugOutput)(IBuffer* buffer) = nullptr;
    void (*writeTextures)(IBuffer* buffer, bool on) = nullptr;
    void (*writeLastError)(IBuffer* buffer) = nullptr;
};

// The source line of the frame's current instruction (-1 without one), and
// the step depth: the sum of (call depth + 1) over the frame and its outer frames.
int32_t VM_FrameLine(const VMExec* frame);
int32_t VM_FrameDepth(const VMExec* frame);

// Installs the link's debug server (null: none). While one is installed every
// run goes through the debug loop.
void VM_SetDebugServer(VMDebugServer* server);
VMDebugServer* VM_DebugServer();

// The debug loop: each word dispatched through the opcode table, the link
// polled, stepping and break requests turned into stops. With freeLocals the
// frame's owned locals are freed at the end (a watch evaluation's own frame);
// VM_Execute frees them itself.
void VM_ExecLoopDebug(VMExec* frame, RValue* result, bool freeLocals);

// --- the breakpoint table ----------------------------------------------------------
constexpr int VM_BREAKPOINT_COUNT = 256;
// An armed breakpoint's word.
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
// The stop the debug loop puts in place of the word it stops at.
constexpr uint32_t VM_STEP_WORD = 0xFF0F0000u;

struct VMBreakpoint {
    uint32_t savedWord = 0;        // the instruction word the break word replaces
    uint8_t* address = nullptr;    // the word in some code's bytes; null: a free record
    int32_t conditionSize = 0;     // bytes of the condition
    const uint8_t* condition = nullptr; // compiled condition expression (the link's), or null
};

// A record for the word at address (nothing when one holds it already, the
// table is full, or the address is not where an instruction of the game's
// code starts): the instruction's word is saved, with the condition (none
// for a size of 0 or less).
void VM_AddBreakpoint(uint8_t* address, int32_t conditionSize, const uint8_t* condition);
VMBreakpoint* VM_FindBreakpoint(const uint8_t* address);
// Frees the record holding the address (the code word is not touched unless
// the table is armed: then the saved word goes back).
void VM_RemoveBreakpoint(const uint8_t* address);
// Frees every record (after disarming an armed table).
void VM_ClearBreakpoints();
// As VM_ClearBreakpoints, and the debug loop's poll count starts again.
void VM_ResetBreakpoints();
// Writes the breakpoint word at every record's address, first record first.
void VM_ArmBreakpoints();
// Writes every record's saved word back, last record first.
void VM_DisarmBreakpoints();

// A break word's work (DoPopNull hands them over with stepBack set): the
// index check, or a stop that decides by the breakpoint's condition in games
// of the new format, pauses the game in the link and then runs the replaced
// instruction once, with the breakpoints disarmed meanwhile.
uint8_t* VM_Break(uint32_t word, uint8_t* sp, VMExec* f, bool stepBack);
