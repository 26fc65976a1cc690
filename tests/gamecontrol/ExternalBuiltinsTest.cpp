// The external-library built-ins on a small shared library copied beside the
// game: definitions and their refusals, calls with mixed argument kinds and
// text results, freeing, the "-ext" switch, the callbacks' registration, and
// the refusal of libraries that are not beside the game.
#include "Files/Extension/Extension_DLL.h"
#include "Files/Function/Function_Misc.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Support/Support_DsTables.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using harness::Num;
using harness::Str;

namespace {

// Gives an empty string for a value that is not text or has no text pointer, so a wrong kind fails
// the comparison instead of building a std::string from a null pointer.
std::string TextOfValue(const RValue& value)
{
    const char* text = RValue_Kind(&value) == KIND_STRING ? RValue_GetStringText(&value) : nullptr;
    return text != nullptr ? text : "";
}

// Fixture with a program directory and a save directory under one temporary root. The same library
// file is copied into both under different names, so a refusal of the saved copy can come only
// from where it lies and not from what it holds.
class ExternalBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ConnectHooks();
        root = fs::weakly_canonical(TestPaths::MakeTempDir("externalbuiltins")).string();
        fs::create_directories(root + "/prog");
        fs::create_directories(root + "/save");
        fs::copy_file(VL_EXTERNAL_LIBRARY_PATH, root + "/prog/libvlexternal.so");
        fs::copy_file(VL_EXTERNAL_LIBRARY_PATH, root + "/save/libsaved.so");
        Platform_SetProgramDirectory(root + "/prog/");
        Platform_SetSavePrePend(root + "/save/");
    }
    // Definitions, the call switch, both directories and the pending requests live outside the
    // fixture and would reach the next test. The loop asks for the head again after each removal,
    // since the removed record can no longer be used to step on.
    void TearDown() override
    {
        DLL_ForgetAll();
        g_Options.extensionCallsOff = false;
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead())
            LoadSave_RemoveRequest(record);
    }
    BuiltinCall Call(const std::string& name, std::vector<RValue> args) { return h.Call(name, std::move(args)); }
    // For definitions that must succeed without a report. The arguments of external_define are the
    // library, the function, a number, the result kind, the argument count and then one kind per
    // argument, where 0 is a number and 1 is text. The numbered forms such as external_define2
    // leave out that first number and the count.
    double Define(std::vector<RValue> args)
    {
        BuiltinCall c = Call("external_define", std::move(args));
        EXPECT_TRUE(c.Quiet()) << (c.reports.empty() ? "" : c.reports[0]);
        return c.Real();
    }

    std::string root;
    const char* lib = "libvlexternal.so";
    BuiltinHarness h{[] { InitMiscFunctions(false); }};
};

TEST_F(ExternalBuiltinsTest, MixedArgumentKindsAndTextResults)
{
    const double add3 = Define({Str(lib), Str("add3"), Num(0), Num(0), Num(3), Num(0), Num(0), Num(0)});
    const double mix = Define({Str(lib), Str("mix"), Num(0), Num(0), Num(4), Num(0), Num(1), Num(0), Num(1)});
    const double greet = Call("external_define1", {Str(lib), Str("greet"), Num(1), Num(1)}).Real();
    const double join = Call("external_define2", {Str(lib), Str("join"), Num(1), Num(0), Num(1)}).Real();
    const double sum7 = Call("external_define7", {Str(lib), Str("sum7"), Num(0)}).Real();
    const double sum16 = Define({Str(lib), Str("sum16"), Num(1), Num(0), Num(16), Num(0), Num(0), Num(0), Num(0),
                                 Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0),
                                 Num(0), Num(0)});
    const double nothing = Call("external_define0", {Str(lib), Str("nothing"), Num(1)}).Real();
    EXPECT_EQ(add3, 0); // ids from 0, one library loaded once
    // The seven definitions name one library, and each has its own id.
    EXPECT_EQ(DLL_Count(), 7);

    EXPECT_EQ(Call("external_call3", {Num(add3), Num(1), Num(2), Num(3.5)}).Real(), 6.5);
    // Each argument has its own decimal place in the expected 3221: 1, then 20 for the two letters
    // of "ab", 2 * 100, and 3000 for the three letters of "xyz". A swapped or lost argument would
    // change the sum.
    EXPECT_EQ(Call("external_call", {Num(mix), Num(1), Str("ab"), Num(2), Str("xyz")}).Real(), 1 + 20 + 200 + 3000);
    EXPECT_EQ(Call("external_call1", {Num(greet), Str("world")}).Text(), "hello world");
    EXPECT_EQ(Call("external_call2", {Num(join), Str("n"), Num(2.5)}).Text(), "n:2.5");
    // Seven ones give 28, which is 1 + 2 + ... + 7, so the position of an argument matters and not
    // just its value.
    EXPECT_EQ(Call("external_call7", {Num(sum7), Num(1), Num(1), Num(1), Num(1), Num(1), Num(1), Num(1)}).Real(), 28);
    // The id comes first, followed by the sixteen arguments, the largest number a definition may
    // have.
    std::vector<RValue> sixteen{Num(sum16)};
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(Num(1));
    EXPECT_EQ(Call("external_call", std::move(sixteen)).Real(), 15 + 1000);
    // This function is defined with a text result. When it has none to give, the caller gets an
    // empty string, not an undefined value.
    BuiltinCall none = Call("external_call0", {Num(nothing)});
    EXPECT_EQ(none.Kind(), uint32_t(KIND_STRING));
    EXPECT_EQ(none.Text(), "");
}

TEST_F(ExternalBuiltinsTest, DefinitionsAreCheckedAndWrongCallsAnswerZero)
{
    // The count is the third number and the argument kinds follow it. The first row announces 2
    // arguments but gives 3 kinds. The third row has a text argument among more than four and also
    // one kind too many, and it is the wrong number that is reported, so that check comes before
    // the one on text.
    const struct {
        std::vector<double> numbers; // after the library and function names
        const char* report;
    } refused[] = {
        {{0, 0, 2, 0, 0, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 5, 0, 0, 1, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 0, 5, 0, 0, 1, 0, 0, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "DLL functions can have at most 16 arguments"},
    };
    for (const auto& r : refused) {
        std::vector<RValue> args{Str(lib), Str("add3")};
        for (double n : r.numbers)
            args.push_back(Num(n));
        BuiltinCall c = Call("external_define", std::move(args));
        EXPECT_EQ(c.Real(), -1) << r.report;
        EXPECT_EQ(c.reports, std::vector<std::string>{r.report});
    }
    // A definition that stops before the argument count gets the same report as one whose count
    // does not match.
    EXPECT_EQ(Call("external_define", {Str(lib), Str("add3"), Num(0)}).reports,
              std::vector<std::string>{"Wrong number of arguments to external_define()"});
    // A missing entry point, a missing library, and a library in the save area
    // (which scripts and downloads write) or elsewhere are refused.
    for (const std::string& library : {std::string(lib), std::string("libnone.so"), std::string("libsaved.so"),
                                       root + "/save/libsaved.so", std::string("libc.so.6")}) {
        // The first library is the good one with a function it does not have. The others ask for
        // "nothing", which the test library does have, so the saved copy would succeed if its
        // place were allowed. The system's C library is refused although the loader could find it
        // by name.
        BuiltinCall c = Call("external_define0", {Str(library.c_str()), Str(library == lib ? "absent" : "nothing"), Num(0)});
        EXPECT_EQ(c.Real(), -1) << library;
        EXPECT_EQ(c.reports, std::vector<std::string>{"Error defining an external function."}) << library;
    }
    // Scripts see one common report for a failed definition; the loader's own reason goes to the
    // release output only.
    EXPECT_NE(Call("external_define0", {Str("libnone.so"), Str("nothing"), Num(0)}).release.find(
                  "LoadLibraryA failed with error code"),
              std::string::npos);

    const double add3 = Call("external_define3", {Str(lib), Str("add3"), Num(0), Num(0), Num(0), Num(0)}).Real();
    ASSERT_GE(add3, 0);
    // An id of -1, which is what a failed definition returns, answers -1. A wrong argument count
    // or an id that was never given out answers 0.
    EXPECT_EQ(Call("external_call", {Num(-1), Num(1)}).Real(), -1);
    EXPECT_EQ(Call("external_call2", {Num(add3), Num(1), Num(2)}).Real(), 0);  // wrong count
    EXPECT_EQ(Call("external_call", {Num(add3 + 50), Num(1)}).Real(), 0);      // no such id
    // "-ext" keeps every call off.
    g_Options.extensionCallsOff = true;
    EXPECT_EQ(Call("external_call3", {Num(add3), Num(1), Num(2), Num(3)}).Real(), 0);
    g_Options.extensionCallsOff = false;
    // The switch blocks calls without dropping definitions: the same id works again once it is
    // off.
    EXPECT_EQ(Call("external_call3", {Num(add3), Num(1), Num(2), Num(3)}).Real(), 6);
    // Freed: both of its functions answer 0; defining again loads it again.
    const double greet = Call("external_define1", {Str(lib), Str("greet"), Num(1), Num(1)}).Real();
    // Freeing goes by library name, so it takes every function defined from that library, here
    // add3 and greet.
    Call("external_free", {Str(lib)});
    EXPECT_EQ(Call("external_call3", {Num(add3), Num(1), Num(2), Num(3)}).Real(), 0);
    EXPECT_EQ(Call("external_call1", {Num(greet), Str("x")}).Real(), 0);
    const double again = Call("external_define3", {Str(lib), Str("add3"), Num(0), Num(0), Num(0), Num(0)}).Real();
    // Ids are not reused after a free. A script still holding an old id gets 0 and does not reach
    // the function defined later.
    EXPECT_GT(again, greet);
    EXPECT_EQ(Call("external_call3", {Num(again), Num(1), Num(2), Num(3)}).Real(), 6);
}

TEST_F(ExternalBuiltinsTest, ALibraryRegistersCallbacksAndPostsEvents)
{
    // RegisterCallbacks is only defined here and never called by the test, yet post_event below
    // can build a map and post it. Defining the function is therefore enough for the library to
    // receive its callbacks.
    EXPECT_GE(Call("external_define4", {Str(lib), Str("RegisterCallbacks"), Num(0), Num(0), Num(0), Num(0), Num(0)}).Real(), 0);
    const double post = Call("external_define2", {Str(lib), Str("post_event"), Num(0), Num(0), Num(0)}).Real();
    // The result of post_event is the id of the map the library filled through the callbacks; the
    // 42 passed in comes back under "value".
    const int32_t map = int32_t(Call("external_call2", {Num(post), Num(70), Num(42)}).Real());
    ASSERT_GE(map, 0);
    EXPECT_EQ(TextOfValue(Builtin_MapValue(map, "from")), "library");
    EXPECT_EQ(Builtin_MapValue(map, "value").val, 42);
    ASSERT_NE(Async_PendingHead(), nullptr);
    // The posted event waits in the list of pending requests, already marked finished. No frame
    // delivers it in this test, so TearDown removes it.
    EXPECT_EQ(Async_PendingHead()->state, ASYNC_STATE_FINISHED);
}

TEST_F(ExternalBuiltinsTest, ForbiddenExternalCallsRegisterNothing)
{
    // A second harness registers with external calls forbidden. The external names are then absent
    // from the table altogether, while the date built-ins of the same group remain.
    BuiltinHarness forbidden{[] { InitMiscFunctions(true); }};
    EXPECT_EQ(forbidden.IndexOf("external_define"), -1);
    EXPECT_EQ(forbidden.IndexOf("external_call"), -1);
    EXPECT_GE(forbidden.IndexOf("date_create_datetime"), 0);
}

} // namespace
