// The drawing render-state setters and their shadows.
#include "GraphicsLayerFixture.h"


using namespace Host::Gfx;

namespace {
// Calls the GR_D3D drawing setters and checks the two places they write: the requested states in
// g_GPUState and the plain copies in g_RenderShadows. Most tests never call Apply, because the
// cache shows a request at once; only the texture test counts what is sent. Some results depend on
// globals the tests change directly, such as the header's format, the projection range and the
// device caps, and these must be set before the setter that reads them. FloatOf turns a state's
// raw bits back into the float stored there.
float FloatOf(uint32_t bits) { return __builtin_bit_cast(float, bits); }
} // namespace

TEST_F(GraphicsLayerTest, ThreeDModeSwitchesHiddenSurfaceRemovalAndPerspective)
{
    ASSERT_TRUE(Start());
    // Outside 3D mode the wish is recorded but the depth test stays off.
    GR_D3D_SetHidden(true);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZENABLE), 0u);
    GR_D3D_Set3DMode(true);
    EXPECT_EQ(g_RenderShadows.threeDMode, 1);
    EXPECT_EQ(g_RenderShadows.perspective, 1);
    EXPECT_EQ(g_RenderShadows.hiddenSurface, 1);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZENABLE), 1u);
    // A second d3d_start changes nothing, not even a perspective turned off meanwhile.
    GR_D3D_SetPerspective(false);
    // 3D mode is already on, so this call returns without touching the perspective switched off
    // above. Leaving the mode, in contrast, clears hidden surface removal, perspective and the
    // depth test together.
    GR_D3D_Set3DMode(true);
    EXPECT_EQ(g_RenderShadows.perspective, 0);
    GR_D3D_Set3DMode(false);
    EXPECT_EQ(g_RenderShadows.hiddenSurface, 0);
    EXPECT_EQ(g_RenderShadows.perspective, 0);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZENABLE), 0u);
}

TEST_F(GraphicsLayerTest, DepthIsClampedInThreeDModeAndZeroInOldFormatTwoD)
{
    ASSERT_TRUE(Start());
    // With the old format outside 3D mode the value is not clamped but replaced by 0.
    GR_D3D_SetDepth(20000.0f);
    EXPECT_EQ(g_RenderShadows.depth2D, 0.0f);
    GR_D3D_Set3DMode(true);
    GR_D3D_SetDepth(20000.0f);
    EXPECT_EQ(g_RenderShadows.depth2D, 16000.0f);
    GR_D3D_SetDepth(-20000.0f);
    EXPECT_EQ(g_RenderShadows.depth2D, -16000.0f);
    GR_D3D_Set3DMode(false);
    // The new format keeps a 2D depth as given, so the same call now stores 12.5.
    g_GameHeader.newFormat = true;
    GR_D3D_SetDepth(12.5f);
    EXPECT_EQ(g_RenderShadows.depth2D, 12.5f);
}

TEST_F(GraphicsLayerTest, BlendModesSelectTheirFactorPairs)
{
    ASSERT_TRUE(Start());
    const struct {
        int mode;
        // Mode 42 is unknown and gets the same pair as mode 0, 5 and 6. The loop expects the alpha
        // factors to follow the colour factors in every mode.
        uint32_t source, destination;
    } cases[] = {{1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {0, 5, 6}, {42, 5, 6}};
    for (const auto& c : cases) {
        GR_D3D_SetBlendMode(c.mode);
        EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_SRCBLEND), c.source) << c.mode;
        EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_DESTBLEND), c.destination) << c.mode;
        EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_SRCBLENDALPHA), c.source) << c.mode;
        EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_DESTBLENDALPHA), c.destination) << c.mode;
    }
    GR_D3D_SetColourWriteEnable(true, false, true, true);
    // The four flags become bits 0 to 3. With the second one off, that is 1 + 4 + 8 = 13.
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_COLORWRITEENABLE), 13u);
    GR_D3D_SetCulling(true);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_CULLMODE), 2u);
    GR_D3D_SetShading(false);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_SHADEMODE), 1u);
    GR_D3D_SetAlphaTest(true);
    GR_D3D_SetAlphaTestRef(40);
    EXPECT_TRUE(GR_D3D_GetAlphaTest());
    EXPECT_EQ(GR_D3D_GetAlphaTestRef(), 40u);
}

TEST_F(GraphicsLayerTest, FogRangeFollowsAnOrthographicProjection)
{
    ASSERT_TRUE(Start());
    // Under an orthographic projection the fog distances are rescaled to the depth range: (0 - 1)
    // / 31999 is about -0.0000313 and (1000 - 1) / 31999 about 0.0312. Otherwise they are stored
    // as given.
    g_ProjectionRange = ProjectionRange{true, 1.0f, 32000.0f};
    GR_D3D_SetFog(true, 0x0000FF, 0, 1000);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_FOGENABLE), 1u);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_FOGTABLEMODE), 3u); // the recording device has table fog
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_FOGCOLOR), 0xFFFF0000u);
    EXPECT_NEAR(FloatOf(g_GPUState.GetRenderState(GPU_RS_FOGSTART)), -0.0000313f, 1e-7f);
    EXPECT_NEAR(FloatOf(g_GPUState.GetRenderState(GPU_RS_FOGEND)), 0.0312f, 1e-4f);
    g_ProjectionRange.orthographic = false;
    // Changing the projection range alone does not touch the fog states. This call works them out
    // again from the range given to SetFog earlier.
    GR_D3D_UpdateFogRange();
    EXPECT_EQ(FloatOf(g_GPUState.GetRenderState(GPU_RS_FOGEND)), 1000.0f);
}

TEST_F(GraphicsLayerTest, FogStaysOffWithoutTableOrVertexFog)
{
    ASSERT_TRUE(Start());
    // Overwrites the caps of the started device to choose the fog path. Vertex fog alone selects
    // the vertex mode together with range fog.
    g_D3D.caps.RasterCaps = PRASTERCAPS_FOGVERTEX;
    EXPECT_EQ(GR_D3D_GetFogCaps(), 2);
    GR_D3D_SetFog(true, 0, 0, 10);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_FOGVERTEXMODE), 3u);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_RANGEFOGENABLE), 1u);
    g_D3D.caps.RasterCaps = 0;
    EXPECT_EQ(GR_D3D_GetFogCaps(), 0);
    // Without either kind of fog the request is turned down, and both the shadow and the state
    // fall back to off, although the previous SetFog had switched them on.
    GR_D3D_SetFog(true, 0, 0, 10);
    EXPECT_EQ(g_RenderShadows.fogEnabled, 0);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_FOGENABLE), 0u);
}

TEST_F(GraphicsLayerTest, TextureFilterAndRepeatPerStage)
{
    ASSERT_TRUE(Start(640, 480, 8)); // filtering on by default
    ClearCalls();
    GR_D3D_SetTextureInterpolationExt(7, false);
    g_GPUState.Apply();
    // Two calls, for the stage's two filter states. The count also relies on start-up having left
    // no sampler state pending.
    EXPECT_EQ(HostGraphics_CountRecordedCalls(Device(), Host::RecordedCall::Kind::SetSamplerState), 2u);
    EXPECT_EQ(g_RenderShadows.stageInterpolation[7], 0);

    GR_D3D_SetTextureRepeat(true);
    EXPECT_TRUE(GR_D3D_GetTextureRepeat());
    for (uint32_t stage = 0; stage < 8; ++stage)
        EXPECT_EQ(g_GPUState.GetSamplerState(stage, GPU_SAMP_ADDRESSU), 0u);
    GR_D3D_SetTextureRepeatExt(8, false); // no such stage
    // Stage 8 must be ignored, not written past or folded onto the last stage, whose repeat stays
    // on.
    EXPECT_EQ(g_RenderShadows.stageRepeat[7], 1);
    GR_D3D_SetTextureRepeatExt(2, false);
    EXPECT_EQ(g_GPUState.GetSamplerState(2, GPU_SAMP_ADDRESSV), 1u);
    // The call without a stage overrides the single-stage setting, so stage 7, switched off above,
    // filters again.
    GR_D3D_SetTextureInterpolation(true);
    EXPECT_TRUE(GR_D3D_GetTextureInterpolation());
    EXPECT_EQ(g_GPUState.GetSamplerState(7, GPU_SAMP_MINFILTER), 1u);
}
