/*
 * Translates drawing settings into GPU render and sampler states, and records some of them in
 * shadow values. The 3D mode shadow steers other setters: depth testing and the 2D depth both
 * depend on it. Fog combines its own shadows with the projection's depth range, so its range has
 * to be worked out again when the projection changes. Switching 3D mode or texture blending
 * flushes the graphics batch first.
 */
#include "Files/Graphics_API/Graphics_RenderState.h"

#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Host/Graphics/HostGraphicsDevice.h"

#include <algorithm>
#include <cstring>

RenderStateShadows g_RenderShadows;
ProjectionRange g_ProjectionRange;

namespace {
void SetStageFilter(uint32_t stage, bool on)
{
    g_RenderShadows.stageInterpolation[stage] = on ? 1 : 0;
    g_GPUState.SetSamplerState(stage, GPU_SAMP_MAGFILTER, on ? 1 : 0);
    g_GPUState.SetSamplerState(stage, GPU_SAMP_MINFILTER, on ? 1 : 0);
}

void SetStageRepeat(uint32_t stage, bool on)
{
    // The shadow and the address states run opposite ways: repeat on stores 1 here but sends 0 to
    // both address states.
    g_RenderShadows.stageRepeat[stage] = on ? 1 : 0;
    g_GPUState.SetSamplerState(stage, GPU_SAMP_ADDRESSU, on ? 0 : 1);
    g_GPUState.SetSamplerState(stage, GPU_SAMP_ADDRESSV, on ? 0 : 1);
}
} // namespace

void RenderState_ResetShadows()
{
    // Leaves the 3D mode and the 2D depth as they are, and sends nothing to the GPU.
    RenderStateShadows& s = g_RenderShadows;
    s.fogEnabled = 0;
    s.fogColour = 0;
    s.fogStart = 0.0f;
    s.fogEnd = 1.0f;
    s.hiddenSurface = 1;
    s.perspective = 1;
    std::fill(std::begin(s.stageInterpolation), std::end(s.stageInterpolation), uint8_t(1));
    std::fill(std::begin(s.stageRepeat), std::end(s.stageRepeat), uint8_t(0));
}

void GR_Graphics_InitState()
{
    // Assigning a fresh structure also clears the 3D mode and the depth, which the shadow reset
    // does not touch.
    g_RenderShadows = RenderStateShadows();
    RenderState_ResetShadows();
}

void GR_D3D_Set3DMode(bool on)
{
    // A repeated call does nothing at all, so perspective and hidden-surface settings changed
    // since the last switch survive it.
    if (g_RenderShadows.threeDMode == uint8_t(on))
        return;
    // Comes before the mode changes, so that pending drawing is not affected by the new settings.
    GraphicsFlush();
    g_RenderShadows.threeDMode = on;
    g_RenderShadows.perspective = on;
    // Must follow the mode assignment, because it reads the 3D mode to decide on depth testing.
    GR_D3D_SetHidden(on);
}

void GR_D3D_SetDepth(float z)
{
    // Older-format games outside 3D mode always get depth 0. Otherwise the value is clamped: 20000
    // is stored as 16000. The mode counts at the time of this call; a later switch does not
    // recompute the depth.
    if (g_GameHeader.newFormat || g_RenderShadows.threeDMode)
        g_RenderShadows.depth2D = std::clamp(z, -16000.0f, 16000.0f);
    else
        g_RenderShadows.depth2D = 0.0f;
}

void GR_D3D_SetPerspective(bool on) { g_RenderShadows.perspective = on; }

void GR_D3D_SetBlendModeExt(uint32_t source, uint32_t destination)
{
    g_GPUState.SetRenderState(GPU_RS_SRCBLEND, source);
    g_GPUState.SetRenderState(GPU_RS_DESTBLEND, destination);
    // Alpha uses the same factors as colour, so both pairs have to be kept in step.
    g_GPUState.SetRenderState(GPU_RS_SRCBLENDALPHA, source);
    g_GPUState.SetRenderState(GPU_RS_DESTBLENDALPHA, destination);
}

void GR_D3D_SetBlendMode(int mode)
{
    switch (mode) {
    case 1: GR_D3D_SetBlendModeExt(5, 2); break;
    case 2: GR_D3D_SetBlendModeExt(5, 4); break;
    case 3: GR_D3D_SetBlendModeExt(1, 4); break;
    default: GR_D3D_SetBlendModeExt(5, 6); break;
    }
}

void GR_D3D_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha)
{
    // One bit a channel from red upwards: red and blue alone give 1 | 4 = 5.
    g_GPUState.SetRenderState(GPU_RS_COLORWRITEENABLE, uint32_t(red) | uint32_t(green) << 1 | uint32_t(blue) << 2 | uint32_t(alpha) << 3);
}

void GR_D3D_SetCulling(bool on) { g_GPUState.SetRenderState(GPU_RS_CULLMODE, on ? 2 : 0); }

void GR_D3D_SetHidden(bool on)
{
    // The request is recorded even in 2D mode, where depth testing itself stays off.
    g_RenderShadows.hiddenSurface = on;
    g_GPUState.SetRenderState(GPU_RS_ZENABLE, g_RenderShadows.threeDMode && on ? 1 : 0);
}

void GR_D3D_SetLighting(bool on) { g_GPUState.SetRenderState(GPU_RS_LIGHTING, on); }
void GR_D3D_SetShading(bool on) { g_GPUState.SetRenderState(GPU_RS_SHADEMODE, on ? 2 : 1); }
void GR_D3D_SetZWriteEnable(bool on) { g_GPUState.SetRenderState(GPU_RS_ZWRITEENABLE, on); }

void GR_D3D_SetAlphaTest(bool on)
{
    if (GR_D3D_Device())
        g_GPUState.SetRenderState(GPU_RS_ALPHATESTENABLE, on);
}

bool GR_D3D_GetAlphaTest() { return g_GPUState.GetRenderState(GPU_RS_ALPHATESTENABLE) != 0; }
void GR_D3D_SetAlphaTestRef(uint32_t value) { g_GPUState.SetRenderState(GPU_RS_ALPHAREF, value); }
uint32_t GR_D3D_GetAlphaTestRef() { return g_GPUState.GetRenderState(GPU_RS_ALPHAREF); }

int GR_D3D_GetFogCaps()
{
    const uint32_t raster = g_D3D.caps.RasterCaps;
    // Table fog wins when the device offers both kinds.
    if (raster & Host::Gfx::PRASTERCAPS_FOGTABLE)
        return 1;
    return (raster & Host::Gfx::PRASTERCAPS_FOGVERTEX) ? 2 : 0;
}

void GR_D3D_SetFog(bool enabled, uint32_t colour, int16_t start, int16_t end)
{
    RenderStateShadows& s = g_RenderShadows;
    s.fogEnabled = enabled;
    s.fogColour = ColourAlpha_ToARGB(colour, 1.0f);
    s.fogStart = start;
    s.fogEnd = end;
    const int caps = GR_D3D_GetFogCaps();
    if (!s.fogEnabled || caps == 0) {
        // Clears the shadow too, so fog that was asked for on a device without it reads as off.
        // The colour, start and end stay recorded.
        s.fogEnabled = 0;
        g_GPUState.SetRenderState(GPU_RS_FOGENABLE, 0);
        return;
    }
    g_GPUState.SetRenderState(GPU_RS_FOGENABLE, 1);
    if (caps == 1) {
        g_GPUState.SetRenderState(GPU_RS_FOGTABLEMODE, 3);
    } else {
        g_GPUState.SetRenderState(GPU_RS_FOGVERTEXMODE, 3);
        g_GPUState.SetRenderState(GPU_RS_RANGEFOGENABLE, 1);
    }
    g_GPUState.SetRenderState(GPU_RS_FOGCOLOR, s.fogColour);
    // Reads the start and end stored above, so it has to come after them.
    GR_D3D_UpdateFogRange();
}

void GR_D3D_UpdateFogRange()
{
    const RenderStateShadows& s = g_RenderShadows;
    float start = s.fogStart, end = s.fogEnd;
    // An orthographic projection needs the distances as fractions of its depth range: with near 1
    // and far 32000, a fog end of 32000 becomes 1 and a start of 1 becomes 0. Otherwise they are
    // sent as given.
    if (g_ProjectionRange.orthographic) {
        const float n = g_ProjectionRange.znear, range = g_ProjectionRange.zfar - g_ProjectionRange.znear;
        start = (s.fogStart - n) / range;
        end = (s.fogEnd - n) / range;
    }
    // Render states are 32-bit integers, so the float's bit pattern is passed rather than its
    // rounded value.
    g_GPUState.SetRenderState(GPU_RS_FOGSTART, GPUState_FloatBits(start));
    g_GPUState.SetRenderState(GPU_RS_FOGEND, GPUState_FloatBits(end));
}

void GR_D3D_SetTextureInterpolation(bool on)
{
    for (uint32_t stage = 0; stage < 8; ++stage)
        SetStageFilter(stage, on);
}

void GR_D3D_SetTextureInterpolationExt(uint32_t stage, bool on)
{
    // Larger stages are ignored, as they would index past the eight shadow entries.
    if (stage <= 7)
        SetStageFilter(stage, on);
}

void GR_D3D_SetTextureRepeat(bool on)
{
    for (uint32_t stage = 0; stage < 8; ++stage)
        SetStageRepeat(stage, on);
}

void GR_D3D_SetTextureRepeatExt(uint32_t stage, bool on)
{
    if (stage <= 7)
        SetStageRepeat(stage, on);
}

// Both getters answer for stage 0 alone, so a stage set separately through the Ext setters may
// differ.
bool GR_D3D_GetTextureInterpolation() { return g_RenderShadows.stageInterpolation[0] != 0; }
bool GR_D3D_GetTextureRepeat() { return g_RenderShadows.stageRepeat[0] != 0; }

void GR_D3D_SetTextureBlending(bool on)
{
    // As with the 3D mode switch, the flush has to precede the change.
    GraphicsFlush();
    GR_D3D_SetStageCombiners(on);
}
