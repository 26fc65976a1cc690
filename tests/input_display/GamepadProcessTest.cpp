// The real runner: the main window's creation starts the gamepads, so the
// game's first step finds the table (12 slots, 4 with "-nodirectinput"), and
// a headless run has the slots but no controller interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/Process.h"
#include "support/TestPaths.h"

namespace {

std::string RunGamepadFixture(std::vector<std::string> options)
{
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    std::vector<std::string> argv{exe, "-output", "/dev/null"};
    argv.insert(argv.end(), options.begin(), options.end());
    // The desktop stack's own leaks at exit are not the engine's (see RunnerProcess).
    const char* lsan = std::getenv("LSAN_OPTIONS");
    ChildProcess child(exe, argv, "",
                       {"VELMORA_FIXTURE=gamepads", std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ProcessResult result = child.Wait(60);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST(GamepadProcess, TheWindowStartsTheGamepadsBeforeTheFirstStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    const struct {
        std::vector<std::string> options;
        const char* line;
    } cases[] = {{{}, "gamepads 12 supported 1 pad 0 0 pad 4 buttons 0\n"},
                 {{"-nodirectinput"}, "gamepads 4 supported 1 pad 0 0 pad 4 buttons 0\n"},
                 {{"-headless"}, "gamepads 12 supported 0 pad 0 0 pad 4 buttons 0\n"}};
    for (const auto& c : cases) {
        const std::string output = RunGamepadFixture(c.options);
        EXPECT_NE(output.find(c.line), std::string::npos) << output;
    }
}

} // namespace
