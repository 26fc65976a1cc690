// The interaction group's dialog, message, splash and high-score built-ins,
// with the message boxes and the runner's dialogs answered by providers; the
// asynchronous dialogs answered one at a time in a running game.
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/IO_Dialog.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Host/Window/HostWindow.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/DialogForms.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using harness::Num;
using harness::Str;

// One dialog or message box as the player would have seen it. Both providers append to the same
// list, so an index into it is the order of showing across the two kinds.
struct Shown {
    std::string caption, text;
    std::vector<std::string> buttons;
};

// What a dialog asks: its text (the prompt) and the first edit's content.
std::string Asked(Host::DialogForm& form)
{
    // The plain text control is tried first and the centred one only when there is none, so forms
    // that use either kind give their prompt here.
    Host::DialogControl* text = DialogForm_First(form, Host::DialogControlKind::Text);
    if (!text)
        text = DialogForm_First(form, Host::DialogControlKind::CentredText);
    Host::DialogControl* edit = DialogForm_First(form, Host::DialogControlKind::Edit);
    // The bar is added only when the form has an edit, even an empty one: an input with prompt
    // "Name" and default "x" gives "Name|x", with no default "Name|", and a question without an
    // edit gives just "Sure?".
    return (text ? text->text : "") + (edit ? "|" + edit->text : "");
}

// Runs the built-ins without a game and plays the player's part: a test sets button, typed and
// cancel before a call, the providers answer from them, and what was displayed is read back from
// shown and prompts.
class DialogBuiltinsTest : public ::testing::Test {
protected:
    DialogBuiltinsTest() : builtins({InitInteractionFunctions})
    {
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
        // A message box is answered with the index of the button pressed. The lambda reads the
        // member at the time of the call, so a test can change the answer between two calls.
        HostMessageBox_SetProvider([this](const std::string& caption, const std::string& text,
                                          const std::vector<std::string>& buttons) {
            shown.push_back({caption, text, buttons});
            return button;
        });
        HostDialog_SetProvider([this](Host::DialogForm& form) {
            shown.push_back({form.caption, Asked(form), {}});
            for (const Host::DialogControl& c : form.controls)
                if (c.kind == Host::DialogControlKind::Button)
                    shown.back().buttons.push_back(c.text);
            // A form with an edit is an input dialog. Its prompt is recorded before the typed text
            // replaces the edit's content, so prompts holds the default the built-in offered and
            // not the answer.
            if (Host::DialogControl* edit = DialogForm_First(form, Host::DialogControlKind::Edit)) {
                prompts.push_back(Asked(form));
                edit->text = typed;
                return DialogForm_Button(form, cancel ? "Cancel" : "OK");
            }
            // The index counts all of the form's controls, not just its buttons, so 0 and 1 pick
            // the first two buttons only on a form that lists its buttons first.
            return form.controls[size_t(button)].id;
        });
        Score_Init();
    }
    ~DialogBuiltinsTest() override
    {
        // Both providers hold a pointer to this fixture, so they are removed before it is
        // destroyed; the subsystems then go down in the reverse of the order they were started.
        HostMessageBox_SetProvider(nullptr);
        HostDialog_SetProvider(nullptr);
        IO_Shutdown();
        HostWindow_Shutdown();
    }
    BuiltinHarness builtins;
    std::vector<Shown> shown;
    // The prompt and default of input dialogs only, in the form given by Asked.
    std::vector<std::string> prompts;
    int button = 0;
    std::string typed;
    // Makes an input dialog close by its Cancel button. Dialogs without an edit ignore it and go
    // by the button index.
    bool cancel = false;
};

TEST_F(DialogBuiltinsTest, MessagesShowTheValuesTextAndQuestionsAnswerYesOrNo)
{
    // The argument is a number, not a string: 3.5 has a fractional part and is shown with two
    // decimals, as "3.50".
    EXPECT_TRUE(builtins.Call("show_message", {Num(3.5)}).Quiet());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "3.50");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    // The question logs its button, as the asynchronous one does.
    button = 1; // No
    BuiltinCall no = builtins.Call("show_question", {Str("Quit?")});
    EXPECT_EQ(no.Real(), 0);
    EXPECT_EQ(no.console, "Finished dialog - IDCANCEL\n");
    button = 0;
    BuiltinCall yes = builtins.Call("show_question", {Str("Quit?")});
    EXPECT_EQ(yes.Real(), 1);
    EXPECT_EQ(yes.console, "Finished dialog - IDOK\n");
    // One message and two questions were shown, so index 2 is the second question.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].caption, "Made with Velmora");
    EXPECT_EQ(shown[2].text, "Quit?");
    EXPECT_EQ(shown[2].buttons, (std::vector<std::string>{"Yes", "No"}));
}

// With no dialog to show (headless), the inputs answer as cancelled and say so.
TEST_F(DialogBuiltinsTest, WithoutADisplayDialogsAnswerAsCancelledWithAConsoleLine)
{
    // Takes away the provider the constructor installed; with the null backend as well, nothing is
    // left to answer. The button index is still 0, which answers a question with yes when a
    // provider is present, so the 0 expected from show_question can only come from the cancelled
    // path.
    HostDialog_SetProvider(nullptr);
    HostDialog_SetBackend(Host::DialogBackend::Null);
    // A cancelled input does not fall back to its default: the text comes back empty here, and
    // get_integer below gives 0 and not the 3 it was offered.
    BuiltinCall text = builtins.Call("get_string", {Str("Name"), Str("Tarvo")});
    EXPECT_EQ(text.Text(), "");
    EXPECT_EQ(text.console, "Made with Velmora: Name (no dialog can be shown here: cancelled)\n");
    EXPECT_EQ(builtins.Call("get_integer", {Str("Age"), Num(3)}).Real(), 0);
    EXPECT_EQ(builtins.Call("show_question", {Str("Sure?")}).Real(), 0);
}

TEST_F(DialogBuiltinsTest, AnAnswerIsReadAsTheDecimalNumberItBeginsWith)
{
    // Leading spaces are skipped and the longest decimal number is taken: " -3.5e2x" stops at the
    // x and gives -350. An exponent without digits is dropped, so "1e" is 1. Hexadecimal and "inf"
    // are not recognised, so "0x10" gives the 0 before its x, and text with no digits gives 0.
    const std::pair<const char*, double> cases[] = {
        {"42", 42}, {"12ab", 12}, {" -3.5e2x", -350}, {".5", 0.5}, {"1e", 1}, {"abc", 0}, {"", 0},
        {"0x10", 0}, {"inf", 0}, {"+", 0}, {"-.", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(Dialog_LeadingNumber(text), number) << text;
}

// The prompt's text decides the input dialog's height: each piece between
// line breaks takes its wrapped lines and one more; the buttons and the edit
// move down with it.
TEST_F(DialogBuiltinsTest, APromptWithLineBreaksMakesTheInputDialogTallerAndMovesTheButtons)
{
    // The forms are copied as they are shown, because their layouts are compared after both calls
    // have returned.
    std::vector<Host::DialogForm> forms;
    HostDialog_SetProvider([&](Host::DialogForm& form) {
        forms.push_back(form);
        return DialogForm_Button(form, "Cancel");
    });
    builtins.Call("get_string", {Str("Name"), Str("")});
    builtins.Call("get_string", {Str("Name\rfirst\rsecond"), Str("")});
    ASSERT_EQ(forms.size(), 2u);
    const Host::DialogLayout one = HostDialog_Layout(forms[0]), three = HostDialog_Layout(forms[1]);
    ASSERT_GT(one.lineHeight, 0);
    // The second prompt has three pieces against one, so the dialog must grow by at least two text
    // lines.
    EXPECT_GE(three.height - one.height, 2 * one.lineHeight);
    // Both forms come from the same built-in and list the same controls in the same order, so one
    // index names the same control in each.
    for (size_t i = 0; i < forms[0].controls.size(); ++i) {
        const Host::DialogControl& c = forms[0].controls[i];
        if (c.kind == Host::DialogControlKind::Button || c.kind == Host::DialogControlKind::Edit) {
            // The shift must equal the growth in height exactly, which keeps the distance from the
            // buttons and the edit to the bottom edge unchanged.
            EXPECT_EQ(three.rects[i].y - one.rects[i].y, three.height - one.height) << c.text;
        }
    }
}

// A prompt too long for the screen: the dialog stays within its bound, its
// buttons and edit inside it below the text, and the text shows the lines that
// fit, the last ending in "..."; a prompt that fits is laid out as without a bound.
TEST(DialogText, ADialogWithAVeryLongPromptIsCutToTheMostItMayBeTall)
{
    std::string manyLines, longParagraph;
    for (int i = 0; i < 300; ++i)
        manyLines += "line " + std::to_string(i) + "\r";
    for (int i = 0; i < 3000; ++i)
        longParagraph += "word ";
    // Covers a prompt that is long by its line breaks, one that is long by wrapping alone, a bound
    // too small to be met, a prompt that needs no cut, and a bound of 0, which means no bound at
    // all.
    const struct Case {
        const char* what;
        Host::DialogForm form;
        int maxHeight;
        bool cut;
    } cases[] = {
        {"input, 300 lines", InputQuery_InputForm("c", manyLines.c_str(), "d"), 600, true},
        {"question, one long paragraph", InputQuery_QuestionForm("c", longParagraph.c_str()), 400, true},
        {"input, bound below the rest of the dialog", InputQuery_InputForm("c", manyLines.c_str(), ""), 10, true},
        {"input, short prompt", InputQuery_InputForm("c", "Name", ""), 600, false},
        {"question, no bound", InputQuery_QuestionForm("c", longParagraph.c_str()), 0, false},
    };
    for (const Case& c : cases) {
        // The same form is laid out without and with the bound, and the unbounded layout serves as
        // the reference for what may change.
        const Host::DialogLayout free = HostDialog_Layout(c.form), bounded = HostDialog_Layout(c.form, c.maxHeight);
        // Finds the position of the text control that may be shortened. The rects and lines of a
        // layout are indexed like the form's controls, so this one index serves them all; it
        // equals the number of controls when the id is not found, hence the assertion before it is
        // used.
        const size_t text = size_t(std::find_if(c.form.controls.begin(), c.form.controls.end(),
                                                [&](const Host::DialogControl& k) { return k.id == c.form.fitTextId; }) -
                                   c.form.controls.begin());
        ASSERT_LT(text, c.form.controls.size()) << c.what;
        if (!c.cut) {
            EXPECT_EQ(bounded.height, free.height) << c.what;
            EXPECT_EQ(bounded.lines, free.lines) << c.what;
            continue;
        }
        // Makes sure the case really exceeds its bound. The smallest height possible is the free
        // height less the text's height plus one line: with a free height of 500, a text of 400
        // and lines of 16 that is 116, so a bound of 10 allows 116 while a bound of 400 allows
        // 400.
        EXPECT_GT(free.height, c.maxHeight) << c.what;
        // At least the text's first line stays, whatever the bound.
        EXPECT_LE(bounded.height, std::max(c.maxHeight, free.height - free.rects[text].height + bounded.lineHeight))
            << c.what;
        const std::vector<std::string>& shown = bounded.lines[text];
        ASSERT_FALSE(shown.empty()) << c.what;
        EXPECT_LT(shown.size(), free.lines[text].size()) << c.what;
        EXPECT_LE(int(shown.size()) * bounded.lineHeight, bounded.rects[text].height) << c.what;
        EXPECT_EQ(shown.back().substr(shown.back().size() - 3), "...") << c.what;
        // The dots count towards the width too, so a last line that already fills the control has
        // to give up some of its own text for them.
        EXPECT_LE(HostDialog_TextWidth(shown.back()), bounded.rects[text].width) << c.what;
        // The lines before the last must match the unbounded layout, which shows that the cut
        // drops lines from the end and does not wrap the text anew. The last one is left out
        // because it carries the dots.
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            EXPECT_EQ(shown[i], free.lines[text][i]) << c.what;
        for (size_t i = 0; i < c.form.controls.size(); ++i) {
            if (i == text)
                continue;
            const Host::DialogRect& r = bounded.rects[i];
            EXPECT_GE(r.y, 0) << c.what << " " << c.form.controls[i].text;
            EXPECT_LE(r.y + r.height, bounded.height) << c.what << " " << c.form.controls[i].text;
            // Controls listed in fitMoves follow the end of the text and must lie below it.
            // Others, if there are any, only have to stay inside the dialog.
            const bool moves = std::find(c.form.fitMoves.begin(), c.form.fitMoves.end(), c.form.controls[i].id) !=
                               c.form.fitMoves.end();
            if (moves) {
                EXPECT_GE(r.y, bounded.rects[text].y + bounded.rects[text].height) << c.what;
            }
        }
    }
}

TEST(DialogText, TextsWrapAtSpacesAndBreakAtLineEnds)
{
    // Widths are given in units of one "x", so the expected lines can be worked out by counting
    // characters whatever the font's size; this relies on the other characters being as wide.
    const int cell = HostDialog_TextWidth("x");
    ASSERT_GT(cell, 0);
    struct Case {
        const char* text;
        int cells;
        std::vector<std::string> lines;
    };
    // In nine cells "one two" takes 7 and adding " three" would take 13, so the break falls
    // between them. "\r\n" is one break, not two; a word wider than the line is cut every four
    // cells; the spaces at a break vanish; and an empty text still gives one empty line.
    for (const Case& c : {Case{"one two three", 9, {"one two", "three"}}, Case{"a\r\nb\rc\nd", 9, {"a", "b", "c", "d"}},
                          Case{"abcdefghij", 4, {"abcd", "efgh", "ij"}}, Case{"", 4, {""}},
                          Case{"ab   cd", 3, {"ab", "cd"}}})
        EXPECT_EQ(HostDialog_WrapText(c.text, c.cells * cell), c.lines) << c.text;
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
    // The same typed text is given with and without cancel. The provider writes it into the edit
    // in both cases, so the 0 and the empty text show that a cancelled dialog's content is
    // ignored.
    for (const Case& c : {Case{"get_integer", "12ab", false, 12, ""}, Case{"get_integer", "12ab", true, 0, ""},
                          Case{"get_integer", "abc", false, 0, ""}, Case{"get_string", "hello", false, 0, "hello"},
                          Case{"get_string", "hello", true, 0, ""}}) {
        typed = c.typed;
        cancel = c.cancel;
        // The default is passed as a number to get_string as well, and the prompt checked after
        // the loop shows it reaching the edit as the text "7".
        BuiltinCall call = builtins.Call(c.builtin, {Str("Your age"), Num(7)});
        if (std::string(c.builtin) == "get_integer")
            EXPECT_EQ(call.Real(), c.number) << c.typed << c.cancel;
        else
            EXPECT_EQ(call.Text(), c.text) << c.typed << c.cancel;
    }
    EXPECT_EQ(prompts.front(), "Your age|7");
}

TEST_F(DialogBuiltinsTest, StubsSayTheirNotices)
{
    struct Case {
        const char* builtin;
        int arguments;
        const char* notice;
        double result;
    };
    // The notices are compared character for character, so their spelling and the final line break
    // are part of what is checked.
    for (const Case& c : {Case{"message_size", 2, "message_size(w,h)not impleneted\n", 0},
                          Case{"message_alpha", 1, "message_alpha(alpha) not impleneted\n", 0},
                          Case{"show_message_ext", 4, "show_message_ext(str,but1,but2,but3) not impleneted\n", 1},
                          Case{"show_menu", 2, "show_menu(str,default) not implemented.\n", 0},
                          Case{"get_color", 1, "get_color(def) is not implemented\n", 0},
                          Case{"load_info", 1, "load_info(str) not supported\n", 0}}) {
        BuiltinCall call = builtins.Call(c.builtin, std::vector<RValue>(size_t(c.arguments), Num(0)));
        EXPECT_EQ(call.console, c.notice);
        // Only show_message_ext has a result other than 0 here; for the others the console line
        // alone is compared.
        if (c.result != 0) {
            EXPECT_EQ(call.Real(), c.result) << c.builtin;
        }
    }
    BuiltinCall directory = builtins.Call("get_directory", {Str("x")});
    EXPECT_EQ(directory.Text(), "");
    EXPECT_EQ(directory.console, "get_directory(dname) not implemented.\n");
    EXPECT_TRUE(builtins.Call("splash_set_scale", {Num(2)}).Quiet());
    EXPECT_TRUE(builtins.Call("show_image", {Str("a.png"), Num(1), Num(10)}).Quiet());
    // Neither provider was called by any of these built-ins, so none of them opened a dialog or a
    // message box.
    EXPECT_TRUE(shown.empty());
}

TEST_F(DialogBuiltinsTest, HighScoresKeepTheirOrderAndNames)
{
    // The table starts with ten entries of value 0, so each positive score below finds a place.
    builtins.Call("highscore_clear", {});
    builtins.Call("highscore_add", {Str("a"), Num(100)});
    builtins.Call("highscore_add", {Str("b"), Num(200)});
    // Equal to the score of "a" but added later, so it goes below it: an equal score does not
    // displace an earlier one.
    builtins.Call("highscore_add", {Str("c"), Num(100)});
    builtins.Call("highscore_add", {Str("zero"), Num(0)}); // not above the tenth entry
    const std::pair<const char*, double> expected[] = {{"b", 200}, {"a", 100}, {"c", 100}, {"<nobody>", 0}};
    for (int place = 1; place <= 4; ++place) {
        EXPECT_EQ(builtins.Call("highscore_name", {Num(place)}).Text(), expected[place - 1].first) << place;
        EXPECT_EQ(builtins.Call("highscore_value", {Num(place)}).Real(), expected[place - 1].second) << place;
    }
    // Places run from 1 to 10; one past the end gives an empty text.
    EXPECT_EQ(builtins.Call("highscore_name", {Num(11)}).Text(), "");
    // 50 is below the three scores already in the table and above the empty entries, so it lands
    // in fourth place, under the name "DEFAULT".
    g_BuiltinGlobals.score = 50;
    builtins.Call("highscore_add_current", {});
    EXPECT_EQ(builtins.Call("highscore_name", {Num(4)}).Text(), "DEFAULT");
    // The second string is the name given to empty entries. The table is cleared after it is set
    // so that all ten entries take it in place of "<nobody>".
    builtins.Call("highscore_set_strings", {Str("Best"), Str("-"), Str("esc")});
    builtins.Call("highscore_clear", {});
    for (int place = 1; place <= 10; ++place)
        EXPECT_EQ(builtins.Call("highscore_name", {Num(place)}).Text(), "-");
    // The texts and the score are globals that outlive the fixture, so they are put back for the
    // tests that run later in the same process.
    g_ScoreTexts = ScoreTexts();
    g_BuiltinGlobals.score = 0;
}

TEST_F(DialogBuiltinsTest, DialogsComeBeforeTheKeyboardInTheGroup)
{
    const std::vector<std::string> names = builtins.Names();
    // A name that is not in the list gets the position past the end, so a built-in missing from
    // the left side of a comparison makes it fail.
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
        // The pending room is a global, so a room change left by an earlier test is cleared before
        // the game is loaded.
        Run_PendingRoom = ROOM_CHANGE_NONE;
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_listener", {{7, 63}})};
        // One instance of the object is placed in the room, because an event needs an instance to
        // run on.
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        harness.On(vlpack::EventFunctionName("obj_listener", 7, 63), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
            const int32_t map = g_BuiltinGlobals.asyncLoad;
            std::string line;
            // The keys are asked in a fixed order and an absent one is skipped, so a line shows
            // both the values and which keys the map has. A confirmed number with id 5 reads "id=5
            // result=42 value=42 status=1 ", with the space at the end.
            for (const char* key : {"id", "result", "value", "username", "password", "status"}) {
                RValue v = Builtin_Call("ds_map_find_value", {Num(map), Str(key)}, nullptr);
                if (RValue_Kind(&v) == KIND_STRING)
                    line += std::string(key) + "=" + RValue_GetStringText(&v) + " ";
                else if (RValue_Kind(&v) != KIND_UNDEFINED)
                    line += std::string(key) + "=" + std::to_string(int(v.val)) + " ";
                // The text was copied into the line above, so the value can be released here.
                RValue_Free(&v);
            }
            answers.push_back(line);
        });
        HostDialog_SetProvider([this](Host::DialogForm& form) {
            // Recorded before the answer is filled in, so order shows the defaults, and its length
            // tells how many dialogs have opened so far.
            order.push_back(Asked(form));
            if (form.caption == "Login") {
                DialogForm_First(form, Host::DialogControlKind::Edit)->text = user;
                DialogForm_First(form, Host::DialogControlKind::Password)->text = "pw";
            } else if (Host::DialogControl* edit = DialogForm_First(form, Host::DialogControlKind::Edit)) {
                edit->text = typed;
            }
            // Looks for the confirming button, labelled "OK" or "Yes". When cancelling, the form's
            // own cancel id is used if it has one; a form with a negative cancelId is answered by
            // its "No" button instead.
            for (const char* label : {"OK", "Yes"})
                for (const Host::DialogControl& c : form.controls)
                    if (c.kind == Host::DialogControlKind::Button && c.text == label)
                        return cancel ? form.cancelId >= 0 ? form.cancelId : DialogForm_Button(form, "No") : c.id;
            return -2;
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
    }
    void TearDown() override
    {
        // The pending requests are a global list. Removing the head brings up the next one, so the
        // loop ends with the list empty and no answer reaches the game of a later test.
        while (HTTP_REQ_CONTEXT* record = Async_PendingHead())
            LoadSave_RemoveRequest(record);
        HostDialog_SetProvider(nullptr);
        HostDialog_SetBackend(Host::DialogBackend::Null);
    }
    // Takes the request id out of a built-in's result and releases the result, so the value passed
    // in must not be used again.
    static int Id(RValue v)
    {
        const int id = int(v.val);
        RValue_Free(&v);
        return id;
    }
    GameHarness harness;
    std::vector<std::string> answers, order;
    std::string typed = "42", user = "ab";
    bool cancel = false;
};

// The first dialog opens when it is queued; each next one once the answer
// before it was delivered, so all four answer in the first asynchronous stage.
TEST_F(AsyncDialogTest, QueuedDialogsOpenOneAfterAnotherOldestFirst)
{
    const int text = Id(Builtin_Call("get_integer_async", {Str("Number"), Num(1)}, nullptr));
    const int question = Id(Builtin_Call("show_question_async", {Str("Sure?")}, nullptr));
    const int login = Id(Builtin_Call("get_login_async", {Str("me"), Str("")}, nullptr));
    const int message = Id(Builtin_Call("show_message_async", {Str("Saved")}, nullptr));
    // Four dialogs are queued but only one has been shown: the others wait for the answer before
    // them.
    EXPECT_EQ(order, std::vector<std::string>{"Number|1"});
    EXPECT_TRUE(answers.empty()); // delivered only in the asynchronous stage
    harness.RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"Number|1", "Sure?", "Username|me", "Saved"}));
    const std::string id = "id=";
    // A message has no result to give, so its line holds just the id and the status. A confirmed
    // login gives its two texts and status 3, where the other dialogs give 1.
    EXPECT_EQ(answers, (std::vector<std::string>{
                           id + std::to_string(text) + " result=42 value=42 status=1 ",
                           id + std::to_string(question) + " result=1 value=1 status=1 ",
                           id + std::to_string(login) + " username=ab password=pw status=3 ",
                           id + std::to_string(message) + " status=1 ",
                       }));
}

TEST_F(AsyncDialogTest, CancelledDialogsAnswerStatusZeroAndEmptyTexts)
{
    cancel = true;
    const int text = Id(Builtin_Call("get_string_async", {Str("Name"), Str("x")}, nullptr));
    const int question = Id(Builtin_Call("show_question_async", {Str("Sure?")}, nullptr));
    const int login = Id(Builtin_Call("get_login_async", {Str(""), Str("")}, nullptr));
    harness.RunFrames(1);
    // Changed only after the frame has run, because the question and the login open during it and
    // would otherwise be confirmed.
    cancel = false;
    user = ""; // confirmed without a user name
    const int empty = Id(Builtin_Call("get_login_async", {Str(""), Str("")}, nullptr));
    harness.RunFrames(1);
    const std::string id = "id=";
    // In the cancelled login both texts are empty although the provider filled them in. In the
    // last one the password "pw" comes through, which shows the dialog was confirmed, yet the
    // empty user name still makes the status 0.
    EXPECT_EQ(answers, (std::vector<std::string>{
                           id + std::to_string(text) + " result= value=0 status=0 ",
                           id + std::to_string(question) + " result= value=0 status=0 ",
                           id + std::to_string(login) + " username= password= status=0 ",
                           id + std::to_string(empty) + " username= password=pw status=0 ",
                       }));
}

// Headless: each asynchronous dialog answers as cancelled, with a console line.
TEST_F(AsyncDialogTest, WithoutADisplayAsynchronousDialogsAnswerAsCancelled)
{
    HostDialog_SetProvider(nullptr);
    RecordingConsole console;
    // The console is swapped before the dialog is queued, since the first dialog opens at once,
    // and put back before the local console goes out of scope.
    tagIConsole* previous = dbg_csol;
    dbg_csol = &console;
    const int text = Id(Builtin_Call("get_string_async", {Str("Name"), Str("x")}, nullptr));
    harness.RunFrames(1);
    dbg_csol = previous;
    EXPECT_EQ(answers, std::vector<std::string>{"id=" + std::to_string(text) + " result= value=0 status=0 "});
    // Searched for and not compared whole, so other lines written during the frame do not matter.
    EXPECT_NE(console.text.find("Made with Velmora: Name (no dialog can be shown here: cancelled)\n"),
              std::string::npos);
}

} // namespace
