/*
 * Hands a device a table of calls with impossible arguments and returns the text of the first one
 * that is not refused with ERR_INVALIDCALL. A valid four-vertex buffer, an FVF and a stream are
 * set up first, so that a draw is refused for its type or counts and not for missing state. The
 * table's lambdas share the device and the local out-pointers by reference, and the loop binds the
 * stream again before it runs each of them. The search ends at the first accepted call; the stream
 * is then unbound and the buffer released.
 */
#include "DeviceArgumentChecks.h"

#include "Host/Graphics/GraphicsDeviceBase.h"

#include <cstdint>
#include <functional>
#include <vector>

using namespace Host;
using namespace Host::Gfx;

std::string FirstAcceptedBadCall(GraphicsDevice* device)
{
    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    // Four vertices of 16 bytes, 64 in all: they give the buffer its size and also serve as the
    // memory of the user draws, where a count wrapped to 2 would fit.
    static const Vertex vertices[4] = {};
    GraphicsVertexBuffer* buffer = nullptr;
    if (device->CreateVertexBuffer(sizeof vertices, USAGE_WRITEONLY, FVF_XYZ | FVF_DIFFUSE, POOL_MANAGED, &buffer) != OK)
        return "CreateVertexBuffer of a valid buffer was refused";
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    VertexElement endless[MaxDeclarationElements + 2];  // no end marker within the limit
    for (VertexElement& e : endless)
        e = VertexElement{0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0};

    GraphicsTexture* texture = nullptr;
    GraphicsSurface* surface = nullptr;
    GraphicsVertexBuffer* otherBuffer = nullptr;
    GraphicsVertexDeclaration* declaration = nullptr;
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which 32 bits cut to 0x10: a check of the wrapped sum
    // would see a right edge at 16 and let the viewport pass.
    const Viewport wrapsX{0xFFFFFFF0u, 0, 0x20, 4, 0.0f, 1.0f};
    const Viewport wrapsY{0, 0xFFFFFFF0u, 4, 0x20, 0.0f, 1.0f};
    // Primitive counts whose vertex count wraps to 2 (or 1) in 32 bits.
    const struct {
        // Returned when the call is accepted, so it has to tell which argument was bad.
        const char* what;
        std::function<Result()> call;
    } cases[] = {
        {"texture of an unknown format", [&] { return device->CreateTexture(4, 4, 1, 0, 999, POOL_MANAGED, &texture); }},
        {"texture in an unknown pool", [&] { return device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, 7, &texture); }},
        {"render-target texture in the managed pool",
         [&] { return device->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, &texture); }},
        {"render-target texture of a compressed format",
         [&] { return device->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_DXT1, POOL_DEFAULT, &texture); }},
        {"depth-stencil texture of a colour format",
         [&] { return device->CreateTexture(4, 4, 1, USAGE_DEPTHSTENCIL, FMT_A8R8G8B8, POOL_DEFAULT, &texture); }},
        {"texture wider than the caps", [&] { return device->CreateTexture(0x80000000u, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture); }},
        {"render target of a compressed format",
         [&] { return device->CreateRenderTarget(4, 4, FMT_DXT5, MULTISAMPLE_NONE, 0, false, &surface); }},
        {"render target of a depth format", [&] { return device->CreateRenderTarget(4, 4, FMT_D16, MULTISAMPLE_NONE, 0, false, &surface); }},
        {"render target of an unknown format", [&] { return device->CreateRenderTarget(4, 4, 12345, MULTISAMPLE_NONE, 0, false, &surface); }},
        {"render target wider than the caps",
         [&] { return device->CreateRenderTarget(0xFFFFFFFFu, 4, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &surface); }},
        {"depth surface of a colour format",
         [&] { return device->CreateDepthStencilSurface(4, 4, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &surface); }},
        {"vertex buffer in the scratch pool", [&] { return device->CreateVertexBuffer(64, 0, 0, POOL_SCRATCH, &otherBuffer); }},
        {"vertex buffer of no bytes", [&] { return device->CreateVertexBuffer(0, 0, 0, POOL_MANAGED, &otherBuffer); }},
        {"declaration without an end", [&] { return device->CreateVertexDeclaration(endless, &declaration); }},
        {"viewport whose X + Width wraps", [&] { return device->SetViewport(&wrapsX); }},
        {"viewport whose Y + Height wraps", [&] { return device->SetViewport(&wrapsY); }},
        {"stream draw of an unknown type", [&] { return device->DrawPrimitive(0, 0, 1); }},
        {"stream draw of type 7", [&] { return device->DrawPrimitive(7, 0, 1); }},
        {"stream triangle list whose vertex count wraps", [&] { return device->DrawPrimitive(PT_TRIANGLELIST, 0, 0x55555556u); }},
        {"stream line list whose vertex count wraps", [&] { return device->DrawPrimitive(PT_LINELIST, 0, 0x80000001u); }},
        {"stream strip whose vertex count wraps", [&] { return device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 0xFFFFFFFFu); }},
        {"stream draw whose start wraps the byte range", [&] { return device->DrawPrimitive(PT_POINTLIST, 0x10000000u, 1); }},
        {"stream draw past the buffer's end", [&] { return device->DrawPrimitive(PT_POINTLIST, 2, 3); }},
        {"user draw of an unknown type", [&] { return device->DrawPrimitiveUP(9, 1, vertices, sizeof(Vertex)); }},
        {"user triangle list whose vertex count wraps",
         [&] { return device->DrawPrimitiveUP(PT_TRIANGLELIST, 0x55555556u, vertices, sizeof(Vertex)); }},
        {"user line list whose vertex count wraps",
         [&] { return device->DrawPrimitiveUP(PT_LINELIST, 0x80000001u, vertices, sizeof(Vertex)); }},
    };
    std::string accepted;
    // The draw counts in the table are chosen to wrap: 0x55555556 triangles need 0x100000002
    // vertices, cut to 2; 0x80000001 lines also give 2; a strip of 0xFFFFFFFF triangles gives 1.
    // Start vertex 0x10000000 times 16 bytes wraps to byte 0, and three points from vertex 2 run
    // one past the four in the buffer.
    for (const auto& c : cases) {
        // The user draws unset the stream; every case starts from the bound buffer.
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        // A failure with another code counts as accepted too: the result has to be ERR_INVALIDCALL
        // itself.
        if (c.call() != ERR_INVALIDCALL) {
            accepted = c.what;
            break;
        }
    }
    // Unbinds the buffer before its reference is given up.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    return accepted;
}
