// The runner with the game compiled in, started as a player starts it: no
// arguments, the embedded container, one window.
#include "GameDescription.h"
#include "support/GameBuilders.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A copy of the runner alone in a folder: no "data.win" beside it.
std::string LoneRunner(const char* tag)
{
    fs::path exe = fs::path(TestPaths::MakeTempDir(tag)) / "velmora";
    fs::copy_file(TestPaths::RunnerExecutable(), exe, fs::copy_options::overwrite_existing);
    return exe.string();
}

// The desktop stack's own leaks at exit are not the engine's (see RunnerProcessTest).
std::vector<std::string> WindowEnvironment()
{
    const char* lsan = std::getenv("LSAN_OPTIONS");
    return {std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"};
}

// The container is prepared and the room started (the console's last line
// before the main loop, after the world's Create has placed the layout), and
// the frames then run the game's events without a runtime error. What the
// world places is checked in the harness (World.TheRealBootPlacesTheLayout).
void ExpectTheRoomsCreationsAndTheFrames(const std::string& log)
{
    ASSERT_NE(log.find("Total memory used"), std::string::npos) << log;
    EXPECT_EQ(log.find("Not built yet: vls_Object_"), std::string::npos) << "every object event is built\n" << log;
    EXPECT_EQ(log.find("ERROR in"), std::string::npos) << log;
}

// The frames run: the main loop is entered and the game keeps running for the seconds given.
void WaitForTheFrames(const std::string& log, int seconds = 1)
{
    ASSERT_TRUE(WaitForFileText(log, "Entering main loop.", 30)) << ReadTextFile(log);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

TEST(GameProcess, StartsWithoutArgumentsInAWindowAndClosesOnSigterm)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string exe = LoneRunner("game");
    ChildProcess child(exe, {exe}, "", WindowEnvironment());
    // The console's last line before the main loop.
    ASSERT_TRUE(child.WaitForOutput("Total memory used", 30)) << child.Output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    child.Signal(SIGTERM);
    ProcessResult result = child.Wait(20);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ExpectTheRoomsCreationsAndTheFrames(result.output);
}

TEST(GameProcess, TheLogNamesTheProgramAsTheGameFileAndTheWindowClosesOnSigint)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string exe = LoneRunner("gamelog");
    std::string log = (fs::path(exe).parent_path() / "log.txt").string();
    ChildProcess child(exe, {exe, "-debugoutput", log}, "", WindowEnvironment());
    WaitForTheFrames(log);
    child.Signal(SIGINT);
    ProcessResult result = child.Wait(20);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::string text = ReadTextFile(log);
    EXPECT_NE(text.find("RunnerLoadGame: (null)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OBG Game launching. Game file: " + exe + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Create Window\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Loaded File"), std::string::npos) << text;
    ExpectTheRoomsCreationsAndTheFrames(text);
}

TEST(GameProcess, AGameFileTakesThePlaceOfTheEmbeddedGame)
{
    fs::path dir = TestPaths::MakeTempDir("gamefile");
    WriteBinaryFile((dir / "other.win").string(), {'F', 'O', 'R', 'M', 0, 0, 0, 0});
    std::string log = (dir / "log.txt").string();
    std::string exe = LoneRunner("gamefile_runner");
    ChildProcess child(exe, {exe, "-headless", "-game", (dir / "other.win").string(), "-debugoutput", log});
    ASSERT_TRUE(WaitForFileText(log, "Entering main loop.", 20)) << ReadTextFile(log);
    child.Signal(SIGTERM);
    ProcessResult result = child.Wait(20);
    EXPECT_EQ(result.exitCode, 0);
    std::string text = ReadTextFile(log);
    EXPECT_NE(text.find("Loaded File " + (dir / "other.win").string() + "(8)\n"), std::string::npos) << text;
    // The empty container places nothing: no event of the game runs.
    EXPECT_EQ(text.find("Not built yet"), std::string::npos) << text;
}

// The game's own container named with "-game" runs with the compiled game it
// was made for.
TEST(GameProcess, TheGamesOwnContainerRunsWhenNamed)
{
    const std::string log = (fs::path(TestPaths::MakeTempDir("owngame")) / "log.txt").string();
    const std::string exe = LoneRunner("owngame_runner");
    ChildProcess child(exe, {exe, "-headless", "-game", VL_GAME_CONTAINER, "-debugoutput", log});
    // Thousands of unpaced frames over the placed layout: a runtime error would end the run with code 1.
    WaitForTheFrames(log, 2);
    child.Signal(SIGTERM);
    ProcessResult result = child.Wait(20);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string text = ReadTextFile(log);
    EXPECT_NE(text.find("Loaded File " + std::string(VL_GAME_CONTAINER)), std::string::npos) << text;
    ExpectTheRoomsCreationsAndTheFrames(text);
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

// A container made for another compiled game is refused: it cannot run without
// the functions its code records name.
TEST(GameProcess, AContainerMadeForAnotherCompiledGameIsRefused)
{
    struct Case {
        const char* name;
        vlpack::GameDescription game;
        std::string message;
    };
    vlpack::GameDescription scripts;
    scripts.scripts = {{"not_this_game"}};
    scripts.rooms = {MakeRoom("room0", {})};
    vlpack::GameDescription events;
    events.objects = {MakeObject("obj_elsewhere", {{3, 0}})};
    events.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    const std::vector<Case> cases = {
        {"script", scripts, "script not_this_game runs compiled function 0, which is "},
        {"event", events, "an event of object obj_elsewhere runs compiled function 0, which is "},
    };
    const fs::path dir = TestPaths::MakeTempDir("othergame");
    for (const Case& c : cases) {
        const std::vector<uint8_t> container = vlpack::Pack(c.game).container;
        const std::string file = (dir / (std::string(c.name) + ".win")).string();
        WriteBinaryFile(file, std::vector<unsigned char>(container.begin(), container.end()));
        ProcessResult result =
            RunProcess(TestPaths::RunnerExecutable(), {TestPaths::RunnerExecutable(), "-headless", "-game", file}, 30);
        EXPECT_TRUE(result.exited) << c.name << ": " << result.output;
        EXPECT_EQ(result.exitCode, 1) << c.name << ": " << result.output;
        EXPECT_NE(result.output.find("Unable to load the game: The game file needs its compiled game: " + c.message),
                  std::string::npos)
            << c.name << ": " << result.output;
        EXPECT_EQ(result.output.find("bad game file"), std::string::npos) << c.name << ": " << result.output;
    }
}

} // namespace
