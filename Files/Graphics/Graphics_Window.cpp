/*
 * Runs the main window: creates it, turns host events into calls on an input table, and answers
 * size, cursor, caption and mouse queries. Platform_ProcessMessages polls the events and hands
 * them to GR_Window_HandleEvent, which forwards input through g_intake. Changes of size and of
 * full screen are not carried out here but recorded in g_MainWindow and g_D3D with a countdown.
 * Mouse reads go the other way, from g_intake.windowMouse through the view mapping to room
 * coordinates. GR_Window_Create resets g_MainWindow, so settings stored there earlier are lost.
 */
#include "Files/Graphics/Graphics_Window.h"

#include "Files/Base/Console.h"
#include "Files/Base/RunState.h"
#include "Files/Base/Thread.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_WindowIntake.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Option/Option_CommandLine.h"
#include "Host/System/HostSystem.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/Window/HostWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

MainWindowState g_MainWindow;
WindowViewTable g_WindowViews;
WindowMappingInputs g_WindowMapping;

namespace {

// The default intake keeps the window mouse positions of the ten devices.
struct DefaultIntake {
    // The default mouseMove writes entry 0, the mouse; the default table leaves the other devices
    // at 0, 0.
    int x[10] = {};
    int y[10] = {};
} g_defaultIntake;

// Gives every entry a callable function, so callers can invoke the table without testing for empty
// ones.
WindowIntake DefaultIntakeTable()
{
    WindowIntake intake;
    intake.keyDown = [](int, bool) {};
    intake.keyUp = [](int) {};
    intake.charTyped = [](uint32_t) {};
    intake.mouseDown = [](int, int, int) {};
    intake.mouseUp = [](int, int, int) {};
    intake.touchDown = intake.touchUp = intake.touchMove = [](int, int, int) {};
    intake.wheel = [](bool) {};
    intake.mouseMove = [](int x, int y) {
        g_defaultIntake.x[0] = x;
        g_defaultIntake.y[0] = y;
    };
    // The device number indexes the arrays unchecked, so it has to be 0 to 9.
    intake.windowMouse = [](int device, int* x, int* y) {
        *x = g_defaultIntake.x[device];
        *y = g_defaultIntake.y[device];
    };
    intake.clear = [] {};
    intake.pauseRequested = [] {};
    return intake;
}

// Usable before GR_Window_SetIntake is ever called; events then go to functions that mostly do
// nothing.
WindowIntake g_intake = DefaultIntakeTable();

// Set and cleared by key events, and cleared on focus loss as well, for the Alt+F4 and Alt+Enter
// tests.
bool g_altDown = false;

// One code point of UTF-8 text; false for a malformed, overlong or surrogate sequence.
bool DecodeUtf8(const unsigned char*& p, uint32_t* codePoint)
{
    // The lead byte gives the number of following bytes and the smallest value that needs that
    // length. E2 82 AC has two more bytes: 2, then 0x82, then 0x20AC.
    const uint32_t lead = *p;
    int extra;
    uint32_t c, minimum;
    if (lead < 0x80) {
        *codePoint = lead;
        ++p;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        // The terminating zero fails this test too, so a sequence cut off by the end of the text
        // is refused without reading past it.
        if ((p[i] & 0xC0) != 0x80)
            return false;
        c = c << 6 | (p[i] & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence
    // must reach.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    // The pointer moves on success alone; after a failure it still stands on the bad sequence, so
    // a caller's loop has to stop.
    p += extra + 1;
    *codePoint = c;
    return true;
}

// Empty text counts as valid. The text must not be null, which GR_Window_SetCaption tests first.
bool IsValidUtf8(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint32_t c;
    while (*p)
        if (!DecodeUtf8(p, &c))
            return false;
    return true;
}

bool ShowCursorOption() { return g_GameOptions.showCursor; }

// Cursor constant -> cursor table index; -1 for none of the table.
int CursorIndex(int c)
{
    switch (c) {
    case 0: case -2: return 0;
    case -1: case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12: case -21: return 10;
    case -13: case -14: case -15: case -16: case -17: case -18: return 11;
    case -19: return 12;
    case -20: return 13;
    case -22: return 14;
    default: return -1;
    }
}

// Index 1 and negative indices hide the cursor. The others are cast straight to Host::CursorShape,
// so the order of that enum and the results of CursorIndex must stay in step.
void ShowCursorIndex(int index)
{
    g_MainWindow.currentCursor = index;
    HostWindow_SetCursor(index == 1 || index < 0 ? Host::CursorShape::None : static_cast<Host::CursorShape>(index));
}

// The host takes the four limits in one call, so a change of one sends them all.
void ApplySizeLimits()
{
    const MainWindowState& w = g_MainWindow;
    HostWindow_SetSizeLimits(w.minWidth, w.minHeight, w.maxWidth, w.maxHeight);
}

// Alt and Control also give their left or right key; other keys go alone.
void ForwardKey(int key, bool extended, bool down, bool repeat)
{
    auto send = [&](int k) {
        if (down)
            g_intake.keyDown(k, repeat);
        else
            g_intake.keyUp(k);
    };
    send(key);
    if (key == 0x12)
        send(extended ? 0xA5 : 0xA4);
    else if (key == 0x11)
        send(extended ? 0xA3 : 0xA2);
}

void OnKeyDown(const Host::Event& event)
{
    if (event.key == 0x12)
        g_altDown = true;
    if (g_altDown && event.key == 0x73) {
        // Alt+F4 closes the window, unless the game was started by a game
        // change that returns to another game: then it ends this game.
        if (!g_LaunchedByChange) {
            // Posts a close request and returns, so the game does not see this F4 press.
            HostWindow_PostClose();
            return;
        }
        // No return follows: after EndGame the key is still forwarded.
        EndGame();
    }
    ForwardKey(event.key, event.extended, true, event.repeat);
    // Holding the keys sends repeats, which must not toggle full screen again and again. The Enter
    // press has already been forwarded by then.
    if (g_altDown && event.key == 0x0D && !event.repeat && g_GameOptions.altEnterFullScreen)
        GR_Window_SetFullScreen(!GR_Window_GetFullScreen());
}

// Turns a resize report into a size request with a countdown, after filtering out reports that are
// not the user's doing.
void OnResized(int width, int height)
{
    MainWindowState& w = g_MainWindow;
    if (w.inSizing || g_D3D.fullScreen)
        return;
    // The window system reports the device layer's own changes (full screen
    // on and off, sizes it set) after the fact: a window at the back buffer's
    // size asks for nothing, and a user resize back to it is withdrawn.
    if (width == g_D3D.backBufferWidth && height == g_D3D.backBufferHeight) {
        // A countdown of 1 belongs to a full-screen switch and is left to run; a higher one is a
        // resize still waiting, which is cancelled.
        if (w.displayChangeCountdown > 1) {
            w.requestedWidth = w.requestedHeight = -1;
            w.displayChangeCountdown = 0;
        }
        return;
    }
    // Good for one report. A report at the back buffer's size has returned above and does not use
    // it up.
    if (w.ignoreNextSize) {
        w.ignoreNextSize = false;
        return;
    }
    w.userResized = true;
    if (width != 0 && height != 0) {
        w.requestedWidth = width;
        w.requestedHeight = height;
    } else {
        // A size with a zero side is no size to draw at, so -1 marks that nothing is requested.
        w.requestedWidth = w.requestedHeight = -1;
    }
    // Each further report sets the countdown back to 10, so a drag in progress keeps putting the
    // change off.
    w.displayChangeCountdown = 10;
}

} // namespace

void GR_Window_SetIntake(const WindowIntake& intake)
{
    const WindowIntake defaults = DefaultIntakeTable();
    // The whole table is replaced first and the gaps filled afterwards, so an entry left empty
    // falls back to the default and not to the previous intake's function.
    g_intake = intake;
    if (!g_intake.keyDown) g_intake.keyDown = defaults.keyDown;
    if (!g_intake.keyUp) g_intake.keyUp = defaults.keyUp;
    if (!g_intake.charTyped) g_intake.charTyped = defaults.charTyped;
    if (!g_intake.mouseDown) g_intake.mouseDown = defaults.mouseDown;
    if (!g_intake.mouseUp) g_intake.mouseUp = defaults.mouseUp;
    if (!g_intake.wheel) g_intake.wheel = defaults.wheel;
    if (!g_intake.mouseMove) g_intake.mouseMove = defaults.mouseMove;
    if (!g_intake.touchDown) g_intake.touchDown = defaults.touchDown;
    if (!g_intake.touchUp) g_intake.touchUp = defaults.touchUp;
    if (!g_intake.touchMove) g_intake.touchMove = defaults.touchMove;
    if (!g_intake.windowMouse) g_intake.windowMouse = defaults.windowMouse;
    if (!g_intake.clear) g_intake.clear = defaults.clear;
    if (!g_intake.pauseRequested) g_intake.pauseRequested = defaults.pauseRequested;
}

// Also zeroes the stored mouse position, so nothing from the previous run of events remains.
void GR_Window_ResetIntake()
{
    g_defaultIntake = DefaultIntake();
    g_intake = DefaultIntakeTable();
}

// Shrinks a size to the screen, never enlarges it. Width is handled first and height works on its
// result: 2560x1440 on 1920x1080 with an allowance of 40 becomes 1920x1080, then 1848x1040 with
// the aspect kept, or 1920x1040 without.
void GR_Window_FitToScreen(int* width, int* height, int screenWidth, int screenHeight, int borderAllowance, bool keepAspect)
{
    int w = *width, h = *height;
    if (w > screenWidth) {
        if (keepAspect) {
            const float f = static_cast<float>(screenWidth) / static_cast<float>(w);
            h = static_cast<int>(f * static_cast<float>(h));
        }
        w = screenWidth;
    }
    if (h > screenHeight - borderAllowance) {
        if (keepAspect) {
            const float f = static_cast<float>(screenHeight - borderAllowance) / static_cast<float>(h);
            w = static_cast<int>(f * static_cast<float>(w));
        }
        h = screenHeight - borderAllowance;
    }
    *width = w;
    *height = h;
}

bool GR_Window_Create(int width, int height)
{
    MainWindowState& w = g_MainWindow;
    // Starts from default state; the header flags are set right after because the steps below read
    // them.
    w = MainWindowState();
    w.headerFlags = g_GameHeader.infoFlags;
    // The host layer has to be up before the desktop size and borders are asked for. Headless runs
    // skip this branch and start the Null backend below.
    if (!g_Options.headless && !HostWindow_Init(Host::WindowBackend::SDL)) {
        // Without a display (a server, a session over ssh) a windowed run would
        // play unseen: the runner says so and stops, pointing to -headless.
        const std::optional<std::string> display = HostSystem_GetEnv("DISPLAY");
        const std::string why = display && !display->empty() ? "the display \"" + *display + "\" cannot be opened"
                                                              : "DISPLAY is not set";
        const std::string text = "No display found (" + why +
                                 "): the game needs a window. Start it with -headless to run it without one.";
        Platform_MessageBox(text.c_str());
        return false;
    }
    if (g_Options.headless && !HostWindow_Init(Host::WindowBackend::Null))
        return false;
    int screenWidth = 0, screenHeight = 0;
    HostWindow_DesktopSize(&screenWidth, &screenHeight);
    const bool borderless = (w.headerFlags & WINDOW_FLAG_BORDERLESS) != 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    HostWindow_GetBorders(&left, &top, &right, &bottom);
    // Title bar and bottom border take screen height away from the client area; a borderless
    // window has neither.
    const int allowance = borderless ? 0 : top + bottom;
    if (width <= 0 || height <= 0) {
        dbg_csol->Output("The game's window size %dx%d is not valid; using 640x480\n", width, height);
        width = 640;
        height = 480;
    }
    // The header size is kept as asked for, after the 640x480 fallback but before the fit to the
    // screen; clientWidth and clientHeight hold the fitted size.
    w.headerWidth = width;
    w.headerHeight = height;
    GR_Window_FitToScreen(&width, &height, screenWidth, screenHeight, allowance, (w.headerFlags & WINDOW_FLAG_KEEP_ASPECT) != 0);
    w.clientWidth = width;
    w.clientHeight = height;
    const bool fullScreen = (w.headerFlags & WINDOW_FLAG_FULLSCREEN) != 0;
    // A game that starts in full screen has no earlier window size to go back to, so the header's
    // size stands in for it.
    if (fullScreen) {
        w.preFullScreenWidth = w.headerWidth;
        w.preFullScreenHeight = w.headerHeight;
    }
    w.windowedWidth = w.headerWidth;
    w.windowedHeight = w.headerHeight;
    w.outerWidth = width + (borderless ? 0 : left + right);
    w.outerHeight = height + allowance;

    // One picture serves as the big and the small icon: the window manager scales it.
    int iconWidth = 0, iconHeight = 0;
    uint8_t* icon = Image_DecodePNG(g_WindowIcon, g_WindowIconSize, &iconWidth, &iconHeight, false);
    // A missing icon is reported and the window is created without one.
    if (!icon) {
        rel_csol->Output("Unable to load icon\n");
        rel_csol->Output("Unable to load small icon\n");
    }

    Host::WindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.caption = "";
    desc.fullscreen = fullScreen;
    desc.resizable = !borderless && (w.headerFlags & WINDOW_FLAG_SIZEABLE) != 0;
    desc.borderless = borderless;
    desc.visible = false; // shown at the first presented frame
    silent_csol->Output("CreateWindowEx\n");
    if (!HostWindow_Create(desc)) {
        // The decoded icon is owned here, so this exit has to free it as the normal path does.
        ReadPNG_Free(icon);
        rel_csol->Output("Failed to create mainwindow\n");
        return false;
    }
    w.created = true;
    g_D3D.windowPending = true;
    Gamepad_CreateDIPool();
    // The gamepad backend follows the window backend, so a headless run gets the Null one.
    Gamepad_InitDirectInput(HostWindow_Backend() == Host::WindowBackend::SDL ? Host::GamepadBackend::SDL
                                                                              : Host::GamepadBackend::Null);
    // The window was made with an empty caption; the game's name goes through the UTF-8 check like
    // any later caption.
    GR_Window_SetCaption(g_GameHeader.displayName.c_str());
    if (icon) {
        // Decoded pixels are blue, green, red, alpha bytes: 0xAARRGGBB words.
        std::vector<uint32_t> argb(size_t(iconWidth) * size_t(iconHeight));
        // Four bytes per pixel are copied as they lie, which gives 0xAARRGGBB words on a
        // little-endian machine.
        std::memcpy(argb.data(), icon, argb.size() * 4);
        w.bigIcon = w.smallIcon = HostWindow_SetIcon(argb.data(), iconWidth, iconHeight);
        ReadPNG_Free(icon);
    }
    GR_Window_ApplyCursorOptions();
    return true;
}

void GR_Window_Destroy()
{
    HostWindow_Destroy();
    g_MainWindow.created = false;
}

void GR_Window_HandleEvent(const Host::Event& event)
{
    MainWindowState& w = g_MainWindow;
    switch (event.kind) {
    case Host::EventKind::Resized:
        OnResized(event.x, event.y);
        break;
    case Host::EventKind::FocusGained:
        // Keys released while another window has the focus are not reported here, so the intake is
        // told to clear on gaining and on losing it.
        g_intake.clear();
        w.hasFocus = true;
        break;
    case Host::EventKind::FocusLost:
        g_intake.clear();
        w.hasFocus = false;
        // After Alt+Tab the release of Alt goes elsewhere; left set, the flag would make the next
        // plain F4 count as Alt+F4.
        g_altDown = false;
        g_intake.pauseRequested();
        break;
    case Host::EventKind::KeyDown:
        OnKeyDown(event);
        break;
    case Host::EventKind::KeyUp:
        if (event.key == 0x12)
            g_altDown = false;
        ForwardKey(event.key, event.extended, false, false);
        break;
    case Host::EventKind::TextInput: {
        const auto* p = reinterpret_cast<const unsigned char*>(event.text);
        uint32_t c;
        // Stops at the first malformed sequence; the characters before it have already been
        // delivered.
        while (*p && DecodeUtf8(p, &c))
            g_intake.charTyped(c);
        break;
    }
    case Host::EventKind::MouseMove:
        // Keeps the low 16 bits as a signed number, so positions left of or above the window stay
        // negative.
        g_intake.mouseMove(static_cast<int16_t>(event.x), static_cast<int16_t>(event.y));
        break;
    case Host::EventKind::MouseButtonDown:
        ++w.captureCount;
        // Buttons 2 and 3 keep their number and every other one is reported as 1, on press and
        // release alike so that the pair matches.
        g_intake.mouseDown(event.button == 2 || event.button == 3 ? event.button : 1, event.x, event.y);
        break;
    case Host::EventKind::MouseButtonUp:
        // The count follows the buttons held down. A release whose press was not seen would take
        // it below 0, so it stops there.
        if (--w.captureCount <= 0)
            w.captureCount = 0;
        g_intake.mouseUp(event.button == 2 || event.button == 3 ? event.button : 1, event.x, event.y);
        break;
    case Host::EventKind::MouseWheel:
        // A purely sideways wheel movement has y 0 and is not passed on; otherwise only the
        // direction is sent, not the distance.
        if (event.y != 0)
            g_intake.wheel(event.y > 0);
        break;
    case Host::EventKind::TouchDown:
        g_intake.touchDown(event.touch, event.x, event.y);
        break;
    case Host::EventKind::TouchUp:
        g_intake.touchUp(event.touch, event.x, event.y);
        break;
    case Host::EventKind::TouchMove:
        g_intake.touchMove(event.touch, event.x, event.y);
        break;
    // Nothing to do here: Platform_ProcessMessages acts on Quit itself and does not pass it on.
    case Host::EventKind::Quit:
        break;
    }
}

bool GR_Window_GetFullScreen() { return g_D3D.fullScreen; }

// Records the switch by flag and countdown. The flag changes at once, so GR_Window_GetFullScreen
// and the test in OnResized see the new value straight away.
void GR_Window_SetFullScreen(bool fullScreen)
{
    // Asking for the current mode does nothing; otherwise a second request for full screen would
    // overwrite the saved window size with the full-screen one.
    if (fullScreen == g_D3D.fullScreen)
        return;
    if (fullScreen) {
        g_MainWindow.preFullScreenWidth = g_D3D.backBufferWidth;
        g_MainWindow.preFullScreenHeight = g_D3D.backBufferHeight;
    }
    g_D3D.fullScreen = fullScreen;
    g_MainWindow.displayChangeCountdown = 1;
}

// Stores the caption with the console first, and GR_Window_ApplyCaption reads it back from there.
// A null caption skips the UTF-8 check and is passed on.
void GR_Window_SetCaption(const char* caption)
{
    if (caption && !IsValidUtf8(caption)) {
        dbg_csol->Output("The window caption is not valid UTF-8; the caption is left unchanged\n");
        return;
    }
    Console_SetWindowCaption(caption);
    GR_Window_ApplyCaption();
}

void GR_Window_ApplyCaption()
{
    const char* caption = Console_WindowCaption();
    HostWindow_SetCaption(caption ? caption : "");
}

const char* GR_Window_GetCaption() { return Console_WindowCaption(); }

void GR_Window_SetPosition(int x, int y) { HostWindow_SetPosition(x, y); }

int GR_Window_GetX()
{
    int x = 0, y = 0;
    HostWindow_GetPosition(&x, &y);
    return x;
}

int GR_Window_GetY()
{
    int x = 0, y = 0;
    HostWindow_GetPosition(&x, &y);
    return y;
}

int GR_Window_GetWidth()
{
    int width = 0, height = 0;
    HostWindow_GetSize(&width, &height);
    return width;
}

int GR_Window_GetHeight()
{
    int width = 0, height = 0;
    HostWindow_GetSize(&width, &height);
    return height;
}

// Records the request; the window does not change in this call. In full screen the size is still
// stored, but no countdown starts.
void GR_Window_SetSize(int width, int height)
{
    MainWindowState& w = g_MainWindow;
    if (width <= 0 || height <= 0) {
        dbg_csol->Output("window_set_size: %dx%d is not a window size; nothing changes\n", width, height);
        return;
    }
    w.requestedWidth = width;
    w.requestedHeight = height;
    if ((width != GR_Window_GetWidth() || height != GR_Window_GetHeight()) && !g_D3D.fullScreen) {
        // A countdown of 1 is a full-screen switch about to happen and must not be put off to 10;
        // one above 10 is not cut short.
        if (w.displayChangeCountdown != 1 && w.displayChangeCountdown <= 10)
            w.displayChangeCountdown = 10;
    }
}

// The move goes to the host at once, while the size waits for the countdown.
void GR_Window_SetRectangle(int x, int y, int width, int height)
{
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(width, height);
    g_MainWindow.userResized = true;
}

void GR_Window_SetMinWidth(int value)
{
    g_MainWindow.minWidth = value;
    ApplySizeLimits();
}

void GR_Window_SetMaxWidth(int value)
{
    g_MainWindow.maxWidth = value;
    ApplySizeLimits();
}

void GR_Window_SetMinHeight(int value)
{
    g_MainWindow.minHeight = value;
    ApplySizeLimits();
}

void GR_Window_SetMaxHeight(int value)
{
    g_MainWindow.maxHeight = value;
    ApplySizeLimits();
}

// Set by GR_Window_Create to the header's size before it was fitted to the screen, so it can be
// larger than the real client area.
int GR_Window_GetDesiredWidth() { return g_MainWindow.windowedWidth; }
int GR_Window_GetDesiredHeight() { return g_MainWindow.windowedHeight; }

void GR_Window_SetCursor(int cursor)
{
    // The constant is stored even when it is unknown or the cursor option is off, so
    // GR_Window_GetCursor returns what was asked for while the shown cursor stays.
    g_MainWindow.cursorConstant = cursor;
    const int index = CursorIndex(cursor);
    if (index >= 0 && ShowCursorOption())
        ShowCursorIndex(index);
}

void GR_Window_ApplyCursorOptions()
{
    const MainWindowState& w = g_MainWindow;
    // The value serves both as table index and as constant: 0 means index 0 either way, and -1
    // hides the cursor either way.
    const int cursor = (w.headerFlags & WINDOW_FLAG_SHOW_CURSOR) && ShowCursorOption() ? 0 : -1;
    ShowCursorIndex(cursor);
    g_MainWindow.cursorConstant = cursor;
}

int GR_Window_GetCursor() { return g_MainWindow.cursorConstant; }

// The top byte is forced to 0xFF and masked off again on reading: 0x12345678 is stored as
// 0xFF345678 and read back as 0x345678.
void GR_Window_SetColour(uint32_t colour) { g_MainWindow.backgroundColour = (colour & 0xFFFFFFu) | 0xFF000000u; }
uint32_t GR_Window_GetColour() { return g_MainWindow.backgroundColour & 0xFFFFFFu; }

void GR_Window_SetMousePosition(int x, int y)
{
    // Without the focus the pointer may be in use in another program, so it is left where it is.
    if (g_MainWindow.hasFocus)
        HostWindow_WarpMouse(x, y);
}

// Eight numbers per display: the visible part of the rectangle, then the display's work area. A
// rectangle from x 1800 to 2200 over work areas 0 to 1920 and 1920 to 3840 gives 1800 to 1920 and
// 1920 to 2200.
std::vector<double> GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2)
{
    std::vector<double> rects(g_D3D.adapters.size() * 8, 0.0);
    for (size_t i = 0; i < g_D3D.adapters.size(); ++i) {
        int left, top, right, bottom;
        // A display that cannot be read keeps its eight zeros, so the entries after it stay at
        // their places.
        if (!HostWindow_DisplayWorkArea(static_cast<int>(i), &left, &top, &right, &bottom))
            continue;
        double* entry = &rects[i * 8];
        // The comparisons are strict: a rectangle that merely touches the work area's edge counts
        // as not visible and leaves four zeros.
        if (x2 > left && x1 < right && y2 > top && y1 < bottom) {
            entry[0] = std::max(x1, double(left));
            entry[1] = std::max(y1, double(top));
            entry[2] = std::min(x2, double(right));
            entry[3] = std::min(y2, double(bottom));
        }
        entry[4] = left;
        entry[5] = top;
        entry[6] = right;
        entry[7] = bottom;
    }
    return rects;
}

int GR_Display_GetWidth()
{
    int width = 0, height = 0;
    HostWindow_DesktopSize(&width, &height);
    return width;
}

int GR_Display_GetHeight()
{
    int width = 0, height = 0;
    HostWindow_DesktopSize(&width, &height);
    return height;
}

int GR_Display_GetMouseX()
{
    int x = 0, y = 0;
    HostWindow_GetGlobalMouse(&x, &y);
    return x;
}

int GR_Display_GetMouseY()
{
    int x = 0, y = 0;
    HostWindow_GetGlobalMouse(&x, &y);
    return y;
}

void GR_Display_SetMouse(int x, int y)
{
    if (g_MainWindow.hasFocus)
        HostWindow_WarpMouse(x - GR_Window_GetX(), y - GR_Window_GetY());
}

namespace {
// The outputs are zeroed first, so an intake that writes nothing for a device yields 0, 0.
void DeviceMouse(int device, int* x, int* y)
{
    *x = *y = 0;
    g_intake.windowMouse(device, x, y);
}
} // namespace

int GR_Window_MouseX()
{
    int x, y;
    DeviceMouse(0, &x, &y);
    return x;
}

int GR_Window_MouseY()
{
    int x, y;
    DeviceMouse(0, &x, &y);
    return y;
}

int GR_Window_ViewMouseX(int slot)
{
    int x, y, roomX = 0, roomY = 0;
    DeviceMouse(0, &x, &y);
    // The room position starts at 0, 0, which is the answer if the mapping writes nothing for this
    // slot.
    GR_Window_PointToViewRoom(slot, x, y, &roomX, &roomY);
    return roomX;
}

int GR_Window_ViewMouseY(int slot)
{
    int x, y, roomX = 0, roomY = 0;
    DeviceMouse(0, &x, &y);
    GR_Window_PointToViewRoom(slot, x, y, &roomX, &roomY);
    return roomY;
}

void GR_Window_DeviceMouseToRoom(int device, int* roomX, int* roomY)
{
    *roomX = *roomY = 0;
    // Keeps the device number within the ten entries of the default intake; others give 0, 0.
    if (device < 0 || device > 9)
        return;
    int x, y;
    DeviceMouse(device, &x, &y);
    // With no room there are no views to map through, so window coordinates are returned
    // unchanged.
    if (g_WindowMapping.hasRoom) {
        GR_Window_PointToRoom(x, y, roomX, roomY);
    } else {
        *roomX = x;
        *roomY = y;
    }
}

int GR_Window_DeviceMouseRoomX(int device)
{
    int x, y;
    GR_Window_DeviceMouseToRoom(device, &x, &y);
    return x;
}

int GR_Window_DeviceMouseRoomY(int device)
{
    int x, y;
    GR_Window_DeviceMouseToRoom(device, &x, &y);
    return y;
}

// Drains the host's event queue. Calls from other threads return at once, which keeps window
// handling on the main thread.
void Platform_ProcessMessages()
{
    if (!Thread_IsMainThread())
        return;
    // The runner's open dialogs take their own windows' events first.
    HostDialog_Pump();
    Host::Event event;
    while (HostWindow_PollEvent(&event)) {
        switch (event.kind) {
        case Host::EventKind::Quit:
            g_RunState.running = 0;
            g_RunState.quit = 1;
            // Leaves at once, with later events still unread in the queue.
            return;
        case Host::EventKind::Resized:
            // Raised for every resize report, including those OnResized then ignores.
            g_RunState.resizeEventPending = 1;
            GR_Window_HandleEvent(event);
            break;
        default:
            GR_Window_HandleEvent(event);
            break;
        }
    }
}
