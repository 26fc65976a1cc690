#pragma once
// The runner's own dialogs: a text input, a yes/no question, a message and a
// login form, laid out as the dialog resources give them and shown by the
// host's dialog service. The text input and the question can be modal (the
// caller waits); all four can be asynchronous: a request record of the
// pending list (Async_Request.h) whose answer is delivered as a ds_map in the
// dialog event (63) of the asynchronous stage. Asynchronous dialogs show one
// at a time, oldest first, the next once the previous answer was delivered.
// Where no dialog can be shown (headless, no display) each answers as
// cancelled with a line on the debug console. Main thread only.
//
// Text input and questions through the runner's own dialogs (Files/IO/IO_Dialog: the dialog
// resources' forms, modal input and question, and asynchronous text, question, message and login
// forms as DIALOG_REQ_CONTEXT records of the pending list, shown one at a time, oldest first, each
// answered as a map in the dialog event 63; the open and save dialogs,
// IO_GetOpenFileName/IO_GetSaveFileName, a chooser over the save area and the bundle whose typed
// names cannot leave them, not through a symbolic link either, the chosen path added to
// g_OpenDialogPaths/g_SaveDialogPaths; headless, each answers as cancelled with a console line),
// modal ones inside the debugger's dialog-thread bracket while a debugger is connected.
#include <cstdint>
#include <string>

#include "Host/Dialog/HostDialog.h"

constexpr int DIALOG_ASYNC_EVENT = 63;

// The start-up step: hands the built-in font to the host's dialogs.
void InputQuery_Init();

// Leaves full screen and asks for a text: false when cancelled (answer left
// alone), else the typed text (at most 8,193 bytes) in *answer.
bool InputQuery_GetString(const char* caption, const char* prompt, const char* defaultText, std::string* answer);
// Leaves full screen and asks the question: true for Yes.
bool InputQuery_ShowQuestion(const char* caption, const char* question);

// The text input's and the question's forms as the resources lay them out.
Host::DialogForm InputQuery_InputForm(const char* caption, const char* prompt, const char* defaultText);
Host::DialogForm InputQuery_QuestionForm(const char* caption, const char* question);

// Queue a dialog and return its request id; the answer map holds "id",
// "status" and "result" with "value" (text, question), or "username" and
// "password" (login).
int32_t InputQuery_GetStringAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* question);
int32_t InputQuery_ShowMessageAsync(const char* caption, const char* message);
int32_t InputQuery_GetLoginAsync(const char* userName, const char* password);

// The decimal number a text begins with (sign, digits, fraction, exponent);
// 0 when it begins with none.
double Dialog_LeadingNumber(const char* text);

// The file dialogs: a chooser over the game's files (the save area and the
// folder beside the game; a save only into the save area) with the filter's
// "description|patterns|..." pairs, the default name in the name field, the
// directory narrowing the list when it lies in one of those folders, and the
// title as caption. A typed name stays inside them: absolute names and ".."
// steps are refused. True with the chosen file's absolute path; false when
// cancelled. Opening needs an existing file; saving adds the filter's default
// extension to a name without one, needs the folder to exist and asks before
// replacing a file.
bool IO_GetOpenFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                        std::string* path);
bool IO_GetSaveFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                        std::string* path);
// The game-file dialog of a runner that has no game: the open-file chooser
// with the filter "All Files (*.*)|*.*" over the folder holding the program
// (no game has named a save area or a folder yet). True with the chosen file's path; false when
// cancelled or no dialog can be shown (headless).
bool IO_ChooseGameFile(std::string* path);
