// Pictures of the game's drawing scripts on the OpenGL device (run under
// xvfb-run): one of each shape around the camera at two rotations, with the
// shadows they register drawn the way the world object draws them in the next
// frame, compared with tests/game/data/draw_rotation_*.png
// (VL_WRITE_REFERENCES=1 writes them); and a paintable surface read back after
// circle_on_paintable.
#include <cmath>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DrawScriptsFixture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "game/Game_Draw.h"
#include "support/PictureTest.h"

VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_circle_half);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_sprite_line);
VLS_FUNCTION(vls_Script_triangle);
VLS_FUNCTION(vls_Script_quad);
VLS_FUNCTION(vls_Script_bezier);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_grounded);
VLS_FUNCTION(vls_Script_paintable_init);
VLS_FUNCTION(vls_Script_circle_on_paintable);

namespace {

constexpr int kWidth = 320, kHeight = 240;

class DrawPicture : public ::testing::Test, public GameRoom {
protected:
    using GameRoom::Run;
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void SetUp() override { Enter(kWidth, kHeight); }
    void TearDown() override { Leave(); }

    // One of each shape around the camera at (400, 300), shadows asked for where the shape has them.
    void Shapes()
    {
        Draw_SetColour(0x3050E0);
        Run(vls_Script_circle, 350.0, 270.0, 12.0, 14.0, 1.0, 1.0, 0.0, 1.0);
        Draw_SetColour(0x20C0F0);
        Run(vls_Script_circle_half, 400.0, 240.0, 0.0, 18.0, 1.0, 1.0, 0.0, 1.0);
        Draw_SetColour(0xE0E0E0);
        Run(vls_Script_line, 430.0, 250.0, 0.0, 480.0, 290.0, 25.0, 6.0, 1.0);
        Run(vls_Script_sprite_line, SPR_spr_skelter_balk, 0, 320.0, 330.0, 6.0, 380.0, 350.0, 6.0, 8.0, 1.0);
        Draw_SetColour(0x40B040);
        Run(vls_Script_triangle, 20.0, 220.0, 0.0, 70.0, 220.0, 0.0, 45.0, 200.0, 15.0);
        Draw_SetColour(0xA040A0);
        Run(vls_Script_quad, 420.0, 320.0, 0.0, 470.0, 320.0, 0.0, 420.0, 350.0, 10.0, 470.0, 350.0, 10.0);
        Draw_SetColour(0xFFB775);
        Run(vls_Script_bezier, 300.0, 300.0, 0.0, 330.0, 220.0, 50.0, 370.0, 310.0, 0.0, 3.0, 8.0);
        Draw_SetColour(0xFFFFFF);
        Run(vls_Script_sprite, SPR_spr_letter, 0, 460.0, 220.0, 10.0, 1.0, 1.0, 0.0, 0xFFFFFF, 1.0);
        Run(vls_Script_sprite_grounded, SPR_spr_treasure_map_world, 0, 400.0, 380.0, 0.0, 1.5, 1.5, 30.0);
    }
    // The world object's shadow pass: every registered ball as a ground
    // ellipse and every line on the ground, in black, then the counts reset.
    void Shadows()
    {
        Draw_SetColour(0);
        const double yscale = GameCode_GetOn(GValue(camera()->id), VAR_yscale).Real();
        for (int i = 0; i < int(Count(VAR_shadow_balls)); ++i) {
            const double a = Element(VAR_shadow_bal_bezier, i) > 0.5 ? yscale : 1;
            Run(vls_Script_circle, Element(VAR_shadow_bal_x, i), Element(VAR_shadow_bal_y, i), 0.0,
                Element(VAR_shadow_bal_r, i), a, yscale, 0.0, 0.0);
        }
        for (int i = 0; i < int(Count(VAR_shadow_lines)); ++i)
            Run(vls_Script_line, Element(VAR_shadow_line_x1, i), Element(VAR_shadow_line_y1, i), 0.0,
                Element(VAR_shadow_line_x2, i), Element(VAR_shadow_line_y2, i), 0.0, Element(VAR_shadow_line_w, i), 0.0);
        GameCode_SetOn(GValue(world->id), VAR_shadow_balls, GValue(0));
        GameCode_SetOn(GValue(world->id), VAR_shadow_lines, GValue(0));
    }
    // Two frames into a surface of the view's size: the first registers the
    // shadows, the second draws them under the shapes.
    void ExpectPicture(double rotation, const std::string& reference)
    {
        SetCamera(rotation, 1, 0.5, 0.7);
        ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
        const int target = Surface_Create(kWidth, kHeight, -1);
        ASSERT_TRUE(Surface_SetTarget(0, target));
        Shapes();
        EXPECT_EQ(Count(VAR_shadow_balls), 3);
        EXPECT_EQ(Count(VAR_shadow_lines), 2);
        Draw_Clear(0xFF406080u);
        Draw_SetAlpha(0.4f);
        Shadows();
        Draw_SetAlpha(1.0f);
        Shapes();
        GraphicsFlush();
        uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, kWidth, kHeight);
        ASSERT_NE(pixels, nullptr);
        PictureTest_ExpectReference(reference, pixels, kWidth, kHeight, PictureAlpha::Opaque);
        MemoryManager::Free(pixels);
        PictureTest_EndFrame();
        EXPECT_TRUE(errors().empty());
    }
};

TEST_F(DrawPicture, EveryShapeWithItsShadowAtTheGamesRotation)
{
    ExpectPicture(-120, "tests/game/data/draw_rotation_-120.png");
}

TEST_F(DrawPicture, EveryShapeWithItsShadowTurnedBy30Degrees)
{
    ExpectPicture(30, "tests/game/data/draw_rotation_30.png");
}

// Whether (x, y) lies inside the outline or on it (clockwise with y down).
bool InsideOutline(const FrameOutline& o, double x, double y)
{
    for (int i = 0; i < o.count; ++i) {
        const int j = (i + 1) % o.count;
        const double ax = o.points[2 * i], ay = o.points[2 * i + 1];
        const double bx = o.points[2 * j], by = o.points[2 * j + 1];
        if ((bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0)
            return false;
    }
    return true;
}

// Every outline the game gives any frame of its sprites holds each texel of
// the frame that is not clear, as read back from the texture page, widened by
// the texel a linear filter reads beyond it; drawn small there is none, and a
// frame wraps as the draw wraps it. The ellipse sprites (discs, half
// discs, crowns, shadows, the ring) and the bushes are outlined when drawn
// large, with 8 or 12 sides; the smallest disc (8 x 8) is not: its margin
// reaches past the frame's corners.
TEST_F(DrawPicture, EverySpritesOutlinesHoldEveryTexelThatIsNotClear)
{
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    const std::set<int> outlinedLarge = {
        SPR_spr_circle_16,      SPR_spr_circle_32,       SPR_spr_circle_64,
        SPR_spr_circle_64_half, SPR_spr_circle_128,      SPR_spr_circle_256,    SPR_spr_circle_256_half,
        SPR_spr_tree_shadow_2,  SPR_spr_tree_shadow,     SPR_spr_bladeren,      SPR_spr_ring_64,
        SPR_spr_bosje2,         SPR_spr_bosje_groot};
    std::set<int> outlinedSprites, sides;
    size_t framesOutlined = 0;
    for (int index = 0; index < Sprite_Count(); ++index) {
        CSprite* sprite = Sprite_Get(index);
        if (sprite == nullptr || !sprite->HasEntries())
            continue;
        SCOPED_TRACE(sprite->m_name);
        for (int frame = 0; frame < sprite->m_frameCount; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(GameDraw_Outline(index, frame, 0.05, 0.05), nullptr);
            EXPECT_EQ(GameDraw_Outline(index, frame - sprite->m_frameCount, 40, 40),
                      GameDraw_Outline(index, frame, 40, 40));
            std::set<const FrameOutline*> outlines;
            for (double scale = 0.05; scale < 100; scale *= 1.2)
                for (const double other : {0.5, 1.0, 2.0})
                    if (const FrameOutline* o = GameDraw_Outline(index, frame, scale, -scale * other))
                        outlines.insert(o);
            if (outlines.empty())
                continue;
            outlinedSprites.insert(index);
            ++framesOutlined;
            for (const FrameOutline* o : outlines) sides.insert(o->count);
            int scale = 0;
            CBitmap32* bitmap = TexturePageEntry_ReadBack(sprite->FrameEntry(frame), &scale);
            ASSERT_NE(bitmap, nullptr);
            ASSERT_EQ(scale, 1);
            size_t set = 0, outside = 0;
            for (int y = 0; y < bitmap->GetHeight(); ++y)
                for (int x = 0; x < bitmap->GetWidth(); ++x) {
                    if ((bitmap->GetPixels()[size_t(y) * size_t(bitmap->GetWidth()) + size_t(x)] >> 24) == 0)
                        continue;
                    ++set;
                    for (const FrameOutline* o : outlines)
                        for (const double cx : {x - 1.0, x + 2.0})
                            for (const double cy : {y - 1.0, y + 2.0}) outside += !InsideOutline(*o, cx, cy);
                }
            delete bitmap;
            EXPECT_GT(set, 0u);
            EXPECT_EQ(outside, 0u);
        }
    }
    for (const int index : outlinedLarge) EXPECT_EQ(outlinedSprites.count(index), 1u) << Sprite_Get(index)->m_name;
    EXPECT_GE(framesOutlined, outlinedLarge.size());
    EXPECT_EQ(sides, (std::set<int>{8, 12}));
    PictureTest_EndFrame();
}

// A frame drawn through its outline gives the pixels of its whole quad, where
// the pixels' centres fall on the texels' centres (scale 1 or 2, mirrored or
// turned by a right angle): the clear corners left out changed nothing.
TEST_F(DrawPicture, AFrameThroughItsOutlineGivesThePixelsOfItsWholeQuad)
{
    struct Case {
        int sprite, frame;
        float xscale, yscale, angle;
    };
    const Case cases[] = {
        {SPR_spr_circle_128, 0, 1, 1, 0},      {SPR_spr_circle_64_half, 0, 2, 2, 0},
        {SPR_spr_bosje_groot, 0, 1, 1, 0},     {SPR_spr_bosje_groot, 1, -1, 1, 0},
        {SPR_spr_bosje_groot, 2, 1, 1, 90},    {SPR_spr_bosje2, 0, 2, 2, 0},
        {SPR_spr_bosje2, 1, -2, 2, 0},         {SPR_spr_tree_shadow, 0, 1, -1, 0},
    };
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Sprite_Get(c.sprite)->m_name) + " frame " + std::to_string(c.frame));
        const FrameOutline* outline = GameDraw_Outline(c.sprite, c.frame, c.xscale, c.yscale);
        ASSERT_NE(outline, nullptr);
        std::vector<uint8_t> pictures[2];
        for (int outlined = 0; outlined < 2; ++outlined) {
            const int target = Surface_Create(500, 500, -1);
            ASSERT_TRUE(Surface_SetTarget(0, target));
            Draw_Clear(0xFF406080u);
            Direct_draw_sprite_ext(caller(), c.sprite, c.frame, 250, 250, c.xscale, c.yscale, c.angle, 0x20C0F0, 0.75f,
                                   outlined ? outline : nullptr);
            GraphicsFlush();
            uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, 500, 500);
            ASSERT_NE(pixels, nullptr);
            pictures[outlined].assign(pixels, pixels + 500 * 500 * 4);
            MemoryManager::Free(pixels);
            Surface_ResetTarget();
            Surface_Free(target, false);
        }
        const PictureDifference difference =
            PictureTest_Difference(pictures[0].data(), pictures[1].data(), 500, 500, 4);
        EXPECT_EQ(difference.pixels, 0u) << "first at " << difference.x << ", " << difference.y;
        size_t drawn = 0;
        for (size_t i = 0; i < pictures[0].size(); i += 4) drawn += pictures[0][i] != pictures[0][0];
        EXPECT_GT(drawn, 500u) << "the frame is drawn";
    }
    PictureTest_EndFrame();
}

TEST_F(DrawPicture, APaintedCircleReadsBackWhiteAtThePointUnderTheWorldPoint)
{
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    CInstance* field = harness().CreateInstance(OBJ_obj_voetbalveld, 500, 500);
    GameCode_Set(field, VAR_camera, GValue(camera()->id));
    GameCode_CallScript(vls_Script_paintable_init, field, field, 400, 600, 60);
    const int surface = GameCode_Get(field, VAR_paint_surface).Int32();
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    Draw_Clear(0xFF000000u);
    Surface_ResetTarget();
    // 100 units from the field in direction 60: surface pixel (300, 300).
    Run(vls_Script_circle_on_paintable, field->id, 500 + 100 * std::cos(M_PI / 3), 500 - 100 * std::sin(M_PI / 3), 5.0);
    GraphicsFlush();
    auto pixel = [&](int x, int y) { return GameCode_Call(caller(), caller(), BFN_surface_getpixel, surface, x, y).Real(); };
    EXPECT_EQ(pixel(300, 300), 0xFFFFFF);
    EXPECT_EQ(pixel(303, 298), 0xFFFFFF);
    EXPECT_EQ(pixel(310, 300), 0) << "the circle has radius 5";
    EXPECT_EQ(pixel(200, 300), 0);
    PictureTest_EndFrame();
    EXPECT_TRUE(errors().empty());
}

} // namespace
