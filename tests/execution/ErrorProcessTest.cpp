// A script error in a Create event ends a headless run with exit code 1 and
// prints the report with the script call stack.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(ErrorProcess, CreateEventErrorExitsOneWithItsStack)
{
    setenv("VELMORA_FIXTURE", "create_error", 1);
    ProcessResult result =
        RunProcess(TestPaths::FixtureRunnerExecutable(), {TestPaths::FixtureRunnerExecutable(), "-headless"}, 30);
    unsetenv("VELMORA_FIXTURE");
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("ERROR!!! :: " + std::string(92, '#') +
                                 "\nFATAL ERROR in\naction number 1\nof Create Event\nfor object obj_world:\n\n\n"
                                 "Variable obj_world.speedx(100003, -2147483648) not set before reading it.\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("called from - vls_Script_explode (line 0)\n"
                                 "called from - vls_Object_obj_world_Create_0 (line 0)\n"),
              std::string::npos);
    // The process ended at the error: the event did not go on.
    EXPECT_EQ(result.output.find("after the error"), std::string::npos);
}

ProcessResult RunFixture(const char* fixture)
{
    setenv("VELMORA_FIXTURE", fixture, 1);
    ProcessResult result =
        RunProcess(TestPaths::FixtureRunnerExecutable(), {TestPaths::FixtureRunnerExecutable(), "-headless"}, 60);
    unsetenv("VELMORA_FIXTURE");
    return result;
}

TEST(ErrorProcess, RunawayScriptRecursionIsAStackOverflowError)
{
    // Once the native stack ran out and the process died of SIGSEGV.
    ProcessResult result = RunFixture("script_recursion");
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output.substr(0, 2000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Stack overflow detected - recurse"), std::string::npos) << result.output.substr(0, 2000);
    EXPECT_EQ(result.output.find("after the recursion"), std::string::npos);
}

TEST(ErrorProcess, NativeStackOverflowIsReportedByTheCrashHandler)
{
    // The handler runs on its own stack, so a used-up stack is reported too.
    ProcessResult result = RunFixture("native_overflow");
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("diving"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Exception detected during headless!"), std::string::npos) << result.output;
    // The failing function's name stands on its own line.
    EXPECT_NE(result.output.find("Failing function is\nvls_Object_obj_dive_Create_0\nException happened code=0000000b"),
              std::string::npos)
        << result.output;
}

} // namespace
