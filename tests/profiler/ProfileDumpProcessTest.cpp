// "-profiledump" in a real run of the runner: periodic dumps and the last dump
// at the end of the run.
#include "support/Process.h"
#include "support/ProfileDump.h"
#include "support/TestPaths.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Eight bytes: the tag FORM and a zero 32-bit length, so no chunks follow. Both tests rely on the
// runner reaching its main loop with a game file this small.
const std::vector<unsigned char> kEmptyContainer = {'F', 'O', 'R', 'M', 0, 0, 0, 0};

// Starts the runner with a one-second interval, keeps the frame count of an early dump, then ends
// the run and checks that the same file was rewritten with a higher count.
TEST(ProfileDumpProcess, DumpsEverySecondAndAtTheEnd)
{
    fs::path dir = TestPaths::MakeTempDir("profiledump");
    std::string game = (dir / "data.win").string();
    WriteBinaryFile(game, kEmptyContainer);
    std::string dump = (dir / "profile.txt").string();
    std::string log = (dir / "log.txt").string();
    const std::string exe = TestPaths::RunnerExecutable();
    // The list repeats the executable because its first element serves as argv[0]. The "1" after
    // the dump path is the interval in seconds.
    ChildProcess child(exe, {exe, "-game", game, "-headless", "-profiledump", dump, "1", "-debugoutput", log});
    ASSERT_TRUE(WaitForFileText(log, "Entering main loop.", 20)) << ReadTextFile(log);
    // The first dump comes a second after the first frame.
    ASSERT_TRUE(WaitForFileText(dump, "[DoAStep]", 20)) << ReadTextFile(log);
    // Read while the child still runs, so this count is a lower bound that the last dump has to
    // pass.
    int periodicFrames = ProfileDump_FrameCount(ReadTextFile(dump));
    EXPECT_GT(periodicFrames, 10);
    // Gives the child time to run more frames; without them the final count could equal the
    // periodic one.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    child.Signal(SIGTERM);
    ProcessResult result = child.Wait(20);
    // A SIGTERM must lead to an ordinary exit with code 0, since the last dump is written on the
    // way out.
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0);

    std::string text = ReadTextFile(dump);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(text.rfind(game + " (Win32)\n\n", 0), 0u) << text;
    EXPECT_GT(ProfileDump_FrameCount(text), periodicFrames) << text; // rewritten at the end of the run
    for (const char* mark : {"[RoomSpeedSync]", "[DoAStep]", "[UpdateActiveLists]", "[HandleInstanceMovement]"})
        EXPECT_NE(text.find(std::string("\n") + mark + " "), std::string::npos) << mark << "\n" << text;
    EXPECT_NE(text.find("CALL"), std::string::npos);
    EXPECT_NE(ReadTextFile(log).find("Dumping profile data to " + dump + "\n"), std::string::npos);
}

TEST(ProfileDumpProcess, IntervalZeroWritesOnlyAtTheEndAndANameWithoutAFolderIsPlacedInTheSaveArea)
{
    // A game without a name gets the save area's fixed folder, never the working folder.
    fs::path dir = TestPaths::MakeTempDir("profiledump0");
    std::string game = (dir / "data.win").string();
    WriteBinaryFile(game, kEmptyContainer);
    std::string log = (dir / "log.txt").string();
    const fs::path data = dir / "data";
    const std::string exe = TestPaths::RunnerExecutable();
    ChildProcess child(exe, {exe, "-game", game, "-headless", "-profiledump", "prof.txt", "0", "-debugoutput", log},
                       dir.string(), {"XDG_DATA_HOME=" + data.string()});
    ASSERT_TRUE(WaitForFileText(log, "Entering main loop.", 20)) << ReadTextFile(log);
    // Longer than the one-second interval of the first test, so a zero taken for a short interval
    // would already have left a file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const fs::path dump = data / "Velmora Game" / "prof.txt";
    EXPECT_FALSE(fs::exists(dump));
    child.Signal(SIGTERM);
    ProcessResult result = child.Wait(20);
    EXPECT_EQ(result.exitCode, 0);
    std::string text = ReadTextFile(dump.string());
    // More than 30 frames in at least 1.5 seconds asks for just 20 a second, which leaves room for
    // a slow machine.
    EXPECT_GT(ProfileDump_FrameCount(text), 30) << text;
    EXPECT_NE(text.find("[DoAStep]"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir / "prof.txt"));
}

} // namespace
