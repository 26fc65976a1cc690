// The saw (obj_zaag): a two-ended blade that cuts into the nearest tree's
// trunk with every stroke along it, the cut kept on the tree (`omzaag_t`,
// `omzaag_dir`), with a looping sawing voice that follows the stroke. The
// world's saw starts pinned across its tree at `boom_height` and comes loose
// 120 steps after a character first takes hold of it.
#include "game/Game_Tools.h"

using namespace GameTools;

VLS_FUNCTION(vls_Object_obj_zaag_Create_0)
{
    GameScript event("vls_Object_obj_zaag_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    set(VAR_length, 120);
    SetBoth(self, VAR_radius, 14);
    SetBoth(self, VAR_use_type, "nothing");
    SetBoth(self, VAR_hold_z_angle, -15);
    SetBoth(self, VAR_name, "saw");
    SetBoth(self, VAR_mass, 12);
    set(VAR_zaag_targ, Noone());
    set(VAR_zaag_point, -4);
    SetBoth(self, VAR_ground_z, -Get(self, VAR_radius));
    set(VAR_collide_only_with_statics, 1);
    set(VAR_capsule_collide_cylinders, 1);
    set(VAR_zaag_geluid, GameCode_CallScript(vls_Script_sound, self, other, int(SND_sou_zagen), 1, 0, 1));
    set(VAR_zaag_vol, 0);
    set(VAR_zaag_pitch, 0);
    set(VAR_in_boom, 1);
    set(VAR_boom_dir, GameCode_Call(self, other, BFN_random, 360));
    set(VAR_boom_height, 180);
    set(VAR_held_once, 0);
    set(VAR_valt_uit_boom, 0);
    SetBoth(self, VAR_pak_priority, 10);
    set(VAR_zaag_targ, Noone());
    return result;
}

namespace {
// Pins the stuck saw across its tree T: the blade perpendicular to the cut
// direction a, centred on the trunk's surface at `boom_height`, this end 5
// above and the other 5 below (15 in the steps before it comes loose).
void Pin(CInstance* self, CInstance* other, const GValue& tree, const GValue& t, const GValue& a)
{
    const GValue me = Id(self), ander = Get(self, VAR_ander);
    GameCode_CallScript(vls_Script_slow_capsule, self, other, me, 0.9, 0);
    GameCode_CallScript(vls_Script_slow_capsule, self, other, me, 0.1, 0.3);
    const GValue f = Get(self, VAR_boom_height) / On(tree, VAR_height);
    const GValue top = On(tree, VAR_top);
    const GValue reach = On(tree, VAR_radius) + Get(self, VAR_radius);
    const GValue ax = Lerp(XOn(tree), XOn(top), f) + Ldx(reach, a);
    const GValue ay = Lerp(YOn(tree), YOn(top), f) + Ldy(reach, a);
    const GValue h = Get(self, VAR_boom_height);
    const bool lifted = GameCode_Equal(Get(self, VAR_held_once), GValue(1)) &&
                        GameCode_Less(GameCode_GetBuiltin(self, BVAR_alarm, 1), GValue(2));
    const GValue lift(lifted ? 10 : 0);
    const GValue length = Get(self, VAR_length), across = a + GValue(90);
    SetX(self, ax + Ldx(length * t, across));
    SetY(self, ay + Ldy(length * t, across));
    Set(self, VAR_z, h + GValue(5) + lift);
    const GValue rest = length * (GValue(1) - t);
    GameCode_SetBuiltinOn(ander, BVAR_x, ax - Ldx(rest, across));
    GameCode_SetBuiltinOn(ander, BVAR_y, ay - Ldy(rest, across));
    SetOn(ander, VAR_z, h - GValue(5) - lift);
    if (!True(Get(self, VAR_held_once)) &&
        (GameCode_Greater(Get(self, VAR_pick_up_count), GValue(0)) ||
         GameCode_Greater(On(ander, VAR_pick_up_count), GValue(0)))) {
        Set(self, VAR_held_once, 1);
        GameCode_SetBuiltin(self, BVAR_alarm, 1, GValue(120));
    }
}

// One step of work on the target tree: the cut from the stroke since the last
// step, the cut's direction, the blade's damping and its hold (pinned, or
// sprung into the cut), and the voice's level.
void Saw(CInstance* self, CInstance* other, const GValue& p0)
{
    const GValue tree = Get(self, VAR_zaag_targ), ander = Get(self, VAR_ander);
    const bool stuck = True(Get(self, VAR_in_boom));
    const GValue travel = GameCode_Call(self, other, BFN_abs, Get(self, VAR_zaag_point) - p0);
    const GValue s = stuck ? GValue(0) : travel * GValue(0.15);
    AddOn(tree, VAR_omzaag_t, s);
    GValue t(0.5);
    if (!stuck) {
        const GValue blade = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self), Z(self),
                                                 XOn(ander), YOn(ander), ZOn(ander));
        t = GameCode_Call(self, other, BFN_clamp, Get(self, VAR_zaag_point) / blade, 0.3, 0.7);
    }
    const GValue bx = Lerp(X(self), XOn(ander), t), by = Lerp(Y(self), YOn(ander), t);
    const GValue a = stuck ? Get(self, VAR_boom_dir) : Dir(XOn(tree), YOn(tree), bx, by);
    const GValue dir = On(tree, VAR_omzaag_dir);
    if (GameCode_Equal(dir, GValue(-1)))
        SetOn(tree, VAR_omzaag_dir, a);
    else
        SetOn(tree, VAR_omzaag_dir, dir + LerpAngle(self, other, dir, a, travel * GValue(0.05)));
    const GValue inTree(stuck ? 1 : 0);
    GameCode_CallScript(vls_Script_slow_capsule, self, other, Id(self), t, GValue(0.5) - GValue(0.5) * inTree);
    if (stuck) {
        Pin(self, other, tree, t, a);
    } else {
        const GValue reach = On(tree, VAR_radius) + Get(self, VAR_radius);
        GameCode_CallScript(vls_Script_spring_capsule_to_point, self, other, Id(self), t, XOn(tree) + Ldx(reach, a),
                            YOn(tree) + Ldy(reach, a), 40, 0, 0.2);
    }
    Add(self, VAR_zaag_vol, (s * GValue(0.12) - Get(self, VAR_zaag_vol)) * GValue(0.8));
    Add(self, VAR_zaag_pitch, (GValue(0.8) + s * GValue(0.4) - Get(self, VAR_zaag_pitch)) * GValue(0.5));
}
} // namespace

VLS_FUNCTION(vls_Object_obj_zaag_Step_0)
{
    GameScript event("vls_Object_obj_zaag_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue ander = get(VAR_ander);
    Set(self, VAR_standable, GValue(IsNoone(get(VAR_zaag_targ)) ? 0 : 1));
    GValue p0 = get(VAR_zaag_point);
    // The candidate: the tree nearest the middle of the blade, or the stuck saw's own tree.
    GValue c = GameCode_Call(self, other, BFN_instance_nearest, Lerp(X(self), XOn(ander), 0.5),
                             Lerp(Y(self), YOn(ander), 0.5), int(OBJ_obj_tree));
    if (True(get(VAR_in_boom))) c = get(VAR_zaag_targ);
    if (IsNoone(c) || True(get(VAR_valt_uit_boom))) {
        if (!IsNoone(get(VAR_zaag_targ)))
            GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), get(VAR_z),
                                int(SND_sou_zagen_start_end), 0.8, 0.08);
        Set(self, VAR_zaag_targ, Noone());
    } else if (ExistsReal(self, other, c)) {
        // A stuck saw's tree that is gone is not measured; the test below drops it.
        const GValue d = GameCode_CallScript(vls_Script_point_line_distance_3d, self, other, XOn(c), YOn(c), 40,
                                             X(self), Y(self), get(VAR_z), XOn(ander), YOn(ander), ZOn(ander), 1);
        Set(self, VAR_zaag_point, get(VAR_res_proj_dot));
        if (GameCode_Less(d, get(VAR_radius) + On(c, VAR_radius) + GValue(2))) {
            if (IsNoone(get(VAR_zaag_targ))) {
                p0 = get(VAR_zaag_point);
                GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), get(VAR_z),
                                    int(SND_sou_zagen_start_end), 1, 0.08);
            }
            Set(self, VAR_zaag_targ, c);
        } else if (!True(get(VAR_in_boom))) {
            Set(self, VAR_zaag_targ, Noone());
        }
    }
    if (!ExistsReal(self, other, get(VAR_zaag_targ))) {
        if (True(get(VAR_in_boom))) Set(self, VAR_in_boom, 0);
        Set(self, VAR_zaag_targ, Noone());
    }
    Set(self, VAR_grav, GValue(True(get(VAR_in_boom)) ? 0 : 0.25));
    if (IsNoone(get(VAR_zaag_targ))) {
        Set(self, VAR_zaag_vol, 0);
        Add(self, VAR_zaag_pitch, (GValue(0.8) - get(VAR_zaag_pitch)) * GValue(0.3));
    } else {
        Saw(self, other, p0);
    }
    GameCode_Call(self, other, BFN_audio_sound_gain, get(VAR_zaag_geluid), get(VAR_zaag_vol), 0);
    GameCode_Call(self, other, BFN_audio_sound_pitch, get(VAR_zaag_geluid), get(VAR_zaag_pitch));
    if (GameCode_Less(get(VAR_z), GValue(50))) Set(self, VAR_valt_uit_boom, 0);
    return result;
}

// The saw comes loose: it falls out of its tree, and the player lets go of what it holds.
VLS_FUNCTION(vls_Object_obj_zaag_Alarm_1)
{
    GameScript event("vls_Object_obj_zaag_Alarm_1", result);
    Set(self, VAR_in_boom, 0);
    Set(self, VAR_zaag_targ, Noone());
    Set(self, VAR_valt_uit_boom, 1);
    for (GameWith with(self, other, OBJ_man); with.Next();) {
        GameCode_CallScript(vls_Script_man_let_go, self, other);
        Set(self, VAR_forced_let_go, 1);
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_zaag_Step_2)
{
    GameScript event("vls_Object_obj_zaag_Step_2", result);
    GameCode_Call(self, other, BFN_event_inherited);
    CollideBoundaryDoubled(self, other);
    for (GameWith with(self, other, Get(self, VAR_ander).Int32()); with.Next();) CollideBoundaryDoubled(self, other);
    return result;
}

// The blade picture stretched between the two ends, 28 wide, and a brown
// handle bar across each end.
VLS_FUNCTION(vls_Object_obj_zaag_Draw_0)
{
    GameScript event("vls_Object_obj_zaag_Draw_0", result);
    const GValue ander = Get(self, VAR_ander);
    const GValue x = X(self), y = Y(self), z = Z(self), ax = XOn(ander), ay = YOn(ander), az = ZOn(ander);
    Set(self, VAR_dir, Dir(x, y, ax, ay));
    const GValue across = Get(self, VAR_dir) + GValue(90);
    GValue ox = Ldx(Get(self, VAR_radius), across);
    GValue oy = Ldy(Get(self, VAR_radius), across);
    SetColour(self, other, 0xFFFFFF);
    GameCode_CallScript(vls_Script_sprite_perspective, self, other, int(SPR_spr_zaag), 0, x - ox, y - oy, z, ax - ox,
                        ay - oy, az, ax + ox, ay + oy, az, x + ox, y + oy, z);
    ox = Ldx(Get(self, VAR_radius) * GValue(1.3), across);
    oy = Ldy(Get(self, VAR_radius) * GValue(1.3), across);
    SetColour(self, other, Hex(self, other, 0x996846));
    GameCode_CallScript(vls_Script_line_rounded, self, other, x + ox, y + oy, z, x - ox, y - oy, z, 5);
    GameCode_CallScript(vls_Script_line_rounded, self, other, ax + ox, ay + oy, az, ax - ox, ay - oy, az, 5);
    return result;
}
