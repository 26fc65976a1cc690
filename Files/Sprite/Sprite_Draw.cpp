// Sprite drawing: the frame is picked, tested against the visible room
// rectangle where the operation culls, and its texture-page entry (or, for a
// frame held only as a texture, the texture) handed to the texture drawing.
// Skeleton frames go to the sprite's skeleton (Files/Animation/), vector
// frames to the vector drawing (Sprite_VectorDraw).
#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Draw.h"

namespace {

// A tiled vector draw places at most this many tiles (each a whole vector
// draw): past it, the columns are cut to it and the rows to what the columns
// leave, so a tiny scale over a large area stays bounded.
constexpr double kMaxVectorTiles = 16384;

// The square of half-size m around (x, y) touches the visible rectangle
// (edges included), or the frame is drawn anyway: a new-format game whose
// active camera is not a 2D camera draws every frame.
bool Visible(float x, float y, float m)
{
    GR_D3D_UpdateViewBounds();
    const CullingBounds& b = GR_D3D_GetCullingBounds();
    if (m >= float(b.minY) - y && m >= y - float(b.maxY) && m >= float(b.minX) - x && m >= x - float(b.maxX))
        return true;
    return g_GameHeader.newFormat && !Camera_ActiveIs2D();
}

// a brought into [0, p) for a period p above 0; a unchanged otherwise.
float Float_Wrap(float a, float p)
{
    if (!(p > 0))
        return a;
    const float q = a / p;
    return (q - std::floor(q)) * p;
}

// Where the tiles of one axis start and how many there are: from the first
// whole tile left of (or above) the area, one tile more than the area holds;
// an axis that is not tiled has the one tile at the given coordinate.
struct TileRun {
    float first;
    long count;
};

TileRun TilesAlong(bool tiled, float at, float offset, float tile, float areaStart, float areaSize, double most)
{
    if (!tiled)
        return {at, 1};
    const float f = Float_Wrap(at - areaStart - offset, tile);
    const float g = f > 0 ? f - tile : f;
    const double n = std::ceil(double(areaSize) / double(tile)) + 1;
    return {areaStart + offset + g, n > 0 ? long(std::min(n, std::max(1.0, std::floor(most)))) : 0};
}

void DrawFailed(const CSprite& sprite)
{
    dbg_csol->Output("Error attempting to draw sprite %s\n", sprite.m_name ? sprite.m_name : "");
}

} // namespace

bool SpriteDraw(CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                float alpha, const FrameOutline* outline)
{
    ProfileEngineMark mark(PROFILE_MARK_SPRITE_DRAW);
    const int f = sprite->WrapFrame(frame);
    if (f < 0)
        return false;
    const float radius = float(sprite->m_boundingRadius);
    const float m = std::max(std::fabs(radius * xscale), std::fabs(radius * yscale));
    const bool always =
        g_RenderShadows.threeDMode || GR_D3D_GetViewCullingOff() || sprite->m_kind == kSpriteKindSkeleton;
    if (!always && !Visible(x, y, m))
        return false;
    if (sprite->m_kind == kSpriteKindSkeleton && sprite->m_skeleton != nullptr) {
        sprite->m_skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
        return true;
    }
    if (sprite->m_kind == kSpriteKindVector)
        return sprite->DrawVector(f, float(sprite->m_originX), float(sprite->m_originY), x, y, xscale, yscale, angle,
                                  colour, alpha);
    if (sprite->m_kind != kSpriteKindBitmap)
        return false;
    const float xOrigin = float(sprite->m_originX), yOrigin = float(sprite->m_originY);
    const bool drawn =
        sprite->HasEntries()
            ? (outline ? GR_TPE_DrawExtOutlined(sprite->FrameEntry(f), xOrigin, yOrigin, x, y, xscale, yscale,
                                                angle * kDegToRad, colour, alpha, *outline)
                       : GR_TPE_DrawExt(sprite->FrameEntry(f), xOrigin, yOrigin, x, y, xscale, yscale, angle * kDegToRad,
                                        colour, alpha))
            : GR_Texture_DrawExt(sprite->FrameTextureId(f), xOrigin, yOrigin, x, y, xscale, yscale, angle * kDegToRad,
                                 colour, alpha);
    if (!drawn)
        DrawFailed(*sprite);
    return drawn;
}

bool SpriteDrawSimple(CSprite* sprite, int frame, float x, float y)
{
    ProfileEngineMark mark(PROFILE_MARK_SPRITE_DRAW_SIMPLE);
    const int f = sprite->WrapFrame(frame);
    if (f < 0)
        return false;
    const bool always = GR_D3D_GetViewCullingOff() || sprite->m_kind == kSpriteKindSkeleton;
    if (!always && !Visible(x, y, float(sprite->m_boundingRadius)))
        return false;
    // Vector and skeleton frames are drawn as they are, whatever the draw
    // colour and alpha: white, opaque; bitmap frames take the draw alpha.
    if (sprite->m_kind == kSpriteKindSkeleton && sprite->m_skeleton != nullptr) {
        sprite->m_skeleton->Draw(frame, x, y, 1, 1, 0, 0xFFFFFF, 1.0f);
        return true;
    }
    if (sprite->m_kind == kSpriteKindVector)
        return sprite->DrawVector(f, float(sprite->m_originX), float(sprite->m_originY), x, y, 1, 1, 0, 0xFFFFFF, 1.0f);
    if (sprite->m_kind != kSpriteKindBitmap)
        return false;
    const float left = x - float(sprite->m_originX), top = y - float(sprite->m_originY);
    const bool drawn = sprite->HasEntries() ? GR_TPE_Draw(sprite->FrameEntry(f), left, top)
                                            : GR_Texture_Draw(sprite->FrameTextureId(f), left, top);
    if (!drawn)
        DrawFailed(*sprite);
    return drawn;
}

bool CSprite::DrawGeneral(int frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, float alpha)
{
    const int f = WrapFrame(frame);
    if (f < 0 || m_kind != kSpriteKindBitmap)
        return false;
    const float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
    const float m = std::max(xscale, yscale);
    const float cx = x + (c * width / 2 + s * height / 2) * m;
    const float cy = y - (s * width / 2 - c * height / 2) * m;
    const float d = std::sqrt(width * width + height * height) * std::fabs(m) / 2;
    if (!GR_D3D_GetViewCullingOff() && !Visible(cx, cy, d))
        return false;
    const bool drawn = HasEntries() ? GR_TPE_DrawGeneral(FrameEntry(f), left, top, width, height, x, y, xscale, yscale,
                                                         a, colour1, colour2, colour3, colour4, alpha)
                                    : GR_Texture_DrawGeneral(FrameTextureId(f), left, top, width, height, x, y, xscale,
                                                             yscale, a, colour1, colour2, colour3, colour4, alpha);
    if (!drawn)
        DrawFailed(*this);
    return drawn;
}

bool CSprite::DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha)
{
    const int f = WrapFrame(frame);
    if (f < 0 || m_kind != kSpriteKindBitmap)
        return false;
    const bool drawn =
        HasEntries()
            ? GR_TPE_DrawPart(FrameEntry(f), left, top, width, height, x, y, xscale, yscale, 0, colour, alpha)
            : GR_Texture_DrawPart(FrameTextureId(f), left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    if (!drawn)
        DrawFailed(*this);
    return drawn;
}

bool CSprite::DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const int f = WrapFrame(frame);
    if (f < 0 || width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0)
        return false;
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    if (m_kind == kSpriteKindVector)
        return DrawVector(f, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (m_kind != kSpriteKindBitmap)
        return false;
    const bool drawn = HasEntries()
                           ? GR_TPE_DrawExt(FrameEntry(f), 0, 0, x, y, xscale, yscale, 0, colour, alpha)
                           : GR_Texture_DrawExt(FrameTextureId(f), 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (!drawn)
        DrawFailed(*this);
    return drawn;
}

bool CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha)
{
    const int f = WrapFrame(frame);
    if (f < 0)
        return false;
    if (m_kind == kSpriteKindVector)
        return DrawVectorTiled(f, x, y, xscale, yscale, tileAcross, tileDown, areaLeft, areaTop, areaWidth, areaHeight,
                               colour, alpha);
    if (m_kind != kSpriteKindBitmap)
        return false;
    const float ox = float(m_originX), oy = float(m_originY);
    const bool drawn = HasEntries() ? GR_TPE_DrawTiled(FrameEntry(f), ox, oy, x, y, xscale, yscale, tileAcross,
                                                       tileDown, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha)
                                    : GR_Texture_DrawTiled(FrameTextureId(f), ox, oy, x, y, xscale, yscale, tileAcross,
                                                           tileDown, areaLeft, areaTop, areaWidth, areaHeight, colour,
                                                           alpha);
    if (!drawn)
        DrawFailed(*this);
    return drawn;
}

bool CSprite::DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                              float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                              float alpha)
{
    if (xscale == 0 || yscale == 0)
        return false;
    const float tw = std::fabs(xscale) * float(m_width), th = std::fabs(yscale) * float(m_height);
    if (!(tw > 0) || !(th > 0))
        return false;
    float u = float(m_originX) * xscale, v = float(m_originY) * yscale;
    if (u < 0)
        u += tw;
    if (v < 0)
        v += th;
    const TileRun columns = TilesAlong(tileAcross, x, u, tw, areaLeft, areaWidth, kMaxVectorTiles);
    const TileRun rows = TilesAlong(tileDown, y, v, th, areaTop, areaHeight,
                                    kMaxVectorTiles / double(std::max(columns.count, 1L)));
    const float ox = float(m_originX), oy = float(m_originY);
    bool drawn = false;
    for (long r = 0; r < rows.count; ++r)
        for (long c = 0; c < columns.count; ++c)
            drawn |= DrawVector(frame, ox, oy, columns.first + float(c) * tw, rows.first + float(r) * th, xscale,
                                yscale, 0, colour, alpha);
    return drawn;
}

bool CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    const int f = WrapFrame(frame);
    if (f < 0 || !HasEntries())
        return false;
    const bool drawn = GR_TPE_DrawPos(FrameEntry(f), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha);
    if (!drawn)
        DrawFailed(*this);
    return drawn;
}
