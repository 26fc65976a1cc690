// The real runner under a display: keys and clicks sent by xdotool through the
// X server reach keyboard_check and mouse_check_button.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <filesystem>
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

// A fixture game run from the executable (a copy may sit beside its own
// "options.ini"), ready and with its window focused and the mouse in it: by
// default the input fixture, whose first answer is "key 65 0".
struct InputFixture {
    explicit InputFixture(const std::string& executable, const std::string& fixture = "input",
                          std::string title = "Velmora Input Fixture", std::string firstAnswer = "key 65 0")
        : child(executable, {executable}, "",
                // The desktop stack's own leaks at exit are not the engine's (see RunnerProcessTest).
                {"VELMORA_FIXTURE=" + fixture, std::string("LSAN_OPTIONS=") + Lsan() + ":detect_leaks=0"}),
          title(std::move(title)), firstAnswer(std::move(firstAnswer))
    {
    }
    static std::string Lsan()
    {
        const char* lsan = std::getenv("LSAN_OPTIONS");
        return lsan ? lsan : "";
    }
    // False (with the reason in the test's output) when the game or its window did not come up.
    bool Ready()
    {
        if (!child.WaitForOutput("ready", 30))
            return false;
        seen = WaitForLineAfter(child, firstAnswer, 0, 10);
        ProcessResult found = Xdotool({"search", "--sync", "--name", title});
        if (seen == std::string::npos || found.exitCode != 0)
            return false;
        window = Trim(found.output.substr(0, found.output.find('\n')));
        return Xdotool({"windowfocus", "--sync", window}).exitCode == 0 &&
               Xdotool({"mousemove", "--window", window, "20", "20"}).exitCode == 0;
    }
    struct Step {
        std::vector<std::string> command;
        const char* answer;
    };
    // Sends each command and waits for its answer line.
    void Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            // Another window may have taken the focus since the last step.
            ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}).exitCode, 0);
            ProcessResult sent = Xdotool(step.command);
            ASSERT_EQ(sent.exitCode, 0) << step.command[0] << ": " << sent.output;
            seen = WaitForLineAfter(child, step.answer, seen, 10);
            ASSERT_NE(seen, std::string::npos) << step.answer << "\n" << child.Output();
        }
    }
    void Close()
    {
        child.Signal(15);
        ProcessResult result = child.Wait(20);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 0) << child.Output();
    }
    ChildProcess child;
    std::string title, firstAnswer;
    size_t seen = std::string::npos;
    std::string window;
};

bool DisplayMissing()
{
    return !std::getenv("DISPLAY");
}

TEST(InputProcess, KeysAndClicksFromTheDisplayReachTheChecks)
{
    if (DisplayMissing())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is missing (scripts/setup.sh installs it)";
    InputFixture game(TestPaths::FixtureRunnerExecutable());
    ASSERT_TRUE(game.Ready()) << game.child.Output();
    game.Run({
        {{"keydown", "a"}, "key 65 1"},           {{"keyup", "a"}, "key 65 0"},
        {{"keydown", "shift"}, "key 16 1"},       {{"keyup", "shift"}, "key 16 0"},
        {{"mousedown", "1"}, "mouse 1 1"},        {{"mouseup", "1"}, "mouse 1 0"},
        {{"mousedown", "3"}, "mouse 2 1"},        {{"mouseup", "3"}, "mouse 2 0"},
        {{"mousedown", "2"}, "mouse 3 1"},        {{"mouseup", "2"}, "mouse 3 0"},
    });
    game.Close();
}

// A copy of the runner beside an "options.ini" with one virtual button over
// the whole window that acts as the key A: a left click holds A down.
TEST(InputProcess, AVirtualButtonOfTheOptionsFileTurnsAClickIntoItsKey)
{
    if (DisplayMissing())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is missing (scripts/setup.sh installs it)";
    const std::filesystem::path dir = TestPaths::MakeTempDir("virtual-buttons");
    const std::filesystem::path exe = dir / "velmora_fixtures";
    std::filesystem::copy_file(TestPaths::FixtureRunnerExecutable(), exe);
    const std::string ini = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nX=0\nY=0\nW=320\nH=240\nKEY=A\n";
    WriteBinaryFile((dir / "options.ini").string(), std::vector<unsigned char>(ini.begin(), ini.end()));
    InputFixture game(exe.string());
    ASSERT_TRUE(game.Ready()) << game.child.Output();
    game.Run({{{"mousedown", "1"}, "key 65 1"}, {{"mouseup", "1"}, "key 65 0"}});
    game.Close();
}

// A new-format game: the mouse is touch 0, so a press and release is a tap and
// a press, moves and release is a drag (its fixture sets a drag time of 2 s).
TEST(InputProcess, MouseDragsAndClicksFromTheDisplayBecomeGestureEvents)
{
    if (DisplayMissing())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is missing (scripts/setup.sh installs it)";
    InputFixture game(TestPaths::FixtureRunnerExecutable(), "gestures", "Velmora Gesture Fixture", "held 0");
    ASSERT_TRUE(game.Ready()) << game.child.Output();
    EXPECT_NE(game.child.Output().find("drag time 2.0"), std::string::npos) << game.child.Output();
    game.Run({
        {{"mousedown", "1"}, "held 1"},
        {{"mouseup", "1"}, "gesture tap 1"},
        {{"mousedown", "1"}, "held 1"},
        {{"mousemove", "--window", game.window, "80", "20"}, "gesture drag_start"},
        {{"mousemove", "--window", game.window, "90", "30"}, "gesture dragging"},
        {{"mouseup", "1"}, "gesture drag_end 0"},
    });
    game.Close();
}

} // namespace
