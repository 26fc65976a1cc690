// The runner with the game compiled in, started as a player starts it: no
// arguments, the embedded container, one window.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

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

// The room's instances are created in the room's order: camera, world (whose
// Create event makes the wind-streak spawner), intro;
// then the frame loop runs the game's step events.
void ExpectTheRoomsCreationsAndTheFrames(const std::string& log)
{
    size_t camera = log.find("Not built yet: vls_Object_o_camera_Create_0\n");
    size_t world = log.find("Not built yet: vls_Object_obj_windstreakspawner_Create_0\n");
    size_t intro = log.find("Not built yet: vls_Object_intro_Create_0\n");
    ASSERT_NE(camera, std::string::npos) << log;
    EXPECT_LT(camera, world);
    EXPECT_LT(world, intro);
    EXPECT_LT(intro, log.find("Entering main loop."));
    const size_t step = log.find("Not built yet: vls_Object_o_camera_Step_0\n");
    EXPECT_NE(step, std::string::npos) << log;
    EXPECT_LT(intro, step);
}

TEST(GameProcess, StartsWithoutArgumentsInAWindowAndClosesOnSigterm)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string exe = LoneRunner("game");
    ChildProcess child(exe, {exe}, "", WindowEnvironment());
    ASSERT_TRUE(child.WaitForOutput("vls_Object_o_camera_Step_0", 30)) << child.Output();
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
    ASSERT_TRUE(WaitForFileText(log, "vls_Object_o_camera_Step_0", 30)) << ReadTextFile(log);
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
    EXPECT_EQ(text.find("vls_Object_o_camera_Create_0"), std::string::npos) << text;
}

} // namespace
