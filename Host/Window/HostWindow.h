#pragma once
// The main window and its event queue. Two backends: SDL (a real window with
// a current OpenGL 3.3 core context, depth 24, stencil 8, double-buffered) and
// Null (no window, no GL; events come only from HostWindow_PostQuit and quit signals).
#include <cstdint>

namespace Host {

enum class WindowBackend : uint8_t { Null, SDL };

struct WindowDesc {
    int width = 640;
    int height = 480;
    const char* caption = "";
    bool fullscreen = false;
    bool resizable = false;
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
};

struct Event {
    EventKind kind = EventKind::Quit;
    int32_t key = 0;        // virtual-key code (Windows numbering) for key events
    int32_t x = 0, y = 0;   // mouse position, wheel delta (y) or new size (x = width, y = height)
    int32_t button = 0;     // mouse button 1 left, 2 right, 3 middle
    char text[32] = {};     // UTF-8 text of TextInput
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

bool HostWindow_IsActive();
void HostWindow_SetCaption(const char* caption);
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
