// A room whose code adds resources by name through the real registration and
// draws them on the OpenGL device (run under xvfb-run): a sprite added from a
// PNG in the save area, a sprite font made from another one and drawn with
// draw_text, and two motion-planning grids drawn with mp_grid_draw, the second
// at half alpha. The application surface is compared pixel by pixel with
// tests/draw_builtins/data/resource_room.png, and a few pixels are checked by
// value.
#include <gtest/gtest.h>

#include <fstream>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Platform/MemoryManager.h"
#include "TexturePages.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"
#include "support/TestPaths.h"

namespace {

using harness::Num;
using harness::Str;

constexpr int kWidth = 160, kHeight = 100;
constexpr int kCreate = 0, kDraw = 8;

// Runs a built-in by name and hands back its result as a plain double. A result of another kind
// becomes -12345, so the checks for an index of at least 0 fail on it as they do on -1.
double Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue result = Builtin_Call(name, std::move(args), self);
    const double value = RValue_Kind(&result) == KIND_NUMBER ? result.val : -12345;
    // The number is copied out first, since the result is released here whatever its kind.
    RValue_Free(&result);
    return value;
}

// Encodes the RGBA bytes, one row after another, and writes them in binary mode. The stream is a
// temporary, so the file is closed by the end of the statement and complete before any built-in
// opens it.
void WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    vlpack::Image image;
    image.width = width, image.height = height;
    image.rgba = rgba;
    const std::vector<uint8_t> bytes = vlpack::EncodePng(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// block.png: 12 x 12 in four coloured quarters. glyphs.png: three 6 x 8
// frames, white on clear: a block, a frame and a bar.
void WriteFiles(const std::string& folder)
{
    std::vector<uint8_t> block;
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 12; ++x) {
            const bool right = x >= 6, bottom = y >= 6;
            // Blue is set where the two flags agree. That gives blue at top left (0, 0, 255), red
            // at top right, green at bottom left and white at bottom right, so a flipped or
            // shifted sprite shows up.
            block.insert(block.end(), {uint8_t(right ? 255 : 0), uint8_t(bottom ? 255 : 0), uint8_t(right == bottom ? 255 : 0), 255});
        }
    WritePng(folder + "block.png", 12, 12, block);
    std::vector<uint8_t> glyphs;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 18; ++x) {
            // The strip is split into a frame number and a column inside that frame: x = 8 is
            // column 2 of frame 1.
            const uint32_t f = x / 6, u = x % 6;
            bool on = false;
            // The last column and the last row of the 6 x 8 frame stay clear.
            if (f == 0) on = u < 5 && y < 7;
            if (f == 1) on = u < 5 && y < 7 && (u == 0 || u == 4 || y == 0 || y == 6);
            if (f == 2) on = u >= 1 && u <= 2 && y < 7;
            // Clear pixels are white as well and differ in alpha alone.
            glyphs.insert(glyphs.end(), {255, 255, 255, uint8_t(on ? 255 : 0)});
        }
    WritePng(folder + "glyphs.png", 18, 8, glyphs);
}

// Builds the smallest game the test needs: one white texture page, one object with a create and a
// draw event, and one instance of it in a room the size of the window. The event numbers here must
// match those the test registers its handlers under.
vlpack::GameDescription ResourceGame()
{
    vlpack::Image page;
    page.width = page.height = 8;
    page.rgba.assign(8 * 8 * 4, 255);
    vlpack::GameDescription game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    game.textures = {{0, 0, vlpack::EncodePng(page)}};
    game.objects = {MakeObject("builder", {{kCreate, 0}, {kDraw, 0}})};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 0, 0)});
    room.width = kWidth;
    room.height = kHeight;
    // A black room makes the half-alpha values easy to predict: what is drawn there comes out at
    // half its own colour.
    room.colour = 0x000000;
    game.rooms = {room};
    return game;
}

class ResourcePictureTest : public ::testing::Test {
protected:
    // The device is opened once for the whole suite, and the built-in textures are registered
    // after it.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void SetUp() override
    {
        savedPrefix = Platform_GetSavePrePend();
        // The trailing slash matters, because file names are appended directly to this folder. The
        // same folder becomes the save area, which is how sprite_add finds the files by bare name.
        folder = TestPaths::MakeTempDir("resource_picture") + "/";
        Platform_SetSavePrePend(folder);
    }
    // The game ends before the grids, font, surfaces and backgrounds are freed. The application
    // surface's index and state are reset after Surface_FreeAll so that they do not refer to a
    // freed surface, and the earlier save prefix is put back last.
    void TearDown() override
    {
        harness.End();
        Grid_FreeAll();
        Draw_FreeDefaultFont();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        Background_DeleteAll();
        Platform_SetSavePrePend(savedPrefix);
    }
    GameHarness harness;
    std::string savedPrefix, folder;
};

TEST_F(ResourcePictureTest, ARoomsCodeAddsAndDrawsResourcesByName)
{
    WriteFiles(folder);
    struct Made {
        // The indices start at -1, so a create event that never ran fails the checks after Start.
        double sprite = -1, glyphs = -1, font = -1, grid = -1, faint = -1;
    } made;
    // Both handlers capture the indices by reference: the create event fills them in and the draw
    // event reads them later.
    harness.On(vlpack::EventFunctionName("builder", kCreate, 0), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        made.sprite = Call("sprite_add", {Str("block.png"), Num(1), Num(0), Num(0), Num(6), Num(6)});
        // Three frames out of an 18 pixel wide strip make each glyph 6 pixels wide.
        made.glyphs = Call("sprite_add", {Str("glyphs.png"), Num(3), Num(0), Num(0), Num(0), Num(0)});
        // The first character is 'A', so A, B and C take frames 0, 1 and 2, and the text "ABCA"
        // shows each frame and then the first again.
        made.font = Call("font_add_sprite", {Num(made.glyphs), Num('A'), Num(0), Num(1)});
        // Four by three cells of 10 pixels from (60, 8) cover x from 60 to 100 and y from 8 to 38.
        // Cell (1, 1) therefore starts at (70, 18) and cell (3, 0) at (90, 8).
        made.grid = Call("mp_grid_create", {Num(60), Num(8), Num(4), Num(3), Num(10), Num(10)});
        Call("mp_grid_add_cell", {Num(made.grid), Num(1), Num(1)});
        Call("mp_grid_add_cell", {Num(made.grid), Num(3), Num(0)});
        made.faint = Call("mp_grid_create", {Num(60), Num(50), Num(2), Num(2), Num(10), Num(10)});
        // The rectangle is given in room pixels, not cells. With the grid at (60, 50), y from 60
        // to 69 falls in row 1 and x from 60 to 79 in columns 0 and 1, so the bottom row is
        // blocked and the top row stays free.
        Call("mp_grid_add_rectangle", {Num(made.faint), Num(60), Num(60), Num(79), Num(69)});
    });
    harness.On(vlpack::EventFunctionName("builder", kDraw, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        Call("draw_sprite", {Num(made.sprite), Num(0), Num(20), Num(20)}, self);
        Call("draw_set_font", {Num(made.font)});
        // Colours hold red in the low byte, so 0x00FFFF is yellow. The grids drawn afterwards are
        // still expected in green and red.
        Call("draw_set_colour", {Num(0x00FFFF)});
        Call("draw_text", {Num(8), Num(60), Str("ABCA")}, self);
        Call("mp_grid_draw", {Num(made.grid)});
        Call("draw_set_alpha", {Num(0.5)});
        Call("mp_grid_draw", {Num(made.faint)});
        // Alpha and colour persist between calls, so both are put back to opaque white.
        Call("draw_set_alpha", {Num(1)});
        Call("draw_set_colour", {Num(0xFFFFFF)});
    });
    Draw_InitDefaults();
    ASSERT_TRUE(harness.Load(ResourceGame())) << harness.Error();
    harness.Start();
    ASSERT_GE(made.sprite, 0);
    ASSERT_GE(made.font, 0);
    ASSERT_GE(made.grid, 0);

    ASSERT_TRUE(Start_Frame());
    DrawRoom();
    // Batched drawing has to reach the device before the surface is read back.
    GraphicsFlush();
    const int surface = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(surface));
    // The buffer belongs to the test and is released with MemoryManager::Free once the picture has
    // been compared.
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, kWidth, kHeight);
    ASSERT_NE(pixels, nullptr);
    // {blue, green, red} at a pixel.
    auto at = [&](int x, int y) {
        // Four bytes per pixel, row by row: (65, 13) starts at (13 * 160 + 65) * 4 = 8580.
        const uint8_t* p = pixels + (size_t(y) * kWidth + size_t(x)) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(65, 13), (std::vector<int>{0, 128, 0})) << "a free cell is dark green";
    EXPECT_EQ(at(75, 23), (std::vector<int>{0, 0, 255})) << "a blocked cell is red";
    EXPECT_EQ(at(95, 13), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(110, 13), (std::vector<int>{0, 0, 0})) << "outside the grid";
    // These lie in the free top row and the blocked bottom row of the second grid. Green 128 at
    // half alpha gives 64 and red 255 gives 127.5, hence the tolerance of 1.
    const std::vector<int> faintFree = at(75, 55), faintBlocked = at(65, 65);
    EXPECT_NEAR(faintFree[1], 64, 1) << "half alpha over black";
    EXPECT_NEAR(faintBlocked[2], 128, 1);
    // The sprite's origin (6, 6) lies at (20, 20): its top-right quarter is red, the bottom-right white.
    EXPECT_EQ(at(22, 16), (std::vector<int>{0, 0, 255}));
    // An offset of (2, 2) from the origin is sprite pixel (8, 8), in the bottom-right quarter.
    EXPECT_EQ(at(22, 22), (std::vector<int>{255, 255, 255}));
    PictureTest_ExpectReference("tests/draw_builtins/data/resource_room.png", pixels, kWidth, kHeight,
                                PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
}

} // namespace
