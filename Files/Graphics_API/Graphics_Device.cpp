#include "Files/Graphics_API/Graphics_Device.h"

#include "Files/Base/Console.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Window/HostWindow.h"

namespace {
Host::GraphicsDevice* g_device = nullptr;
Host::Gfx::PresentParameters g_present;
bool g_inScene = false;
} // namespace

Host::GraphicsDevice* GR_D3D_Device() { return g_device; }

bool GR_D3D_Init(int width, int height, uint32_t flags)
{
    GR_D3D_Shutdown();
    Host::GraphicsBackend backend =
        HostWindow_Backend() == Host::WindowBackend::SDL ? Host::GraphicsBackend::OpenGL : Host::GraphicsBackend::Recording;
    if (!HostGraphics_Init(backend)) {
        dbg_csol->Output("Unable to start the graphics device\n");
        return false;
    }
    g_present = Host::Gfx::PresentParameters();
    g_present.BackBufferWidth = static_cast<uint32_t>(width > 0 ? width : 1);
    g_present.BackBufferHeight = static_cast<uint32_t>(height > 0 ? height : 1);
    g_present.Windowed = (flags & 1) == 0;
    uint32_t behaviour = g_Options.softwareVertexProcessing ? Host::Gfx::CREATE_SOFTWARE_VERTEXPROCESSING
                                                            : Host::Gfx::CREATE_HARDWARE_VERTEXPROCESSING;
    if (HostGraphics_CreateDevice(0, behaviour, &g_present, &g_device) != Host::Gfx::OK || !g_device) {
        dbg_csol->Output("Unable to create the graphics device\n");
        g_device = nullptr;
        return false;
    }
    return true;
}

void GR_D3D_Shutdown()
{
    if (g_device) {
        g_device->Release();
        g_device = nullptr;
    }
    HostGraphics_Shutdown();
}

void Start_Frame()
{
    if (!g_device || g_inScene)
        return;
    if (g_device->TestCooperativeLevel() == Host::Gfx::ERR_DEVICENOTRESET)
        g_device->Reset(&g_present);
    GR_Surface_PopAllTargets();
    GR_Texture_StartFrame();
    if (g_device->BeginScene() != Host::Gfx::OK)
        return;
    g_inScene = true;
    g_device->Clear(0, nullptr, Host::Gfx::CLEAR_TARGET | Host::Gfx::CLEAR_ZBUFFER | Host::Gfx::CLEAR_STENCIL,
                    0xFF000000u, 1.0f, 0);
}

void End_Frame(bool presentRequested)
{
    if (!g_device || !g_inScene)
        return;
    GR_Surface_PopAllTargets();
    g_device->EndScene();
    g_inScene = false;
    if (presentRequested)
        g_device->Present();
}
