// The window backend of headless runs: a window that exists only as a size.
#include "Host/Window/WindowBackend.h"

namespace Host {
namespace {
// Keeps the values a real window would have, so that what is set can be read back. It draws
// nothing, and its one event is the Quit that follows PostClose.
class NullWindow final : public IWindowBackend {
public:
    bool Init() override { return true; }
    void Shutdown() override {}
    bool Create(const WindowDesc& desc) override
    {
        // Takes the description's size as it is, without a lower limit; the position is kept from
        // before.
        m_exists = true;
        m_width = desc.width;
        m_height = desc.height;
        m_fullscreen = desc.fullscreen;
        return true;
    }
    void Destroy() override { m_exists = false; }
    bool Exists() override { return m_exists; }
    bool PollEvent(Event* event) override
    {
        if (!m_closePosted)
            return false;
        // Cleared on delivery, so one PostClose gives one Quit however often it was called before
        // the poll.
        m_closePosted = false;
        *event = Event{};
        event->kind = EventKind::Quit;
        return true;
    }
    // There is no focus to lose: the window counts as active for as long as it exists.
    bool IsActive() override { return m_exists; }
    void SetCaption(const char*) override {}
    bool SetIcon(const uint32_t*, int, int) override { return true; }
    void GetSize(int* width, int* height) override
    {
        *width = m_width;
        *height = m_height;
    }
    void SetSize(int width, int height) override
    {
        m_width = width;
        m_height = height;
    }
    void SetFullscreen(bool fullscreen) override { m_fullscreen = fullscreen; }
    bool IsFullscreen() override { return m_fullscreen; }
    void Focus() override {}
    void SwapBuffers() override {}
    void DesktopSize(int* width, int* height) override
    {
        *width = 1920;
        *height = 1080;
    }
    int DesktopColourDepth() override { return 32; }
    // Without a window there is nothing to close, so the request is not kept.
    void PostClose() override { m_closePosted = m_exists; }
    void Show() override {}
    // The same desktop is stated in DesktopSize, DesktopColourDepth, DisplayWorkArea and the first
    // entry of DisplayModes; change them together.
    bool DesktopMode(DisplayMode* mode) override
    {
        *mode = DisplayMode{1920, 1080, 32, 60};
        return true;
    }
    // A fixed list, so headless runs and tests see the same modes everywhere.
    std::vector<DisplayMode> DisplayModes() override
    {
        return {{1920, 1080, 32, 60}, {1280, 1024, 32, 60}, {1024, 768, 32, 60}, {800, 600, 16, 60}, {640, 480, 32, 60}};
    }
    // One display whose work area leaves 40 rows for a panel.
    bool DisplayWorkArea(int display, int* left, int* top, int* right, int* bottom) override
    {
        if (display != 0)
            return false;
        *left = 0;
        *top = 0;
        *right = 1920;
        *bottom = 1040;
        return true;
    }
    void GetPosition(int* x, int* y) override
    {
        *x = m_x;
        *y = m_y;
    }
    void SetPosition(int x, int y) override
    {
        m_x = x;
        m_y = y;
    }
    void GetBorders(int* left, int* top, int* right, int* bottom) override { *left = *top = *right = *bottom = 0; }
    void SetSizeLimits(int, int, int, int) override {}
    void SetCursor(CursorShape) override {}
    void WarpMouse(int x, int y) override
    {
        // Stored in screen coordinates: with the window at (100, 50), warping to (10, 20) puts the
        // mouse at (110, 70). Moving the window later leaves it there.
        m_mouseX = m_x + x;
        m_mouseY = m_y + y;
    }
    void GetGlobalMouse(int* x, int* y) override
    {
        *x = m_mouseX;
        *y = m_mouseY;
    }
    // No keyboard here, so held keys and Num Lock come from HostWindow_InjectKey alone.
    bool KeyHeld(int) override { return false; }
    bool NumLockOn() override { return false; }

private:
    bool m_exists = false;
    bool m_fullscreen = false;
    bool m_closePosted = false;
    int m_width = 0, m_height = 0;
    int m_x = 0, m_y = 0;
    int m_mouseX = 0, m_mouseY = 0;
};
} // namespace

// The caller owns the object; HostWindow.cpp puts it in a unique_ptr.
IWindowBackend* WindowBackend_CreateNull() { return new NullWindow(); }
}
