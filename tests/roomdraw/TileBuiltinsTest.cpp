// The legacy tile built-ins on the current room: ids from the game-wide
// counter, lookups with their reports, tile layers and their point queries.
#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Room/Room_Class.h"
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>

namespace {

using harness::Num;

// Each test gets a fresh fixture: one background, a room without tiles as the current room, and a
// tile id counter at a known value. The built-ins find their room through the global current room,
// so the tests reach tiles by id or depth and never touch the room itself.
class TileBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptying the table first makes the background added next the only one, so background + 1
        // names none.
        Background_DeleteAll();
        background = Background_AddNew();
        savedCounter = g_TileIdCounter;
        // A new tile takes the counter plus one, so the first tile of every test has id 501.
        g_TileIdCounter = 500;
        Room_SetCurrent(&room, 0);
    }
    void TearDown() override
    {
        // The current room points into this fixture, which is destroyed after the test, so the
        // pointer is cleared here.
        Room_SetCurrent(nullptr, -1);
        Background_DeleteAll();
        g_TileIdCounter = savedCounter;
    }
    // Adds a tile that shows the background from its top left corner and returns the built-in's
    // answer, the new id. The default 32 by 16 size decides which points hit the tile in the layer
    // tests.
    double Add(double x, double y, double depth, double width = 32, double height = 16)
    {
        return h.Call("tile_add", {Num(background), Num(0), Num(0), Num(width), Num(height), Num(x), Num(y), Num(depth)})
            .Real();
    }
    // Gives the first row of an array result as numbers. Any other kind of result gives an empty
    // vector, just as an empty array does, so tests that expect undefined check Kind() instead.
    std::vector<double> Array(const BuiltinCall& call)
    {
        std::vector<double> values;
        if (call.Kind() != KIND_ARRAY) return values;
        const RefArray* array = call.result.pRefArray;
        for (int32_t i = 0; array->rowCount > 0 && i < array->rows[0].length; ++i)
            values.push_back(array->rows[0].values[i].val);
        return values;
    }
    BuiltinHarness h{Function_Graphics_RegisterTiles};
    CRoom room;
    int background = -1;
    int32_t savedCounter = 0;
};

TEST_F(TileBuiltinsTest, TileAddTakesTheCounterPlusOneWithDefaultFields)
{
    EXPECT_EQ(Add(10, 20, 1000), 501);
    EXPECT_EQ(Add(10, 20, 1000), 502);
    EXPECT_EQ(h.Call("tile_get_count", {}).Real(), 2);
    EXPECT_EQ(h.Call("tile_get_xscale", {Num(501)}).Real(), 1);
    EXPECT_EQ(h.Call("tile_get_blend", {Num(501)}).Real(), 0xFFFFFF);
    EXPECT_EQ(h.Call("tile_get_alpha", {Num(501)}).Real(), 1);
    EXPECT_EQ(h.Call("tile_get_visible", {Num(501)}).Real(), 1);
    EXPECT_EQ(h.Call("tile_get_background", {Num(501)}).Real(), background);
    // Positions count from 0: 1 is the second tile, and 2 is past the end, which answers -1.
    EXPECT_EQ(h.Call("tile_get_id", {Num(1)}).Real(), 502);
    EXPECT_EQ(h.Call("tile_get_id", {Num(2)}).Real(), -1);
}

TEST_F(TileBuiltinsTest, MissingTilesAndBackgroundsAreReported)
{
    BuiltinCall get = h.Call("tile_get_x", {Num(77)});
    EXPECT_EQ(get.Real(), 0);
    EXPECT_EQ(get.reports, std::vector<std::string>{"Tile does not exist."});
    EXPECT_EQ(h.Call("tile_delete", {Num(77)}).reports, std::vector<std::string>{"Tile does not exist."});
    EXPECT_EQ(h.Call("tile_exists", {Num(77)}).Quiet(), true);
    BuiltinCall add =
        h.Call("tile_add", {Num(background + 1), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0), Num(0)});
    EXPECT_EQ(add.Real(), -1);
    EXPECT_EQ(add.reports, std::vector<std::string>{"Background does not exist."});
    // The refused add left no tile in the room.
    EXPECT_EQ(h.Call("tile_get_count", {}).Real(), 0);
}

TEST_F(TileBuiltinsTest, SettersChangeOnlyTheirFields)
{
    const double id = Add(0, 0, 10);
    h.Call("tile_set_position", {Num(id), Num(5.5), Num(6)});
    h.Call("tile_set_region", {Num(id), Num(1), Num(2), Num(3), Num(4)});
    h.Call("tile_set_scale", {Num(id), Num(-1), Num(2)});
    h.Call("tile_set_alpha", {Num(id), Num(3)});
    // Visibility is kept as a yes or no: 0.4 counts as no and reads back as 0.
    h.Call("tile_set_visible", {Num(id), Num(0.4)});
    EXPECT_EQ(h.Call("tile_get_x", {Num(id)}).Real(), 5.5);
    EXPECT_EQ(h.Call("tile_get_y", {Num(id)}).Real(), 6);
    EXPECT_EQ(h.Call("tile_get_left", {Num(id)}).Real(), 1);
    EXPECT_EQ(h.Call("tile_get_height", {Num(id)}).Real(), 4);
    EXPECT_EQ(h.Call("tile_get_xscale", {Num(id)}).Real(), -1);
    EXPECT_EQ(h.Call("tile_get_alpha", {Num(id)}).Real(), 3); // not clamped
    EXPECT_EQ(h.Call("tile_get_visible", {Num(id)}).Real(), 0);
    EXPECT_EQ(h.Call("tile_get_depth", {Num(id)}).Real(), 10);
}

TEST_F(TileBuiltinsTest, LayerFindUsesHalfOpenAreasAndNegativeScales)
{
    const double id = Add(100, 0, 5, 32, 16);
    // With scale -1 the 32 wide tile extends left from x = 100 and covers 68 up to but not
    // including 100; its rows are 0 up to but not including 16. So 68 and 99.9 hit, while 100,
    // 67.9 and y = 16 miss.
    h.Call("tile_set_scale", {Num(id), Num(-1), Num(1)});
    struct Case {
        double x, y, found;
    } cases[] = {{68, 0, id}, {99.9, 15.9, id}, {100, 0, -1}, {67.9, 0, -1}, {80, 16, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(h.Call("tile_layer_find", {Num(5), Num(c.x), Num(c.y)}).Real(), c.found) << c.x << "," << c.y;
    EXPECT_EQ(h.Call("tile_layer_find", {Num(6), Num(80), Num(0)}).Real(), -1);
}

TEST_F(TileBuiltinsTest, LayerFindTakesTheNearestCentreAndTheEarlierOnATie)
{
    const double a = Add(0, 0, 5, 32, 32);
    const double b = Add(8, 0, 5, 32, 32);
    const double c = Add(0, 0, 5, 32, 32);
    (void)c;
    // The point (30, 10) lies in all three tiles. The centres of a and c are at (16, 16), 14 away
    // in x, and that of b is at (24, 16), only 6 away, so b wins.
    EXPECT_EQ(h.Call("tile_layer_find", {Num(5), Num(30), Num(10)}).Real(), b);
    // At x = 2 the point is left of b, which starts at 8. Tiles a and c have the same centre, and
    // a was added first.
    EXPECT_EQ(h.Call("tile_layer_find", {Num(5), Num(2), Num(10)}).Real(), a);
}

TEST_F(TileBuiltinsTest, LayerOperationsWorkOnEqualDepthsOnly)
{
    const double a = Add(0, 0, 1000);
    const double b = Add(0, 0, 1000);
    const double c = Add(0, 0, 7);
    // Moves a and b to depth 2000, where the hide, shift and delete below must find them; c at
    // depth 7 has to stay untouched throughout.
    h.Call("tile_layer_depth", {Num(1000), Num(2000)});
    h.Call("tile_layer_hide", {Num(2000)});
    EXPECT_EQ(h.Call("tile_get_visible", {Num(a)}).Real(), 0);
    EXPECT_EQ(h.Call("tile_get_visible", {Num(b)}).Real(), 0);
    EXPECT_EQ(h.Call("tile_get_visible", {Num(c)}).Real(), 1);
    h.Call("tile_layer_shift", {Num(2000), Num(3), Num(4)});
    EXPECT_EQ(h.Call("tile_get_x", {Num(b)}).Real(), 3);
    EXPECT_EQ(h.Call("tile_get_y", {Num(c)}).Real(), 0);
    EXPECT_EQ(Array(h.Call("tile_get_ids_at_depth", {Num(2000)})), (std::vector<double>{a, b}));
    // While the room has tiles, a depth without any answers an array holding a single 0, not an
    // empty one. Once the room has no tiles, the answer is undefined, as the last check shows.
    EXPECT_EQ(Array(h.Call("tile_get_ids_at_depth", {Num(1)})), std::vector<double>{0});
    h.Call("tile_layer_delete", {Num(2000)});
    EXPECT_EQ(Array(h.Call("tile_get_ids", {})), std::vector<double>{c});
    EXPECT_EQ(h.Call("tile_get_ids", {Num(1)}).reports, std::vector<std::string>{"Incorrect argument count"});
    // Tile c covers 0 to 32 by 0 to 16, so the point (1, 1) hits it and the room's last tile goes.
    h.Call("tile_layer_delete_at", {Num(7), Num(1), Num(1)});
    EXPECT_EQ(h.Call("tile_get_count", {}).Real(), 0);
    EXPECT_EQ(h.Call("tile_get_ids", {}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(h.Call("tile_get_ids_at_depth", {Num(7)}).Kind(), KIND_UNDEFINED);
}

} // namespace
