// The cloud result: a cloud request that the platform completes (nothing on
// this platform does, so the test plays the platform) reaches the game's cloud
// event (Other, subtype 67) in the frame loop's asynchronous stage, with the
// map its status asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Function/Ombra_Functions.h"
#include "Files/IO/Async_Request.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

// One entry of the event's map as text: a string, a number, or "?" when absent.
std::string Entry(CDS_Map* map, const char* key)
{
    RValue k;
    RValue_SetString(&k, key);
    DsMapPair* pair = map->Find(&k);
    RValue_Free(&k);
    if (pair == nullptr)
        return "?";
    if (RValue_Kind(&pair->value) == KIND_STRING)
        return std::string("\"") + RValue_GetStringText(&pair->value) + "\"";
    return std::to_string(int(pair->value.val));
}

// A completed cloud request as the platform would leave it: the data in the
// receive buffer, the status in the record's status field.
int32_t Complete(const std::string& data, int32_t status)
{
    auto* record = new HTTP_REQ_CONTEXT(nullptr, int32_t(data.size()), Cloud_Result, nullptr, nullptr, true);
    if (!data.empty())
        std::memcpy(record->buffer, data.data(), data.size());
    record->bytesReceived = int32_t(data.size());
    record->httpStatus = status;
    record->state = ASYNC_STATE_FINISHED;
    return record->id;
}

TEST(CloudResult, ACompletedCloudRequestReachesTheCloudEventWithItsMap)
{
    GameHarness harness;
    std::vector<std::string> events;
    harness.On(vlpack::EventFunctionName("obj_cloud", 7, kCloudEventSubtype),
               [&events](CInstance*, CInstance*, RValue*, int, RValue**) {
                   CDS_Map* map = DsMap_Get(g_BuiltinGlobals.asyncLoad);
                   ASSERT_NE(map, nullptr);
                   std::string line;
                   for (const char* key : {"id", "status", "description", "resultString", "errorString"})
                       line += std::string(key) + "=" + Entry(map, key) + " ";
                   events.push_back(line);
               });
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_cloud", {{7, kCloudEventSubtype}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    harness.RunFrames(1);
    ASSERT_TRUE(events.empty());

    // Status 0: a description, a zero byte, the text. A positive status: the
    // data is the result. A negative one: the data is the error.
    const int32_t a = Complete(std::string("my save\0level=3", 15), 0);
    const int32_t b = Complete("synchronised", 1);
    const int32_t c = Complete("no connection", -1);
    const int32_t d = Complete("", 0); // no data at all
    harness.RunFrames(1);
    const std::string id[] = {std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d)};
    EXPECT_EQ(events, (std::vector<std::string>{
                          "id=" + id[0] + " status=0 description=\"my save\" resultString=\"level=3\" errorString=0 ",
                          "id=" + id[1] + " status=1 description=0 resultString=\"synchronised\" errorString=0 ",
                          "id=" + id[2] + " status=-1 description=0 resultString=0 errorString=\"no connection\" ",
                          "id=" + id[3] + " status=0 description=\"\" resultString=\"\" errorString=0 ",
                      }));
    // Each is delivered once, and its map goes with it.
    events.clear();
    harness.RunFrames(1);
    EXPECT_TRUE(events.empty());
    harness.End();
}

} // namespace
