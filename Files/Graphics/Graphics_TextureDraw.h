#pragma once
// Drawing one rectangle of a texture as textured quads in the vertex batch:
// either a whole texture id (surfaces, images made at run time) or a
// texture-page entry (the placed and trimmed sub-image of a page that sprites,
// backgrounds, fonts and particles use). Positions come from position, origin,
// scale and rotation (radians), texture coordinates from the page rectangle,
// colours from colour and alpha. Nothing here culls: callers decide what is
// visible. A quad is six vertices of the 24-byte layout in one triangle-list
// allocation: top-left, top-right, bottom-right, bottom-right, bottom-left,
// top-left, each at the current drawing depth. An entry drawn through an
// outline is a fan of its outline's corners in one triangle-list allocation.
#include <cstdint>

#include "Files/Graphics/Graphics_Texture.h"

struct NativeTexture;

class CBitmap32;

// The entry's image read back from its page texture into a new bitmap at page
// resolution: a page scaled down by s (= crop width / width, at least 1) gives
// an image of (original size / s) with the kept region at (offset / s) and
// the rest clear. Null when the page cannot be read; *scale receives s.
CBitmap32* TexturePageEntry_ReadBack(const TexturePageEntry* entry, int* scale);

// shader_enable_corner_id: corners carry their codes in bit 0 and bit 16 of
// the colour (top-left 0 0, top-right 1 0, bottom-right 0 1, bottom-left 1 1).
void GR_Texture_SetCornerId(bool on);
bool GR_Texture_GetCornerId();

// The most quads one tiled draw writes (either form): past it, the columns
// are cut to it and the rows to what the columns leave, so a tiny scale cannot
// freeze the frame.
constexpr int64_t GR_MaxTiledQuads = int64_t(1) << 18;

// Texture ids (false for an id not in use).
bool GR_Texture_Draw(int id, float x, float y);
bool GR_Texture_DrawExt(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                        uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xScale,
                            float yScale, float angle, uint32_t colourTopLeft, uint32_t colourTopRight,
                            uint32_t colourBottomRight, uint32_t colourBottomLeft, float alpha);
bool GR_Texture_DrawTiled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, bool tileAcross,
                          bool tileDown, float viewX, float viewY, float viewWidth, float viewHeight, uint32_t colour,
                          float alpha);

// Texture-page entries (false for a null entry or one whose texture is not in use).
bool GR_TPE_Draw(TexturePageEntry* entry, float x, float y);
bool GR_TPE_DrawExt(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha);
// A convex outline in a frame's pixel coordinates: x, y pairs in the order of
// the quad's corners (top-left, top-right, bottom-right: clockwise with y down).
struct FrameOutline {
    static constexpr int kMostPoints = 32;
    const float* points = nullptr;
    int count = 0;
};
// GR_TPE_DrawExt for a frame whose texels outside the outline are all clear
// (alpha 0) as far as the texture filter reaches: only the part of the quad
// inside the outline is drawn, as a fan of triangles with the quad's texture
// coordinates, so the transparent rest is not shaded. Where a clear texel would
// still change the target (blending off or not by source alpha, depth or
// stencil written, a shader, corner ids) or the outline has under 3 or over
// kMostPoints points, the whole quad is drawn.
bool GR_TPE_DrawExtOutlined(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                            float yScale, float angle, uint32_t colour, float alpha, const FrameOutline& outline);
bool GR_TPE_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xScale, float yScale, float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xScale, float yScale, float angle, uint32_t colourTopLeft, uint32_t colourTopRight,
                        uint32_t colourBottomRight, uint32_t colourBottomLeft, float alpha);
// The four view values are not used: tiles cover the current view bounds.
bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                      bool tileAcross, bool tileDown, float viewX, float viewY, float viewWidth, float viewHeight,
                      uint32_t colour, float alpha);
// The whole source rectangle onto four free corners (trim offsets not applied).
bool GR_TPE_DrawPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    uint32_t colour, float alpha);

// One quad: corners top-left, top-right, bottom-right, bottom-left; device colours in the same order.
void GR_D3D_DrawQuad(NativeTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     float leftU, float topV, float rightU, float bottomV, uint32_t colour1, uint32_t colour2,
                     uint32_t colour3, uint32_t colour4);
