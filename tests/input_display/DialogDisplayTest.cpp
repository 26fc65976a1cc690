// The runner's own dialogs on a real display, answered as a person would:
// xdotool types into the text input (Escape cancels it), clicks a question's
// button or answers it with Return (yes) or Escape (no), answers an
// asynchronous input and a login while the game runs on, chooses a file, and
// reaches the button of a dialog whose prompt is far too long for the screen.
#include "Files/Base/Thread.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/IO_Dialog.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/Window/HostWindow.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include "support/XWindowOfProcess.h"

namespace {

using harness::Num;
using harness::Str;

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kCaption = "Made with Velmora";

// A person at the display: waits for this process's dialog window, may look
// at it, then acts on it with xdotool, one command a step.
// When a step fails, or the dialog is still open 20 seconds later, it is closed
// by a quit request, so that the test ends instead of waiting for ever.
class Person {
public:
    using Look = std::function<void(Display*, Window)>;
    explicit Person(std::vector<std::vector<std::string>> steps, Look look = nullptr)
        : m_thread([this, steps = std::move(steps), look = std::move(look)] { Act(steps, look); })
    {
    }
    ~Person()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // The failure, empty when every step worked.
    std::string Finish()
    {
        m_answered.set_value();
        m_thread.join();
        return m_error;
    }

private:
    void Act(const std::vector<std::vector<std::string>>& steps, const Look& look)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            Fail("no display");
            return;
        }
        XSetErrorHandler(IgnoreXErrors);
        Window window = 0;
        for (int i = 0; i < 1000 && !window; ++i) {
            window = XWindowOfProcess(display, getpid());
            if (!window)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!window) {
            XCloseDisplay(display);
            Fail("the dialog's window did not show");
            return;
        }
        if (look)
            look(display, window);
        XCloseDisplay(display);
        for (const std::vector<std::string>& step : steps) {
            std::vector<std::string> argv = {kXdotool};
            for (const std::string& word : step)
                argv.push_back(word == "WINDOW" ? std::to_string(window) : word);
            const ProcessResult result = RunProcess(kXdotool, argv, 20);
            if (result.exitCode != 0) {
                Fail("xdotool: " + result.output);
                return;
            }
        }
        if (m_answered.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            Fail("the dialog stayed open");
    }
    void Fail(const std::string& error)
    {
        m_error = error;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    std::string m_error;
    std::promise<void> m_answered;
    std::thread m_thread;
};

// BGRA pixels of a grab.
std::vector<uint8_t> Bgra(const Grab& grab)
{
    std::vector<uint8_t> bgra(size_t(grab.width) * size_t(grab.height) * 4, 255);
    for (size_t i = 0; i < size_t(grab.width) * size_t(grab.height); ++i) {
        bgra[i * 4] = grab.rgb[i * 3 + 2];
        bgra[i * 4 + 1] = grab.rgb[i * 3 + 1];
        bgra[i * 4 + 2] = grab.rgb[i * 3];
    }
    return bgra;
}

class DialogDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is missing (scripts/setup.sh installs it)";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        InputQuery_Init();
        HostDialog_SetBackend(Host::DialogBackend::SDL);
    }
    void TearDown() override
    {
        HostDialog_SetBackend(Host::DialogBackend::Null);
        SDL_FlushEvent(SDL_QUIT);
    }
};

// Modal dialogs of the interaction built-ins over a windowless runner.
class ModalDialogDisplayTest : public DialogDisplayTest {
protected:
    void SetUp() override
    {
        DialogDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{InitInteractionFunctions});
    }
    void TearDown() override
    {
        if (builtins) {
            builtins.reset();
            IO_Shutdown();
            HostWindow_Shutdown();
        }
        DialogDisplayTest::TearDown();
    }
    std::unique_ptr<BuiltinHarness> builtins;
};

TEST_F(ModalDialogDisplayTest, GetStringGivesWhatIsTypedAndEscapeCancels)
{
    // The default "Tar" goes, the name comes.
    Person person({{"windowfocus", "--sync", "WINDOW"},
                   {"key", "BackSpace", "BackSpace", "BackSpace"},
                   {"type", "--delay", "5", "Mirlen 7"},
                   {"key", "Return"}});
    BuiltinCall call = builtins->Call("get_string", {Str("Your name"), Str("Tar")});
    EXPECT_EQ(person.Finish(), "");
    EXPECT_EQ(call.Text(), "Mirlen 7");
    // Escape cancels: nothing typed is given.
    Person cancelling({{"windowfocus", "--sync", "WINDOW"}, {"type", "--delay", "5", "x"}, {"key", "Escape"}});
    BuiltinCall cancelled = builtins->Call("get_string", {Str("Your name"), Str("Tar")});
    EXPECT_EQ(cancelling.Finish(), "");
    EXPECT_EQ(cancelled.Text(), "");
}

TEST_F(ModalDialogDisplayTest, AQuestionAnswersTheButtonClickedOrTheKeyPressed)
{
    // Where the form puts "No" on the screen.
    const Host::DialogForm form = InputQuery_QuestionForm(kCaption, "Quit the garden?");
    const Host::DialogLayout layout = HostDialog_Layout(form);
    Host::DialogRect no;
    for (size_t i = 0; i < form.controls.size(); ++i)
        if (form.controls[i].text == "No")
            no = layout.rects[i];
    ASSERT_GT(no.width, 0);
    const std::string x = std::to_string(no.x + no.width / 2), y = std::to_string(no.y + no.height / 2);
    // The first time, what the window shows is compared with the reference
    // (grabbed until it shows it: the first picture may come a moment after the window).
    const std::string reference = "tests/input_display/data/question_dialog.png";
    std::vector<uint8_t> shown;
    int width = 0, height = 0;
    Person::Look look = [&](Display* display, Window) {
        int referenceWidth = 0, referenceHeight = 0;
        const std::vector<uint8_t> expected = PictureTest_ReadReference(reference, &referenceWidth, &referenceHeight);
        for (int i = 0; i < 100; ++i) {
            const Grab grab = GrabWindowOf(display, getpid());
            shown = Bgra(grab);
            width = grab.width;
            height = grab.height;
            if (!PictureTest_WritingReferences() && width == referenceWidth && height == referenceHeight &&
                PictureTest_Difference(expected.data(), shown.data(), width, height, 3).pixels == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    // "No" clicked; "Yes" is the default button, which Return presses; Escape answers "No".
    using Steps = std::vector<std::vector<std::string>>;
    const struct {
        Steps steps;
        double answer;
    } answers[] = {{{{"mousemove", "--sync", "--window", "WINDOW", x, y}, {"click", "1"}}, 0},
                   {{{"windowfocus", "--sync", "WINDOW"}, {"key", "Return"}}, 1},
                   {{{"windowfocus", "--sync", "WINDOW"}, {"key", "Escape"}}, 0}};
    for (const auto& a : answers) {
        const bool clickNo = &a == &answers[0];
        SCOPED_TRACE(a.steps.back().back());
        Person person(a.steps, clickNo ? look : nullptr);
        EXPECT_EQ(builtins->Call("show_question", {Str("Quit the garden?")}).Real(), a.answer);
        EXPECT_EQ(person.Finish(), "");
        // The next person looks for the next window only once this one is gone from the screen.
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        for (int i = 0; i < 500 && XWindowOfProcess(display, getpid()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        XCloseDisplay(display);
    }
    ASSERT_EQ(width, layout.width);
    PictureTest_ExpectReference(reference, shown.data(), width, height, PictureAlpha::Opaque);
}

// Opens an asynchronous dialog with the built-in in a running game, checks
// that frames run while it is open, lets the person answer it and gives the
// dialog event's map: the keys' values joined by spaces.
std::string AnswerOfAsynchronousDialog(const char* builtin, std::vector<RValue> args,
                                       const std::vector<std::string>& keys,
                                       std::vector<std::vector<std::string>> steps)
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_listener", {{7, 63}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    GameHarness harness;
    std::string answer;
    harness.On(vlpack::EventFunctionName("obj_listener", 7, 63), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        for (const std::string& key : keys) {
            RValue value = Builtin_MapValue(g_BuiltinGlobals.asyncLoad, key.c_str());
            answer += (answer.empty() ? "" : " ") + (RValue_Kind(&value) == KIND_STRING
                                                         ? std::string(RValue_GetStringText(&value))
                                                         : std::to_string(int(value.val)));
        }
    });
    EXPECT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    Thread_MarkMainThread(); // the runner's message pump serves the main thread only
    RValue id = Builtin_Call(builtin, std::move(args), nullptr);
    harness.RunFrames(3); // the game goes on while the dialog is open
    EXPECT_EQ(answer, "");
    Person person(std::move(steps));
    EXPECT_TRUE(harness.RunFramesUntil(
        [&] {
            Platform_ProcessMessages();
            return !answer.empty();
        },
        20));
    EXPECT_EQ(person.Finish(), "");
    RValue_Free(&id);
    return answer;
}

// An asynchronous input stays open while frames run; its answer arrives as
// the dialog event's map.
TEST_F(DialogDisplayTest, AnAsynchronousInputAnswersInTheDialogEvent)
{
    EXPECT_EQ(AnswerOfAsynchronousDialog(
                  "get_integer_async", {Str("How many apples?"), Num(0)}, {"result", "value"},
                  {{"windowfocus", "--sync", "WINDOW"}, {"key", "BackSpace"}, {"type", "--delay", "5", "12"}, {"key", "Return"}}),
              "12 12");
}

// The login form answers with both fields in the dialog event: Tab goes from
// the user name to the password; the status is the user name's length + 1.
TEST_F(DialogDisplayTest, ALoginAnswersWithItsTwoFields)
{
    EXPECT_EQ(AnswerOfAsynchronousDialog("get_login_async", {Str("ti"), Str("")}, {"username", "password", "status"},
                                         {{"windowfocus", "--sync", "WINDOW"},
                                          {"type", "--delay", "5", "m"},
                                          {"key", "Tab"},
                                          {"type", "--delay", "5", "pear 5"},
                                          {"key", "Return"}}),
              "tim pear 5 4");
}

// The open-file dialog lists the game's files and gives the path of the one
// whose name is typed.
TEST_F(ModalDialogDisplayTest, AnOpenFileDialogGivesThePathOfTheFileChosen)
{
    const std::filesystem::path save = TestPaths::MakeTempDir("dialog_display_files");
    std::ofstream(save / "notes.txt") << "apples";
    std::ofstream(save / "other.txt") << "pears";
    Platform_SetSavePrePend(save.string() + "/");
    Person person({{"windowfocus", "--sync", "WINDOW"}, {"type", "--delay", "5", "notes.txt"}, {"key", "Return"}});
    BuiltinCall call = builtins->Call("get_open_filename", {Str("Text files|*.txt"), Str("")});
    EXPECT_EQ(person.Finish(), "");
    EXPECT_EQ(call.Text(), (save / "notes.txt").string());
    Platform_SetSavePrePend("");
}

// A prompt of 300 lines: the window is no taller than the screen and laid out
// as the form is with the display's bound, and its OK button, at the bottom,
// takes a click.
TEST_F(ModalDialogDisplayTest, ADialogWithAVeryLongPromptStaysOnTheScreen)
{
    std::string prompt;
    for (int i = 0; i < 300; ++i)
        prompt += "Line " + std::to_string(i) + " of the rules\r";
    const int maxHeight = HostDialog_MaxHeight();
    ASSERT_GT(maxHeight, 0);
    const Host::DialogForm form = InputQuery_InputForm(kCaption, prompt.c_str(), "");
    const Host::DialogLayout layout = HostDialog_Layout(form, maxHeight);
    ASSERT_LE(layout.height, maxHeight);
    Host::DialogRect ok;
    for (size_t i = 0; i < form.controls.size(); ++i)
        if (form.controls[i].text == "OK")
            ok = layout.rects[i];
    ASSERT_GT(ok.width, 0);
    int windowHeight = 0, screenHeight = 0;
    Person::Look look = [&](Display* display, Window window) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes)) {
            windowHeight = attributes.height;
            screenHeight = HeightOfScreen(attributes.screen);
        }
    };
    Person person({{"windowfocus", "--sync", "WINDOW"},
                   {"type", "--delay", "5", "read"},
                   {"mousemove", "--sync", "--window", "WINDOW", std::to_string(ok.x + ok.width / 2),
                    std::to_string(ok.y + ok.height / 2)},
                   {"click", "1"}},
                  look);
    BuiltinCall call = builtins->Call("get_string", {Str(prompt.c_str()), Str("")});
    EXPECT_EQ(person.Finish(), "");
    EXPECT_EQ(call.Text(), "read") << "OK was clicked";
    EXPECT_EQ(windowHeight, layout.height);
    EXPECT_GT(screenHeight, 0);
    EXPECT_LE(windowHeight, screenHeight);
}

} // namespace
