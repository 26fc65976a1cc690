// The window backend over SDL2: one window with a current OpenGL 3.3 core context.
#include "Host/Dialog/SDL/SDLDialogEvents.h"
#include "Host/Window/WindowBackend.h"
#include "Host/Window/SDL/SDLWindowX11.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Host {
namespace {

// SDL key symbols to the Windows virtual-key numbering the engine uses.
int32_t VirtualKeyFromSDL(SDL_Keycode sym)
{
    // Windows numbers the letter keys by their capital letters, while SDL uses the small ones:
    // SDLK_c gives 'A' + 2 = 0x43.
    if (sym >= SDLK_a && sym <= SDLK_z)
        return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return '0' + (sym - SDLK_0);
    // F1 to F12 are consecutive in both numberings, so F5 gives 0x74. Higher function keys end in
    // the default case.
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return 0x70 + (sym - SDLK_F1);
    // SDL places keypad 0 after keypad 9, so it cannot join this range and has its own case below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return 0x61 + (sym - SDLK_KP_1);
    switch (sym) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    // Both sides share one code here. PollEvent marks the right-hand Control and Alt with the
    // extended flag, and SidedKey tells the sides apart for KeyHeld.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_NUMLOCKCLEAR: return 0x90;
    case SDLK_SCROLLLOCK: return 0x91;
    // The punctuation codes go by the character of the SDL key symbol, so they follow the keyboard
    // layout and not the place of the key.
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    // PollEvent still delivers a key without a mapping, as an event with key 0.
    default: return 0;
    }
}

// The sided Shift, Control and Alt keys (160-165); 0 for any other key.
int32_t SidedKey(SDL_Scancode scancode)
{
    // Works on scancodes, the physical keys. The codes run left, right for each pair, the order
    // HostWindow_InjectKey relies on for its arithmetic.
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return 0xA0;
    case SDL_SCANCODE_RSHIFT: return 0xA1;
    case SDL_SCANCODE_LCTRL: return 0xA2;
    case SDL_SCANCODE_RCTRL: return 0xA3;
    case SDL_SCANCODE_LALT: return 0xA4;
    case SDL_SCANCODE_RALT: return 0xA5;
    default: return 0;
    }
}

int32_t MouseButtonFromSDL(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    // Further buttons, such as the side ones, still arrive as button events, but with number 0.
    default: return 0;
    }
}

// Gives a touch screen's fingers their mouse devices. SDL turns the finger that
// goes down while no other is down into the mouse (until it goes up), so that
// one is left to the mouse events; the others take the lowest free device of
// 1-9, and fingers beyond those are ignored.
class FingerDevices {
public:
    // The device of a finger event (0 when the event is the mouse's or has none).
    int32_t Device(const SDL_TouchFingerEvent& finger)
    {
        if (finger.touchId == SDL_MOUSE_TOUCHID)
            return 0; // a touch SDL made from the mouse
        // The slot is freed on this event, yet the device is still returned, so the caller can
        // report which finger went up.
        const bool up = finger.type == SDL_FINGERUP;
        // Motion of this finger is dropped here because SDL reports it as mouse motion too.
        // Lifting it frees the role, even while other fingers stay down.
        if (m_mouse.Is(finger)) {
            if (up)
                m_mouse = {};
            return 0;
        }
        // Known fingers are looked up before any slot is given out, so a finger keeps its device
        // from down to up. For example, after the mouse finger, B gets 1 and C gets 2; when B
        // lifts, the next new finger gets 1 while C stays 2.
        for (int32_t device = 1; device < kDevices; ++device)
            if (m_fingers[device].Is(finger)) {
                if (up)
                    m_fingers[device] = {};
                return device;
            }
        // Motion or release of an unknown finger, such as one that found no free device, must not
        // claim a slot.
        if (finger.type != SDL_FINGERDOWN)
            return 0;
        // With the hint switched off SDL makes no mouse events from touches, so the first finger
        // takes a device like the others.
        if (!m_mouse.used && SDL_GetHintBoolean(SDL_HINT_TOUCH_MOUSE_EVENTS, SDL_TRUE)) {
            m_mouse = {true, finger.touchId, finger.fingerId};
            return 0;
        }
        for (int32_t device = 1; device < kDevices; ++device)
            if (!m_fingers[device].used) {
                m_fingers[device] = {true, finger.touchId, finger.fingerId};
                return device;
            }
        return 0;
    }

private:
    // One more than the highest device, so that the index is the device number; slot 0 stays
    // unused.
    static constexpr int32_t kDevices = 10;
    struct Finger {
        bool used = false;
        SDL_TouchID touchId = 0;
        SDL_FingerID fingerId = 0;
        // Finger ids are told apart per touch device, so both ids must match. The used flag keeps
        // an empty slot, whose ids are 0, from matching a finger with ids of 0.
        bool Is(const SDL_TouchFingerEvent& f) const { return used && touchId == f.touchId && fingerId == f.fingerId; }
    };
    Finger m_mouse;
    Finger m_fingers[kDevices];
};

// Owns the SDL window, its GL context and the cursors. Init starts SDL's video, Create makes the
// window and context, Destroy removes those two, and Shutdown frees the cursors and stops the
// video. A window can therefore be made again without restarting SDL, and m_window is null in
// between, which the methods check for before they use it.
class SDLWindow final : public IWindowBackend {
public:
    bool Init() override
    {
        // The host layer installs its own SIGINT/SIGTERM handling.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A TrueColor window: SDL's default DirectColor visual (kept for gamma
        // ramps, which the runner does not use) shows its pixels through a
        // colormap, so what the display or a screen grab shows could differ
        // from what was drawn.
        setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
        // The hint and the environment variable come first because SDL reads them while starting
        // up. The last argument of setenv, 0, leaves a value the user has already set.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return false;
        // Without a display SDL falls back to drivers that show nothing
        // ("offscreen", "dummy"): that is no window for a player.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
            // Balances the successful start above: after a failed Init, HostWindow_Init drops the
            // object without calling Shutdown.
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        return true;
    }

    void Shutdown() override
    {
        // Cursors belong to the video subsystem and must be freed before it stops. Clearing the
        // pointers lets SetCursor create them again after a new Init.
        for (SDL_Cursor*& cursor : m_cursors) {
            if (cursor)
                SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
        // SDL counts the starts of a subsystem, so this ends just the one made in Init; other
        // users of SDL in the process keep theirs.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool Create(const WindowDesc& desc) override
    {
        // A second Create replaces the window and context, which would otherwise leak.
        Destroy();
        // The attributes must be set before SDL_CreateWindow: the window's pixel format is chosen
        // there and cannot be changed for an existing window.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        Uint32 flags = SDL_WINDOW_OPENGL;
        flags |= desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (desc.resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        if (desc.borderless)
            flags |= SDL_WINDOW_BORDERLESS;
        if (desc.fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // SDL_CreateWindow needs a usable size, so a width or height of 0 or less becomes 1.
        m_window = SDL_CreateWindow(desc.caption ? desc.caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    desc.width > 0 ? desc.width : 1, desc.height > 0 ? desc.height : 1, flags);
        if (!m_window)
            return false;
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            // Removes the window too, so that Exists reports false after a failed Create.
            Destroy();
            return false;
        }
        SDL_GL_MakeCurrent(m_window, m_context);
        SDL_GL_SetSwapInterval(0); // the frame loop paces itself
        // A first assumption: a visible window counts as active until PollEvent sees a focus
        // event.
        m_active = desc.visible;
        if (desc.fullscreen) {
            // Leaving full screen returns to the size asked for, centred.
            SDL_Rect bounds;
            // A window made in full screen has no earlier place for SetFullscreen to record, so it
            // is worked out here. For 640 x 480 on a 1920 x 1080 display at (0, 0) this gives
            // (640, 300); the display's own origin is added for one placed elsewhere.
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &bounds) == 0)
                m_windowed = SDL_Rect{bounds.x + (bounds.w - desc.width) / 2, bounds.y + (bounds.h - desc.height) / 2,
                                      desc.width, desc.height};
            PlaceWithoutWindowManager(true);
        }
        return true;
    }

    void Destroy() override
    {
        // The context is deleted while its window still exists. Both pointers end up null, so a
        // repeated call, or the one Create makes after a failure, does nothing twice.
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        if (m_window)
            SDL_DestroyWindow(m_window);
        m_context = nullptr;
        m_window = nullptr;
    }

    bool Exists() override { return m_window != nullptr; }

    bool PollEvent(Event* event) override
    {
        SDL_Event e;
        // Loops until an event can be translated or the queue is empty. Inside the switch a break
        // means "not for the caller" and goes on to the next SDL event, so false means that
        // nothing is left.
        while (SDL_PollEvent(&e)) {
            // The runner's dialogs take the events of their own windows.
            if (SDLDialog_TakeEvent(e))
                continue;
            // What is left of a closed dialog's window is not the game's input.
            const Uint32 window = SDLEvent_WindowOf(e);
            // Events that name no window, such as SDL_QUIT, carry 0 and pass.
            if (window != 0 && m_window && window != SDL_GetWindowID(m_window))
                continue;
            *event = Event{};
            switch (e.type) {
            case SDL_QUIT:
                event->kind = EventKind::Quit;
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                event->kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
                event->key = VirtualKeyFromSDL(e.key.keysym.sym);
                event->repeat = e.key.repeat != 0;
                // Right Shift is not flagged, the same rule as in HostWindow_InjectKey.
                event->extended = e.key.keysym.sym == SDLK_RALT || e.key.keysym.sym == SDLK_RCTRL;
                return true;
            case SDL_TEXTINPUT:
                event->kind = EventKind::TextInput;
                // snprintf ends the text with a zero and cuts whatever does not fit in the event's
                // 32 bytes.
                std::snprintf(event->text, sizeof(event->text), "%s", e.text.text);
                return true;
            case SDL_MOUSEMOTION:
                event->kind = EventKind::MouseMove;
                event->x = e.motion.x;
                event->y = e.motion.y;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                event->kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseButtonDown : EventKind::MouseButtonUp;
                event->x = e.button.x;
                event->y = e.button.y;
                event->button = MouseButtonFromSDL(e.button.button);
                return true;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Asked before the window check, so the finger slots stay right even for events
                // that are then dropped.
                const int32_t device = m_fingers.Device(e.tfinger);
                if (device == 0 || !m_window)
                    break;
                int width = 0, height = 0;
                SDL_GetWindowSize(m_window, &width, &height);
                event->kind = e.type == SDL_FINGERDOWN ? EventKind::TouchDown
                              : e.type == SDL_FINGERUP ? EventKind::TouchUp
                                                       : EventKind::TouchMove;
                event->touch = device;
                // SDL gives touch positions as fractions of the window, so they are scaled to its
                // current size: 0.5 in a window 1280 wide gives 640.
                event->x = static_cast<int32_t>(e.tfinger.x * static_cast<float>(width));
                event->y = static_cast<int32_t>(e.tfinger.y * static_cast<float>(height));
                return true;
            }
            case SDL_MOUSEWHEEL:
                event->kind = EventKind::MouseWheel;
                // Just the vertical part is passed on; a purely sideways scroll arrives with y 0.
                event->y = e.wheel.y;
                return true;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // m_active changes as these events are taken, so IsActive is as recent as the
                    // last poll.
                    m_active = true;
                    event->kind = EventKind::FocusGained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    m_active = false;
                    event->kind = EventKind::FocusLost;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // X reports the steps of a change one by one; a size the
                    // window no longer has is stale and a later event follows.
                    int width = 0, height = 0;
                    SDL_GetWindowSize(m_window, &width, &height);
                    // If the window went from 640 x 480 through 800 x 600 to 1024 x 768, the event
                    // for 800 x 600 is skipped because the window already has the last size.
                    if (width != e.window.data1 || height != e.window.data2)
                        break;
                    event->kind = EventKind::Resized;
                    event->x = e.window.data1;
                    event->y = e.window.data2;
                    return true;
                }
                // Requests made by PostClose come back through here as well as the user's own.
                case SDL_WINDOWEVENT_CLOSE:
                    event->kind = EventKind::Quit;
                    return true;
                default:
                    break;
                }
                break;
            default:
                break;
            }
        }
        // A skipped event may have reset *event on the way, so its content counts only when the
        // result is true.
        return false;
    }

    // The window test is needed because Destroy leaves m_active as it was.
    bool IsActive() override { return m_window && m_active; }
    void SetCaption(const char* caption) override
    {
        if (m_window)
            SDL_SetWindowTitle(m_window, caption);
    }
    bool SetIcon(const uint32_t* pixels, int width, int height) override
    {
        if (!m_window)
            return false;
        // The surface borrows the caller's pixels without copying them, with rows of width * 4
        // bytes. SDL_SetWindowIcon makes its own copy, so the surface can be freed right after and
        // the caller may then release the pixels. ARGB8888 describes whole 32-bit values, which
        // fits 0xAARRGGBB on either byte order.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, width * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (!icon)
            return false;
        SDL_SetWindowIcon(m_window, icon);
        SDL_FreeSurface(icon);
        return true;
    }
    void GetSize(int* width, int* height) override
    {
        *width = *height = 0;
        if (m_window)
            SDL_GetWindowSize(m_window, width, height);
    }
    void SetSize(int width, int height) override
    {
        if (m_window)
            SDL_SetWindowSize(m_window, width, height);
    }
    void SetFullscreen(bool fullscreen) override
    {
        if (!m_window)
            return;
        // Read before the switch, since the flags change with it.
        const bool was = IsFullscreen();
        // The place is recorded only on a real change. A repeated request would otherwise store
        // the full-screen rectangle, and leaving would have no windowed size to return to.
        if (fullscreen && !was) {
            SDL_GetWindowPosition(m_window, &m_windowed.x, &m_windowed.y);
            SDL_GetWindowSize(m_window, &m_windowed.w, &m_windowed.h);
        }
        SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (fullscreen != was)
            PlaceWithoutWindowManager(fullscreen);
    }
    bool IsFullscreen() override
    {
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so the test
        // holds for either kind of full screen.
        return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }
    void Focus() override
    {
        if (m_window)
            SDL_RaiseWindow(m_window);
    }
    void SwapBuffers() override
    {
        if (m_window)
            SDL_GL_SwapWindow(m_window);
    }
    void DesktopSize(int* width, int* height) override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            *width = mode.w;
            *height = mode.h;
        } else {
            *width = *height = 0;
        }
    }
    void PostClose() override
    {
        if (!m_window)
            return;
        // Imitates the window system's event instead of setting a flag, so it keeps its place
        // behind events already queued and passes the same checks in PollEvent. The window id is
        // needed there, as events of other windows are skipped.
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = SDL_GetWindowID(m_window);
        SDL_PushEvent(&e);
    }
    void Show() override
    {
        if (m_window)
            SDL_ShowWindow(m_window);
    }
    bool DesktopMode(DisplayMode* mode) override
    {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0)
            return false;
        *mode = ToMode(m);
        return true;
    }
    std::vector<DisplayMode> DisplayModes() override
    {
        std::vector<DisplayMode> modes;
        // A negative count, SDL's error result, gives an empty list.
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0)
                continue;
            const int bits = SDL_BITSPERPIXEL(m.format);
            // Keeps 16-bit modes and those of 24 bits or more, which ToMode reports as 32; 8- and
            // 15-bit modes are left out.
            if (bits == 16 || bits >= 24)
                modes.push_back(ToMode(m));
        }
        return modes;
    }
    bool DisplayWorkArea(int display, int* left, int* top, int* right, int* bottom) override
    {
        SDL_Rect area;
        // SDL gives a corner and a size, while the caller wants edges: y 30 with height 1050 makes
        // bottom 1080. Right and bottom lie just past the last pixel. On failure the outputs are
        // untouched.
        if (SDL_GetDisplayUsableBounds(display, &area) != 0)
            return false;
        *left = area.x;
        *top = area.y;
        *right = area.x + area.w;
        *bottom = area.y + area.h;
        return true;
    }
    void GetPosition(int* x, int* y) override
    {
        *x = *y = 0;
        if (m_window)
            SDL_GetWindowPosition(m_window, x, y);
    }
    void SetPosition(int x, int y) override
    {
        if (m_window)
            SDL_SetWindowPosition(m_window, x, y);
    }
    void GetBorders(int* left, int* top, int* right, int* bottom) override
    {
        *left = *top = *right = *bottom = 0;
        // SDL's order is top, left, bottom, right, unlike this method's, so the arguments are
        // crossed over on purpose.
        if (m_window && SDL_GetWindowBordersSize(m_window, top, left, bottom, right) != 0)
            *left = *top = *right = *bottom = 0;
    }
    void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) override
    {
        if (!m_window)
            return;
        // SDL refuses a minimum of 0 or less, so 1 stands for "no limit".
        SDL_SetWindowMinimumSize(m_window, minWidth > 0 ? minWidth : 1, minHeight > 0 ? minHeight : 1);
        // SDL takes 0 as "no maximum" only for both sides together; a large side stands for none.
        SDL_SetWindowMaximumSize(m_window, maxWidth > 0 ? maxWidth : 16384, maxHeight > 0 ? maxHeight : 16384);
    }
    void SetCursor(CursorShape shape) override
    {
        // Hides the pointer and must return here: None is -1 and would index before the start of
        // m_cursors.
        if (shape == CursorShape::None) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        const int index = static_cast<int>(shape);
        // Each cursor is created on first use and kept until Shutdown, so switching back and forth
        // creates nothing new.
        if (!m_cursors[index]) {
            // Indexed by CursorShape's values. Entry 1 fills the gap between Arrow (0) and Cross
            // (2), and UpArrow (8) and Help (13) use the arrow because SDL has no such system
            // cursors. A new shape needs an entry here and room in m_cursors.
            static constexpr SDL_SystemCursor kSystem[15] = {
                SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
                SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
                SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_NO,
                SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEALL,
            };
            m_cursors[index] = SDL_CreateSystemCursor(kSystem[index]);
        }
        // If the cursor could not be created, the current one stays and the next call tries again.
        if (m_cursors[index])
            SDL_SetCursor(m_cursors[index]);
        // Brings the pointer back after an earlier None.
        SDL_ShowCursor(SDL_ENABLE);
    }
    void WarpMouse(int x, int y) override
    {
        if (m_window)
            SDL_WarpMouseInWindow(m_window, x, y);
    }
    void GetGlobalMouse(int* x, int* y) override { SDL_GetGlobalMouseState(x, y); }
    bool KeyHeld(int key) override
    {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        // Tests each pressed key under both numberings, so a held left Control answers for 0xA2
        // and for 0x11. SDL updates this array as it gathers events, so without polling the answer
        // does not change.
        for (int scancode = 0; scancode < count; ++scancode)
            if (state[scancode] && (SidedKey(static_cast<SDL_Scancode>(scancode)) == key ||
                                    VirtualKeyFromSDL(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode))) == key))
                return true;
        return false;
    }
    bool NumLockOn() override { return (SDL_GetModState() & KMOD_NUM) != 0; }
    int DesktopColourDepth() override
    {
        SDL_DisplayMode mode;
        // Falls back to 32, one of the two depths the engine accepts.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 32;
        return ToMode(mode).bitsPerPixel;
    }

private:
    static DisplayMode ToMode(const SDL_DisplayMode& m)
    {
        // A 24-bit mode is a 32-bit one to the engine (it accepts only 16 and 32).
        return DisplayMode{m.w, m.h, SDL_BITSPERPIXEL(m.format) == 16 ? 16 : 32, m.refresh_rate};
    }

    // Without a window manager nothing acts on SDL's full-screen request: the
    // window is placed over its display (or back where it was) here.
    void PlaceWithoutWindowManager(bool fullscreen)
    {
        if (!SDLWindowX11_NoWindowManager(m_window))
            return;
        // Leaving full screen uses the recorded place as it is. Entering overwrites r with the
        // display's bounds, and if those cannot be read the window is not moved.
        SDL_Rect r = m_windowed;
        if (fullscreen && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &r) != 0)
            return;
        SDLWindowX11_Place(m_window, r.x, r.y, r.w, r.h);
    }

    // One slot per CursorShape value from 0 to 14; null until that shape is first used.
    SDL_Cursor* m_cursors[15] = {};
    SDL_Rect m_windowed = {0, 0, 0, 0}; // the window's place before full screen
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_active = false;
    // Outlives the window: Destroy does not reset which fingers are down.
    FingerDevices m_fingers;
};
} // namespace

// The caller owns the object and must call Init before Create; the constructor does not touch SDL.
IWindowBackend* WindowBackend_CreateSDL() { return new SDLWindow(); }
}
