// Pictures of a drawn room on the OpenGL device (run under xvfb-run): an
// old-format room with two views, a tiled background, legacy tiles and
// instances drawn into the application surface, and the application surface
// letterboxed on a wider window. Each picture is compared pixel by pixel with
// a committed reference in tests/roomdraw/data; VL_WRITE_REFERENCES=1 writes
// the references instead.
#include <cstdlib>
#include <string>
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
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWindowWidth = 400, kWindowHeight = 240;
constexpr int kDraw = 8;

struct Block {
    uint8_t* data = nullptr;
    ~Block() { MemoryManager::Free(data); }
};

std::string ReferencePath(const char* name) { return std::string(TestPaths::SourceDir()) + "/tests/roomdraw/data/" + name; }

// Compares BGRA pixels with the reference PNG (or writes it).
void ComparePicture(const char* name, const uint8_t* bgra, int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = 255;
    }
    const std::string written = std::string(TestPaths::BuildDir()) + "/" + name;
    ASSERT_TRUE(TestPaths::WritePNG(written, rgba.data(), width, height));
    const char* update = std::getenv("VL_WRITE_REFERENCES");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(TestPaths::WritePNG(ReferencePath(name), rgba.data(), width, height));
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(HostFS_ReadFile(ReferencePath(name), 1u << 24, &file)) << ReferencePath(name);
    int rw = 0, rh = 0;
    Block reference{ImageFile_Decode(file.data(), file.size(), &rw, &rh)};
    ASSERT_NE(reference.data, nullptr);
    ASSERT_EQ(rw, width);
    ASSERT_EQ(rh, height);
    int differing = 0;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c)
            if (reference.data[i * 4 + c] != bgra[i * 4 + c]) {
                if (differing == 0)
                    ADD_FAILURE() << name << ": first difference at (" << i % width << ", " << i / width
                                  << "); the picture drawn is " << written;
                ++differing;
                break;
            }
    EXPECT_EQ(differing, 0) << name;
}

class RoomPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool window = [] {
            Host::WindowDesc desc;
            desc.width = kWindowWidth;
            desc.height = kWindowHeight;
            desc.visible = false;
            return HostWindow_Init(Host::WindowBackend::SDL) && HostWindow_Create(desc);
        }();
        ASSERT_TRUE(window) << "no display: run under xvfb-run";
        g_MainWindow.clientWidth = kWindowWidth; // the back buffer takes the window's size
        g_MainWindow.clientHeight = kWindowHeight;
        ASSERT_TRUE(GR_D3D_Init(kWindowWidth, kWindowHeight, 0));
    }
    static void TearDownTestSuite()
    {
        Surface_FreeAll();
        GR_Texture_DeleteAll();
        GR_D3D_Shutdown();
    }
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
    Block pixels{GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, 320, 240)};
    ASSERT_NE(pixels.data, nullptr);
    ComparePicture("room_two_views.png", pixels.data, 320, 240);
    End_Frame(false);
}

TEST_F(RoomPictureTest, TheApplicationSurfaceIsLetterboxedOnAWiderWindow)
{
    LoadRoom();
    g_D3D.keepAspect = true;
    DrawFrame();
    int width = kWindowWidth, height = kWindowHeight;
    Block pixels{GR_D3D_ReadScreenPixels(kWindowWidth, kWindowHeight, 0, 0, &width, &height)};
    ASSERT_NE(pixels.data, nullptr);
    ASSERT_EQ(width, kWindowWidth);
    ASSERT_EQ(height, kWindowHeight);
    ComparePicture("room_letterboxed.png", pixels.data, width, height);
    End_Frame(false);
}

} // namespace
