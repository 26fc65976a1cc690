// Built-ins of the game-control group as a bytecode game calls them, through
// the interpreter: the six shape tests (point_in_* and rectangle_in_*) with
// their edge cases, and room_set_code keeping the room's creation-code text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "interpreter/BytecodeGames.h"
#include "support/GameHarness.h"

namespace {

// Code that calls the built-in with the numbers (pushed last first) and returns its result.
std::string CallCode(const std::string& name, const std::vector<double>& args)
{
    std::string code;
    // Walking the list from its end leaves the first argument on top of the stack at the call. For
    // {3, 4, 0, 0, 5} the pushes are 5, 0, 0, 4, 3, each turned from a double into a variant
    // because the call takes variants. std::to_string writes six decimals, so 4.1 is pushed as
    // 4.100000.
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += "push.d " + std::to_string(*a) + "\nconv.d.v\n";
    // The count behind the name has to equal the number of pushes; ret.v then hands the call's
    // result back as the value of the entry.
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\nret.v";
}

TEST(InterpretedShapeTests, EachShapeTestWithItsEdgeCases)
{
    struct Case {
        const char* what;
        const char* name;
        std::vector<double> args;
        // The rectangle tests answer 1 for inside and 2 for an overlap, a shared edge or a
        // rectangle around a circle, yet 0 when the whole triangle lies within the rectangle. For
        // the circle, 3 and 4 give 9 + 16 = 25, exactly the radius squared, so 1; 4.1 gives 25.81,
        // so 0.
        double expected;
    } cases[] = {
        {"point inside", "point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point on the edge", "point_in_rectangle", {10, 0, 0, 0, 10, 10}, 1},
        {"point outside", "point_in_rectangle", {10.5, 5, 0, 0, 10, 10}, 0},
        {"corners given right to left", "point_in_rectangle", {5, 5, 10, 0, 0, 10}, 0},
        {"on the vertex p1", "point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"inside", "point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"on the edge from p2 to p3", "point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
        {"beyond the edge from p2 to p3", "point_in_triangle", {6, 6, 0, 0, 10, 0, 0, 10}, 0},
        {"degenerate triangle", "point_in_triangle", {1, 1, 0, 0, 2, 2, 4, 4}, 0},
        {"at the radius", "point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"beyond the radius", "point_in_circle", {3, 4.1, 0, 0, 5}, 0},
        {"with itself", "rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"inside, corners reversed", "rectangle_in_rectangle", {8, 8, 2, 2, 0, 0, 10, 10}, 1},
        {"crossing like a plus sign", "rectangle_in_rectangle", {-5, 4, 15, 6, 4, -5, 6, 15}, 2},
        {"sharing an edge", "rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2},
        {"around the destination", "rectangle_in_rectangle", {-1, -1, 11, 11, 0, 0, 10, 10}, 2},
        {"apart", "rectangle_in_rectangle", {11, 0, 20, 10, 0, 0, 10, 10}, 0},
        {"inside the triangle", "rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"partly inside the triangle", "rectangle_in_triangle", {4, 4, 6, 6, 0, 0, 10, 0, 0, 10}, 2},
        {"triangle wholly inside", "rectangle_in_triangle", {-10, -10, 20, 20, 0, 0, 10, 0, 0, 10}, 0},
        {"inside the circle", "rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"around the whole circle", "rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 5}, 2},
        {"touching the circle", "rectangle_in_circle", {5, -1, 8, 1, 0, 0, 5}, 2},
        {"beside the circle", "rectangle_in_circle", {5.5, -1, 8, 1, 0, 0, 5}, 0},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    // One game holds all the cases. An entry is named from the list's size before it is added, so
    // case i becomes entry i, the index that RunOn is given below.
    for (const Case& c : cases) entries.push_back({"case" + std::to_string(entries.size()), CallCode(c.name, c.args)});
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    harness.Start();
    CInstance* self = harness.CreateInstance(0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + ": " + cases[i].what);
        RValue result;
        RValue_SetUndefined(&result);
        // A call that fails ends the whole test here, while a wrong answer is recorded and the
        // loop goes on to the next case.
        ASSERT_TRUE(RunOn(int(i), self, self, &result));
        EXPECT_EQ(result.val, cases[i].expected);
    }
    harness.End();
}

TEST(InterpretedRoomDefinitions, RoomSetCodeKeepsTheTextWhichACopyOfTheRoomCarries)
{
    // In each room_set_code call the text is pushed before the room index, as the last argument
    // goes first. popz.v drops the unused result to keep the stack level. The copy is made after
    // both calls, so ret.v returns the index of a room duplicated once room 0 has its text.
    vlpack::GameDescription game = Game({{"set", R"(
        push.s "x = 1"
        conv.s.v
        push.d 0
        conv.d.v
        call.i room_set_code 2
        popz.v
        push.s "lost"
        conv.s.v
        push.d 7
        conv.d.v
        call.i room_set_code 2
        popz.v
        push.d 0
        conv.d.v
        call.i room_duplicate 1
        ret.v
    )"}});
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    harness.Start();
    // Room 0 must exist before the code runs, as both the text and the copy depend on it.
    ASSERT_NE(Room_Get(0), nullptr);
    CInstance* self = harness.CreateInstance(0);
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(0, self, self, &result));
    ASSERT_NE(Room_Get(0)->creationCodeText, nullptr);
    EXPECT_STREQ(Room_Get(0)->creationCodeText, "x = 1");
    CRoom* copy = Room_Get(int(result.val));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->creationCodeText, nullptr);
    EXPECT_STREQ(copy->creationCodeText, "x = 1");
    // Setting code on the absent room 7 neither creates that room nor stops the entry, since the
    // duplicate made after it was still returned.
    EXPECT_EQ(Room_Get(7), nullptr);
    harness.End();
}

} // namespace
