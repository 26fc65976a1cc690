// Item queries of the characters and the building work: the item a character
// would pick up near a point, whether it ever took an item of a kind, handing
// a released item to the neighbour, what a ladder could lean against, what a
// rope end could be tied to, and the next waypoint toward a target.
#include "game/Game_Player.h"

using namespace player;

namespace {
GValue Squared(const GValue& v) { return v * v; }
// The square of the reach argument when given, else no limit in effect.
GValue ReachLimit(int argc, RValue** args)
{
    // The reach is an optional fourth argument. The default is itself a squared distance and
    // stands for a reach of about 100000.
    if (argc <= 3) return GValue(9999999999.0);
    // Distances here are compared squared, without roots: a reach of 50 becomes 2500.
    return Squared(GameCode_Arg(args, 3));
}
GValue SquaredTo(CInstance* candidate, const GValue& px, const GValue& py, const GValue& pz)
{
    return Squared(GameCode_GetBuiltin(candidate, BVAR_x) - px) + Squared(GameCode_GetBuiltin(candidate, BVAR_y) - py) +
           Squared(GameCode_Get(candidate, VAR_z) - pz);
}
} // namespace

VLS_FUNCTION(vls_Script_nearest_item)
{
    GameScript script("vls_Script_nearest_item", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    const GValue limit = ReachLimit(argc, args);
    // best starts as noone and bestDist at the limit, so a candidate at or beyond the limit is not
    // taken, and noone comes back when nothing qualifies.
    GValue best(GAME_NOONE), bestDist = limit, bestPriority(-9999);
    // The asker's own values are read once, before the loop, in which withSelf stands for the
    // candidate.
    const GValue asker = Id(self);
    const bool askerCapsule = True(GameCode_Get(self, VAR_is_capsule));
    const GValue askerAnder = GameCode_Get(self, VAR_ander);
    const bool askerIsMan = IsObject(asker, OBJ_man);
    // For OBJ_man, the instance in staat_op and, if that is a capsule, its ander are ruled out as
    // well.
    const GValue staatOp = askerIsMan ? GameCode_Get(self, VAR_staat_op) : GValue(GAME_NOONE);
    const GValue staatOpAnder =
        !IsNoone(staatOp) && True(On(staatOp, VAR_is_capsule)) ? On(staatOp, VAR_ander) : GValue(GAME_NOONE);
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_obj_moveable); with.Next();) {
        auto get = [&](GameVariable variable) { return GameCode_Get(withSelf, variable); };
        const GValue c = Id(withSelf);
        if (True(get(VAR_is_crafting)) || !True(get(VAR_can_be_picked_up)) || !True(get(VAR_is_item)) || Same(c, asker))
            continue;
        // The pairing is tested from both sides, here through the asker's ander and below through
        // the candidate's, so a capsule is not offered its own other end.
        if (askerCapsule && Same(askerAnder, c)) continue;
        const bool capsule = True(get(VAR_is_capsule));
        if (capsule && Same(get(VAR_ander), asker)) continue;
        if (askerIsMan && (Same(staatOp, c) || (!IsNoone(staatOpAnder) && Same(staatOpAnder, c)))) continue;
        GValue d;
        // Such a capsule is measured from the middle between its two ends: with ends at x 0 and
        // 100, the distance counts from 50. Other candidates are measured from their own position.
        if (capsule && True(get(VAR_midden_pak))) {
            const GValue ander = get(VAR_ander);
            d = Squared((GameCode_GetBuiltin(withSelf, BVAR_x) + XOn(ander)) / GValue(2) - px) +
                Squared((GameCode_GetBuiltin(withSelf, BVAR_y) + YOn(ander)) / GValue(2) - py) +
                Squared((get(VAR_z) + ZOn(ander)) / GValue(2) - pz);
        } else {
            d = SquaredTo(withSelf, px, py, pz);
        }
        const GValue priority = get(VAR_pak_priority);
        // A higher pak_priority wins over a nearer item, as long as it is within the limit;
        // distance decides only between equals. With a limit of 2500, priority 0 at 100 loses to
        // priority 1 at 900, and a later priority 0 at 4 changes nothing. On an exact tie the
        // first one met stays.
        if ((GameCode_Less(d, bestDist) && GameCode_Equal(priority, bestPriority)) ||
            (GameCode_Greater(priority, bestPriority) && GameCode_Less(d, limit))) {
            best = c;
            bestDist = d;
            bestPriority = priority;
        }
    }
    script.Return(best);
    return result;
}

VLS_FUNCTION(vls_Script_opgepakt)
{
    GameScript script("vls_Script_opgepakt", result);
    const GValue name = GameCode_Arg(args, 0);
    // opgepakt_count bounds the search, so entries beyond it are not looked at.
    const int32_t count = GameCode_Get(self, VAR_opgepakt_count).Int32();
    for (int32_t i = 0; i < count; ++i) {
        const GValue entry = GameCode_Get(self, VAR_opgepakte_items, i);
        // Strings are compared by their text and only with strings. A string against a number
        // counts as different, and GameCode_Equal is reached only when neither side is a string.
        const bool equal = entry.IsString() || name.IsString()
                               ? entry.IsString() && name.IsString() && std::strcmp(entry.Text(), name.Text()) == 0
                               : GameCode_Equal(entry, name);
        if (equal) {
            script.Return(GValue(1));
            return result;
        }
    }
    return result;
}

VLS_FUNCTION(vls_Script_buur_try_pick_up)
{
    GameScript script("vls_Script_buur_try_pick_up", result);
    const GValue item = GameCode_Arg(args, 0);
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_buurman); with.Next();) {
        // Only an OBJ_buurman with houd_handen_op set receives the item; the call does nothing
        // when there is none.
        if (!True(GameCode_Get(withSelf, VAR_houd_handen_op))) continue;
        // What it already holds is let go first, so that the pick-up does not begin with an item
        // still in hand. Both scripts run with the neighbour as self, not the caller.
        if (!IsNoone(GameCode_Get(withSelf, VAR_item))) GameCode_CallScript(vls_Script_man_let_go, withSelf, withOther);
        GameCode_CallScript(vls_Script_man_pick_up, withSelf, withOther, item);
    }
    return result;
}

VLS_FUNCTION(vls_Script_nearest_ladderable)
{
    GameScript script("vls_Script_nearest_ladderable", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    GValue best(GAME_NOONE), bestDist = ReachLimit(argc, args);
    const GValue asker = Id(self), askerAnder = GameCode_Get(self, VAR_ander);
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_obj_moveable); with.Next();) {
        auto get = [&](GameVariable variable) { return GameCode_Get(withSelf, variable); };
        const GValue c = Id(withSelf);
        if (!True(get(VAR_ladderable)) || True(get(VAR_is_crafting))) continue;
        const GValue held = get(VAR_pick_up_count);
        // Only something nobody holds qualifies. The number test comes first, so a count that is
        // not a number also rules the candidate out.
        if (!held.IsNumber() || !GameCode_Equal(held, GValue(0))) continue;
        if (Same(c, asker) || Same(askerAnder, c)) continue;
        const bool capsule = True(get(VAR_is_capsule));
        const GValue ander = get(VAR_ander);
        if (capsule && Same(ander, asker)) continue;
        // A capsule is ruled out when either of its ends is a character, not just the end being
        // visited.
        if (IsCharacter(c) || (capsule && IsCharacter(ander))) continue;
        // The distance below covers the whole capsule, so visiting its leader is enough and the
        // other end would only repeat the work. The result is therefore the leader, even if the
        // other end is nearer.
        if (capsule && !True(get(VAR_leader))) continue;
        // A capsule is measured to the line between its ends. For ends at x 0 and 100 and a point
        // 10 beside the middle this gives 100, where the distance to an end would give 2600.
        const GValue d =
            capsule ? GameCode_CallScript(vls_Script_point_line_distance_3d_squared, withSelf, withOther, px, py, pz,
                                          GameCode_GetBuiltin(withSelf, BVAR_x), GameCode_GetBuiltin(withSelf, BVAR_y),
                                          get(VAR_z), XOn(ander), YOn(ander), ZOn(ander), 1)
                    : SquaredTo(withSelf, px, py, pz);
        if (GameCode_Less(d, bestDist)) {
            best = c;
            bestDist = d;
        }
    }
    script.Return(best);
    return result;
}

VLS_FUNCTION(vls_Script_nearest_ropeable)
{
    GameScript script("vls_Script_nearest_ropeable", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    GValue best(GAME_NOONE), bestDist = ReachLimit(argc, args);
    // Whatever either end of the rope is already tied to is skipped in the loop, so the two ends
    // do not land on the same thing.
    const GValue start = GameCode_Get(self, VAR_start_attached_to), end = GameCode_Get(self, VAR_end_attached_to);
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_obj_moveable); with.Next();) {
        const GValue c = Id(withSelf);
        if (!True(GameCode_Get(withSelf, VAR_can_attach_rope)) || Same(c, start) || Same(c, end) ||
            IsObject(c, OBJ_man))
            continue;
        const GValue d = SquaredTo(withSelf, px, py, pz);
        if (GameCode_Less(d, bestDist)) {
            best = c;
            bestDist = d;
        }
    }
    // A second result, left on the caller and not on the candidate. When nothing was found it
    // holds the starting limit, for example 2500 for a reach of 50, so the returned instance has
    // to be checked first.
    GameCode_Set(self, VAR_res_dist_squared, bestDist);
    script.Return(best);
    return result;
}

VLS_FUNCTION(vls_Script_closest_waypoint_to_target)
{
    GameScript script("vls_Script_closest_waypoint_to_target", result);
    const GValue tx = GameCode_Arg(args, 0), ty = GameCode_Arg(args, 1);
    const GValue fx = GameCode_Arg(args, 2), fy = GameCode_Arg(args, 3), leaveOut = GameCode_Arg(args, 4);
    // The distance still to go from the starting point. A waypoint has to be strictly nearer the
    // target than this, so each hop makes progress.
    const GValue remaining = Dist(self, other, fx, fy, tx, ty);
    // A plain distance, unlike the squared ones above: waypoints 10000 or more from the starting
    // point are not considered.
    GValue best(GAME_NOONE), bestDist(10000);
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_obj_waypoint); with.Next();) {
        const GValue node = Id(withSelf);
        // Lets the caller exclude one waypoint from the choice.
        if (Same(node, leaveOut)) continue;
        const GValue nx = GameCode_GetBuiltin(withSelf, BVAR_x), ny = GameCode_GetBuiltin(withSelf, BVAR_y);
        if (!GameCode_Less(Dist(self, other, nx, ny, tx, ty), remaining)) continue;
        const GValue d = Dist(self, other, fx, fy, nx, ny);
        // Among the waypoints that make progress, the one nearest the start wins, not the one
        // nearest the target. Going from 0 to 300, a node at -50 is rejected (350 to go), and of
        // nodes at 100 and 250 the one at 100 is chosen.
        if (GameCode_Less(d, bestDist)) {
            best = node;
            bestDist = d;
        }
    }
    // Still noone when no waypoint lies nearer the target than the start does.
    script.Return(best);
    return result;
}
