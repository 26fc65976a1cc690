// The window backend of headless runs: a window that exists only as a size.
#include "Host/Window/WindowBackend.h"

namespace Host {
namespace {
class NullWindow final : public IWindowBackend {
public:
    bool Init() override { return true; }
    void Shutdown() override {}
    bool Create(const WindowDesc& desc) override
    {
        m_exists = true;
        m_width = desc.width;
        m_height = desc.height;
        m_fullscreen = desc.fullscreen;
        return true;
    }
    void Destroy() override { m_exists = false; }
    bool Exists() override { return m_exists; }
    bool PollEvent(Event*) override { return false; }
    bool IsActive() override { return m_exists; }
    void SetCaption(const char*) override {}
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

private:
    bool m_exists = false;
    bool m_fullscreen = false;
    int m_width = 0, m_height = 0;
};
} // namespace

IWindowBackend* WindowBackend_CreateNull() { return new NullWindow(); }
}
