// Surfaces on the recording device: ids, the application surface, the
// surface stack around targets with its limits, frees and resets, and
// refused sizes.
#include "DrawFixture.h"

#include "Files/Platform/TBitmap.h"

using Kind = Host::RecordedCall::Kind;

class SurfaceTest : public DrawTest {
protected:
    void TearDown() override
    {
        // Pops the targets a test left set, until there is nothing to restore. This must come
        // before the base class takes the device down, and it keeps a test that stops half-way
        // from handing its surface stack to the next one.
        while (Surface_ResetTarget()) {
        }
        DrawTest::TearDown();
    }
};

TEST_F(SurfaceTest, IdsCountUpAndAreNeverReused)
{
    Open();
    const int first = Surface_Create(16, 16, -1);
    const int second = Surface_Create(16, 16, -1);
    EXPECT_EQ(second, first + 1);
    Surface_Free(first, false);
    EXPECT_FALSE(Surface_Exists(first));
    // The id freed above is passed over: with first = n and second = n + 1 the new surface gets n
    // + 2. An old id held by a caller can therefore not come to mean another surface.
    EXPECT_EQ(Surface_Create(8, 8, -1), second + 1);
    // Freeing everything keeps the count: the next id is new too.
    Surface_FreeAll();
    EXPECT_FALSE(Surface_Exists(second));
    EXPECT_EQ(Surface_Create(8, 8, -1), second + 2);
    EXPECT_EQ(Surface_GetApplicationSurface(), NoApplicationSurface);
}

TEST_F(SurfaceTest, EmptyingTheTextureTableEmptiesTheSurfaceMap)
{
    Open();
    const int first = Surface_Create(16, 16, -1);
    const int second = Surface_Create(8, 8, -1);
    Surface_SetApplicationSurface(second);
    ASSERT_TRUE(Surface_SetTarget(0, first));
    // The surfaces go with their textures through the hook that the fixture's SetUp connects. The
    // application surface and the current target are forgotten too, as both would otherwise name
    // ids that no longer exist.
    GR_Texture_DeleteAll();
    EXPECT_FALSE(Surface_Exists(first));
    EXPECT_FALSE(Surface_Exists(second));
    EXPECT_EQ(Surface_GetTexture(first), -1);
    EXPECT_EQ(Surface_GetApplicationSurface(), NoApplicationSurface);
    EXPECT_EQ(Surface_GetTarget(0), -1);
    EXPECT_EQ(GR_Texture_Count(), 0);
    // Ids keep counting after the table was emptied.
    EXPECT_EQ(Surface_Create(4, 4, -1), second + 1);
}

TEST_F(SurfaceTest, BadSizesAreRefusedBeforeAnythingIsMade)
{
    Open();
    const int keep = Surface_Create(8, 8, -1);
    // The counts are taken after the valid surface was made, so any texture left behind by a
    // refused call shows up as a difference.
    const int textures = GR_Texture_Count();
    const size_t created = Count(Kind::CreateTexture);
    // The last two pairs have positive sides, but their products do not fit a signed 32-bit
    // integer: 65536 * 65536 is 2^32, which would wrap to 0.
    const int cases[][2] = {{0, 10}, {10, 0}, {-4, 100}, {100, -1}, {65536, 65536}, {0x7FFFFFFF, 2}};
    for (const auto& c : cases) {
        release.text.clear();
        EXPECT_EQ(Surface_Create(c[0], c[1], -1), -1) << c[0] << "x" << c[1];
        EXPECT_NE(release.text.find("Invalid surface dimensions"), std::string::npos);
        // Cleared between the two calls, so that the message of the create cannot stand in for
        // that of the resize.
        release.text.clear();
        EXPECT_FALSE(Surface_Resize(keep, c[0], c[1]));
        EXPECT_NE(release.text.find("Invalid surface dimensions"), std::string::npos);
    }
    EXPECT_EQ(GR_Texture_Count(), textures);
    EXPECT_EQ(Count(Kind::CreateTexture), created);
    // The refused resize left the surface as it was, and no id was used up.
    EXPECT_EQ(Surface_GetWidth(keep), 8);
    EXPECT_TRUE(GR_Texture_Exists(Surface_GetTexture(keep)));
    EXPECT_EQ(Surface_Create(8, 8, -1), keep + 1);
    EXPECT_EQ(Surface_Create(8, 8, 12345), -1); // re-creating a surface that does not exist
}

TEST_F(SurfaceTest, TheApplicationSurfaceKeepsItsRequestedSize)
{
    Open();
    const int app = Surface_Create(320, 240, -1);
    Surface_SetApplicationSurface(app);
    // A resize keeps the id, and the new size can be read straight away.
    EXPECT_TRUE(Surface_Resize(app, 400, 300));
    EXPECT_EQ(Surface_GetWidth(app), 400);
    EXPECT_EQ(Surface_GetHeight(app), 300);
    EXPECT_EQ(Surface_GetWidth(app + 100), -1);
    // Freeing the application surface without force does nothing, and no result reports it;
    // callers that mean it must pass true.
    Surface_Free(app, false); // not without force
    EXPECT_TRUE(Surface_Exists(app));
    Surface_Free(app, true);
    EXPECT_FALSE(Surface_Exists(app));
}

TEST_F(SurfaceTest, ATargetSavesAndRestoresViewportAndView)
{
    Open(640, 480);
    // Odd values that differ from the start-up view and from the surface's own 64 by 32, so each
    // restored field can be told from a default.
    GR_D3D_SetViewport(10, 20, 300, 200);
    GR_D3D_SetViewArea(50, 60, 300, 200, 0);
    GR_D3D_SetViewCullingOff(true);
    const int s = Surface_Create(64, 32, -1);
    ASSERT_TRUE(Surface_SetTarget(0, s));
    EXPECT_EQ(Surface_GetTarget(0), s);
    EXPECT_EQ(Surface_StackCount(), 1);
    EXPECT_EQ(g_View.viewport.width, 64);
    EXPECT_EQ(g_View.area.height, 32.0f);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), GR_Texture_GetNative(Surface_GetTexture(s)));
    // Changed while the target is set, so that finding it true again after the reset proves it was
    // saved with the view.
    GR_D3D_SetViewCullingOff(false);

    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(0), -1);
    EXPECT_EQ(Surface_StackCount(), 0);
    EXPECT_EQ(g_View.viewport.x, 10);
    EXPECT_EQ(g_View.viewport.height, 200);
    EXPECT_EQ(g_View.area.x, 50.0f);
    EXPECT_EQ(g_View.area.width, 300.0f);
    EXPECT_TRUE(GR_D3D_GetViewCullingOff());
    EXPECT_EQ(GR_Surface_CurrentTarget(0), nullptr);
    Host::Gfx::Viewport vp;
    // The device is asked as well, because restoring the stored viewport alone would leave drawing
    // clipped to the old target.
    Device()->GetViewport(&vp);
    EXPECT_EQ(vp.X, 10u);
    EXPECT_EQ(vp.Width, 300u);
    GR_D3D_SetViewCullingOff(false);
    EXPECT_FALSE(Surface_ResetTarget()); // nothing left to restore
}

// Setting slot 0 saves the view and pushes a level; slot 2 just binds the surface. The final reset
// therefore has nothing to pop, although slot 2 is still set.
TEST_F(SurfaceTest, OtherSlotsPushNothing)
{
    Open();
    const int s = Surface_Create(16, 16, -1);
    EXPECT_TRUE(Surface_SetTarget(2, s));
    EXPECT_EQ(Surface_StackCount(), 0);
    EXPECT_EQ(Surface_GetTarget(2), s);
    EXPECT_FALSE(Surface_SetTarget(4, s));
    EXPECT_FALSE(Surface_SetTarget(-1, s));
    EXPECT_FALSE(Surface_SetTarget(0, s + 50));
    EXPECT_FALSE(Surface_ResetTarget());
}

// The surface layer and the graphics layer each keep a stack, and every level must be pushed and
// popped on both. A refused target must leave both counts alone, or a later reset would restore
// the wrong level.
TEST_F(SurfaceTest, TheNinthNestedTargetIsRefusedAndTheStacksStayLevel)
{
    Open();
    const int s = Surface_Create(16, 16, -1);
    // Setting the same surface again still takes a new level, so one surface is enough to fill the
    // stack.
    for (int i = 0; i < RenderTargetStackDepth; ++i)
        ASSERT_TRUE(Surface_SetTarget(0, s)) << i;
    release.text.clear();
    EXPECT_FALSE(Surface_SetTarget(0, s));
    EXPECT_NE(release.text.find("surface stack is full - ensure surface_reset_target() is called for each "
                                "surface_set_target()."),
              std::string::npos);
    EXPECT_EQ(Surface_StackCount(), RenderTargetStackDepth);
    EXPECT_EQ(GR_Surface_StackDepth(), RenderTargetStackDepth);
    // Every reset pops one level of each; the last one restores the start-up view.
    for (int i = 0; i < RenderTargetStackDepth; ++i)
        ASSERT_TRUE(Surface_ResetTarget()) << i;
    EXPECT_EQ(g_View.viewport.width, 640);
    EXPECT_EQ(g_View.area.width, 640.0f);
    EXPECT_FALSE(Surface_ResetTarget());
}

TEST_F(SurfaceTest, FreeingTheCurrentTargetResetsItOnce)
{
    Open();
    const int outer = Surface_Create(16, 16, -1);
    const int inner = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, outer));
    ASSERT_TRUE(Surface_SetTarget(0, inner));
    // Freeing the surface that is the current target pops its level, from 2 to 1, and makes the
    // outer one current with its 16-pixel viewport. A second reset would leave the count at 0 and
    // no target.
    Surface_Free(inner, false);
    EXPECT_FALSE(Surface_Exists(inner));
    EXPECT_EQ(Surface_GetTarget(0), outer);
    EXPECT_EQ(Surface_StackCount(), 1);
    EXPECT_EQ(g_View.viewport.width, 16);
}

TEST_F(SurfaceTest, DrawsGoThroughTheSurfaceTexture)
{
    Open();
    const int s = Surface_Create(32, 16, -1);
    Draw_SetAlpha(1.0f);
    ASSERT_TRUE(Surface_Draw(s, 5, 6));
    ASSERT_TRUE(Surface_DrawStretched(s, 0, 0, 64, 64, 0xFFFFFF, 1));
    // A zero width and a missing surface are refused before any vertices are added, which the
    // total of 12 below confirms.
    EXPECT_FALSE(Surface_DrawStretched(s, 0, 0, 0, 64, 0xFFFFFF, 1));
    EXPECT_FALSE(Surface_Draw(s + 1, 0, 0));
    release.text.clear();
    EXPECT_FALSE(Surface_DrawPart(s + 1, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1));
    EXPECT_NE(release.text.find("Trying to use non-existing surface."), std::string::npos);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, DeviceTextureOf(Surface_GetTexture(s)));
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    // Each of the two accepted draws is a quad of 6 vertices, and both share one batch through the
    // same texture. Vertex 2 is the first quad's far corner, 5 + 32 = 37 and 6 + 16 = 22, without
    // the pixel offsets that shapes get. Vertex 8 is the same corner of the stretched quad.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[2].x, 37.0f);
    EXPECT_EQ(v[2].y, 22.0f);
    EXPECT_EQ(v[8].x, 64.0f);
}
