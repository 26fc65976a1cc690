// The capsule body's events: the alarm that places the second end one step
// after creation, the step (the spring between the ends, the joints to other
// capsules, the once-per-cycle capsule pass over the world's lists, the depth
// of the midpoint) and the drawing (a disc at each end joined by a rod).
//
// A second end or a joined capsule that no longer exists is skipped: no
// spring, no joint upkeep, no drawing for it.
#include "game/Game_Bodies.h"

using namespace game;

VLS_FUNCTION(vls_Script_spring);
VLS_FUNCTION(vls_Script_spring_capsules);
VLS_FUNCTION(vls_Script_slow_capsule);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_line);

namespace {
using Pairing = bool (*)(const GameTarget& j, const GameTarget& p);
bool Set(const GameTarget& body, GameVariable flag) { return GameCode_True(body.Get(flag)); }
// One row of the pass: every existing partner of the list from `first` that
// meets the row's condition and is not ignored.
void MeetRow(CInstance* self, CInstance* other, const GameTarget& j, const GameBodyList& list, int32_t first,
             Pairing condition, GameBodyResponse response, bool cylinderFirst)
{
    for (int32_t k = first; k < list.Size(); ++k) {
        const GameTarget& partner = list[k];
        if (!partner.Exists(self, other) || !condition(j, partner)) continue;
        if (GameBodies_Ignored(j, partner)) continue;
        if (cylinderFirst)
            GameBodies_Respond(response, self, other, partner, j);
        else
            GameBodies_Respond(response, self, other, j, partner);
    }
}

bool MovingPair(const GameTarget& j, const GameTarget& p)
{
    return !Set(j, VAR_collide_only_with_statics) && !Set(p, VAR_collide_only_with_statics) && Set(p, VAR_do_collision);
}
bool Collides(const GameTarget&, const GameTarget& p) { return Set(p, VAR_do_collision); }

// Every moving capsule against the moving balls and later moving capsules and,
// when it is not static, the static balls, static capsules and (when it asks)
// the cylinders. The pass makes, destroys and changes no instance and no
// list: the world, its lists and each body are found once.
void CapsulePass(CInstance* self, CInstance* other)
{
    const GameTarget world{GValue(OBJ_world)};
    const GameBodyList capsules(world, VAR_capsule_obj, VAR_capsule_count);
    const GameBodyList balls(world, VAR_ball_obj, VAR_ball_count);
    const GameBodyList staticBalls(world, VAR_static_ball_obj, VAR_static_ball_count);
    const GameBodyList staticCapsules(world, VAR_static_capsule_obj, VAR_static_capsule_count);
    const GameBodyList cylinders(world, VAR_misc_collider, VAR_misc_collider_count);
    for (int32_t i = 0; i < capsules.Size(); ++i) {
        const GameTarget& j = capsules[i];
        if (!j.Exists(self, other) || !Set(j, VAR_do_collision)) continue;
        MeetRow(self, other, j, balls, 0, MovingPair, GameBody_CapsuleBall, false);
        MeetRow(self, other, j, capsules, i + 1, MovingPair, GameBody_CapsuleCapsule, false);
        if (Set(j, VAR_is_static)) continue;
        MeetRow(self, other, j, staticBalls, 0, Collides, GameBody_CapsuleBall, false);
        MeetRow(self, other, j, staticCapsules, 0, Collides, GameBody_CapsuleCapsule, false);
        if (!Set(j, VAR_capsule_collide_cylinders)) continue;
        MeetRow(self, other, j, cylinders, 0, Collides, GameBody_CylinderCapsule, true);
    }
}
} // namespace

VLS_FUNCTION(vls_Object_obj_capsule_Alarm_0)
{
    GameScript event("vls_Object_obj_capsule_Alarm_0", result);
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    const GValue ander = get(VAR_ander);
    GameCode_SetOn(ander, VAR_length, get(VAR_length));
    GameCode_SetOn(ander, VAR_radius, get(VAR_radius));
    if (GameCode_True(get(VAR_set_ander_pos))) {
        GameCode_SetBuiltinOn(ander, BVAR_x,
                              GameCode_GetBuiltin(self, BVAR_x) + Ldx(get(VAR_length), get(VAR_start_dir)));
        GameCode_SetBuiltinOn(ander, BVAR_y,
                              GameCode_GetBuiltin(self, BVAR_y) + Ldy(get(VAR_length), get(VAR_start_dir)));
        GameCode_SetOn(ander, VAR_z, get(VAR_ground_z));
    }
    if (IsMinusOne(get(VAR_sta_radius))) GameCode_Set(self, VAR_sta_radius, get(VAR_radius));
    if (IsMinusOne(get(VAR_hold_radius))) GameCode_Set(self, VAR_hold_radius, get(VAR_radius));
    if (IsMinusOne(get(VAR_hold_dist))) GameCode_Set(self, VAR_hold_dist, get(VAR_hold_radius));
    GameCode_SetOn(ander, VAR_sta_radius, get(VAR_sta_radius));
    GameCode_SetOn(ander, VAR_hold_radius, get(VAR_hold_radius));
    return result;
}

VLS_FUNCTION(vls_Object_obj_capsule_Step_0)
{
    GameScript event("vls_Object_obj_capsule_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue id(double(self->id));
    const GValue ander = GameCode_Get(self, VAR_ander);
    const bool anderExists = Exists(self, other, ander);
    if (!GameCode_True(GameCode_Get(self, VAR_is_static))) {
        if (anderExists)
            GameCode_CallScript(vls_Script_spring, self, other, id, ander, GameCode_Get(self, VAR_length),
                                GameCode_Get(self, VAR_rigidity));
        for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_Get(self, VAR_connect_list_length)); ++i) {
            const GValue partner = GameCode_Get(self, VAR_connections_capsules, i);
            if (IsNoone(partner) || !Exists(self, other, partner)) continue;
            const GValue lerp = GameCode_Get(self, VAR_connections_lerp, i);
            GameCode_Set(self, VAR_connections_lerp, i, lerp + (GValue(1) - lerp) * GValue(0.15));
            const GValue stiffness = GameCode_Get(self, VAR_connections_lerp, i);
            GameCode_CallScript(vls_Script_spring_capsules, self, other, id, GameCode_Get(self, VAR_connections_t1, i),
                                partner, GameCode_Get(self, VAR_connections_t2, i),
                                GameCode_Get(self, VAR_connections_dist, i) * (GValue(1) - stiffness), stiffness, 0);
            GameCode_CallScript(vls_Script_slow_capsule, self, other, id, GameCode_Get(self, VAR_connections_t1, i), 0.9);
            GameCode_CallScript(vls_Script_slow_capsule, self, other, partner, GameCode_Get(self, VAR_connections_t2, i),
                                0.9);
        }
    }
    const GValue world(OBJ_world);
    game::AddOn(world, VAR_capsule_collision_counter, GValue(1));
    if (!GameCode_Less(GameCode_GetOn(world, VAR_capsule_collision_counter),
                       GameCode_GetOn(world, VAR_capsule_count) + GameCode_GetOn(world, VAR_static_capsule_count))) {
        CapsulePass(self, other);
        GameCode_SetOn(world, VAR_capsule_collision_counter, GValue(0));
    }
    if (Exists(self, other, ander)) {
        auto mid = [&](const GValue& a, const GValue& b) { return Lerp(a, b, 0.5); };
        SetDepth(self, other, mid(GameCode_GetBuiltin(self, BVAR_x), GameCode_GetBuiltinOn(ander, BVAR_x)),
                 mid(GameCode_GetBuiltin(self, BVAR_y), GameCode_GetBuiltinOn(ander, BVAR_y)),
                 mid(GameCode_Get(self, VAR_z), GameCode_GetOn(ander, VAR_z)));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_capsule_Draw_0)
{
    GameScript event("vls_Object_obj_capsule_Draw_0", result);
    const GValue ander = GameCode_Get(self, VAR_ander);
    SetColour(self, other, GameCode_Get(self, VAR_color));
    const GValue x = GameCode_GetBuiltin(self, BVAR_x), y = GameCode_GetBuiltin(self, BVAR_y);
    const GValue z = GameCode_Get(self, VAR_z), radius = GameCode_Get(self, VAR_radius);
    GameCode_CallScript(vls_Script_circle, self, other, x, y, z, radius, 1, 1, 0, "bezier");
    if (!Exists(self, other, ander)) return result;
    const GValue ax = GameCode_GetBuiltinOn(ander, BVAR_x), ay = GameCode_GetBuiltinOn(ander, BVAR_y);
    const GValue az = GameCode_GetOn(ander, VAR_z);
    GameCode_CallScript(vls_Script_line, self, other, x, y, z, ax, ay, az, radius * GValue(2));
    GameCode_CallScript(vls_Script_circle, self, other, ax, ay, az, radius, 1, 1, 0, "bezier");
    return result;
}
