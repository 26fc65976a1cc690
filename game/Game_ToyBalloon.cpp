// The balloon (obj_ballon): a ball body without gravity tied by a string to a
// tyre it makes itself 50 to its right. It floats toward a bobbing target
// height; the string only pulls, when balloon and tyre are more than 50
// apart. Once the tyre is gone the balloon climbs, its string trailing below,
// and it removes itself above height 800.
#include "game/Game_Kart.h"

using namespace game;

// The parent's Create runs first, so the zero gravity and the disabled collision set after it
// hold. Step then turns the height gap into lift and moves the string's far end, and Draw uses
// both positions. `attached_to` links them: a tyre or noone, it picks the tied or the loose
// behaviour.
VLS_FUNCTION(vls_Object_obj_ballon_Create_0)
{
    GameScript event("vls_Object_obj_ballon_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(24));
    Set(self, VAR_grav, GValue(0));
    Set(self, VAR_z_targ, GValue(300));
    Set(self, VAR_attached_to,
        GameCode_Call(self, other, BFN_instance_create, X(self) + GValue(50), Y(self), OBJ_obj_autoband));
    Set(self, VAR_mass, GValue(30));
    Set(self, VAR_set_depth, GValue(1));
    // A random phase, so that several balloons do not bob in unison.
    Set(self, VAR_z_rot, GameCode_Call(self, other, BFN_random, 360));
    Set(self, VAR_touw_x, X(self));
    Set(self, VAR_touw_y, Y(self));
    Set(self, VAR_touw_z, Z(self));
    Set(self, VAR_do_collision, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_ballon_Step_0)
{
    GameScript event("vls_Object_obj_ballon_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // A destroyed tyre's id becomes noone before the code below tests it or reads its position.
    if (!ExistsReal(self, other, Get(self, VAR_attached_to))) Set(self, VAR_attached_to, Noone());
    Add(self, VAR_z_rot, GValue(1));
    const GValue target = Get(self, VAR_z_targ) + Ldx(GValue(40), Get(self, VAR_z_rot));
    const GValue loose(IsNoone(Get(self, VAR_attached_to)) ? 1 : 0);
    // Lift never pushes down; above the target only the damping slows the balloon. At height 0
    // with target 300 the wanted 3 is cut to 1, and the lift fades within the last 100.
    const GValue lift = GameCode_Call(self, other, BFN_clamp, (target - Z(self)) * GValue(0.01), 0,
                                      GValue(1) + GValue(0.5) * loose);
    Add(self, VAR_zspd, lift);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.8));
    const GValue tyre = Get(self, VAR_attached_to);
    if (!IsNoone(tyre)) {
        GameCode_CallScript(vls_Script_spring, self, other, Id(self), tyre, 50, 0.05, 0, 1);
        Set(self, VAR_touw_x, XOn(tyre));
        Set(self, VAR_touw_y, YOn(tyre));
        Set(self, VAR_touw_z, ZOn(tyre));
    } else {
        // High enough to keep the lift at its loose cap of 1.5 up to 800: even at the lowest bob,
        // (960 - 800) * 0.01 is 1.6.
        Set(self, VAR_z_targ, GValue(1000));
        const GValue f(0.2);
        Add(self, VAR_touw_x, (X(self) - Get(self, VAR_touw_x)) * f);
        Add(self, VAR_touw_y, (Y(self) - Get(self, VAR_touw_y)) * f);
        Add(self, VAR_touw_z, (Z(self) - GValue(100) - Get(self, VAR_touw_z)) * f);
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_ballon_Draw_0)
{
    GameScript event("vls_Object_obj_ballon_Draw_0", result);
    // Cleared before the line call and read after it for the circle, so the string must be drawn
    // first.
    Set(self, VAR_res_line_screen_dir, GValue(0));
    const GValue x = X(self), y = Y(self), z = Z(self), radius = Get(self, VAR_radius);
    SetColour(self, other, Hex(self, other, 0xFFD78E));
    GameCode_CallScript(vls_Script_line, self, other, x, y, z, Get(self, VAR_touw_x), Get(self, VAR_touw_y),
                        Get(self, VAR_touw_z), 5);
    SetColour(self, other, Hex(self, other, 0xE85B3C));
    GameCode_CallScript(vls_Script_circle, self, other, x, y, z, radius, 1, 0.85, Get(self, VAR_res_line_screen_dir));
    // The shadow shrinks from height 700: at 750 its radius is 24 * 0.8 * 0.5 = 9.6, and it
    // reaches 0 at 800.
    const GValue above = GameCode_Call(self, other, BFN_max, 0, z - GValue(700));
    GameCode_CallScript(vls_Script_draw_shadow, self, other, x, y, 0,
                        radius * GValue(0.8) * (GValue(1) - above / GValue(100)));
    if (GameCode_Greater(z, GValue(800))) GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}
