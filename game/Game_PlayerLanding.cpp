// What a falling character lands on (the nearest capsule, fence, ball or
// cylinder under its feet) and what the landing does: the facing along a
// capsule, a startled sheep, kart noises, a wooden footstep, a push, or a
// bounce off a tyre.
#include "game/Game_Player.h"

using namespace player;

namespace {
struct Search {
    // The distance to beat. It starts at 1.5 times the character's radius and drops to the
    // distance of each accepted candidate, so all four passes of Find compete for one nearest hit.
    GValue bound;
};

// A capsule or fence as a candidate: the foot point's distance to its segment
// and the position along it within its allowed range.
void TryAxis(CInstance* self, CInstance* candidate, Search& search)
{
    const GValue ander = GameCode_Get(candidate, VAR_ander);
    // The foot point lies this far below the character's z: with a character radius of 10 and a
    // capsule radius of 5 it is 25 down, and the first candidate counts if its axis passes within
    // 15 of that point.
    const GValue h = GameCode_Get(candidate, VAR_radius) + GValue(2) * GameCode_Get(self, VAR_radius);
    const GValue e = GameCode_CallScript(vls_Script_point_line_distance_3d, candidate, self, X(self), Y(self),
                                         GameCode_Get(self, VAR_z) - h, GameCode_GetBuiltin(candidate, BVAR_x),
                                         GameCode_GetBuiltin(candidate, BVAR_y), GameCode_Get(candidate, VAR_z),
                                         XOn(ander), YOn(ander), ZOn(ander), 1);
    if (!GameCode_Less(e, search.bound)) return;
    // res_proj_dot is read from the candidate, the instance the distance script ran as, so this
    // must follow that call. Dividing by length turns it into a fraction of the axis.
    const GValue t = GameCode_Get(candidate, VAR_res_proj_dot) / GameCode_Get(candidate, VAR_length);
    if (GameCode_Less(t, GameCode_Get(candidate, VAR_min_sta_t)) ||
        GameCode_Greater(t, GameCode_Get(candidate, VAR_max_sta_t)))
        return;
    search.bound = e;
    GameCode_Set(self, VAR_staat_op, Id(candidate));
    GameCode_Set(self, VAR_sta_t, t);
}

// A ball or cylinder as a candidate: the distance from the character to the point h above it.
void TryRound(CInstance* self, CInstance* candidate, const GValue& h, Search& search)
{
    const GValue e =
        GameCode_CallScript(vls_Script_point_dist_3d, candidate, self, GameCode_GetBuiltin(candidate, BVAR_x),
                            GameCode_GetBuiltin(candidate, BVAR_y), GameCode_Get(candidate, VAR_z) + h, X(self),
                            Y(self), GameCode_Get(self, VAR_z));
    // On equal distances the earlier candidate stays, which favours capsules, then fences, then
    // balls, over cylinders.
    if (!GameCode_Less(e, search.bound)) return;
    search.bound = e;
    GameCode_Set(self, VAR_staat_op, Id(candidate));
    GameCode_Set(self, VAR_sta_t, GValue(0));
}

// Writes the winner into staat_op and sta_t instead of returning it. When nothing is close enough
// both keep their old values, so staat_op has to be noone beforehand for a miss to be noticed.
void Find(CInstance* self, CInstance* other)
{
    Search search{GValue(1.5) * GameCode_Get(self, VAR_radius)};
    const GValue stondOp = GameCode_Get(self, VAR_stond_op);
    const GValue item = GameCode_Get(self, VAR_item);
    const GValue radius = GameCode_Get(self, VAR_radius);
    CInstance* withSelf = self;
    CInstance* withOther = other;
    for (GameWith with(withSelf, withOther, OBJ_obj_capsule); with.Next();) {
        const GValue c = Id(withSelf), ander = GameCode_Get(withSelf, VAR_ander);
        // Only the leader half of a linked pair is tried, so a capsule is measured once and
        // staat_op names its leader. The thing in stond_op is skipped, and so is a held item,
        // whichever half is in the hand.
        if (!GameCode_FlagOn(GameCode_Get(withSelf, VAR_standable)) || Same(c, stondOp) ||
            !GameCode_FlagOn(GameCode_Get(withSelf, VAR_leader)) || IsNoone(ander) || Same(item, c) ||
            Same(item, ander))
            continue;
        TryAxis(self, withSelf, search);
    }
    for (GameWith with(withSelf, withOther, OBJ_obj_hek); with.Next();) {
        if (Same(Id(withSelf), stondOp) || IsNoone(GameCode_Get(withSelf, VAR_ander))) continue;
        TryAxis(self, withSelf, search);
    }
    for (GameWith with(withSelf, withOther, OBJ_obj_ball); with.Next();) {
        if (!GameCode_FlagOn(GameCode_Get(withSelf, VAR_standable)) || Same(Id(withSelf), stondOp)) continue;
        const GValue own = GameCode_Get(withSelf, VAR_radius);
        // The character's centre rests lower over a tyre: with a ball radius of 20 and a character
        // radius of 10 the point is 30 above the centre for obj_autoband and 40 for other balls.
        const GValue h = IsObject(Id(withSelf), OBJ_obj_autoband) ? own + radius : own + GValue(2) * radius;
        TryRound(self, withSelf, h, search);
    }
    for (GameWith with(withSelf, withOther, OBJ_obj_cylinder); with.Next();) {
        if (!GameCode_FlagOn(GameCode_Get(withSelf, VAR_standable)) || Same(Id(withSelf), stondOp)) continue;
        TryRound(self, withSelf, GameCode_Get(withSelf, VAR_radius) + GValue(2) * radius, search);
    }
}

void LandOnAxis(CInstance* self, CInstance* other, const GValue& thing)
{
    bool footstep = true;
    const GValue ander = On(thing, VAR_ander);
    GameCode_Set(self, VAR_sta_kant, GValue(1));
    const GValue along = Dir(XOn(thing), YOn(thing), XOn(ander), YOn(ander));
    const GValue diff = GameCode_Call(self, other, BFN_angle_difference, GameCode_Get(self, VAR_angle), along);
    // 1 means facing from thing toward its ander, -1 the other way. Facing 170 on an axis at 20
    // differs by 150 and gives -1; exactly 90 stays 1.
    if (GameCode_Greater(GameCode_Call(self, other, BFN_abs, diff), GValue(90)))
        GameCode_Set(self, VAR_sta_kant, GValue(-1));
    if (IsObject(thing, OBJ_obj_schaap)) {
        CalmSheep(thing, 0.5);
        footstep = false;
    }
    if (IsObject(ander, OBJ_obj_schaap)) {
        CalmSheep(ander, 0.5);
        footstep = false;
    }
    const bool kart = IsObject(thing, OBJ_obj_skelter);
    if (kart || IsObject(thing, OBJ_obj_karretje)) {
        // Karts override the facing just worked out and the position found by the search: 0.2 on
        // obj_skelter, 0 on obj_karretje.
        GameCode_Set(self, VAR_sta_kant, GValue(1));
        const GValue sound = GameCode_Call(self, other, BFN_choose, SND_snd_skelterNoise0, SND_snd_skelterNoise1,
                                           SND_snd_skelterNoise2, SND_snd_skelterNoise3);
        PlayAt(self, other, XOn(thing), YOn(thing), ZOn(thing), sound,
               GameCode_Call(self, other, BFN_random_range, 0.8, 1.1), GValue(0.1));
        GameCode_Set(self, VAR_sta_t, GValue(kart ? 0.2 : 0));
        footstep = false;
    }
    if (footstep && IsObject(Id(self), OBJ_man)) {
        const GValue sound = GameCode_Call(self, other, BFN_choose, SND_snd_footstep_wood0, SND_snd_footstep_wood1,
                                           SND_snd_footstep_wood2);
        PlayAt(self, other, X(self), Y(self), GameCode_Get(self, VAR_z), sound, GValue(1), GValue(1));
    }
}

void LandOnRound(CInstance* self, CInstance* other, const GValue& thing)
{
    // The push takes the character's speed at landing, so it has to come before the bounce below
    // rewrites it.
    game::AddOn(thing, VAR_hspd, GameCode_Get(self, VAR_hspd));
    game::AddOn(thing, VAR_vspd, GameCode_Get(self, VAR_vspd));
    game::AddOn(thing, VAR_zspd, GameCode_Get(self, VAR_zspd));
    if (!IsObject(thing, OBJ_obj_autoband)) return;
    const GValue sound = GameCode_Call(self, other, BFN_choose, SND_snd_landOnTire0, SND_snd_landOnTire1);
    PlayAt(self, other, XOn(thing), YOn(thing), ZOn(thing), sound,
           GameCode_Call(self, other, BFN_random_range, 0.8, 1.2), GValue(0.1));
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    const GValue angle = GameCode_Get(self, VAR_angle);
    const GValue dx = Ldx(1, angle);
    const GValue dy = Ldy(1, angle);
    for (const GValue& body : {Id(self), hoofd}) {
        GameCode_SetOn(body, VAR_zspd, GValue(13));
        // One unit along the facing is added before scaling: a speed of 2 straight ahead becomes
        // 4.5. Body and head each build on their own speed but share the upward 13.
        GameCode_SetOn(body, VAR_hspd, (On(body, VAR_hspd) + dx) * GValue(1.5));
        GameCode_SetOn(body, VAR_vspd, (On(body, VAR_vspd) + dy) * GValue(1.5));
    }
    GameCode_SetOn(thing, VAR_wobble, GValue(5));
    // Replaces the vertical push added at the top, while the horizontal push stays.
    GameCode_SetOn(thing, VAR_zspd, GValue(3));
    // Clearing both leaves the character in the air, and without stond_op the next search may pick
    // this same tyre again.
    GameCode_Set(self, VAR_stond_op, GValue(GAME_NOONE));
    GameCode_Set(self, VAR_staat_op, GValue(GAME_NOONE));
}
} // namespace

VLS_FUNCTION(vls_Script_man_spring_op_iets)
{
    GameScript script("vls_Script_man_spring_op_iets", result);
    Find(self, other);
    const GValue thing = GameCode_Get(self, VAR_staat_op);
    if (IsNoone(thing)) return result;
    // Set before the landing, because a tyre bounce clears it again.
    GameCode_Set(self, VAR_stond_op, thing);
    if (True(On(thing, VAR_is_capsule)))
        LandOnAxis(self, other, thing);
    else
        LandOnRound(self, other, thing);
    // Read after the landing, since karts change sta_t there. Both voet_t entries start at that
    // same position.
    const GValue t = GameCode_Get(self, VAR_sta_t);
    GameCode_Set(self, VAR_voet_t, 0, t);
    GameCode_Set(self, VAR_voet_t, 1, t);
    GameCode_Set(self, VAR_stap_teller, GValue(0));
    return result;
}
