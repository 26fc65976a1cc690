// The construction objects' Draw events on the recording device, compared
// draw for draw with the drawing scripts called with the values the game's
// rules give: the rope's curve and the pieces at its end end, the sheet's
// seven stripes in either order, the plank's two quads, a built beam and a
// felled trunk, a free stick and the rock.
#include <cmath>
#include <gtest/gtest.h>

#include "DrawScriptsFixture.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Object_obj_rope_Draw_0);
VLS_FUNCTION(vls_Object_obj_golfplaat_Draw_0);
VLS_FUNCTION(vls_Object_obj_plank_Draw_0);
VLS_FUNCTION(vls_Object_obj_balk_Draw_0);
VLS_FUNCTION(vls_Object_obj_stok_Draw_0);
VLS_FUNCTION(vls_Object_obj_rock_Draw_0);
VLS_FUNCTION(vls_Script_continous_bezier);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_quad);
VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_position_to_depth);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_line);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_sprite_perspective);
VLS_FUNCTION(vls_Script_circle_half);

namespace {

class ConstructionDraw : public DrawScriptsTest {
protected:
    void SetUp() override
    {
        DrawScriptsTest::SetUp();
        EmptyLists({{VAR_capsule_obj, VAR_capsule_count},
                    {VAR_ball_obj, VAR_ball_count},
                    {VAR_misc_collider, VAR_misc_collider_count}});
        // Made as the game makes instances, so that its id is not handed out again.
        CInstance* editor = Create(OBJ_editor, 0, 0);
        GameCode_Set(editor, VAR_is_active, GValue(0));
        GameCode_Set(camera(), VAR_rotation, GValue(0));
    }
    void TearDown() override
    {
        DrawScriptsTest::TearDown();
    }
    // A body of the beam family lying from (x1, y1) to (x2, y2) at height z.
    CInstance* Body(int object, double x1, double y1, double x2, double y2, double z)
    {
        CInstance* body = Create(object, x1, y1);
        Move(body, x1, y1, z);
        Move(End(body), x2, y2, z);
        return body;
    }
    static CInstance* End(CInstance* body) { return Instance_FindById(GameCode_Get(body, VAR_ander).Int32()); }
    static double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static double Pos(CInstance* i, GameBuiltinVariable v) { return GameCode_GetBuiltin(i, v).Real(); }
    void Colour(const GValue& c) { GameCode_Call(caller(), caller(), BFN_draw_set_colour, c); }
    GValue Hex(int rgb) { return Run(vls_Script_color_hex, rgb); }
};

TEST_F(ConstructionDraw, ARopeDrawsItsCurveAndOnlyItsEndEndsPieces)
{
    CInstance* rope = Create(OBJ_obj_rope, 400, 300);
    CInstance* start = Instance_FindById(GameCode_Get(rope, VAR_start_move).Int32());
    CInstance* end = Instance_FindById(GameCode_Get(rope, VAR_end_move).Int32());
    CInstance* target = Create(OBJ_obj_moveable, 300, 380);
    Move(start, 440, 290, 20);
    Move(end, 370, 340, 30);
    auto curve = [&] {
        Colour(GameCode_Get(rope, VAR_rope_col));
        Run(vls_Script_continous_bezier, GameCode_Get(rope, VAR_node_x), GameCode_Get(rope, VAR_node_y),
            GameCode_Get(rope, VAR_node_z), 6, 4);
    };
    auto last = [&](GameVariable v) { return GameCode_Get(rope, v, 4); };
    auto pieceTo = [&](CInstance* i) {
        Run(vls_Script_line, last(VAR_node_x), last(VAR_node_y), last(VAR_node_z), Pos(i, BVAR_x), Pos(i, BVAR_y),
            Of(i, VAR_z), 6);
    };
    // Nothing held or tied; the start end held: the curve alone.
    ExpectDrawsAs([&] { Event(vls_Object_obj_rope_Draw_0, rope); }, curve);
    GameCode_Set(start, VAR_pick_up_count, GValue(1));
    ExpectDrawsAs([&] { Event(vls_Object_obj_rope_Draw_0, rope); }, curve);
    GameCode_Set(start, VAR_pick_up_count, GValue(0));
    // The end end held: a piece to the held item.
    GameCode_Set(end, VAR_pick_up_count, GValue(1));
    ExpectDrawsAs([&] { Event(vls_Object_obj_rope_Draw_0, rope); },
                  [&] {
                      curve();
                      pieceTo(end);
                  });
    // Tied and held: a piece to the target, then one to the item.
    GameCode_Set(rope, VAR_end_attached_to, GValue(double(target->id)));
    ExpectDrawsAs([&] { Event(vls_Object_obj_rope_Draw_0, rope); },
                  [&] {
                      curve();
                      pieceTo(target);
                      pieceTo(end);
                  });
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Seven stripes 10 wide, dark at -30, -10, 10, 30 and light at -20, 0, 20;
// turning the view over reverses the order in which they are drawn.
TEST_F(ConstructionDraw, ASheetDrawsSevenStripesOfAlternatingGrey)
{
    CInstance* sheet = Body(OBJ_obj_golfplaat, 300, 300, 540, 300, 5);
    for (double rotation : {0.0, 180.0}) {
        SCOPED_TRACE(rotation);
        GameCode_Set(camera(), VAR_rotation, GValue(rotation));
        const double first = rotation == 0 ? -30 : 30, step = rotation == 0 ? 10 : -10;
        ExpectDrawsAs([&] { Event(vls_Object_obj_golfplaat_Draw_0, sheet); },
                      [&] {
                          for (int k = 0; k < 7; ++k) {
                              const double off = first + step * k;
                              Colour(Hex(k % 2 == 0 ? 0x6D6D6D : 0x808080));
                              Run(vls_Script_line, 300.0, 300 + off, 5.0, 540.0, 300 + off, 5.0, 10.0);
                          }
                      });
        EXPECT_EQ(Of(sheet, VAR_angle), 0);
    }
    EXPECT_EQ(Count(VAR_shadow_lines), 0);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A level plank: a dark quad 30 wide and a light one moved 5 along the side
// axis that the body frame gives a level body, (0, 0, 1).
TEST_F(ConstructionDraw, APlankDrawsTwoQuadsTheLightOneFiveAlongItsSide)
{
    CInstance* plank = Body(OBJ_obj_plank, 300, 300, 450, 300, 5);
    ExpectDrawsAs([&] { Event(vls_Object_obj_plank_Draw_0, plank); },
                  [&] {
                      Colour(Hex(0x7A5238));
                      Run(vls_Script_quad, 300.0, 285.0, 5.0, 300.0, 315.0, 5.0, 450.0, 285.0, 5.0, 450.0, 315.0, 5.0);
                      Colour(Hex(0xD88D54));
                      Run(vls_Script_quad, 300.0, 285.0, 10.0, 300.0, 315.0, 10.0, 450.0, 285.0, 10.0, 450.0, 315.0,
                          10.0);
                  });
    EXPECT_NEAR(Of(plank, VAR_side_z), 1, 1e-9);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A built beam lying across the view: both ends level with its depth show
// the end grain, its rope point a band; a felled trunk whose far end is
// nearer: a tinted disc behind its first end, the border and the dark last
// quarter, the end grain at its far end.
TEST_F(ConstructionDraw, ABeamAndAFelledTrunk)
{
    auto dress = [&](CInstance* beam, double branches, int points) {
        GameCode_Set(beam, VAR_radius, GValue(9));
        GameCode_Set(beam, VAR_length, GValue(240));
        GameCode_Set(beam, VAR_tree_color, Hex(0x996846));
        GameCode_Set(beam, VAR_tree_color_dark, Hex(0x705142));
        GameCode_Set(beam, VAR_takken_count, GValue(branches));
        GameCode_Set(beam, VAR_touwen, GValue(points));
        GameCode_Set(beam, VAR_touw_t, 0, GValue(0.5));
        GameCode_SetBuiltin(beam, BVAR_depth,
                            Run(vls_Script_position_to_depth, (Pos(beam, BVAR_x) + Pos(End(beam), BVAR_x)) / 2,
                                (Pos(beam, BVAR_y) + Pos(End(beam), BVAR_y)) / 2, 20));
    };
    const double s = 9.0 / 16;
    CInstance* beam = Body(OBJ_obj_balk, 280, 300, 520, 300, 20);
    dress(beam, 0, 1);
    ExpectDrawsAs([&] { Event(vls_Object_obj_balk_Draw_0, beam); },
                  [&] {
                      Colour(Hex(0x996846));
                      Run(vls_Script_line, 280.0, 300.0, 20.0, 520.0, 300.0, 20.0, 18.0, 1);
                      Run(vls_Script_sprite_line, int(SPR_spr_touw_lelijk), 0, 400 - 12.0, 300.0, 20.0, 400 + 12.0,
                          300.0, 20.0, 20.0);
                      Colour(GValue(16777215));
                      for (double x : {280.0, 520.0})
                          Run(vls_Script_sprite_normal, int(SPR_spr_boomstam_eind), 0, x, 300.0, 20.0, 1.0, 0.0, 0.0,
                              s, s, 0);
                  });
    CInstance* trunk = Body(OBJ_obj_balk, 300, 180, 300, 420, 20);
    dress(trunk, 3, 0);
    ExpectDrawsAs([&] { Event(vls_Object_obj_balk_Draw_0, trunk); },
                  [&] {
                      Colour(Hex(0x996846));
                      Run(vls_Script_line, 300.0, 180.0, 20.0, 300.0, 420.0, 20.0, 18.0, 1);
                      Run(vls_Script_sprite_normal, int(SPR_spr_boomstam_eind), 1, 300.0, 180.0, 20.0, 0.0, 1.0, 0.0,
                          s, s, 0);
                      Colour(Hex(0x705142));
                      Run(vls_Script_sprite, int(SPR_spr_boom_randje), 0, 300.0, 360.0, 20.0, 1.0, 18.0 / 26, 270.0,
                          Hex(0x705142), 0);
                      Run(vls_Script_line, 300.0, 360.0, 20.0, 300.0, 420.0, 20.0, 18.0, 0);
                      Colour(GValue(16777215));
                      Run(vls_Script_sprite_normal, int(SPR_spr_boomstam_eind), 0, 300.0, 420.0, 20.0, 0.0, 1.0, 0.0,
                          s, s, 0);
                  });
    EXPECT_EQ(Of(trunk, VAR_screen_dr), 270);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(ConstructionDraw, AFreeStickIsALevelBarAndTheRockADomeOnADisc)
{
    CInstance* stick = Create(OBJ_obj_stok, 400, 300);
    Move(stick, 400, 300, 0);
    GameCode_Set(stick, VAR_angle, GValue(0));
    GameCode_Set(stick, VAR_angle_speed, GValue(0));
    ExpectDrawsAs([&] { Event(vls_Object_obj_stok_Draw_0, stick); },
                  [&] {
                      Colour(Hex(0x705142));
                      Run(vls_Script_line, 356.0, 300.0, 0.0, 444.0, 300.0, 0.0, 8.0, 1);
                  });
    CInstance* rock = Create(OBJ_obj_rock, 300, 320);
    Move(rock, 300, 320, 0);
    const double before = Count(VAR_shadow_balls);
    ExpectDrawsAs([&] { Event(vls_Object_obj_rock_Draw_0, rock); },
                  [&] {
                      Colour(Hex(0x937E6D));
                      Run(vls_Script_sprite_perspective, int(SPR_spr_circle_64), 0, 284.0, 304.0, 0.0, 316.0, 304.0,
                          0.0, 316.0, 336.0, 0.0, 284.0, 336.0, 0.0);
                      Run(vls_Script_circle_half, 300.0, 320.0, 0.0, 16.0, 1.0, 1.0);
                  });
    EXPECT_EQ(Count(VAR_shadow_balls), before + 1) << "the rock's shadow";
    EXPECT_DOUBLE_EQ(Element(VAR_shadow_bal_r, int(before)), 16 * 1.2);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

} // namespace
