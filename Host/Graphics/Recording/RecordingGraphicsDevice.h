#pragma once
// What the Recording backend offers unit tests: the list of calls a device
// received, in order. States can be read back through the device's own
// getters; textures and vertex buffers keep their bytes in memory.
#include "Host/Graphics/HostGraphicsDevice.h"

#include <cstddef>
#include <vector>

namespace Host {

struct RecordedCall {
    enum class Kind : uint8_t {
        Reset, BeginScene, EndScene, Present, Clear,
        SetRenderTarget, SetDepthStencilSurface,
        CreateTexture, CreateRenderTarget, CreateDepthStencilSurface, CreateVertexBuffer, CreateVertexDeclaration,
        StretchRect, UpdateTexture,
        SetRenderState, SetSamplerState, SetTextureStageState, SetTexture, SetTransform, SetViewport,
        SetMaterial, SetLight, LightEnable,
        SetFVF, SetVertexDeclaration, SetStreamSource, DrawPrimitive, DrawPrimitiveUP,
        CreateShader, LinkShaders, SetShader, SetShaderConstant,
    };
    Kind kind = Kind::Present;
    // The call's numeric arguments in their order (Clear: count, flags, colour, stencil;
    // DrawPrimitiveUP: type, primitive count, stride; SetRenderState: state, value;
    // CreateShader and SetShader: 1 for a pixel stage; SetShaderConstant: 1 for a
    // pixel stage, the file (0 floats, 1 ints, 2 bools), start, count; ...).
    uint32_t args[4] = {};
    float z = 0.0f;                 // Clear's depth
    const void* object = nullptr;   // the surface, texture, buffer or declaration passed or created
    const void* second = nullptr;   // StretchRect and UpdateTexture: the destination
    Gfx::Matrix matrix;             // SetTransform
    std::vector<uint8_t> vertices;  // DrawPrimitive and DrawPrimitiveUP: a copy of the vertices drawn;
                                    // SetShaderConstant: the values; CreateShader: the source
    Gfx::Result result = Gfx::OK;
};

// Faults a test can make the Recording backend show.
struct RecordingFaults {
    bool failInit = false; // the backend (the "interface") cannot start
    // Device creation and Reset refuse the parameters this rejects (null: none).
    bool (*refuse)(const Gfx::PresentParameters& params, uint32_t behaviourFlags) = nullptr;
    const char* adapterDescription = "Recording graphics device";
    uint32_t multiSampleCounts = 0; // bits 2, 4, 8, 16 that CheckDeviceMultiSampleType accepts
};

} // namespace Host

// Applies to every later start of the Recording backend and its devices; the
// defaults undo them.
void HostGraphics_SetRecordingFaults(const Host::RecordingFaults& faults);

// Whether Recording devices keep the calls they receive (on at start, for
// tests). The runner turns it off: its devices then check every call as before
// but keep none, so a long run without a window holds no growing list.
void HostGraphics_SetRecordingKeepsCalls(bool keep);

// The calls a Recording device has received; null for a device of another backend.
const std::vector<Host::RecordedCall>* HostGraphics_RecordedCalls(Host::GraphicsDevice* device);
void HostGraphics_ClearRecordedCalls(Host::GraphicsDevice* device);
size_t HostGraphics_CountRecordedCalls(Host::GraphicsDevice* device, Host::RecordedCall::Kind kind);
