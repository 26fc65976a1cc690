// The application surface's switches in the real runner: a game's Step event
// turns the surface off and on through the built-ins, and the frames free it
// and make it again at its size.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(AppSurfaceProcess, TheBuiltinsFreeTheSurfaceAndMakeItAgain)
{
    setenv("VELMORA_FIXTURE", "app_surface", 1);
    ProcessResult result =
        RunProcess(TestPaths::FixtureRunnerExecutable(), {TestPaths::FixtureRunnerExecutable(), "-headless"}, 30);
    unsetenv("VELMORA_FIXTURE");
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("first frame enabled 1 surface 320x240\n"
                                 "after disabling enabled 0 surface none freed\n"
                                 "after enabling enabled 1 surface 320x240\n"),
              std::string::npos)
        << result.output;
}

} // namespace
