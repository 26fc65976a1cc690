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
        if (On(Get(apple, VAR_delivered))) ++delivered;
    if (delivered >= 3) GameCode_CallScript(vls_Script_complete_mission, self, other);
    return result;
}

namespace {
const GValue kNoone(GAME_NOONE);

// Truncated toward zero, above 0.
bool Whole(const GValue& v) { return GameCode_IsPlainKind(v.value.kind) && std::trunc(v.Real()) > 0; }

bool SomeoneOnShoulders(CInstance* self)
{
    return On(Of(GValue(OBJ_man), VAR_op_schouders)) || On(Get(self, VAR_op_schouders));
}

// In idle: an apple lying about is fetched after 41 idle steps; with none, a
// tree that bears apples is visited now and then.
void IdleTrips(CInstance* self, CInstance* other)
{
    const GValue room = GameCode_GetBuiltin(self, BVAR_room_speed);
    const GValue target = Get(self, VAR_target_apple);
    if (Noone(target)) {
        Set(self, VAR_apple_timer, GValue(0));
        Add(self, VAR_shaken_tree_timer, GValue(-1));
        if (!Greater(Get(self, VAR_state_timer), 70) || !Less(Get(self, VAR_shaken_tree_timer), 0) ||
            SomeoneOnShoulders(self))
            return;
        Set(self, VAR_shaken_tree_timer, GameCode_Call(self, other, BFN_random_range, 5, 15) * room);
        CInstance* apple = self;
        CInstance* caller = other;
        for (GameWith with(apple, caller, OBJ_obj_apple); with.Next();) {
            const GValue crown = Get(apple, VAR_my_tree_top);
            if (!Noone(crown)) Set(self, VAR_item_targ, Of(Of(crown, VAR_parent), VAR_fake_moveable));
        }
        // With no tree bearing an apple there is nothing to shake.
        const GValue handle = Get(self, VAR_item_targ);
        if (Noone(handle) || !Exists(self, other, handle)) return;
        Set(self, VAR_xtarg, X(handle));
        Set(self, VAR_ytarg, Y(handle));
        Set(self, VAR_next_state, "shake tree");
        Set(self, VAR_state, "go to item");
        Set(self, VAR_lopen, GValue(1));
        Set(self, VAR_shake_dir, GameCode_Call(self, other, BFN_random, 360));
        return;
    }
    Add(self, VAR_apple_timer, GValue(1));
    if (!Greater(Get(self, VAR_apple_timer), 40) || SomeoneOnShoulders(self)) return;
    Set(self, VAR_item_targ, target);
    Set(self, VAR_xtarg, X(target));
    Set(self, VAR_ytarg, Y(target));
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
    const GValue held = Get(self, VAR_pick_up_count) + Of(Get(self, VAR_ander), VAR_pick_up_count);
    if (!Greater(held, 0) && Noone(Get(self, VAR_target_apple)) && !Noone(Get(self, VAR_item)) &&
        !Whole(Of(GValue(OBJ_man), VAR_op_schouders)))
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
        GValue target = kNoone;
        CInstance* apple = self;
        CInstance* caller = other;
        for (GameWith with(apple, caller, OBJ_obj_apple); with.Next();)
            if (Noone(Get(apple, VAR_my_tree_top)) && !On(Get(apple, VAR_delivered))) target = Id(apple);
        Set(self, VAR_target_apple, target);
    }
    if (StateIs(self, "idle")) IdleTrips(self, other);
    TreeTripGuard(self, other);
    if (StateIs(self, "shake tree")) {
        if (Greater(Get(self, VAR_state_timer), 30)) {
            Set(self, VAR_shake_dir, GameCode_Call(self, other, BFN_random, 360));
            Set(self, VAR_state_timer, GValue(0));
        }
        const GValue dir = Get(self, VAR_shake_dir);
        Add(self, VAR_hspd, Ldx(self, other, GValue(0.1), dir));
        Add(self, VAR_vspd, Ldy(self, other, GValue(0.1), dir));
    }
    if (StateIs(self, "deliver apple")) {
        const GValue point(OBJ_obj_deliverpoint);
        Set(self, VAR_state, "go to target");
        Set(self, VAR_xtarg, X(point));
        Set(self, VAR_ytarg, Y(point));
    }
    // Nothing enters this state; it would leave the apple delivered and go back to the player.
    if (StateIs(self, "reached target")) {
        const GValue item = Get(self, VAR_item);
        if (Noone(item)) {
            Set(self, VAR_lopen, GValue(0));
            Set(self, VAR_state, "idle");
        } else {
            Set(self, VAR_lopen, GValue(1));
            GameCode_SetOn(item, VAR_delivered, GValue(1));
            LetGo(self, other);
            const GValue player(OBJ_man);
            Set(self, VAR_state, "go to target");
            Set(self, VAR_xtarg, X(player));
            Set(self, VAR_ytarg, Y(player));
        }
    }
    return result;
}
