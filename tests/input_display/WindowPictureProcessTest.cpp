// What a window that does not fill the screen shows, read back from the X
// server at sizes whose rows are no multiple of a power of two: every pixel
// keeps its colour's bytes in their places (red, green, blue), on a start
// window and on a window back from full screen, and the window is TrueColor.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "support/Process.h"
#include "support/TestPaths.h"
#include "support/XScreen.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::string Hex(const Rgb& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

TEST(WindowPictureProcess, AWindowSmallerThanTheScreenShowsItsColoursUnchanged)
{
    const Rgb kLeft{0xFF, 0x20, 0x70}, kRight{0x20, 0x70, 0xFF};
    const struct {
        int width, height;
        bool fullScreenFirst;
    } cases[] = {{600, 600, true}, {420, 540, false}, {801, 599, false}, {600, 600, false}};
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size + (c.fullScreenFirst ? " after full screen" : " from the start"));
        XScreen screen("1280x720x24");
        ASSERT_NE(screen.display(), nullptr) << "no Xvfb";
        const char* lsan = std::getenv("LSAN_OPTIONS");
        std::vector<std::string> environment = {"DISPLAY=" + screen.name(), "VELMORA_FIXTURE=picture",
                                                "VELMORA_WINDOW=" + size,
                                                std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"};
        if (c.fullScreenFirst)
            environment.push_back("VELMORA_FULLSCREEN_FIRST=1");
        const std::string exe = TestPaths::FixtureRunnerExecutable();
        ChildProcess game(exe, {exe}, "", environment);
        ASSERT_TRUE(game.WaitForOutput("shown " + size, 120)) << game.Output();
        // The picture of the next presented frames, read once it has the window's size.
        Grab grab;
        for (int tries = 0; tries < 200 && (grab.width != c.width || grab.height != c.height); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            grab = GrabWindowOf(screen.display(), game.Pid());
        }
        ASSERT_EQ(grab.width, c.width) << game.Output();
        ASSERT_EQ(grab.height, c.height);
        // A TrueColor window: its pixels are what the display shows, with no
        // colormap (a DirectColor visual's) between them and a screen grab.
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(screen.display(), XWindowOfProcess(screen.display(), game.Pid()), &attributes));
        EXPECT_EQ(attributes.visual->c_class, TrueColor);
        // Every pixel is one of the two colours, each on its side of the middle
        // (the column at the middle may be either).
        std::map<std::string, int> wrong;
        for (int y = 0; y < grab.height; ++y)
            for (int x = 0; x < grab.width; ++x) {
                const uint8_t* p = grab.At(x, y);
                const Rgb pixel{p[0], p[1], p[2]};
                const int middle = c.width / 2;
                const bool fits = x < middle - 1 ? pixel == kLeft : x > middle + 1 ? pixel == kRight
                                                                                   : pixel == kLeft || pixel == kRight;
                if (!fits)
                    ++wrong[Hex(pixel) + (x < middle ? " left" : " right")];
            }
        std::string report;
        for (const auto& [colour, count] : wrong)
            report += colour + " x" + std::to_string(count) + "\n";
        EXPECT_TRUE(wrong.empty()) << report;
        game.Signal(SIGTERM);
        const ProcessResult result = game.Wait(30);
        EXPECT_TRUE(result.exited) << game.Output();
        EXPECT_EQ(result.exitCode, 0) << game.Output();
    }
}

} // namespace
