// gfxdemo [output.png]: draws a test picture with the OpenGL graphics device on
// a hidden window and saves it (default "gfxdemo.png").
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Window/HostWindow.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Host;
using namespace Host::Gfx;

namespace {

constexpr uint32_t Width = 256, Height = 256;

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
constexpr uint32_t VertexFVF = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

// Pixel coordinates with the half-pixel move of the engine's 2D set-up.
Matrix PixelProjection(float w, float h)
{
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
    Vertex v[4] = {{x0, y0, 0, c0, 0, 0}, {x1, y0, 0, c1, 1, 0}, {x0, y1, 0, c2, 0, 1}, {x1, y1, 0, c3, 1, 1}};
    device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
}

void DrawShapes(GraphicsDevice* device)
{
    Quad(device, 0, 0, Width, Height, 0xFF203050u, 0xFF203050u, 0xFF101820u, 0xFF101820u);
    // A fan of coloured triangles (a hexagon).
    Vertex fan[8];
    fan[0] = {64, 64, 0, 0xFFFFFFFFu, 0, 0};
    const uint32_t colours[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};
    for (int i = 0; i <= 6; ++i) {
        float a = float(i) * 3.14159265f / 3.0f;
        fan[i + 1] = {64 + 48 * std::cos(a), 64 + 48 * std::sin(a), 0, colours[i % 6], 0, 0};
    }
    device->DrawPrimitiveUP(PT_TRIANGLEFAN, 6, fan, sizeof(Vertex));
    // A line strip star and a row of points.
    Vertex star[6];
    for (int i = 0; i < 6; ++i) {
        float a = float(i * 2) * 3.14159265f * 2.0f / 5.0f - 1.5707963f;
        star[i] = {192 + 44 * std::cos(a), 64 + 44 * std::sin(a), 0, 0xFFFFE080u, 0, 0};
    }
    device->DrawPrimitiveUP(PT_LINESTRIP, 5, star, sizeof(Vertex));
    Vertex points[32];
    for (int i = 0; i < 32; ++i)
        points[i] = {float(129 + i * 4), 124, 0, 0xFFFFFFFFu, 0, 0};
    device->DrawPrimitiveUP(PT_POINTLIST, 32, points, sizeof(Vertex));
}

GraphicsTexture* MakeChecker(GraphicsDevice* device)
{
    GraphicsTexture* texture = nullptr;
    device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture);
    LockedRect locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 8; ++x)
            row[x] = ((x + y) & 1) ? 0xFFF0C040u : 0x80306090u;
    }
    texture->UnlockRect(0);
    return texture;
}

bool SavePng(const char* path, const std::vector<uint32_t>& pixels)
{
    png_image image;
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
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    device->SetFVF(VertexFVF);
    device->BeginScene();

    // Render-target round trip: draw into a 64 x 64 texture, then use it.
    GraphicsTexture* target = nullptr;
    device->CreateTexture(64, 64, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target);
    GraphicsSurface* targetLevel = nullptr;
    target->GetSurfaceLevel(0, &targetLevel);
    GraphicsSurface* backBuffer = nullptr;
    device->GetRenderTarget(0, &backBuffer);
    device->SetRenderTarget(0, targetLevel);
    Matrix small = PixelProjection(64, 64);
    device->SetTransform(TS_PROJECTION, &small);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    Quad(device, 0, 0, 64, 64, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu);
    Quad(device, 16, 16, 48, 48, 0xC0000000u, 0xC0000000u, 0xC0000000u, 0xC0000000u);
    device->SetRenderTarget(0, backBuffer);

    Matrix full = PixelProjection(float(Width), float(Height));
    device->SetTransform(TS_PROJECTION, &full);
    DrawShapes(device);

    GraphicsTexture* checker = MakeChecker(device);
    device->SetTexture(0, checker);
    Quad(device, 16, 144, 112, 240, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    device->SetTexture(0, target);
    device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    Quad(device, 136, 144, 240, 240, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    device->EndScene();

    // Read the back buffer through a lockable copy, as the engine's read-back does.
    GraphicsSurface* copy = nullptr;
    device->CreateRenderTarget(Width, Height, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, &copy);
    device->StretchRect(backBuffer, nullptr, copy, nullptr, TEXF_POINT);
    std::vector<uint32_t> pixels(size_t(Width) * Height);
    LockedRect locked;
    copy->LockRect(&locked, nullptr, LOCK_READONLY);
    for (uint32_t y = 0; y < Height; ++y)
        std::memcpy(&pixels[y * Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, Width * 4);
    copy->UnlockRect();
    device->Present();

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
