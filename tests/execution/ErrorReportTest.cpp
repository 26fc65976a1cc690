/*
 * Checks the text of error reports and what happens when an error is shown: which buttons appear,
 * whether the game ends, and how text is laid out for the dialog. The fixture sets the global
 * event state that a report reads, and replaces the message box with one that records each box and
 * takes its answers from a list. Tests build call stacks from local frames, and TearDown detaches
 * them together with the replaced message box. Two plain tests at the end cover the dialog layout
 * and the growing console buffer.
 */
#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Clipboard/HostClipboard.h"
#include "Host/MessageBox/HostMessageBox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ErrorReportTest : public ::testing::Test {
protected:
    // Puts every test in the Step event of object 2, with no error pending and default options.
    // All of this is global and would otherwise carry over from the test before.
    void SetUp() override
    {
        g_RuntimeErrors.endingByError = false;
        g_RuntimeErrors.allErrorsFatal = false;
        g_RuntimeErrors.quietError = true;
        g_Options = CommandLineOptions{};
        Run_PendingRoom = ROOM_CHANGE_NONE;
        g_CurrentEventType = 3;
        g_CurrentEventNumber = 0;
        g_CurrentEventObject = 2;
        g_CurrentActionNumber = 0;
        // Only object 2 and timeline 1 have names here; other indexes give null.
        RuntimeError_SetNameLookups([](int i) -> const char* { return i == 2 ? "world" : nullptr; },
                                    [](int i) -> const char* { return i == 1 ? "tl_intro" : nullptr; });
        answers.clear();
        shown.clear();
        HostMessageBox_SetProvider([this](const std::string&, const std::string& text,
                                          const std::vector<std::string>& buttons) {
            shown.push_back(text);
            shownButtons.push_back(buttons);
            // Answers are button positions, used up from the front. With none left the box answers
            // 0, the first button, which is Abort.
            int answer = answers.empty() ? 0 : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
    }
    void TearDown() override
    {
        // The provider captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        HostMessageBox_SetProvider(nullptr);
        // The frames are locals of the test body and are gone by now, so the head must not keep
        // pointing at one.
        Callstack_SetHead(nullptr);
        g_RuntimeErrors.endingByError = false;
        Run_PendingRoom = ROOM_CHANGE_NONE;
    }
    std::vector<int> answers;
    std::vector<std::string> shown;
    std::vector<std::vector<std::string>> shownButtons;
};

TEST_F(ErrorReportTest, EventReportNamesEventObjectAndCompiledEventNumberWithTheStack)
{
    CallstackFrame outer{nullptr, "vls_Script_getsign", 12};
    CallstackFrame inner{&outer, "vls_Object_world_Step_0", 3};
    Callstack_SetHead(&inner);
    std::string text = RuntimeError_BuildReport("variable not set", true);
    std::string rule(92, '#'), dashes(92, '-');
    std::string expected = rule + "\nFATAL ERROR in\naction number 0\nof  Step Event0\nfor object world:\n\n\n"
                                  "variable not set\n" +
                           rule + "\n" + dashes +
                           "\ncalled from - vls_Object_world_Step_0 (line 3)\ncalled from - vls_Script_getsign (line 12)\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ErrorReportTest, ScriptFrameKeepsTheActionNumberAndBuiltinFramesHaveNoLine)
{
    // With a script frame on top the report prints this number plus one, so 4 becomes action
    // number 5.
    g_CurrentActionNumber = 4;
    // A line of -1 marks a frame without line information, so its entry ends after the name.
    CallstackFrame builtin{nullptr, "ds_map_find_value", -1};
    CallstackFrame script{&builtin, "vls_Script_getsign", 7};
    Callstack_SetHead(&script);
    // A null message is allowed and leaves its line empty, which is why four line breaks follow
    // the object name.
    std::string text = RuntimeError_BuildReport(nullptr, false);
    EXPECT_NE(text.find("ERROR in\naction number 5\nof  Step Event0\nfor object world:\n\n\n\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("FATAL"), std::string::npos);
    EXPECT_NE(text.find("called from - ds_map_find_value\n"), std::string::npos);
}

TEST_F(ErrorReportTest, TimelineAndShaderHeaders)
{
    // For a timeline moment the same globals are read differently: the number is the time step, 5,
    // and the object is a timeline index, so 1 gives tl_intro.
    g_CurrentEventType = EVENT_TIMELINE_MOMENT;
    g_CurrentEventNumber = 5;
    g_CurrentEventObject = 1;
    std::string text = RuntimeError_BuildReport("bad", true);
    EXPECT_NE(text.find("FATAL ERROR in\naction number 1\nat time step5\nof time line tl_intro:\n\n\nbad"),
              std::string::npos)
        << text;

    g_CurrentEventType = EVENT_SHADER;
    // The flag selects the word Fragment. Shader reports name the shader in place of an action,
    // event and object.
    RuntimeError_SetShaderContext("sh_water", true);
    text = RuntimeError_BuildReport("line 3: syntax", true);
    EXPECT_NE(text.find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_water\n\n\nline 3: syntax\n"),
              std::string::npos)
        << text;
}

TEST_F(ErrorReportTest, FatalErrorShowsOnlyAbortAndEndsTheGame)
{
    // No answer is queued, so the box returns 0 for Abort. A fatal error offers no Ignore button,
    // which a non-fatal one lists second.
    RuntimeError_Show("boom", true);
    ASSERT_EQ(shownButtons.size(), 1u);
    EXPECT_EQ(shownButtons[0], (std::vector<std::string>{"Abort", "Copy", "Clear"}));
    EXPECT_TRUE(g_RuntimeErrors.endingByError);
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_ABORT);
    EXPECT_STREQ(g_RuntimeErrors.lastErrorText->text, "boom");

    // A second error while the game ends is not shown.
    RuntimeError_Show("second", true);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ErrorReportTest, IgnoreLetsTheGameGoOnAndAbortEndsIt)
{
    // In the four-button box Ignore is at position 1, and the error is noted in errorSeen even
    // though the game goes on.
    answers = {1}; // Ignore
    RuntimeError_Show("soft", false);
    EXPECT_FALSE(g_RuntimeErrors.endingByError);
    EXPECT_EQ(Run_PendingRoom, ROOM_CHANGE_NONE);
    EXPECT_TRUE(g_RuntimeErrors.errorSeen);
    EXPECT_EQ(shownButtons[0], (std::vector<std::string>{"Abort", "Ignore", "Copy", "Clear"}));

    answers = {0}; // Abort
    RuntimeError_Show("soft", false);
    EXPECT_TRUE(g_RuntimeErrors.endingByError);
}

TEST_F(ErrorReportTest, CopyAndClearActThenTheBoxReturns)
{
    HostClipboard_SetText("");
    // Copy and Clear do not close the box; it is shown again after each. Four answers therefore
    // make four boxes, and only Ignore, the last answer, makes the call return false.
    answers = {2, 3, 2, 1}; // Copy, Clear, Copy (nothing), Ignore
    EXPECT_FALSE(RuntimeError_ShowDialog("line one\tx", true));
    ASSERT_EQ(shown.size(), 4u);
    std::string laid = "\r\n" + std::string(43, '_') + "\r\nline one       x";
    EXPECT_EQ(shown[0], laid);
    // After Clear the box shows a single space. The Copy that follows finds nothing to place, so
    // the clipboard keeps the text from the first one.
    EXPECT_EQ(shown[2], " ");
    EXPECT_EQ(HostClipboard_GetText(), laid); // the copy after Clear placed nothing new
}

TEST_F(ErrorReportTest, WithoutTheDialogSwitchANonFatalErrorIsOnlyPrinted)
{
    g_Options.errorDialog = false;
    RuntimeError_Show("printed", false);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(g_RuntimeErrors.endingByError);
    g_Options.headless = true;
    g_Options.errorDialog = true;
    // Headless suppresses the box even with the dialog switched on, but a fatal error still ends
    // the game.
    RuntimeError_Show("headless", true);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(g_RuntimeErrors.endingByError);
}

TEST(DialogLayout, LineBreakPairsAndTabs)
{
    // Both two-character pairs, in either order, count as one break, and a lone return or newline
    // also becomes a full pair. The five letters thus end up on five lines without blank ones, and
    // the tab turns into spaces.
    std::string laid = RuntimeError_LayOutForDialog("a\r\nb\n\rc\rd\ne\t");
    EXPECT_EQ(laid, "\r\n" + std::string(43, '_') + "\r\na\r\nb\r\nc\r\nd\r\ne       ");
}

TEST(ErrStreamConsole, GrowsInsteadOfCutting)
{
    TErrStreamConsole console;
    std::string chunk(10000, 'x');
    for (int i = 0; i < 12; ++i)
        console.Output("%s", chunk.c_str());
    // Twelve chunks of 10000 make 120000 characters, more than the 102400 checked below, so the
    // buffer has to grow to keep them all.
    EXPECT_EQ(std::string(console.Text()).size(), 120000u);
    EXPECT_GT(console.Capacity(), 102400);
}

} // namespace
