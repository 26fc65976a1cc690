// Pictures of the hand tools on the OpenGL device (run under xvfb-run): the
// saw, shovel, watering can, brush, shears and hammer made by their Create
// events and drawn by their Draw events, compared with
// tests/game/data/tools.png (VL_WRITE_REFERENCES=1 writes it); and the
// brush's stroke read back from a football field's paint surface.
#include <cmath>
#include <gtest/gtest.h>

#include "DrawScriptsFixture.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "game/Game_Tools.h"
#include "game/Game_World.h"
#include "support/PictureTest.h"

VLS_FUNCTION(vls_Object_obj_zaag_Draw_0);
VLS_FUNCTION(vls_Object_obj_schep_Draw_0);
VLS_FUNCTION(vls_Object_obj_gieter_Draw_0);
VLS_FUNCTION(vls_Object_obj_brush_Draw_0);
VLS_FUNCTION(vls_Object_obj_schaar_Draw_0);
VLS_FUNCTION(vls_Object_obj_hammer_Draw_0);

namespace {

constexpr int kWidth = 320, kHeight = 240;

class ToolsPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        Enter(kWidth, kHeight);
        // The world's body lists as its Create leaves them: the tools enter them.
        const GValue w(world->id);
        for (GameVariable list : {VAR_capsule_obj, VAR_static_capsule_obj, VAR_ball_obj, VAR_static_ball_obj,
                                  VAR_misc_collider})
            GameCode_SetOn(w, list, 0, GValue(GAME_NOONE));
        for (GameVariable count : {VAR_capsule_count, VAR_static_capsule_count, VAR_ball_count,
                                   VAR_static_ball_count, VAR_misc_collider_count, VAR_capsule_collision_counter,
                                   VAR_ball_collision_counter})
            GameCode_SetOn(w, count, GValue(0));
        // The engine's next id is the world's, made by the harness: an editor
        // (switched off, as the drawings read it) takes it first.
        Create(OBJ_editor, 0, 0);
        GameCode_Call(caller(), caller(), BFN_random_set_seed, 21);
    }
    void TearDown() override { Leave(); }

    static CInstance* Ander(CInstance* i) { return Instance_FindById(GameCode_Get(i, VAR_ander).Int32()); }
    // A capsule tool from (x0, y0, z0) to its other end at (x1, y1, z1).
    CInstance* Capsule(int object, double x0, double y0, double z0, double x1, double y1, double z1)
    {
        CInstance* tool = Create(object, x0, y0);
        Move(tool, x0, y0, z0);
        Move(Ander(tool), x1, y1, z1);
        return tool;
    }
};

TEST_F(ToolsPicture, SawShovelWateringCanBrushShearsAndHammer)
{
    SetCamera(0, 1, 0.5, 0.7);
    CInstance* saw = Capsule(OBJ_obj_zaag, 270, 170, 0, 390, 190, 0);
    CInstance* shovel = Capsule(OBJ_obj_schep, 440, 160, 4, 500, 200, 4);
    CInstance* can = Capsule(OBJ_obj_gieter, 290, 330, 40, 330, 330, 20);
    CInstance* brush = Capsule(OBJ_obj_brush, 420, 330, 4, 450, 300, 4);
    CInstance* shears = Create(OBJ_obj_schaar, 500, 380);
    Move(shears, 500, 380, 15);
    CInstance* hammer = Create(OBJ_obj_hammer, 300, 440);
    Move(hammer, 300, 440, 0);
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    const int target = Surface_Create(kWidth, kHeight, -1);
    ASSERT_TRUE(Surface_SetTarget(0, target));
    Draw_Clear(0xFF58A070u);
    Event(vls_Object_obj_zaag_Draw_0, saw);
    Event(vls_Object_obj_schep_Draw_0, shovel);
    Event(vls_Object_obj_gieter_Draw_0, can);
    Event(vls_Object_obj_brush_Draw_0, brush);
    Event(vls_Object_obj_schaar_Draw_0, shears);
    Event(vls_Object_obj_hammer_Draw_0, hammer);
    GraphicsFlush();
    // Shadow lines: the shovel's handle and the hammer's.
    EXPECT_EQ(Count(VAR_shadow_lines), 2);
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, kWidth, kHeight);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference("tests/game/data/tools.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    PictureTest_EndFrame();
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// The brush past the middle of its stroke paints a dot of radius 5 under its
// head on the football field's surface: 100 units from the field in direction
// 60 is surface pixel (300, 300).
TEST_F(ToolsPicture, TheBrushPaintsUnderItsHeadOnTheFootballFieldsSurface)
{
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    CInstance* field = Create(OBJ_obj_voetbalveld, 500, 500);
    const int surface = GameCode_Get(field, VAR_paint_surface).Int32();
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    Draw_Clear(0xFF000000u);
    Surface_ResetTarget();
    const double hx = 500 + 100 * std::cos(M_PI / 3), hy = 500 - 100 * std::sin(M_PI / 3);
    CInstance* brush = Capsule(OBJ_obj_brush, hx - 30, hy, 30, hx, hy, 4);
    auto pixel = [&](int x, int y) {
        return GameCode_Call(caller(), caller(), BFN_surface_getpixel, surface, x, y).Real();
    };
    auto stroke = [&](double before) {
        GameCode_Set(brush, VAR_do_animation, GValue(1));
        GameCode_Set(brush, VAR_do_animation_prev, GValue(1));
        GameCode_Set(brush, VAR_animation_t, GValue(before));
        PerformEvent(brush, brush, brush->objectIndex, 3, 0);
        GraphicsFlush();
    };
    // Step 31 of a press (animation_t 1.395): nothing yet.
    stroke(1.35);
    EXPECT_EQ(pixel(300, 300), 0);
    // Step 32 (1.44): the dot.
    stroke(1.395);
    EXPECT_EQ(pixel(300, 300), 0xFFFFFF);
    EXPECT_EQ(pixel(303, 298), 0xFFFFFF);
    EXPECT_EQ(pixel(310, 300), 0) << "the dot has radius 5";
    PictureTest_EndFrame();
    EXPECT_TRUE(errors().empty()) << errors().front();
}

} // namespace
