// Pictures of the game's drawing scripts on the OpenGL device (run under
// xvfb-run): one of each shape around the camera at two rotations, with the
// shadows they register drawn the way the world object draws them in the next
// frame, compared with tests/game/data/draw_rotation_*.png
// (VL_WRITE_REFERENCES=1 writes them); and a paintable surface read back after
// circle_on_paintable.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DrawScriptsFixture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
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
