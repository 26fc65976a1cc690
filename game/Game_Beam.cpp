// The beam (obj_balk), also a felled tree's trunk and the parent of the
// roofing sheet and the plank: its Create and Step events, and setting a beam
// into a hole in the ground and digging it out again (plaats_balk_in_gat,
// balk_uitgraven). The Step changes speeds and flags, never positions.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_set_axes);
VLS_FUNCTION(vls_Script_spring_to_point);
VLS_FUNCTION(vls_Script_plaats_balk_in_gat);

using namespace game;

namespace {
// The per-branch arrays of a trunk (empty on a plain beam: element 0 is 0).
constexpr GameVariable kBranchArrays[] = {VAR_tak_t,     VAR_tak_length,     VAR_tak_xoff,
                                          VAR_tak_yoff,  VAR_tak_zoff,       VAR_tak_blad_angle,
                                          VAR_tak_radius, VAR_tak_wobblerot, VAR_tak_wobble};

// The ends of a beam: the lower one has the smaller z; at equal heights the leader.
struct Ends {
    GValue lower, upper;
};
Ends EndsOf(const GValue& beam)
{
    const GValue ander = On(beam, VAR_ander);
    if (GameCode_Less(On(ander, VAR_z), On(beam, VAR_z))) return {ander, beam};
    return {beam, ander};
}

// The lift prompt: the camera's first use button followed by " to lift", none
// while the player holds something up.
GValue LiftPrompt(CInstance* self)
{
    const GValue holdUp = On(GValue(OBJ_man), VAR_hold_up);
    if (GameCode_IsPlainKind(holdUp.value.kind) && True(holdUp)) return GValue("");
    const GValue button = On(Get(self, VAR_camera), VAR_use_button, 0);
    return (button.IsString() ? button : GValue("")) + GValue(" to lift");
}
} // namespace

VLS_FUNCTION(vls_Object_obj_balk_Create_0)
{
    GameScript event("vls_Object_obj_balk_Create_0", result);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    auto hex = [&](int rgb) { return Hex(self, other, GValue(rgb)); };
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_set_axes, self, other, GValue(0));
    const GValue ander = Get(self, VAR_ander);
    set(VAR_collide_only_with_statics, 0);
    set(VAR_color, hex(0x996846));
    set(VAR_leaf_color, hex(0xFFFFFF));
    set(VAR_capsule_collide_cylinders, 1);
    set(VAR_my_stump, Noone());
    set(VAR_my_gat, Noone());
    set(VAR_gat_lerp, 0);
    set(VAR_played_sound, 0);
    set(VAR_length, 240);
    set(VAR_radius, 9);
    set(VAR_hold_dist, Get(self, VAR_radius) * GValue(1.5));
    set(VAR_tree_color, hex(0x996846));
    set(VAR_tree_color_dark, hex(0x705142));
    set(VAR_name, "beam");
    SetOn(ander, VAR_name, GValue("beam"));
    set(VAR_touwen, 0);
    Set(self, VAR_touw_t, 0, GValue(0));
    Set(self, VAR_touw_connection_count, 0, GValue(0));
    Set(self, VAR_touw_connections, GameIndex(0, 0), Noone());
    Set(self, VAR_touw_connections_t, GameIndex(0, 0), GValue(0));
    set(VAR_golfplaat_points, 2);
    Set(self, VAR_golfplaat_t, 0, GValue(0.33));
    Set(self, VAR_golfplaat_t, 1, GValue(0.66));
    Set(self, VAR_golfplaat_point_occupied, 0, Noone());
    Set(self, VAR_golfplaat_point_occupied, 1, Noone());
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(1));
    set(VAR_mass, Get(self, VAR_length) / GValue(5));
    SetOn(ander, VAR_mass, Get(self, VAR_mass));
    set(VAR_screen_dr, 0);
    set(VAR_takken_count_real, 0);
    set(VAR_takken_count, 0);
    Set(self, VAR_tak, 0, Noone());
    for (GameVariable array : kBranchArrays)
        Set(self, array, 0, GValue(0));
    for (const GValue& end : {Id(self), ander}) {
        SetOn(end, VAR_drop_sound, GValue(SND_snd_objectLand_wood0));
        SetOn(end, VAR_drop_sound_vol_factor, GValue(0.2));
        SetOn(end, VAR_pick_up_sound, GValue(SND_snd_grab_wood0));
        SetOn(end, VAR_ladderable, GValue(1));
    }
    set(VAR_use_text, "oepsie");
    SetOn(ander, VAR_use_text, GValue("oepsss"));
    set(VAR_andere_sound, GameCode_Call(self, other, BFN_choose, int(SND_snd_treeLeafFall0), int(SND_snd_treeLeafFall1)));
    return result;
}

VLS_FUNCTION(vls_Object_obj_balk_Step_0)
{
    GameScript event("vls_Object_obj_balk_Step_0", result);
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue me = Id(self), ander = get(VAR_ander);
    // A trunk keeps its far end out of the items until its last branch is gone.
    const GValue bare(GameCode_Equal(get(VAR_takken_count_real), GValue(0)) ? 1 : 0);
    SetOn(ander, VAR_is_item, bare);
    Set(self, VAR_giveable, bare);
    SetOn(ander, VAR_giveable, bare);
    Set(self, VAR_til_samen, On(ander, VAR_is_item));
    SetOn(ander, VAR_til_samen, get(VAR_til_samen));
    Set(self, VAR_use_text, LiftPrompt(self));
    SetOn(ander, VAR_use_text, get(VAR_use_text));
    Ends ends = EndsOf(me);
    const GValue length = get(VAR_length), radius = get(VAR_radius);
    // A stump or hole destroyed meanwhile lets go of the beam. One that the
    // culling has only put away is still there (its variables are read as a
    // live one's): the culling brings instances back a slice a step, so a post
    // may come back a step before its hole and must not fall out of it.
    for (GameVariable link : {VAR_my_stump, VAR_my_gat})
        if (!IsNoone(get(link)) && !ExistsReal(self, other, get(link))) Set(self, link, Noone());
    const GValue stump = get(VAR_my_stump);
    if (!IsNoone(stump)) {
        const GValue& lower = ends.lower;
        AddOn(lower, VAR_hspd, (XOn(stump) - XOn(lower)) * GValue(0.5));
        AddOn(lower, VAR_vspd, (YOn(stump) - YOn(lower)) * GValue(0.5));
        AddOn(lower, VAR_zspd, (On(stump, VAR_height) + radius - On(lower, VAR_z)) * GValue(0.5));
        for (GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd})
            ScaleOn(lower, speed, GValue(0.8));
        const GValue rise = GameCode_Call(self, other, BFN_abs, On(ends.upper, VAR_z) - On(lower, VAR_z));
        if (GameCode_Less(rise, length * GValue(0.7))) Set(self, VAR_my_stump, Noone());
    }
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_set_axes, self, other, GValue(-90));
    const GValue lx = XOn(ends.lower), ly = YOn(ends.lower), lz = On(ends.lower, VAR_z);
    const GValue rise = On(ends.upper, VAR_z) - lz;
    Set(self, VAR_standable,
        GValue(GameCode_Less(GameCode_Call(self, other, BFN_abs, rise), length * GValue(0.8)) ? 1 : 0));
    // Set into a free hole within 35 pixels while held nearly upright.
    const GValue nearest = GameCode_Call(self, other, BFN_instance_nearest, lx, ly, int(OBJ_obj_gat));
    if (!IsNoone(nearest) && !True(On(nearest, VAR_occupied)) &&
        GameCode_Less(Dist(self, other, lx, ly, XOn(nearest), YOn(nearest)), GValue(35)) &&
        GameCode_Greater(rise, length * GValue(0.8)) &&
        GameCode_Greater(On(ends.upper, VAR_pick_up_count) + On(ends.lower, VAR_pick_up_count), GValue(0)))
        GameCode_CallScript(vls_Script_plaats_balk_in_gat, self, other, me, nearest);
    const GValue hole = get(VAR_my_gat);
    if (!IsNoone(hole)) {
        SetDepth(self, other, lx, ly, lz + GValue(30));
        SetOn(ends.lower, VAR_ground_z, GValue(-5) - radius);
        Set(self, VAR_gat_lerp, get(VAR_gat_lerp) + (GValue(1) - get(VAR_gat_lerp)) * GValue(0.05));
        const GValue settle = get(VAR_gat_lerp);
        GameCode_CallScript(vls_Script_spring_to_point, self, other, ends.upper, lx, ly, lz + length,
                            length * GValue(0.02), GValue(0.5) * settle, GValue(0));
        if (GameCode_Greater(settle, GValue(0.4)) && !True(get(VAR_played_sound))) {
            Set(self, VAR_played_sound, GValue(1));
            GameCode_CallScript(vls_Script_sound_world, self, other, lx, ly, lz, GValue(SND_snd_logInHole0),
                                GameCode_Call(self, other, BFN_random_range, 1, 1.2), GValue(0.08));
        }
        const GValue f = Lerp(GValue(0.6), GValue(0), settle), h = Lerp(GValue(0.9), GValue(0.8), settle);
        for (GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) {
            ScaleOn(ends.lower, speed, f);
            ScaleOn(ends.upper, speed, h);
        }
        GameCode_CallScript(vls_Script_spring_to_point, self, other, ends.lower, XOn(hole), YOn(hole),
                            On(hole, VAR_z) - GValue(5), GValue(0), settle);
    } else {
        for (const GValue& end : {ends.lower, ends.upper})
            AddOn(end, VAR_ground_z, (GValue(0) - On(end, VAR_ground_z)) * GValue(0.2));
    }
    const bool branches = GameCode_Greater(get(VAR_takken_count_real), GValue(0));
    SetOn(ander, VAR_drop_sound, branches ? get(VAR_andere_sound) : GValue(SND_snd_objectLand_wood0));
    SetOn(ander, VAR_drop_sound_vol_factor, GValue(branches ? 1 : 0.2));
    Set(self, VAR_mass, length / GValue(5));
    Set(self, VAR_mass, GameCode_Call(self, other, BFN_min, get(VAR_mass), 40));
    SetOn(ander, VAR_mass, get(VAR_mass));
    return result;
}

VLS_FUNCTION(vls_Script_plaats_balk_in_gat)
{
    GameScript script("vls_Script_plaats_balk_in_gat", result);
    const GValue beam = GameCode_Arg(args, 0), hole = GameCode_Arg(args, 1);
    SetOn(beam, VAR_my_gat, hole);
    SetOn(EndsOf(beam).lower, VAR_ground_z, -On(beam, VAR_radius));
    SetOn(beam, VAR_gat_lerp, GValue(0));
    SetOn(beam, VAR_played_sound, GValue(0));
    SetOn(hole, VAR_occupied_by, beam);
    SetOn(hole, VAR_occupied, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Script_balk_uitgraven)
{
    GameScript script("vls_Script_balk_uitgraven", result);
    const GValue beam = GameCode_Arg(args, 0);
    const GValue hole = On(beam, VAR_my_gat);
    if (IsNoone(hole)) return result;
    const GValue lower = EndsOf(beam).lower;
    SetOn(hole, VAR_occupied, GValue(0));
    SetOn(hole, VAR_occupied_by, Noone());
    GameCode_CallScript(vls_Script_sound_world, self, other, XOn(lower), YOn(lower), GValue(0),
                        GValue(SND_snd_logOutOfHole0), GameCode_Call(self, other, BFN_random_range, 0.9, 1.1),
                        GValue(0.2));
    SetOn(beam, VAR_my_gat, Noone());
    return result;
}
