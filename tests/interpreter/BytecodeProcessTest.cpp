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

// Built-ins called with fewer arguments than they take, from a bytecode game
// run by the real runner: each built-in answers for itself, as its own count
// or type check says, and the run goes on.
namespace {

// A game whose instance's Create event runs the code, prints "after" and ends
// the game; the globals named in globals are declared (ids from 100000).
vlpack::GameDescription CallGame(const std::string& code, const std::vector<std::string>& globals = {},
                                 const std::vector<vlpack::Shader>& shaders = {})
{
    vlpack::GameDescription game;
    game.header.gameName = "Short Call Fixture";
    game.objects = {MakeObject("obj_main", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)})};
    game.shaders = shaders;
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = int32_t(globals.size());
    for (size_t i = 0; i < globals.size(); ++i) game.bytecode.variables.push_back({globals[i], -5, int32_t(i), {}});
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0),
                     code + "push.s \"after\"\n" + kPrint + "call.i game_end 0\npopz.v\nexit.i");
    return game;
}

// How often the needle occurs in the text.
size_t Occurrences(const std::string& text, const std::string& needle)
{
    size_t counted = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++counted;
    return counted;
}

// "call.i name count" with its result printed.
std::string CallAndPrint(const std::string& name, int count = 0)
{
    return "call.i " + name + " " + std::to_string(count) + "\ncall.i show_debug_message 1\npopz.v\n";
}

TEST(BytecodeProcess, ABuiltinCalledWithoutArgumentsSpeaksForItself)
{
    // The built-ins that take any number of arguments, called with none.
    std::string code;
    for (const char* name : {"shader_set_uniform_f", "shader_set_uniform_i", "ds_list_add", "ds_stack_push",
                             "ds_queue_enqueue", "external_call"})
        code += "push.s \"" + std::string(name) + "\"\n" + kPrint + CallAndPrint(name);
    std::string text;
    const ProcessResult result = RunGameHeadless("short_variadic", CallGame(code), &text);
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output << text;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    EXPECT_EQ(Occurrences(result.output, "Illegal argument count"), 2u)
        << "each shader uniform setter refuses the call\n" << result.output;
    EXPECT_EQ(Occurrences(result.output, "Data structure with index does not exist."), 3u)
        << "each adder reports the missing id\n" << result.output;
    // Results: -1 from the shader setters, 0 from the adders and external_call.
    ExpectLinesInOrder(text, {"shader_set_uniform_f\n", "-1\n", "shader_set_uniform_i\n", "-1\n", "ds_list_add\n",
                              "0\n", "ds_stack_push\n", "0\n", "ds_queue_enqueue\n", "0\n", "external_call\n", "0\n",
                              "after\n"});
}

// The interpreter has no count check of its own: a registered argument that
// was not passed reaches the built-in as undefined, and the built-in's own
// check speaks, with its own message and its own weight.
TEST(BytecodeProcess, AShortCallIsAnsweredByTheBuiltinsOwnCheck)
{
    vlpack::Shader shader;
    shader.name = "sh_plain";
    shader.texts[4] = "float4x4 vl_Matrices[5];\n"
                      "float4 main(float4 pos : POSITION) : POSITION { return mul(vl_Matrices[4], pos); }\n";
    shader.texts[5] = "float4 main(float4 col : COLOR0) : COLOR0 { return col; }\n";
    shader.attributes = {"in_Position"};
    // shader_reset takes no argument though it is registered with one.
    const std::string resetting = std::string("pushi 0\nconv.i.v\ncall.i shader_set 1\npopz.v\npush.s \"set\"\n") + kPrint +
                                  CallAndPrint("shader_current") + "call.i shader_reset 0\npopz.v\npush.s \"reset\"\n" + kPrint +
                                  CallAndPrint("shader_current");
    // tile_set_empty is non-fatal with too few and with too many arguments,
    // called directly and through its method value.
    const std::string tiles = CallAndPrint("tile_set_empty") + "pushi 1\nconv.i.v\npushi 2\nconv.i.v\n" +
                              CallAndPrint("tile_set_empty", 2) +
                              "pushi 0\nconv.i.v\npush.v global 100000\ncall.v 0\ncall.i show_debug_message 1\npopz.v\n";
    std::string text;
    const ProcessResult result =
        RunGameHeadless("short_fixed", CallGame(resetting + tiles, {"tile_set_empty"}, {shader}), &text);
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output << text;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    EXPECT_EQ(result.output.find("DoCall"), std::string::npos) << result.output;
    ExpectLinesInOrder(text, {"set\n", "0\n", "reset\n", "-1\n", "-1\n", "-1\n", "-1\n", "after\n"});
    EXPECT_EQ(Occurrences(result.output, "tile_set_empty() - wrong number of arguments"), 3u) << result.output;
}

// A built-in of fixed count that reads its argument without counting them:
// the missing one is undefined, which its type check refuses as the runtime
// error it is (exit 1), directly and through the method value alike.
TEST(BytecodeProcess, AMissingArgumentIsARuntimeErrorNamingTheBuiltin)
{
    struct Case {
        const char* name;
        std::string code;
    };
    const Case cases[] = {
        {"direct", "call.i floor 0\npopz.v\n"},
        {"method_value", "pushi 0\nconv.i.v\npush.v global 100000\ncall.v 0\npopz.v\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        const ProcessResult result = RunGameHeadless((std::string("short_floor_") + c.name).c_str(),
                                                     CallGame(c.code, {"floor"}), &text);
        ASSERT_TRUE(result.exited) << c.name << ": signal " << result.signal << "\n" << result.output << text;
        EXPECT_EQ(result.exitCode, 1) << c.name << "\n" << result.output << text;
        EXPECT_NE(result.output.find("floor argument 1 incorrect type (undefined) expecting a Number (OBGR)"),
                  std::string::npos)
            << c.name << "\n" << result.output << text;
        EXPECT_EQ(text.find("after"), std::string::npos) << c.name << ": the run ended at the error";
    }
}

} // namespace
