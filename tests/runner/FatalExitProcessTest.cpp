// Failures the run cannot go on from end the process with their message and a
// non-zero exit code after releasing what start-up acquired: the score table
// and the profile dump are written, and (in the sanitizer build) nothing leaks.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

ProcessResult RunFatalScoreGame(const fs::path& data, const std::vector<std::string>& environment)
{
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    std::vector<std::string> arguments = {"/usr/bin/env", "VELMORA_FIXTURE=fatal_score", "XDG_DATA_HOME=" + data.string()};
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.insert(arguments.end(), {exe, "-headless", "-profiledump", "prof.txt", "0"});
    return RunProcess("/usr/bin/env", arguments, 60, data.string());
}

TEST(FatalExitProcess, AFatalRuntimeErrorExitsOneAndKeepsTheScores)
{
    const fs::path data = TestPaths::MakeTempDir("fatal-runtime");
    const ProcessResult result = RunFatalScoreGame(data, {});
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("step\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("ERROR!!! :: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("The scorer cannot go on."), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("after the error"), std::string::npos) << result.output;
    // The score of the Create event and the profile dump were written on the way out.
    const std::string scores = ReadTextFile((data / "game" / "hiscore.dat").string());
    EXPECT_NE(scores.find("tester"), std::string::npos) << "hiscore.dat: " << scores.size() << " bytes";
    EXPECT_TRUE(fs::exists(data / "game" / "prof.txt"));
}

TEST(FatalExitProcess, ADeviceThatCannotBeCreatedEndsWithItsMessageAndMinusOne)
{
    const fs::path data = TestPaths::MakeTempDir("fatal-device");
    const ProcessResult result = RunFatalScoreGame(data, {"VELMORA_DEVICE_FAULT=refuse"});
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 255) << result.output;
    EXPECT_NE(result.output.find("Failed to create Direct3D Device. Please check that your drivers are up-to-date. "
                                 "Alternatively try switching your computer to a lower resolution to reduce graphics "
                                 "memory requirements.\n"),
              std::string::npos)
        << result.output;
    // No game code ran, and nothing was left behind by the sanitizer's leak check.
    EXPECT_EQ(result.output.find("step\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("LeakSanitizer"), std::string::npos) << result.output;
}

} // namespace
