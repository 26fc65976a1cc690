// The stick (obj_stok): Create makes a free stick lying flat with a random
// direction; its Alarm 0 (four steps after creation, one for a spawner's
// stick, never for a branch or a dug-out post's stick) turns a stick lying
// within 30 of a fence option into a fence section; its Step keeps the name
// and landing sound of its state ("free" or the branch state "tak"). The stick
// spawner (obj_stok_spawner) makes one stick whose check runs after one step.
//
// The stick's Draw keeps a free stick an item (turned by its spin, drawn as a
// level bar along `angle` with its shadow) and moves a branch with its felled
// trunk: it draws the branch and its leaf clump from the trunk's per-branch
// data, gives the stick its target on the trunk and springs it there, or,
// when a character drags it more than 28 from the target, breaks it off. A
// branch whose trunk is gone breaks off without counting on the trunk.
#include <cstring>

#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_maak_hekje);
VLS_FUNCTION(vls_Script_man_let_go);
VLS_FUNCTION(vls_Script_sprite);

using namespace game;

namespace {
bool IsBranch(CInstance* self)
{
    const GValue state = Get(self, VAR_state);
    return state.IsString() && std::strcmp(state.Text(), "tak") == 0;
}

// The branch drawn from its trunk (run as the trunk, the stick as other): the
// branch line and the leaf clump, the stick's target, direction, swing and size.
void DrawBranch(CInstance* trunk, CInstance* stick, int32_t i)
{
    CInstance* self = trunk;
    CInstance* other = stick;
    const GValue ander = Get(self, VAR_ander);
    const GValue t = Get(self, VAR_tak_t, i);
    const Point p{Lerp(X(self), XOn(ander), t), Lerp(Y(self), YOn(ander), t), Lerp(Get(self, VAR_z), ZOn(ander), t)};
    const GValue xo = Get(self, VAR_tak_xoff, i), yo = Get(self, VAR_tak_yoff, i), zo = Get(self, VAR_tak_zoff, i);
    auto axes = [&](GameVariable side, GameVariable fore, GameVariable up) {
        return Get(self, side) * xo + Get(self, fore) * yo + Get(self, up) * zo;
    };
    auto flat = [&](GameVariable side, GameVariable fore) { return Get(self, side) * xo + Get(self, fore) * yo; };
    Point o{axes(VAR_side_x, VAR_for_x, VAR_up_x), axes(VAR_side_y, VAR_for_y, VAR_up_y),
            axes(VAR_side_z, VAR_for_z, VAR_up_z)};
    const Point f{flat(VAR_side_x, VAR_for_x), flat(VAR_side_y, VAR_for_y), flat(VAR_side_z, VAR_for_z)};
    o.z = GameCode_Call(self, other, BFN_max, p.z + o.z, Get(self, VAR_ground_z)) - p.z;
    const GValue k(0.85), q = GValue(1) / k;
    const Point end{Lerp(p.x, X(stick), q), Lerp(p.y, Y(stick), q), Lerp(p.z, Get(stick, VAR_z), q)};
    const GValue tenth(0.1);
    GameCode_CallScript(vls_Script_line, self, other, p.x + f.x * tenth, p.y + f.y * tenth, p.z + f.z * tenth, end.x,
                        end.y, end.z, 8);
    Set(stick, VAR_xtarg, p.x + o.x * k);
    Set(stick, VAR_ytarg, p.y + o.y * k);
    Set(stick, VAR_ztarg, p.z + o.z * k);
    Set(stick, VAR_angle, Dir(X(stick), Y(stick), p.x, p.y));
    const GValue rest = Dir(Get(stick, VAR_xtarg), Get(stick, VAR_ytarg), p.x, p.y);
    Set(stick, VAR_angle_speed,
        GameCode_Call(self, other, BFN_clamp, LerpAngle(self, other, rest, Get(stick, VAR_angle), 0.9), -45, 45));
    Set(self, VAR_tak_wobblerot, i,
        Get(self, VAR_tak_wobblerot, i) + GValue(4) + GValue(4) * Get(self, VAR_tak_wobble, i));
    Set(self, VAR_tak_wobble, i, Get(self, VAR_tak_wobble, i) * GValue(0.95));
    Set(self, VAR_tak_wobble, i, GameCode_Call(self, other, BFN_max, Get(self, VAR_tak_wobble, i), 0.2));
    SetColour(self, other, Hex(self, other, 0x5D8C4A));
    const GValue upright = GameCode_Call(self, other, BFN_abs, Get(self, VAR_z) - ZOn(ander)) / Get(self, VAR_length);
    const GValue aim = Lerp(0.4, 1, upright) * Get(self, VAR_tak_length, i);
    Set(self, VAR_tak_radius, i,
        Get(self, VAR_tak_radius, i) + (aim - Get(self, VAR_tak_radius, i)) * GValue(0.1));
    const GValue r = Get(self, VAR_tak_radius, i);
    const GValue wobble = Get(self, VAR_tak_wobble, i) * tenth, turn = Get(self, VAR_tak_wobblerot, i);
    const GValue sx = (GValue(1) + Ldx(wobble, turn)) * r / GValue(80);
    const GValue sy = (GValue(1) + Ldy(wobble, turn - GValue(60))) * r / GValue(80);
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_bladeren), 0, end.x, end.y, end.z + r * GValue(0.5),
                        sx, sy, Get(self, VAR_screen_dr) - GValue(90) + Get(self, VAR_tak_blad_angle, i),
                        Get(self, VAR_leaf_color));
    GameCode_CallScript(vls_Script_draw_shadow, self, other, end.x, end.y, 0, Get(self, VAR_tak_radius, i));
    Set(stick, VAR_radius, Get(self, VAR_tak_length, i) / GValue(4));
}

// The branch comes loose: the trunk counts one branch less, the player lets go.
void BreakOff(CInstance* self, CInstance* other)
{
    const GValue trunk = Get(self, VAR_my_balk);
    if (Exists(self, other, trunk)) AddOn(trunk, VAR_takken_count_real, GValue(-1));
    Set(self, VAR_my_balk, Noone());
    Add(self, VAR_radius, (GValue(22) - Get(self, VAR_radius)) * GValue(0.5));
    Set(self, VAR_state, GValue("free"));
    Set(self, VAR_is_item, GValue(0));
    for (GameWith with(self, other, OBJ_man); with.Next();) {
        GameCode_CallScript(vls_Script_man_let_go, self, other);
        Set(self, VAR_forced_let_go, GValue(1));
    }
    GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), Get(self, VAR_z),
                        GameCode_Call(self, other, BFN_choose, int(SND_snd_takBreek0), int(SND_snd_takBreek1)),
                        GameCode_Call(self, other, BFN_random_range, 0.8, 1.2), 0.07);
}

void BranchSteps(CInstance* self, CInstance* other)
{
    Set(self, VAR_name, GValue("branch"));
    Set(self, VAR_craftable, GValue(0));
    Set(self, VAR_sleep_item, GValue(1));
    Set(self, VAR_hold_radius, GValue(5));
    const GValue fifth(0.2);
    if (True(Get(self, VAR_tak_inited))) {
        SetX(self, X(self) + (Get(self, VAR_xtarg) - X(self)) * fifth);
        SetY(self, Y(self) + (Get(self, VAR_ytarg) - Y(self)) * fifth);
        Add(self, VAR_z, (Get(self, VAR_ztarg) - Get(self, VAR_z)) * fifth);
    }
    const int32_t i = Get(self, VAR_tak_index).Int32();
    CInstance* stick = self;
    for (GameWith with(self, other, Get(stick, VAR_my_balk).Int32()); with.Next();) DrawBranch(self, stick, i);
    if (!True(Get(self, VAR_tak_inited))) {
        Set(self, VAR_tak_inited, GValue(1));
        SetX(self, Get(self, VAR_xtarg));
        SetY(self, Get(self, VAR_ytarg));
        Set(self, VAR_z, Get(self, VAR_ztarg));
    }
    const GValue id = Id(self);
    const GValue gap = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self), Get(self, VAR_z),
                                           Get(self, VAR_xtarg), Get(self, VAR_ytarg), Get(self, VAR_ztarg));
    if (GameCode_Greater(gap, GValue(28)) && GameCode_Greater(Get(self, VAR_pick_up_count), GValue(0)) &&
        (Holds(self, other, OBJ_man, id) || Holds(self, other, OBJ_buurman, id))) {
        BreakOff(self, other);
        return;
    }
    Add(self, VAR_hspd, (Get(self, VAR_xtarg) - X(self)) * fifth);
    Add(self, VAR_vspd, (Get(self, VAR_ytarg) - Y(self)) * fifth);
    Add(self, VAR_zspd, (Get(self, VAR_ztarg) - Get(self, VAR_z)) * fifth);
    for (GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, speed, Get(self, speed) * GValue(0.95));
}

void StickSteps(CInstance* self, CInstance* other)
{
    Set(self, VAR_name, GValue("stick"));
    const GValue zero(0);
    if (!True(Get(self, VAR_is_item)) &&
        GameCode_Less(Dist(self, other, zero, zero, Get(self, VAR_hspd), Get(self, VAR_vspd)), GValue(1)))
        Set(self, VAR_is_item, GValue(1));
    Set(self, VAR_hold_radius, Get(self, VAR_radius));
    Set(self, VAR_sleep_item, zero);
    Set(self, VAR_craftable, GValue(1));
    if (GameCode_Greater(Get(self, VAR_pick_up_count), zero))
        Set(self, VAR_angle, Get(self, VAR_pick_up_angle) + GValue(90));
    Add(self, VAR_angle, Get(self, VAR_angle_speed));
    Set(self, VAR_angle_speed, Get(self, VAR_angle_speed) * GValue(0.94));
    const GValue reach = Get(self, VAR_radius) * GValue(2), angle = Get(self, VAR_angle);
    const GValue dx = Ldx(reach, angle);
    const GValue dy = Ldy(reach, angle);
    const GValue z = Get(self, VAR_z);
    GameCode_CallScript(vls_Script_line, self, other, X(self) - dx, Y(self) - dy, z, X(self) + dx, Y(self) + dy, z, 8,
                        1);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_stok_Create_0)
{
    GameScript event("vls_Object_obj_stok_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(22));
    Set(self, VAR_name, GValue("stick"));
    Set(self, VAR_tak_inited, GValue(1));
    Set(self, VAR_angle, GameCode_Call(self, other, BFN_random, 360));
    Set(self, VAR_angle_speed, GValue(0));
    Set(self, VAR_set_depth, GValue(1));
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_state, GValue("free"));
    Set(self, VAR_my_balk, Noone());
    Set(self, VAR_tak_index, GValue(-1));
    Set(self, VAR_mass, GValue(3));
    Set(self, VAR_standable, GValue(0));
    Set(self, VAR_sta_radius, GValue(2));
    Set(self, VAR_xtarg, X(self));
    Set(self, VAR_ytarg, Y(self));
    Set(self, VAR_ztarg, Get(self, VAR_z));
    Set(self, VAR_pick_up_sound, GValue(int(SND_snd_grab_wood0)));
    Set(self, VAR_craftable, GValue(1));
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(4));
    Set(self, VAR_andere_sound,
        GameCode_Call(self, other, BFN_choose, int(SND_snd_treeLeafFall0), int(SND_snd_treeLeafFall1)));
    return result;
}

VLS_FUNCTION(vls_Object_obj_stok_Alarm_0)
{
    GameScript event("vls_Object_obj_stok_Alarm_0", result);
    const GValue option = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), int(OBJ_obj_hek_optie));
    if (IsNoone(option)) return result;
    const GValue d = Dist(self, other, X(self), Y(self), XOn(option), YOn(option));
    if (!GameCode_Less(d, GValue(30))) return result;
    GameCode_CallScript(vls_Script_maak_hekje, self, other, Id(self), option);
    GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

VLS_FUNCTION(vls_Object_obj_stok_Step_0)
{
    GameScript event("vls_Object_obj_stok_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    if (IsBranch(self)) {
        Set(self, VAR_drop_sound, Get(self, VAR_andere_sound));
        Set(self, VAR_name, GValue("branch"));
    } else {
        Set(self, VAR_name, GValue("stick"));
        Set(self, VAR_drop_sound, GValue(int(SND_snd_objectLand_wood0)));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_stok_spawner_Create_0)
{
    GameScript event("vls_Object_obj_stok_spawner_Create_0", result);
    const GValue stick = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_stok));
    GameCode_SetBuiltinOn(stick, BVAR_alarm, 0, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_stok_Draw_0)
{
    GameScript event("vls_Object_obj_stok_Draw_0", result);
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    SetColour(self, other, Hex(self, other, 0x705142));
    if (IsBranch(self))
        BranchSteps(self, other);
    else
        StickSteps(self, other);
    return result;
}
