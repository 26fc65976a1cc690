// The prompt stage of man_logic: what the character could do now with what it
// holds and what is near. It finds the interaction target, puts the offer in
// the talk box (attach rope, craft, connect, place ladder, add rope), records
// its kind in talk_type, and places a pick-up hint over a kind of item the
// player never took.
#include "game/Game_Player.h"

namespace player {
namespace {
// Fills in the offer only. The callers raise talking and, where they need it, set target_t
// themselves; a second call replaces the text and target of the first.
void Say(const GValue& talkie, const GValue& text, const GValue& target)
{
    GameCode_SetOn(talkie, VAR_text, text);
    GameCode_SetOn(talkie, VAR_target, target);
}

GValue Distance(CInstance* self, CInstance* other, const Point& a, const Point& b)
{
    return GameCode_CallScript(vls_Script_point_dist_3d, self, other, a.x, a.y, a.z, b.x, b.y, b.z);
}

// The best connection of the held beam or roofing sheet to a beam's rope or roofing point nearer than 50.
void ConnectSearch(CInstance* self, CInstance* other, ManStep& step, const GValue& item, const GValue& talkie)
{
    GValue connectDist(50), targetPointT(0);
    // Reset first, so that the early returns below leave a clear result of no connection.
    step.connectTarget = GValue(GAME_NOONE);
    step.targetPointIndex = GValue(0);
    step.heldPointIndex = GValue(0);
    if (IsNoone(item) || !True(On(item, VAR_is_capsule))) return;
    const GValue itemAnder = On(item, VAR_ander);
    // The hand may hold either half of the pair, so both are tested; the points are then read from
    // the leader.
    const bool holdsBalk = IsObject(item, OBJ_obj_balk) || IsObject(itemAnder, OBJ_obj_balk);
    const bool holdsGolfplaat = IsObject(item, OBJ_obj_golfplaat) || IsObject(itemAnder, OBJ_obj_golfplaat);
    if (!holdsBalk && !holdsGolfplaat) return;
    const GValue held = True(On(item, VAR_leader)) ? item : itemAnder;
    step.heldLeader = held;
    CInstance* withSelf = self;
    CInstance* withOther = self;
    for (GameWith with(withSelf, withOther, OBJ_obj_balk); with.Next();) {
        const GValue b = Id(withSelf);
        const GValue bAnder = GameCode_Get(withSelf, VAR_ander);
        if (Same(b, held) || !IsObject(b, OBJ_obj_balk) || Same(bAnder, held)) continue;
        // Either half of the candidate can be on the ignore list with the held leader, so both are
        // checked.
        if (True(GameCode_CallScript(vls_Script_is_in_ignore_list, withSelf, withOther, b, held)) ||
            True(GameCode_CallScript(vls_Script_is_in_ignore_list, withSelf, withOther,
                                     GameCode_GetBuiltinOn(bAnder, BVAR_id), held)))
            continue;
        auto consider = [&](const GValue& d, const GValue& t, int32_t target, int32_t own) {
            // Less is strict, so nothing at exactly 50 connects and the first of two equal pairs
            // wins. The values of the best pair are stored together, which keeps the indices
            // matched to connectTarget.
            if (!GameCode_Less(d, connectDist)) return;
            connectDist = d;
            step.connectTarget = b;
            targetPointT = t;
            step.targetPointIndex = GValue(target);
            step.heldPointIndex = GValue(own);
        };
        const int32_t heldPoints = On(held, VAR_touwen).Int32();
        if (holdsBalk) {
            const int32_t points = GameCode_Get(withSelf, VAR_touwen).Int32();
            // Each rope point of the beam is measured against each held one, so 3 points against 2
            // give 6 distances.
            for (int32_t i = 0; i < points; ++i)
                for (int32_t j = 0; j < heldPoints; ++j) {
                    const GValue t = GameCode_Get(withSelf, VAR_touw_t, i);
                    const Point own = Along(held, On(held, VAR_touw_t, j));
                    consider(Distance(self, other, own, Along(b, t)), t, i, j);
                }
        } else {
            const GValue fastened = GameCode_Get(withSelf, VAR_vastgemaakt_count);
            // A sheet fits only on a beam with a vastgemaakt_count of at least 2 and no my_gat,
            // and then only on points that are not occupied.
            if (!GameCode_Less(fastened, GValue(2)) && IsNoone(GameCode_Get(withSelf, VAR_my_gat))) {
                const int32_t points = GameCode_Get(withSelf, VAR_golfplaat_points).Int32();
                for (int32_t j = 0; j < heldPoints; ++j)
                    for (int32_t i = 0; i < points; ++i) {
                        if (!IsNoone(GameCode_Get(withSelf, VAR_golfplaat_point_occupied, i))) continue;
                        const GValue t = GameCode_Get(withSelf, VAR_golfplaat_t, i);
                        const Point own = Along(held, On(held, VAR_touw_t, j));
                        consider(Distance(self, other, own, Along(b, t)), t, i, j);
                    }
            }
        }
    }
    // Without a match the offer already in the talk box stays; with one, connect replaces a craft
    // offer.
    if (IsNoone(step.connectTarget)) return;
    Say(talkie, GValue("release to connect"), step.connectTarget);
    GameCode_SetOn(talkie, VAR_target_t, targetPointT);
    GameCode_SetOn(talkie, VAR_talking, GValue(1));
    GameCode_Set(self, VAR_talk_type, GValue("connect"));
}
} // namespace

// Offers are made in a fixed order: rope or craft, connect, ladder, add rope. They write the same
// talk box and talk_type, so the last one that applies wins.
void ManPrompts(CInstance* self, CInstance* other, ManStep& step)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    const GValue item = get(VAR_item);
    const GValue talkie = get(VAR_my_talkie);
    step.interactTarget = GValue(GAME_NOONE);
    if (IsNoone(item)) {
        // Empty hands search from a point one radius ahead of the character and pass three radii
        // as the reach: a radius of 10 gives 10 and 30. After a forced let-go there is no target.
        if (!True(get(VAR_forced_let_go))) {
            const GValue radius = get(VAR_radius), angle = get(VAR_angle);
            const GValue px = X(self) + Ldx(radius, angle);
            const GValue py = Y(self) + Ldy(radius, angle);
            step.interactTarget =
                GameCode_CallScript(vls_Script_nearest_item, self, other, px, py, get(VAR_z), radius * GValue(3));
        }
    } else if (TextIs(On(item, VAR_name), "rope")) {
        step.interactTarget = On(item, VAR_closest_ropeable);
    } else {
        step.interactTarget =
            GameCode_CallScript(vls_Script_nearest_craftable, self, other, XOn(item), YOn(item), ZOn(item), item, 80);
    }
    step.craftPossible = GValue(0);
    // Cleared on each call, so an offer that no longer applies does not linger in talk_type.
    GameCode_Set(self, VAR_talk_type, GValue(""));

    const GValue target = step.interactTarget;
    if (!IsNoone(target)) {
        if (IsNoone(item)) {
            const GValue name = On(target, VAR_name);
            // The check for an existing obj_xje keeps it to one hint at a time. Other kinds of
            // character, unnamed things and names already picked up get none.
            if (IsObject(Id(self), OBJ_man) && !TextIs(name, "") &&
                !True(GameCode_CallScript(vls_Script_opgepakt, self, other, name)) &&
                !Exists(self, other, OBJ_obj_xje)) {
                const GValue hint =
                    GameCode_Call(self, other, BFN_instance_create, XOn(target), YOn(target), OBJ_obj_xje);
                GameCode_SetOn(hint, VAR_z, ZOn(target));
                GameCode_SetOn(hint, VAR_target_name, name);
            }
        } else if (TextIs(On(item, VAR_name), "rope")) {
            Say(talkie, GValue("attach rope"), target);
            GameCode_SetOn(talkie, VAR_talking, GValue(1));
            GameCode_Set(self, VAR_talk_type, GValue("rope"));
        } else if (True(On(item, VAR_craftable))) {
            // check_craft runs first because res_craft_name is read from the character after it.
            // The offer appears whatever craftPossible turns out to be.
            step.craftPossible = GameCode_CallScript(vls_Script_check_craft, self, other, item, target);
            Say(talkie, get(VAR_res_craft_name), target);
            GameCode_SetOn(talkie, VAR_target_t, GValue(0.5));
            GameCode_SetOn(talkie, VAR_talking, GValue(1));
            GameCode_Set(self, VAR_talk_type, GValue("craft"));
        }
    }

    ConnectSearch(self, other, step, item, talkie);
    // Cleared before the ladder test, the one place here that sets it, so an offset from an
    // earlier ladder does not shift other offers.
    GameCode_SetOn(talkie, VAR_target_z_offset, GValue(0));

    if (!IsNoone(item) && True(On(item, VAR_is_capsule)) &&
        (IsObject(item, OBJ_obj_ladder) || IsObject(On(item, VAR_ander), OBJ_obj_ladder))) {
        // nearest_lad, target_t and held are read from the leader half, even when the other half
        // is in the hand.
        const GValue ladder = True(On(item, VAR_leader)) ? item : On(item, VAR_ander);
        const GValue lad = On(ladder, VAR_nearest_lad);
        if (!IsNoone(lad)) {
            Say(talkie, GValue("place ladder"), lad);
            // On a capsule the spot is a fraction along it. Otherwise it is a height offset, 30
            // less than the z of the ladder's held: 100 gives 70.
            if (True(On(lad, VAR_is_capsule)))
                GameCode_SetOn(talkie, VAR_target_t, On(ladder, VAR_target_t));
            else
                GameCode_SetOn(talkie, VAR_target_z_offset, ZOn(On(ladder, VAR_held)) - GValue(30));
            GameCode_SetOn(talkie, VAR_talking, GValue(1));
            GameCode_Set(self, VAR_talk_type, GValue("ladder"));
        }
    }

    // obj_wol makes an offer only while it has a target_balk; target_t is then the place along
    // that beam.
    if (!IsNoone(item) && IsObject(item, OBJ_obj_wol) && !IsNoone(On(item, VAR_target_balk))) {
        Say(talkie, GValue("add rope"), On(item, VAR_target_balk));
        GameCode_SetOn(talkie, VAR_target_t, On(item, VAR_target_balk_t));
        GameCode_SetOn(talkie, VAR_talking, GValue(1));
        GameCode_Set(self, VAR_talk_type, GValue("addrope"));
    }
}
} // namespace player
