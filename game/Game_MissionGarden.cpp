// The garden mission: within 700 of its waypoint every fence between the
// garden's own posts built, fewer than three weeds, three flowers in bloom and
// a scarecrow with its head complete it; the neighbour now and then picks a
// weed. Its set-up places two balls and a seeded part of the fences.
#include <cmath>

#include "game/Game_Neighbour.h"

VLS_FUNCTION(vls_Script_point_dist_squared);
VLS_FUNCTION(vls_Script_create_hek_optie);

using namespace neighbour;

namespace {
// Compared with a squared distance, so no root is needed. The test is a strict less-than: a thing
// exactly 700 away is outside the garden.
constexpr double kGardenSquared = 700.0 * 700.0;

// The lookup can come back without an instance when the map has no such key, so callers test the
// value's kind before they ask whether it exists.
GValue GardenWaypoint(CInstance* self, CInstance* other)
{
    return GameCode_Call(self, other, BFN_ds_map_find_value, On(GValue(OBJ_world), VAR_level_obj), "mission_tuin");
}
bool InGarden(CInstance* self, CInstance* other, CInstance* instance, const GValue& waypoint)
{
    return GameCode_Less(GameCode_CallScript(vls_Script_point_dist_squared, self, other, X(instance), Y(instance),
                                             XOn(waypoint), YOn(waypoint)),
                         kGardenSquared);
}
} // namespace

VLS_FUNCTION(vls_Script_mission_tuin_start)
{
    GameScript script("vls_Script_mission_tuin_start", result);
    GameCode_Call(self, other, BFN_randomize);
    // SecondHalf runs the script index stored here on every step of the neighbour, after its
    // errands and before the saw reaction.
    GameCode_SetOn(Buurman(), VAR_behaviour_script, GValue(SCR_buurman_tuin));
    GameCode_SetOn(Buurman(), VAR_onkruid_timer, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Script_mission_tuin)
{
    GameScript script("vls_Script_mission_tuin", result);
    const GValue w = GardenWaypoint(self, other);
    // Without its waypoint there is no garden to judge.
    if (!GameCode_IsPlainKind(w.value.kind) || !Exists(self, other, w)) return result;
    int fences = 0, built = 0, weeds = 0, flowers = 0, scarecrows = 0;
    CInstance* it = self;
    CInstance* caller = other;
    // GameWith moves it and caller along as it visits instances, while self and other keep the
    // original pair for the completion call at the end.
    for (GameWith with(it, caller, OBJ_obj_hek_optie); with.Next();) {
        const GValue p1 = Get(it, VAR_paaltje1), p2 = Get(it, VAR_paaltje2);
        // Both posts must exist before their player_made is read, so the order of these tests
        // matters. One post placed by the player is enough to leave the fence out of both counts.
        if (!ExistsReal(it, caller, p1) || !ExistsReal(it, caller, p2) || True(On(p1, VAR_player_made)) ||
            True(On(p2, VAR_player_made)) || !InGarden(it, caller, it, w))
            continue;
        ++fences;
        if (True(Get(it, VAR_used))) ++built;
    }
    for (GameWith with(it, caller, OBJ_obj_onkruid); with.Next();)
        if (InGarden(it, caller, it, w)) ++weeds;
    for (GameWith with(it, caller, OBJ_obj_flower); with.Next();)
        if (TextIs(Get(it, VAR_state), "grown") && InGarden(it, caller, it, w)) ++flowers;
    for (GameWith with(it, caller, OBJ_obj_scarecrow); with.Next();)
        if (InGarden(it, caller, it, w) && GameCode_FlagOn(Get(it, VAR_has_head))) ++scarecrows;
    // Each condition adds 0 or 1, so a score of 4 means all of them hold. One scarecrow, two
    // weeds, three flowers and 5 of 5 fences give 4; a third weed drops it to 3. With no fences to
    // count, 0 == 0 passes.
    const int score = (scarecrows >= 1) + (weeds < 3) + (flowers >= 3) + (fences == built);
    if (score >= 4) GameCode_CallScript(vls_Script_complete_mission, self, other);
    return result;
}

// After 200 idle runs the neighbour goes for the weed nearest a point drawn near it.
VLS_FUNCTION(vls_Script_buurman_tuin)
{
    GameScript script("vls_Script_buurman_tuin", result);
    if (StateIs(self, "idle")) {
        Add(self, VAR_onkruid_timer, GValue(1));
        if (GameCode_Greater(Get(self, VAR_onkruid_timer), 200)) {
            // The offset varies the choice: from (500, 300), draws of 60 and -40 search around
            // (560, 260), so the weed picked need not be the one closest to the neighbour.
            const GValue dx = GameCode_Call(self, other, BFN_random_range, -100, 100);
            const GValue dy = GameCode_Call(self, other, BFN_random_range, -100, 100);
            const GValue weed =
                GameCode_Call(self, other, BFN_instance_nearest, X(self) + dx, Y(self) + dy, int(OBJ_obj_onkruid));
            // The timer is left above 200 here, so the next idle run searches again at once with a
            // new point.
            if (IsNoone(weed)) return result;
            Set(self, VAR_item_targ, weed);
            // GoToItem, later in the same step, does the walking and picking up, then moves the
            // state on to next_state. If the weed vanishes first, it falls back to idle.
            Set(self, VAR_state, "go to item");
            Set(self, VAR_onkruid_timer, GValue(0));
            Set(self, VAR_next_state, "wait");
            Set(self, VAR_lopen, GValue(1));
        }
    }
    // Reached once GoToItem has picked the weed up. Returning to idle lets the timer count toward
    // the next weed.
    if (StateIs(self, "wait")) {
        Set(self, VAR_lopen, GValue(0));
        Set(self, VAR_state, "idle");
    }
    return result;
}

namespace {
void GardenBall(CInstance* self, CInstance* other, const GValue& w, double radius, int rgb)
{
    // Under the fixed seed the order of draws is part of the layout: swapping dy and dx would move
    // the balls.
    const GValue dy = GameCode_Call(self, other, BFN_random_range, -40, 40);
    const GValue dx = GameCode_Call(self, other, BFN_random_range, -40, 40);
    const GValue ball = GameCode_Call(self, other, BFN_instance_create, XOn(w) + dx, YOn(w) + dy, int(OBJ_obj_ball));
    GameCode_SetOn(ball, VAR_radius, GValue(radius));
    GameCode_SetOn(ball, VAR_color, Hex(self, other, GValue(double(rgb))));
    GameCode_SetOn(ball, VAR_set_depth, GValue(1));
}
} // namespace

// The same two balls and the same part of the fences for the same layout.
VLS_FUNCTION(vls_Script_mission_tuin_init)
{
    GameScript script("vls_Script_mission_tuin_init", result);
    const GValue w = GardenWaypoint(self, other);
    if (!GameCode_IsPlainKind(w.value.kind) || !Exists(self, other, w)) return result;
    // Must come before the balls and the fence draws, which all take their numbers from this
    // sequence.
    GameCode_Call(self, other, BFN_random_set_seed, 1);
    GardenBall(self, other, w, 24, 0xED755A);
    GardenBall(self, other, w, 16, 0xFFF3A5);
    CInstance* it = self;
    CInstance* caller = other;
    for (GameWith with(it, caller, OBJ_obj_paaltje); with.Next();)
        GameCode_CallScript(vls_Script_create_hek_optie, it, caller);
    for (GameWith with(it, caller, OBJ_obj_hek_optie); with.Next();) {
        // The draw comes last, so fences outside the garden or already used consume no random
        // number. A draw of 37 builds the fence, 40 does not: roughly 40 in 100 are built.
        if (!InGarden(it, caller, it, w) || True(Get(it, VAR_used)) ||
            !GameCode_Less(GameCode_Call(it, caller, BFN_random, 100), 40))
            continue;
        const GValue p1 = Get(it, VAR_paaltje1), p2 = Get(it, VAR_paaltje2);
        // The old count is the free slot: with a count of 2, p2 goes into index 2 and the count
        // becomes 3.
        const GValue count = On(p1, VAR_next_hekjes_count);
        GameCode_SetOn(p1, VAR_next_hekjes, count.Int32(), p2);
        GameCode_SetOn(p1, VAR_next_hekjes_count, count + GValue(1));
        // Makes the mission check count this fence as built, and makes this loop skip it if the
        // set-up runs again.
        Set(it, VAR_used, GValue(1));
        const GValue hek = GameCode_Call(it, caller, BFN_instance_create, XOn(p1), YOn(p1), int(OBJ_obj_hek));
        Set(it, VAR_hek, hek);
        // The fence is created at p1; its other end, when it has one, is moved to p2 so that it
        // spans both posts.
        const GValue far = On(hek, VAR_ander);
        if (GameCode_IsPlainKind(far.value.kind) && Exists(it, caller, far)) {
            GameCode_SetBuiltinOn(far, BVAR_x, XOn(p2));
            GameCode_SetBuiltinOn(far, BVAR_y, YOn(p2));
        }
    }
    return result;
}
