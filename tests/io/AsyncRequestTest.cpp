// Asynchronous result records: the pending list, posting results from any
// thread and their delivery as asynchronous Other events in the step.
#include "Assembler.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/Async_Request.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using vlpack::EventFunctionName;

// Builds a one-room game with a listener object and records what its asynchronous events saw. The
// game is described here but not loaded, so a test can still add objects, placed instances and
// handlers before it calls harness.Load.
class AsyncRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pending room is global state, so it is reset here so that a room change left by an
        // earlier test can't carry over.
        Run_PendingRoom = ROOM_CHANGE_NONE;
        game.rooms = {vlpack::Room{}};
        game.rooms[0].name = "room0";
        game.objects = {MakeObject("obj_listener", {{7, 62}, {7, 63}, {7, 64}, {7, 70}})};
        // Handlers are attached for 62 and 70, though the object also declares 63 and 64; an event
        // on those two would leave no entry in delivered.
        for (int subtype : {62, 70})
            harness.On(EventFunctionName("obj_listener", 7, subtype),
                       [this, subtype](CInstance*, CInstance*, RValue*, int, RValue**) {
                           // Read inside the event, because the map is destroyed and async_load
                           // goes back to -1 once delivery is over.
                           int32_t map = g_BuiltinGlobals.asyncLoad;
                           delivered.push_back({subtype, map, DsMap_Get(map) != nullptr});
                       });
    }
    // The pending list is global and outlives the fixture, so records a test leaves behind (the
    // first test leaves two) are removed here. The loop ends because each removal unlinks the
    // current head.
    void TearDown() override
    {
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead())
            LoadSave_RemoveRequest(record);
    }
    // One event as the listener saw it: its subtype, the value of async_load, and whether that map
    // still existed at that moment. The last can't be checked after the step, when the map is gone
    // either way.
    struct Delivery {
        int subtype;
        int32_t map;
        bool mapLive;
        bool operator==(const Delivery& o) const { return subtype == o.subtype && map == o.map && mapLive == o.mapLive; }
    };
    vlpack::GameDescription game;
    GameHarness harness;
    std::vector<Delivery> delivered;
};

// The constructor links the record into the pending list itself, and its last argument picks the
// end: false for the head, true for the tail. Ids follow the order of construction, not the place
// in the list.
TEST_F(AsyncRequestTest, RecordsTakeIdsInOrderAndStartWithTheirDefaults)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    auto first = new HTTP_REQ_CONTEXT("http://example.invalid/a", 16, nullptr, nullptr, nullptr, false);
    auto second = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);  // pushed at the head
    auto third = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true);   // appended at the tail
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(third->id, first->id + 2);
    // The list now reads second, first, third: second went in ahead of first, and third behind it.
    EXPECT_EQ(Async_PendingHead(), second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->next, third);
    EXPECT_STREQ(first->url, "http://example.invalid/a");
    EXPECT_EQ(second->url, nullptr);
    EXPECT_EQ(first->bufferCapacity, 16);
    // The whole requested capacity of 16 bytes starts as 0xFF; the records made with capacity 0
    // have no buffer at all.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first->buffer[i], 0xFF);
    EXPECT_EQ(second->buffer, nullptr);
    EXPECT_EQ(first->state, ASYNC_STATE_CONSTRUCTED);
    EXPECT_EQ(first->active, 1);
    EXPECT_EQ(first->httpStatus, 200);
    EXPECT_EQ(first->contentLength, -1);
    EXPECT_EQ(first->bytesReceived, 0);
    // The id is copied out because the record can't be read after its removal below.
    int32_t headers = first->headerMap;
    ASSERT_NE(DsMap_Get(headers), nullptr);
    LoadSave_RemoveRequest(first);
    // Removing the middle record joins its neighbours.
    EXPECT_EQ(second->next, third);
    EXPECT_EQ(DsMap_Get(headers), nullptr); // the response-header map goes with the record
}

TEST_F(AsyncRequestTest, PostedResultsArriveInPostingOrderAndTheirMapsAreDestroyedAfterwards)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    // The events run on instances, so without a listener in the room nothing would be recorded.
    harness.CreateInstance(0);
    int32_t a = DsMap_Create(), b = DsMap_Create(), c = DsMap_Create();
    Async_PostMapEvent(a, 70);
    // Posting is allowed from any thread.
    std::thread producer([&] { Async_PostMapEvent(b, 62); });
    // Joining before the next post fixes the order as a, b, c; with the thread still running, b
    // and c could swap.
    producer.join();
    Async_PostMapEvent(c, 70);
    // A posted result is finished from the start, so the next Async_Process delivers it with no
    // further step.
    EXPECT_EQ(Async_PendingHead()->state, ASYNC_STATE_FINISHED);

    Async_Process();
    EXPECT_EQ(delivered, (std::vector<Delivery>{{70, a, true}, {62, b, true}, {70, c, true}}));
    for (int32_t map : {a, b, c})
        EXPECT_EQ(DsMap_Get(map), nullptr);
    EXPECT_EQ(Async_PendingHead(), nullptr);
    EXPECT_EQ(g_BuiltinGlobals.asyncLoad, -1);

    Async_Process(); // nothing is delivered twice
    EXPECT_EQ(delivered.size(), 3u);
}

// The new object gets index 1, after the listener's 0. Its handler captures buffer by reference,
// since the buffer is created after the handler is attached and the game loaded.
TEST_F(AsyncRequestTest, ABufferPostedWithItsMapLivesThroughItsEventAndIsDeletedAfterIt)
{
    game.objects.push_back(MakeObject("obj_loader", {{7, 72}}));
    int32_t buffer = -1;
    std::vector<std::pair<int32_t, bool>> seen; // async_load and whether the buffer lived
    harness.On(EventFunctionName("obj_loader", 7, 72), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        seen.push_back({g_BuiltinGlobals.asyncLoad, Buffer_Get(buffer) != nullptr});
    });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.CreateInstance(1);
    int32_t withBuffer = DsMap_Create(), plain = DsMap_Create();
    buffer = Buffer_Create(8, 1, 1);
    ASSERT_GE(buffer, 0);
    std::thread producer([&] { Async_PostMapBufferEvent(withBuffer, buffer, 72); });
    producer.join();
    // The buffer id -1 posts a map without a buffer. Its event serves as the probe that shows
    // whether the first result's buffer is already deleted when the next event runs.
    Async_PostMapBufferEvent(plain, -1, 72);

    Async_Process();
    // The buffer lives through its own event and is gone by the next one.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, bool>>{{withBuffer, true}, {plain, false}}));
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(DsMap_Get(withBuffer), nullptr);
    EXPECT_EQ(DsMap_Get(plain), nullptr);
    Buffer_FreeAll();
}

// Counted in a global because the cleanup callback is passed as a plain function, so its lambda
// can't capture.
int g_cleanups = 0;

TEST_F(AsyncRequestTest, SubtypesUpTo59RunNoEventButTheRecordIsCleanedUpAndDeleted)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.CreateInstance(0);
    // Static for the same reason: the result callback below can use it without a capture.
    static int32_t resultMap;
    resultMap = DsMap_Create();
    g_cleanups = 0;
    // The first callback hands back the result map through its pointer and returns the event
    // subtype; the second is the cleanup. Here the subtype is 59, the upper edge of the range that
    // runs no event.
    auto record = new HTTP_REQ_CONTEXT(
        nullptr, 0,
        [](HTTP_REQ_CONTEXT*, void*, int32_t* map) {
            *map = resultMap;
            return 59;
        },
        [](HTTP_REQ_CONTEXT*) { ++g_cleanups; }, nullptr, true);
    int32_t headers = record->headerMap;
    // Set by hand, as no transfer runs in this test to finish the record.
    record->state = ASYNC_STATE_FINISHED;

    Async_Process();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(Async_PendingHead(), nullptr);
    // The result map is destroyed even though no event received it, and so is the header map.
    EXPECT_EQ(DsMap_Get(resultMap), nullptr);
    EXPECT_EQ(DsMap_Get(headers), nullptr);
}

TEST_F(AsyncRequestTest, AnInactiveRecordStaysInTheListUntouched)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.CreateInstance(0);
    int32_t held = DsMap_Create(), passed = DsMap_Create();
    // The post returns its record, which lets the test switch it off before the step reaches it.
    HTTP_REQ_CONTEXT* inactive = Async_PostMapEvent(held, 70);
    inactive->active = 0;
    Async_PostMapEvent(passed, 62);

    Async_Process();
    // The inactive record is passed over without holding up the one posted after it.
    EXPECT_EQ(delivered, (std::vector<Delivery>{{62, passed, true}}));
    EXPECT_EQ(Async_PendingHead(), inactive);
    EXPECT_EQ(inactive->next, nullptr);
    EXPECT_EQ(inactive->state, ASYNC_STATE_FINISHED);
    EXPECT_NE(DsMap_Get(held), nullptr);

    // Finished state and map were kept, so switching the record back on is enough for the next
    // step to deliver it.
    inactive->active = 1;
    Async_Process();
    EXPECT_EQ(delivered.back(), (Delivery{70, held, true}));
    EXPECT_EQ(DsMap_Get(held), nullptr);
}

// The listener stands between two leavers in the room's instance list, so the event has to carry
// on past instances destroyed while it runs. Both leavers and the listener must still get it, with
// the map alive for each.
TEST_F(AsyncRequestTest, ARunningRoomDeliversPostedMapsAndAnInstanceMayDestroyItselfInTheEvent)
{
    game.objects.push_back(MakeObject("obj_leaver", {{7, 70}}));
    game.rooms[0].instances = {Placed(1, 100001), Placed(0, 100002), Placed(1, 100003)};
    std::vector<int> leavers;
    harness.On(EventFunctionName("obj_leaver", 7, 70), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        leavers.push_back(self->id);
        EXPECT_NE(DsMap_Get(g_BuiltinGlobals.asyncLoad), nullptr);
        Command_DestroyInstance(self);
    });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    harness.RunFrames(1);
    // A frame with nothing posted runs no asynchronous event.
    EXPECT_TRUE(delivered.empty());

    int32_t map = DsMap_Create();
    std::thread producer([&] { Async_PostMapEvent(map, 70); });
    producer.join();
    // Here the delivery comes from the frame itself, not from a direct call to Async_Process.
    harness.RunFrames(1);
    EXPECT_EQ(leavers, (std::vector<int>{100001, 100003}));
    EXPECT_EQ(delivered, (std::vector<Delivery>{{70, map, true}}));
    EXPECT_EQ(harness.FirstInstanceOf(1), nullptr);
    EXPECT_NE(harness.FirstInstanceOf(0), nullptr);
    EXPECT_EQ(DsMap_Get(map), nullptr);

    harness.RunFrames(2); // the room keeps running without the destroyed instances
    EXPECT_EQ(leavers.size(), 2u);
    harness.End();
}

// The built-in variable's id, as the runner numbers it once a game is read.
int BuiltinVariable(const char* name)
{
    // A throwaway game is loaded just to have the built-ins numbered. The caller needs the id
    // before its own game is loaded, because it is written into that game's bytecode.
    GameHarness names;
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    EXPECT_TRUE(names.LoadBytecode(game)) << names.Error();
    return Variable_FindBuiltin(name);
}

// A bytecode game's asynchronous events destroy the maps the engine handed
// them (async_load, and an HTTP record's response headers) and make maps of
// their own, which take the freed ids: the engine destroys the maps it made,
// and the game's maps live on with their contents.
TEST(AsyncRequestGame, MapsAnEventMakesInTheIdsOfTheEnginesMapsSurviveIt)
{
    const int asyncLoad = BuiltinVariable("async_load");
    ASSERT_GE(asyncLoad, 0);
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_listener", {{7, 62}, {7, 63}, {7, 64}, {7, 70}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    // The two globals that the assembled code addresses as 100000 and 100001; the events leave the
    // ids of their new maps or list there for the test to read.
    game.bytecode.globalCount = 2;
    game.bytecode.variables = {{"mine", -5, 0, {}}, {"also_mine", -5, 1, {}}};
    const std::string load = "push.v self " + std::to_string(asyncLoad) + "\n";
    // A new map holding "mine" = 42 into the global.
    auto makeMap = [](const std::string& global) {
        // Arguments are pushed last first: the value 42, then the key "mine", then the map, for
        // ds_map_add(map, "mine", 42). The popz.v drops the call's result.
        return "call.i ds_map_create 0\npop.v.v " + global + "\npush.d 42\nconv.d.v\npush.s \"mine\"\nconv.s.v\n"
               "push.v " + global + "\ncall.i ds_map_add 3\npopz.v\n";
    };
    // Destroys the map in async_load before making a new one, so that the new map can take the id
    // just freed.
    vlpack::Assemble(game, EventFunctionName("obj_listener", 7, 70),
                     load + "call.i ds_map_destroy 1\npopz.v\n" + makeMap("global 100000") + "exit.i");
    // The header map's id is stored in the result map, so it is looked up and destroyed first,
    // then the result map. With both ids free, two new maps are made.
    vlpack::Assemble(game, EventFunctionName("obj_listener", 7, 62),
                     "push.s \"response_headers\"\nconv.s.v\n" + load + "call.i ds_map_find_value 2\n"
                     "call.i ds_map_destroy 1\npopz.v\n" + load + "call.i ds_map_destroy 1\npopz.v\n" +
                         makeMap("global 100000") + makeMap("global 100001") + "exit.i");
    // A list the result holds marked, destroyed and made anew (holding 42);
    // another result's marked list left alone.
    vlpack::Assemble(game, EventFunctionName("obj_listener", 7, 63),
                     "push.s \"results\"\nconv.s.v\n" + load + "call.i ds_map_find_value 2\n"
                     "call.i ds_list_destroy 1\npopz.v\ncall.i ds_list_create 0\npop.v.v global 100000\n"
                     "push.d 42\nconv.d.v\npush.v global 100000\ncall.i ds_list_add 2\npopz.v\nexit.i");
    // Does nothing, which leaves the result's list for the engine to destroy; the counterpart to
    // 63.
    vlpack::Assemble(game, EventFunctionName("obj_listener", 7, 64), "exit.i");
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    harness.Start();
    auto globalId = [](int32_t id) {
        RValue v;
        RValue_SetUndefined(&v);
        Variable_GetGlobal(id, ARRAY_NO_INDEX, &v);
        // Gives -1 when the global holds no number, for instance when the event never set it.
        return RValue_Kind(&v) == KIND_NUMBER ? int32_t(v.val) : -1;
    };
    // The map of the id holds "mine" = 42.
    auto holdsMine = [](int32_t id) {
        // Held until the return, because the pair found points into the map and its value is read
        // after the key is freed.
        DsMutexGuard lock;
        CDS_Map* map = DsMap_Get(id);
        RValue key;
        RValue_SetUndefined(&key);
        RValue_SetString(&key, "mine");
        const DsMapPair* pair = map != nullptr ? map->Find(&key) : nullptr;
        RValue_Free(&key);
        return pair != nullptr && pair->value.val == 42;
    };

    const int32_t posted = DsMap_CreateFromEntries(1, "id", 1.0, nullptr);
    Async_PostMapEvent(posted, 70);
    harness.RunFrames(1);
    // If the ids differed, the check below would prove nothing: the danger is the engine
    // destroying by id a map that is now the game's.
    EXPECT_EQ(globalId(100000), posted) << "the event's map took the freed id";
    EXPECT_TRUE(holdsMine(posted));

    new HTTP_REQ_CONTEXT(nullptr, 0, [](HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
        *map = DsMap_CreateFromEntries(1, "response_headers", double(record->headerMap), nullptr);
        return 62;
    }, nullptr, nullptr, true);
    // The new record is the head because the frame before emptied the list.
    Async_PendingHead()->state = ASYNC_STATE_FINISHED;
    harness.RunFrames(1);
    EXPECT_EQ(Async_PendingHead(), nullptr);
    const int32_t first = globalId(100000), second = globalId(100001);
    EXPECT_NE(first, second);
    EXPECT_TRUE(holdsMine(first));
    EXPECT_TRUE(holdsMine(second));
    // These maps now belong to the game, so the test destroys them. The first is still there as
    // well: the 62 event overwrote the global that held its id, not the map.
    for (int32_t id : {posted, first, second}) DsMap_Destroy(id);

    for (int subtype : {63, 64}) {
        SCOPED_TRACE(subtype);
        const int32_t results = DsList_Create();
        const int32_t result = DsMap_CreateFromEntries(0);
        // Adds the list as a marked one, which ties its life to the map: destroying the result
        // destroys the list too, as the 64 round shows.
        DsMap_AddList(result, "results", results);
        Async_PostMapEvent(result, subtype);
        harness.RunFrames(1);
        EXPECT_EQ(DsMap_Get(result), nullptr);
        if (subtype == 63) {
            // The same id now names a different list, so the mark in the result must not take it
            // down along with the map.
            EXPECT_EQ(globalId(100000), results) << "the event's list took the freed id";
            CDS_List* list = g_DsLists.Get(results);
            ASSERT_NE(list, nullptr) << "the event's own list was destroyed with the result";
            ASSERT_EQ(list->Size(), 1);
            EXPECT_EQ(list->Get(0)->val, 42);
            DsList_Destroy(results);
        } else {
            EXPECT_EQ(g_DsLists.Get(results), nullptr) << "the result's list goes with it";
        }
    }
    harness.End();
}

} // namespace
