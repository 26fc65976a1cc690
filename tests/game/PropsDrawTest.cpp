// The boulder's, the navigation pole's and the barrel's Draw events on the
// recording device, compared draw for draw with the drawing scripts called
// with the values their rules give at the edges: a boulder of radius 86 drawn
// at its sprite's own size, mirrored by its flip, with no shadow; a pole's cap
// at its height and its arm at nine tenths of it whatever the height, and its
// ground shadow; a barrel lifted off the ground still drawn from the ground up.
#include <gtest/gtest.h>

#include "DrawScriptsFixture.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Object_obj_boulder_Draw_0);
VLS_FUNCTION(vls_Object_obj_navigationpole_Draw_0);
VLS_FUNCTION(vls_Object_obj_barrel_Draw_0);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_line_rounded);
VLS_FUNCTION(vls_Script_position_to_depth);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_normal);

namespace {

class PropsDraw : public DrawScriptsTest {
protected:
    void SetUp() override
    {
        DrawScriptsTest::SetUp();
        EmptyLists({{VAR_ball_obj, VAR_ball_count}, {VAR_misc_collider, VAR_misc_collider_count}});
        CInstance* editor = Create(OBJ_editor, 0, 0);
        GameCode_Set(editor, VAR_is_active, GValue(0));
        GameCode_Set(camera(), VAR_rotation, GValue(0));
    }
    static double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    void Colour(const GValue& c) { GameCode_Call(caller(), caller(), BFN_draw_set_colour, c); }
    GValue Hex(int rgb) { return Run(vls_Script_color_hex, rgb); }
};

TEST_F(PropsDraw, ABoulderOfRadius86DrawsItsSpriteAtItsOwnSizeMirroredByItsFlip)
{
    CInstance* boulder = Create(OBJ_obj_boulder, 400, 300);
    ASSERT_EQ(GameCode_SpriteWidth(caller(), caller(), int(SPR_spr_boulder_dino)).Real(), 172);
    Put(boulder, VAR_radius, 86);
    for (double flip : {1.0, -1.0}) {
        SCOPED_TRACE(flip);
        Put(boulder, VAR_flip_top, flip);
        const double shadows = Count(VAR_shadow_balls);
        ExpectDrawsAs([&] { Event(vls_Object_obj_boulder_Draw_0, boulder); },
                      [&] {
                          Colour(Hex(0xFFDECC));
                          Run(vls_Script_sprite, int(SPR_spr_boulder_dino), 0, 400.0, 300.0, 0.0, flip, 1.0, 0.0, -1,
                              0);
                      });
        EXPECT_EQ(Count(VAR_shadow_balls), shadows) << "no shadow";
        EXPECT_EQ(boulder->depth, Run(vls_Script_position_to_depth, 400.0, 300.0, 0.0).Real());
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(PropsDraw, APolesCapIsAtItsHeightAndItsArmAtNineTenthsOfIt)
{
    CInstance* pole = Create(OBJ_obj_navigationpole, 400, 300);
    Put(pole, VAR_angle, 90); // the arm straight up the screen: y - 40
    for (double height : {120.0, 200.0}) {
        SCOPED_TRACE(height);
        Put(pole, VAR_height, height);
        const double shadows = Count(VAR_shadow_balls);
        ExpectDrawsAs([&] { Event(vls_Object_obj_navigationpole_Draw_0, pole); },
                      [&] {
                          Colour(Hex(0x7C5A49));
                          Run(vls_Script_line, 400.0, 300.0, 0.0, 400.0, 300.0, height, 8.0, 0);
                          Run(vls_Script_circle, 400.0, 300.0, height, 4.0, 1, 1, 0, 0);
                          Run(vls_Script_line_rounded, 400.0, 300.0, 0.9 * height, 400.0, 260.0, 0.9 * height, 8.0);
                      });
        ASSERT_EQ(Count(VAR_shadow_balls), shadows + 1) << "the ground shadow";
        EXPECT_EQ(Element(VAR_shadow_bal_r, int(shadows)), 8);
        EXPECT_EQ(pole->depth, Run(vls_Script_position_to_depth, 400.0, 300.0, 0.0).Real());
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(PropsDraw, ABarrelLiftedOffTheGroundIsStillDrawnFromTheGroundUp)
{
    CInstance* barrel = Create(OBJ_obj_barrel, 400, 300);
    for (double z : {0.0, 150.0}) {
        SCOPED_TRACE(z);
        Move(barrel, 400, 300, z);
        ExpectDrawsAs([&] { Event(vls_Object_obj_barrel_Draw_0, barrel); },
                      [&] {
                          Colour(Hex(0xCC2418));
                          Run(vls_Script_line, 400.0, 300.0, 0.0, 400.0, 300.0, 48.0, 32.0, 0);
                          Run(vls_Script_sprite_normal, int(SPR_spr_circle_16), 0, 400.0, 300.0, 0.0, 0, 0, -1, 1.0,
                              1.0, 0);
                          Colour(Hex(0xB75247));
                          Run(vls_Script_sprite_normal, int(SPR_spr_barrel_top), 0, 400.0, 300.0, 48.0, 0, 0, 1, 1.0,
                              1.0, 0);
                      });
        EXPECT_EQ(barrel->depth, 0) << "the depth of its definition";
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

} // namespace
