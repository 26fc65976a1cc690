/*
 * Checks where console text ends up and in what form. rel_csol writes to the output file, dbg_csol
 * to the debug file, and silent_csol joins the debug file once Console_ApplyDebugOutput has run.
 * Standard output gets an escaped copy unless quiet is set, while the logs keep the text as given.
 * The tests steer all this through the shared g_ConsoleSettings, which the fixture resets around
 * each test.
 */
#include "Files/Base/Console.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Host/Terminal/HostTerminal.h"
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
    // Changing the settings alone does not switch silent_csol, as
    // DebugOutputTakesDebugAndStartUpLines shows, so the defaults have to be applied as well.
    void TearDown() override
    {
        g_ConsoleSettings = ConsoleSettings{};
        Console_ApplyDebugOutput();
    }
    std::string dir;
};

TEST(TerminalText, ControlCharactersAreEscaped)
{
    struct Case {
        std::string given, shown;
    };
    // Line feeds, tabs and bytes above 0x7F pass, which keeps UTF-8 whole. A carriage return
    // passes only right before a line feed; alone it could overwrite the line, so it is shown as
    // \x0D. The zero byte case gives its length, 8, because a plain literal would end at "nul".
    for (const Case& c : {Case{"plain text\n", "plain text\n"}, Case{"tab\there", "tab\there"},
                          Case{"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
                          Case{"line\r\n", "line\r\n"}, Case{"over\rwrite", "over\\x0Dwrite"},
                          Case{std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
                          Case{"ends with\r", "ends with\\x0D"}, Case{"caf\xc3\xa9", "caf\xc3\xa9"}}) {
        EXPECT_EQ(HostTerminal_Escape(c.given.data(), c.given.size()), c.shown) << c.given;
    }
}

TEST_F(ConsoleTest, TextReachesTheTerminalEscapedAndTheLogUnchanged)
{
    g_ConsoleSettings.debugOutputSwitch = true;
    g_ConsoleSettings.debugOutputFile = dir + "/debug.txt";
    for (bool newFormat : {false, true}) {
        // New-format games have their line breaks rewritten on the way to standard output; the
        // escaping must be the same with and without that step.
        g_ConsoleSettings.newFormatGame = newFormat;
        ::testing::internal::CaptureStdout();
        dbg_csol->Output("name: %s\n", "\x1b[2Jgone");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "name: \\x1B[2Jgone\n") << newFormat;
    }
    // Both passes of the loop are there, so the second line was appended to the first.
    EXPECT_EQ(ReadTextFile(dir + "/debug.txt"), "name: \x1b[2Jgone\nname: \x1b[2Jgone\n");
}

TEST_F(ConsoleTest, TheLogStaysOpenYetHoldsEveryLineAtOnceAndFollowsANewName)
{
    g_ConsoleSettings.debugOutputSwitch = true;
    g_ConsoleSettings.quiet = true;
    g_ConsoleSettings.debugOutputFile = dir + "/first.txt";
    for (int i = 0; i < 3; ++i) {
        dbg_csol->Output("line %d\n", i);
        EXPECT_EQ(ReadTextFile(dir + "/first.txt").size(), 7u * (i + 1)); // flushed with each line
    }
    // Only the name changes, with no call to apply it: the next line has to notice and open the
    // new file.
    g_ConsoleSettings.debugOutputFile = dir + "/second.txt";
    dbg_csol->Output("moved\n");
    EXPECT_EQ(ReadTextFile(dir + "/first.txt"), "line 0\nline 1\nline 2\n");
    EXPECT_EQ(ReadTextFile(dir + "/second.txt"), "moved\n");
}

TEST(MessageBoxText, ABoxWithoutACaptionPrintsTheTextAlone)
{
    HostMessageBox_SetBackend(Host::MessageBoxBackend::Null);
    ::testing::internal::CaptureStderr();
    // With a caption the line reads caption, colon, blank, text; without one the separator goes
    // too. Box text is escaped like terminal text.
    HostMessageBox_Show("", "Unable to find game!!: x", {"OK"}, 0);
    HostMessageBox_Show("Game", "text\x1b[2J", {"OK"}, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to find game!!: x\nGame: text\\x1B[2J\n");
}

TEST_F(ConsoleTest, OutputFileTakesReleaseLinesOnly)
{
    g_ConsoleSettings.outputSwitch = true;
    g_ConsoleSettings.outputFile = dir + "/out.txt";
    g_ConsoleSettings.quiet = true;
    dbg_csol->Output("a warning %d\n", 1);
    // The percent sign comes in through the argument, so the finished text must not be used as a
    // format a second time.
    rel_csol->Output("ERROR!!! :: %s\n", "100% sure");
    EXPECT_EQ(ReadTextFile(dir + "/out.txt"), "ERROR!!! :: 100% sure\n");
}

TEST_F(ConsoleTest, DebugOutputTakesDebugAndStartUpLines)
{
    g_ConsoleSettings.debugOutputSwitch = true;
    g_ConsoleSettings.debugOutputFile = dir + "/debug.txt";
    g_ConsoleSettings.quiet = true;
    // The switch is already on, yet this line must be missing from the file: silent_csol starts
    // writing only after the call below.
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

    // The same console now prints, which shows that the empty capture above was due to quiet.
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
    // Both orders of the pair, "\r\n" and "\n\r", become one line feed. Unfolded, the return
    // before "c" would be shown as \x0D, since no line feed follows it.
    rel_csol->Output("a\r\nb\n\rc\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "a\nb\nc\n");
    EXPECT_EQ(ReadTextFile(dir + "/out.txt"), "a\r\nb\n\rc\n"); // the log keeps the text unchanged
}

TEST_F(ConsoleTest, LongTextIsCutAt4095Characters)
{
    g_ConsoleSettings.outputSwitch = true;
    g_ConsoleSettings.outputFile = dir + "/out.txt";
    g_ConsoleSettings.quiet = true;
    // The limit applies to the formatted result, as the format itself is only two characters long.
    // The exact size also shows that no line break is added to the log.
    rel_csol->Output("%s", std::string(6000, 'x').c_str());
    EXPECT_EQ(ReadTextFile(dir + "/out.txt").size(), 4095u);
}

} // namespace
