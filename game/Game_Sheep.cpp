// The sheep (obj_schaap): its Create (a capsule body with a head end, four
// feet and ten wool puffs, its random look drawn in a fixed order so that one
// seed and place give one sheep), Destroy (its feet go with it), End Step
// (fences and world edges keep twice its radius away) and Step (hovering on
// its legs, a trot on diagonal pairs, bleats, and the behaviour: idling,
// wandering around its home, following and eating apples, the pen). The
// shorn-sheep marker (obj_schaap_no_wol) makes a sheep without wool.
#include <cmath>
#include <cstring>

#include "game/Game_Character.h"

using namespace game;

namespace {
// The home point the sheep wanders around (the built-in start position).
void SetHome(CInstance* self, const GValue& x, const GValue& y)
{
    GameCode_SetBuiltin(self, BVAR_xstart, x);
    GameCode_SetBuiltin(self, BVAR_ystart, y);
}
void GoIdleHere(CInstance* self)
{
    Set(self, VAR_state, "idle");
    SetHome(self, X(self), Y(self));
}

// The head is pulled towards dir and the body end turned to follow it.
void Walk(CInstance* self, CInstance* other, const GValue& dir, double panic)
{
    const GValue head = Get(self, VAR_hoofd);
    const GValue pull = Get(self, VAR_walk_speed) + GValue(panic * 0.4);
    AddOn(head, VAR_hspd, Ldx(pull, dir));
    AddOn(head, VAR_vspd, Ldy(pull, dir));
    const GValue turn =
        GameCode_Call(self, other, BFN_clamp,
                      LerpAngle(self, other, Get(self, VAR_angle), dir + GValue(180), GValue(0.01)), -0.03, 0.03);
    const GValue across = Get(self, VAR_angle) + GValue(90);
    Add(self, VAR_hspd, Ldx(turn, across));
    Add(self, VAR_vspd, Ldy(turn, across));
}

// The fence posts within 200 of the sheep when it is first surveyed.
void SurveyFences(CInstance* self, CInstance* other)
{
    for (GameWith with(self, other, OBJ_obj_hek); with.Next();) {
        if (!GameCode_Equal(GameCode_GetBuiltin(self, BVAR_object_index), GValue(OBJ_obj_hek))) continue;
        const GValue next = Get(self, VAR_next);
        if (IsNoone(next) || !ExistsReal(self, other, next)) continue;
        const GValue mx = Lerp(X(self), XOn(next), GValue(0.5)), my = Lerp(Y(self), YOn(next), GValue(0.5));
        if (!GameCode_Less(Dist(self, other, X(other), Y(other), mx, my), GValue(200))) continue;
        const GValue count = Get(other, VAR_start_hekjes_count);
        Set(other, VAR_start_hekjes, count.Int32(), Id(self));
        Set(other, VAR_start_hekjes_count, count + GValue(1));
    }
}

void Hips(CInstance* self, CInstance* other)
{
    const GValue ander = Get(self, VAR_ander);
    const GValue r = Get(self, VAR_radius) * GValue(0.8);
    for (int i = 0; i < 4; ++i) {
        const GValue side(i >= 2 ? 0.66 : 0);
        const GValue dir = Get(self, VAR_angle) + GValue(90) + GValue(180 * i);
        Set(self, VAR_heup_x, i, Lerp(X(self), XOn(ander), side) + Ldx(r, dir));
        Set(self, VAR_heup_y, i, Lerp(Y(self), YOn(ander), side) + Ldy(r, dir));
        Set(self, VAR_heup_z, i, Lerp(Get(self, VAR_z), On(ander, VAR_z), side));
    }
}

void Trot(CInstance* self, CInstance* other, double panic)
{
    const GValue ander = Get(self, VAR_ander);
    const GValue zero(0);
    Add(self, VAR_stap_teller,
        Dist(self, other, zero, zero, Get(self, VAR_hspd), Get(self, VAR_vspd)) +
            Dist(self, other, zero, zero, On(ander, VAR_hspd), On(ander, VAR_vspd)));
    if (!GameCode_Less(Get(self, VAR_stap_teller), Get(self, VAR_stap_snelheid))) {
        Add(self, VAR_stap_teller, -Get(self, VAR_stap_snelheid));
        const GValue si = Get(self, VAR_stap_index);
        GameCode_CallScript(vls_Script_stap_voet, self, other, si * GValue(2), GValue(20), GValue(1));
        GameCode_CallScript(vls_Script_stap_voet, self, other, GValue(std::fmod(si.Real() * 2 + 3, 4)), GValue(20),
                            GValue(1));
        Set(self, VAR_stap_index, GValue(1) - si);
    }
    const GValue p = GValue(180) * Get(self, VAR_stap_teller) / Get(self, VAR_stap_snelheid);
    AddOn(Get(self, VAR_hoofd), VAR_zspd, Ldy(GValue(0.4), p));
    Add(self, VAR_zspd, Ldy(GValue(0.4), p - GValue(10)));
    for (int i = 0; i < 4; ++i) {
        if (GameCode_Less(Get(self, VAR_voet_lerp_t, i), GValue(1))) {
            Set(self, VAR_voet_lerp_t, i, Get(self, VAR_voet_lerp_t, i) + GValue(0.05 + panic * 0.05));
            if (!GameCode_Less(Get(self, VAR_voet_lerp_t, i), GValue(1))) Set(self, VAR_voet_lerp_t, i, GValue(1));
        }
        const GValue foot = Get(self, VAR_voet, i), t = Get(self, VAR_voet_lerp_t, i);
        auto ease = [&](GameVariable from, GameVariable to) {
            return GameCode_CallScript(vls_Script_ease, self, other, Get(self, from, i), Get(self, to, i), t);
        };
        GameCode_SetBuiltinOn(foot, BVAR_x, ease(VAR_voet_xprev, VAR_voet_x));
        GameCode_SetBuiltinOn(foot, BVAR_y, ease(VAR_voet_yprev, VAR_voet_y));
        SetOn(foot, VAR_z, ease(VAR_voet_zprev, VAR_voet_z));
    }
}

void WalkToTarget(CInstance* self, CInstance* other, double panic)
{
    const GValue head = Get(self, VAR_hoofd);
    const GValue dir = Dir(XOn(head), YOn(head), Get(self, VAR_xtarg), Get(self, VAR_ytarg));
    Set(self, VAR_walk_speed, GValue(0.1));
    Walk(self, other, dir, panic);
    if (GameCode_Less(Dist(self, other, XOn(head), YOn(head), Get(self, VAR_xtarg), Get(self, VAR_ytarg)),
                      Get(self, VAR_radius) * GValue(0.5))) {
        Set(self, VAR_state, "idle");
        Set(self, VAR_loop_timer, RandomRange(self, other, 0.05, 0.1));
    }
    Set(self, VAR_real_speed, Dist(self, other, GValue(0), GValue(0), Get(self, VAR_hspd), Get(self, VAR_vspd)));
    if (GameCode_Greater(Get(self, VAR_real_speed), GValue(0.5)) &&
        (GameCode_FlagOn(Get(self, VAR_boundary_collide)) || GameCode_FlagOn(Get(self, VAR_hek_collide)))) {
        Set(self, VAR_state, "idle");
        Set(self, VAR_loop_timer, RandomRange(self, other, 0.05, 0.15));
    }
}

void EatApple(CInstance* self, CInstance* other)
{
    const GValue head = Get(self, VAR_hoofd), apple = Get(self, VAR_target_item);
    Add(self, VAR_eet_timer, GValue(1));
    if (ExistsReal(self, other, apple))
        AddOn(head, VAR_zspd, (On(apple, VAR_z) - On(head, VAR_z)) * GValue(0.1));
    if (!GameCode_Greater(Get(self, VAR_eet_timer), GValue(60))) return;
    SetHome(self, X(self), Y(self));
    Set(self, VAR_eet_timer, GValue(0));
    if (ExistsReal(self, other, apple) &&
        GameCode_Less(Dist(self, other, XOn(head), YOn(head), XOn(apple), YOn(apple)), GValue(20))) {
        GameCode_Call(self, other, BFN_instance_destroy, apple);
        const GValue sound =
            GameCode_Call(self, other, BFN_choose, int(SND_snd_sheepEat0), int(SND_snd_sheepEat1));
        GameCode_CallScript(vls_Script_sound_world, self, other, XOn(head), YOn(head), On(head, VAR_z), sound,
                            RandomRange(self, other, 0.9, 1.1), GValue(0.25));
        Set(self, VAR_has_wol, GValue(1));
    }
    Set(self, VAR_state, "idle");
}

void FollowApple(CInstance* self, CInstance* other, double panic)
{
    const GValue head = Get(self, VAR_hoofd), apple = Get(self, VAR_target_item);
    if (!ExistsReal(self, other, apple)) {
        GoIdleHere(self);
        return;
    }
    const GValue d = Dist(self, other, XOn(head), YOn(head), XOn(apple), YOn(apple));
    if (GameCode_FlagOn(Get(self, VAR_has_wol)) && GameCode_Equal(On(apple, VAR_pick_up_count), GValue(0))) {
        GoIdleHere(self);
    } else if (GameCode_Less(d, GValue(20)) && !True(Get(self, VAR_has_wol))) {
        Set(self, VAR_eet_timer, GValue(0));
        Set(self, VAR_state, "appel eten");
        SetHome(self, X(self), Y(self));
    } else if (GameCode_Less(d, GValue(400))) {
        const GValue dir = Dir(XOn(head), YOn(head), XOn(apple), YOn(apple));
        Set(self, VAR_walk_speed, GValue(0.3));
        Walk(self, other, dir, panic);
    } else {
        GoIdleHere(self);
    }
}

// A penned sheep may go for apples only once a fence post of its survey is gone.
bool MayChaseApples(CInstance* self, CInstance* other)
{
    if (!True(Get(self, VAR_chase_if_hekjes_destroyed))) return true;
    bool gone = false;
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_start_hekjes_count)); ++i)
        if (!ExistsReal(self, other, Get(self, VAR_start_hekjes, i))) gone = true;
    return gone;
}

// The loose apple within 300 of the head visited last.
void SearchApple(CInstance* self, CInstance* other)
{
    Set(self, VAR_near_apple, Noone());
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_obj_apple); with.Next();) {
        if (!IsNoone(Get(s, VAR_my_tree_top))) continue;
        const GValue head = Get(o, VAR_hoofd);
        if (GameCode_Less(Dist(s, o, X(s), Y(s), XOn(head), YOn(head)), GValue(300))) Set(o, VAR_near_apple, Id(s));
    }
    const GValue apple = Get(self, VAR_near_apple);
    if (IsNoone(apple)) return;
    if (!True(Get(self, VAR_has_wol)) || GameCode_Greater(On(apple, VAR_pick_up_count), GValue(0))) {
        Set(self, VAR_state, "appel lopen");
        Set(self, VAR_target_item, apple);
    }
}
} // namespace

VLS_FUNCTION(vls_Object_obj_schaap_Create_0)
{
    GameScript event("vls_Object_obj_schaap_Create_0", result);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    GameCode_Call(self, other, BFN_event_inherited);
    set(VAR_huid_color, Hex(self, other, 0x423227));
    set(VAR_wol_color, Hex(self, other, 0xFFEECE));
    set(VAR_radius, RandomRange(self, other, 16, 19));
    set(VAR_hoofd_radius, Get(self, VAR_radius) * GValue(0.65));
    set(VAR_length, 50);
    set(VAR_angle, 0);
    set(VAR_xtarg, X(self));
    set(VAR_ytarg, Y(self));
    set(VAR_state, "idle");
    set(VAR_loop_timer, RandomRange(self, other, 2, 6));
    set(VAR_panic_timer, 0);
    set(VAR_collide_only_with_statics, 0);
    set(VAR_name, "sheep");
    SetOn(Get(self, VAR_ander), VAR_name, GValue("sheep"));
    set(VAR_lichaam_t, 0.6);
    set(VAR_wols, 10);
    // The puffs on a sphere of half the radius around the capsule line, lifted by a quarter radius.
    const GValue r = Get(self, VAR_radius) * GValue(0.5);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_wols)); ++i) {
        Set(self, VAR_wol_t, i,
            Lerp(GValue(0), Get(self, VAR_lichaam_t) * GValue(0.8), GValue(i) / (Get(self, VAR_wols) - GValue(1))));
        const GValue a = Random(self, other, 360), b = Random(self, other, 360);
        Set(self, VAR_wol_xoff, i, Ldx(Ldx(r, b), a));
        Set(self, VAR_wol_yoff, i, Ldy(Ldx(r, b), a));
        Set(self, VAR_wol_zoff, i, r * GValue(0.5) + Ldy(r, b));
        Set(self, VAR_wol_radius, i, RandomRange(self, other, 18, 22));
    }
    for (int i = 0; i < 4; ++i) {
        const GValue foot =
            GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_schaap_voet));
        Set(self, VAR_voet, i, foot);
        SetOn(foot, VAR_index, GValue(i));
        SetOn(foot, VAR_parent, Id(self));
        Set(self, VAR_voet_x, i, X(self));
        Set(self, VAR_voet_y, i, Y(self));
        Set(self, VAR_voet_z, i, GValue(0));
        Set(self, VAR_voet_xprev, i, X(self));
        Set(self, VAR_voet_yprev, i, Y(self));
        Set(self, VAR_voet_zprev, i, Get(self, VAR_z));
        Set(self, VAR_voet_lerp_t, i, GValue(0));
        for (GameVariable v : {VAR_heup_x, VAR_heup_y, VAR_heup_z}) Set(self, v, i, GValue(0));
    }
    set(VAR_beh_timer, RandomRange(self, other, 1, 9) * GameCode_GetBuiltin(self, BVAR_room_speed));
    set(VAR_stap_teller, 0);
    set(VAR_stap_index, 0);
    set(VAR_stap_snelheid, 30);
    set(VAR_hoofd, Get(self, VAR_ander));
    set(VAR_can_attach_rope, 0);
    set(VAR_craftable, 1);
    set(VAR_has_wol, 1);
    set(VAR_wol_scale, 0);
    set(VAR_eet_timer, 0);
    set(VAR_can_be_picked_up, 0);
    SetOn(Get(self, VAR_ander), VAR_can_be_picked_up, GValue(0));
    set(VAR_hek_collide, 0);
    set(VAR_boundary_collide, 0);
    set(VAR_set_start_pos_in_pen, 0);
    set(VAR_chase_if_hekjes_destroyed, 0);
    set(VAR_init, 6);
    Set(self, VAR_start_hekjes, 0, Noone());
    set(VAR_start_hekjes_count, 0);
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaap_Destroy_0)
{
    GameScript event("vls_Object_obj_schaap_Destroy_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    for (int i = 0; i < 4; ++i) GameCode_Call(self, other, BFN_instance_destroy, Get(self, VAR_voet, i));
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaap_Step_2)
{
    GameScript event("vls_Object_obj_schaap_Step_2", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, Get(self, VAR_radius) * GValue(2));
    Set(self, VAR_boundary_collide, GameCode_CallScript(vls_Script_collide_boundary, self, other));
    Set(self, VAR_hek_collide,
        GameCode_CallScript(vls_Script_collide_hek, self, other, GValue(OBJ_obj_hek), GValue(1)));
    Set(self, VAR_radius, Get(self, VAR_radius) / GValue(2));
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaap_Step_0)
{
    GameScript event("vls_Object_obj_schaap_Step_0", result);
    auto get = [&](GameVariable v) { return Get(self, v); };
    GameCode_Call(self, other, BFN_event_inherited);
    Add(self, VAR_init, GValue(-1));
    if (GameCode_Equal(get(VAR_init), GValue(0)) && True(get(VAR_chase_if_hekjes_destroyed))) SurveyFences(self, other);
    const GValue head = get(VAR_hoofd), ander = get(VAR_ander);
    GameCode_SetBuiltinOn(head, BVAR_depth, GameCode_GetBuiltin(self, BVAR_depth));
    // Panic: longer, faster steps, a stronger pull and thrice the bleats.
    const double panic = GameCode_Greater(get(VAR_panic_timer), GValue(0)) ? 1 : 0;
    Set(self, VAR_stap_snelheid, GValue(30));
    if (panic > 0.5) {
        Add(self, VAR_panic_timer, GValue(-0.0166666666666667));
        Set(self, VAR_stap_snelheid, GValue(45));
        Add(self, VAR_beh_timer, GValue(-2));
    }
    Add(self, VAR_beh_timer, GValue(-1));
    if (!GameCode_Greater(get(VAR_beh_timer), GValue(0))) {
        Set(self, VAR_beh_timer, RandomRange(self, other, 7, 15) * GameCode_GetBuiltin(self, BVAR_room_speed));
        const GValue sound = GameCode_Call(self, other, BFN_choose, int(SND_snd_sheepBeh0), int(SND_snd_sheepBeh1),
                                           int(SND_snd_sheepBeh2), int(SND_snd_sheepBeh3));
        GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), get(VAR_z), sound,
                            RandomRange(self, other, 0.95, 1.05), GValue(0.03));
        AddOn(head, VAR_zspd, GValue(3.5));
    }
    Set(self, VAR_angle, Dir(X(self), Y(self), XOn(ander), YOn(ander)));
    const GValue hover = get(VAR_radius) * GValue(2.4);
    Add(self, VAR_zspd, (hover - get(VAR_z)) * GValue(0.1));
    AddOn(ander, VAR_zspd, (hover - On(ander, VAR_z)) * GValue(0.1));
    GameCode_CallScript(vls_Script_slow_capsule, self, other, Id(self), GValue(0.5), GValue(0.8));
    Hips(self, other);
    Trot(self, other, panic);
    if (StateIs(self, "lopen")) WalkToTarget(self, other, panic);
    if (StateIs(self, "appel eten")) EatApple(self, other);
    if (StateIs(self, "appel lopen")) FollowApple(self, other, panic);
    // The first time the sheep is inside the pen, its home moves into the pen.
    const GValue world(OBJ_world);
    if (!True(get(VAR_set_start_pos_in_pen)) &&
        GameCode_Less(Dist(self, other, X(self), Y(self), On(world, VAR_sheep_check_x), On(world, VAR_sheep_check_y)),
                      On(world, VAR_sheep_check_radius))) {
        Set(self, VAR_set_start_pos_in_pen, GValue(1));
        SetHome(self, Lerp(X(self), On(world, VAR_sheep_check_x), GValue(0.6)),
                Lerp(Y(self), On(world, VAR_sheep_check_y), GValue(0.6)));
    }
    const bool allowed = MayChaseApples(self, other);
    if (!StateIs(self, "appel lopen") && !StateIs(self, "appel eten") && allowed) SearchApple(self, other);
    if (StateIs(self, "idle")) {
        Add(self, VAR_loop_timer, GValue(-0.0166666666666667));
        if (!GameCode_Greater(get(VAR_loop_timer), GValue(0))) {
            Set(self, VAR_state, "lopen");
            const GValue r = GameCode_CallScript(vls_Script_sqrt_, self, other, Random(self, other, 1)) * GValue(250);
            const GValue a = Random(self, other, 360);
            Set(self, VAR_xtarg, GameCode_GetBuiltin(self, BVAR_xstart) + Ldx(r, a));
            Set(self, VAR_ytarg, GameCode_GetBuiltin(self, BVAR_ystart) + Ldy(r, a));
        }
    }
    const GValue goal(True(get(VAR_has_wol)) ? 1.14 : 0.7);
    Add(self, VAR_wol_scale, (goal - get(VAR_wol_scale)) * GValue(0.05));
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaap_no_wol_Create_0)
{
    GameScript event("vls_Object_obj_schaap_no_wol_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    const GValue sheep = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_schaap));
    for (GameWith with(self, other, sheep.Int32()); with.Next();) Set(self, VAR_has_wol, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaap_no_wol_Draw_0)
{
    GameScript event("vls_Object_obj_schaap_no_wol_Draw_0", result);
    return result;
}
