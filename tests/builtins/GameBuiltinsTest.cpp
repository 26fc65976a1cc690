// The general built-ins in a running game: the start-up registers them, the
// compiled game's built-in names bind to them, and its events call them.
#include <gtest/gtest.h>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Function/Function_Math.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

using namespace harness;
using vlpack::EventFunctionName;

namespace {

// The fixture pairs a game description, which each test fills first, with the harness that loads
// and runs it. Bodies passed to game.On stand in for the compiled events.
class GameBuiltinsTest : public ::testing::Test {
protected:
    // Calls the bound built-in as compiled code does.
    RValue Call(const std::string& name, std::vector<RValue> args, CInstance* self)
    {
        // The result starts as undefined, so the built-in writes over a valid value and not over
        // stray memory.
        RValue result;
        RValue_SetUndefined(&result);
        // The built-in is found by the index its name was bound to, so the name must be among
        // those given to DeclareBuiltins and the game must be loaded. The same instance serves as
        // self and other.
        CallBuiltin(self, self, &result, static_cast<int>(args.size()), game.BuiltinIndex(name), args.data());
        // Call owns its arguments and frees them here, while the result passes to the caller. That
        // is why the string from string_upper is freed by the event, whereas numbers are just read
        // through val.
        for (RValue& a : args)
            RValue_Free(&a);
        return result;
    }
    vlpack::GameDescription description;
    GameHarness game;
};

TEST_F(GameBuiltinsTest, EventsDrawTheSeededSequenceAndUseStringBuiltins)
{
    description.objects = {MakeObject("obj_world", {{0, 0}, {3, 0}})};
    description.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.DeclareBuiltins({"random_set_seed", "irandom", "string_upper", "string_length", "point_direction"});
    game.DeclareInstanceVariables({"draws", "word"});
    std::vector<double> draws;
    std::string word;
    game.On(EventFunctionName("obj_world", 0, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        Call("random_set_seed", {Num(2101)}, self);
        RValue upper = Call("string_upper", {Str("garden")}, self);
        // The text is copied into a std::string before the value holding it is freed.
        word = RValue_GetStringText(&upper);
        RValue_Free(&upper);
    });
    game.On(EventFunctionName("obj_world", 3, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        draws.push_back(Call("irandom", {Num(1000)}, self).val);
        // The size is read after the irandom draw was pushed, so the x target is 1, 3 and 5 over
        // the three frames.
        draws.push_back(Call("point_direction", {Num(0), Num(0), Num(draws.size()), Num(-1)}, self).val);
    });
    ASSERT_TRUE(game.Load(description)) << game.Error();
    for (const char* name : {"random_set_seed", "irandom", "string_upper", "point_direction"})
        EXPECT_GE(game.BuiltinIndex(name), 0) << name;
    game.Start();
    game.RunFrames(3);
    EXPECT_EQ(word, "GARDEN");
    // Seeding again restarts the generator the game used, so the direct calls replay its draws.
    // The loop pushes in the event's order, because expected.size() must also read 1, 3 and 5.
    Random_SetSeed(2101);
    std::vector<double> expected;
    for (int i = 0; i < 3; ++i) {
        expected.push_back(static_cast<double>(Math_IRandom(1000)));
        expected.push_back(Math_PointDirection(0, 0, static_cast<float>(expected.size()), -1));
    }
    EXPECT_EQ(draws, expected);
}

TEST_F(GameBuiltinsTest, AGameNamingAMissingBuiltinIsRefused)
{
    description.objects = {MakeObject("obj_world", {{0, 0}})};
    description.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.DeclareBuiltins({"irandom", "no_such_builtin"});
    EXPECT_FALSE(game.Load(description));
    EXPECT_NE(game.Error().find("Unable to find function no_such_builtin"), std::string::npos) << game.Error();
}

} // namespace
