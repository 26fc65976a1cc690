// The real runner's window under a display: a resize through the countdown
// and one device reset (which frees the game's surfaces), full screen and back
// with the window's real size on the X server, and the close button; the game
// asks through the window_* and surface_* built-ins.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

size_t Occurrences(const std::string& text, const std::string& what, size_t from, size_t to)
{
    size_t count = 0;
    for (size_t at = text.find(what, from); at != std::string::npos && at < to; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(WindowProcess, ResizesGoesFullScreenAndBackAndClosesCleanly)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    // The desktop stack's own leaks at exit are not the engine's (see RunnerProcessTest).
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string fixture = TestPaths::FixtureRunnerExecutable();
    ChildProcess child(fixture, {fixture}, "",
                       {"VELMORA_FIXTURE=window", std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ProcessResult result = child.Wait(60);
    const std::string& out = result.output;
    ASSERT_TRUE(result.exited) << out;
    EXPECT_EQ(result.exitCode, 0) << out;
    EXPECT_EQ(out.find("stuck"), std::string::npos) << out;

    const size_t start = out.find("client 640x480\nsurface before the reset 1\ncountdown 10\n");
    const size_t resized = out.find("resized client 800x600\nsurface after the reset 0\n");
    // The X server's own size of the window, not only what SDL reports: a bare
    // X server has no window manager to act on the full-screen request.
    const size_t full = out.find("full screen 1 on 1280x1024 x window 1280x1024\n");
    const size_t windowed = out.find("windowed client 800x600 back buffer 800x600 x window 800x600\n");
    ASSERT_NE(start, std::string::npos) << out;
    ASSERT_NE(resized, std::string::npos) << out;
    ASSERT_NE(full, std::string::npos) << out;
    ASSERT_NE(windowed, std::string::npos) << out;
    EXPECT_LT(start, resized);
    EXPECT_LT(resized, full);
    EXPECT_LT(full, windowed);
    // The resize went through the countdown to exactly one reset; full screen
    // is switched at the very next frame, before the countdown is seen again.
    EXPECT_EQ(Occurrences(out, "reset due\n", start, resized), 1u) << out;
    EXPECT_EQ(Occurrences(out, "reset due\n", resized, windowed), 0u) << out;
}

} // namespace
