#pragma once
// The main window and its event queue. Two backends: SDL (a real window with
// a current OpenGL 3.3 core context, depth 24, stencil 8, double-buffered) and
// Null (no window, no GL; events come only from HostWindow_PostQuit and quit signals).
//
// The backends: SDL/ (window + OpenGL 3.3 core context; full screen is SDL's desktop full screen,
// and on an X display without a window manager, where nobody acts on that request, the window is
// placed over the display and back by the X server (SDLWindowX11, libX11); SDL keys to Windows
// virtual keys, display modes, cursors; touch fingers after the one SDL makes the mouse become
// touch events of devices 1-9), Null/ (no window; a fixed 1920 × 1080 desktop and mode list). The
// SDL backend asks X for a TrueColor visual (SDL's default DirectColor one shows pixels through a
// colormap) and counts SDL's offscreen and dummy drivers, its fall-backs without a display, as no
// display: a windowed start then says "No display found (...): the game needs a window. Start it
// with -headless to run it without one." on standard error and exits with code 1.
#include <cstdint>
#include <vector>

namespace Host {

enum class WindowBackend : uint8_t { Null, SDL };

struct WindowDesc {
    int width = 640;
    int height = 480;
    const char* caption = "";
    bool fullscreen = false;
    bool resizable = false;
    bool borderless = false;
    bool visible = true;
};

enum class EventKind : uint8_t {
    Quit,
    KeyDown,
    KeyUp,
    TextInput,
    MouseMove,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    FocusGained,
    FocusLost,
    Resized,
    // A touch screen's fingers after the first, which SDL makes the mouse.
    TouchDown,
    TouchUp,
    TouchMove,
};

struct Event {
    EventKind kind = EventKind::Quit;
    int32_t key = 0;        // virtual-key code (Windows numbering) for key events
    int32_t x = 0, y = 0;   // mouse position, wheel delta (y) or new size (x = width, y = height)
    int32_t button = 0;     // mouse button 1 left, 2 right, 3 middle
    int32_t touch = 0;      // touch events: the finger's mouse device, 1-9 (x, y: its client point)
    bool repeat = false;    // KeyDown: the key was already down (auto-repeat)
    bool extended = false;  // key events: the right-hand Alt or Control
    char text[32] = {};     // UTF-8 text of TextInput
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // 16 or 32 (a 24-bit mode reports 32)
    int refreshRate = 0;  // Hz, 0 when unknown
};

// Mouse cursor shapes, in the order of the engine's cursor table.
enum class CursorShape : int8_t {
    None = -1, Arrow = 0, Cross = 2, IBeam, SizeNESW, SizeNS, SizeNWSE, SizeWE, UpArrow, Wait, Hand, No, AppStarting,
    Help, SizeAll,
};

} // namespace Host

// Chooses the backend and starts it; false when it cannot start (no display for SDL).
bool HostWindow_Init(Host::WindowBackend backend);
Host::WindowBackend HostWindow_Backend();
void HostWindow_Shutdown();

// Creates the main window (SDL: with its OpenGL context made current).
bool HostWindow_Create(const Host::WindowDesc& desc);
void HostWindow_Destroy();
bool HostWindow_Exists();

// Takes the next pending event; false when none is left.
bool HostWindow_PollEvent(Host::Event* event);
// Queues a Quit event. Safe from any thread. A quit signal (Host/Signal) is
// delivered as a Quit event as well.
void HostWindow_PostQuit();
// Drops a Quit queued by HostWindow_PostQuit and not yet taken.
void HostWindow_DiscardQuit();

// Queues the close request a user makes with the window's close button.
void HostWindow_PostClose();

bool HostWindow_IsActive();
// Shows a window created hidden.
void HostWindow_Show();
void HostWindow_SetCaption(const char* caption);
// The window's icon from width * height pixels 0xAARRGGBB, rows top first;
// false when the window cannot take it.
bool HostWindow_SetIcon(const uint32_t* pixels, int width, int height);
void HostWindow_GetSize(int* width, int* height);
void HostWindow_SetSize(int width, int height);
void HostWindow_SetFullscreen(bool fullscreen);
bool HostWindow_IsFullscreen();
void HostWindow_Focus();
// Shows the back buffer (SDL: swaps the GL buffers; Null: nothing).
void HostWindow_SwapBuffers();
// Bits per pixel of the desktop: 32 for a 24-bit X display, as the engine only accepts 16 and 32.
int HostWindow_DesktopColourDepth();
void HostWindow_DesktopSize(int* width, int* height);
// The current mode and the mode list of the first display (16- and 32-bit
// modes only); false and an empty list without a display.
bool HostWindow_DesktopMode(Host::DisplayMode* mode);
std::vector<Host::DisplayMode> HostWindow_DisplayModes();
// The work area (the desktop without panels) of display n: left, top, right,
// bottom in screen coordinates; false when the display cannot be read.
bool HostWindow_DisplayWorkArea(int display, int* left, int* top, int* right, int* bottom);
// Screen position of the client area's top-left corner.
void HostWindow_GetPosition(int* x, int* y);
void HostWindow_SetPosition(int x, int y);
// The frame the window manager draws around the client area (0 without one).
void HostWindow_GetBorders(int* left, int* top, int* right, int* bottom);
// Client-size limits the user's resizing keeps to; 0 or less: no limit.
void HostWindow_SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
void HostWindow_SetCursor(Host::CursorShape shape);
// Moves the mouse to a client point.
void HostWindow_WarpMouse(int x, int y);
// The mouse position in screen coordinates.
void HostWindow_GetGlobalMouse(int* x, int* y);

// The keyboard at this moment, apart from the event queue: whether a virtual
// key is held (Windows numbering; the sided Shift, Control and Alt keys
// 160-165 answer for their side, 16-18 for either), and whether Num Lock is on.
bool HostWindow_KeyHeld(int key);
bool HostWindow_NumLockOn();
// Puts a key event into the event stream as if the user pressed (down) or
// released the key; the key then reads as held until released. A sided key
// arrives as its generic key (with the right-hand flag for 163 and 165), and
// pressing Num Lock toggles it.
void HostWindow_InjectKey(int key, bool down);
