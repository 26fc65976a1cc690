// A game of the object mode run by the real runner as a whole process: its
// Create event reaches the standard objects through the scope chain, calls
// their functions as method values, makes an object literal, lists its keys
// and catches a thrown TypeError; it prints what it finds, and its Step event
// ends the game.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"

namespace {

vlpack::GameDescription ObjectModeGame()
{
    vlpack::GameDescription game;
    game.header.gameName = "Object Mode Fixture";
    game.header.infoFlags |= 0x8000;
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)})};
    game.bytecode.localCount = 2;
    game.bytecode.globalCount = 1;
    // Member ids 100000 + index.
    const char* const names[] = {"prototype", "[[Elements]]", "Math", "round", "keys", "Object", "answer", "message"};
    game.bytecode.instanceCount = int32_t(std::size(names));
    for (int i = 0; i < int(std::size(names)); ++i)
        game.bytecode.variables.push_back({names[i], -1, i, {}});
    game.bytecode.variables.push_back({"made", -5, 0, {}});
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.d 2.5              ; Math.round(2.5)
        conv.d.v
        push.v scope 100002
        dup.v 0
        push.v member 100003
        call.v 1
        call.i show_debug_message 1
        popz.v
        push.d 42               ; made = {answer: 42}; made.answer
        conv.d.v
        push.s "answer"
        conv.s.v
        call.i @@NewObject@@ 2
        pop.v.v global 100000
        push.v global 100000
        push.v member 100006
        call.i show_debug_message 1
        popz.v
        push.v global 100000    ; Object.keys(made)[0]
        push.v scope 100005
        dup.v 0
        push.v member 100004
        call.v 1
        pop.v.v global 100000
        push.d 0
        conv.d.v
        push.v global 100000
        push.v key 0
        call.i show_debug_message 1
        popz.v
        push.i -1               ; try { new 3 } catch (e) { e.message }
        conv.i.v
        push.i @catch
        conv.i.v
        call.i @@try_hook@@ 2
        popz.v
        push.d 3
        conv.d.v
        call.i @@new@@ 1
        popz.v
        call.i @@try_unhook@@ 0
        popz.v
        exit.i
    catch:
        call.i @@try_unhook@@ 0
        popz.v
        call.i @@finish_catch@@ 0
        popz.v
        push.v member 100007
        call.i show_debug_message 1
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), R"(
        push.s "step"
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
        exit.i
    )");
    return game;
}

TEST(ObjectModeProcess, AGameOfTheObjectModeRunsItsStandardObjectsAndEnds)
{
    std::string text;
    const ProcessResult result = RunGameHeadless("object_mode", ObjectModeGame(), &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    ExpectLinesInOrder(text, {"2\n", "42\n", "answer\n", "Trying to construct something which isn't an object\n",
                              "step\n"});
}

} // namespace

namespace {

// A script method called on a plain object (made.probe(7, 8)) runs with the
// object as self (this.answer) and with an Arguments object in its locals'
// first slot, counting the values padded up to the method's declared length.
TEST(ObjectModeProcess, AMethodCallRunsWithItsThisAndItsArgumentsObject)
{
    vlpack::GameDescription game;
    game.header.gameName = "Object Mode Method Fixture";
    game.header.infoFlags |= 0x8000;
    game.scripts = {{"probe"}};
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)})};
    game.bytecode.localCount = 2;
    game.bytecode.globalCount = 1;
    const char* const names[] = {"prototype", "[[Elements]]", "answer", "probe", "length"};
    game.bytecode.instanceCount = int32_t(std::size(names));
    for (int i = 0; i < int(std::size(names)); ++i)
        game.bytecode.variables.push_back({names[i], -1, i, {}});
    game.bytecode.variables.push_back({"made", -5, 0, {}});
    // The script's top-level code (run once at start-up) only exits; the
    // function's body starts behind it.
    const int probe = vlpack::Assemble(game, vlpack::ScriptFunctionName("probe"), R"(
        exit.i
        call.i @@This@@ 0       ; this.answer
        push.v member 100002
        call.i show_debug_message 1
        popz.v
        push.v local 100000     ; arguments.length
        push.v member 100004
        call.i show_debug_message 1
        popz.v
        push.v arg 1            ; the second argument
        ret.v
    )");
    // Three declared arguments; the code uses its Arguments object.
    game.bytecode.entries[size_t(probe)].argumentWord = 0x2000 | 3;
    game.bytecode.entries[size_t(probe)].startOffset = 4;
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.i 100000           ; made = {answer: 42, probe: the script}
        conv.i.v
        call.i @@script_ref@@ 1
        push.s "probe"
        conv.s.v
        push.d 42
        conv.d.v
        push.s "answer"
        conv.s.v
        call.i @@NewObject@@ 4
        pop.v.v global 100000
        push.d 8                ; made.probe(7, 8)
        conv.d.v
        push.d 7
        conv.d.v
        push.v global 100000
        dup.v 0
        push.v member 100003
        call.v 2
        call.i show_debug_message 1
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), "call.i game_end 0\npopz.v\nexit.i");
    std::string text;
    const ProcessResult result = RunGameHeadless("object_mode_method", game, &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    EXPECT_EQ(text, "42\n3\n8\n") << result.output;
}

} // namespace

namespace {

// A method value made by a code takes that code's locals as its outer scope:
// the method reads the local stored before it was made (x) and the one stored
// after (y), and its own store to x is what the code then reads (one set of locals,
// shared, whether the code kept them in its frame until then or not).
TEST(ObjectModeProcess, AMethodValueSharesTheLocalsOfTheCodeThatMadeIt)
{
    vlpack::GameDescription game;
    game.header.gameName = "Object Mode Locals Fixture";
    game.header.infoFlags |= 0x8000;
    game.scripts = {{"peek"}};
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)})};
    game.bytecode.localCount = 3;
    game.bytecode.globalCount = 1;
    const char* const names[] = {"prototype", "[[Elements]]", "length"};
    game.bytecode.instanceCount = int32_t(std::size(names));
    for (int i = 0; i < int(std::size(names)); ++i)
        game.bytecode.variables.push_back({names[i], -1, i, {}});
    // The method's body (behind the script's top-level exit): prints the
    // outer x and y, then sets the outer x to x + y.
    const int peek = vlpack::Assemble(game, vlpack::ScriptFunctionName("peek"), R"(
        exit.i
        push.v chain 100000
        call.i show_debug_message 1
        popz.v
        push.v chain 100002
        call.i show_debug_message 1
        popz.v
        push.v chain 100000
        push.v chain 100002
        add.v.v
        pop.v.v chain 100000
        push.d 0
        conv.d.v
        ret.v
    )");
    game.bytecode.entries[size_t(peek)].startOffset = 4;
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.d 5                ; x = 5
        conv.d.v
        pop.v.v local 100000
        push.i 100000           ; f = peek as a method value
        conv.i.v
        call.i @@script_ref@@ 1
        pop.v.v local 100001
        push.d 30               ; y = 30 after f was made
        conv.d.v
        pop.v.v local 100002
        call.i @@This@@ 0       ; f()
        pushl 100001
        call.v 0
        popz.v
        pushl 100000            ; x as f left it
        call.i show_debug_message 1
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), "call.i game_end 0\npopz.v\nexit.i");
    std::string text;
    const ProcessResult result = RunGameHeadless("object_mode_locals", game, &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    EXPECT_EQ(text, "5\n30\n35\n") << result.output;
}

} // namespace
