// The drawing layer on the OpenGL device under a display (xvfb-run): drawing
// into a surface and reading it back, the view restored after the target,
// surface writes and copies, and the shapes picture compared pixel by pixel
// with its committed reference (tests/drawing_gl/shapes.png; a run with
// VL_WRITE_REFERENCES=1 writes it anew).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"
#include "support/PictureTest.h"
#include "support/RecordingConsole.h"

namespace {

// The size of the window, of the default view and of the committed shapes picture: changing it
// calls for a new reference.
constexpr int Width = 160, Height = 120;

// Pixels as 0xAARRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Rows are stored from the top without padding. There is no range check, so x and y must lie
    // inside the picture.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Takes over the bitmap and deletes it, so the caller must not use it again. The pointer is used
// at once and must not be null.
Picture FromBitmap(TBitmap* bitmap)
{
    Picture p;
    p.width = bitmap->GetWidth();
    p.height = bitmap->GetHeight();
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = nullptr;
        int size = 0;
        // Each row is locked and copied by itself, so nothing is assumed about how the bitmap lays
        // its rows out in memory.
        bitmap->LockRows(y, &row, &size);
        std::memcpy(&p.pixels[size_t(y) * size_t(p.width)], row, size_t(p.width) * 4);
    }
    delete bitmap;
    return p;
}

Picture Screen()
{
    int w = Width, h = Height;
    uint8_t* block = GR_D3D_ReadScreenPixels(Width, Height, 0, 0, &w, &h);
    Picture p;
    // A failed read gives an empty picture of width 0, which a test can assert on before it calls
    // At.
    if (!block)
        return p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    std::memcpy(p.pixels.data(), block, p.pixels.size() * 4);
    // The block belongs to the caller and came from the engine's memory manager, so it goes back
    // there once the pixels are copied.
    MemoryManager::Free(block);
    return p;
}

// The device is shared by all tests, while each test runs inside a frame of its own. SetUp puts
// the view, the alpha and the back buffer into a known state, and TearDown undoes targets, frame,
// surfaces and consoles in that order.
class DrawingGLTest : public ::testing::Test {
protected:
    // One hidden window and device for the whole program.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(Width, Height)) << "no display: run under xvfb-run";
    }
    static void TearDownTestSuite() { GR_D3D_Shutdown(); }

    void SetUp() override
    {
        m_debug = dbg_csol;
        m_release = rel_csol;
        // The global consoles point at recorders during a test, so that messages can be searched
        // in their text.
        dbg_csol = &debug;
        rel_csol = &release;
        Draw_InitDefaults();
        Draw_SetAlpha(1.0f);
        ASSERT_TRUE(Start_Frame());
        GR_D3D_SetViewport(0, 0, Width, Height);
        GR_D3D_SetViewArea(0, 0, Width, Height, 0);
        // Opaque black is the background the screen checks expect wherever nothing was drawn.
        Draw_Clear(0xFF000000u);
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion may leave targets set. They are popped until the
        // call returns false, before the surfaces they refer to are freed.
        while (Surface_ResetTarget()) {
        }
        End_Frame(false);
        Surface_FreeAll();
        // The recorders die with the fixture, so the globals must stop pointing at them here.
        dbg_csol = m_debug;
        rel_csol = m_release;
    }

    RecordingConsole debug, release;

private:
    tagIConsole* m_debug = nullptr;
    tagIConsole* m_release = nullptr;
};

} // namespace

TEST_F(DrawingGLTest, ADrawingInASurfaceIsReadBackAfterTheTargetIsReset)
{
    // The view is deliberately not the whole window: a reset to the default view could then not
    // pass for a restored one.
    GR_D3D_SetViewport(10, 5, 100, 80);
    GR_D3D_SetViewArea(20, 30, 100, 80, 0);
    const int s = Surface_Create(32, 32, -1);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(Surface_SetTarget(0, s));
    Draw_Clear(0xFF000000u);
    Draw_SetColour(0x0000FF); // red
    Draw_Rectangle(4, 4, 10, 10, false);
    ASSERT_TRUE(Surface_ResetTarget());

    // The viewport and view are back, on the device too.
    EXPECT_EQ(g_View.viewport.x, 10);
    EXPECT_EQ(g_View.viewport.width, 100);
    EXPECT_EQ(g_View.area.x, 20.0f);
    EXPECT_EQ(g_View.area.height, 80.0f);
    // g_View is only the engine's own record, so the device is asked as well.
    Host::Gfx::Viewport vp;
    GR_D3D_Device()->GetViewport(&vp);
    EXPECT_EQ(vp.X, 10u);
    EXPECT_EQ(vp.Height, 80u);

    const Picture p = FromBitmap(Surface_GrabBitmap(s, 0, 0, 32, 32));
    ASSERT_EQ(p.width, 32);
    // The filled rectangle covers 4..10 plus the one-pixel offset: pixels 4 to 10.
    EXPECT_EQ(p.At(4, 4), 0xFFFF0000u);
    EXPECT_EQ(p.At(10, 10), 0xFFFF0000u);
    EXPECT_EQ(p.At(11, 11), 0xFF000000u);
    EXPECT_EQ(p.At(3, 4), 0xFF000000u);
    int red = 0;
    for (uint32_t px : p.pixels)
        red += px == 0xFFFF0000u;
    // The count covers the whole surface: 7 * 7 = 49 pixels, so red anywhere outside the rectangle
    // would fail even where no single pixel is checked.
    EXPECT_EQ(red, 7 * 7);
}

TEST_F(DrawingGLTest, ASurfaceDrawnOnTheScreenShowsItsPicture)
{
    const int s = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, s));
    Draw_Clear(0xFF00FF00u); // green (script order 0xAABBGGRR)
    ASSERT_TRUE(Surface_ResetTarget());
    // 16 pixels from (40, 20) reach to (55, 35), which is why 55 is still green and 56 is not. The
    // stretched copy from x 100 is 32 wide and ends at 131.
    ASSERT_TRUE(Surface_Draw(s, 40, 20));
    ASSERT_TRUE(Surface_DrawExt(s, 100, 60, 2, 1, 0, 0x0000FF, 1)); // tinted red
    const Picture screen = Screen();
    ASSERT_EQ(screen.width, Width);
    EXPECT_EQ(screen.At(40, 20), 0xFF00FF00u);
    EXPECT_EQ(screen.At(55, 35), 0xFF00FF00u);
    EXPECT_EQ(screen.At(56, 20), 0xFF000000u);
    EXPECT_EQ(screen.At(39, 20), 0xFF000000u);
    EXPECT_EQ(screen.At(131, 75), 0xFF000000u); // green times red is black, drawn over black
    EXPECT_EQ(screen.At(132, 60), 0xFF000000u);
}

TEST_F(DrawingGLTest, GrabsOutsideASurfaceAreZeroWhereThereIsNoSurface)
{
    const int s = Surface_Create(10, 10, -1);
    ASSERT_TRUE(Surface_SetTarget(0, s));
    Draw_Clear(0xFFFFFFFFu);
    ASSERT_TRUE(Surface_ResetTarget());
    const Picture p = FromBitmap(Surface_GrabBitmap(s, -2, -2, 4, 4));
    // The grab is reported on the debug console but still carried out, so both the message and the
    // bitmap are checked.
    EXPECT_NE(debug.text.find("Trying to grab data from outside surface bounds: x = -2, y = -2, w = 4, h = 4\n"),
              std::string::npos);
    ASSERT_EQ(p.width, 4);
    // Pixel (x, y) of the grab is surface pixel (x - 2, y - 2), so the first two columns and rows
    // have no source. They must be 0 with alpha 0 too, not opaque black.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p.At(x, y), x < 2 || y < 2 ? 0u : 0xFFFFFFFFu) << x << "," << y;
    EXPECT_EQ(Surface_GrabBitmap(s + 1, 0, 0, 4, 4), nullptr);
}

TEST_F(DrawingGLTest, WrittenPixelsAndCopiesAreDrawnWithTheSurface)
{
    const int a = Surface_Create(16, 16, -1), b = Surface_Create(16, 16, -1);
    // Both surfaces start as opaque black, so the pixels around the written block have a known
    // value.
    for (int s : {a, b}) {
        ASSERT_TRUE(Surface_SetTarget(0, s));
        Draw_Clear(0xFF000000u);
        ASSERT_TRUE(Surface_ResetTarget());
    }
    // Raw pixels are 0xAARRGGBB, so this is blue; as a script colour the same number would be red.
    std::vector<uint32_t> blue(4 * 4, 0xFF0000FFu);
    GR_Surface_WritePixels(reinterpret_cast<const uint8_t*>(blue.data()), GR_Texture_GetNative(Surface_GetTexture(a)), 2, 2,
                           4, 4);
    // Source x -1: copied from source x 0 to destination x + 1, one pixel narrower.
    ASSERT_TRUE(Surface_Copy(b, 8, 8, a, -1, 0, 8, 8));
    EXPECT_FALSE(Surface_Copy(b, 0, 0, a + 10, 0, 0, 1, 1));
    const Picture pa = FromBitmap(Surface_GrabBitmap(a, 0, 0, 16, 16));
    EXPECT_EQ(pa.At(2, 2), 0xFF0000FFu);
    EXPECT_EQ(pa.At(6, 2), 0xFF000000u);
    const Picture pb = FromBitmap(Surface_GrabBitmap(b, 0, 0, 16, 16));
    // The block fills source x 2 to 5. The clipped copy puts source x 0 at 9, so the block lands
    // on 11 to 14, and its neighbours 10 and 15 stay black.
    EXPECT_EQ(pb.At(9 + 2, 8 + 2), 0xFF0000FFu);
    EXPECT_EQ(pb.At(9 + 5, 8 + 5), 0xFF0000FFu);
    EXPECT_EQ(pb.At(9 + 6, 8 + 2), 0xFF000000u);
    EXPECT_EQ(pb.At(9 + 1, 8 + 2), 0xFF000000u);
    // And the screen shows the written pixels when the surface is drawn.
    ASSERT_TRUE(Surface_Draw(a, 0, 0));
    EXPECT_EQ(Screen().At(3, 3), 0xFF0000FFu);
}

TEST_F(DrawingGLTest, NestedTargetsStopAtTheRenderTargetStackWithItsMessage)
{
    const int s = Surface_Create(8, 8, -1);
    for (int i = 0; i < RenderTargetStackDepth; ++i)
        ASSERT_TRUE(Surface_SetTarget(0, s)) << i;
    EXPECT_FALSE(Surface_SetTarget(0, s));
    EXPECT_NE(release.text.find("surface stack is full - ensure surface_reset_target() is called for each "
                                "surface_set_target()."),
              std::string::npos);
    // Exactly as many resets succeed as targets were set: the refused call must not have taken a
    // place on the stack.
    for (int i = 0; i < RenderTargetStackDepth; ++i)
        ASSERT_TRUE(Surface_ResetTarget()) << i;
    EXPECT_FALSE(Surface_ResetTarget());
    // Drawing reaches the back buffer again, with the whole window as the view.
    EXPECT_EQ(g_View.viewport.width, Width);
    Draw_SetColour(0xFFFFFF);
    Draw_Rectangle(0, 0, 2, 2, false);
    EXPECT_EQ(Screen().At(1, 1), 0xFFFFFFFFu);
}

// The shapes picture: every builder once, on a dark grey background.
TEST_F(DrawingGLTest, TheShapesPictureMatchesItsReference)
{
    // The three colour bytes are equal, so the background is the same grey in script order and in
    // pixel order.
    Draw_Clear(0xFF303030u);
    Draw_SetColour(0x0000FF);
    Draw_Rectangle(4, 4, 30, 20, false);
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(36, 4, 62, 20, true);
    Draw_RectangleColour(68, 4, 94, 20, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
    Draw_SetColour(0xFFFF00);
    Draw_Circle(112, 14, 10, false);
    Draw_SetColour(0x00FFFF);
    Draw_Circle(140, 14, 10, true);
    Draw_EllipseColour(4, 28, 44, 48, 0xFFFFFF, 0xFF0000, false);
    Draw_SetColour(0xFF00FF);
    Draw_RoundRect(50, 28, 90, 48, 10, 10, false);
    Draw_RoundRectColour(96, 28, 150, 48, 12, 8, 0x000000, 0x00FFFF, true);
    Draw_SetColour(0xFFFFFF);
    Draw_Line(4, 56, 60, 70);
    Draw_LineWidthColour(4, 76, 60, 90, 5, 0x0000FF, 0xFF0000);
    Draw_Arrow(70, 60, 120, 60, 12);
    Draw_TriangleColour(70, 70, 100, 70, 85, 95, 0x0000FF, 0x00FF00, 0xFF0000, false);
    Draw_SetColour(0x00FF00);
    Draw_Triangle(106, 70, 136, 70, 121, 95, true);
    // The bar is filled to 65 and gets a middle colour halfway between red and green, so its
    // colour comes from between the middle and the full end.
    Draw_Healthbar(4, 100, 80, 110, 65, 0x202020, 0x0000FF, Colour_Blend(0x0000FF, 0x00FF00, 0.5f), 0x00FF00, 0, true,
                   true);
    Draw_SetColour(0x808080);
    Draw_Button(90, 100, 120, 115, true);
    Draw_PrimitiveBegin(PRIM_TRIANGLEFAN, -1);
    Draw_VertexColour(140, 100, 0xFFFFFF, 1);
    Draw_VertexColour(155, 100, 0x0000FF, 1);
    Draw_VertexColour(155, 115, 0x00FF00, 1);
    // The half alpha at this one corner brings blending with the grey background into the picture.
    Draw_VertexColour(140, 115, 0xFF0000, 0.5f);
    Draw_PrimitiveEnd();
    Draw_SetColour(0xFFFFFF);
    // The points lie two pixels apart, from x 126 to 144, so a point drawn wider than one pixel
    // would close the gaps.
    for (int i = 0; i < 10; ++i)
        Draw_Point(126.0f + float(i) * 2.0f, 58.0f);

    const Picture screen = Screen();
    // The comparison is told Width by Height pixels, so a failed or smaller read must stop the
    // test before its pointer is handed over.
    ASSERT_EQ(screen.width, Width);
    PictureTest_ExpectReference("tests/drawing_gl/shapes.png", reinterpret_cast<const uint8_t*>(screen.pixels.data()),
                                Width, Height, PictureAlpha::Compare);
}
