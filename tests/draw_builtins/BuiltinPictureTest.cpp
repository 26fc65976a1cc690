// A room drawn through the drawing built-ins on the OpenGL device (run under
// xvfb-run): an object's Draw event calls shapes, colours, a user primitive,
// sprites and a background of the container and text by name, as compiled
// code does. The application surface is compared pixel by pixel with the
// committed reference tests/draw_builtins/data/builtin_room.png. The same
// event reads pixels back with draw_getpixel.
#include <gtest/gtest.h>

#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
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
#include "Platform/MemoryManager.h"
#include "TexturePages.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

namespace {

// Used for the window, the room and the application surface alike, so a room coordinate is also a
// pixel position in the reference picture.
constexpr int kWidth = 160, kHeight = 120;
// The event type number of Draw, used both to give the object the event and to name the function
// that the tests replace.
constexpr int kDraw = 8;

// Calls a built-in for its effect. The result is freed even though it is ignored, since an RValue
// can own memory.
void Draw(const char* name, const std::vector<double>& numbers)
{
    RValue result = Builtin_CallNumbers(name, numbers);
    RValue_Free(&result);
}

double Value(const char* name, const std::vector<double>& numbers)
{
    RValue result = Builtin_CallNumbers(name, numbers);
    // A result that is not a number becomes -12345, which no expected colour equals, so it shows
    // up as a mismatch.
    const double value = RValue_Kind(&result) == KIND_NUMBER ? result.val : -12345;
    RValue_Free(&result);
    return value;
}

// A 64 x 32 page: a 16 x 16 four-colour sprite on the left, a 32 x 32
// gradient background on the right.
vlpack::GameDescription PaintedGame()
{
    vlpack::Image page;
    page.width = 64, page.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            if (x < 16 && y < 16) {
                // The quarters are blue at top left, red with a little blue at top right, green
                // with a little blue at bottom left and white at bottom right, so a flipped or
                // turned sprite is easy to see. The first row and column are transparent.
                const bool right = x >= 8, bottom = y >= 8;
                const uint8_t r = right ? 255 : 0, g = bottom ? 255 : 0, b = right == bottom ? 255 : 64;
                page.rgba.insert(page.rgba.end(), {r, g, b, uint8_t(x == 0 || y == 0 ? 0 : 255)});
            } else if (x >= 32) {
                // Red grows to the right and green downwards in steps of 8. The last step is 31 *
                // 8 = 248, which still fits in a byte.
                page.rgba.insert(page.rgba.end(), {uint8_t((x - 32) * 8), uint8_t(y * 8), 128, 255});
            } else {
                page.rgba.insert(page.rgba.end(), {0, 0, 0, 0});
            }
        }
    vlpack::GameDescription game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    game.textures = {{0, 0, vlpack::EncodePng(page)}};
    vlpack::TexturePage sprite, background;
    sprite.width = sprite.height = sprite.cropWidth = sprite.cropHeight = sprite.fullWidth = sprite.fullHeight = 16;
    background = sprite;
    background.x = 32;
    background.width = background.height = background.cropWidth = background.cropHeight = 32;
    background.fullWidth = background.fullHeight = 32;
    game.texturePages = {sprite, background};
    vlpack::Sprite s;
    s.name = "spr_quads";
    s.width = s.height = 16;
    s.boxRight = s.boxBottom = 15;
    // The origin is the middle of the sprite, so scaling and turning happen around the point it is
    // drawn at.
    s.originX = s.originY = 8;
    s.frames = {0};
    game.sprites = {s};
    vlpack::Background b;
    b.name = "bg_gradient";
    b.entry = 1;
    game.backgrounds = {b};
    game.objects = {MakeObject("painter", {{kDraw, 0}})};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 0, 0)});
    room.width = kWidth;
    room.height = kHeight;
    // Script order, 0xBBGGRR. The pixel test expects exactly this value at a place where nothing
    // was drawn.
    room.colour = 0x302010;
    game.rooms = {room};
    return game;
}

// Opens the device once for the whole suite, while the game is loaded afresh by each test. A test
// sets its Draw handler first, then calls Load and DrawFrame, and closes the frame itself.
class BuiltinPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void TearDown() override
    {
        // The game ends before the font, the surfaces and the backgrounds it may have used are
        // released; the application surface state is then reset so that the next test starts
        // without one.
        harness.End();
        Draw_FreeDefaultFont();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        Background_DeleteAll();
    }
    void Load()
    {
        Draw_InitDefaults(); // the runner's start-up circle precision
        ASSERT_TRUE(harness.Load(PaintedGame())) << harness.Error();
        harness.Start();
    }
    // Leaves the frame open on purpose of the callers, which may still compare the surface and
    // then call End_Frame.
    void DrawFrame()
    {
        ASSERT_TRUE(Start_Frame());
        DrawRoom();
        // Sends the batched draws to the device, so that the surface is complete before it is
        // compared.
        GraphicsFlush();
    }
    GameHarness harness;
};

TEST_F(BuiltinPictureTest, ARoomDrawnThroughTheBuiltinsMatchesTheReference)
{
    // Everything below is part of the reference picture. Changing a number, or the order where
    // shapes overlap, calls for a new reference.
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
        Draw("draw_set_colour", {0x0000FF});
        Draw("draw_rectangle", {6, 6, 40, 30, 0});
        Draw("draw_set_colour", {0xFFFFFF});
        Draw("draw_rectangle", {6, 6, 40, 30, 1});
        Draw("draw_circle_colour", {62, 20, 14, 0x00FFFF, 0xFF0000, 0});
        // The half-transparent green ellipse spans x from 50 to 100 and overlaps the circle, which
        // ends at 76, so blending is part of the picture. Alpha goes back to 1 before the next
        // shapes.
        Draw("draw_set_alpha", {0.5});
        Draw("draw_set_colour", {0x00FF00});
        Draw("draw_ellipse", {50, 10, 100, 30, 0});
        Draw("draw_set_alpha", {1});
        Draw("draw_line_width_colour", {6, 40, 60, 56, 3, 0xFF00FF, 0x00FFFF});
        Draw("draw_triangle_colour", {70, 40, 100, 40, 85, 62, 0x0000FF, 0x00FF00, 0xFF0000, 0});
        Draw("draw_set_colour", {0x80C0FF});
        Draw("draw_roundrect_ext", {106, 6, 154, 34, 8, 6, 1});
        Draw("draw_arrow", {110, 44, 150, 60, 8});
        Draw("draw_healthbar", {6, 64, 60, 72, 70, 0x404040, 0x0000FF, 0x00FF00, 0, 1, 1});
        Draw("draw_button", {64, 64, 96, 80, 1});
        // A strip of four vertices makes two triangles, so this is a rectangle with a colour at
        // each corner that fades towards the lower right, where alpha is 0.5.
        Draw("draw_primitive_begin", {PRIM_TRIANGLESTRIP});
        Draw("draw_vertex_colour", {104, 66, 0x0000FF, 1});
        Draw("draw_vertex_colour", {154, 66, 0x00FF00, 1});
        Draw("draw_vertex_colour", {104, 80, 0xFF0000, 1});
        Draw("draw_vertex_colour", {154, 80, 0xFFFFFF, 0.5});
        Draw("draw_primitive_end", {});
        Draw("draw_sprite_ext", {0, 0, 20, 98, 2, 2, 30, 0xFFFFFF, 1});
        // The part from 4 to 14 crosses the sprite's middle at 8, so it shows a piece of each
        // quarter; at scale 2 it covers 20 x 20 pixels.
        Draw("draw_sprite_general", {0, 0, 4, 4, 10, 10, 40, 86, 2, 2, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1});
        Draw("draw_background_part_ext", {0, 8, 8, 24, 24, 70, 88, 1, 1, 0xFFFFFF, 1});
        Draw("draw_set_colour", {0xFFFFFF});
        RValue text = Builtin_Call("draw_text", {harness::Num(100), harness::Num(90), harness::Num(1.5)}, self);
        RValue_Free(&text);
    });
    Load();
    DrawFrame();
    PictureTest_ExpectApplicationSurface("tests/draw_builtins/data/builtin_room.png", kWidth, kHeight);
    End_Frame(false);
}

TEST_F(BuiltinPictureTest, DrawGetpixelReadsTheTargetInScriptColourOrder)
{
    std::vector<double> read;
    // The pixels are read in the same event that draws them, so draws that are still batched have
    // to reach the target before the read.
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        Draw("draw_set_colour", {0x0000FF});
        Draw("draw_rectangle", {10, 10, 20, 20, 0});
        // Three different bytes, so swapped red and blue would read back as 0x204080.
        Draw("draw_set_colour", {0x804020});
        Draw("draw_point", {40, 41});
        read = {Value("draw_getpixel", {15, 15}), Value("draw_getpixel_ext", {15, 15}), Value("draw_getpixel", {40, 41}),
                Value("draw_getpixel", {100, 100}), Value("draw_getpixel", {-5, 3}), Value("draw_getpixel_ext", {500, 3})};
    });
    Load();
    DrawFrame();
    End_Frame(false);
    // In order: the red rectangle, the same pixel with its alpha of 255 in the top byte, the
    // single point, the untouched room colour, and 0 for the two positions outside the surface.
    EXPECT_EQ(read, (std::vector<double>{255, 0xFF0000FF, 0x804020, 0x302010, 0, 0}));
}

} // namespace
