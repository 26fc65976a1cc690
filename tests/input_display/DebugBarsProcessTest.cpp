// "-debug" given before "-game" shows the debug overlay's timing bars over
// every frame, as "Debug=1" in "options.ini" does; after "-game" it does
// nothing. A bytecode game in a 320 x 240 window on an X server of the test's
// own; the bars' quarter ticks are white lines across the top of the window,
// the one at three quarters clear of the frame-rate text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/Process.h"
#include "support/TestPaths.h"
#include "support/XScreen.h"

namespace {

namespace fs = std::filesystem;

// Whether the window shows a white pixel where the tick at three quarters of
// its width runs (from y 8 to 20), once it shows frames (the room's colour).
bool TickShown(const Grab& grab)
{
    for (int y = 10; y < 18; ++y)
        for (int x = grab.width * 3 / 4 - 2; x <= grab.width * 3 / 4 + 1; ++x) {
            const uint8_t* p = grab.At(x, y);
            if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF)
                return true;
        }
    return false;
}

bool ShowsTheRoom(const Grab& grab)
{
    if (grab.width != 320 || grab.height != 240)
        return false;
    const uint8_t* p = grab.At(160, 200);
    return p[0] == 0x10 && p[1] == 0x20 && p[2] == 0x30;
}

TEST(DebugBarsProcess, DebugBeforeTheGameShowsTheTimingBars)
{
    vlpack::GameDescription game;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    game.objects = {MakeObject("obj_main", {{0, 0}})};
    vlpack::Room room = MakeRoom("room0", {Placed(0, 100001)});
    room.width = 320;
    room.height = 240;
    room.colour = 0x302010;
    game.rooms = {room};
    game.bytecode.localCount = 1;
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0),
                     "push.s \"created\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\nexit.i");
    const fs::path dir = TestPaths::MakeTempDir("debug_bars");
    const std::string path = (dir / "game.win").string();
    const std::vector<uint8_t> container = vlpack::Pack(game).container;
    WriteBinaryFile(path, std::vector<unsigned char>(container.begin(), container.end()));
    const std::string exe = TestPaths::RunnerExecutable();
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* ini;
        bool bars;
    } cases[] = {
        {"-debug first", {"-debug", "-game", path}, "", true},
        {"-debug after -game", {"-game", path, "-debug"}, "", false},
        {"Debug=1", {"-game", path}, "[DEFAULT]\nDebug=1\n", true},
        {"neither", {"-game", path}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "options.ini");
        if (*c.ini)
            std::ofstream(dir / "options.ini") << c.ini;
        XScreen screen("640x480x24");
        ASSERT_NE(screen.display(), nullptr) << "no Xvfb";
        const std::string log = (dir / "log.txt").string();
        fs::remove(log);
        std::vector<std::string> argv = {exe, "-output", log};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const char* lsan = std::getenv("LSAN_OPTIONS");
        ChildProcess runner(exe, argv, "",
                            {"DISPLAY=" + screen.name(), "SDL_AUDIODRIVER=dummy",
                             std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
        ASSERT_TRUE(WaitForFileText(log, "created", 120)) << runner.Output();
        // Frames on the screen; a tick within a few more of them when the bars show.
        Grab grab;
        bool frames = false, tick = false;
        for (int i = 0; i < 200 && !tick && !runner.Ended(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            grab = GrabWindowOf(screen.display(), runner.Pid());
            if (ShowsTheRoom(grab)) {
                frames = true;
                tick = TickShown(grab);
                if (!c.bars && i > 40) break;
            }
        }
        EXPECT_TRUE(frames) << grab.width << " x " << grab.height;
        EXPECT_EQ(tick, c.bars);
        runner.Signal(SIGTERM);
        const ProcessResult result = runner.Wait(30);
        EXPECT_TRUE(result.exited) << runner.Output();
        EXPECT_EQ(result.exitCode, 0) << runner.Output();
    }
}

} // namespace
