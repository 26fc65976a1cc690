// The real game on an X server with one 1920 x 1080 screen: the camera switches
// the window to full screen in the first step and from the second step draws a
// 960 x 540 view at pixel scale 2, so the screen shows the intro's pink
// background and logo in blocks of 2 x 2 pixels.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

#include "GameOnScreen.h"

namespace fs = std::filesystem;

namespace {

bool IsPink(const uint8_t* p) { return p[0] == 255 && p[1] == 32 && p[2] == 112; }

TEST(CameraProcess, FullScreenWithPixelScaleTwoOnA1920By1080Screen)
{
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    GameOnScreen run("1920x1080x24", "camera_screen");
    ASSERT_TRUE(run.started()) << "no X server could be started";
    ChildProcess& game = run.game();
    ASSERT_TRUE(run.WaitForLog("Entering main loop.", 100)) << run.Report();
    // The window fills the screen once the first step has switched it to full screen.
    Grab grab;
    ASSERT_TRUE(run.WaitForWindow(1920, 1080, 60, grab)) << grab.width << "x" << grab.height << "\n" << run.Report();
    // The intro's logo has swung in by step 100 (and the intro lasts 170 steps).
    // A grab may catch a frame while it is being put on the screen, or one
    // before the logo shows: the frames are grabbed until one shows the logo
    // on the screen whole (or the intro is over).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    struct Seen {
        bool pinkCorners = false;
        int pink = 0, blocksDiffering = 0;
    } seen;
    for (int tries = 0; tries < 100 && !game.Ended(); ++tries) {
        grab = GrabWindowOf(run.screen().display(), game.Pid());
        if (grab.width != 1920 || grab.height != 1080) continue;
        seen = Seen{IsPink(grab.At(4, 4)) && IsPink(grab.At(1915, 1075))};
        for (int y = 0; y < 1080; y += 2)
            for (int x = 0; x < 1920; x += 2) {
                const uint8_t* p = grab.At(x, y);
                seen.pink += IsPink(p);
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
                    const uint8_t* q = grab.At(x + dx, y + dy);
                    if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
                        ++seen.blocksDiffering;
                        break;
                    }
                }
            }
        if (seen.pinkCorners && seen.blocksDiffering == 0 && seen.pink < 960 * 540) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen.pinkCorners) << "the intro's background fills the screen\n" << run.Report();
    EXPECT_EQ(seen.blocksDiffering, 0) << "every game pixel covers 2 x 2 screen pixels";
    EXPECT_LT(seen.pink, 960 * 540) << "the logo shows on the background";
    EXPECT_GT(seen.pink, 960 * 540 / 2);
    game.Signal(SIGTERM);
    const ProcessResult result = game.Wait(60);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << run.Report();
    EXPECT_EQ(run.log().find("ERROR in"), std::string::npos) << run.Report();
}

// xdotool on the test's own screen: a key held for a moment, as a person presses it.
std::string Xdotool(const std::string& display, const std::vector<std::string>& arguments)
{
    const std::string tool = "/usr/bin/xdotool";
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess run(tool, argv, "", {"DISPLAY=" + display});
    const ProcessResult result = run.Wait(10);
    return result.exitCode == 0 ? "" : "xdotool " + arguments[0] + ": " + result.output;
}

std::string PressKey(const std::string& display, const char* key)
{
    for (const char* action : {"keydown", "keyup"}) {
        const std::string failed = Xdotool(display, {action, key});
        if (!failed.empty()) return failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    return "";
}

// A player quits from the title with the keys: the start key arms the title,
// down to its last entry ("quit") and the key again end the game, and the
// process exits with code 0 through the shutdown (its frame statistics).
// Cycles of down, down, down and Z are sent until the game ends: before the
// title's prompt they do nothing, the first Z after it arms the title and the
// next cycle quits.
TEST(CameraProcess, QuittingFromTheTitleEndsTheGameWithExitCodeZero)
{
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(fs::exists("/usr/bin/xdotool")) << "xdotool is missing (scripts/setup.sh installs it)";
    GameOnScreen run("1280x720x24", "camera_quit");
    ASSERT_TRUE(run.started()) << "no X server could be started";
    const std::string& display = run.screen().name();
    ASSERT_TRUE(run.WaitForLog("Entering main loop.", 100)) << run.Report();
    // The screen has no window manager: the keyboard goes to the window under the pointer.
    ASSERT_EQ(Xdotool(display, {"mousemove", "100", "100"}), "");
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (!ended && !run.game().Ended() && std::chrono::steady_clock::now() < end) {
        for (const char* key : {"Down", "Down", "Down", "z"}) ASSERT_EQ(PressKey(display, key), "");
        ended = run.WaitForLog("minFPS, maxFPS, avgFPS", 0.3);
    }
    ASSERT_TRUE(run.WaitForLog("minFPS, maxFPS, avgFPS", 1)) << "the game did not end\n" << run.Report();
    const ProcessResult result = run.game().Wait(60);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << run.Report();
    EXPECT_EQ(run.log().find("ERROR in"), std::string::npos) << run.Report();
}

} // namespace
