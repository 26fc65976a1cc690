// The HTTP built-ins against a server on the loopback address: results as
// asynchronous HTTP events in a running game, files into the save area,
// redirects, error statuses, stalls, oversized responses, buffers, headers,
// progress events and the queue of waiting requests.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/Http_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Http/HostHttp.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;
using harness::Num;
using harness::Str;
using vlpack::EventFunctionName;

namespace {

// What one HTTP event's map held, read while the event runs.
struct HttpEvent {
    // -2 means that the event gave no number. It is kept apart from -1, which is a real status and
    // stands for a failed request.
    double id = -1, status = -2, httpStatus = -2, contentLength = -2, sizeDownloaded = -2;
    std::string url, result, servedBy;
    double resultNumber = -1;
};

// Anything but a string, and a string without text, becomes empty, so a buffer request's numeric
// result leaves the text field blank.
std::string TextOf(const RValue& value)
{
    const char* text = RValue_Kind(&value) == KIND_STRING ? RValue_GetStringText(&value) : nullptr;
    return text != nullptr ? text : "";
}
double NumberOf(const RValue& value) { return RValue_Kind(&value) == KIND_NUMBER ? value.val : -2; }

// Runs a small game whose one object listens for the HTTP event. Its handler files what it sees by
// request id, and the tests start requests and run frames until the final event is there.
class HttpBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostHttp_SetBackend(Host::HttpBackend::Curl);
        root = fs::weakly_canonical(TestPaths::MakeTempDir("httpbuiltins")).string();
        fs::create_directories(root + "/save");
        Platform_SetSavePrePend(root + "/save/");
        vlpack::GameDescription game;
        // The event needs an instance to run on, so the room places one of the listener object.
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        game.objects = {MakeObject("obj_listener", {{7, 62}})};
        harness.On(EventFunctionName("obj_listener", 7, 62), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
            // The map is looked up through the global while the handler runs, and its values are
            // copied into plain fields that the test can read later.
            const int32_t map = g_BuiltinGlobals.asyncLoad;
            HttpEvent e;
            const auto take = [map](const char* key) {
                RValue v = Builtin_MapValue(map, key);
                return v;
            };
            e.id = NumberOf(take("id"));
            e.status = NumberOf(take("status"));
            e.httpStatus = NumberOf(take("http_status"));
            e.contentLength = NumberOf(take("contentLength"));
            e.sizeDownloaded = NumberOf(take("sizeDownloaded"));
            e.url = TextOf(take("url"));
            const RValue result = take("result");
            e.result = TextOf(result);
            // The result is kept both ways because its kind varies: text for a reply or a file
            // path, a number of bytes when a buffer was filled.
            e.resultNumber = NumberOf(result);
            const RValue headers = take("response_headers");
            if (RValue_Kind(&headers) == KIND_NUMBER)
                e.servedBy = TextOf(Builtin_MapValue(int32_t(headers.val), "X-Served-By"));
            (e.status == 1 ? progress : finals)[int(e.id)] = e;
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
    }
    void TearDown() override
    {
        harness.End();
        Http_Shutdown();
        // Takes the head until the list is empty, which ends only because each removal unlinks the
        // record. It comes after the shutdown of the requests.
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead())
            LoadSave_RemoveRequest(record);
        // The stall test shortens this limit, so it is put back for the tests after it.
        Http_SetStallSeconds(HTTP_STALL_SECONDS);
        HostHttp_SetBackend(Host::HttpBackend::Null);
        Platform_SetSavePrePend("");
        Buffer_FreeAll();
    }
    // Gives the new request's id, or -1 when the request was refused.
    double Start(const char* name, std::vector<RValue> args)
    {
        RValue result = Builtin_Call(name, std::move(args), nullptr);
        return NumberOf(result);
    }
    // Runs frames until the request's final event arrived.
    HttpEvent Await(double id, double seconds = 20)
    {
        // After a timeout the test goes on, and the lookup below then makes an entry with the
        // default values, so the checks that follow fail on -2 or empty text.
        EXPECT_TRUE(harness.RunFramesUntil([&] { return finals.count(int(id)) != 0; }, seconds)) << "request " << id;
        return finals[int(id)];
    }

    // Members are destroyed in reverse order, so the server outlives the game harness.
    LoopbackHttpServer server;
    GameHarness harness;
    std::string root;
    std::map<int, HttpEvent> finals, progress;
};

TEST_F(HttpBuiltinsTest, GetPostRedirectAndErrorStatuses)
{
    // All five are started before the first is awaited. Their events may arrive in any order,
    // since each is kept under its own id.
    const double get = Start("http_get", {Str(server.Url("/text").c_str())});
    const double post = Start("http_post_string", {Str(server.Url("/echo").c_str()), Str("a=1&b=2")});
    const double moved = Start("http_get", {Str(server.Url("/redirect").c_str())});
    const double missing = Start("http_get", {Str(server.Url("/missing").c_str())});
    const double empty = Start("http_get", {Str(server.Url("/empty").c_str())});
    EXPECT_EQ(post, get + 1);

    const HttpEvent g = Await(get);
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.httpStatus, 200);
    EXPECT_EQ(g.result, "hello from the server");
    EXPECT_EQ(g.url, server.Url("/text"));
    EXPECT_EQ(g.servedBy, "loopback");
    // The echo gives the method, the X-Test header, the content type and the body, divided by "|".
    // The header is empty here because none was sent.
    EXPECT_EQ(Await(post).result, "POST||application/x-www-form-urlencoded|a=1&b=2");
    const HttpEvent r = Await(moved);
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_EQ(r.result, "hello from the server");
    const HttpEvent m = Await(missing);
    EXPECT_EQ(m.httpStatus, 404);
    EXPECT_EQ(m.result, "not here");
    // The status tells whether the transfer worked, not what the server said, so a 404 with a body
    // still has status 0.
    EXPECT_EQ(m.status, 0);
    const HttpEvent e = Await(empty);
    EXPECT_EQ(e.httpStatus, 200);
    EXPECT_EQ(e.status, -1); // no byte arrived

    // Only http and https, spelt exactly so, start anything.
    for (const char* url : {"ftp://127.0.0.1/x", "HTTP://127.0.0.1/x", "file:///etc/passwd", ""})
        EXPECT_EQ(Start("http_get", {Str(url)}), -1) << url;
}

TEST_F(HttpBuiltinsTest, FilesAreDownloadedIntoTheSaveArea)
{
    const double id = Start("http_get_file", {Str(server.Url("/text").c_str()), Str("downloads/page.txt")});
    const HttpEvent e = Await(id);
    EXPECT_EQ(e.status, 0);
    // For a file request the result is the path written, not the body, and the missing folder
    // "downloads" is made.
    EXPECT_EQ(e.result, root + "/save/downloads/page.txt");
    EXPECT_EQ(ReadTextFile(root + "/save/downloads/page.txt"), "hello from the server");
    // A name outside the save area never leads the file there.
    const double outside = Start("http_get_file", {Str(server.Url("/text").c_str()), Str((root + "/x.txt").c_str())});
    const std::string placed = Await(outside).result;
    // Two outcomes are accepted: no file at all, or one placed somewhere under the save area.
    // Searching backwards from position 0 only tests whether the text starts with the prefix.
    EXPECT_TRUE(placed.empty() || placed.rfind(root + "/save/", 0) == 0) << placed;
    EXPECT_FALSE(fs::exists(root + "/x.txt"));
    // A failed transfer writes no file.
    const double failed = Start("http_get_file", {Str("http://127.0.0.1:1/none"), Str("failed.txt")});
    EXPECT_EQ(Await(failed).status, -1);
    EXPECT_FALSE(fs::exists(root + "/save/failed.txt"));
}

TEST_F(HttpBuiltinsTest, StallsTimeOut)
{
    Http_SetStallSeconds(1);
    const double stalled = Start("http_get", {Str(server.Url("/stall").c_str())});
    const HttpEvent s = Await(stalled);
    // The headers came before the stall, so the HTTP status is known although the request failed.
    EXPECT_EQ(s.httpStatus, 200);
    EXPECT_EQ(s.status, -1); // nothing arrived before the stall
    EXPECT_EQ(s.result, "");
}

TEST_F(HttpBuiltinsTest, OversizedResponsesAreRefusedAtTheLimit)
{
    const double huge = Start("http_get_file", {Str(server.Url("/huge").c_str()), Str("huge.bin")});
    // The wait is longer than the usual 20 seconds because a large body has to arrive before the
    // limit is reached.
    const HttpEvent h = Await(huge, 60);
    EXPECT_EQ(h.status, -1);
    EXPECT_FALSE(fs::exists(root + "/save/huge.bin"));
}

TEST_F(HttpBuiltinsTest, RequestsSendHeadersAndBodiesAndFillBuffers)
{
    const int32_t headers = DsMap_Create();
    DsMap_AddString(headers, "X-Test", "mine");
    // A line break inside a value would begin a second header line if it were sent unchanged.
    DsMap_AddString(headers, "X-Evil", "a\r\nX-Injected: 1");
    const double put = Start("http_request", {Str(server.Url("/echo").c_str()), Str("PUT"), Num(headers), Str("body text")});
    EXPECT_EQ(Await(put).result, "PUT|mine||body text");

    // A buffer at position 0 receives the reply at its position.
    const int32_t into = Buffer_Create(4, 1, 1);
    const double fill = Start("http_request", {Str(server.Url("/text").c_str()), Str("GET"), Num(headers), Num(into)});
    const HttpEvent f = Await(fill);
    // "hello from the server" has 21 bytes. The buffer was created with 4, so it had to grow to
    // take them.
    EXPECT_EQ(f.resultNumber, 21);
    EXPECT_EQ(f.sizeDownloaded, 21);
    ASSERT_NE(Buffer_Get(into), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(into)->Data()), 21), "hello from the server");

    // A buffer whose position is not 0 is the body, as long as "Content-Length" says.
    const int32_t body = Buffer_Create(16, 0, 1);
    // Writing 16 bytes moves the position to 16, which makes this buffer a body to send instead of
    // a place for the reply. With the length 6 only "012345" goes out.
    Buffer_Get(body)->WriteData("0123456789abcdef", 16, 1);
    DsMap_AddString(headers, "Content-Length", "6");
    const double sent = Start("http_request", {Str(server.Url("/echo").c_str()), Str("POST"), Num(headers), Num(body)});
    EXPECT_EQ(Await(sent).result, "POST|mine||012345");
    DsMap_Destroy(headers);
}

TEST_F(HttpBuiltinsTest, ProgressEventsComeWhileTheBodyArrives)
{
    const double id = Start("http_get", {Str(server.Url("/slow").c_str())});
    const HttpEvent e = Await(id);
    EXPECT_EQ(e.result.size(), 3000u);
    // Checked before the lookups below, which would otherwise add an entry of default values.
    ASSERT_EQ(progress.count(int(id)), 1u);
    EXPECT_EQ(progress[int(id)].contentLength, 3000);
    EXPECT_LE(progress[int(id)].sizeDownloaded, 3000);
    EXPECT_EQ(progress[int(id)].url, server.Url("/slow"));
}

TEST_F(HttpBuiltinsTest, ANinthRequestWaitsForAWorkerOldestFirst)
{
    std::vector<double> ids;
    // The server holds these replies back, so the eight requests occupy all the workers and the
    // next two have to queue.
    for (int i = 0; i < 8; ++i)
        ids.push_back(Start("http_get", {Str(server.Url("/hold").c_str())}));
    const double ninth = Start("http_post_string", {Str(server.Url("/echo").c_str()), Str("ninth")});
    const double tenth = Start("http_get", {Str(server.Url("/text").c_str())});
    EXPECT_EQ(Http_RunningWorkers(), 8);
    {
        // The list is walked under the lock because workers change it too. The block ends before
        // the frames run, so the lock is not held over them.
        DsMutexGuard lock;
        std::map<int, int> states;
        for (HTTP_REQ_CONTEXT* r = Async_PendingHead(); r != nullptr; r = r->next)
            states[r->id] = r->state;
        EXPECT_EQ(states[int(ninth)], HTTP_STATE_QUEUED_POST);
        EXPECT_EQ(states[int(tenth)], HTTP_STATE_QUEUED_GET);
    }
    harness.RunFrames(3);
    EXPECT_TRUE(finals.empty());
    // One worker comes free: the older waiting request takes it.
    server.ReleaseOne();
    ASSERT_TRUE(harness.RunFramesUntil([&] { return !finals.empty(); }));
    {
        DsMutexGuard lock;
        // The older request may be running or already gone from the list, so it is checked only if
        // found, and then only for having left the queue.
        for (HTTP_REQ_CONTEXT* r = Async_PendingHead(); r != nullptr; r = r->next)
            if (r->id == int32_t(tenth))
                EXPECT_EQ(r->state, HTTP_STATE_QUEUED_GET);
            else if (r->id == int32_t(ninth))
                EXPECT_FALSE(r->state == HTTP_STATE_QUEUED_POST);
    }
    EXPECT_EQ(Await(ninth).result, "POST||application/x-www-form-urlencoded|ninth");
    // Lets the remaining held replies go, without which the waits below would run into their time
    // limit.
    server.Release();
    for (double id : ids)
        EXPECT_EQ(Await(id).result, "held");
    EXPECT_EQ(Await(tenth).result, "hello from the server");
}

} // namespace
