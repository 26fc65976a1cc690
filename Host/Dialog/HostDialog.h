#pragma once
// The runner's own dialogs: small forms of texts, edit fields, buttons and a
// list, laid out in dialog units as dialog resources are. The SDL backend
// shows each in a window of its own drawn with the font the engine hands over
// (HostDialog_SetFont); the Null backend shows nothing, and every dialog then
// answers "not shown". A modal dialog holds its caller in its own event loop;
// a modeless one stays open while the game runs, its events taken through
// HostDialog_Pump (and the SDL window's event queue), and reports its answer
// through a callback. Tests install a provider that answers without a person.
//
// The backends: SDL/ (forms of texts, edits, password edits, buttons and a list in dialog units,
// laid out in pixels of the built-in font the engine hands over (HostDialog_Layout: a quarter
// advance across, an eighth line down; the fitted text grows the dialog and moves the controls
// below it, up to the display's usable height less a title bar (HostDialog_MaxHeight): a longer
// text is cut to the lines that fit, the last ending in "..."); each in a window of its own drawn
// into its surface, so the main window's GL context is untouched; a modal dialog runs its own
// event loop (other windows' input dropped, a quit closes it and stays queued), a modeless one
// takes its window's events from HostDialog_Pump, which the message pump calls first, and from the
// SDL window's queue, which hands them over (SDLDialogEvents.h) and drops what is left of closed
// ones), Null/ (shows nothing: every dialog answers "not shown"); tests install a provider.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Host {

enum class DialogBackend : uint8_t { Null, SDL };

enum class DialogControlKind : uint8_t {
    Text,        // static text, wrapped at the control's width, from the top left
    CentredText, // the same, each line centred
    Edit,        // one line of text the player types
    Password,    // an edit whose characters show as '*'
    Button,
    List,        // items one a line; a click selects, a double click presses the default button
};

struct DialogControl {
    DialogControlKind kind = DialogControlKind::Text;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    std::string text;                        // label, static text or the edit's content (UTF-8)
    bool isDefault = false;                  // the button Return presses
    size_t maxBytes = 0;                     // an edit's longest content in UTF-8 bytes (0: no limit)
    std::vector<std::string> items;          // a list's lines
    int selected = -1;                       // a list's selected item
};

struct DialogForm {
    std::string caption;
    int width = 0, height = 0; // dialog units
    std::vector<DialogControl> controls;
    int focusId = -1;  // the control that has the focus when the dialog opens (-1: the first that takes it)
    int cancelId = -1; // the button that Escape and the window's close button press (-1: they do nothing)
    // The text control grown or shrunk to its text, and the controls moved down
    // (or up) by the same amount; the dialog's height changes with it.
    int fitTextId = -1;
    std::vector<int> fitMoves;

    DialogControl* Find(int id);
    const DialogControl* Find(int id) const;
};

// A button or a list's selection acted on while a modal dialog is open: the
// handler may change the form's texts and lists; true closes the dialog with
// that button. A selection always stays open.
using DialogHandler = std::function<bool(int id, DialogForm& form)>;
// A modeless dialog's answer: the button pressed and the form as it closed.
using DialogClosed = std::function<void(int button, const DialogForm& form)>;
// Answers dialogs without a person: the button pressed, after changing the
// form's texts as a player would. Modal dialogs ask it again (at most 8 times)
// while their handler keeps them open; modeless ones are answered at once.
using DialogProvider = std::function<int(DialogForm& form)>;

// The dialog returned without being shown (Null backend, no display).
constexpr int kDialogNotShown = -1;

// A control's place in pixels and, for texts, its wrapped lines.
struct DialogRect {
    int x = 0, y = 0, width = 0, height = 0;
};
struct DialogLayout {
    int width = 0, height = 0; // the client area in pixels
    int lineHeight = 0;
    std::vector<DialogRect> rects;               // one per control, in form order
    std::vector<std::vector<std::string>> lines; // texts: the lines drawn
};

// The built-in font: an alpha page (one byte a pixel, rows top first) and the
// glyphs of characters first .. first + count - 1 on it.
struct DialogGlyph {
    int x = 0, y = 0, width = 0, height = 0, advance = 0;
};
struct DialogFont {
    std::vector<uint8_t> alpha;
    int width = 0, height = 0;
    int firstChar = 32;
    std::vector<DialogGlyph> glyphs;
};

} // namespace Host

void HostDialog_SetBackend(Host::DialogBackend backend);
Host::DialogBackend HostDialog_Backend();
// Replaces the backend while set; an empty function removes it.
void HostDialog_SetProvider(Host::DialogProvider provider);
// The font texts are drawn and measured with (until set: 9 x 21 pixel cells, drawn as boxes).
void HostDialog_SetFont(Host::DialogFont font);
bool HostDialog_HasFont();

// Places the controls in pixels: a dialog unit is a quarter of the font's
// advance across and an eighth of its line height down; the fitted text and
// what moves with it as the form says. With maxHeight > 0 the dialog is at
// most that tall (or as tall as its fitted text's first line needs): a longer
// fitted text is cut to the lines that fit, the last of them ending in "...",
// so that the controls below it stay inside the dialog.
Host::DialogLayout HostDialog_Layout(const Host::DialogForm& form, int maxHeight = 0);
// The tallest a dialog may be on the display (the shown dialogs are laid out
// with it); 0 when no dialog can be shown or the display's size is not known.
int HostDialog_MaxHeight();
// The lines a text makes in a width of pixels: cut at CR, LF and CR LF, then
// wrapped at spaces (a word wider than the width is cut between characters).
std::vector<std::string> HostDialog_WrapText(const std::string& text, int width);
int HostDialog_TextWidth(const std::string& text);

// Shows the form and holds the caller until a button closes it: the button's
// id (form updated with what the player typed or chose), or kDialogNotShown.
// A quit request of the main window closes it with cancelId and stays queued.
int HostDialog_RunModal(Host::DialogForm& form, const Host::DialogHandler& handler = nullptr);
// Opens a modeless dialog; 0 when it cannot be shown. Its answer comes
// through closed (once) when a button is pressed; the dialog is then gone.
int HostDialog_Open(const Host::DialogForm& form, Host::DialogClosed closed);
// Closes a modeless dialog without an answer.
void HostDialog_Close(int handle);
bool HostDialog_IsOpen(int handle);
// Takes the pending events of the open dialogs (the main loop calls it).
void HostDialog_Pump();
