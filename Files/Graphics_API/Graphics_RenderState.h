#pragma once
// The drawing render-state setters: the draw_set_*, d3d_set_* and
// texture_set_* built-ins and the room drawing call these instead of naming
// GPU states. They keep a few shadow values of their own, which a device reset
// sends again (GR_D3D_RestoreStates).
#include <cstdint>

struct RenderStateShadows {
    uint8_t threeDMode = 0;
    float depth2D = 0.0f;
    uint8_t perspective = 1;
    uint8_t hiddenSurface = 1;
    uint8_t fogEnabled = 0;
    uint32_t fogColour = 0; // device colour 0xAARRGGBB
    float fogStart = 0.0f, fogEnd = 1.0f;
    uint8_t stageInterpolation[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t stageRepeat[8] = {};
};
extern RenderStateShadows g_RenderShadows;

// The projection's depth range, kept by the matrix set-up whenever the
// projection changes; the fog range is derived from it.
struct ProjectionRange {
    bool orthographic = true;
    float znear = 1.0f, zfar = 32000.0f;
};
extern ProjectionRange g_ProjectionRange;

// The shadows' defaults after a GPU state reset.
void RenderState_ResetShadows();
// The graphics layer's start-up defaults: 2D mode, the shadows' defaults.
void GR_Graphics_InitState();

void GR_D3D_Set3DMode(bool on);
void GR_D3D_SetDepth(float z);
void GR_D3D_SetPerspective(bool on);
void GR_D3D_SetBlendModeExt(uint32_t source, uint32_t destination);
// 1 add, 2 max, 3 subtract, anything else normal.
void GR_D3D_SetBlendMode(int mode);
void GR_D3D_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void GR_D3D_SetCulling(bool on);
void GR_D3D_SetHidden(bool on);
void GR_D3D_SetLighting(bool on);
void GR_D3D_SetShading(bool on);
void GR_D3D_SetZWriteEnable(bool on);
void GR_D3D_SetAlphaTest(bool on);
bool GR_D3D_GetAlphaTest();
void GR_D3D_SetAlphaTestRef(uint32_t value);
uint32_t GR_D3D_GetAlphaTestRef();
// Fog with a script colour and a start and end as 16-bit whole numbers.
void GR_D3D_SetFog(bool enabled, uint32_t colour, int16_t start, int16_t end);
void GR_D3D_UpdateFogRange();
// 1 table fog, 2 vertex fog only, 0 none.
int GR_D3D_GetFogCaps();
void GR_D3D_SetTextureInterpolation(bool on);
void GR_D3D_SetTextureInterpolationExt(uint32_t stage, bool on);
void GR_D3D_SetTextureRepeat(bool on);
void GR_D3D_SetTextureRepeatExt(uint32_t stage, bool on);
bool GR_D3D_GetTextureInterpolation();
bool GR_D3D_GetTextureRepeat();
void GR_D3D_SetTextureBlending(bool on);
