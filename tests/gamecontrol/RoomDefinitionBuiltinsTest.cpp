// The room-definition built-ins of the resource group on a game's rooms:
// setters that change a definition (or nothing for a missing room or slot),
// instances and tiles to be made when a room starts, copies, and the names
// of new-format games.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Files/Function/Function_Resource.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

using namespace harness;

namespace {

// Calls the resource built-ins by name on a small loaded game and reads the outcome back from the
// room structures that Room_Get returns. Each test calls Begin first, which loads and starts the
// game and then builds the table of built-ins. Room 1 starts empty and is the one edited, while
// room 9 stands for a room that does not exist. Call hands back the raw outcome; Number also
// expects the call to have been quiet.
class RoomDefinitionTest : public ::testing::Test {
protected:
    void Begin(bool newFormat = false)
    {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj", {})};
        vlpack::Background background;
        background.name = "bg_tiles";
        background.entry = -1;
        game.backgrounds = {background};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)}), MakeRoom("room1", {})};
        game.header.lastInstanceId = 100050;
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
        // The format flag is switched only while the table is built, because it decides which
        // names are registered. The game loads, starts and later runs under its own value.
        savedNewFormat = g_GameHeader.newFormat;
        g_GameHeader.newFormat = newFormat;
        builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{InitResourceFunctions});
        g_GameHeader.newFormat = savedNewFormat;
    }
    void TearDown() override
    {
        builtins.reset();
        harness.End();
    }
    BuiltinCall Call(const std::string& name, std::vector<RValue> args) { return builtins->Call(name, std::move(args)); }
    // The quiet check does not stop the test, so the answer is still returned and compared, and a
    // failure names the built-in.
    double Number(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall call = Call(name, std::move(args));
        EXPECT_TRUE(call.Quiet()) << name;
        return call.Real();
    }
    static std::vector<RValue> Numbers(const std::vector<double>& numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(Num(n));
        return args;
    }

    GameHarness harness;
    std::unique_ptr<BuiltinHarness> builtins;
    bool savedNewFormat = false;
};

TEST_F(RoomDefinitionTest, SettersChangeTheDefinitionAndIgnoreMissingRoomsAndSlots)
{
    Begin();
    EXPECT_EQ(Call("room_get_name", {Num(1)}).Text(), "room1");
    EXPECT_EQ(Call("room_name", {Num(9)}).Text(), "<undefined>");
    EXPECT_EQ(Number("room_exists", {Num(1)}), 1);
    // The lowest 32-bit integer must be answered as a missing room, not used as an index.
    EXPECT_EQ(Number("room_exists", {Num(-2147483648.0)}), 0);

    CRoom* room = Room_Get(1);
    ASSERT_NE(room, nullptr);
    // This names room 320, which does not exist, so nothing changes. Were the arguments read the
    // other way round, the next call would aim at room 320 and room 1 would not get its width.
    Call("room_set_width", {Num(320), Num(0)}); // argument order: room first
    Call("room_set_width", {Num(1), Num(320)});
    Call("room_set_height", {Num(1), Num(200)});
    Call("room_set_caption", {Num(1), Str("Level two")});
    Call("room_set_persistent", {Num(1), Num(1)});
    Call("room_set_background_colour", {Num(1), Num(0x123456), Num(0)});
    Call("room_set_view_enabled", {Num(1), Num(1)});
    EXPECT_EQ(room->width, 320);
    EXPECT_EQ(room->height, 200);
    EXPECT_STREQ(room->caption, "Level two");
    EXPECT_TRUE(room->persistent);
    EXPECT_EQ(room->colour, 0x123456);
    EXPECT_FALSE(room->drawColour);
    EXPECT_TRUE(room->viewsEnabled);

    // Background slot 3, then slot 8, which the room does not hold.
    Call("room_set_background", Numbers({1, 3, 1, 1, 0, 10.5, 20, 0, 1, 2, -3, 0.25}));
    // After room 1 and slot 3 come visible 1, foreground 1, background 0, x 10.5 and y 20. Tiling
    // is 0 across and 1 down, so a swapped pair would show.
    const RoomBackground& b = *room->backgrounds[3];
    EXPECT_TRUE(b.visible);
    EXPECT_TRUE(b.foreground);
    EXPECT_EQ(b.index, 0);
    EXPECT_FLOAT_EQ(b.x, 10.5f);
    EXPECT_FALSE(b.tileX);
    EXPECT_TRUE(b.tileY);
    EXPECT_FLOAT_EQ(b.vspeed, -3);
    EXPECT_FLOAT_EQ(b.alpha, 0.25f);
    // No argument carries a scale, so it is expected to be 1 after the call.
    EXPECT_FLOAT_EQ(b.xscale, 1);
    // Copies by value, since the room's pointers lead to the live slots that the next calls might
    // change.
    RoomBackground before[8];
    for (int i = 0; i < 8; ++i)
        before[i] = *room->backgrounds[i];
    // One past the last slot, a negative slot and the largest 32-bit integer. Each call carries x
    // 99, so a write that strayed into one of the eight slots would show in its x.
    for (double slot : {8.0, -1.0, 2147483647.0})
        EXPECT_TRUE(Call("room_set_background", Numbers({1, slot, 1, 1, 0, 99, 99, 1, 1, 5, 5, 1})).Quiet());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(room->backgrounds[i]->x, before[i].x) << i;

    Call("room_set_view", Numbers({1, 2, 1, 5, 6, 300, 200, 10, 20, 600, 400, 32, 16, 4, 2, 0}));
    // After the room and view numbers come visible, the view's position 5, 6 and size 300 by 200,
    // then the port's position 10, 20 and size 600 by 400, the borders 32 and 16, the speeds 4 and
    // 2, and the followed index 0.
    const RoomView& v = *room->views[2];
    EXPECT_TRUE(v.visible);
    EXPECT_FLOAT_EQ(v.width, 300);
    EXPECT_EQ(v.portX, 10);
    EXPECT_EQ(v.portHeight, 400);
    EXPECT_EQ(v.hborder, 32);
    EXPECT_EQ(v.vspeed, 2);
    EXPECT_EQ(v.follow, 0);

    // A missing room changes nothing and says nothing.
    for (const char* name : {"room_set_width", "room_set_caption", "room_set_view_enabled"})
        EXPECT_TRUE(Call(name, {Num(9), Num(1)}).Quiet()) << name;
    // The creation-code text is kept as a copy, quietly; a missing room keeps nothing.
    EXPECT_EQ(Call("room_set_code", {Num(1), Str("x = 1")}).console, "");
    ASSERT_NE(Room_Get(1)->creationCodeText, nullptr);
    EXPECT_STREQ(Room_Get(1)->creationCodeText, "x = 1");
    EXPECT_TRUE(Call("room_set_code", {Num(9), Str("y = 2")}).Quiet());
}

TEST_F(RoomDefinitionTest, InstancesAndTilesWaitInTheDefinitionForTheRoomsStart)
{
    Begin();
    CRoom* room = Room_Get(1);
    const double first = Number("room_instance_add", {Num(1), Num(12.7), Num(30), Num(0)});
    // New ids lie above the header's last instance id. Only this bound is fixed; the next id is
    // measured from the first one.
    EXPECT_GT(first, 100050);
    EXPECT_EQ(Number("room_instance_add", {Num(1), Num(0), Num(0), Num(0)}), first + 1);
    EXPECT_EQ(Number("room_instance_add", {Num(9), Num(0), Num(0), Num(0)}), -1);
    ASSERT_EQ(room->definition.instances.size(), 2u);
    // The position is cut to a whole number, not rounded: 12.7 becomes 12.
    EXPECT_EQ(room->definition.instances[0]->x, 12);
    EXPECT_EQ(room->definition.instances[0]->id, int32_t(first));
    Call("room_instance_clear", {Num(1)});
    EXPECT_TRUE(room->definition.instances.empty());

    // The background test comes first.
    BuiltinCall both = Call("room_tile_add", Numbers({9, 5, 0, 0, 16, 16, 0, 0, 10}));
    // Room 9 and background 5 are both missing, yet only the background is reported. With a valid
    // background, the missing room alone gives -1 quietly.
    EXPECT_EQ(both.reports, std::vector<std::string>{"Background does not exist."});
    EXPECT_EQ(both.Real(), -1);
    EXPECT_EQ(Number("room_tile_add", Numbers({9, 0, 0, 0, 16, 16, 0, 0, 10})), -1);
    const double tile = Number("room_tile_add", Numbers({1, 0, 2, 3, 16, 8, 40, 50, 100}));
    EXPECT_GT(tile, 0);
    ASSERT_EQ(room->definition.tiles.size(), 1u);
    // A plain tile is opaque white: alpha 255 in the top byte above 0xFFFFFF.
    EXPECT_EQ(room->definition.tiles[0]->colour, 0xFFFFFFFFu);
    EXPECT_EQ(room->definition.tiles[0]->depth, 100);
    // Alpha is held within 0 to 1, multiplied by 255 and cut down, so 0.5 gives 127.5 and then
    // 127. NaN has to be caught as well, since converting it to an integer is undefined in C++.
    struct Alpha {
        double alpha;
        uint32_t byte;
    } alphas[] = {{1.5, 255}, {0.5, 127}, {-1, 0}, {NAN, 0}};
    for (const Alpha& a : alphas) {
        const double id = Number("room_tile_add_ext", Numbers({1, 0, 0, 0, 8, 8, 0, 0, 0, 2, 3, a.alpha}));
        // The pointer difference is the case's index, so the four tiles must take the ids directly
        // after the first tile's. It works only because the loop variable is a reference into the
        // array.
        EXPECT_EQ(id, tile + 1 + (&a - alphas));
        EXPECT_EQ(room->definition.tiles.back()->colour, (a.byte << 24) | 0xFFFFFFu) << a.alpha;
        EXPECT_FLOAT_EQ(room->definition.tiles.back()->xscale, 2);
    }
    Call("room_tile_clear", {Num(1)});
    EXPECT_TRUE(room->definition.tiles.empty());
}

TEST_F(RoomDefinitionTest, CopiesOfRoomsAndTheirMessages)
{
    Begin();
    EXPECT_EQ(Number("room_duplicate", {Num(9)}), -1);
    // Counted after the failed copy. A new room's index equals the count before it was made, so
    // the copy gets count, and room_add gets count + 1 only if the failed assignment between them
    // adds no room.
    const int count = Room_GetCount();
    EXPECT_EQ(Number("room_duplicate", {Num(0)}), count);
    EXPECT_EQ(Call("room_assign", {Num(1), Num(9)}).reports, std::vector<std::string>{"Error assigning a room."});
    EXPECT_EQ(Number("room_add", {}), count + 1);
}

TEST_F(RoomDefinitionTest, NewFormatGamesHaveViewportsAndCameras)
{
    Begin(true);
    // The older view setter is not registered at all for new-format games.
    EXPECT_EQ(builtins->IndexOf("room_set_view"), -1);
    BuiltinCall missing = Call("room_get_viewport", {Num(9), Num(0)});
    ASSERT_EQ(missing.Kind(), KIND_ARRAY);
    // A missing room still answers with a full row of five zeros, so a script can index the result
    // without testing it first.
    ASSERT_EQ(missing.result.pRefArray->rows[0].length, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(missing.result.pRefArray->rows[0].values[i].val, 0) << i;
    Call("room_set_viewport", Numbers({1, 4, 1, 10, 20, 300, 200}));
    BuiltinCall port = Call("room_get_viewport", {Num(1), Num(4)});
    ASSERT_EQ(port.Kind(), KIND_ARRAY);
    // Points into the array held by port, so port must outlive these checks. The row repeats the
    // setter's order: visible, x, y, width, height.
    const RValue* values = port.result.pRefArray->rows[0].values;
    EXPECT_EQ(values[0].val, 1);
    EXPECT_EQ(values[1].val, 10);
    EXPECT_EQ(values[4].val, 200);
    // Room 1 exists but view 9 does not, which also gives -1.
    EXPECT_EQ(Number("room_get_camera", {Num(1), Num(9)}), -1);
    Call("room_set_camera", {Num(1), Num(4), Num(3)});
    EXPECT_EQ(Number("room_get_camera", {Num(1), Num(4)}), 3);
}

} // namespace
