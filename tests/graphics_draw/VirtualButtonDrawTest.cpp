// The visible virtual buttons drawn over the frame by the runner's drawing
// service: white rectangles in window pixels scaled from the GUI layer, with
// the viewport, matrices and states of the frame restored afterwards.
#include "DrawFixture.h"

#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/RunnerHooks.h"

namespace {

bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

TEST_F(DrawTest, VisibleVirtualButtonsAreWhiteRectanglesOverTheWindow)
{
    Open(640, 480);
    Runner_ConnectHooks();
    g_GuiSettings.width = 320;
    g_GuiSettings.height = 240;
    struct Entry {
        int16_t flags;
        int x, y, w, h;
    };
    // Visible but inactive is drawn; active but hidden is not.
    for (const Entry& e : {Entry{VIRTUAL_BUTTON_VISIBLE, 10, 20, 20, 40}, Entry{VIRTUAL_BUTTON_ACTIVE, 0, 0, 320, 240},
                           Entry{VIRTUAL_BUTTON_ACTIVE | VIRTUAL_BUTTON_VISIBLE, 300, 0, 20, 10}}) {
        VirtualButton* b = IO_VirtualKey(IO_VirtualKeyAlloc());
        b->flags = e.flags, b->x = e.x, b->y = e.y, b->w = e.w, b->h = e.h, b->right = e.x + e.w, b->bottom = e.y + e.h;
    }
    Matrix4 projection, view;
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    ViewportRect viewport;
    GR_D3D_GetViewport(&viewport);
    const uint32_t blend = g_GPUState.GetRenderState(GPU_RS_ALPHABLENDENABLE);

    IO_DrawVirtualKeys();
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, unsigned(PRIM_TRIANGLELIST));
    EXPECT_EQ(draws[0].stride, 24u);
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 12u);
    // GUI 320 x 240 over a 640 x 480 window: twice the size.
    const float expected[12][2] = {{20, 40},  {60, 40},  {60, 120}, {60, 120}, {20, 120}, {20, 40},
                                   {600, 0},  {640, 0},  {640, 20}, {640, 20}, {600, 20}, {600, 0}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    Matrix4 after;
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &after);
    EXPECT_TRUE(SameMatrix(after, projection));
    GR_D3D_GetMatrix(MATRIX_VIEW, &after);
    EXPECT_TRUE(SameMatrix(after, view));
    ViewportRect restored;
    GR_D3D_GetViewport(&restored);
    EXPECT_EQ(restored.width, viewport.width);
    EXPECT_EQ(restored.height, viewport.height);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ALPHABLENDENABLE), blend);

    // Nothing visible: nothing drawn.
    IO_VirtualKeyDeleteAll();
    ClearCalls();
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Flushed().empty());
    g_GuiSettings = GuiSettings();
}

} // namespace
