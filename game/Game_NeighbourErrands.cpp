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
const GValue kNoone(GAME_NOONE);

bool Idle(CInstance* self)
{
    return StateIs(self, "idle") && !Greater(Get(self, VAR_drop_timer), 0) && !On(Get(self, VAR_op_schouders));
}

// Sends the neighbour to take the item: it drops what it holds, hops, slows
// down and waits pause seconds before it walks.
void StartErrand(CInstance* self, CInstance* other, const GValue& target, bool stopFollowing, bool halveHeight,
                 double pause)
{
    Set(self, VAR_item_targ, target);
    Set(self, VAR_state, "go to item");
    Set(self, VAR_next_state, "idle");
    Set(self, VAR_xtarg, X(target));
    Set(self, VAR_ytarg, Y(target));
    if (stopFollowing) Set(self, VAR_volgen, GValue(0));
    LetGo(self, other);
    Jump(self, other);
    const GValue head = Get(self, VAR_hoofd);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) {
        if (v == VAR_zspd && !halveHeight) continue;
        Set(self, v, Get(self, v) * GValue(0.5));
        GameCode_SetOn(head, v, Of(head, v) * GValue(0.5));
    }
    Set(self, VAR_pause_timer, GValue(pause));
}

// The apple nearest to the orchard's centre, when it lies on the ground within 400.
void AppleErrand(CInstance* self, CInstance* other)
{
    const GValue world(OBJ_world);
    const GValue cx = Of(world, VAR_orchard_check_x), cy = Of(world, VAR_orchard_check_y);
    const GValue item = Get(self, VAR_item);
    if (!GameCode_Less(Dist(self, other, SelfX(self), SelfY(self), cx, cy), Of(world, VAR_orchard_check_radius)) ||
        !Idle(self) || On(Of(Get(self, VAR_buur), VAR_op_schouders)) ||
        (!Noone(item) && IsObject(item, OBJ_obj_apple)))
        return;
    GValue apple = GameCode_Call(self, other, BFN_instance_nearest, cx, cy, int(OBJ_obj_apple));
    if (!Noone(apple) && (!Noone(Of(apple, VAR_my_tree_top)) ||
                          Greater(Dist(self, other, SelfX(self), SelfY(self), X(apple), Y(apple)), 400)))
        apple = kNoone;
    Set(self, VAR_item_targ, apple);
    if (!Noone(apple)) StartErrand(self, other, apple, false, false, 1);
}

// The handle of the tree that the player saws.
void TreeErrand(CInstance* self, CInstance* other)
{
    const GValue saw(OBJ_obj_zaag), buur = Get(self, VAR_buur);
    if (!Exists(self, other, saw)) return;
    const GValue tree = Of(saw, VAR_zaag_targ);
    // A saw that reports a tree it has lost (for one step) gives no handle.
    const GValue handle = Noone(tree) ? kNoone : Of(tree, VAR_fake_moveable);
    if (!On(Of(buur, VAR_on_ground)) || !On(Of(saw, VAR_in_boom)) || Same(Get(self, VAR_item), handle) ||
        !Less(Dist(self, other, SelfX(self), SelfY(self), X(saw), Y(saw)), 400) ||
        !Less(Dist(self, other, X(buur), Y(buur), X(saw), Y(saw)), 240) || !Idle(self))
        return;
    Set(self, VAR_item_targ, handle);
    if (!Noone(handle)) StartErrand(self, other, handle, true, false, 1);
}

// A loose tyre near the player: the last one the instance order visits.
void TyreErrand(CInstance* self, CInstance* other)
{
    GValue chosen = kNoone;
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_obj_autoband); with.Next();)
        if (!On(Get(withSelf, VAR_ingegraven)) && Noone(Get(withSelf, VAR_my_tree)) && Less(Get(withSelf, VAR_z), 100))
            chosen = Id(withSelf);
    const GValue buur = Get(self, VAR_buur);
    if (Noone(chosen) || Same(Get(self, VAR_item), chosen) ||
        !Less(Dist(self, other, X(buur), Y(buur), X(chosen), Y(chosen)), 300) || !Idle(self))
        return;
    StartErrand(self, other, chosen, true, true, 0.2);
}

// The player's saw goes into a tree or drops out of it: the neighbour lowers
// its hands and, holding something, drops it and walks away from the tree
// while the player hops back.
void SawReaction(CInstance* self, CInstance* other, Step& step)
{
    const GValue buur = Get(self, VAR_buur), held = Of(buur, VAR_item);
    step.sawFlag = !Noone(held) && On(Of(held, VAR_is_capsule)) &&
                   (IsObject(held, OBJ_obj_zaag) || IsObject(Of(held, VAR_ander), OBJ_obj_zaag));
    step.heldSaw = kNoone;
    if (!step.sawFlag) return;
    step.heldSaw = IsObject(held, OBJ_obj_zaag) ? held : Of(held, VAR_ander);
    if (!On(Of(step.heldSaw, VAR_in_boom)) && !On(Of(step.heldSaw, VAR_valt_uit_boom))) return;
    Set(self, VAR_houd_handen_op, GValue(0));
    if (Noone(Get(self, VAR_item))) return;
    LetGo(self, other);
    const GValue tree = Of(step.heldSaw, VAR_zaag_targ);
    // Without its tree there is no place to walk away from.
    if (Noone(tree)) return;
    Set(self, VAR_xtarg, X(tree) + Ldx(self, other, GValue(250), GValue(50)));
    Set(self, VAR_ytarg, Y(tree) + Ldy(self, other, GValue(250), GValue(50)));
    Set(self, VAR_state, "go to target");
    Set(self, VAR_next_state, "idle");
    Set(self, VAR_volgen, GValue(0));
    const GValue angle = Of(buur, VAR_angle);
    const GValue hx = Ldx(self, other, GValue(2.5), angle), hy = Ldy(self, other, GValue(2.5), angle);
    GameCode_SetOn(buur, VAR_hspd, hx);
    GameCode_SetOn(buur, VAR_vspd, hy);
    GameCode_SetOn(buur, VAR_zspd, GValue(8));
    const GValue head = Of(buur, VAR_hoofd);
    GameCode_SetOn(head, VAR_hspd, hx * GValue(1.1));
    GameCode_SetOn(head, VAR_vspd, hy * GValue(1.1));
    GameCode_SetOn(head, VAR_zspd, GValue(8));
}

// The player lifts one end of an item two can carry: the neighbour goes for
// the other end, or, the item being fastened and raised, for the player.
void LiftTogether(CInstance* self, CInstance* other, const Step& step)
{
    const GValue item = Get(self, VAR_item), buur = Get(self, VAR_buur), carried = Of(buur, VAR_item);
    if (!Noone(item) && On(Of(item, VAR_is_capsule))) return;
    if (Noone(carried) || !Exists(self, other, carried)) return;
    if (!On(Of(carried, VAR_is_capsule)) || !On(Of(carried, VAR_til_samen)) || !On(Of(carried, VAR_sleep_item))) return;
    if (step.sawFlag && On(Of(step.heldSaw, VAR_in_boom))) return;
    const GValue fastenings = Of(carried, VAR_vastgemaakt_count), far = Of(carried, VAR_ander);
    if (GameCode_Equal(fastenings, GValue(0)) &&
        GameCode_Less(Z(far), Get(self, VAR_z) + Get(self, VAR_radius) * GValue(5))) {
        Set(self, VAR_item_targ, far);
        Set(self, VAR_state, "go to item");
        Set(self, VAR_next_state, "hold with buur");
        Set(self, VAR_xtarg, X(far));
        Set(self, VAR_ytarg, Y(far));
    } else if (!GameCode_Equal(fastenings, GValue(0)) && On(Of(buur, VAR_hold_up))) {
        Set(self, VAR_item_targ, buur);
        Set(self, VAR_state, "go to item");
        Set(self, VAR_next_state, "idle");
        Set(self, VAR_xtarg, X(buur));
        Set(self, VAR_ytarg, Y(buur));
    }
    LetGo(self, other);
}

// Both hold the very same instance and are pulled too far apart.
void PulledApart(CInstance* self, CInstance* other)
{
    const GValue buur = Get(self, VAR_buur), held = Of(buur, VAR_item);
    if (Noone(held) || !Same(held, Get(self, VAR_item))) return;
    const GValue half(0.5);
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, SelfX(self), SelfY(self),
                                         Get(self, VAR_z) * half, X(buur), Y(buur), Z(buur) * half);
    if (!GameCode_Greater(d, Get(self, VAR_draw_radius) * GValue(4))) return;
    LetGo(self, other);
    Set(self, VAR_drop_timer, GValue(60));
}

// Every 22nd step of moving on the ground: a fence twelve steps ahead makes the neighbour hop.
void FenceLookAhead(CInstance* self, CInstance* other)
{
    const GValue hspd = Get(self, VAR_hspd), vspd = Get(self, VAR_vspd);
    if (!Greater(Dist(self, other, GValue(0), GValue(0), hspd, vspd), 0.5) || !On(Get(self, VAR_on_ground))) {
        Set(self, VAR_jump_timer, GValue(0));
        return;
    }
    const GValue count = Get(self, VAR_jump_timer);
    Set(self, VAR_jump_timer, count + GValue(1));
    if (!Greater(count, 20)) return;
    const GValue ahead(12);
    GameCode_SetBuiltin(self, BVAR_x, SelfX(self) + hspd * ahead);
    GameCode_SetBuiltin(self, BVAR_y, SelfY(self) + vspd * ahead);
    const GValue hit = GameCode_CallScript(vls_Script_collide_hek, self, other, GValue(OBJ_obj_hek), GValue(0));
    GameCode_SetBuiltin(self, BVAR_x, SelfX(self) - hspd * ahead);
    GameCode_SetBuiltin(self, BVAR_y, SelfY(self) - vspd * ahead);
    if (On(hit)) Jump(self, other);
    Set(self, VAR_jump_timer, GValue(0));
}

// Carrying with the player: following his pushes along the item, standing
// beyond its far end, letting go with him, the hands stepping along it.
void HoldWithBuur(CInstance* self, CInstance* other)
{
    if (!StateIs(self, "hold with buur") || Noone(Get(self, VAR_item))) return;
    const GValue buur = Get(self, VAR_buur);
    const bool raised = On(Of(buur, VAR_hold_up));
    {
        const GValue item = Get(self, VAR_item), far = Of(item, VAR_ander);
        const GValue zero(0), px = Of(buur, VAR_hspd_plus), py = Of(buur, VAR_vspd_plus);
        const GValue pushDir = Dir(self, other, zero, zero, px, py);
        const GValue pushLength = Dist(self, other, zero, zero, px, py);
        const GValue itemDir = Dir(self, other, X(item), Y(item), X(far), Y(far));
        const GValue along = Ldx(self, other, pushLength, pushDir - itemDir);
        if (!raised && On(Get(self, VAR_on_ground))) {
            Add(self, VAR_hspd, Ldx(self, other, along, itemDir));
            Add(self, VAR_vspd, Ldy(self, other, along, itemDir));
        }
    }
    const GValue carried = Of(buur, VAR_item);
    if (!Noone(carried) && On(Of(carried, VAR_is_capsule)) && !raised) {
        const GValue far = Of(carried, VAR_ander);
        const GValue endDir = Dir(self, other, X(carried), Y(carried), X(far), Y(far));
        const GValue reach = Of(buur, VAR_radius) * GValue(1.5) + Of(carried, VAR_radius);
        const GValue ex = X(far) + Ldx(self, other, reach, endDir), ey = Y(far) + Ldy(self, other, reach, endDir);
        if (Greater(Dist(self, other, SelfX(self), SelfY(self), ex, ey), 1) && On(Get(self, VAR_on_ground))) {
            const GValue dir = Dir(self, other, SelfX(self), SelfY(self), ex, ey);
            Add(self, VAR_hspd, Ldx(self, other, GValue(0.2), dir));
            Add(self, VAR_vspd, Ldy(self, other, GValue(0.2), dir));
        }
    }
    if (Noone(carried)) {
        LetGo(self, other);
        Set(self, VAR_state, "idle");
    }
    const GValue item = Get(self, VAR_item);
    if (Noone(item) || !On(Of(item, VAR_is_capsule))) return;
    const GValue length = Of(item, VAR_length);
    GValue grip = (GValue(1) - GameCode_Call(self, other, BFN_clamp,
                                             (GValue(1) - Of(buur, VAR_hold_t)) * GValue(2), 0, 1)) *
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
    if (!StateIs(self, "go to item") || Greater(Get(self, VAR_pause_timer), 0)) return;
    if (!TextIs(Get(self, VAR_next_state), "hold with buur") && On(Get(self, VAR_on_ground)))
        Set(self, VAR_houd_handen_op, GValue(1));
    const GValue target = Get(self, VAR_item_targ);
    if (!Exists(self, other, target)) {
        Set(self, VAR_lopen, GValue(0));
        Set(self, VAR_state, "idle");
        return;
    }
    Set(self, VAR_xtarg, X(target));
    Set(self, VAR_ytarg, Y(target));
    Set(self, VAR_lopen, GValue(1));
    GValue grab = Get(self, VAR_radius) * GValue(3) + Of(target, VAR_radius);
    if (IsObject(target, OBJ_obj_autoband) && On(Of(target, VAR_ingegraven))) grab = grab + Get(self, VAR_draw_radius);
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, Get(self, VAR_navel_x),
                                         Get(self, VAR_navel_y), Get(self, VAR_navel_z), X(target), Y(target),
                                         Z(target));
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
    if (On(Get(self, VAR_lopen)) && !Greater(Get(self, VAR_pause_timer), 0)) {
        direction = Dir(self, other, SelfX(self), SelfY(self), Get(self, VAR_xtarg), Get(self, VAR_ytarg));
        speed = GValue(0.4);
        const GValue item = Get(self, VAR_item);
        if (Noone(item) || !On(Of(item, VAR_sleep_item))) TurnToward(self, other, direction, GValue(0.05));
        if (StateIs(self, "go to item")) speed = GValue(0.55);
    }
    if (!On(Get(self, VAR_on_ground))) return;
    Add(self, VAR_hspd, Ldx(self, other, speed, direction));
    Add(self, VAR_vspd, Ldy(self, other, speed, direction));
    const GValue head = Get(self, VAR_hoofd), angle = Get(self, VAR_angle);
    GameBodies_Add(head, VAR_hspd, Ldx(self, other, speed, angle));
    GameBodies_Add(head, VAR_vspd, Ldy(self, other, speed, angle));
}
} // namespace

void SecondHalf(CInstance* self, CInstance* other, Step& step)
{
    AppleErrand(self, other);
    TreeErrand(self, other);
    TyreErrand(self, other);
    const GValue behaviour = Get(self, VAR_behaviour_script);
    if (!Noone(behaviour)) GameCode_CallScriptIndex(self, other, behaviour);
    SawReaction(self, other, step);
    LiftTogether(self, other, step);
    PulledApart(self, other);
    if (Greater(Get(self, VAR_drop_timer), 0)) Add(self, VAR_drop_timer, GValue(-1));
    if (!StateIs(self, "hold with buur")) FenceLookAhead(self, other);
    HoldWithBuur(self, other);
    Set(self, VAR_hold_angle, GValue(On(Of(Get(self, VAR_buur), VAR_op_schouders)) ? 90 : 0));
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
