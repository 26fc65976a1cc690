/*
 * Puts one abstract interface between the window code and the windowing system, with two factory
 * functions that each hand back an implementation as a base pointer. Every operation is pure
 * virtual, so a new one must be added to each backend before that backend can be instantiated
 * again.
 */
#pragma once
// Private to Host/Window: the interface each window backend implements.
#include "Host/Window/HostWindow.h"

namespace Host {
class IWindowBackend {
public:
    // Lets a backend be deleted correctly through a pointer to this interface.
    virtual ~IWindowBackend() = default;
    // Init and Create report failure through their result, while Shutdown and Destroy return
    // nothing for a caller to check.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool Create(const WindowDesc& desc) = 0;
    virtual void Destroy() = 0;
    virtual bool Exists() = 0;
    virtual bool PollEvent(Event* event) = 0;
    virtual bool IsActive() = 0;
    virtual void SetCaption(const char* caption) = 0;
    virtual bool SetIcon(const uint32_t* pixels, int width, int height) = 0;
    virtual void GetSize(int* width, int* height) = 0;
    virtual void SetSize(int width, int height) = 0;
    // Takes the wanted state instead of toggling.
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool IsFullscreen() = 0;
    virtual void Focus() = 0;
    virtual void SwapBuffers() = 0;
    virtual void DesktopSize(int* width, int* height) = 0;
    virtual int DesktopColourDepth() = 0;
    virtual void PostClose() = 0;
    virtual void Show() = 0;
    virtual bool DesktopMode(DisplayMode* mode) = 0;
    // Returned by value, so the caller owns its list.
    virtual std::vector<DisplayMode> DisplayModes() = 0;
    virtual bool DisplayWorkArea(int display, int* left, int* top, int* right, int* bottom) = 0;
    virtual void GetPosition(int* x, int* y) = 0;
    virtual void SetPosition(int x, int y) = 0;
    virtual void GetBorders(int* left, int* top, int* right, int* bottom) = 0;
    virtual void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) = 0;
    virtual void SetCursor(CursorShape shape) = 0;
    virtual void WarpMouse(int x, int y) = 0;
    virtual void GetGlobalMouse(int* x, int* y) = 0;
    // The keyboard as the system sees it: a virtual key held (the sided keys
    // 160-165 as well), Num Lock toggled on.
    virtual bool KeyHeld(int key) = 0;
    virtual bool NumLockOn() = 0;
};

// Both return raw pointers, so the type itself does not release the backend.
IWindowBackend* WindowBackend_CreateNull();
IWindowBackend* WindowBackend_CreateSDL();
}
