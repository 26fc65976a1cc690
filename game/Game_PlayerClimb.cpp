// Climbing a standing ladder: catching the nearest rung while in the air, and
// the climbing state's step (hanging beside the rung, the weight on the
// ladder, the feet on it and the draw order).
#include "game/Game_Player.h"

using namespace player;

namespace {
// Passes the caller's own self and other on to the script, so it runs for the character and not
// for a ladder.
GValue Sign(CInstance* self, CInstance* other, const GValue& v)
{
    return GameCode_CallScript(vls_Script_getsign, self, other, v);
}
} // namespace

// Tests the rungs of the ladders in the room and keeps the nearest one within reach. A catch fills
// klim_targ, klim_t, klim_dir, klim_kant and both voet_t, which man_klim_state reads afterwards.
// Without a catch, nothing on the character changes.
VLS_FUNCTION(vls_Script_man_ga_op_ladder)
{
    GameScript script("vls_Script_man_ga_op_ladder", result);
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    // A catch needs a character that has no ladder yet, is in the air, has not just jumped off
    // one, and moves up or down slower than 1.5.
    if (!IsNoone(get(VAR_klim_targ)) || True(get(VAR_on_ground)) || True(get(VAR_van_ladder_afgesprongen)) ||
        !GameCode_Less(GameCode_Call(self, other, BFN_abs, get(VAR_zspd)), GValue(1.5)))
        return result;
    // The start value doubles as the catch range: a radius of 10 accepts rungs closer than 20. The
    // comparison below is strict, so on a tie the rung found first stays.
    GValue best = get(VAR_radius) * GValue(2);
    const GValue item = get(VAR_item);
    const GValue x = X(self), y = Y(self), z = get(VAR_z);
    CInstance* withSelf = self;
    CInstance* withOther = other;
    // The loop moves withSelf from ladder to ladder, while self stays the character. That is why
    // the results are written through self.
    for (GameWith with(withSelf, withOther, OBJ_obj_ladder); with.Next();) {
        const GValue ladder = Id(withSelf);
        const GValue ander = GameCode_Get(withSelf, VAR_ander);
        // A ladder is two linked instances, and taking just the leader avoids testing the same
        // pair from both ends. The held item is compared with both ends, so a character cannot
        // catch the ladder it is carrying.
        if (!True(GameCode_Get(withSelf, VAR_leader)) || IsNoone(ander) || Same(item, ladder) || Same(item, ander))
            continue;
        // The height difference must exceed 0.33 of the length. A ladder of length 100 needs its
        // ends more than 33 apart in height; one lying flatter is skipped.
        const GValue steep = GameCode_Call(withSelf, withOther, BFN_abs, ZOn(ladder) - ZOn(ander)) -
                             GValue(0.33) * GameCode_Get(withSelf, VAR_length);
        if (!(steep.Real() > 2 * 1e-10)) continue;
        // A ladder without rung spacing has no rungs (a step of 0 would never end the rung loop).
        const GValue part = GameCode_Get(withSelf, VAR_tree_part);
        if (!GameCode_Greater(part, GValue(0))) continue;
        // Both ends of the ladder are left out. With a spacing of 0.25 the loop tests 0.25 and
        // 0.5, and stops at 0.75 because that is not below 1 - 0.25.
        for (GValue t = part; GameCode_Less(t, GValue(1) - part); t = t + part) {
            const GValue d =
                GameCode_CallScript(vls_Script_point_dist_3d, self, other, Lerp(XOn(ladder), XOn(ander), t),
                                    Lerp(YOn(ladder), YOn(ander), t), Lerp(ZOn(ladder), ZOn(ander), t), x, y, z);
            if (GameCode_Less(d, best)) {
                best = d;
                // Target and position are replaced together, so after the loop both belong to the
                // closest rung over the ladders tested.
                GameCode_Set(self, VAR_klim_targ, ladder);
                GameCode_Set(self, VAR_klim_t, t);
            }
        }
    }
    // klim_targ was empty on entry, so if it is still empty here no rung was in range.
    const GValue targ = get(VAR_klim_targ);
    if (IsNoone(targ)) return result;
    const GValue ander = On(targ, VAR_ander);
    const GValue dir = Sign(self, other, ZOn(targ) - ZOn(ander));
    GameCode_Set(self, VAR_klim_dir, dir);
    const GValue t = get(VAR_klim_t);
    const GValue px = Lerp(XOn(targ), XOn(ander), t), py = Lerp(YOn(targ), YOn(ander), t);
    // The angle to the rung relative to the ladder's own direction decides the side. A difference
    // of 30 degrees has a cosine of 0.87 and keeps the sign of dir; 150 degrees gives -0.87 and
    // flips it.
    const GValue toward = Dir(x, y, px, py) - On(targ, VAR_dir);
    GameCode_Set(self, VAR_klim_kant, dir * Sign(self, other, Ldx(1, toward)));
    // Both feet start on the caught rung.
    GameCode_Set(self, VAR_voet_t, 0, t);
    GameCode_Set(self, VAR_voet_t, 1, t);
    GameCode_Set(self, VAR_stap_teller, GValue(0));
    return result;
}

// Needs a klim_targ with a partner and a rung spacing above 0, as man_ga_op_ladder leaves them;
// the spacing is divided by below without another test.
VLS_FUNCTION(vls_Script_man_klim_state)
{
    GameScript script("vls_Script_man_klim_state", result);
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    const GValue targ = get(VAR_klim_targ);
    const GValue ander = On(targ, VAR_ander);
    const GValue part = On(targ, VAR_tree_part);
    // Snaps the position to the nearest rung. With a spacing of 0.25, a klim_t of 0.6 becomes 2.4,
    // rounds to 2 and gives 0.5.
    const GValue s = GameCode_Call(self, other, BFN_round, get(VAR_klim_t) / part) * part;
    const GValue h = get(VAR_radius) + GValue(7);
    const GValue kant = get(VAR_klim_kant);
    const GValue px = Lerp(XOn(targ), XOn(ander), s) + h * On(targ, VAR_xf) * kant;
    const GValue py = Lerp(YOn(targ), YOn(ander), s) + h * On(targ, VAR_yf) * kant;
    const GValue pz = Lerp(ZOn(targ), ZOn(ander), s) + h * On(targ, VAR_zf) * kant;
    // A hang point below height 0 moves the character to the other side. The springs below still
    // use the old point for this step, while the feet and the depth read the new side.
    if (GameCode_Less(pz, GValue(0))) GameCode_Set(self, VAR_klim_kant, -kant);
    const GValue pull(0.2), damp(0.8);
    // A damped spring: a fifth of the gap is added to the speed, then a fifth of the sum is lost.
    // From rest, 10 away, the new speed is (0 + 2) * 0.8 = 1.6.
    GameCode_Set(self, VAR_hspd, (get(VAR_hspd) + (px - X(self)) * pull) * damp);
    GameCode_Set(self, VAR_vspd, (get(VAR_vspd) + (py - Y(self)) * pull) * damp);
    GameCode_Set(self, VAR_zspd, (get(VAR_zspd) + (pz - get(VAR_z)) * pull) * damp);
    const GValue hoofd = get(VAR_hoofd);
    GameCode_SetOn(hoofd, VAR_grav, GValue(-0.5));
    for (const GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd})
        GameCode_SetOn(hoofd, speed, On(hoofd, speed) * GValue(0.9));
    const GValue klimT = get(VAR_klim_t), grav = get(VAR_grav);
    // The character's weight is shared between the ladder's ends by its unsnapped position. At
    // klim_t 0.25, three quarters go to the target end and one quarter to its partner.
    game::AddOn(targ, VAR_zspd, -(grav * (GValue(1) - klimT)));
    game::AddOn(ander, VAR_zspd, -(grav * klimT));
    const GValue dir = get(VAR_klim_dir);
    const GValue kantNow = get(VAR_klim_kant);
    for (int32_t i = 0; i < 2; ++i) {
        // k is -1 for foot 0 and 1 for foot 1, which puts the feet 3 units to either side of the
        // ladder's line. The factor offset swaps them when the climbing side changes.
        const GValue k(2 * i - 1);
        const GValue t = GameCode_Get(self, VAR_voet_t, i);
        const GValue offset = dir * kantNow;
        GameCode_Set(self, VAR_voet_x, i, Lerp(XOn(targ), XOn(ander), t) - offset * On(targ, VAR_xs) * k * GValue(3));
        GameCode_Set(self, VAR_voet_y, i, Lerp(YOn(targ), YOn(ander), t) - offset * On(targ, VAR_ys) * k * GValue(3));
        GameCode_Set(self, VAR_voet_z, i, Lerp(ZOn(targ), ZOn(ander), t) - offset * On(targ, VAR_zs) * k * GValue(3));
    }
    // The depth comes from the leading end, whichever end was caught, and is shifted by the sign
    // of the side so that the character sorts before or behind the ladder. The head gets the same
    // value to stay in that layer.
    const GValue lead = True(On(targ, VAR_leader)) ? targ : ander;
    const GValue depth = GameCode_GetBuiltinOn(lead, BVAR_depth) -
                         GameCode_CallScript(vls_Script_getsign, self, other, On(targ, VAR_yf) * kantNow);
    GameCode_SetBuiltin(self, BVAR_depth, depth);
    GameCode_SetBuiltinOn(hoofd, BVAR_depth, depth);
    return result;
}
