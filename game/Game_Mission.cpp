// The mission system kept on the world: the dispatcher that starts a mission
// when both characters come near its waypoint, runs it, drops it when the
// player walks away and pauses after its completion; the completion, the
// request script, and the neighbour's following while no mission runs.
// Nothing in the game starts a mission; the scripts work when they are run.
#include "game/Game_Neighbour.h"

// A small state machine on active_mission, advanced by one call of handle_missions at a time. With
// no active mission it looks for one to start; otherwise it runs the active script and checks the
// distance to the waypoint. A mission reports success through complete_mission, which only marks
// it and raises cur_mission_completed; the handler then counts out the pause and clears the active
// mission. The neighbour is steered by whichever script behaviour_script names: the follow script
// between missions, another once a start script has set its own.
VLS_FUNCTION(vls_Script_mission_apples_start);
VLS_FUNCTION(vls_Script_mission_voetbal_start);
VLS_FUNCTION(vls_Script_mission_tuin_start);

using namespace neighbour;

namespace {

GValue Waypoint(CInstance* self, CInstance* other, const GValue& name)
{
    // The key is the mission's script name; a name that is not in the map gives undefined, which
    // callers must test before reading a position.
    return GameCode_Call(self, other, BFN_ds_map_find_value, Get(self, VAR_level_obj), name);
}
// Works for either character: the object passed in decides whose distance is measured.
GValue PlayerDistance(CInstance* self, CInstance* other, int object, const GValue& waypoint)
{
    const GValue who(object);
    return Dist(self, other, XOn(who), YOn(who), XOn(waypoint), YOn(waypoint));
}

void StartMission(CInstance* self, CInstance* other, const GValue& mission, const GValue& name)
{
    Set(self, VAR_active_mission, mission);
    GameCode_SetOn(Buurman(), VAR_lopen, GValue(0));
    const GValue active = Get(self, VAR_active_mission);
    // A mission that matches none of the three still becomes active, just without a start script.
    if (GameCode_Equal(active, GValue(SCR_mission_apples)))
        GameCode_CallScript(vls_Script_mission_apples_start, self, other);
    else if (GameCode_Equal(active, GValue(SCR_mission_voetbal)))
        GameCode_CallScript(vls_Script_mission_voetbal_start, self, other);
    else if (GameCode_Equal(active, GValue(SCR_mission_tuin)))
        GameCode_CallScript(vls_Script_mission_tuin_start, self, other);
    // Set after the start script, so the new behaviour begins from idle, the state in which the
    // follow, apple and football scripts make their first move.
    GameCode_SetOn(Buurman(), VAR_state, GValue("idle"));
    const GValue shown = GValue(12) * GameCode_GetBuiltin(self, BVAR_room_speed);
    // The loop rebinds the pair it is given, so it gets copies; self and other are still needed
    // for the message below.
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_bubble); with.Next();) Set(withSelf, VAR_visible_timer, shown);
    GameCode_Call(self, other, BFN_show_debug_message, GValue("started ") + name);
}
} // namespace

VLS_FUNCTION(vls_Script_handle_missions)
{
    GameScript script("vls_Script_handle_missions", result);
    if (IsNoone(Get(self, VAR_active_mission))) {
        // This must come before the loop: StartMission may install the mission's own behaviour,
        // and setting the follow script afterwards would undo it.
        GameCode_SetOn(Buurman(), VAR_behaviour_script, GValue(SCR_buurman_follow_player));
        for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_mission_count)); ++i) {
            // A completed mission is never started again from here; one dropped by walking away is
            // not marked and can start anew.
            if (True(GameCode_Get(self, VAR_mission_completed_arr, i))) continue;
            const GValue mission = GameCode_Get(self, VAR_missions, i);
            const GValue name = GameCode_Call(self, other, BFN_script_get_name, mission);
            const GValue waypoint = Waypoint(self, other, name);
            if (True(GameCode_Call(self, other, BFN_is_undefined, waypoint))) {
                GameCode_Call(self, other, BFN_show_debug_message, GValue("no waypoint for ") + name);
                continue;
            }
            // The player must be within 500 and the neighbour within 250. As a running mission is
            // dropped only at 700, a player at 600 keeps one going but cannot start one, which
            // prevents flicker at the edge.
            if (GameCode_Less(PlayerDistance(self, other, OBJ_man, waypoint), 500) &&
                GameCode_Less(PlayerDistance(self, other, OBJ_buurman, waypoint), 500 * 0.5))
                StartMission(self, other, mission, name);
        }
    } else {
        const GValue active = Get(self, VAR_active_mission);
        // The name comes from the value read before the script runs, so the waypoint looked up
        // below belongs to the mission that was run.
        const GValue name = GameCode_Call(self, other, BFN_script_get_name, active);
        GameCode_CallScriptIndex(self, other, active);
        // The tests below run in order and stop at the first that holds, so the distance is
        // measured only to a waypoint that exists.
        const GValue waypoint = Waypoint(self, other, name);
        // A waypoint that is gone drops the mission as walking away does.
        if (!GameCode_IsPlainKind(waypoint.value.kind) || !Exists(self, other, waypoint) ||
            !GameCode_Less(PlayerDistance(self, other, OBJ_man, waypoint), 700))
            Set(self, VAR_active_mission, Noone());
    }
    // Tested after the mission has run, so a completion in this call is already counted here. At a
    // room speed of 60 the timer must exceed 360, which takes 361 calls.
    if (True(Get(self, VAR_cur_mission_completed))) {
        Add(self, VAR_mission_complete_timer, GValue(1));
        if (GameCode_Greater(Get(self, VAR_mission_complete_timer),
                             GValue(6) * GameCode_GetBuiltin(self, BVAR_room_speed))) {
            Set(self, VAR_cur_mission_completed, GValue(0));
            Set(self, VAR_active_mission, Noone());
            Set(self, VAR_next_mission, Noone());
        }
    } else {
        // Also clears the count left by the last pause, on the call after the flag went down.
        Set(self, VAR_mission_complete_timer, GValue(0));
    }
    return result;
}

VLS_FUNCTION(vls_Script_complete_mission)
{
    GameScript script("vls_Script_complete_mission", result);
    // The mission script keeps running during the pause and may report success on each call; only
    // the first report counts.
    if (True(Get(self, VAR_cur_mission_completed))) return result;
    const GValue active = Get(self, VAR_active_mission);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_mission_count)); ++i)
        if (GameCode_Equal(GameCode_Get(self, VAR_missions, i), active))
            GameCode_Set(self, VAR_mission_completed_arr, i, GValue(1));
    // The active mission is left in place, because the handler clears it when the pause ends.
    Set(self, VAR_cur_mission_completed, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Script_init_mission)
{
    GameScript script("vls_Script_init_mission", result);
    // Without an argument a default GValue is stored.
    Set(self, VAR_next_mission, GameCode_ArgOr(argc, args, 0, GValue()));
    return result;
}

// Between missions the neighbour walks after the player beyond its follow
// distance and, on each arrival, draws a new one.
VLS_FUNCTION(vls_Script_buurman_follow_player)
{
    GameScript script("vls_Script_buurman_follow_player", result);
    // In any other state nothing is touched, so was_close_enough keeps its value from the last
    // idle call.
    if (!StateIs(self, "idle")) return result;
    const GValue player(OBJ_man);
    const bool close =
        GameCode_Less(Dist(self, other, X(self), Y(self), XOn(player), YOn(player)), Get(self, VAR_follow_dist));
    if (close) {
        Set(self, VAR_lopen, GValue(0));
        // Only the change from far to close draws a new distance. Arriving at 199 with a limit of
        // 200 and drawing 120 makes the neighbour walk on until it is under 120, then draw again;
        // drawing 220 lets it stand.
        if (!True(Get(self, VAR_was_close_enough)))
            Set(self, VAR_follow_dist, GameCode_Call(self, other, BFN_random_range, 100, 240));
    } else {
        // The target is refreshed on each call while the player is too far, so the neighbour
        // tracks a moving player.
        Set(self, VAR_xtarg, XOn(player));
        Set(self, VAR_ytarg, YOn(player));
        Set(self, VAR_lopen, GValue(1));
    }
    // Stored last, since the test above needs the value from the previous call.
    Set(self, VAR_was_close_enough, GValue(close ? 1 : 0));
    return result;
}
