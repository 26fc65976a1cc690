// The ball's and the cylinder's per-step events: the ball's holding sizes one
// step after creation, the ball step that counts the balls and, once per
// cycle, runs the ball collision pass over the world's lists; the cylinder
// step (its top at its height, collisions only near the player); and their
// default drawing.
#include "game/Game_Bodies.h"

using namespace game;

VLS_FUNCTION(vls_Script_point_dist_squared);
VLS_FUNCTION(vls_Script_circle);

namespace {
bool Collides(const GameTarget& body) { return GameCode_True(body.Get(VAR_do_collision)); }

// Every moving ball against the later moving balls, the static balls, the
// static capsules and the cylinders; each pair once. The pass makes, destroys
// and changes no instance and no list: the world, its lists and each body are
// found once.
void BallPass(CInstance* self, CInstance* other)
{
    const GameTarget world{GValue(OBJ_world)};
    const GameBodyList balls(world, VAR_ball_obj, VAR_ball_count);
    const GameBodyList staticBalls(world, VAR_static_ball_obj, VAR_static_ball_count);
    const GameBodyList staticCapsules(world, VAR_static_capsule_obj, VAR_static_capsule_count);
    const GameBodyList cylinders(world, VAR_misc_collider, VAR_misc_collider_count);
    // The ball with each existing, colliding body of a list that it does not ignore.
    auto meet = [&](const GameTarget& ball, const GameBodyList& list, auto&& visit) {
        for (int32_t j = 0; j < list.Size(); ++j) {
            const GameTarget& body = list[j];
            if (body.Exists(self, other) && Collides(body) && !GameBodies_Ignored(ball, body)) visit(body);
        }
    };
    for (int32_t i = 0; i < balls.Size(); ++i) {
        const GameTarget& ball = balls[i];
        if (!ball.Exists(self, other) || !Collides(ball)) continue;
        for (int32_t j = i + 1; j < balls.Size(); ++j) {
            const GameTarget& body = balls[j];
            if (!body.Exists(self, other)) continue;
            if (!(GameCode_True(ball.Get(VAR_collide_only_with_statics)) &&
                  GameCode_True(body.Get(VAR_collide_only_with_statics))) &&
                Collides(body) && !GameBodies_Ignored(ball, body))
                GameBodies_Respond(GameBody_BallBall, self, other, ball, body);
        }
        if (GameCode_True(ball.Get(VAR_is_static))) continue;
        meet(ball, staticBalls,
             [&](const GameTarget& body) { GameBodies_Respond(GameBody_BallBall, self, other, ball, body); });
        meet(ball, staticCapsules,
             [&](const GameTarget& body) { GameBodies_Respond(GameBody_CapsuleBall, self, other, body, ball); });
        meet(ball, cylinders,
             [&](const GameTarget& body) { GameBodies_Respond(GameBody_CylinderBall, self, other, body, ball); });
    }
}
} // namespace

VLS_FUNCTION(vls_Object_obj_ball_Alarm_11)
{
    GameScript event("vls_Object_obj_ball_Alarm_11", result);
    if (IsMinusOne(GameCode_Get(self, VAR_hold_radius))) GameCode_Set(self, VAR_hold_radius, GameCode_Get(self, VAR_radius));
    if (IsMinusOne(GameCode_Get(self, VAR_hold_dist))) GameCode_Set(self, VAR_hold_dist, GameCode_Get(self, VAR_hold_radius));
    return result;
}

VLS_FUNCTION(vls_Object_obj_ball_Step_0)
{
    GameScript event("vls_Object_obj_ball_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    if (GameCode_True(GameCode_Get(self, VAR_set_depth)))
        SetDepth(self, other, GameCode_GetBuiltin(self, BVAR_x), GameCode_GetBuiltin(self, BVAR_y),
                 GameCode_Get(self, VAR_z));
    const GValue world(OBJ_world);
    game::AddOn(world, VAR_ball_collision_counter, GValue(1));
    if (GameCode_Less(GameCode_GetOn(world, VAR_ball_collision_counter),
                      GameCode_GetOn(world, VAR_ball_count) + GameCode_GetOn(world, VAR_static_ball_count)))
        return result;
    BallPass(self, other);
    GameCode_SetOn(world, VAR_ball_collision_counter, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_ball_Draw_0)
{
    GameScript event("vls_Object_obj_ball_Draw_0", result);
    SetColour(self, other, GameCode_Get(self, VAR_color));
    GameCode_CallScript(vls_Script_circle, self, other, GameCode_GetBuiltin(self, BVAR_x),
                        GameCode_GetBuiltin(self, BVAR_y), GameCode_Get(self, VAR_z), GameCode_Get(self, VAR_radius));
    return result;
}

VLS_FUNCTION(vls_Object_obj_cylinder_Step_0)
{
    GameScript event("vls_Object_obj_cylinder_Step_0", result);
    GameCode_Set(self, VAR_z, GameCode_Get(self, VAR_height));
    const GValue player(OBJ_man);
    const GValue d2 = GameCode_CallScript(vls_Script_point_dist_squared, self, other, GameCode_GetBuiltin(self, BVAR_x),
                                          GameCode_GetBuiltin(self, BVAR_y), GameCode_GetBuiltinOn(player, BVAR_x),
                                          GameCode_GetBuiltinOn(player, BVAR_y));
    GameCode_Set(self, VAR_do_collision, GValue(GameCode_Less(d2, GValue(90000)) ? 1 : 0));
    return result;
}

// Twenty white circles of the radius, stacked from height 0 to 190.
VLS_FUNCTION(vls_Object_obj_cylinder_Draw_0)
{
    GameScript event("vls_Object_obj_cylinder_Draw_0", result);
    SetColour(self, other, GValue(0xFFFFFF));
    for (int k = 0; k < 200; k += 10)
        GameCode_CallScript(vls_Script_circle, self, other, GameCode_GetBuiltin(self, BVAR_x),
                            GameCode_GetBuiltin(self, BVAR_y), k, GameCode_Get(self, VAR_radius));
    return result;
}
