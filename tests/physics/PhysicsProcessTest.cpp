// Physics rooms of bytecode games run by the real runner as a whole process:
// a huge update speed steps each frame in a bounded number of sub-steps, and a
// persistent instance carried into another physics room has its body there.
#include <gtest/gtest.h>

#include <string>

#include "Assembler.h"
#include "Files/Code/Code_Variable.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/GameProcess.h"
#include "support/RingSprite.h"

namespace {

// The built-in variable's id, as the runner numbers it once a game is read.
int BuiltinVariable(const char* name)
{
    GameHarness names;
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    EXPECT_TRUE(names.LoadBytecode(game)) << names.Error();
    return Variable_FindBuiltin(name);
}

vlpack::Room PhysicsRoom(const std::string& name, std::vector<vlpack::RoomInstance> instances)
{
    vlpack::Room room = MakeRoom(name, std::move(instances));
    room.physicsWorld = true;
    room.gravityY = 0;
    return room;
}

// Runs the game headless; what it printed and what the debug console said.
ProcessResult RunWithDebug(const char* name, const vlpack::GameDescription& game, std::string* log)
{
    std::string debug;
    GameRunOptions options;
    options.debugLog = &debug;
    ProcessResult result = RunGameHeadless(name, game, log, options);
    *log += debug;
    return result;
}

// Adds 1 to the global counter; on its count-th turn ends the game, before
// it goes on at "more" (the code that follows).
std::string CountThenEnd(int count)
{
    return R"(
        push.v global 100000
        push.d 1
        add.d.v
        pop.v.v global 100000
        push.v global 100000
        push.d )" + std::to_string(count) + R"(
        set.d.v ge
        bf more
        call.i game_end 0
        popz.v
        exit.i
    more:
    )";
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PhysicsProcess, AHugeUpdateSpeedStepsEachFrameInAThousandSubSteps)
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {PhysicsRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = 1;
    game.bytecode.variables = {{"frames", -5, 0, {}}};
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.d 0
        conv.d.v
        pop.v.v global 100000
        push.i 2147483647
        conv.i.v
        call.i physics_world_update_speed 1
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0),
                     CountThenEnd(5) + "push.s \"stepped\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\nexit.i");
    std::string log;
    const ProcessResult result = RunWithDebug("physics_speed", game, &log);
    ASSERT_TRUE(result.exited) << result.output << log;
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_EQ(Count(log, "stepped\n"), 4u) << log;
    // One line for the speed, however many frames it steps.
    EXPECT_EQ(Count(log, "physics_world_update_speed: 2147483647 steps a second at "), 1u) << log;
    EXPECT_EQ(Count(log, " sub-steps a frame; each frame is stepped in 1000 equal sub-steps\n"), 1u) << log;
}

TEST(PhysicsProcess, APersistentInstanceCarriedIntoAnotherPhysicsRoomHasItsBody)
{
    const int positionX = BuiltinVariable("phy_position_x");
    ASSERT_GE(positionX, 0);
    vlpack::GameDescription game;
    game.sprites = {RingSprite(game, "spr_crate", false)};
    vlpack::Object crate = MakeObject("obj_crate", {{0, 0}, {3, 0}}, true);
    crate.sprite = 0;
    crate.usesPhysics = true;
    crate.points = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    game.objects = {crate};
    game.rooms = {PhysicsRoom("room0", {Placed(0, 100001, 100, 60)}), PhysicsRoom("room1", {})};
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = 1;
    game.bytecode.variables = {{"frames", -5, 0, {}}};
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_crate", 0, 0),
                     "push.d 0\nconv.d.v\npop.v.v global 100000\nexit.i");
    // Each step prints where the body is; the first goes on to the next room,
    // the second ends the game.
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_crate", 3, 0),
                     "push.v self " + std::to_string(positionX) + "\ncall.i show_debug_message 1\npopz.v\n" + CountThenEnd(2) +
                         "call.i room_goto_next 0\npopz.v\nexit.i");
    std::string log;
    const ProcessResult result = RunWithDebug("physics_carried", game, &log);
    ASSERT_TRUE(result.exited) << result.output << log;
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_EQ(Count(log, "100\n"), 2u) << result.output << log;
}

} // namespace
