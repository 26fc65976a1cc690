// The real runner under a display: keys and clicks sent by xdotool through the
// X server reach keyboard_check and mouse_check_button.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";

ProcessResult Xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {kXdotool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(kXdotool, argv, 15);
}

std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Waits for a line of output that starts after from; its end, or npos on timeout.
size_t WaitForLineAfter(ChildProcess& child, const std::string& line, size_t from, double seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        const std::string output = child.Output();
        const size_t at = output.find("\n" + line + "\n", from > 0 ? from - 1 : 0);
        if (at != std::string::npos)
            return at + line.size() + 2;
        usleep(50000);
    }
    return std::string::npos;
}

TEST(InputProcess, KeysAndClicksFromTheDisplayReachTheChecks)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is missing (scripts/setup.sh installs it)";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // The desktop stack's own leaks at exit are not the engine's (see RunnerProcessTest).
    ChildProcess child(TestPaths::FixtureRunnerExecutable(), {TestPaths::FixtureRunnerExecutable()}, "",
                       {"VELMORA_FIXTURE=input", std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ASSERT_TRUE(child.WaitForOutput("ready", 30)) << child.Output();
    size_t seen = WaitForLineAfter(child, "key 65 0", 0, 10);
    ASSERT_NE(seen, std::string::npos) << child.Output();

    ProcessResult found = Xdotool({"search", "--sync", "--name", "Velmora Input Fixture"});
    ASSERT_EQ(found.exitCode, 0) << found.output;
    const std::string window = Trim(found.output.substr(0, found.output.find('\n')));
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}).exitCode, 0);
    ASSERT_EQ(Xdotool({"mousemove", "--window", window, "20", "20"}).exitCode, 0);

    const struct {
        std::vector<std::string> command;
        const char* answer;
    } steps[] = {
        {{"keydown", "a"}, "key 65 1"},           {{"keyup", "a"}, "key 65 0"},
        {{"keydown", "shift"}, "key 16 1"},       {{"keyup", "shift"}, "key 16 0"},
        {{"mousedown", "1"}, "mouse 1 1"},        {{"mouseup", "1"}, "mouse 1 0"},
        {{"mousedown", "3"}, "mouse 2 1"},        {{"mouseup", "3"}, "mouse 2 0"},
        {{"mousedown", "2"}, "mouse 3 1"},        {{"mouseup", "2"}, "mouse 3 0"},
    };
    for (const auto& step : steps) {
        // Another window may have taken the focus since the last step.
        ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}).exitCode, 0);
        ProcessResult sent = Xdotool(step.command);
        ASSERT_EQ(sent.exitCode, 0) << step.command[0] << ": " << sent.output;
        seen = WaitForLineAfter(child, step.answer, seen, 10);
        ASSERT_NE(seen, std::string::npos) << step.answer << "\n" << child.Output();
    }
    child.Signal(15);
    ProcessResult result = child.Wait(20);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0) << child.Output();
}

} // namespace
