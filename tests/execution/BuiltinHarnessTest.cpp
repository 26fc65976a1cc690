/*
 * Checks the test harness that calls built-ins by name, using four small handlers that each
 * trigger one kind of thing it can capture. A test passes RegisterTestGroup to a BuiltinHarness,
 * and Call then runs one handler and returns a BuiltinCall that keeps the result, the reports, the
 * two consoles' text and the fatal errors apart. The last test checks that the function table is
 * empty again once the harness has gone out of scope.
 */
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"

using namespace harness;

namespace {

// A small group whose built-ins do each thing the harness captures.
void F_TestHalve(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, OBGR(args, 0) / 2);
}
void F_TestConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string text;
    for (int i = 0; i < argc; ++i) {
        // An argument without string text comes back as null, which std::string cannot append, so
        // it shows up as "?" instead.
        const char* part = RValue_GetStringText(&args[i]);
        text += part ? part : "?";
    }
    RValue_SetString(&result, text.c_str());
}
void F_TestReport(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The order alternates consoles and reports, so a mix-up between the two streams would show in
    // the test.
    dbg_csol->Output("about to report\n");
    RuntimeError_Report("first problem.", false);
    rel_csol->Output("between\n");
    RuntimeError_Report("second\nproblem.", false);
    RValue_SetReal(&result, 7);
}
void F_TestFatal(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RuntimeError("the argument is wrong");
    // This still runs under the harness after the fatal error: the test expects -1 as the result
    // next to the captured message.
    RValue_SetReal(&result, -1);
}
void RegisterTestGroup()
{
    // The order here decides the indexes the first test expects: test_report is third, so IndexOf
    // gives 2. The -1 goes with test_concat, the one handler that takes as many arguments as it is
    // given.
    Function_Add("test_halve", F_TestHalve, 1, 1);
    Function_Add("test_concat", F_TestConcat, -1, 1);
    Function_Add("test_report", F_TestReport, 0, 1);
    Function_Add("test_fatal", F_TestFatal, 0, 1);
}

TEST(BuiltinHarnessTest, CallsByNameAndKeepsTheResult)
{
    BuiltinHarness h({RegisterTestGroup});
    EXPECT_EQ(h.Names(), (std::vector<std::string>{"test_halve", "test_concat", "test_report", "test_fatal"}));
    EXPECT_EQ(h.IndexOf("test_report"), 2);
    EXPECT_EQ(h.IndexOf("missing"), -1);
    BuiltinCall half = h.Call("test_halve", {Num(5)});
    EXPECT_EQ(half.Kind(), KIND_NUMBER);
    EXPECT_EQ(half.Real(), 2.5);
    EXPECT_TRUE(half.Quiet());
    BuiltinCall joined = h.Call("test_concat", {Str("ab"), Str("ç"), Str("d")});
    EXPECT_EQ(joined.Text(), "abçd");
}

TEST(BuiltinHarnessTest, CapturesReportsConsoleLinesAndFatalErrors)
{
    BuiltinHarness h({RegisterTestGroup});
    BuiltinCall reported = h.Call("test_report", {});
    EXPECT_EQ(reported.reports, (std::vector<std::string>{"first problem.", "second\nproblem."}));
    EXPECT_TRUE(reported.fatal.empty());
    EXPECT_EQ(reported.console, "about to report\n");
    EXPECT_EQ(reported.release, "between\n");
    EXPECT_EQ(reported.Real(), 7);

    BuiltinCall failed = h.Call("test_fatal", {});
    EXPECT_EQ(failed.fatal, std::vector<std::string>{"the argument is wrong"});
    EXPECT_TRUE(failed.reports.empty());
    EXPECT_EQ(failed.Real(), -1);
    // The game was not left ending: later reports are still printed.
    BuiltinCall again = h.Call("test_report", {});
    EXPECT_EQ(again.reports.size(), 2u);
}

TEST(BuiltinHarnessTest, RestoresTheTableAndHandlerAfterwards)
{
    {
        // The inner block destroys the harness before the count is read again.
        BuiltinHarness h({RegisterTestGroup});
        EXPECT_EQ(Function_Count(), 4);
    }
    EXPECT_EQ(Function_Count(), 0);
    EXPECT_FALSE(g_RuntimeErrors.endingByError);
}

} // namespace
