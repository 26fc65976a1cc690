#pragma once
// The runtime error report: what failed (event and object, timeline moment or
// shader), where, the message and the script call stack; how it is shown
// (the "Code Error" dialog, or only printed) and whether the game ends.
#include <string>

struct RefString;
struct RValue;
class CCode;
class CInstance;

struct RuntimeErrorState {
    bool endingByError = false; // a fatal error asked the game to end: later reports are not shown
    bool errorSeen = false;
    bool allErrorsFatal = false; // game option
    bool quietError = false;     // debugger watch evaluation: no "ERROR!!!" line
    bool watchEvaluation = false; // errors only mark the failure
    bool scriptErrorFlag = false; // set by a raised script error; code runners clear it
    RefString* lastErrorText = nullptr;
};
extern RuntimeErrorState g_RuntimeErrors;

// What showing a report calls of higher floors; the runner connects both at
// start-up (Runner_ConnectHooks). A null hook is passed over.
struct RuntimeErrorHooks {
    void (*pumpMessages)() = nullptr; // the window's message pump, before the dialog
    void (*clearInput)() = nullptr;   // forgets the keys and buttons held, after a report
    // While a debugger is connected: holds the game in the debugger's pause
    // loop with the text as its pending error text, taken back when the
    // debugger lets the game go; true then (no dialog is shown). False
    // without a connected debugger.
    bool (*debuggerHold)(const char* text) = nullptr;
};
extern RuntimeErrorHooks g_RuntimeErrorHooks;

// Builds the report text of a message (null counts as "") and shows it.
void RuntimeError_Report(const char* message, bool fatal);
// The report text that RuntimeError_Report would show, without showing it.
std::string RuntimeError_BuildReport(const char* message, bool fatal);
void RuntimeError_Show(const char* text, bool fatal);
// True when the player chose to abort.
bool RuntimeError_ShowDialog(const char* text, bool mayContinue);
// The dialog's layout of a report: a rule of 43 '_', CR LF line ends, tabs as seven spaces.
std::string RuntimeError_LayOutForDialog(const char* text);

// The error record the dialog shows.
struct ErrorRecord {
    bool hasText = false;
    std::string text;
    bool ignorable = false;
};
extern ErrorRecord g_ErrorRecord;
void ErrorDialog_Create();
// 1 for Abort, 0 for Ignore. Copy puts the text on the clipboard, Clear drops it.
int ErrorDialog_Show();

// Names of what a shader error reports (set while shaders compile).
void RuntimeError_SetShaderContext(const char* shaderName, bool fragmentStage);
// Names of objects and timelines in report headers.
void RuntimeError_SetNameLookups(const char* (*objectName)(int), const char* (*timelineName)(int));

// Runs a code record for self and other into result. On failure the error
// text collected for the run is reported (not fatal) and the script-error flag
// cleared. What Code_Run returned.
bool Code_RunShowingErrors(CInstance* self, CInstance* other, CCode* code, RValue* result, RValue* arguments);
// Runs a code record; on failure the result becomes the string "ERROR".
bool Code_RunOrErrorText(CInstance* self, CInstance* other, CCode* code, RValue* result, RValue* arguments);
// The error text of the failing run (the interpreter fills it).
void RuntimeError_SetRunErrorText(const char* text);
const char* RuntimeError_RunErrorText();

