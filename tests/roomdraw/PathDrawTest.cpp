// Drawing a path as a line strip: a quarter of its length in segments (ties
// to even), shifted to start at (x, y) unless absolute.
#include "Files/Path/Path_Class.h"
#include "graphics_draw/DrawFixture.h"

namespace {

class PathDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
    }
    // An open straight path from (10, 20) along x.
    CPath* Line(float length)
    {
        // The caller owns the path and must delete it. With two points on one horizontal line, the
        // path is exactly as long as the argument.
        auto* path = new CPath();
        path->SetClosed(false);
        path->InsertPoint(0, 10, 20, 100);
        path->InsertPoint(1, 10 + length, 20, 100);
        return path;
    }
};

TEST_F(PathDrawTest, SegmentsAreAQuarterOfTheLengthRoundedToEven)
{
    struct Case {
        float length;
        // The lengths are picked for their ties: 2 / 4 = 0.5 gives 0, 6 / 4 = 1.5 gives 2, 10 / 4
        // = 2.5 gives 2 and 14 / 4 = 3.5 gives 4.
        uint32_t segments;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}, {6, 2}, {10, 2}, {14, 4}, {40, 10}};
    for (const Case& c : cases) {
        CPath* path = Line(c.length);
        ClearCalls();
        Draw_Path(path, 0, 0, true);
        const std::vector<RecordedDraw> draws = Flushed();
        // Zero segments must leave no draw at all, not an empty strip.
        if (c.segments == 0) {
            EXPECT_TRUE(draws.empty()) << c.length;
        } else {
            ASSERT_EQ(draws.size(), 1u) << c.length;
            EXPECT_EQ(draws[0].type, uint32_t(PRIM_LINESTRIP));
            EXPECT_EQ(draws[0].primitives, c.segments) << c.length;
        }
        delete path;
    }
}

TEST_F(PathDrawTest, RelativeDrawingStartsAtThePointAndAbsoluteShiftsThePath)
{
    CPath* path = Line(8);
    ClearCalls();
    Draw_Path(path, 100, 200, false);
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    // Length 8 gives 2 segments and so 3 vertices, 4 units apart.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].x, 100.0f);
    EXPECT_FLOAT_EQ(v[0].y, 200.0f);
    EXPECT_FLOAT_EQ(v[2].x, 108.0f);
    ClearCalls();
    // Here the point is added to the path's own coordinates: 10 + 100 = 110 and 20 + 200 = 220.
    Draw_Path(path, 100, 200, true);
    draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    v = draws[0].Vertices<VertexTex>();
    EXPECT_FLOAT_EQ(v[0].x, 110.0f);
    EXPECT_FLOAT_EQ(v[1].x, 114.0f);
    EXPECT_FLOAT_EQ(v[0].y, 220.0f);
    delete path;
}

} // namespace
