// The draw state and the shape builders: the exact vertex lists of
// rectangles, circles, rounded rectangles, lines, arrows, health bars and the
// user primitive, and how shapes share batches.
#include "DrawFixture.h"

#include <cmath>

namespace {

// Drops everything but x and y, so that whole vertex lists can be compared at once. The comparison
// is exact, and it checks the order of the vertices as well as their places.
template <class V>
std::vector<std::pair<float, float>> Positions(const std::vector<V>& v)
{
    std::vector<std::pair<float, float>> p;
    for (const V& x : v)
        p.emplace_back(x.x, x.y);
    return p;
}

using Points = std::vector<std::pair<float, float>>;

} // namespace

TEST(DrawStateTest, CirclePrecisionIsAMultipleOfFourFromFourToSixtyFour)
{
    // The value is held between 4 and 64 and rounded down to a multiple of 4, so 30 gives 28 and 7
    // gives 4. Round rectangles rely on this, as each of their corners takes a quarter of the
    // steps.
    const int cases[][2] = {{0, 4}, {-3, 4}, {65, 64}, {30, 28}, {24, 24}, {7, 4}, {64, 64}};
    for (const auto& c : cases) {
        Draw_SetCirclePrecision(c[0]);
        EXPECT_EQ(Draw_GetCirclePrecision(), c[1]) << c[0];
    }
    Draw_SetCirclePrecision(4);
    // The expected value is about -4.4e-8 and not 0, because pi is rounded to a float before the
    // cosine is taken.
    EXPECT_FLOAT_EQ(g_DrawState.circleCos[1], 0.0f + std::cos(2.0 * 3.1415927f / 4));
    EXPECT_EQ(g_DrawState.circleSin[1], 1.0f);
    // Entry 4 repeats the angle of entry 0, so the tables hold one entry more than the precision
    // and outlines can close without wrapping the index.
    EXPECT_EQ(g_DrawState.circleCos[4], 1.0f);
    Draw_InitDefaults();
    EXPECT_EQ(Draw_GetCirclePrecision(), 24);
}

TEST(DrawStateTest, AlphaAndColourForms)
{
    Draw_SetColour(0x123456);
    Draw_SetAlpha(2.0f);
    EXPECT_EQ(g_DrawState.alpha, 255);
    // 0.5 * 255 = 127.5 is truncated to 127, so reading the alpha back gives 127 / 255, about
    // 0.498, and not the 0.5 that was set.
    Draw_SetAlpha(0.5f);
    EXPECT_EQ(g_DrawState.alpha, 127);
    EXPECT_EQ(Draw_GetAlpha(), 127.0f / 255.0f);
    // Colours come in with red in the low byte and are stored for the device with red and blue
    // exchanged, under the alpha: 0x123456 becomes 0x7F563412. Draw_GetColour exchanges them back
    // but keeps the alpha byte.
    EXPECT_EQ(g_DrawState.colour, 0x7F563412u);
    EXPECT_EQ(Draw_GetColour(), 0x7F123456u);
    Draw_SetAlpha(-1.0f);
    EXPECT_EQ(g_DrawState.alpha, 0);
    // NaN compares false with every limit, so a plain clamp could let it through to the
    // conversion; the result must be 0.
    Draw_SetAlpha(std::nanf(""));
    EXPECT_EQ(g_DrawState.alpha, 0);
    // Each part is cut to its low byte: 0x156 becomes 0x56 and does not spill into the
    // neighbouring bits.
    EXPECT_EQ(Colour_Make(0x12, 0x34, 0x156), 0x563412);
    // This test runs without the fixture, so it puts the shared draw state back itself.
    Draw_SetAlpha(1.0f);
    Draw_SetColour(0);
}

TEST_F(DrawTest, RectanglesCoverTheirEdgesWithTheOffsets)
{
    Open();
    Draw_Rectangle(20, 20, 10, 10, false); // corners in any order
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, static_cast<const void*>(Draw_WhiteTexture()->texture));
    // After sorting, the offset of 1 goes on the far edges alone: 10 stays and 20 becomes 21,
    // which covers the last row and column of pixels.
    EXPECT_EQ(Positions(draws[0].Vertices<VertexTex>()),
              (Points{{10, 10}, {21, 10}, {21, 21}, {21, 21}, {10, 21}, {10, 10}}));

    ClearCalls();
    Draw_Rectangle(10, 10, 20, 20, true);
    draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, 3u);
    // For an outline the offset goes on all four corners, so 10 to 20 becomes 11 to 21. The strip
    // repeats its first vertex to close, and a point list then draws the four corners once more.
    EXPECT_EQ(Positions(draws[0].Vertices<VertexTex>()), (Points{{11, 11}, {21, 11}, {21, 21}, {11, 21}, {11, 11}}));
    EXPECT_EQ(draws[1].type, 1u);
    EXPECT_EQ(Positions(draws[1].Vertices<VertexTex>()), (Points{{11, 11}, {21, 11}, {21, 21}, {11, 21}}));
}

TEST_F(DrawTest, ColouredRectanglesMoveWholeEdgesAndKeepColoursAtCorners)
{
    Open();
    Draw_RectangleColour(0, 0, 9, 9, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 6u);
    std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 5u);
    // 9 + 1 = 10 is whole: the far edges move to 10.01.
    EXPECT_EQ(Positions(v), (Points{{0, 0}, {10.01f, 0}, {10.01f, 10.01f}, {0, 10.01f}, {0, 0}}));
    // The fan starts at the top left and goes round clockwise on the screen. 0x0000FF is red in
    // the caller's order, hence 0xFFFF0000 on the device.
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);
    EXPECT_EQ(v[2].colour, 0xFF0000FFu);
    EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[4].colour, v[0].colour);

    // Corners given the other way round: the offsets go on the second corner
    // before sorting, and the colours stay with the corner positions.
    ClearCalls();
    // The second corner 0 becomes 0 + 1 = 1 and the first stays 9. Sorted, the box runs from 1 to
    // 9, and since 9 is whole the far edge moves to 9.01.
    Draw_RectangleColour(9, 9, 0, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, true);
    draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 3u);
    v = draws[0].Vertices<VertexTex>();
    EXPECT_EQ(Positions(v), (Points{{1, 1}, {9.01f, 1}, {9.01f, 9.01f}, {1, 9.01f}, {1, 1}}));
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(v[2].colour, 0xFF0000FFu);
}

// The fixture's defaults give a precision of 24. A filled circle is a list of 24 separate
// triangles, so the centre is repeated in each, and an outline is a strip of 25 vertices, the last
// equal to the first.
TEST_F(DrawTest, CirclesFollowThePrecision)
{
    Open();
    Draw_SetColour(0x00FF00);
    Draw_Circle(100, 100, 10, false);
    Draw_Circle(100, 100, 10, true);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitives, 24u); // 72 vertices
    EXPECT_EQ(draws[0].stride, 16u);
    const std::vector<Vertex2D> filled = draws[0].Vertices<Vertex2D>();
    ASSERT_EQ(filled.size(), 72u);
    EXPECT_EQ(filled[0].x, 101.0f); // the centre, with the offsets
    EXPECT_EQ(filled[1].x, 111.0f); // rim point 0
    EXPECT_EQ(filled[1].y, 101.0f);
    EXPECT_EQ(filled[0].colour, 0xFF00FF00u);
    EXPECT_EQ(draws[1].type, 3u);
    const std::vector<Vertex2D> outline = draws[1].Vertices<Vertex2D>();
    ASSERT_EQ(outline.size(), 25u);
    EXPECT_EQ(outline[24].x, outline[0].x);
    // Step 6 of 24 is a quarter turn, so the point lies at 101 + 10 = 111 in y. The tolerance
    // takes up the rounding of pi in the tables.
    EXPECT_NEAR(outline[6].y, 111.0f, 1e-4); // a quarter round
}

TEST_F(DrawTest, RoundRectanglesHaveFourArcsAndAClosingVertex)
{
    Open();
    Draw_RoundRect(0, 0, 40, 20, 10, 10, false);
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 6u);
    std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    // One centre, four arcs of 24 / 4 + 1 = 7 vertices and one closing vertex make 30.
    ASSERT_EQ(v.size(), 30u);
    // 40 and 20 are whole: 40.01 and 20.01, then the offsets.
    EXPECT_FLOAT_EQ(v[0].x, (1.0f + 41.01f) / 2.0f);
    // The radius arguments are full widths of the corner ellipse, so 10 means a radius of 5. The
    // centre is 21.005, the arc's own centre lies 15.005 further right, and the rim ends at 41.01.
    EXPECT_FLOAT_EQ(v[1].x, v[0].x + (40.01f / 2.0f - 5.0f) + 5.0f); // rim of the first arc at angle 0
    EXPECT_EQ(v[29].x, v[1].x);
    EXPECT_EQ(v[29].y, v[1].y);
    // Arcs share no vertices: the second starts at the first one's last angle around the next centre.
    EXPECT_NEAR(v[8].x, v[7].x - 2 * (40.01f / 2.0f - 5.0f), 1e-4);
    EXPECT_NEAR(v[8].y, v[7].y, 1e-4);
    for (const VertexTex& p : v)
        EXPECT_EQ(p.u + p.v, 0.0f);

    // Radii larger than the box are cut to its width and height; the outline starts on the rim.
    ClearCalls();
    Draw_RoundRect(0, 0, 4, 4, 100, 100, true);
    draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 3u);
    v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 30u);
    // An outline keeps the count of 30 but puts a rim vertex in slot 0, where the filled form has
    // its centre. A centre there would draw a stray line into the shape.
    EXPECT_EQ(v[0].x, v[1].x);
    float minX = v[0].x, maxX = v[0].x;
    for (const VertexTex& p : v)
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    EXPECT_NEAR(maxX - minX, 4.01f, 1e-4);
}

TEST_F(DrawTest, LinesOfAWidthAndArrows)
{
    Open();
    Draw_LineWidth(0, 0, 10, 0, 4);
    Draw_LineWidth(5, 5, 5, 5, 4); // zero length: nothing
    Draw_Arrow(0, 0, 0, 0, 5);     // nothing
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    // Half of the width 4 goes to each side of the line at y = 0 + 1, which gives 3 and -1.
    EXPECT_EQ(Positions(draws[0].Vertices<Vertex2D>()), (Points{{1, 3}, {11, 3}, {11, -1}, {1, -1}}));

    ClearCalls();
    Draw_Arrow(0, 0, 30, 0, 50); // the head is cut to the length
    draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Positions(draws[0].Vertices<Vertex2D>()), (Points{{1, 1}, {31, 1}}));
    // The head is cut from 50 to the line's length of 30, so its base falls back to the start at x
    // = 1. Its half width is a third of that length, 10, hence y = 11 and y = -9.
    EXPECT_EQ(Positions(draws[1].Vertices<VertexTex>()), (Points{{1, 11}, {31, 1}, {1, -9}}));
}

// Four shapes give three draws. The triangle and the filled rectangle are both triangle lists with
// the same vertex and texture, so they join; the point and the line have other primitive types and
// each start a new batch.
TEST_F(DrawTest, ShapesOfOneVertexSizeShareABatch)
{
    Open();
    Draw_Triangle(0, 0, 10, 0, 0, 10, false);
    Draw_Rectangle(0, 0, 5, 5, false);
    Draw_Point(1, 1);
    Draw_Line(0, 0, 5, 5);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].primitives, 3u); // the triangle and the rectangle's two
    EXPECT_EQ(draws[1].type, 1u);
    EXPECT_EQ(draws[2].type, 2u);
}

TEST_F(DrawTest, HealthBarsFillByAmountAndBlendTheirColours)
{
    Open();
    struct Case {
        float amount;
        size_t draws;
        uint32_t barColour; // device colour of the bar, 0 when none
        float barRight;
    };
    // The amount is a percentage held between 0 and 100, so -5 behaves like 0 and 150 like 100.
    // The bar's right edge is the filled width plus the offset: 100 * 50 / 100 + 1 = 51.
    const Case cases[] = {
        {-5, 2, 0, 0}, {0, 2, 0, 0},
        {150, 4, 0xFF0000FFu, 101.0f},  // full, in the max colour (blue)
        {50, 4, 0xFF00FF00u, 51.0f},    // half, in the mid colour (green)
    };
    for (const Case& c : cases) {
        ClearCalls();
        Draw_Healthbar(0, 0, 100, 10, c.amount, 0x808080, 0x0000FF, 0x00FF00, 0xFF0000, 0, true, true);
        const std::vector<RecordedDraw> draws = Flushed();
        // Back (fan), border (strip), then bar (fan) and its border (strip).
        ASSERT_EQ(draws.size(), c.draws) << c.amount;
        EXPECT_EQ(draws[0].Vertices<VertexTex>()[0].colour, 0xFF808080u);
        EXPECT_EQ(draws[1].Vertices<VertexTex>()[0].colour, 0xFF000000u);
        if (c.draws == 4) {
            const std::vector<VertexTex> bar = draws[2].Vertices<VertexTex>();
            EXPECT_EQ(bar[0].colour, c.barColour) << c.amount;
            // Vertex 1 of the fan is the top right corner. Whole edges are moved by 0.01 as for
            // coloured rectangles, so 51 is expected at 51.01.
            EXPECT_FLOAT_EQ(bar[1].x, c.barRight + (c.barRight == std::floor(c.barRight) ? 0.01f : 0.0f)) << c.amount;
        }
    }
}

TEST_F(DrawTest, ButtonsAreTwoTrianglesAndAFace)
{
    Open();
    Draw_SetColour(0x0000FF);
    Draw_Button(0, 0, 20, 10, true);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    // Two edge triangles of 3 vertices and a face of 6 share one batch. They have to be submitted
    // in this order, since the face is drawn over the triangles and leaves their outer rim
    // visible.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[3].colour, 0xFF808080u);
    EXPECT_EQ(v[6].colour, 0xFFFF0000u);
    EXPECT_EQ(Positions(std::vector<VertexTex>(v.begin() + 6, v.end())),
              (Points{{2, 2}, {19, 2}, {19, 9}, {19, 9}, {2, 9}, {2, 2}}));
}

TEST_F(DrawTest, TheUserPrimitiveHoldsAtMost1001Vertices)
{
    Open();
    Draw_PrimitiveBegin(PRIM_POINTLIST, -1);
    // The 1002nd vertex is dropped without an error, and the count stays at 1001.
    for (int i = 0; i < 1002; ++i)
        Draw_Vertex(float(i), 0);
    EXPECT_EQ(Draw_PrimitiveCount(), 1001);
    Draw_PrimitiveEnd();
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitives, 1001u);
    EXPECT_EQ(draws[0].Vertices<VertexTex>()[1000].x, 1000.0f); // no offsets on user vertices
    EXPECT_EQ(draws[0].texture, nullptr);

    // Ending again submits the same vertices again.
    ClearCalls();
    Draw_PrimitiveEnd();
    EXPECT_EQ(Flushed().size(), 1u);

    ClearCalls();
    // A line list with a single vertex has no complete line, and 9 is not a primitive type.
    // Neither may reach the device.
    Draw_PrimitiveBegin(PRIM_LINELIST, -1);
    Draw_Vertex(0, 0);
    Draw_PrimitiveEnd();
    Draw_PrimitiveBegin(9, -1);
    Draw_Vertex(0, 0);
    Draw_PrimitiveEnd();
    EXPECT_TRUE(Flushed().empty());
}

TEST_F(DrawTest, UserPrimitivesMapTextureCoordinatesIntoTheirPage)
{
    Open();
    const int page = SolidTexture(64, 32);
    // The entry starts at (16, 8) on a page of 64 by 32, and its 20 by 10 size sets the mapping. A
    // u of 1 gives (16 + 20) / 64 = 36 / 64 and a v of 1 gives (8 + 10) / 32 = 18 / 32.
    TexturePageEntry entry{16, 8, 10, 12, 0, 0, 20, 10, 20, 10, int16_t(page)};
    const int64_t handle = TextureHandle_FromEntry(reinterpret_cast<const uint8_t*>(&entry));
    Draw_PrimitiveBegin(PRIM_TRIANGLESTRIP, handle);
    Draw_VertexTexture(0, 0, 0, 0);
    Draw_VertexTextureColour(1, 0, 1, 1, 0x0000FF, 0.5f);
    Draw_VertexColour(0, 1, 0x00FF00, 2.0f);
    Draw_PrimitiveEnd();
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, DeviceTextureOf(page));
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    EXPECT_FLOAT_EQ(v[0].u, 16 / 64.0f);
    EXPECT_FLOAT_EQ(v[0].v, 8 / 32.0f);
    EXPECT_FLOAT_EQ(v[1].u, 36 / 64.0f);
    EXPECT_FLOAT_EQ(v[1].v, 18 / 32.0f);
    EXPECT_EQ(v[1].colour, 0x7FFF0000u);
    EXPECT_EQ(v[2].colour, 0xFF00FF00u);
    // A vertex given without texture coordinates keeps a plain 0. It is not mapped into the page,
    // where 0 would have become 16 / 64.
    EXPECT_EQ(v[2].u, 0.0f);

    // A texture id in use is taken as it is.
    ClearCalls();
    Draw_PrimitiveBegin(PRIM_POINTLIST, page);
    Draw_VertexTexture(0, 0, 0.5f, 0.5f);
    Draw_PrimitiveEnd();
    draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Vertices<VertexTex>()[0].u, 0.5f);
    // The entry lives on this test's stack, so its handle is dropped while the address still
    // belongs to it.
    TextureHandle_Forget(reinterpret_cast<const uint8_t*>(&entry));
}

TEST_F(DrawTest, AnIllegalPrimitiveTextureIsAFatalError)
{
    Open();
    for (int64_t bad : {int64_t(500), int64_t(16384), int64_t(20000), TextureHandle_First + 12345}) {
        // The flag and the captured text are cleared on each pass, so an error from one id cannot
        // satisfy the checks for the next.
        g_RuntimeErrors.endingByError = false;
        release.text.clear();
        Draw_PrimitiveBegin(PRIM_POINTLIST, bad);
        EXPECT_NE(release.text.find("Illegal texture supplied."), std::string::npos) << bad;
        EXPECT_TRUE(g_RuntimeErrors.endingByError);
        // The headless run carries on after the fatal error, so the primitive must have been begun
        // in a usable state without a texture.
        Draw_Vertex(0, 0);
        Draw_PrimitiveEnd();
        EXPECT_EQ(Flushed().size(), 1u); // an untextured primitive
        ClearCalls();
    }
}

TEST_F(DrawTest, ClearsFlushFirstAndClearEverything)
{
    Open();
    // This point is still waiting in the batch when the clear is asked for. Without the flush it
    // would reach the device afterwards and show on the cleared target.
    Draw_Point(0, 0);
    Draw_Clear(0xFF0000FFu);
    using Kind = Host::RecordedCall::Kind;
    std::vector<Kind> order;
    for (const Host::RecordedCall& c : Calls())
        if (c.kind == Kind::DrawPrimitive || c.kind == Kind::Clear) {
            order.push_back(c.kind);
            if (c.kind == Kind::Clear) {
                // 7 sets all three clear flags of Direct3D 9: the target, the depth buffer and the
                // stencil.
                EXPECT_EQ(c.args[1], 7u);
                EXPECT_EQ(c.args[2], 0xFFFF0000u);
            }
        }
    EXPECT_EQ(order, (std::vector<Kind>{Kind::DrawPrimitive, Kind::Clear}));
    ClearCalls();
    Draw_ClearAlpha(0x00FF00, 0.5f);
    ASSERT_EQ(Count(Kind::Clear), 1u);
    EXPECT_EQ(Calls().back().args[2], 0x7F00FF00u);
}
