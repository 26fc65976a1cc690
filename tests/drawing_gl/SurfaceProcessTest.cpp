// The real runner under a display: a game's Step event draws into a surface
// inside the runner's frame, resets the target and finds its drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/Process.h"
#include "support/TestPaths.h"

TEST(SurfaceProcess, AStepDrawsIntoASurfaceAndReadsItBack)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    // The desktop stack's own leaks at exit are not the engine's (see RunnerProcess).
    const char* lsan = std::getenv("LSAN_OPTIONS");
    ChildProcess child(exe, {exe, "-output", "/dev/null"}, "",
                       {"VELMORA_FIXTURE=surface", std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ProcessResult result = child.Wait(60);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("white texture yes\nsurface "), std::string::npos) << result.output;
    const std::string expected = "\ntarget set\nreset done\nviewport restored\npixel 5 FFFF0000\npixel 20 FF000000\n";
    EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
}
