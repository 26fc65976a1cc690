// Pictures of a drawn room on the OpenGL device (run under xvfb-run): an
// old-format room with two views, a tiled background, legacy tiles and
// instances drawn into the application surface, and the application surface
// letterboxed on a wider window. Each picture is compared pixel by pixel with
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
#include "Platform/MemoryManager.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWindowWidth = 400, kWindowHeight = 240;
constexpr int kDraw = 8;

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
        g_D3D.keepAspect = false;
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
        room.views[1].viewX = 20;
        room.views[1].viewY = 20;
        room.views[1].viewWidth = 80;
        room.views[1].viewHeight = 120;
        room.views[1].portX = 160;
        room.backgrounds[0].visible = true;
        room.backgrounds[0].index = 0;
        room.backgrounds[0].y = 140;
        room.backgrounds[0].tileY = false;
        auto tile = [](int x, int y, int sourceX, int depth, int id) {
            vlpack::RoomTile t;
            t.x = x;
            t.y = y;
            t.background = 1;
            t.sourceX = sourceX;
            t.width = 16;
            t.height = 32;
            t.depth = depth;
            t.id = id;
            return t;
        };
        room.tiles = {tile(40, 40, 0, 0, 10000001), tile(60, 50, 16, 20, 10000002), tile(120, 150, 0, 100, 10000003)};
        game.rooms = {room};
        harness.On(vlpack::EventFunctionName("box", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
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
        ASSERT_EQ(Background_AddColour(32, 32, 0xFF00C000u, false), 1);
        harness.Start();
    }
    void DrawFrame()
    {
        ASSERT_TRUE(Start_Frame());
        DrawRoom();
        GraphicsFlush();
    }
    GameHarness harness;
};

TEST_F(RoomPictureTest, TwoViewsOfARoomInTheApplicationSurface)
{
    LoadRoom();
    DrawFrame();
    const int surface = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(surface));
    ASSERT_EQ(Surface_GetWidth(surface), 320);
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, 320, 240);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference("tests/roomdraw/data/room_two_views.png", pixels, 320, 240, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
}

TEST_F(RoomPictureTest, TheApplicationSurfaceIsLetterboxedOnAWiderWindow)
{
    LoadRoom();
    g_D3D.keepAspect = true;
    DrawFrame();
    const std::vector<uint8_t> pixels = PictureTest_ReadScreen(kWindowWidth, kWindowHeight);
    ASSERT_FALSE(pixels.empty());
    PictureTest_ExpectReference("tests/roomdraw/data/room_letterboxed.png", pixels.data(), kWindowWidth, kWindowHeight,
                                PictureAlpha::Opaque);
    End_Frame(false);
}

} // namespace
