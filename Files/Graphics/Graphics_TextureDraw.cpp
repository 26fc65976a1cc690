/*
 * Turns texture ids and texture-page entries into textured vertices for the draw batch, and reads
 * an entry's pixels back from its page. A draw looks up the texture record first and returns false
 * with nothing written when there is none. It then works out corner positions, turned if need be,
 * scales texel positions into texture coordinates, and writes the vertices at the current 2D
 * depth. Whole quads mostly share one writer; the tiled, outlined and plain entry draws fill batch
 * memory themselves. An entry's crop size sets how large it is drawn, while its page rectangle
 * sets what is sampled, so the two may differ.
 */
#include "Files/Graphics/Graphics_TextureDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"
#include "Files/Graphics/Graphics_Camera.h"

namespace {

// While on, the lowest blue and red bits of each vertex colour carry a corner number. The entry
// draws and GR_Texture_Draw obey it; the other texture-id draws and GR_D3D_DrawQuad leave colours
// alone.
bool g_cornerId = false;

constexpr float kTransformThreshold = 0.001f;
constexpr float kGeneralThreshold = 0.0001f;
// Cuts a tiled draw to GR_MaxTiledQuads quads.
void CapTiles(int64_t* columns, int64_t* rows)
{
    *columns = std::min(*columns, GR_MaxTiledQuads);
    // Columns are capped first and rows get what is left, so columns * rows stays within the
    // limit. With no columns the division is skipped and rows keeps its value, as nothing is drawn
    // anyway.
    if (*columns > 0)
        *rows = std::min(*rows, GR_MaxTiledQuads / *columns);
}

// Bits 0 and 16 of each corner: top-left, top-right, bottom-right, bottom-left.
constexpr uint32_t kCornerCodes[4] = {0x00000, 0x00001, 0x10000, 0x10001};

// Both bits are cleared before the code goes in, so the colour's own low bits cannot be mistaken
// for a corner: 0xFFFFFFFF becomes 0xFFFEFFFE for corner 0 and 0xFFFFFFFF for corner 3.
uint32_t WithCorner(uint32_t colour, int corner) { return (colour & ~0x10001u) | kCornerCodes[corner]; }

struct Quad {
    float x[4], y[4]; // top-left, top-right, bottom-right, bottom-left
};

// A turn by angle radians about a point, or none when the angle is below the
// threshold.
struct Turn {
    // The sine and cosine are worked out once here and reused for each corner. The members are
    // initialised in declaration order, so on must stay declared before s and c, which read it.
    Turn(float angle, float threshold)
        : on(std::fabs(angle) >= threshold), s(on ? std::sin(angle) : 0.0f), c(on ? std::cos(angle) : 1.0f)
    {
    }
    // (x, y) moved by the offset (dx, dy), turned.
    void Place(float x, float y, float dx, float dy, float* outX, float* outY) const
    {
        // The unturned case adds the offset directly, which spares the multiplications and keeps
        // the positions free of their rounding.
        if (!on) {
            *outX = x + dx;
            *outY = y + dy;
            return;
        }
        *outX = x + dx * c + dy * s;
        *outY = y - dx * s + dy * c;
    }
    // With y growing downwards, a positive angle turns counter-clockwise on screen: offset (10, 0)
    // at a quarter turn lands at (x, y - 10).
    bool on;
    float s, c;
};

// Corner offsets (left, top)-(right, bottom) from (x, y), turned by angle when
// it is not below the threshold.
Quad Place(float x, float y, float left, float top, float right, float bottom, float angle, float threshold)
{
    Quad q;
    // The two arrays pair up into corners clockwise from the top-left, the order that Quad, the
    // corner codes and WriteQuad rely on.
    const float dx[4] = {left, right, right, left};
    const float dy[4] = {top, top, bottom, bottom};
    const Turn turn(angle, threshold);
    for (int i = 0; i < 4; ++i)
        turn.Place(x, y, dx[i], dy[i], &q.x[i], &q.y[i]);
    return q;
}

// Writes the quad as two separate triangles, corners 0-1-2 and 2-3-0, so that it can share a
// triangle-list batch with its neighbours. Six vertices of 24 bytes: three position floats, the
// colour and two texture coordinates.
void WriteQuad(NativeTexture* texture, const Quad& q, float u0, float v0, float u1, float v1, const uint32_t colours[4],
               bool cornerId)
{
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, 24, 6));
    const float z = g_RenderShadows.depth2D;
    // The corner bits go into a copy, because the colours belong to the caller and several corners
    // often hold the same value.
    uint32_t c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = cornerId ? WithCorner(colours[i], i) : colours[i];
    v[0] = VertexTex{q.x[0], q.y[0], z, c[0], u0, v0};
    v[1] = VertexTex{q.x[1], q.y[1], z, c[1], u1, v0};
    v[2] = VertexTex{q.x[2], q.y[2], z, c[2], u1, v1};
    v[3] = v[2];
    v[4] = VertexTex{q.x[3], q.y[3], z, c[3], u0, v1};
    v[5] = v[0];
}

void WriteQuad(NativeTexture* texture, const Quad& q, float u0, float v0, float u1, float v1, uint32_t colour, bool cornerId)
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    WriteQuad(texture, q, u0, v0, u1, v1, colours, cornerId);
}

// Alpha 0..1 as a byte: truncated (texture ids) or to the nearest, halves to even (texture-page entries).
uint32_t AlphaByteTruncated(float alpha) { return static_cast<uint32_t>(std::clamp(static_cast<int>(std::clamp(alpha * 255.0f, -1.0f, 256.0f)), 0, 255)); }
// Half alpha shows the difference from the truncating version: 0.5 * 255 = 127.5 gives 128 here
// and 127 there. Swapping one for the other would shift blended colours by one step.
uint32_t AlphaByteNearest(float alpha)
{
    const float scaled = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return static_cast<uint32_t>(std::nearbyint(scaled));
}
// Exchanges the lowest and third bytes, turning a blue-green-red colour into the red-green-blue
// order of the vertex, and puts alpha on top. Colour 0x112233 with alpha 0xFF becomes 0xFF332211;
// whatever the top byte of c held is dropped.
uint32_t GeneralColour(uint32_t c, uint32_t alphaByte)
{
    return alphaByte << 24 | (c & 0xFFu) << 16 | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Gives write access to the record in the table, for the one draw that repairs an empty size.
TextureRecord* RecordOf(int id) { return const_cast<TextureRecord*>(GR_Texture_Get(id)); }

// Null for a null entry as well as for one whose page id is not in use, so callers need a single
// test.
const TextureRecord* EntryRecord(const TexturePageEntry* e) { return e ? GR_Texture_Get(e->textureId) : nullptr; }

// Raises a zero crop to 1 in the entry itself, not in a copy, so the change outlasts the draw. The
// outlined draw divides by the crop size and depends on this having run.
void FixCrop(TexturePageEntry* e)
{
    if (e->cropWidth == 0)
        e->cropWidth = 1;
    if (e->cropHeight == 0)
        e->cropHeight = 1;
}

struct EntryUV {
    float u0, v0, u1, v1;
};
// Uses the page rectangle, not the crop size. With x 32, width 16 and a texel width of 1/256, u
// runs from 0.125 to 0.1875 however large the quad is drawn.
EntryUV EntryCoordinates(const TexturePageEntry* e, const TextureRecord* r)
{
    return EntryUV{e->x * r->texelWidth, e->y * r->texelHeight, (e->x + e->width) * r->texelWidth,
                   (e->y + e->height) * r->texelHeight};
}

// Draws a rectangle given in the coordinates of the whole, untrimmed image, of which the page
// holds only the kept part. The request is cut to that part, and the drawing position moves along
// with whatever is cut from its left or top. Shared by the single-colour and four-colour part
// draws, which differ in their colours and turn threshold.
bool PartDraw(TexturePageEntry* e, float left, float top, float width, float height, float x, float y, float xScale,
              float yScale, float angle, const uint32_t colours[4], float threshold)
{
    const TextureRecord* r = EntryRecord(e);
    if (!r)
        return false;
    const float s = std::sin(angle), c = std::cos(angle);
    float startX, startY;
    // The request starts left of the kept part, so the missing columns are taken off. With xOffset
    // 4, left 0, width 16, scale 1 and no turn: d is 4, width becomes 12, sampling starts at
    // column 0 and x moves right by 4.
    if (e->xOffset > left) {
        const float d = e->xOffset - left;
        width -= d;
        startX = 0.0f;
        x += std::trunc(d * c * xScale);
        y -= std::trunc(d * s * yScale);
    } else {
        // The request starts inside the kept part, so the position stays and sampling begins
        // further in: left 10 with xOffset 4 starts at column 6.
        startX = left - e->xOffset;
    }
    // The same cut for rows. Under a turn, moving down the image also moves sideways on screen, so
    // x changes here too.
    if (e->yOffset > top) {
        const float d = e->yOffset - top;
        height -= d;
        startY = 0.0f;
        x += std::trunc(d * s * xScale);
        y += std::trunc(d * c * yScale);
    } else {
        startY = top - e->yOffset;
    }
    // Trims the right and bottom ends. The start is never negative, so a crop size of zero leaves
    // a width or height of zero or less.
    width = std::min(width, e->cropWidth - startX);
    height = std::min(height, e->cropHeight - startY);
    // A request wholly in the trimmed border counts as drawn, so callers get true. This return
    // also keeps a zero crop away from the divisions below; the negated form catches a size that
    // is not a number as well.
    if (!(width > 0.0f) || !(height > 0.0f))
        return true;
    const Quad q = Place(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, threshold);
    // Page pixels per drawn pixel. An entry stored at half size, width 10 for cropWidth 20, gives
    // 0.5, so drawn column 6 is sampled 3 pixels into the page rectangle.
    const float rx = static_cast<float>(e->width) / e->cropWidth, ry = static_cast<float>(e->height) / e->cropHeight;
    const float u0 = (e->x + startX * rx) * r->texelWidth, u1 = (e->x + (startX + width) * rx) * r->texelWidth;
    const float v0 = (e->y + startY * ry) * r->texelHeight, v1 = (e->y + (startY + height) * ry) * r->texelHeight;
    WriteQuad(r->native, q, u0, v0, u1, v1, colours, g_cornerId);
    return true;
}

} // namespace

void GR_Texture_SetCornerId(bool on) { g_cornerId = on; }
bool GR_Texture_GetCornerId() { return g_cornerId; }

bool GR_Texture_Draw(int id, float x, float y)
{
    const TextureRecord* r = GR_Texture_Get(id);
    if (!r)
        return false;
    // An angle of 0 against a threshold of 1 takes the unturned path.
    const Quad q = Place(x, y, 0.0f, 0.0f, r->width, r->height, 0.0f, 1.0f);
    const uint32_t colour = AlphaByteTruncated(Draw_GetAlpha()) << 24 | 0xFFFFFFu;
    WriteQuad(r->native, q, 0.0f, 0.0f, r->width * r->texelWidth, r->height * r->texelHeight, colour, g_cornerId);
    return true;
}

bool GR_Texture_DrawExt(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                        uint32_t colour, float alpha)
{
    TextureRecord* r = RecordOf(id);
    if (!r)
        return false;
    // A record with an empty size is given 8 by 8 in the table itself, so later lookups of the
    // same id see that size too. The texel size changes with it, which keeps the texture
    // coordinates running from 0 to 1.
    if (r->width == 0 || r->height == 0) {
        r->width = r->height = 8;
        r->texelWidth = r->texelHeight = 1.0f / 8.0f;
    }
    // The origin is scaled along with the image, so it stays on (x, y) and is the point the quad
    // turns about. Width 32, origin 16 and scale 2 give offsets from -32 to 32.
    const float left = -xOrigin * xScale, top = -yOrigin * yScale;
    const Quad q = Place(x, y, left, top, r->width * xScale + left, r->height * yScale + top, angle, kTransformThreshold);
    WriteQuad(r->native, q, 0.0f, 0.0f, r->width * r->texelWidth, r->height * r->texelHeight,
              ColourAlpha_ToARGB(colour, alpha), false);
    return true;
}

bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureRecord* r = GR_Texture_Get(id);
    if (!r)
        return false;
    // The part's top-left corner lies on (x, y) and is the centre of the turn; no origin is
    // involved.
    const Quad q = Place(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kTransformThreshold);
    WriteQuad(r->native, q, left * r->texelWidth, top * r->texelHeight, (left + width) * r->texelWidth,
              (top + height) * r->texelHeight, ColourAlpha_ToARGB(colour, alpha), false);
    return true;
}

bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xScale,
                            float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const TextureRecord* r = GR_Texture_Get(id);
    if (!r)
        return false;
    // Texture ids truncate alpha here, while GR_TPE_DrawGeneral rounds to the nearest. All four
    // corners share the one alpha byte.
    const uint32_t a = AlphaByteTruncated(alpha);
    const uint32_t colours[4] = {GeneralColour(c1, a), GeneralColour(c2, a), GeneralColour(c3, a), GeneralColour(c4, a)};
    const Quad q = Place(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kGeneralThreshold);
    WriteQuad(r->native, q, left * r->texelWidth, top * r->texelHeight, (left + width) * r->texelWidth,
              (top + height) * r->texelHeight, colours, false);
    return true;
}

bool GR_Texture_DrawTiled(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, bool tileAcross,
                          bool tileDown, float viewX, float viewY, float viewWidth, float viewHeight, uint32_t colour,
                          float alpha)
{
    const TextureRecord* r = GR_Texture_Get(id);
    if (!r)
        return false;
    // The step between tiles is cut to whole pixels, but each quad keeps its full scaled size:
    // width 20 at scale 1.28 steps by 25 and draws 25.6 wide. A step below one pixel, or a
    // negative scale, is refused, so the divisions by the tile size are always by a positive
    // number.
    const float tileW = std::trunc(r->width * xScale), tileH = std::trunc(r->height * yScale);
    if (!(tileW > 0.0f) || !(tileH > 0.0f))
        return false;
    const uint32_t argb = GeneralColour(colour, AlphaByteNearest(alpha));
    // Whole-number tile starts, kept in doubles so that far positions cannot overflow.
    auto firstStart = [](float position, float tile, bool tiled, float viewStart) {
        // With tile 32 and position 70, the remainder 6 becomes -26, so the pattern starts at or
        // left of zero. A view starting at 100 then needs ceil((100 - 32 + 26) / 32) = 3 steps,
        // giving 70, whose tile reaches 102 and covers the view's edge.
        double start = std::nearbyint(static_cast<double>(position));
        if (!tiled)
            return start;
        start = std::fmod(start, static_cast<double>(tile));
        if (start > 0.0)
            start -= tile;
        // Right one tile at a time while the next tile still starts left of the view.
        const double steps = std::ceil((static_cast<double>(viewStart) - tile - start) / tile);
        // Only moves right, since a negative count means the first tile already starts late
        // enough. The cap bounds the shift for a view very far away.
        if (steps > 0.0)
            start += std::min(steps, double(GR_MaxTiledQuads)) * tile;
        return start;
    };
    auto tileCount = [](double start, float tile, bool tiled, float viewEnd) {
        if (!tiled)
            return int64_t(1);
        // Enough tiles to reach the view's end: from 70 to 300 in steps of 32 is 7.19, so 8. A
        // start beyond the end gives 0 and nothing is drawn. Clamping comes before the conversion,
        // so a huge quotient cannot overflow the integer.
        const double n = std::ceil((static_cast<double>(viewEnd) - start) / tile);
        return static_cast<int64_t>(std::clamp(n, 0.0, double(GR_MaxTiledQuads)));
    };
    const double startX = firstStart(x, tileW, tileAcross, viewX), startY = firstStart(y, tileH, tileDown, viewY);
    int64_t columns = tileCount(startX, tileW, tileAcross, viewX + viewWidth);
    int64_t rows = tileCount(startY, tileH, tileDown, viewY + viewHeight);
    CapTiles(&columns, &rows);
    const float w = r->width * xScale, h = r->height * yScale;
    const float u1 = r->width * r->texelWidth, v1 = r->height * r->texelHeight;
    const float z = g_RenderShadows.depth2D;
    for (int64_t j = 0; j < rows; ++j) {
        for (int64_t i = 0; i < columns; ++i) {
            // The product is added in double and narrowed afterwards, so the rounding does not
            // build up from tile to tile. The origin is taken off here, after the start was fitted
            // to the view.
            const float left = static_cast<float>(startX + double(i) * tileW) - xOrigin * xScale;
            const float top = static_cast<float>(startY + double(j) * tileH) - yOrigin * yScale;
            auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLEFAN, r->native, 24, 4));
            v[0] = VertexTex{left, top, z, argb, 0.0f, 0.0f};
            v[1] = VertexTex{left + w, top, z, argb, u1, 0.0f};
            v[2] = VertexTex{left + w, top + h, z, argb, u1, v1};
            v[3] = VertexTex{left, top + h, z, argb, 0.0f, v1};
        }
    }
    return true;
}

// The most common draw of all (sprites and text glyphs): written straight into the batch.
bool GR_TPE_Draw(TexturePageEntry* e, float x, float y)
{
    const TextureRecord* r = EntryRecord(e);
    if (!r)
        return false;
    FixCrop(e);
    // White with the draw alpha, worked out again only when the alpha changes.
    static int32_t cachedAlpha = -1;
    // Kept together with cachedAlpha, and both are refreshed as a pair. The colour depends on
    // nothing but the draw alpha, so no other state has to reset it.
    static uint32_t cachedColour = 0;
    if (g_DrawState.alpha != cachedAlpha) {
        cachedColour = ColourAlpha_ToARGB(0xFFFFFF, Draw_GetAlpha());
        cachedAlpha = g_DrawState.alpha;
    }
    const uint32_t colour = cachedColour;
    // Corner ids need a different colour at each corner, so this case goes through WriteQuad; the
    // path below gives every vertex the same colour.
    if (g_cornerId) {
        const float left = x + e->xOffset, top = y + e->yOffset;
        const Quad q = Place(left, top, 0.0f, 0.0f, e->cropWidth, e->cropHeight, 0.0f, 1.0f);
        const EntryUV uv = EntryCoordinates(e, r);
        WriteQuad(r->native, q, uv.u0, uv.v0, uv.u1, uv.v1, colour, true);
        return true;
    }
    // Allocated before the corners are worked out, so that nothing is kept across the call.
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, r->native, 24, 6));
    // The trimmed border is not drawn: xOffset and yOffset push the kept part to where it sat in
    // the whole image.
    const float left = x + e->xOffset, top = y + e->yOffset;
    const float right = left + e->cropWidth, bottom = top + e->cropHeight;
    const EntryUV uv = EntryCoordinates(e, r);
    const float z = g_RenderShadows.depth2D;
    v[0] = VertexTex{left, top, z, colour, uv.u0, uv.v0};
    v[1] = VertexTex{right, top, z, colour, uv.u1, uv.v0};
    v[2] = VertexTex{right, bottom, z, colour, uv.u1, uv.v1};
    v[3] = v[2];
    v[4] = VertexTex{left, bottom, z, colour, uv.u0, uv.v1};
    v[5] = v[0];
    return true;
}

bool GR_TPE_DrawExt(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha)
{
    const TextureRecord* r = EntryRecord(e);
    if (!r)
        return false;
    FixCrop(e);
    // The kept part's offset is measured from the origin and then scaled. xOffset 4, origin 16,
    // scale 2 and cropWidth 20 give -24 to 16 around x.
    const float left = (e->xOffset - xOrigin) * xScale, top = (e->yOffset - yOrigin) * yScale;
    const Quad q = Place(x, y, left, top, left + e->cropWidth * xScale, top + e->cropHeight * yScale, angle, kTransformThreshold);
    const EntryUV uv = EntryCoordinates(e, r);
    WriteQuad(r->native, q, uv.u0, uv.v0, uv.u1, uv.v1, ColourAlpha_ToARGB(colour, alpha), g_cornerId);
    return true;
}

namespace {
// Whether a fragment of alpha 0 leaves the target as it was: blended by its
// source alpha onto a destination kept whole, or refused by the alpha test; and
// no depth or stencil written, no shader, no corner ids. Only then may the
// transparent part of a frame be left out.
bool TransparentLeavesTarget()
{
    // A shader may do anything with alpha 0, and one that is pending counts as well as the current
    // one. Corner ids rule the shortcut out too, which is why the outlined draw never has to write
    // them.
    if (g_cornerId || Shader_GetCurrent() || Shader_GetPending())
        return false;
    auto state = [](uint32_t id) { return g_GPUState.GetRenderState(id); };
    // The alpha test refuses alpha 0 (greater than any reference, at least one
    // above 0, or unequal to 0): nothing of such a fragment is written.
    const uint32_t func = state(GPU_RS_ALPHAFUNC), ref = state(GPU_RS_ALPHAREF);
    using namespace Host::Gfx;
    if (state(GPU_RS_ALPHATESTENABLE) &&
        (func == CMP_GREATER || (func == CMP_GREATEREQUAL && ref >= 1) || (func == CMP_NOTEQUAL && ref == 0)))
        return true;
    // Depth is written only with both the depth test and depth writing on. Without blending, a
    // transparent fragment would replace the target's colour outright.
    if ((state(GPU_RS_ZENABLE) && state(GPU_RS_ZWRITEENABLE)) || state(GPU_RS_STENCILENABLE) ||
        !state(GPU_RS_ALPHABLENDENABLE))
        return false;
    // At source alpha 0 these source factors contribute nothing, and the destination factors below
    // equal 1. Both must hold for the target to stay as it was.
    auto vanishes = [](uint32_t f) { return f == BLEND_ZERO || f == BLEND_SRCALPHA || f == BLEND_SRCALPHASAT; };
    auto keeps = [](uint32_t f) { return f == BLEND_ONE || f == BLEND_INVSRCALPHA; };
    if (!vanishes(state(GPU_RS_SRCBLEND)) || !keeps(state(GPU_RS_DESTBLEND)))
        return false;
    // With separate alpha blending off, the factors just tested serve the alpha channel too; with
    // it on, that channel has its own pair to check.
    return !state(GPU_RS_SEPALPHAENABLE) || (vanishes(state(GPU_RS_SRCBLENDALPHA)) && keeps(state(GPU_RS_DESTBLENDALPHA)));
}

// A convex polygon (x, y pairs) cut to a rectangle, one side at a time: each
// side adds at most one corner, so an outline's corners and four more hold it.
// A side that every corner lies inside leaves the polygon as it is, and is
// passed over after one test of each corner (the usual case: an outline reaches
// past its frame's crop on few sides or none); a polygon inside all four is
// the one given, not copied.
class ClippedPolygon {
public:
    // A line crosses a convex outline at two edges at most, adding two corners and dropping at
    // least one. Four cuts therefore add at most four, which sizes both buffers.
    static constexpr int kMostCorners = FrameOutline::kMostPoints + 4;
    ClippedPolygon(const float* points, int count, float left, float top, float right, float bottom)
        : m_points(points), m_count(count)
    {
        Cut<0, false>(left);
        Cut<0, true>(right);
        Cut<1, false>(top);
        Cut<1, true>(bottom);
    }
    // m_points may point into this object's own buffers, so a copy would go on reading the
    // original's memory.
    ClippedPolygon(const ClippedPolygon&) = delete;
    ClippedPolygon& operator=(const ClippedPolygon&) = delete;
    // May be the caller's own array when no side cut anything, so that array has to outlive this
    // object.
    const float* Points() const { return m_points; }
    int Count() const { return m_count; }

private:
    // Cuts at the side where the coordinate Axis (0 x, 1 y) is at; inside is
    // below it for Below.
    template <int Axis, bool Below>
    void Cut(float at)
    {
        const float* p = m_points;
        const int n = m_count;
        auto inside = [&](int i) { return Below ? p[2 * i + Axis] <= at : p[2 * i + Axis] >= at; };
        int i = 0;
        while (i < n && inside(i))
            ++i;
        // No corner lies outside, so the points and the buffer choice stay as they are. A polygon
        // already cut to nothing also leaves here, because its count is 0.
        if (i == n)
            return;
        float* o = m_buffers[m_next];
        int m = 0;
        // Walks the edges from corner i to j, wrapping at the end. Corners inside are kept, and
        // each edge that crosses the side adds its crossing point, so the order round the polygon
        // is preserved.
        for (i = 0; i < n; ++i) {
            const int j = i + 1 == n ? 0 : i + 1;
            const bool in = inside(i), nextIn = inside(j);
            if (in) {
                o[2 * m] = p[2 * i];
                o[2 * m + 1] = p[2 * i + 1];
                ++m;
            }
            if (in != nextIn) {
                const float a = p[2 * i + Axis], b = p[2 * j + Axis];
                // One end is inside and the other is not, so a and b differ and the division is
                // never by zero. With a 2, b 10 and the side at 4, t is 0.25, and the other
                // coordinate moves a quarter of the way.
                const float t = (at - a) / (b - a);
                constexpr int other = 1 - Axis;
                // Stored exactly instead of interpolated, so rounding cannot leave the new corner
                // slightly outside the side.
                o[2 * m + Axis] = at;
                o[2 * m + other] = p[2 * i + other] + t * (p[2 * j + other] - p[2 * i + other]);
                ++m;
            }
        }
        m_points = o;
        m_count = m;
        // The next cut reads the buffer just filled, so it has to write the other one.
        m_next = 1 - m_next;
    }

    float m_buffers[2][2 * kMostCorners];
    const float* m_points;
    int m_count;
    int m_next = 0; // the buffer the next cut writes
};
} // namespace

bool GR_TPE_DrawExtOutlined(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale,
                            float yScale, float angle, uint32_t colour, float alpha, const FrameOutline& outline)
{
    const TextureRecord* r = EntryRecord(e);
    if (!r)
        return false;
    // Leaving out the area beyond the outline is right only when transparent fragments change
    // nothing. Otherwise, or when the point count does not fit the buffers or makes no triangle,
    // the whole quad is drawn.
    if (outline.count < 3 || outline.count > FrameOutline::kMostPoints || !TransparentLeavesTarget())
        return GR_TPE_DrawExt(e, xOrigin, yOrigin, x, y, xScale, yScale, angle, colour, alpha);
    FixCrop(e);
    // The outline within the kept part of the frame (what the whole quad would cover).
    const float left = e->xOffset, top = e->yOffset, right = left + e->cropWidth, bottom = top + e->cropHeight;
    const ClippedPolygon clipped(outline.points, outline.count, left, top, right, bottom);
    const float* poly = clipped.Points();
    const int n = clipped.Count();
    if (n < 3)
        return true; // nothing of the frame's visible part lies inside
    const EntryUV uv = EntryCoordinates(e, r);
    // Texture coordinate per pixel of the frame as drawn. Dividing by the crop size instead of the
    // page width keeps the sampling equal to the full quad's when the page holds the frame at
    // another size.
    const float du = (uv.u1 - uv.u0) / e->cropWidth, dv = (uv.v1 - uv.v0) / e->cropHeight;
    const Turn turn(angle, kTransformThreshold);
    const uint32_t c = ColourAlpha_ToARGB(colour, alpha);
    const float z = g_RenderShadows.depth2D;
    VertexTex corners[ClippedPolygon::kMostCorners];
    for (int i = 0; i < n; ++i) {
        const float px = poly[2 * size_t(i)], py = poly[2 * size_t(i) + 1];
        VertexTex& v = corners[i];
        // Outline points are in whole-frame pixels, the space of the origin, so they get the same
        // origin, scale and turn as the corners in GR_TPE_DrawExt.
        turn.Place(x, y, (px - xOrigin) * xScale, (py - yOrigin) * yScale, &v.x, &v.y);
        v.z = z;
        v.colour = c;
        v.u = uv.u0 + (px - left) * du;
        v.v = uv.v0 + (py - top) * dv;
    }
    // A fan from the first corner, as a triangle list so that it joins the batch.
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, r->native, 24, 3 * (n - 2)));
    if (!v)
        return false;
    for (int i = 1; i + 1 < n; ++i, v += 3) {
        v[0] = corners[0];
        v[1] = corners[i];
        v[2] = corners[i + 1];
    }
    return true;
}

bool GR_TPE_DrawPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, uint32_t colour, float alpha)
{
    const uint32_t argb = ColourAlpha_ToARGB(colour, alpha);
    // One colour for all corners lets this share PartDraw with the four-colour version.
    const uint32_t colours[4] = {argb, argb, argb, argb};
    return PartDraw(e, left, top, width, height, x, y, xScale, yScale, angle, colours, kTransformThreshold);
}

bool GR_TPE_DrawGeneral(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                        float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha)
{
    const uint32_t a = AlphaByteNearest(alpha);
    const uint32_t colours[4] = {GeneralColour(c1, a), GeneralColour(c2, a), GeneralColour(c3, a), GeneralColour(c4, a)};
    return PartDraw(e, left, top, width, height, x, y, xScale, yScale, angle, colours, kGeneralThreshold);
}

// The four unnamed view numbers are ignored: the area to cover comes from the current view bounds.
// Tiles are spaced by the untrimmed image size, so the trimmed border shows as a gap between them.
bool GR_TPE_DrawTiled(TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                      bool tileAcross, bool tileDown, float, float, float, float, uint32_t colour, float alpha)
{
    const TextureRecord* r = EntryRecord(e);
    if (!r || xScale < 0.0001f || yScale < 0.0001f)
        return false;
    // New-format games with a camera that is not 2D get a single image instead of a tiled one, as
    // does a call that tiles in neither direction.
    if ((g_GameHeader.newFormat && !Camera_ActiveIs2D()) || (!tileAcross && !tileDown))
        return GR_TPE_DrawExt(e, xOrigin, yOrigin, x, y, xScale, yScale, 0.0f, colour, alpha);
    const float stepX = e->originalWidth * xScale, stepY = e->originalHeight * yScale;
    const ViewBounds& view = GR_D3D_GetViewBounds();
    // A tile step of zero (an entry without an original size) would never cover the view: one tile.
    int64_t columns = 1, rows = 1;
    float startX = x - xOrigin * xScale, startY = y - yOrigin * yScale;
    auto count = [](float step, int32_t low, int32_t high) {
        // For a view from 0 to 320 and a step of 32: 351 / 32 + 2 = 12.97, so 12 tiles. The extra
        // ones are needed because the first tile can start almost two steps left of the view.
        const double n = std::trunc((static_cast<double>(high) - low + step - 1.0) / step + 2.0);
        return static_cast<int64_t>(std::clamp(n, 0.0, double(GR_MaxTiledQuads)));
    };
    if (tileAcross && stepX > 0.0f) {
        // The remainder keeps the sign of its input, so taking off one more step puts the start
        // left of the view in either case: x 40 gives 8 - 32 = -24, and x -40 gives -8 - 32 = -40.
        // Without tiling across, startX keeps the plain position.
        startX = view.left + std::fmod(x - xOrigin * xScale - view.left, stepX) - stepX;
        columns = count(stepX, view.left, view.right);
    }
    if (tileDown && stepY > 0.0f) {
        startY = view.top + std::fmod(y - yOrigin * yScale - view.top, stepY) - stepY;
        rows = count(stepY, view.top, view.bottom);
    }
    CapTiles(&columns, &rows);
    const uint32_t argb = ColourAlpha_ToARGB(colour, alpha);
    uint32_t c[6] = {argb, argb, argb, argb, argb, argb};
    if (g_cornerId) {
        // Corner numbers for the six vertices in the order the loop below writes them, starting at
        // the bottom-left. The corners that two triangles share carry the same number in both.
        static constexpr int kCodes[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; ++i)
            c[i] = WithCorner(argb, kCodes[i]);
    }
    const EntryUV uv = EntryCoordinates(e, r);
    const float w = e->cropWidth * xScale, h = e->cropHeight * yScale;
    const float z = g_RenderShadows.depth2D;
    const int64_t total = columns * rows;
    // Six vertices a tile, so no single allocation asks for more than a batch may hold.
    constexpr int64_t kTilesPerAllocation = GR_D3D_MaxBatchVerts / 6;
    int64_t written = 0;
    while (written < total) {
        const int64_t batch = std::min(total - written, kTilesPerAllocation);
        auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, r->native, 24, static_cast<int>(batch * 6)));
        for (int64_t t = 0; t < batch; ++t, ++written, v += 6) {
            // The running number is split into column and row, so a row may continue in the next
            // allocation. With no columns the total is 0 and this division is not reached.
            const int64_t i = written % columns, j = written / columns;
            const float left = startX + static_cast<float>(i) * stepX + e->xOffset * xScale;
            const float top = startY + static_cast<float>(j) * stepY + e->yOffset * yScale;
            v[0] = VertexTex{left, top + h, z, c[0], uv.u0, uv.v1};
            v[1] = VertexTex{left, top, z, c[1], uv.u0, uv.v0};
            v[2] = VertexTex{left + w, top, z, c[2], uv.u1, uv.v0};
            v[3] = VertexTex{left + w, top, z, c[3], uv.u1, uv.v0};
            v[4] = VertexTex{left + w, top + h, z, c[4], uv.u1, uv.v1};
            v[5] = VertexTex{left, top + h, z, c[5], uv.u0, uv.v1};
        }
    }
    return true;
}

bool GR_TPE_DrawPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    uint32_t colour, float alpha)
{
    const TextureRecord* r = EntryRecord(e);
    if (!r)
        return false;
    // The points are taken clockwise from the top-left and used as given. Offsets, crop and origin
    // play no part: the page rectangle is stretched over whatever shape they make.
    const Quad q{{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    const EntryUV uv = EntryCoordinates(e, r);
    WriteQuad(r->native, q, uv.u0, uv.v0, uv.u1, uv.v1, ColourAlpha_ToARGB(colour, alpha), g_cornerId);
    return true;
}

void GR_D3D_DrawQuad(NativeTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     float leftU, float topV, float rightU, float bottomV, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4)
{
    const Quad q{{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    // Colours go into the vertices unchanged, so the caller supplies them in vertex order with
    // alpha included.
    const uint32_t colours[4] = {c1, c2, c3, c4};
    WriteQuad(texture, q, leftU, topV, rightU, bottomV, colours, false);
}

// Rebuilds the whole untrimmed image, at the page's resolution, from the kept part on the page.
// Returns a newly allocated bitmap, or null when the entry, its page or the pixels are not to be
// had; scale is set in every case.
CBitmap32* TexturePageEntry_ReadBack(const TexturePageEntry* e, int* scale)
{
    *scale = 1;
    if (e == nullptr)
        return nullptr;
    const int x = e->x, y = e->y, w = e->width, h = e->height;
    // An entry of width 0 or a crop below its width counts as unscaled (the
    // division would be by zero).
    const int s = std::max(1, w > 0 ? e->cropWidth / w : 1);
    *scale = s;
    NativeTexture* page = GR_Texture_GetNative(e->textureId);
    uint8_t* region = (page != nullptr && w > 0 && h > 0) ? GR_Surface_ReadPixels(page, x, y, w, h) : nullptr;
    if (region == nullptr)
        return nullptr;
    // Sizes and offsets are in drawn pixels, so they are divided down to page pixels. With s 2,
    // originalWidth 64 and xOffset 8 make an image 32 wide with the kept part at column 4.
    const int fw = std::max(0, int(e->originalWidth) / s);
    const int fh = std::max(0, int(e->originalHeight) / s);
    const int ox = std::max(0, int(e->xOffset) / s);
    const int oy = std::max(0, int(e->yOffset) / s);
    // Starts as all zeros, so the trimmed border comes out fully transparent.
    std::vector<uint32_t> pixels(size_t(fw) * size_t(fh), 0);
    // The loops stop at the edges of the image as well as of the region, so a kept part reaching
    // past the original size is cut off instead of written outside the vector.
    for (int row = 0; row < h && oy + row < fh; ++row)
        for (int col = 0; col < w && ox + col < fw; ++col)
            std::memcpy(&pixels[size_t(oy + row) * size_t(fw) + size_t(ox + col)],
                        region + (size_t(row) * size_t(w) + size_t(col)) * 4, 4);
    MemoryManager::Free(region);
    size_t blockSize = 0;
    uint8_t* block = TBitmap_MakeBlock32(reinterpret_cast<const uint8_t*>(pixels.data()), fw, fh, &blockSize);
    TBitmap* bitmap = TBitmap::Create();
    if (block != nullptr)
        bitmap->Attach(block, blockSize);
    CBitmap32* result = new CBitmap32();
    result->ConstructFromTBitmap32(*bitmap, false, false);
    // Deleted only after the result has been constructed from it.
    delete bitmap;
    return result;
}
