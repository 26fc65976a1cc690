// Asynchronous buffer saves and loads in a running game: requests answered at
// the asynchronous stage by a Save/Load event whose map carries the request
// id, groups sharing a folder, and the refusals.
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/GameFile.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using harness::Num;
using harness::Str;

namespace {

// What one Save/Load event reported, copied out while the event ran.
struct Answer {
    double id, status, error;
};

// Reads a number from a ds_map through the same built-in a game would use, and frees the value
// once the number is taken.
double MapNumber(int32_t map, const char* key)
{
    RValue v = Builtin_Call("ds_map_find_value", {Num(map), Str(key)}, nullptr);
    const double d = OBGR(&v, 0);
    RValue_Free(&v);
    return d;
}

// Calls a built-in and gives its result as a number. Built-ins that return undefined count as 0,
// so calls made only for their effect can go through here as well.
double Call(const char* name, std::vector<RValue> args)
{
    RValue v = Builtin_Call(name, std::move(args), nullptr);
    const double d = RValue_Kind(&v) == KIND_UNDEFINED ? 0 : OBGR(&v, 0);
    RValue_Free(&v);
    return d;
}

// Runs a small game whose one placed instance listens for the Save/Load event and adds an Answer
// each time. With a single listener, the length of answers is the number of events delivered.
class BufferAsyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The closing slash is needed because file names are appended to this path directly.
        save = TestPaths::MakeTempDir("buffers-async") + "/";
        Platform_SetSavePrePend(save);
        // The pending room change is global; clearing it keeps one left by an earlier test from
        // affecting this game.
        Run_PendingRoom = ROOM_CHANGE_NONE;
        vlpack::GameDescription game;
        // The event pair 7, 72 has to match the one in the function name below, or the handler
        // would not belong to this object's event.
        game.objects = {MakeObject("obj_listener", {{7, 72}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        harness.On(vlpack::EventFunctionName("obj_listener", 7, 72), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
            const int32_t map = g_BuiltinGlobals.asyncLoad;
            answers.push_back({MapNumber(map, "id"), MapNumber(map, "status"), MapNumber(map, "error")});
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
    }
    void TearDown() override
    {
        // Drops requests that no frame has answered. The loop ends only because each removal takes
        // the head off the list. This comes before the buffers are freed, since a pending load
        // still holds its target.
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead())
            LoadSave_RemoveRequest(record);
        BufferAsync_Reset();
        Buffer_FreeAll();
        Platform_SetSavePrePend("");
    }
    // A fixed buffer holding the bytes.
    double Filled(const std::string& bytes)
    {
        // Type 0 is a fixed buffer, aligned to 1 byte. The bytes must not be empty, as
        // buffer_create refuses a size of 0.
        const double b = Call("buffer_create", {Num(double(bytes.size())), Num(0), Num(1)});
        // Each byte is poked at its own offset as type 1, a single byte. The cast to unsigned char
        // keeps values above 127 from turning negative.
        for (size_t i = 0; i < bytes.size(); ++i)
            Call("buffer_poke", {Num(b), Num(double(i)), Num(1), Num(static_cast<unsigned char>(bytes[i]))});
        return b;
    }
    std::string save;
    GameHarness harness;
    std::vector<Answer> answers;
};

TEST_F(BufferAsyncTest, ASaveOutsideAGroupGoesToDefaultWithTheBytesOfItsCall)
{
    const double b = Filled("abcd");
    // Offset 1 and size 2 select "bc" out of "abcd". With no group open, the call itself returns
    // the request id, and the file goes into the folder "default".
    const double id = Call("buffer_save_async", {Num(b), Str("one.bin"), Num(1), Num(2)});
    EXPECT_GE(id, 0);
    // Later changes are not saved; nothing is written before the asynchronous stage.
    Call("buffer_poke", {Num(b), Num(1), Num(1), Num('X')});
    EXPECT_FALSE(fs::exists(save + "default/one.bin"));
    harness.RunFrames(1);
    // Had the bytes been read only when the file was written, the poke above would have made this
    // "Xc".
    EXPECT_EQ(ReadTextFile(save + "default/one.bin"), "bc");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, id);
    EXPECT_EQ(answers[0].status, 1);
    EXPECT_EQ(answers[0].error, 0);
    // A range running past the end keeps to the buffer.
    Call("buffer_save_async", {Num(b), Str("tail.bin"), Num(2), Num(100)});
    harness.RunFrames(1);
    // Offset 2 with size 100 leaves two of the four bytes.
    EXPECT_EQ(ReadTextFile(save + "default/tail.bin"), "cd");
}

TEST_F(BufferAsyncTest, AGroupAnswersOnceForAllItsFilesInItsFolder)
{
    const double b = Filled("xyz");
    Call("buffer_async_group_begin", {Str("slot1")});
    // Inside a group a save returns -1, because the group has one id for all its files and
    // buffer_async_group_end returns it.
    EXPECT_EQ(Call("buffer_save_async", {Num(b), Str("a.bin"), Num(0), Num(3)}), -1);
    EXPECT_EQ(Call("buffer_save_async", {Num(b), Str("b.bin"), Num(0), Num(1)}), -1);
    const double id = Call("buffer_async_group_end", {});
    EXPECT_GE(id, 0);
    harness.RunFrames(1);
    EXPECT_EQ(ReadTextFile(save + "slot1/a.bin"), "xyz");
    EXPECT_EQ(ReadTextFile(save + "slot1/b.bin"), "x");
    // Two files were written, yet a single event came, carrying the group's id.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, id);
    EXPECT_EQ(answers[0].status, 1);

    // Loading the group back: a fixed buffer of 1 byte grows to the file.
    const double target = Filled("-");
    Call("buffer_async_group_begin", {Str("slot1")});
    // Size -1 asks for the whole file, here 3 bytes into a buffer of 1.
    Call("buffer_load_async", {Num(target), Str("a.bin"), Num(0), Num(-1)});
    const double loadId = Call("buffer_async_group_end", {});
    harness.RunFrames(1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].id, loadId);
    EXPECT_EQ(answers[1].status, 1);
    EXPECT_EQ(Call("buffer_get_size", {Num(target)}), 3);
    EXPECT_EQ(Call("buffer_peek", {Num(target), Num(2), Num(1)}), 'z');
    // The load held its target until the answer. If that hold were still there, the deletion would
    // be refused and the buffer would still exist.
    Call("buffer_delete", {Num(target)});
    EXPECT_EQ(Call("buffer_exists", {Num(target)}), 0);
}

TEST_F(BufferAsyncTest, ALoadTriesTheGroupFolderThenTheBareNameAndAMissingFileFails)
{
    // Written straight into the save area, not into "default", so the load below can find it only
    // by its bare name.
    ASSERT_TRUE(LoadSave_WriteSaveFile("bare.bin", "hello", 5));
    const double target = Filled("....");
    // The five bytes of "hello" go to offset 2 of a 4-byte buffer, so it has to grow to 2 + 5 = 7.
    const double found = Call("buffer_load_async", {Num(target), Str("bare.bin"), Num(2), Num(-1)});
    // A missing file does not fail at the call: an id comes back as usual, and the failure arrives
    // as status 0 in the event. Both requests share one target.
    const double missing = Call("buffer_load_async", {Num(target), Str("nowhere.bin"), Num(0), Num(-1)});
    harness.RunFrames(1);
    ASSERT_EQ(answers.size(), 2u);
    // Delivered newest first from the head of the pending list.
    EXPECT_EQ(answers[0].id, missing);
    EXPECT_EQ(answers[0].status, 0);
    EXPECT_EQ(answers[1].id, found);
    EXPECT_EQ(answers[1].status, 1);
    EXPECT_EQ(Call("buffer_get_size", {Num(target)}), 7);
    EXPECT_EQ(Call("buffer_peek", {Num(target), Num(2), Num(1)}), 'h');
}

TEST(BufferAsyncBuiltinsTest, TemprlocTakesOnlyAFolderOfTheSaveArea)
{
    // Links in the temporary path are resolved first, so the stored path can be compared as text
    // further down.
    const std::string root = fs::weakly_canonical(TestPaths::MakeTempDir("temprloc")).string();
    const std::string save = root + "/save", outside = root + "/outside";
    fs::create_directories(save);
    fs::create_directories(outside);
    // A link inside the save area that leads out of it. Its text begins with the save path, so
    // only resolving it shows where it points.
    fs::create_directory_symlink(outside, save + "/out");
    Platform_SetSavePrePend(save + "/");
    g_SaveDialogPaths.nodes.clear();
    BuiltinHarness h{InitBufferFunctions};
    // The file system root, a neighbouring folder, the link, and a path climbing out through "..".
    // The last two would pass a plain comparison of the leading text.
    for (const std::string& folder : {std::string("/"), outside, save + "/out", save + "/../outside"}) {
        BuiltinCall refused = h.Call("buffer_async_group_option", {Str("temprloc"), Str(folder.c_str())});
        EXPECT_EQ(refused.Real(), 0);
        EXPECT_NE(refused.console.find("temprloc refused: " + folder + " is not a folder of the save area\n"),
                  std::string::npos)
            << refused.console;
    }
    EXPECT_TRUE(g_SaveDialogPaths.nodes.empty());
    // Later saves keep to the save area.
    const double b = h.Call("buffer_create", {Num(4), Num(0), Num(1)}).Real();
    // A refused folder must leave no trace: an absolute path into it is still not written.
    h.Call("buffer_save", {Num(b), Str((outside + "/x.bin").c_str())});
    EXPECT_FALSE(fs::exists(outside + "/x.bin"));
    // A folder of the save area is taken, as a folder: a name that merely
    // begins with its text is not below it.
    EXPECT_TRUE(h.Call("buffer_async_group_option", {Str("temprloc"), Str((save + "/slots").c_str())}).console.empty());
    ASSERT_EQ(g_SaveDialogPaths.nodes.size(), 1u);
    EXPECT_EQ(g_SaveDialogPaths.nodes[0].path, save + "/slots/");
    EXPECT_TRUE(g_SaveDialogPaths.nodes[0].prefix);
    // The stored path ends in a slash, so ".../slots/" is no prefix of ".../slotsx/a.bin".
    EXPECT_FALSE(DialogPathList_Contains(&g_SaveDialogPaths, save + "/slotsx/a.bin"));
    EXPECT_TRUE(DialogPathList_Contains(&g_SaveDialogPaths, save + "/slots/a.bin"));
    // These are globals that outlive the test: group state, buffer table, path list and save path
    // all go back to empty.
    BufferAsync_Reset();
    Buffer_FreeAll();
    g_SaveDialogPaths.nodes.clear();
    Platform_SetSavePrePend("");
}

TEST(BufferAsyncBuiltinsTest, RefusalsAndOptions)
{
    // The harness collects fatal errors, reports and console text for each call, so a test can go
    // on after an error and look at it.
    BuiltinHarness h{InitBufferFunctions};
    const double b = h.Call("buffer_create", {Num(4), Num(0), Num(1)}).Real();
    EXPECT_EQ(h.Call("buffer_async_group_begin", {Str("my saves")}).fatal,
              std::vector<std::string>{"Group name should not contain whitespace or slash characters."});
    EXPECT_EQ(h.Call("buffer_async_group_begin", {Str("a/b")}).fatal,
              std::vector<std::string>{"Group name should not contain whitespace or slash characters."});
    // The two refused names opened no group, so there is nothing to end here.
    EXPECT_EQ(h.Call("buffer_async_group_end", {}).fatal, std::vector<std::string>{"no matching buffer_group_begin"});
    EXPECT_TRUE(h.Call("buffer_async_group_begin", {Str("g")}).fatal.empty());
    // Refusing a second group leaves "g" open, and the next calls belong to it.
    EXPECT_EQ(h.Call("buffer_async_group_begin", {Str("h")}).fatal,
              std::vector<std::string>{"only one buffer group at a time"});
    // This first request makes the group one of saves, so the load that follows is refused. The
    // save stays, and ending the group still gives a valid id.
    h.Call("buffer_save_async", {Num(b), Str("s.bin"), Num(0), Num(4)});
    EXPECT_EQ(h.Call("buffer_load_async", {Num(b), Str("l.bin"), Num(0), Num(-1)}).fatal,
              std::vector<std::string>{"mixing async save and loads in the same group"});
    EXPECT_GE(h.Call("buffer_async_group_end", {}).Real(), 0);
    h.Call("buffer_async_group_begin", {Str("empty")});
    BuiltinCall empty = h.Call("buffer_async_group_end", {});
    EXPECT_EQ(empty.fatal, std::vector<std::string>{"no content in group to save"});
    EXPECT_EQ(empty.Real(), -1);
    // The group was closed all the same.
    EXPECT_TRUE(h.Call("buffer_async_group_begin", {Str("again")}).fatal.empty());
    // Closes the group again so that the calls below stand outside any group.
    h.Call("buffer_async_group_end", {});
    // A bad buffer index is an ordinary report, not a fatal error like misuse of groups.
    EXPECT_EQ(h.Call("buffer_save_async", {Num(99), Str("s.bin"), Num(0), Num(4)}).reports,
              std::vector<std::string>{"Illegal Buffer Index"});
    // The target of a load is held until the answer: deleting it is refused.
    h.Call("buffer_load_async", {Num(b), Str("l.bin"), Num(0), Num(-1)});
    EXPECT_EQ(h.Call("buffer_delete", {Num(b)}).reports, std::vector<std::string>{"Cannot delete buffer, it's in use"});
    EXPECT_EQ(h.Call("buffer_exists", {Num(b)}).Real(), 1);

    EXPECT_EQ(h.Call("buffer_async_group_option", {Str("subtitle"), Str("x")}).Real(), 1);
    EXPECT_EQ(h.Call("buffer_async_group_option", {Str("showdialog"), Num(1)}).Real(), 1);
    // Known options can answer 0 as well, so the return value does not tell them from unknown
    // names; for an unknown one the console line is checked too.
    EXPECT_EQ(h.Call("buffer_async_group_option", {Str("saveslotsize"), Num(10)}).Real(), 0);
    BuiltinCall unknown = h.Call("buffer_async_group_option", {Str("volume"), Num(1)});
    EXPECT_EQ(unknown.Real(), 0);
    EXPECT_NE(unknown.console.find("unknown option volume passed to F_BUFFER_Async_Group_Option\n"), std::string::npos);
    // No frame runs in this test, so its requests are still pending and one of them holds b. They
    // go first, then the buffers.
    while (HTTP_REQ_CONTEXT* record = Async_PendingHead())
        LoadSave_RemoveRequest(record);
    BufferAsync_Reset();
    Buffer_FreeAll();
}

} // namespace
