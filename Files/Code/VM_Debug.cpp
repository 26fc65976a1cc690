// The debug loop, the breakpoint table and break words.
#include "Files/Code/VM_Debug.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/VM_Listing.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "Host/Clock/HostClock.h"
#include "files/javascript/JS_Exception.h"

namespace {

VMDebugServer* s_server = nullptr;
VMBreakpoint s_breakpoints[VM_BREAKPOINT_COUNT];
bool s_armed = false;
// Instructions since the debug loop last looked at the clock.
int32_t s_pollCount = 0;

constexpr int32_t kPollInstructions = 20000;
constexpr uint64_t kPollMicros = 500000;

// Whether the step in progress stops at the frame's current instruction.
bool StepStops(const VMExec* f, const VMDebugServer& server)
{
    if (f->sourceText == nullptr) return false;
    const int32_t line = VM_FrameLine(f);
    if (f->code == server.stepCode && line == server.stepLine) return false;
    if (server.stepMode == 0) return true;
    const bool shallower = VM_FrameDepth(f) <= server.stepDepth;
    if (server.stepMode == 2) return shallower && f->code != server.stepCode;
    return shallower;
}

void Poll(VMDebugServer& server)
{
    if (!server.pollSwitch || ++s_pollCount <= kPollInstructions) return;
    s_pollCount = 0;
    if (HostClock_Microseconds() - server.lastPollMicros > kPollMicros && server.tick) server.tick();
}

} // namespace

int32_t VM_FrameLine(const VMExec* f)
{
    return Code_SourceLineNumber(Code_FindLineEntry(f->lineTable, f->currentInstruction), f->sourceText, nullptr);
}

int32_t VM_FrameDepth(const VMExec* f)
{
    int32_t depth = 0;
    for (const VMExec* e = f; e != nullptr; e = e->outer) depth += e->callDepth + 1;
    return depth;
}

void VM_SetDebugServer(VMDebugServer* server) { s_server = server; }
VMDebugServer* VM_DebugServer() { return s_server; }

void VM_ExecLoopDebug(VMExec* frame, RValue* result, bool freeLocals)
{
    VMExec* outer = VM_EnterLoop(frame);
    uint8_t* sp = frame->stackBase;
    const int32_t argc = frame->argumentCount;
    bool leftByException = false;
    do {
        while (frame->pc < frame->codeSize) {
            const int32_t at = frame->pc;
            frame->currentInstruction = at;
            uint32_t word = VM_Read<uint32_t>(frame->code + at);
            if (VMDebugServer* server = s_server) {
                Poll(*server);
                const bool stepStop = server->stepMode != -1 && StepStops(frame, *server);
                if (stepStop || server->breakRequest) {
                    word = VM_STEP_WORD;
                    server->breakRequest = false;
                    server->stepMode = -1;
                }
            }
            frame->pc = at + 4 + ((word & 0x40000000u) ? VM_OperandSize(word) : 0);
            // Branches set the handler index too; this loop goes by pc alone.
            sp = g_VMOpcodeTable[(word >> 24) & 31](word, sp, frame->code + at + 4, frame);
            if (g_JSException.unwinding && VM_LeavesByException(frame, &sp)) {
                leftByException = true;
                break;
            }
        }
    } while (!leftByException && VM_CodeEnded(frame, &sp));
    frame->argumentCount = argc;
    VM_FinishLoop(frame, sp, leftByException ? nullptr : result);
    if (freeLocals && !frame->localsBorrowed && frame->locals != nullptr) {
        OBObjectBase::Free(frame->locals);
        frame->locals = nullptr;
    }
    VM_SetCurrentFrame(outer);
}

// --- the breakpoint table ------------------------------------------------------------

void VM_AddBreakpoint(uint8_t* address, int32_t conditionSize, const uint8_t* condition)
{
    if (address == nullptr || VM_FindBreakpoint(address) != nullptr) return;
    // The address comes from the debugger: only an instruction of the game's
    // code is overwritten, and only its own word is saved.
    const bool armed = s_armed;
    if (armed) VM_DisarmBreakpoints();
    if (Code_IsInstructionStart(address)) {
        for (VMBreakpoint& b : s_breakpoints) {
            if (b.address != nullptr) continue;
            b.address = address;
            b.savedWord = VM_Read<uint32_t>(address);
            b.conditionSize = conditionSize > 0 ? conditionSize : 0;
            b.condition = conditionSize > 0 ? condition : nullptr;
            break;
        }
    }
    if (armed) VM_ArmBreakpoints();
}

VMBreakpoint* VM_FindBreakpoint(const uint8_t* address)
{
    if (address == nullptr) return nullptr;
    for (VMBreakpoint& b : s_breakpoints)
        if (b.address == address) return &b;
    return nullptr;
}

// While the table is armed a freed record's word goes back first: its break
// word would otherwise stay in the code with nothing to restore it.
void VM_RemoveBreakpoint(const uint8_t* address)
{
    if (VMBreakpoint* b = VM_FindBreakpoint(address)) {
        if (s_armed) VM_Write<uint32_t>(b->address, b->savedWord);
        *b = VMBreakpoint{};
    }
}

void VM_ClearBreakpoints()
{
    if (s_armed) VM_DisarmBreakpoints();
    for (VMBreakpoint& b : s_breakpoints) b = VMBreakpoint{};
}

void VM_ResetBreakpoints()
{
    VM_ClearBreakpoints();
    s_pollCount = 0;
}

void VM_ArmBreakpoints()
{
    s_armed = true;
    for (VMBreakpoint& b : s_breakpoints)
        if (b.address != nullptr) VM_Write<uint32_t>(b.address, VM_BREAKPOINT_WORD);
}

void VM_DisarmBreakpoints()
{
    s_armed = false;
    for (int i = VM_BREAKPOINT_COUNT - 1; i >= 0; --i)
        if (s_breakpoints[i].address != nullptr) VM_Write<uint32_t>(s_breakpoints[i].address, s_breakpoints[i].savedWord);
}

// --- break words ------------------------------------------------------------------------

namespace {

// Whether a stop at the break word at address stops: in games of the new
// format a breakpoint's condition decides (a script error in it stops).
bool Stops(const uint8_t* address)
{
    if (!g_GameHeader.newFormat) return true;
    const VMBreakpoint* b = VM_FindBreakpoint(address);
    if (b == nullptr || b->condition == nullptr) return true;
    if (s_server->evaluate == nullptr) return true;
    Buffer_Standard condition(const_cast<uint8_t*>(b->condition), b->conditionSize, eBuffer_Fast, 1, false);
    RValue value;
    RValue_SetUndefined(&value);
    s_server->evaluate(&value, &condition);
    const bool failed = g_RuntimeErrors.scriptErrorFlag;
    g_RuntimeErrors.scriptErrorFlag = false;
    const uint32_t kind = RValue_Kind(&value);
    const bool above = (kind == KIND_NUMBER || kind == KIND_BOOL) && value.val > 0.5;
    RValue_Free(&value);
    return failed || above;
}

} // namespace

uint8_t* VM_Break(uint32_t word, uint8_t* sp, VMExec* f, bool stepBack)
{
    const uint32_t low = word & 0xffff;
    if (low == 0xffff) {
        if (sp + 4 > f->stackBase || !VM_IsPlain(f, sp, 4)) return VM_BadItem(f, sp, "VM_Break");
        const int32_t index = VM_Read<int32_t>(sp);
        if (index < 0)
            VM_RuntimeError(f, "Array index must be positive");
        else if (index > 31999)
            VM_RuntimeError(f, "Array index must be < %d", 32000);
        return sp;
    }
    if (low != 0) return sp;
    // Without a debug server nothing holds the game: the stop passes on.
    const bool stop = s_server != nullptr && Stops(f->code + f->pc - 4);
    if (stop) g_Profiler.SetPaused(true);
    if (stepBack) f->pc -= 4;
    VM_DisarmBreakpoints();
    if (stop && s_server->pauseLoop != nullptr) s_server->pauseLoop();
    // The replaced instruction runs once (a stop word of the code itself only passes).
    const int32_t at = f->pc;
    const uint32_t replaced = VM_Read<uint32_t>(f->code + at);
    f->currentInstruction = at;
    f->pc = at + 4 + ((replaced & 0x40000000u) ? VM_OperandSize(replaced) : 0);
    if (replaced >> 24 != 0xff || (replaced & 0xffff) != 0) {
        VM_SetCurrentFrame(f);
        sp = g_VMOpcodeTable[(replaced >> 24) & 31](replaced, sp, f->code + at + 4, f);
        VM_SetCurrentFrame(f);
    }
    VM_ArmBreakpoints();
    return sp;
}
