// The depth merge of a room without layers on the recording device: the
// backgrounds first, then instances and legacy tiles from the greatest depth
// down (an instance at a tile's depth before the tile), then the foregrounds;
// culled and hidden tiles are passed over; destroying an instance during the
// draw keeps the walk going.
#include <cmath>
#include <functional>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "graphics_draw/DrawFixture.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

constexpr int kDraw = 8;

class DepthMergeTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open(640, 480);
    }
    void TearDown() override
    {
        harness.End();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        Background_DeleteAll();
        DrawTest::TearDown();
    }

    // Objects drawing a small rectangle at their x, at depths 100 and 50.
    vlpack::GameDescription Game()
    {
        vlpack::GameDescription game;
        vlpack::Object deep = MakeObject("deep", {{kDraw, 0}});
        deep.depth = 100;
        vlpack::Object shallow = MakeObject("shallow", {{kDraw, 0}});
        shallow.depth = 50;
        game.objects = {deep, shallow};
        vlpack::Room room = MakeRoom("room", {Placed(1, 100001, 2000, 0), Placed(0, 100002, 1000, 0)});
        room.colour = 0x404040;
        auto tile = [](int x, int depth, int id) {
            vlpack::RoomTile t;
            t.x = x;
            t.background = 0;
            t.width = t.height = 8;
            t.depth = depth;
            t.id = id;
            return t;
        };
        // Out of depth order on purpose: the room sorts its tiles before drawing.
        room.tiles = {tile(40, -10, 10000001), tile(30, 50, 10000002), tile(10, 100, 10000003), tile(20, 75, 10000004),
                      tile(600, 0, 10000005)};
        room.backgrounds[0].visible = true;
        room.backgrounds[0].index = 1;
        room.backgrounds[0].tileX = room.backgrounds[0].tileY = false;
        room.backgrounds[0].x = 300;
        room.backgrounds[1] = room.backgrounds[0];
        room.backgrounds[1].foreground = true;
        room.backgrounds[1].x = 400;
        game.rooms = {room};
        return game;
    }
    void Load(const vlpack::GameDescription& game)
    {
        for (const char* object : {"deep", "shallow"})
            harness.On(vlpack::EventFunctionName(object, kDraw, 0), [this](CInstance* self, CInstance*, RValue*, int, RValue**) {
                Draw_Rectangle(self->x, 0, self->x + 4, 4, false);
                if (onDraw) onDraw(self);
            });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        // Background 0 for the tiles, 1 for the room's background slots.
        ASSERT_EQ(Background_AddColour(8, 8, 0xFF0000FFu, false), 0);
        ASSERT_EQ(Background_AddColour(16, 16, 0xFF00FF00u, false), 1);
        AppSurface_Init(640, 480);
        harness.Start();
    }
    // The x of the first vertex of each quad (tiles, backgrounds) or rectangle, in draw order.
    std::vector<int> DrawnXs()
    {
        std::vector<int> xs;
        for (const RecordedDraw& draw : Flushed()) {
            if (draw.stride == sizeof(VertexTex)) {
                const std::vector<VertexTex> v = draw.Vertices<VertexTex>();
                for (size_t i = 0; i + 6 <= v.size(); i += 6) xs.push_back(int(std::lround(v[i].x)));
            } else if (draw.stride == sizeof(Vertex2D)) {
                const std::vector<Vertex2D> v = draw.Vertices<Vertex2D>();
                for (size_t i = 0; i + 6 <= v.size(); i += 6) xs.push_back(int(std::lround(v[i].x)));
            }
        }
        return xs;
    }
    // The room alone into the application surface (no window pass).
    std::vector<int> DrawTheRoomOnly()
    {
        Room_Current()->SortTiles();
        GraphicsFlush();
        ClearCalls();
        DrawTheRoom(DrawRect{0, 0, 640, 480});
        return DrawnXs();
    }
    GameHarness harness;
    std::function<void(CInstance*)> onDraw;
};

TEST_F(DepthMergeTest, DeeperItemsFirstAndAnInstanceBeforeATileOfItsDepth)
{
    Load(Game());
    const std::vector<int> expected = {300, 1000, 10, 20, 2000, 30, 600, 40, 400};
    EXPECT_EQ(DrawTheRoomOnly(), expected);
}

TEST_F(DepthMergeTest, HiddenTilesAndTilesOutsideTheViewAreNotDrawn)
{
    Load(Game());
    CRoom* room = Room_Current();
    room->SortTiles();
    for (int i = 0; i < room->TileCount(); ++i)
        if (room->Tile(i).x == 20.0f) room->Tile(i).visible = 0;
    GraphicsFlush();
    ClearCalls();
    DrawTheRoom(DrawRect{0, 0, 320, 480}); // the tile at x 600 lies outside
    const std::vector<int> expected = {300, 1000, 10, 2000, 30, 40, 400};
    EXPECT_EQ(DrawnXs(), expected);
}

TEST_F(DepthMergeTest, AnInstanceDestroyedInItsDrawEventDoesNotStopTheWalk)
{
    Load(Game());
    onDraw = [](CInstance* self) {
        if (self->x == 1000.0f) self->markedForDeletion = 1;
    };
    const std::vector<int> expected = {300, 1000, 10, 20, 2000, 30, 600, 40, 400};
    EXPECT_EQ(DrawTheRoomOnly(), expected);
    onDraw = nullptr;
    // Marked instances are drawn no more.
    const std::vector<int> next = {300, 10, 20, 2000, 30, 600, 40, 400};
    EXPECT_EQ(DrawTheRoomOnly(), next);
}

TEST_F(DepthMergeTest, InstancesAloneAreDrawnInDepthOrderWithoutTiles)
{
    vlpack::GameDescription game = Game();
    game.rooms[0].tiles.clear();
    game.rooms[0].instances.push_back(Placed(1, 100003, 3000, 0));
    Load(game);
    const std::vector<int> expected = {300, 1000, 2000, 3000, 400};
    EXPECT_EQ(DrawTheRoomOnly(), expected);
}

} // namespace
