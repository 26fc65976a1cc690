// The ladder (obj_ladder), a capsule carried by one end. Create gives it its
// size, sounds and flags; Step its pick-up flag (only while the player stands
// on the ground), mass and prompt; End Step its climbing frame, the search for
// a support while the player lifts the end it holds, the placing against that
// support when the last hand lets go (a strong spring pulls the held end onto
// the support, a weak one the foot to the ground), and the end of placing when
// a hand takes it again or the support goes or moves.
//
// A release with both ends over one ground point has no foot direction: the
// ladder then just drops, as without a support.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_nearest_ladderable);
VLS_FUNCTION(vls_Script_point_line_distance_3d);
VLS_FUNCTION(vls_Script_spring_to_point);

using namespace game;

namespace {
// A value on the ladder and on its other end.
void SetBoth(CInstance* self, GameVariable v, const GValue& value)
{
    Set(self, v, value);
    SetOn(Get(self, VAR_ander), v, value);
}

// The frame the climbing logic reads: forward along the ladder, side level across it.
void Frame(CInstance* self, CInstance* other, const GValue& ander)
{
    const GValue d = Dist(self, other, X(self), Y(self), XOn(ander), YOn(ander));
    Set(self, VAR_dir_z, Dir(GValue(0), Get(self, VAR_z), d, ZOn(ander)));
    const GValue dirZ = Get(self, VAR_dir_z), dir = Get(self, VAR_dir), one(1);
    const GValue level = Ldx(one, dirZ + GValue(90));
    Set(self, VAR_xf, Ldx(level, dir));
    Set(self, VAR_yf, Ldy(level, dir));
    Set(self, VAR_zf, Ldy(one, dirZ - GValue(90)));
    Set(self, VAR_xs, Ldx(one, dir + GValue(90)));
    Set(self, VAR_ys, Ldy(one, dir + GValue(90)));
    Set(self, VAR_zs, GValue(0));
}

// The support for the held end and the point on it where the top would go.
void SearchSupport(CInstance* self, CInstance* other, const GValue& held)
{
    const GValue hx = XOn(held), hy = YOn(held), hz = ZOn(held);
    if (GameCode_Greater(hz, GValue(30)))
        Set(self, VAR_nearest_lad, GameCode_CallScript(vls_Script_nearest_ladderable, self, other, hx, hy, hz, 500, 1));
    else
        Set(self, VAR_nearest_lad, Noone());
    const GValue top = Get(self, VAR_length) * GValue(0.95);
    GValue lad = Get(self, VAR_nearest_lad);
    if (!IsNoone(lad) && True(On(lad, VAR_is_capsule))) {
        const GValue far = On(lad, VAR_ander);
        const GValue dist = GameCode_CallScript(vls_Script_point_line_distance_3d, self, other, hx, hy, hz, XOn(lad),
                                                YOn(lad), ZOn(lad), XOn(far), YOn(far), ZOn(far), 1);
        if (GameCode_Less(dist, GValue(40))) {
            Set(self, VAR_spring_target_x, Get(self, VAR_res_proj_x));
            Set(self, VAR_spring_target_y, Get(self, VAR_res_proj_y));
            const GValue a = Dir(Get(self, VAR_spring_target_x), Get(self, VAR_spring_target_y), X(self), Y(self));
            const GValue reach = On(lad, VAR_radius) + Get(self, VAR_radius);
            Add(self, VAR_spring_target_x, Ldx(reach, a));
            Add(self, VAR_spring_target_y, Ldy(reach, a));
            Set(self, VAR_spring_target_z, Get(self, VAR_res_proj_z));
            Set(self, VAR_spring_target_z,
                GameCode_Call(self, other, BFN_min, top, Get(self, VAR_spring_target_z)));
            if (GameCode_Less(Get(self, VAR_spring_target_z), GValue(30))) Set(self, VAR_nearest_lad, Noone());
            Set(self, VAR_target_t, Get(self, VAR_res_proj_dot) / Get(self, VAR_res_line_length));
        } else {
            Set(self, VAR_nearest_lad, Noone());
        }
    }
    lad = Get(self, VAR_nearest_lad);
    if (!IsNoone(lad) && !True(On(lad, VAR_is_capsule))) {
        if (GameCode_Less(Dist(self, other, hx, hy, XOn(lad), YOn(lad)), GValue(40))) {
            const GValue a = Dir(XOn(lad), YOn(lad), X(self), Y(self));
            const GValue reach = On(lad, VAR_radius) + Get(self, VAR_radius);
            Set(self, VAR_spring_target_x, XOn(lad) + Ldx(reach, a));
            Set(self, VAR_spring_target_y, YOn(lad) + Ldy(reach, a));
            Set(self, VAR_spring_target_z, GameCode_Call(self, other, BFN_min, top, hz));
        } else {
            Set(self, VAR_nearest_lad, Noone());
        }
    }
}

// The last hand let go while a support was found: the held end springs onto
// it and the foot towards the ground on its own side.
void StartPlacing(CInstance* self, CInstance* other, const GValue& id, const GValue& ander)
{
    const GValue target = Get(self, VAR_nearest_lad), held = Get(self, VAR_held);
    const GValue foot = GameCode_Equal(held, id) ? ander : id;
    GValue ox = XOn(foot) - XOn(held), oy = YOn(foot) - YOn(held);
    const GValue od = Dist(self, other, GValue(0), GValue(0), ox, oy);
    if (GameCode_Equal(od, GValue(0))) return;
    GameCode_CallScript(vls_Script_sound_world, self, other, Get(self, VAR_spring_target_x),
                        Get(self, VAR_spring_target_y), Get(self, VAR_spring_target_z),
                        GameCode_Call(self, other, BFN_choose, int(SND_snd_ladderPlace0), int(SND_snd_ladderPlace1),
                                      int(SND_snd_ladderPlace2)),
                        GameCode_Call(self, other, BFN_random_range, 0.9, 1.1), 0.2);
    Set(self, VAR_springing_target, target);
    Set(self, VAR_springing_moveable, held);
    Set(self, VAR_other_moveable, foot);
    ox = ox / od;
    oy = oy / od;
    const GValue length = Get(self, VAR_length), top = Get(self, VAR_spring_target_z);
    const GValue h = GameCode_CallScript(vls_Script_sqrt_, self, other, length * length - top * top);
    Set(self, VAR_other_target_x, XOn(target) + ox * h);
    Set(self, VAR_other_target_y, YOn(target) + oy * h);
    Set(self, VAR_other_target_z, GValue(0));
}

// Both springs act and both ends slow down; a hand, a gone or moving support,
// or a shaking tree ends placing.
void KeepPlacing(CInstance* self, CInstance* other, const GValue& ander, const GValue& total)
{
    GameCode_CallScript(vls_Script_spring_to_point, self, other, Get(self, VAR_springing_moveable),
                        Get(self, VAR_spring_target_x), Get(self, VAR_spring_target_y),
                        Get(self, VAR_spring_target_z), 0, 0.7);
    GameCode_CallScript(vls_Script_spring_to_point, self, other, Get(self, VAR_other_moveable),
                        Get(self, VAR_other_target_x), Get(self, VAR_other_target_y), Get(self, VAR_other_target_z),
                        0, 0.05);
    const GValue half(0.5);
    for (GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) {
        Set(self, speed, Get(self, speed) * half);
        ScaleOn(ander, speed, half);
    }
    const GValue target = Get(self, VAR_springing_target), zero(0);
    const bool gone = !ExistsReal(self, other, target);
    bool shaking = false;
    if (!gone && GameCode_Equal(GameCode_GetBuiltinOn(target, BVAR_object_index), GValue(OBJ_obj_tree))) {
        const GValue crown = On(target, VAR_top);
        shaking = GameCode_Greater(Dist(self, other, zero, zero, On(crown, VAR_hspd), On(crown, VAR_vspd)), GValue(1));
    }
    if (GameCode_Greater(total, zero) || gone ||
        GameCode_Greater(Dist(self, other, zero, zero, On(target, VAR_hspd), On(target, VAR_vspd)), GValue(2.5)) ||
        shaking) {
        Set(self, VAR_springing_moveable, Noone());
        Set(self, VAR_springing_target, Noone());
        Set(self, VAR_other_moveable, Noone());
    }
}
} // namespace

VLS_FUNCTION(vls_Object_obj_ladder_Create_0)
{
    GameScript event("vls_Object_obj_ladder_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    SetBoth(self, VAR_giveable, GValue(0));
    Set(self, VAR_length, GValue(60));
    SetBoth(self, VAR_radius, GValue(15));
    Set(self, VAR_width, GValue(30));
    SetBoth(self, VAR_hold_radius, Get(self, VAR_width) / GValue(2));
    Set(self, VAR_dir, GValue(0));
    SetBoth(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_capsule_collide_cylinders, GValue(1));
    SetBoth(self, VAR_collide_only_with_statics, GValue(0));
    SetBoth(self, VAR_name, GValue("ladder"));
    Set(self, VAR_use_text, GValue("oomf"));
    SetOn(Get(self, VAR_ander), VAR_use_text, GValue("ooemf"));
    for (GameVariable v : {VAR_held, VAR_springing_moveable, VAR_other_moveable, VAR_springing_target})
        Set(self, v, Noone());
    Set(self, VAR_last_total_pick_up_count, GValue(0));
    for (GameVariable v : {VAR_other_target_x, VAR_other_target_y, VAR_other_target_z}) Set(self, v, GValue(0));
    Set(self, VAR_nearest_lad, Noone());
    Set(self, VAR_random_int, GameCode_Call(self, other, BFN_random, 360));
    SetBoth(self, VAR_drop_sound, GValue(int(SND_snd_objectLand_wood0)));
    SetBoth(self, VAR_drop_sound_vol_factor, GValue(0.2));
    SetBoth(self, VAR_pick_up_sound, GValue(int(SND_snd_grab_wood0)));
    SetBoth(self, VAR_craftable, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_ladder_Step_0)
{
    GameScript event("vls_Object_obj_ladder_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue player(OBJ_man);
    SetBoth(self, VAR_can_be_picked_up, On(player, VAR_on_ground));
    SetBoth(self, VAR_mass, Get(self, VAR_length) / GValue(4));
    if (True(On(player, VAR_hold_up))) {
        SetBoth(self, VAR_use_text, GValue(""));
    } else {
        const GValue button = On(Get(self, VAR_camera), VAR_use_button, 0);
        SetBoth(self, VAR_use_text, button.IsString() ? button + GValue(" to lift") : GValue(" to lift"));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_ladder_Step_2)
{
    GameScript event("vls_Object_obj_ladder_Step_2", result);
    const GValue ander = Get(self, VAR_ander), id = Id(self);
    if (!Exists(self, other, ander)) return result;
    Frame(self, other, ander);
    const GValue total = Get(self, VAR_pick_up_count) + On(ander, VAR_pick_up_count);
    if (IsNoone(Get(self, VAR_springing_moveable))) {
        const GValue carried = On(GValue(OBJ_man), VAR_item);
        if (GameCode_Equal(carried, id))
            Set(self, VAR_held, id);
        else if (GameCode_Equal(carried, ander))
            Set(self, VAR_held, ander);
        const GValue held = Get(self, VAR_held);
        if (!IsNoone(held)) SearchSupport(self, other, held);
        if (GameCode_Equal(total, GValue(0)) && GameCode_Greater(Get(self, VAR_last_total_pick_up_count), GValue(0)) &&
            ExistsReal(self, other, Get(self, VAR_nearest_lad)))
            StartPlacing(self, other, id, ander);
    } else {
        KeepPlacing(self, other, ander, total);
    }
    SetBoth(self, VAR_til_samen, GValue(GameCode_Greater(Get(self, VAR_length), GValue(80)) ? 1 : 0));
    Set(self, VAR_last_total_pick_up_count, total);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue placing = Get(self, VAR_springing_moveable);
    if (IsNoone(placing)) {
        if (ExistsReal(self, other, ander)) {
            const GValue half(0.5);
            SetDepth(self, other, Lerp(X(self), XOn(ander), half), Lerp(Y(self), YOn(ander), half),
                     Lerp(Get(self, VAR_z), ZOn(ander), half));
        }
    } else {
        const GValue foot = Get(self, VAR_other_moveable);
        SetDepth(self, other, XOn(foot), YOn(foot), ZOn(foot));
    }
    return result;
}
