// The hand cart (obj_karretje): a capsule whose own instance is the box on two
// wheels and whose `ander` is the grip at the end of the handle. Only the grip
// can be picked up. Its Step damps a stretched handle, eases both ground
// levels back (a cart made underground rises out of its hole), sets the
// wheels' depths, springs a hitched grip to its go-kart, pushes the box out of
// the other capsules and lets the wheels keep a tenth of the sideways speed;
// its End Step keeps it inside the world edges and out of fences and
// cylinders; its Draw draws the box and handle and places the wheels.
#include "game/Game_Kart.h"

using namespace game;

VLS_FUNCTION(vls_Object_obj_karretje_Create_0)
{
    GameScript event("vls_Object_obj_karretje_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue grip = Get(self, VAR_ander);
    Set(self, VAR_length, GValue(65));
    Set(self, VAR_radius, GValue(22));
    Set(self, VAR_draw_radius, GValue(20));
    Set(self, VAR_wiel_radius, GValue(16));
    Set(self, VAR_angle, GValue(0));
    Set(self, VAR_hold_radius, GValue(5));
    Set(self, VAR_ground_friction, GValue(0.99));
    SetOn(grip, VAR_ground_friction, GValue(0.9));
    Set(self, VAR_sta_radius, GValue(14));
    Set(self, VAR_sta_z_offset, GValue(-18));
    Set(self, VAR_air_friction, GValue(1));
    SetOn(grip, VAR_air_friction, GValue(1));
    SetOn(grip, VAR_jump_met_capsule, GValue(1));
    Set(self, VAR_mass, GValue(50));
    SetOn(grip, VAR_mass, GValue(50));
    SetOn(grip, VAR_craftable, GValue(1));
    Set(self, VAR_back_r, GValue(20));
    for (int i = 0; i < 2; ++i) {
        const GValue wheel = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), OBJ_obj_skelter_wiel);
        Set(self, VAR_wiel, i, wheel);
        SetOn(wheel, VAR_index, GValue(i));
        SetOn(wheel, VAR_parent, Id(self));
        SetOn(wheel, VAR_attached, GValue(1));
        Set(self, VAR_wiel_x, i, X(self));
        Set(self, VAR_wiel_y, i, Y(self));
        Set(self, VAR_wiel_z, i, Z(self));
    }
    Set(self, VAR_attached_to, Noone());
    SetOn(grip, VAR_ground_z, GValue(0));
    SetOn(grip, VAR_hold_radius, GValue(5));
    SetOn(grip, VAR_radius, GValue(5));
    Set(self, VAR_til_samen, GValue(0));
    SetOn(grip, VAR_til_samen, GValue(0));
    Set(self, VAR_can_be_picked_up, GValue(0));
    Set(self, VAR_start_dir, GValue(50));
    return result;
}

VLS_FUNCTION(vls_Object_obj_karretje_Step_0)
{
    GameScript event("vls_Object_obj_karretje_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue grip = Get(self, VAR_ander), id = Id(self), one(1);
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self), Z(self), XOn(grip),
                                         YOn(grip), ZOn(grip));
    const GValue k = one - GameCode_Call(self, other, BFN_clamp, (d - Get(self, VAR_length)) / GValue(10), 0, 1);
    GameCode_CallScript(vls_Script_slow_capsule, self, other, id, 0.5, k);
    SetDepth(self, other, X(self), Y(self), Z(self));
    const GValue ease(0.2);
    Add(self, VAR_ground_z, (GValue(0) - Get(self, VAR_ground_z)) * ease);
    AddOn(grip, VAR_ground_z, (-On(grip, VAR_radius) - On(grip, VAR_ground_z)) * ease);
    const GValue s = GameCode_CallScript(vls_Script_getsign, self, other,
                                         Ldx(one, Get(self, VAR_angle) + On(Get(self, VAR_camera), VAR_rotation)));
    const GValue depth = GameCode_GetBuiltin(self, BVAR_depth);
    GameCode_SetBuiltinOn(Get(self, VAR_wiel, 0), BVAR_depth, depth + GValue(4) * s);
    GameCode_SetBuiltinOn(Get(self, VAR_wiel, 1), BVAR_depth, depth - GValue(4) * s);
    // The hitch; a go-kart that no longer exists (removed in the editor) pulls no more.
    const GValue kart = Get(self, VAR_attached_to);
    if (!IsNoone(kart) && ExistsReal(self, other, kart))
        GameCode_CallScript(vls_Script_spring, self, other, grip, kart, 0, 1);
    for (GameWith with(self, other, OBJ_obj_capsule); with.Next();)
        if (self != other) GameCode_CallScript(vls_Script_capsule_ball_collision, self, other, Id(self), Id(other));
    Set(self, VAR_angle, Dir(X(self), Y(self), XOn(grip), YOn(grip)));
    // The wheels keep the speed along the heading and a tenth of the speed across it.
    const GValue zero(0), angle = Get(self, VAR_angle);
    const GValue hspd = Get(self, VAR_hspd), vspd = Get(self, VAR_vspd);
    const GValue m = Dir(zero, zero, hspd, vspd) - angle;
    const GValue v = Dist(self, other, zero, zero, hspd, vspd);
    const GValue along = Ldx(v, m), side = Ldy(v, m) * GValue(0.1);
    Set(self, VAR_hspd, Ldx(along, angle) + Ldx(side, angle - GValue(90)));
    Set(self, VAR_vspd, Ldy(along, angle) + Ldy(side, angle - GValue(90)));
    return result;
}

VLS_FUNCTION(vls_Object_obj_karretje_Step_2)
{
    GameScript event("vls_Object_obj_karretje_Step_2", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_collide_boundary, self, other);
    GameCode_CallScript(vls_Script_collide_hek, self, other, GValue(OBJ_obj_hek), GValue(1));
    for (GameWith with(self, other, OBJ_obj_cylinder); with.Next();)
        GameCode_CallScript(vls_Script_cylinder_ball_collision, self, other, Id(self), Id(other));
    for (GameWith with(self, other, Get(self, VAR_ander).Int32()); with.Next();)
        GameCode_CallScript(vls_Script_collide_boundary, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_karretje_Draw_0)
{
    GameScript event("vls_Object_obj_karretje_Draw_0", result);
    const GValue grip = Get(self, VAR_ander), one(1), zero(0);
    const GValue x = X(self), y = Y(self), z = Z(self);
    const GValue gx = XOn(grip), gy = YOn(grip), gz = ZOn(grip);
    const GValue pitch = Dir(zero, z, Dist(self, other, x, y, gx, gy), gz);
    const GValue cp = Ldx(one, pitch);
    const GValue angle = Get(self, VAR_angle);
    const GValue sx = Ldx(one, angle + GValue(90)), sy = Ldy(one, angle + GValue(90));
    const GValue r = Get(self, VAR_draw_radius), backR = Get(self, VAR_back_r);
    const GValue fx = Ldx(cp, angle) * r, fy = Ldy(cp, angle) * r, fz = Ldy(one, pitch) * r;
    const GValue lx = x + sx * backR, ly = y + sy * backR, rx = x - sx * backR, ry = y - sy * backR;
    auto box = [&](double offset) {
        const GValue h = z + GValue(offset);
        GameCode_CallScript(vls_Script_quad, self, other, lx + fx, ly + fy, h + fz, lx - fx, ly - fy, h - fz, rx + fx,
                            ry + fy, h + fz, rx - fx, ry - fy, h - fz);
    };
    SetColour(self, other, Hex(self, other, 0x9A3B3F));
    box(-2);
    SetColour(self, other, Hex(self, other, 0xFFDECC));
    GameCode_CallScript(vls_Script_line, self, other, x, y, z, gx, gy, gz, 5, 1);
    SetColour(self, other, Hex(self, other, 0xE56947));
    box(2);
    const GValue six(6), wheelZ = GameCode_Call(self, other, BFN_max, Get(self, VAR_wiel_radius), z);
    Set(self, VAR_wiel_x, 0, lx + six * sx);
    Set(self, VAR_wiel_y, 0, ly + six * sy);
    Set(self, VAR_wiel_z, 0, wheelZ);
    Set(self, VAR_wiel_x, 1, rx - six * sx);
    Set(self, VAR_wiel_y, 1, ry - six * sy);
    Set(self, VAR_wiel_z, 1, wheelZ);
    return result;
}
