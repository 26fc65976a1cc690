/*
 * Gives scripts their message boxes, questions, text input, file dialogs, splash settings and
 * highscore table. Handlers turn the arguments into text, call the platform or score functions and
 * store the answer in result; many then clear the input. Blocking dialogs go through Modal, which
 * keeps a connected debugger served while they are open. Settings live in g_splash, g_scoreWindow
 * and g_ScoreTexts and last from call to call. Interaction_RegisterDialogs must run first, since
 * it also takes the caption that the dialogs show.
 */
#include "Files/Function/Function_Dialog.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Csv.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/IO/IO_Dialog.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Score.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// Opens a lambda without captures, which converts to the plain function pointer that Entry holds;
// the body follows the macro in the table. Only result and args are named, so a handler that needs
// the other parameters has to write its lambda out in full.
#define HANDLER [](RValue & result, CInstance*, CInstance*, int, RValue* args)

// Taken when the group registers, before any game sets a caption.
std::string g_dialogCaption;

// The splash_set_* built-ins change one setting each, apart from the size. The show_image,
// show_video and show_text handlers also write here: they take fullscreen from their second
// argument and set main to its opposite, replacing what splash_set_main chose.
struct SplashSettings {
    std::string caption;
    bool fullscreen = false;
    int32_t width = 640, height = 480;
    bool adapt = true, border = true, top = true;
    int32_t colour = 0;
    bool main = true;
    double scale = -1.0;
    bool cursor = true, interrupt = true, stopKey = true, stopMouse = true;
} g_splash;

// Holds the numeric side of the highscore settings; the font name and the texts are kept in
// g_ScoreTexts, so a change of font writes to both.
struct ScoreWindow {
    int32_t background = -1;
    int32_t backColour = 0xf0fbff, newColour = 0xff, otherColour = 0;
    bool border = true;
    int32_t fontSize = 12;
} g_scoreWindow;

void SetReal(RValue& result, double d)
{
    // The old value is released first, because storing the number over a string or other owned
    // value would lose track of it.
    RValue_Release(&result);
    RValue_SetReal(&result, d);
}

void SetText(RValue& result, const char* text)
{
    // The release comes before the copy, so text must not point into the value that result holds
    // on entry. A null text is stored as the empty string, which callers rely on for names that
    // may be missing.
    RValue_Release(&result);
    RValue_SetString(&result, text ? text : "");
}

// The value as a message shows it: its text form, with "#" line breaks in
// old-format games.
std::string MessageText(RValue* value)
{
    // The text form is a buffer that this function owns: it is copied into a std::string and given
    // back to MemoryManager, so callers have nothing to free. A null buffer yields the empty text.
    char* text = RValue_TextForm(value);
    if (!text)
        return std::string();
    // Works on the buffer in place, so it has to come before the copy.
    Text_ConvertHashNewlines(text, g_GameHeader.newFormat);
    std::string s = text;
    MemoryManager::Free(text);
    return s;
}

// A modal dialog while a remote debugger is connected: the link keeps being
// served on the dialog thread, and message boxes and questions tag the frame.
template <typename Show>
auto Modal(bool tagged, Show show)
{
    // Read once, so that the dialog thread is stopped exactly when it was started, even if the
    // debugger connects or drops while the dialog is open. Without a connection the dialog runs
    // directly and no tag is added.
    const bool connected = Debug_IsConnected();
    if (!connected)
        return show();
    if (tagged && Debug_TagsEnabled())
        Debug_AddTag(DEBUG_TAG_SCRIPT, "Show modal dialog");
    Debug_StartDialogThread();
    // The answer is held in a variable so the thread can be stopped before returning; show must
    // therefore return a value, not void.
    auto answer = show();
    Debug_StopDialogThread();
    return answer;
}

bool AskText(const std::string& prompt, const std::string& defaultText, std::string* answer)
{
    // False means there is no answer to use: get_string then gives the empty text and get_integer
    // gives 0. Otherwise get_integer reads the number from the start of the typed text. The dialog
    // is not tagged.
    return Modal(false, [&] {
        return InputQuery_GetString(g_dialogCaption.c_str(), prompt.c_str(), defaultText.c_str(), answer);
    });
}

// Both asynchronous inputs answer with the text.
void AskTextAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The prompt is passed on as it is, while the default text goes through the "#" line break
    // conversion. The temporary strings live until the end of this statement, so their pointers
    // hold for this call only.
    SetReal(result, InputQuery_GetStringAsync(g_dialogCaption.c_str(), ArgText(args, 0).c_str(),
                                              MessageText(&args[1]).c_str()));
}

// --- file dialogs ------------------------------------------------------------------

// A file dialog: the chosen path (then allowed to the file built-ins through
// the dialog's path list), or the empty text when cancelled.
template <bool Save, bool Extended>
void FileDialog(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Copied into strings of their own because the lambda below uses them after the temporaries
    // from ArgText are gone.
    const std::string filter = ArgText(args, 0).c_str(), name = ArgText(args, 1).c_str();
    // The plain variants are registered with two arguments, so args 2 and 3 must only be read when
    // Extended is true.
    const std::string directory = Extended ? ArgText(args, 2).c_str() : "", title = Extended ? ArgText(args, 3).c_str() : "";
    std::string path;
    const bool chosen = Modal(false, [&] {
        // The plain variants pass null for directory and title rather than empty texts, which
        // keeps "not given" distinct from "given but empty".
        return (Save ? IO_GetSaveFileName : IO_GetOpenFileName)(filter.c_str(), name.c_str(),
                                                                Extended ? directory.c_str() : nullptr,
                                                                Extended ? title.c_str() : nullptr, &path);
    });
    // Only a chosen path is added, to the list for its own direction: a path picked for opening
    // goes to the open list, not to the save list. Cancelling leaves both lists as they were.
    if (chosen)
        DialogPathList_Add(Save ? &g_SaveDialogPaths : &g_OpenDialogPaths, path.c_str(), false);
    SetText(result, chosen ? path.c_str() : "");
    // Runs on cancel as well, so the input is cleared whichever way the dialog was closed.
    IO_Clear();
}

// One row of the registration table. The count must cover the highest args index that the handler
// reads, as the handlers do not check it themselves.
struct Entry {
    const char* name;
    BuiltinHandler handler;
    int argumentCount;
};

// A built-in that only prints its notice (and clears the input when it would show something).
template <const char* Notice, bool Clears>
void Stub(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // The notice is passed as an argument, not as the format, so a percent sign in it would print
    // as it is. result is left alone; built-ins that owe an answer set it after calling the stub.
    dbg_csol->Output("%s", Notice);
    if (Clears)
        IO_Clear();
}

// These are named arrays because a string literal cannot be a template argument. Each one ends its
// own line, as Stub adds no line break.
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kMessageExt[] = "show_message_ext(str,but1,but2,but3) not impleneted\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";
constexpr char kBackground[] = "message_background(back) not impleneted\n";
constexpr char kButton[] = "message_button(spr) not impleneted\n";
constexpr char kTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kPosition[] = "message_position(x,y) not impleneted\n";
constexpr char kSize[] = "message_size(w,h)not impleneted\n";
constexpr char kCaption[] = "message_caption(show,str) not impleneted\n";

// The displays are stubs that always succeed; showing clears the input.
void Display(RValue&, CInstance*, CInstance*, int, RValue*) { IO_Clear(); }

// The member pointer is a template parameter, so each flag gets a function of its own. A handler
// is a plain function pointer and could not carry the choice of flag at run time.
template <bool SplashSettings::*Flag>
void SetSplashFlag(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_splash.*Flag = OBGB(args, 0);
}

} // namespace

void Interaction_RegisterDialogs()
{
    // The window may have no caption yet, hence the fallback. The text is copied, so later caption
    // changes do not reach the dialogs until the group registers again.
    const char* caption = GR_Window_GetCaption();
    g_dialogCaption = caption ? caption : "Made with Velmora";
    static const Entry kEntries[] = {
        {"splash_set_caption", HANDLER { g_splash.caption = ArgText(args, 0).c_str(); }, 1},
        {"splash_set_fullscreen", SetSplashFlag<&SplashSettings::fullscreen>, 1},
        {"splash_set_size", HANDLER {
             g_splash.width = OBGI32(args, 0);
             g_splash.height = OBGI32(args, 1);
         }, 2},
        {"splash_set_adapt", SetSplashFlag<&SplashSettings::adapt>, 1},
        {"splash_set_border", SetSplashFlag<&SplashSettings::border>, 1},
        {"splash_set_top", SetSplashFlag<&SplashSettings::top>, 1},
        {"splash_set_color", HANDLER { g_splash.colour = OBGI32(args, 0); }, 1},
        {"splash_set_main", SetSplashFlag<&SplashSettings::main>, 1},
        {"splash_set_scale", HANDLER { g_splash.scale = OBGR(args, 0); }, 1},
        {"splash_set_cursor", SetSplashFlag<&SplashSettings::cursor>, 1},
        {"splash_set_interrupt", SetSplashFlag<&SplashSettings::interrupt>, 1},
        {"splash_set_stop_key", SetSplashFlag<&SplashSettings::stopKey>, 1},
        {"splash_set_stop_mouse", SetSplashFlag<&SplashSettings::stopMouse>, 1},
        {"splash_show_video", Display, 2},
        {"splash_show_image", Display, 2},
        {"splash_show_text", Display, 2},
        {"show_image", HANDLER {
             g_splash.fullscreen = OBGB(args, 1);
             g_splash.main = !g_splash.fullscreen;
             IO_Clear();
         }, 3},
        {"show_video", HANDLER {
             g_splash.fullscreen = OBGB(args, 1);
             g_splash.main = !g_splash.fullscreen;
             IO_Clear();
         }, 3},
        {"show_text", HANDLER {
             g_splash.fullscreen = OBGB(args, 1);
             g_splash.main = !g_splash.fullscreen;
             g_splash.colour = OBGI32(args, 2);
             IO_Clear();
         }, 4},
        {"show_message", HANDLER {
             const std::string text = MessageText(&args[0]);
             Modal(true, [&] {
                 // The box has no answer, but Modal stores what its callable returns, so the
                 // lambda returns a dummy value.
                 Platform_MessageBox(text.c_str());
                 return true;
             });
             IO_Clear();
         }, 1},
        {"show_question", HANDLER {
             const std::string text = MessageText(&args[0]);
             SetReal(result, Modal(true, [&] { return InputQuery_ShowQuestion(g_dialogCaption.c_str(), text.c_str()); }));
             IO_Clear();
         }, 1},
        {"show_message_async", HANDLER {
             SetReal(result, InputQuery_ShowMessageAsync(g_dialogCaption.c_str(), MessageText(&args[0]).c_str()));
             IO_Clear();
         }, 1},
        {"show_question_async", HANDLER {
             SetReal(result, InputQuery_ShowQuestionAsync(g_dialogCaption.c_str(), MessageText(&args[0]).c_str()));
             IO_Clear();
         }, 1},
        {"get_string", HANDLER {
             const std::string defaultText = MessageText(&args[1]);
             std::string answer;
             SetText(result, AskText(ArgText(args, 0).c_str(), defaultText, &answer) ? answer.c_str() : "");
             IO_Clear();
         }, 2},
        {"get_integer", HANDLER {
             const std::string defaultText = MessageText(&args[1]);
             std::string answer;
             SetReal(result, AskText(ArgText(args, 0).c_str(), defaultText, &answer) ? Dialog_LeadingNumber(answer.c_str()) : 0);
             IO_Clear();
         }, 2},
        {"show_error", HANDLER {
             RuntimeError_Report(ArgText(args, 0).c_str(), OBGB(args, 1));
             if (Debug_TagsEnabled())
                 Debug_AddTag(DEBUG_TAG_SCRIPT, "Show error");
         }, 2},
        {"show_info", Stub<kShowInfo, true>, 0},
        {"load_info", Stub<kLoadInfo, false>, 1},
        {"highscore_show", HANDLER {
             Score_Show();
             IO_Clear();
         }, 1},
        {"highscore_set_background", HANDLER { g_scoreWindow.background = OBGI32(args, 0); }, 1},
        {"highscore_set_border", HANDLER { g_scoreWindow.border = OBGB(args, 0); }, 1},
        {"highscore_set_font", HANDLER {
             if (RValue_Kind(&args[0]) == KIND_STRING) {
                 // Name and size change together, or not at all when the first argument is not a
                 // string.
                 g_ScoreTexts.fontName = ArgText(args, 0).c_str();
                 g_scoreWindow.fontSize = OBGI32(args, 1);
             }
         }, 3},
        {"highscore_set_colors", HANDLER {
             g_scoreWindow.backColour = OBGI32(args, 0);
             g_scoreWindow.newColour = OBGI32(args, 1);
             g_scoreWindow.otherColour = OBGI32(args, 2);
         }, 3},
        {"highscore_set_strings", HANDLER {
             g_ScoreTexts.caption = ArgText(args, 0).c_str();
             g_ScoreTexts.nobody = ArgText(args, 1).c_str();
             g_ScoreTexts.closeHint = ArgText(args, 2).c_str();
         }, 3},
        {"highscore_show_ext", HANDLER {
             g_scoreWindow.background = OBGI32(args, 1);
             g_scoreWindow.border = OBGB(args, 2);
             g_scoreWindow.newColour = OBGI32(args, 3);
             g_scoreWindow.otherColour = OBGI32(args, 4);
             g_ScoreTexts.fontName = ArgText(args, 5).c_str();
             g_scoreWindow.fontSize = OBGI32(args, 6);
             Score_Show();
             IO_Clear();
         }, 7},
        {"highscore_clear", HANDLER { Score_Clear(); }, 0},
        {"highscore_add", HANDLER { Score_Add(ArgText(args, 0).c_str(), OBGI32(args, 1)); }, 2},
        {"highscore_add_current", HANDLER {
             Score_Add("DEFAULT", g_BuiltinGlobals.score);
             IO_Clear();
         }, 0},
        {"highscore_value", HANDLER { SetReal(result, Score_GetValue(OBGI32(args, 0))); }, 1},
        {"highscore_name", HANDLER { SetText(result, Score_GetName(OBGI32(args, 0))); }, 1},
        {"draw_highscore", HANDLER {
             const int32_t x1 = OBGI32(args, 0), y1 = OBGI32(args, 1), x2 = OBGI32(args, 2), y2 = OBGI32(args, 3);
             // Rows and right edges in 64 bits: corners at the ends of the int range do not overflow.
             const int64_t rowHeight = (int64_t(y2) - y1) / 10;
             int64_t y = y1;
             for (int place = 1; place <= kScoreEntries; ++place, y += rowHeight) {
                 // Places count from 1. With y1 = 100 and y2 = 400 a row is 30 high, so they start
                 // at 100, 130, 160 and so on. The division drops the remainder, and a height
                 // under 10 puts all rows on the same line; y2 above y1 makes them run upwards.
                 const char* name = Score_GetName(place);
                 // A place without a name still draws its score; only the name is left blank.
                 Text_Draw(float(x1), float(y), name ? name : "", -1, -1);
                 const std::string score = std::to_string(Score_GetValue(place));
                 // Right-aligned by subtracting the measured width: with x2 = 300 and a text 40
                 // wide, drawing starts at 260. Text_Width and Text_Draw must get the same last
                 // two arguments, or the measure may not fit what is drawn.
                 Text_Draw(float(int64_t(x2) - Text_Width(score.c_str(), -1, -1)), float(y), score.c_str(), -1, -1);
             }
         }, 4},
        {"show_message_ext", [](RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
             // The stub prints the notice and clears the input without touching result, so the
             // fixed answer 1 is stored afterwards.
             Stub<kMessageExt, true>(result, self, other, argc, args);
             SetReal(result, 1);
         }, 4},
        {"message_background", Stub<kBackground, false>, 1},
        {"message_button", Stub<kButton, false>, 1},
        {"message_text_font", Stub<kTextFont, false>, 4},
        {"message_button_font", Stub<kButtonFont, false>, 4},
        {"message_input_font", Stub<kInputFont, false>, 4},
        {"message_alpha", Stub<kAlpha, false>, 1},
        {"message_mouse_color", Stub<kMouseColor, false>, 1},
        {"message_input_color", Stub<kInputColor, false>, 1},
        {"message_position", Stub<kPosition, false>, 2},
        {"message_size", Stub<kSize, false>, 2},
        {"message_caption", Stub<kCaption, false>, 2},
        {"show_menu", [](RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
             // The answer is 0 whatever default the script passed in its second argument.
             Stub<kShowMenu, true>(result, self, other, argc, args);
             SetReal(result, 0);
         }, 2},
        {"show_menu_pos", [](RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
             Stub<kShowMenuPos, true>(result, self, other, argc, args);
             SetReal(result, 0);
         }, 4},
        {"get_string_async", AskTextAsync, 2},
        {"get_integer_async", AskTextAsync, 2},
        {"get_login_async", HANDLER {
             SetReal(result, InputQuery_GetLoginAsync(ArgText(args, 0).c_str(), ArgText(args, 1).c_str()));
         }, 2},
        {"get_color", [](RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
             Stub<kGetColor, true>(result, self, other, argc, args);
             SetReal(result, 0);
         }, 1},
        {"get_open_filename", FileDialog<false, false>, 2},
        {"get_save_filename", FileDialog<true, false>, 2},
        {"get_open_filename_ext", FileDialog<false, true>, 4},
        {"get_save_filename_ext", FileDialog<true, true>, 4},
        {"get_directory", [](RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
             // The empty text is also what the file dialogs give when cancelled, so a script can
             // treat both alike.
             Stub<kGetDirectory, true>(result, self, other, argc, args);
             SetText(result, "");
         }, 1},
        {"get_directory_alt", [](RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
             Stub<kGetDirectoryAlt, true>(result, self, other, argc, args);
             SetText(result, "");
         }, 2},
    };
    // The last argument is 0 for names that begin with "h" or "d", which here are the highscore_*
    // rows and draw_highscore, and 1 for the rest. It depends on the first letter alone, so a new
    // row whose name starts with either letter gets 0 as well.
    for (const Entry& e : kEntries)
        Function_Add(e.name, e.handler, e.argumentCount, e.name[0] == 'h' || e.name[0] == 'd' ? 0 : 1);
}
