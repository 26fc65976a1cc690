// The dialogs over SDL2: each in a window of its own, drawn into the window's
// surface (no GL, so the main window's context is left alone) with the font
// the engine handed over.
#include "Host/Dialog/DialogBackend.h"
#include "Host/Dialog/SDL/SDLDialogEvents.h"
#include "Host/Signal/HostSignal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Host {
namespace {

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour kFace{240, 240, 240}, kInk{0, 0, 0}, kPaper{255, 255, 255}, kFrame{122, 122, 122},
    kButtonFace{225, 225, 225}, kButtonFrame{173, 173, 173}, kAccent{0, 120, 215};
// Pixels between an edit's border and its text, and left of a list's items.
constexpr int kEditPadding = 4;
// Room left above a dialog for a window manager's title bar.
constexpr int kTitleBarRoom = 40;

// Decides what Tab, a click and the initial focus can reach; static texts are passed over.
bool Focusable(DialogControlKind kind)
{
    return kind == DialogControlKind::Edit || kind == DialogControlKind::Password || kind == DialogControlKind::Button ||
           kind == DialogControlKind::List;
}

bool IsEdit(DialogControlKind kind) { return kind == DialogControlKind::Edit || kind == DialogControlKind::Password; }

// Separates input from other events: RunModal drops input meant for other windows, and Handle
// ignores it while a dialog's handler runs.
bool IsInput(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return true;
    default: return false;
    }
}

// The right and bottom edges count as outside, so two controls that touch never both claim a
// pixel.
bool Inside(const DialogRect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

// One open dialog with its own copy of the form. layout.rects, layout.lines and scroll are indexed
// like form.controls, so Act brings them back in line after a handler may have changed the form.
// done and answer only record the outcome; RunModal or Route then destroys the object.
struct Dialog {
    int handle = 0;
    bool modal = false;
    SDL_Window* window = nullptr;
    Uint32 windowId = 0;
    DialogForm form;
    DialogLayout layout;
    int maxHeight = 0; // the tallest the dialog may be (0: no bound)
    DialogHandler handler;
    DialogClosed closed;
    int focus = -1;   // control index
    size_t caret = 0; // byte offset in the focused edit
    int pressed = -1; // the button held down
    std::vector<int> scroll;
    bool busy = false; // in its handler
    bool focusGiven = false;
    bool done = false;
    int answer = kDialogNotShown;
};

// Owns the open dialogs and turns SDL events into changes of their forms. Create builds a dialog
// and its window, Route passes an event to the dialog whose window it names, and Handle applies it
// and redraws. RunModal drives a modal dialog in a loop of its own, while modeless ones live from
// Pump and from events handed to Route. A Dialog pointer stays valid while others are added, but
// not after Destroy.
class SDLDialog final : public IDialogBackend {
public:
    int RunModal(DialogForm& form, const DialogHandler& handler) override
    {
        Dialog* d = Create(form, true);
        if (!d)
            return kDialogNotShown;
        d->handler = handler;
        // A quit request while the dialog holds the main thread ends the process.
        HostSignal_BeginModal();
        // Events for the rest of the program wait here until the dialog is gone; pushed back at
        // once, they would return to this loop immediately.
        std::vector<SDL_Event> later;
        while (!d->done) {
            SDL_Event e;
            // Route also takes events of open modeless dialogs, so those keep working meanwhile.
            // What gets past this line belongs to no dialog.
            if (!SDL_WaitEventTimeout(&e, 50) || Route(e))
                continue;
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
                // The game is asked to end: the dialog closes unanswered and the request stays.
                later.push_back(e);
                d->done = true;
                // Without a cancel button there is no id to report, so the answer is
                // kDialogNotShown although the dialog was visible.
                d->answer = d->form.cancelId >= 0 ? d->form.cancelId : kDialogNotShown;
            } else if (!IsInput(e)) {
                later.push_back(e);
            }
        }
        HostSignal_EndModal();
        // The form and the answer are copied out before Destroy frees d.
        form = d->form;
        const int answer = d->answer;
        Destroy(d);
        for (SDL_Event& e : later)
            SDL_PushEvent(&e);
        return answer;
    }

    int Open(const DialogForm& form, DialogClosed closed) override
    {
        Dialog* d = Create(form, false);
        if (!d)
            return 0;
        d->closed = std::move(closed);
        return d->handle;
    }

    void Close(int handle) override
    {
        // The closed callback is discarded along with the dialog, and an unknown or already closed
        // handle does nothing.
        if (Dialog* d = Find(handle))
            Destroy(d);
    }

    bool IsOpen(int handle) override { return Find(handle) != nullptr; }

    // A dialog stays on the screen: its window no taller than the display's
    // usable height less a title bar's room.
    int MaxHeight() override
    {
        SDL_Rect usable{};
        if (!StartVideo() || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= kTitleBarRoom)
            return 0;
        // A usable height of 1040 leaves 1000 pixels for the dialog.
        return usable.h - kTitleBarRoom;
    }

    void Pump() override
    {
        if (m_dialogs.empty())
            return;
        SDL_PumpEvents();
        // Events are collected first and routed afterwards, because Route can destroy windows,
        // pump events and run callbacks, none of which belongs inside SDL's walk over its own
        // queue.
        std::vector<SDL_Event> taken;
        struct Filter {
            SDLDialog* self;
            std::vector<SDL_Event>* taken;
        } filter{this, &taken};
        SDL_FilterEvents(
            [](void* data, SDL_Event* e) -> int {
                auto* f = static_cast<Filter*>(data);
                // Returning 1 leaves the event queued for the main window; 0 removes it from the
                // queue.
                if (!f->self->Owns(*e))
                    return 1;
                f->taken->push_back(*e);
                return 0;
            },
            &filter);
        // An earlier event of the batch may have closed a dialog; Route then finds no match for
        // its later events and ignores them.
        for (const SDL_Event& e : taken)
            Route(e);
    }

    bool Owns(const SDL_Event& e)
    {
        const Uint32 id = SDLEvent_WindowOf(e);
        if (id == 0)
            return false;
        for (const auto& d : m_dialogs)
            if (d->windowId == id)
                return true;
        return false;
    }

    // Handles an event of a dialog's window; false for any other event.
    bool Route(const SDL_Event& e)
    {
        const Uint32 id = SDLEvent_WindowOf(e);
        if (id == 0)
            return false;
        Dialog* d = nullptr;
        for (const auto& open : m_dialogs)
            if (open->windowId == id)
                d = open.get();
        if (!d)
            return false;
        Handle(d, e);
        // A finished modal dialog is left alone here, since RunModal still reads its form and
        // answer before destroying it.
        if (d->done && !d->modal) {
            // A modeless dialog ends here; its answer goes out once it is gone.
            DialogClosed closed = std::move(d->closed);
            const DialogForm form = d->form;
            const int answer = d->answer;
            Destroy(d);
            // Neither d nor the dialog list is in use any more, so the callback may open or close
            // dialogs.
            if (closed)
                closed(answer, form);
        }
        return true;
    }

private:
    Dialog* Find(int handle)
    {
        for (const auto& d : m_dialogs)
            if (d->handle == handle)
                return d.get();
        return nullptr;
    }

    // Returns null when video or the window is not available; the local unique_ptr frees the
    // unfinished dialog in that case. On success m_dialogs owns it and the caller gets a borrowed
    // pointer.
    Dialog* Create(const DialogForm& form, bool modal)
    {
        if (!StartVideo())
            return nullptr;
        auto d = std::make_unique<Dialog>();
        d->modal = modal;
        d->form = form;
        d->maxHeight = MaxHeight();
        // Laid out before the window exists, because the window takes its size from the layout.
        d->layout = HostDialog_Layout(form, d->maxHeight);
        d->window = SDL_CreateWindow(form.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(d->layout.width, 1), std::max(d->layout.height, 1), SDL_WINDOW_SHOWN);
        if (!d->window)
            return nullptr;
        d->windowId = SDL_GetWindowID(d->window);
        d->handle = m_nextHandle++;
        d->scroll.assign(form.controls.size(), 0);
        // focusId counts only when it names a focusable control. Otherwise the second loop takes
        // the first focusable one, and a form of plain texts keeps -1.
        for (size_t i = 0; i < form.controls.size() && d->focus < 0; ++i)
            if (form.controls[i].id == form.focusId && Focusable(form.controls[i].kind))
                d->focus = int(i);
        for (size_t i = 0; i < form.controls.size() && d->focus < 0; ++i)
            if (Focusable(form.controls[i].kind))
                d->focus = int(i);
        PlaceCaretAtEnd(d.get());
        SDL_RaiseWindow(d->window);
        Draw(d.get());
        m_dialogs.push_back(std::move(d));
        return m_dialogs.back().get();
    }

    // Frees d, so callers copy out what they still need first.
    void Destroy(Dialog* d)
    {
        SDL_DestroyWindow(d->window);
        // Gone from the screen now, not at the next look at the event queue.
        SDL_PumpEvents();
        m_dialogs.erase(std::remove_if(m_dialogs.begin(), m_dialogs.end(),
                                       [d](const std::unique_ptr<Dialog>& open) { return open.get() == d; }),
                        m_dialogs.end());
    }

    // Video for the dialogs' windows, started with the first and kept for the
    // process (its libraries then load once); no window without a real display.
    bool StartVideo()
    {
        if (m_video)
            return true;
        // Keeps SDL from installing its own SIGINT and SIGTERM handlers, which would turn those
        // signals into quit events. The hint has to be set before video starts.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A window's surface drawn by the system's own means: SDL would
        // otherwise put an OpenGL renderer under it, remaking the window and
        // taking the main window's context away.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // SDL counts the starts of a subsystem, so this also succeeds when video is already
        // running.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
            // Gives back only the start made above; video begun elsewhere keeps running.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        m_video = true;
        return true;
    }

    static void PlaceCaretAtEnd(Dialog* d)
    {
        d->caret = d->focus >= 0 ? d->form.controls[size_t(d->focus)].text.size() : 0;
    }

    void Focus(Dialog* d, int index)
    {
        // Clicking the edit that already has the focus therefore leaves its caret where it was.
        if (index == d->focus)
            return;
        d->focus = index;
        PlaceCaretAtEnd(d);
    }

    void MoveFocus(Dialog* d, int step)
    {
        const int count = int(d->form.controls.size());
        // Without a focus, a forward step starts from -1 and lands on control 0. A backward step
        // starts from 0 and lands on the last: with 5 controls, (0 - 1 + 5) % 5 = 4.
        int index = d->focus < 0 ? (step > 0 ? -1 : 0) : d->focus;
        // At most count steps visit each control once, so a form with nothing focusable ends the
        // search instead of circling forever.
        for (int i = 0; i < count; ++i) {
            index = (index + step + count) % count;
            if (Focusable(d->form.controls[size_t(index)].kind)) {
                Focus(d, index);
                return;
            }
        }
    }

    // A button pressed (or a list's selection when select is set).
    void Act(Dialog* d, int id, bool select)
    {
        // A modal dialog's handler decides whether a button closes it. A selection is reported to
        // the handler too, but never closes. Without a handler a button always closes and a
        // selection has no further effect.
        if (d->modal && d->handler) {
            // Should the handler cause events to be routed, Handle drops this dialog's input while
            // the flag is set, so a click cannot start a second action inside the first.
            d->busy = true;
            const bool close = d->handler(id, d->form);
            d->busy = false;
            // The handler may have changed texts, items or the controls themselves, so wrapping,
            // positions and scroll entries are renewed before anything is drawn.
            d->layout = HostDialog_Layout(d->form, d->maxHeight);
            d->scroll.resize(d->form.controls.size(), 0);
            // A handler may shorten the focused text; a caret beyond its end would make the insert
            // in Type throw.
            if (d->focus >= 0 && size_t(d->focus) < d->form.controls.size())
                d->caret = std::min(d->caret, d->form.controls[size_t(d->focus)].text.size());
            if (!close || select)
                return;
        } else if (select) {
            return;
        }
        d->done = true;
        d->answer = id;
    }

    void PressDefault(Dialog* d)
    {
        for (const DialogControl& c : d->form.controls)
            if (c.kind == DialogControlKind::Button && c.isDefault) {
                // Returns right after acting, because the handler may have changed the controls
                // this loop walks over.
                Act(d, c.id, false);
                return;
            }
    }

    void Select(Dialog* d, size_t index, int item)
    {
        DialogControl& list = d->form.controls[index];
        if (list.items.empty())
            return;
        // Clamping makes the arrow keys stop at both ends, and with nothing selected (-1) either
        // arrow selects item 0.
        list.selected = std::clamp(item, 0, int(list.items.size()) - 1);
        const int visible = std::max(1, d->layout.rects[index].height / std::max(d->layout.lineHeight, 1));
        int& top = d->scroll[index];
        // Scrolls just far enough to show the selection. With 5 visible rows and top at 0,
        // selecting item 7 clamps top to 3..7, so it becomes 3 and item 7 is the last row shown.
        top = std::clamp(top, list.selected - visible + 1, list.selected);
        // Comes last, since list and top refer into vectors the handler's changes may reallocate.
        Act(d, list.id, true);
    }

    void Key(Dialog* d, const SDL_KeyboardEvent& key)
    {
        DialogControl* focused = d->focus >= 0 ? &d->form.controls[size_t(d->focus)] : nullptr;
        std::string* text = focused && IsEdit(focused->kind) ? &focused->text : nullptr;
        // Keys that act on the dialog are handled here and return; the second switch only edits
        // the focused text. Printable characters arrive separately, as text events for Type.
        switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // A focused button takes Return for itself, ahead of the default button.
            if (focused && focused->kind == DialogControlKind::Button)
                Act(d, focused->id, false);
            else
                PressDefault(d);
            return;
        case SDLK_SPACE:
            if (focused && focused->kind == DialogControlKind::Button)
                Act(d, focused->id, false);
            return;
        case SDLK_ESCAPE:
            if (d->form.cancelId >= 0)
                Act(d, d->form.cancelId, false);
            return;
        case SDLK_TAB: MoveFocus(d, (key.keysym.mod & KMOD_SHIFT) ? -1 : 1); return;
        case SDLK_UP:
        case SDLK_DOWN:
            if (focused && focused->kind == DialogControlKind::List)
                Select(d, size_t(d->focus), focused->selected + (key.keysym.sym == SDLK_UP ? -1 : 1));
            return;
        default: break;
        }
        if (!text)
            return;
        switch (key.keysym.sym) {
        case SDLK_BACKSPACE:
            if (d->caret > 0) {
                const size_t end = d->caret;
                d->caret = PreviousCharacter(*text, d->caret);
                text->erase(d->caret, end - d->caret);
            }
            break;
        case SDLK_DELETE:
            if (d->caret < text->size()) {
                // Works on a copy of the caret, as deleting forward removes the character after it
                // and leaves the caret in place.
                size_t next = d->caret;
                Dialog_NextCodePoint(*text, &next);
                text->erase(d->caret, next - d->caret);
            }
            break;
        case SDLK_LEFT: d->caret = PreviousCharacter(*text, d->caret); break;
        case SDLK_RIGHT:
            if (d->caret < text->size())
                Dialog_NextCodePoint(*text, &d->caret);
            break;
        case SDLK_HOME: d->caret = 0; break;
        case SDLK_END: d->caret = text->size(); break;
        default: break;
        }
    }

    // Finds the start of the character before at by skipping continuation bytes (10xxxxxx). In the
    // bytes 61 C3 A9, going back from 3 passes A9 and stops at 1.
    static size_t PreviousCharacter(const std::string& text, size_t at)
    {
        if (at == 0)
            return 0;
        --at;
        while (at > 0 && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80)
            --at;
        return at;
    }

    void Type(Dialog* d, const char* typed)
    {
        if (d->focus < 0)
            return;
        DialogControl& c = d->form.controls[size_t(d->focus)];
        const size_t length = std::strlen(typed);
        // Text that would exceed maxBytes is refused as a whole, so the limit never cuts a
        // character in half.
        if (!IsEdit(c.kind) || (c.maxBytes > 0 && c.text.size() + length > c.maxBytes))
            return;
        c.text.insert(d->caret, typed, length);
        d->caret += length;
    }

    // Where focusable controls overlap, the first in form order gets the click; static texts never
    // do.
    int ControlAt(Dialog* d, int x, int y)
    {
        for (size_t i = 0; i < d->form.controls.size(); ++i)
            if (Focusable(d->form.controls[i].kind) && Inside(d->layout.rects[i], x, y))
                return int(i);
        return -1;
    }

    void Handle(Dialog* d, const SDL_Event& e)
    {
        if (d->busy && IsInput(e))
            return;
        switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                // Without a cancel button the window's close button is ignored.
                if (d->form.cancelId >= 0)
                    Act(d, d->form.cancelId, false);
            } else if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // Done once only, so that a later expose does not pull the keyboard back from
                // another window.
                if (!d->focusGiven) {
                    // The keyboard goes to the dialog once it is on the screen.
                    d->focusGiven = true;
                    SDL_SetWindowInputFocus(d->window);
                }
            }
            break;
        case SDL_KEYDOWN: Key(d, e.key); break;
        case SDL_TEXTINPUT: Type(d, e.text.text); break;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.button != SDL_BUTTON_LEFT)
                break;
            const int index = ControlAt(d, e.button.x, e.button.y);
            if (index < 0)
                break;
            Focus(d, index);
            const DialogControl& c = d->form.controls[size_t(index)];
            if (c.kind == DialogControlKind::Button) {
                // Only marks the button as held; the action waits for the release.
                d->pressed = index;
            } else if (c.kind == DialogControlKind::List) {
                const int row = (e.button.y - d->layout.rects[size_t(index)].y) / std::max(d->layout.lineHeight, 1);
                // For a list at y 100 with lines of 21 and scroll 3, a click at y 145 hits row 45
                // / 21 = 2, hence item 5. Clicks below the last item select nothing.
                const int item = d->scroll[size_t(index)] + row;
                if (item < int(c.items.size())) {
                    Select(d, size_t(index), item);
                    if (e.button.clicks >= 2 && !d->done)
                        PressDefault(d);
                }
            }
            break;
        }
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && d->pressed >= 0) {
                const int pressed = d->pressed;
                // Cleared before acting, so the button is drawn released even if a handler keeps
                // the dialog open.
                d->pressed = -1;
                if (Inside(d->layout.rects[size_t(pressed)], e.button.x, e.button.y))
                    Act(d, d->form.controls[size_t(pressed)].id, false);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (d->focus >= 0 && d->form.controls[size_t(d->focus)].kind == DialogControlKind::List) {
                const size_t index = size_t(d->focus);
                const int items = int(d->form.controls[index].items.size());
                // A positive wheel.y scrolls towards the first item. The upper bound lets the last
                // item reach the top row, and the selection does not move.
                d->scroll[index] = std::clamp(d->scroll[index] - e.wheel.y, 0, std::max(items - 1, 0));
            }
            break;
        // Returning here skips the redraw below for events that change nothing, such as mouse
        // motion.
        default: return;
        }
        if (!d->done)
            Draw(d);
    }

    // --- drawing ---

    SDL_Surface* FontSurface()
    {
        const DialogFont* font = Dialog_Font();
        if (font != m_fontSource) {
            if (m_font)
                SDL_FreeSurface(m_font);
            m_font = nullptr;
            // Recorded even when no surface can be made, so a font that fails is not converted
            // again at each draw.
            m_fontSource = font;
            // The size check keeps the copy below from reading past the end of the alpha page.
            if (font && font->width > 0 && font->height > 0 &&
                font->alpha.size() >= size_t(font->width) * size_t(font->height)) {
                m_font = SDL_CreateRGBSurfaceWithFormat(0, font->width, font->height, 32, SDL_PIXELFORMAT_ARGB8888);
                if (m_font) {
                    SDL_LockSurface(m_font);
                    for (int y = 0; y < font->height; ++y) {
                        // Rows are pitch bytes apart, which may be more than width times 4.
                        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_font->pixels) + y * m_font->pitch);
                        // Each pixel is white with the font's alpha in the top byte, so 0x80
                        // becomes 0x80FFFFFF. White lets the colour modulation in Text produce any
                        // ink from one surface.
                        for (int x = 0; x < font->width; ++x)
                            row[x] = uint32_t(font->alpha[size_t(y) * size_t(font->width) + size_t(x)]) << 24 | 0xFFFFFFu;
                    }
                    SDL_UnlockSurface(m_font);
                    SDL_SetSurfaceBlendMode(m_font, SDL_BLENDMODE_BLEND);
                }
            }
        }
        return m_font;
    }

    static void Fill(SDL_Surface* s, const SDL_Rect& r, Colour c) { SDL_FillRect(s, &r, SDL_MapRGB(s->format, c.r, c.g, c.b)); }

    static void Frame(SDL_Surface* s, const DialogRect& r, Colour c, int thickness)
    {
        // Draws nested outlines one pixel thick, each a pixel further in, and stops when no area
        // is left.
        for (int t = 0; t < thickness; ++t) {
            const int x = r.x + t, y = r.y + t, w = r.width - 2 * t, h = r.height - 2 * t;
            if (w <= 0 || h <= 0)
                return;
            Fill(s, {x, y, w, 1}, c);
            Fill(s, {x, y + h - 1, w, 1}, c);
            Fill(s, {x, y, 1, h}, c);
            Fill(s, {x + w - 1, y, 1, h}, c);
        }
    }

    // One line of text from x, y (top); returns the pen's end.
    int Text(SDL_Surface* s, int x, int y, const std::string& text, Colour c, bool hidden)
    {
        SDL_Surface* font = FontSurface();
        // The tint belongs to the shared font surface, so it is set again for each text.
        if (font)
            SDL_SetSurfaceColorMod(font, c.r, c.g, c.b);
        for (size_t at = 0; at < text.size();) {
            uint32_t code = Dialog_NextCodePoint(text, &at);
            if (hidden)
                code = '*';
            const DialogGlyph* g = Dialog_Glyph(code);
            // The same 9 that HostDialog_TextWidth counts without a font, which keeps centring and
            // caret in step with the boxes drawn.
            const int advance = g ? g->advance : 9;
            if (font && g) {
                SDL_Rect from{g->x, g->y, g->advance, g->height};
                // Rebuilt for each glyph, because SDL_BlitSurface writes the clipped rectangle
                // back into it.
                SDL_Rect to{x, y, g->advance, g->height};
                SDL_BlitSurface(font, &from, s, &to);
            } else if (code != ' ') {
                Frame(s, {x + 1, y + 3, advance - 2, 15}, c, 1);
            }
            x += advance;
        }
        return x;
    }

    void Draw(Dialog* d)
    {
        // Fetched at each draw, since SDL invalidates a window's surface when the window is
        // resized.
        SDL_Surface* s = SDL_GetWindowSurface(d->window);
        if (!s)
            return;
        const int lineHeight = d->layout.lineHeight;
        SDL_SetClipRect(s, nullptr);
        Fill(s, {0, 0, s->w, s->h}, kFace);
        for (size_t i = 0; i < d->form.controls.size(); ++i) {
            const DialogControl& c = d->form.controls[i];
            const DialogRect& r = d->layout.rects[i];
            const bool focused = int(i) == d->focus;
            const SDL_Rect clip{r.x, r.y, r.width, r.height};
            switch (c.kind) {
            case DialogControlKind::Text:
            case DialogControlKind::CentredText: {
                SDL_SetClipRect(s, &clip);
                int y = r.y;
                for (const std::string& line : d->layout.lines[i]) {
                    const int x = c.kind == DialogControlKind::CentredText
                                      ? r.x + (r.width - HostDialog_TextWidth(line)) / 2
                                      : r.x;
                    Text(s, x, y, line, kInk, false);
                    y += lineHeight;
                }
                break;
            }
            case DialogControlKind::Edit:
            case DialogControlKind::Password: {
                Fill(s, clip, kPaper);
                Frame(s, r, focused ? kAccent : kFrame, 1);
                const bool hidden = c.kind == DialogControlKind::Password;
                // The text scrolls so that the caret stays inside the field.
                const int inner = r.width - 2 * kEditPadding;
                const int caretX = hidden ? HiddenWidth(c.text.substr(0, d->caret))
                                          : HostDialog_TextWidth(c.text.substr(0, focused ? d->caret : 0));
                // In a field 100 wide, inner is 92; a caret at 120 gives a shift of 29 and appears
                // at 4 - 29 + 120 = 95, the last pixel inside the padding.
                const int shift = std::max(0, caretX - inner + 1);
                const SDL_Rect innerClip{r.x + 1, r.y + 1, r.width - 2, r.height - 2};
                SDL_SetClipRect(s, &innerClip);
                const int y = r.y + (r.height - lineHeight) / 2;
                Text(s, r.x + kEditPadding - shift, y, c.text, kInk, hidden);
                if (focused)
                    Fill(s, {r.x + kEditPadding - shift + caretX, y + 1, 1, lineHeight - 2}, kInk);
                break;
            }
            case DialogControlKind::Button: {
                const bool down = int(i) == d->pressed;
                Fill(s, clip, down ? kFrame : kButtonFace);
                // The default button and the focused one share the same thick accent frame.
                Frame(s, r, c.isDefault || focused ? kAccent : kButtonFrame, c.isDefault || focused ? 2 : 1);
                SDL_SetClipRect(s, &clip);
                Text(s, r.x + (r.width - HostDialog_TextWidth(c.text)) / 2, r.y + (r.height - lineHeight) / 2, c.text,
                     kInk, false);
                break;
            }
            case DialogControlKind::List: {
                Fill(s, clip, kPaper);
                Frame(s, r, focused ? kAccent : kFrame, 1);
                const SDL_Rect innerClip{r.x + 1, r.y + 1, r.width - 2, r.height - 2};
                SDL_SetClipRect(s, &innerClip);
                int y = r.y + 1;
                // Begins at the first scrolled-to item and ends once a row would start below the
                // field; the clip cuts a partly visible last row.
                for (size_t item = size_t(std::max(d->scroll[i], 0)); item < c.items.size() && y < r.y + r.height;
                     ++item, y += lineHeight) {
                    const bool selected = int(item) == c.selected;
                    if (selected)
                        Fill(s, {r.x + 1, y, r.width - 2, lineHeight}, kAccent);
                    Text(s, r.x + kEditPadding, y, c.items[item], selected ? kPaper : kInk, false);
                }
                break;
            }
            }
            // Lifted again so that the next control's background and frame are not cut to this
            // one's area.
            SDL_SetClipRect(s, nullptr);
        }
        SDL_UpdateWindowSurface(d->window);
    }

    // Counts characters rather than bytes, since Text draws one star for each: a two-byte letter
    // is one star wide.
    static int HiddenWidth(const std::string& text)
    {
        const DialogGlyph* star = Dialog_Glyph('*');
        int count = 0;
        for (size_t at = 0; at < text.size(); ++count)
            Dialog_NextCodePoint(text, &at);
        return count * (star ? star->advance : 9);
    }

    // Held by pointer so that a Dialog keeps its address when the vector grows, for instance while
    // a modal loop holds one and another is opened.
    std::vector<std::unique_ptr<Dialog>> m_dialogs;
    // Starts at 1, because Open reports failure as 0.
    int m_nextHandle = 1;
    bool m_video = false;
    SDL_Surface* m_font = nullptr;
    const DialogFont* m_fontSource = nullptr;
};

// One instance serves both the backend interface and SDLDialog_TakeEvent, so events handed over
// reach the dialogs opened through the interface.
SDLDialog& Backend()
{
    static SDLDialog backend;
    return backend;
}
} // namespace

IDialogBackend* DialogBackend_SDL() { return &Backend(); }

// True means an open dialog's window owned the event and it has been handled.
bool SDLDialog_TakeEvent(const SDL_Event& event) { return Backend().Route(event); }
}
