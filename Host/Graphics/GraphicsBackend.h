/*
 * Declares what a graphics backend must provide: start-up, queries about an adapter chosen by
 * index, and the creation of a device. Queries that can fail return a result code and deliver
 * their answer through a pointer. Each factory function returns a backend as a raw pointer.
 */
#pragma once
// Private to Host/Graphics: what each backend offers behind the HostGraphics_* calls.
#include "Host/Graphics/HostGraphicsDevice.h"

namespace Host {
class IGraphicsBackend {
public:
    virtual ~IGraphicsBackend() = default;
    virtual bool Init() = 0;
    virtual uint32_t AdapterCount() = 0;
    virtual Gfx::Result AdapterIdentifier(uint32_t adapter, Gfx::AdapterIdentifier* identifier) = 0;
    virtual Gfx::Result DeviceCaps(uint32_t adapter, Gfx::Caps* caps) = 0;
    virtual Gfx::Result AdapterDisplayMode(uint32_t adapter, Gfx::DisplayMode* mode) = 0;
    virtual Gfx::Result CheckMultiSample(uint32_t adapter, uint32_t format, bool windowed, uint32_t multiSample) = 0;
    virtual Gfx::Result CreateDevice(uint32_t adapter, uint32_t behaviourFlags, Gfx::PresentParameters* params, GraphicsDevice** device) = 0;
};

IGraphicsBackend* GraphicsBackend_CreateRecording();
IGraphicsBackend* GraphicsBackend_CreateOpenGL();
}
