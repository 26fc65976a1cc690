// Rooms in a running game: creation order and ids, persistent instances and
// rooms, room changes during creation, game end, restart and the room table.
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Object/Object_Base.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/FrameLoop.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using vlpack::EventFunctionName;




class RoomTest : public ::testing::Test {
protected:
    void Load() { ASSERT_TRUE(harness.Load(game)) << harness.Error(); }
    std::vector<std::string> Calls(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const std::string& call : harness.calls)
            if (call.find(part) != std::string::npos)
                found.push_back(call);
        return found;
    }
    vlpack::GameDescription game;
    GameHarness harness;
};

TEST_F(RoomTest, CreateEventsRunInRecordOrderWithTheStoredIds)
{
    game.objects = {MakeObject("obj_a", {{0, 0}}), MakeObject("obj_b", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(1, 100007), Placed(0, 100003), Placed(-1, 100004), Placed(0, 100009)})};
    game.header.lastInstanceId = 100020;
    Load();
    harness.Start();
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Object_obj_b_Create_0:100007",
                                                       "vls_Object_obj_a_Create_0:100003",
                                                       "vls_Object_obj_a_Create_0:100009"}));
    // A new instance takes the next id after the header's counter.
    CInstance* made = Command_CreateInstance(0, 5, 5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id, 100021);
    EXPECT_EQ(harness.calls.back(), "vls_Object_obj_a_Create_0:100021");
}

// A header whose counters lie below the ids the rooms place: new instances
// and tiles continue after the highest placed id, never repeating one.
TEST_F(RoomTest, CountersBelowThePlacedIdsAreRaisedAboveThem)
{
    game.objects = {MakeObject("obj_a", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)}), MakeRoom("room1", {Placed(0, 100002), Placed(0, 100005)})};
    game.rooms[1].tiles = {vlpack::RoomTile{}};
    game.rooms[1].tiles[0].id = 10000050;
    game.header.lastInstanceId = 100000;
    game.header.lastTileId = 10000000;
    Load();
    EXPECT_EQ(g_InstanceIdCounter, 100005);
    EXPECT_EQ(g_TileIdCounter, 10000050);
    harness.Start();
    CInstance* made = Command_CreateInstance(0, 5, 5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id, 100006);
}

TEST_F(RoomTest, PreCreateCreateAndCreationCodeComeInThisOrder)
{
    game.objects = {MakeObject("obj_a", {{14, 0}, {0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0, "room0_inst_1")})};
    game.rooms[0].instances[0].preCreateCode = "room0_inst_1_pre";
    Load();
    harness.recordIds = false;
    harness.Start();
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Object_obj_a_PreCreate_0", "room0_inst_1_pre",
                                                       "vls_Object_obj_a_Create_0", "room0_inst_1"}));
}

TEST_F(RoomTest, APersistentInstanceTravelsThroughThreeRoomsKeepingItsIdAndState)
{
    game.objects = {MakeObject("obj_hero", {{0, 0}, {3, 0}}, true), MakeObject("obj_local", {{0, 0}})};
    game.rooms = {MakeRoom("r0", {Placed(0, 100001, 10, 20), Placed(1, 100002)}), MakeRoom("r1", {Placed(1, 100003)}),
                  MakeRoom("r2", {Placed(1, 100004)})};
    harness.DeclareInstanceVariables({"coins"});
    harness.On(EventFunctionName("obj_hero", 0, 0),
               [&](CInstance* self, CInstance*, RValue*, int, RValue**) { harness.Set(self, "coins", 7); });
    Load();
    harness.Start();
    CInstance* hero = harness.FirstInstanceOf(0);
    ASSERT_NE(hero, nullptr);
    hero->SetPosition(55, 66);
    for (int room : {1, 2}) {
        Command_RoomGoto(room);
        harness.RunFrames(1);
        hero = harness.FirstInstanceOf(0);
        ASSERT_NE(hero, nullptr) << room;
        EXPECT_EQ(Room_CurrentIndex(), room);
        EXPECT_EQ(hero->id, 100001);
        EXPECT_EQ(hero->x, 55.0f);
        EXPECT_EQ(hero->y, 66.0f);
        EXPECT_EQ(harness.GetReal(hero, "coins"), 7.0);
        EXPECT_EQ(Instance_FindById(100001), hero);
        // It still gets its events in the new room.
        size_t steps = Calls("obj_hero_Step").size();
        harness.RunFrames(1);
        EXPECT_EQ(Calls("obj_hero_Step").size(), steps + 1) << room;
    }
    EXPECT_EQ(Calls("obj_hero_Create").size(), 1u);
    EXPECT_EQ(harness.FirstInstanceOf(1)->id, 100004);
    EXPECT_EQ(Instance_FindById(100002), nullptr); // the first room's local instance is gone
}

TEST_F(RoomTest, APersistentRoomIsEnteredAgainWithoutCreateEvents)
{
    game.objects = {MakeObject("obj_tree", {{0, 0}})};
    game.rooms = {MakeRoom("garden", {Placed(0, 100001)}, true), MakeRoom("house", {})};
    Load();
    harness.Start();
    harness.FirstInstanceOf(0)->SetPosition(99, 1);
    Command_RoomGoto(1);
    harness.RunFrames(1);
    EXPECT_EQ(harness.FirstInstanceOf(0), nullptr);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    Command_RoomGoto(0);
    harness.RunFrames(1);
    CInstance* tree = harness.FirstInstanceOf(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->x, 99.0f);
    EXPECT_EQ(Calls("Create").size(), 1u);

    // Restart forgets the kept room: it starts from its definition again.
    Command_GameRestart();
    harness.RunFrames(1);
    tree = harness.FirstInstanceOf(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->x, 0.0f);
    EXPECT_EQ(Calls("Create").size(), 2u);
}

TEST_F(RoomTest, ARoomChangeInACreateEventStopsLaterCreateEventsButNotCreationCode)
{
    game.objects = {MakeObject("obj_a", {{0, 0}, {7, 4}})};
    game.rooms = {MakeRoom("r0", {Placed(0, 100001, 0, 0, "code_1"), Placed(0, 100002, 0, 0, "code_2")}),
                  MakeRoom("r1", {})};
    bool first = true;
    harness.On(EventFunctionName("obj_a", 0, 0), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        if (first)
            Command_RoomGoto(1);
        first = false;
    });
    Load();
    harness.Start();
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Object_obj_a_Create_0:100001", "code_1:100001",
                                                       "code_2:100002"}));
    // Game_Start carried the change out right after the first room started.
    EXPECT_EQ(Room_CurrentIndex(), 1);
}

TEST_F(RoomTest, GameEndRunsRoomEndCleanUpForPersistentThenGameEnd)
{
    game.objects = {MakeObject("obj_p", {{7, 5}, {12, 0}, {7, 3}}, true), MakeObject("obj_q", {{7, 5}, {12, 0}, {7, 3}})};
    game.rooms = {MakeRoom("r0", {Placed(0, 100001), Placed(1, 100002)})};
    Load();
    harness.Start();
    harness.calls.clear();
    Command_GameEnd();
    harness.RunFrames(1);
    EXPECT_EQ(g_RunState.running, 0);
    harness.End();
    EXPECT_EQ(harness.calls,
              (std::vector<std::string>{"vls_Object_obj_p_Other_5:100001", "vls_Object_obj_q_Other_5:100002",
                                        "vls_Object_obj_p_CleanUp_0:100001", "vls_Object_obj_p_Other_3:100001",
                                        "vls_Object_obj_q_Other_3:100002"}));
}

TEST_F(RoomTest, HarnessReadsAVariableAfterSteps)
{
    game.objects = {MakeObject("obj_counter", {{3, 0}})};
    game.rooms = {MakeRoom("r0", {Placed(0, 100001)})};
    harness.DeclareInstanceVariables({"ticks"});
    harness.On(EventFunctionName("obj_counter", 3, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        harness.Set(self, "ticks", harness.GetReal(self, "ticks") + 1);
        self->SetPosition(self->x + 2, self->y);
    });
    Load();
    harness.Start();
    harness.Set(harness.FirstInstanceOf(0), "ticks", 0);
    harness.RunFrames(10);
    EXPECT_EQ(harness.GetReal(harness.FirstInstanceOf(0), "ticks"), 10.0);
    EXPECT_EQ(harness.GetReal(harness.FirstInstanceOf(0), "x"), 20.0);
    EXPECT_EQ(g_RunState.stepCounter, 10);
}

TEST_F(RoomTest, RoomTableQueriesAndRunTimeRooms)
{
    game.rooms = {MakeRoom("room0", {}), MakeRoom("room1", {})};
    Load();
    EXPECT_EQ(Room_Find("room0"), 0);
    EXPECT_EQ(Room_Find("Room0"), -1);
    EXPECT_EQ(Room_Previous(0), -1);
    EXPECT_EQ(Room_Next(1), -1);
    EXPECT_EQ(Room_Next(0), 1);
    EXPECT_EQ(Room_Add(), 2);
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
    EXPECT_EQ(Room_Previous(2), -1);
    EXPECT_EQ(Room_Duplicate(7), -1);
    int copy = Room_Duplicate(0);
    EXPECT_STREQ(Room_GetName(copy), "__newroom3");
    Room_Get(copy)->AddInstanceRecord(4, 5, 0);
    EXPECT_EQ(Room_Get(copy)->definition.instances.size(), 1u);
    EXPECT_EQ(Room_Get(0)->definition.instances.size(), 0u); // the source is unchanged
    EXPECT_STREQ(Room_GetName(9), "<undefined>");
}

// room_assign copies a room's definition: assigning a room to itself, a chain
// of assigns and assigning over the running room's source leave every room
// whole, and tiles added or cleared in one room never reach another.
TEST_F(RoomTest, AssignedRoomsKeepTheirOwnDefinitions)
{
    game.objects = {MakeObject("obj_a", {{0, 0}})};
    game.rooms = {MakeRoom("r0", {Placed(0, 100001, 5, 6)}), MakeRoom("r1", {}), MakeRoom("r2", {})};
    Load();
    EXPECT_TRUE(Room_Assign(0, 0));
    EXPECT_TRUE(Room_Assign(1, 0));
    EXPECT_TRUE(Room_Assign(2, 1));
    EXPECT_FALSE(Room_Assign(3, 0));
    for (int room : {0, 1, 2})
        ASSERT_EQ(Room_Get(room)->definition.instances.size(), 1u) << room;

    Room_Get(1)->AddTile(0, 0, 0, 16, 16, 1, 2, 100);
    EXPECT_EQ(Room_Get(1)->definition.tiles.size(), 1u);
    EXPECT_EQ(Room_Get(0)->definition.tiles.size(), 0u);
    EXPECT_EQ(Room_Get(2)->definition.tiles.size(), 0u);
    Room_Get(2)->AddTile(0, 0, 0, 16, 16, 1, 2, 100);
    Room_Get(2)->ClearTileRecords();
    EXPECT_EQ(Room_Get(1)->definition.tiles.size(), 1u);

    // The running room came from room 2; assigning over room 2 and over its
    // source leaves the running room and a restart of it whole.
    harness.Start();
    Command_RoomGoto(2);
    harness.RunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), 2);
    EXPECT_TRUE(Room_Assign(2, 1));
    EXPECT_TRUE(Room_Assign(1, 0));
    Command_RoomRestart();
    harness.RunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), 2);
    ASSERT_NE(harness.FirstInstanceOf(0), nullptr);
    EXPECT_EQ(harness.FirstInstanceOf(0)->x, 5.0f);
    EXPECT_EQ(Room_Get(2)->definition.tiles.size(), 1u);
}

// game_restart carries the persistent instance out of the ended game like any
// room end; nothing takes it, so it is deleted: the number of live objects
// stays the same over restarts.
TEST_F(RoomTest, RestartsDoNotLeakPersistentInstances)
{
    game.objects = {MakeObject("obj_keeper", {{0, 0}}, true), MakeObject("obj_local", {{0, 0}})};
    game.rooms = {MakeRoom("r0", {Placed(0, 100001), Placed(1, 100002)})};
    Load();
    harness.Start();
    harness.RunFrames(1);
    const int live = ObjectTable_Count();
    for (int restart = 0; restart < 3; ++restart) {
        Command_GameRestart();
        harness.RunFrames(1);
        EXPECT_EQ(ObjectTable_Count(), live) << restart;
    }
    EXPECT_EQ(Calls("obj_keeper_Create").size(), 4u);
}

TEST_F(RoomTest, RoomGotoNextFromTheLastRoomEndsTheGame)
{
    game.rooms = {MakeRoom("only", {})};
    Load();
    harness.Start();
    g_RuntimeErrors.endingByError = true; // reports are built, not shown
    Command_RoomGotoNext();
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_ABORT);
    EXPECT_FALSE(Command_RoomGoto(5));
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_ABORT);
    g_RuntimeErrors.endingByError = false;
    Run_PendingRoom = ROOM_CHANGE_NONE;
}

// A room change adds the debugger's game tag "Room switch from <room> to
// <room>" to the frame's tag list (which the debugger link's frame update
// sends), in new-format games whose header leaves the debugger on; the new
// room's Create event sees it.
TEST(RoomSwitchTag, ARoomChangeIsTaggedForTheDebugger)
{
    const struct {
        uint32_t majorVersion;
        bool debuggerDisabled;
        std::vector<std::string> tags;
    } cases[] = {{2, false, {"2 Room switch from garden to shed"}}, {2, true, {}}, {1, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "major version " << c.majorVersion << (c.debuggerDisabled ? ", off" : ""));
        vlpack::GameDescription game;
        game.header.majorVersion = c.majorVersion;
        game.header.debuggerDisabled = c.debuggerDisabled;
        game.objects = {MakeObject("obj_seer", {{0, 0}})};
        game.rooms = {MakeRoom("garden", {}), MakeRoom("shed", {Placed(0, 100001)})};
        GameHarness harness;
        std::vector<std::string> tags;
        harness.On(EventFunctionName("obj_seer", 0, 0), [&tags](CInstance*, CInstance*, RValue*, int, RValue**) {
            for (int i = 0; i < Debug_TagCount(); ++i)
                tags.push_back(std::to_string(Debug_GetTag(i).kind) + " " + Debug_GetTag(i).text);
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
        harness.RunFrames(1);
        ASSERT_TRUE(Command_RoomGoto(1));
        harness.RunFrames(1);
        EXPECT_EQ(Room_CurrentIndex(), 1);
        EXPECT_EQ(tags, c.tags);
        harness.End();
        Debug_FrameUpdateTags();
    }
}

TEST_F(RoomTest, RoomRestartStartsTheCurrentRoomAgainFromItsDefinition)
{
    game.objects = {MakeObject("obj_a", {{0, 0}})};
    game.rooms = {MakeRoom("r0", {}), MakeRoom("r1", {Placed(0, 100001)})};
    Load();
    harness.Start();
    Command_RoomGoto(1);
    harness.RunFrames(1);
    harness.FirstInstanceOf(0)->SetPosition(40, 50);
    Command_RoomRestart();
    EXPECT_EQ(Run_PendingRoom, 1);
    harness.RunFrames(1);
    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(harness.FirstInstanceOf(0)->x, 0.0f);
    EXPECT_EQ(Calls("Create").size(), 2u);
}

TEST(RoomTiles, FindAndDeleteAtAPoint)
{
    CRoom room;
    RoomTile tile;
    tile.width = tile.height = 10;
    tile.depth = 5;
    tile.x = 0;
    room.AddLiveTile(tile);
    tile.x = 4;
    room.AddLiveTile(tile);
    // Centres at x 5 and 9: the nearer centre wins, the earlier tile on a tie.
    EXPECT_EQ(room.FindTileAtPoint(5, 5, 5), 0);
    EXPECT_EQ(room.FindTileAtPoint(5, 8, 5), 1);
    EXPECT_EQ(room.FindTileAtPoint(5, 7, 5), 0); // equal distance: the earlier one
    EXPECT_EQ(room.FindTileAtPoint(4, 5, 5), -1);
    room.DeleteTilesAtPoint(5, 10, 5); // the right edge of the first tile is outside it
    EXPECT_EQ(room.TileCount(), 1);
    EXPECT_EQ(room.Tile(0).x, 0.0f);
}

// Sorting puts the deepest tile first and keeps equal depths in their order,
// again after a depth changes, and with a NaN depth among the tiles.
TEST(RoomTiles, SortingKeepsEqualDepthsInOrderAfterEveryChange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> depths;
        std::vector<float> xsAfter; // each tile's x is its place in the list
    } cases[] = {
        {{3, 3, 3}, {0, 1, 2}},
        {{1, 5, 3, 5}, {1, 3, 2, 0}},
        {{1, 2, nan, 3}, {}}, // whatever the order, sorting twice gives the same list
    };
    for (const Case& c : cases) {
        CRoom room;
        RoomTile tile;
        for (size_t i = 0; i < c.depths.size(); ++i) {
            tile.x = float(i);
            tile.depth = c.depths[i];
            room.AddLiveTile(tile);
        }
        room.SortTiles();
        std::vector<float> xs;
        for (int i = 0; i < room.TileCount(); ++i) xs.push_back(room.Tile(i).x);
        if (!c.xsAfter.empty()) {
            EXPECT_EQ(xs, c.xsAfter);
        }
        room.SortTiles();
        std::vector<float> again;
        for (int i = 0; i < room.TileCount(); ++i) again.push_back(room.Tile(i).x);
        EXPECT_EQ(again, xs);
    }
    // A tile moved to the front by a new depth; the others keep their order.
    CRoom room;
    RoomTile tile;
    for (int i = 0; i < 4; ++i) {
        tile.x = float(i);
        tile.depth = 10;
        room.AddLiveTile(tile);
    }
    room.SortTiles();
    room.Tile(2).depth = 20;
    room.SortTiles();
    std::vector<float> xs;
    for (int i = 0; i < room.TileCount(); ++i) xs.push_back(room.Tile(i).x);
    EXPECT_EQ(xs, (std::vector<float>{2, 0, 1, 3}));
}

} // namespace
