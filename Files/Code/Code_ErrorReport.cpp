/*
 * Turns a runtime error into a text report, shows it and decides whether the game ends.
 * RuntimeError_Report builds the text from the current event globals and the call stack;
 * RuntimeError_Show then puts up the dialog if that is allowed, stores the text as the last error
 * and prints it. RuntimeError_ShowDialog fills g_ErrorRecord before ErrorDialog_Show reads it, and
 * the player's answer can turn an ordinary error into a fatal one. Once a fatal error has set
 * endingByError, later reports are dropped.
 */
#include "Files/Code/Code_ErrorReport.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Callstack.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Event/Event_Names.h"
#include "Files/Event/Event_Current.h"
#include "Files/Option/Option_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Base/RunState.h"
#include "Host/Clipboard/HostClipboard.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Host/Terminal/HostTerminal.h"
#include "Host/Window/HostWindow.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

RuntimeErrorState g_RuntimeErrors;
RuntimeErrorHooks g_RuntimeErrorHooks;
ErrorRecord g_ErrorRecord;

namespace {

constexpr size_t kReportLimit = 32 * 1024;
const char* g_shaderName = "";
bool g_shaderFragment = false;
const char* (*g_objectName)(int) = nullptr;
const char* (*g_timelineName)(int) = nullptr;
std::string g_runErrorText;

// A lookup that is not connected and an index without a name both give "<undefined>", so the %s
// formats get no null pointer.
const char* NameOr(const char* (*lookup)(int), int index)
{
    const char* name = lookup ? lookup(index) : nullptr;
    return name ? name : "<undefined>";
}

// The number formed by the trailing digits of a compiled event's name
// ("vls_Object_world_Step_0" gives 0); -1 when the name is not an event's.
int TrailingEventNumber(const char* name)
{
    if (!name || std::strncmp(name, "vls_Object", 10) != 0)
        return -1;
    size_t end = std::strlen(name);
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    if (start == end)
        return -1;
    return std::atoi(name + start);
}

} // namespace

void RuntimeError_SetShaderContext(const char* shaderName, bool fragmentStage)
{
    // The name is not copied: its storage must stay alive as long as a shader error may be
    // reported.
    g_shaderName = shaderName ? shaderName : "";
    g_shaderFragment = fragmentStage;
}

void RuntimeError_SetNameLookups(const char* (*objectName)(int), const char* (*timelineName)(int))
{
    g_objectName = objectName;
    g_timelineName = timelineName;
}

std::string RuntimeError_BuildReport(const char* message, bool fatal)
{
    if (!message)
        message = "";
    const char* prefix = fatal ? "FATAL " : "";
    // The stored number is shown one higher, so 0 prints as action number 1. A number taken from
    // the head frame's name is used as it is: a frame ending in "Step_0" prints 0.
    int actionNumber = g_CurrentActionNumber + 1;
    const CCode* code = Code_Current();
    // Compiled code has no line table: the running compiled event names its number.
    if (const CallstackFrame* head = Callstack_Head()) {
        int number = TrailingEventNumber(head->name);
        if (number >= 0)
            actionNumber = number;
    }

    TErrStreamConsole stack;
    stack.Output("%s\n", std::string(92, '-').c_str());
    // Frames run from the head back through their callers. A negative line means that none is
    // known, so only the name is printed.
    for (const CallstackFrame* frame = Callstack_Head(); frame; frame = frame->previous) {
        if (frame->line < 0)
            stack.Output("called from - %s\n", frame->name);
        else
            stack.Output("called from - %s (line %d)\n", frame->name, frame->line);
    }

    std::string header;
    // Each header is cut at 2047 characters, so a very long message loses its end here while the
    // call stack, added afterwards, is unaffected.
    char buffer[2048];
    if (g_CurrentEventType == EVENT_SHADER) {
        header = g_shaderFragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                  : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        std::snprintf(buffer, sizeof buffer, "%s%s\n\n\n%s\n", header.c_str(), g_shaderName, message);
        header = buffer;
    } else if (g_CurrentEventType == EVENT_TIMELINE_MOMENT) {
        // For a timeline moment the event globals change meaning: the event number is the time
        // step and the event object is the timeline's index.
        std::snprintf(buffer, sizeof buffer, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, actionNumber, g_CurrentEventNumber, NameOr(g_timelineName, g_CurrentEventObject),
                      message);
        header = buffer;
    } else {
        std::snprintf(buffer, sizeof buffer, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      actionNumber, Event_GetName(g_CurrentEventType, g_CurrentEventNumber),
                      NameOr(g_objectName, g_CurrentEventObject), message);
        header = buffer;
    }

    TErrStreamConsole report;
    report.Output("%s\n", std::string(92, '#').c_str());
    report.Output("%s\n", header.c_str());
    if (code)
        report.Output("at %s\n", code->name ? code->name : "<undefined>");
    report.Output("%s\n", std::string(92, '#').c_str());
    report.Output("%s", stack.Text());
    std::string text = report.Text();
    // At most 32767 characters are kept (32 * 1024 - 1). The stack comes last in the text, so the
    // outermost callers are cut first.
    if (text.size() > kReportLimit - 1)
        text.resize(kReportLimit - 1);
    return text;
}

void RuntimeError_Report(const char* message, bool fatal)
{
    // While the game ends by an error no report is shown: none is built either.
    if (!g_RuntimeErrors.endingByError)
        RuntimeError_Show(RuntimeError_BuildReport(message, fatal).c_str(), fatal);
}

// The fatal argument is only a starting value: either all-errors-fatal setting raises it, and so
// does Abort in the dialog. The text is stored and printed after the dialog closes, even when the
// player chose Ignore.
void RuntimeError_Show(const char* text, bool fatal)
{
    RuntimeErrorState& state = g_RuntimeErrors;
    if (state.endingByError)
        return;
    if (state.allErrorsFatal || g_GameOptions.allErrorsFatal)
        fatal = true;
    if (!g_Options.headless) {
        if (HostWindow_IsFullscreen())
            HostWindow_SetFullscreen(false);
        // "-noerrors" outlasts the game options' defaults.
        if (g_Options.errorDialog && g_GameOptions.errorDialog) {
            // A fatal error gets no Ignore button and its answer is dropped, so the game ends even
            // if the debugger held it. Otherwise the answer becomes the new fatal value.
            if (fatal)
                RuntimeError_ShowDialog(text, false);
            else
                fatal = RuntimeError_ShowDialog(text, true);
        }
    }
    if (g_RuntimeErrorHooks.clearInput)
        g_RuntimeErrorHooks.clearInput();
    state.lastErrorText = RefString_Drop(state.lastErrorText);
    state.lastErrorText = new RefString(text);
    if (!state.quietError) {
        rel_csol->Output("ERROR!!! :: %s\n", text);
        // Standard output is closed to a quiet run's consoles; errors still reach the terminal.
        if (g_ConsoleSettings.quiet) {
            const std::string line = std::string("ERROR!!! :: ") + text + "\n";
            HostTerminal_Write(stderr, line.data(), line.size());
            std::fflush(stderr);
        }
    }
    state.errorSeen = true;
    if (fatal) {
        // Set before the quit is requested, so errors raised while the game winds down are neither
        // built nor shown. Nothing here clears it again.
        state.endingByError = true;
        Run_PendingRoom = ROOM_CHANGE_ABORT;
        HostWindow_PostQuit();
    }
}

std::string RuntimeError_LayOutForDialog(const char* text)
{
    std::string out = "\r\n" + std::string(43, '_') + "\r\n";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            // A CR LF or LF CR pair counts as one line end, so "a\r\nb" and "a\nb" both get one
            // break while "\n\n" gets two. Reading p[1] stays within the string because p[0] is
            // not the terminator.
            if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r'))
                ++p;
            out += "\r\n";
        } else if (*p == '\t') {
            out += "       ";
        } else {
            out += *p;
        }
    }
    return out;
}

bool RuntimeError_ShowDialog(const char* text, bool mayContinue)
{
    if (HostWindow_IsFullscreen())
        HostWindow_SetFullscreen(false);
    // The record is filled first because both the debugger hook and the dialog take the laid-out
    // text from it.
    g_ErrorRecord.hasText = true;
    g_ErrorRecord.text = RuntimeError_LayOutForDialog(text);
    g_ErrorRecord.ignorable = mayContinue;
    // A connected debugger holds the game instead of the dialog; the game then goes on.
    if (g_RuntimeErrorHooks.debuggerHold && g_RuntimeErrorHooks.debuggerHold(g_ErrorRecord.text.c_str()))
        return false;
    return ErrorDialog_Show() == 1;
}

void ErrorDialog_Create() {}

int ErrorDialog_Show()
{
    // Two rounds of a 100 ms pause and a pump give waiting window messages a chance to be handled
    // before the box opens.
    for (int i = 0; i < 2; ++i) {
        Thread_Sleep(100);
        if (g_RuntimeErrorHooks.pumpMessages)
            g_RuntimeErrorHooks.pumpMessages();
    }
    // A message box closes on every button: Copy and Clear act, then the box is shown again.
    enum Choice { Abort, Ignore, Copy, Clear };
    for (;;) {
        // Labels and choices grow in step, so a button's position finds its action whichever
        // buttons are present: position 1 is Ignore when the error can be ignored and Copy when it
        // cannot.
        std::vector<std::string> labels = {"Abort"};
        std::vector<Choice> choices = {Abort};
        if (g_ErrorRecord.ignorable) {
            labels.push_back("Ignore");
            choices.push_back(Ignore);
        }
        labels.push_back("Copy");
        choices.push_back(Copy);
        labels.push_back("Clear");
        choices.push_back(Clear);
        const char* shown = g_ErrorRecord.hasText ? g_ErrorRecord.text.c_str() : " ";
        int pressed = HostMessageBox_Show("Code Error", shown, labels, 0);
        // A position outside the list, such as a negative one, counts as Abort, so a box that
        // gives no usable answer does not reopen forever.
        Choice choice = pressed >= 0 && pressed < static_cast<int>(choices.size()) ? choices[pressed] : Abort;
        switch (choice) {
        case Abort:
            return 1;
        case Ignore:
            return 0;
        case Copy:
            if (g_ErrorRecord.hasText)
                HostClipboard_SetText(g_ErrorRecord.text);
            break;
        case Clear:
            // The box comes back showing a single space, and Copy then leaves the clipboard alone.
            // The caller's own text is untouched, so the error is still printed in full.
            g_ErrorRecord.hasText = false;
            g_ErrorRecord.text.clear();
            break;
        }
    }
}

void RuntimeError_SetRunErrorText(const char* text) { g_runErrorText = text ? text : ""; }
// The pointer belongs to the stored string and may become invalid at the next
// RuntimeError_SetRunErrorText; copy the text to keep it longer.
const char* RuntimeError_RunErrorText() { return g_runErrorText.c_str(); }

bool Code_RunShowingErrors(CInstance* self, CInstance* other, CCode* code, RValue* result, RValue*)
{
    bool ok = Code_Run(self, other, code, result);
    if (!ok) {
        // Reported as not fatal, yet Abort in the dialog or an all-errors-fatal setting can still
        // end the game.
        RuntimeError_Report(g_runErrorText.c_str(), false);
        g_RuntimeErrors.scriptErrorFlag = false;
    }
    return ok;
}

// Shows nothing: the caller learns of a failure from the false return and from the string that
// replaces whatever the run left in result.
bool Code_RunOrErrorText(CInstance* self, CInstance* other, CCode* code, RValue* result, RValue*)
{
    bool ok = Code_Run(self, other, code, result);
    if (!ok)
        RValue_SetString(result, "ERROR");
    return ok;
}
