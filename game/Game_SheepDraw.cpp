// Drawing a sheep (obj_schaap's Draw: eyes behind the head, the woolly body
// stroke, the wool before or after the head by depth, the head stroke with two
// ears, the eyes in front, one shadow, and the editor's state overlay) and its
// feet (obj_schaap_voet: depth behind the sheep, the leg from the hip).
#include "game/Game_Character.h"

using namespace game;

namespace {
} // namespace

VLS_FUNCTION(vls_Object_obj_schaap_Draw_0)
{
    GameScript event("vls_Object_obj_schaap_Draw_0", result);
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue one(1), zero(0);
    const GValue angle = get(VAR_angle);
    Set(self, VAR_for_x, Ldx(one, angle));
    Set(self, VAR_for_y, Ldy(one, angle));
    Set(self, VAR_side_x, Ldx(one, angle + GValue(90)));
    Set(self, VAR_side_y, Ldy(one, angle + GValue(90)));
    const GValue head = get(VAR_hoofd);
    const GValue hx = XOn(head), hy = YOn(head), hz = On(head, VAR_z);
    const GValue hr = get(VAR_hoofd_radius), radius = get(VAR_radius);
    const GValue x = X(self), y = Y(self), z = get(VAR_z);
    Set(self, VAR_hoofd_depth, Depth(self, other, hx, hy, hz));
    for (int i = 0; i < 2; ++i) {
        const GValue s(2 * i - 1);
        Set(self, VAR_oog_x, i, hx + GValue(0.8) * hr * s * get(VAR_side_x));
        Set(self, VAR_oog_y, i, hy + GValue(0.8) * hr * s * get(VAR_side_y));
        Set(self, VAR_oog_z, i, hz + GValue(0.9) * hr);
        Set(self, VAR_oog_depth, i,
            Depth(self, other, Get(self, VAR_oog_x, i), Get(self, VAR_oog_y, i), Get(self, VAR_oog_z, i)));
    }
    GameCode_CallScript(vls_Script_draw_schaap_ogen, self, other, zero);
    SetColour(self, other, get(VAR_wol_color));
    const GValue body = get(VAR_lichaam_t);
    GameCode_CallScript(vls_Script_line_rounded, self, other, x, y, z, Lerp(x, hx, body), Lerp(y, hy, body),
                        Lerp(z, hz, body), GValue(2) * radius);
    const GValue depth = GameCode_GetBuiltin(self, BVAR_depth);
    const bool headBehind = GameCode_Greater(get(VAR_hoofd_depth), depth + radius);
    if (!headBehind) GameCode_CallScript(vls_Script_draw_wol, self, other);
    SetColour(self, other, get(VAR_huid_color));
    const GValue fx = GValue(0.4) * hr * get(VAR_for_x), fy = GValue(0.4) * hr * get(VAR_for_y);
    const GValue c = hz + GValue(0.33) * radius;
    GameCode_CallScript(vls_Script_line_rounded, self, other, hx + fx, hy + fy, c - GValue(0.4) * hr, hx - fx, hy - fy,
                        c + GValue(0.4) * hr, GValue(2) * hr);
    for (int side = -1; side <= 1; side += 2) {
        const GValue s(side);
        const GValue ex = hx - fx + GValue(1.2) * hr * s * get(VAR_side_x) - GValue(0.66) * hr * get(VAR_for_x);
        const GValue ey = hy - fy + GValue(1.2) * hr * s * get(VAR_side_y) - GValue(0.66) * hr * get(VAR_for_y);
        const GValue ez = hz + GValue(0.4) * hr + hr;
        GameCode_CallScript(vls_Script_circle, self, other, ex, ey, ez, GValue(6), one, one, zero, zero);
        GameCode_CallScript(vls_Script_line, self, other, hx - fx, hy - fy, hz + GValue(0.4) * hr, ex, ey, ez, GValue(12),
                            zero);
    }
    GameCode_CallScript(vls_Script_draw_schaap_ogen, self, other, one);
    if (headBehind) GameCode_CallScript(vls_Script_draw_wol, self, other);
    GameCode_CallScript(vls_Script_draw_shadow, self, other, Lerp(x, hx, GValue(0.35)), Lerp(y, hy, GValue(0.35)), zero,
                        GValue(1.4) * radius);
    if (True(On(GValue(OBJ_editor), VAR_is_active))) {
        SetColour(self, other, GValue(255));
        GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, x, y, z + GValue(30));
        GameCode_Call(self, other, BFN_draw_text, get(VAR_res_screen_x), get(VAR_res_screen_y), get(VAR_state));
        GameCode_CallScript(vls_Script_circle, self, other, get(VAR_xtarg), get(VAR_ytarg), zero, GValue(4));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaap_voet_Create_0)
{
    GameScript event("vls_Object_obj_schaap_voet_Create_0", result);
    Set(self, VAR_z, GValue(0));
    Set(self, VAR_index, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// A foot sorts behind its sheep, so the legs stay behind the body.
VLS_FUNCTION(vls_Object_obj_schaap_voet_Step_2)
{
    GameScript event("vls_Object_obj_schaap_voet_Step_2", result);
    GameCode_SetBuiltin(self, BVAR_depth,
                        GameCode_Call(self, other, BFN_max, Depth(self, other, X(self), Y(self), Get(self, VAR_z)),
                                      GameCode_GetBuiltinOn(Get(self, VAR_parent), BVAR_depth) + GValue(1)));
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaap_voet_Draw_0)
{
    GameScript event("vls_Object_obj_schaap_voet_Draw_0", result);
    const int32_t index = Get(self, VAR_index).Int32();
    for (GameWith with(self, other, Get(self, VAR_parent).Int32()); with.Next();) {
        SetColour(self, other, Get(self, VAR_huid_color));
        GameCode_CallScript(vls_Script_line_rounded, self, other, Get(self, VAR_heup_x, index),
                            Get(self, VAR_heup_y, index), Get(self, VAR_heup_z, index), X(other), Y(other),
                            Get(other, VAR_z), GValue(6));
    }
    return result;
}
