// The shovel (obj_schep): a two-ended tool whose use motion runs through key
// poses while the holder keeps its use button down, turns the player with it,
// and digs once a cycle at the blade end: a hole with a grass patch where no
// hole lies within 30, or the beams standing in the near hole dug out. A hole
// within 32.5 of the aim point in front of the player blocks the use. The
// watering can and the brush run this Create and Step first and this End Step
// as their own.
#include <cmath>

#include "game/Game_Tools.h"

using namespace GameTools;

VLS_FUNCTION(vls_Object_obj_schep_Create_0)
{
    GameScript event("vls_Object_obj_schep_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    const GValue ander = Get(self, VAR_ander);
    set(VAR_do_collision, 0);
    set(VAR_radius, 4);
    set(VAR_length, 60);
    set(VAR_mass, 2);
    SetOn(ander, VAR_mass, 2);
    SetOn(ander, VAR_is_item, 0);
    SetUseMotion(self,
                 {{0.2, 0.7}, 4, {0, 40, 80, -40}, {0, -40, -20, -20}, {0, 20, -30, 30}, {0, -40, -25, 30}, true});
    set(VAR_maak_gat, 1);
    set(VAR_name, "shovel");
    set(VAR_midden_pak, 1);
    set(VAR_pak_priority, 10);
    SetOn(ander, VAR_pak_priority, 10);
    set(VAR_drop_sound, Noone());
    SetOn(ander, VAR_drop_sound, int(SND_snd_objectLand_shovel0));
    set(VAR_standable, 0);
    set(VAR_use_text, "fouut");
    set(VAR_gat_target_x, X(self));
    set(VAR_gat_target_y, Y(self));
    return result;
}

namespace {
// The dig at the blade end: a new hole with a grass patch thrown up, or, with
// a hole within 30, every beam standing in that hole dug out.
void Dig(CInstance* self, CInstance* other)
{
    const GValue blade = Get(self, VAR_ander);
    const GValue bx = XOn(blade), by = YOn(blade);
    const GValue hole = GameCode_Call(self, other, BFN_instance_nearest, bx, by, int(OBJ_obj_gat));
    if (!IsNoone(hole) && GameCode_Less(Dist(self, other, bx, by, XOn(hole), YOn(hole)), GValue(30))) {
        for (GameWith with(self, other, OBJ_obj_balk); with.Next();)
            if (GameCode_Equal(Get(self, VAR_my_gat), hole))
                GameCode_CallScript(vls_Script_balk_uitgraven, self, other, Id(self));
        return;
    }
    const GValue sound =
        GameCode_Call(self, other, BFN_choose, int(SND_snd_shovel_dig0), int(SND_snd_shovel_dig1));
    GameCode_CallScript(vls_Script_sound_world, self, other, bx, by, 0, sound,
                        GameCode_Call(self, other, BFN_random_range, 0.9, 1), 0.08);
    const GValue made = GameCode_Call(self, other, BFN_instance_create, bx, by, int(OBJ_obj_gat));
    SetOn(made, VAR_z, 0);
    const GValue patch = GameCode_Call(self, other, BFN_instance_create, bx, by, int(OBJ_obj_graspatch));
    for (GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) AddOn(patch, speed, On(blade, speed) * GValue(0.6));
}

// lerp(a[f], a[c], t) of a key-pose array.
GValue Pose(CInstance* self, CInstance* other, GameVariable poses, int32_t f, int32_t c, const GValue& t)
{
    return Lerp(Get(self, poses, f), Get(self, poses, c), t);
}

// Advances the use motion by one step; digs when it passes the dig moment.
void Advance(CInstance* self, CInstance* other)
{
    const GValue man(OBJ_man);
    if (!True(Get(self, VAR_do_animation_prev)) && Exists(self, other, man))
        Set(self, VAR_anim_man_start_angle, On(man, VAR_angle));
    Add(self, VAR_animation_t, GValue(0.045));
    const GValue steps = Get(self, VAR_animation_steps);
    if (!GameCode_Less(Get(self, VAR_animation_t), steps)) {
        if (True(Get(self, VAR_loop_anim)))
            Set(self, VAR_animation_t, Get(self, VAR_animation_t) - steps);
        else
            Set(self, VAR_animation_t, steps);
    }
    const GValue t = Get(self, VAR_animation_t) - GValue(0.5);
    const GValue now = GameCode_Call(self, other, BFN_floor, t);
    const GValue before = GameCode_Call(self, other, BFN_floor, t - GValue(0.06));
    if (GameCode_Equal(now, GValue(2)) && GameCode_Less(before, GValue(2)) && GameCode_FlagOn(Get(self, VAR_maak_gat)))
        Dig(self, other);
}

// The pose between the key poses around `animation_t`; the upper key pose
// wraps to pose 0 when it equals `animation_steps`. The player turns by nine
// tenths of the way to the pose's facing.
void ApplyPose(CInstance* self, CInstance* other)
{
    const GValue at = Get(self, VAR_animation_t);
    int32_t f = GameCode_Call(self, other, BFN_floor, at).Int32();
    if (f < 0) f = 0;
    int32_t c = GameCode_Call(self, other, BFN_ceil, at).Int32();
    if (GameCode_Equal(GValue(c), Get(self, VAR_animation_steps))) c = 0;
    const GValue t(std::fmod(at.Real(), 1.0));
    Set(self, VAR_hold_angle, Pose(self, other, VAR_anim_angle, f, c, t));
    Set(self, VAR_hold_side_angle, Pose(self, other, VAR_anim_side_angle, f, c, t));
    Set(self, VAR_hold_z_angle, Pose(self, other, VAR_anim_z_angle, f, c, t));
    const GValue man(OBJ_man);
    if (!Exists(self, other, man)) return;
    const GValue angle = On(man, VAR_angle);
    const GValue facing = Get(self, VAR_anim_man_start_angle) + Pose(self, other, VAR_anim_man_angle, f, c, t);
    SetOn(man, VAR_angle, angle + LerpAngle(self, other, angle, facing, 0.9));
}
} // namespace

VLS_FUNCTION(vls_Object_obj_schep_Step_0)
{
    GameScript event("vls_Object_obj_schep_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue man(OBJ_man);
    // The aim point follows the player while it holds the tool at rest.
    if (GameCode_Greater(get(VAR_pick_up_count), GValue(0)) && GameCode_Equal(ItemOf(self, other, OBJ_man), Id(self)) &&
        !True(get(VAR_do_animation))) {
        Set(self, VAR_gat_target_x,
            XOn(man) + On(man, VAR_for_x) * GValue(33) + On(man, VAR_side_x) * GValue(-5));
        Set(self, VAR_gat_target_y,
            YOn(man) + On(man, VAR_for_y) * GValue(33) + On(man, VAR_side_y) * GValue(-5));
    }
    Set(self, VAR_use_text, UsePrompt(self, " to dig"));
    const GValue tx = get(VAR_gat_target_x), ty = get(VAR_gat_target_y);
    const GValue hole = GameCode_Call(self, other, BFN_instance_nearest, tx, ty, int(OBJ_obj_gat));
    if (!IsNoone(hole) && GameCode_Less(Dist(self, other, tx, ty, XOn(hole), YOn(hole)), GValue(32.5))) {
        Set(self, VAR_use_text, "");
        Set(self, VAR_do_animation, 0);
    }
    if (True(get(VAR_do_animation)))
        Advance(self, other);
    else
        Set(self, VAR_animation_t, 0);
    Set(self, VAR_do_animation_prev, get(VAR_do_animation));
    if (True(get(VAR_do_animation))) {
        ApplyPose(self, other);
    } else {
        Set(self, VAR_hold_angle, 0);
        Set(self, VAR_hold_side_angle, 0);
        Set(self, VAR_hold_z_angle, -20);
    }
    return result;
}

// Both ends kept inside the world's edges at twice their radius.
VLS_FUNCTION(vls_Object_obj_schep_Step_2)
{
    GameScript event("vls_Object_obj_schep_Step_2", result);
    GameCode_Call(self, other, BFN_event_inherited);
    CollideBoundaryDoubled(self, other);
    for (GameWith with(self, other, Get(self, VAR_ander).Int32()); with.Next();) CollideBoundaryDoubled(self, other);
    return result;
}

// A brown handle with its shadow and the blade sprite at the blade end,
// turned along the handle on the screen.
VLS_FUNCTION(vls_Object_obj_schep_Draw_0)
{
    GameScript event("vls_Object_obj_schep_Draw_0", result);
    const GValue blade = Get(self, VAR_ander);
    const GValue x = X(self), y = Y(self), z = Z(self), bx = XOn(blade), by = YOn(blade), bz = ZOn(blade);
    SetColour(self, other, Hex(self, other, 0x996846));
    GameCode_CallScript(vls_Script_line, self, other, x, y, z, bx, by, bz, 5, 1);
    SetColour(self, other, 0xFFFFFF);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, x, y, z);
    const GValue sx = Get(self, VAR_res_screen_x), sy = Get(self, VAR_res_screen_y);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, bx, by, bz);
    const GValue dir = Dir(sx, sy, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y));
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_schep), 0, bx, by, bz, 0.75, 0.75, dir);
    return result;
}
