// The ladder's drawing (obj_ladder Draw): two rails and a row of rungs, each
// rung skewed by its own fixed random amount, and the values the climbing and
// standing logic read (the direction `dir`, the rung spacing `tree_part`, the
// rung positions `allowed_sta_t`); with the editor on, the ends, the axis, the
// spring targets, the support and the length as a debug overlay.
#include "game/Game_Character.h"

using namespace game;

namespace {

// Runs as the last drawing step, after Draw has put the random generator back, and changes none of
// the values the climbing logic reads.
void Overlay(CInstance* self, CInstance* other, const GValue& ander)
{
    auto circle = [&](const GValue& x, const GValue& y, const GValue& z, const GValue& r) {
        GameCode_CallScript(vls_Script_circle, self, other, x, y, z, r);
    };
    const GValue z = Get(self, VAR_z);
    SetColour(self, other, 255);
    circle(X(self), Y(self), z, Get(self, VAR_radius));
    circle(XOn(ander), YOn(ander), ZOn(ander), On(ander, VAR_radius));
    GameCode_CallScript(vls_Script_line, self, other, X(self), Y(self), z, XOn(ander), YOn(ander), ZOn(ander),
                        Get(self, VAR_radius));
    // StartPlacing sets springing_target only after a support and a point on it were found, and
    // KeepPlacing clears it when placing ends. This test therefore shows the two targets just
    // while the springs pull towards them.
    if (!IsNoone(Get(self, VAR_springing_target))) {
        circle(Get(self, VAR_spring_target_x), Get(self, VAR_spring_target_y), Get(self, VAR_spring_target_z),
               GValue(4));
        circle(Get(self, VAR_other_target_x), Get(self, VAR_other_target_y), Get(self, VAR_other_target_z),
               GValue(4));
    }
    SetColour(self, other, 32768);
    const GValue lad = Get(self, VAR_nearest_lad);
    if (!IsNoone(lad)) circle(XOn(lad), YOn(lad), ZOn(lad), GValue(10));
    // The script leaves its result in res_screen_x and res_screen_y, so it must run right before
    // the text that reads them.
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, X(self), Y(self), z);
    GameCode_CallScript(vls_Script_text_draw, self, other, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y),
                        Get(self, VAR_length), 1, 1, 0);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_ladder_Draw_0)
{
    GameScript event("vls_Object_obj_ladder_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0x7C5A49));
    const GValue ander = Get(self, VAR_ander);
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z);
    const GValue ax = XOn(ander), ay = YOn(ander), az = ZOn(ander);
    // Frame reads this angle in End Step, which runs before Draw, so it works with the direction
    // of the frame before, or with Create's 0 at first.
    Set(self, VAR_dir, Dir(x, y, ax, ay));
    const GValue across = Get(self, VAR_dir) + GValue(90), halfWidth = Get(self, VAR_width) / GValue(2);
    // The offset is level, so both rails keep the heights of the ladder's ends. A width of 30 puts
    // them 15 to each side of the axis.
    const GValue wx = Ldx(halfWidth, across);
    const GValue wy = Ldy(halfWidth, across);
    GameCode_CallScript(vls_Script_line_rounded, self, other, x + wx, y + wy, z, ax + wx, ay + wy, az, 8, 1);
    GameCode_CallScript(vls_Script_line_rounded, self, other, x - wx, y - wy, z, ax - wx, ay - wy, az, 8, 1);
    // Positions are fractions of the length, 18 units apart: a length of 60 gives 0.3. The count
    // restarts at 0 because the list is rebuilt in each Draw, and only entries below the count are
    // current.
    Set(self, VAR_tree_part, GValue(18) / Get(self, VAR_length));
    Set(self, VAR_allowed_sta_t_count, GValue(0));
    const GValue part = Get(self, VAR_tree_part), skew = part * GValue(0.1);
    // Rungs stay more than one spacing from the far end. With 0.3 the loop draws at 0.3 and 0.6
    // and stops at 0.9; a length of 36 or less gives no rungs and a count of 0.
    for (GValue i = part; GameCode_Less(i, GValue(1) - part); i = i + part) {
        // Seeding from the ladder's own number and the rung's position gives the same skew in each
        // frame; without it the rungs would jitter.
        GameCode_Call(self, other, BFN_random_set_seed, Get(self, VAR_random_int) + GValue(1000) * i);
        Set(self, VAR_i1, i + GameCode_Call(self, other, BFN_random_range, -skew, skew));
        // The second end mirrors the first, so the middle stays at i: 0.32 on one rail goes with
        // 0.28 on the other.
        Set(self, VAR_i2, i - (Get(self, VAR_i1) - i));
        const GValue i1 = Get(self, VAR_i1), i2 = Get(self, VAR_i2);
        GameCode_CallScript(vls_Script_line, self, other, Lerp(x, ax, i1) + wx, Lerp(y, ay, i1) + wy, Lerp(z, az, i1),
                            Lerp(x, ax, i2) - wx, Lerp(y, ay, i2) - wy, Lerp(z, az, i2), 8, 1);
        const GValue count = Get(self, VAR_allowed_sta_t_count);
        Set(self, VAR_allowed_sta_t, count.Int32(), i1);
        Set(self, VAR_allowed_sta_t_count, count + GValue(1));
    }
    // The seed is shared by the whole game. Left as it is, later random calls, such as
    // StartPlacing's choice of sound, would follow from the last rung's seed.
    GameCode_Call(self, other, BFN_randomize);
    if (True(On(GValue(OBJ_editor), VAR_is_active))) Overlay(self, other, ander);
    return result;
}
