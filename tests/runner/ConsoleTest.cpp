#include "Files/Base/Console.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestPaths::MakeTempDir("console");
        g_ConsoleSettings = ConsoleSettings{};
    }
    void TearDown() override
    {
        g_ConsoleSettings = ConsoleSettings{};
        Console_ApplyDebugOutput();
    }
    std::string dir;
};

TEST_F(ConsoleTest, OutputFileTakesReleaseLinesOnly)
{
    g_ConsoleSettings.outputSwitch = true;
    g_ConsoleSettings.outputFile = dir + "/out.txt";
    g_ConsoleSettings.quiet = true;
    dbg_csol->Output("a warning %d\n", 1);
    rel_csol->Output("ERROR!!! :: %s\n", "100% sure");
    EXPECT_EQ(ReadTextFile(dir + "/out.txt"), "ERROR!!! :: 100% sure\n");
}

TEST_F(ConsoleTest, DebugOutputTakesDebugAndStartUpLines)
{
    g_ConsoleSettings.debugOutputSwitch = true;
    g_ConsoleSettings.debugOutputFile = dir + "/debug.txt";
    g_ConsoleSettings.quiet = true;
    silent_csol->Output("hidden\n");
    Console_ApplyDebugOutput();
    silent_csol->Output("Create Window\n");
    dbg_csol->Output("warn\n");
    rel_csol->Output("release\n");
    EXPECT_EQ(ReadTextFile(dir + "/debug.txt"), "Create Window\nwarn\n");
}

TEST_F(ConsoleTest, HeadlessWritesNothingToStandardOutputButFillsTheLog)
{
    g_ConsoleSettings.outputSwitch = true;
    g_ConsoleSettings.outputFile = dir + "/out.txt";
    g_ConsoleSettings.quiet = true;
    ::testing::internal::CaptureStdout();
    rel_csol->Output("line\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadTextFile(dir + "/out.txt"), "line\n");

    g_ConsoleSettings.quiet = false;
    ::testing::internal::CaptureStdout();
    rel_csol->Output("shown\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "shown\n");
}

TEST_F(ConsoleTest, NewFormatGamesFoldLineBreakPairsOnStandardOutput)
{
    g_ConsoleSettings.newFormatGame = true;
    g_ConsoleSettings.outputSwitch = true;
    g_ConsoleSettings.outputFile = dir + "/out.txt";
    ::testing::internal::CaptureStdout();
    rel_csol->Output("a\r\nb\n\rc\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "a\nb\nc\n");
    EXPECT_EQ(ReadTextFile(dir + "/out.txt"), "a\r\nb\n\rc\n"); // the log keeps the text unchanged
}

TEST_F(ConsoleTest, LongTextIsCutAt4095Characters)
{
    g_ConsoleSettings.outputSwitch = true;
    g_ConsoleSettings.outputFile = dir + "/out.txt";
    g_ConsoleSettings.quiet = true;
    rel_csol->Output("%s", std::string(6000, 'x').c_str());
    EXPECT_EQ(ReadTextFile(dir + "/out.txt").size(), 4095u);
}

} // namespace
