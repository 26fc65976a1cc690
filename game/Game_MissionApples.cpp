// The apple mission: three delivered apples complete it. The neighbour picks
// up apples lying on the ground and takes them to the delivery point, and
// with none about now and then goes to shake a tree that bears apples.
#include <cmath>

#include "game/Game_Neighbour.h"

using namespace neighbour;

VLS_FUNCTION(vls_Script_mission_apples_start)
{
    GameScript script("vls_Script_mission_apples_start", result);
    GameCode_SetOn(Buurman(), VAR_behaviour_script, GValue(SCR_buurman_apples));
    GameCode_SetOn(Buurman(), VAR_shaken_tree_timer, GValue(6) * GameCode_GetBuiltin(self, BVAR_room_speed));
    GameCode_SetOn(Buurman(), VAR_apple_timer, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Script_mission_apples)
{
    GameScript script("vls_Script_mission_apples", result);
    int delivered = 0;
    CInstance* apple = self;
    CInstance* caller = other;
    for (GameWith with(apple, caller, OBJ_obj_apple); with.Next();)
        if (True(Get(apple, VAR_delivered))) ++delivered;
    if (delivered >= 3) GameCode_CallScript(vls_Script_complete_mission, self, other);
    return result;
}

namespace {

// Truncated toward zero, above 0.

bool SomeoneOnShoulders(CInstance* self)
{
    return True(On(GValue(OBJ_man), VAR_op_schouders)) || True(Get(self, VAR_op_schouders));
}

// In idle: an apple lying about is fetched after 41 idle steps; with none, a
// tree that bears apples is visited now and then.
void IdleTrips(CInstance* self, CInstance* other)
{
    const GValue room = GameCode_GetBuiltin(self, BVAR_room_speed);
    const GValue target = Get(self, VAR_target_apple);
    if (IsNoone(target)) {
        Set(self, VAR_apple_timer, GValue(0));
        Add(self, VAR_shaken_tree_timer, GValue(-1));
        if (!GameCode_Greater(Get(self, VAR_state_timer), 70) || !GameCode_Less(Get(self, VAR_shaken_tree_timer), 0) ||
            SomeoneOnShoulders(self))
            return;
        Set(self, VAR_shaken_tree_timer, GameCode_Call(self, other, BFN_random_range, 5, 15) * room);
        CInstance* apple = self;
        CInstance* caller = other;
        for (GameWith with(apple, caller, OBJ_obj_apple); with.Next();) {
            const GValue crown = Get(apple, VAR_my_tree_top);
            if (!IsNoone(crown)) Set(self, VAR_item_targ, On(On(crown, VAR_parent), VAR_fake_moveable));
        }
        // With no tree bearing an apple there is nothing to shake.
        const GValue handle = Get(self, VAR_item_targ);
        if (IsNoone(handle) || !Exists(self, other, handle)) return;
        Set(self, VAR_xtarg, XOn(handle));
        Set(self, VAR_ytarg, YOn(handle));
        Set(self, VAR_next_state, "shake tree");
        Set(self, VAR_state, "go to item");
        Set(self, VAR_lopen, GValue(1));
        Set(self, VAR_shake_dir, GameCode_Call(self, other, BFN_random, 360));
        return;
    }
    Add(self, VAR_apple_timer, GValue(1));
    if (!GameCode_Greater(Get(self, VAR_apple_timer), 40) || SomeoneOnShoulders(self)) return;
    Set(self, VAR_item_targ, target);
    Set(self, VAR_xtarg, XOn(target));
    Set(self, VAR_ytarg, YOn(target));
    Set(self, VAR_next_state, "deliver apple");
    Set(self, VAR_state, "go to item");
    Set(self, VAR_apple_timer, GValue(0));
    Set(self, VAR_lopen, GValue(1));
}

// A tree trip ends when someone holds the neighbour, an apple lies about, the
// neighbour holds nothing or the player rides on its shoulders.
void TreeTripGuard(CInstance* self, CInstance* other)
{
    const bool trip = (StateIs(self, "go to item") && !TextIs(Get(self, VAR_next_state), "deliver apple")) ||
                      StateIs(self, "shake tree");
    if (!trip) return;
    const GValue held = Get(self, VAR_pick_up_count) + On(Get(self, VAR_ander), VAR_pick_up_count);
    if (!GameCode_Greater(held, 0) && IsNoone(Get(self, VAR_target_apple)) && !IsNoone(Get(self, VAR_item)) &&
        !GameCode_FlagOn(On(GValue(OBJ_man), VAR_op_schouders)))
        return;
    Set(self, VAR_state_timer, GValue(0));
    LetGo(self, other);
    Set(self, VAR_state, "idle");
    Set(self, VAR_lopen, GValue(0));
}
} // namespace

VLS_FUNCTION(vls_Script_buurman_apples)
{
    GameScript script("vls_Script_buurman_apples", result);
    if (StateIs(self, "idle") || StateIs(self, "shake tree")) {
        GValue target = Noone();
        CInstance* apple = self;
        CInstance* caller = other;
        for (GameWith with(apple, caller, OBJ_obj_apple); with.Next();)
            if (IsNoone(Get(apple, VAR_my_tree_top)) && !True(Get(apple, VAR_delivered))) target = Id(apple);
        Set(self, VAR_target_apple, target);
    }
    if (StateIs(self, "idle")) IdleTrips(self, other);
    TreeTripGuard(self, other);
    if (StateIs(self, "shake tree")) {
        if (GameCode_Greater(Get(self, VAR_state_timer), 30)) {
            Set(self, VAR_shake_dir, GameCode_Call(self, other, BFN_random, 360));
            Set(self, VAR_state_timer, GValue(0));
        }
        const GValue dir = Get(self, VAR_shake_dir);
        Add(self, VAR_hspd, Ldx(GValue(0.1), dir));
        Add(self, VAR_vspd, Ldy(GValue(0.1), dir));
    }
    if (StateIs(self, "deliver apple")) {
        const GValue point(OBJ_obj_deliverpoint);
        Set(self, VAR_state, "go to target");
        Set(self, VAR_xtarg, XOn(point));
        Set(self, VAR_ytarg, YOn(point));
    }
    // Nothing enters this state; it would leave the apple delivered and go back to the player.
    if (StateIs(self, "reached target")) {
        const GValue item = Get(self, VAR_item);
        if (IsNoone(item)) {
            Set(self, VAR_lopen, GValue(0));
            Set(self, VAR_state, "idle");
        } else {
            Set(self, VAR_lopen, GValue(1));
            GameCode_SetOn(item, VAR_delivered, GValue(1));
            LetGo(self, other);
            const GValue player(OBJ_man);
            Set(self, VAR_state, "go to target");
            Set(self, VAR_xtarg, XOn(player));
            Set(self, VAR_ytarg, YOn(player));
        }
    }
    return result;
}
