// The interaction group's dialog, message, splash and high-score built-ins,
// with the message boxes and text input answered by providers; the
// asynchronous dialogs answered one at a time in a running game.
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Host/Window/HostWindow.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using harness::Num;
using harness::Str;

struct Shown {
    std::string caption, text;
    std::vector<std::string> buttons;
};

class DialogBuiltinsTest : public ::testing::Test {
protected:
    DialogBuiltinsTest() : builtins({InitInteractionFunctions})
    {
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
        HostMessageBox_SetProvider([this](const std::string& caption, const std::string& text,
                                          const std::vector<std::string>& buttons) {
            shown.push_back({caption, text, buttons});
            return button;
        });
        HostMessageBox_SetInputProvider([this](const std::string&, const std::string& prompt,
                                               const std::string& defaultText, std::string* answer) {
            prompts.push_back(prompt + "|" + defaultText);
            *answer = typed;
            return !cancel;
        });
        Score_Init();
    }
    ~DialogBuiltinsTest() override
    {
        HostMessageBox_SetProvider(nullptr);
        HostMessageBox_SetInputProvider(nullptr);
        IO_Shutdown();
        HostWindow_Shutdown();
    }
    BuiltinHarness builtins;
    std::vector<Shown> shown;
    std::vector<std::string> prompts;
    int button = 0;
    std::string typed;
    bool cancel = false;
};

TEST_F(DialogBuiltinsTest, MessagesShowTheValuesTextAndQuestionsAnswerYesOrNo)
{
    EXPECT_TRUE(builtins.Call("show_message", {Num(3.5)}).Quiet());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "3.50");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    button = 1; // No
    EXPECT_EQ(builtins.Call("show_question", {Str("Quit?")}).Real(), 0);
    button = 0;
    EXPECT_EQ(builtins.Call("show_question", {Str("Quit?")}).Real(), 1);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].caption, "Made with Velmora");
    EXPECT_EQ(shown[2].buttons, (std::vector<std::string>{"Yes", "No"}));
}

TEST_F(DialogBuiltinsTest, TextInputGivesTheTextOrTheNumberItBeginsWith)
{
    struct Case {
        const char* builtin;
        const char* typed;
        bool cancel;
        double number;
        const char* text;
    };
    for (const Case& c : {Case{"get_integer", "12ab", false, 12, ""}, Case{"get_integer", "12ab", true, 0, ""},
                          Case{"get_integer", "abc", false, 0, ""}, Case{"get_string", "hello", false, 0, "hello"},
                          Case{"get_string", "hello", true, 0, ""}}) {
        typed = c.typed;
        cancel = c.cancel;
        BuiltinCall call = builtins.Call(c.builtin, {Str("Your age"), Num(7)});
        if (std::string(c.builtin) == "get_integer")
            EXPECT_EQ(call.Real(), c.number) << c.typed << c.cancel;
        else
            EXPECT_EQ(call.Text(), c.text) << c.typed << c.cancel;
    }
    EXPECT_EQ(prompts.front(), "Your age|7");
}

TEST_F(DialogBuiltinsTest, FileDialogsAreCancelledAndStubsSayTheirNotices)
{
    EXPECT_EQ(builtins.Call("get_open_filename", {Str("Text|*.txt"), Str("a.txt")}).Text(), "");
    EXPECT_EQ(builtins.Call("get_save_filename_ext", {Str(""), Str(""), Str(""), Str("")}).Text(), "");
    struct Case {
        const char* builtin;
        int arguments;
        const char* notice;
        double result;
    };
    for (const Case& c : {Case{"message_size", 2, "message_size(w,h)not impleneted\n", 0},
                          Case{"message_alpha", 1, "message_alpha(alpha) not impleneted\n", 0},
                          Case{"show_message_ext", 4, "show_message_ext(str,but1,but2,but3) not impleneted\n", 1},
                          Case{"show_menu", 2, "show_menu(str,default) not implemented.\n", 0},
                          Case{"get_color", 1, "get_color(def) is not implemented\n", 0},
                          Case{"load_info", 1, "load_info(str) not supported\n", 0}}) {
        BuiltinCall call = builtins.Call(c.builtin, std::vector<RValue>(size_t(c.arguments), Num(0)));
        EXPECT_EQ(call.console, c.notice);
        if (c.result != 0) {
            EXPECT_EQ(call.Real(), c.result) << c.builtin;
        }
    }
    BuiltinCall directory = builtins.Call("get_directory", {Str("x")});
    EXPECT_EQ(directory.Text(), "");
    EXPECT_EQ(directory.console, "get_directory(dname) not implemented.\n");
    EXPECT_TRUE(builtins.Call("splash_set_scale", {Num(2)}).Quiet());
    EXPECT_TRUE(builtins.Call("show_image", {Str("a.png"), Num(1), Num(10)}).Quiet());
    EXPECT_TRUE(shown.empty());
}

TEST_F(DialogBuiltinsTest, HighScoresKeepTheirOrderAndNames)
{
    builtins.Call("highscore_clear", {});
    builtins.Call("highscore_add", {Str("a"), Num(100)});
    builtins.Call("highscore_add", {Str("b"), Num(200)});
    builtins.Call("highscore_add", {Str("c"), Num(100)});
    builtins.Call("highscore_add", {Str("zero"), Num(0)}); // not above the tenth entry
    const std::pair<const char*, double> expected[] = {{"b", 200}, {"a", 100}, {"c", 100}, {"<nobody>", 0}};
    for (int place = 1; place <= 4; ++place) {
        EXPECT_EQ(builtins.Call("highscore_name", {Num(place)}).Text(), expected[place - 1].first) << place;
        EXPECT_EQ(builtins.Call("highscore_value", {Num(place)}).Real(), expected[place - 1].second) << place;
    }
    EXPECT_EQ(builtins.Call("highscore_name", {Num(11)}).Text(), "");
    g_BuiltinGlobals.score = 50;
    builtins.Call("highscore_add_current", {});
    EXPECT_EQ(builtins.Call("highscore_name", {Num(4)}).Text(), "DEFAULT");
    builtins.Call("highscore_set_strings", {Str("Best"), Str("-"), Str("esc")});
    builtins.Call("highscore_clear", {});
    for (int place = 1; place <= 10; ++place)
        EXPECT_EQ(builtins.Call("highscore_name", {Num(place)}).Text(), "-");
    g_ScoreTexts = ScoreTexts();
    g_BuiltinGlobals.score = 0;
}

TEST_F(DialogBuiltinsTest, DialogsComeBeforeTheKeyboardInTheGroup)
{
    const std::vector<std::string> names = builtins.Names();
    auto position = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(names.front(), "splash_set_caption");
    EXPECT_LT(position("show_message"), position("highscore_add"));
    EXPECT_LT(position("draw_highscore"), position("get_directory_alt"));
    EXPECT_LT(position("get_directory_alt"), position("keyboard_get_numlock"));
}

// Asynchronous dialogs in a running game: each answered in the asynchronous
// stage, oldest first, by the dialog event (63).
class AsyncDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Run_PendingRoom = ROOM_CHANGE_NONE;
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_listener", {{7, 63}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        harness.On(vlpack::EventFunctionName("obj_listener", 7, 63), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
            const int32_t map = g_BuiltinGlobals.asyncLoad;
            std::string line;
            for (const char* key : {"id", "result", "value", "username", "password", "status"}) {
                RValue v = Builtin_Call("ds_map_find_value", {Num(map), Str(key)}, nullptr);
                if (RValue_Kind(&v) == KIND_STRING)
                    line += std::string(key) + "=" + RValue_GetStringText(&v) + " ";
                else if (RValue_Kind(&v) != KIND_UNDEFINED)
                    line += std::string(key) + "=" + std::to_string(int(v.val)) + " ";
                RValue_Free(&v);
            }
            answers.push_back(line);
        });
        HostMessageBox_SetProvider([this](const std::string&, const std::string& text, const std::vector<std::string>&) {
            order.push_back(text);
            return 0;
        });
        HostMessageBox_SetInputProvider([this](const std::string&, const std::string& prompt, const std::string&,
                                               std::string* answer) {
            order.push_back(prompt);
            *answer = prompt == "Username" ? "ab" : prompt == "Password" ? "pw" : "42";
            return true;
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
    }
    void TearDown() override
    {
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead())
            LoadSave_RemoveRequest(record);
        HostMessageBox_SetProvider(nullptr);
        HostMessageBox_SetInputProvider(nullptr);
    }
    static int Id(RValue v)
    {
        const int id = int(v.val);
        RValue_Free(&v);
        return id;
    }
    GameHarness harness;
    std::vector<std::string> answers, order;
};

TEST_F(AsyncDialogTest, QueuedDialogsOpenOneAfterAnotherOldestFirst)
{
    const int text = Id(Builtin_Call("get_integer_async", {Str("Number"), Num(1)}, nullptr));
    const int question = Id(Builtin_Call("show_question_async", {Str("Sure?")}, nullptr));
    const int login = Id(Builtin_Call("get_login_async", {Str(""), Str("")}, nullptr));
    const int message = Id(Builtin_Call("show_message_async", {Str("Saved")}, nullptr));
    EXPECT_TRUE(order.empty()); // nothing opens before the asynchronous stage
    harness.RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"Number", "Sure?", "Username", "Password", "Saved"}));
    const std::string id = "id=";
    EXPECT_EQ(answers, (std::vector<std::string>{
                           id + std::to_string(text) + " result=42 value=42 status=1 ",
                           id + std::to_string(question) + " result=1 value=1 status=1 ",
                           id + std::to_string(login) + " username=ab password=pw status=3 ",
                           id + std::to_string(message) + " status=1 ",
                       }));
}

} // namespace
