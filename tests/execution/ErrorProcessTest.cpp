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

} // namespace
