// The second half of the neighbour's step: the errands it starts by itself
// (an apple in the orchard, the handle of the tree being sawn, a loose tyre),
// the active mission's behaviour script, the reaction to the saw in a tree,
// carrying a long item together with the player, and the walking: the fence
// hop, the hold angle, the "go to target" and "go to item" states, the push
// toward the target and the state timer.
#include "game/Game_Character.h"
#include "game/Game_Neighbour.h"

namespace neighbour {
namespace {

bool Idle(CInstance* self)
{
    return StateIs(self, "idle") && !GameCode_Greater(Get(self, VAR_drop_timer), 0) &&
           !True(Get(self, VAR_op_schouders));
}

// Sends the neighbour to take the item: it drops what it holds, hops, slows
// down and waits pause seconds before it walks.
void StartErrand(CInstance* self, CInstance* other, const GValue& target, bool stopFollowing, bool halveHeight,
                 double pause)
{
    Set(self, VAR_item_targ, target);
    Set(self, VAR_state, "go to item");
    Set(self, VAR_next_state, "idle");
    Set(self, VAR_xtarg, XOn(target));
    Set(self, VAR_ytarg, YOn(target));
    if (stopFollowing) Set(self, VAR_volgen, GValue(0));
    LetGo(self, other);
    Jump(self, other);
    const GValue head = Get(self, VAR_hoofd);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) {
        if (v == VAR_zspd && !halveHeight) continue;
        Set(self, v, Get(self, v) * GValue(0.5));
        GameCode_SetOn(head, v, On(head, v) * GValue(0.5));
    }
    Set(self, VAR_pause_timer, GValue(pause));
}

// The apple nearest to the orchard's centre, when it lies on the ground within 400.
void AppleErrand(CInstance* self, CInstance* other)
{
    const GValue world(OBJ_world);
    const GValue cx = On(world, VAR_orchard_check_x), cy = On(world, VAR_orchard_check_y);
    const GValue item = Get(self, VAR_item);
    if (!GameCode_Less(Dist(self, other, X(self), Y(self), cx, cy), On(world, VAR_orchard_check_radius)) ||
        !Idle(self) || True(On(Get(self, VAR_buur), VAR_op_schouders)) ||
        (!IsNoone(item) && IsObject(item, OBJ_obj_apple)))
        return;
    GValue apple = GameCode_Call(self, other, BFN_instance_nearest, cx, cy, int(OBJ_obj_apple));
    if (!IsNoone(apple) && (!IsNoone(On(apple, VAR_my_tree_top)) ||
                            GameCode_Greater(Dist(self, other, X(self), Y(self), XOn(apple), YOn(apple)), 400)))
        apple = Noone();
    Set(self, VAR_item_targ, apple);
    if (!IsNoone(apple)) StartErrand(self, other, apple, false, false, 1);
}

// The handle of the tree that the player saws.
void TreeErrand(CInstance* self, CInstance* other)
{
    const GValue saw(OBJ_obj_zaag), buur = Get(self, VAR_buur);
    if (!Exists(self, other, saw)) return;
    const GValue tree = On(saw, VAR_zaag_targ);
    // A saw that reports a tree it has lost (for one step) gives no handle.
    const GValue handle = IsNoone(tree) ? Noone() : On(tree, VAR_fake_moveable);
    if (!True(On(buur, VAR_on_ground)) || !True(On(saw, VAR_in_boom)) || Same(Get(self, VAR_item), handle) ||
        !GameCode_Less(Dist(self, other, X(self), Y(self), XOn(saw), YOn(saw)), 400) ||
        !GameCode_Less(Dist(self, other, XOn(buur), YOn(buur), XOn(saw), YOn(saw)), 240) || !Idle(self))
        return;
    Set(self, VAR_item_targ, handle);
    if (!IsNoone(handle)) StartErrand(self, other, handle, true, false, 1);
}

// A loose tyre near the player: the last one the instance order visits.
void TyreErrand(CInstance* self, CInstance* other)
{
    GValue chosen = Noone();
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_obj_autoband); with.Next();)
        if (!True(Get(withSelf, VAR_ingegraven)) && IsNoone(Get(withSelf, VAR_my_tree)) &&
            GameCode_Less(Get(withSelf, VAR_z), 100))
            chosen = Id(withSelf);
    const GValue buur = Get(self, VAR_buur);
    if (IsNoone(chosen) || Same(Get(self, VAR_item), chosen) ||
        !GameCode_Less(Dist(self, other, XOn(buur), YOn(buur), XOn(chosen), YOn(chosen)), 300) || !Idle(self))
        return;
    StartErrand(self, other, chosen, true, true, 0.2);
}

// The player's saw goes into a tree or drops out of it: the neighbour lowers
// its hands and, holding something, drops it and walks away from the tree
// while the player hops back.
void SawReaction(CInstance* self, CInstance* other, Step& step)
{
    const GValue buur = Get(self, VAR_buur), held = On(buur, VAR_item);
    step.sawFlag = !IsNoone(held) && True(On(held, VAR_is_capsule)) &&
                   (IsObject(held, OBJ_obj_zaag) || IsObject(On(held, VAR_ander), OBJ_obj_zaag));
    step.heldSaw = Noone();
    if (!step.sawFlag) return;
    step.heldSaw = IsObject(held, OBJ_obj_zaag) ? held : On(held, VAR_ander);
    if (!True(On(step.heldSaw, VAR_in_boom)) && !True(On(step.heldSaw, VAR_valt_uit_boom))) return;
    Set(self, VAR_houd_handen_op, GValue(0));
    if (IsNoone(Get(self, VAR_item))) return;
    LetGo(self, other);
    const GValue tree = On(step.heldSaw, VAR_zaag_targ);
    // Without its tree there is no place to walk away from.
    if (IsNoone(tree)) return;
    Set(self, VAR_xtarg, XOn(tree) + Ldx(GValue(250), GValue(50)));
    Set(self, VAR_ytarg, YOn(tree) + Ldy(GValue(250), GValue(50)));
    Set(self, VAR_state, "go to target");
    Set(self, VAR_next_state, "idle");
    Set(self, VAR_volgen, GValue(0));
    const GValue angle = On(buur, VAR_angle);
    const GValue hx = Ldx(GValue(2.5), angle), hy = Ldy(GValue(2.5), angle);
    GameCode_SetOn(buur, VAR_hspd, hx);
    GameCode_SetOn(buur, VAR_vspd, hy);
    GameCode_SetOn(buur, VAR_zspd, GValue(8));
    const GValue head = On(buur, VAR_hoofd);
    GameCode_SetOn(head, VAR_hspd, hx * GValue(1.1));
    GameCode_SetOn(head, VAR_vspd, hy * GValue(1.1));
    GameCode_SetOn(head, VAR_zspd, GValue(8));
}

// The player lifts one end of an item two can carry: the neighbour goes for
// the other end, or, the item being fastened and raised, for the player.
void LiftTogether(CInstance* self, CInstance* other, const Step& step)
{
    const GValue item = Get(self, VAR_item), buur = Get(self, VAR_buur), carried = On(buur, VAR_item);
    if (!IsNoone(item) && True(On(item, VAR_is_capsule))) return;
    if (IsNoone(carried) || !Exists(self, other, carried)) return;
    if (!True(On(carried, VAR_is_capsule)) || !True(On(carried, VAR_til_samen)) || !True(On(carried, VAR_sleep_item)))
        return;
    if (step.sawFlag && True(On(step.heldSaw, VAR_in_boom))) return;
    const GValue fastenings = On(carried, VAR_vastgemaakt_count), far = On(carried, VAR_ander);
    if (GameCode_Equal(fastenings, GValue(0)) &&
        GameCode_Less(ZOn(far), Get(self, VAR_z) + Get(self, VAR_radius) * GValue(5))) {
        Set(self, VAR_item_targ, far);
        Set(self, VAR_state, "go to item");
        Set(self, VAR_next_state, "hold with buur");
        Set(self, VAR_xtarg, XOn(far));
        Set(self, VAR_ytarg, YOn(far));
    } else if (!GameCode_Equal(fastenings, GValue(0)) && True(On(buur, VAR_hold_up))) {
        Set(self, VAR_item_targ, buur);
        Set(self, VAR_state, "go to item");
        Set(self, VAR_next_state, "idle");
        Set(self, VAR_xtarg, XOn(buur));
        Set(self, VAR_ytarg, YOn(buur));
    }
    LetGo(self, other);
}

// Both hold the very same instance and are pulled too far apart.
void PulledApart(CInstance* self, CInstance* other)
{
    const GValue buur = Get(self, VAR_buur), held = On(buur, VAR_item);
    if (IsNoone(held) || !Same(held, Get(self, VAR_item))) return;
    const GValue half(0.5);
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self),
                                         Get(self, VAR_z) * half, XOn(buur), YOn(buur), ZOn(buur) * half);
    if (!GameCode_Greater(d, Get(self, VAR_draw_radius) * GValue(4))) return;
    LetGo(self, other);
    Set(self, VAR_drop_timer, GValue(60));
}

// Every 22nd step of moving on the ground: a fence twelve steps ahead makes the neighbour hop.
void FenceLookAhead(CInstance* self, CInstance* other)
{
    const GValue hspd = Get(self, VAR_hspd), vspd = Get(self, VAR_vspd);
    if (!GameCode_Greater(Dist(self, other, GValue(0), GValue(0), hspd, vspd), 0.5) ||
        !True(Get(self, VAR_on_ground))) {
        Set(self, VAR_jump_timer, GValue(0));
        return;
    }
    const GValue count = Get(self, VAR_jump_timer);
    Set(self, VAR_jump_timer, count + GValue(1));
    if (!GameCode_Greater(count, 20)) return;
    const GValue ahead(12);
    GameCode_SetBuiltin(self, BVAR_x, X(self) + hspd * ahead);
    GameCode_SetBuiltin(self, BVAR_y, Y(self) + vspd * ahead);
    const GValue hit = GameCode_CallScript(vls_Script_collide_hek, self, other, GValue(OBJ_obj_hek), GValue(0));
    GameCode_SetBuiltin(self, BVAR_x, X(self) - hspd * ahead);
    GameCode_SetBuiltin(self, BVAR_y, Y(self) - vspd * ahead);
    if (True(hit)) Jump(self, other);
    Set(self, VAR_jump_timer, GValue(0));
}

// Carrying with the player: following his pushes along the item, standing
// beyond its far end, letting go with him, the hands stepping along it.
void HoldWithBuur(CInstance* self, CInstance* other)
{
    if (!StateIs(self, "hold with buur") || IsNoone(Get(self, VAR_item))) return;
    const GValue buur = Get(self, VAR_buur);
    const bool raised = True(On(buur, VAR_hold_up));
    {
        const GValue item = Get(self, VAR_item), far = On(item, VAR_ander);
        const GValue zero(0), px = On(buur, VAR_hspd_plus), py = On(buur, VAR_vspd_plus);
        const GValue pushDir = Dir(zero, zero, px, py);
        const GValue pushLength = Dist(self, other, zero, zero, px, py);
        const GValue itemDir = Dir(XOn(item), YOn(item), XOn(far), YOn(far));
        const GValue along = Ldx(pushLength, pushDir - itemDir);
        if (!raised && True(Get(self, VAR_on_ground))) {
            Add(self, VAR_hspd, Ldx(along, itemDir));
            Add(self, VAR_vspd, Ldy(along, itemDir));
        }
    }
    const GValue carried = On(buur, VAR_item);
    if (!IsNoone(carried) && True(On(carried, VAR_is_capsule)) && !raised) {
        const GValue far = On(carried, VAR_ander);
        const GValue endDir = Dir(XOn(carried), YOn(carried), XOn(far), YOn(far));
        const GValue reach = On(buur, VAR_radius) * GValue(1.5) + On(carried, VAR_radius);
        const GValue ex = XOn(far) + Ldx(reach, endDir), ey = YOn(far) + Ldy(reach, endDir);
        if (GameCode_Greater(Dist(self, other, X(self), Y(self), ex, ey), 1) && True(Get(self, VAR_on_ground))) {
            const GValue dir = Dir(X(self), Y(self), ex, ey);
            Add(self, VAR_hspd, Ldx(GValue(0.2), dir));
            Add(self, VAR_vspd, Ldy(GValue(0.2), dir));
        }
    }
    if (IsNoone(carried)) {
        LetGo(self, other);
        Set(self, VAR_state, "idle");
    }
    const GValue item = Get(self, VAR_item);
    if (IsNoone(item) || !True(On(item, VAR_is_capsule))) return;
    const GValue length = On(item, VAR_length);
    GValue grip =
        (GValue(1) - GameCode_Call(self, other, BFN_clamp, (GValue(1) - On(buur, VAR_hold_t)) * GValue(2), 0, 1)) *
        Get(self, VAR_radius) * GValue(2) / length;
    if (!raised) grip = GValue(0);
    Add(self, VAR_hand_stap_teller,
        GameCode_Call(self, other, BFN_abs, Get(self, VAR_hold_t) - grip) * length);
    Set(self, VAR_hand_stap_teller, Get(self, VAR_hand_stap_teller) * GValue(0.98));
    if (!GameCode_Greater(Get(self, VAR_hand_stap_teller), Get(self, VAR_hand_stap_snelheid))) return;
    Add(self, VAR_hand_stap_teller, -Get(self, VAR_hand_stap_snelheid));
    const GValue index = Get(self, VAR_hand_stap_index);
    GameCode_Set(self, VAR_hand_t, index.Int32(), grip);
    Set(self, VAR_hand_stap_index, GValue(1) - index);
}

void GoToTarget(CInstance* self, CInstance* other)
{
    if (!StateIs(self, "go to target")) return;
    Set(self, VAR_lopen, GValue(1));
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, Get(self, VAR_navel_x),
                                         Get(self, VAR_navel_y), Get(self, VAR_navel_z), Get(self, VAR_xtarg),
                                         Get(self, VAR_ytarg), GValue(0));
    if (!GameCode_Less(d, Get(self, VAR_radius) * GValue(4))) return;
    Set(self, VAR_state, Get(self, VAR_next_state));
    Set(self, VAR_lopen, GValue(0));
}

void GoToItem(CInstance* self, CInstance* other)
{
    if (!StateIs(self, "go to item") || GameCode_Greater(Get(self, VAR_pause_timer), 0)) return;
    if (!TextIs(Get(self, VAR_next_state), "hold with buur") && True(Get(self, VAR_on_ground)))
        Set(self, VAR_houd_handen_op, GValue(1));
    const GValue target = Get(self, VAR_item_targ);
    if (!Exists(self, other, target)) {
        Set(self, VAR_lopen, GValue(0));
        Set(self, VAR_state, "idle");
        return;
    }
    Set(self, VAR_xtarg, XOn(target));
    Set(self, VAR_ytarg, YOn(target));
    Set(self, VAR_lopen, GValue(1));
    GValue grab = Get(self, VAR_radius) * GValue(3) + On(target, VAR_radius);
    if (IsObject(target, OBJ_obj_autoband) && True(On(target, VAR_ingegraven)))
        grab = grab + Get(self, VAR_draw_radius);
    const GValue d =
        GameCode_CallScript(vls_Script_point_dist_3d, self, other, Get(self, VAR_navel_x), Get(self, VAR_navel_y),
                            Get(self, VAR_navel_z), XOn(target), YOn(target), ZOn(target));
    if (!GameCode_Less(d, grab)) return;
    GameCode_CallScript(vls_Script_man_pick_up, self, other, target);
    Set(self, VAR_state, Get(self, VAR_next_state));
    Set(self, VAR_pause_timer, GValue(0.8));
    Set(self, VAR_lopen, GValue(0));
}

// The body is pushed toward the target, the head along the facing.
void WalkingPush(CInstance* self, CInstance* other)
{
    GValue speed(0), direction(0);
    if (True(Get(self, VAR_lopen)) && !GameCode_Greater(Get(self, VAR_pause_timer), 0)) {
        direction = Dir(X(self), Y(self), Get(self, VAR_xtarg), Get(self, VAR_ytarg));
        speed = GValue(0.4);
        const GValue item = Get(self, VAR_item);
        if (IsNoone(item) || !True(On(item, VAR_sleep_item))) TurnToward(self, other, direction, GValue(0.05));
        if (StateIs(self, "go to item")) speed = GValue(0.55);
    }
    if (!True(Get(self, VAR_on_ground))) return;
    Add(self, VAR_hspd, Ldx(speed, direction));
    Add(self, VAR_vspd, Ldy(speed, direction));
    const GValue head = Get(self, VAR_hoofd), angle = Get(self, VAR_angle);
    game::AddOn(head, VAR_hspd, Ldx(speed, angle));
    game::AddOn(head, VAR_vspd, Ldy(speed, angle));
}
} // namespace

void SecondHalf(CInstance* self, CInstance* other, Step& step)
{
    AppleErrand(self, other);
    TreeErrand(self, other);
    TyreErrand(self, other);
    const GValue behaviour = Get(self, VAR_behaviour_script);
    if (!IsNoone(behaviour)) GameCode_CallScriptIndex(self, other, behaviour);
    SawReaction(self, other, step);
    LiftTogether(self, other, step);
    PulledApart(self, other);
    if (GameCode_Greater(Get(self, VAR_drop_timer), 0)) Add(self, VAR_drop_timer, GValue(-1));
    if (!StateIs(self, "hold with buur")) FenceLookAhead(self, other);
    HoldWithBuur(self, other);
    Set(self, VAR_hold_angle, GValue(True(On(Get(self, VAR_buur), VAR_op_schouders)) ? 90 : 0));
    GoToTarget(self, other);
    GoToItem(self, other);
    WalkingPush(self, other);
    const GValue state = Get(self, VAR_state), last = Get(self, VAR_last_state);
    const bool same = state.IsString() && last.IsString() ? TextIs(last, state.Text())
                                                          : !state.IsString() && !last.IsString() &&
                                                                GameCode_Equal(state, last);
    if (same)
        Add(self, VAR_state_timer, GValue(1));
    else
        Set(self, VAR_state_timer, GValue(0));
    Set(self, VAR_last_state, state);
}
} // namespace neighbour
