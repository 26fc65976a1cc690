// The body objects' Create and Destroy events: the variables every body
// carries (obj_moveable), the capsule with its second end `ander`, the
// cylinder and the ball, and their entries in the world's body lists.
#include "game/Game_Bodies.h"

#include <cmath>

using namespace game;

// Gives each new body its starting variables and keeps three counted lists on the world instance
// in step with the bodies that exist. The capsule, cylinder and ball Create events run the
// inherited Create first, override some of its values, and append their id to a list; their
// Destroy events take it out again. Collision passes then read those lists through GameBodyList.
// Within a Create event order matters, because some variables are copied from ones set a few lines
// earlier.
VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_remove_from_array);
VLS_FUNCTION(vls_Script_unmark_as_static);

// The count alone marks how much of the array is in use, so slots at or beyond it are free to be
// overwritten. No check for duplicates is made: appending an id twice gives two entries.
void GameBodies_Append(GameVariable list, GameVariable count, const GValue& id)
{
    const GValue world(OBJ_world);
    const GValue n = GameCode_GetOn(world, count);
    // With a count of 3 the id goes to index 3 and the count becomes 4; the old count is read once
    // and serves both writes.
    GameCode_SetOn(world, list, n.Int32(), id);
    GameCode_SetOn(world, count, n + GValue(1));
}

void GameBodies_Remove(CInstance* self, CInstance* other, GameVariable list, GameVariable count, const GValue& id)
{
    const GValue world(OBJ_world);
    // The script's return value is the new length, so it has to be written back; otherwise readers
    // would go on to a slot that is no longer in use.
    GameCode_SetOn(world, count,
                   GameCode_CallScript(vls_Script_remove_from_array, self, other, GameCode_GetOn(world, list),
                                       GameCode_GetOn(world, count), id));
}

GameBodyList::GameBodyList(const GameTarget& world, GameVariable list, GameVariable count)
{
    // The count is read again on each turn, and a count of 0 leaves the snapshot empty. Bodies
    // appended later are not seen by an existing snapshot.
    for (int32_t j = 0; GameCode_Less(GValue(j), world.Get(count)); ++j) m_bodies.emplace_back(world.Get(list, j));
}

namespace {

// A random fully saturated colour.
GValue RandomColour(CInstance* self, CInstance* other)
{
    // Only the hue is random; saturation and value stay at 255, so no colour comes out grey or
    // dark.
    return GameCode_Call(self, other, BFN_make_color_hsv, GameCode_Call(self, other, BFN_random, 255), 255, 255);
}
} // namespace

// The radius is set before z because z copies it: with 24 for both and ground_z 0, the body's
// underside starts at 24 - 24 = 0, just on the ground.
VLS_FUNCTION(vls_Object_obj_moveable_Create_0)
{
    GameScript event("vls_Object_obj_moveable_Create_0", result);
    auto set = [&](GameVariable variable, const GValue& value) { GameCode_Set(self, variable, value); };
    const GValue noone(GAME_NOONE);
    set(VAR_radius, 24);
    set(VAR_hold_radius, -1);
    set(VAR_hold_dist, -1);
    set(VAR_z, GameCode_Get(self, VAR_radius));
    set(VAR_ground_z, 0);
    set(VAR_hspd, 0);
    set(VAR_vspd, 0);
    set(VAR_zspd, 0);
    set(VAR_ground_friction, 0.9);
    set(VAR_air_friction, 0.99);
    set(VAR_grav, 0.25);
    set(VAR_mass, 10);
    set(VAR_bounciness, 0.5);
    set(VAR_on_ground, 0);
    set(VAR_grounded, 0);
    set(VAR_craftable, 0);
    set(VAR_giveable, 1);
    set(VAR_do_collision, 1);
    set(VAR_collide_only_with_statics, 1);
    set(VAR_ignore_list_length, 0);
    // Writing index 0 makes the variable an array from the start. The length stays 0, so this
    // noone is a placeholder and not an entry.
    GameCode_Set(self, VAR_ignore_list, 0, noone);
    set(VAR_is_tool, 0);
    set(VAR_is_item, 1);
    set(VAR_use_type, "hold up");
    set(VAR_hold_z_angle, 0);
    set(VAR_hold_side_angle, 0);
    set(VAR_is_capsule, 0);
    set(VAR_sleep_item, 0);
    set(VAR_is_static, 0);
    set(VAR_can_be_picked_up, 1);
    set(VAR_pick_up_count, 0);
    set(VAR_last_pick_up_count, 0);
    set(VAR_name, "object");
    set(VAR_pick_up_angle, 0);
    set(VAR_can_attach_rope, 0);
    set(VAR_is_crafting, 0);
    set(VAR_craft_target, noone);
    set(VAR_craft_result, noone);
    set(VAR_craft_script, noone);
    set(VAR_can_hold_while_held, 1);
    set(VAR_prevent_jump, 0);
    set(VAR_stop_movement, 1);
    set(VAR_can_be_brought, 1);
    set(VAR_will_be_brought, 0);
    set(VAR_should_cull, 1);
    set(VAR_moved_in_editor, 0);
    set(VAR_destroy_on_craft, 1);
    set(VAR_midden_pak, 0);
    set(VAR_ladderable, 0);
    set(VAR_was_grounded, -1);
    set(VAR_drop_sound, SND_snd_objectLand_normal0);
    set(VAR_drop_sound_cooldown, 0);
    set(VAR_drop_sound_vol_factor, 1);
    set(VAR_pick_up_sound, SND_snd_grab_normal0);
    set(VAR_pak_priority, 0);
    set(VAR_use_text, "");
    // Read by the ropes, the characters' hands and the collision sounds.
    set(VAR_collision_friction, 0);
    set(VAR_collided_with, noone);
    set(VAR_rope_pull, 0.7);
    set(VAR_hold_offset_for, 0);
    set(VAR_hold_offset_side, 0);
    set(VAR_hold_offset_up, 0);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// A capsule is two instances: this one is the leading end and `ander` the far end, each holding
// the other's id.
VLS_FUNCTION(vls_Object_obj_capsule_Create_0)
{
    GameScript event("vls_Object_obj_capsule_Create_0", result);
    auto set = [&](GameVariable variable, const GValue& value) { GameCode_Set(self, variable, value); };
    // Has to come first: run later, the inherited defaults would replace the capsule's own values.
    GameCode_Call(self, other, BFN_event_inherited);
    // The alarm runs out a step later, so whatever the creator changes on the capsule straight
    // after instance_create is already in place by then.
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(1));
    set(VAR_length, 150);
    set(VAR_radius, 4);
    set(VAR_rigidity, 0.95);
    set(VAR_vastgemaakt_count, 0);
    set(VAR_til_samen, 1);
    set(VAR_ander, GameCode_Call(self, other, BFN_instance_create, GameCode_GetBuiltin(self, BVAR_x),
                                 GameCode_GetBuiltin(self, BVAR_y), OBJ_obj_moveable));
    // The far end's own Create has finished by now, so the writes below replace its defaults. Its
    // z stays 24, taken from the default radius before that is reduced to 4.
    const GValue ander = GameCode_Get(self, VAR_ander);
    // Both ends need the same radius: the collision box test uses each end's own, while the
    // overlap itself is measured with the first end's only.
    GameCode_SetOn(ander, VAR_radius, GameCode_Get(self, VAR_radius));
    GameCode_SetOn(ander, VAR_vastgemaakt_count, GValue(0));
    GameCode_SetOn(ander, VAR_til_samen, GValue(1));
    set(VAR_jump_met_capsule, 0);
    GameCode_SetOn(ander, VAR_jump_met_capsule, GValue(0));
    // Only the leading end is listed. The collision responses reach the other end through its
    // `ander`, so a pass meets each capsule once and not once per end.
    GameBodies_Append(VAR_capsule_obj, VAR_capsule_count, Id(self));
    set(VAR_color, RandomColour(self, other));
    set(VAR_start_dir, GameCode_Call(self, other, BFN_random, 360));
    set(VAR_is_capsule, 1);
    set(VAR_sleep_item, 1);
    set(VAR_standable, 1);
    GameCode_SetOn(ander, VAR_sleep_item, GValue(1));
    GameCode_SetOn(ander, VAR_is_capsule, GValue(1));
    // Completes the link in both directions; `leader` is what tells the two ends apart, 0 here and
    // 1 on the listed end.
    GameCode_SetOn(ander, VAR_ander, Id(self));
    GameCode_SetOn(ander, VAR_leader, GValue(0));
    set(VAR_leader, 1);
    GameCode_SetOn(ander, VAR_can_be_brought, GValue(1));
    GameCode_SetOn(ander, VAR_bring_parent, Id(self));
    // Placeholders again: connect_list_length is 0, so the first connect_capsules call overwrites
    // index 0 of these arrays.
    GameCode_Set(self, VAR_connections_capsules, 0, GValue(GAME_NOONE));
    GameCode_Set(self, VAR_connections_t1, 0, GValue(-1));
    GameCode_Set(self, VAR_connections_t2, 0, GValue(-1));
    set(VAR_connect_list_length, 0);
    // Partners are counted apart from joint records, because a joint is recorded on one capsule
    // but adds a partner to both.
    GameCode_Set(self, VAR_my_cons, 0, GValue(GAME_NOONE));
    set(VAR_my_cons_count, 0);
    set(VAR_set_ander_pos, 1);
    set(VAR_is_tool, 0);
    set(VAR_min_sta_t, 0);
    set(VAR_max_sta_t, 1);
    set(VAR_sta_radius, -1);
    set(VAR_allowed_sta_t_count, 0);
    GameCode_Set(self, VAR_allowed_sta_t, 0, GValue(-1));
    set(VAR_sta_z_offset, 0);
    set(VAR_capsule_collide_cylinders, 0);
    set(VAR_can_attach_rope, 1);
    return result;
}

VLS_FUNCTION(vls_Object_obj_capsule_Destroy_0)
{
    GameScript event("vls_Object_obj_capsule_Destroy_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_unmark_as_static, self, other, Id(self));
    // Without this the list would keep the id of a destroyed instance, and the next GameBodyList
    // would try to resolve it.
    GameBodies_Remove(self, other, VAR_capsule_obj, VAR_capsule_count, Id(self));
    return result;
}

// A fixed upright column: the ball response clamps the ball's z to 0..height, so at 999999 a ball
// at any ordinary height is pushed out sideways only.
VLS_FUNCTION(vls_Object_obj_cylinder_Create_0)
{
    GameScript event("vls_Object_obj_cylinder_Create_0", result);
    auto set = [&](GameVariable variable, const GValue& value) { GameCode_Set(self, variable, value); };
    GameCode_Call(self, other, BFN_event_inherited);
    set(VAR_height, 999999);
    set(VAR_z, GameCode_Get(self, VAR_height));
    set(VAR_should_cull, 1);
    // Cylinders go into the misc_collider list, so the Destroy event must name this same list and
    // count pair.
    GameBodies_Append(VAR_misc_collider, VAR_misc_collider_count, Id(self));
    set(VAR_radius, 24);
    set(VAR_do_collision, 1);
    set(VAR_is_static, 1);
    set(VAR_ladderable, 0);
    set(VAR_can_be_picked_up, 0);
    set(VAR_hspd, 0);
    set(VAR_vspd, 0);
    set(VAR_zspd, 0);
    set(VAR_sta_radius, GameCode_Get(self, VAR_radius));
    set(VAR_sta_z_offset, 0);
    set(VAR_standable, 1);
    set(VAR_can_attach_rope, 1);
    return result;
}

VLS_FUNCTION(vls_Object_obj_cylinder_Destroy_0)
{
    GameScript event("vls_Object_obj_cylinder_Destroy_0", result);
    GameBodies_Remove(self, other, VAR_misc_collider, VAR_misc_collider_count, Id(self));
    return result;
}

// No radius is set here, so sta_radius copies the inherited one. It is a copy made once: whoever
// resizes a ball afterwards must update both.
VLS_FUNCTION(vls_Object_obj_ball_Create_0)
{
    GameScript event("vls_Object_obj_ball_Create_0", result);
    auto set = [&](GameVariable variable, const GValue& value) { GameCode_Set(self, variable, value); };
    GameCode_Call(self, other, BFN_event_inherited);
    GameBodies_Append(VAR_ball_obj, VAR_ball_count, Id(self));
    set(VAR_color, RandomColour(self, other));
    set(VAR_standable, 1);
    set(VAR_set_depth, 0);
    set(VAR_name, "ball");
    set(VAR_sta_radius, GameCode_Get(self, VAR_radius));
    set(VAR_hold_radius, -1);
    set(VAR_sta_z_offset, 0);
    // Alarm 11 also runs out one step on, after the creating code has finished with the ball.
    GameCode_SetBuiltin(self, BVAR_alarm, 11, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_ball_Destroy_0)
{
    GameScript event("vls_Object_obj_ball_Destroy_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_unmark_as_static, self, other, Id(self));
    // Takes out one entry, matching the single append in Create.
    GameBodies_Remove(self, other, VAR_ball_obj, VAR_ball_count, Id(self));
    return result;
}
