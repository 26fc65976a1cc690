// The room's physics world: sub-steps, collision categories, the polygon check,
// the built-ins' messages and results, and rooms whose bodies collide, rest and
// are destroyed during their own collision events.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using harness::Num;
using vlpack::EventFunctionName;

// Plays small physics rooms frame by frame and checks what reaches the game: events, instance
// positions, variables and messages. Tests describe objects and instances in the game description
// and set C++ functions as their events, which must be done before Start loads the game and runs
// the Create events that bind the fixtures. After that RunFrames steps the world, and
// harness.calls records the events that ran. Later tests call the built-ins through a
// BuiltinHarness, which also captures each call's result and reports; the sub-step test needs no
// room.
constexpr int kCreate = 0, kCollision = 4;

// --- sub-steps ---------------------------------------------------------------------------------

struct SubStepCase {
    // Steps wanted per second. Zero or less gives no steps.
    int32_t updateSpeed;
    double fps;
    // Expected lengths in seconds, in the order they are run.
    std::vector<float> steps;
};

// At 90 steps a second and 60 frames, a frame holds one and a half steps: one of 1/90 and the
// rest, 1/60 - 1/90 = 1/180. At 30 a single step would outlast the frame, so it is cut to 1/60.
// 60000 gives exactly a thousand steps, and 60001 is the first speed beyond the limit.
TEST(PhysicsSubSteps, OneFrameIsWholeStepsAndAShorterLastOne)
{
    const SubStepCase cases[] = {
        {60, 60, {1.0f / 60}},
        {120, 60, {1.0f / 120, 1.0f / 120}},
        {90, 60, {1.0f / 90, 1.0f / 180}},
        {30, 60, {1.0f / 60}},
        {0, 60, {}},
        {-5, 60, {}},
        {60, 0, {}},
        // A thousand steps a frame at most: beyond, the frame's time in a thousand equal steps.
        {60000, 60, std::vector<float>(1000, 1.0f / 60000)},
        {60001, 60, std::vector<float>(1000, 1.0f / 60000)},
        {2147483647, 60, std::vector<float>(1000, 1.0f / 60000)},
    };
    for (const SubStepCase& c : cases) {
        const std::vector<float> steps = PhysicsWorld_SubSteps(c.updateSpeed, c.fps);
        // Must stop the test on a mismatch, because the loop below indexes both lists by one
        // count.
        ASSERT_EQ(steps.size(), c.steps.size()) << c.updateSpeed << " at " << c.fps;
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR(steps[i], c.steps[i], 1e-7) << c.updateSpeed << " at " << c.fps << ", step " << i;
    }
}

// --- a running physics room ---------------------------------------------------------------------

class PhysicsRoomTest : public ::testing::Test {
protected:
    // Each test adds its own objects and instances to this empty room before calling Start.
    PhysicsRoomTest()
    {
        game.rooms = {MakeRoom("room0", {})};
        game.rooms[0].physicsWorld = true;
        game.rooms[0].gravityX = 0;
        game.rooms[0].gravityY = 10;
        game.rooms[0].pixelsToMetres = 0.1f;
        // Declared before loading so that event functions can call it in the running game.
        harness.DeclareBuiltins({"instance_destroy"});
    }
    // Besides loading and starting, this checks that the room has its world, which the tests then
    // use without a check. A test for a room without one must load the game itself.
    void Start()
    {
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
        ASSERT_NE(Physics_CurrentWorld(), nullptr);
    }
    // A Create event that binds a box (half sizes in pixels) of the density,
    // in a collision group when one is given.
    void BindBoxOnCreate(const std::string& object, float halfWidth, float halfHeight, float density, int group = 0)
    {
        // Captures by value, as the function runs in Start, long after the arguments of this call
        // are gone.
        harness.On(EventFunctionName(object, kCreate, 0), [=, this](CInstance* self, CInstance*, RValue*, int, RValue**) {
            const double fixture = Builtin_CallNumbers("physics_fixture_create", {}).val;
            if (group != 0)
                Builtin_CallNumbers("physics_fixture_set_collision_group", {fixture, double(group)});
            Builtin_CallNumbers("physics_fixture_set_box_shape", {fixture, halfWidth, halfHeight});
            Builtin_CallNumbers("physics_fixture_set_density", {fixture, density});
            Builtin_CallNumbers("physics_fixture_set_friction", {fixture, 0.8});
            RValue r = Builtin_Call("physics_fixture_bind", {Num(fixture), Num(-1)}, self);
            // What bind returns is the fixture's id on that instance, not the id of the
            // definition. The ids are kept in the order of the Create events.
            bound.push_back(r.val);
            // The definition can go once bound: the body has its own fixture, and the boxes still
            // collide.
            Builtin_CallNumbers("physics_fixture_delete", {fixture});
        });
    }
    // Counts over everything recorded since harness.calls was last cleared, so a test clears it
    // first to count a stretch of frames.
    int Count(const std::string& function) const
    {
        return static_cast<int>(std::count_if(harness.calls.begin(), harness.calls.end(), [&](const std::string& c) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the entry begins with the name.
            return c.rfind(function, 0) == 0;
        }));
    }
    // Walks the current room's active list and leaves out instances marked for deletion, which may
    // still be linked there after they were destroyed.
    std::vector<CInstance*> InstancesOf(int object) const
    {
        std::vector<CInstance*> found;
        for (CInstance* i = Room_Current()->lists.active.head; i != nullptr; i = i->next)
            if (i->objectIndex == object && !i->markedForDeletion)
                found.push_back(i);
        return found;
    }

    vlpack::GameDescription game;
    GameHarness harness;
    // Filled by the Create events, so it is complete once Start returns.
    std::vector<double> bound;
};

// The box's bottom is at 180 + 10 = 190 and the ground's top at 200 - 10 = 190, so they touch from
// the first frame and nothing has to fall.
TEST_F(PhysicsRoomTest, ABoxRestingOnTheGroundGivesOneEventPairPerFrame)
{
    // A collision event's number is the index of the other object: the ground, object 0, has one
    // with 1, and the box has one with 0.
    game.objects = {MakeObject("obj_ground", {{kCreate, 0}, {kCollision, 1}}),
                    MakeObject("obj_box", {{kCreate, 0}, {kCollision, 0}})};
    game.rooms[0].instances = {Placed(0, 100001, 160, 200), Placed(1, 100002, 160, 180)};
    // Density 0 makes the ground static, so gravity does not move it.
    BindBoxOnCreate("obj_ground", 100, 10, 0);
    BindBoxOnCreate("obj_box", 10, 10, 1);
    Start();
    ASSERT_EQ(bound, (std::vector<double>{0, 0})) << "the first fixture of each instance has id 0";
    CInstance* box = InstancesOf(1).at(0);
    EXPECT_EQ(harness.GetReal(box, "phy_dynamic"), 1);
    EXPECT_EQ(harness.GetReal(InstancesOf(0).at(0), "phy_dynamic"), 0) << "density 0 makes a static body";
    const std::string boxEvent = EventFunctionName("obj_box", kCollision, 0);
    const std::string groundEvent = EventFunctionName("obj_ground", kCollision, 1);
    for (int frame = 0; frame < 10; ++frame) {
        // Cleared every frame, so a missed event in one frame cannot be hidden by a double one in
        // another.
        harness.calls.clear();
        harness.RunFrames(1);
        EXPECT_EQ(Count(boxEvent), 1) << "frame " << frame;
        EXPECT_EQ(Count(groundEvent), 1) << "frame " << frame;
    }
    // The first check reads the instance's own y and the second the body's position, which must
    // agree in pixels.
    EXPECT_NEAR(box->y, 180, 0.5) << "the box rests where it was put";
    EXPECT_NEAR(harness.GetReal(box, "phy_position_y"), 180, 0.5);
}

// The box's collision event and its Step event read the same variable, and only the first may find
// contacts.
TEST_F(PhysicsRoomTest, ContactPointsAreReadableOnlyDuringThePairsEvent)
{
    game.objects = {MakeObject("obj_ground", {{kCreate, 0}, {kCollision, 1}}),
                    MakeObject("obj_box", {{kCreate, 0}, {kCollision, 0}, {3, 0}})};
    game.rooms[0].instances = {Placed(0, 100001, 160, 200), Placed(1, 100002, 160, 180)};
    BindBoxOnCreate("obj_ground", 100, 10, 0);
    BindBoxOnCreate("obj_box", 10, 10, 1);
    std::vector<double> points, ys, stepPoints;
    harness.On(EventFunctionName("obj_box", kCollision, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        points.push_back(harness.GetReal(self, "phy_collision_points"));
        RValue y;
        // Index 0 is the first contact point. The value is kept only if the read succeeds, so the
        // list could stay empty; that is checked before its first element is used.
        if (Variable_Get(self, Variable_Lookup("phy_collision_y"), 0, &y))
            ys.push_back(y.val);
    });
    // Event 3 is Step, which runs in every frame but outside the pair's event.
    harness.On(EventFunctionName("obj_box", 3, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        stepPoints.push_back(harness.GetReal(self, "phy_collision_points"));
    });
    Start();
    harness.RunFrames(3);
    ASSERT_EQ(points.size(), 3u);
    // 60 steps a second at 60 frames make one sub-step a frame, so a count above 2 does not come
    // from extra sub-steps.
    EXPECT_EQ(Physics_CurrentWorld()->updateSpeed, 60);
    EXPECT_EQ(Physics_FramesPerSecond(), 60);
    for (double p : points) {
        // Every solver report of the step (the library's continuous pass
        // reports a resting pair again) adds a manifold of two points.
        EXPECT_GE(p, 2);
        EXPECT_EQ(std::fmod(p, 2), 0);
    }
    ASSERT_FALSE(ys.empty());
    // The box's bottom and the ground's top are both at 190.
    EXPECT_NEAR(ys[0], 190, 1) << "the contact lies on the ground's top, in room pixels";
    for (double p : stepPoints)
        EXPECT_EQ(p, 0) << "no contact outside a collision event";
}

// Objects without collision events that collide through a shared group raise
// no events, yet their pair still counts its manifolds: ten sub-steps a frame
// of a resting pair pass the eight a record holds and give the warning.
TEST_F(PhysicsRoomTest, APairWithoutEventsStillWarnsOfTooManyManifolds)
{
    // Neither object has a collision event, so the shared group 1 is the one thing that lets them
    // collide.
    game.objects = {MakeObject("obj_ground", {{kCreate, 0}}), MakeObject("obj_box", {{kCreate, 0}})};
    game.rooms[0].instances = {Placed(0, 100001, 160, 200), Placed(1, 100002, 160, 180)};
    BindBoxOnCreate("obj_ground", 100, 10, 0, 1);
    BindBoxOnCreate("obj_box", 10, 10, 1, 1);
    RecordingConsole release;
    tagIConsole* saved = rel_csol;
    // The console is a global and the recorder is local to this test, so the old pointer is put
    // back before the checks.
    rel_csol = &release;
    Start();
    // 600 steps a second at 60 frames are ten sub-steps, two more than the eight manifolds a
    // record holds.
    Builtin_CallNumbers("physics_world_update_speed", {600});
    harness.RunFrames(2);
    rel_csol = saved;
    EXPECT_NE(release.text.find("WARNING: Too many manifolds in collision\n"), std::string::npos);
    // The warning concerns the record only; the solver still holds the box up.
    EXPECT_NEAR(InstancesOf(1).at(0)->y, 180, 0.5) << "the box rests on the ground it collides with";
}

// A pair where only one object has a collision event with the other runs that
// one event a frame, with the pair's points readable in it.
TEST_F(PhysicsRoomTest, AOneSidedPairRunsItsOneEvent)
{
    // Only the box has an event for the pair; the ground has none.
    game.objects = {MakeObject("obj_ground", {{kCreate, 0}}), MakeObject("obj_box", {{kCreate, 0}, {kCollision, 0}})};
    game.rooms[0].instances = {Placed(0, 100001, 160, 200), Placed(1, 100002, 160, 180)};
    BindBoxOnCreate("obj_ground", 100, 10, 0);
    BindBoxOnCreate("obj_box", 10, 10, 1);
    std::vector<double> points;
    harness.On(EventFunctionName("obj_box", kCollision, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        points.push_back(harness.GetReal(self, "phy_collision_points"));
    });
    Start();
    harness.RunFrames(3);
    // One event in each of the three frames, although the other side has nothing to run.
    ASSERT_EQ(points.size(), 3u);
    for (double p : points)
        EXPECT_GE(p, 2);
}

TEST_F(PhysicsRoomTest, BoxesDroppedOnASlopeComeToRest)
{
    // The boxes also have an event with their own object, number 1, so they collide with each
    // other as well as with the slope.
    game.objects = {MakeObject("obj_slope", {{kCreate, 0}, {kCollision, 1}}),
                    MakeObject("obj_box", {{kCreate, 0}, {kCollision, 0}, {kCollision, 1}})};
    game.rooms[0].instances = {Placed(0, 100001, 0, 0), Placed(1, 100002, 100, 100), Placed(1, 100003, 160, 60),
                               Placed(1, 100004, 220, 20)};
    // A gentle slope, falling to the right, as a clockwise polygon (y down).
    harness.On(EventFunctionName("obj_slope", kCreate, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        // The slope's instance is at the origin, so the points below are room coordinates.
        const double f = Builtin_CallNumbers("physics_fixture_create", {}).val;
        Builtin_CallNumbers("physics_fixture_set_polygon_shape", {f});
        // From (0, 300) to (400, 360) the top drops 60 in 400, a gradient of 0.15. The frictions,
        // 1 for the slope and 0.8 for the boxes, are far above that, so the boxes can stop.
        for (auto [x, y] : {std::pair{0.0, 300.0}, {400.0, 360.0}, {400.0, 400.0}, {0.0, 400.0}})
            Builtin_CallNumbers("physics_fixture_add_point", {f, x, y});
        Builtin_CallNumbers("physics_fixture_set_friction", {f, 1});
        bound.push_back(Builtin_Call("physics_fixture_bind", {Num(f), Num(-1)}, self).val);
    });
    BindBoxOnCreate("obj_box", 8, 8, 1);
    Start();
    // One fixture for the slope and one for each of the three boxes.
    ASSERT_EQ(bound.size(), 4u);
    // Ten seconds at 60 frames a second, time for the boxes to fall, meet and lose their speed.
    harness.RunFrames(600);
    const std::vector<CInstance*> boxes = InstancesOf(1);
    ASSERT_EQ(boxes.size(), 3u);
    for (CInstance* box : boxes) {
        EXPECT_LT(std::fabs(harness.GetReal(box, "phy_linear_velocity_x")), 1) << box->id;
        EXPECT_LT(std::fabs(harness.GetReal(box, "phy_linear_velocity_y")), 1) << box->id;
        // The highest starting point for this check is y = 100 at most, so passing 250 takes a
        // real fall. The slope's underside is at 400.
        EXPECT_GT(box->y, 250) << "fell onto the slope: " << box->id;
        EXPECT_LT(box->y, 400) << "and not through it: " << box->id;
    }
}

TEST_F(PhysicsRoomTest, AnInstanceDestroyedDuringItsCollisionEventIsSafe)
{
    game.objects = {MakeObject("obj_ground", {{kCreate, 0}, {kCollision, 1}}),
                    MakeObject("obj_box", {{kCreate, 0}, {kCollision, 0}})};
    // The boxes span x from 130 to 150 and from 170 to 190: both rest on the ground and neither
    // touches the other.
    game.rooms[0].instances = {Placed(0, 100001, 160, 200), Placed(1, 100002, 140, 180), Placed(1, 100003, 180, 180)};
    BindBoxOnCreate("obj_ground", 100, 10, 0);
    BindBoxOnCreate("obj_box", 10, 10, 1);
    harness.On(EventFunctionName("obj_box", kCollision, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        // Only the first box destroys itself, in the middle of handling the frame's collisions.
        if (self->id == 100002)
            Builtin_Call("instance_destroy", {}, self);
    });
    Start();
    harness.RunFrames(1);
    // The destroyed box's pair was already collected for this frame, so the ground still gets its
    // event for it.
    EXPECT_EQ(Count(EventFunctionName("obj_ground", kCollision, 1)), 2) << "the ground still meets both boxes";
    // Drops the first frame's calls, so the counts below cover only the five frames after the
    // destruction.
    harness.calls.clear();
    harness.RunFrames(5);
    const std::vector<CInstance*> boxes = InstancesOf(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->id, 100003);
    EXPECT_EQ(Count(EventFunctionName("obj_ground", kCollision, 1)), 5) << "only the remaining box, once per frame";
    EXPECT_EQ(Count(EventFunctionName("obj_box", kCollision, 0)), 5);
}

// The box's fixture goes away while its contact is being handled. The contact must vanish from the
// box's readings at once, yet the other half of the event pair still runs.
TEST_F(PhysicsRoomTest, AFixtureRemovedDuringItsOwnEventLeavesNoPointsToRead)
{
    game.objects = {MakeObject("obj_ground", {{kCreate, 0}, {kCollision, 1}}),
                    MakeObject("obj_box", {{kCreate, 0}, {kCollision, 0}})};
    game.rooms[0].instances = {Placed(0, 100001, 160, 200), Placed(1, 100002, 160, 180)};
    BindBoxOnCreate("obj_ground", 100, 10, 0);
    BindBoxOnCreate("obj_box", 10, 10, 1);
    // Needed before loading, like instance_destroy in the constructor, as the event calls it.
    harness.DeclareBuiltins({"physics_remove_fixture"});
    std::vector<double> boxPoints, groundPoints;
    harness.On(EventFunctionName("obj_box", kCollision, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        boxPoints.push_back(harness.GetReal(self, "phy_collision_points"));
        // -1 is the calling instance, and 0 is the id of its first and only fixture.
        Builtin_Call("physics_remove_fixture", {Num(-1), Num(0)}, self);
        boxPoints.push_back(harness.GetReal(self, "phy_collision_points"));
    });
    harness.On(EventFunctionName("obj_ground", kCollision, 1), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        groundPoints.push_back(harness.GetReal(self, "phy_collision_points"));
    });
    Start();
    harness.RunFrames(3);
    // Two readings from a single event. Without a fixture the box has no contact in the frames
    // after, so no event adds more.
    ASSERT_EQ(boxPoints.size(), 2u) << "one pair of events, then the box has no fixture";
    EXPECT_GE(boxPoints[0], 2);
    EXPECT_EQ(boxPoints[1], 0) << "the removed fixture's contact is gone";
    EXPECT_EQ(groundPoints.size(), 1u) << "the ground's event of the same pair still happens";
}

TEST_F(PhysicsRoomTest, AThirtyThirdObjectWithCollisionsGetsNoCategory)
{
    // Objects 0..32 each collide with object 33; object 34 has no collision events.
    for (int i = 0; i < 33; ++i)
        game.objects.push_back(MakeObject("obj_" + std::to_string(i), {{kCollision, 33}}));
    // This is object 33, the one every object before it collides with.
    game.objects.push_back(MakeObject("obj_wall", {}));
    game.objects.push_back(MakeObject("obj_loner", {}));
    Start();
    // Keeps each instance at its object's index, so made[i] is always of object i.
    std::vector<CInstance*> made;
    for (int i = 0; i < 35; ++i)
        made.push_back(Command_CreateInstance(i, 32.0f * i, 0));
    BuiltinHarness h{InitPhysicsFunctions};
    // One definition serves for all 35 instances; binding does not use it up.
    const double fixture = h.Call("physics_fixture_create", {}).Real();
    ASSERT_TRUE(h.Call("physics_fixture_set_box_shape", {Num(fixture), Num(8), Num(8)}).Quiet());
    for (int i = 0; i < 35; ++i) {
        BuiltinCall c = h.Call("physics_fixture_bind", {Num(fixture), Num(-1)}, made[i]);
        // Even without a category the bind succeeds, and 0 is the id of each instance's first
        // fixture.
        EXPECT_EQ(c.Real(), 0) << i;
        // Objects 0 to 31 have used up the slots. Object 32 is the thirty-third with collisions.
        // Object 33 has no event of its own but is named in those of the others, so it needs a
        // category too.
        if (i == 32 || i == 33)
            EXPECT_EQ(c.reports, (std::vector<std::string>{
                                     std::string("Unable to assign a collision category for object ") + Object_GetName(i) +
                                     std::string(".\nConsider using parenting to reduce collision overheads where "
                                                 "possible.")}));
        else
            EXPECT_TRUE(c.Quiet()) << i << (c.reports.empty() ? "" : c.reports[0]);
    }
    // Reads the word kept with the body's one fixture. Its upper 32 bits are the category, one bit
    // for each slot, which is why there are 32 slots.
    auto words = [](CInstance* instance) {
        return PhysicsObject_Of(instance)->body->GetFixtureList()->GetUserData().pointer;
    };
    EXPECT_EQ(words(made[32]), 0u) << "no category: collides with nothing";
    EXPECT_EQ(words(made[34]), 0u) << "no collision events: collides with nothing";
    // Objects 0 to 31 took the slots in order: category bits 1 << slot.
    EXPECT_EQ(words(made[0]) >> 32, 1u);
    // Slot 31 is the top bit, the last one the category can hold.
    EXPECT_EQ(words(made[31]) >> 32, 1u << 31);
}

// Points are added one at a time and the check runs from the third on, so a case names the point
// at which it must first fail.
TEST_F(PhysicsRoomTest, ThePolygonCheckWantsConvexClockwisePoints)
{
    game.objects = {MakeObject("obj_a", {})};
    Start();
    BuiltinHarness h{InitPhysicsFunctions};
    struct Case {
        std::vector<std::pair<double, double>> points;
        // Index of the point whose adding is refused.
        int failsAt; // -1: all pass
    };
    // With y down, clockwise corners turn with a positive cross product. For (0,0), (10,0),
    // (10,10) it is 10 x 10 = 100; with the last two swapped it is -100. Collinear points give 0,
    // which is let through. In the last case the first three points pass, and the corner at (2,2)
    // turns the other way, -60, only when (0,10) is added.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}}, -1},
        {{{0, 0}, {10, 10}, {10, 0}}, 2},
        {{{0, 0}, {10, 0}, {20, 0}}, -1}, // collinear passes the check
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, -1},
        {{{0, 0}, {10, 0}, {2, 2}, {0, 10}}, 3}, // concave: fails once the fourth closes it
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so no points are left over from the one before.
        const double f = h.Call("physics_fixture_create", {}).Real();
        ASSERT_TRUE(h.Call("physics_fixture_set_polygon_shape", {Num(f)}).Quiet());
        for (size_t i = 0; i < c.points.size(); ++i) {
            BuiltinCall call = h.Call("physics_fixture_add_point", {Num(f), Num(c.points[i].first), Num(c.points[i].second)});
            if (static_cast<int>(i) == c.failsAt) {
                // A bad shape gives two messages: a fatal error naming the fixture and a general
                // report.
                EXPECT_EQ(call.fatal, (std::vector<std::string>{
                                          "ERROR: The polygon shape for fixture " + std::to_string(int(f)) +
                                          " is concave or ordered anti-clockwise"}));
                EXPECT_EQ(call.reports, (std::vector<std::string>{
                                            "The fixture must be a polygon shape, convex, ordered clockwise and have no "
                                            "more than 8 points"}));
            } else {
                EXPECT_TRUE(call.Quiet()) << "case point " << i;
            }
        }
    }
    // A ninth point is refused without a check.
    const double f = h.Call("physics_fixture_create", {}).Real();
    h.Call("physics_fixture_set_polygon_shape", {Num(f)});
    for (int i = 0; i < 8; ++i) {
        // Eighth turns on a circle of radius 50. The angle grows clockwise because y points down,
        // so every added point passes the check.
        const double a = 2 * 3.14159265 * i / 8; // clockwise in the room (y down)
        EXPECT_TRUE(h.Call("physics_fixture_add_point", {Num(f), Num(50 * std::cos(a)), Num(50 * std::sin(a))}).Quiet())
            << i;
    }
    BuiltinCall ninth = h.Call("physics_fixture_add_point", {Num(f), Num(0), Num(0)});
    // The limit on the count gives only the general report, not the fatal error for a bad shape.
    EXPECT_TRUE(ninth.fatal.empty());
    EXPECT_EQ(ninth.reports.size(), 1u);
    // The refused point was not stored.
    EXPECT_EQ(PhysicsFixture_Find(int32_t(f))->points.size(), 8u);
}

TEST_F(PhysicsRoomTest, BuiltinsReportTheirMessagesAndResults)
{
    game.objects = {MakeObject("obj_a", {})};
    Start();
    // Has no body yet, so the built-ins that need one must report it. Further down the same
    // instance gets its fixtures.
    CInstance* plain = Command_CreateInstance(0, 10, 10);
    BuiltinHarness h{InitPhysicsFunctions};
    // The names are kept in the order they were registered, so the count and both ends catch an
    // entry added, lost or moved there.
    ASSERT_EQ(h.Names().size(), 98u);
    EXPECT_EQ(h.Names()[0], "physics_world_create");
    EXPECT_EQ(h.Names()[97], "physics_particle_set_gravity_scale");
    const std::string e3 = "The physics fixture does not exist";
    const std::string e4 = "The instance does not have an associated physics representation";
    struct Case {
        const char* name;
        std::vector<double> args;
        double result; // NaN: left untouched
        std::string report;
    };
    // A built-in that sets no result leaves NaN behind, which no real result here can be taken
    // for.
    const double untouched = std::nan("");
    const Case cases[] = {
        {"physics_fixture_bind", {12345, -1}, -1, e3},
        {"physics_fixture_set_density", {12345, 1}, untouched, e3},
        {"physics_fixture_set_box_shape", {12345, 1, 1}, untouched, e3},
        {"physics_apply_force", {0, 0, 1, 1}, untouched, e4},
        {"physics_apply_torque", {1}, untouched, e4},
        {"physics_get_friction", {0}, -1, e4},
        {"physics_set_friction", {0, 1}, 0, e4},
        {"physics_test_overlap", {0, 0, 0, -1}, 0, e4},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        BuiltinCall call = h.Call(c.name, std::move(args), plain);
        EXPECT_EQ(call.reports, (std::vector<std::string>{c.report})) << c.name;
        // NaN is not equal to itself, so these cases cannot use the comparison below.
        if (std::isnan(c.result))
            EXPECT_TRUE(std::isnan(call.Real())) << c.name;
        else
            EXPECT_EQ(call.Real(), c.result) << c.name;
    }
    // Fixture ids are never reused; a second binding to one instance gives id 1.
    const double f1 = h.Call("physics_fixture_create", {}).Real();
    h.Call("physics_fixture_delete", {Num(f1)});
    const double f2 = h.Call("physics_fixture_create", {}).Real();
    // The id just freed is not given out again.
    EXPECT_EQ(f2, f1 + 1);
    h.Call("physics_fixture_set_circle_shape", {Num(f2), Num(5)});
    // No density is set, so the body is static, which the velocity checks at the end depend on.
    EXPECT_EQ(h.Call("physics_fixture_bind", {Num(f2), Num(-1)}, plain).Real(), 0);
    EXPECT_EQ(h.Call("physics_fixture_bind", {Num(f2), Num(-1)}, plain).Real(), 1);
    // No friction was set on the definition either: 0.2 is the default.
    EXPECT_FLOAT_EQ(static_cast<float>(h.Call("physics_get_friction", {Num(1)}, plain).Real()), 0.2f);
    EXPECT_EQ(h.Call("physics_get_friction", {Num(7)}, plain).Real(), 0) << "an unknown fixture id reads 0";
    // Removing returns 1 when the fixture was there and 0 when it was already gone. Fixture 0
    // stays for the overlap test below.
    EXPECT_EQ(h.Call("physics_remove_fixture", {Num(-1), Num(1)}, plain).Real(), 1);
    EXPECT_EQ(h.Call("physics_remove_fixture", {Num(-1), Num(1)}, plain).Real(), 0);
    // The place tested is the instance's own position, 10, 10, so its shape covers itself.
    EXPECT_EQ(h.Call("physics_test_overlap", {Num(10), Num(10), Num(0), Num(-1)}, plain).Real(), 1)
        << "the instance overlaps its own current fixtures";
    // A world already there keeps its bodies and only changes scale and speed.
    CPhysicsWorld* world = Physics_CurrentWorld();
    EXPECT_TRUE(h.Call("physics_world_create", {Num(0.05)}).Quiet());
    // The same pointer means the world was not replaced, so the bodies in it live on.
    EXPECT_EQ(Physics_CurrentWorld(), world);
    EXPECT_FLOAT_EQ(world->scale, 0.05f);
    EXPECT_NE(PhysicsObject_Of(plain), nullptr);
    // A static body given a velocity becomes kinematic; (0, 0) leaves it static.
    harness.Set(plain, "phy_linear_velocity_x", 0);
    EXPECT_EQ(harness.GetReal(plain, "phy_kinematic"), 0);
    // Any velocity other than zero is enough for the change, as a static body cannot move.
    harness.Set(plain, "phy_linear_velocity_x", 10);
    EXPECT_EQ(harness.GetReal(plain, "phy_kinematic"), 1);
}

TEST_F(PhysicsRoomTest, ARoomWithoutAWorldReportsIt)
{
    // Loads and starts by hand, because the fixture's Start demands a world.
    game.rooms[0].physicsWorld = false;
    game.objects = {MakeObject("obj_a", {})};
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    ASSERT_EQ(Physics_CurrentWorld(), nullptr);
    BuiltinHarness h{InitPhysicsFunctions};
    const std::string e2 = "The current room does not have a physics world representation";
    EXPECT_EQ(h.Call("physics_world_gravity", {Num(0), Num(1)}).reports, (std::vector<std::string>{e2}));
    // This built-in puts its own name before the shared message; the gravity call above does not.
    EXPECT_EQ(h.Call("physics_pause_enable", {Num(1)}).reports,
              (std::vector<std::string>{"physics_pause_enable() " + e2}));
    // Making a definition works without a world. Giving it a shape and binding it do not.
    const double f = h.Call("physics_fixture_create", {}).Real();
    EXPECT_EQ(h.Call("physics_fixture_set_circle_shape", {Num(f), Num(4)}).reports, (std::vector<std::string>{e2}));
    BuiltinCall bind = h.Call("physics_fixture_bind", {Num(f), Num(-1)});
    // A failed bind returns -1, since 0 is a valid fixture id.
    EXPECT_EQ(bind.Real(), -1);
    EXPECT_EQ(bind.reports,
              (std::vector<std::string>{"Cannot bind a fixture if no physics world exists for the current room"}));
    // With no world there yet, the same built-in makes one; with one present it only changes its
    // settings.
    EXPECT_TRUE(h.Call("physics_world_create", {Num(0.1)}).Quiet());
    EXPECT_NE(Physics_CurrentWorld(), nullptr);
}

TEST_F(PhysicsRoomTest, ObjectsThatUsePhysicsGetTheirBodyWhenMade)
{
    vlpack::Object crate = MakeObject("obj_crate", {});
    crate.sprite = 0;
    crate.usesPhysics = true;
    crate.shape = 1;
    crate.density = 0.5f;
    // A square of 16 pixels around the origin, clockwise with y down.
    crate.points = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    vlpack::Object ghost = crate; // the same settings without physics
    ghost.name = "obj_ghost";
    ghost.usesPhysics = false;
    game.objects = {crate, ghost};
    game.rooms[0].instances = {Placed(0, 100001, 100, 100), Placed(1, 100002, 200, 100)};
    // Sprite 0 is valid for this test; the body needs a sprite.
    auto saved = g_InstanceServices.spriteFacts;
    Start();
    // Replaced after Start, so it applies to the two instances made below and not to those placed
    // in the room. It is global state and is put back straight after they are made.
    g_InstanceServices.spriteFacts = [](int32_t sprite, SpriteFacts* facts) {
        *facts = SpriteFacts();
        return sprite == 0;
    };
    CInstance* later = Command_CreateInstance(0, 300, 100);
    CInstance* other = Command_CreateInstance(1, 400, 100);
    g_InstanceServices.spriteFacts = saved;
    ASSERT_NE(PhysicsObject_Of(later), nullptr);
    // Sprite, shape and density are the same as the crate's, so only the physics setting can make
    // the difference.
    EXPECT_EQ(PhysicsObject_Of(other), nullptr);
    EXPECT_EQ(harness.GetReal(later, "phy_dynamic"), 1);
    // 16 pixels x 0.1 are 1.6 metres a side, an area of 2.56, and at density 0.5 a mass of 1.28.
    EXPECT_NEAR(harness.GetReal(later, "phy_mass"), 0.5 * 1.6 * 1.6, 1e-3) << "density x area in square metres";
    harness.RunFrames(10);
    EXPECT_GT(later->y, 100.5f) << "it falls";
    // Compared exactly: without a body nothing may move it at all.
    EXPECT_EQ(other->y, 100.0f);
}

} // namespace
