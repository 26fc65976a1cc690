// Texture-page and texture-id drawing: corner positions from offsets, crops,
// origins and scales, texture coordinates from the page rectangle, part
// trimming, tiled counts, colours and corner identification.
#include "DrawFixture.h"

#include <cmath>

namespace {

struct Rect {
    float left, top, right, bottom;
};

Rect Bounds(const std::vector<VertexTex>& v)
{
    Rect r{v[0].x, v[0].y, v[0].x, v[0].y};
    for (const VertexTex& p : v) {
        r.left = std::min(r.left, p.x), r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y), r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

} // namespace

class TextureDrawTest : public DrawTest {
protected:
    void OpenWithPage()
    {
        Open();
        page = SolidTexture(64, 64);
        ASSERT_TRUE(GR_Texture_Exists(page));
        entry = TexturePageEntry{8, 16, 10, 12, 3, 5, 10, 12, 20, 24, int16_t(page)};
        ClearCalls();
    }

    std::vector<VertexTex> OneQuad()
    {
        const std::vector<RecordedDraw> draws = Flushed();
        EXPECT_EQ(draws.size(), 1u);
        if (draws.size() != 1)
            return {};
        EXPECT_EQ(draws[0].type, 4u);
        EXPECT_EQ(draws[0].texture, DeviceTextureOf(page));
        return draws[0].Vertices<VertexTex>();
    }

    int page = -1;
    TexturePageEntry entry{};
};

TEST_F(TextureDrawTest, AnEntryIsDrawnAtItsOffsetWithItsCropAndPageCoordinates)
{
    OpenWithPage();
    Draw_SetAlpha(0.5f);
    ASSERT_TRUE(GR_TPE_Draw(&entry, 100, 50));
    const std::vector<VertexTex> v = OneQuad();
    ASSERT_EQ(v.size(), 6u);
    // Top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
    const float expected[6][4] = {{103, 55, 8 / 64.f, 16 / 64.f}, {113, 55, 18 / 64.f, 16 / 64.f},
                                  {113, 67, 18 / 64.f, 28 / 64.f}, {113, 67, 18 / 64.f, 28 / 64.f},
                                  {103, 67, 8 / 64.f, 28 / 64.f},  {103, 55, 8 / 64.f, 16 / 64.f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].colour, 0x7FFFFFFFu) << i;
    }
}

TEST_F(TextureDrawTest, AZeroCropIsDrawnOnePixelWideAndWrittenBack)
{
    OpenWithPage();
    entry.cropWidth = 0;
    ASSERT_TRUE(GR_TPE_Draw(&entry, 0, 0));
    EXPECT_EQ(entry.cropWidth, 1);
    const Rect r = Bounds(OneQuad());
    EXPECT_EQ(r.right - r.left, 1.0f);
}

TEST_F(TextureDrawTest, NullEntriesAndMissingTexturesDrawNothing)
{
    OpenWithPage();
    EXPECT_FALSE(GR_TPE_Draw(nullptr, 0, 0));
    TexturePageEntry orphan = entry;
    orphan.textureId = 999;
    EXPECT_FALSE(GR_TPE_Draw(&orphan, 0, 0));
    EXPECT_FALSE(GR_TPE_DrawExt(&orphan, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(GR_Texture_Draw(999, 0, 0));
    EXPECT_FALSE(GR_Texture_Draw(-1, 0, 0));
    EXPECT_TRUE(Flushed().empty());
}

TEST_F(TextureDrawTest, TransformedDrawsScaleAroundTheOriginAndTurn)
{
    OpenWithPage();
    ASSERT_TRUE(GR_TPE_DrawExt(&entry, 10, 12, 200, 100, 2, 3, 0, 0x0000FF, 1.0f));
    std::vector<VertexTex> v = OneQuad();
    ASSERT_EQ(v.size(), 6u);
    // dx from (3 - 10) * 2 = -14 to -14 + 10 * 2 = 6; dy from (5 - 12) * 3 = -21 to -21 + 36 = 15.
    EXPECT_EQ(v[0].x, 186.0f);
    EXPECT_EQ(v[0].y, 79.0f);
    EXPECT_EQ(v[2].x, 206.0f);
    EXPECT_EQ(v[2].y, 115.0f);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u); // red in the device's order

    ClearCalls();
    const float quarter = 1.5707964f;
    ASSERT_TRUE(GR_TPE_DrawExt(&entry, 0, 0, 0, 0, 1, 1, quarter, 0xFFFFFF, 1.0f));
    v = OneQuad();
    // The top-right corner offset (13, 5) turns to (5, -13).
    EXPECT_NEAR(v[1].x, 5.0f, 1e-4);
    EXPECT_NEAR(v[1].y, -13.0f, 1e-4);
}

// A diamond in the frame's pixels (clockwise with y down) reaching past the
// kept part (3..13 x 5..17) on its left: cut at x = 3 it has five corners.
constexpr float kDiamond[] = {8, 6, 12, 11, 8, 16, 1, 11};

TEST_F(TextureDrawTest, AnOutlinedEntryIsAFanOfItsOutlineCutToTheKeptPartWithTheQuadsMapping)
{
    OpenWithPage();
    const FrameOutline diamond{kDiamond, 4};
    ASSERT_TRUE(GR_TPE_DrawExtOutlined(&entry, 10, 12, 100, 50, 2, 3, 0, 0x0000FF, 1.0f, diamond));
    const std::vector<VertexTex> v = OneQuad();
    ASSERT_EQ(v.size(), 9u); // three triangles from the first corner
    // Frame point (px, py): at 100 + (px - 10) * 2, 50 + (py - 12) * 3; on the
    // page at (8 + px - 3, 16 + py - 5) of 64 x 64, as the whole quad maps it.
    auto expect = [&](const VertexTex& vertex, float px, float py, int i) {
        EXPECT_FLOAT_EQ(vertex.x, 100 + (px - 10) * 2) << i;
        EXPECT_FLOAT_EQ(vertex.y, 50 + (py - 12) * 3) << i;
        EXPECT_FLOAT_EQ(vertex.u, (px + 5) / 64) << i;
        EXPECT_FLOAT_EQ(vertex.v, (py + 11) / 64) << i;
        EXPECT_EQ(vertex.colour, 0xFFFF0000u) << i;
    };
    const float cut[5][2] = {{8, 6}, {12, 11}, {8, 16}, {3, 16 - 25.0f / 7}, {3, 11 - 10.0f / 7}};
    const int fan[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    for (int i = 0; i < 9; ++i)
        expect(v[size_t(i)], cut[fan[i]][0], cut[fan[i]][1], i);

    // Turned a quarter: the frame point's offset from the origin turns as the quad's corners do.
    ClearCalls();
    ASSERT_TRUE(GR_TPE_DrawExtOutlined(&entry, 0, 0, 0, 0, 1, 1, 1.5707964f, 0xFFFFFF, 1.0f, diamond));
    const std::vector<VertexTex> turned = OneQuad();
    ASSERT_EQ(turned.size(), 9u);
    EXPECT_NEAR(turned[1].x, 11.0f, 1e-4); // (12, 11) turns to (11, -12)
    EXPECT_NEAR(turned[1].y, -12.0f, 1e-4);

    // An outline inside every side of the kept part is drawn through its own
    // corners, none moved.
    ClearCalls();
    const float inside[] = {8, 6, 12, 11, 8, 16, 4, 11};
    ASSERT_TRUE(GR_TPE_DrawExtOutlined(&entry, 10, 12, 100, 50, 2, 3, 0, 0x0000FF, 1.0f, FrameOutline{inside, 4}));
    const std::vector<VertexTex> whole = OneQuad();
    ASSERT_EQ(whole.size(), 6u);
    const int insideFan[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        expect(whole[size_t(i)], inside[2 * insideFan[i]], inside[2 * insideFan[i] + 1], i);

    // An outline wholly outside the kept part draws nothing and is no failure.
    ClearCalls();
    const float outside[] = {14, 0, 19, 0, 19, 4};
    ASSERT_TRUE(GR_TPE_DrawExtOutlined(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f, FrameOutline{outside, 3}));
    EXPECT_TRUE(Flushed().empty());
}

// The clear part may be left out only where a clear texel changes nothing;
// elsewhere the whole quad is drawn.
TEST_F(TextureDrawTest, AnOutlinedEntryIsDrawnWholeWhereAClearTexelWouldChangeTheTarget)
{
    OpenWithPage();
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> states;
        bool cornerIds;
        int points;
        size_t vertices;
    };
    const Case cases[] = {
        {"blended by source alpha", {}, false, 4, 9},
        {"blending off", {{GPU_RS_ALPHABLENDENABLE, 0}}, false, 4, 6},
        {"added", {{GPU_RS_SRCBLEND, 5}, {GPU_RS_DESTBLEND, 2}}, false, 4, 9},
        {"subtracted (source colour)", {{GPU_RS_SRCBLEND, 1}, {GPU_RS_DESTBLEND, 4}}, false, 4, 6},
        {"source taken whole", {{GPU_RS_SRCBLEND, 2}}, false, 4, 6},
        {"depth tested, not written", {{GPU_RS_ZENABLE, 1}, {GPU_RS_ZWRITEENABLE, 0}}, false, 4, 9},
        {"depth written", {{GPU_RS_ZENABLE, 1}, {GPU_RS_ZWRITEENABLE, 1}}, false, 4, 6},
        {"stencil on", {{GPU_RS_STENCILENABLE, 1}}, false, 4, 6},
        {"alpha test refusing alpha 0, blending off",
         {{GPU_RS_ALPHATESTENABLE, 1}, {GPU_RS_ALPHAFUNC, 5}, {GPU_RS_ALPHAREF, 0}, {GPU_RS_ALPHABLENDENABLE, 0}},
         false, 4, 9},
        {"alpha test passing alpha 0, blending off",
         {{GPU_RS_ALPHATESTENABLE, 1}, {GPU_RS_ALPHAFUNC, 7}, {GPU_RS_ALPHAREF, 0}, {GPU_RS_ALPHABLENDENABLE, 0}},
         false, 4, 6},
        {"alpha replaced by a separate blend",
         {{GPU_RS_SEPALPHAENABLE, 1}, {GPU_RS_SRCBLENDALPHA, 2}, {GPU_RS_DESTBLENDALPHA, 1}}, false, 4, 6},
        {"corner ids", {}, true, 4, 6},
        {"two points", {}, false, 2, 6},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> before;
        for (const auto& [state, value] : c.states) {
            before.push_back(g_GPUState.GetRenderState(state));
            g_GPUState.SetRenderState(state, value);
        }
        GR_Texture_SetCornerId(c.cornerIds);
        ClearCalls();
        ASSERT_TRUE(GR_TPE_DrawExtOutlined(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f, FrameOutline{kDiamond, c.points}));
        EXPECT_EQ(OneQuad().size(), c.vertices) << c.what;
        GR_Texture_SetCornerId(false);
        for (size_t i = c.states.size(); i-- > 0;)
            g_GPUState.SetRenderState(c.states[i].first, before[i]);
    }
}

TEST_F(TextureDrawTest, SmallAnglesTurnOnlyTheGeneralDraws)
{
    OpenWithPage();
    ASSERT_TRUE(GR_TPE_DrawExt(&entry, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1));
    ASSERT_TRUE(GR_TPE_DrawPart(&entry, 3, 5, 10, 12, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1));
    ASSERT_TRUE(GR_TPE_DrawGeneral(&entry, 3, 5, 10, 12, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(v[1].y, 5.0f);  // transformed: not turned
    EXPECT_EQ(v[7].y, 0.0f);  // part: not turned
    EXPECT_NE(v[13].y, 0.0f); // general: turned
}

TEST_F(TextureDrawTest, PartsAreTrimmedToTheKeptRectangle)
{
    OpenWithPage();
    // The whole image is 20 x 24; the kept part lies at (3, 5), 10 x 12.
    struct Case {
        float left, top, width, height;
        bool drawn;
        float x0, y0, x1, y1; // corners drawn at (100, 100), scale 1
        float u0, v0, u1, v1; // in page pixels
    };
    const Case cases[] = {
        {0, 0, 4, 4, false, 0, 0, 0, 0, 0, 0, 0, 0},              // wholly in the trimmed margin
        {3, 5, 10, 12, true, 100, 100, 110, 112, 8, 16, 18, 28},   // exactly the kept part
        {0, 0, 20, 24, true, 103, 105, 113, 117, 8, 16, 18, 28},   // the whole image: moved by the trim
        {5, 7, 4, 3, true, 100, 100, 104, 103, 10, 18, 14, 21},    // inside
        {10, 10, 100, 100, true, 100, 100, 103, 107, 15, 21, 18, 28}, // clipped at the far edges
    };
    for (const Case& c : cases) {
        ClearCalls();
        ASSERT_TRUE(GR_TPE_DrawPart(&entry, c.left, c.top, c.width, c.height, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
        const std::vector<RecordedDraw> draws = Flushed();
        ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u) << c.left << "," << c.top;
        if (!c.drawn)
            continue;
        const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
        EXPECT_EQ(v[0].x, c.x0) << c.left;
        EXPECT_EQ(v[0].y, c.y0) << c.left;
        EXPECT_EQ(v[2].x, c.x1) << c.left;
        EXPECT_EQ(v[2].y, c.y1) << c.left;
        EXPECT_FLOAT_EQ(v[0].u * 64, c.u0) << c.left;
        EXPECT_FLOAT_EQ(v[0].v * 64, c.v0) << c.left;
        EXPECT_FLOAT_EQ(v[2].u * 64, c.u1) << c.left;
        EXPECT_FLOAT_EQ(v[2].v * 64, c.v1) << c.left;
    }
}

TEST_F(TextureDrawTest, GeneralDrawsCarryFourCornerColours)
{
    OpenWithPage();
    ASSERT_TRUE(GR_TPE_DrawGeneral(&entry, 3, 5, 10, 12, 0, 0, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0.5f));
    const std::vector<VertexTex> v = OneQuad();
    ASSERT_EQ(v.size(), 6u);
    // 0.5 * 255 = 127.5 goes to the even 128.
    EXPECT_EQ(v[0].colour, 0x80FF0000u);
    EXPECT_EQ(v[1].colour, 0x8000FF00u);
    EXPECT_EQ(v[2].colour, 0x800000FFu);
    EXPECT_EQ(v[4].colour, 0x80563412u);
}

TEST_F(TextureDrawTest, CornerIdentificationMarksEachCorner)
{
    OpenWithPage();
    GR_Texture_SetCornerId(true);
    ASSERT_TRUE(GR_TPE_Draw(&entry, 0, 0));
    const std::vector<VertexTex> v = OneQuad();
    ASSERT_EQ(v.size(), 6u);
    const uint32_t codes[6] = {0x00000, 0x00001, 0x10000, 0x10000, 0x10001, 0x00000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i].colour & 0x10001u, codes[i]) << i;
    EXPECT_EQ(v[0].colour | 0x10001u, 0xFFFFFFFFu);
}

TEST_F(TextureDrawTest, TiledEntriesCoverTheViewInOneBatch)
{
    OpenWithPage();
    // View bounds (0, 0)-(640, 480); the tile step is the original 20 x 24.
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 5, 7, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    // Columns trunc((640 + 19) / 20 + 2) = 34, rows trunc((480 + 23) / 24 + 2) = 22.
    EXPECT_EQ(draws[0].primitives, 34u * 22u * 2u);
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    // First tile: start 0 + fmod(5, 20) - 20 = -15, plus the x offset 3; vertex 1 is its top-left.
    EXPECT_EQ(v[1].x, -12.0f);
    EXPECT_EQ(v[1].y, 0 + std::fmod(7.0f, 24.0f) - 24 + 5);
    EXPECT_EQ(v[0].y, v[1].y + 12); // bottom-left first
    EXPECT_EQ(v[6 + 1].x, -12.0f + 20.0f);

    // Across only: one row at the draw position.
    ClearCalls();
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 5, 7, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Flushed()[0].primitives, 34u * 2u);
}

TEST_F(TextureDrawTest, TiledEntriesWithoutScaleOrTilingFallBack)
{
    OpenWithPage();
    EXPECT_FALSE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 0.00005f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Flushed().empty());
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 40, 50, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    const Rect r = Bounds(OneQuad());
    EXPECT_EQ(r.left, 43.0f);
    EXPECT_EQ(r.top, 55.0f);
}

TEST_F(TextureDrawTest, ManyTilesAreSplitIntoWholeTileAllocations)
{
    OpenWithPage();
    entry.originalWidth = entry.originalHeight = 2;
    entry.cropWidth = entry.cropHeight = 2;
    // 322 x 242 tiles: far more than one allocation of 65,536 vertices holds;
    // whole tiles only, and every tile drawn.
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    uint64_t primitives = 0;
    const std::vector<RecordedDraw> draws = Flushed();
    EXPECT_GT(draws.size(), 1u);
    for (const RecordedDraw& d : draws) {
        EXPECT_EQ(d.primitives % 2, 0u);
        primitives += d.primitives;
    }
    EXPECT_EQ(primitives, 322u * 242u * 2u);
}

TEST_F(TextureDrawTest, ATinyScaleDrawsAtMostTheTiledQuadCap)
{
    OpenWithPage();
    // At scale 0.001 the 20 x 24 tile steps 0.02 x 0.024: 32,052 columns and
    // 20,002 rows would cover the view. The columns stay, the rows are cut so
    // that the quads stay within the cap.
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 0.001f, 0.001f, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    uint64_t primitives = 0;
    for (const RecordedDraw& d : Flushed())
        primitives += d.primitives;
    const uint64_t columns = uint64_t(std::trunc((640.0 + 0.001f * 20 - 1.0) / (0.001f * 20) + 2.0));
    EXPECT_LE(primitives / 2, uint64_t(GR_MaxTiledQuads));
    EXPECT_EQ(primitives / 2, columns * (uint64_t(GR_MaxTiledQuads) / columns));
}

TEST_F(TextureDrawTest, FreeCornersStretchTheWholeSourceRectangle)
{
    OpenWithPage();
    ASSERT_TRUE(GR_TPE_DrawPos(&entry, 0, 0, 10, 1, 12, 9, -1, 8, 0xFFFFFF, 1));
    const std::vector<VertexTex> v = OneQuad();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[1].x, 10.0f);
    EXPECT_EQ(v[4].x, -1.0f);
    EXPECT_FLOAT_EQ(v[4].v * 64, 28.0f);
}

TEST_F(TextureDrawTest, TextureIdsDrawWholeAndInParts)
{
    OpenWithPage();
    Draw_SetAlpha(1.0f);
    ASSERT_TRUE(GR_Texture_Draw(page, 10, 20));
    std::vector<VertexTex> v = OneQuad();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[2].x, 74.0f);
    EXPECT_EQ(v[2].y, 84.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);

    ClearCalls();
    ASSERT_TRUE(GR_Texture_DrawPart(page, 16, 32, 8, 4, 0, 0, 2, 2, 0, 0xFFFFFF, 1));
    v = OneQuad();
    EXPECT_EQ(v[2].x, 16.0f);
    EXPECT_EQ(v[2].y, 8.0f);
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[2].v, 36 / 64.0f);
}

TEST_F(TextureDrawTest, TiledTextureIdsDrawOneFanPerTile)
{
    OpenWithPage();
    EXPECT_FALSE(GR_Texture_DrawTiled(page, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1));
    // 64-pixel tiles from x = 10 over a 100 x 100 area: starts -54, 10, 74 across and down.
    ASSERT_TRUE(GR_Texture_DrawTiled(page, 0, 0, 10, 10, 1, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1));
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 9u);
    EXPECT_EQ(draws[0].type, 6u);
    EXPECT_EQ(draws[0].Vertices<VertexTex>()[0].x, -54.0f);
    EXPECT_EQ(draws[8].Vertices<VertexTex>()[2].x, 74.0f + 64.0f);
}
