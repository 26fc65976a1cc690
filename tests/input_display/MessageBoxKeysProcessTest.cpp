// The runner's message box answered from the keyboard, as a person without a
// mouse (or with a pad, the box over a full-screen game) answers it: the
// runner started with a game file that is not there shows "Unable to find
// game!!" in its box on an X server of the test's own, and Return or Escape
// closes it as the OK button does; the runner then ends with exit code 1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/Process.h"
#include "support/TestPaths.h"
#include "support/XScreen.h"

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";

// The first viewable window on the screen (with no window manager the box's own).
Window ViewableWindow(Display* display)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
        }
        if (children)
            XFree(children);
    }
    return found;
}

TEST(MessageBoxKeysProcess, ReturnOrEscapeClosesTheMessageBox)
{
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is missing (scripts/setup.sh installs it)";
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        XScreen screen("640x480x24");
        ASSERT_NE(screen.display(), nullptr) << "no Xvfb";
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string exe = TestPaths::RunnerExecutable();
        const std::string missing = TestPaths::MakeTempDir("box_keys") + "/no_such_game.win";
        ChildProcess runner(exe, {exe, "-game", missing}, "",
                            {"DISPLAY=" + screen.name(), std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") +
                                                             ":detect_leaks=0"});
        Window box = 0;
        for (int i = 0; i < 600 && !box && !runner.Ended(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            box = ViewableWindow(screen.display());
        }
        ASSERT_NE(box, 0u) << "no box showed\n" << runner.Output();
        const std::vector<std::string> environment = {"DISPLAY=" + screen.name()};
        for (const std::vector<std::string>& step :
             {std::vector<std::string>{kXdotool, "windowfocus", "--sync", std::to_string(box)},
              std::vector<std::string>{kXdotool, "key", key}}) {
            ChildProcess person(kXdotool, step, "", environment);
            const ProcessResult done = person.Wait(20);
            ASSERT_TRUE(done.exited && done.exitCode == 0) << person.Output();
        }
        const ProcessResult result = runner.Wait(20);
        EXPECT_FALSE(result.timedOut) << "the box stayed open";
        EXPECT_TRUE(result.exited) << runner.Output();
        EXPECT_EQ(result.exitCode, 1) << runner.Output();
    }
}

} // namespace
