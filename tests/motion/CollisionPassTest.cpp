// The collision stage in both modes (collision tree and object pairs): events
// both ways once per pair, parents, the solid rule, instances created by an
// event, and the bookkeeping lists of the tree mode.
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Collision.h"
#include "motion/MotionTestSupport.h"
#include "support/GameHarness.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using vlpack::EventFunctionName;

// Drives the collision stage directly: a test describes a small game, loads it into the harness,
// places instances and calls HandleCollision without the rest of a game step. The harness records
// the event functions that ran, and the tests compare these, or the resulting positions, with what
// the overlaps call for. One fixture runs its tests with and without the collision tree; the other
// keeps the tree on and looks at its lists and contents. The mode lives in global options, so it
// is set first and then copied into the game's flags before loading.
constexpr int kCollision = 4;

// Events are {type, subtype} pairs; for a collision the subtype is the other object's index in
// game.objects, so {kCollision, 1} on object 0 reacts to object 1. A parent of -1 means none. The
// sprite is fixed at 1, the index both fixtures register.
vlpack::Object MakeObject(const std::string& name, std::vector<vlpack::ObjectEvent> events, int parent = -1)
{
    vlpack::Object object;
    object.name = name;
    object.sprite = 1;
    object.events = std::move(events);
    object.parent = parent;
    return object;
}

// Parameter: the collision-tree option.
class CollisionPassTest : public ::testing::TestWithParam<bool> {
protected:
    CollisionPassTest() : mode(GetParam(), false)
    {
        sprites.Add(1, 0, 0, 15, 15, 0, 0); // 16 x 16 from the position
        game.rooms = {vlpack::Room{}};
        game.rooms[0].name = "room0";
        // Must come before Load: the loaded flags overwrite the global options, and the mode under
        // test would be lost.
        game.options.flags = mode.OptionFlags(game.options.flags);
    }
    // Called after game.objects is filled. It returns void because the ASSERT macros leave a
    // function with a plain return.
    void Load()
    {
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        ASSERT_EQ(g_GameOptions.collisionTree, GetParam()) << "the OPTN flag chooses the mode";
    }
    CInstance* Create(int object, float x, float y)
    {
        CInstance* instance = harness.CreateInstance(object, x, y);
        // Creating through the harness is followed by this call to hand the instance to the
        // collision stage, as the tests skip the normal room start.
        Collision_AddInstance(instance);
        return instance;
    }
    // One step's motion bookkeeping: the previous position is the current one.
    static void KeepPrevious(CInstance* instance)
    {
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
    }
    // Runs one pass and returns only that pass's calls. They are sorted so that a comparison does
    // not depend on the order in which a mode visits the pairs; duplicates stay, so an event run
    // twice shows up.
    std::vector<std::string> Step()
    {
        harness.calls.clear();
        HandleCollision();
        std::vector<std::string> calls = harness.calls;
        std::sort(calls.begin(), calls.end());
        return calls;
    }
    // Builds the text the harness logs for one event: function name, colon, id of the instance
    // running it. The other instance is not part of it, so two hits by the same instance give
    // equal strings.
    static std::string Call(const char* object, int other, const CInstance* self)
    {
        return EventFunctionName(object, kCollision, other) + ":" + std::to_string(self->id);
    }

    // Declared first, so the options are set before the harness is built and restored, with the
    // tree freed, after the harness is gone.
    CollisionModeScope mode;
    // The harness connects the runner's sprite table; the test's sprites replace it.
    GameHarness harness;
    TestSprites sprites;
    vlpack::GameDescription game;
};

// The boxes cover 100..115 for a and 110..125 across for b, so they share a strip. Repeating the
// step without movement shows that an overlap fires again in each pass, not just on first contact.
TEST_P(CollisionPassTest, OverlappingPairRunsBothEventsOnceInEveryStep)
{
    game.objects = {MakeObject("obj_a", {{kCollision, 1}}), MakeObject("obj_b", {{kCollision, 0}})};
    Load();
    CInstance* a = Create(0, 100, 100);
    CInstance* b = Create(1, 110, 105);
    CInstance* far = Create(1, 300, 300);
    const std::vector<std::string> expected = {Call("obj_a", 1, a), Call("obj_b", 0, b)};
    EXPECT_EQ(Step(), expected);
    EXPECT_EQ(Step(), expected); // still overlapping, nothing moved
    EXPECT_EQ(Step(), expected);
    // The box becomes 112..127 by 90..105 and meets a's right upper corner. Now a runs its event
    // twice, once per partner, while b and far run theirs once. The two obj_b instances have no
    // event for each other.
    far->SetPosition(112, 90); // now overlaps a too
    std::vector<std::string> three = {Call("obj_a", 1, a), Call("obj_a", 1, a), Call("obj_b", 0, b), Call("obj_b", 0, far)};
    std::sort(three.begin(), three.end());
    EXPECT_EQ(Step(), three);
    b->SetPosition(400, 400);
    far->SetPosition(600, 600);
    EXPECT_TRUE(Step().empty());
}

TEST_P(CollisionPassTest, OneSidedEventStillRunsAndInstancesNeverMeetThemselves)
{
    game.objects = {MakeObject("obj_a", {{kCollision, 1}, {kCollision, 0}}), MakeObject("obj_b", {})};
    Load();
    CInstance* a = Create(0, 100, 100);
    CInstance* b = Create(1, 105, 100);
    EXPECT_EQ(Step(), (std::vector<std::string>{Call("obj_a", 1, a)}));
    b->SetPosition(500, 500);
    EXPECT_TRUE(Step().empty()) << "a single obj_a never collides with itself";
    // Covers 108..123, so both obj_a instances now qualify for the event with their own object,
    // and it has to run from either side.
    CInstance* a2 = Create(0, 108, 108);
    const std::vector<std::string> calls = Step();
    EXPECT_NE(std::find(calls.begin(), calls.end(), Call("obj_a", 0, a)), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), Call("obj_a", 0, a2)), calls.end());
}

// The partner is object 2, whose parent is object 1. The event that runs is still the one
// registered for 1, so the expected name carries the parent's index.
TEST_P(CollisionPassTest, EventForTheParentCatchesTheChild)
{
    game.objects = {MakeObject("obj_a", {{kCollision, 1}}), MakeObject("obj_parent", {}),
                    MakeObject("obj_child", {}, 1)};
    Load();
    CInstance* a = Create(0, 100, 100);
    Create(2, 104, 104);
    EXPECT_EQ(Step(), (std::vector<std::string>{Call("obj_a", 1, a)}));
}

TEST_P(CollisionPassTest, SolidPartnersReturnWhenTheyStillOverlapAfterMoving)
{
    game.objects = {MakeObject("obj_a", {{kCollision, 1}}), MakeObject("obj_b", {})};
    Load();
    CInstance* a = Create(0, 100, 100);
    CInstance* b = Create(1, 112, 100);
    // The solid rule sends both partners back to their previous positions, so b needs one that
    // equals its current place.
    KeepPrevious(b);
    a->xprevious = 90;
    a->yprevious = 100;
    a->SetHSpeed(10);
    a->solid = 1;
    // Boxes 100..115 and 112..127 overlap, so a returns to 90 and b to 112. Moving on by the
    // speeds gives 100 and 112, which overlap again, so both go back and stay at 90 and 112.
    Step();
    EXPECT_EQ(a->x, 90.0f);
    EXPECT_EQ(b->x, 112.0f);

    // Moving apart: after the return both move on by their speeds and keep it.
    a->SetPosition(100, 100);
    b->SetHSpeed(30);
    // The previous positions are still 90 and 112. After the return the speeds lead to 100 and
    // 142, where the boxes are apart, so this time the move stands.
    Step();
    EXPECT_EQ(a->x, 100.0f);
    EXPECT_EQ(b->x, 142.0f);
}

TEST_P(CollisionPassTest, InstanceCreatedByACollisionEventWaitsForTheNextPass)
{
    game.objects = {MakeObject("obj_a", {{kCollision, 1}}), MakeObject("obj_b", {{kCollision, 0}})};
    CInstance* made = nullptr;
    harness.On(EventFunctionName("obj_a", kCollision, 1), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        // Creates a single instance; without the check the second pass would add another one. It
        // lands two pixels from self and overlaps it at once, so only the pass's own rule can keep
        // it out of the first result.
        if (made == nullptr)
            made = Create(1, self->x + 2, self->y + 2);
    });
    Load();
    CInstance* a = Create(0, 100, 100);
    CInstance* b = Create(1, 104, 100);
    EXPECT_EQ(Step(), (std::vector<std::string>{Call("obj_a", 1, a), Call("obj_b", 0, b)}));
    ASSERT_NE(made, nullptr);
    std::vector<std::string> next = Step();
    EXPECT_NE(std::find(next.begin(), next.end(), Call("obj_b", 0, made)), next.end());
}

TEST_P(CollisionPassTest, MarkedAndDeactivatedInstancesTakeNoPart)
{
    game.objects = {MakeObject("obj_a", {{kCollision, 1}}), MakeObject("obj_b", {{kCollision, 0}})};
    Load();
    Create(0, 100, 100);
    CInstance* b = Create(1, 104, 100);
    // b still overlaps the other instance, so the silence comes from the flag and not from
    // distance.
    b->markedForDeletion = 1;
    EXPECT_TRUE(Step().empty());
    b->markedForDeletion = 0;
    b->deactivated = 1;
    // The new place still overlaps. Moving b also queues it for a fresh look in tree mode, so the
    // deactivated flag has to stop it there.
    b->SetPosition(105, 100);
    EXPECT_TRUE(Step().empty());
}

INSTANTIATE_TEST_SUITE_P(BothModes, CollisionPassTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "Pairs"; });

class CollisionTrackingTest : public ::testing::Test {
protected:
    CollisionTrackingTest() : mode(true, false)
    {
        sprites.Add(1, 0, 0, 15, 15, 0, 0);
        sprites.Add(2, 0, 0, 15, 15, 0, 0, 3, true); // animated and precise
        game.objects = {MakeObject("obj_a", {{kCollision, 0}})};
        game.rooms = {vlpack::Room{}};
        game.rooms[0].name = "room0";
        game.options.flags = mode.OptionFlags(game.options.flags);
    }
    CollisionModeScope mode;
    // The harness connects the runner's sprite table; the test's sprites replace it.
    GameHarness harness;
    TestSprites sprites;
    vlpack::GameDescription game;
};

TEST_F(CollisionTrackingTest, MovedInstancesAreRefreshedAndTestedOnceThenLeaveTheLists)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    CInstance* a = harness.CreateInstance(0, 10, 10);
    Collision_AddInstance(a);
    CInstance* b = harness.CreateInstance(0, 200, 200);
    Collision_AddInstance(b);
    ASSERT_NE(Collision_Tree(), nullptr);
    // Newly added instances start on the test list, and one pass empties it when nothing overlaps.
    EXPECT_EQ(Collision_TestListCount(), 2);
    HandleCollision();
    EXPECT_EQ(Collision_TestListCount(), 0);
    EXPECT_EQ(Collision_RefreshListCount(), 0);
    // SetPosition only marks the box as stale and queues the instance; the box is recomputed in
    // the next pass. Boxes 10..25 and 20..35 then overlap, and both instances run their event.
    b->SetPosition(20, 20);
    EXPECT_EQ(Collision_RefreshListCount(), 1);
    EXPECT_EQ(b->bboxDirty, 1);
    harness.calls.clear();
    HandleCollision();
    EXPECT_EQ(b->bboxDirty, 0);
    EXPECT_EQ(harness.calls.size(), 2u);
    EXPECT_EQ(Collision_TestListCount(), 1) << "the found instance is tested again";

    // An animated precise instance stays on the test list.
    b->SetPosition(300, 300);
    HandleCollision();
    HandleCollision();
    EXPECT_EQ(Collision_TestListCount(), 0);
    a->spriteIndex = 2;
    // Assigning spriteIndex is followed by a move, which puts a on the lists. It then stays, since
    // its shape can change with the frame even when it stands still.
    a->SetPosition(11, 11);
    HandleCollision();
    EXPECT_EQ(Collision_TestListCount(), 1);
    HandleCollision();
    EXPECT_EQ(Collision_TestListCount(), 1);
}

TEST_F(CollisionTrackingTest, RebuildFillsANewTreeFromTheRoomList)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    std::vector<CInstance*> made;
    for (int i = 0; i < 30; ++i) {
        made.push_back(harness.CreateInstance(0, float(i * 20), float(i * 7)));
        Collision_AddInstance(made.back());
    }
    made[3]->markedForDeletion = 1;
    made[5]->SetPosition(1000, 1000); // stale box: recomputed by the rebuild
    // With the old tree gone, the counts below can only come from what the rebuild inserts.
    Collision_FreeTree();
    Collision_RebuildTree();
    int found = 0;
    // The callback counts a hit and returns true to go on searching. The rectangle covers all 30
    // positions, so 29 hits mean that just the marked instance was left out.
    Collision_Tree()->Search(
        CollisionTree::Rect{-10000, -10000, 10000, 10000}, [](CInstance*, void* n) { return ++*static_cast<int*>(n), true; },
        &found);
    EXPECT_EQ(found, 29);
    int at = 0;
    // A search at a single point. Unmoved instances reach no further than x 595, so only made[5],
    // with its new box, can answer.
    Collision_Tree()->Search(
        CollisionTree::Rect{1000, 1000, 1000, 1000}, [](CInstance*, void* n) { return ++*static_cast<int*>(n), true; }, &at);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(made[5]->bboxDirty, 0);
}

} // namespace
