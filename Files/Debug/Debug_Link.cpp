// The debugger link's per-frame service, the pause loop, stepping,
// breakpoints, instance picking, code blocks, console text and the dialog thread.
#include "Files/Debug/Debug_LinkInternal.h"
#include "Files/Debug/Debug_NetworkInterface.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Files/Base/Console.h"
#include "Files/Base/RunState.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Networking/Network.h"
#include "Files/Networking/obSocket.h"
#include "Files/Run/GameData.h"

namespace {

// Serves the debugger while the game runs and while it is held. Debug_Tick polls the server once
// per call, and Debug_PauseLoop keeps polling until a step, a resume, a quit or the loss of the
// server ends it. Debug_SetPaused and Debug_SetStepMode do not block; they change g_DebugLink and
// g_stepRequested, which the loop reads after each poll. Code blocks are bound to this game's ids
// and run through g_DebugLinkHooks, while console and error text waits in g_DebugLink until it is
// written to a buffer.
constexpr size_t kConsoleLimit = 32766;
constexpr size_t kSampleLimit = 128;

// Conditions of the breakpoints, owned here for as long as their record lives.
std::map<uint64_t, std::vector<uint8_t>> g_conditions;
bool g_stepRequested = false;

void PollServer()
{
    if (obServer* server = g_DebugLink.server)
        server->Poll();
}

void Service()
{
    g_DebugLink.lastService = Timing_GetMicroseconds();
    if (g_DebugLinkHooks.markServiced)
        g_DebugLinkHooks.markServiced(g_DebugLink.lastService);
}

// The breakpoints are out of the code while the server is polled: a command
// may add or remove them.
void PollWithBreakpointsOut()
{
    g_DebugLinkHooks.disarmBreakpoints();
    PollServer();
    g_DebugLinkHooks.armBreakpoints();
}

void Sample()
{
    const uint64_t now = Timing_GetMicroseconds();
    const uint64_t last = g_DebugLink.lastFrame;
    g_DebugLink.lastFrame = now;
    // The first frame has nothing to measure from, and a clock that has not moved on would divide
    // by zero or wrap. Otherwise a gap of 20000 microseconds gives a rate of 50.
    if (last == 0 || now <= last)
        return;
    const float rate = 1000000.0f / float(now - last);
    if (g_GameHeader.newFormat) {
        if (g_DebugLink.samples.size() < kSampleLimit)
            g_DebugLink.samples.push_back(rate);
    } else {
        g_DebugLink.sampleSum += rate;
        ++g_DebugLink.sampleCount;
    }
}

} // namespace

void Debug_Tick()
{
    if (!g_DebugLink.server)
        return;
    Service();
    PollWithBreakpointsOut();
    if (g_DebugLink.pingOn)
        Debug_Ping();
    if (g_DebugLink.paused)
        Debug_PickInstance();
    if (!g_DebugLink.paused)
        Sample();
    if (!g_DebugLink.connected && g_DebugLink.quitRequested) {
        dbg_csol->Output("Killing debug server\n");
        g_DebugLink.quitRequested = false;
        Debug_DestroyServer();
    }
}

// Blocks the caller until the game may go on: 1 means a step was asked for, 0 a resume, a quit or
// no server.
int Debug_PauseLoop()
{
    if (!g_DebugLink.server)
        return 0;
    g_DebugLink.paused = true;
    g_RunState.debuggerWait = 1;
    for (;;) {
        Debug_PickInstance();
        Service();
        g_DebugLinkHooks.pumpMessages();
        PollServer();
        // Tested before paused because Debug_SetStepMode clears paused as well; in the other order
        // a step would return 0 and the request would stay set.
        if (g_stepRequested) {
            g_stepRequested = false;
            return 1;
        }
        if (!g_DebugLink.paused || g_RunState.quit || !g_DebugLink.server) {
            g_RunState.debuggerWait = 0;
            return 0;
        }
        // A millisecond's rest between looks keeps a held game from taking a whole core.
        Thread_Sleep(1);
    }
}

void Debug_SetPaused(bool paused)
{
    g_Profiler.SetPaused(paused);
    g_DebugLink.paused = paused;
    g_RunState.debuggerWait = paused ? 1 : 0;
    if (g_DebugLinkHooks.setStep)
        g_DebugLinkHooks.setStep(-1);
    if (!paused && g_DebugLinkHooks.bringWindowToFront)
        g_DebugLinkHooks.bringWindowToFront();
}

void Debug_SetStepMode(int32_t mode)
{
    g_DebugLinkHooks.setStep(mode);
    g_DebugLink.paused = false;
    g_RunState.debuggerWait = 0;
    g_stepRequested = mode >= 0;
}

// Entries take effect as they are read: when a later one is malformed, those before it stay
// applied.
void Debug_SetBreakpoints(const uint8_t* payload, size_t size)
{
    DebugRequest request{payload, size, 0};
    const uint32_t count = request.U32();
    // 12 is the smallest entry, an 8-byte address and a 4-byte flag, so a count of 3 needs at
    // least 36 bytes left.
    if (!request.Count(count, 12))
        return;
    for (uint32_t i = 0; i < count && request.ok; ++i) {
        const uint64_t address = request.U64();
        const bool set = request.U32() != 0;
        std::vector<uint8_t> condition;
        if (g_GameHeader.newFormat) {
            const uint32_t length = request.U32();
            // Must pass before the copy below, which reads the payload directly and not through
            // the request's bounded reads.
            if (!request.Count(length, 1))
                return;
            condition.assign(payload + request.pos, payload + request.pos + length);
            request.pos += length;
        }
        if (!request.ok)
            return;
        // Removed even when it is about to be set again, so a repeated address replaces the old
        // condition. The record goes before the bytes it was given.
        g_DebugLinkHooks.removeBreakpoint(address);
        g_conditions.erase(address);
        if (!set)
            continue;
        const uint8_t* kept = nullptr;
        if (!condition.empty()) {
            // Map nodes do not move, so the pointer handed on stays valid while other addresses
            // are added or erased.
            std::vector<uint8_t>& stored = g_conditions[address];
            stored = std::move(condition);
            kept = stored.data();
        }
        g_DebugLinkHooks.addBreakpoint(address, kept ? int32_t(g_conditions[address].size()) : 0, kept);
    }
}

void Debug_ClearBreakpoints()
{
    if (g_DebugLinkHooks.clearBreakpoints)
        g_DebugLinkHooks.clearBreakpoints();
    g_conditions.clear();
}

void Debug_PickInstance()
{
    if (!g_DebugLinkHooks.leftButtonDown)
        return;
    const bool down = g_DebugLinkHooks.leftButtonDown();
    const bool changed = down != g_DebugLink.leftWasDown;
    // Stored before the early return so that a held button counts as one press and its release is
    // noticed.
    g_DebugLink.leftWasDown = down;
    if (!changed || !down)
        return;
    double x = 0, y = 0;
    g_DebugLinkHooks.mouseInRoom(&x, &y);
    g_DebugLink.pickedInstance = g_DebugLinkHooks.instanceAt(x, y);
}

void Debug_SetErrorText(const char* text) { g_DebugLink.errorText = text ? text : ""; }

// False means no debugger is connected and nothing was held. Otherwise this blocks in the pause
// loop, and a step and a resume both return true; text nobody fetched is cleared on the way out.
bool Debug_HoldForError(const char* text)
{
    if (!g_DebugLink.server || !g_DebugLink.connected)
        return false;
    Debug_SetErrorText(text);
    Debug_PauseLoop();
    g_DebugLink.errorText.clear();
    return true;
}

void Debug_WriteErrorText(IBuffer* buffer)
{
    Debug_WriteString(buffer, g_DebugLink.errorText.c_str());
    g_DebugLink.errorText.clear();
}

void Debug_SetConsoleForwarding(bool on)
{
    g_DebugLink.forwardConsole = on;
    Console_SetDebuggerSink(on ? Debug_AppendMessage : nullptr);
}

void Debug_AppendMessage(const char* text)
{
    if (!g_DebugLink.forwardConsole || !text)
        return;
    // A longer text is cut to 4095 bytes before the room check. With 32000 bytes held, 700 more
    // fit and 800 do not.
    const size_t length = strnlen(text, 4095);
    // A text that does not fit whole is dropped.
    if (g_DebugLink.console.size() + length > kConsoleLimit)
        return;
    g_DebugLink.console.append(text, length);
}

void Debug_WriteMessages(IBuffer* buffer)
{
    Debug_WriteString(buffer, g_DebugLink.console.c_str());
    g_DebugLink.console.clear();
}

namespace {

// A code block, read and its names bound: the bytecode with variable and
// function ids written in, and its string table.
struct CodeBlock {
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
};

// Writes a word at offset (little-endian) when it lies whole in the code.
bool PatchCode(std::vector<uint8_t>& code, uint64_t offset, uint32_t (*change)(uint32_t word, uint32_t id), uint32_t id)
{
    // Checking offset first keeps the subtraction from wrapping. In 10 bytes, offset 6 leaves the
    // 4 needed and offset 7 is refused.
    if (offset > code.size() || code.size() - offset < 4)
        return false;
    uint8_t* p = code.data() + offset;
    uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    word = change(word, id);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(word >> (8 * i));
    return true;
}

// Reads a block; false when it is malformed (a count or offset beyond its bytes,
// a name that names nothing).
bool ReadCodeBlock(DebugRequest& r, CodeBlock* block)
{
    r.Text(); // the label
    const uint32_t length = r.U32();
    if (!r.Count(length, 1))
        return false;
    block->code.assign(r.data + r.pos, r.data + r.pos + length);
    r.pos += length;
    const uint32_t names = r.U32();
    if (!r.Count(names, 8))
        return false;
    for (uint32_t i = 0; i < names; ++i) {
        const std::string name = r.Text();
        const uint32_t uses = r.U32();
        if (!r.Count(uses, 8))
            return false;
        for (uint32_t u = 0; u < uses; ++u) {
            const uint32_t kind = r.U32();
            const uint32_t offset = r.U32();
            const int id = kind <= 3 ? Variable_FindByKind(name.c_str(), int(kind)) : -1;
            // The id goes into the word after the one at offset, in the low 28 bits with the top 4
            // kept: 0xA0000000 with id 5 becomes 0xA0000005. Widening offset to 64 bits keeps the
            // addition from wrapping.
            if (id < 0 || !PatchCode(block->code, uint64_t(offset) + 4,
                                     [](uint32_t w, uint32_t v) { return (w & 0xF0000000u) | (v & 0x0FFFFFFFu); },
                                     uint32_t(id)))
                return false;
        }
    }
    const uint32_t functions = r.U32();
    if (!r.Count(functions, 8))
        return false;
    for (uint32_t i = 0; i < functions; ++i) {
        const std::string name = r.Text();
        const uint32_t uses = r.U32();
        if (!r.Count(uses, 4))
            return false;
        int id = -1;
        if (!Function_Find(name.c_str(), &id))
            return false;
        // A function id replaces the whole word, unlike a variable id, which leaves the top 4 bits
        // alone.
        for (uint32_t u = 0; u < uses; ++u)
            if (!PatchCode(block->code, uint64_t(r.U32()) + 4, [](uint32_t, uint32_t v) { return v; }, uint32_t(id)))
                return false;
    }
    const uint32_t strings = r.U32();
    if (!r.Count(strings, 4))
        return false;
    for (uint32_t i = 0; i < strings && r.ok; ++i)
        block->strings.push_back(r.Text());
    const uint32_t fixups = r.U32();
    if (!r.Count(fixups, 4))
        return false;
    for (uint32_t i = 0; i < fixups; ++i) {
        const uint32_t offset = r.U32();
        // Here the word before offset is overwritten. An offset below 4 has no such word, and the
        // subtraction would wrap.
        if (offset < 4 || !PatchCode(block->code, offset - 4, [](uint32_t, uint32_t v) { return v; }, 0xC0070000u))
            return false;
    }
    // Catches a read past the end that no count check covered, such as a text cut short.
    return r.ok;
}

} // namespace

bool Debug_EvaluateBlock(DebugRequest& request, RValue* result, bool* evaluated)
{
    if (evaluated)
        *evaluated = false;
    RValue_Free(result);
    RValue_SetUndefined(result);
    CodeBlock block;
    const bool read = ReadCodeBlock(request, &block);
    if (read) {
        // These pointers lead into block.strings, so the block has to outlive the call and its
        // strings must stay unchanged until it returns.
        std::vector<const char*> texts;
        for (const std::string& s : block.strings)
            texts.push_back(s.c_str());
        if (g_DebugLinkHooks.runCode(block.code.data(), uint32_t(block.code.size()), texts.data(), int(texts.size()),
                                     result)) {
            if (evaluated)
                *evaluated = true;
            return true;
        }
    }
    // Reached both by a malformed block and by code that failed to run; only the return value
    // tells them apart. Whatever the run left in result is freed first.
    RValue_Free(result);
    RValue_SetString(result, "Unable to evaluate");
    return read;
}

// On false, result holds the failure text and not a value, so the caller has to look at the return
// first.
bool Debug_EvaluateCondition(const uint8_t* block, size_t size, RValue* result)
{
    DebugRequest request{block, size, 0};
    bool evaluated = false;
    Debug_EvaluateBlock(request, result, &evaluated);
    return evaluated;
}

// --- the dialog thread ------------------------------------------------------------------------

namespace {
CThread* g_dialogThread = nullptr;

uint32_t DialogLoop(CThread* thread)
{
    for (;;) {
        PollServer();
        thread->terminationMutex->Lock();
        const bool stop = thread->stopRequested;
        thread->terminationMutex->Unlock();
        if (stop)
            return 0;
        Thread_Sleep(16);
    }
}
} // namespace

void Debug_StartDialogThread()
{
    // Done even when no thread is started; Debug_StopDialogThread likewise unpauses before its own
    // check, so the two calls stay paired.
    g_Profiler.SetPaused(true);
    if (g_dialogThread || !g_DebugLink.server)
        return;
    g_dialogThread = new CThread();
    g_dialogThread->Start(DialogLoop, nullptr);
}

void Debug_StopDialogThread()
{
    g_Profiler.SetPaused(false);
    if (!g_dialogThread)
        return;
    g_dialogThread->terminationMutex->Lock();
    g_dialogThread->stopRequested = true;
    g_dialogThread->terminationMutex->Unlock();
    // The loop uses the thread object's mutex and flag until it returns, so the object can be
    // deleted only after Join. Clearing the pointer then lets a later start make a new one.
    g_dialogThread->Join();
    delete g_dialogThread;
    g_dialogThread = nullptr;
}
