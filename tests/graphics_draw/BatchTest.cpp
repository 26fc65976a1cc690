// The vertex batcher on the recording device: which allocations share a draw
// call, the three buffer modes, the ring buffer's wrap and growth, the pool's
// four-frame reuse, and frozen-buffer draws.
#include "DrawFixture.h"

#include "Files/Debug/Debug_Overlay.h"

using Kind = Host::RecordedCall::Kind;

namespace {

// Vertices are allocated from the batcher, written by the caller and sent when a flush or a change
// closes the batch; the tests then compare the draws that the recording device logged. AllocVerts
// only reserves space, so the helpers here fill it at once, before anything can flush it.
// Flushed() sends the open batch before it collects the draws, while Draws() only looks, which
// lets tests tell a forced flush from a pending batch. Tests of offsets, buffer creation or call
// order read the raw log instead, and clear it first where earlier calls would be counted.
void Triangle(NativeTexture* texture, int format, float x)
{
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, format, 3));
    v[0] = VertexTex{x, 0, 0, 0xFF0000FFu, 0, 0};
    v[1] = VertexTex{x + 1, 0, 0, 0xFF0000FFu, 1, 0};
    v[2] = VertexTex{x, 1, 0, 0xFF0000FFu, 0, 1};
}

// Reserves zeroed vertices of any primitive type, not only points. The byte size comes from the
// format, so a stride and a format code both work.
void Points(int type, int format, int count)
{
    auto* v = static_cast<uint8_t*>(GR_D3D_AllocVerts(type, nullptr, format, count));
    std::memset(v, 0, size_t(count) * size_t(GR_D3D_FVFVertexSize(GR_D3D_StrideToFVF(format))));
}

// Lists the byte lengths of the vertex buffers created since the log was last cleared, in order.
// Failed creations are left out.
std::vector<uint32_t> CreatedBufferLengths(const std::vector<Host::RecordedCall>& calls)
{
    std::vector<uint32_t> lengths;
    for (const Host::RecordedCall& c : calls)
        if (c.kind == Kind::CreateVertexBuffer && c.result == Host::Gfx::OK)
            lengths.push_back(c.args[0]);
    return lengths;
}

} // namespace

TEST(BatchFormatTest, StridesCodesAndPrimitiveCounts)
{
    EXPECT_EQ(GR_D3D_StrideToFVF(16), 0x42);
    EXPECT_EQ(GR_D3D_StrideToFVF(24), 0x142);
    EXPECT_EQ(GR_D3D_StrideToFVF(36), 0x152);
    // A value that is already a format code passes through unchanged, which lets callers give
    // either a stride or a code.
    EXPECT_EQ(GR_D3D_StrideToFVF(0x142), 0x142);
    EXPECT_EQ(GR_D3D_FVFVertexSize(0x42), 16);
    EXPECT_EQ(GR_D3D_FVFVertexSize(0x142), 24);
    EXPECT_EQ(GR_D3D_FVFVertexSize(0x152), 36);
    // 16 bytes of position, 4 of colour and 8 for the pair make 28.
    EXPECT_EQ(GR_D3D_FVFVertexSize(0x144), 28); // pre-transformed position, colour, one pair
    const struct {
        // Only whole primitives count: 7 vertices in a triangle list give 2, a line strip of 5
        // gives 5 - 1 = 4 and a triangle strip of 5 gives 5 - 2 = 3. Too few vertices must give 0,
        // since an unsigned 1 - 2 would wrap to a huge count.
        int type;
        uint32_t vertices, primitives;
    } cases[] = {{1, 5, 5}, {2, 5, 2}, {3, 5, 4}, {4, 7, 2}, {5, 5, 3}, {6, 5, 3}, {9, 5, 5}, {3, 0, 0}, {5, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GR_D3D_PrimitiveCount(c.type, c.vertices), c.primitives) << c.type << " " << c.vertices;
}

TEST_F(DrawTest, LikeAllocationsShareOneDrawCall)
{
    Open();
    NativeTexture* white = Draw_WhiteTexture();
    Triangle(white, 24, 0);
    Triangle(white, 24, 10);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 4u);
    EXPECT_EQ(draws[0].primitives, 2u);
    EXPECT_EQ(draws[0].stride, 24u);
    EXPECT_EQ(draws[0].texture, static_cast<const void*>(white->texture));
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    // Vertex 3 is the first of the second triangle and vertex 4 its second, so these checks show
    // that the second allocation was placed directly behind the first.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[3].x, 10.0f);
    EXPECT_EQ(v[4].u, 1.0f);
    EXPECT_EQ(g_DebugOverlay.drawBatches, 1u);
}

TEST_F(DrawTest, FormatsAreComparedAsTheCallerGaveThem)
{
    Open();
    Triangle(nullptr, 24, 0);
    // 0x142 is the code for the same 24-byte layout, yet the batcher compares the raw values and
    // starts a new batch. Callers that mix the two spellings lose the sharing.
    Triangle(nullptr, 0x142, 0);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].stride, 24u);
}

TEST_F(DrawTest, ATextureOrTypeChangeClosesTheBatch)
{
    Open();
    const int texture = SolidTexture(4, 4);
    Triangle(nullptr, 24, 0);
    Triangle(GR_Texture_GetNative(texture), 24, 0);
    Points(PRIM_POINTLIST, 24, 2);
    // This matches the open batch in type, texture and format, so it joins it: 2 + 3 = 5 points in
    // the third draw.
    Points(PRIM_POINTLIST, 24, 3);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].texture, nullptr);
    EXPECT_EQ(draws[1].texture, DeviceTextureOf(texture));
    EXPECT_EQ(draws[2].type, 1u);
    EXPECT_EQ(draws[2].primitives, 5u);
}

TEST_F(DrawTest, StripsFansAndLineStripsAreNeverExtended)
{
    Open();
    // Joining two strips or fans would draw primitives between unrelated shapes, so even identical
    // allocations stay apart. Four vertices make 3 lines or 2 triangles.
    for (int type : {PRIM_LINESTRIP, PRIM_TRIANGLESTRIP, PRIM_TRIANGLEFAN}) {
        ClearCalls();
        Points(type, 16, 4);
        Points(type, 16, 4);
        Points(type, 16, 4);
        const std::vector<RecordedDraw> draws = Flushed();
        ASSERT_EQ(draws.size(), 3u) << type;
        EXPECT_EQ(draws[0].primitives, type == PRIM_LINESTRIP ? 3u : 2u);
    }
}

TEST_F(DrawTest, APendingStateChangeClosesTheBatchAndIsSentBeforeTheNextDraw)
{
    Open();
    Triangle(nullptr, 24, 0);
    // The change is held back at this point. If it reached the device at once, the first triangle,
    // still waiting in its batch, would be drawn with the new blend.
    g_GPUState.SetRenderState(GPU_RS_SRCBLEND, 2);
    Triangle(nullptr, 24, 0);
    GraphicsFlush();
    std::vector<Kind> order;
    // Other states may be sent around the draws, so only the draws and this one state are kept for
    // the order check.
    for (const Host::RecordedCall& c : Calls())
        if (c.kind == Kind::DrawPrimitive || (c.kind == Kind::SetRenderState && c.args[0] == Host::Gfx::RS_SRCBLEND))
            order.push_back(c.kind);
    EXPECT_EQ(order, (std::vector<Kind>{Kind::DrawPrimitive, Kind::SetRenderState, Kind::DrawPrimitive}));
}

TEST_F(DrawTest, ABatchWithoutAWholePrimitiveDrawsNothing)
{
    Open();
    // Two vertices of a triangle list make 2 / 3 = 0 primitives.
    Points(PRIM_TRIANGLELIST, 24, 2);
    EXPECT_TRUE(Flushed().empty());
    // The two vertices are not drawn with the next batch either.
    Triangle(nullptr, 16, 0);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].bytes.size(), 3u * 16u);
}

TEST_F(DrawTest, TrimmedVerticesAreNotDrawn)
{
    Open();
    Points(PRIM_POINTLIST, 16, 10);
    // Gives back the last four of the ten reserved points, for callers that reserve more than they
    // end up writing.
    GR_D3D_TrimVerts(4);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitives, 6u);
}

TEST_F(DrawTest, TheRingBufferWrapsAndGrowsByDoubling)
{
    Open();
    Points(PRIM_POINTLIST, 24, 80000); // 1,920,000 of 2,359,296 bytes
    // The change of type forces a separate draw, which makes the write position visible as a
    // stream offset.
    Points(PRIM_LINELIST, 24, 2);      // behind it
    // The ring is filled up to 1,920,048 bytes; 480,000 more would reach 2,400,048, past its end.
    Points(PRIM_POINTLIST, 24, 20000); // 480,000 more bytes do not fit: back to the start
    GraphicsFlush();
    std::vector<uint32_t> offsets;
    for (const Host::RecordedCall& c : Calls())
        if (c.kind == Kind::SetStreamSource)
            offsets.push_back(c.args[1]);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0u, 1920000u, 0u}));

    ClearCalls();
    Points(PRIM_POINTLIST, 24, 100000); // 2,400,000 bytes: larger than the whole ring
    const std::vector<RecordedDraw> draws = Flushed();
    // One doubling is enough: 2 * 2,359,296 = 4,718,592 bytes. The 100,000 points still go out as
    // one draw, not in pieces.
    EXPECT_EQ(CreatedBufferLengths(Calls()), (std::vector<uint32_t>{4718592u}));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitives, 100000u);
}

TEST_F(DrawTest, TheRingStartsAgainAtItsBeginningEachFrame)
{
    Open();
    // Collected over all three frames, because the log is cleared at the start of each.
    std::vector<uint32_t> offsets;
    for (int frame = 0; frame < 3; ++frame) {
        ClearCalls();
        Points(PRIM_POINTLIST, 24, 1000);
        // Its offset is 1000 * 24 = 24,000, right behind the points.
        Points(PRIM_LINELIST, 24, 2);
        GraphicsFlush();
        for (const Host::RecordedCall& c : Calls())
            if (c.kind == Kind::SetStreamSource)
                offsets.push_back(c.args[1]);
        ASSERT_TRUE(End_Frame(false));
        ASSERT_TRUE(Start_Frame());
    }
    // Each frame's draws begin at offset 0, so a frame's 10,000 quads never wrap.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0u, 24000u, 0u, 24000u, 0u, 24000u}));
}

TEST_F(DrawTest, PooledBuffersFitTheirAllocationAndWaitFourFrames)
{
    // The mode is chosen before Open, so the buffers made from the first frame on follow it.
    GR_D3D_SetVertexBufferMethod(VERTEX_BUFFER_POOL);
    Open();
    Points(PRIM_POINTLIST, 16, 20000);
    Points(PRIM_LINELIST, 24, 2);
    EXPECT_EQ(Flushed().size(), 2u);
    // Larger than the minimum pooled size: exactly that many vertices; else 16,384.
    EXPECT_EQ(CreatedBufferLengths(Calls()), (std::vector<uint32_t>{20000u * 16u, 16384u * 24u}));

    // A buffer written in a frame is not reused for four frames.
    size_t created = 0;
    // The allocations above count as frame 0. Its line buffer is first free again in frame 5, so
    // each frame before that has to create one.
    for (int frame = 1; frame <= 6; ++frame) {
        ASSERT_TRUE(End_Frame(false));
        ASSERT_TRUE(Start_Frame());
        ClearCalls();
        Points(PRIM_LINELIST, 24, 2);
        GraphicsFlush();
        // The log holds only this frame's calls, so the lengths are added up across frames.
        created += CreatedBufferLengths(Calls()).size();
    }
    // Frames 1 to 4 each need a new buffer; frames 5 and 6 reuse the buffers of frames 0 and 1.
    EXPECT_EQ(created, 4u);
}

TEST_F(DrawTest, TheNoBufferModeDrawsFromUserMemory)
{
    GR_D3D_SetVertexBufferMethod(VERTEX_BUFFER_NONE);
    Open();
    Triangle(nullptr, 24, 0);
    Triangle(nullptr, 24, 5);
    Points(PRIM_POINTLIST, 16, 40000); // grows the block
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].user);
    EXPECT_EQ(draws[0].primitives, 2u);
    // Vertex 3 belongs to the second triangle, so batches are joined in this mode too.
    EXPECT_EQ(draws[0].Vertices<VertexTex>()[3].x, 5.0f);
    EXPECT_EQ(draws[1].primitives, 40000u);
    EXPECT_EQ(Count(Kind::CreateVertexBuffer), 0u);
}

TEST_F(DrawTest, TheModeSwitchAcceptsOnlyKnownModes)
{
    GR_D3D_SetVertexBufferMethod(VERTEX_BUFFER_POOL);
    // An unknown mode is ignored and the current one stays.
    GR_D3D_SetVertexBufferMethod(7);
    EXPECT_EQ(GR_D3D_GetVertexBufferMethod(), VERTEX_BUFFER_POOL);
    g_Options.vertexBufferMethodFromCommandLine = true;
    g_Options.softwareVertexPath = true;
    // The argument 0 is not used while the command-line flag is set; softwareVertexPath then
    // selects drawing without buffers.
    GR_D3D_ReadVertexBufferMethod(0); // the command line wins over "VertexBufferMethod"
    EXPECT_EQ(GR_D3D_GetVertexBufferMethod(), VERTEX_BUFFER_NONE);
    // Default options clear the command-line flag, so from here the argument decides: 1 selects
    // the pool and 3, which is out of range, changes nothing.
    g_Options = CommandLineOptions();
    GR_D3D_ReadVertexBufferMethod(1);
    EXPECT_EQ(GR_D3D_GetVertexBufferMethod(), VERTEX_BUFFER_POOL);
    GR_D3D_ReadVertexBufferMethod(3);
    EXPECT_EQ(GR_D3D_GetVertexBufferMethod(), VERTEX_BUFFER_POOL);
}

TEST_F(DrawTest, FrozenBufferDrawsNeedABufferAndVertices)
{
    Open();
    Triangle(nullptr, 24, 0);
    // A null buffer returns before the flush, so the triangle above stays in its open batch.
    GR_D3D_DrawVertexBuffer(PRIM_TRIANGLELIST, 3, nullptr, nullptr);
    EXPECT_TRUE(Draws().empty()); // not even flushed

    NativeVertexBuffer frozen;
    frozen.Init();
    frozen.Create(24, 3, 0);
    const VertexTex data[3] = {{1, 2, 0, 0xFFFFFFFFu, 0, 0}, {3, 4, 0, 0xFFFFFFFFu, 0, 0}, {5, 6, 0, 0xFFFFFFFFu, 0, 0}};
    frozen.Upload(data, sizeof data);
    // A count of zero is turned away just as early, even with a valid buffer.
    GR_D3D_DrawVertexBuffer(PRIM_TRIANGLELIST, 0, nullptr, &frozen);
    EXPECT_TRUE(Draws().empty());
    // The open batch has to go out first, or the frozen buffer would be drawn ahead of geometry
    // submitted earlier.
    GR_D3D_DrawVertexBuffer(PRIM_TRIANGLELIST, 3, nullptr, &frozen);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u); // the open batch, then the frozen buffer
    EXPECT_EQ(draws[1].Vertices<VertexTex>()[2].y, 6.0f);
    frozen.Release();
}

TEST_F(DrawTest, AFreedTextureIsDrawnBeforeItGoes)
{
    Open();
    const int texture = SolidTexture(4, 4);
    Triangle(GR_Texture_GetNative(texture), 24, 0);
    // The open batch still refers to this texture, so freeing it must send the batch first.
    // Draws() does not flush, which shows that the free itself did.
    GR_Texture_Free(texture);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Batching carries on after the forced flush; the log now holds the earlier draw and this one.
    Triangle(nullptr, 24, 0);
    EXPECT_EQ(Flushed().size(), 2u);
}
