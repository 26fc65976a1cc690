/*
 * Creates a fresh OpenGL device for each test, draws coloured or textured triangles through it and
 * reads the result back for comparison. SetUp makes the shared hidden window on first use, then
 * creates the device, fixes the states the helpers rely on, clears to opaque black and opens a
 * scene that TearDown closes. The draw helpers end in DrawPrimitiveUP with the TestVertex layout;
 * the reading helpers go through ReadTarget, and Pixel leaves its copy in pixels_ for further
 * checks.
 */
#include "GraphicsDeviceFixture.h"

#include "Host/Window/HostWindow.h"

#include <cstdio>
#include <cstring>

using namespace Host;
using namespace Host::Gfx;

namespace {
// One hidden window with its context for the whole test program.
void EnsureContext()
{
    // Set only once the window exists: a failed assertion returns before that, so the next test's
    // SetUp tries again.
    static bool ready = false;
    if (ready)
        return;
    ASSERT_TRUE(HostWindow_Init(WindowBackend::SDL)) << "no display: run under xvfb-run";
    WindowDesc desc;
    desc.width = 64;
    desc.height = 64;
    desc.visible = false;
    ASSERT_TRUE(HostWindow_Create(desc));
    ready = true;
}
} // namespace

Matrix PixelProjection(float width, float height)
{
    Matrix m;
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = -2.0f / height;
    m.m[2][2] = 1.0f;
    // For width 64, x = 0 maps to -1.015625 and x = 64 to 0.984375; the extra 1/64 is half a
    // pixel, since 64 pixels span two units.
    m.m[3][0] = float(-1.0 - 1.0 / width);
    m.m[3][1] = float(1.0 + 1.0 / height);
    m.m[3][3] = 1.0f;
    return m;
}

void GraphicsDeviceTest::SetUp()
{
    EnsureContext();
    ASSERT_TRUE(HostGraphics_Init(GraphicsBackend::OpenGL));
    PresentParameters params;
    params.BackBufferWidth = Size;
    params.BackBufferHeight = Size;
    ASSERT_EQ(HostGraphics_CreateDevice(0, CREATE_HARDWARE_VERTEXPROCESSING, &params, &device), OK);
    Matrix projection = PixelProjection(float(Size), float(Size));
    device->SetTransform(TS_PROJECTION, &projection);
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_ZENABLE, 0);
    // Makes the alpha of a textured draw the product of texel and vertex alpha.
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    device->SetFVF(TestVertexFVF);
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), OK);
}

void GraphicsDeviceTest::TearDown()
{
    // TearDown also runs after a SetUp that failed, when there may be no device.
    if (!device)
        return;
    device->EndScene();
    device->Release();
    device = nullptr;
}

void GraphicsDeviceTest::DrawTriangles(const std::vector<TestVertex>& vertices)
{
    // One or two vertices left over after the last whole triangle are not drawn.
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, uint32_t(vertices.size() / 3), vertices.data(), sizeof(TestVertex)), OK);
}

void GraphicsDeviceTest::DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float z)
{
    DrawTriangles({{x0, y0, z, colour, 0, 0}, {x1, y0, z, colour, 1, 0}, {x0, y1, z, colour, 0, 1},
                   {x1, y0, z, colour, 1, 0}, {x1, y1, z, colour, 1, 1}, {x0, y1, z, colour, 0, 1}});
}

std::vector<uint32_t> GraphicsDeviceTest::ReadTarget()
{
    GraphicsSurface* target = nullptr;
    EXPECT_EQ(device->GetRenderTarget(0, &target), OK);
    SurfaceDesc desc;
    target->GetDesc(&desc);
    GraphicsSurface* copy = nullptr;
    // The copy has the target's own size, so point sampling moves the pixels unchanged; it is
    // created lockable so that the CPU can read it.
    EXPECT_EQ(device->CreateRenderTarget(desc.Width, desc.Height, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, &copy), OK);
    EXPECT_EQ(device->StretchRect(target, nullptr, copy, nullptr, TEXF_POINT), OK);
    LockedRect locked;
    std::vector<uint32_t> out(size_t(desc.Width) * desc.Height);
    EXPECT_EQ(copy->LockRect(&locked, nullptr, LOCK_READONLY), OK);
    for (uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(&out[y * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
    copy->UnlockRect();
    copy->Release();
    target->Release();
    return out;
}

uint32_t GraphicsDeviceTest::Pixel(int x, int y)
{
    pixels_ = ReadTarget();
    // Indexing by Size holds for a target 64 pixels wide.
    return pixels_[size_t(y) * Size + x];
}

std::string GraphicsDeviceTest::DifferenceFromRect(const Rect& area, uint32_t inside, uint32_t outside)
{
    std::vector<uint32_t> all = ReadTarget();
    for (int y = 0; y < int(Size); ++y)
        for (int x = 0; x < int(Size); ++x) {
            // Right and bottom are exclusive, so Rect{0, 0, 0, 0} has no inside pixel at all.
            const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            const uint32_t found = all[size_t(y) * Size + x];
            if (found != (in ? inside : outside)) {
                char text[32];
                std::snprintf(text, sizeof text, "%d,%d: 0x%08X", x, y, found);
                return text;
            }
        }
    return "";
}

// texels holds width * height values without padding; they are copied row by row because the
// locked pitch may be larger. The caller releases the texture.
GraphicsTexture* GraphicsDeviceTest::MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    GraphicsTexture* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), OK);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), OK);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
    texture->UnlockRect(0);
    return texture;
}
