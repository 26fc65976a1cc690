// Stepping a bytecode game through the debugger link, with a client of our
// own on a thread of its own (the game is held on the main thread): a
// breakpoint, then steps over, into and out, each stop read back from the
// state the link sends; lines come from the debug-information file.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

#include "Assembler.h"
#include "DebugInfoWriter.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Run/GameData.h"
#include "Files/Variable/Variable_Access.h"
#include "NetworkFixture.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

uint32_t WordAt(const std::string& bytes, size_t at)
{
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i)
        w = w << 8 | uint8_t(bytes.at(at + size_t(i)));
    return w;
}

std::string Packet(uint32_t command, const std::string& payload)
{
    return rawpeer::Words({0xBE11C0DE, 44, uint32_t(16 + payload.size()), command}) + payload;
}

std::string U64(uint64_t v) { return rawpeer::Words({uint32_t(v), uint32_t(v >> 32)}); }

uint64_t CodeAddress(const std::string& name)
{
    for (const CCode* c = Code_ListHead(); c; c = c->next)
        if (c->name && name == c->name && c->bytecode)
            return uint64_t(reinterpret_cast<uintptr_t>(c->bytecode->code));
    return 0;
}

// Where the game is held: the running code's address and the instruction's offset.
struct Stop {
    uint64_t code = 0;
    uint32_t offset = 0;
    bool operator==(const Stop& o) const { return code == o.code && offset == o.offset; }
};

std::ostream& operator<<(std::ostream& out, const Stop& s)
{
    return out << std::hex << s.code << std::dec << "+" << s.offset;
}

// A bytecode game whose Step event calls a script, with its debug information,
// running with a debugger attached.
class DebuggerStepping : public ::testing::Test {
protected:
    void SetUp() override
    {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_step", {{3, 0}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0, "cc_first")})};
        game.scripts.push_back({"scr_water"});
        // Code 0, the script: one line. Code 1, the Step event: line 1 at 0,
        // line 2 (the call) at 8, line 3 at 20. Code 2, the instance's creation code.
        vlpack::Assemble(game, vlpack::ScriptFunctionName("scr_water"), "pushi 5\npopz.i\nexit.i");
        vlpack::Assemble(game, event, "pushi 1\npopz.i\ncall.i scr_water 0\npopz.v\npushi 2\npopz.i");
        vlpack::Assemble(game, "cc_first", "pushi 3\npopz.i");
        game.bytecode.localCount = 2;
        game.bytecode.locals = {{event, {"tmp", "count"}}};
        file = vlpack::DebugInfoFile({{"x = 5\n", {0, 0}}, {"a = 1\nscr_water()\nb = 2\n", {0, 0, 8, 6, 20, 18}}},
                         {"room0_inst_first"});
        ASSERT_TRUE(DebugInfo_Load(file.data(), uint32_t(file.size())));
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        harness.Start();
        caller = CodeAddress(event);
        callee = CodeAddress(vlpack::ScriptFunctionName("scr_water"));
        ASSERT_NE(caller, 0u);
        ASSERT_NE(callee, 0u);
        ASSERT_TRUE(Debug_StartServer(0));
        client = rawpeer::Connect(Debug_ServerPort());
        ASSERT_EQ(rawpeer::Read(client, 18, Frames()).size(), 18u);
        ASSERT_TRUE(rawpeer::Send(client, rawpeer::ClientAnswer()));
        ASSERT_EQ(rawpeer::Read(client, 12, Frames()).size(), 12u);
        ASSERT_TRUE(harness.RunFramesUntil([] { return Debug_IsConnected(); }, 2));
    }
    void TearDown() override
    {
        if (client >= 0)
            HostSocket_Close(client);
        Debug_DestroyServer();
        DebugInfo_Forget();
    }
    std::function<void()> Frames()
    {
        return [this] { harness.RunFrames(1); };
    }
    // One whole reply (pump runs between reads).
    std::string Reply(const std::function<void()>& pump)
    {
        std::string head = rawpeer::Read(client, 8, pump);
        if (head.size() != 8 || WordAt(head, 4) < 8 || WordAt(head, 4) > (1u << 24))
            return head;
        return head + rawpeer::Read(client, WordAt(head, 4) - 8, pump);
    }

    const std::string event = vlpack::EventFunctionName("obj_step", 3, 0);
    std::vector<uint8_t> file;
    GameHarness harness;
    uint64_t caller = 0, callee = 0;
    int client = -1;
};

// A text as the structure writes it: u32 length with its zero, the text, the zero.
std::string Text(const std::string& t) { return rawpeer::Words({uint32_t(t.size() + 1)}) + t + std::string(1, '\0'); }

TEST_F(DebuggerStepping, TheGameStructureNamesTheLocalsAndTheCreationCodes)
{
    ASSERT_TRUE(rawpeer::Send(client, Packet(2, "")));
    const std::string r = Reply(Frames());
    ASSERT_GE(r.size(), 12u);
    EXPECT_EQ(WordAt(r, 8), 2u);
    // The locals: one code record, its name, two locals at 200000 and 200001.
    const std::string locals = rawpeer::Words({1}) + Text(event) + rawpeer::Words({2, 200000}) + Text("tmp") +
                               rawpeer::Words({200001}) + Text("count");
    EXPECT_NE(r.find(locals), std::string::npos);
    // The room's instance: its creation code's name from the debug information, then its id.
    EXPECT_NE(r.find(Text("room0_inst_first") + rawpeer::Words({100001})), std::string::npos);
    if (!g_GameHeader.newFormat) {
        // Old-format games also name the built-in variables, from the table's start.
        EXPECT_NE(r.find(rawpeer::Words({uint32_t(Variable_BuiltinCount())}) +
                         Text(Variable_BuiltinEntry(0)->name)),
                  std::string::npos);
    }
}

TEST_F(DebuggerStepping, StepsGoBySourceLinesOverIntoAndOutOfACalledScript)
{
    // Each run: the breakpoint on the caller's first line, then these steps (1 over, 0 into, 2 out).
    const std::vector<std::vector<uint32_t>> runs = {{1, 1}, {1, 0, 2}};
    const std::string condition = g_GameHeader.newFormat ? rawpeer::Words({0}) : "";
    std::vector<Stop> stops;
    std::atomic<bool> done{false};
    std::thread debugger([&] {
        const auto none = [] {};
        auto reply = [&] { return Reply(none); };
        // Asks for the state until the game is held (paused: the running code and offset).
        auto held = [&] {
            for (int tries = 0; tries < 2000; ++tries) {
                rawpeer::Send(client, Packet(11, rawpeer::Words({0})));
                const std::string r = reply();
                if (r.size() < 16)
                    break;
                if (WordAt(r, 12) == 1 && r.size() >= 40)
                    return Stop{uint64_t(WordAt(r, 28)) | uint64_t(WordAt(r, 32)) << 32, WordAt(r, 36)};
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return Stop{};
        };
        rawpeer::Send(client, Packet(9, rawpeer::Words({1}) + U64(caller) + rawpeer::Words({1}) + condition));
        for (const auto& steps : runs) {
            stops.push_back(held());
            for (uint32_t mode : steps) {
                rawpeer::Send(client, Packet(6, rawpeer::Words({mode})));
                stops.push_back(held());
            }
            rawpeer::Send(client, Packet(4, ""));
        }
        rawpeer::Send(client, Packet(9, rawpeer::Words({1}) + U64(caller) + rawpeer::Words({0}) + condition));
        // A closed link lifts any hold left, so the game cannot stay held.
        HostSocket_Close(client);
        client = -1;
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end)
        harness.RunFrames(1);
    debugger.join();
    EXPECT_TRUE(harness.RunFramesUntil([] { return !Debug_IsConnected(); }, 2));

    const std::vector<Stop> expected = {
        // Over line 1 to line 2, over the call to line 3.
        {caller, 0}, {caller, 8}, {caller, 20},
        // Over to the call's line, into the script, out to the rest of the caller's line 2.
        {caller, 0}, {caller, 8}, {callee, 0}, {caller, 16}};
    EXPECT_EQ(stops, expected);
}

} // namespace
