// Drawing one line of text with a font: one textured quad per glyph through
// the vertex batcher, so a line is one batch while its texture stays.
#include <cmath>

#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The device colour 0xAARRGGBB of a script colour: the alpha byte is OR-ed
// onto an alpha the colour already carries.
uint32_t DeviceColour(uint32_t colour, float alpha) { return ColourAlpha_ToARGB(colour, alpha) | (colour & 0xFF000000u); }

} // namespace

int CFontVL::DrawTexture(int* pageX, int* pageY) const
{
    *pageX = *pageY = 0;
    int id = ownTexture_;
    if (pageEntry_) {
        const auto* entry = reinterpret_cast<const TexturePageEntry*>(pageEntry_);
        *pageX = entry->x;
        *pageY = entry->y;
        id = entry->textureId;
    }
    return GR_Texture_Exists(id) ? id : -1;
}

template <class Draw>
void CFontVL::DrawSpriteGlyphs(float x, float y, const uint16_t* text, const GlyphRun& run, Draw draw)
{
    CSprite* sprite = Sprite_Exists(spriteIndex_) ? Sprite_Get(spriteIndex_) : nullptr;
    if (!sprite)
        return;
    const float theta = run.angle * kDegreesToRadians;
    const float s = run.rotated ? std::sin(theta) : 0.0f, c = run.rotated ? std::cos(theta) : 1.0f;
    float px = x, py = y;
    int shifts = 0;
    for (; text && *text; ++text) {
        const FontGlyph* g = GetGlyph(*text);
        if (!g)
            continue;
        if (*text != 32)
            draw(sprite, g->width, px + float(g->offset) * run.xscale * c, py - float(g->offset) * run.xscale * s,
                 shifts, g->shift);
        shifts += g->shift;
        const float advance = float(g->shift) * run.xscale;
        px += advance * c;
        py -= advance * s;
    }
}

// The glyphs of one line. Rotated: the quads turn about the pen, which moves
// along the angle. edge moves the quads outward (top-left corners up and
// left, the others down and right) and the texture coordinates with them.
// colours(t, h, corners) gives the four device colours of a glyph whose
// shifts before it sum to t and whose own shift is h.
template <class Colours>
void CFontVL::DrawGlyphs(float x, float y, const uint16_t* text, const GlyphRun& run, Colours colours)
{
    int pageX, pageY;
    int id = DrawTexture(&pageX, &pageY);
    const TextureRecord* record = id >= 0 ? GR_Texture_Get(id) : nullptr;
    const float o = run.edge;
    const float theta = run.angle * kDegreesToRadians;
    const float s = run.rotated ? std::sin(theta) : 0.0f, c = run.rotated ? std::cos(theta) : 1.0f;
    const bool cornerIds = GR_Texture_GetCornerId();
    NativeTexture* const native = record ? record->native : nullptr;
    const float texelWidth = record ? record->texelWidth : 0.0f, texelHeight = record ? record->texelHeight : 0.0f;
    const bool rotated = run.rotated;
    const float penScale = run.penScaled ? run.xscale : 1.0f;
    // Texture coordinates move outward with the edge only on a page entry.
    const float te = pageEntry_ ? o : 0.0f;
    float px = x, py = y;
    int shifts = 0; // unscaled, for the colour blend
    for (; text && *text; ++text) {
        FontGlyph* g = GetGlyph(*text);
        if (!g)
            continue;
        const float advance = float(g->shift) * penScale;
        // Without a texture the plain draws skip the glyph, the colour draws only move the pen.
        bool cached = !(fileFont_ && g->x < 0);
        if (native && cached) {
            float w = float(g->width) * run.xscale, h = float(g->height) * run.yscale;
            float q[8];
            if (rotated) {
                float x0 = px + float(g->offset) * run.xscale * c, y0 = py - float(g->offset) * run.xscale * s;
                q[0] = x0 - o, q[1] = y0 - o;
                q[2] = x0 + w * c - o, q[3] = y0 - w * s - o;
                q[4] = x0 + w * c + h * s + o, q[5] = y0 - w * s + h * c + o;
                q[6] = x0 + h * s + o, q[7] = y0 + h * c + o;
            } else {
                float left = float(g->offset) * run.xscale + px;
                q[0] = left - o, q[1] = py - o;
                q[2] = left + w + o, q[3] = py - o;
                q[4] = left + w + o, q[5] = py + h + o;
                q[6] = left - o, q[7] = py + h + o;
            }
            float u0 = (float(pageX + g->x) - te) * texelWidth;
            float u1 = (float(pageX + g->x + g->width) + te) * texelWidth;
            float v0 = (float(pageY + g->y) - te) * texelHeight;
            float v1 = (float(pageY + g->y + g->height) + te) * texelHeight;
            uint32_t corner[4];
            colours(shifts, g->shift, corner);
            if (cornerIds) {
                corner[0] &= ~0x00010001u;
                corner[1] = (corner[1] & ~0x00010001u) | 0x00000001u;
                corner[2] = (corner[2] & ~0x00010001u) | 0x00010000u;
                corner[3] |= 0x00010001u;
            }
            GR_D3D_DrawQuad(native, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], u0, v0, u1, v1, corner[0],
                            corner[1], corner[2], corner[3]);
        } else if (!run.colourForm) {
            continue;
        }
        shifts += g->shift;
        if (rotated) {
            px += advance * c;
            py -= advance * s;
        } else { // c is 1 and s 0
            px += advance;
        }
    }
}

void CFontVL::DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha)
{
    GlyphRun run{scaleX_, scaleY_, 0.0f, false, edgeOffset_, true, false};
    if (spriteIndex_ >= 0) {
        DrawSpriteGlyphs(x, y, text, run, [&](CSprite* sprite, int frame, float gx, float gy, int, int) {
            SpriteDraw(sprite, frame, gx, gy, run.xscale, run.yscale, 0.0f, colour, alpha);
        });
        return;
    }
    uint32_t device = DeviceColour(colour, alpha);
    DrawGlyphs(x, y, text, run, [device](int, int, uint32_t* corner) {
        corner[0] = corner[1] = corner[2] = corner[3] = device;
    });
}

void CFontVL::DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                    uint32_t colour, float alpha)
{
    GlyphRun run{xscale, yscale, angle, std::fabs(angle) >= 0.001f, edgeOffset_, true, false};
    if (spriteIndex_ >= 0) {
        DrawSpriteGlyphs(x, y, text, run, [&](CSprite* sprite, int frame, float gx, float gy, int, int) {
            SpriteDraw(sprite, frame, gx, gy, xscale, yscale, angle, colour, alpha);
        });
        return;
    }
    uint32_t device = DeviceColour(colour, alpha);
    DrawGlyphs(x, y, text, run, [device](int, int, uint32_t* corner) {
        corner[0] = corner[1] = corner[2] = corner[3] = device;
    });
}

// The top edge runs from c1 to c2 and the bottom edge from c4 to c3 across the whole line.
void CFontVL::DrawColoured(float x, float y, const uint16_t* text, const GlyphRun& run, uint32_t c1, uint32_t c2,
                           uint32_t c3, uint32_t c4, float alpha)
{
    const float width = float(StringWidth(text));
    // A line whose shifts sum to 0 takes the left colours.
    auto amount = [width](int t) { return width != 0.0f ? float(t) / width : 0.0f; };
    if (spriteIndex_ >= 0) {
        DrawSpriteGlyphs(x, y, text, run, [&](CSprite* sprite, int frame, float gx, float gy, int t, int h) {
            sprite->DrawGeneral(frame, 0.0f, 0.0f, float(sprite->m_width), float(sprite->m_height), gx, gy, run.xscale,
                                run.yscale, run.angle, Colour_Merge(c1, c2, amount(t)), Colour_Merge(c1, c2, amount(t + h)),
                                Colour_Merge(c4, c3, amount(t + h)), Colour_Merge(c4, c3, amount(t)), alpha);
        });
        return;
    }
    DrawGlyphs(x, y, text, run, [&](int t, int h, uint32_t* corner) {
        corner[0] = DeviceColour(Colour_Merge(c1, c2, amount(t)), alpha);
        corner[1] = DeviceColour(Colour_Merge(c1, c2, amount(t + h)), alpha);
        corner[2] = DeviceColour(Colour_Merge(c4, c3, amount(t + h)), alpha);
        corner[3] = DeviceColour(Colour_Merge(c4, c3, amount(t)), alpha);
    });
}

void CFontVL::DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                               uint32_t c4, float alpha)
{
    DrawColoured(x, y, text, GlyphRun{scaleX_, scaleY_, 0.0f, false, 0.0f, false, true}, c1, c2, c3, c4, alpha);
}

void CFontVL::DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                                          float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    DrawColoured(x, y, text, GlyphRun{xscale, yscale, angle, true, 0.0f, true, true}, c1, c2, c3, c4, alpha);
}
