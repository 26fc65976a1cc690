// A bytecode game run by the real runner as a whole process: its global
// initialisation code, instance creation code and object events run in the
// interpreter, print through show_debug_message and end with game_end.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"

namespace {

const char* const kPrint = "conv.s.v\ncall.i show_debug_message 1\npopz.v\n";

vlpack::GameDescription BytecodeGame()
{
    vlpack::GameDescription game;
    game.header.gameName = "Bytecode Fixture";
    game.globalInitCode = {"init"};
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    // Headless runs end after a room's creation code: the instance's creation code runs instead.
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0, "instance_start")})};
    game.bytecode.localCount = 1;
    vlpack::Assemble(game, "init", std::string("push.s \"global init ran\"\n") + kPrint + "exit.i");
    vlpack::Assemble(game, "instance_start", std::string("push.s \"instance creation code ran\"\n") + kPrint + "exit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), std::string(R"(
        pushi 6
        pushi 7
        mul.i.i
        conv.i.v
        call.i show_debug_message 1
        popz.v
        push.s "abc"
        push.s "def"
        add.s.s
    )") + kPrint + R"(
        pushi 0                 ; a counter on the stack: 10000 turns, 20000 branches
    loop:
        pushi 1
        add.i.i
        dup.i 0
        push.i 10000
        set.i.i lt
        bt loop
        conv.i.v
        call.i show_debug_message 1
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), std::string("push.s \"step\"\n") + kPrint + R"(
        call.i game_end 0
        popz.v
        exit.i
    )");
    return game;
}

TEST(BytecodeProcess, ABytecodeGameRunsItsCodeAndEnds)
{
    std::string text;
    const ProcessResult result = RunGameHeadless("bytecode", BytecodeGame(), &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    ExpectLinesInOrder(text, {"global init ran\n", "42\n", "abcdef\n", "10000\n", "instance creation code ran\n",
                              "step\n"});
}

// Instances set their variable in their creation code; a step event adds them
// up in a with block that destroys each one it visits, passes the sum to a
// script and prints what the script returns.
TEST(BytecodeProcess, WithBlocksAndScriptCallsRunInTheRunner)
{
    vlpack::GameDescription game;
    game.header.gameName = "Bytecode With Fixture";
    game.objects = {MakeObject("obj_main", {{3, 0}}), MakeObject("obj_counter", {})};
    game.rooms = {MakeRoom("room0", {Placed(1, 100001, 0, 0, "c1"), Placed(1, 100002, 0, 0, "c2"),
                                     Placed(1, 100003, 0, 0, "c3"), Placed(0, 100004, 0, 0)})};
    game.scripts = {{"scale"}};
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = 1;
    game.bytecode.instanceCount = 1;
    game.bytecode.variables = {{"value", -1, 0, {}}, {"total", -5, 0, {}}};
    vlpack::Assemble(game, vlpack::ScriptFunctionName("scale"), "push.v arg 0\npush.v arg 1\nmul.v.v\nret.v");
    for (int i = 1; i <= 3; ++i)
        vlpack::Assemble(game, "c" + std::to_string(i),
                         "push.d " + std::to_string(i) + "\nconv.d.v\npop.v.v self 100000\nexit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), R"(
        push.d 0
        conv.d.v
        pop.v.v global 100000
        pushi 1                 ; with (obj_counter)
        pushenv end
    start:
        push.v global 100000
        push.d 10
        mul.d.v
        push.v self 100000
        add.v.v
        pop.v.v global 100000
        call.i instance_destroy 0
        popz.v
    end:
        popenv start
        push.d 2
        conv.d.v
        push.v global 100000
        call.i scale 2
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
        exit.i
    )");
    std::string text;
    const ProcessResult result = RunGameHeadless("bytecode_with", game, &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    // Three instances are visited from the last to the first: 3, 2, 1.
    EXPECT_NE(text.find("642\n"), std::string::npos) << text << result.output;
}

TEST(BytecodeProcess, ARuntimeErrorInBytecodeEndsWithCodeOne)
{
    vlpack::GameDescription game = BytecodeGame();
    game.bytecode.entries.clear();
    game.bytecode.strings.clear();
    game.bytecode.functions.clear();
    game.globalInitCode.clear();
    game.rooms[0].instances[0].creationCode.clear();
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), "push.s \"x\"\nneg.s\nexit.i");
    std::string text;
    const ProcessResult result = RunGameHeadless("bytecode_error", game, &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("DoNeg :: Execution Engine - Cannot operate on string type"), std::string::npos)
        << result.output;
}

} // namespace

namespace {

// Runs a bytecode game headless; its debug output follows the process's.
ProcessResult RunCreateGame(const char* name, const vlpack::GameDescription& game)
{
    std::string log;
    ProcessResult result = RunGameHeadless(name, game, &log, 120);
    result.output += log;
    return result;
}

// recurse(n) = n <= 0 ? 0 : recurse(n - 1) + 1, called from a Create event
// with the depth given.
vlpack::GameDescription RecursionGame(int depth)
{
    vlpack::GameDescription game;
    game.header.gameName = "Recursion Fixture";
    game.objects = {MakeObject("obj_main", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)})};
    game.scripts = {{"recurse"}};
    game.bytecode.localCount = 1;
    vlpack::Assemble(game, vlpack::ScriptFunctionName("recurse"), R"(
        push.v arg 0
        push.d 0
        set.d.v le
        bf deeper
        push.d 0
        conv.d.v
        ret.v
    deeper:
        push.v arg 0
        push.d 1
        sub.d.v
        call.i recurse 1
        push.d 1
        add.d.v
        ret.v
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0),
                     "push.d " + std::to_string(depth) + "\nconv.d.v\ncall.i recurse 1\ncall.i show_debug_message 1\npopz.v\n" +
                         "push.s \"after the recursion\"\n" + kPrint + "call.i game_end 0\npopz.v\nexit.i");
    return game;
}

TEST(BytecodeProcess, RecursionOfAHundredThousandCallsIsAStackOverflowError)
{
    ProcessResult result = RunCreateGame("recursion_deep", RecursionGame(100000));
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output.substr(0, 2000);
    EXPECT_EQ(result.exitCode, 1) << result.output.substr(0, 2000);
    EXPECT_NE(result.output.find("Stack overflow detected - " + vlpack::ScriptFunctionName("recurse")), std::string::npos)
        << result.output.substr(0, 2000);
    EXPECT_EQ(result.output.find("after the recursion"), std::string::npos) << "the run ended at the error";
}

TEST(BytecodeProcess, RecursionOfTenThousandCallsReturns)
{
    ProcessResult result = RunCreateGame("recursion_ok", RecursionGame(10000));
    ASSERT_TRUE(result.exited) << result.output.substr(0, 2000);
    EXPECT_EQ(result.exitCode, 0) << result.output.substr(0, 2000);
    EXPECT_NE(result.output.find("10000\nafter the recursion"), std::string::npos) << result.output.substr(0, 2000);
}

} // namespace
