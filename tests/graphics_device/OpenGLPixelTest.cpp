// Pixel tests of the OpenGL device: what is drawn must match Direct3D 9's rules.
#include "DeviceArgumentChecks.h"
#include "GraphicsDeviceFixture.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Host;
using namespace Host::Gfx;

namespace {

// With 0xAARRGGBB pixels, shift 24 gives alpha, 16 red, 8 green and 0 blue.
uint8_t Channel(uint32_t argb, int shift)
{
    return uint8_t((argb >> shift) & 0xFF);
}

// The 8-bit result of src * sf + dst * df with factors given as 8-bit values.
uint8_t Blend8(uint8_t src, uint8_t srcFactor, uint8_t dst, uint8_t dstFactor)
{
    // Worked in floating point and rounded once at the end: source 0xFF with factor 0x80 over
    // destination 0 gives 128.
    double v = src / 255.0 * (srcFactor / 255.0) + dst / 255.0 * (dstFactor / 255.0);
    // A sum above one saturates, as it does in an 8-bit target.
    return uint8_t(std::lround(std::min(1.0, v) * 255.0));
}

// A lockable size x size A8R8G8B8 target whose texels are texel(x, y); null on failure.
template <class Texel>
GraphicsSurface* FilledTarget(GraphicsDevice* device, int size, Texel texel)
{
    GraphicsSurface* target = nullptr;
    LockedRect locked;
    if (device->CreateRenderTarget(uint32_t(size), uint32_t(size), FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, &target) != OK)
        return nullptr;
    // The target already exists here, so a failed lock must give it back before null is returned.
    if (target->LockRect(&locked, nullptr, 0) != OK) {
        target->Release();
        return nullptr;
    }
    // Rows are found through Pitch in bytes and texels within a row by index, so padding at a
    // row's end does no harm. On success the caller owns the one reference.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = texel(x, y);
    target->UnlockRect();
    return target;
}

} // namespace

TEST_F(GraphicsDeviceTest, ClearToRedReadsBackOpaqueRed)
{
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), OK);
    std::vector<uint32_t> all = ReadTarget();
    for (uint32_t p : all)
        ASSERT_EQ(p, 0xFFFF0000u);
}

// The viewport covers columns 10 to 19 and rows 20 to 29. With the write mask at 0 a draw would
// change nothing, yet the clear must still fill exactly that square and leave the rest at SetUp's
// black.
TEST_F(GraphicsDeviceTest, ClearIsLimitedToTheViewportAndIgnoresWriteMasks)
{
    Viewport vp{10, 20, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), OK);
    device->SetRenderState(RS_COLORWRITEENABLE, 0);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), OK);
    EXPECT_EQ(DifferenceFromRect(Rect{10, 20, 20, 30}, 0xFF00FF00u, 0xFF000000u), "");
}

// The first rectangle reaches from 8 to 40 but the viewport ends at 16, so (15, 15) is the last
// white pixel on the diagonal and (16, 16) stays black. The second covers only pixels 0 and 1 in
// each direction, which (1, 1) and (2, 1) check.
TEST_F(GraphicsDeviceTest, ClearRectanglesAreCutToTheViewport)
{
    Viewport vp{0, 0, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), OK);
    Rect rects[2] = {{8, 8, 40, 40}, {0, 0, 2, 2}};
    ASSERT_EQ(device->Clear(2, rects, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), OK);
    EXPECT_EQ(Pixel(8, 8), 0xFFFFFFFFu);
    // Pixel has just refreshed pixels_, so these lines look at the same readback, indexed as row *
    // Size + column.
    EXPECT_EQ(pixels_[15 * Size + 15], 0xFFFFFFFFu);
    EXPECT_EQ(pixels_[16 * Size + 16], 0xFF000000u);
    EXPECT_EQ(pixels_[1 * Size + 1], 0xFFFFFFFFu);
    EXPECT_EQ(pixels_[1 * Size + 2], 0xFF000000u);
}

// The half-pixel move puts the quad's edges midway between pixel centres, so columns 4 to 11 and
// rows 4 to 9 are covered with no edge case. An exact match also shows that red and blue are not
// swapped, as the three colour bytes differ.
TEST_F(GraphicsDeviceTest, UntexturedQuadShowsItsD3DColourExactly)
{
    DrawQuad(4, 4, 12, 10, 0xFF102030u);
    EXPECT_EQ(DifferenceFromRect(Rect{4, 4, 12, 10}, 0xFF102030u, 0xFF000000u), "");
}

// A 4 x 4 texture on 4 x 4 pixels puts each pixel centre on a texel centre: the first pixel
// samples u = 0.125, the middle of texel 0. Linear filtering therefore has nothing to mix and must
// return the same colours as point sampling; a half-pixel error would show up as blended
// neighbours.
TEST_F(GraphicsDeviceTest, PointSampledTexturedQuadReproducesItsTexels)
{
    std::vector<uint32_t> texels(16);
    // Each texel gets its own colour, so a shifted, flipped or transposed image is noticed: texel
    // 5 is red 80, green 175, blue 35.
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 7);
    GraphicsTexture* texture = MakeTexture(4, 4, texels);
    for (uint32_t filter : {TEXF_POINT, TEXF_LINEAR}) {
        device->SetSamplerState(0, SAMP_MAGFILTER, filter);
        device->SetSamplerState(0, SAMP_MINFILTER, filter);
        device->SetTexture(0, texture);
        DrawQuad(8, 8, 12, 12, 0xFFFFFFFFu);
        std::vector<uint32_t> all = ReadTarget();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(all[(8 + y) * Size + 8 + x], texels[y * 4 + x]) << "filter " << filter << " texel " << x << "," << y;
        // One pixel above the quad's first column and one diagonally past its last corner: the
        // quad must not spill over.
        EXPECT_EQ(all[7 * Size + 8], 0xFF000000u);
        EXPECT_EQ(all[12 * Size + 12], 0xFF000000u);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Red with alpha 0x80 over opaque blue. Red becomes 128 and blue 127. The same factors apply to
// the alpha channel, so it does not stay opaque: 128 * 128 / 255 + 127 is about 191.
TEST_F(GraphicsDeviceTest, HalfAlphaBlendGivesTheExpectedMix)
{
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    DrawQuad(0, 0, 8, 8, 0x80FF0000u);
    uint32_t p = Pixel(3, 3);
    const uint8_t a = 0x80, inv = 0xFF - a;
    EXPECT_EQ(Channel(p, 16), Blend8(0xFF, a, 0x00, inv));
    EXPECT_EQ(Channel(p, 8), 0);
    EXPECT_EQ(Channel(p, 0), Blend8(0x00, a, 0xFF, inv));
    EXPECT_EQ(Channel(p, 24), Blend8(a, a, 0xFF, inv));
}

// Draws into a 16 x 16 texture, then shows that texture pixel for pixel at (32, 32). The red patch
// is placed in the top left corner and is wider than it is high, so an image that comes back
// upside down or turned fails the checks.
TEST_F(GraphicsDeviceTest, RenderToTextureThenSampleIt)
{
    GraphicsTexture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), OK);
    GraphicsSurface* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), OK);
    GraphicsSurface* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), OK);

    ASSERT_EQ(device->SetRenderTarget(0, level), OK);
    Viewport vp;
    device->GetViewport(&vp);
    // Setting a render target has to reset the viewport to the size of that target; the clear and
    // the quad below depend on it.
    EXPECT_EQ(vp.Width, 16u);
    EXPECT_EQ(vp.Height, 16u);
    // The projection is not tied to the target, so it has to be changed by hand for 16 pixels and
    // set back for the back buffer afterwards.
    Matrix small = PixelProjection(16, 16);
    device->SetTransform(TS_PROJECTION, &small);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    DrawQuad(0, 0, 4, 2, 0xFFFF0000u);

    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), OK);
    Matrix full = PixelProjection(float(Size), float(Size));
    device->SetTransform(TS_PROJECTION, &full);
    device->SetTexture(0, target);
    DrawQuad(32, 32, 48, 48, 0xFFFFFFFFu);
    // Unbound before the checks and before the texture's last reference in this test is released.
    device->SetTexture(0, nullptr);
    // The patch of 4 x 2 texels lands on columns 32 to 35 and rows 32 to 33. Its first and last
    // pixels are red, the pixels just below and just right of it show the texture's green, and
    // (48, 48) lies past the quad.
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);
    EXPECT_EQ(pixels_[33 * Size + 35], 0xFFFF0000u);
    EXPECT_EQ(pixels_[34 * Size + 32], 0xFF00FF00u);
    EXPECT_EQ(pixels_[32 * Size + 36], 0xFF00FF00u);
    EXPECT_EQ(pixels_[47 * Size + 47], 0xFF00FF00u);
    EXPECT_EQ(pixels_[48 * Size + 48], 0xFF000000u);
    // GetSurfaceLevel and GetRenderTarget each handed out a reference of their own, so three
    // objects are released, not one.
    level->Release();
    backBuffer->Release();
    target->Release();
}

TEST_F(GraphicsDeviceTest, CullModesRemoveTheWindingTheyName)
{
    // On the screen (y down) the first triangle turns clockwise, the second counter-clockwise.
    const std::vector<TestVertex> clockwise = {{10, 10, 0, 0xFFFFFFFFu, 0, 0}, {30, 10, 0, 0xFFFFFFFFu, 0, 0}, {10, 30, 0, 0xFFFFFFFFu, 0, 0}};
    // The same shape as the first triangle, 30 pixels to the right and with its last two corners
    // exchanged, which turns the winding round.
    const std::vector<TestVertex> counter = {{40, 10, 0, 0xFFFFFFFFu, 0, 0}, {40, 30, 0, 0xFFFFFFFFu, 0, 0}, {60, 10, 0, 0xFFFFFFFFu, 0, 0}};
    struct Case {
        uint32_t cull;
        bool clockwiseDrawn, counterDrawn;
    };
    // The mode names the winding that is removed: CULL_CW drops the first triangle and keeps the
    // second, CULL_CCW does the opposite. CULL_NONE shows that both triangles are visible when
    // nothing is culled.
    for (Case c : {Case{CULL_NONE, true, true}, Case{CULL_CW, false, true}, Case{CULL_CCW, true, false}}) {
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->SetRenderState(RS_CULLMODE, c.cull);
        DrawTriangles(clockwise);
        DrawTriangles(counter);
        // (12, 12) and (42, 12) lie well inside the two triangles, so no edge rule affects the
        // answer.
        EXPECT_EQ(Pixel(12, 12) == 0xFFFFFFFFu, c.clockwiseDrawn) << "cull " << c.cull;
        EXPECT_EQ(pixels_[12 * Size + 42] == 0xFFFFFFFFu, c.counterDrawn) << "cull " << c.cull;
    }
}

// Works in two passes: the first writes 1 into the stencil under a 16 x 16 square without touching
// colour, the second fills the screen but passes only where the stencil equals 1. It relies on
// SetUp having cleared the stencil to 0.
TEST_F(GraphicsDeviceTest, StencilClipsToWhatWasMarked)
{
    device->SetRenderState(RS_STENCILENABLE, 1);
    device->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
    device->SetRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
    device->SetRenderState(RS_STENCILREF, 1);
    device->SetRenderState(RS_COLORWRITEENABLE, 0);
    DrawQuad(16, 16, 32, 32, 0xFFFFFFFFu);
    device->SetRenderState(RS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
    // KEEP leaves the marks alone while they are being tested; the reference is still 1 from the
    // marking pass.
    device->SetRenderState(RS_STENCILPASS, STENCILOP_KEEP);
    DrawQuad(0, 0, 64, 64, 0xFF00FFFFu);
    EXPECT_EQ(Pixel(16, 16), 0xFF00FFFFu);
    EXPECT_EQ(pixels_[31 * Size + 31], 0xFF00FFFFu);
    // The neighbours one row above and one row below the marked square have to stay black.
    EXPECT_EQ(pixels_[15 * Size + 16], 0xFF000000u);
    EXPECT_EQ(pixels_[32 * Size + 31], 0xFF000000u);
}

// Over 0xFF336699 a draw of 0x00FFFFFF may change red and blue only, which gives 0xFFFF66FF. The
// source alpha of 0 makes a leak into the alpha channel visible; blending is off, so it has no
// other effect.
TEST_F(GraphicsDeviceTest, ColourWriteMaskKeepsMaskedChannels)
{
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    device->SetRenderState(RS_COLORWRITEENABLE, 1 | 4);  // red and blue
    DrawQuad(0, 0, 8, 8, 0x00FFFFFFu);
    EXPECT_EQ(Pixel(1, 1), 0xFFFF66FFu);
}

// Direct3D takes the flat colour from a triangle's first vertex, while OpenGL's default is the
// last one. The two further pixels lie close to the green and the blue corner (36 + 1 is still
// inside the 40-pixel legs), where a wrong choice of vertex or any interpolation would show.
TEST_F(GraphicsDeviceTest, FlatShadingTakesTheFirstVertexColour)
{
    device->SetRenderState(RS_SHADEMODE, SHADE_FLAT);
    DrawTriangles({{0, 0, 0, 0xFFFF0000u, 0, 0}, {40, 0, 0, 0xFF00FF00u, 0, 0}, {0, 40, 0, 0xFF0000FFu, 0, 0}});
    EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(pixels_[1 * Size + 36], 0xFFFF0000u);
    EXPECT_EQ(pixels_[36 * Size + 1], 0xFFFF0000u);
    // The same triangle with smooth shading must differ at the green corner; this shows that the
    // state is switched back and that the test pixel can tell the modes apart.
    device->SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
    DrawTriangles({{0, 0, 0, 0xFFFF0000u, 0, 0}, {40, 0, 0, 0xFF00FF00u, 0, 0}, {0, 40, 0, 0xFF0000FFu, 0, 0}});
    EXPECT_NE(Pixel(36, 1), 0xFFFF0000u);
}

// The two quads sit on either side of the limit: alpha 0x7F is discarded, while 0x80 equals the
// reference and passes. With blending off the surviving pixels keep their alpha of 0x80 in the
// target.
TEST_F(GraphicsDeviceTest, AlphaTestDiscardsByTheReference)
{
    device->SetRenderState(RS_ALPHATESTENABLE, 1);
    device->SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    device->SetRenderState(RS_ALPHAREF, 0x80);
    DrawQuad(0, 0, 8, 8, 0x7FFFFFFFu);
    DrawQuad(8, 0, 16, 8, 0x80FFFFFFu);
    EXPECT_EQ(Pixel(2, 2), 0xFF000000u);
    EXPECT_EQ(pixels_[2 * Size + 10], 0x80FFFFFFu);
}

// The quads overlap in pixels 8 to 15. The later one is farther away (0.5 against 0.25), so red
// stays in the overlap, and blue shows only where the depth is still the cleared 1.0.
TEST_F(GraphicsDeviceTest, DepthTestKeepsTheNearerQuad)
{
    device->SetRenderState(RS_ZENABLE, 1);
    device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    DrawQuad(0, 0, 16, 16, 0xFFFF0000u, 0.25f);
    DrawQuad(8, 8, 24, 24, 0xFF0000FFu, 0.5f);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(pixels_[20 * Size + 20], 0xFF0000FFu);
    // With depth writes off the green quad at 0.1 is drawn but the stored depth stays 0.25, so
    // white at 0.2 passes as well. Had green stored its 0.1, white would be rejected.
    device->SetRenderState(RS_ZWRITEENABLE, 0);
    DrawQuad(0, 0, 4, 4, 0xFF00FF00u, 0.1f);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu, 0.2f);
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);
}

// Depth and stencil cleared while no draw tests them: the clears hold, in
// their order, once testing starts, and for a copy of the depth surface.
TEST_F(GraphicsDeviceTest, DepthAndStencilClearedWhileUntestedHoldWhenTestingStarts)
{
    // Sets 0.5 over the whole surface, then 0.1 with stencil 1 in the top left 8 x 8 corner. The
    // later, smaller clear has to win there, whatever point the device carries them out at.
    device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 0.5f, 0);
    const Rect corner{0, 0, 8, 8};
    device->Clear(1, &corner, CLEAR_ZBUFFER | CLEAR_STENCIL, 0, 0.1f, 1);
    // More single-pixel clears along row 40 than the device keeps waiting:
    // alternately near and far, then the first eight again the other way.
    for (int32_t x = 0; x < int32_t(Size) + 8; ++x) {
        const Rect pixel{x % int32_t(Size), 40, x % int32_t(Size) + 1, 41};
        // Columns 0 to 63 get 0.9 when odd and 0.0 when even; steps 64 to 71 come back to columns
        // 0 to 7 with the choice reversed. Column 1, for example, is set to 0.9 at step 1 and to
        // 0.0 at step 65, so the second value must hold.
        device->Clear(1, &pixel, CLEAR_ZBUFFER, 0, (x % 2 != 0) != (x >= int32_t(Size)) ? 0.9f : 0.0f, 0);
    }
    DrawQuad(0, 0, 64, 64, 0xFF404040u, 0.0f); // untested: covers everything
    device->SetRenderState(RS_ZENABLE, 1);
    device->SetRenderState(RS_ZFUNC, CMP_LESS);
    // Keeps the draw at 0.3 from replacing the cleared depths that it is testing.
    device->SetRenderState(RS_ZWRITEENABLE, 0);
    // At 0.3 with CMP_LESS, red passes over the cleared 0.5 and 0.9 and fails over 0.1 and 0.0.
    // The corner and the near pixels of row 40 therefore keep the grey of the untested draw.
    DrawQuad(0, 0, 64, 64, 0xFFFF0000u, 0.3f);
    std::vector<uint32_t> all = ReadTarget();
    EXPECT_EQ(all[4 * Size + 4], 0xFF404040u);
    EXPECT_EQ(all[20 * Size + 20], 0xFFFF0000u);
    for (uint32_t x = 0; x < Size; ++x)
        ASSERT_EQ(all[40 * Size + x], (x % 2 != 0) != (x < 8) ? 0xFFFF0000u : 0xFF404040u)
            << "x " << x;

    // Depth testing is switched off so that the stencil alone decides: blue may appear only in the
    // corner cleared to 1. (7, 7) is its last pixel and (8, 8) keeps the red from before.
    device->SetRenderState(RS_ZENABLE, 0);
    device->SetRenderState(RS_STENCILENABLE, 1);
    device->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
    device->SetRenderState(RS_STENCILREF, 1);
    DrawQuad(0, 0, 64, 64, 0xFF0000FFu);
    EXPECT_EQ(Pixel(7, 7), 0xFF0000FFu);
    EXPECT_EQ(pixels_[8 * Size + 8], 0xFFFF0000u);
    device->SetRenderState(RS_STENCILENABLE, 0);

    // A depth surface cleared while untested, copied into the one in use.
    GraphicsSurface* depth = nullptr;
    GraphicsSurface* other = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(Size, Size, FMT_D24S8, MULTISAMPLE_NONE, 0, false, &other), OK);
    // The clear goes to whichever depth surface is bound, so the other one is bound for it and the
    // first put back before the copy.
    device->SetDepthStencilSurface(other);
    device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetDepthStencilSurface(depth);
    ASSERT_EQ(device->StretchRect(other, nullptr, depth, nullptr, TEXF_NONE), OK);
    device->SetRenderState(RS_ZENABLE, 1);
    // Pixel (4, 4) held depth 0.1, which would refuse a draw at 0.3. It passes only if the copy
    // brought over the 1.0, and that needs the clear of the source to be carried out before the
    // copy.
    DrawQuad(0, 0, 64, 64, 0xFF00FF00u, 0.3f);
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    other->Release();
    depth->Release();
}

// (20, 15) is away from the outline and from the diagonal the quad's two triangles share, which
// runs where x + y is about 40. It must stay black as lines and turn white when the same quad is
// filled.
TEST_F(GraphicsDeviceTest, WireframeFillLeavesTheInsideEmpty)
{
    device->SetRenderState(RS_FILLMODE, FILL_WIREFRAME);
    DrawQuad(10, 10, 30, 30, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(20, 15), 0xFF000000u);
    device->SetRenderState(RS_FILLMODE, FILL_SOLID);
    DrawQuad(10, 10, 30, 30, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(20, 15), 0xFFFFFFFFu);
}

// With this projection w is constant, so table fog has to work from the depth value itself. At
// depth 0.5 between 0.25 and 0.75 the factor is 0.5: red and blue both come out near 127.5, hence
// the tolerance of one step.
TEST_F(GraphicsDeviceTest, LinearTableFogWithOrthographicProjectionUsesDepth)
{
    const float start = 0.25f, end = 0.75f, z = 0.5f;
    device->SetRenderState(RS_FOGENABLE, 1);
    device->SetRenderState(RS_FOGCOLOR, 0xFF0000FFu);
    device->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    uint32_t bits;
    // Render states carry 32-bit integers, so the float's bits are copied and not its value
    // converted; SetRenderState(RS_FOGSTART, 0.25f) would pass 0.
    std::memcpy(&bits, &start, 4);
    device->SetRenderState(RS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    device->SetRenderState(RS_FOGEND, bits);
    DrawQuad(0, 0, 8, 8, 0xFFFF0000u, z);
    const double f = (end - z) / (end - start);
    uint32_t p = Pixel(4, 4);
    EXPECT_NEAR(Channel(p, 16), 255.0 * f, 1.0);
    EXPECT_NEAR(Channel(p, 0), 255.0 * (1.0 - f), 1.0);
}

// No density is set, so the device has to use its default of 1. The factor is then exp(-0.5),
// about 0.607, and a black quad under white fog reaches about 100.
TEST_F(GraphicsDeviceTest, ExpTableFogUsesDensityOne)
{
    device->SetRenderState(RS_FOGENABLE, 1);
    device->SetRenderState(RS_FOGCOLOR, 0xFFFFFFFFu);
    device->SetRenderState(RS_FOGTABLEMODE, FOG_EXP);
    DrawQuad(0, 0, 8, 8, 0xFF000000u, 0.5f);
    EXPECT_NEAR(Channel(Pixel(4, 4), 16), 255.0 * (1.0 - std::exp(-0.5)), 1.0);
}

// The quad's four corners lie at the same distance and angle from the light, so vertex lighting
// gives them one value and the centre gets it too: 255 * 10 / 17.32, about 147. Lighting worked
// out per pixel would make the centre, straight under the light, fully bright.
TEST_F(GraphicsDeviceTest, PointLightLightsWithinItsRangeOnly)
{
    device->SetRenderState(RS_LIGHTING, 1);
    device->SetRenderState(RS_AMBIENT, 0);
    Material material;
    // Material and vertex colours are both white, so the results come from the light and not from
    // which of the two the device takes as the diffuse colour.
    material.Diffuse = material.Ambient = ColorValue{1, 1, 1, 1};
    device->SetMaterial(&material);
    // A quad facing the viewer (normal -z) and a light 10 units in front of its centre.
    Light light;
    light.Type = LIGHT_POINT;
    light.Diffuse = ColorValue{1, 1, 1, 0};
    light.Position = Vector3{16, 16, -10};
    light.Range = 100;
    light.Attenuation0 = 1;
    // Uses light 3 while 0 to 2 were never set, so the device may not assume that enabled lights
    // start at index 0 or follow each other without gaps.
    device->SetLight(3, &light);
    device->LightEnable(3, true);
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    // The vertex format changes to one with a normal; LitVertex must keep the order position,
    // normal, colour, since the layout is derived from these flags.
    device->SetFVF(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE);
    auto quad = [&](float x0, float y0, float x1, float y1) {
        LitVertex v[4] = {{x0, y0, 0, 0, 0, -1, 0xFFFFFFFFu}, {x1, y0, 0, 0, 0, -1, 0xFFFFFFFFu},
                          {x0, y1, 0, 0, 0, -1, 0xFFFFFFFFu}, {x1, y1, 0, 0, 0, -1, 0xFFFFFFFFu}};
        ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), OK);
    };
    quad(6, 6, 26, 26);  // corners at distance sqrt(10^2 + 10^2 + 10^2) from the light
    // 10 / d is the cosine between the normal and the direction to the light: its part along z is
    // 10, its whole length the square root of 300.
    const double d = std::sqrt(300.0), expected = 255.0 * (10.0 / d);
    uint32_t p = Pixel(16, 16);
    EXPECT_NEAR(Channel(p, 16), expected, 1.0);
    EXPECT_NEAR(Channel(p, 8), expected, 1.0);
    // Out of range the light adds nothing.
    light.Range = 10;
    device->SetLight(3, &light);
    // The nearest corner, (40, 40), is about 35 units from the light at (16, 16, -10), far beyond
    // the new range of 10.
    quad(40, 40, 60, 60);
    EXPECT_EQ(Pixel(50, 50), 0xFF000000u);
    // The ambient light still reaches it.
    device->SetRenderState(RS_AMBIENT, 0xFF404040u);
    quad(40, 40, 60, 60);
    // Ambient 0x40 times the white material gives 0x40 in each colour, and alpha stays opaque
    // although the light's own alpha is 0.
    EXPECT_EQ(Pixel(50, 50), 0xFF404040u);
}

// The normal leans 45 degrees away from the light, so red should be 255 * 0.7071, about 180. The
// direction is given with length 2 on purpose: a device that does not normalise it would reach
// twice that and saturate at 255.
TEST_F(GraphicsDeviceTest, DirectionalLightFollowsTheNormal)
{
    device->SetRenderState(RS_LIGHTING, 1);
    Light light;
    light.Type = LIGHT_DIRECTIONAL;
    light.Diffuse = ColorValue{1, 0, 0, 0};
    light.Direction = Vector3{0, 0, 2};  // towards +z: lights faces whose normal is -z
    device->SetLight(0, &light);
    device->LightEnable(0, true);
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    const float n = float(std::sqrt(0.5));
    LitVertex v[4] = {{0, 0, 0, 0, n, -n, 0xFFFFFFFFu}, {8, 0, 0, 0, n, -n, 0xFFFFFFFFu},
                      {0, 8, 0, 0, n, -n, 0xFFFFFFFFu}, {8, 8, 0, 0, n, -n, 0xFFFFFFFFu}};
    device->SetFVF(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), OK);
    uint32_t p = Pixel(4, 4);
    EXPECT_NEAR(Channel(p, 16), 255.0 * n, 1.0);
    // The light is pure red, so white vertices must show no green.
    EXPECT_EQ(Channel(p, 8), 0);
}

// Two offsets add up here: the stream starts 3 vertices (72 bytes) into the buffer and the draw
// starts at vertex 4 of the stream, which is vertex 7 of the buffer, the first of the green quad.
// If either were ignored, the wrong vertices would be drawn.
TEST_F(GraphicsDeviceTest, VertexBufferDrawUsesStreamOffsetAndStartVertex)
{
    GraphicsVertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(1024, USAGE_DYNAMIC | USAGE_WRITEONLY, 0, POOL_SYSTEMMEM, &buffer), OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, LOCK_DISCARD), OK);
    auto* v = static_cast<TestVertex*>(data);
    // Three vertices of padding, then a red and a green strip quad.
    for (int q = 0; q < 2; ++q) {
        float x0 = q * 20.0f, x1 = x0 + 10.0f;
        uint32_t c = q ? 0xFF00FF00u : 0xFFFF0000u;
        TestVertex* s = v + 3 + q * 4;
        s[0] = {x0, 0, 0, c, 0, 0};
        s[1] = {x1, 0, 0, c, 0, 0};
        s[2] = {x0, 10, 0, c, 0, 0};
        s[3] = {x1, 10, 0, c, 0, 0};
    }
    ASSERT_EQ(buffer->Unlock(), OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 3 * sizeof(TestVertex), sizeof(TestVertex)), OK);
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 4, 2), OK);
    // The red quad is in the buffer but was not asked for, so its place stays black.
    EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(pixels_[5 * Size + 25], 0xFF00FF00u);
    // Vertices past the end are refused, also where the start plus the count wraps 32 bits.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 1024 / sizeof(TestVertex) - 3, 2), ERR_INVALIDCALL);
    // A strip of two triangles needs 4 vertices; 0xFFFFFFFF + 4 wraps to 3, which would look like
    // a valid end. The line before starts at vertex 39 of a stream that has 39 left, numbered 0 to
    // 38.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0xFFFFFFFFu, 2), ERR_INVALIDCALL);
    buffer->Release();
}

// Sprites and tiles arrive as lists of quads whose triangles are (0 1 2) and
// (2 4 0) with the shared corners written twice; the device may hand such
// lists to the driver as indexed quads. Whatever it does, every list must draw
// exactly its triangles: all quads in that form, a list where one pair of
// triangles is not such a quad, and a list longer than one indexed draw, from
// user memory and from a vertex buffer.
TEST_F(GraphicsDeviceTest, TriangleListsOfQuadsDrawExactlyTheirTriangles)
{
    auto quad = [](std::vector<TestVertex>& out, float x0, float y0, float x1, float y1, uint32_t c) {
        const TestVertex tl{x0, y0, 0, c, 0, 0}, tr{x1, y0, 0, c, 1, 0}, br{x1, y1, 0, c, 1, 1}, bl{x0, y1, 0, c, 0, 1};
        // The order gives triangles (tl, tr, br) and (br, bl, tl): entries 2 and 3 are the same
        // corner, and so are 0 and 5.
        out.insert(out.end(), {tl, tr, br, br, bl, tl});
    };
    struct Expect {
        int x, y;
        uint32_t colour;
    };
    // The name goes into the failure trace, since the same checks run for three lists from two
    // sources.
    struct Case {
        const char* name;
        std::vector<TestVertex> vertices;
        std::vector<Expect> pixels;
    };
    std::vector<Case> cases(3);
    cases[0].name = "every quad repeats its corners";
    quad(cases[0].vertices, 2, 2, 12, 12, 0xFFFF0000u);
    quad(cases[0].vertices, 20, 2, 30, 12, 0xFF00FF00u);
    // Checks both halves of the quads, near opposite corners, as well as the gap between them and
    // the pixel past the second one. A quad that lost one of its triangles, or was joined to its
    // neighbour, would fail.
    cases[0].pixels = {{3, 3, 0xFFFF0000u},  {11, 11, 0xFFFF0000u}, {21, 11, 0xFF00FF00u},
                       {29, 3, 0xFF00FF00u}, {15, 5, 0xFF000000u},  {31, 5, 0xFF000000u}};

    cases[1].name = "one pair of triangles is not a quad";
    quad(cases[1].vertices, 2, 2, 12, 12, 0xFFFF0000u);
    // The upper right half of a blue square, then the upper left half of a white one.
    const uint32_t blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    cases[1].vertices.insert(cases[1].vertices.end(), {{20, 2, 0, blue, 0, 0}, {30, 2, 0, blue, 0, 0}, {30, 12, 0, blue, 0, 0},
                                                       {40, 2, 0, white, 0, 0}, {50, 2, 0, white, 0, 0}, {40, 12, 0, white, 0, 0}});
    // (22, 10) is in the missing lower left half of the blue square and (48, 10) in the missing
    // lower right half of the white one. Both stay black unless a lone triangle is completed into
    // a quad. The real quad in front makes sure that a list which begins in the right form is
    // still examined further.
    cases[1].pixels = {{3, 11, 0xFFFF0000u}, {28, 4, blue}, {22, 10, 0xFF000000u}, {42, 4, white}, {48, 10, 0xFF000000u}};

    cases[2].name = "more quads than one indexed draw takes";
    // 16384 quads have 65536 corners, as many as 16-bit indices can tell apart. The blue quad
    // added after them is number 16385, so it appears only if the list is continued in a further
    // draw with the right first vertex.
    for (int q = 0; q < 16384; ++q)
        quad(cases[2].vertices, 0, 0, 4, 4, 0xFFFF0000u);
    quad(cases[2].vertices, 40, 40, 50, 50, blue);
    cases[2].pixels = {{1, 1, 0xFFFF0000u}, {41, 41, blue}, {49, 49, blue}, {20, 20, 0xFF000000u}};

    for (const Case& c : cases) {
        const uint32_t bytes = uint32_t(c.vertices.size() * sizeof(TestVertex));
        GraphicsVertexBuffer* buffer = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(bytes, USAGE_DYNAMIC | USAGE_WRITEONLY, 0, POOL_DEFAULT, &buffer), OK);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, LOCK_DISCARD), OK);
        std::memcpy(data, c.vertices.data(), bytes);
        ASSERT_EQ(buffer->Unlock(), OK);
        for (bool fromBuffer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromBuffer ? ", vertex buffer" : ", user memory"));
            // Cleared between the two sources, so that the picture from user memory cannot stand
            // in for a failed draw from the buffer.
            ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0), OK);
            const uint32_t triangles = uint32_t(c.vertices.size() / 3);
            if (fromBuffer) {
                ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(TestVertex)), OK);
                ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, triangles), OK);
            } else {
                ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, triangles, c.vertices.data(), sizeof(TestVertex)), OK);
            }
            // One readback serves the whole list of expected pixels.
            pixels_ = ReadTarget();
            for (const Expect& e : c.pixels)
                EXPECT_EQ(pixels_[size_t(e.y) * Size + size_t(e.x)], e.colour) << "at " << e.x << "," << e.y;
        }
        buffer->Release();
    }
}

// Quad lists pass through the device's vertex ring, which starts over when
// full: lists drawn before and after it does must all show, the last list
// even when its quads alone outgrow the ring.
TEST_F(GraphicsDeviceTest, QuadListsKeepDrawingWhenTheVertexRingStartsOver)
{
    // Four lists of 16,000 quads (1.5 MiB each once compacted), then one of
    // 50,000, too long to compact, whose 6.9 MiB of triangles make the ring
    // grow; each list ends with a quad of its own colour.
    const uint32_t colours[5] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0), OK);
    for (int list = 0; list < 5; ++list) {
        std::vector<TestVertex> v;
        const int quads = list < 4 ? 16000 : 50000;
        // All quads but the last lie on top of each other at (60, 60) and serve as bulk. The last
        // goes to (list * 10, 2), so the five results stand side by side, and each shows only if
        // the end of its list was drawn.
        for (int q = 0; q < quads; ++q) {
            const float x = q + 1 == quads ? float(list * 10) : 60.0f, y = q + 1 == quads ? 2.0f : 60.0f;
            const uint32_t c = colours[list];
            const TestVertex tl{x, y, 0, c, 0, 0}, tr{x + 8, y, 0, c, 1, 0}, br{x + 8, y + 8, 0, c, 1, 1},
                bl{x, y + 8, 0, c, 0, 1};
            v.insert(v.end(), {tl, tr, br, br, bl, tl});
        }
        ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, uint32_t(v.size() / 3), v.data(), sizeof(TestVertex)), OK);
    }
    pixels_ = ReadTarget();
    // The marker of list n covers columns 10n to 10n + 7, so column 10n + 4 is inside it. The
    // lists are read only after the last draw: data of an earlier list overwritten too soon would
    // be noticed here.
    for (int list = 0; list < 5; ++list)
        EXPECT_EQ(pixels_[4 * Size + size_t(list * 10 + 4)], colours[list]) << "list " << list;
    // The bulk quads share one place and the last list was drawn last, so its colour must be on
    // top.
    EXPECT_EQ(pixels_[62 * Size + 62], colours[4]);
}

// The position has two floats, so the device has to supply z = 0 and w = 1 itself. Colour follows
// at byte 8 and the stride is 12; the declaration takes the place of the FVF that SetUp chose.
TEST_F(GraphicsDeviceTest, VertexDeclarationWithFloat2PositionDraws)
{
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT2, 0, DECLUSAGE_POSITION, 0},
                                      {0, 8, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                      DeclEnd};
    GraphicsVertexDeclaration* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), OK);
    device->SetVertexDeclaration(declaration);
    struct V {
        float x, y;
        uint32_t colour;
    } v[3] = {{0, 0, 0xFF123456u}, {20, 0, 0xFF123456u}, {0, 20, 0xFF123456u}};
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(V)), OK);
    EXPECT_EQ(Pixel(2, 2), 0xFF123456u);
    declaration->Release();
}

// SetUp leaves a scene open, so it is closed for the refused draw and opened again for the
// EndScene in TearDown.
TEST_F(GraphicsDeviceTest, DrawingOutsideTheSceneIsRefused)
{
    device->EndScene();
    TestVertex v[3] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(TestVertex)), ERR_INVALIDCALL);
    device->BeginScene();
}

// Walks through the whole recovery: loss is signalled, Present fails, Reset succeeds, and the
// device works again. The scene is ended before Present and Reset, and a new one is begun at the
// end for TearDown.
TEST_F(GraphicsDeviceTest, LostDeviceReportsNotResetUntilReset)
{
    EXPECT_EQ(device->TestCooperativeLevel(), OK);
    device->SignalDeviceLoss();
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    device->EndScene();
    EXPECT_EQ(device->Present(), ERR_DEVICELOST);
    PresentParameters params;
    params.BackBufferWidth = 32;
    params.BackBufferHeight = 16;
    ASSERT_EQ(device->Reset(&params), OK);
    EXPECT_EQ(device->TestCooperativeLevel(), OK);
    uint32_t lighting = 0, cull = 0;
    // SetUp had turned lighting off and set CULL_NONE, so finding the defaults here proves that
    // Reset put the states back and did not just leave them.
    device->GetRenderState(RS_LIGHTING, &lighting);
    device->GetRenderState(RS_CULLMODE, &cull);
    EXPECT_EQ(lighting, 1u);  // back to Direct3D's defaults
    EXPECT_EQ(cull, uint32_t(CULL_CCW));
    Viewport vp;
    device->GetViewport(&vp);
    // The viewport must follow the new 32 x 16 back buffer and not keep the old 64 x 64.
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 16u);
    EXPECT_EQ(device->Present(), OK);
    device->BeginScene();
}

TEST_F(GraphicsDeviceTest, EdgesThroughPixelCentresFollowTheTopLeftRule)
{
    // Without the engine's half-pixel move, a vertex at (2, 2) lies on the
    // centre of pixel (2, 2): left and top edges take their pixels, right and
    // bottom edges do not.
    Matrix exact = PixelProjection(float(Size), float(Size));
    // Takes out the 1 / width and 1 / height terms of PixelProjection, so that whole-number
    // coordinates land on pixel centres.
    exact.m[3][0] = -1.0f;
    exact.m[3][1] = 1.0f;
    device->SetTransform(TS_PROJECTION, &exact);
    DrawQuad(2, 2, 6, 6, 0xFFFFFFFFu);
    // Columns and rows 2 to 5 are expected. The shared diagonal also runs through pixel centres,
    // and no pixel on it may be left out.
    EXPECT_EQ(DifferenceFromRect(Rect{2, 2, 6, 6}, 0xFFFFFFFFu, 0xFF000000u), "");
}

TEST_F(GraphicsDeviceTest, PointsCoverThePixelWhoseSquareTheyCentre)
{
    // On exact pixel centres a point lands on its own pixel.
    Matrix exact = PixelProjection(float(Size), float(Size));
    exact.m[3][0] = -1.0f;
    exact.m[3][1] = 1.0f;
    device->SetTransform(TS_PROJECTION, &exact);
    // The first and last points are the target's outermost pixels, so a shift by one in either
    // direction would lose one of them or move it.
    TestVertex points[3] = {{0, 0, 0, 0xFFFF0000u, 0, 0}, {5, 7, 0, 0xFF00FF00u, 0, 0}, {63, 63, 0, 0xFF0000FFu, 0, 0}};
    ASSERT_EQ(device->DrawPrimitiveUP(PT_POINTLIST, 3, points, sizeof(TestVertex)), OK);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixels_[7 * Size + 5], 0xFF00FF00u);
    EXPECT_EQ(pixels_[63 * Size + 63], 0xFF0000FFu);
    // A point is one pixel wide: the neighbour to its right stays black.
    EXPECT_EQ(pixels_[7 * Size + 6], 0xFF000000u);
    // Under the engine's half-pixel move the square's corner sits on a pixel
    // centre and the top-left rule takes the pixel up and left.
    Matrix engine = PixelProjection(float(Size), float(Size));
    device->SetTransform(TS_PROJECTION, &engine);
    TestVertex moved = {20, 30, 0, 0xFFFFFFFFu, 0, 0};
    ASSERT_EQ(device->DrawPrimitiveUP(PT_POINTLIST, 1, &moved, sizeof(TestVertex)), OK);
    // The moved point has its centre at (19.5, 29.5), counted in pixel centres, so its square
    // spans 19 to 20 and 29 to 30. The left and top edges take their pixels, which gives (19, 29),
    // while (20, 30) lies on the right and bottom edges.
    EXPECT_EQ(Pixel(19, 29), 0xFFFFFFFFu);
    EXPECT_EQ(pixels_[30 * Size + 20], 0xFF000000u);
}

// A pretransformed (XYZRHW) vertex with its colour.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

TEST_F(GraphicsDeviceTest, PretransformedVerticesAreScreenPixels)
{
    using V = ScreenVertex;
    // XYZRHW positions skip the transforms, so the projection set in SetUp, with its half-pixel
    // move, must have no effect on them.
    device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE);
    // Corners at pixel edges (-0.5 from the centres) cover pixels 10..13.
    V v[4] = {{9.5f, 9.5f, 0, 1, 0xFFFFFF00u}, {13.5f, 9.5f, 0, 1, 0xFFFFFF00u}, {9.5f, 13.5f, 0, 1, 0xFFFFFF00u}, {13.5f, 13.5f, 0, 1, 0xFFFFFF00u}};
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V)), OK);
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFF00u);
    EXPECT_EQ(pixels_[13 * Size + 13], 0xFFFFFF00u);
    // The rows just below and just above the quad have to be empty: together with the two corners
    // this fixes its place to the pixel.
    EXPECT_EQ(pixels_[14 * Size + 13], 0xFF000000u);
    EXPECT_EQ(pixels_[9 * Size + 10], 0xFF000000u);
}

TEST_F(GraphicsDeviceTest, PretransformedEdgesThroughPixelCentresFollowTheTopLeftRule)
{
    using V = ScreenVertex;
    // This is the same rule as for transformed vertices, checked again because pretransformed ones
    // reach the screen without the projection matrix.
    device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE);
    // Edges on the centres of rows and columns 2 and 6: the top and left ones
    // take their pixels, the bottom and right ones do not.
    V v[4] = {{2, 2, 0, 1, 0xFFFFFFFFu}, {6, 2, 0, 1, 0xFFFFFFFFu}, {2, 6, 0, 1, 0xFFFFFFFFu}, {6, 6, 0, 1, 0xFFFFFFFFu}};
    // If the edge rule were applied the wrong way round, the square would cover 3 to 6 and not 2
    // to 5.
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V)), OK);
    EXPECT_EQ(DifferenceFromRect(Rect{2, 2, 6, 6}, 0xFFFFFFFFu, 0xFF000000u), "");
}

TEST_F(GraphicsDeviceTest, RefusesBadArgumentsLikeTheRecordingDevice)
{
    // On failure the comparison prints the description of the accepted call, so the test needs no
    // message of its own.
    EXPECT_EQ(FirstAcceptedBadCall(device), "");
    // Refused draws drew nothing.
    EXPECT_EQ(DifferenceFromRect(Rect{0, 0, 0, 0}, 0, 0xFF000000u), "");
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {
// In a child process: draws 0x800001 points of 256 bytes (just over 2 GiB,
// which the vertex ring once doubled past in 32 bits and never reached) under
// an address-space limit that leaves OpenGL no room for the store. Exits 0
// when the draw failed. The vertices are untouched zero pages.
// More than 2 GiB of vertices (all zero, so a triangle list of them is a list
// of six-vertex quads) drawn from user memory as points or triangles.
[[noreturn]] void DrawTwoGiBUnderAMemoryLimit(GraphicsDevice* device, uint32_t type)
{
    // Ends the child with a signal if the draw hangs; it then has no exit code 0 and the test
    // fails instead of waiting.
    alarm(30);
    // 0x800004 * 256 bytes is 2 GiB and 1 KiB, just over what a signed 32-bit size can hold. The
    // count also divides by 6 (1,398,102 times), so as a triangle list it is made of whole quads.
    const uint32_t count = 0x800004u, stride = 256;
    // The mapping is made before the process size is read, so that its 2 GiB are counted in the
    // limit below and do not eat up the headroom. The untouched pages read as zero.
    void* data = mmap(nullptr, size_t(count) * stride, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    size_t pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The first field of statm is the total size of the process in pages; 0 stands for a
        // failed read and is caught below.
        if (std::fscanf(f, "%zu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    rlimit limit{};
    // Allows 512 MiB beyond the present size: enough to go on running, too little for a second
    // copy of the vertices.
    limit.rlim_cur = limit.rlim_max = pages * size_t(sysconf(_SC_PAGESIZE)) + (size_t(512) << 20);
    // Exit code 3 keeps a failed preparation apart from code 1, a draw that succeeded. _exit
    // leaves without the clean-up that the child would otherwise run on what it took over from the
    // parent.
    if (data == MAP_FAILED || pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(3);
    const uint32_t primitives = type == PT_POINTLIST ? count : count / 3;
    _exit(Failed(device->DrawPrimitiveUP(type, primitives, data, stride)) ? 0 : 1);
}
} // namespace

TEST_F(GraphicsDeviceTest, UserDrawOfMoreThanTwoGiBFailsWhenOpenGLHasNoStoreForIt)
{
    // EXPECT_EXIT runs the function in a child process, so neither the memory limit nor the alarm
    // reaches the tests that follow. Points and triangles are tried apart because a list of quads
    // may be drawn in its own way.
    EXPECT_EXIT(DrawTwoGiBUnderAMemoryLimit(device, PT_POINTLIST), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(DrawTwoGiBUnderAMemoryLimit(device, PT_TRIANGLELIST), ::testing::ExitedWithCode(0), "");
    // The device still draws in this process.
    DrawQuad(4, 4, 8, 8, 0xFF00FF00u);
    EXPECT_EQ(DifferenceFromRect(Rect{4, 4, 8, 8}, 0xFF00FF00u, 0xFF000000u), "");
}
#endif

// A live default-pool object blocks the reset, and the device then reports that it still needs
// one. Releasing the render target is enough for the second attempt, though the managed texture is
// still held.
TEST_F(GraphicsDeviceTest, ResetIsRefusedWhileDefaultPoolObjectsLive)
{
    device->EndScene();
    GraphicsTexture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), OK);
    GraphicsTexture* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &managed), OK);
    PresentParameters params;
    params.BackBufferWidth = Size;
    params.BackBufferHeight = Size;
    // The refusal must not leave the device half reset: the same parameters have to work a few
    // lines further on.
    EXPECT_EQ(device->Reset(&params), ERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    target->Release();
    EXPECT_EQ(device->Reset(&params), OK);  // managed textures survive a reset
    EXPECT_EQ(device->TestCooperativeLevel(), OK);
    managed->Release();
    device->BeginScene();
}

// Table fog is turned off so that the vertex mode applies. With the range from 0 to 1 the fog
// factor is simply 1 - z, and at z 0.25 red keeps three quarters of its strength while blue gets
// the rest.
TEST_F(GraphicsDeviceTest, VertexFogUsesEyeDepthOrRange)
{
    const float start = 0.0f, end = 1.0f;
    uint32_t bits;
    device->SetRenderState(RS_FOGENABLE, 1);
    device->SetRenderState(RS_FOGCOLOR, 0xFF0000FFu);
    device->SetRenderState(RS_FOGTABLEMODE, FOG_NONE);
    device->SetRenderState(RS_FOGVERTEXMODE, FOG_LINEAR);
    std::memcpy(&bits, &start, 4);
    device->SetRenderState(RS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    device->SetRenderState(RS_FOGEND, bits);
    DrawQuad(0, 0, 8, 8, 0xFFFF0000u, 0.25f);  // eye z 0.25: factor 0.75
    uint32_t p = Pixel(4, 4);
    EXPECT_NEAR(Channel(p, 16), 255.0 * 0.75, 1.0);
    EXPECT_NEAR(Channel(p, 0), 255.0 * 0.25, 1.0);
    // At eye z 0 there is no fog by depth, but range fog measures the whole
    // distance from the eye, which x and y (16 and more) put past the end.
    DrawQuad(16, 16, 24, 24, 0xFFFF0000u, 0.0f);
    // Serves as the control for the range test: by depth alone this quad has no fog and stays pure
    // red.
    EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);
    device->SetRenderState(RS_RANGEFOGENABLE, 1);
    DrawQuad(16, 16, 24, 24, 0xFFFF0000u, 0.0f);
    // Its nearest corner is about 22.6 units from the eye while fog is complete at 1, so only the
    // fog colour is left.
    EXPECT_EQ(Pixel(20, 20), 0xFF0000FFu);
}

// u runs from 0 to 2 over four pixels, so their centres sample 0.25, 0.75, 1.25 and 1.75. Wrapping
// turns the last two back into 0.25 and 0.75 and repeats red, green; clamping holds them at the
// right edge, which is green.
TEST_F(GraphicsDeviceTest, TextureAddressModesWrapOrClamp)
{
    GraphicsTexture* texture = MakeTexture(2, 1, {0xFFFF0000u, 0xFF00FF00u});
    device->SetTexture(0, texture);
    struct Case {
        uint32_t address;
        uint32_t expected[4];
    };
    for (Case c : {Case{TADDRESS_WRAP, {0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u}},
                   Case{TADDRESS_CLAMP, {0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}}}) {
        device->SetSamplerState(0, SAMP_ADDRESSU, c.address);
        DrawTriangles({{0, 0, 0, 0xFFFFFFFFu, 0, 0}, {4, 0, 0, 0xFFFFFFFFu, 2, 0}, {0, 1, 0, 0xFFFFFFFFu, 0, 1},
                       {4, 0, 0, 0xFFFFFFFFu, 2, 0}, {4, 1, 0, 0xFFFFFFFFu, 2, 1}, {0, 1, 0, 0xFFFFFFFFu, 0, 1}});
        std::vector<uint32_t> all = ReadTarget();
        // The quad is one pixel high and starts at the origin, so its four pixels are the first
        // four of the readback.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(all[x], c.expected[x]) << "address " << c.address << " x " << x;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// The vertices are black, so modulation hides the white texture completely; selecting argument 1
// has to take the vertex colour out of the result. Both quads remain on screen, which also shows
// that the later states do not change the earlier draw.
TEST_F(GraphicsDeviceTest, StageCombinerSelectsTheTextureAlone)
{
    GraphicsTexture* texture = MakeTexture(1, 1, {0xFFFFFFFFu});
    device->SetTexture(0, texture);
    DrawQuad(0, 0, 4, 4, 0xFF000000u);  // modulate: black
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    DrawQuad(4, 0, 8, 4, 0xFF000000u);  // the texture alone: white
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(pixels_[1 * Size + 5], 0xFFFFFFFFu);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Each operation of the stage combiner on its arguments, colour and alpha
// apart, one program for each combination and switched between draws.
TEST_F(GraphicsDeviceTest, StageCombinerOperationsOnTheirArguments)
{
    // The texel, the factor and the vertex colour differ in alpha and in colour, so the wrong
    // argument, or alpha taken from the colour operation, gives a visibly different result.
    GraphicsTexture* texture = MakeTexture(1, 1, {0x80604020u});
    device->SetTexture(0, texture);
    device->SetRenderState(RS_TEXTUREFACTOR, 0x40102030u);
    // Colour and alpha have their own operation and arguments. In the add case red is 0x60 + 0x80
    // = 0xE0 from texel and diffuse, while alpha is 0x80 + 0x40 = 0xC0 from texel and factor. In
    // the 4x case alpha exceeds one and saturates at 0xFF.
    struct Case {
        uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2, expected;
    };
    // Diffuse 0xC0808080 (alpha 0.75, colour 0.5); texel 0x80604020.
    const Case cases[] = {
        {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, 0x60302010u},
        {TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, 0xC0604020u},
        {TOP_SELECTARG2, TA_TEXTURE, TA_TFACTOR, TOP_SELECTARG1, TA_TFACTOR, TA_DIFFUSE, 0x40102030u},
        {TOP_MODULATE2X, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE2X, TA_TEXTURE, TA_DIFFUSE, 0xC0604020u},
        {TOP_MODULATE4X, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE4X, TA_DIFFUSE, TA_DIFFUSE, 0xFFC08040u},
        {TOP_ADD, TA_TEXTURE, TA_DIFFUSE, TOP_ADD, TA_TEXTURE, TA_TFACTOR, 0xC0E0C0A0u},
        {TOP_DISABLE, TA_TEXTURE, TA_TEXTURE, TOP_DISABLE, TA_TEXTURE, TA_TEXTURE, 0xC0808080u},
    };
    int x = 0;
    for (const Case& c : cases) {
        // Sets all six states each time, so that nothing is carried over from the case before.
        const uint32_t states[6][2] = {{TSS_COLOROP, c.colourOp},   {TSS_COLORARG1, c.colourArg1},
                                       {TSS_COLORARG2, c.colourArg2}, {TSS_ALPHAOP, c.alphaOp},
                                       {TSS_ALPHAARG1, c.alphaArg1},  {TSS_ALPHAARG2, c.alphaArg2}};
        for (const auto& [state, value] : states)
            device->SetTextureStageState(0, state, value);
        DrawQuad(float(x), 0, float(x + 2), 2, 0xC0808080u);
        const uint32_t p = Pixel(x, 0);
        // One step of tolerance is needed because 0x80 is 128 / 255 and not exactly a half: 0x60 *
        // 0x80 * 4 / 255 is about 192.8, while the table says 0xC0, or 192.
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(Channel(p, shift), Channel(c.expected, shift), 1)
                << "case " << x / 2 << " channel " << shift << " pixel " << std::hex << p;
        // Cases lie side by side, two pixels wide, so case n starts at column 2n; the message
        // divides by 2 to get the number back.
        x += 2;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// A copy of a render-target texture onto the whole back buffer may be made
// late, but what follows it sees its pixels as they were at the copy: the
// source cleared, drawn into or freed, the back buffer drawn on or read.
TEST_F(GraphicsDeviceTest, ACopyOntoTheWholeBackBufferKeepsTheSourceAsItWas)
{
    GraphicsSurface* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), OK);
    const Matrix full = PixelProjection(float(Size), float(Size));
    enum class After { Nothing, SourceCleared, SourceDrawnInto, SourceFreed, QuadOnTop };
    // Makes a new source for each case, since the test gives the source up at the end of its turn.
    for (After after : {After::Nothing, After::SourceCleared, After::SourceDrawnInto, After::SourceFreed, After::QuadOnTop}) {
        GraphicsTexture* target = nullptr;
        ASSERT_EQ(device->CreateTexture(Size, Size, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), OK);
        GraphicsSurface* level = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &level), OK);
        ASSERT_EQ(device->SetRenderTarget(0, level), OK);
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        ASSERT_EQ(device->SetRenderTarget(0, backBuffer), OK);
        // The back buffer starts black and the source is blue, so a copy that never happens cannot
        // be taken for a correct one.
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device->StretchRect(level, nullptr, backBuffer, nullptr, TEXF_NONE), OK);
        // Turns the source green after the copy was asked for. If the copy is carried out late and
        // reads the source only then, the back buffer would become green too.
        if (after == After::SourceCleared || after == After::SourceDrawnInto) {
            ASSERT_EQ(device->SetRenderTarget(0, level), OK);
            if (after == After::SourceCleared)
                device->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
            else
                DrawQuad(0, 0, float(Size), float(Size), 0xFF00FF00u);
            ASSERT_EQ(device->SetRenderTarget(0, backBuffer), OK);
            device->SetTransform(TS_PROJECTION, &full);
        }
        // The test's references go before the pixels are read, so a copy still waiting has to be
        // carried out first or keep the source alive itself.
        level->Release();
        target->Release();
        if (after == After::QuadOnTop)
            DrawQuad(0, 0, 4, 4, 0xFFFF0000u);
        const int x = 10, y = 20;
        // (10, 20) is outside the small red quad and must be blue in each case; pixel 0 lies under
        // that quad and proves that a draw after the copy ends up above it.
        EXPECT_EQ(Pixel(x, y), 0xFF0000FFu) << "case " << int(after);
        EXPECT_EQ(pixels_[0], after == After::QuadOnTop ? 0xFFFF0000u : 0xFF0000FFu) << "case " << int(after);
    }
    backBuffer->Release();
}

// Four bits become eight by repeating the digit, the same as multiplying by 17: 5 gives 0x55 and F
// gives 0xFF. The four fields have different values, so a wrong field order would show.
TEST_F(GraphicsDeviceTest, SixteenBitTexturesExpandTheirFields)
{
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &texture), OK);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), OK);
    *static_cast<uint16_t*>(locked.pBits) = 0xF5A3;  // a F, r 5, g A, b 3
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(0, 0), 0xFF55AA33u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// The staging texture is filled through a lock and UpdateTexture carries it to the default-pool
// one, which is never locked here. Drawing the target, not the staging texture, proves that the
// data arrived.
TEST_F(GraphicsDeviceTest, UpdateTextureCopiesASystemMemoryTexture)
{
    GraphicsTexture* staging = nullptr;
    GraphicsTexture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &staging), OK);
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &target), OK);
    LockedRect locked;
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), OK);
    const uint32_t texels[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
    // Two texels of 4 bytes make 8 bytes a row; the destination row comes from the pitch, which
    // need not be 8.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, texels + y * 2, 8);
    staging->UnlockRect(0);
    ASSERT_EQ(device->UpdateTexture(staging, target), OK);
    device->SetTexture(0, target);
    DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(0, 0), texels[0]);
    EXPECT_EQ(pixels_[1 * Size + 1], texels[3]);
    device->SetTexture(0, nullptr);
    target->Release();
    staging->Release();
}

// Red counts columns and blue counts rows, so a pixel tells which texel it came from. The copy
// takes a part from the middle of the source to another place of the same size, which leaves the
// linear filter nothing to mix.
TEST_F(GraphicsDeviceTest, PixelsWrittenIntoALockableTargetCopyToTheScreen)
{
    GraphicsSurface* scratch =
        FilledTarget(device, 8, [](int x, int y) { return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30); });
    ASSERT_NE(scratch, nullptr);
    GraphicsSurface* back = nullptr;
    device->GetRenderTarget(0, &back);
    Rect source{2, 3, 6, 7}, dest{20, 30, 24, 34};
    ASSERT_EQ(device->StretchRect(scratch, &source, back, &dest, TEXF_LINEAR), OK);
    // Pixel (20, 30) must be texel (2, 3), red 60 and blue 90; the last pixel, (23, 33), must be
    // texel (5, 6), red 150 and blue 180. (24, 34) is past the exclusive corner.
    EXPECT_EQ(Pixel(20, 30), 0xFF000000u | 60u << 16 | 90u);
    EXPECT_EQ(pixels_[33 * Size + 23], 0xFF000000u | 150u << 16 | 180u);
    EXPECT_EQ(pixels_[34 * Size + 24], 0xFF000000u);
    back->Release();
    scratch->Release();
}

// A copy ignores the viewport, the blend and the write mask, and the draws
// after it still use them; a copy that changes the size goes its own way.
TEST_F(GraphicsDeviceTest, CopiesLeaveTheDrawingStatesAsTheyWere)
{
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    // Both copies go to places outside this viewport, so they are lost if the viewport applies to
    // them.
    Viewport vp{0, 0, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), OK);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->SetRenderState(RS_COLORWRITEENABLE, 0x7); // alpha kept
    GraphicsSurface* scratch = FilledTarget(device, 4, [](int x, int) { return 0x40000000u | uint32_t(x * 60) << 8; });
    ASSERT_NE(scratch, nullptr);
    GraphicsSurface* back = nullptr;
    device->GetRenderTarget(0, &back);
    // The first destination has the size of the source, the second twice that, so both ways of
    // copying are tried under the same states.
    Rect same{40, 40, 44, 44}, larger{50, 50, 58, 58};
    ASSERT_EQ(device->StretchRect(scratch, nullptr, back, &same, TEXF_POINT), OK);
    ASSERT_EQ(device->StretchRect(scratch, nullptr, back, &larger, TEXF_POINT), OK);
    DrawQuad(0, 0, float(Size), float(Size), 0x80FF0000u); // fills the viewport only
    const uint8_t a = 0x80, inv = 0xFF - a;
    // The draw after the copies still obeys the states: red 128 and blue 127 from the blend, with
    // alpha left at 0xFF by the write mask. The next check finds the pixel just outside the
    // viewport unchanged.
    EXPECT_EQ(Pixel(15, 15), uint32_t(0xFF) << 24 | uint32_t(Blend8(0xFF, a, 0x00, inv)) << 16 | Blend8(0x00, a, 0xFF, inv));
    EXPECT_EQ(pixels_[16 * Size + 16], 0xFF0000FFu);
    // Column 43 is texel 3, whose green is 180, or 0xB4. In the doubled copy column 57 is the
    // eighth pixel, again texel 3, and column 51 the second, still texel 0. Alpha 0x40 shows that
    // neither blend nor mask took part.
    EXPECT_EQ(pixels_[41 * Size + 43], 0x4000B400u) << "copied whole, alpha included";
    EXPECT_EQ(pixels_[57 * Size + 57], 0x4000B400u) << "each texel doubled";
    EXPECT_EQ(pixels_[50 * Size + 51], 0x40000000u);
    back->Release();
    scratch->Release();
}

// Normals go through the inverse of the world scale, so at 0.5 their length becomes 2. Without
// rescaling a light of 0.25 then gives 0.5, about 127; with it the result is the plain 0.25, about
// 64. The light is kept weak so that the doubled value does not saturate.
TEST_F(GraphicsDeviceTest, NormalsAreRescaledOnlyWhenAsked)
{
    device->SetRenderState(RS_LIGHTING, 1);
    Light light;
    light.Type = LIGHT_DIRECTIONAL;
    light.Diffuse = ColorValue{0.25f, 0.25f, 0.25f, 0};
    light.Direction = Vector3{0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, true);
    // World scale 0.5 makes the transformed normal twice as long.
    Matrix world;
    world.m[0][0] = world.m[1][1] = world.m[2][2] = 0.5f;
    world.m[3][3] = 1.0f;
    device->SetTransform(TS_WORLD, &world);
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    LitVertex v[4] = {{0, 0, 0, 0, 0, -1, 0xFFFFFFFFu}, {16, 0, 0, 0, 0, -1, 0xFFFFFFFFu},
                      {0, 16, 0, 0, 0, -1, 0xFFFFFFFFu}, {16, 16, 0, 0, 0, -1, 0xFFFFFFFFu}};
    device->SetFVF(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE);
    for (uint32_t normalize : {0u, 1u}) {
        device->SetRenderState(RS_NORMALIZENORMALS, normalize);
        ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), OK);
        // World scale shrinks the 16-unit quad to 8 pixels, and (2, 2) is still inside it.
        EXPECT_NEAR(Channel(Pixel(2, 2), 8), normalize ? 255 * 0.25 : 255 * 0.5, 1.0) << normalize;
    }
}

TEST_F(GraphicsDeviceTest, TableFogUsesEyeDistanceUnderAPerspectiveProjection)
{
    // Row-vector perspective: w = eye z, depth (z - 1) * 100 / 99 / z.
    Matrix perspective;
    perspective.m[0][0] = 1.0f;
    perspective.m[1][1] = -1.0f;
    perspective.m[2][2] = 100.0f / 99.0f;
    // This entry makes w equal to eye z, which tells the device that the projection is a
    // perspective one and fog must measure by distance.
    perspective.m[2][3] = 1.0f;
    perspective.m[3][2] = -100.0f / 99.0f;
    device->SetTransform(TS_PROJECTION, &perspective);
    // The range is given in eye units. The quad's depth value is only about 0.88, below the start
    // of 4, so fog worked out from depth would leave it pure red.
    const float start = 4.0f, end = 12.0f;
    uint32_t bits;
    device->SetRenderState(RS_FOGENABLE, 1);
    device->SetRenderState(RS_FOGCOLOR, 0xFF0000FFu);
    device->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    std::memcpy(&bits, &start, 4);
    device->SetRenderState(RS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    device->SetRenderState(RS_FOGEND, bits);
    // At eye z 8 the quad from (-8, -8) to (0, 0) covers the top-left quarter.
    DrawQuad(-8, -8, 0, 0, 0xFFFF0000u, 8.0f);
    uint32_t p = Pixel(16, 16);
    EXPECT_NEAR(Channel(p, 16), 255.0 * 0.5, 1.0);  // (12 - 8) / (12 - 4)
    EXPECT_NEAR(Channel(p, 0), 255.0 * 0.5, 1.0);
    EXPECT_EQ(pixels_[48 * Size + 48], 0xFF000000u);
}

// A texture made after one of its shape was released (whose storage the device
// may take again) starts as zero in every level, as a first texture does.
TEST_F(GraphicsDeviceTest, ATextureMadeAfterOneOfItsShapeWasReleasedReadsZero)
{
    // Without a mip filter only level 0 would be sampled, and the small quad could not show what
    // is in level 3.
    device->SetSamplerState(0, SAMP_MIPFILTER, TEXF_POINT);
    auto drawBoth = [&](GraphicsTexture* texture) {
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        device->SetTexture(0, texture);
        DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);   // level 0
        DrawQuad(16, 0, 17, 1, 0xFFFFFFFFu); // level 3, the smallest
        device->SetTexture(0, nullptr);
        const std::vector<uint32_t> all = ReadTarget();
        // The first value is taken inside the large quad, the second is the single pixel at (16,
        // 0). That pixel spans all 8 texels of level 0 in each direction, and log2(8) selects
        // level 3.
        return std::vector<uint32_t>{all[3 * Size + 3], all[16]};
    };
    for (uint32_t pool : {POOL_MANAGED, POOL_DEFAULT}) {
        // A default-pool texture has to be dynamic to be locked, which the filling and the final
        // check both need.
        const uint32_t usage = pool == POOL_DEFAULT ? uint32_t(USAGE_DYNAMIC) : 0u;
        GraphicsTexture* first = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 8, 0, usage, FMT_A8R8G8B8, pool, &first), OK);
        // A level count of 0 asks for the full chain: 8, 4, 2 and 1 texels wide.
        ASSERT_EQ(first->GetLevelCount(), 4u);
        for (uint32_t level = 0; level < 4; ++level) {
            LockedRect locked;
            ASSERT_EQ(first->LockRect(level, &locked, nullptr, 0), OK);
            // Fills whole rows including any padding. The height halves from level to level and is
            // held at 1 or more.
            std::memset(locked.pBits, 0xFF, size_t(locked.Pitch) * std::max(8u >> level, 1u));
            first->UnlockRect(level);
        }
        // Makes sure that the old storage really held white in both levels; otherwise finding zero
        // later would prove nothing.
        EXPECT_EQ(drawBoth(first), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu})) << "pool " << pool;
        first->Release();
        GraphicsTexture* second = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 8, 0, usage, FMT_A8R8G8B8, pool, &second), OK);
        // The target was cleared to blue, so zero can only come from the texture being drawn,
        // alpha included. The lock that follows checks that the CPU's view agrees with what was
        // drawn.
        EXPECT_EQ(drawBoth(second), (std::vector<uint32_t>{0x00000000u, 0x00000000u})) << "pool " << pool;
        LockedRect locked;
        ASSERT_EQ(second->LockRect(0, &locked, nullptr, LOCK_READONLY), OK);
        EXPECT_EQ(*static_cast<const uint32_t*>(locked.pBits), 0u);
        second->UnlockRect(0);
        second->Release();
    }
}

TEST_F(GraphicsDeviceTest, BlockCompressedTexturesDecode)
{
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_DXT1, POOL_MANAGED, &texture), OK);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), OK);
    // Pitch counts a row of blocks, not of pixels: a 4-pixel width is one block of 8 bytes.
    EXPECT_EQ(locked.Pitch, 8);
    // Colour 0 pure red, colour 1 pure blue; the first row takes colour 1.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00};
    std::memcpy(locked.pBits, block, sizeof block);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu);
    // Row 0 must be blue and row 3 red, which also shows that the rows inside the block are not
    // upside down.
    EXPECT_EQ(Pixel(2, 0), 0xFF0000FFu);
    EXPECT_EQ(pixels_[3 * Size + 2], 0xFFFF0000u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// DrawQuad asserts OK, so on a lost device the draw has to report success and still leave SetUp's
// black in place. Reading the target must work in that state too.
TEST_F(GraphicsDeviceTest, LostDeviceDrawsNothing)
{
    device->SignalDeviceLoss();
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
}

TEST_F(GraphicsDeviceTest, RingBufferLocksReachEachDraw)
{
    // The engine's single-buffer mode: lock from the used part to the end,
    // write one quad, unlock, draw; wrap to the start with a discarding lock.
    GraphicsVertexBuffer* buffer = nullptr;
    const uint32_t quadBytes = 4 * sizeof(TestVertex);
    ASSERT_EQ(device->CreateVertexBuffer(2 * quadBytes, USAGE_DYNAMIC | USAGE_WRITEONLY, 0, POOL_SYSTEMMEM, &buffer), OK);
    // Each lock starts at offset and runs to the end of the buffer although only 96 bytes are
    // written, and the draw follows at once. Offset is passed on to SetStreamSource, so the draw
    // always starts at vertex 0.
    auto writeQuad = [&](uint32_t offset, uint32_t flags, float x, uint32_t colour) {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(offset, 2 * quadBytes - offset, &data, flags), OK);
        auto* v = static_cast<TestVertex*>(data);
        v[0] = {x, 0, 0, colour, 0, 0};
        v[1] = {x + 8, 0, 0, colour, 0, 0};
        v[2] = {x, 8, 0, colour, 0, 0};
        v[3] = {x + 8, 8, 0, colour, 0, 0};
        ASSERT_EQ(buffer->Unlock(), OK);
        ASSERT_EQ(device->SetStreamSource(0, buffer, offset, sizeof(TestVertex)), OK);
        ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), OK);
    };
    writeQuad(0, LOCK_DISCARD, 0, 0xFFFF0000u);
    writeQuad(quadBytes, LOCK_NOOVERWRITE, 10, 0xFF00FF00u);
    // Overwrites the first quad after it was drawn. Red must still show at the end, so each draw
    // has to use the bytes as they were when it was issued.
    writeQuad(0, LOCK_DISCARD, 20, 0xFF0000FFu);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(TestVertex)), OK);
    // From offset 0, vertex 4 is byte 96. This expects the device to keep bytes that the
    // discarding lock covered but the test did not rewrite.
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 4, 2), OK);  // the second quad, still there
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(pixels_[4 * Size + 14], 0xFF00FF00u);
    EXPECT_EQ(pixels_[4 * Size + 24], 0xFF0000FFu);
    buffer->Release();
}

// 40 bytes are not a whole number of 24-byte vertices, so a device that turns the offset into a
// first vertex by dividing (40 / 24 gives 1) would read from byte 24 and draw something else. The
// offset has to be applied in bytes.
TEST_F(GraphicsDeviceTest, StreamOffsetNeedNotBeAMultipleOfTheStride)
{
    GraphicsVertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(1024, USAGE_DYNAMIC | USAGE_WRITEONLY, 0, POOL_SYSTEMMEM, &buffer), OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, LOCK_DISCARD), OK);
    // Vertices of another format before (16 bytes each), then this quad at byte 40.
    TestVertex quad[4] = {{30, 30, 0, 0xFFABCDEFu, 0, 0}, {40, 30, 0, 0xFFABCDEFu, 0, 0},
                          {30, 40, 0, 0xFFABCDEFu, 0, 0}, {40, 40, 0, 0xFFABCDEFu, 0, 0}};
    std::memcpy(static_cast<uint8_t*>(data) + 40, quad, sizeof quad);
    ASSERT_EQ(buffer->Unlock(), OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 40, sizeof(TestVertex)), OK);
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), OK);
    EXPECT_EQ(Pixel(35, 35), 0xFFABCDEFu);
    buffer->Release();
}
