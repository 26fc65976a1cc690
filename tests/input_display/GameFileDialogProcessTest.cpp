// The game-file dialog in the real runner under a display: a runner without a
// game of its own, started with no game named, shows its file chooser; the
// file a person types there runs as the game, and a cancelled dialog (or a
// headless run) ends with "Unable to find game!!" and exit code 1.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Assembler.h"
#include "GameDescription.h"
#include "support/GameBuilders.h"
#include "support/Process.h"
#include "support/TestPaths.h"
// After gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include "support/XWindowOfProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";

// A folder holding the fixture runner (a hard link, so its folder is the
// program's folder) and a bytecode game that says so and ends.
std::string ProgramFolder(const char* tag)
{
    const fs::path folder = TestPaths::MakeTempDir(tag);
    fs::create_hard_link(TestPaths::FixtureRunnerExecutable(), folder / "velmora_fixtures");
    vlpack::GameDescription game;
    game.header.gameName = "Chosen Fixture";
    game.objects = {MakeObject("obj_chosen", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_chosen", 0, 0), R"(
        push.s "the chosen game runs"
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
    )");
    const std::vector<uint8_t> container = vlpack::Pack(game).container;
    WriteBinaryFile((folder / "chosen.win").string(), std::vector<unsigned char>(container.begin(), container.end()));
    return folder.string();
}

// The viewable window of the process, waited for up to 20 seconds; 0 when none shows.
Window WindowOf(Display* display, int pid)
{
    for (int i = 0; i < 2000; ++i) {
        if (Window window = XWindowOfProcess(display, pid))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

void Xdotool(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {kXdotool};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProcessResult result = RunProcess(kXdotool, argv, 20);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(GameFileDialogProcess, ARunnerWithoutAGameOffersTheChooserAndRunsTheChosenFile)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(IgnoreXErrors);
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> steps;
        int exitCode;
        bool runs;
    } cases[] = {
        {"typed and opened",
         {{"windowfocus", "--sync", "WINDOW"}, {"type", "--delay", "5", "chosen.win"}, {"key", "Return"}},
         0,
         true},
        // Cancelled: the message box "Unable to find game!!" follows.
        {"cancelled", {{"windowfocus", "--sync", "WINDOW"}, {"key", "Escape"}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = ProgramFolder("gamefile-dialog");
        const std::string exe = folder + "/velmora_fixtures";
        ChildProcess child(exe, {exe}, folder, {"VELMORA_FIXTURE=no_container"});
        const Window window = WindowOf(display, child.Pid());
        ASSERT_NE(window, 0u) << child.Output();
        for (std::vector<std::string> step : c.steps) {
            for (std::string& word : step)
                if (word == "WINDOW")
                    word = std::to_string(window);
            Xdotool(step);
        }
        if (!c.runs) {
            Window box = 0;
            for (int i = 0; i < 2000 && (box == 0 || box == window); ++i) {
                box = XWindowOfProcess(display, child.Pid());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_NE(box, window) << "no message box followed";
            child.Signal(SIGTERM); // closes the box; the refusal keeps its exit code
        }
        ProcessResult result = child.Wait(60);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ(result.output.find("the chosen game runs") != std::string::npos, c.runs) << result.output;
    }
    XCloseDisplay(display);
    // Headless, no dialog can be shown: the refusal as before.
    const std::string folder = ProgramFolder("gamefile-headless");
    const std::string exe = folder + "/velmora_fixtures";
    ChildProcess child(exe, {exe, "-headless"}, folder, {"VELMORA_FIXTURE=no_container"});
    ProcessResult result = child.Wait(30);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Unable to find game!!: \n"), std::string::npos) << result.output;
}

} // namespace
