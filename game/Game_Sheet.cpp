// The roofing sheet (obj_golfplaat) and the plank (obj_plank), beams of
// another shape. The sheet's Create gives it its size and two rope points; its
// Step keeps its ends on the ground level -10, damps it while it is stretched,
// lets characters stand on it only while it is fastened and frees it from the
// beams when somebody picks up a sheet fastened by two joints or more. The
// plank's Create gives its size; its Step is the beam's. Their Draw events
// draw the sheet as seven grey stripes across its axis and the plank as two
// wooden quads, the second shifted along the body's side axis.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_disconnect_golfplaat);
VLS_FUNCTION(vls_Script_set_axes);
VLS_FUNCTION(vls_Script_getsign);
VLS_FUNCTION(vls_Script_quad);

using namespace game;

namespace {

// The common start of both drawings: the ground direction of the axis, the
// body frame across it and the level vector across the axis of length s0.
struct Across {
    GValue dx, dy;
};
Across StartDrawing(CInstance* self, CInstance* other, const GValue& ander, const GValue& s0)
{
    Set(self, VAR_angle, Dir(X(self), Y(self), XOn(ander), YOn(ander)));
    const GValue across = Get(self, VAR_angle) + GValue(90);
    GameCode_CallScript(vls_Script_set_axes, self, other, across);
    return {Ldx(s0, across), Ldy(s0, across)};
}
GValue Colour(CInstance* self, CInstance* other, int rgb) { return Hex(self, other, rgb); }
} // namespace

VLS_FUNCTION(vls_Object_obj_golfplaat_Create_0)
{
    GameScript event("vls_Object_obj_golfplaat_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue ander = Get(self, VAR_ander), id = Id(self);
    Set(self, VAR_angle, GValue(0));
    Set(self, VAR_radius, GValue(15));
    Set(self, VAR_hold_radius, GValue(25));
    SetOn(ander, VAR_hold_radius, Get(self, VAR_hold_radius));
    Set(self, VAR_draw_radius, GValue(35));
    Set(self, VAR_length, GValue(240));
    Set(self, VAR_golf_width, GValue(10));
    Set(self, VAR_mass, Get(self, VAR_length) * GValue(0.2));
    GameCode_CallScript(vls_Script_balk_add_touw, self, other, id, 0.05);
    GameCode_CallScript(vls_Script_balk_add_touw, self, other, id, 0.95);
    Set(self, VAR_ground_z, GValue(5) - Get(self, VAR_radius));
    SetOn(ander, VAR_ground_z, GValue(5) - Get(self, VAR_radius));
    Set(self, VAR_name, GValue("roofing"));
    SetOn(ander, VAR_name, Get(self, VAR_name));
    return result;
}

VLS_FUNCTION(vls_Object_obj_golfplaat_Step_0)
{
    GameScript event("vls_Object_obj_golfplaat_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue ander = Get(self, VAR_ander), id = Id(self);
    const GValue ground = GValue(5) - Get(self, VAR_radius);
    Set(self, VAR_ground_z, ground);
    SetOn(ander, VAR_ground_z, ground);
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self), Get(self, VAR_z),
                                         XOn(ander), YOn(ander), ZOn(ander));
    const GValue stretch = GameCode_Call(self, other, BFN_clamp, (d - Get(self, VAR_length)) / GValue(5), 0, 1);
    // Both ends' speeds times 0.5 + 0.5 * (1 - stretch).
    GameCode_CallScript(vls_Script_slow_capsule, self, other, id, 0.5, GValue(1) - stretch);
    const GValue joints = Get(self, VAR_vastgemaakt_count);
    Set(self, VAR_standable, GValue(GameCode_Greater(joints, GValue(0)) ? 1 : 0));
    if (!GameCode_Less(joints, GValue(2)) &&
        GameCode_Greater(Get(self, VAR_pick_up_count) + On(ander, VAR_pick_up_count), GValue(0)))
        GameCode_CallScript(vls_Script_disconnect_golfplaat, self, other, id);
    return result;
}

VLS_FUNCTION(vls_Object_obj_plank_Create_0)
{
    GameScript event("vls_Object_obj_plank_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_angle, GValue(0));
    Set(self, VAR_radius, GValue(15));
    Set(self, VAR_ground_z, GValue(5) - Get(self, VAR_radius));
    Set(self, VAR_length, GValue(150));
    Set(self, VAR_mass, Get(self, VAR_length) * GValue(0.2));
    Set(self, VAR_pick_up_sound, GValue(int(SND_snd_grab_wood0)));
    SetOn(Get(self, VAR_ander), VAR_pick_up_sound, GValue(int(SND_snd_grab_wood0)));
    return result;
}

VLS_FUNCTION(vls_Object_obj_golfplaat_Draw_0)
{
    GameScript event("vls_Object_obj_golfplaat_Draw_0", result);
    const GValue ander = Get(self, VAR_ander);
    const Across d = StartDrawing(self, other, ander, GValue(1));
    const GValue order = -GameCode_CallScript(vls_Script_getsign, self, other,
                                              Ldx(1, Get(self, VAR_angle) + On(Get(self, VAR_camera), VAR_rotation)));
    const GValue ax = X(self), ay = Y(self), az = Get(self, VAR_z);
    const GValue bx = XOn(ander), by = YOn(ander), bz = ZOn(ander);
    const GValue stripe = Get(self, VAR_golf_width), half = Get(self, VAR_draw_radius);
    int k = 0;
    for (GValue w = -half + stripe / GValue(2); GameCode_Less(w, half); w = w + stripe, ++k) {
        const GValue ws = w * order;
        SetColour(self, other, Colour(self, other, k % 2 == 0 ? 0x6D6D6D : 0x808080));
        GameCode_CallScript(vls_Script_line, self, other, ax + d.dx * ws, ay + d.dy * ws, az, bx + d.dx * ws,
                            by + d.dy * ws, bz, stripe);
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_plank_Draw_0)
{
    GameScript event("vls_Object_obj_plank_Draw_0", result);
    const GValue ander = Get(self, VAR_ander);
    const Across d = StartDrawing(self, other, ander, Get(self, VAR_radius));
    const GValue ax = X(self), ay = Y(self), az = Get(self, VAR_z);
    const GValue bx = XOn(ander), by = YOn(ander), bz = ZOn(ander);
    auto quad = [&](const GValue& ox, const GValue& oy, const GValue& oz) {
        GameCode_CallScript(vls_Script_quad, self, other, ax + d.dx + ox, ay + d.dy + oy, az + oz, ax - d.dx + ox,
                            ay - d.dy + oy, az + oz, bx + d.dx + ox, by + d.dy + oy, bz + oz, bx - d.dx + ox,
                            by - d.dy + oy, bz + oz);
    };
    const GValue zero(0), five(5);
    SetColour(self, other, Colour(self, other, 0x7A5238));
    quad(zero, zero, zero);
    SetColour(self, other, Colour(self, other, 0xD88D54));
    quad(Get(self, VAR_side_x) * five, Get(self, VAR_side_y) * five, Get(self, VAR_side_z) * five);
    return result;
}
