// The game-control built-ins in a running room: a small object tree
// (obj_base <- obj_mid <- obj_leaf, and obj_stone), called by name as
// compiled code calls them, from the test and from the objects' events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Files/Event/Event_Class.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Runner/FrameLoop.h"
#include "motion/MotionTestSupport.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

using namespace harness;
using vlpack::EventFunctionName;

namespace {

// These are positions in description.objects as the constructor fills it, so the order there must
// match.
constexpr int kBase = 0, kMid = 1, kLeaf = 2, kStone = 3;
constexpr double kNoone = -4;

// Fixture for a game with one populated room. The constructor only describes the game and sets
// default event handlers; a test may replace handlers with game.On and must then call Begin, which
// loads and starts the game. Built-ins cannot be called before Begin, because the harness that
// runs them is created there.
class GameControlTest : public ::testing::Test {
protected:
    GameControlTest()
    {
        // Each pair is an event kind and subtype: 1 is Destroy, 3 is Step, 12 is Clean Up, and 7
        // with 10 is user event 0, so 13 is user event 3. obj_mid has no user event of its own,
        // which lets obj_leaf's inherited event pass over it to obj_base.
        description.objects = {MakeObject("obj_base", {{7, 10}, {1, 0}, {12, 0}}),
                               MakeObject("obj_mid", {{3, 0}}, false, kBase),
                               MakeObject("obj_leaf", {{7, 10}, {3, 0}}, false, kMid),
                               MakeObject("obj_stone", {{1, 0}, {12, 0}, {3, 0}, {7, 13}})};
        // Two script names are used twice on purpose: "shared" is also a room and "obj_stone" is
        // also an object, so that the order of asset lookup can be seen.
        description.scripts = {{"takes"}, {"shared"}, {"obj_stone"}};
        // New instances get ids above this value, which keeps them apart from the placed ones at
        // 100010 to 100014.
        description.header.lastInstanceId = 100100;
        vlpack::Path route;
        route.name = "route";
        route.points = {{0, 0, 100}, {10, 0, 100}};
        description.paths = {route};
        // Oldest first: a mid, a leaf, a base, then two stones.
        description.rooms = {MakeRoom("room0", {Placed(kMid, 100010, 40, 0), Placed(kLeaf, 100011, 10, 0),
                                                Placed(kBase, 100012, 0, 30), Placed(kStone, 100013, 10, 0),
                                                Placed(kStone, 100014, -10, 0)}),
                             MakeRoom("shared", {})};
        // Every event gets an empty handler so that its run is recorded in game.calls. The leaf's
        // user event is set again afterwards, and the later handler is the one that runs.
        for (const auto& object : description.objects)
            for (const auto& event : object.events)
                game.On(EventFunctionName(object.name, event.kind, event.subtype), [](CInstance*, CInstance*, RValue*, int, RValue**) {});
        game.On(EventFunctionName("obj_leaf", 7, 10),
                [this](CInstance* self, CInstance* other, RValue*, int, RValue**) { Call("event_inherited", {}, self, other); });
    }

    // Grids are freed at the runner's shutdown, which the harness does not reach.
    ~GameControlTest() override { Grid_FreeAll(); }

    // The built-ins are registered after the game is loaded, and the calls recorded during the
    // start are dropped, so a test counts only what it causes itself.
    void Begin()
    {
        ASSERT_TRUE(game.Load(description)) << game.Error();
        builtins.reset(new BuiltinHarness({InitGameFunctions, [] { InitMiscFunctions(false); }, InitResourceFunctions}));
        game.Start();
        game.calls.clear();
    }

    BuiltinCall Call(const std::string& name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        return builtins->Call(name, std::move(args), self, other);
    }
    // For calls that must stay quiet: a report or a fatal error fails the test with its text.
    // Tests that expect a report use Call and look at its reports.
    double Number(const std::string& name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        BuiltinCall call = Call(name, std::move(args), self);
        EXPECT_TRUE(call.Quiet()) << name << ": " << (call.reports.empty() ? "" : call.reports[0])
                                  << (call.fatal.empty() ? "" : call.fatal[0]);
        return call.Real();
    }
    CInstance* ById(int32_t id) { return Instance_FindById(id); }
    // A recorded call reads as the event function's name, a colon and the instance id. For an
    // inherited event the name is that of the object that defines it, not that of the instance's
    // own object.
    int Count(const std::string& call) { return int(std::count(game.calls.begin(), game.calls.end(), call)); }
    // A one-row array of the numbers.
    static RValue Array(const std::vector<double>& numbers)
    {
        RValue array;
        array.flags = 0;
        array.kind = KIND_ARRAY;
        array.pRefArray = RefArray_Create(&array);
        for (size_t i = 0; i < numbers.size(); ++i) {
            RValue element = Num(numbers[i]);
            Array_SetValue(&array, &element, int32_t(i));
        }
        return array;
    }

    vlpack::GameDescription description;
    GameHarness game;
    std::unique_ptr<BuiltinHarness> builtins;
};

TEST_F(GameControlTest, InstanceFindWalksAnObjectsOwnAndDescendantInstancesOldestFirst)
{
    Begin();
    // A target is an object index, an instance id or a special value, where -3 means all. obj_base
    // covers the mid, the leaf and the base, so n = 0, 1 and 2 give 100010, 100011 and 100012 and
    // n = 3 is past the end. An instance id answers only for n = 0. The extreme values check that
    // the conversion to integers selects nothing by accident.
    struct Case {
        double target, n, expected;
    } cases[] = {
        {kBase, 0, 100010}, {kBase, 1, 100011}, {kBase, 2, 100012}, {kBase, 3, kNoone}, {kBase, -1, kNoone},
        {kMid, 1, 100011},  {kLeaf, 0, 100011}, {kStone, 1, 100014}, {-3, 4, 100014},  {-3, 5, kNoone},
        {100013, 0, 100013}, {100013, 1, kNoone}, {99, 0, kNoone},   {-4, 0, kNoone},   {2147483647.0, 0, kNoone},
        {-2147483648.0, 0, kNoone}, {kBase, 1e12, kNoone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number("instance_find", {Num(c.target), Num(c.n)}), c.expected) << c.target << " " << c.n;
    EXPECT_EQ(Number("instance_number", {Num(kBase)}), 3);
    EXPECT_EQ(Number("instance_find", {Num(-1), Num(0)}, ById(100013)), 100013) << "self is the caller";
    EXPECT_EQ(Number("instance_find", {Num(-1), Num(0)}), kNoone) << "no caller";
}

TEST_F(GameControlTest, NearestAndFurthestKeepTheFirstOfEqualDistances)
{
    Begin();
    // The stones stand at x = 10 and x = -10: equally far from the origin.
    EXPECT_EQ(Number("instance_nearest", {Num(0), Num(0), Num(kStone)}), 100013);
    // Both stones are 10 away, and a later instance replaces the first only if it is strictly
    // better, so the older stone wins in both directions.
    EXPECT_EQ(Number("instance_furthest", {Num(0), Num(0), Num(kStone)}), 100013);
    EXPECT_EQ(Number("instance_nearest", {Num(-9), Num(0), Num(kStone)}), 100014);
    EXPECT_EQ(Number("instance_nearest", {Num(10), Num(0), Num(-3)}), 100011) << "the leaf at (10, 0) is visited first";
    CInstance* stone = ById(100013);
    EXPECT_EQ(Number("instance_nearest", {Num(10), Num(0), Num(kStone)}, stone), 100013) << "the caller is not skipped";
    // Unlike instance_find, this takes only object indices and -3. The caller, the other instance,
    // an instance id and unknown numbers all find nothing.
    for (double target : {-1.0, -2.0, 100013.0, -4.0, 777.0})
        EXPECT_EQ(Number("instance_nearest", {Num(0), Num(0), Num(target)}, stone), kNoone) << target;
}

TEST_F(GameControlTest, DestroyRunsOnceAndTheInstanceIsGoneAtOnce)
{
    double existsInDestroy = -1;
    // The handlers are set before Begin and call the built-ins only later, when an event runs, by
    // which time the harness exists.
    game.On(EventFunctionName("obj_stone", 1, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        existsInDestroy = Number("instance_exists", {Num(self->id)});
    });
    game.On(EventFunctionName("obj_stone", 3, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        if (self->id != 100013)
            return;
        // Three destroys in one Step, by self twice and then by id. Only the first may run the
        // events; the second frame below would show a repeated run.
        Call("instance_destroy", {}, self);
        Call("instance_destroy", {}, self);
        Call("instance_destroy", {Num(self->id), Num(1)}, self);
    });
    Begin();
    game.RunFrames(2);
    EXPECT_EQ(Count(EventFunctionName("obj_stone", 1, 0) + ":100013"), 1);
    EXPECT_EQ(Count(EventFunctionName("obj_stone", 12, 0) + ":100013"), 1);
    EXPECT_EQ(existsInDestroy, 1) << "an instance exists during its own Destroy event";
    EXPECT_EQ(ById(100013), nullptr) << "removed after the stage";
    EXPECT_EQ(Number("instance_number", {Num(kStone)}), 1);
}

TEST_F(GameControlTest, DestroyWithoutEventsRunsOnlyCleanUp)
{
    Begin();
    // The second argument says whether the Destroy event runs. Clean Up runs in both cases, so it
    // is the place for work that must not be skipped.
    Call("instance_destroy", {Num(100014), Num(0)});
    EXPECT_EQ(Count(EventFunctionName("obj_stone", 1, 0) + ":100014"), 0);
    EXPECT_EQ(Count(EventFunctionName("obj_stone", 12, 0) + ":100014"), 1);
    EXPECT_EQ(Number("instance_exists", {Num(100014)}), 0);
    EXPECT_EQ(Number("instance_find", {Num(kStone), Num(1)}), kNoone);
    // Destroying by object: the family of obj_base, each once, through the iterator.
    Call("instance_destroy", {Num(kBase)});
    // Neither obj_mid nor obj_leaf has a Destroy event, so for all three instances the one of
    // obj_base runs and is recorded under its name.
    for (const char* id : {":100010", ":100011", ":100012"})
        EXPECT_EQ(Count(EventFunctionName("obj_base", 1, 0) + id), 1) << id;
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 1);
    game.RunFrames(1);
    // The remaining stone moves to position 0 once a frame has removed the destroyed instances.
    EXPECT_EQ(Number("instance_id_get", {Num(0)}), 100013);
    EXPECT_EQ(Number("instance_id_get", {Num(1)}), kNoone);
}

// The direct calls compiled code makes in place of the built-in table.
TEST_F(GameControlTest, DirectCallsCreateCountAndDestroy)
{
    Begin();
    const int32_t made = Instance_Create(3, 4, kStone);
    EXPECT_GT(made, 100100);
    EXPECT_EQ(Instance_Number(nullptr, nullptr, kStone), 3);
    EXPECT_EQ(Instance_Create(0, 0, 99), -1) << "no such object";
    CInstance* stone = ById(made);
    EXPECT_TRUE(Instance_Exists(nullptr, nullptr, made));
    // With a caller, -1 counts the caller itself; -2 with no other instance counts nothing.
    EXPECT_EQ(Instance_Number(stone, nullptr, -1), 1);
    EXPECT_EQ(Instance_Number(nullptr, nullptr, -2), 0);
    RValue target = Num(kStone), perform = Num(0);
    RValue* args[] = {&target, &perform};
    // The target is an object, so this destroys all three stones, the caller among them, without
    // their Destroy events.
    Instance_Destroy(stone, nullptr, 2, args);
    // No frame has run since, so the pointer can still be passed as self, but the instance already
    // counts as gone.
    EXPECT_FALSE(Instance_Exists(stone, nullptr, -1));
    EXPECT_EQ(Instance_Number(nullptr, nullptr, kStone), 0);
    EXPECT_EQ(Count(EventFunctionName("obj_stone", 1, 0) + ":" + std::to_string(made)), 0);
    EXPECT_EQ(Count(EventFunctionName("obj_stone", 12, 0) + ":" + std::to_string(made)), 1);
    // Without arguments the caller is destroyed and its Destroy event runs.
    Instance_Destroy(ById(100012), nullptr, 0, nullptr);
    EXPECT_EQ(Count(EventFunctionName("obj_base", 1, 0) + ":100012"), 1);
}

TEST_F(GameControlTest, DeactivatingByObjectHidesTheFamilyUntilActivated)
{
    Begin();
    // Deactivating obj_mid takes the leaf along, since its object descends from obj_mid.
    Call("instance_deactivate_object", {Num(kMid)});
    EXPECT_EQ(Number("instance_exists", {Num(kMid)}), 0);
    EXPECT_EQ(Number("instance_number", {Num(kBase)}), 1) << "only the base instance is left";
    EXPECT_EQ(Number("instance_find", {Num(kBase), Num(0)}), 100012);
    EXPECT_EQ(Number("instance_exists", {Num(100011)}), 0);
    game.RunFrames(2);
    EXPECT_EQ(Count(EventFunctionName("obj_mid", 3, 0) + ":100010"), 0) << "no events while deactivated";
    EXPECT_EQ(Count(EventFunctionName("obj_leaf", 3, 0) + ":100011"), 0);
    // Activation by obj_leaf reaches only the leaf; the mid instance belongs to the parent and
    // stays away.
    Call("instance_activate_object", {Num(kLeaf)});
    EXPECT_EQ(Number("instance_exists", {Num(100011)}), 1);
    EXPECT_EQ(Number("instance_exists", {Num(100010)}), 0);
    game.RunFrames(1);
    EXPECT_EQ(Count(EventFunctionName("obj_leaf", 3, 0) + ":100011"), 1);
    Call("instance_activate_all", {});
    // Activation by id is visible at once, but the count over all instances lags until a frame has
    // run.
    EXPECT_EQ(Number("instance_exists", {Num(100010)}), 1);
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 4) << "the room moves it back to its active list after the stage";
    game.RunFrames(1);
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 5);
    // Deactivate all but the caller.
    CInstance* stone = ById(100013);
    // The 1 keeps the caller active.
    Call("instance_deactivate_all", {Num(1)}, stone);
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 1);
    EXPECT_EQ(Number("instance_find", {Num(-3), Num(0)}), 100013);
    Call("instance_activate_object", {Num(100014)});
    Call("instance_activate_object", {Num(-3)});
    // No frame lies between this deactivation and the activations, and the count over all is
    // complete at once. The mid above had been away for several frames and needed one more to be
    // counted.
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 5);
}

TEST_F(GameControlTest, DeactivatingARegionTakesTouchingBoxesAndActivatingOneTakesPositions)
{
    TestSprites sprites;
    // The sprite has its origin at (0, 0) and a box from 0 to 15, so an instance at x = 40 covers
    // 40 to 55.
    sprites.Add(0, 0, 0, 15, 15, 0, 0);
    Begin();
    // Boxes: mid 40..55, leaf 10..25, stones 10..25 and -10..5; the base has no sprite.
    for (int32_t id : {100010, 100011, 100013, 100014})
        ById(id)->SetSpriteIndex(0);
    CInstance* stone = ById(100013);
    // The region 55..65 only touches the mid's right edge.
    Call("instance_deactivate_region", {Num(55), Num(-100), Num(10), Num(200), Num(1), Num(1)}, stone);
    // The region is given as left, top, width and height, here 55 to 65 across and -100 to 100
    // down, followed by the inside and notme flags. A shared edge at 55 is enough to count as
    // touching.
    EXPECT_EQ(Number("instance_exists", {Num(100010)}), 0);
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 4);
    // Outside 0..29 x 0..29: the stone at -10 (box -10..5 overlaps) stays; the
    // base without a sprite has the box of its position (0, 30).
    Call("instance_deactivate_region", {Num(0), Num(0), Num(29), Num(29), Num(0), Num(0)}, stone);
    // With the inside flag at 0 the instances outside the region are deactivated. The stone's box
    // reaches from -10 into the region, so it is not outside; the base at y = 30 lies just below
    // 29.
    EXPECT_EQ(Number("instance_exists", {Num(100014)}), 1);
    EXPECT_EQ(Number("instance_exists", {Num(100012)}), 0);
    EXPECT_EQ(Number("instance_exists", {Num(100013)}), 1) << "the caller's box lies inside";
    // Activating by region: the base by its position (0, 30), the mid by its box.
    Call("instance_activate_region", {Num(-1), Num(29), Num(2), Num(2), Num(1)});
    // The region spans -1 to 1 across and 29 to 31 down, which holds the base's point at (0, 30)
    // and is far from the mid.
    EXPECT_EQ(Number("instance_exists", {Num(100012)}), 1);
    EXPECT_EQ(Number("instance_exists", {Num(100010)}), 0);
    Call("instance_activate_region", {Num(0), Num(0), Num(1), Num(1), Num(0)});
    EXPECT_EQ(Number("instance_exists", {Num(100010)}), 1) << "box 40..55 lies outside 0..1";
    Call("instance_activate_all", {});
    // Special: the whole room is the region; keep obj_base's family, deactivate
    // the leaf by id anyway; a keep list that is not an array matches nothing.
    Call("instance_deactivate_region_special",
         {Num(-1000), Num(-1000), Num(3000), Num(3000), Num(1), Num(1), Array({kBase}), Array({100011})}, stone);
    EXPECT_EQ(Number("instance_exists", {Num(100010)}), 1);
    EXPECT_EQ(Number("instance_exists", {Num(100012)}), 1);
    // The leaf is kept by the first list as a descendant of obj_base, yet the second list names
    // it, and that list has the last word.
    EXPECT_EQ(Number("instance_exists", {Num(100011)}), 0);
    EXPECT_EQ(Number("instance_exists", {Num(100014)}), 0);
    EXPECT_EQ(Number("instance_exists", {Num(100013)}), 1) << "notme";
    // Both lists are plain numbers here and notme is 0, so not even the caller is left.
    Call("instance_deactivate_region_special",
         {Num(-1000), Num(-1000), Num(3000), Num(3000), Num(1), Num(0), Num(kBase), Num(-1)}, stone);
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 0);
}

TEST_F(GameControlTest, EventInheritedReachesTheGrandparentAndUserEventsAreOtherSubtypes)
{
    Begin();
    CInstance* leaf = ById(100011);
    Call("event_user", {Num(0)}, leaf);
    // The leaf's own handler runs first and calls event_inherited. obj_mid has no such event, so
    // the search goes on to obj_base, whose event runs on the same instance.
    const std::vector<std::string> expected = {EventFunctionName("obj_leaf", 7, 10) + ":100011",
                                               EventFunctionName("obj_base", 7, 10) + ":100011"};
    EXPECT_EQ(game.calls, expected);
    game.calls.clear();
    Call("event_user", {Num(3)}, ById(100013));
    EXPECT_EQ(game.calls, std::vector<std::string>{EventFunctionName("obj_stone", 7, 13) + ":100013"});
    game.calls.clear();
    // No parent: nothing. Huge and negative user numbers name no event.
    Call("event_user", {Num(0)}, ById(100013));
    // User event n is subtype 10 + n, which would overflow for this number, so it must end as an
    // event that does not exist.
    Call("event_user", {Num(2147483647.0)}, ById(100013));
    EXPECT_TRUE(game.calls.empty());
    BuiltinCall bad = Call("event_user", {Num(-20)}, ById(100013));
    // -20 becomes subtype -10. Unlike a number that is too large, a negative subtype is reported
    // as an error.
    EXPECT_EQ(bad.reports, std::vector<std::string>{"Invalid event argument"});
    Run_PendingRoom = ROOM_CHANGE_NONE;
    // The event is taken from obj_base but runs on the stone, so the record pairs obj_base's
    // function with the stone's id.
    Call("event_perform_object", {Num(kBase), Num(7), Num(10)}, ById(100013));
    EXPECT_EQ(game.calls, std::vector<std::string>{EventFunctionName("obj_base", 7, 10) + ":100013"});
}

// Lookups through the parents are remembered per object: each answer asked
// twice, across changes of the parent and a deleted ancestor, follows the change.
TEST_F(GameControlTest, EventLookupsFollowEveryChangeOfParent)
{
    Begin();
    CInstance* leaf = ById(100011);
    const std::string own = EventFunctionName("obj_leaf", 7, 10) + ":100011";
    const std::string inherited = EventFunctionName("obj_base", 7, 10) + ":100011";
    const std::string baseDestroy = EventFunctionName("obj_base", 1, 0) + ":100011";
    const std::string stoneDestroy = EventFunctionName("obj_stone", 1, 0) + ":100011";
    struct Case {
        int object, parent;                // object_set_parent(object, parent) first (-2: no change)
        // The rows build on each other, since each parent change stays in force for the next.
        // Under obj_stone the leaf's user event finds nothing to inherit, because the stone has
        // only user event 3, while Destroy comes from the stone. With obj_mid cut off from
        // obj_base, only the leaf's own event is left.
        std::vector<std::string> expected; // event_user(0), then event_perform(ev_destroy, 0), on the leaf
    } cases[] = {
        {-2, 0, {own, inherited, baseDestroy}},
        {kLeaf, kStone, {own, stoneDestroy}},
        {kLeaf, kMid, {own, inherited, baseDestroy}},
        {kMid, -1, {own}},
        {kMid, kBase, {own, inherited, baseDestroy}},
        {kLeaf, -1, {own}},
    };
    for (const Case& c : cases) {
        if (c.object != -2)
            Call("object_set_parent", {Num(c.object), Num(c.parent)});
        // The first round looks the events up after the change, the second gets the remembered
        // answers. Both must agree, or an old answer has outlived the change.
        for (int round = 0; round < 2; ++round) {
            game.calls.clear();
            Call("event_user", {Num(0)}, leaf, leaf);
            Call("event_perform", {Num(1), Num(0)}, leaf, leaf);
            EXPECT_EQ(game.calls, c.expected) << c.object << " under " << c.parent << ", round " << round;
        }
    }
    // The last row left the leaf without a parent, so the chain is joined again before its far end
    // is deleted.
    Call("object_set_parent", {Num(kLeaf), Num(kMid)});
    ASSERT_EQ(Number("object_delete", {Num(kBase)}), 1);
    game.calls.clear();
    Call("event_user", {Num(0)}, leaf, leaf);
    Call("event_perform", {Num(1), Num(0)}, leaf, leaf);
    EXPECT_EQ(game.calls, std::vector<std::string>{own}) << "the chain ends at the deleted grandparent";
}

TEST_F(GameControlTest, ScriptExecutePassesAtMostFifteenArguments)
{
    std::vector<double> received;
    game.On("vls_Script_takes", [&](CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
        received.clear();
        for (int i = 0; i < argc; ++i)
            received.push_back(args[i]->val);
        // The script returns its argument count, which lets the calls below check what arrived.
        RValue_SetReal(result, argc);
    });
    Begin();
    std::vector<RValue> args = {Num(0)};
    for (int i = 1; i <= 20; ++i)
        args.push_back(Num(i));
    // The first argument is the script index and is not passed on. Of the 20 that follow, the
    // script gets 1 to 15 and the rest are dropped without a report.
    EXPECT_EQ(Number("script_execute", std::move(args)), 15);
    ASSERT_EQ(received.size(), 15u);
    EXPECT_EQ(received.front(), 1);
    EXPECT_EQ(received.back(), 15);
    EXPECT_EQ(Number("script_execute", {Num(0), Num(7)}), 1);
    // An index past the end, a negative one and a call without an index end in the same report.
    for (std::vector<RValue> missing : {std::vector<RValue>{Num(99)}, std::vector<RValue>{Num(-1)}, std::vector<RValue>{}}) {
        BuiltinCall call = Call("script_execute", std::move(missing));
        EXPECT_EQ(call.reports, std::vector<std::string>{"Trying to execute non-existing script."});
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << "the result is left as it was";
    }
}

TEST_F(GameControlTest, AssetTypesAreTriedInTheirFixedOrder)
{
    Begin();
    struct Case {
        const char* name;
        double type, index;
    } cases[] = {{"obj_leaf", 0, 2},  {"obj_stone", 0, 3}, {"takes", 6, 0},    {"shared", 6, 1},
                 {"room0", 3, 0},     {"nothing", -1, -1}, {"", -1, -1},       {"OBJ_LEAF", -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Number("asset_get_type", {Str(c.name)}), c.type) << c.name;
        EXPECT_EQ(Number("asset_get_index", {Str(c.name)}), c.index) << c.name;
    }
}

TEST_F(GameControlTest, ObjectDefinitionsAreReadAndChanged)
{
    Begin();
    EXPECT_EQ(Call("object_get_name", {Num(kLeaf)}).Text(), "obj_leaf");
    EXPECT_EQ(Call("object_get_name", {Num(99)}).Text(), "<undefined>");
    EXPECT_EQ(Number("object_is_ancestor", {Num(kLeaf), Num(kBase)}), 1);
    // An object is not its own ancestor. The next line asks for -1, the parent value of an object
    // without one, and it counts as an ancestor at the end of the chain.
    EXPECT_EQ(Number("object_is_ancestor", {Num(kLeaf), Num(kLeaf)}), 0);
    EXPECT_EQ(Number("object_is_ancestor", {Num(kStone), Num(-1)}), 1);
    EXPECT_EQ(Number("object_get_solid", {Num(99)}), 0);
    EXPECT_EQ(Number("object_get_sprite", {Num(99)}), -1);
    // obj_leaf already descends from obj_base, so this change would close a loop that the walks
    // through parents could not leave. It is refused and the parent stays -1.
    BuiltinCall cycle = Call("object_set_parent", {Num(kBase), Num(kLeaf)});
    EXPECT_EQ(cycle.reports, std::vector<std::string>{"Creating a cycle in the parent relation."});
    EXPECT_EQ(Number("object_get_parent", {Num(kBase)}), -1);
    Call("object_set_parent", {Num(kStone), Num(kMid)});
    // obj_stone now descends from obj_base, but the two stones already in the room are not added:
    // the count stays at 3 and does not become 5.
    EXPECT_EQ(Number("instance_number", {Num(kBase)}), 3) << "lists of instances stay as they were";
    EXPECT_EQ(Number("object_is_ancestor", {Num(kStone), Num(kBase)}), 1);
    Call("object_set_solid", {Num(kStone), Num(1)});
    EXPECT_EQ(Number("object_get_solid", {Num(kStone)}), 1);
    // The new object takes the next index after the four loaded ones, and its name is made from
    // that index.
    EXPECT_EQ(Number("object_add", {}), 4);
    EXPECT_EQ(Call("object_get_name", {Num(4)}).Text(), "__newobject4");
}

// A deleted object's live instances stay in the room without a definition:
// they run no events, leave their object's and ancestors' lists, can be
// found through all, and can be destroyed; nothing points at the freed memory.
TEST_F(GameControlTest, DeletingAnObjectLeavesItsInstancesWithoutADefinition)
{
    Begin();
    EXPECT_EQ(Number("object_delete", {Num(kMid)}), 1);
    CInstance* mid = ById(100010);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->objectDef, nullptr);
    EXPECT_EQ(Number("object_exists", {Num(kMid)}), 0);
    EXPECT_EQ(Number("instance_number", {Num(kMid)}), 0);
    EXPECT_EQ(Number("instance_exists", {Num(100010)}), 1);
    // The instance has left the lists kept by object but not the room, so it still counts under
    // -3.
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 5);
    EXPECT_EQ(Number("object_is_ancestor", {Num(kLeaf), Num(kBase)}), 0) << "the chain ends at the deleted parent";
    game.RunFrames(2);
    EXPECT_EQ(Count(EventFunctionName("obj_mid", 3, 0) + ":100010"), 0);
    // The leaf has its own Step event and needs no parent for it, so it runs once in each of the
    // two frames.
    EXPECT_EQ(Count(EventFunctionName("obj_leaf", 3, 0) + ":100011"), 2) << "the child keeps its own events";
    BuiltinCall again = Call("object_delete", {Num(kMid)});
    EXPECT_EQ(again.reports, std::vector<std::string>{"Trying to delete non-existing object."});
    EXPECT_EQ(again.Real(), 0);
    // The object is still named by its old index, 1, but changing into it is refused because the
    // definition is gone.
    BuiltinCall change = Call("instance_change", {Num(kMid), Num(1)}, ById(100013));
    EXPECT_EQ(change.reports, std::vector<std::string>{"Asking to change into non-existing object: 1"});
    // Changing into an existing object gives the orphaned instance a definition again, and it
    // joins that object's list as the third stone.
    Call("instance_change", {Num(kStone), Num(1)}, mid);
    EXPECT_EQ(mid->objectIndex, kStone);
    EXPECT_EQ(Number("instance_number", {Num(kStone)}), 3);
    game.RunFrames(1);
    // This also destroys the leaf, whose parent no longer exists, so the search for its Destroy
    // event must stop at the gap.
    Call("instance_destroy", {Num(-3)});
    game.RunFrames(1);
    EXPECT_EQ(Number("instance_number", {Num(-3)}), 0);
}

TEST_F(GameControlTest, GameSpeedFollowsTheFrameClock)
{
    Begin();
    // Type 0 gives frames per second and type 1 microseconds per frame: 20000 microseconds make
    // 1000000 / 20000 = 50 frames per second. A speed of 0 means no fixed rate.
    struct Case {
        double speed, type, rate;
    } cases[] = {{30, 0, 30}, {0, 1, 0}, {60, 0, 60}, {60, 2, 60}, {20000, 1, 50}, {-5, 0, 50}};
    for (const Case& c : cases) {
        // Before the negative speed the rate is brought to 50 by way of 60, so the expected 50
        // shows that the refused call changed nothing.
        if (c.speed == -5) {
            Call("game_set_speed", {Num(60), Num(0)});
            Call("game_set_speed", {Num(20000), Num(1)});
        }
        BuiltinCall call = Call("game_set_speed", {Num(c.speed), Num(c.type)});
        EXPECT_EQ(g_FrameClock.FixedRate(), c.rate) << c.speed << " " << c.type;
        if (c.speed < 0) {
            EXPECT_EQ(call.reports, std::vector<std::string>{"game_set_speed() - game time can't run backwards"});
        }
    }
    // The one stored speed can be read in either unit: 50 frames per second or 20000 microseconds
    // per frame.
    EXPECT_EQ(Number("game_get_speed", {Num(0)}), 50);
    EXPECT_EQ(Number("game_get_speed", {Num(1)}), 20000);
    Call("game_set_speed", {Num(0), Num(0)});
    EXPECT_EQ(Number("game_get_speed", {Num(0)}), 0) << "no fixed rate";
}

TEST_F(GameControlTest, RoomRequestsSetThePendingChange)
{
    Begin();
    // The game has two rooms, 0 and 1, so the last has no next and the first no previous one; both
    // answer -1.
    EXPECT_EQ(Number("room_next", {Num(0)}), 1);
    EXPECT_EQ(Number("room_next", {Num(1)}), -1);
    EXPECT_EQ(Number("room_previous", {Num(0)}), -1);
    EXPECT_EQ(Number("room_previous", {Num(-5)}), -1);
    Call("game_end", {});
    Call("room_goto", {Num(1)});
    EXPECT_EQ(Run_PendingRoom, 1) << "the later request wins";
    BuiltinCall missing = Call("room_goto", {Num(7)});
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Unexisting room number: 7"});
    // The error itself puts a request in place of the earlier one, so the pending change is
    // cleared before the next check.
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_ABORT);
    Run_PendingRoom = ROOM_CHANGE_NONE;
    // The game is in room 0, the first one, so there is nothing to go back to.
    BuiltinCall previous = Call("room_goto_previous", {});
    EXPECT_EQ(previous.reports, std::vector<std::string>{"Moving to previous room before the first room."});
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_ABORT);
    Run_PendingRoom = ROOM_CHANGE_NONE;
    EXPECT_EQ(Number("transition_exists", {Str("any")}), -1);
}

TEST_F(GameControlTest, GridPathsKeepToFreeCellsAndCutNoForbiddenCorner)
{
    Begin();
    // Three by three cells of 10 by 10 starting at (0, 0). The first grid gets id 0. A forbidden
    // cell reads -1, a free one 0, and so does a place outside read -1.
    const double grid = Number("mp_grid_create", {Num(0), Num(0), Num(3), Num(3), Num(10), Num(10)});
    ASSERT_EQ(grid, 0);
    Call("mp_grid_add_cell", {Num(grid), Num(1), Num(0)});
    EXPECT_EQ(Number("mp_grid_get_cell", {Num(grid), Num(1), Num(0)}), -1);
    EXPECT_EQ(Number("mp_grid_get_cell", {Num(grid), Num(3), Num(0)}), -1) << "a column equal to hcells is outside";
    EXPECT_EQ(Number("mp_grid_get_cell", {Num(grid), Num(0), Num(0)}), 0);
    // From cell (0, 0) to (1, 1) with diagonals: the corner at (1, 0) is forbidden.
    EXPECT_EQ(Number("mp_grid_path", {Num(grid), Num(0), Num(5), Num(5), Num(15), Num(15), Num(1)}), 1);
    // Path 0 is the "route" from the description; a successful search replaces its two points.
    const CPath* path = Path_Get(0);
    ASSERT_EQ(path->GetCount(), 3);
    // A diagonal step would cut the forbidden corner, so the way goes down through cell (0, 1),
    // whose centre is (0 * 10 + 5, 1 * 10 + 5) = (5, 15).
    const float expected[3][2] = {{5, 5}, {5, 15}, {15, 15}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(path->GetPoint(i).x, expected[i][0]) << i;
        EXPECT_EQ(path->GetPoint(i).y, expected[i][1]) << i;
    }
    // A cell to itself: the start and the goal point.
    EXPECT_EQ(Number("mp_grid_path", {Num(grid), Num(0), Num(21), Num(22), Num(28), Num(29), Num(0)}), 1);
    // Both points lie in cell (2, 2), so no cell centres come between them.
    EXPECT_EQ(path->GetCount(), 2);
    // Into a forbidden cell, or outside: no path, the path untouched.
    EXPECT_EQ(Number("mp_grid_path", {Num(grid), Num(0), Num(5), Num(5), Num(15), Num(5), Num(1)}), 0);
    // x = 30 falls in column 3, just past the last one.
    EXPECT_EQ(Number("mp_grid_path", {Num(grid), Num(0), Num(5), Num(5), Num(30), Num(5), Num(1)}), 0);
    EXPECT_EQ(path->GetCount(), 2);
    // Walled off: the search fails and leaves no distances behind.
    Call("mp_grid_add_rectangle", {Num(grid), Num(29), Num(0), Num(0), Num(29)});
    // The rectangle's corners were given with the right one first and still cover the whole grid.
    EXPECT_EQ(Number("mp_grid_get_cell", {Num(grid), Num(2), Num(2)}), -1);
    Call("mp_grid_clear_rectangle", {Num(grid), Num(20), Num(20), Num(29), Num(29)});
    // After this only two opposite corner cells are free, with no free neighbour to step to, so no
    // path can join them.
    Call("mp_grid_clear_cell", {Num(grid), Num(0), Num(0)});
    Call("mp_grid_add_cell", {Num(grid), Num(1), Num(2)});
    Call("mp_grid_add_cell", {Num(grid), Num(2), Num(1)});
    EXPECT_EQ(Number("mp_grid_path", {Num(grid), Num(0), Num(5), Num(5), Num(25), Num(25), Num(1)}), 0);
    // A search marks the cells it reaches with distances above 0. Any left over would be taken for
    // visited cells in the next search.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_LE(Number("mp_grid_get_cell", {Num(grid), Num(i), Num(j)}), 0);
    // Copying into a ds grid of another size is refused.
    const int32_t ds = DsGrid_Create(2, 3);
    // The ds grid is 2 by 3 and the motion grid 3 by 3. An id that names no ds grid gets a
    // different report, checked next.
    BuiltinCall wrong = Call("mp_grid_to_ds_grid", {Num(grid), Num(ds)});
    EXPECT_EQ(wrong.reports, std::vector<std::string>{"Error, grid sizes do not match (mp_grid_to_ds_grid) "});
    EXPECT_EQ(Call("mp_grid_to_ds_grid", {Num(grid), Num(ds + 1)}).reports,
              std::vector<std::string>{"Invalid source or destination grid"});
    Call("mp_grid_destroy", {Num(grid)});
    EXPECT_EQ(Number("mp_grid_get_cell", {Num(grid), Num(0), Num(0)}), -1);
    // 100000 * 100000 is ten billion cells, more than a 32-bit product can hold, so the size has
    // to be refused before memory is asked for.
    EXPECT_EQ(Number("mp_grid_create", {Num(0), Num(0), Num(100000), Num(100000), Num(1), Num(1)}), -1) << "too many cells";
}

TEST_F(GameControlTest, PlanningStepsAndPaths)
{
    Begin();
    CInstance* stone = ById(100013); // at (10, 0)
    // The arguments are the goal's x and y, the step and the flag for what to check. The answer is
    // 1 only when the instance stands on the goal.
    EXPECT_EQ(Number("mp_linear_step", {Num(50), Num(0), Num(0), Num(0)}, stone), 0);
    EXPECT_EQ(stone->x, 10) << "a step of 0 does not move";
    EXPECT_EQ(Number("mp_linear_step", {Num(10), Num(0), Num(5), Num(0)}, stone), 1) << "on the goal";
    EXPECT_EQ(Number("mp_linear_step", {Num(20), Num(0), Num(4), Num(0)}, stone), 0);
    // From 10 towards 20 by 4 ends at 14, short of the goal. The paths below start from here.
    EXPECT_EQ(stone->x, 14);
    Call("mp_potential_settings", {Num(0), Num(0), Num(0), Num(0)});
    // The three angles and distances are raised from 0 to 1; a rotation step of 0 would never get
    // the search past its first direction.
    EXPECT_EQ(g_PotentialSettings.maxRotation, 1);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 1);
    EXPECT_EQ(g_PotentialSettings.ahead, 1);
    EXPECT_FALSE(g_PotentialSettings.onSpot);
    // The settings are shared by later calls, so the defaults are put back before potential paths
    // are planned.
    g_PotentialSettings = PotentialSettings();
    const CPath* path = Path_Get(0);
    EXPECT_EQ(Number("mp_potential_path", {Num(0), Num(30), Num(0), Num(4), Num(0.5), Num(0)}, stone), 0);
    EXPECT_EQ(path->GetCount(), 2) << "a factor below 1 leaves the path";
    EXPECT_EQ(Number("mp_linear_path", {Num(0), Num(30), Num(0), Num(4), Num(0)}, stone), 1);
    EXPECT_EQ(path->GetCount(), 5) << "14, 18, 22, 26, then the goal";
    EXPECT_EQ(stone->x, 14) << "the walk of a path leaves the instance where it was";
    EXPECT_EQ(Number("mp_potential_path", {Num(0), Num(30), Num(0), Num(4), Num(2), Num(0)}, stone), 1);
    // A factor of 2 leaves room for a path twice as long as the direct one, and the straight way
    // to 30 fits easily.
    EXPECT_EQ(path->GetPoint(path->GetCount() - 1).x, 30);
    BuiltinCall missing = Call("mp_linear_path", {Num(5), Num(30), Num(0), Num(4), Num(0)}, stone);
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Trying to assign to a non-existing path."});
    EXPECT_EQ(missing.Real(), 0);
}

// Every built-in of the groups, with each argument a hostile number: ids of
// deleted instances, objects that do not exist, negative and huge values.
// Each answers with its errors or does nothing; none crashes.
TEST_F(GameControlTest, HostileNumbersNeverCrashABuiltin)
{
    Begin();
    Call("instance_destroy", {Num(100014)});
    game.RunFrames(1);
    CInstance* self = ById(100013);
    // 100014 was destroyed just above, 99 names no object, and 2147483648 is one more than a
    // 32-bit signed integer holds. The last three are out of range for an integer or not a number
    // at all.
    const double hostile[] = {100014, 99, -7, 2147483648.0, -1e300, 1e300, std::nan("")};
    for (const std::string& name : builtins->Names()) {
        // These built-ins act on the whole game, by waiting, ending, restarting, changing rooms or
        // saving, and would disturb the calls that follow.
        if (name == "sleep" || name == "game_end" || name == "game_restart" || name == "game_load" || name == "game_save" ||
            name.rfind("room_goto", 0) == 0 || name == "room_restart")
            continue;
        for (double value : hostile) {
            std::vector<RValue> args;
            // Ten arguments are passed to each built-in, whatever number it takes, so each one it
            // reads is the hostile value.
            for (int i = 0; i < 10; ++i)
                args.push_back(Num(value));
            Call(name, std::move(args), self, self);
            // An error may leave an abort pending, and that must not reach the next call or the
            // frames run at the end.
            Run_PendingRoom = ROOM_CHANGE_NONE;
        }
    }
    // The speed built-ins were called as well and may have left any rate, so the fixed rate is
    // switched off before running frames.
    g_FrameClock.SetFPS(0);
    game.RunFrames(2);
    // The room still works: a new instance is made, found and counted.
    const double made = Number("instance_create", {Num(5), Num(5), Num(kStone)});
    EXPECT_GT(made, 100100);
    EXPECT_EQ(Number("instance_exists", {Num(made)}), 1);
    EXPECT_EQ(Number("instance_nearest", {Num(5), Num(5), Num(kStone)}), made);
}

} // namespace
