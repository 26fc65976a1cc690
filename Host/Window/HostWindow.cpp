/*
 * Forwards window calls to one current backend and merges several event sources into one stream.
 * HostWindow_Init replaces the backend; a forwarded call made without one gets a Null backend,
 * made on the spot by Backend(). HostWindow_PollEvent hands out quits first, then injected keys,
 * then the backend's own events. Injected keys also leave a held state, which the key queries
 * combine with the backend's. The posted-quit flag is atomic; the other state here has no lock.
 */
#include "Host/Window/HostWindow.h"
#include "Host/Window/WindowBackend.h"

#include "Host/Signal/HostSignal.h"

#include <atomic>
#include <deque>
#include <memory>

namespace {
std::unique_ptr<Host::IWindowBackend> g_backend;
Host::WindowBackend g_kind = Host::WindowBackend::Null;
// Set from any thread; turned into one Quit event by PollEvent.
std::atomic<bool> g_quitPosted{false};

// Key events put into the stream by HostWindow_InjectKey, and what they hold.
struct InjectedKeys {
    std::deque<Host::Event> queue;
    bool held[256] = {};
    // Records a difference from the backend's Num Lock state, not the state itself;
    // HostWindow_NumLockOn combines the two.
    bool numLockToggled = false;
} g_injected;

Host::IWindowBackend& Backend()
{
    if (!g_backend) {
        g_backend.reset(Host::WindowBackend_CreateNull());
        g_backend->Init();
    }
    return *g_backend;
}
} // namespace

bool HostWindow_Init(Host::WindowBackend backend)
{
    // The old backend goes first, so when the new one fails to start there is none left and g_kind
    // reads Null.
    HostWindow_Shutdown();
    std::unique_ptr<Host::IWindowBackend> created(
        backend == Host::WindowBackend::SDL ? Host::WindowBackend_CreateSDL() : Host::WindowBackend_CreateNull());
    if (!created->Init())
        return false;
    g_backend = std::move(created);
    g_kind = backend;
    return true;
}

Host::WindowBackend HostWindow_Backend() { return g_kind; }

void HostWindow_Shutdown()
{
    if (g_backend) {
        // The window and its GL context must go while the backend's library still runs, so Destroy
        // comes before Shutdown.
        g_backend->Destroy();
        g_backend->Shutdown();
        g_backend.reset();
    }
    g_kind = Host::WindowBackend::Null;
    g_injected = InjectedKeys();
}

bool HostWindow_Create(const Host::WindowDesc& desc) { return Backend().Create(desc); }
void HostWindow_Destroy() { Backend().Destroy(); }
bool HostWindow_Exists() { return Backend().Exists(); }

bool HostWindow_PollEvent(Host::Event* event)
{
    // exchange reads and clears the flag in one step, so several posts before a poll make one
    // Quit. A signal's quit skips the exchange and leaves a posted one for the next call.
    if (HostSignal_TakeQuit() || g_quitPosted.exchange(false)) {
        *event = Host::Event{};
        event->kind = Host::EventKind::Quit;
        return true;
    }
    if (!g_injected.queue.empty()) {
        *event = g_injected.queue.front();
        g_injected.queue.pop_front();
        return true;
    }
    return Backend().PollEvent(event);
}

void HostWindow_PostQuit() { g_quitPosted = true; }

void HostWindow_DiscardQuit() { g_quitPosted = false; }

bool HostWindow_IsActive() { return Backend().IsActive(); }
void HostWindow_SetCaption(const char* caption) { Backend().SetCaption(caption ? caption : ""); }
bool HostWindow_SetIcon(const uint32_t* pixels, int width, int height)
{
    // The tests run first, so bad arguments never reach the backend.
    return pixels && width > 0 && height > 0 && Backend().SetIcon(pixels, width, height);
}
void HostWindow_GetSize(int* width, int* height) { Backend().GetSize(width, height); }
void HostWindow_SetSize(int width, int height) { Backend().SetSize(width, height); }
void HostWindow_SetFullscreen(bool fullscreen) { Backend().SetFullscreen(fullscreen); }
bool HostWindow_IsFullscreen() { return Backend().IsFullscreen(); }
void HostWindow_Focus() { Backend().Focus(); }
void HostWindow_SwapBuffers() { Backend().SwapBuffers(); }
int HostWindow_DesktopColourDepth() { return Backend().DesktopColourDepth(); }
void HostWindow_DesktopSize(int* width, int* height) { Backend().DesktopSize(width, height); }
void HostWindow_PostClose() { Backend().PostClose(); }
void HostWindow_Show() { Backend().Show(); }
bool HostWindow_DesktopMode(Host::DisplayMode* mode) { return Backend().DesktopMode(mode); }
std::vector<Host::DisplayMode> HostWindow_DisplayModes() { return Backend().DisplayModes(); }
bool HostWindow_DisplayWorkArea(int display, int* left, int* top, int* right, int* bottom)
{
    return Backend().DisplayWorkArea(display, left, top, right, bottom);
}
void HostWindow_GetPosition(int* x, int* y) { Backend().GetPosition(x, y); }
void HostWindow_SetPosition(int x, int y) { Backend().SetPosition(x, y); }
void HostWindow_GetBorders(int* left, int* top, int* right, int* bottom) { Backend().GetBorders(left, top, right, bottom); }
void HostWindow_SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    Backend().SetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
}
void HostWindow_SetCursor(Host::CursorShape shape) { Backend().SetCursor(shape); }
void HostWindow_WarpMouse(int x, int y) { Backend().WarpMouse(x, y); }
void HostWindow_GetGlobalMouse(int* x, int* y) { Backend().GetGlobalMouse(x, y); }

bool HostWindow_KeyHeld(int key)
{
    if (key < 0 || key > 255)
        return false;
    return g_injected.held[key] || Backend().KeyHeld(key);
}

// Works as an exclusive or: an injected Num Lock press flips whatever the backend reports.
bool HostWindow_NumLockOn() { return Backend().NumLockOn() != g_injected.numLockToggled; }

void HostWindow_InjectKey(int key, bool down)
{
    if (key < 0 || key > 255)
        return;
    Host::Event event;
    event.kind = down ? Host::EventKind::KeyDown : Host::EventKind::KeyUp;
    event.key = key;
    if (key >= 0xA0 && key <= 0xA5) {
        // Folds each left/right pair into its generic key: 0xA3 gives 0x10 + 3 / 2 = 0x11. Odd
        // codes are the right-hand keys, and right Shift (0xA1) gets no extended flag.
        event.key = 0x10 + (key - 0xA0) / 2;
        event.extended = key != 0xA1 && (key & 1) != 0;
    }
    // Must be read before held[key] is updated below, as must the Num Lock test, which ignores
    // repeated presses.
    event.repeat = down && g_injected.held[key];
    if (down && key == 0x90 && !g_injected.held[key])
        g_injected.numLockToggled = !g_injected.numLockToggled;
    g_injected.held[key] = down;
    if (event.key != key) {
        // The generic key stays held while either side is.
        const int left = 0xA0 + (event.key - 0x10) * 2;
        // For 0xA3, left is 0xA2, so releasing the right Control leaves 0x11 held while an
        // injected left one is still down.
        g_injected.held[event.key] = g_injected.held[left] || g_injected.held[left + 1];
    }
    g_injected.queue.push_back(event);
}
