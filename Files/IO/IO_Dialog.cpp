/*
 * Builds the program's dialogs as Host::DialogForm values and runs them in two ways. A modal call
 * runs its form and reads the answer out of the controls before it returns. An asynchronous call
 * queues a record instead; the host's callback later stores the answer in that record's buffer,
 * and the result handler turns the buffer into an event map at delivery. g_dialogQueue and
 * g_shownId let one asynchronous dialog be up at a time, and the next opens when the previous
 * answer is delivered or its record is removed. The file choosers run modally too, but check each
 * typed name against the folders offered before they let the dialog close.
 */
#include "Files/IO/IO_Dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DsMutex.h"
#include "Files/Support/Support_DsTables.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/FileSystem/HostFileSystem.h"

namespace {

// The answer buffer holds 8,194 bytes: an answer and its terminator fit, so
// edits take at most 8,193 bytes and defaults are cut there.
constexpr size_t kAnswerBytes = 8193;

// Control ids of the dialog resources.
enum ControlId {
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_PROMPT = 1055,
    ID_EDIT = 1061,
    ID_PASSWORD = 1062,
    ID_YES = 1066,
    ID_NO = 1067,
    ID_QUESTION = 1068,
    // Shares its number with ID_QUESTION. That works because the question and login forms are
    // separate, so a lookup by id within one form stays unambiguous.
    ID_USERNAME_LABEL = 1068,
    ID_PASSWORD_LABEL = 1069,
    ID_USERNAME = 1070,
    ID_MESSAGE = 1084,
};

// The kind decides three things that must agree: the form FormOf builds, the bytes Dialog_Answered
// stores, and the map entries Dialog_ResultHandler reads back from them.
enum DialogKind { DIALOG_TEXT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

using Host::DialogControl;
using Host::DialogControlKind;
using Host::DialogForm;

// Text entry controls get the answer buffer's limit here; a caller that needs another limit, such
// as the file name field, overwrites maxBytes afterwards.
DialogControl Control(DialogControlKind kind, int id, int x, int y, int width, int height, std::string text = "")
{
    DialogControl c;
    c.kind = kind;
    c.id = id;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = std::move(text);
    if (kind == DialogControlKind::Edit || kind == DialogControlKind::Password)
        c.maxBytes = kAnswerBytes;
    return c;
}

// Fixed at 50 by 14, so the wide file type button is made with Control directly.
DialogControl Button(int id, int x, int y, const char* label, bool isDefault)
{
    DialogControl c = Control(DialogControlKind::Button, id, x, y, 50, 14, label);
    c.isDefault = isDefault;
    return c;
}

// A text cut to at most bytes, at a character's start.
std::string CutText(const char* text, size_t bytes)
{
    std::string s = text ? text : "";
    if (s.size() > bytes) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so the cut moves back to a
        // first byte. With a limit of 4 and "abc" followed by a two-byte character (5 bytes), s[4]
        // is a continuation byte, the cut becomes 3 and "abc" is left. Reading s[cut] is in range
        // because the size is greater than the limit.
        size_t cut = bytes;
        while (cut > 0 && (static_cast<uint8_t>(s[cut]) & 0xC0) == 0x80)
            --cut;
        s.resize(cut);
    }
    return s;
}

// A text cut to the answer buffer.
std::string FitAnswer(const char* text) { return CutText(text, kAnswerBytes); }

} // namespace

// Null arguments become empty texts. The answer is read back from ID_EDIT, both in
// InputQuery_GetString and in Dialog_Answered, so the edit control has to keep that id.
DialogForm InputQuery_InputForm(const char* caption, const char* prompt, const char* defaultText)
{
    DialogForm f;
    f.caption = caption ? caption : "";
    f.width = 319;
    f.height = 74;
    f.controls = {Button(ID_OK, 205, 53, "OK", true), Button(ID_CANCEL, 262, 53, "Cancel", false),
                  Control(DialogControlKind::Edit, ID_EDIT, 17, 27, 282, 14, FitAnswer(defaultText)),
                  Control(DialogControlKind::Text, ID_PROMPT, 17, 16, 248, 8, prompt ? prompt : "")};
    f.focusId = ID_EDIT;
    f.cancelId = ID_CANCEL;
    f.fitTextId = ID_PROMPT;
    f.fitMoves = {ID_OK, ID_CANCEL, ID_EDIT};
    return f;
}

// Used by the modal question, the asynchronous one and the chooser's overwrite check. They compare
// the button with ID_YES, so the affirmative button can't be given ID_OK without changing them.
DialogForm InputQuery_QuestionForm(const char* caption, const char* question)
{
    DialogForm f;
    f.caption = caption ? caption : "";
    f.width = 319;
    f.height = 74;
    f.controls = {Button(ID_YES, 60, 53, "Yes", true), Button(ID_NO, 211, 53, "No", false),
                  Control(DialogControlKind::CentredText, ID_QUESTION, 17, 16, 286, 30, question ? question : "")};
    f.focusId = ID_YES;
    f.cancelId = ID_NO; // Escape and the window's close button answer "No"
    f.fitTextId = ID_QUESTION;
    f.fitMoves = {ID_YES, ID_NO};
    return f;
}

namespace {

// Has no cancel button: ID_CANCEL reaches Dialog_Answered for a message when the dialog could not
// be opened, and the status is then 0 instead of 1.
DialogForm MessageForm(const char* caption, const char* message)
{
    DialogForm f;
    f.caption = caption ? caption : "";
    f.width = 316;
    f.height = 92;
    f.controls = {Button(ID_OK, 259, 71, "OK", true),
                  Control(DialogControlKind::Text, ID_MESSAGE, 17, 14, 279, 51, message ? message : "")};
    f.focusId = ID_OK;
    f.cancelId = ID_OK; // closing the message acknowledges it
    f.fitTextId = ID_MESSAGE;
    f.fitMoves = {ID_OK};
    return f;
}

// Both fields are prefilled, each cut to the answer limit. The caption is fixed here, whatever
// caption the record carries.
DialogForm LoginForm(const char* userName, const char* password)
{
    DialogForm f;
    f.caption = "Login";
    f.width = 197;
    f.height = 82;
    f.controls = {Button(ID_OK, 7, 61, "OK", true),
                  Button(ID_CANCEL, 140, 61, "Cancel", false),
                  Control(DialogControlKind::Text, ID_USERNAME_LABEL, 7, 22, 46, 8, "Username"),
                  Control(DialogControlKind::Edit, ID_USERNAME, 55, 20, 135, 14, FitAnswer(userName)),
                  Control(DialogControlKind::Text, ID_PASSWORD_LABEL, 7, 40, 46, 8, "Password"),
                  Control(DialogControlKind::Password, ID_PASSWORD, 55, 38, 135, 14, FitAnswer(password))};
    f.focusId = ID_USERNAME;
    f.cancelId = ID_CANCEL;
    return f;
}

// A control the form lacks reads as an empty text, so callers need no null check.
std::string FieldText(const DialogForm& form, int id)
{
    const DialogControl* c = form.Find(id);
    return c ? c->text : std::string();
}

// Every dialog leaves full screen first, and uses the built-in font.
void PrepareDialog()
{
    // Cheap to repeat: it returns at once when the host already has a font.
    InputQuery_Init();
    GR_Window_LeaveFullScreen();
}

// Tells the console why an answer is a cancel. Caption "Save" and text "Name?" print "Save: Name?
// (no dialog ...)"; an empty caption drops the colon as well.
void NotShown(const DialogForm& form, const std::string& text)
{
    dbg_csol->Output("%s%s%s (no dialog can be shown here: cancelled)\n", form.caption.c_str(),
                     form.caption.empty() ? "" : ": ", text.c_str());
}

// --- asynchronous dialogs ----------------------------------------------------------

int Dialog_ResultHandler(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex);

class DIALOG_REQ_CONTEXT;
// Newest first; the oldest (the tail) is the one shown.
DIALOG_REQ_CONTEXT* g_dialogQueue = nullptr;
// The request whose dialog is shown, until its answer is delivered (-1: none), and its window.
int32_t g_shownId = -1;
// Meaningful only while g_shownId is not -1. HostDialog_Open returning 0 means that no dialog
// opened.
int g_shownHandle = 0;

void Dialog_ShowNext();

// A dialog request dressed as an asynchronous record, so that it is delivered like the others,
// with Dialog_ResultHandler as its handler. The texts are copied, since the dialog may open long
// after the caller's strings are gone.
class DIALOG_REQ_CONTEXT final : public HTTP_REQ_CONTEXT {
public:
    DIALOG_REQ_CONTEXT(DialogKind k, const char* c, const char* p, const char* d)
        : HTTP_REQ_CONTEXT(nullptr, 0, Dialog_ResultHandler, nullptr, nullptr, false), kind(k),
          caption(c ? c : ""), prompt(p ? p : ""), defaultText(d ? d : "")
    {
        dialogFlag = 1;
    }
    ~DIALOG_REQ_CONTEXT() override
    {
        // A request removed before its answer was delivered takes its dialog with it.
        Unqueue();
        // The order matters: the record has left the queue already, and g_shownId must be cleared
        // before Dialog_ShowNext, which does nothing while a dialog counts as shown. After a
        // normal delivery Dialog_Finish has released the id, so this branch is skipped.
        if (g_shownId == id) {
            HostDialog_Close(g_shownHandle);
            g_shownId = -1;
            Dialog_ShowNext();
        }
    }
    // Walks the links rather than the records, so removing the head needs no special case. A
    // record that is not queued is left alone, which lets Dialog_Finish and the destructor both
    // call it.
    void Unqueue()
    {
        for (DIALOG_REQ_CONTEXT** link = &g_dialogQueue; *link; link = &(*link)->queueNext)
            if (*link == this) {
                *link = queueNext;
                queueNext = nullptr;
                return;
            }
    }

    // The next older dialog. Separate from the base's next, which links the pending requests of
    // the asynchronous system.
    DIALOG_REQ_CONTEXT* queueNext = nullptr;
    DialogKind kind;
    // For a login, prompt holds the user name and defaultText the password.
    std::string caption, prompt, defaultText;
};

// The pending request with the id, or null (DsMutex held).
HTTP_REQ_CONTEXT* PendingRequest(int32_t id)
{
    for (HTTP_REQ_CONTEXT* r = Async_PendingHead(); r; r = r->next)
        if (r->id == id)
            return r;
    return nullptr;
}

// Finishes the pending request with the id: its status, the answer text
// (terminated) in its receive buffer and the bytes received; it is delivered at
// the next asynchronous stage. Nothing happens when it is no longer pending.
void FinishRequest(int32_t id, int32_t status, const std::string& text, size_t received)
{
    // Held over both the lookup and the writes, as PendingRequest requires.
    DsMutexGuard lock;
    // Looked up by id because the host's callback keeps no pointer: the record may have been
    // removed while its dialog was open, and the answer is then dropped.
    HTTP_REQ_CONTEXT* r = PendingRequest(id);
    if (!r)
        return;
    delete[] r->buffer;
    // One byte more than the text, for the terminator. The copy goes by size and not by string
    // length, since a login's text has a zero byte in the middle.
    r->buffer = new uint8_t[text.size() + 1];
    std::memcpy(r->buffer, text.data(), text.size());
    r->buffer[text.size()] = 0;
    r->bufferCapacity = static_cast<int32_t>(text.size() + 1);
    r->bytesReceived = static_cast<int32_t>(received);
    r->httpStatus = status;
    // Set last, when the buffer, its sizes and the status are in place, because this state is what
    // makes the record ready for delivery.
    r->state = ASYNC_STATE_FINISHED;
}

// A dialog's answer text, all of it received.
void Dialog_Complete(int32_t id, int32_t status, const std::string& text)
{
    // The count includes the terminator: "OK" is stored as 3 bytes received, an empty answer as 1.
    FinishRequest(id, status, text, text.size() + 1);
}

// A login's answer: the user name, a terminator and the password; the bytes
// received are the user name's length, the status that length + 1, or 0 for
// an empty user name.
void Dialog_CompleteLogin(int32_t id, size_t length, const std::string& text)
{
    // For user "ann" and password "pw" the text is 6 bytes with the inner zero, the length 3 and
    // the status 4. A cancelled login and one with an empty user name both report status 0, though
    // the latter still carries its password.
    FinishRequest(id, length != 0 ? static_cast<int32_t>(length) + 1 : 0, text, length);
}

// The question's button, as the question logs it in either mode.
void LogQuestionAnswer(bool yes) { dbg_csol->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n"); }

// Stores the answer for the pressed button; a button other than OK or Yes counts as a cancel, with
// status 0 and an empty text. It leaves g_shownId set on purpose of the queue: the next dialog
// waits until Dialog_Finish runs at delivery.
void Dialog_Answered(int32_t id, DialogKind kind, int button, const DialogForm& form)
{
    const bool ok = button == ID_OK || button == ID_YES;
    switch (kind) {
    case DIALOG_TEXT: Dialog_Complete(id, ok ? 1 : 0, ok ? FieldText(form, ID_EDIT) : ""); break;
    case DIALOG_QUESTION:
        LogQuestionAnswer(ok);
        Dialog_Complete(id, ok ? 1 : 0, ok ? "1" : "");
        break;
    case DIALOG_MESSAGE: Dialog_Complete(id, ok ? 1 : 0, ok ? "OK" : ""); break;
    case DIALOG_LOGIN: {
        if (!ok) {
            Dialog_CompleteLogin(id, 0, "");
            break;
        }
        const std::string user = FieldText(form, ID_USERNAME);
        // The zero is added as a char, so it becomes a real byte of the string; as a string
        // literal it would add nothing. The user name's size tells Dialog_ResultHandler where the
        // password starts.
        Dialog_CompleteLogin(id, user.size(), user + '\0' + FieldText(form, ID_PASSWORD));
        break;
    }
    }
}

// The login case leaves the switch for the final return, so there is a form on every path.
DialogForm FormOf(const DIALOG_REQ_CONTEXT* d)
{
    switch (d->kind) {
    case DIALOG_TEXT: return InputQuery_InputForm(d->caption.c_str(), d->prompt.c_str(), d->defaultText.c_str());
    case DIALOG_QUESTION: return InputQuery_QuestionForm(d->caption.c_str(), d->prompt.c_str());
    case DIALOG_MESSAGE: return MessageForm(d->caption.c_str(), d->prompt.c_str());
    case DIALOG_LOGIN: break;
    }
    return LoginForm(d->prompt.c_str(), d->defaultText.c_str());
}

// Opens the oldest waiting dialog unless one is shown.
void Dialog_ShowNext()
{
    // Called after each event that may free the place, so it has to be harmless when a dialog is
    // still up or nothing waits.
    if (g_shownId >= 0 || !g_dialogQueue)
        return;
    // New requests go in at the head, so after A, B and C the queue runs C, B, A and the tail, A,
    // is the one to open.
    DIALOG_REQ_CONTEXT* oldest = g_dialogQueue;
    while (oldest->queueNext)
        oldest = oldest->queueNext;
    // Copied out for the callback, which then works from the id and kind alone and never touches a
    // record that may have been deleted meanwhile.
    const int32_t id = oldest->id;
    const DialogKind kind = oldest->kind;
    const DialogForm form = FormOf(oldest);
    if (kind == DIALOG_QUESTION)
        Platform_ProcessMessages();
    // Claimed before the dialog opens, so that a nested Dialog_ShowNext finds the place taken and
    // returns.
    g_shownId = id;
    g_shownHandle = HostDialog_Open(
        form, [id, kind](int button, const DialogForm& answered) { Dialog_Answered(id, kind, button, answered); });
    // With no dialog to wait for, the request is answered as cancelled right away. The script
    // still gets its event, and the next dialog opens when that event is delivered.
    if (g_shownHandle == 0) {
        NotShown(form, oldest->prompt);
        Dialog_Answered(id, kind, ID_CANCEL, form);
    }
}

// Returns the id that the event map later carries as "id". The texts may be null; the record
// stores those as empty strings.
int32_t Dialog_Queue(DialogKind kind, const char* caption, const char* prompt, const char* defaultText)
{
    PrepareDialog();
    auto* d = new DIALOG_REQ_CONTEXT(kind, caption, prompt, defaultText);
    // Taken before the insertion. If another request was already queued, its delivery or removal
    // will open this one in turn, so nothing is opened now.
    const bool wasEmpty = g_dialogQueue == nullptr;
    d->queueNext = g_dialogQueue;
    g_dialogQueue = d;
    const int32_t id = d->id;
    if (wasEmpty)
        Dialog_ShowNext();
    return id;
}

// The request is done: out of the dialog queue, and the next dialog opens.
void Dialog_Finish(DIALOG_REQ_CONTEXT* d)
{
    // The record must leave the queue before Dialog_ShowNext runs, or as the oldest entry it would
    // be opened a second time. Releasing g_shownId here also means that the destructor will find
    // nothing left to close.
    d->Unqueue();
    if (g_shownId == d->id)
        g_shownId = -1;
    Dialog_ShowNext();
}

// Runs at delivery and reads the buffer in the layout its kind was stored in. A message yields
// just its id and status; a text or question yields the answer as "result" and its leading number
// as "value", so Yes gives "1" and 1, No gives an empty text and 0.
int Dialog_ResultHandler(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex)
{
    auto* d = static_cast<DIALOG_REQ_CONTEXT*>(record);
    const char* bytes = reinterpret_cast<const char*>(d->buffer);
    // Zero when the record has no buffer, which turns the reads below into empty texts.
    const size_t capacity = d->buffer ? static_cast<size_t>(d->bufferCapacity) : 0;
    const double id = d->id, status = d->httpStatus;
    if (d->kind == DIALOG_LOGIN) {
        // For a login this is the user name's length, not the size of the whole answer. With "ann"
        // and "pw" the capacity is 7: the name is bytes 0 to 2 and the password starts at byte 4.
        // A cancelled login has capacity 1 and length 0, so the password test fails and both texts
        // are empty.
        const size_t length = static_cast<size_t>(d->bytesReceived);
        const std::string user = capacity > length ? std::string(bytes, length) : std::string();
        const std::string password = capacity > length + 1 ? std::string(bytes + length + 1) : std::string();
        *mapIndex = DsMap_CreateFromEntries(4, "id", id, nullptr, "username", 0.0, user.c_str(), "password", 0.0,
                                            password.c_str(), "status", status, nullptr);
    } else if (d->kind == DIALOG_MESSAGE) {
        *mapIndex = DsMap_CreateFromEntries(2, "id", id, nullptr, "status", status, nullptr);
    } else {
        // Read as a C string, relying on the terminator FinishRequest adds.
        const char* answer = capacity > 0 ? bytes : "";
        *mapIndex = DsMap_CreateFromEntries(4, "id", id, nullptr, "result", 0.0, answer, "value",
                                            Dialog_LeadingNumber(answer), nullptr, "status", status, nullptr);
    }
    // Once the map is built the dialog's turn is over; without this call no later dialog would
    // open until the record is destroyed.
    Dialog_Finish(d);
    return DIALOG_ASYNC_EVENT;
}

// --- file dialogs ------------------------------------------------------------------

enum FileControlId {
    // Used with DialogForm::Find by FileChooser's Act and Refill; the OK and Cancel buttons keep
    // their ids from ControlId.
    ID_FILE_TYPE_LABEL = 1089,
    ID_FILE_NAME_LABEL = 1090,
    ID_FILE_LIST = 1120,
    ID_FILE_TYPE = 1136,
    ID_FILE_NOTE = 1137,
    ID_FILE_NAME = 1152,
};
// The default name fits a name buffer of 260 units; a typed one the
// script built-ins' 1,024-byte path buffer.
constexpr size_t kDefaultNameBytes = 259;
constexpr size_t kTypedNameBytes = 1023;
constexpr const char* kOutsideNote = "Choose a name inside the game's folders.";
// The list shows at most this many files, from at most this deep below a folder.
constexpr size_t kListedFilesMax = 4096;
// The starting folder is depth 0, so files at depth 8 are still listed but folders found there are
// not entered.
constexpr int kListedDepthMax = 8;

// One choice of the type button; patterns may hold several, separated by ';'.
struct FileFilter {
    std::string description, patterns;
};

// "description|patterns|description|patterns..."; all files when empty.
std::vector<FileFilter> ParseFilter(const char* filter)
{
    // Starts with one empty part, so that the text before the first '|' has somewhere to go.
    std::vector<std::string> parts(1);
    for (const char* c = filter ? filter : ""; *c; ++c) {
        if (*c == '|')
            parts.emplace_back();
        else
            parts.back() += *c;
    }
    std::vector<FileFilter> filters;
    // Takes the parts in pairs; a missing or empty pattern becomes "*". "Text|*.txt|All" gives
    // Text with "*.txt" and All with "*", while the empty part after a trailing '|' adds no
    // filter.
    for (size_t i = 0; i + 1 < parts.size() || (i < parts.size() && !parts[i].empty()); i += 2)
        filters.push_back({parts[i], i + 1 < parts.size() && !parts[i + 1].empty() ? parts[i + 1] : "*"});
    // The result is never empty, which FileChooser needs: it indexes the filters and takes a
    // remainder by their number.
    if (filters.empty())
        filters.push_back({"All files", "*"});
    return filters;
}

// The text after the first '.' that follows the first '|', up to the next '|'
// (or the next pattern's ';'); empty without a '|'.
std::string DefaultExtension(const char* filter)
{
    // The search begins at the bar, so a dot in the first description is not mistaken for the
    // pattern's. "Text (*.txt)|*.txt;*.md" gives "txt".
    const char* bar = filter ? std::strchr(filter, '|') : nullptr;
    const char* dot = bar ? std::strchr(bar, '.') : nullptr;
    if (!dot)
        return std::string();
    std::string extension(dot + 1, std::strcspn(dot + 1, "|;"));
    // A pattern such as "*.*" names no extension.
    return extension.find_first_of("*?") == std::string::npos ? extension : std::string();
}

// True when at least one of the ';'-separated patterns takes the name. An empty list, or one of
// blanks and semicolons, takes nothing.
bool MatchesPatterns(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string pattern = patterns.substr(start, end - start);
        // Lets "*.png; *.jpg" work with its space. For a pattern of blanks the search gives npos,
        // the erase removes the whole text, and the empty pattern is then passed over.
        pattern.erase(0, pattern.find_first_not_of(' '));
        // "*.*" takes names without a dot too, as the system's dialogs do.
        if (pattern == "*.*" || (!pattern.empty() && HostFS_NameMatches(pattern, name)))
            return true;
        start = end + 1;
    }
    return false;
}

// The regular files below folder (ending in '/') whose names match, as names
// relative to the folder the listing began in; links and hidden entries are passed over.
void ListFiles(const std::string& folder, const std::string& relative, int depth, const std::string& patterns,
               std::vector<std::string>* out)
{
    for (const Host::DirEntry& entry : HostFS_ListDirectory(folder + relative)) {
        // Tested for each entry, so when a nested call fills the list its callers stop as well.
        if (out->size() >= kListedFilesMax)
            return;
        // Skipping links keeps the walk from leaving the folder or circling through a link to a
        // parent.
        if (entry.isSymlink || entry.isHidden)
            continue;
        // A folder at the depth limit falls through to the next test and is dropped there unless
        // it counts as a regular file.
        if (entry.isDirectory && depth < kListedDepthMax)
            ListFiles(folder, relative + entry.name + "/", depth + 1, patterns, out);
        else if (entry.isRegular && MatchesPatterns(patterns, entry.name))
            out->push_back(relative + entry.name);
    }
}

// A typed name as a name below the folders ('\' read as '/'), or empty when it
// is absolute, steps out with "..", names a folder or holds a control character.
std::string InsideName(const std::string& typed)
{
    // A check of the text alone: "maps\a.txt" becomes "maps/a.txt", while "/a", "a/" and "a/../b"
    // are refused. Symbolic links are a matter for LoadSave_StaysInside, which the choosers call
    // later.
    std::string name = typed;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name[0] == '/' || name.back() == '/')
        return std::string();
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string step = name.substr(start, end - start);
        // An empty step comes from a doubled slash, as in "a//b".
        if (step.empty() || step == "." || step == "..")
            return std::string();
        start = end + 1;
    }
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::string();
    return name;
}

// One open or save dialog: its folders, filters and the path chosen.
class FileChooser {
public:
    // The roots are the folders offered (each ending in '/'), the first the one saved into.
    FileChooser(bool save, const char* filter, const char* directory, const char* title,
                const std::vector<std::string>& roots)
        : m_save(save), m_filters(ParseFilter(filter)), m_extension(save ? DefaultExtension(filter) : std::string())
    {
        m_caption = title && *title ? title : save ? "Save As" : "Open";
        // Empty and repeated folders are dropped and the order is kept, so the front remains the
        // first usable one. When none is left, Act refuses each OK with a note.
        for (const std::string& root : roots)
            if (!root.empty() && std::find(m_roots.begin(), m_roots.end(), root) == m_roots.end())
                m_roots.push_back(root);
        // A directory inside one of the folders narrows the list to what lies below it.
        std::string folder = directory && *directory ? HostFS_FullPath(directory) : std::string();
        // Brings the directory to exactly one trailing slash, to compare with the roots. An empty
        // directory ends up as "/", which is no longer than any root and so narrows nothing.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folder += "/";
        // The first root that contains the folder wins. Root "/save/" and folder "/save/maps/"
        // leave 11 - 6 - 1 = 4 characters, "maps", to which the slash is added back below. A
        // directory equal to a root leaves m_below empty, and the whole root is listed.
        for (const std::string& root : m_roots)
            if (m_below.empty() && folder.size() > root.size() && folder.compare(0, root.size(), root) == 0)
                m_below = InsideName(folder.substr(root.size(), folder.size() - root.size() - 1));
        if (!m_below.empty())
            m_below += "/";
    }

    // Lays out the chooser; the list, the type button's label and the note start empty. Refill
    // finds its controls by id, so it can run only after they are in the form.
    DialogForm Form(const char* defaultName)
    {
        DialogForm f;
        f.caption = m_caption;
        f.width = 300;
        f.height = 190;
        DialogControl list = Control(DialogControlKind::List, ID_FILE_LIST, 7, 7, 286, 118);
        DialogControl name = Control(DialogControlKind::Edit, ID_FILE_NAME, 55, 131, 238, 14);
        // Replaces the larger answer limit that Control gave this edit field.
        name.maxBytes = kTypedNameBytes;
        name.text = CutText(defaultName, kDefaultNameBytes);
        f.controls = {list,
                      Control(DialogControlKind::Text, ID_FILE_NAME_LABEL, 7, 133, 46, 8, "File name:"),
                      name,
                      Control(DialogControlKind::Text, ID_FILE_TYPE_LABEL, 7, 151, 46, 8, "Type:"),
                      Control(DialogControlKind::Button, ID_FILE_TYPE, 55, 149, 238, 14),
                      Control(DialogControlKind::Text, ID_FILE_NOTE, 7, 168, 176, 16),
                      Button(ID_OK, 187, 168, m_save ? "Save" : "Open", true),
                      Button(ID_CANCEL, 243, 168, "Cancel", false)};
        f.focusId = ID_FILE_NAME;
        f.cancelId = ID_CANCEL;
        Refill(f);
        return f;
    }

    // A button pressed or a file selected; true closes the dialog.
    bool Act(int id, DialogForm& form)
    {
        DialogControl* list = form.Find(ID_FILE_LIST);
        DialogControl* name = form.Find(ID_FILE_NAME);
        if (id == ID_FILE_LIST) {
            // Refill sets the selection to -1, hence the range test. The file's name goes into the
            // edit field, so OK has a single place to read from.
            if (list->selected >= 0 && size_t(list->selected) < list->items.size())
                name->text = list->items[size_t(list->selected)];
            return false;
        }
        if (id == ID_FILE_TYPE) {
            // Steps to the next filter and wraps around: with three filters, 0, 1, 2, then 0
            // again.
            m_filter = (m_filter + 1) % m_filters.size();
            Refill(form);
            return false;
        }
        if (id != ID_OK)
            return true;
        std::string chosen = InsideName(name->text);
        std::string note;
        if (m_roots.empty())
            note = "There is no save area.";
        else if (chosen.empty())
            note = name->text.empty() ? "Type or choose a file name." : kOutsideNote;
        else if (m_save)
            note = ChooseSave(&chosen);
        else
            note = ChooseOpen(chosen);
        // An accepted name also clears the refusal left by an earlier try.
        form.Find(ID_FILE_NOTE)->text = note;
        return note.empty();
    }

    const std::string& Chosen() const { return m_chosen; }

private:
    // A typed name may pass through a symbolic link: the chosen path must
    // still lie in its folder once the links are resolved.
    std::string ChooseOpen(const std::string& name)
    {
        // The roots are tried in order, so a file in the save area hides one of the same name in
        // the program's folder. A hit outside its root doesn't end the search; it only changes the
        // note given if no later root has the file.
        bool outside = false;
        for (const std::string& root : m_roots) {
            if (!LoadSave_FileExists(root + name))
                continue;
            if (!LoadSave_StaysInside(root + name, root)) {
                outside = true;
                continue;
            }
            m_chosen = root + name;
            return std::string();
        }
        return outside ? kOutsideNote : "File not found.";
    }

    // Returns the reason for refusal, or an empty text with m_chosen set. The name is changed in
    // place, so the overwrite question shows it with its extension.
    std::string ChooseSave(std::string* name)
    {
        const size_t slash = name->find_last_of('/');
        // Looks for a dot from the last slash on, so that one in a folder's name doesn't count:
        // with extension "sav", "v1.2/game" becomes "v1.2/game.sav" and "game.txt" stays as typed.
        // It comes before the checks so that they see the final path.
        if (!m_extension.empty() && name->find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
            *name += "." + m_extension;
        const std::string path = m_roots.front() + *name;
        if (!HostFS_DirectoryExists(LoadSave_FolderOf(path)))
            return "The folder does not exist.";
        if (!LoadSave_StaysInside(path, m_roots.front()))
            return kOutsideNote;
        if (HostFS_EntryExists(path)) {
            if (!HostFS_FileExists(path))
                return "That name is taken by a folder.";
            DialogForm question =
                InputQuery_QuestionForm(m_caption.c_str(), (*name + " already exists.\rDo you want to replace it?").c_str());
            // A second modal dialog, run from within the chooser's own callback. Any result but
            // Yes, including a question that could not be shown, keeps the chooser open and the
            // file as it is.
            if (HostDialog_RunModal(question) != ID_YES)
                return "Choose another name.";
        }
        m_chosen = path;
        return std::string();
    }

    // The filter's button and the files it lets through.
    void Refill(DialogForm& form)
    {
        const FileFilter& filter = m_filters[m_filter];
        form.Find(ID_FILE_TYPE)->text = filter.description;
        std::vector<std::string> files;
        for (const std::string& root : m_roots) {
            std::vector<std::string> found;
            // The listing starts at the narrowed folder, so its names lack that part; m_below is
            // put back in front to make them relative to the root, as Act expects. With "maps/",
            // the file "a.map" is listed as "maps/a.map".
            ListFiles(root + m_below, std::string(), 0, filter.patterns, &found);
            for (std::string& file : found)
                files.push_back(m_below + file);
        }
        // Sorted first because unique drops only neighbouring repeats. A file present under two
        // roots is thus listed once.
        std::sort(files.begin(), files.end());
        files.erase(std::unique(files.begin(), files.end()), files.end());
        DialogControl* list = form.Find(ID_FILE_LIST);
        list->items = std::move(files);
        // The old index belonged to the previous list.
        list->selected = -1;
    }

    bool m_save;
    std::vector<FileFilter> m_filters;
    // Index of the current filter, kept below m_filters.size() by the remainder in Act.
    size_t m_filter = 0;
    // m_extension is empty when opening; m_below is empty or ends in '/'; m_chosen stays empty
    // until a name is accepted.
    std::string m_extension, m_caption, m_below, m_chosen;
    std::vector<std::string> m_roots; // folders ending in '/': the save area first
};

// Writes the path only on success. The callback holds the chooser by reference, which works
// because the modal run ends before this function returns.
bool ChooseFile(bool save, const char* filter, const char* defaultName, const char* directory, const char* title,
                const std::vector<std::string>& roots, std::string* path)
{
    PrepareDialog();
    FileChooser chooser(save, filter, directory, title, roots);
    DialogForm form = chooser.Form(defaultName);
    const int button =
        HostDialog_RunModal(form, [&chooser](int id, DialogForm& shown) { return chooser.Act(id, shown); });
    if (button == Host::kDialogNotShown)
        NotShown(form, save ? "save a file" : "open a file");
    if (button != ID_OK || chooser.Chosen().empty())
        return false;
    *path = chooser.Chosen();
    return true;
}

} // namespace

// Offers the save area first, then the program's directory, and that order decides which of two
// files with the same name is opened.
bool IO_GetOpenFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                        std::string* path)
{
    return ChooseFile(false, filter, defaultName, directory, title,
                      {Platform_GetSavePrePend(), Platform_GetProgramDirectory()}, path);
}

// Offers the save area alone, so a save can't be directed into the program's directory.
bool IO_GetSaveFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                        std::string* path)
{
    return ChooseFile(true, filter, defaultName, directory, title, {Platform_GetSavePrePend()}, path);
}

bool IO_ChooseGameFile(std::string* path)
{
    // No game yet: neither its save area nor its folder exists, only the program's.
    const std::string program = LoadSave_FolderOf(Platform_GetExePath());
    // An empty folder is passed on without a slash, since "/" would offer the whole file system;
    // the chooser then drops it.
    return ChooseFile(false, "All Files (*.*)|*.*", "", "", "", {program.empty() ? program : program + "/"}, path);
}

void InputQuery_Init()
{
    // The font is set once and kept for later dialogs.
    if (HostDialog_HasFont())
        return;
    size_t size = 0;
    const uint8_t* image = GR_BuiltinTexture_Image(BuiltinTexture_DebugFont, &size);
    DDSImage dds;
    // Leaves the font unset, so the next dialog tries again.
    if (!image || !DDS_Parse(image, size, &dds))
        return;
    std::vector<uint8_t> pixels(size_t(dds.width) * size_t(dds.height) * 4);
    DDS_DecodeBGRA(dds, pixels.data());
    Host::DialogFont font;
    font.width = dds.width;
    font.height = dds.height;
    font.alpha.resize(size_t(dds.width) * size_t(dds.height));
    // The decoded pixels take four bytes each with alpha last, so pixel 2 has its alpha at byte
    // 11. The font keeps only that coverage.
    for (size_t i = 0; i < font.alpha.size(); ++i)
        font.alpha[i] = pixels[i * 4 + 3];
    font.firstChar = BuiltinFont_FirstChar;
    // Glyphs are added in character order, so that entry c belongs to the character firstChar + c.
    for (int c = 0; c < BuiltinFont_CharCount; ++c) {
        const BuiltinGlyph* g = BuiltinFont_Glyph(BuiltinFont_FirstChar + c);
        font.glyphs.push_back({g->x, g->y, g->width, g->height, g->advance});
    }
    HostDialog_SetFont(std::move(font));
}

// Blocks until the dialog closes. The answer is left untouched on a cancel, so the caller's
// earlier value survives.
bool InputQuery_GetString(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    PrepareDialog();
    DialogForm form = InputQuery_InputForm(caption, prompt, defaultText);
    const int button = HostDialog_RunModal(form);
    if (button == Host::kDialogNotShown)
        NotShown(form, prompt ? prompt : "");
    if (button != ID_OK)
        return false;
    *answer = FieldText(form, ID_EDIT);
    return true;
}

// False stands for No, for a closed window and for a dialog that could not be shown; in the last
// case the notice is printed instead of the answer line.
bool InputQuery_ShowQuestion(const char* caption, const char* question)
{
    PrepareDialog();
    DialogForm form = InputQuery_QuestionForm(caption, question);
    const int button = HostDialog_RunModal(form);
    if (button == Host::kDialogNotShown)
        NotShown(form, question ? question : "");
    else
        LogQuestionAnswer(button == ID_YES);
    return button == ID_YES;
}

int32_t InputQuery_GetStringAsync(const char* caption, const char* prompt, const char* defaultText)
{
    return Dialog_Queue(DIALOG_TEXT, caption, prompt, defaultText);
}

int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* question)
{
    return Dialog_Queue(DIALOG_QUESTION, caption, question, nullptr);
}

int32_t InputQuery_ShowMessageAsync(const char* caption, const char* message)
{
    return Dialog_Queue(DIALOG_MESSAGE, caption, message, nullptr);
}

// The user name and password travel in the prompt and default-text places, where FormOf looks for
// them.
int32_t InputQuery_GetLoginAsync(const char* userName, const char* password)
{
    return Dialog_Queue(DIALOG_LOGIN, "Login", userName, password);
}

// Finds the end of the number by hand and gives strtod just that part, so that forms strtod would
// also take, such as "0x1F" or "inf", aren't read as such: both give 0. " 12.5e3abc" gives 12500.
double Dialog_LeadingNumber(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    // At least one digit is needed before or after the point: ".5" and "5." are numbers, "-" and
    // "." give 0.
    bool any = p != digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        any = any || p != fraction;
    }
    if (!any)
        return 0;
    // The exponent counts only when a digit follows it: "2e+3" gives 2000, while "2e" and "2e+"
    // stop before the 'e' and give 2.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (*e >= '0' && *e <= '9') {
            p = e;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}
