// gfxdemo [output.png]: draws a test picture with the OpenGL graphics device on
// a hidden window and saves it (default "gfxdemo.png").
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Window/HostWindow.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Host;
using namespace Host::Gfx;

namespace {

// The window, the back buffer, the read-back copy and the PNG all use this size, so pixels pass
// between them one to one, without scaling.
constexpr uint32_t Width = 256, Height = 256;

// Every device call must succeed: the first failure ends the demo with the
// call's name and result.
void Check(Result r, const char* call)
{
    // Because a failure leaves the process here, callers can use an out parameter on the line
    // after the checked call without testing it.
    if (Failed(r)) {
        std::fprintf(stderr, "gfxdemo: %s failed (0x%08X)\n", call, unsigned(r));
        std::exit(1);
    }
}

// The field order and sizes must match VertexFVF: three position floats, a packed ARGB colour,
// then one pair of texture coordinates, 24 bytes in all. sizeof(Vertex) is passed as the stride,
// so a change here needs the same change in the flags.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// FVF_XYZ positions go through the transforms, which is why a projection must be set before
// anything is drawn.
constexpr uint32_t VertexFVF = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

// Pixel coordinates with the half-pixel move of the engine's 2D set-up.
Matrix PixelProjection(float w, float h)
{
    // Vectors are rows, so the translation sits in row 3. With w = 256, x = 0 gives -1 - 1/256 and
    // x = 0.5 gives exactly -1, so the picture moves half a pixel left and, by the same sum in y,
    // half a pixel up. The negative y scale makes y grow downwards; z passes through unchanged.
    Matrix m;
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = -2.0f / h;
    m.m[2][2] = 1.0f;
    m.m[3][0] = float(-1.0 - 1.0 / w);
    m.m[3][1] = float(1.0 + 1.0 / h);
    m.m[3][3] = 1.0f;
    return m;
}

void Quad(GraphicsDevice* device, float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    // The corners go top left, top right, bottom left, bottom right, the order in which a strip
    // makes two triangles that share a diagonal. c0 to c3 follow the same order, and the texture
    // coordinates run from 0 to 1 over the quad, whatever its size. Texture, blending and target
    // are whatever the caller has set.
    Vertex v[4] = {{x0, y0, 0, c0, 0, 0}, {x1, y0, 0, c1, 1, 0}, {x0, y1, 0, c2, 0, 1}, {x1, y1, 0, c3, 1, 1}};
    Check(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), "DrawPrimitiveUP");
}

void DrawShapes(GraphicsDevice* device)
{
    // This opaque quad covers the whole back buffer, which is not cleared separately, so it must
    // stay the first thing drawn there.
    Quad(device, 0, 0, Width, Height, 0xFF203050u, 0xFF203050u, 0xFF101820u, 0xFF101820u);
    // A fan of coloured triangles (a hexagon).
    Vertex fan[8];
    fan[0] = {64, 64, 0, 0xFFFFFFFFu, 0, 0};
    const uint32_t colours[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};
    // Six triangles need a centre and seven rim points. Step 6 is 360 degrees and takes colours[6
    // % 6], the first colour again, so the last triangle closes the hexagon without a colour seam.
    for (int i = 0; i <= 6; ++i) {
        float a = float(i) * 3.14159265f / 3.0f;
        fan[i + 1] = {64 + 48 * std::cos(a), 64 + 48 * std::sin(a), 0, colours[i % 6], 0, 0};
    }
    Check(device->DrawPrimitiveUP(PT_TRIANGLEFAN, 6, fan, sizeof(Vertex)), "DrawPrimitiveUP");
    // A line strip star and a row of points.
    Vertex star[6];
    // Each step turns 144 degrees, two fifths of a circle, which joins every second corner of a
    // pentagon. The start at -90 degrees is the top point, (192, 20), since y grows downwards.
    // Step 5 has turned 720 degrees and lands on the first point again, so five lines close the
    // star.
    for (int i = 0; i < 6; ++i) {
        float a = float(i * 2) * 3.14159265f * 2.0f / 5.0f - 1.5707963f;
        star[i] = {192 + 44 * std::cos(a), 64 + 44 * std::sin(a), 0, 0xFFFFE080u, 0, 0};
    }
    Check(device->DrawPrimitiveUP(PT_LINESTRIP, 5, star, sizeof(Vertex)), "DrawPrimitiveUP");
    Vertex points[32];
    // The points run from x = 129 to 129 + 31 * 4 = 253, inside the right half of the picture.
    for (int i = 0; i < 32; ++i)
        points[i] = {float(129 + i * 4), 124, 0, 0xFFFFFFFFu, 0, 0};
    Check(device->DrawPrimitiveUP(PT_POINTLIST, 32, points, sizeof(Vertex)), "DrawPrimitiveUP");
}

// The caller owns the returned texture and must release it.
GraphicsTexture* MakeChecker(GraphicsDevice* device)
{
    GraphicsTexture* texture = nullptr;
    Check(device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), "CreateTexture");
    LockedRect locked;
    Check(texture->LockRect(0, &locked, nullptr, 0), "LockRect");
    for (int y = 0; y < 8; ++y) {
        // Pitch counts bytes and may be more than the 32 that eight texels take, so the row
        // address is worked out on a byte pointer before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 8; ++x)
            row[x] = ((x + y) & 1) ? 0xFFF0C040u : 0x80306090u;
    }
    Check(texture->UnlockRect(0), "UnlockRect");
    return texture;
}

bool SavePng(const char* path, const std::vector<uint32_t>& pixels)
{
    png_image image;
    // The simplified libpng interface needs the structure zeroed and its version set before use.
    // In the write call, a row stride of 0 means tightly packed rows, so the vector must hold
    // exactly Width * Height pixels from the top row down.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = Width;
    image.height = Height;
    image.format = PNG_FORMAT_BGRA;  // the device's byte order
    return png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* output = argc > 1 ? argv[1] : "gfxdemo.png";
    WindowDesc desc;
    desc.width = int(Width);
    desc.height = int(Height);
    desc.caption = "gfxdemo";
    desc.visible = false;
    // The order matters: the window is made on an initialised window system, and graphics starts
    // once the window exists. The || chain stops at the first step that fails, and all three share
    // one message.
    if (!HostWindow_Init(WindowBackend::SDL) || !HostWindow_Create(desc) || !HostGraphics_Init(GraphicsBackend::OpenGL)) {
        std::fprintf(stderr, "gfxdemo: no OpenGL 3.3 window (is there a display?)\n");
        return 1;
    }
    PresentParameters params;
    params.BackBufferWidth = Width;
    params.BackBufferHeight = Height;
    GraphicsDevice* device = nullptr;
    if (HostGraphics_CreateDevice(0, CREATE_HARDWARE_VERTEXPROCESSING, &params, &device) != OK) {
        std::fprintf(stderr, "gfxdemo: device creation failed\n");
        return 1;
    }
    // With lighting off the vertex colours are used as given. With culling off the winding of the
    // shapes does not matter, and with the depth test off later draws cover earlier ones.
    Check(device->SetRenderState(RS_LIGHTING, 0), "SetRenderState");
    Check(device->SetRenderState(RS_CULLMODE, CULL_NONE), "SetRenderState");
    Check(device->SetRenderState(RS_ZENABLE, 0), "SetRenderState");
    // A source pixel counts by its alpha and the picture beneath by the rest: alpha 0xC0 is 192 /
    // 255, about 0.75, so a quarter of what was there remains.
    Check(device->SetRenderState(RS_ALPHABLENDENABLE, 1), "SetRenderState");
    Check(device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA), "SetRenderState");
    Check(device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA), "SetRenderState");
    // Texture alpha is multiplied by vertex alpha, so the checker squares with alpha 0x80 stay
    // half transparent under the quad's 0xFF vertices.
    Check(device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE), "SetTextureStageState");
    Check(device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE), "SetTextureStageState");
    Check(device->SetFVF(VertexFVF), "SetFVF");
    Check(device->BeginScene(), "BeginScene");

    // Render-target round trip: draw into a 64 x 64 texture, then use it.
    GraphicsTexture* target = nullptr;
    Check(device->CreateTexture(64, 64, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), "CreateTexture");
    GraphicsSurface* targetLevel = nullptr;
    Check(target->GetSurfaceLevel(0, &targetLevel), "GetSurfaceLevel");
    GraphicsSurface* backBuffer = nullptr;
    // The back buffer has to be fetched before the target is switched: it is needed to switch back
    // and again for the read-back at the end.
    Check(device->GetRenderTarget(0, &backBuffer), "GetRenderTarget");
    Check(device->SetRenderTarget(0, targetLevel), "SetRenderTarget");
    // The projection depends on the size of the target, so it is set anew after each switch.
    Matrix small = PixelProjection(64, 64);
    Check(device->SetTransform(TS_PROJECTION, &small), "SetTransform");
    Check(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0), "Clear");
    Quad(device, 0, 0, 64, 64, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu);
    Quad(device, 16, 16, 48, 48, 0xC0000000u, 0xC0000000u, 0xC0000000u, 0xC0000000u);
    // Drawing must leave the texture before it is sampled further down, as a texture cannot
    // reliably be read while it is the render target.
    Check(device->SetRenderTarget(0, backBuffer), "SetRenderTarget");

    Matrix full = PixelProjection(float(Width), float(Height));
    Check(device->SetTransform(TS_PROJECTION, &full), "SetTransform");
    DrawShapes(device);

    GraphicsTexture* checker = MakeChecker(device);
    Check(device->SetTexture(0, checker), "SetTexture");
    // The quad is 96 pixels wide, so each of the 8 texels covers 12. It is drawn before the
    // filters below are set to linear.
    Quad(device, 16, 144, 112, 240, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    Check(device->SetTexture(0, target), "SetTexture");
    // Sampler state belongs to the stage, not to the texture, so it affects what is drawn from
    // here on: the 64-texel target stretched to 104 pixels.
    Check(device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR), "SetSamplerState");
    Check(device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR), "SetSamplerState");
    Quad(device, 136, 144, 240, 240, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    Check(device->SetTexture(0, nullptr), "SetTexture");
    Check(device->EndScene(), "EndScene");

    // Read the back buffer through a lockable copy, as the engine's read-back does.
    GraphicsSurface* copy = nullptr;
    // The copy has the back buffer's size, so the stretch below does not scale and point filtering
    // keeps the pixel values.
    Check(device->CreateRenderTarget(Width, Height, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, &copy), "CreateRenderTarget");
    Check(device->StretchRect(backBuffer, nullptr, copy, nullptr, TEXF_POINT), "StretchRect");
    std::vector<uint32_t> pixels(size_t(Width) * Height);
    LockedRect locked;
    Check(copy->LockRect(&locked, nullptr, LOCK_READONLY), "LockRect");
    // Rows are copied one at a time because Pitch may exceed the 1024 bytes of a row. This must
    // happen before UnlockRect, after which pBits is no longer valid.
    for (uint32_t y = 0; y < Height; ++y)
        std::memcpy(&pixels[y * Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, Width * 4);
    Check(copy->UnlockRect(), "UnlockRect");
    // Present follows the read-back, since presenting may leave the contents of the back buffer
    // undefined.
    Check(device->Present(), "Present");

    // Everything made from the device is released before it, and the host layers then close in the
    // reverse order of their start. The pixels are in a vector of their own, so the PNG can be
    // written afterwards.
    copy->Release();
    checker->Release();
    targetLevel->Release();
    target->Release();
    backBuffer->Release();
    device->Release();
    HostGraphics_Shutdown();
    HostWindow_Destroy();
    HostWindow_Shutdown();
    if (!SavePng(output, pixels)) {
        std::fprintf(stderr, "gfxdemo: cannot write %s\n", output);
        return 1;
    }
    std::printf("gfxdemo: wrote %s\n", output);
    return 0;
}
