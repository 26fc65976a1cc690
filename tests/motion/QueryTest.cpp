// Instance queries: random rooms searched through the collision tree and by
// scanning, both checked against a brute-force pass over every instance; and
// the edge cases of the filters, counts and nearest/furthest.
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_CollisionQuery.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Room/Room_Class.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "motion/MotionTestSupport.h"
#include "support/GameHarness.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Objects refer to sprites and parents by index; -1 means none.
vlpack::Object MakeObject(const std::string& name, int sprite, int parent = -1)
{
    vlpack::Object object;
    object.name = name;
    object.sprite = sprite;
    object.parent = parent;
    return object;
}

// Fixture for the queries. It holds a small game of four objects and keeps its own list of the
// instances it creates, so that a plain loop over that list can give the expected answer for the
// tree and the scan.
class QueryTest : public ::testing::Test {
protected:
    QueryTest() : mode(true, false)
    {
        // The first number is the sprite index used by the objects below, followed by the box
        // edges and the origin. An obj_b at (100, 0) therefore covers x 102 to 140 and y 3 to 9,
        // and an obj_a at (0, 0) covers -8 to 7 both ways.
        sprites.Add(1, 0, 0, 15, 15, 8, 8);
        sprites.Add(2, 2, 3, 40, 9, 0, 0);
        sprites.Add(3, 0, 0, 5, 30, 3, 3);
        // obj_c is a child of obj_b; obj_none has no sprite.
        game.objects = {MakeObject("obj_a", 1), MakeObject("obj_b", 2), MakeObject("obj_c", 3, 1),
                        MakeObject("obj_none", -1)};
        game.rooms = {vlpack::Room{}};
        game.rooms[0].name = "room0";
        // Loading a game sets the options from its flags, so the chosen modes have to be written
        // there to survive Load.
        game.options.flags = mode.OptionFlags(game.options.flags);
    }
    void Load() { ASSERT_TRUE(harness.Load(game)) << harness.Error(); }
    // The instance is given to the collision tracking here, which the queries depend on, and
    // remembered for the brute-force pass. The list keeps creation order, so all[0] is the oldest;
    // it does not own the instances.
    CInstance* Create(int object, float x, float y)
    {
        CInstance* instance = harness.CreateInstance(object, x, y);
        Collision_AddInstance(instance);
        all.push_back(instance);
        return instance;
    }
    // The reference version of the filter rules. Deleted and deactivated instances fail before the
    // filter is looked at, even when the filter is their own id.
    bool Passes(const CInstance* i, int32_t filter) const
    {
        if (i->markedForDeletion || i->deactivated)
            return false;
        if (filter == QUERY_ALL)
            return true;
        // Filters from 100000 up are instance ids, lower ones object indices. An object also
        // matches through its ancestors: filter 1 accepts obj_c (index 2) because its parent is
        // obj_b.
        if (filter >= 100000)
            return i->id == filter;
        return i->objectIndex == filter || (i->objectDef != nullptr && i->objectDef->HasAncestor(filter));
    }
    // Whether any instance of the filter passes the test (brute force).
    bool AnyOf(int32_t filter, const std::function<bool(CInstance*)>& test) const
    {
        for (CInstance* i : all)
            if (Passes(i, filter) && test(i))
                return true;
        return false;
    }

    CollisionModeScope mode;
    // The harness connects the runner's sprite table; the test's sprites replace it.
    GameHarness harness;
    // Members are constructed in the order they are declared, so this must stay below the harness,
    // or the harness would connect its own table last.
    TestSprites sprites;
    vlpack::GameDescription game;
    std::vector<CInstance*> all;
};

TEST_F(QueryTest, RandomRoomsAgreeWithBruteForceInTreeAndScanModes)
{
    // Nearest rounding in both modes, so a box recomputed while the tree is
    // off is the box the brute force saw.
    g_GameOptions.boundingBoxMode = true;
    // The constructor filled in the flags before the mode was changed above, so they are made
    // again. The two asserts after Load check that both options arrived.
    game.options.flags = mode.OptionFlags(game.options.flags);
    Load();
    ASSERT_TRUE(g_GameOptions.collisionTree);
    ASSERT_TRUE(g_GameOptions.boundingBoxMode);
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(20240611);
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 300; ++n) {
        // The range 0 to 3 includes obj_none, so instances without a sprite take part too. About
        // one in three is solid, one in five is scaled (negative scales mirror it), one in five is
        // rotated and one in 21 is marked for deletion.
        CInstance* i = Create(integer(0, 3), real(0, 1000), real(0, 1000));
        i->solid = integer(0, 2) == 0;
        if (integer(0, 4) == 0)
            i->SetImageXScale(real(-2, 2));
        if (integer(0, 4) == 0)
            i->SetImageAngle(real(0, 360));
        if (integer(0, 20) == 0)
            i->markedForDeletion = 1;
    }
    // Covers everything, the four objects and two single instances. The draw integer(0, 6) below
    // must match the number of entries.
    const int32_t filters[] = {QUERY_ALL, 0, 1, 2, 3, all[7]->id, all[42]->id};
    int hits = 0, checks = 0;
    for (int round = 0; round < 40; ++round) {
        // Some instances move between rounds (the tree learns of it lazily).
        for (int m = 0; m < 20; ++m)
            all[size_t(integer(0, int(all.size()) - 1))]->SetPosition(real(0, 1000), real(0, 1000));
        for (int q = 0; q < 10; ++q) {
            const int32_t filter = filters[integer(0, 6)];
            const float x1 = real(0, 1000), y1 = real(0, 1000);
            // The second corner may lie left of or above the first, so rectangles and ellipses are
            // also given with their corners swapped.
            const float x2 = x1 + real(-60, 60), y2 = y1 + real(-60, 60);
            const int lx1 = integer(0, 1000), ly1 = integer(0, 1000);
            const int lx2 = lx1 + integer(-150, 150), ly2 = ly1 + integer(-150, 150);
            CInstance* self = all[size_t(integer(0, int(all.size()) - 1))];
            const float px = real(0, 1000), py = real(0, 1000);

            // The expected answers are worked out once, before the mode loop, so tree and scan are
            // held to the same result.
            const bool rect = AnyOf(filter, [&](CInstance* i) { return Instance_CollisionRectangle(i, x1, y1, x2, y2, true); });
            const bool rectNotMe = AnyOf(filter, [&](CInstance* i) {
                return i != self && Instance_CollisionRectangle(i, x1, y1, x2, y2, true);
            });
            const bool line = AnyOf(filter, [&](CInstance* i) {
                return Instance_CollisionLine(i, float(lx1), float(ly1), float(lx2), float(ly2), true);
            });
            const bool ellipse = AnyOf(filter, [&](CInstance* i) { return Instance_CollisionEllipse(i, x1, y1, x2, y2, true); });
            const bool point = AnyOf(filter, [&](CInstance* i) { return Instance_CollisionPoint(i, x1, y1, true); });
            const float sx = self->x, sy = self->y;
            // Collision_Instance tests self where it stands, so it is moved to the queried place
            // for the brute-force pass and put back before the real queries, which take the place
            // as arguments.
            self->SetPosition(px, py);
            const bool place = AnyOf(filter, [&](CInstance* i) { return Collision_Instance(i, self, true); });
            const bool empty = !AnyOf(QUERY_ALL, [&](CInstance* i) { return Collision_Instance(i, self, true); });
            // Differs from the test for empty in one condition: only solid instances block.
            const bool free =
                !AnyOf(QUERY_ALL, [&](CInstance* i) { return i->solid && Collision_Instance(i, self, true); });
            self->SetPosition(sx, sy);

            for (bool tree : {true, false}) {
                g_GameOptions.collisionTree = tree;
                SCOPED_TRACE(std::string(tree ? "tree" : "scan") + " round " + std::to_string(round) + " filter " +
                             std::to_string(filter));
                // Tree and scan may come upon different instances first, so the checks ask whether
                // there is a hit and whether that hit is a valid one, not which instance it is.
                CInstance* r = Command_CollisionRectangle(nullptr, x1, y1, x2, y2, filter, true, false);
                EXPECT_EQ(r != nullptr, rect);
                if (r != nullptr) {
                    EXPECT_TRUE(Passes(r, filter) && Instance_CollisionRectangle(r, x1, y1, x2, y2, true));
                }
                CInstance* rn = Command_CollisionRectangle(self, x1, y1, x2, y2, filter, true, true);
                EXPECT_EQ(rn != nullptr, rectNotMe);
                // Holds for a null answer too; what it rules out is self being returned although
                // it was to be left out.
                EXPECT_NE(rn, self);
                CInstance* l = Command_CollisionLine(nullptr, float(lx1), float(ly1), float(lx2), float(ly2), filter, true, false);
                EXPECT_EQ(l != nullptr, line);
                // The same segment with its ends swapped must give the same answer, as a line has
                // no direction.
                CInstance* lr = Command_CollisionLine(nullptr, float(lx2), float(ly2), float(lx1), float(ly1), filter, true, false);
                EXPECT_EQ(lr != nullptr, line) << "right to left";
                EXPECT_EQ(Command_CollisionEllipse(nullptr, x1, y1, x2, y2, filter, true, false) != nullptr, ellipse);
                EXPECT_EQ(Command_CollisionPoint(nullptr, x1, y1, filter, true, false) != nullptr, point);
                EXPECT_EQ(Motion_PlaceMeeting(self, filter, px, py), place);
                EXPECT_EQ(Motion_PlaceEmpty(self, px, py), empty);
                EXPECT_EQ(Motion_PlaceFree(self, px, py), free);
                // The place queries try out another position for self, and they must leave it
                // exactly where it was. Any drift would also spoil the later rounds.
                EXPECT_EQ(self->x, sx);
                EXPECT_EQ(self->y, sy);
                // The option is switched back on before the loop below, which reports the
                // instances whose boxes are out of date, so that the tree can take them in before
                // the next query uses it.
                g_GameOptions.collisionTree = true;
                // Moves made while the option was off are told to the tree now.
                for (CInstance* i : all)
                    if (i->bboxDirty)
                        Collision_MarkInstanceDirty(i);
            }
            // Adds five yes-or-no answers per query, which matches the 5 added to the checks. The
            // not-me, empty and free results are left out of this tally.
            hits += rect + line + place + point + ellipse;
            checks += 5;
        }
    }
    // The rooms are dense enough that both answers occur often.
    EXPECT_GT(hits, checks / 10);
    // 40 rounds of 10 queries with 5 answers make 2000 checks, so the hits must lie strictly
    // between 200 and 1800. Without these limits, a room where nothing ever collides would pass
    // every comparison.
    EXPECT_LT(hits, checks * 9 / 10);
}

TEST_F(QueryTest, SearchPlanFollowsTheFilterAndTheTreeHeight)
{
    Load();
    // Forty obj_a instances raise the tree to at least two levels above the leaves, while obj_b
    // gets a single instance. That sets up both sides of the choice.
    for (int n = 0; n < 40; ++n)
        Create(0, float(n * 30), 0);
    Create(1, 5, 5);
    ASSERT_GE(Collision_Tree()->Height(), 2);
    // The answers are 1 for a search through the tree, 2 for a scan of the instances and -1 when
    // the filter can match nothing.
    EXPECT_EQ(Collision_ChooseSearch(QUERY_ALL), 1);
    EXPECT_EQ(Collision_ChooseSearch(0), 1);
    // One obj_b is less than a height of 2 or more, so looking at it directly is preferred to
    // walking the tree.
    EXPECT_EQ(Collision_ChooseSearch(1), 2) << "fewer instances than the tree is high";
    EXPECT_EQ(Collision_ChooseSearch(77), -1);
    EXPECT_EQ(Collision_ChooseSearch(-1), -1);
    // An id names a single instance, so it is scanned even though its object has forty.
    EXPECT_EQ(Collision_ChooseSearch(all[0]->id), 2);
    // The rectangle covers the instances, but object 77 does not exist, so the query ends with no
    // answer.
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 0, 0, 2000, 2000, 77, false, false), nullptr);
    g_GameOptions.collisionTree = false;
    // With the tree off, even the filter for everything falls back to the scan.
    EXPECT_EQ(Collision_ChooseSearch(QUERY_ALL), 2);
    g_GameOptions.collisionTree = true;
}

TEST_F(QueryTest, CountsNearestFurthestAndFilters)
{
    Load();
    CInstance* a = Create(0, 0, 0);
    CInstance* b = Create(1, 100, 0);
    CInstance* c = Create(2, 50, 0); // obj_c is an obj_b
    CInstance* gone = Create(2, 10, 0);
    // The marked instance stays in the room during the test, so the counts and searches below have
    // to skip it themselves.
    gone->markedForDeletion = 1;
    EXPECT_EQ(Command_InstanceNumber(QUERY_ALL), 3);
    EXPECT_EQ(Command_InstanceNumber(1), 2) << "children count for their parent";
    EXPECT_EQ(Command_InstanceNumber(2), 1);
    EXPECT_EQ(Command_InstanceNumber(b->id), 1);
    EXPECT_EQ(Command_InstanceNumber(gone->id), 0);
    EXPECT_EQ(Command_InstanceNumber(77), 0);
    // instance_find walks the same instances in the same order, oldest first.
    EXPECT_EQ(Command_InstanceFind(1, 0), b) << "the oldest of the object and its children";
    EXPECT_EQ(Command_InstanceFind(1, 1), c);
    EXPECT_EQ(Command_InstanceFind(1, 2), nullptr) << "position equal to the count";
    EXPECT_EQ(Command_InstanceFind(1, -1), nullptr);
    EXPECT_EQ(Command_InstanceFind(QUERY_ALL, 2), c);
    EXPECT_EQ(Command_InstanceFind(b->id, 0), b);
    EXPECT_EQ(Command_InstanceFind(gone->id, 0), nullptr);
    EXPECT_EQ(Command_InstanceFind(77, 0), nullptr);
    g_PendingObjectChanges.push_back(a);
    // Sets up by hand an instance caught in the middle of an object change: its index is already
    // 3, but the lists still have it under obj_a. The count for object 3 finds it through the
    // pending changes.
    a->objectIndex = 3; // changed during the stage, not yet in the new object's lists
    EXPECT_EQ(Command_InstanceNumber(3), 1);
    // The index and the pending list are both restored, because the checks below count on this
    // instance being an obj_a again.
    a->objectIndex = 0;
    g_PendingObjectChanges.clear();

    // From x = 60 the distances are 60 to a, 40 to b and 10 to c. The same numbers make a the
    // furthest.
    EXPECT_EQ(Command_InstanceNearest(60, 0, QUERY_ALL), c);
    EXPECT_EQ(Command_InstanceNearest(60, 0, 1), c);
    EXPECT_EQ(Command_InstanceFurthest(60, 0, QUERY_ALL), a);
    EXPECT_EQ(Command_InstanceNearest(60, 0, b->id), nullptr) << "an instance id gives no instance";
    // Both a (x = 0) and c (x = 50) are 25 away, and the one created first wins. The deleted
    // instance at x = 10 is only 15 away, so it would win if it were not skipped.
    EXPECT_EQ(Command_InstanceNearest(25, 0, QUERY_ALL), a) << "the first of equal distances";

    // The point lies inside b's box, x 102 to 140 and y 3 to 9, although it is 10 units from b's
    // position.
    EXPECT_EQ(Command_InstancePosition(110, 5, QUERY_ALL), b);
    EXPECT_TRUE(Command_PositionMeeting(3, 3, 0));
    EXPECT_FALSE(Command_PositionMeeting(3, 3, 1));
    EXPECT_EQ(Command_CollisionPoint(a, 0, 0, QUERY_ALL, false, true), nullptr) << "not me";
    EXPECT_EQ(Command_CollisionPoint(a, 0, 0, QUERY_ALL, false, false), a);
    // Naming the instance by its own id does not override the not-me flag.
    EXPECT_EQ(Command_CollisionRectangle(a, -8, -8, 0, 0, a->id, false, true), nullptr);
}

// Shapes and positions far beyond any room reach the tree as coordinates held
// at the limit, and tree and scan give one answer. A box beyond the limit is
// empty: it holds no point and overlaps no other box.
TEST_F(QueryTest, FarShapesAndPositionsAgreeInTreeAndScanModes)
{
    Load();
    for (int n = 0; n < 40; ++n)
        Create(0, float(n * 30), 0);
    // This instance lies far up and to the right, while the row of forty stays near y = 0. The
    // next one has no usable x at all, and neither may disturb the answers for the rest.
    CInstance* far = Create(1, 1e10f, -1e10f);
    CInstance* lost = Create(0, NAN, 0);
    // Without this height the tree pass could choose the scan as well, and the comparison would
    // prove nothing.
    ASSERT_GE(Collision_Tree()->Height(), 2);
    for (bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "tree" : "scan");
        g_GameOptions.collisionTree = tree;
        EXPECT_EQ(Command_CollisionRectangle(nullptr, 1e9f, -1e20f, 1e20f, -1e9f, QUERY_ALL, false, false), far);
        // Infinite x edges span the whole row too, but y ends at -1e9, far above it, so only the
        // distant instance is left.
        EXPECT_EQ(Command_CollisionRectangle(nullptr, -INFINITY, -1e20f, INFINITY, -1e9f, QUERY_ALL, false, false), far);
        // The line at x = 0 meets the first box, which covers -8 to 7. The second one starts at
        // 22.
        EXPECT_EQ(Command_CollisionLine(nullptr, 0, -1e20f, 0, 1e20f, QUERY_ALL, false, false), all[0]);
        EXPECT_EQ(Command_CollisionPoint(nullptr, 1e10f, -1e10f, QUERY_ALL, false, false), nullptr);
        EXPECT_EQ(Command_InstancePlace(lost, 1e10f, -1e10f, QUERY_ALL), nullptr);
        // The place asked for replaces the NaN position, so this instance can still meet others
        // once it is tried at a real spot.
        EXPECT_EQ(Command_InstancePlace(lost, 0, 0, QUERY_ALL), all[0]);
    }
    g_GameOptions.collisionTree = true;
}

TEST_F(QueryTest, PlaceFreeIgnoresNonSolidInstancesPlaceEmptyDoesNot)
{
    Load();
    CInstance* self = Create(0, 0, 0);
    // The wall covers x 192 to 207. Tried at 205, self covers 197 to 212 and overlaps it; tried at
    // 100, it covers 92 to 107 and is clear.
    CInstance* wall = Create(0, 200, 0);
    for (bool tree : {true, false}) {
        g_GameOptions.collisionTree = tree;
        EXPECT_FALSE(Motion_PlaceEmpty(self, 205, 0));
        EXPECT_TRUE(Motion_PlaceFree(self, 205, 0));
        wall->solid = 1;
        EXPECT_FALSE(Motion_PlaceFree(self, 205, 0));
        EXPECT_TRUE(Motion_PlaceFree(self, 100, 0));
        EXPECT_EQ(Command_InstancePlace(self, 205, 0, 0), wall);
        EXPECT_EQ(Command_InstancePlace(self, 0, 0, 0), nullptr) << "self is never its own answer";
        // Solid is reset so that the second pass starts from the same state as the first.
        wall->solid = 0;
        g_GameOptions.collisionTree = true;
    }
}

// Only the running room's instances are in the collision tracking: a
// persistent room left behind, and the same room restored by a load while
// another room runs, answer no query; tree and scan modes agree.
TEST_F(QueryTest, InstancesOfARoomThatIsNotRunningAnswerNoQuery)
{
    // Replaces the fixture's single room with two, each holding one instance with a fixed id, so
    // that both can be found again after a room change or a load.
    game.rooms = {vlpack::Room{}, vlpack::Room{}};
    game.rooms[0].name = "r_kept";
    game.rooms[0].persistent = true;
    game.rooms[0].instances = {vlpack::RoomInstance{}};
    game.rooms[0].instances[0].x = 100;
    game.rooms[0].instances[0].y = 100;
    game.rooms[0].instances[0].id = 100001;
    game.rooms[1].name = "r_run";
    game.rooms[1].instances = {vlpack::RoomInstance{}};
    game.rooms[1].instances[0].x = 300;
    game.rooms[1].instances[0].id = 100002;
    Load();
    harness.Start();
    Command_RoomGoto(1);
    // The room change is carried out while a frame runs, so it takes effect only after this call;
    // the assert below confirms it.
    harness.RunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), 1);
    CInstance* self = Instance_FindById(100002);
    ASSERT_NE(self, nullptr);
    // Asks at the kept instance's place in both modes. The lambda captures self by reference, so
    // it uses the new pointer once self is looked up again after the load.
    auto expectNothingAtTheKeptInstance = [&](const char* when) {
        for (bool tree : {true, false}) {
            g_GameOptions.collisionTree = tree;
            EXPECT_EQ(Command_InstancePlace(self, 100, 100, QUERY_ALL), nullptr) << when << " tree " << tree;
            EXPECT_EQ(Command_InstancePosition(100, 100, QUERY_ALL), nullptr) << when << " tree " << tree;
        }
        g_GameOptions.collisionTree = true;
        harness.RunFrames(1); // a collision pass with the running room only
    };
    expectNothingAtTheKeptInstance("after the room change");

    CGameStateStream stream(4096);
    Game_SaveState(&stream);
    ASSERT_TRUE(Game_LoadBytes(stream.Data(), stream.Length()));
    // Loading takes two steps: Game_LoadBytes hands over the saved bytes, and the state is
    // replaced when the queued load is processed.
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    // The load builds the instances anew, so the pointer from before must not be used any more.
    // The id is saved with the instance and finds its successor.
    self = Instance_FindById(100002);
    ASSERT_NE(self, nullptr);
    expectNothingAtTheKeptInstance("after a load");

    // Back in the kept room its instance takes part again.
    Command_RoomGoto(0);
    harness.RunFrames(1);
    // The positive case: the same query at the same point now succeeds, so the earlier null
    // answers came from the room not running and not from an instance that could never be hit.
    EXPECT_NE(Command_InstancePosition(100, 100, QUERY_ALL), nullptr);
}

TEST_F(QueryTest, PositionDestroyAndChangeActOnEveryInstanceAtThePoint)
{
    game.objects[0].events = {{1, 0}}; // obj_a has a Destroy event
    Load();
    CInstance* a1 = Create(0, 0, 0);
    CInstance* a2 = Create(0, 4, 4);
    CInstance* far = Create(0, 300, 0);
    // Creating instances may have recorded calls already; clearing them leaves just those made by
    // the destroy command to be counted.
    harness.calls.clear();
    // The point (2, 2) lies in both boxes, -8 to 7 and -4 to 11, while the third instance starts
    // at x = 292. Two hits mean two Destroy events.
    Command_PositionDestroy(2, 2);
    EXPECT_EQ(harness.calls.size(), 2u);
    // Destroying only marks the instances; the objects are still there to be read, and the mark is
    // what stops the second call from running Destroy again.
    EXPECT_TRUE(a1->markedForDeletion && a2->markedForDeletion);
    EXPECT_FALSE(far->markedForDeletion);
    Command_PositionDestroy(2, 2); // already being destroyed: no second Destroy
    EXPECT_EQ(harness.calls.size(), 2u);

    g_Options = CommandLineOptions{};
    g_Options.headless = true;
    g_RuntimeErrors.quietError = true;
    // A missing target object is reported and the instance keeps its old index. The error is
    // expected, so it was silenced above.
    Command_PositionChange(300, 0, 77, false);
    ASSERT_NE(g_RuntimeErrors.lastErrorText, nullptr);
    EXPECT_NE(std::string(g_RuntimeErrors.lastErrorText->text).find("Asking to change into non-existing object: 77"),
              std::string::npos);
    EXPECT_EQ(far->objectIndex, 0);
    Command_PositionChange(300, 0, 1, false);
    EXPECT_EQ(far->objectIndex, 1);
    // The change leaves the instance in the global pending list. Clearing it keeps a pointer to
    // this test's instance from reaching the next test.
    g_PendingObjectChanges.clear();
}

} // namespace
