// The start-up splash in the real runner under a display: "splash.png" beside
// the program and the built-in wide picture that the header asks for are shown,
// letterboxed in the window, before the game begins (grabbed from the X
// server while they show); a game without a splash starts with no splash frame.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Support.h"
#include "support/PictureTest.h"
#include "support/Process.h"
#include "support/TestPaths.h"
#include "support/XWindowOfProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 480;

bool IsBlack(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

class SplashProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        XSetErrorHandler(IgnoreXErrors);
        // The program's own folder holds "splash.png": the runner is copied into a folder of the test's.
        m_folder = fs::path(TestPaths::MakeTempDir("splash"));
        m_runner = (m_folder / "velmora_fixtures").string();
        fs::copy_file(TestPaths::FixtureRunnerExecutable(), m_runner);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    // Starts the fixture; grabs its window until the condition holds for two
    // grabs in a row that are the same (a frame on show, not one being put
    // on the screen), then waits for the end.
    Grab RunAndGrab(const std::vector<std::string>& environment, bool (*shown)(const Grab&), ProcessResult* result)
    {
        std::vector<std::string> env = {"VELMORA_FIXTURE=splash", "XDG_DATA_HOME=" + (m_folder / "data").string()};
        env.insert(env.end(), environment.begin(), environment.end());
        const char* lsan = std::getenv("LSAN_OPTIONS");
        env.push_back(std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0");
        ChildProcess child(m_runner, {m_runner, "-output", "/dev/null"}, "", env);
        Grab seen, previous;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end && child.Output().find("frames before the game") == std::string::npos) {
            Grab grab = GrabWindowOf(m_display, child.Pid());
            if (grab.width == kWidth && grab.height == kHeight && shown(grab) && grab.rgb == previous.rgb) {
                seen = std::move(grab);
                break;
            }
            previous = std::move(grab);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        *result = child.Wait(60);
        return seen;
    }
    Display* m_display = nullptr;
    fs::path m_folder;
    std::string m_runner;
};

TEST_F(SplashProcess, SplashPngBesideTheProgramIsShownLetterboxedBeforeTheGame)
{
    // A magenta picture half as wide as it is high: 240 x 480 in the middle of the window.
    std::vector<uint8_t> rgba(size_t(50) * 100 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = 255, rgba[i + 1] = 0, rgba[i + 2] = 255, rgba[i + 3] = 255;
    std::vector<uint8_t> png;
    ASSERT_TRUE(PNG_EncodeRGBA(rgba.data(), 50, 100, &png));
    WriteBinaryFile((m_folder / "splash.png").string(), png);

    ProcessResult result;
    const Grab grab = RunAndGrab({}, [](const Grab& g) { return !IsBlack(g.At(320, 240)); }, &result);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("frames before the game: 5\n"), std::string::npos) << result.output;
    ASSERT_EQ(grab.width, kWidth) << "the splash was never seen";
    // Every pixel but those at the picture's edges: magenta inside x 200..439, black outside.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (x == 199 || x == 200 || x == 439 || x == 440)
                continue;
            const uint8_t* p = grab.At(x, y);
            const bool inside = x > 200 && x < 440;
            ASSERT_EQ(std::vector<uint8_t>(p, p + 3), inside ? (std::vector<uint8_t>{255, 0, 255}) : (std::vector<uint8_t>{0, 0, 0}))
                << x << "," << y;
        }
}

TEST_F(SplashProcess, TheHeaderFlagShowsTheBuiltinWidePicture)
{
    // The wide picture (1920 x 1080) fills the width: 640 x 360 from y 60, black above and below.
    ProcessResult result;
    const Grab grab = RunAndGrab({"VELMORA_SPLASH_BUILTIN=1"}, [](const Grab& g) { return !IsBlack(g.At(320, 240)); },
                                 &result);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("frames before the game: 5\n"), std::string::npos) << result.output;
    ASSERT_EQ(grab.width, kWidth) << "the splash was never seen";

    ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    size_t size = 0;
    const uint8_t* image = GR_BuiltinTexture_Image(BuiltinTexture_SplashWide, &size);
    ASSERT_NE(image, nullptr);
    const std::string file = (m_folder / "wide.png").string();
    WriteBinaryFile(file, std::vector<unsigned char>(image, image + size));
    int pw = 0, ph = 0;
    const std::vector<uint8_t> picture = PictureTest_ReadPng(file, &pw, &ph);
    ASSERT_EQ(pw, 1920);
    ASSERT_EQ(ph, 1080);
    // (The picture's outermost pixel columns are left out: they meet the window's edge.)
    for (int x : {1, 100, 320, 638}) {
        for (int y : {0, 30, 58, 421, 479})
            EXPECT_TRUE(IsBlack(grab.At(x, y))) << x << "," << y;
        // Inside (away from the lettering), each grabbed pixel is the picture's
        // pixel under its centre, within filtering.
        for (int y : {64, 150, 330, 416}) {
            const uint8_t* expected = &picture[((size_t(y - 60) * 3 + 1) * 1920 + size_t(x) * 3 + 1) * 4];
            const uint8_t* got = grab.At(x, y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], expected[c], 6) << x << "," << y << " channel " << c;
        }
    }
}

TEST_F(SplashProcess, AGameWithoutASplashStartsWithNoSplashFrame)
{
    ProcessResult result;
    RunAndGrab({}, [](const Grab&) { return false; }, &result);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("frames before the game: 0\n"), std::string::npos) << result.output;
}

} // namespace
