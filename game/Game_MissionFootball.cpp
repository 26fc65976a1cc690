// The football mission: a goal of two uprights standing in holes, joined by
// a crossbar, near one of the two goal targets brings a football down on the
// waypoint and completes the mission; the neighbour fetches the ball once.
#include "game/Game_Neighbour.h"

using namespace neighbour;

namespace {
// A number value naming an instance (a hole's or piece's unset link never does).
bool Link(const GValue& v) { return GameCode_IsPlainKind(v.value.kind) && !IsNoone(v); }

// The target's satisfied when the midpoint lies within its radius (a target
// missing from the level map counts as none).
void Satisfy(CInstance* self, CInstance* other, const GValue& goal, const GValue& mx, const GValue& my)
{
    if (!Link(goal)) return;
    if (GameCode_Less(Dist(self, other, mx, my, XOn(goal), YOn(goal)), On(goal, VAR_check_radius)))
        GameCode_SetOn(goal, VAR_satisfied, GValue(1));
}
} // namespace

VLS_FUNCTION(vls_Script_mission_voetbal_start)
{
    GameScript script("vls_Script_mission_voetbal_start", result);
    GameCode_SetOn(Buurman(), VAR_went_to_voetbal, GValue(0));
    GameCode_SetOn(Buurman(), VAR_behaviour_script, GValue(SCR_buurman_voetbal));
    GameCode_SetOn(Buurman(), VAR_state, GValue("idle"));
    GameCode_SetOn(GValue(OBJ_world), VAR_goal_built, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Script_mission_voetbal)
{
    GameScript script("vls_Script_mission_voetbal", result);
    const GValue map = Get(self, VAR_level_obj);
    const GValue goal1 = GameCode_Call(self, other, BFN_ds_map_find_value, map, "doel1");
    const GValue goal2 = GameCode_Call(self, other, BFN_ds_map_find_value, map, "doel2");
    for (const GValue* goal : {&goal1, &goal2})
        if (Link(*goal)) GameCode_SetOn(*goal, VAR_satisfied, GValue(0));
    CInstance* hole = self;
    CInstance* caller = other;
    for (GameWith with(hole, caller, OBJ_obj_gat); with.Next();) {
        const GValue a = Get(hole, VAR_occupied_by);
        if (!Link(a)) continue;
        for (int32_t j = 0; GameCode_Less(GValue(j), On(a, VAR_my_cons_count)); ++j) {
            const GValue b = On(a, VAR_my_cons, j);
            if (GameCode_Less(On(b, VAR_my_cons_count), GValue(2)) || !IsNoone(On(b, VAR_my_gat))) continue;
            for (int32_t k = 0; GameCode_Less(GValue(k), On(b, VAR_my_cons_count)); ++k) {
                const GValue c = On(b, VAR_my_cons, k);
                if (Same(c, a) || IsNoone(On(c, VAR_my_gat))) continue;
                const GValue second = On(c, VAR_my_gat);
                const GValue mx = (X(hole) + XOn(second)) / GValue(2), my = (Y(hole) + YOn(second)) / GValue(2);
                Satisfy(self, other, goal1, mx, my);
                Satisfy(self, other, goal2, mx, my);
            }
        }
    }
    const bool satisfied =
        (Link(goal1) && True(On(goal1, VAR_satisfied))) || (Link(goal2) && True(On(goal2, VAR_satisfied)));
    if (!satisfied) return result;
    if (!True(Get(self, VAR_goal_built))) {
        Set(self, VAR_goal_built, GValue(1));
        // Without its waypoint there is no place for the ball to drop.
        const GValue waypoint = GameCode_Call(self, other, BFN_ds_map_find_value, map, "mission_voetbal");
        if (Link(waypoint) && Exists(self, other, waypoint)) {
            const GValue ball =
                GameCode_Call(self, other, BFN_instance_create, XOn(waypoint), YOn(waypoint), int(OBJ_obj_voetbal));
            GameCode_SetOn(ball, VAR_z, GValue(100));
        }
    }
    GameCode_CallScript(vls_Script_complete_mission, self, other);
    return result;
}

// Once a ball exists, the idle neighbour hops, drops what it holds and goes
// to fetch it (once per start of the mission).
VLS_FUNCTION(vls_Script_buurman_voetbal)
{
    GameScript script("vls_Script_buurman_voetbal", result);
    const GValue ball(OBJ_obj_voetbal);
    if (!StateIs(self, "idle") || !ExistsReal(self, other, ball) || True(Get(self, VAR_went_to_voetbal))) return result;
    Set(self, VAR_went_to_voetbal, GValue(1));
    Set(self, VAR_item_targ, ball);
    Set(self, VAR_xtarg, XOn(ball));
    Set(self, VAR_ytarg, YOn(ball));
    Jump(self, other);
    Set(self, VAR_next_state, "idle");
    Set(self, VAR_state, "go to item");
    Set(self, VAR_op_schouders, GValue(0));
    GameCode_SetOn(GValue(OBJ_man), VAR_op_schouders, GValue(0));
    LetGo(self, other);
    Set(self, VAR_lopen, GValue(1));
    return result;
}
