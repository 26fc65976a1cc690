// The character body's Step event (man_parent): the capsule step and body
// frame, the checks of the other character, the thing stood on and the held
// item; then either standing on a thing (pulled to a standing point, the
// weight put on the thing, the feet planted and, on a beam, stepping along it,
// the wobble, the resting hands or the go-kart's wheel) or the free body (the
// ground with its height spring and walking steps, the other's shoulders, or
// the air with the landing); then the held item or the free hands, the hand
// and foot instances, and the ageing footprints.
#include "game/Game_Character.h"

using namespace game;

namespace {
// IsObject tests a thing against these object indices. Both are kept out of WalkBeam, and 95 also
// selects the branches in Standing and RestingHands that fix the feet and hands to points on the
// thing itself.
constexpr int kGoKart = 95, kCart = 96;

// Moves hand i a fraction k of the way to T, x then y then z.
void MoveHand(CInstance* self, int i, const GValue& tx, const GValue& ty, const GValue& tz, const GValue& k)
{
    // Each axis closes a share k of its own gap, so the speed of approach depends on the distance
    // left. From 10 towards 20 with k 0.1 the hand goes to 11, then 11.9; with k 1 it lands on the
    // target at once.
    Set(self, VAR_hand_x, i, Get(self, VAR_hand_x, i) + (tx - Get(self, VAR_hand_x, i)) * k);
    Set(self, VAR_hand_y, i, Get(self, VAR_hand_y, i) + (ty - Get(self, VAR_hand_y, i)) * k);
    Set(self, VAR_hand_z, i, Get(self, VAR_hand_z, i) + (tz - Get(self, VAR_hand_z, i)) * k);
}

// The head's upward float and its damping.
void SteadyHead(const GValue& head)
{
    SetOn(head, VAR_grav, GValue(-0.5));
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) ScaleOn(head, v, GValue(0.9));
}

// The checks that open the step: the other character, the body frame, the
// thing stood on and the held item.
void Opening(CInstance* self, CInstance* other)
{
    // The parent object's Step comes first, so the checks below work on the state it leaves
    // behind.
    GameCode_Call(self, other, BFN_event_inherited);
    // buur is worked out afresh each step and holds an object index, or noone when no instance of
    // that object exists. Code that reads through it has to test for noone first, as the held-item
    // check below and the shoulder branch of FreeBody do.
    GValue buur(OBJ_man);
    if (GameCode_Equal(GameCode_GetBuiltin(self, BVAR_object_index), GValue(OBJ_man))) buur = GValue(OBJ_buurman);
    if (!Exists(self, other, buur)) buur = Noone();
    Set(self, VAR_buur, buur);
    GameCode_CallScript(vls_Script_man_set_positioning_vars, self, other);
    // Riding on shoulders and standing on a thing exclude each other. Clearing staat_op here, or
    // below when its instance is gone, makes the Step event take the FreeBody path instead of
    // Standing.
    if (True(Get(self, VAR_op_schouders))) Set(self, VAR_staat_op, Noone());
    if (!Exists(self, other, Get(self, VAR_staat_op))) Set(self, VAR_staat_op, Noone());
    // Nobody stands on a thing (or either end of a capsule) the other character holds.
    const GValue on = Get(self, VAR_staat_op);
    if (!IsNoone(on) && !IsNoone(buur)) {
        const GValue held = On(buur, VAR_item);
        // The order of the tests matters: held has to exist before is_capsule and ander are read
        // from it. With buur holding one end of a capsule and this body standing on the other,
        // held.ander equals on and the body is let go.
        if (!IsNoone(held) && ExistsReal(self, other, held) &&
            (GameCode_Equal(held, on) ||
             (True(On(held, VAR_is_capsule)) && GameCode_Equal(On(held, VAR_ander), on))))
            Set(self, VAR_staat_op, Noone());
    }
    // The computer-driven neighbour stands only on the cart, or on the way to it.
    const GValue now = Get(self, VAR_staat_op);
    // staat_op was read again for this test, since the held-item check may just have cleared it.
    // While ga_naar_karretje is set the restriction is lifted for whatever the neighbour stands
    // on.
    if (!IsNoone(now) && True(On(Get(self, VAR_camera), VAR_mirlen_AI)) &&
        GameCode_Equal(GameCode_GetBuiltin(self, BVAR_object_index), GValue(OBJ_buurman)) &&
        !True(Get(self, VAR_ga_naar_karretje)) && !IsObject(now, kCart))
        Set(self, VAR_staat_op, Noone());
    if (!ExistsReal(self, other, Get(self, VAR_item))) Set(self, VAR_item, Noone());
}

// The feet keep their own places along a beam and step in turn as the body
// moves along it; the body sways across its facing with the steps.
void WalkBeam(CInstance* self, CInstance* other, const GValue& a, const GValue& b)
{
    const GValue dr = Get(self, VAR_draw_radius);
    // The point projected onto the line lies one and a half draw radii below the body's z, nearer
    // the feet than the centre. projT is on the same scale as sta_t and voet_t, with 0 at a and 1
    // at b.
    const GValue projT = GameCode_CallScript(vls_Script_point_line_projection_3d, self, other, X(self), Y(self),
                                             Get(self, VAR_z) - dr * GValue(1.5), XOn(a), YOn(a), On(a, VAR_z), XOn(b),
                                             YOn(b), On(b, VAR_z), GValue(1));
    // The step length is taken from the gap before sta_t moves. With projT 0.6, sta_t 0.5 and
    // length 100 it is 0.1 * 100 * 0.2 = 2, after which sta_t closes 5 % of the gap and becomes
    // 0.505. The counter takes the absolute value, so walking either way brings on steps.
    const GValue stepLen = (projT - Get(self, VAR_sta_t)) * On(a, VAR_length) * GValue(0.2);
    Add(self, VAR_sta_t, (projT - Get(self, VAR_sta_t)) * GValue(0.05));
    Add(self, VAR_stap_teller, GameCode_Call(self, other, BFN_abs, stepLen));
    // The threshold is subtracted rather than the counter zeroed, so the surplus carries over into
    // the next step.
    if (!GameCode_Less(Get(self, VAR_stap_teller), Get(self, VAR_stap_snelheid_balk))) {
        Add(self, VAR_stap_teller, -Get(self, VAR_stap_snelheid_balk));
        const int32_t si = Get(self, VAR_stap_index).Int32();
        // A factor of 3 aims the foot beyond the body's projection, so that it lands ahead of the
        // movement: from sta_t 0.505 and projT 0.6 it aims at 0.79. The clamp then keeps the foot
        // within the stretch that a permits.
        Set(self, VAR_voet_t, si,
            GameCode_Call(self, other, BFN_clamp, Lerp(Get(self, VAR_sta_t), projT, GValue(3)), On(a, VAR_min_sta_t),
                          On(a, VAR_max_sta_t)));
        // Where a lists allowed places, the foot snaps to the nearest one. With 0.2, 0.5 and 0.8
        // allowed and a wish of 0.6, the distances 0.4, 0.1 and 0.2 pick 0.5. On a tie the earlier
        // entry stays, because the comparison is strict. An empty list leaves the clamped value
        // alone.
        if (GameCode_Greater(On(a, VAR_allowed_sta_t_count), GValue(0))) {
            GValue bestT(-1), bestDist(10000);
            for (int32_t i = 0; GameCode_Less(GValue(i), On(a, VAR_allowed_sta_t_count)); ++i) {
                const GValue allowed = On(a, VAR_allowed_sta_t, i);
                const GValue d = GameCode_Call(self, other, BFN_abs, allowed - Get(self, VAR_voet_t, si));
                if (GameCode_Less(d, bestDist)) {
                    bestDist = d;
                    bestT = allowed;
                }
            }
            Set(self, VAR_voet_t, si, bestT);
        }
        // Standing filled voet_x, voet_y and voet_z from the old voet_t before calling WalkBeam,
        // so they still hold the place the foot is leaving. The new voet_t reaches them in the
        // next step, and Feet then eases from these saved values.
        Set(self, VAR_voet_xprev, si, Get(self, VAR_voet_x, si));
        Set(self, VAR_voet_yprev, si, Get(self, VAR_voet_y, si));
        Set(self, VAR_voet_zprev, si, Get(self, VAR_voet_z, si));
        // Zero starts this foot's swing, while the other foot is put at the end of its own so that
        // the two never swing together. Setting 1 directly also means Feet does not report a
        // landing for that other foot.
        Set(self, VAR_voet_lerp_t, si, GValue(0));
        Set(self, VAR_voet_lerp_t, 1 - si, GValue(1));
        Set(self, VAR_stap_index, GValue(1 - si));
        // The standing point follows the feet as well as the body, moving half way to their
        // middle. With feet at 0.4 and 0.6 and sta_t at 0.44 it becomes 0.47.
        const GValue middle = (Get(self, VAR_voet_t, 0) + Get(self, VAR_voet_t, 1)) / GValue(2);
        Add(self, VAR_sta_t, (middle - Get(self, VAR_sta_t)) * GValue(0.5));
    }
    // One step covers half a turn, and stap_index adds the other half. The sway is therefore zero
    // at each change of foot, peaks at 0.1 in mid-step and changes side with the next foot without
    // a jump.
    const GValue sway =
        Ldy(GValue(0.1), Get(self, VAR_stap_index) * GValue(180) +
                             GValue(180) * Get(self, VAR_stap_teller) / Get(self, VAR_stap_snelheid_balk));
    const GValue across = Get(self, VAR_sta_dir) + GValue(90);
    const GValue swayX = Ldx(sway, across);
    const GValue swayY = Ldy(sway, across);
    Add(self, VAR_hspd, swayX);
    Add(self, VAR_vspd, swayY);
    const GValue head = Get(self, VAR_hoofd);
    // The head gets one and a half times the body's push, so it sways further than the body.
    AddOn(head, VAR_hspd, swayX * GValue(1.5));
    AddOn(head, VAR_vspd, swayY * GValue(1.5));
}

// The hands rest beside the shoulders, or grip the go-kart's steering wheel.
void RestingHands(CInstance* self, const GValue& on)
{
    const GValue dr = Get(self, VAR_draw_radius);
    const bool kart = IsObject(on, kGoKart);
    for (int i = 0; i < 2; ++i) {
        // s is -1 for hand 0 and 1 for hand 1, which mirrors the sideways offset. With a draw
        // radius of 10 the target lies 15 outward from the shoulder and 5 down along the body's
        // own up axis.
        const GValue s(2 * i - 1);
        GValue tx = Get(self, VAR_schouder_x, i) + Get(self, VAR_side_x) * (dr * s * GValue(1.5)) -
                    Get(self, VAR_up_x) * (dr * GValue(0.5));
        GValue ty = Get(self, VAR_schouder_y, i) + Get(self, VAR_side_y) * (dr * s * GValue(1.5)) -
                    Get(self, VAR_up_y) * (dr * GValue(0.5));
        GValue tz = Get(self, VAR_schouder_z, i) + Get(self, VAR_side_z) * (dr * s * GValue(1.5)) -
                    Get(self, VAR_up_z) * (dr * GValue(0.5));
        GValue k(0.1);
        if (kart) {
            const GValue across = On(on, VAR_rij_angle) + GValue(90);
            const GValue ox = Ldx(GValue(20), across), oy = Ldy(GValue(20), across);
            tx = On(on, VAR_stuur_x) + s * ox;
            ty = On(on, VAR_stuur_y) + s * oy;
            tz = On(on, VAR_stuur_z);
            // On the go-kart the hand goes the whole way in one step. The resting factor of 0.1
            // would let it trail behind the moving wheel.
            k = GValue(1);
        }
        MoveHand(self, i, tx, ty, tz, k);
    }
}

// Standing on a thing: the standing point, the weight, the facing, the feet,
// the wobble and the damped spring that pulls body and head.
void Standing(CInstance* self, CInstance* other)
{
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue a = get(VAR_staat_op);
    const GValue dr = get(VAR_draw_radius), grav = get(VAR_grav);
    const bool kart = IsObject(a, kGoKart);
    // The grav added to the body here is subtracted from what it stands on, in the same total
    // amount: split between the two ends of a capsule, or whole for a single thing.
    Add(self, VAR_zspd, grav);
    GValue sx = XOn(a), sy = YOn(a), sz = On(a, VAR_z);
    if (True(On(a, VAR_is_capsule))) {
        const GValue b = On(a, VAR_ander);
        const GValue t = get(VAR_sta_t);
        sx = Lerp(XOn(a), XOn(b), t);
        sy = Lerp(YOn(a), YOn(b), t);
        sz = Lerp(On(a, VAR_z), On(b, VAR_z), t);
        // The two ends share the load by nearness. At sta_t 0.25, a takes three quarters of grav
        // and b one quarter, and the shares add up to grav for any sta_t.
        AddOn(a, VAR_zspd, -Lerp(grav, GValue(0), t));
        AddOn(b, VAR_zspd, -Lerp(grav, GValue(0), GValue(1) - get(VAR_sta_t)));
        // sta_kant turns the facing: 1 leaves the direction from a to b, and -1 adds 180 degrees
        // so that the body faces back towards a.
        Set(self, VAR_sta_dir, Dir(XOn(a), YOn(a), XOn(b), YOn(b)) + GValue(90) - GValue(90) * get(VAR_sta_kant));
        if (!kart) {
            for (int i = 0; i < 2; ++i) {
                // Each foot has its own place along the capsule, separate from sta_t, and is set
                // out sideways at right angles to the facing. Recomputing from voet_t every step
                // keeps the feet on a capsule that moves.
                const GValue vt = Get(self, VAR_voet_t, i);
                const GValue r = On(a, VAR_sta_radius) * GValue(0.66);
                const GValue d = get(VAR_sta_dir) + GValue(90 * (2 * i - 1));
                Set(self, VAR_voet_x, i, Lerp(XOn(a), XOn(b), vt) + Ldx(r, d));
                Set(self, VAR_voet_y, i, Lerp(YOn(a), YOn(b), vt) + Ldy(r, d));
                Set(self, VAR_voet_z, i,
                    Lerp(On(a, VAR_z), On(b, VAR_z), vt) + On(a, VAR_radius) + On(a, VAR_sta_z_offset));
            }
        } else {
            // The seat is fixed, whatever sta_t was on arrival. The standing point and load above
            // have already used the old value, so 0.15 takes effect from the next step.
            Set(self, VAR_sta_t, GValue(0.15));
            for (int i = 0; i < 2; ++i) {
                // The factor of 1 puts the foot target straight on the kart's trapper point, with
                // no lag.
                Set(self, VAR_voet_x, i,
                    Get(self, VAR_voet_x, i) + (On(a, VAR_trapper_x, i) - Get(self, VAR_voet_x, i)) * GValue(1));
                Set(self, VAR_voet_y, i,
                    Get(self, VAR_voet_y, i) + (On(a, VAR_trapper_y, i) - Get(self, VAR_voet_y, i)) * GValue(1));
                Set(self, VAR_voet_z, i,
                    Get(self, VAR_voet_z, i) + (On(a, VAR_trapper_z, i) - Get(self, VAR_voet_z, i)) * GValue(1));
            }
        }
        // This has to follow the placing of the feet, since WalkBeam saves those positions as the
        // start of a swing. On the go-kart and the cart the body does not step along the axis.
        if (!kart && !IsObject(a, kCart)) WalkBeam(self, other, a, b);
        // Lifted off the axis along the capsule's upward normal.
        const GValue offset = On(a, VAR_radius) + dr;
        const GValue dir = Dir(XOn(a), YOn(a), XOn(b), YOn(b));
        const GValue len = Dist(self, other, XOn(a), YOn(a), XOn(b), YOn(b));
        // The pitch is positive when b is higher than a, and lift is then negative, which moves
        // the point back towards a. With b 30 higher over a distance of 40 and an offset of 10,
        // the point goes 6 towards a and 8 up. On a level capsule the whole offset goes up.
        const GValue pitch = Dir(GValue(0), On(b, VAR_z), len, On(a, VAR_z));
        const GValue lift = Ldy(offset, pitch);
        sx = sx + Ldx(lift, dir);
        sy = sy + Ldy(lift, dir);
        sz = sz + Ldx(offset, pitch);
        sz = sz + (dr * GValue(1.25) + On(a, VAR_sta_z_offset));
    } else {
        // A single thing has no axis to face along, so the body's own angle sets both the facing
        // and the spread of the feet.
        Set(self, VAR_sta_dir, get(VAR_angle));
        AddOn(a, VAR_zspd, -grav);
        for (int i = 0; i < 2; ++i) {
            const GValue r = On(a, VAR_sta_radius) * GValue(0.66);
            const GValue d = get(VAR_angle) + GValue(90 * (2 * i - 1));
            Set(self, VAR_voet_x, i, sx + Ldx(r, d));
            Set(self, VAR_voet_y, i, sy + Ldy(r, d));
            Set(self, VAR_voet_z, i, sz + On(a, VAR_sta_radius) + On(a, VAR_sta_z_offset));
        }
        sz = sz + (On(a, VAR_sta_radius) + On(a, VAR_sta_z_offset) + dr * GValue(2.5));
    }
    const GValue head = get(VAR_hoofd);
    if (!kart) {
        // At 3 degrees a step the push runs through a full cycle in 120 steps. Its direction
        // drifts up to 30 degrees either side of across at 0.324 of that rate, so the wobble does
        // not simply rock along one line.
        Add(self, VAR_sta_wobble_rot, GValue(3));
        const GValue rot = get(VAR_sta_wobble_rot);
        const GValue g = Ldx(GValue(0.05), rot);
        const GValue d = get(VAR_sta_dir) + GValue(90) + Ldx(GValue(30), rot * GValue(0.324));
        const GValue wx = Ldx(g, d), wy = Ldy(g, d);
        Add(self, VAR_hspd, wx);
        Add(self, VAR_vspd, wy);
        AddOn(head, VAR_hspd, wx * GValue(1.5));
        AddOn(head, VAR_vspd, wy * GValue(1.5));
    }
    // The spring changes speeds, not the position. Being 10 away with k 0.02 adds 0.2, and the
    // damping, which also covers the sway and wobble added before it, leaves 0.18. The go-kart
    // pulls harder to hold the body in its seat.
    const GValue k(kart ? 0.05 : 0.02);
    Add(self, VAR_hspd, (sx - X(self)) * k);
    Add(self, VAR_vspd, (sy - Y(self)) * k);
    Add(self, VAR_zspd, (sz - get(VAR_z)) * k);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, get(v) * GValue(0.9));
    SteadyHead(head);
    RestingHands(self, a);
}

// Standing on nothing: on the ground, on the other's shoulders, or in the air.
void FreeBody(CInstance* self, CInstance* other)
{
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue dr = get(VAR_draw_radius);
    const GValue head = get(VAR_hoofd);
    // The ground is tested before the shoulders, so a body with both flags set is handled as
    // standing on the ground.
    if (True(get(VAR_on_ground))) {
        Set(self, VAR_stond_op, Noone());
        for (int i = 0; i < 2; ++i) Set(self, VAR_voet_z, i, get(VAR_ground_z));
        // The body is sprung towards two draw radii above zero. With a draw radius of 10 and z at
        // 15, the gap of 5 adds 1 to zspd, and the damping below leaves 0.8 of the sum.
        Add(self, VAR_zspd, (dr * GValue(2) - get(VAR_z)) * GValue(0.2));
        for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, get(v) * GValue(0.8));
        SteadyHead(head);
        // The counter grows by the horizontal speed, so steps come by distance covered and not by
        // time. At speed 3 and a stap_snelheid of 30 a foot steps every ten game steps, and a body
        // at rest takes none.
        Add(self, VAR_stap_teller, Dist(self, other, GValue(0), GValue(0), get(VAR_hspd), get(VAR_vspd)));
        if (!GameCode_Less(get(VAR_stap_teller), get(VAR_stap_snelheid))) {
            Add(self, VAR_stap_teller, -get(VAR_stap_snelheid));
            // The script gets the index of the foot whose turn it is, so the index may be flipped
            // only afterwards.
            GameCode_CallScript(vls_Script_stap_voet, self, other, get(VAR_stap_index));
            Set(self, VAR_stap_index, GValue(1) - get(VAR_stap_index));
        }
        if (!ExistsReal(self, other, get(VAR_item))) Set(self, VAR_item, Noone());
        // The bob, unless the hands hold a resting item that is no capsule.
        const GValue item = get(VAR_item);
        // The noone test comes first so that the item is not read when there is none. The bob is
        // half a wave per step: zero at each change of foot and at most 1 taken off zspd in
        // mid-step.
        if (IsNoone(item) || !True(On(item, VAR_sleep_item)) || True(On(item, VAR_is_capsule)))
            Add(self, VAR_zspd, Ldy(GValue(1), GValue(180) * get(VAR_stap_teller) / get(VAR_stap_snelheid)));
        return;
    }
    if (True(get(VAR_op_schouders))) {
        SteadyHead(head);
        // Without the other character the feet stay where they were.
        const GValue buur = get(VAR_buur);
        if (IsNoone(buur)) return;
        // Each foot stays on the matching shoulder, half a draw radius along the other character's
        // own up axis, so it follows when that character leans.
        for (int i = 0; i < 2; ++i) {
            Set(self, VAR_voet_x, i, On(buur, VAR_schouder_x, i) + On(buur, VAR_up_x) * dr * GValue(0.5));
            Set(self, VAR_voet_y, i, On(buur, VAR_schouder_y, i) + On(buur, VAR_up_y) * dr * GValue(0.5));
            Set(self, VAR_voet_z, i, On(buur, VAR_schouder_z, i) + On(buur, VAR_up_z) * dr * GValue(0.5));
        }
        return;
    }
    // In the air the feet hang two draw radii from the body against its up axis. The sideways
    // place comes from each hip, but the height comes from the body's z.
    for (int i = 0; i < 2; ++i) {
        Set(self, VAR_voet_x, i, Get(self, VAR_heup_x, i) - get(VAR_up_x) * dr * GValue(2));
        Set(self, VAR_voet_y, i, Get(self, VAR_heup_y, i) - get(VAR_up_y) * dr * GValue(2));
        Set(self, VAR_voet_z, i, get(VAR_z) - get(VAR_up_z) * dr * GValue(2));
    }
    const GValue ander = get(VAR_ander);
    SetOn(ander, VAR_grav, get(VAR_vallen) * GValue(0.5));
    // Setting on_ground sends the next step into the ground branch, so the landing sound is not
    // repeated until the flag has been cleared again. The body and ander both keep 70 % of their
    // vertical speed.
    if (GameCode_Less(get(VAR_z), dr * GValue(1.25))) {
        Set(self, VAR_on_ground, GValue(1));
        Set(self, VAR_zspd, get(VAR_zspd) * GValue(0.7));
        ScaleOn(ander, VAR_zspd, GValue(0.7));
        GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), get(VAR_z),
                            GValue(SND_snd_buurman_land), GValue(0.8) * get(VAR_man_pitch), GValue(0.6));
    }
    // on_ground is read again here, so the script is not called in the step that has just landed.
    // It is tried only while zspd is negative, not on the way up.
    if (!True(get(VAR_on_ground)) && GameCode_Less(get(VAR_zspd), GValue(0)))
        GameCode_CallScript(vls_Script_man_spring_op_iets, self, other);
}

// With nothing held and nothing stood on, the hands swing with the walk, are
// raised, held out (the neighbour towards what the player holds) or lifted high.
void FreeHands(CInstance* self, CInstance* other)
{
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue dr = get(VAR_draw_radius);
    // The size of the swing follows the walking speed and is zero at rest. At speed 3 with a draw
    // radius of 10 it is 19.8.
    const GValue w = Dist(self, other, GValue(0), GValue(0), get(VAR_hspd), get(VAR_vspd)) * dr * GValue(0.66);
    for (int i = 0; i < 2; ++i) {
        const GValue s(2 * i - 1);
        // Adding i puts the hands half a turn apart, so one goes forward as the other goes back.
        // Because stap_index adds half a turn just as the counter starts over, the swing runs on
        // smoothly from step to step.
        const GValue phase = (GValue(i) + get(VAR_stap_index) + GValue(1)) * GValue(180) +
                             GValue(180) * get(VAR_stap_teller) / get(VAR_stap_snelheid);
        GValue f = Ldx(w, phase);
        // Off the ground both hands get the same forward offset in place of the alternating swing.
        if (!True(get(VAR_on_ground))) f = w - GValue(2);
        GValue u = -dr - GameCode_Call(self, other, BFN_abs, Ldy(w * GValue(0.05), phase));
        if (True(get(VAR_hold_up))) u = dr;
        // Turns an offset given along the body's side, up and forward axes into one world
        // coordinate, so the hands tilt with the body.
        auto along = [&](const GValue& side, const GValue& up, const GValue& forward, const char axis) {
            const GameVariable sv = axis == 'x' ? VAR_side_x : axis == 'y' ? VAR_side_y : VAR_side_z;
            const GameVariable uv = axis == 'x' ? VAR_up_x : axis == 'y' ? VAR_up_y : VAR_up_z;
            const GameVariable fv = axis == 'x' ? VAR_for_x : axis == 'y' ? VAR_for_y : VAR_for_z;
            return get(sv) * side + get(uv) * up + get(fv) * forward;
        };
        GValue dx = along(dr * GValue(0.6) * s, u, f, 'x');
        GValue dy = along(dr * GValue(0.6) * s, u, f, 'y');
        GValue dz = along(dr * GValue(0.6) * s, u, f, 'z');
        if (True(get(VAR_houd_handen_op))) {
            GValue a = get(VAR_angle), len = dr * GValue(2.2);
            if (GameCode_Equal(GameCode_GetBuiltin(self, BVAR_object_index), GValue(OBJ_buurman))) {
                // Without a player there is no item to reach for.
                const GValue item = On(GValue(OBJ_man), VAR_item);
                if (item.IsNumber() && !IsNoone(item)) {
                    a = Dir(X(self), Y(self), XOn(item), YOn(item));
                    // The reach is cut to the item's distance so that the hands do not go past it.
                    // With a draw radius of 10 and an item 15 away, it is 15 instead of 22.
                    len = GameCode_Call(self, other, BFN_min, len,
                                        Dist(self, other, X(self), Y(self), XOn(item), YOn(item)));
                }
            }
            // The hands part by five degrees to either side of the direction a, and these offsets
            // replace the walking swing entirely.
            dx = Ldx(len, a - GValue(5) * s);
            dy = Ldy(len, a - GValue(5) * s);
            dz = GValue(-0.5) * dr;
        }
        // Tested last, so man_ver_weg wins over houd_handen_op when both are set.
        if (True(get(VAR_man_ver_weg))) {
            dx = along(dr * s, dr * GValue(1.5), f * GValue(0.5), 'x');
            dy = along(dr * s, dr * GValue(1.5), f * GValue(0.5), 'y');
            dz = along(dr * s, dr * GValue(1.5), f * GValue(0.5), 'z');
        }
        // The hands cover half of the gap each step, or 0.4 of it when houd_handen_op is 1.
        const GValue k = GValue(0.5) - GValue(0.1) * get(VAR_houd_handen_op);
        MoveHand(self, i, Get(self, VAR_schouder_x, i) + dx, Get(self, VAR_schouder_y, i) + dy,
                 Get(self, VAR_schouder_z, i) + dz, k);
    }
}

// A landed foot leaves a footprint and a step sound on the ground; on a
// ladder a rung sound, on anything else a wooden step, at foot stap_index.
void FootLanded(CInstance* self, CInstance* other, int i)
{
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue on = get(VAR_staat_op);
    const GValue pitch = get(VAR_man_pitch);
    auto play = [&](int foot, const GValue& sound, double gain) {
        // A pitch drawn anew between 0.9 and 1 times man_pitch keeps repeated steps from sounding
        // identical.
        const GValue p = GameCode_Call(self, other, BFN_random_range, 0.9, 1) * pitch;
        GameCode_CallScript(vls_Script_sound_world, self, other, Get(self, VAR_voet_x, foot), Get(self, VAR_voet_y, foot),
                            Get(self, VAR_voet_z, foot), sound, p, GValue(gain));
    };
    if (IsNoone(on)) {
        GameCode_CallScript(vls_Script_add_voetstap, self, other, Get(self, VAR_voet_x, i), Get(self, VAR_voet_y, i));
        play(i,
             GameCode_Call(self, other, BFN_choose, int(SND_snd_footstep_normal0), int(SND_snd_footstep_normal1),
                           int(SND_snd_footstep_normal2), int(SND_snd_footstep_normal3),
                           int(SND_snd_footstep_normal4), int(SND_snd_footstep_normal5)),
             0.25);
        return;
    }
    const int k = get(VAR_stap_index).Int32();
    // The thing stood on may be one end of a pair, so its ander is tested as well.
    if (IsObject(on, OBJ_obj_ladder) || IsObject(On(on, VAR_ander), OBJ_obj_ladder))
        play(k, GameCode_Call(self, other, BFN_choose, int(SND_snd_ladderClimb0), int(SND_snd_ladderClimb1)), 0.1);
    else
        play(k,
             GameCode_Call(self, other, BFN_choose, int(SND_snd_footstep_wood0), int(SND_snd_footstep_wood1),
                           int(SND_snd_footstep_wood2)),
             0.3);
}

// Moves the foot instances from their saved start to their present target, with voet_lerp_t
// gaining 0.1 a step, so a swing lasts about ten steps. The target is read anew each time, so a
// foot still follows a thing that moves in mid-swing.
void Feet(CInstance* self, CInstance* other)
{
    for (int i = 0; i < 2; ++i) {
        if (GameCode_Less(Get(self, VAR_voet_lerp_t, i), GValue(1))) {
            Set(self, VAR_voet_lerp_t, i, Get(self, VAR_voet_lerp_t, i) + GValue(0.1));
            // The landing is reported once, in the step where the value reaches 1. Setting it to
            // exactly 1 removes any overshoot and keeps this block from running again until a new
            // swing resets it.
            if (!GameCode_Less(Get(self, VAR_voet_lerp_t, i), GValue(1))) {
                Set(self, VAR_voet_lerp_t, i, GValue(1));
                FootLanded(self, other, i);
            }
        }
        const GValue foot = Get(self, VAR_voet, i), t = Get(self, VAR_voet_lerp_t, i);
        auto ease = [&](GameVariable from, GameVariable to) {
            return GameCode_CallScript(vls_Script_ease, self, other, Get(self, from, i), Get(self, to, i), t);
        };
        GameCode_SetBuiltinOn(foot, BVAR_x, ease(VAR_voet_xprev, VAR_voet_x));
        GameCode_SetBuiltinOn(foot, BVAR_y, ease(VAR_voet_yprev, VAR_voet_y));
        SetOn(foot, VAR_z, ease(VAR_voet_zprev, VAR_voet_z));
    }
}

// Footprints keep their size for ten seconds of room speed, then fade.
void AgeFootprints(CInstance* self)
{
    const GValue limit = GameCode_GetBuiltin(self, BVAR_room_speed) * GValue(10);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_voetstap_count)); ++i) {
        // The fade takes 5 % of the remaining radius a step and so would never reach zero. A print
        // of 0.01 or less is treated as gone and skipped; from radius 1 that takes 90 steps. Its
        // entry stays in the arrays.
        if (!GameCode_Greater(Get(self, VAR_voetstap_r, i) - GValue(0.01), GValue(0))) continue;
        Set(self, VAR_voetstap_t, i, Get(self, VAR_voetstap_t, i) + GValue(1));
        if (GameCode_Greater(Get(self, VAR_voetstap_t, i), limit))
            Set(self, VAR_voetstap_r, i,
                Get(self, VAR_voetstap_r, i) + (GValue(0) - Get(self, VAR_voetstap_r, i)) * GValue(0.05));
    }
}
} // namespace

// Opening has to run first, because the staat_op it settles chooses between Standing and FreeBody.
// The hand and foot instances are written last, after the item or the free hands have had their
// say on the targets.
VLS_FUNCTION(vls_Object_man_parent_Step_0)
{
    GameScript event("vls_Object_man_parent_Step_0", result);
    Opening(self, other);
    if (!IsNoone(Get(self, VAR_staat_op)))
        Standing(self, other);
    else
        FreeBody(self, other);
    // Scripts have run since Opening made the same test, so it is repeated before man_hold_item is
    // called. FreeHands is left out when the body stands on a thing, where Standing has already
    // moved the hands.
    if (!ExistsReal(self, other, Get(self, VAR_item))) Set(self, VAR_item, Noone());
    if (!IsNoone(Get(self, VAR_item)))
        GameCode_CallScript(vls_Script_man_hold_item, self, other);
    else if (IsNoone(Get(self, VAR_staat_op)))
        FreeHands(self, other);
    // The hand instances take their positions directly, since MoveHand has already smoothed them,
    // whereas the feet are eased in Feet.
    for (int i = 0; i < 2; ++i) {
        const GValue hand = Get(self, VAR_hand, i);
        GameCode_SetBuiltinOn(hand, BVAR_x, Get(self, VAR_hand_x, i));
        GameCode_SetBuiltinOn(hand, BVAR_y, Get(self, VAR_hand_y, i));
        SetOn(hand, VAR_z, Get(self, VAR_hand_z, i));
    }
    Feet(self, other);
    AgeFootprints(self);
    return result;
}
