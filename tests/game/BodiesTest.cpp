// The body objects through the game's own container: their Create and Destroy
// events and the world's lists, static marking, capsule joints and the end
// step's motion, created with instance_create as the game creates them.
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GameFixture.h"

VLS_FUNCTION(vls_Script_mark_as_static);
VLS_FUNCTION(vls_Script_unmark_as_static);
VLS_FUNCTION(vls_Script_connect_capsules);
VLS_FUNCTION(vls_Script_disconnect_capsules);
VLS_FUNCTION(vls_Script_is_in_ignore_list);
VLS_FUNCTION(vls_Object_obj_moveable_Step_2);
VLS_FUNCTION(vls_Script_spring);
VLS_FUNCTION(vls_Script_spring_to_point);
VLS_FUNCTION(vls_Script_spring_node);
VLS_FUNCTION(vls_Script_spring_node_to_point);
VLS_FUNCTION(vls_Script_slow_capsule);
VLS_FUNCTION(vls_Script_ball_ball_collision);
VLS_FUNCTION(vls_Script_capsule_ball_collision);
VLS_FUNCTION(vls_Script_cylinder_ball_collision);
VLS_FUNCTION(vls_Script_cylinder_capsule_collision);
VLS_FUNCTION(vls_Script_capsule_capsule_collision);
VLS_FUNCTION(vls_Script_spring_capsule_ball);
VLS_FUNCTION(vls_Script_spring_capsule_to_point);
VLS_FUNCTION(vls_Script_spring_capsules);
VLS_FUNCTION(vls_Script_collide_boundary);
VLS_FUNCTION(vls_Script_collide_hek);
VLS_FUNCTION(vls_Script_cull_object);
VLS_FUNCTION(vls_Object_obj_capsule_Step_0);

namespace {

class Bodies : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // Bodies are made by instance_create in the running game's room; both
        // cameras (the fixture's and the room's) as their Create would leave
        // them, so that bodies can be drawn whichever one they find.
        StartRoom();
    }
    void TearDown() override
    {
        harness.End();
        GameFixture::TearDown();
    }
    double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    // The counted entries of a world list.
    std::vector<double> List(GameVariable list, GameVariable count)
    {
        std::vector<double> out;
        for (int k = 0; k < int(Of(world, count)); ++k) out.push_back(GameCode_Get(world, list, k).Real());
        return out;
    }
    void EndStep(CInstance* body) { Event(vls_Object_obj_moveable_Step_2, body); }
    // A body at (x, y, z) with the given mass, at rest.
    CInstance* Body(double x, double y, double z, double mass = 10, double radius = 24)
    {
        CInstance* body = Create(OBJ_obj_moveable, x, y);
        GameCode_Set(body, VAR_z, GValue(z));
        GameCode_Set(body, VAR_mass, GValue(mass));
        GameCode_Set(body, VAR_radius, GValue(radius));
        return body;
    }
    std::vector<double> Speed(CInstance* i) { return {Of(i, VAR_hspd), Of(i, VAR_vspd), Of(i, VAR_zspd)}; }
    // A capsule from (x0, y0, z0) to its other end at (x1, y1, z1), at rest; its other end comes back in `end`.
    CInstance* Capsule(double x0, double y0, double z0, double x1, double y1, double z1, double radius, CInstance*& end)
    {
        CInstance* c = Create(OBJ_obj_capsule, x0, y0);
        end = Instance_FindById(GameCode_Get(c, VAR_ander).Int32());
        GameCode_Set(c, VAR_z, GValue(z0));
        GameCode_SetBuiltin(end, BVAR_x, GValue(x1));
        GameCode_SetBuiltin(end, BVAR_y, GValue(y1));
        GameCode_Set(end, VAR_z, GValue(z1));
        for (CInstance* i : {c, end}) GameCode_Set(i, VAR_radius, GValue(radius));
        return c;
    }
};

TEST_F(Bodies, MoveableCreateSetsEveryBodyVariable)
{
    CInstance* body = Create(OBJ_obj_moveable, 10, 20);
    ASSERT_NE(body, nullptr);
    const std::pair<GameVariable, double> values[] = {
        {VAR_radius, 24},        {VAR_hold_radius, -1},      {VAR_hold_dist, -1},           {VAR_z, 24},
        {VAR_ground_friction, 0.9}, {VAR_air_friction, 0.99}, {VAR_grav, 0.25},             {VAR_mass, 10},
        {VAR_bounciness, 0.5},   {VAR_do_collision, 1},      {VAR_collide_only_with_statics, 1},
        {VAR_ignore_list_length, 0}, {VAR_is_static, 0},     {VAR_craft_target, -4},        {VAR_was_grounded, -1},
        {VAR_drop_sound, SND_snd_objectLand_normal0},        {VAR_pick_up_sound, SND_snd_grab_normal0},
        {VAR_collided_with, -4}, {VAR_rope_pull, 0.7},       {VAR_collision_friction, 0},   {VAR_hold_offset_up, 0},
        {VAR_camera, GameCode_Call(caller, caller, BFN_instance_find, OBJ_o_camera, 0).Real()},
    };
    for (const auto& [variable, value] : values) EXPECT_EQ(Of(body, variable), value) << variable;
    EXPECT_EQ(GameCode_Get(body, VAR_ignore_list, 0).Real(), GAME_NOONE);
    EXPECT_STREQ(GameCode_Get(body, VAR_use_type).Text(), "hold up");
    EXPECT_STREQ(GameCode_Get(body, VAR_name).Text(), "object");
    EXPECT_TRUE(List(VAR_ball_obj, VAR_ball_count).empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CapsuleCreateMakesItsOtherEndAndEntersTheMovingList)
{
    CInstance* capsule = Create(OBJ_obj_capsule, 50, 60);
    ASSERT_NE(capsule, nullptr);
    CInstance* ander = Instance_FindById(GameCode_Get(capsule, VAR_ander).Int32());
    ASSERT_NE(ander, nullptr);
    EXPECT_EQ(ander->objectIndex, OBJ_obj_moveable);
    EXPECT_EQ(Of(capsule, VAR_radius), 4);
    EXPECT_EQ(Of(capsule, VAR_z), 24); // falls to ground_z + 4 later
    EXPECT_EQ(Of(capsule, VAR_length), 150);
    EXPECT_EQ(Of(ander, VAR_radius), 4);
    EXPECT_EQ(Of(ander, VAR_z), 24);
    EXPECT_EQ(Of(ander, VAR_ander), capsule->id);
    EXPECT_EQ(Of(ander, VAR_bring_parent), capsule->id);
    EXPECT_EQ(Of(capsule, VAR_leader), 1);
    EXPECT_EQ(Of(ander, VAR_leader), 0);
    EXPECT_EQ(Of(ander, VAR_is_capsule), 1);
    EXPECT_EQ(Of(capsule, VAR_sta_radius), -1);
    EXPECT_EQ(GameCode_Get(capsule, VAR_connections_capsules, 0).Real(), GAME_NOONE);
    EXPECT_EQ(GameCode_Get(capsule, VAR_allowed_sta_t, 0).Real(), -1);
    EXPECT_EQ(GameCode_GetBuiltin(capsule, BVAR_alarm, 0).Real(), 1);
    EXPECT_EQ(List(VAR_capsule_obj, VAR_capsule_count), std::vector<double>{double(capsule->id)});
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CylinderAndBallCreate)
{
    CInstance* cylinder = Create(OBJ_obj_cylinder);
    CInstance* ball = Create(OBJ_obj_ball);
    EXPECT_EQ(Of(cylinder, VAR_z), 999999);
    EXPECT_EQ(Of(cylinder, VAR_is_static), 1);
    EXPECT_EQ(Of(cylinder, VAR_sta_radius), 24);
    EXPECT_EQ(List(VAR_misc_collider, VAR_misc_collider_count), std::vector<double>{double(cylinder->id)});
    EXPECT_EQ(Of(ball, VAR_sta_radius), 24);
    EXPECT_STREQ(GameCode_Get(ball, VAR_name).Text(), "ball");
    EXPECT_EQ(GameCode_GetBuiltin(ball, BVAR_alarm, 11).Real(), 1);
    EXPECT_EQ(List(VAR_ball_obj, VAR_ball_count), std::vector<double>{double(ball->id)});
    Destroy(cylinder);
    EXPECT_TRUE(List(VAR_misc_collider, VAR_misc_collider_count).empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, DestroyingTheSecondOfThreeBallsKeepsTheListInvariants)
{
    CInstance* a = Create(OBJ_obj_ball);
    CInstance* b = Create(OBJ_obj_ball);
    CInstance* c = Create(OBJ_obj_ball);
    Destroy(b);
    EXPECT_EQ(List(VAR_ball_obj, VAR_ball_count), (std::vector<double>{double(a->id), double(c->id)}));
    EXPECT_EQ(GameCode_Get(world, VAR_ball_obj, 2).Real(), c->id); // the stale last entry stays
    // A static ball goes back to the moving list and out of it in one event.
    CInstance* d = Create(OBJ_obj_ball);
    Run(vls_Script_mark_as_static, Id(a));
    Run(vls_Script_mark_as_static, Id(d));
    EXPECT_EQ(List(VAR_static_ball_obj, VAR_static_ball_count), (std::vector<double>{double(a->id), double(d->id)}));
    Destroy(a);
    EXPECT_EQ(List(VAR_static_ball_obj, VAR_static_ball_count), std::vector<double>{double(d->id)});
    EXPECT_EQ(List(VAR_ball_obj, VAR_ball_count), std::vector<double>{double(c->id)});
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, StaticMarkingMovesBodiesBetweenLists)
{
    CInstance* first = Create(OBJ_obj_capsule);
    CInstance* capsule = Create(OBJ_obj_capsule);
    CInstance* ander = Instance_FindById(GameCode_Get(capsule, VAR_ander).Int32());
    Run(vls_Script_mark_as_static, Id(capsule));
    EXPECT_EQ(List(VAR_capsule_obj, VAR_capsule_count), std::vector<double>{double(first->id)});
    EXPECT_EQ(List(VAR_static_capsule_obj, VAR_static_capsule_count), std::vector<double>{double(capsule->id)});
    EXPECT_EQ(Of(capsule, VAR_is_static), 1);
    EXPECT_EQ(Of(ander, VAR_is_static), 1);
    // Marking again changes nothing.
    Run(vls_Script_mark_as_static, Id(capsule));
    EXPECT_EQ(List(VAR_static_capsule_obj, VAR_static_capsule_count), std::vector<double>{double(capsule->id)});
    // A descendant of obj_capsule takes the capsule branch too.
    // (A capsule changed into a beam without events: the beam's own Create is another part of the game.)
    CInstance* beam = Create(OBJ_obj_capsule);
    CInstance* beamEnd = Instance_FindById(GameCode_Get(beam, VAR_ander).Int32());
    GameCode_Call(beam, beam, BFN_instance_change, OBJ_obj_balk, 0);
    ASSERT_EQ(beam->objectIndex, OBJ_obj_balk);
    Run(vls_Script_mark_as_static, Id(beam));
    EXPECT_EQ(List(VAR_static_capsule_obj, VAR_static_capsule_count),
              (std::vector<double>{double(capsule->id), double(beam->id)}));
    EXPECT_EQ(Of(beamEnd, VAR_is_static), 1);
    // Unmarking: out of the static list with the rest's order kept, last in the moving list.
    Run(vls_Script_unmark_as_static, Id(capsule));
    EXPECT_EQ(List(VAR_static_capsule_obj, VAR_static_capsule_count), std::vector<double>{double(beam->id)});
    EXPECT_EQ(List(VAR_capsule_obj, VAR_capsule_count), (std::vector<double>{double(first->id), double(capsule->id)}));
    EXPECT_EQ(Of(capsule, VAR_is_static), 0);
    // Unmarking a moving body changes nothing.
    Run(vls_Script_unmark_as_static, Id(first));
    EXPECT_EQ(List(VAR_capsule_obj, VAR_capsule_count), (std::vector<double>{double(first->id), double(capsule->id)}));
    // A cylinder takes the ball branch and stays among the colliders.
    CInstance* cylinder = Create(OBJ_obj_cylinder);
    GameCode_Set(cylinder, VAR_is_static, GValue(0));
    Run(vls_Script_mark_as_static, Id(cylinder));
    EXPECT_EQ(List(VAR_static_ball_obj, VAR_static_ball_count), std::vector<double>{double(cylinder->id)});
    EXPECT_TRUE(List(VAR_ball_obj, VAR_ball_count).empty());
    EXPECT_EQ(List(VAR_misc_collider, VAR_misc_collider_count), std::vector<double>{double(cylinder->id)});
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CapsuleJointsAreRecordedOnTheHolder)
{
    CInstance* a = Create(OBJ_obj_capsule, 0, 0);
    CInstance* b = Create(OBJ_obj_capsule, 30, 40);
    CInstance* c = Create(OBJ_obj_capsule, 0, 0);
    // Place the other ends: a from (0,0,24) to (100,0,24), b from (30,40,24) to (30,40,124).
    GameCode_SetBuiltinOn(GameCode_Get(a, VAR_ander), BVAR_x, GValue(100));
    GameCode_SetOn(GameCode_Get(b, VAR_ander), VAR_z, GValue(124));
    Run(vls_Script_connect_capsules, Id(a), 0.3, Id(b), 1);
    EXPECT_EQ(Of(a, VAR_connect_list_length), 1);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_capsules, 0).Real(), b->id);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_t1, 0).Real(), 0.3);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_lerp, 0).Real(), 0);
    // From (30, 0, 24) to (30, 40, 124), in single precision.
    EXPECT_EQ(GameCode_Get(a, VAR_connections_dist, 0).Real(), double(std::sqrt(float(40 * 40 + 100 * 100))));
    EXPECT_EQ(Of(a, VAR_my_cons_count), 1);
    EXPECT_EQ(Of(b, VAR_my_cons_count), 1);
    EXPECT_EQ(GameCode_Get(b, VAR_my_cons, 0).Real(), a->id);
    EXPECT_EQ(Of(a, VAR_ignore_list_length), 1);
    EXPECT_EQ(Of(b, VAR_ignore_list_length), 0);
    EXPECT_EQ(Run(vls_Script_is_in_ignore_list, Id(b), Id(a)).Real(), 1);
    // Taken apart in the other order: the record on a is found from b's side.
    Run(vls_Script_disconnect_capsules, Id(b), Id(a));
    EXPECT_EQ(Of(a, VAR_connect_list_length), 0);
    EXPECT_EQ(Of(a, VAR_my_cons_count), 0);
    EXPECT_EQ(Of(b, VAR_my_cons_count), 0);
    EXPECT_EQ(Run(vls_Script_is_in_ignore_list, Id(a), Id(b)).Real(), 0);
    // Removing record 0 of three moves whole records down.
    Run(vls_Script_connect_capsules, Id(a), 0.1, Id(b), 0.2);
    Run(vls_Script_connect_capsules, Id(a), 0.4, Id(c), 0.5);
    Run(vls_Script_connect_capsules, Id(a), 0.7, Id(b), 0.8);
    GameCode_Set(a, VAR_connections_lerp, 1, GValue(0.6));
    Run(vls_Script_disconnect_capsules, Id(a), Id(b));
    EXPECT_EQ(Of(a, VAR_connect_list_length), 2);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_capsules, 0).Real(), c->id);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_t1, 0).Real(), 0.4);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_t2, 0).Real(), 0.5);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_lerp, 0).Real(), 0.6);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_capsules, 1).Real(), b->id);
    EXPECT_EQ(GameCode_Get(a, VAR_connections_t1, 1).Real(), 0.7);
    // The second joint with b still keeps the pair apart.
    EXPECT_EQ(Run(vls_Script_is_in_ignore_list, Id(a), Id(b)).Real(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, EndStepRestsLandsAndSlides)
{
    CInstance* body = Create(OBJ_obj_moveable);
    // Resting on flat ground: zspd -0.25, -0.225, bounce 0.1125, less 0.2: exactly 0.
    for (int step = 0; step < 5; ++step) {
        EndStep(body);
        EXPECT_EQ(Of(body, VAR_zspd), 0) << step;
        EXPECT_EQ(Of(body, VAR_z), 24) << step;
        EXPECT_EQ(Of(body, VAR_grounded), 1);
    }
    // Reaching the floor at -5 leaves it at 2.3.
    GameCode_Set(body, VAR_grav, GValue(0));
    GameCode_Set(body, VAR_air_friction, GValue(1));
    GameCode_Set(body, VAR_z, GValue(26));
    GameCode_Set(body, VAR_zspd, GValue(-5));
    EndStep(body);
    EXPECT_EQ(Of(body, VAR_grounded), 0);
    EXPECT_EQ(Of(body, VAR_z), 24);
    EXPECT_DOUBLE_EQ(Of(body, VAR_zspd), 2.3);
    // Ground friction takes 10 % of the horizontal speed a step.
    GameCode_Set(body, VAR_zspd, GValue(0));
    GameCode_Set(body, VAR_hspd, GValue(10));
    EndStep(body);
    EXPECT_DOUBLE_EQ(Of(body, VAR_hspd), 9);
    EXPECT_DOUBLE_EQ(GameCode_GetBuiltin(body, BVAR_x).Real(), 9);
    // A cylinder never moves.
    CInstance* cylinder = Create(OBJ_obj_cylinder);
    GameCode_Set(cylinder, VAR_hspd, GValue(3));
    EndStep(cylinder);
    EXPECT_EQ(GameCode_GetBuiltin(cylinder, BVAR_x).Real(), 0);
    EXPECT_EQ(Of(cylinder, VAR_grounded), 0);
    EXPECT_TRUE(errors.empty());
}

// The end step's motion and sounds run on plain doubles when every variable
// they read holds a number; a body whose `grounded` holds a bool (which the
// step writes before it reads it) and whose sounds are held as 32-bit
// integers takes the path on values. Both bodies start alike, are picked up
// alike, and must stay alike to the bit over twenty steps in every case.
TEST_F(Bodies, TheEndStepOnNumbersMovesAndSoundsAsThePathOnValues)
{
    const struct Row {
        const char* name;
        std::vector<std::pair<GameVariable, double>> set;
    } rows[] = {
        {"resting as made", {}},
        {"falling through air and landing", {{VAR_z, 300}, {VAR_zspd, 1.3}, {VAR_air_friction, 0.97}}},
        {"bouncing", {{VAR_z, 40}, {VAR_zspd, -9.7}, {VAR_bounciness, 0.65}, {VAR_hspd, 2.5}}},
        {"sliding on raised ground", {{VAR_ground_z, 17.25}, {VAR_z, 41.25}, {VAR_hspd, 10.1}, {VAR_vspd, -3.3}}},
        {"a small bounce below the floor's cut", {{VAR_z, 24.05}, {VAR_zspd, -0.13}, {VAR_bounciness, 0.9}}},
        {"no gravity, hovering", {{VAR_grav, 0}, {VAR_z, 20}, {VAR_ground_z, 0}, {VAR_radius, 5}}},
        {"a height that is no number", {{VAR_z, std::nan("")}, {VAR_hspd, 1}}},
        {"landing in its first step", {{VAR_z, 30}, {VAR_was_grounded, -1}}},
        {"landing while the sound cools down", {{VAR_z, 60}, {VAR_drop_sound_cooldown, 9}}},
        {"without sounds", {{VAR_z, 80}, {VAR_drop_sound, GAME_NOONE}, {VAR_pick_up_sound, GAME_NOONE}}},
    };
    auto int32 = [](double number) {
        GValue v;
        v.value.v64 = 0;
        v.value.v32 = int32_t(number);
        v.value.flags = 0;
        v.value.kind = KIND_INT32;
        return v;
    };
    // Twenty steps of a body from the same seed: after each, the bits of what
    // the step writes and a random draw (a sound played draws its pitch).
    auto run = [&](CInstance* body) {
        std::vector<std::pair<uint32_t, double>> seen;
        GameCode_Call(caller, caller, BFN_random_set_seed, 11);
        for (int step = 0; step < 20; ++step) {
            if (step == 7) GameCode_Set(body, VAR_pick_up_count, GValue(1));
            EndStep(body);
            for (GameVariable v : {VAR_z, VAR_zspd, VAR_hspd, VAR_vspd, VAR_grounded, VAR_was_grounded,
                                   VAR_drop_sound_cooldown, VAR_last_pick_up_count}) {
                const GValue value = GameCode_Get(body, v);
                seen.emplace_back(value.Kind(), value.value.val);
            }
            for (GameBuiltinVariable v : {BVAR_x, BVAR_y}) seen.emplace_back(KIND_NUMBER, GameCode_GetBuiltin(body, v).Real());
            seen.emplace_back(KIND_NUMBER, GameCode_Call(caller, caller, BFN_random, 1).Real());
        }
        return seen;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CInstance* onNumbers = Create(OBJ_obj_moveable, 100.5, -40.25);
        CInstance* onValues = Create(OBJ_obj_moveable, 100.5, -40.25);
        for (CInstance* body : {onNumbers, onValues})
            for (const auto& [variable, value] : row.set) GameCode_Set(body, variable, GValue(value));
        GValue flag;
        RValue_SetBool(&flag.value, false);
        GameCode_Set(onValues, VAR_grounded, flag);
        for (GameVariable v : {VAR_drop_sound, VAR_pick_up_sound}) GameCode_Set(onValues, v, int32(Of(onValues, v)));
        const auto a = run(onNumbers), b = run(onValues);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].first, b[k].first) << "step " << k / 11 << ", value " << k % 11;
            EXPECT_EQ(std::memcmp(&a[k].second, &b[k].second, sizeof(double)), 0)
                << "step " << k / 11 << ", value " << k % 11 << ": " << a[k].second << " against " << b[k].second;
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CraftWithoutResultOrScriptReleasesOrDestroysBothBodies)
{
    CInstance* item = Create(OBJ_obj_moveable, 0, 0);
    CInstance* target = Create(OBJ_obj_moveable, 4, 0);
    for (CInstance* i : {item, target}) {
        GameCode_Set(i, VAR_is_crafting, GValue(1));
        GameCode_Set(i, VAR_do_collision, GValue(0));
        GameCode_Set(i, VAR_destroy_on_craft, GValue(0));
    }
    GameCode_Set(item, VAR_craft_target, Id(target));
    GameCode_Set(item, VAR_craft_sound, GValue(SND_snd_kaartCombine0));
    GameCode_Set(item, VAR_craft_show_smoke, GValue(0));
    // 3.4 left after the first approach: within half the radius (12), so the craft completes.
    EndStep(item);
    EXPECT_FLOAT_EQ(GameCode_GetBuiltin(item, BVAR_x).Real(), 0.6); // positions are single precision
    EXPECT_EQ(Of(item, VAR_is_crafting), 0);
    EXPECT_EQ(Of(target, VAR_is_crafting), 0);
    EXPECT_EQ(Of(item, VAR_do_collision), 0);
    // With destroy_on_craft both go.
    CInstance* far = Create(OBJ_obj_moveable, 0, 0);
    CInstance* onto = Create(OBJ_obj_moveable, 100, 0);
    GameCode_Set(far, VAR_is_crafting, GValue(1));
    GameCode_Set(far, VAR_craft_target, Id(onto));
    GameCode_Set(far, VAR_craft_sound, GValue(SND_snd_kaartCombine0));
    GameCode_Set(far, VAR_craft_show_smoke, GValue(0));
    EndStep(far);
    EXPECT_DOUBLE_EQ(GameCode_GetBuiltin(far, BVAR_x).Real(), 15); // 85 left: not there yet
    EXPECT_FALSE(far->markedForDeletion);
    for (int k = 0; k < 40 && !far->markedForDeletion; ++k) EndStep(far);
    EXPECT_TRUE(far->markedForDeletion);
    EXPECT_TRUE(onto->markedForDeletion);
    EXPECT_TRUE(errors.empty());
}

// A craft target kept as a 64-bit integer noone is noone: the item waits as the
// partner does, instead of flying toward a target that is no instance.
TEST_F(Bodies, ACraftTargetOfIntegerNooneIsNoTarget)
{
    CInstance* item = Create(OBJ_obj_moveable, 30, 40);
    GameCode_Set(item, VAR_is_crafting, GValue(1));
    GameCode_Set(item, VAR_craft_target, GValue::Int64(GAME_NOONE));
    GameCode_Set(item, VAR_craft_show_smoke, GValue(0));
    EndStep(item);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(GameCode_GetBuiltin(item, BVAR_x).Real(), 30);
    EXPECT_EQ(Of(item, VAR_is_crafting), 1) << "no craft completed";
}

// The real frame loop: a ball dropped from 100 comes to rest on the ground
// with zspd exactly 0, and a capsule falls to ground_z + 4.
TEST_F(Bodies, BodiesFallToRestInTheRunningGame)
{
    CInstance* ball = Create(OBJ_obj_ball, 200, 200);
    CInstance* capsule = Create(OBJ_obj_capsule, 300, 200);
    GameCode_Set(ball, VAR_z, GValue(100));
    Frames(300);
    EXPECT_EQ(Of(ball, VAR_z), 24);
    EXPECT_EQ(Of(ball, VAR_zspd), 0);
    EXPECT_EQ(Of(ball, VAR_grounded), 1);
    EXPECT_EQ(Of(capsule, VAR_z), 4);
    EXPECT_EQ(Of(capsule, VAR_zspd), 0);
    EXPECT_EQ(GameCode_Get(world, VAR_ball_count).Real(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, SpringsShareTheChangeByMass)
{
    struct Case {
        double distance, massA, massB;
        std::vector<double> flags; // push, pull when given
        double changeA, changeB;
    } cases[] = {
        {14, 10, 10, {}, -1, 1},       {14, 30, 10, {}, -0.5, 1.5},    {6, 10, 10, {0}, 0, 0},
        {14, 10, 10, {0}, -1, 1},      {6, 10, 10, {0.99}, 0, 0},      {6, 10, 10, {1.5}, 1, -1},
        {14, 10, 10, {1, 0.5}, 0, 0},  {10, 10, 10, {}, 0, 0},         {14, 0, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        CInstance* a = Body(c.distance, 0, 24, c.massA);
        CInstance* b = Body(0, 0, 24, c.massB);
        if (c.flags.empty())
            Run(vls_Script_spring, Id(a), Id(b), 10, 0.5);
        else if (c.flags.size() == 1)
            Run(vls_Script_spring, Id(a), Id(b), 10, 0.5, c.flags[0]);
        else
            Run(vls_Script_spring, Id(a), Id(b), 10, 0.5, c.flags[0], c.flags[1]);
        EXPECT_EQ(Speed(a), (std::vector<double>{c.changeA, 0, 0})) << c.distance << " " << c.massA;
        EXPECT_EQ(Speed(b), (std::vector<double>{c.changeB, 0, 0})) << c.distance << " " << c.massA;
    }
    // A point 10 away, rest length 4, stiffness 0.5: 3 toward the point; pull off: nothing.
    CInstance* body = Body(0, 10, 24);
    Run(vls_Script_spring_to_point, Id(body), 0, 0, 24, 4, 0.5);
    EXPECT_EQ(Speed(body), (std::vector<double>{0, -3, 0}));
    Run(vls_Script_spring_to_point, Id(body), 0, 0, 24, 4, 0.5, 1, 0);
    EXPECT_EQ(Speed(body), (std::vector<double>{0, -3, 0}));
    // The same body with itself, and two bodies at one point: nothing, and nothing that is no number.
    Run(vls_Script_spring, Id(body), Id(body), 0, 0.5);
    CInstance* twin = Body(0, 10, 24);
    Run(vls_Script_spring, Id(body), Id(twin), 5, 0.5);
    EXPECT_EQ(Speed(body), (std::vector<double>{0, -3, 0}));
    EXPECT_EQ(Speed(twin), (std::vector<double>{0, 0, 0}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, NodeSpringsAndCapsuleDamping)
{
    const double nodes[][3] = {{0, 0, 0}, {14, 0, 0}, {14, 6, 0}};
    for (int k = 0; k < 3; ++k) {
        GameCode_Set(caller, VAR_node_x, k, GValue(nodes[k][0]));
        GameCode_Set(caller, VAR_node_y, k, GValue(nodes[k][1]));
        GameCode_Set(caller, VAR_node_z, k, GValue(nodes[k][2]));
        for (const GameVariable v : {VAR_node_hspd, VAR_node_vspd, VAR_node_zspd}) GameCode_Set(caller, v, k, GValue(0));
    }
    Run(vls_Script_spring_node, 0, 1, 0.5, 10); // stretched by 4: 2 each way
    EXPECT_EQ(GameCode_Get(caller, VAR_node_hspd, 0).Real(), 2);
    EXPECT_EQ(GameCode_Get(caller, VAR_node_hspd, 1).Real(), -2);
    Run(vls_Script_spring_node, 2, 1, 0.5, 10); // compressed by 4: pushed apart, also without flags
    EXPECT_EQ(GameCode_Get(caller, VAR_node_vspd, 2).Real(), 2);
    EXPECT_EQ(GameCode_Get(caller, VAR_node_vspd, 1).Real(), -2);
    Run(vls_Script_spring_node, 1, 1, 0.5, 10); // one node: distance 0, left alone
    EXPECT_EQ(GameCode_Get(caller, VAR_node_hspd, 1).Real(), -2);
    Run(vls_Script_spring_node_to_point, 0, 0, 0, 10, 0.5, 4); // 10 below the point, rest 4: 3 up
    EXPECT_EQ(GameCode_Get(caller, VAR_node_zspd, 0).Real(), 3);

    CInstance* capsule = Create(OBJ_obj_capsule);
    CInstance* ander = Instance_FindById(GameCode_Get(capsule, VAR_ander).Int32());
    const double rows[][4] = {{0, 0, 0, 1}, {1, 0, 1, 0}, {0.5, 0.7, 0.85, 0.85}, {2, 0.5, 1.5, 0}};
    for (const auto& row : rows) {
        for (CInstance* i : {capsule, ander})
            for (const GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) GameCode_Set(i, v, GValue(2));
        Run(vls_Script_slow_capsule, Id(capsule), row[0], row[1]);
        EXPECT_DOUBLE_EQ(Of(capsule, VAR_zspd), 2 * row[2]) << row[0];
        EXPECT_DOUBLE_EQ(Of(ander, VAR_hspd), 2 * row[3]) << row[0];
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, BallResponses)
{
    struct Case {
        double bx, by, bz, massA, massB;
        double changeA, changeB;
    } cases[] = {
        {15, 0, 24, 10, 30, -3.75, 1.25}, {15, 0, 24, 10, 10, -2.5, 2.5}, {20, 0, 24, 10, 10, 0, 0},
        {5, 5, 45, 10, 10, 0, 0},         {0, 0, 24, 10, 10, 0, 0},       {15, 0, 24, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CInstance* a = Body(0, 0, 24, c.massA, 10);
        CInstance* b = Body(c.bx, c.by, c.bz, c.massB, 10);
        Run(vls_Script_ball_ball_collision, Id(a), Id(b));
        EXPECT_EQ(Of(a, VAR_hspd), c.changeA) << c.bx << " " << c.bz;
        EXPECT_EQ(Of(b, VAR_hspd), c.changeB) << c.bx << " " << c.bz;
        for (CInstance* i : {a, b})
            for (const double v : Speed(i)) EXPECT_TRUE(std::isfinite(v));
    }
    // Capsule from (0,0,0) to (100,0,0), radius 10 at both ends, ball at (50,15,0): each end -5/12, the ball +5/3.
    CInstance* capsule = Create(OBJ_obj_capsule);
    CInstance* ander = Instance_FindById(GameCode_Get(capsule, VAR_ander).Int32());
    auto place = [&](CInstance* i, double x, double y, double z, double radius) {
        GameCode_SetBuiltin(i, BVAR_x, GValue(x));
        GameCode_SetBuiltin(i, BVAR_y, GValue(y));
        GameCode_Set(i, VAR_z, GValue(z));
        GameCode_Set(i, VAR_radius, GValue(radius));
        for (const GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) GameCode_Set(i, v, GValue(0));
    };
    CInstance* ball = Body(0, 0, 0, 10, 10);
    // Beyond an end the nearest point is that end: d = sqrt(250), and only that end moves.
    const double py = 15 / std::sqrt(250.0) * (std::sqrt(250.0) - 20);
    const double balls[][5] = {
        // ball x, y; vspd changes of the capsule end, its other end and the ball
        {50, 15, -5.0 / 12, -5.0 / 12, 5.0 / 3},
        {-5, 15, py / 6, 0, -py / 3},
        {105, 15, 0, py / 6, -py / 3},
    };
    for (const auto& row : balls) {
        place(capsule, 0, 0, 0, 10);
        place(ander, 100, 0, 0, 10);
        place(ball, row[0], row[1], 0, 10);
        Run(vls_Script_capsule_ball_collision, Id(capsule), Id(ball));
        EXPECT_NEAR(Of(capsule, VAR_vspd), row[2], 1e-12) << row[0];
        EXPECT_NEAR(Of(ander, VAR_vspd), row[3], 1e-12) << row[0];
        EXPECT_NEAR(Of(ball, VAR_vspd), row[4], 1e-12) << row[0];
    }
    // A capsule of zero length counts as a ball at its first end; a ball on the axis is left alone.
    place(capsule, 0, 0, 0, 10);
    place(ander, 0, 0, 0, 10);
    place(ball, 0, 15, 0, 10);
    Run(vls_Script_capsule_ball_collision, Id(capsule), Id(ball));
    EXPECT_NEAR(Of(capsule, VAR_vspd), -5.0 / 6, 1e-12);
    EXPECT_EQ(Of(ander, VAR_vspd), 0);
    place(capsule, 0, 0, 0, 10);
    place(ander, 100, 0, 0, 10);
    place(ball, 50, 0, 0, 10);
    Run(vls_Script_capsule_ball_collision, Id(capsule), Id(ball));
    for (CInstance* i : {capsule, ander, ball}) EXPECT_EQ(Speed(i), (std::vector<double>{0, 0, 0}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CylinderResponses)
{
    CInstance* cylinder = Create(OBJ_obj_cylinder);
    GameCode_Set(cylinder, VAR_radius, GValue(20));
    GameCode_Set(cylinder, VAR_height, GValue(100));
    CInstance* ball = Body(0, 0, 0, 10, 10);
    const double rows[][6] = {
        // ball x, y, z before; x, y, z after
        {25, 0, 50, 30, 0, 50}, {0, 0, 105, 0, 0, 130}, {30, 0, 50, 30, 0, 50},
        {0, 0, 50, 0, 0, 50}, // on the axis: left alone
        {0, 25, -5, 0, 25 * 30 / std::sqrt(650.0), -5 * 30 / std::sqrt(650.0)},
    };
    for (const auto& row : rows) {
        GameCode_SetBuiltin(ball, BVAR_x, GValue(row[0]));
        GameCode_SetBuiltin(ball, BVAR_y, GValue(row[1]));
        GameCode_Set(ball, VAR_z, GValue(row[2]));
        Run(vls_Script_cylinder_ball_collision, Id(cylinder), Id(ball));
        EXPECT_FLOAT_EQ(GameCode_GetBuiltin(ball, BVAR_x).Real(), row[3]) << row[0] << "," << row[2];
        EXPECT_FLOAT_EQ(GameCode_GetBuiltin(ball, BVAR_y).Real(), row[4]) << row[0] << "," << row[2];
        EXPECT_NEAR(Of(ball, VAR_z), row[5], 1e-9) << row[0] << "," << row[2];
    }
    // Capsule from (-50, 25) to (50, 25), radius 10: each end's vspd grows by 2.5; from (0, 25) to (100, 25): c by 5.
    CInstance* capsule = Create(OBJ_obj_capsule);
    CInstance* ander = Instance_FindById(GameCode_Get(capsule, VAR_ander).Int32());
    const double capsules[][6] = {
        {-50, 50, 2.5, 2.5, 0, 300}, {0, 100, 5, 0, 0, -40}, {0, 0, 5, 0, 0, 80}, // last: ends at one point
    };
    for (const auto& row : capsules) {
        GameCode_SetBuiltin(capsule, BVAR_x, GValue(row[0]));
        GameCode_SetBuiltin(ander, BVAR_x, GValue(row[1]));
        GameCode_SetBuiltin(capsule, BVAR_y, GValue(25));
        GameCode_SetBuiltin(ander, BVAR_y, GValue(25));
        GameCode_Set(capsule, VAR_z, GValue(row[5]));
        for (CInstance* i : {capsule, ander}) {
            GameCode_Set(i, VAR_radius, GValue(10));
            for (const GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) GameCode_Set(i, v, GValue(0));
        }
        Run(vls_Script_cylinder_capsule_collision, Id(cylinder), Id(capsule));
        EXPECT_DOUBLE_EQ(Of(capsule, VAR_vspd), row[2]) << row[0] << " " << row[1];
        EXPECT_DOUBLE_EQ(Of(ander, VAR_vspd), row[3]) << row[0] << " " << row[1];
        EXPECT_EQ(Of(capsule, VAR_hspd), 0);
        EXPECT_EQ(Of(ander, VAR_hspd), 0);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, BallAlarmFillsTheHoldingSizes)
{
    CInstance* ball = Create(OBJ_obj_ball);
    GameCode_Set(ball, VAR_radius, GValue(16));
    CInstance* held = Create(OBJ_obj_ball);
    GameCode_Set(held, VAR_hold_radius, GValue(30));
    Frames(2);
    EXPECT_EQ(Of(ball, VAR_hold_radius), 16);
    EXPECT_EQ(Of(ball, VAR_hold_dist), 16);
    EXPECT_EQ(Of(ball, VAR_sta_radius), 24);
    EXPECT_EQ(Of(held, VAR_hold_radius), 30);
    EXPECT_EQ(Of(held, VAR_hold_dist), 30);
    EXPECT_TRUE(errors.empty());
}

// Over real frames: two overlapping balls that may collide with moving bodies
// separate and come to rest apart; the pass runs once per frame and the
// counter is back at 0 after it.
TEST_F(Bodies, TwoBallsCollideAndSeparate)
{
    CInstance* a = Create(OBJ_obj_ball, 100, 100);
    CInstance* b = Create(OBJ_obj_ball, 110, 100);
    for (CInstance* i : {a, b}) GameCode_Set(i, VAR_collide_only_with_statics, GValue(0));
    Frames(1);
    EXPECT_EQ(Of(world, VAR_ball_collision_counter), 0);
    // Met once: 38 of overlap, half each (19), then the ground friction of the end step.
    EXPECT_DOUBLE_EQ(Of(a, VAR_hspd), -19 * 0.9);
    EXPECT_DOUBLE_EQ(Of(b, VAR_hspd), 19 * 0.9);
    Frames(200);
    const double apart = GameCode_GetBuiltin(b, BVAR_x).Real() - GameCode_GetBuiltin(a, BVAR_x).Real();
    EXPECT_GE(apart, 48 - 1e-3);
    for (CInstance* i : {a, b})
        for (const double v : Speed(i)) EXPECT_TRUE(std::isfinite(v));
    // With the default collide_only_with_statics on both, moving balls pass through each other.
    CInstance* c = Create(OBJ_obj_ball, 400, 400);
    CInstance* d = Create(OBJ_obj_ball, 401, 400);
    Frames(1);
    EXPECT_EQ(Of(c, VAR_hspd), 0);
    EXPECT_EQ(Of(d, VAR_hspd), 0);
    EXPECT_TRUE(errors.empty());
}

// A list entry naming a destroyed body is skipped; the rest still meet. With
// fewer balls stepping than listed, the pass runs every second frame.
TEST_F(Bodies, DestroyedBodiesInTheListsAreSkipped)
{
    CInstance* a = Create(OBJ_obj_ball, 100, 100);
    CInstance* gone = Create(OBJ_obj_ball, 105, 100);
    CInstance* b = Create(OBJ_obj_ball, 110, 100);
    for (CInstance* i : {a, gone, b}) GameCode_Set(i, VAR_collide_only_with_statics, GValue(0));
    // A stale entry: the destroyed ball is put back into the list as culling would leave it.
    Destroy(gone);
    GameCode_Set(world, VAR_ball_obj, 2, Id(gone));
    GameCode_Set(world, VAR_ball_count, GValue(3));
    Frames(1);
    EXPECT_EQ(Of(a, VAR_hspd), 0);
    EXPECT_EQ(Of(world, VAR_ball_collision_counter), 2);
    Frames(1);
    EXPECT_LT(Of(a, VAR_hspd), 0);
    EXPECT_GT(Of(b, VAR_hspd), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CapsuleSpringsShareTheChangeAlongTheAxis)
{
    CInstance* end = nullptr;
    CInstance* c = Capsule(0, 0, 0, 100, 0, 0, 4, end);
    Run(vls_Script_spring_capsule_to_point, Id(c), 0.25, 25, 30, 0, 10, 0.5);
    EXPECT_DOUBLE_EQ(Of(c, VAR_vspd), 7.5);
    EXPECT_DOUBLE_EQ(Of(end, VAR_vspd), 2.5);
    // Push off with the points closer than the rest length: nothing.
    CInstance* end2 = nullptr;
    CInstance* c2 = Capsule(0, 5, 0, 100, 5, 0, 4, end2);
    Run(vls_Script_spring_capsules, Id(c), 0, Id(c2), 0, 10, 0.5, 0);
    EXPECT_EQ(Speed(c2), (std::vector<double>{0, 0, 0}));
    // Stretched between the two first ends (positions 0): as spring on the instances, the other ends get 0.
    Run(vls_Script_spring_capsules, Id(c), 0, Id(c2), 0, 1, 0.5);
    EXPECT_DOUBLE_EQ(Of(c, VAR_vspd), 7.5 + 1);
    EXPECT_DOUBLE_EQ(Of(c2, VAR_vspd), -1);
    EXPECT_EQ(Of(end2, VAR_vspd), 0);
    // A ball's velocity is replaced by its share; with the gate closed it is left alone.
    CInstance* ball = Body(0, 14, 0);
    GameCode_Set(ball, VAR_hspd, GValue(9));
    Run(vls_Script_spring_capsule_ball, Id(c2), 0, Id(ball), 1, 0.5);
    EXPECT_EQ(Speed(ball), (std::vector<double>{0, -2, 0}));
    EXPECT_DOUBLE_EQ(Of(c2, VAR_vspd), -1 + 2);
    GameCode_Set(ball, VAR_hspd, GValue(9));
    Run(vls_Script_spring_capsule_ball, Id(c2), 0, Id(ball), 1, 0.5, 1, 0);
    EXPECT_EQ(Of(ball, VAR_hspd), 9);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CapsuleCapsuleWorkedCase)
{
    // a along y from (0,-25,0) to (0,75,0), b upright at x 6 from z -50 to 50: contact at t_a 0.25, t_b 0.5, d 6.
    CInstance* ea = nullptr;
    CInstance* eb = nullptr;
    CInstance* a = Capsule(0, -25, 0, 0, 75, 0, 5, ea);
    CInstance* b = Capsule(6, 0, -50, 6, 0, 50, 5, eb);
    Run(vls_Script_capsule_capsule_collision, Id(a), Id(b));
    EXPECT_NEAR(Of(a, VAR_hspd), -1.5, 1e-5);
    EXPECT_NEAR(Of(ea, VAR_hspd), -0.5, 1e-5);
    EXPECT_NEAR(Of(b, VAR_hspd), 1, 1e-9);
    EXPECT_NEAR(Of(eb, VAR_hspd), 1, 1e-9);
    EXPECT_NEAR(Of(caller, VAR_res_a_t), 0.75, 1e-5);
    EXPECT_NEAR(Of(caller, VAR_res_b_t), 0.5, 1e-9);
    EXPECT_NEAR(Of(caller, VAR_diff), -4, 1e-5);
    for (CInstance* i : {a, ea, b, eb}) EXPECT_NEAR(Of(i, VAR_zspd), 0, 1e-9);
    // Boxes apart on x: nothing, and self's scratch values stay.
    CInstance* ec = nullptr;
    CInstance* far = Capsule(500, -25, 0, 500, 75, 0, 5, ec);
    GameCode_Set(caller, VAR_diff, GValue(123));
    Run(vls_Script_capsule_capsule_collision, Id(far), Id(b));
    EXPECT_EQ(Of(caller, VAR_diff), 123);
    EXPECT_EQ(Speed(far), (std::vector<double>{0, 0, 0}));
    // Axes that cross (d = 0) and a b of zero length: every speed stays finite.
    CInstance* ed = nullptr;
    CInstance* ee = nullptr;
    CInstance* crossing = Capsule(-50, 0, 0, 50, 0, 0, 5, ed);
    CInstance* dot = Capsule(0, 2, 0, 0, 2, 0, 5, ee);
    Run(vls_Script_capsule_capsule_collision, Id(a), Id(crossing));
    Run(vls_Script_capsule_capsule_collision, Id(crossing), Id(dot));
    for (CInstance* i : {a, ea, crossing, ed, dot, ee})
        for (const double v : Speed(i)) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, WorldEdgesPushBodiesOut)
{
    // Edge chain (0,0) -> (100,0) -> (100,100), and a lone post without a segment.
    CInstance* p0 = Create(OBJ_obj_wereld_rand, 0, 0);
    CInstance* p1 = Create(OBJ_obj_midden_rand, 100, 0);
    CInstance* p2 = Create(OBJ_obj_wereld_rand, 100, 100);
    CInstance* lone = Create(OBJ_obj_wereld_rand, 50, 0);
    GameCode_Set(p0, VAR_next, Id(p1));
    GameCode_Set(p1, VAR_next, Id(p2));
    for (CInstance* p : {p0, p1}) GameCode_Set(p, VAR_length, GValue(100));
    for (CInstance* p : {p2, lone}) GameCode_Set(p, VAR_next, GValue(GAME_NOONE));
    CInstance* body = Body(50, 3, 24, 10, 5);
    struct Case {
        double x, y;
        bool apply;
        double hit, endX, endY;
    } cases[] = {
        {50, 3, true, 1, 50, 5},  {50, 5, true, 0, 50, 5},   {50, 9, true, 0, 50, 9},
        {98, 3, true, 1, 95, 5},  {50, 3, false, 1, 50, 3},  {-3, -4, true, 0, -3, -4}, // 5 from the end post: touching only
        {-2, -2, true, 1, float(-5 / std::sqrt(2.0)), float(-5 / std::sqrt(2.0))},
    };
    for (const Case& c : cases) {
        GameCode_SetBuiltin(body, BVAR_x, GValue(c.x));
        GameCode_SetBuiltin(body, BVAR_y, GValue(c.y));
        const double hit = c.apply ? GameCode_CallScript(vls_Script_collide_boundary, body, body).Real()
                                   : GameCode_CallScript(vls_Script_collide_boundary, body, body, 0).Real();
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(GameCode_GetBuiltin(body, BVAR_x).Real(), c.endX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(GameCode_GetBuiltin(body, BVAR_y).Real(), c.endY) << c.x << "," << c.y;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, FencePostWhoseNextIsGoneIsSkipped)
{
    CInstance* post = Create(OBJ_obj_hek, 0, 0);
    CInstance* next = Create(OBJ_obj_hek, 100, 0);
    GameCode_Set(post, VAR_next, Id(next));
    GameCode_Set(post, VAR_length, GValue(100));
    GameCode_Set(post, VAR_radius, GValue(2));
    GameCode_Set(post, VAR_height, GValue(20));
    GameCode_Set(next, VAR_next, GValue(GAME_NOONE));
    Destroy(next);
    CInstance* body = Body(50, 4, 10, 10, 5);
    EXPECT_EQ(GameCode_CallScript(vls_Script_collide_hek, body, body, OBJ_obj_hek, 1).Real(), 0);
    EXPECT_FLOAT_EQ(GameCode_GetBuiltin(body, BVAR_y).Real(), 4);
    EXPECT_TRUE(errors.empty());
}

// Fences of the real post objects (obj_hek and its child obj_muur, both found
// through obj_hek): a push sideways, off the fence's top, from its foot, none
// above its reach, none without apply; a post whose next is culled still counts.
TEST_F(Bodies, FencesPushBodiesOutSidewaysAndOffTheTop)
{
    auto fence = [&](int object, double y) {
        CInstance* post = Create(object, 0, y);
        CInstance* next = Create(object, 100, y);
        GameCode_Set(post, VAR_next, Id(next));
        GameCode_Set(next, VAR_next, GValue(GAME_NOONE));
        for (CInstance* p : {post, next}) {
            GameCode_Set(p, VAR_length, GValue(100));
            GameCode_Set(p, VAR_radius, GValue(2));
            GameCode_Set(p, VAR_height, GValue(20));
        }
        return next;
    };
    fence(OBJ_obj_hek, 0);
    fence(OBJ_obj_muur, 200);
    CInstance* culledNext = fence(OBJ_obj_ijzeren_hek, 400);
    GameCode_Set(culledNext, VAR_should_cull, GValue(1));
    GameCode_Set(world, VAR_culled_obj_count, GValue(0));
    GameCode_CallScript(vls_Script_cull_object, world, world, Id(culledNext));
    ASSERT_TRUE(culledNext->deactivated);
    CInstance* body = Body(50, 4, 10, 10, 5);
    struct Case {
        double x, y, z, apply, hit, dx, dy, dz;
    } cases[] = {
        {50, 4, 10, 1, 1, 0, 3, 0},       // beside the fence: d 4, rr 7
        {50, 3, 24, 1, 1, 0, 1.2, 1.6},   // above the top: zz 20, d 5
        {50, 4, -3, 1, 1, 0, 1.6, -1.2},  // below the foot: measured from z 0
        {50, 0, 28, 1, 0, 0, 0, 0},       // higher than height + rr: passes over
        {50, 7, 10, 1, 0, 0, 0, 0},       // at contact distance: touching only
        {50, 4, 10, 0, 1, 0, 0, 0},       // apply 0: the result only
        {50, 204, 10, 1, 1, 0, 3, 0},     // a child's chain
        {50, 396, 10, 1, 1, 0, -3, 0},    // a chain whose next post is culled
    };
    for (const Case& c : cases) {
        GameCode_SetBuiltin(body, BVAR_x, GValue(c.x));
        GameCode_SetBuiltin(body, BVAR_y, GValue(c.y));
        GameCode_Set(body, VAR_z, GValue(c.z));
        const double hit = GameCode_CallScript(vls_Script_collide_hek, body, body, OBJ_obj_hek, c.apply).Real();
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(GameCode_GetBuiltin(body, BVAR_x).Real() - c.x, c.dx, 1e-5) << c.y << "," << c.z;
        EXPECT_NEAR(GameCode_GetBuiltin(body, BVAR_y).Real() - c.y, c.dy, 1e-5) << c.y << "," << c.z;
        EXPECT_NEAR(Of(body, VAR_z) - c.z, c.dz, 1e-5) << c.y << "," << c.z;
    }
    EXPECT_TRUE(errors.empty());
}

// Degenerate geometry the responses guard: coincident points, zero lengths,
// zero masses and bodies exactly on a segment leave every velocity and
// position finite.
TEST_F(Bodies, DegenerateInputsLeaveEverythingFinite)
{
    std::vector<CInstance*> made;
    auto body = [&](double x, double y, double z, double mass = 10) {
        made.push_back(Body(x, y, z, mass, 10));
        return made.back();
    };
    auto capsule = [&](double x0, double y0, double x1, double y1) {
        CInstance* end = nullptr;
        CInstance* c = Capsule(x0, y0, 0, x1, y1, 0, 10, end);
        made.push_back(c);
        made.push_back(end);
        return c;
    };
    auto post = [&](int object, double x, double y) {
        CInstance* p = Create(object, x, y);
        GameCode_Set(p, VAR_next, GValue(GAME_NOONE));
        GameCode_Set(p, VAR_length, GValue(0));
        GameCode_Set(p, VAR_radius, GValue(2));
        GameCode_Set(p, VAR_height, GValue(20));
        return p;
    };
    auto link = [&](CInstance* p, CInstance* next, double length) {
        GameCode_Set(p, VAR_next, Id(next));
        GameCode_Set(p, VAR_length, GValue(length));
    };
    const struct Row {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"two balls at one point", [&] { Run(vls_Script_ball_ball_collision, Id(body(0, 0, 0)), Id(body(0, 0, 0))); }},
        {"two balls of zero mass", [&] { Run(vls_Script_ball_ball_collision, Id(body(0, 0, 0, 0)), Id(body(5, 0, 0, 0))); }},
        {"a zero-length capsule and a ball at its end",
         [&] { Run(vls_Script_capsule_ball_collision, Id(capsule(0, 0, 0, 0)), Id(body(0, 0, 0))); }},
        {"a ball on a capsule's axis",
         [&] { Run(vls_Script_capsule_ball_collision, Id(capsule(0, 0, 100, 0)), Id(body(50, 0, 0))); }},
        {"two zero-length capsules at one point",
         [&] { Run(vls_Script_capsule_capsule_collision, Id(capsule(0, 0, 0, 0)), Id(capsule(0, 0, 0, 0))); }},
        {"two capsules on one axis",
         [&] { Run(vls_Script_capsule_capsule_collision, Id(capsule(0, 0, 100, 0)), Id(capsule(20, 0, 80, 0))); }},
        {"a ball on a cylinder's axis",
         [&] {
             CInstance* cylinder = Create(OBJ_obj_cylinder);
             GameCode_Set(cylinder, VAR_radius, GValue(20));
             GameCode_Set(cylinder, VAR_height, GValue(100));
             Run(vls_Script_cylinder_ball_collision, Id(cylinder), Id(body(0, 0, 50)));
             Run(vls_Script_cylinder_capsule_collision, Id(cylinder), Id(capsule(0, 0, 0, 0)));
         }},
        {"springs between coincident points",
         [&] {
             CInstance* a = body(0, 0, 0);
             Run(vls_Script_spring, Id(a), Id(body(0, 0, 0)), 10, 0.5);
             Run(vls_Script_spring_to_point, Id(a), 0, 0, 0, 10, 0.5);
             CInstance* c = capsule(0, 0, 0, 0);
             Run(vls_Script_spring_capsule_ball, Id(c), 0.5, Id(body(0, 0, 0)), 1, 0.5);
             Run(vls_Script_spring_capsules, Id(c), 0, Id(capsule(0, 0, 0, 0)), 1, 10, 0.5);
             Run(vls_Script_spring_capsule_to_point, Id(c), 0.5, 0, 0, 0, 10, 0.5);
         }},
        {"a body on a world edge and on a zero-length edge",
         [&] {
             CInstance* a = post(OBJ_obj_wereld_rand, 1000, 1000);
             link(a, post(OBJ_obj_wereld_rand, 1100, 1000), 100);
             CInstance* b = post(OBJ_obj_wereld_rand, 1200, 1000);
             link(b, post(OBJ_obj_wereld_rand, 1200, 1000), 0);
             for (double x : {1050.0, 1200.0}) {
                 CInstance* on = body(x, 1000, 0);
                 GameCode_CallScript(vls_Script_collide_boundary, on, on);
             }
         }},
        {"a body on a fence's line and on a zero-length fence",
         [&] {
             CInstance* a = post(OBJ_obj_hek, 2000, 2000);
             link(a, post(OBJ_obj_hek, 2100, 2000), 100);
             CInstance* b = post(OBJ_obj_hek, 2200, 2000);
             link(b, post(OBJ_obj_hek, 2200, 2000), 0);
             for (double x : {2050.0, 2200.0}) {
                 CInstance* on = body(x, 2000, 10);
                 GameCode_CallScript(vls_Script_collide_hek, on, on, OBJ_obj_hek, 1);
             }
         }},
    };
    for (const Row& row : rows) {
        made.clear();
        row.run();
        for (CInstance* i : made) {
            for (const double v : Speed(i)) EXPECT_TRUE(std::isfinite(v)) << row.name;
            for (const double p : {GameCode_GetBuiltin(i, BVAR_x).Real(), GameCode_GetBuiltin(i, BVAR_y).Real(),
                                   Of(i, VAR_z)})
                EXPECT_TRUE(std::isfinite(p)) << row.name;
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CapsuleEndIsPlacedAndHeldAtItsLength)
{
    CInstance* capsule = Create(OBJ_obj_capsule, 300, 300);
    CInstance* end = Instance_FindById(GameCode_Get(capsule, VAR_ander).Int32());
    GameCode_Set(capsule, VAR_hold_radius, GValue(20));
    Frames(1);
    // Placed in the alarm stage; the same frame's spring and motion then move it a little.
    const double dir = Of(capsule, VAR_start_dir) * M_PI / 180;
    EXPECT_NEAR(GameCode_GetBuiltin(end, BVAR_x).Real(), 300 + 150 * std::cos(dir), 2);
    EXPECT_NEAR(GameCode_GetBuiltin(end, BVAR_y).Real(), 300 - 150 * std::sin(dir), 2);
    EXPECT_EQ(Of(end, VAR_length), 150);
    EXPECT_EQ(Of(capsule, VAR_sta_radius), 4);
    EXPECT_EQ(Of(end, VAR_sta_radius), 4);
    EXPECT_EQ(Of(capsule, VAR_hold_dist), 20); // from the chosen hold_radius
    EXPECT_EQ(Of(end, VAR_hold_radius), 20);
    // Over frames the capsule falls to ground_z + 4 and the spring keeps its ends about length apart.
    Frames(300);
    EXPECT_NEAR(Of(capsule, VAR_z), 4, 1e-9);
    EXPECT_NEAR(Of(end, VAR_z), 4, 1e-9);
    const double dx = GameCode_GetBuiltin(end, BVAR_x).Real() - GameCode_GetBuiltin(capsule, BVAR_x).Real();
    const double dy = GameCode_GetBuiltin(end, BVAR_y).Real() - GameCode_GetBuiltin(capsule, BVAR_y).Real();
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 150, 0.5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bodies, CapsuleStepTightensJointsAndRunsThePassOncePerCycle)
{
    CInstance* ea = nullptr;
    CInstance* eb = nullptr;
    CInstance* ec = nullptr;
    CInstance* a = Capsule(0, 0, 4, 100, 0, 4, 4, ea);
    CInstance* b = Capsule(0, 50, 4, 100, 50, 4, 4, eb);
    CInstance* c = Capsule(0, 200, 4, 100, 200, 4, 4, ec);
    Run(vls_Script_connect_capsules, Id(a), 0.5, Id(b), 0.5);
    GameCode_Set(a, VAR_connections_capsules, 1, GValue(GAME_NOONE));
    GameCode_Set(a, VAR_connections_lerp, 1, GValue(0.3));
    GameCode_Set(a, VAR_connect_list_length, GValue(2));
    auto step = [&](CInstance* i) {
        RValue r;
        RValue_SetUndefined(&r);
        vls_Object_obj_capsule_Step_0(i, i, &r, 0, nullptr);
        RValue_Free(&r);
    };
    const double lerps[] = {0.15, 0.2775, 0.385875};
    const double counters[] = {1, 2, 0};
    for (int n = 0; n < 3; ++n) {
        int k = 0;
        for (CInstance* i : {a, b, c}) {
            step(i);
            EXPECT_EQ(Of(world, VAR_capsule_collision_counter), counters[k++]) << n;
        }
        EXPECT_DOUBLE_EQ(GameCode_Get(a, VAR_connections_lerp, 0).Real(), lerps[n]);
        EXPECT_EQ(GameCode_Get(a, VAR_connections_lerp, 1).Real(), 0.3); // the noone record is skipped
    }
    // The joint pulled the two capsules' middles together; c, far away, is untouched.
    EXPECT_GT(Of(a, VAR_vspd) + Of(ea, VAR_vspd), 0);
    EXPECT_LT(Of(b, VAR_vspd) + Of(eb, VAR_vspd), 0);
    EXPECT_EQ(Of(c, VAR_vspd), 0);
    EXPECT_TRUE(errors.empty());
}

// Two overlapping moving capsules that may collide with moving bodies are met by
// the pass once per frame and stay finite; a destroyed capsule leaves the lists.
TEST_F(Bodies, CapsulesCollideInTheRunningGame)
{
    CInstance* ea = nullptr;
    CInstance* eb = nullptr;
    CInstance* a = Capsule(0, 0, 4, 100, 0, 4, 4, ea);
    CInstance* b = Capsule(50, 5, 4, 50, 100, 4, 4, eb);
    for (CInstance* i : {a, b}) {
        GameCode_Set(i, VAR_collide_only_with_statics, GValue(0));
        GameCode_Set(i, VAR_set_ander_pos, GValue(0));
    }
    Frames(1);
    EXPECT_EQ(Of(world, VAR_capsule_collision_counter), 0);
    EXPECT_LT(Of(a, VAR_vspd) + Of(ea, VAR_vspd), 0); // a pushed away from b (toward -y)
    Destroy(b);
    EXPECT_EQ(List(VAR_capsule_obj, VAR_capsule_count), std::vector<double>{double(a->id)});
    Frames(100);
    for (CInstance* i : {a, ea, eb})
        for (const double v : Speed(i)) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(errors.empty());
}

} // namespace
