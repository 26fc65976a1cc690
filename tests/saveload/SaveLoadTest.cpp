// Saved games of a running fixture game: the state comes back whole (rooms,
// instances, ids, variables, counters), and a save that is cut short, of
// another game or damaged is refused and leaves the game as it was.
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_State.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

#include <cmath>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGameId = 4242;
enum { OBJ_HERO, OBJ_COIN, OBJ_KEEPER };

std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}

// The state as a saved game (a small first size keeps the many saves of the
// cut test cheap; the stream grows as needed).
std::vector<uint8_t> SaveNow()
{
    CGameStateStream stream(4096);
    Game_SaveState(&stream);
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Length());
}

class SaveLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDebug_ = dbg_csol;
        dbg_csol = &debug;
        Errors().clear();
        previousHandler_ = RuntimeError_SetHandler([](const char* message) { Errors().push_back(message); });
        game.header.gameId = kGameId;
        game.header.lastInstanceId = 100020;
        game.objects = {MakeObject("obj_hero", {{0, 0}, {3, 0}}), MakeObject("obj_coin", {{3, 0}}),
                        MakeObject("obj_keeper", {}, true)};
        game.rooms = {MakeRoom("r_garden", {Placed(OBJ_HERO, 100001, 10, 20), Placed(OBJ_COIN, 100002, 30, 40),
                                            Placed(OBJ_COIN, 100003, 50, 60), Placed(OBJ_KEEPER, 100004)},
                               true),
                      MakeRoom("r_orchard", {Placed(OBJ_COIN, 100005, 70, 80)})};
        game.rooms[1].speed = 30;
        harness.DeclareInstanceVariables({"hp", "name", "bag"});
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        global_ = OBObjectBase::Alloc(Variable_GlobalCount(), KIND_UNSET, false);
        Variable_SetGlobalObject(global_);
        harness.Start();
    }

    void TearDown() override
    {
        harness.End();
        Variable_SetGlobalObject(nullptr);
        OBObjectBase::Free(global_);
        RuntimeError_SetHandler(previousHandler_);
        dbg_csol = savedDebug_;
        Platform_SetSavePrePend("");
        while (Game_HasQueuedLoad())
            Game_ProcessQueuedLoad();
    }

    static int32_t Var(const char* name) { return Variable_Lookup(name); }

    static void SetString(CInstance* instance, const char* name, const char* text, int32_t index = VARIABLE_NO_INDEX)
    {
        RValue value{};
        RValue_SetString(&value, text);
        Variable_Set(instance, Var(name), index, &value);
        RValue_Free(&value);
    }

    static void SetNumber(CInstance* instance, const char* name, double number, int32_t index = VARIABLE_NO_INDEX)
    {
        RValue value{};
        RValue_SetReal(&value, number);
        Variable_Set(instance, Var(name), index, &value);
    }

    static std::string GetText(CInstance* instance, const char* name, int32_t index = VARIABLE_NO_INDEX)
    {
        RValue value{};
        if (!Variable_Get(instance, Var(name), index, &value))
            return "<none>";
        char* text = RValue_TextForm(&value);
        std::string result = text ? text : "<null>";
        MemoryManager::Free(text);
        RValue_Free(&value);
        return result;
    }

    static void SetGlobal(int slot, double number)
    {
        RValue value{};
        RValue_SetReal(&value, number);
        Variable_SetGlobal(VARIABLE_ID_USER + slot, VARIABLE_NO_INDEX, &value);
    }

    static double GetGlobal(int slot)
    {
        RValue value{};
        Variable_GetGlobal(VARIABLE_ID_USER + slot, VARIABLE_NO_INDEX, &value);
        double result = RValue_Kind(&value) == KIND_NUMBER ? value.val : -1;
        RValue_Free(&value);
        return result;
    }

    static CInstance* Find(const InstanceList& list, int32_t id)
    {
        for (CInstance* i = list.head; i; i = i->next)
            if (i->id == id)
                return i;
        return nullptr;
    }

    // The garden with a hero who has variables of every kind, a deactivated
    // coin, a tile and a view, then the walk into the orchard (the garden is
    // kept), with the run globals set along the way.
    void PlayIntoTheOrchard()
    {
        CInstance* hero = harness.FirstInstanceOf(OBJ_HERO);
        ASSERT_NE(hero, nullptr);
        SetNumber(hero, "hp", 7);
        SetString(hero, "name", "Tarvo");
        SetNumber(hero, "bag", 1, 0);
        SetString(hero, "bag", "two", 1);
        hero->SetPosition(110.5f, 220.25f);
        hero->SetSpeed(3);
        hero->SetAlarm(2, 9);
        Instance_FindById(100003)->SetDeactivated(true);
        Room_UpdateActiveLists();
        CRoom* garden = Room_Current();
        RoomTile tile;
        tile.x = 5;
        tile.depth = 100;
        garden->AddLiveTile(tile);
        garden->views[0]->x = 10.7f;
        garden->views[0]->visible = true;

        Command_RoomGoto(1);
        harness.RunFrames(1);
        ASSERT_EQ(Room_CurrentIndex(), 1);
        CInstance* made = Command_CreateInstance(OBJ_COIN, 90, 91);
        SetNumber(made, "hp", 3);
        g_BuiltinGlobals.score = 15;
        g_BuiltinGlobals.lives = 3;
        g_BuiltinGlobals.health = 42.5;
        g_BuiltinGlobals.captionScore = RefString_Drop(g_BuiltinGlobals.captionScore);
        g_BuiltinGlobals.captionScore = new RefString("Pts: ");
        SetGlobal(0, 99);
    }

    // Changes everything the save holds: another room, other instances,
    // variables, counters and run globals.
    void ChangeEverything()
    {
        Command_RoomGoto(0);
        harness.RunFrames(1);
        CInstance* hero = harness.FirstInstanceOf(OBJ_HERO);
        ASSERT_NE(hero, nullptr);
        SetNumber(hero, "hp", 1);
        Command_DestroyInstance(harness.FirstInstanceOf(OBJ_COIN));
        Command_CreateInstance(OBJ_COIN, 1, 2);
        Command_CreateInstance(OBJ_HERO, 3, 4);
        harness.RunFrames(2);
        g_BuiltinGlobals.score = 0;
        g_BuiltinGlobals.health = 1;
        SetGlobal(0, 5);
    }

    vlpack::GameDescription game;
    GameHarness harness;
    RecordingConsole debug;
    tagIConsole* savedDebug_ = nullptr;
    RuntimeErrorHandler previousHandler_ = nullptr;
    OBObjectBase* global_ = nullptr;
};

TEST_F(SaveLoadTest, ASavedGameComesBackWholeAfterTheGameChanged)
{
    PlayIntoTheOrchard();
    const int32_t counter = g_InstanceIdCounter;
    const std::vector<uint8_t> saved = SaveNow();
    ChangeEverything();
    ASSERT_NE(SaveNow(), saved);

    ASSERT_TRUE(Game_LoadBytes(saved.data(), saved.size()));
    EXPECT_TRUE(Game_HasQueuedLoad());
    ASSERT_TRUE(Game_ProcessQueuedLoad()) << debug.text;
    EXPECT_FALSE(Game_HasQueuedLoad());
    // Everything the stream holds is as it was: saving again gives the same bytes.
    EXPECT_EQ(SaveNow(), saved);

    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(Room_Current(), Room_State(1));
    CInstance* coin = Instance_FindById(100005);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->x, 70.0f);
    EXPECT_EQ(harness.FirstInstanceOf(OBJ_COIN), coin);
    CInstance* made = Instance_FindById(counter);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 90.0f);
    EXPECT_EQ(harness.GetReal(made, "hp"), 3.0);
    // The kept garden is back but not entered: its instances wait for the room.
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    ASSERT_NE(Room_State(0), nullptr);
    EXPECT_EQ(g_BuiltinGlobals.score, 15);
    EXPECT_EQ(g_BuiltinGlobals.lives, 3);
    EXPECT_EQ(g_BuiltinGlobals.health, 42.5);
    EXPECT_STREQ(g_BuiltinGlobals.captionScore->text, "Pts: ");
    EXPECT_EQ(GetGlobal(0), 99.0);

    // New instances continue from the saved counter.
    EXPECT_EQ(g_InstanceIdCounter, counter);
    EXPECT_EQ(Command_CreateInstance(OBJ_COIN, 0, 0)->id, counter + 1);

    // The loaded room runs, and the kept garden comes back with its hero.
    harness.RunFrames(1);
    Command_RoomGoto(0);
    harness.RunFrames(1);
    CInstance* hero = harness.FirstInstanceOf(OBJ_HERO);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->id, 100001);
    EXPECT_EQ(Instance_FindById(100001), hero);
    EXPECT_EQ(harness.GetReal(hero, "hp"), 7.0);
    EXPECT_EQ(GetText(hero, "name"), "Tarvo");
    EXPECT_EQ(GetText(hero, "bag"), "{ { 1,two },  }");
    EXPECT_EQ(hero->GetAlarm(2), 9);
    EXPECT_EQ(hero->speed, 3.0f);
    CRoom* garden = Room_Current();
    ASSERT_EQ(garden->lists.deactivated.count, 1);
    EXPECT_EQ(garden->lists.deactivated.head->id, 100003);
    EXPECT_EQ(Find(garden->lists.active, 100003), nullptr);
    ASSERT_EQ(garden->TileCount(), 1);
    EXPECT_EQ(garden->Tile(0).x, 5.0f);
    EXPECT_EQ(garden->Tile(0).id, 10000001);
    // The view rectangle is saved as whole numbers.
    EXPECT_EQ(garden->views[0]->x, 10.0f);
    EXPECT_TRUE(garden->views[0]->visible);
}

TEST_F(SaveLoadTest, ASaveCutAtAnyByteIsRefusedAndChangesNothing)
{
    PlayIntoTheOrchard();
    const std::vector<uint8_t> saved = SaveNow();
    ChangeEverything();
    const std::vector<uint8_t> before = SaveNow();
    for (size_t cut = 0; cut < saved.size(); ++cut) {
        debug.text.clear();
        ASSERT_TRUE(Game_LoadBytes(saved.data(), cut));
        ASSERT_FALSE(Game_ProcessQueuedLoad()) << cut;
        ASSERT_NE(debug.text.find("WARNING: Game load failed, "), std::string::npos) << cut;
        ASSERT_EQ(SaveNow(), before) << cut;
    }
    EXPECT_TRUE(Errors().empty());
    // The whole save still loads afterwards.
    ASSERT_TRUE(Game_LoadBytes(saved.data(), saved.size()));
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(SaveNow(), saved);
}

// Patches the s32 at a byte offset.
void PutS32(std::vector<uint8_t>* bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST_F(SaveLoadTest, SavesOfAnotherGameOrVersionOrDamagedOnesAreRefused)
{
    PlayIntoTheOrchard();
    const std::vector<uint8_t> saved = SaveNow();
    ChangeEverything();
    const std::vector<uint8_t> before = SaveNow();
    // The global variables section starts after the run globals: 14 words, a
    // f64 and three texts ("Pts: ", and the empty lives and "Health: " captions).
    const size_t globalsAt = 14 * 4 + 8 + 6 + 1 + 9;
    ASSERT_EQ(saved[globalsAt], Variable_GlobalCount());

    struct Case {
        const char* name;
        size_t at;
        int32_t value;
        const char* message;
        std::vector<std::string> errors;
    } cases[] = {
        {"version", 0, 850, "saved game version 850 is not 851", {}},
        {"game id", 4, 7, "the game was saved by another game (id 7, this game 4242)", {}},
        {"current room", 8, 5, "its current room 5 was not saved", {}},
        // A changed global count is the format change the game reports.
        {"global count", globalsAt, 99, "the saved game has 99 global variables, this game 3",
         {"Save game format has changed"}},
        {"negative count", globalsAt, -1, "damaged or cut short (global variables)", {}},
        // A pending room change must name a room of the game, or end or restart it.
        {"pending room", 12, 7, "its pending room change 7 names no room", {}},
        {"pending load", 12, -300, "its pending room change -300 names no room", {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = saved;
        PutS32(&bytes, c.at, c.value);
        debug.text.clear();
        Errors().clear();
        ASSERT_TRUE(Game_LoadBytes(bytes.data(), bytes.size()));
        EXPECT_FALSE(Game_ProcessQueuedLoad()) << c.name;
        EXPECT_NE(debug.text.find(c.message), std::string::npos) << c.name << ": " << debug.text;
        EXPECT_EQ(SaveNow(), before) << c.name;
        EXPECT_EQ(Errors(), c.errors) << c.name;
    }
}

TEST_F(SaveLoadTest, TwoInstancesWithOneIdOrALayerCountTheStreamCannotHoldAreDamage)
{
    PlayIntoTheOrchard();
    const std::vector<uint8_t> saved = SaveNow();
    const std::vector<uint8_t> before = saved;
    // Find the orchard's two active records by their ids (100005, then the
    // made coin) and give the second the first one's id.
    auto findId = [&](int32_t id, size_t from) {
        for (size_t at = from; at + 4 <= saved.size(); ++at) {
            int32_t v;
            std::memcpy(&v, &saved[at], 4);
            if (v == id && saved[at + 8] == OBJ_COIN)
                return at;
        }
        return saved.size();
    };
    const size_t first = findId(100005, 0);
    const size_t second = findId(g_InstanceIdCounter, first);
    ASSERT_LT(second, saved.size());
    std::vector<uint8_t> twice = saved;
    PutS32(&twice, second, 100005);
    ASSERT_TRUE(Game_LoadBytes(twice.data(), twice.size()));
    EXPECT_FALSE(Game_ProcessQueuedLoad());
    EXPECT_NE(debug.text.find("(room 1, an instance id appears twice)"), std::string::npos) << debug.text;
    EXPECT_EQ(SaveNow(), before);

    // The layer count sits right before the orchard's instance count.
    std::vector<uint8_t> layers = saved;
    const size_t layerCountAt = first - 8;
    ASSERT_EQ(layers[layerCountAt + 4], Room_Current()->lists.active.count);
    PutS32(&layers, layerCountAt, 1000000);
    debug.text.clear();
    ASSERT_TRUE(Game_LoadBytes(layers.data(), layers.size()));
    EXPECT_FALSE(Game_ProcessQueuedLoad());
    EXPECT_NE(debug.text.find("room 1, layers"), std::string::npos) << debug.text;
    EXPECT_EQ(SaveNow(), before);
}

// Values the game cannot hold: an instance position that is not finite or
// lies far outside any room, more room slots than the game has rooms.
TEST_F(SaveLoadTest, ValuesTheGameCannotHoldAreRefused)
{
    PlayIntoTheOrchard();
    const std::vector<uint8_t> saved = SaveNow();
    const std::vector<uint8_t> before = saved;
    size_t record = saved.size();
    for (size_t at = 0; at + 12 <= saved.size(); ++at) {
        int32_t id, object;
        std::memcpy(&id, &saved[at], 4);
        std::memcpy(&object, &saved[at + 8], 4);
        if (id == 100005 && object == OBJ_COIN) {
            record = at;
            break;
        }
    }
    ASSERT_LT(record, saved.size());
    auto floatBits = [](float value) {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    };
    // The record's x lies after 14 words of fixed fields.
    const size_t xAt = record + 56;
    float x;
    std::memcpy(&x, &saved[xAt], 4);
    ASSERT_EQ(x, 70.0f);
    struct Case {
        const char* name;
        size_t at;
        int32_t value;
        const char* message;
    } cases[] = {
        {"NaN x", xAt, floatBits(std::nanf("")), "an instance's position lies outside what the game can hold"},
        {"huge y", xAt + 4, floatBits(1e10f), "an instance's position lies outside what the game can hold"},
        {"infinite speed", xAt + 28, floatBits(-INFINITY), "an instance holds a number that is not finite"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = saved;
        PutS32(&bytes, c.at, c.value);
        debug.text.clear();
        ASSERT_TRUE(Game_LoadBytes(bytes.data(), bytes.size()));
        EXPECT_FALSE(Game_ProcessQueuedLoad()) << c.name;
        EXPECT_NE(debug.text.find(c.message), std::string::npos) << c.name << ": " << debug.text;
        EXPECT_EQ(SaveNow(), before) << c.name;
    }
    // The whole save still loads and the game runs on.
    ASSERT_TRUE(Game_LoadBytes(saved.data(), saved.size()));
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    harness.RunFrames(2);
}

// A game saved during a step holds activation changes not yet applied: each
// instance comes back in the list its flag names, and the room runs on.
TEST_F(SaveLoadTest, ActivationChangesPendingAtSaveTimeAreAppliedByTheLoad)
{
    CRoom* garden = Room_Current();
    Instance_FindById(100003)->SetDeactivated(true);
    Room_UpdateActiveLists();
    // Pending: 100002 deactivated and destroyed, 100003 reactivated.
    CInstance* coin = Instance_FindById(100002);
    coin->SetDeactivated(true);
    coin->markedForDeletion = 1;
    Instance_FindById(100003)->SetDeactivated(false);
    ASSERT_NE(Find(garden->lists.active, 100002), nullptr);
    const std::vector<uint8_t> saved = SaveNow();
    ASSERT_TRUE(Game_LoadBytes(saved.data(), saved.size()));
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    garden = Room_Current();
    EXPECT_EQ(Find(garden->lists.active, 100002), nullptr);
    ASSERT_NE(Find(garden->lists.deactivated, 100002), nullptr);
    EXPECT_NE(Find(garden->lists.active, 100003), nullptr);
    EXPECT_EQ(garden->lists.deactivated.count, 1);
    EXPECT_EQ(garden->lists.active.count, 3);
    // The kept room is left and entered again with its lists as loaded.
    Command_RoomGoto(1);
    harness.RunFrames(1);
    Command_RoomGoto(0);
    harness.RunFrames(1);
    garden = Room_Current();
    EXPECT_NE(Find(garden->lists.deactivated, 100002), nullptr);
    EXPECT_NE(Find(garden->lists.active, 100003), nullptr);
    EXPECT_EQ(Instance_FindById(100003), Find(garden->lists.active, 100003));
}

TEST_F(SaveLoadTest, QueuedBuffersReplaceEachOtherAndAFileLoadIsQueuedOnce)
{
    const std::string folder = TestPaths::MakeTempDir("saveload") + "/";
    Platform_SetSavePrePend(folder);
    const std::vector<uint8_t> inGarden = SaveNow();
    ASSERT_TRUE(Game_Save("slots/one.sav"));
    std::ifstream file(folder + "slots/one.sav", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), inGarden);

    PlayIntoTheOrchard();
    const std::vector<uint8_t> inOrchard = SaveNow();
    ASSERT_TRUE(Game_Save("two.sav"));

    // game_load_buffer twice: the second replaces the first.
    ASSERT_TRUE(Game_LoadBytes(inOrchard.data(), inOrchard.size()));
    ASSERT_TRUE(Game_LoadBytes(inGarden.data(), inGarden.size()));
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_FALSE(Game_ProcessQueuedLoad());

    // game_load twice: the second is ignored, and so is a buffer meanwhile.
    Game_Load("two.sav");
    Game_Load("slots/one.sav");
    EXPECT_FALSE(Game_LoadBytes(inGarden.data(), inGarden.size()));
    EXPECT_NE(debug.text.find("WARNING: Load game being ignored due to load game already queued\n"), std::string::npos);
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(SaveNow(), inOrchard);

    // Names that are missing or lead out of the save area.
    debug.text.clear();
    Game_Load(nullptr);
    Game_Load("missing.sav");
    Game_Load("../two.sav");
    EXPECT_FALSE(Game_Save("../escape.sav"));
    EXPECT_FALSE(Game_HasQueuedLoad());
    EXPECT_NE(debug.text.find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_NE(debug.text.find("WARNING: Game load failed, " + folder + "missing.sav not found\n"), std::string::npos);
    EXPECT_NE(debug.text.find("WARNING: Game load failed, ../two.sav not found\n"), std::string::npos);
}

TEST_F(SaveLoadTest, TheLoadRoomChangeLoadsTheFileInTheNextStep)
{
    Platform_SetSavePrePend(TestPaths::MakeTempDir("saveload") + "/");
    const std::vector<uint8_t> inGarden = SaveNow();
    ASSERT_TRUE(Game_Save("garden.sav"));
    PlayIntoTheOrchard();
    Game_RequestLoad("garden.sav");
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_LOAD_GAME);
    // The frame ends by reading the file; the next step loads it.
    harness.RunFrames(1);
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_NONE);
    EXPECT_TRUE(Game_HasQueuedLoad());
    EXPECT_EQ(Room_CurrentIndex(), 1);
    harness.RunFrames(1);
    EXPECT_FALSE(Game_HasQueuedLoad());
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_NE(harness.FirstInstanceOf(OBJ_HERO), nullptr);
    EXPECT_EQ(Instance_FindById(100005), nullptr);
}

// The instance record: its fixed fields in the record's order, then the
// variable count and the values.
TEST_F(SaveLoadTest, TheInstanceRecordHasItsFieldsInOrder)
{
    CInstance* hero = harness.FirstInstanceOf(OBJ_HERO);
    hero->SetPosition(12.5f, -3);
    hero->bbox[0] = 1;
    hero->bbox[1] = 2;
    hero->bbox[2] = 3;
    hero->bbox[3] = 4;
    hero->bboxDirty = 0;
    hero->imageBlend = 0xFF00FF;
    hero->SetAlarm(11, 77);
    hero->layerId = 12;
    SetNumber(hero, "hp", 2.5);
    CGameStateStream stream(64);
    hero->SaveState(&stream);
    const uint8_t* b = stream.Data();
    auto s32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, b + at, 4);
        return v;
    };
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, b + at, 4);
        return v;
    };
    EXPECT_EQ(s32(0), 100001);
    EXPECT_EQ(s32(4), 0);
    EXPECT_EQ(s32(8), OBJ_HERO);
    EXPECT_EQ(f32(20), 1.0f); // image speed
    EXPECT_EQ(static_cast<uint32_t>(s32(40)), 0xFF00FFu);
    EXPECT_EQ(f32(56), 12.5f);
    EXPECT_EQ(f32(60), -3.0f);
    // The box as left, right, top, bottom.
    EXPECT_EQ((std::vector<int32_t>{s32(108), s32(112), s32(116), s32(120)}), (std::vector<int32_t>{1, 3, 2, 4}));
    EXPECT_EQ(s32(136 + 11 * 4), 77);
    EXPECT_EQ(s32(252), 12);
    ASSERT_EQ(s32(256), 3);
    EXPECT_EQ(s32(260), KIND_NUMBER);
    double hp;
    std::memcpy(&hp, b + 264, 8);
    EXPECT_EQ(hp, 2.5);
    // Slots without a value are written unset.
    EXPECT_EQ(static_cast<uint32_t>(s32(272)), KIND_UNSET);
    EXPECT_EQ(stream.Length(), 280);

    // Read back into a fresh instance: the fields as saved.
    CInstance copy(0, 0, 0, -1, false);
    CGameStateStream in(b, static_cast<size_t>(stream.Length()));
    ASSERT_TRUE(copy.LoadState(&in, false));
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_EQ(copy.id, 100001);
    EXPECT_EQ(copy.x, 12.5f);
    EXPECT_EQ(copy.bbox[1], 2);
    EXPECT_EQ(copy.GetAlarm(11), 77);
    EXPECT_EQ(harness.GetReal(&copy, "hp"), 2.5);
    EXPECT_EQ(debug.text.find("variable mismatch"), std::string::npos);

    // A record saved with fewer variables than the game has: the warning, and
    // the values it has fill the first slots.
    std::vector<uint8_t> fewer(b, b + 272);
    PutS32(&fewer, 256, 1);
    CInstance short_(0, 0, 0, -1, false);
    CGameStateStream shortIn(fewer.data(), fewer.size());
    ASSERT_TRUE(short_.LoadState(&shortIn, false));
    EXPECT_EQ(harness.GetReal(&short_, "hp"), 2.5);
    EXPECT_NE(debug.text.find("WARNING! game_load variable mismatch - unpredictable results!\n"), std::string::npos);
    // Cut short anywhere, the record does not read.
    for (size_t cut = 0; cut < static_cast<size_t>(stream.Length()); ++cut) {
        CInstance target(0, 0, 0, -1, false);
        CGameStateStream part(b, cut);
        EXPECT_FALSE(target.LoadState(&part, false)) << cut;
    }
}

// game_save_buffer and game_load_buffer as a script calls them: the state
// goes into the script's buffer laid out as a saved file, and comes back from
// it in the next step.
TEST_F(SaveLoadTest, AGameSavedIntoABufferComesBackFromIt)
{
    PlayIntoTheOrchard();
    const int32_t counter = g_InstanceIdCounter;
    const std::vector<uint8_t> saved = SaveNow();
    // A buffer of alignment 4 that starts small: the save grows it and is
    // laid out byte for byte as the file.
    const int32_t buffer = int32_t(Builtin_CallNumbers("buffer_create", {16, 1, 4}).val);
    ASSERT_GE(buffer, 0);
    Builtin_CallNumbers("game_save_buffer", {double(buffer)});
    const IBuffer* b = Buffer_Get(buffer);
    ASSERT_EQ(b->Position(), int32_t(saved.size()));
    EXPECT_EQ(std::vector<uint8_t>(b->Data(), b->Data() + saved.size()), saved);

    ChangeEverything();
    Builtin_CallNumbers("game_load_buffer", {double(buffer)});
    EXPECT_TRUE(Game_HasQueuedLoad());
    // The queued state is the engine's own copy: the script's buffer may go.
    Builtin_CallNumbers("buffer_delete", {double(buffer)});
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    harness.RunFrames(1);
    EXPECT_FALSE(Game_HasQueuedLoad());
    EXPECT_EQ(debug.text.find("WARNING"), std::string::npos) << debug.text;

    EXPECT_EQ(Room_CurrentIndex(), 1);
    CInstance* made = Instance_FindById(counter);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 90.0f);
    EXPECT_EQ(harness.GetReal(made, "hp"), 3.0);
    ASSERT_NE(Instance_FindById(100005), nullptr);
    EXPECT_EQ(Instance_FindById(100005)->x, 70.0f);
    EXPECT_EQ(g_BuiltinGlobals.score, 15);
    EXPECT_EQ(g_BuiltinGlobals.health, 42.5);
    EXPECT_EQ(GetGlobal(0), 99.0);
    Command_RoomGoto(0);
    harness.RunFrames(1);
    CInstance* hero = harness.FirstInstanceOf(OBJ_HERO);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->id, 100001);
    EXPECT_EQ(GetText(hero, "name"), "Tarvo");
    EXPECT_EQ(GetText(hero, "bag"), "{ { 1,two },  }");
}

TEST_F(SaveLoadTest, DamagedOrMissingBuffersAreRefusedAndTheGameRunsOn)
{
    PlayIntoTheOrchard();
    const std::vector<uint8_t> saved = SaveNow();
    ChangeEverything();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* warning;
    };
    std::vector<uint8_t> otherVersion = saved;
    PutS32(&otherVersion, 0, 850);
    std::vector<uint8_t> otherGame = saved;
    PutS32(&otherGame, 4, int32_t(kGameId + 1));
    const Case cases[] = {
        {"cut short", std::vector<uint8_t>(saved.begin(), saved.begin() + saved.size() / 2),
         "WARNING: Game load failed, the saved game is damaged or cut short"},
        {"another version", otherVersion, "WARNING: Game load failed, saved game version 850 is not 851\n"},
        {"another game", otherGame, "WARNING: Game load failed, the game was saved by another game (id 4243"},
    };
    for (const Case& c : cases) {
        debug.text.clear();
        const int32_t buffer = int32_t(Builtin_CallNumbers("buffer_create", {double(c.bytes.size()), 0, 1}).val);
        std::memcpy(Buffer_Get(buffer)->Data(), c.bytes.data(), c.bytes.size());
        Builtin_CallNumbers("game_load_buffer", {double(buffer)});
        harness.RunFrames(1);
        EXPECT_FALSE(Game_HasQueuedLoad()) << c.what;
        EXPECT_NE(debug.text.find(c.warning), std::string::npos) << c.what << ": " << debug.text;
        Builtin_CallNumbers("buffer_delete", {double(buffer)});
    }
    EXPECT_EQ(Room_CurrentIndex(), 0);

    // A fixed buffer too small for the state is warned about, and what it
    // holds is refused.
    debug.text.clear();
    const int32_t small = int32_t(Builtin_CallNumbers("buffer_create", {64, 0, 1}).val);
    Builtin_CallNumbers("game_save_buffer", {double(small)});
    EXPECT_NE(debug.text.find("WARNING: Game save into buffer " + std::to_string(small) +
                              " is incomplete, the buffer cannot hold it\n"),
              std::string::npos)
        << debug.text;
    Builtin_CallNumbers("game_load_buffer", {double(small)});
    harness.RunFrames(1);
    EXPECT_NE(debug.text.find("WARNING: Game load failed, the saved game is damaged or cut short"), std::string::npos);
    Builtin_CallNumbers("buffer_delete", {double(small)});

    // No buffer under the index: nothing is saved or queued.
    debug.text.clear();
    Builtin_CallNumbers("game_save_buffer", {77});
    Builtin_CallNumbers("game_load_buffer", {77});
    EXPECT_FALSE(Game_HasQueuedLoad());
    EXPECT_EQ(debug.text, "WARNING: No buffer available for 77\nWARNING: No buffer available for 77\n");
    // The game ran on in its own room throughout.
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_NE(harness.FirstInstanceOf(OBJ_HERO), nullptr);
}

} // namespace
