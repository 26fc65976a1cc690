// The rope and the wire in the game's running room: the ring of a new rope,
// the first step's ties to a sheep's head and a post, ties on release within
// the reach, held and tied ends, nodes resting on the ground.
#include <cmath>
#include <string>

#include "ConstructionFixture.h"

VLS_FUNCTION(vls_Object_obj_rope_Step_0);
VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_cull_object);

namespace {

class Rope : public Construction {
protected:
    CInstance* NewRope(double x, double y, bool playerMade = false, int object = OBJ_obj_rope)
    {
        CInstance* rope = Create(object, x, y);
        if (playerMade) Put(rope, VAR_player_made, 1);
        return rope;
    }
    void Step(CInstance* rope) { Event(vls_Object_obj_rope_Step_0, rope); }
    static double NodeDistance(CInstance* r, int i, int j)
    {
        return std::hypot(std::hypot(Get(r, VAR_node_x, i) - Get(r, VAR_node_x, j),
                                     Get(r, VAR_node_y, i) - Get(r, VAR_node_y, j)),
                          Get(r, VAR_node_z, i) - Get(r, VAR_node_z, j));
    }
    double Hex(int rgb) { return Run(vls_Script_color_hex, rgb).Real(); }
};

TEST_F(Rope, ANewRopeLiesOnARingOfItsSegmentLengthAndItsNodesRiseToFiveInTheFirstStep)
{
    for (int object : {int(OBJ_obj_rope), int(OBJ_obj_wire)}) {
        SCOPED_TRACE(object == OBJ_obj_rope ? "rope" : "wire");
        CInstance* rope = NewRope(400, 300, false, object);
        ASSERT_EQ(Get(rope, VAR_node_count), 5);
        EXPECT_EQ(GameCode_Call(caller, caller, BFN_array_length_1d, GameCode_Get(rope, VAR_node_x)).Real(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(std::hypot(Get(rope, VAR_node_x, i) - 400, Get(rope, VAR_node_y, i) - 300), 35, 1e-4) << i;
            EXPECT_EQ(Get(rope, VAR_node_z, i), 0) << i;
            if (i > 0) EXPECT_NEAR(NodeDistance(rope, i - 1, i), 35, 1e-4) << i;
        }
        CInstance* start = Of(rope, VAR_start_move);
        CInstance* end = Of(rope, VAR_end_move);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        for (auto [item, node] : {std::make_pair(start, 0), std::make_pair(end, 4)}) {
            // Instance positions are held in single precision.
            EXPECT_FLOAT_EQ(Pos(item, BVAR_x), Get(rope, VAR_node_x, node));
            EXPECT_FLOAT_EQ(Pos(item, BVAR_y), Get(rope, VAR_node_y, node));
            EXPECT_EQ(Get(item, VAR_z), 0);
            EXPECT_EQ(Get(item, VAR_radius), 3);
            EXPECT_EQ(Get(item, VAR_mass), 3);
            EXPECT_EQ(Get(item, VAR_grav), 0);
            EXPECT_EQ(Get(item, VAR_can_attach_rope), 0);
            EXPECT_EQ(Text(item, VAR_name), "rope");
            EXPECT_TRUE(IsNoone(item, VAR_closest_ropeable));
        }
        EXPECT_EQ(Get(start, VAR_ander), end->id);
        EXPECT_EQ(Get(end, VAR_ander), start->id);
        EXPECT_TRUE(IsNoone(rope, VAR_start_attached_to));
        EXPECT_TRUE(IsNoone(rope, VAR_end_attached_to));
        EXPECT_EQ(Get(rope, VAR_rope_col), object == OBJ_obj_rope ? Hex(0xB57B4C) : Hex(0xE5404E));
        Step(rope);
        EXPECT_EQ(Get(rope, VAR_init), 1);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Get(rope, VAR_node_z, i), 5) << i;
        EXPECT_TRUE(IsNoone(rope, VAR_start_attached_to));
        EXPECT_TRUE(IsNoone(rope, VAR_end_attached_to));
        Destroy(rope);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// The first step of a placed rope or wire: the sheep loop ties one end to the
// first sheep's head within 200, then the post loop one end to the first post
// within 200; a crafted rope ties nothing.
TEST_F(Rope, TheFirstStepTiesASheepsHeadThenAPostOneTieEach)
{
    struct Case {
        const char* name;
        int object;
        bool playerMade, sheep;
        int posts;
    } cases[] = {
        {"sheep near the start, post near the end", OBJ_obj_rope, false, true, 1},
        {"the same for a wire", OBJ_obj_wire, false, true, 1},
        {"crafted: no ties", OBJ_obj_rope, true, true, 1},
        {"two posts: the first visited ties the start, the end stays free", OBJ_obj_rope, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start item lies at (435, 300), the end item at (382.5, 330.3).
        CInstance* sheep = c.sheep ? Create(OBJ_obj_schaap, 500, 260) : nullptr;
        CInstance* post1 = Create(OBJ_obj_paaltje, c.posts == 2 ? 450 : 380, c.posts == 2 ? 300 : 420);
        CInstance* post2 = c.posts == 2 ? Create(OBJ_obj_paaltje, 390, 340) : nullptr;
        CInstance* rope = NewRope(400, 300, c.playerMade, c.object);
        CInstance* start = Of(rope, VAR_start_move);
        CInstance* end = Of(rope, VAR_end_move);
        Step(rope);
        if (c.playerMade) {
            EXPECT_TRUE(IsNoone(rope, VAR_start_attached_to));
            EXPECT_TRUE(IsNoone(rope, VAR_end_attached_to));
            EXPECT_EQ(Get(start, VAR_can_be_picked_up), 1);
            EXPECT_EQ(Get(end, VAR_can_be_picked_up), 1);
        } else if (c.sheep) {
            EXPECT_EQ(Get(rope, VAR_start_attached_to), Get(sheep, VAR_hoofd));
            EXPECT_EQ(Get(rope, VAR_end_attached_to), post1->id);
            EXPECT_EQ(Get(start, VAR_can_be_picked_up), 0);
            EXPECT_EQ(Get(end, VAR_can_be_picked_up), 0);
            EXPECT_EQ(Get(start, VAR_sleep_item), 1);
            EXPECT_EQ(Get(end, VAR_sleep_item), 1);
        } else {
            // The post the engine's with visits first.
            CInstance* self = caller;
            CInstance* other = caller;
            int first = GAME_NOONE;
            for (GameWith with(self, other, OBJ_obj_paaltje); with.Next();)
                if (first == GAME_NOONE) first = self->id;
            EXPECT_EQ(Get(rope, VAR_start_attached_to), first);
            EXPECT_TRUE(first == post1->id || first == post2->id);
            EXPECT_TRUE(IsNoone(rope, VAR_end_attached_to));
            EXPECT_EQ(Get(start, VAR_can_be_picked_up), 0);
            EXPECT_EQ(Get(end, VAR_sleep_item), 1);
        }
        for (CInstance* i : {rope, start, end, sheep, post1, post2})
            if (i != nullptr) Destroy(i);
        Frames(1); // the destroyed instances leave the room
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A held end leads its node; the node's speed after the step goes, four
// fifths of it, to the held item, and the node stops. The free start item
// follows its node.
TEST_F(Rope, AHeldEndLeadsItsNodeAndTakesFourFifthsOfItsSpeed)
{
    CInstance* rope = NewRope(400, 300, true);
    Step(rope);
    CInstance* start = Of(rope, VAR_start_move);
    CInstance* end = Of(rope, VAR_end_move);
    Put(end, VAR_pick_up_count, 1);
    Move(end, 330, 330, 40);
    Step(rope);
    EXPECT_EQ(Pos(end, BVAR_x), 330);
    EXPECT_EQ(Get(end, VAR_z), 40);
    const double moved[] = {Get(rope, VAR_node_x, 4) - 330, Get(rope, VAR_node_y, 4) - 330,
                            Get(rope, VAR_node_z, 4) - 40};
    EXPECT_GT(moved[0], 0) << "the springs pull the end node back towards the rope";
    EXPECT_NEAR(Get(end, VAR_hspd), 0.8 * moved[0], 1e-9);
    EXPECT_NEAR(Get(end, VAR_vspd), 0.8 * moved[1], 1e-9);
    EXPECT_NEAR(Get(end, VAR_zspd), 0.8 * moved[2], 1e-9);
    for (GameVariable speed : {VAR_node_hspd, VAR_node_vspd, VAR_node_zspd}) EXPECT_EQ(Get(rope, speed, 4), 0);
    // The free start item sat on node 0 before the node moved.
    const double x0 = Pos(start, BVAR_x);
    Step(rope);
    EXPECT_NE(Pos(start, BVAR_x), x0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// Nodes on the ground keep a downward speed that gravity and friction settle
// near -4.6 per step, and never go below z 5.
TEST_F(Rope, NodesRestingOnTheGroundStayAtFive)
{
    CInstance* rope = NewRope(400, 300, true);
    for (int k = 0; k < 200; ++k) Step(rope);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get(rope, VAR_node_z, i), 5) << i;
        EXPECT_NEAR(Get(rope, VAR_node_zspd, i), -4.6, 1e-6) << i;
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A tied end's node is drawn half-way to its target each step and hands its
// speed to the target; the rope is never drawn in front of what it is tied to.
TEST_F(Rope, ATiedEndPullsItsTargetAndDrawsBehindIt)
{
    // Within 200 of the end item, beyond 200 of the start item.
    CInstance* post = Create(OBJ_obj_paaltje, 220, 380);
    CInstance* rope = NewRope(400, 300);
    Step(rope);
    ASSERT_EQ(Get(rope, VAR_end_attached_to), post->id);
    EXPECT_GE(Pos(rope, BVAR_depth), Pos(post, BVAR_depth) + 10);
    // Drawn half-way to the post, then moved by its speed, which the post takes four fifths of.
    const double px = Pos(post, BVAR_x), py = Pos(post, BVAR_y);
    const double mx = Get(rope, VAR_node_x, 4) + (px - Get(rope, VAR_node_x, 4)) * 0.5;
    const double my = Get(rope, VAR_node_y, 4) + (py - Get(rope, VAR_node_y, 4)) * 0.5;
    Put(post, VAR_hspd, 0);
    Put(post, VAR_vspd, 0);
    Step(rope);
    EXPECT_NEAR(Get(post, VAR_hspd), 0.8 * (Get(rope, VAR_node_x, 4) - mx), 1e-9);
    EXPECT_NEAR(Get(post, VAR_vspd), 0.8 * (Get(rope, VAR_node_y, 4) - my), 1e-9);
    EXPECT_NE(Get(post, VAR_hspd), 0);
    for (GameVariable speed : {VAR_node_hspd, VAR_node_vspd, VAR_node_zspd}) EXPECT_EQ(Get(rope, speed, 4), 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A culled target counts as existing: the end stays tied and the rope goes
// on reading and pushing it.
TEST_F(Rope, ACulledTargetStaysTied)
{
    CInstance* post = Create(OBJ_obj_paaltje, 220, 380);
    CInstance* rope = NewRope(400, 300);
    Step(rope);
    ASSERT_EQ(Get(rope, VAR_end_attached_to), post->id);
    Put(world, VAR_culled_obj_count, 0);
    Run(vls_Script_cull_object, Id(post));
    ASSERT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, Id(post))));
    for (int k = 0; k < 5; ++k) Step(rope);
    EXPECT_EQ(Get(rope, VAR_end_attached_to), post->id);
    EXPECT_NE(Get(post, VAR_hspd), 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A wire has no step or drawing of its own: whole frames run the rope's, and
// its first one ties it as a rope.
TEST_F(Rope, AWireRunsTheRopesEventsInWholeFrames)
{
    CInstance* sheep = Create(OBJ_obj_schaap, 500, 260);
    CInstance* wire = NewRope(400, 300, false, OBJ_obj_wire);
    Frames(1);
    EXPECT_EQ(Get(wire, VAR_init), 1);
    EXPECT_EQ(Get(wire, VAR_start_attached_to), Get(sheep, VAR_hoofd));
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// Letting go of an end with a ropeable item 79 from it ties the end with one
// attach sound; at 81 nothing happens.
TEST_F(Rope, AnEndLetGoOfWithinTheReachTiesWithOneSound)
{
    SoundCounter sounds(caller);
    ASSERT_TRUE(sounds.ready);
    for (double gap : {79.0, 81.0}) {
        SCOPED_TRACE(gap);
        CInstance* rope = NewRope(400, 300, true);
        // The sound is heard near the camera the rope found.
        GameCode_SetBuiltin(Of(rope, VAR_camera), BVAR_x, GValue(400));
        GameCode_SetBuiltin(Of(rope, VAR_camera), BVAR_y, GValue(300));
        Step(rope);
        CInstance* end = Of(rope, VAR_end_move);
        CInstance* post = Create(OBJ_obj_paaltje, 0, 0);
        Move(post, Pos(end, BVAR_x) - gap, Pos(end, BVAR_y), Get(end, VAR_z));
        Put(end, VAR_pick_up_count, 0);
        Put(end, VAR_last_pick_up_count, 1);
        sounds.Played();
        Step(rope);
        if (gap < 80) {
            EXPECT_EQ(Get(rope, VAR_end_attached_to), post->id);
            EXPECT_EQ(Get(end, VAR_can_be_picked_up), 0);
            EXPECT_EQ(Get(Of(rope, VAR_start_move), VAR_sleep_item), 1);
            EXPECT_EQ(sounds.Played(), 1);
        } else {
            EXPECT_TRUE(IsNoone(rope, VAR_end_attached_to));
            EXPECT_EQ(sounds.Played(), 0);
        }
        for (CInstance* i : {rope, Of(rope, VAR_start_move), end, post}) Destroy(i);
        Frames(1);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A target that is destroyed unties its end in the next step.
TEST_F(Rope, AGoneTargetUntiesItsEnd)
{
    CInstance* post = Create(OBJ_obj_paaltje, 220, 380);
    CInstance* rope = NewRope(400, 300);
    Step(rope);
    ASSERT_EQ(Get(rope, VAR_end_attached_to), post->id);
    Destroy(post);
    Frames(1);
    Step(rope);
    EXPECT_TRUE(IsNoone(rope, VAR_end_attached_to));
    EXPECT_EQ(Get(Of(rope, VAR_end_move), VAR_can_be_picked_up), 1);
    EXPECT_EQ(Get(Of(rope, VAR_start_move), VAR_sleep_item), 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

} // namespace
