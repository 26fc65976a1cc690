// The breakpoint table, arming and disarming in the code bytes, stops through
// a debug server (conditional ones in games of the new format), stepping and
// break requests in the debug loop, and its poll of the debugger link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "BytecodeGames.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Run/GameData.h"
#include "Host/Clock/HostClock.h"
#include "InterpreterSupport.h"
#include "Platform/MemoryManager.h"
#include "support/GameHarness.h"

namespace {

// A debug server whose pause loop counts its calls and checks that the code
// holds its own words while the game is held; conditions are the 8 bytes of a
// double (NaN: the evaluation fails with a script error).
struct TestServer {
    TestServer()
    {
        Current() = this;
        server.pauseLoop = [] {
            TestServer& s = *Current();
            ++s.pauses;
            for (const auto& [address, word] : s.expectedWords) EXPECT_EQ(VM_Read<uint32_t>(address), word);
            const VMExec* f = VM_CurrentFrame();
            s.stops.emplace_back(f->code, f->currentInstruction);
            if (s.onPause) s.onPause();
            s.onPause = nullptr;
        };
        server.evaluate = [](RValue* out, IBuffer* condition) {
            TestServer& s = *Current();
            ++s.evaluations;
            RValue value;
            RValue_SetUndefined(&value);
            EXPECT_EQ(condition->Size(), 8);
            condition->Read(eBuffer_F64, &value);
            if (value.val != value.val)
                g_RuntimeErrors.scriptErrorFlag = true;
            else
                RValue_SetReal(out, value.val);
        };
        server.tick = [] { ++Current()->ticks; };
        VM_SetDebugServer(&server);
    }
    ~TestServer()
    {
        VM_SetDebugServer(nullptr);
        VM_ClearBreakpoints();
        Current() = nullptr;
    }
    static TestServer*& Current()
    {
        static TestServer* current = nullptr;
        return current;
    }
    VMDebugServer server;
    int pauses = 0;
    int evaluations = 0;
    int ticks = 0;
    std::vector<std::pair<const uint8_t*, uint32_t>> expectedWords;
    // Where each pause held the game (code bytes, offset), and what the
    // debugger does at the next pause.
    std::vector<std::pair<const uint8_t*, int32_t>> stops;
    std::function<void()> onPause;
};

TEST(Breakpoints, TheTableKeepsOneRecordPerInstructionUpToItsSize)
{
    // 257 instructions of 12 bytes (push.d and its operand), then exit.
    std::string code;
    for (int i = 0; i <= VM_BREAKPOINT_COUNT; ++i) code += "push.d 1\npopz.d\n";
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"long", code + "exit.i"}}))) << harness.Error();
    CCode entry(0, false);
    uint8_t* bytes = entry.bytecode->code;
    auto at = [&](int i) { return bytes + 16 * i; };
    for (int i = 0; i <= VM_BREAKPOINT_COUNT; ++i) VM_AddBreakpoint(at(i), 0, nullptr);
    VM_AddBreakpoint(at(0), 0, nullptr);
    int held = 0;
    for (int i = 0; i <= VM_BREAKPOINT_COUNT; ++i) held += VM_FindBreakpoint(at(i)) != nullptr;
    EXPECT_EQ(held, VM_BREAKPOINT_COUNT) << "the 256th distinct address has a record, the 257th none";
    EXPECT_EQ(VM_FindBreakpoint(at(VM_BREAKPOINT_COUNT)), nullptr);
    EXPECT_EQ(VM_FindBreakpoint(at(3))->savedWord, VM_Read<uint32_t>(at(3)));
    VM_RemoveBreakpoint(at(3));
    EXPECT_EQ(VM_FindBreakpoint(at(3)), nullptr);
    VM_RemoveBreakpoint(at(3)); // an address no record holds
    VM_AddBreakpoint(at(VM_BREAKPOINT_COUNT), 0, nullptr);
    EXPECT_NE(VM_FindBreakpoint(at(VM_BREAKPOINT_COUNT)), nullptr) << "the freed record is taken again";
    VM_ResetBreakpoints();
    for (int i = 0; i <= VM_BREAKPOINT_COUNT; ++i) EXPECT_EQ(VM_FindBreakpoint(at(i)), nullptr);

    // Addresses from the debugger that are no instruction start take no record.
    uint32_t elsewhere = 0;
    for (uint8_t* address : {bytes + 4, bytes + 2, reinterpret_cast<uint8_t*>(&elsewhere), bytes + entry.bytecode->size}) {
        VM_AddBreakpoint(address, 0, nullptr);
        EXPECT_EQ(VM_FindBreakpoint(address), nullptr);
    }
    // Records freed while the table is armed give their words back.
    const uint32_t word = VM_Read<uint32_t>(at(1));
    VM_AddBreakpoint(at(1), 0, nullptr);
    VM_AddBreakpoint(at(2), 0, nullptr);
    VM_ArmBreakpoints();
    VM_AddBreakpoint(at(5), 0, nullptr); // added while armed: the instruction's own word is saved
    EXPECT_EQ(VM_FindBreakpoint(at(5))->savedWord, word);
    EXPECT_EQ(VM_Read<uint32_t>(at(5)), VM_BREAKPOINT_WORD) << "and the table is armed again";
    VM_RemoveBreakpoint(at(1));
    EXPECT_EQ(VM_Read<uint32_t>(at(1)), word);
    VM_ClearBreakpoints();
    EXPECT_EQ(VM_Read<uint32_t>(at(2)), word);
    EXPECT_EQ(VM_Read<uint32_t>(at(5)), word);
}

const char* const kCounted = R"(
    pushi 1
    conv.i.v
    pop.v.v global 100000
    push.v global 100000
    push.d 10
    add.d.v
    pop.v.v global 100000
    push.v global 100000
    ret.v
)";
// Byte offsets of the instructions of kCounted.
constexpr int kPushTen = 24, kAdd = 36;

TEST(Breakpoints, ArmingWritesBreakWordsAndDisarmingGivesTheCodeBack)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"counted", kCounted}}))) << harness.Error();
    CCode code(0, false);
    uint8_t* bytes = code.bytecode->code;
    const std::vector<uint8_t> before(bytes, bytes + code.bytecode->size);
    VM_AddBreakpoint(bytes + kPushTen, 0, nullptr);
    VM_AddBreakpoint(bytes + kAdd, 0, nullptr);
    VM_ArmBreakpoints();
    EXPECT_EQ(VM_Read<uint32_t>(bytes + kPushTen), VM_BREAKPOINT_WORD);
    EXPECT_EQ(VM_Read<uint32_t>(bytes + kAdd), VM_BREAKPOINT_WORD);
    EXPECT_EQ(VM_Read<uint32_t>(bytes + kPushTen + 4), before[kPushTen + 4]) << "operands stay";
    VM_DisarmBreakpoints();
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + code.bytecode->size), before);
    VM_ClearBreakpoints();
}

// Arms breakpoints at the offsets of code entry 0 and runs it with self and other null.
double RunArmed(TestServer& server, const std::vector<int>& offsets, std::vector<const uint8_t*>* addresses = nullptr)
{
    CCode code(0, false);
    uint8_t* bytes = code.bytecode->code;
    server.expectedWords.clear();
    for (int offset : offsets) {
        server.expectedWords.emplace_back(bytes + offset, VM_Read<uint32_t>(bytes + offset));
        if (addresses) addresses->push_back(bytes + offset);
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        const VMBreakpoint* b = VM_FindBreakpoint(bytes + offsets[i]);
        if (b == nullptr) VM_AddBreakpoint(bytes + offsets[i], 0, nullptr);
    }
    VM_ArmBreakpoints();
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr)) << errors.First();
    for (const auto& [address, word] : server.expectedWords)
        EXPECT_EQ(VM_Read<uint32_t>(address), VM_BREAKPOINT_WORD) << "armed again after the stop";
    VM_DisarmBreakpoints();
    VM_ClearBreakpoints();
    return result.val;
}

TEST(Breakpoints, AStopHoldsTheGameThenRunsTheReplacedInstructionOnce)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"counted", kCounted}}))) << harness.Error();
    TestServer server;
    EXPECT_DOUBLE_EQ(RunArmed(server, {kPushTen}), 11) << "push.d 10 ran once";
    EXPECT_EQ(server.pauses, 1);
    server.pauses = 0;
    EXPECT_DOUBLE_EQ(RunArmed(server, {kPushTen, kAdd}), 11);
    EXPECT_EQ(server.pauses, 2);
}

TEST(Breakpoints, WithoutADebugServerAStopWordPassesOn)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"stop", "pushi 3\nbreak 0\nbreak 7\nconv.i.v\nret.v"}}))) << harness.Error();
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(0, nullptr, nullptr, &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 3);
}

TEST(Breakpoints, ConditionsDecideInGamesOfTheNewFormat)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"counted", kCounted}}))) << harness.Error();
    const bool newFormat = g_GameHeader.newFormat;
    g_GameHeader.newFormat = true;
    TestServer server;
    struct Case {
        double condition;
        bool stops;
    };
    for (Case c : {Case{0.5, false}, Case{0.51, true}, Case{-3, false}, Case{std::nan(""), true}}) {
        SCOPED_TRACE(c.condition);
        server.pauses = server.evaluations = 0;
        CCode code(0, false);
        double condition = c.condition;
        VM_AddBreakpoint(code.bytecode->code + kPushTen, 8, reinterpret_cast<const uint8_t*>(&condition));
        EXPECT_DOUBLE_EQ(RunArmed(server, {kPushTen}), 11);
        EXPECT_EQ(server.evaluations, 1);
        EXPECT_EQ(server.pauses, c.stops ? 1 : 0);
        EXPECT_FALSE(g_RuntimeErrors.scriptErrorFlag) << "a failed condition's error flag is cleared";
    }
    // In games of the old format every stop stops, without a look at the condition.
    g_GameHeader.newFormat = false;
    server.pauses = server.evaluations = 0;
    CCode code(0, false);
    double never = 0;
    VM_AddBreakpoint(code.bytecode->code + kPushTen, 8, reinterpret_cast<const uint8_t*>(&never));
    EXPECT_DOUBLE_EQ(RunArmed(server, {kPushTen}), 11);
    EXPECT_EQ(server.pauses, 1);
    EXPECT_EQ(server.evaluations, 0);
    g_GameHeader.newFormat = newFormat;
}

TEST(Breakpoints, BreakRequestsAndSteppingStopWhereTheDebuggerAsked)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"caller", "pushi 1\npopz.i\ncall.i callee 0\npopz.v\npushi 2\nconv.i.v\nret.v"}},
                                          {{"callee", "pushi 5\npopz.i\nexit.i"}})))
        << harness.Error();
    TestServer server;
    CCode callee(0, false), caller(1, false);
    // Source lines of the caller: "pushi 1" and "popz.i" on line 1, the call
    // (offset 8) on line 2, the rest (from offset 16) on line 3.
    static const char kSource[] = "one\ntwo\nthree\n";
    static const int32_t kLines[] = {0, 0, 8, 4, 16, 8};
    caller.lineTable = new VMBuffer(); // the record's to free
    caller.lineTable->code = static_cast<uint8_t*>(MemoryManager::Alloc(sizeof kLines, __FILE__, __LINE__, false));
    std::memcpy(caller.lineTable->code, kLines, sizeof kLines);
    caller.lineTable->size = int32_t(sizeof kLines);
    caller.sourceText = kSource;
    const uint8_t* callerCode = caller.bytecode->code;
    const uint8_t* calleeCode = callee.bytecode->code;
    auto run = [&] {
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_TRUE(VM_Execute(&caller, nullptr, nullptr, &result, nullptr, 0, nullptr));
        EXPECT_DOUBLE_EQ(result.val, 2);
        VM_DisarmBreakpoints();
        VM_ClearBreakpoints();
        server.server.stepMode = -1;
    };
    using Stops = std::vector<std::pair<const uint8_t*, int32_t>>;

    // A break request stops the first instruction; the request is taken.
    server.server.breakRequest = true;
    run();
    EXPECT_EQ(server.stops, (Stops{{callerCode, 0}}));
    EXPECT_FALSE(server.server.breakRequest);

    struct Step {
        const char* name;
        int32_t mode;
        bool fromCallee; // the breakpoint is on the callee's first word, else on the call
        Stops stops;
    };
    const Step steps[] = {
        {"into the call", 0, false, {{callerCode, 8}, {calleeCode, 0}}},
        {"over the call: it runs to its end", 1, false, {{callerCode, 8}, {callerCode, 16}}},
        {"out of the callee", 2, true, {{calleeCode, 0}, {callerCode, 16}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        server.stops.clear();
        const uint8_t* at = s.fromCallee ? calleeCode : callerCode + 8;
        VM_AddBreakpoint(const_cast<uint8_t*>(at), 0, nullptr);
        VM_ArmBreakpoints();
        // At the breakpoint the debugger steps from where the game is held.
        server.onPause = [&] {
            const VMExec* f = VM_CurrentFrame();
            server.server.stepMode = s.mode;
            server.server.stepCode = f->code;
            server.server.stepLine = s.fromCallee ? -1 : 2;
            // Out: stop at a depth above the callee's (its call depth 1 counts 2).
            server.server.stepDepth = s.mode == 2 ? 1 : f->callDepth + 1;
        };
        run();
        EXPECT_EQ(server.stops, s.stops);
    }
}

TEST(Breakpoints, LongRunsPollTheLinkEveryTwentyThousandInstructionsWhenDue)
{
    GameHarness harness;
    // 60,003 instructions: 10,000 turns of six and three more.
    ASSERT_TRUE(harness.LoadBytecode(Game({{"loop", R"(
        pushi 0
    loop:
        pushi 1
        add.i.i
        dup.i 0
        push.i 10000
        set.i.i lt
        bt loop
        conv.i.v
        ret.v
    )"}})))
        << harness.Error();
    TestServer server;
    RValue result;
    RValue_SetUndefined(&result);
    VM_ResetBreakpoints();
    server.server.pollSwitch = true;
    server.server.lastPollMicros = 0;
    ASSERT_TRUE(RunOn(0, nullptr, nullptr, &result));
    EXPECT_DOUBLE_EQ(result.val, 10000);
    EXPECT_EQ(server.ticks, 3) << "after 20,001, 40,002 and 60,003 instructions";
    server.ticks = 0;
    server.server.lastPollMicros = HostClock_Microseconds();
    ASSERT_TRUE(RunOn(0, nullptr, nullptr, &result));
    EXPECT_EQ(server.ticks, 0) << "the link was polled less than half a second ago";
    server.ticks = 0;
    server.server.pollSwitch = false;
    server.server.lastPollMicros = 0;
    ASSERT_TRUE(RunOn(0, nullptr, nullptr, &result));
    EXPECT_EQ(server.ticks, 0) << "the poll switch is off";
}

} // namespace

namespace {

// A watch evaluation at a stop (the debugger's view of the held code's
// locals): it reads the local the code stored before the stop (kept in the
// code's frame until then), and its own store is what the code reads after.
TEST(Breakpoints, AWatchAtAStopSeesAndSetsTheHeldCodesLocals)
{
    // The server's end disarms the breakpoints in the game's code: it goes
    // before the harness frees that code.
    GameHarness harness;
    TestServer server;
    ASSERT_TRUE(harness.LoadBytecode(Game({
        // x = 5; [the stop] y + x.
        {"main", "push.d 5\nconv.d.v\npop.v.v local 100000\npushl 100001\npushl 100000\nadd.v.v\nret.v"},
        // y = 7; x.
        {"watch", "push.d 7\nconv.d.v\npop.v.v local 100001\npushl 100000\nret.v"},
    }))) << harness.Error();
    ASSERT_NE(g_DebugLinkHooks.runCode, nullptr);
    CCode main(0, false), watch(1, false);
    VM_AddBreakpoint(main.bytecode->code + 24, 0, nullptr); // pushl 100001
    VM_ArmBreakpoints();
    RValue seen;
    RValue_SetUndefined(&seen);
    bool ran = false;
    server.onPause = [&] {
        ran = g_DebugLinkHooks.runCode(watch.bytecode->code, uint32_t(watch.bytecode->size), nullptr, 0, &seen);
    };
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(0, nullptr, nullptr, &result)) << errors.First();
    EXPECT_EQ(server.pauses, 1);
    EXPECT_TRUE(ran) << errors.First();
    ASSERT_EQ(RValue_Kind(&seen), KIND_NUMBER);
    EXPECT_DOUBLE_EQ(seen.val, 5) << "the watch reads the local stored before the stop";
    ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
    EXPECT_DOUBLE_EQ(result.val, 12) << "the code reads the local the watch stored";
}

} // namespace
