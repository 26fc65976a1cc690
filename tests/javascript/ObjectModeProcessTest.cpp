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
