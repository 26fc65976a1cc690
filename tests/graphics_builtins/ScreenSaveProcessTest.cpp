// The real runner under a display: a room's Draw GUI event saves the screen
// with screen_save and screen_save_part and the application surface with
// surface_save; the files land in the save area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/PictureTest.h"
#include "support/Process.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Png ReadPng(const fs::path& path)
{
    Png png;
    png.rgba = PictureTest_ReadPng(path.string(), &png.width, &png.height);
    return png;
}

TEST(ScreenSaveProcess, TheScreenIsTheApplicationSurfaceMadeOpaque)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    const fs::path data = TestPaths::MakeTempDir("screen-save");
    // The desktop stack's own leaks at exit are not the engine's (see RunnerProcessTest).
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    ChildProcess child(exe, {exe, "-output", "/dev/null"}, "",
                       {"VELMORA_FIXTURE=screen_save", "XDG_DATA_HOME=" + data.string(),
                        std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ProcessResult result = child.Wait(60);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_NE(result.output.find("saved\n"), std::string::npos) << result.output;

    const fs::path area = data / "Screen Fixture";
    const Png shot = ReadPng(area / "shot.png"), app = ReadPng(area / "app.png");
    ASSERT_EQ(shot.width, 200);
    ASSERT_EQ(shot.height, 150);
    ASSERT_EQ(app.width, 200);
    ASSERT_EQ(app.height, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(std::memcmp(shot.At(x, y), app.At(x, y), 3), 0) << x << "," << y;
            ASSERT_EQ(shot.At(x, y)[3], 255) << x << "," << y;
        }
    // The room's drawing is there, red and blue in their places.
    EXPECT_EQ(std::vector<uint8_t>(shot.At(30, 30), shot.At(30, 30) + 3), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(shot.At(150, 120), shot.At(150, 120) + 3), (std::vector<uint8_t>{0, 128, 255}));
    EXPECT_EQ(std::vector<uint8_t>(shot.At(100, 80), shot.At(100, 80) + 3), (std::vector<uint8_t>{0, 0, 0}));

    // x -10 and width 30: a 20-pixel strip from x 0; with width 10 nothing.
    const Png strip = ReadPng(area / "strip.png");
    ASSERT_EQ(strip.width, 20);
    ASSERT_EQ(strip.height, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(std::memcmp(strip.At(x, y), shot.At(x, y + 15), 4), 0) << x << "," << y;
    EXPECT_FALSE(fs::exists(area / "nothing.png"));
}

} // namespace
