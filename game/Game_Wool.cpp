// A tuft of wool (obj_wol): four cream puffs on a level ring; while a player
// holds it near one end of a beam it picks that end, and when let go it flies
// there and becomes a rope fastening of the beam.
#include "game/Game_Character.h"

using namespace game;

// Create shapes the tuft and sets its flags, and Step_2 carries it from held item to rope
// fastening. While it is held, ChooseBeam writes target_balk and target_balk_t, and those two
// variables are all the flight knows of its goal. Once pick_up_count falls, moving_to_balk takes
// over, and each step closes part of the gap until the wool is destroyed and its place on the beam
// is handed to vls_Script_balk_add_touw. Draw only reads the offsets stored at creation, so the
// shape never changes.
VLS_FUNCTION(vls_Object_obj_wol_Create_0)
{
    GameScript event("vls_Object_obj_wol_Create_0", result);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    GameCode_Call(self, other, BFN_event_inherited);
    set(VAR_wol_color, Hex(self, other, 0xFFEECE));
    set(VAR_radius, 15);
    set(VAR_hold_radius, 10);
    set(VAR_draw_radius, 10);
    set(VAR_wols, 4);
    // These draws use radius 15, since the change to 20 comes after the loop. A puff's centre
    // therefore lies 15 * 0.45 * 1.3 = 8.775 to 11.7 from the middle, and its own radius is 12.75
    // to 13.5. Directions are drawn independently, so puffs may overlap. For a given seed the
    // order of the draws fixes the shape.
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_wols)); ++i) {
        const GValue dist =
            Get(self, VAR_radius) * GameCode_Call(self, other, BFN_random_range, 0.45, 0.6) * GValue(1.3);
        const GValue dir = GameCode_Call(self, other, BFN_random, 360);
        Set(self, VAR_wol_xoff, i, Ldx(dist, dir));
        Set(self, VAR_wol_yoff, i, Ldy(dist, dir));
        Set(self, VAR_wol_zoff, i, GValue(0));
        Set(self, VAR_wol_radius, i, Get(self, VAR_radius) * GameCode_Call(self, other, BFN_random_range, 0.85, 0.9));
    }
    set(VAR_bounciness, 0);
    set(VAR_radius, 20);
    set(VAR_ground_z, Get(self, VAR_radius) * GValue(-0.5));
    set(VAR_craftable, 1);
    set(VAR_name, "wool");
    set(VAR_moving_to_balk, 0);
    set(VAR_target_balk, Noone());
    return result;
}

namespace {
// The end of the nearest beam within 60 that the wool would fasten to: 0.1 or
// 0.9 along it, none in the middle or near a rope already there.
void ChooseBeam(CInstance* self, CInstance* other)
{
    // Distances are squared here: the search starts at 100 * 100, and the test after the loop
    // accepts only less than 60 * 60, so a beam at exactly 60 is refused.
    GValue best = Noone(), bestD2(10000);
    Set(self, VAR_target_balk_t, GValue(0.5));
    const GValue wx = X(self), wy = Y(self), wz = Get(self, VAR_z);
    CInstance* s = self;
    CInstance* o = other;
    // The loop rebinds s and o, so inside it s is the beam and o the wool. Separate copies keep
    // self and other pointing at the wool for the code after it.
    for (GameWith with(s, o, OBJ_obj_balk); with.Next();) {
        const GValue end = Get(s, VAR_ander);
        const GValue d = GameCode_CallScript(vls_Script_point_line_distance_3d_squared, s, o, wx, wy, wz, X(s), Y(s),
                                             Get(s, VAR_z), XOn(end), YOn(end), On(end, VAR_z), GValue(1));
        if (GameCode_Less(d, bestD2)) {
            bestD2 = d;
            best = Id(s);
            // The distance script leaves its projection results on the beam, so they are read
            // straight after the call. A projection of 30 on a length of 200 gives 0.15, which
            // later snaps to 0.1.
            Set(o, VAR_target_balk_t, Get(s, VAR_res_proj_dot) / Get(s, VAR_res_line_length));
        }
    }
    if (IsNoone(best) || !GameCode_Less(bestD2, GValue(3600))) {
        Set(self, VAR_target_balk, Noone());
        return;
    }
    Set(self, VAR_target_balk, best);
    const GValue t = Get(self, VAR_target_balk_t);
    if (GameCode_Less(t, GValue(0.4)))
        Set(self, VAR_target_balk_t, GValue(0.1));
    else if (GameCode_Greater(t, GValue(0.6)))
        Set(self, VAR_target_balk_t, GValue(0.9));
    else
        Set(self, VAR_target_balk, Noone());
    const GValue beam = Get(self, VAR_target_balk);
    if (IsNoone(beam)) return;
    // A rope less than 0.2 away along the beam blocks the end: one at 0.25 blocks 0.1 (gap 0.15)
    // but leaves 0.9 free.
    for (int32_t i = 0; GameCode_Less(GValue(i), On(beam, VAR_touwen)); ++i) {
        const GValue gap = GameCode_Call(self, other, BFN_abs, On(beam, VAR_touw_t, i) - Get(self, VAR_target_balk_t));
        if (GameCode_Less(gap, GValue(0.2))) {
            Set(self, VAR_target_balk, Noone());
            break;
        }
    }
}
} // namespace

VLS_FUNCTION(vls_Object_obj_wol_Step_2)
{
    GameScript event("vls_Object_obj_wol_Step_2", result);
    auto get = [&](GameVariable v) { return Get(self, v); };
    SetDepth(self, other, X(self), Y(self), get(VAR_z));
    const GValue me = Id(self);
    const bool playerHolds = GameCode_Equal(On(GValue(OBJ_man), VAR_item), me);
    // The second player counts only while the camera's mirlen_AI is off, and not once the flight
    // has begun, so the target then stays as chosen.
    const bool secondPlayerHolds = !True(On(get(VAR_camera), VAR_mirlen_AI)) &&
                                   GameCode_Equal(On(GValue(OBJ_buurman), VAR_item), me) &&
                                   !True(get(VAR_moving_to_balk));
    if (playerHolds || secondPlayerHolds) ChooseBeam(self, other);
    // No choice is made in a step where nobody holds the wool, so the target used here is the one
    // from the last step it was held.
    if (GameCode_Greater(get(VAR_last_pick_up_count), get(VAR_pick_up_count)) && !True(get(VAR_moving_to_balk)) &&
        !IsNoone(get(VAR_target_balk))) {
        Set(self, VAR_moving_to_balk, GValue(1));
        Set(self, VAR_is_static, GValue(1));
        Set(self, VAR_can_be_picked_up, GValue(0));
        Set(self, VAR_do_collision, GValue(0));
    }
    // This test has to come before the flight code, which reads the beam's position and its other
    // end.
    if (True(get(VAR_moving_to_balk)) && !ExistsReal(self, other, get(VAR_target_balk))) {
        // The beam went away during the flight: the wool is an ordinary item again.
        Set(self, VAR_moving_to_balk, GValue(0));
        Set(self, VAR_is_static, GValue(0));
        Set(self, VAR_can_be_picked_up, GValue(1));
        Set(self, VAR_do_collision, GValue(1));
        Set(self, VAR_target_balk, Noone());
    }
    if (True(get(VAR_moving_to_balk))) {
        const GValue beam = get(VAR_target_balk), t = get(VAR_target_balk_t);
        const GValue end = On(beam, VAR_ander);
        // The goal is worked out afresh each step from both ends of the beam, so the wool follows
        // a beam that moves.
        const GValue rx = Lerp(XOn(beam), XOn(end), t), ry = Lerp(YOn(beam), YOn(end), t);
        const GValue rz = Lerp(On(beam, VAR_z), On(end, VAR_z), t);
        // Each step covers a fifth of what is left, which alone would never quite arrive; hence
        // the cut-off at 4. From 100 units away a still beam is reached in 15 steps.
        SetX(self, X(self) + (rx - X(self)) * GValue(0.2));
        SetY(self, Y(self) + (ry - Y(self)) * GValue(0.2));
        Set(self, VAR_z, get(VAR_z) + (rz - get(VAR_z)) * GValue(0.2));
        if (GameCode_Less(GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self), get(VAR_z), rx,
                                              ry, rz),
                          GValue(4))) {
            // Destroying an instance does not stop its running event, so the smoke, the rope and
            // the inherited event below still run.
            GameCode_Call(self, other, BFN_instance_destroy);
            const GValue smoke = GameCode_Call(self, other, BFN_instance_create, rx, ry, int(OBJ_obj_smoke));
            SetOn(smoke, VAR_z, rz);
            GameCode_CallScript(vls_Script_balk_add_touw, self, other, beam, t);
        }
    }
    GameCode_Call(self, other, BFN_event_inherited);
    return result;
}

VLS_FUNCTION(vls_Object_obj_wol_Draw_0)
{
    GameScript event("vls_Object_obj_wol_Draw_0", result);
    SetColour(self, other, Get(self, VAR_wol_color));
    const GValue one(1), zero(0);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_wols)); ++i)
        GameCode_CallScript(vls_Script_circle, self, other, X(self) + Get(self, VAR_wol_xoff, i),
                            Y(self) + Get(self, VAR_wol_yoff, i), Get(self, VAR_z) + Get(self, VAR_wol_zoff, i),
                            Get(self, VAR_wol_radius, i), one, one, zero, zero);
    // The shadow is laid at height 0 however high the wool is, and uses the final radius of 20,
    // not the 15 that sized the puffs.
    GameCode_CallScript(vls_Script_draw_shadow, self, other, X(self), Y(self), zero, Get(self, VAR_radius));
    return result;
}
