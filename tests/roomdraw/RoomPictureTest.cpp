// Pictures of a drawn room on the OpenGL device (run under xvfb-run): an
// old-format room with two views, a tiled background, legacy tiles and
// instances drawn into the application surface, instances without a Draw
// event drawn with their sprites, the cursor sprite on top of the window, and
// the application surface letterboxed on a wider window. Each picture is compared pixel by pixel with
// a committed reference in tests/roomdraw/data; VL_WRITE_REFERENCES=1 writes
// the references instead.
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "TexturePages.h"
#include "support/PictureTest.h"

#include <gtest/gtest.h>

namespace {

// The window is wider in shape than the 320 x 240 rooms, which the letterbox picture needs: at
// full height the surface fills 320 of the 400 columns and 80 stay free.
constexpr int kWindowWidth = 400, kWindowHeight = 240;
constexpr int kDraw = 8;

// The device is opened once for the whole suite, while each test loads a game of its own. Global
// state that a test changes must therefore be put back in TearDown or by the test itself.
class RoomPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWindowWidth, kWindowHeight)) << "no display: run under xvfb-run";
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void TearDown() override
    {
        harness.End();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        // This setting is global and would otherwise carry over from the letterbox test into the
        // next picture.
        g_D3D.keepAspect = false;
        // LoadRoom expects its backgrounds to get the indices 0 and 1, which holds only if none
        // are left from an earlier test.
        Background_DeleteAll();
    }

    // A 320 x 240 room seen through two views: the left half as it is, and a
    // quarter of it magnified twice in the right half.
    void LoadRoom()
    {
        vlpack::GameDescription game;
        game.header.windowWidth = 320;
        game.header.windowHeight = 240;
        vlpack::Object box = MakeObject("box", {{kDraw, 0}});
        box.depth = 20;
        vlpack::Object front = MakeObject("front", {{kDraw, 0}});
        front.depth = -20;
        game.objects = {box, front};
        vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 30, 30), Placed(0, 100002, 100, 60), Placed(1, 100003, 50, 100)});
        room.width = 320;
        room.height = 240;
        room.colour = 0x402010;
        room.flags = 1;
        room.views[0].visible = true;
        room.views[0].viewWidth = 160;
        room.views[0].viewHeight = 240;
        room.views[0].portWidth = 160;
        room.views[0].portHeight = 240;
        room.views[1] = room.views[0];
        // View 1 shows 80 x 120 room units in a 160 x 240 port. The box at (30, 30) therefore
        // appears a second time at x 160 + (30 - 20) * 2 = 180, y (30 - 20) * 2 = 20, and twice as
        // large.
        room.views[1].viewX = 20;
        room.views[1].viewY = 20;
        room.views[1].viewWidth = 80;
        room.views[1].viewHeight = 120;
        room.views[1].portX = 160;
        room.backgrounds[0].visible = true;
        room.backgrounds[0].index = 0;
        room.backgrounds[0].y = 140;
        // Without vertical tiling the background stays a single row starting at y 140, and the
        // room colour shows above it.
        room.backgrounds[0].tileY = false;
        auto tile = [](int x, int y, int sourceX, int depth, int id) {
            vlpack::RoomTile t;
            t.x = x;
            t.y = y;
            t.background = 1;
            // Selects the part of the background to show: 0 takes the left 16 columns of the 32
            // wide image, 16 the right ones.
            t.sourceX = sourceX;
            t.width = 16;
            t.height = 32;
            t.depth = depth;
            t.id = id;
            return t;
        };
        // The depths mix with those of the objects: tile 100, boxes at 20, tile 20, tile 0, then
        // the front object at -20. The first tile covers the corner of the first box from (40,
        // 40), which shows the order in the picture.
        room.tiles = {tile(40, 40, 0, 0, 10000001), tile(60, 50, 16, 20, 10000002), tile(120, 150, 0, 100, 10000003)};
        game.rooms = {room};
        harness.On(vlpack::EventFunctionName("box", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
            // The colour depends on the instance id, so the two boxes can be told apart in the
            // picture.
            Draw_SetColour(self->id == 100001 ? 0x00FFFF : 0x0000FF);
            Draw_Rectangle(self->x, self->y, self->x + 24, self->y + 24, false);
        });
        harness.On(vlpack::EventFunctionName("front", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
            Draw_SetColour(0xFFFFFF);
            Draw_Rectangle(self->x, self->y, self->x + 40, self->y + 10, true);
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        // A vertical gradient for the background slot, a two-colour strip for the tiles.
        ASSERT_EQ(Background_AddGradient(32, 64, 0xFF203040u, 0xFF80A0C0u, 1, false), 0);
        // The room refers to backgrounds by number, 0 in its slot and 1 in its tiles, so the order
        // of these two calls must not change.
        ASSERT_EQ(Background_AddColour(32, 32, 0xFF00C000u, false), 1);
        harness.Start();
    }
    // Leaves the frame open on purpose: the tests read the pixels first and call End_Frame
    // themselves.
    void DrawFrame()
    {
        ASSERT_TRUE(Start_Frame());
        DrawRoom();
        // Sends the batched drawing to the device, so that it is in the pixels read afterwards.
        GraphicsFlush();
    }
    GameHarness harness;
};

// An arrow pointing right in two frames (orange, then cyan), origin (4, 4).
vlpack::Sprite ArrowSprite(vlpack::GameDescription& game)
{
    // The arrow differs from left to right, so a turned or mirrored sprite is recognisable in the
    // picture.
    static const char* const rows[] = {
        "....#.....", "....##....", "#######...", "########..", "#########.",
        "########..", "#######...", "....##....", "....#.....", "..........",
    };
    std::vector<vlpack::Image> frames(2);
    const uint8_t colours[2][3] = {{255, 128, 64}, {64, 224, 255}};
    for (int f = 0; f < 2; ++f) {
        frames[f].width = frames[f].height = 10;
        for (const char* row : rows)
            for (const char* c = row; *c; ++c) {
                const bool solid = *c == '#';
                // Each cell adds four bytes, which makes 10 * 10 * 4 = 400 per frame. Cells
                // without a mark get alpha 0 and let the room colour through.
                frames[f].rgba.insert(frames[f].rgba.end(), {solid ? colours[f][0] : uint8_t(0),
                                                             solid ? colours[f][1] : uint8_t(0),
                                                             solid ? colours[f][2] : uint8_t(0), solid ? uint8_t(255) : uint8_t(0)});
            }
    }
    vlpack::Sprite arrow;
    arrow.name = "spr_arrow";
    arrow.width = arrow.height = 10;
    arrow.boxRight = arrow.boxBottom = 9;
    arrow.originX = arrow.originY = 4;
    arrow.frames = vlpack::PlaceOnPages(game, frames, 64);
    return arrow;
}

TEST_F(RoomPictureTest, InstancesWithoutADrawEventDrawTheirSprites)
{
    vlpack::GameDescription game;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    game.sprites = {ArrowSprite(game)};
    // Seven objects with the arrow: plain, frame 1, scaled and turned, blended
    // and half transparent, invisible, with a Draw event of its own, and one
    // whose sprite is taken away.
    const char* names[] = {"plain", "frame", "turned", "blended", "hidden", "drawn", "bare"};
    // The position in this list is the object index used by Placed, by game.objects[5] and by
    // FirstInstanceOf below. A new name belongs at the end, or those numbers must change too.
    for (const char* name : names) {
        vlpack::Object object = MakeObject(name, {});
        object.sprite = 0;
        game.objects.push_back(object);
    }
    // Only this object gets a Draw event, and its handler draws just a small square. The arrow
    // must therefore be missing there, since the event replaces the default drawing.
    game.objects[5].events = {{kDraw, 0}};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 20, 20), Placed(1, 100002, 50, 20), Placed(2, 100003, 110, 40),
                                          Placed(3, 100004, 170, 40), Placed(4, 100005, 220, 20),
                                          Placed(5, 100006, 250, 20), Placed(6, 100007, 290, 20)});
    room.width = 320;
    room.height = 240;
    room.colour = 0x402010;
    game.rooms = {room};
    harness.On(vlpack::EventFunctionName("drawn", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
        Draw_SetColour(0x00FF00);
        Draw_Rectangle(self->x - 2, self->y - 2, self->x + 2, self->y + 2, false);
    });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    // An index of 1.7 shows frame 1, the cyan arrow. Rounding up to 2 would wrap round to the
    // orange frame 0.
    ASSERT_TRUE(harness.Set(harness.FirstInstanceOf(1), "image_index", 1.7));
    CInstance* turned = harness.FirstInstanceOf(2);
    ASSERT_TRUE(harness.Set(turned, "image_xscale", 3));
    // The negative scale flips the sprite vertically, so stretching, mirroring and turning are all
    // tested on one instance.
    ASSERT_TRUE(harness.Set(turned, "image_yscale", -2));
    ASSERT_TRUE(harness.Set(turned, "image_angle", 30));
    CInstance* blended = harness.FirstInstanceOf(3);
    ASSERT_TRUE(harness.Set(blended, "image_blend", 0x0000FF));
    ASSERT_TRUE(harness.Set(blended, "image_alpha", 0.5));
    ASSERT_TRUE(harness.Set(blended, "image_xscale", 2));
    ASSERT_TRUE(harness.Set(blended, "image_yscale", 2));
    ASSERT_TRUE(harness.Set(harness.FirstInstanceOf(4), "visible", 0));
    // Taken away only after the start, because the object itself was given sprite 0. An instance
    // with index -1 draws nothing.
    ASSERT_TRUE(harness.Set(harness.FirstInstanceOf(6), "sprite_index", -1));
    DrawFrame();
    PictureTest_ExpectApplicationSurface("tests/roomdraw/data/room_default_sprites.png", 320, 240);
    End_Frame(false);
}

TEST_F(RoomPictureTest, TheCursorSpriteIsDrawnAtTheMouseOnTopOfTheWindow)
{
    vlpack::GameDescription game;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    game.sprites = {ArrowSprite(game)};
    game.objects = {MakeObject("gui", {{kDraw, 64}})};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 0, 0)});
    room.width = 320;
    room.height = 240;
    room.colour = 0x402010;
    game.rooms = {room};
    // The GUI draws a white bar under the mouse: the cursor comes after it.
    harness.On(vlpack::EventFunctionName("gui", kDraw, 64), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        Draw_SetColour(0xFFFFFF);
        Draw_Rectangle(180, 95, 260, 105, false);
    });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    IO_Init();
    IO_OnMouseMove(200, 100);
    // The mouse position has to be fed in and updated before the frame is drawn, since the cursor
    // is placed during that frame.
    IO_Update();
    g_BuiltinGlobals.cursorSprite = 0;
    g_RunState.stepCounter = 3; // the frame counter: frame 3 of 2 wraps to the cyan frame 1
    DrawFrame();
    // TearDown does not reset the cursor sprite, so it is cleared here, or later tests would draw
    // a cursor too.
    g_BuiltinGlobals.cursorSprite = -1;
    IO_Shutdown();
    // The whole window is read here, because the cursor is drawn over the window and not into the
    // application surface.
    const std::vector<uint8_t> pixels = PictureTest_ReadScreen(kWindowWidth, kWindowHeight);
    ASSERT_FALSE(pixels.empty());
    PictureTest_ExpectReference("tests/roomdraw/data/room_cursor.png", pixels.data(), kWindowWidth, kWindowHeight,
                                PictureAlpha::Opaque);
    End_Frame(false);
}

TEST_F(RoomPictureTest, TwoViewsOfARoomInTheApplicationSurface)
{
    LoadRoom();
    DrawFrame();
    const int surface = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(surface));
    // The two 160 wide ports lie side by side, so the surface is 320 wide however wide the window
    // is.
    ASSERT_EQ(Surface_GetWidth(surface), 320);
    // The buffer returned belongs to the caller and goes back through MemoryManager::Free after
    // the comparison.
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, 320, 240);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference("tests/roomdraw/data/room_two_views.png", pixels, 320, 240, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
}

TEST_F(RoomPictureTest, TheApplicationSurfaceIsLetterboxedOnAWiderWindow)
{
    LoadRoom();
    // Has to be set before the frame is drawn, because the surface is put on the window during
    // that frame.
    g_D3D.keepAspect = true;
    DrawFrame();
    const std::vector<uint8_t> pixels = PictureTest_ReadScreen(kWindowWidth, kWindowHeight);
    ASSERT_FALSE(pixels.empty());
    PictureTest_ExpectReference("tests/roomdraw/data/room_letterboxed.png", pixels.data(), kWindowWidth, kWindowHeight,
                                PictureAlpha::Opaque);
    End_Frame(false);
}

} // namespace
