// The runner as a whole process: game-file choice, start-up log, pacing window, clean exit.
#include "GameDescription.h"
#include "support/GameBuilders.h"
#include "support/Process.h"
#include "support/ProfileDump.h"
#include "support/TestPaths.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::vector<unsigned char> kEmptyContainer = {'F', 'O', 'R', 'M', 0, 0, 0, 0};

// A copy of the runner in its own folder, so "data.win" can lie beside it.
std::string CopyRunnerTo(const fs::path& dir)
{
    fs::path exe = dir / "velmora";
    fs::copy_file(TestPaths::RunnerExecutable(), exe, fs::copy_options::overwrite_existing);
    return exe.string();
}

TEST(RunnerProcess, HeadlessWithoutAGameExitsOne)
{
    // A runner without an embedded game of its own and no game file.
    fs::path dir = TestPaths::MakeTempDir("nogame");
    fs::path exe = dir / "velmora_fixtures";
    fs::copy_file(TestPaths::FixtureRunnerExecutable(), exe, fs::copy_options::overwrite_existing);
    ChildProcess child(exe.string(), {exe.string(), "-headless"}, "", {"VELMORA_FIXTURE=no_container"});
    ProcessResult result = child.Wait(20);
    EXPECT_TRUE(result.exited) << child.Output();
    EXPECT_EQ(result.exitCode, 1);
}

TEST(RunnerProcess, AHeadlessRunKeepsNoDrawingAndItsMemoryStaysFlat)
{
    // 3,000 frames of drawing without a window: the device keeps no call, and
    // memory between frame 100 and frame 3,000 grows by less than 8 MB (a device
    // that kept every call grew by about 15 KB a frame).
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    ChildProcess child(exe, {exe, "-headless"}, "", {"VELMORA_FIXTURE=frames"});
    ProcessResult result = child.Wait(120);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("device calls kept 0\n"), std::string::npos) << result.output;
    const size_t at = result.output.find("resident growth kb ");
    ASSERT_NE(at, std::string::npos) << result.output;
    EXPECT_LT(std::stol(result.output.substr(at + 19)), 8 * 1024) << result.output;
}

TEST(RunnerProcess, DataWinBesideTheExecutableIsChosenFromAnotherFolder)
{
    fs::path dir = TestPaths::MakeTempDir("besideexe");
    std::string exe = CopyRunnerTo(dir);
    WriteBinaryFile((dir / "data.win").string(), kEmptyContainer);
    fs::path elsewhere = TestPaths::MakeTempDir("cwd");
    std::string log = (elsewhere / "log.txt").string();

    ChildProcess child(exe, {exe, "-headless", "-debugoutput", log}, elsewhere.string());
    ASSERT_TRUE(WaitForFileText(log, "Entering main loop.", 20)) << ReadTextFile(log);
    child.Signal(SIGTERM);
    ProcessResult result = child.Wait(20);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0);
    std::string text = ReadTextFile(log);
    EXPECT_NE(text.find("RunnerLoadGame: " + (dir / "data.win").string() + "\n"), std::string::npos) << text;
    // No "options.ini": only the check line.
    EXPECT_NE(text.find("Checking if INIFile exists at " + dir.string() + "/options.ini\n"), std::string::npos);
    EXPECT_EQ(text.find("Exists, loading"), std::string::npos);
    EXPECT_NE(text.find("IFF wad found\n"), std::string::npos);
    // Headless: nothing on standard output.
    EXPECT_EQ(result.output, "");
}

TEST(RunnerProcess, GameOptionReplacesDataWinAndOptionsIniIsFound)
{
    fs::path dir = TestPaths::MakeTempDir("gameopt");
    std::string exe = CopyRunnerTo(dir);
    WriteBinaryFile((dir / "data.win").string(), kEmptyContainer);
    fs::path other = TestPaths::MakeTempDir("other game");
    WriteBinaryFile((other / "my game.win").string(), kEmptyContainer);
    WriteBinaryFile((other / "options.ini").string(), {'[', 'W', 'i', 'n', 'd', 'o', 'w', 's', ']', '\n'});
    std::string log = (dir / "log.txt").string();

    ChildProcess child(exe, {exe, "-headless", "-game", (other / "my game.win").string(), "-debugoutput", log});
    ASSERT_TRUE(WaitForFileText(log, "Entering main loop.", 20)) << ReadTextFile(log);
    child.Signal(SIGINT);
    ProcessResult result = child.Wait(20);
    EXPECT_EQ(result.exitCode, 0);
    std::string text = ReadTextFile(log);
    EXPECT_NE(text.find("RunnerLoadGame: " + (other / "my game.win").string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INIFile " + (other / "options.ini").string() + " Exists, loading....\n"), std::string::npos);
    // The frame statistics close the run: least, greatest and mean frame rate.
    const size_t stats = text.find("minFPS, maxFPS, avgFPS\n");
    ASSERT_NE(stats, std::string::npos) << text;
    int least = -1, greatest = -1, mean = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + stats, "minFPS, maxFPS, avgFPS\n%d, %d, %d\n", &least, &greatest, &mean), 3);
    // (All 0 when the run ended before its first frame did.)
    EXPECT_GE(least, 0);
    EXPECT_LE(least, mean);
    EXPECT_LE(mean, greatest);
}

TEST(RunnerProcess, AContainerThatIsNotFormIsRefusedWithAMessage)
{
    fs::path dir = TestPaths::MakeTempDir("notform");
    WriteBinaryFile((dir / "bad.win").string(), {'J', 'U', 'N', 'K', 1, 2, 3, 4, 5, 6});
    WriteBinaryFile((dir / "short.win").string(), {'F', 'O'});
    WriteBinaryFile((dir / "length.win").string(), {'F', 'O', 'R', 'M', 99, 0, 0, 0});
    // A right length word does not make up for another tag.
    WriteBinaryFile((dir / "magic.win").string(), {'M', 'R', 'O', 'F', 0, 0, 0, 0});
    for (const char* name : {"bad.win", "short.win", "length.win", "magic.win"}) {
        ProcessResult result =
            RunProcess(TestPaths::RunnerExecutable(),
                       {TestPaths::RunnerExecutable(), "-headless", "-game", (dir / name).string()}, 20);
        EXPECT_TRUE(result.exited) << name << ": signal " << result.signal;
        EXPECT_EQ(result.exitCode, 1) << name;
        EXPECT_NE(result.output.find("bad game file"), std::string::npos) << name << ": " << result.output;
    }
}

// The second pass refuses what the first cannot see (here a chunk that no reader
// knows): the reason is shown, the process ends with code 1 and frees what it
// had loaded (the sanitizer build checks for leaks).
TEST(RunnerProcess, AContainerRefusedByTheSecondPassEndsWithCodeOne)
{
    fs::path dir = TestPaths::MakeTempDir("secondpass");
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.extraChunks.push_back({"ZZZZ", {1, 2, 3, 4}});
    std::vector<uint8_t> container = vlpack::Pack(game).container;
    WriteBinaryFile((dir / "game.win").string(), std::vector<unsigned char>(container.begin(), container.end()));
    ProcessResult result = RunProcess(TestPaths::RunnerExecutable(),
                                      {TestPaths::RunnerExecutable(), "-headless", "-game", (dir / "game.win").string()}, 30);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Unable to load the game: bad game file: ZZZZ chunk: no reader knows this chunk\n"),
              std::string::npos)
        << result.output;
}

// Started with no display (a server, a session over ssh), the runner does not
// play unseen: it says so on standard error, points to -headless and exits 1;
// the game itself runs with -headless.
TEST(RunnerProcess, WithoutADisplayItSaysSoAndExitsOne)
{
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leaks = std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0";
    const std::string exe = TestPaths::RunnerExecutable();
    const struct {
        const char* what;
        std::vector<std::string> display; // env arguments for the display
        const char* why;
    } cases[] = {
        {"no DISPLAY", {"-u", "DISPLAY"}, "No display found (DISPLAY is not set)"},
        {"a display that does not exist", {"DISPLAY=:4711"}, "No display found (the display \":4711\" cannot be opened)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"/usr/bin/env", "-u", "WAYLAND_DISPLAY"};
        arguments.insert(arguments.end(), c.display.begin(), c.display.end());
        arguments.insert(arguments.end(), {leaks, exe});
        ProcessResult result = RunProcess("/usr/bin/env", arguments, 30);
        EXPECT_TRUE(result.exited) << c.what << "\n" << result.output;
        EXPECT_EQ(result.exitCode, 1) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find(c.why), std::string::npos) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find("Start it with -headless to run it without one."), std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("Entering main loop"), std::string::npos) << result.output;
    }
    // With -headless the same start plays without a window until it is ended.
    fs::path dir = TestPaths::MakeTempDir("nodisplay");
    ChildProcess headless("/usr/bin/env",
                          {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", leaks, exe, "-headless",
                           "-debugoutput", (dir / "log.txt").string()});
    ASSERT_TRUE(WaitForFileText((dir / "log.txt").string(), "Entering main loop.", 30)) << headless.Output();
    headless.Signal(SIGTERM);
    ProcessResult ended = headless.Wait(30);
    EXPECT_TRUE(ended.exited) << headless.Output();
    EXPECT_EQ(ended.exitCode, 0) << headless.Output();
}

TEST(RunnerProcess, OpensAWindowUnderADisplayAndExitsCleanlyOnSigterm)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    fs::path dir = TestPaths::MakeTempDir("window");
    WriteBinaryFile((dir / "data.win").string(), kEmptyContainer);
    std::string log = (dir / "log.txt").string();
    // A windowed runner loads the desktop stack (SDL, D-Bus, X11, Mesa), whose
    // own leaks at exit the sanitizer build cannot tell from ours reliably: its
    // leak check is off here. The engine's leaks are checked by the in-process
    // tests and the headless runs.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::string dump = (dir / "profile.txt").string();
    ChildProcess child(TestPaths::RunnerExecutable(),
                       {TestPaths::RunnerExecutable(), "-game", (dir / "data.win").string(), "-debugoutput", log,
                        "-profiledump", dump, "1"},
                       "", {std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ASSERT_TRUE(child.WaitForOutput("Entering main loop.", 20)) << child.Output();
    // The first dump is written a second after the first frame: the frames
    // are paced at the game's 60 per second, never run as fast as they can.
    ASSERT_TRUE(WaitForFileText(dump, "[DoAStep]", 20)) << child.Output();
    const int frames = ProfileDump_FrameCount(ReadTextFile(dump));
    EXPECT_GT(frames, 10);
    EXPECT_LE(frames, 62);
    child.Signal(SIGTERM);
    ProcessResult result = child.Wait(20);
    std::string text = ReadTextFile(log);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << child.Output() << "\n--- log ---\n" << text;
    EXPECT_NE(text.find("Ombra Runner v1.0(999)[r32908]"), std::string::npos);
    EXPECT_NE(text.find("Create Window\n"), std::string::npos);
    EXPECT_EQ(text.find("No display"), std::string::npos) << text;
}

} // namespace
