// The 3D primitive layer and the graphics recorder on the recording device:
// long primitives cut into draws with no vertex lost and the winding kept,
// the colour marks, texture-page mapping, the shapes' vertex counts, texture
// repeat restored on every way out, and the recorder's lists, recolouring
// and drawing at a translation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/Graphics_3D.h"
#include "graphics_draw/DrawFixture.h"

namespace {

// Feeds numbered vertices through the 3D calls and checks the draws the recording device logged.
// Primitive() stores each vertex's index in x, so a draw can be read back as a list of ints and
// compared with the list an uncut primitive would give. The derived recorder fixture sends the
// same calls into a GraphicsRecorder and reads its lists. The tests share the current primitive's
// vertex buffer, the batch behind it, the texture repeat state and the recorder pointer, so the
// call log is cleared just before the step under test.
class PrimitiveLayerTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
    }
    // The draws of a primitive of n vertices whose x counts them.
    std::vector<RecordedDraw> Primitive(int type, int n)
    {
        // Drops whatever earlier steps logged, so the draws returned belong to this primitive
        // alone.
        ClearCalls();
        GR_3D_PrimitiveBegin(type, -1);
        for (int i = 0; i < n; ++i)
            GR_3D_Vertex(float(i), 0, 0);
        GR_3D_PrimitiveEnd();
        return Flushed();
    }
    // Turns a draw's vertices back into their indexes. A float holds whole numbers of this size
    // exactly, so the cast loses nothing.
    static std::vector<int> Xs(const RecordedDraw& d)
    {
        std::vector<int> xs;
        for (const Vertex3D& v : d.Vertices<Vertex3D>())
            xs.push_back(int(v.x));
        return xs;
    }
};

TEST_F(PrimitiveLayerTest, ATriangleListOfAThousandVerticesIsCutIntoWholeTriangles)
{
    // 1000 is 333 x 3 + 1: the cut has to fall after a multiple of three, or a triangle would be
    // split between two parts.
    const std::vector<RecordedDraw> draws = Primitive(PRIM_TRIANGLELIST, 1000);
    // 999 then 1: the batch joins them into one list, so the vertex count is whole again.
    size_t vertices = 0;
    for (const RecordedDraw& d : draws) {
        // 36 bytes: three floats each for position and normal, four bytes of colour, two floats
        // for u and v.
        EXPECT_EQ(d.stride, 36u);
        vertices += d.bytes.size() / 36;
    }
    EXPECT_EQ(vertices, 999u) << "the last, lone vertex makes no triangle and is not drawn";
    // Ending a primitive leaves its last part in the buffer, so the count and vertex 999 can still
    // be read here.
    EXPECT_EQ(GR_3D_Count(), 1);
    EXPECT_EQ(GR_3D_Vertices()[0].x, 999.0f);
}

TEST_F(PrimitiveLayerTest, ALongStripIsCutIntoStripsThatKeepEveryTriangleAndItsWinding)
{
    // An odd and an even length, both long enough to need more than one part.
    for (int n : {2001, 1500}) {
        const std::vector<RecordedDraw> draws = Primitive(PRIM_TRIANGLESTRIP, n);
        ASSERT_GE(draws.size(), 2u) << n;
        // The triangles of all parts, each with its facing, against the single strip's.
        std::vector<std::vector<int>> triangles;
        for (const RecordedDraw& d : draws) {
            ASSERT_EQ(d.type, uint32_t(PRIM_TRIANGLESTRIP));
            const std::vector<int> xs = Xs(d);
            // Facing alternates along a strip, and the parity counts from the start of each part.
            // A part that began on an odd triangle of the original would therefore turn all its
            // triangles over; swapping the first two indexes for odd k makes that visible.
            for (size_t k = 0; k + 2 < xs.size(); ++k) {
                std::vector<int> t = k % 2 == 0 ? std::vector<int>{xs[k], xs[k + 1], xs[k + 2]}
                                                : std::vector<int>{xs[k + 1], xs[k], xs[k + 2]};
                // A vertex repeated to mend the parity gives triangles with two equal corners,
                // such as {5, 5, 6}. They cover no area and are left out of the comparison.
                if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
                    triangles.push_back(t);
            }
        }
        // A strip of n vertices has n - 2 triangles, 1498 for 1500. A lost triangle and one drawn
        // twice at a seam both change this count.
        ASSERT_EQ(triangles.size(), size_t(n - 2)) << n;
        for (int k = 0; k < n - 2; ++k) {
            const std::vector<int> expected = k % 2 == 0 ? std::vector<int>{k, k + 1, k + 2} : std::vector<int>{k + 1, k, k + 2};
            ASSERT_EQ(triangles[size_t(k)], expected) << n << " triangle " << k;
        }
    }
    // After an odd count the next strip starts with a repeated vertex.
    const std::vector<RecordedDraw> draws = Primitive(PRIM_TRIANGLESTRIP, 1001);
    ASSERT_EQ(draws.size(), 2u);
    // The first part ends at vertex 999. Starting again from 998 makes triangle 998 the first of
    // its part, and as 998 is even its facing stays right.
    EXPECT_EQ(Xs(draws[1]), (std::vector<int>{998, 999, 1000})) << "an even count continues with the last two";
}

TEST_F(PrimitiveLayerTest, FanPartsKeepTheFirstVertexAndLineStripsTheLast)
{
    std::vector<RecordedDraw> draws = Primitive(PRIM_TRIANGLEFAN, 1500);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Xs(draws[0]).size(), 1000u);
    const std::vector<int> second = Xs(draws[1]);
    // The second part is the hub 0, the last rim vertex 999 and then 1000 to 1499: 2 + 500 = 502.
    // The triangles add up: 998 + 500 = 1498, which is 1500 - 2.
    ASSERT_EQ(second.size(), 502u);
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(second[1], 999);
    EXPECT_EQ(second.back(), 1499);
    draws = Primitive(PRIM_LINESTRIP, 1200);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Xs(draws[1]).front(), 999);
    // Vertices 999 to 1199 are 201. Repeating 999 keeps the line from 999 to 1000, which would
    // otherwise be missing at the seam.
    EXPECT_EQ(Xs(draws[1]).size(), 201u);
}

TEST_F(PrimitiveLayerTest, EndTwiceEmitsTheSameVerticesTwiceAndTypesOutsideTheRangeNever)
{
    GR_3D_PrimitiveBegin(PRIM_LINELIST, -1);
    GR_3D_Vertex(1, 2, 3);
    GR_3D_Vertex(4, 5, 6);
    GR_3D_PrimitiveEnd();
    // Ending does not empty the buffer, so the second call emits the same line again. The batch
    // joins both lists into one draw of two lines.
    GR_3D_PrimitiveEnd();
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitives, 2u);
    ClearCalls();
    GR_3D_PrimitiveBegin(9, -1);
    // 2500 vertices go well past the length at which the other types are cut, so neither a full
    // buffer nor the end may draw for an unknown type.
    for (int i = 0; i < 2500; ++i)
        GR_3D_Vertex(0, 0, 0);
    GR_3D_PrimitiveEnd();
    EXPECT_TRUE(Flushed().empty());
}

TEST_F(PrimitiveLayerTest, ColoursCarryTheirMarksAndPageEntriesMapTextureCoordinates)
{
    Draw_SetColour(0x3366FF);
    Draw_SetAlpha(1.0f);
    GR_3D_PrimitiveBegin(PRIM_POINTLIST, -1);
    GR_3D_Vertex(0, 0, 0);
    GR_3D_VertexColour(0, 0, 0, 0x102030, 0.5f);
    GR_3D_VertexNormalTextureColour(0, 0, 0, 1, 2, 3, 0.25f, 0.5f, 0x0000FE, 2.0f);
    const Vertex3D* v = GR_3D_Vertices();
    // Draw colours hold red in the low byte, so 0x3366FF becomes red FF, green 66, blue 33 in the
    // device's order. Clearing bit 0 turns blue 33 into 32; this is the mark of a vertex that took
    // the draw colour.
    EXPECT_EQ(v[0].colour, 0xFFFF6632u) << "the draw colour with bit 0 cleared";
    EXPECT_EQ(v[1].colour, 0x7F312010u) << "red's lowest bit set, alpha 0.5 truncated";
    // Red FE gains its lowest bit and becomes FF; the alpha of 2 is clamped to 1, giving FF.
    EXPECT_EQ(v[2].colour, 0xFFFF0000u);
    EXPECT_EQ(v[2].nz, 3.0f);
    EXPECT_EQ(v[2].u, 0.25f) << "no page entry: stored unchanged";

    // A 256-wide page with an entry of crop width 32 at x = 64.
    const int page = SolidTexture(256, 128);
    TexturePageEntry entry{64, 32, 32, 16, 0, 0, 32, 16, 32, 16, int16_t(page)};
    const int64_t handle = TextureHandle_FromEntry(reinterpret_cast<const uint8_t*>(&entry));
    GR_3D_PrimitiveBegin(PRIM_POINTLIST, handle);
    GR_3D_VertexTexture(0, 0, 0, 1, 1);
    // u is (64 + 1 x 32) / 256 = 0.375, and v is (32 + 1 x 16) / 128 = 0.375.
    EXPECT_EQ(GR_3D_Vertices()[0].u, 0.375f);
    EXPECT_EQ(GR_3D_Vertices()[0].v, 0.375f);
    GR_3D_PrimitiveEnd();
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().texture, DeviceTextureOf(page));
    // The entry is a local of this test, so its handle is withdrawn while the address still
    // belongs to it.
    TextureHandle_Forget(reinterpret_cast<const uint8_t*>(&entry));
    // A value that names no texture and no entry draws untextured and reads nothing.
    GR_3D_PrimitiveBegin(PRIM_POINTLIST, 0x7FFFFFFF);
    GR_3D_VertexTexture(0, 0, 0, 1, 1);
    EXPECT_EQ(GR_3D_Vertices()[0].u, 1.0f);
}

TEST_F(PrimitiveLayerTest, ShapesEmitTheirVertexCountsWithStepsClampedAndRepeatRestored)
{
    // Expected vertex counts per draw. 500 steps are clamped to 128: fans of 1 + 129 and a strip
    // of 2 x 129. A cone of 24 has a side strip of 2 x 25 and a base fan of 1 + 25; the ellipsoid
    // has 12 strips of 2 x 25.
    struct Case {
        const char* shape;
        int steps;
        std::vector<size_t> vertices; // per draw
    } cases[] = {
        {"block", 0, {36}},
        {"cylinder", 2, {5, 8, 5}},     // 3 steps: fans of 1 + 4, a strip of 2 x 4
        {"cylinder", 500, {130, 258, 130}},
        {"cone", 24, {50, 26}},
        {"ellipsoid", 24, std::vector<size_t>(12, 50)},
        {"wall", 0, {4}},
        {"floor", 0, {4}},
    };
    for (const Case& c : cases) {
        // Repeat is switched off and pending work flushed before the log is cleared, so a wrap
        // state found below was set by the shape itself.
        GR_D3D_SetTextureRepeat(false);
        GraphicsFlush();
        ClearCalls();
        const std::string s = c.shape;
        if (s == "block") GR_3D_DrawBlock(0, 0, 0, 10, 10, 10, -1, 1, 1);
        if (s == "cylinder") GR_3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, true, c.steps);
        if (s == "cone") GR_3D_DrawCone(0, 0, 0, 10, 10, 10, -1, 1, 1, true, c.steps);
        if (s == "ellipsoid") GR_3D_DrawEllipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, c.steps);
        if (s == "wall") GR_3D_DrawWall(0, 0, 0, 10, 10, 10, -1, 1, 1);
        if (s == "floor") GR_3D_DrawFloor(0, 0, 0, 10, 10, 10, -1, 1, 1);
        std::vector<size_t> counts;
        for (const RecordedDraw& d : Draws())
            counts.push_back(d.bytes.size() / 36);
        EXPECT_EQ(counts, c.vertices) << c.shape << " " << c.steps;
        EXPECT_FALSE(GR_D3D_GetTextureRepeat()) << c.shape;
        // Repeat was on for the shape's draws.
        bool wrapped = false;
        for (const Host::RecordedCall& call : Calls())
            if (call.kind == Host::RecordedCall::Kind::SetSamplerState && call.args[0] == 0 && call.args[1] == Host::Gfx::SAMP_ADDRESSU)
                wrapped = wrapped || call.args[2] == Host::Gfx::TADDRESS_WRAP;
        EXPECT_TRUE(wrapped) << c.shape;
    }
    // A wall whose ends coincide draws nothing and leaves repeat as it was.
    ClearCalls();
    // The wall runs from (5, 5) to (5, 5) and the floor has no width in x. Both must return
    // without leaving repeat switched on.
    GR_3D_DrawWall(5, 5, 0, 5, 5, 10, -1, 1, 1);
    GR_3D_DrawFloor(5, 5, 3, 5, 9, 3, -1, 1, 1);
    EXPECT_TRUE(Flushed().empty());
    EXPECT_FALSE(GR_D3D_GetTextureRepeat());
}

TEST_F(PrimitiveLayerTest, TheBlockFacesOutwardsWithTheTableNormals)
{
    GR_3D_DrawBlock(0, 0, 0, 2, 4, 6, -1, 3, 5);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<Vertex3D> v = draws[0].Vertices<Vertex3D>();
    ASSERT_EQ(v.size(), 36u);
    for (size_t f = 0; f < 6; ++f) {
        // Every vertex of a face lies on its plane, on the side the normal points to.
        const Vertex3D& a = v[f * 6];
        const float centre[3] = {1, 2, 3};
        // The dot product of the normal and the way from the block's centre to the corner. On the
        // plane z = 6 with normal (0, 0, 1) it is 3; a normal pointing inwards would make it
        // negative.
        const float outward = (a.x - centre[0]) * a.nx + (a.y - centre[1]) * a.ny + (a.z - centre[2]) * a.nz;
        EXPECT_GT(outward, 0.0f) << "face " << f;
        // The corners repeat as a, b, c, c, d, a.
        EXPECT_EQ(v[f * 6 + 2].x, v[f * 6 + 3].x);
        EXPECT_EQ(v[f * 6 + 5].y, a.y);
    }
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[1].v, 5.0f);
    EXPECT_EQ(v[7].u, 3.0f) << "the top face's second corner is (x2, y1 : H 0)";
    EXPECT_EQ(v[7].v, 0.0f);
}

class RecorderTest : public PrimitiveLayerTest {
protected:
    // The recorder is emptied and detached before the base fixture is torn down, since its lists
    // may hold device buffers and later calls must not reach a destroyed object.
    void TearDown() override
    {
        recorder.Free();
        GR_3D_SetRecorder(nullptr);
        PrimitiveLayerTest::TearDown();
    }
    // Reads up to count, not capacity: the array may have room beyond the vertices in use.
    std::vector<int> Recorded(RecorderListKind kind)
    {
        std::vector<int> xs;
        const RecorderList& list = recorder.lists[kind];
        for (int i = 0; i < list.count; ++i)
            xs.push_back(int(list.vertices[i].x));
        return xs;
    }
    // The recorder is attached for this one primitive only, so whatever a test draws afterwards
    // goes to the batch again.
    void Record(int type, int n)
    {
        GR_3D_SetRecorder(&recorder);
        GR_3D_PrimitiveBegin(type, -1);
        for (int i = 0; i < n; ++i)
            GR_3D_Vertex(float(i), 0, 0);
        GR_3D_PrimitiveEnd();
        GR_3D_SetRecorder(nullptr);
    }
    GraphicsRecorder recorder;
};

TEST_F(RecorderTest, StripsFansAndLineStripsBecomeLists)
{
    Record(PRIM_TRIANGLESTRIP, 5);
    // The odd triangle 1, 2, 3 is written as 3, 2, 1, because a list has no alternating facing to
    // turn it round.
    EXPECT_EQ(Recorded(RECORDER_TRIANGLES), (std::vector<int>{0, 1, 2, 3, 2, 1, 2, 3, 4}));
    recorder.Free();
    Record(PRIM_TRIANGLEFAN, 4);
    EXPECT_EQ(Recorded(RECORDER_TRIANGLES), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    Record(PRIM_LINESTRIP, 3);
    EXPECT_EQ(Recorded(RECORDER_LINES), (std::vector<int>{0, 1, 1, 2}));
    Record(PRIM_POINTLIST, 2);
    Record(PRIM_TRIANGLESTRIP, 2);
    Record(PRIM_LINESTRIP, 1);
    EXPECT_EQ(Recorded(RECORDER_POINTS), (std::vector<int>{0, 1}));
    // The 6 are those the fan of four left behind; the lists were not freed in between.
    EXPECT_EQ(recorder.lists[RECORDER_TRIANGLES].count, 6) << "a strip of two vertices adds nothing";
    EXPECT_TRUE(Flushed().empty()) << "recorded geometry never reaches the batch";
}

TEST_F(RecorderTest, RecolouringReplacesOnlyTheRecordedColourAndLetsTheBuffersGo)
{
    Draw_SetColour(0x00FF00);
    // Vertices that take the draw colour are stored with bit 0 cleared, so the recorded colour
    // must be cleared the same way to match them.
    recorder.recordedColour = g_DrawState.colour & ~1u;
    GR_3D_SetRecorder(&recorder);
    GR_3D_PrimitiveBegin(PRIM_POINTLIST, -1);
    GR_3D_Vertex(0, 0, 0);
    GR_3D_VertexColour(1, 0, 0, 0x0000FF, 1);
    GR_3D_PrimitiveEnd();
    GR_3D_SetRecorder(nullptr);
    recorder.Draw(0, 0, 0);
    ASSERT_NE(recorder.lists[RECORDER_POINTS].buffer, nullptr);
    recorder.Recolour(0xFF123457);
    EXPECT_EQ(recorder.lists[RECORDER_POINTS].vertices[0].colour, 0xFF123456u);
    EXPECT_EQ(recorder.lists[RECORDER_POINTS].vertices[1].colour, 0xFFFF0000u);
    // The buffer made by Draw holds the old colours, so recolouring has to drop it for the next
    // draw to build a new one.
    EXPECT_EQ(recorder.lists[RECORDER_POINTS].buffer, nullptr);
    // The same colour again still lets the buffers go; a marked recorder is never recoloured.
    recorder.Draw(0, 0, 0);
    recorder.Recolour(0xFF123456);
    EXPECT_EQ(recorder.lists[RECORDER_POINTS].buffer, nullptr);
    recorder.recordedColour = GraphicsRecorder_NoDrawColour;
    recorder.Recolour(0xFF000000);
    EXPECT_EQ(recorder.lists[RECORDER_POINTS].vertices[0].colour, 0xFF123456u);
}

TEST_F(RecorderTest, DrawingMovesTheGeometryBeforeTheWorldMatrixAndRestoresIt)
{
    Record(PRIM_TRIANGLELIST, 3);
    Record(PRIM_LINELIST, 2);
    Matrix4 scale;
    Matrix_BuildScaling(&scale, 2, 2, 2);
    GR_D3D_SetMatrix(MATRIX_WORLD, scale);
    ClearCalls();
    recorder.Draw(10, 0, 0);
    std::vector<Host::Gfx::Matrix> worlds;
    std::vector<uint32_t> draws;
    for (const Host::RecordedCall& call : Calls()) {
        if (call.kind == Host::RecordedCall::Kind::SetTransform && call.args[0] == Host::Gfx::TS_WORLD)
            worlds.push_back(call.matrix);
        if (call.kind == Host::RecordedCall::Kind::DrawPrimitive)
            draws.push_back(call.args[0]);
    }
    ASSERT_EQ(worlds.size(), 2u);
    // Moving first and scaling after gives 10 x 2 = 20; the other order would leave 10.
    EXPECT_EQ(worlds[0].m[3][0], 20.0f) << "(10, 0, 0) then the scale of 2";
    EXPECT_EQ(worlds[1].m[3][0], 0.0f) << "the world matrix is back";
    EXPECT_EQ(draws, (std::vector<uint32_t>{Host::Gfx::PT_TRIANGLELIST, Host::Gfx::PT_LINELIST}));
    EXPECT_EQ(recorder.lists[RECORDER_TRIANGLES].capacity, 3) << "shrunk to fit when its buffer was made";
}

TEST_F(RecorderTest, AListStopsGrowingAtItsLimit)
{
    RecorderList list;
    EXPECT_TRUE(GraphicsRecorder::GrowArray(&list, 5));
    EXPECT_EQ(list.capacity, 5);
    EXPECT_TRUE(GraphicsRecorder::GrowArray(&list, 1));
    // 5 + 1 = 6 no longer fits, so the capacity doubles from 5 to 10 instead of growing by one.
    EXPECT_EQ(list.capacity, 10);
    EXPECT_FALSE(GraphicsRecorder::GrowArray(&list, GraphicsRecorder_MaxVertices));
    // The refused request leaves the count as it was.
    EXPECT_EQ(list.count, 6);
    EXPECT_FALSE(GraphicsRecorder::GrowArray(&list, -7));
    EXPECT_TRUE(GraphicsRecorder::GrowArray(&list, -1));
    // The -1 takes the capacity from 10 down to 6, the count read above.
    EXPECT_EQ(list.capacity, 6);
    // Hands the array to the fixture's recorder, whose Free in TearDown releases it.
    recorder.lists[0] = list;
}

} // namespace
