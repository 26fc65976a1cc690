/*
 * Holds the single graphics backend of the process and forwards the free HostGraphics functions to
 * it. Init must succeed before the queries or device creation can work; until then, and after
 * Shutdown, they answer zero adapters or ERR_INVALIDCALL. Arguments are checked here, so the
 * backend gets an adapter index below its own count.
 */
#include "Host/Graphics/GraphicsBackend.h"

namespace {
Host::IGraphicsBackend* g_backend = nullptr;
// Written only when Init succeeds, so it keeps its last value through Shutdown or a failed Init.
Host::GraphicsBackend g_kind = Host::GraphicsBackend::Recording;
}

bool HostGraphics_Init(Host::GraphicsBackend backend)
{
    // The old backend goes first, so a failed Init leaves none at all rather than the previous
    // one.
    HostGraphics_Shutdown();
    Host::IGraphicsBackend* created = backend == Host::GraphicsBackend::OpenGL ? Host::GraphicsBackend_CreateOpenGL()
                                                                              : Host::GraphicsBackend_CreateRecording();
    if (!created->Init()) {
        delete created;
        return false;
    }
    // Published only after its Init succeeded; from here Shutdown owns the deletion.
    g_backend = created;
    g_kind = backend;
    return true;
}

Host::GraphicsBackend HostGraphics_Backend()
{
    return g_kind;
}

void HostGraphics_Shutdown()
{
    delete g_backend;
    // Makes a repeated Shutdown harmless, since deleting null does nothing.
    g_backend = nullptr;
}

uint32_t HostGraphics_GetAdapterCount()
{
    return g_backend ? g_backend->AdapterCount() : 0;
}

Host::Gfx::Result HostGraphics_GetAdapterIdentifier(uint32_t adapter, Host::Gfx::AdapterIdentifier* identifier)
{
    // The null test must come first, as AdapterCount is called through the pointer. With one
    // adapter, only index 0 passes.
    if (!g_backend || !identifier || adapter >= g_backend->AdapterCount())
        return Host::Gfx::ERR_INVALIDCALL;
    return g_backend->AdapterIdentifier(adapter, identifier);
}

Host::Gfx::Result HostGraphics_GetDeviceCaps(uint32_t adapter, Host::Gfx::Caps* caps)
{
    if (!g_backend || !caps || adapter >= g_backend->AdapterCount())
        return Host::Gfx::ERR_INVALIDCALL;
    return g_backend->DeviceCaps(adapter, caps);
}

Host::Gfx::Result HostGraphics_GetAdapterDisplayMode(uint32_t adapter, Host::Gfx::DisplayMode* mode)
{
    if (!g_backend || !mode || adapter >= g_backend->AdapterCount())
        return Host::Gfx::ERR_INVALIDCALL;
    return g_backend->AdapterDisplayMode(adapter, mode);
}

Host::Gfx::Result HostGraphics_CheckDeviceMultiSampleType(uint32_t adapter, uint32_t format, bool windowed, uint32_t multiSample)
{
    if (!g_backend || adapter >= g_backend->AdapterCount())
        return Host::Gfx::ERR_INVALIDCALL;
    return g_backend->CheckMultiSample(adapter, format, windowed, multiSample);
}

Host::Gfx::Result HostGraphics_CreateDevice(uint32_t adapter, uint32_t behaviourFlags, Host::Gfx::PresentParameters* params, Host::GraphicsDevice** device)
{
    if (!device)
        return Host::Gfx::ERR_INVALIDCALL;
    *device = nullptr;
    // The output is already null here, so a refused call never leaves a stale pointer. A 0 x 720
    // back buffer is refused.
    if (!g_backend || !params || adapter >= g_backend->AdapterCount() || params->BackBufferWidth == 0 || params->BackBufferHeight == 0)
        return Host::Gfx::ERR_INVALIDCALL;
    return g_backend->CreateDevice(adapter, behaviourFlags, params, device);
}
