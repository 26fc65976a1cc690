/*
 * Turns 2D drawing calls into coloured vertices written straight into the memory GR_D3D_AllocVerts
 * returns. Colour, alpha, drawing offset and circle table are shared through g_DrawState: the
 * public functions convert script colours with the current alpha, and the helpers take device
 * colours. Primitives built vertex by vertex take another path: a begin picks the texture and
 * empties one shared buffer, the vertex calls fill it, and the end copies it to the batch; path
 * drawing uses the same buffer. Draw_SetCirclePrecision has to fill the circle table before
 * ellipses or rounded rectangles are drawn.
 */
#include "Files/Graphics/Graphics_Draw.h"

#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/TexturesM.h"

namespace {

// The primitive under construction. Its vertices are kept here rather than in the batch because
// their number is unknown until the end call.
struct UserPrimitive {
    int type = 0;
    int texture = -1;
    bool onPage = false;  // texture coordinates map into `page`
    TexturePageArea page; // copied at the begin
    // Vertices stored so far and also the next free slot; it runs from 0 to UserPrimitiveCapacity.
    int count = 0;
    VertexTex vertices[UserPrimitiveCapacity];
};
// There is just one, so primitives can't nest: a begin throws away what an unfinished one has
// collected.
UserPrimitive g_primitive;

// Read for each vertex as it is made, so a user primitive keeps the depth in force at each vertex
// call, not the one at its end.
float Depth() { return g_RenderShadows.depth2D; }

// A script colour with the current alpha byte, as a device colour.
uint32_t WithAlpha(uint32_t scriptColour) { return Colour_ToARGB(scriptColour & 0xFFFFFFu, uint32_t(g_DrawState.alpha)); }

// The sizes 16 and 24 must equal the sizes of Vertex2D and VertexTex: three floats and a colour,
// then two more floats for the texture coordinates. Changing either struct means changing these
// numbers.
Vertex2D* Alloc16(int type, int n) { return static_cast<Vertex2D*>(GR_D3D_AllocVerts(type, Draw_WhiteTexture(), 16, n)); }
VertexTex* Alloc24(int type, int n) { return static_cast<VertexTex*>(GR_D3D_AllocVerts(type, Draw_WhiteTexture(), 24, n)); }

Vertex2D V16(float x, float y, uint32_t colour) { return Vertex2D{x, y, Depth(), colour}; }
VertexTex V24(float x, float y, uint32_t colour) { return VertexTex{x, y, Depth(), colour, 0.0f, 0.0f}; }

// Sorts the two axes independently, so corners (10,5) and (2,8) become (2,5) and (10,8): the same
// rectangle, but neither of the points passed in.
void SortCorners(float& x1, float& y1, float& x2, float& y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
}

// A whole-number right or bottom edge moves by 0.01 (single precision).
float NudgeWhole(float v) { return v == std::floor(v) ? v + 0.01f : v; }

void LineWidth(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line without length has no direction, and the division below would be by zero.
    if (length == 0.0f)
        return;
    const float ox = g_DrawState.offsetX, oy = g_DrawState.offsetY;
    x1 += ox, y1 += oy, x2 += ox, y2 += oy;
    const float half = width / 2.0f;
    // The line's direction turned by a right angle and scaled to half the width. A line from (0,0)
    // to (10,0) of width 4 gives t 0 and u 2, so the corners are (0,2), (10,2), (10,-2) and
    // (0,-2).
    const float t = (y2 - y1) * half / length, u = (x2 - x1) * half / length;
    Vertex2D* v = Alloc16(PRIM_TRIANGLEFAN, 4);
    v[0] = V16(x1 - t, y1 + u, c1);
    v[1] = V16(x2 - t, y2 + u, c2);
    v[2] = V16(x2 + t, y2 - u, c2);
    v[3] = V16(x1 + t, y1 - u, c1);
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3, bool outline)
{
    const float ox = g_DrawState.offsetX, oy = g_DrawState.offsetY;
    if (outline) {
        // A strip doesn't close itself, so the first vertex is repeated as the fourth.
        VertexTex* v = Alloc24(PRIM_LINESTRIP, 4);
        v[0] = V24(x1 + ox, y1 + oy, c1);
        v[1] = V24(x2 + ox, y2 + oy, c2);
        v[2] = V24(x3 + ox, y3 + oy, c3);
        v[3] = v[0];
        return;
    }
    VertexTex* v = Alloc24(PRIM_TRIANGLELIST, 3);
    v[0] = V24(x1 + ox, y1 + oy, c1);
    v[1] = V24(x2 + ox, y2 + oy, c2);
    v[2] = V24(x3 + ox, y3 + oy, c3);
}

// Colours are device colours here.
void RectangleColour(float x1, float y1, float x2, float y2, const uint32_t colours[4], bool outline)
{
    x2 += g_DrawState.offsetX;
    y2 += g_DrawState.offsetY;
    SortCorners(x1, y1, x2, y2);
    x2 = NudgeWhole(x2);
    y2 = NudgeWhole(y2);
    // Five vertices suit both forms: the repeated first one closes the strip, and in the fan it
    // only adds a triangle without area. The colours belong to the sorted corners, so swapping the
    // input corners does not move them.
    VertexTex* v = Alloc24(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, 5);
    v[0] = V24(x1, y1, colours[0]);
    v[1] = V24(x2, y1, colours[1]);
    v[2] = V24(x2, y2, colours[2]);
    v[3] = V24(x1, y2, colours[3]);
    v[4] = v[0];
}

void RectangleOneColour(float x1, float y1, float x2, float y2, uint32_t deviceColour, bool outline)
{
    const uint32_t colours[4] = {deviceColour, deviceColour, deviceColour, deviceColour};
    RectangleColour(x1, y1, x2, y2, colours, outline);
}

void Rectangle(float x1, float y1, float x2, float y2, uint32_t c, bool outline)
{
    SortCorners(x1, y1, x2, y2);
    const float ox = g_DrawState.offsetX, oy = g_DrawState.offsetY;
    if (outline) {
        x1 += ox, y1 += oy, x2 += ox, y2 += oy;
        VertexTex* v = Alloc24(PRIM_LINESTRIP, 5);
        v[0] = V24(x1, y1, c);
        v[1] = V24(x2, y1, c);
        v[2] = V24(x2, y2, c);
        v[3] = V24(x1, y2, c);
        v[4] = v[0];
        // The corner pixels a line strip leaves out.
        VertexTex* p = Alloc24(PRIM_POINTLIST, 4);
        p[0] = V24(x1, y1, c);
        p[1] = V24(x2, y1, c);
        p[2] = V24(x2, y2, c);
        p[3] = V24(x1, y2, c);
        return;
    }
    x2 += ox, y2 += oy;
    // Two triangles sharing the diagonal from the first corner to the third; those two vertices
    // are copied instead of being built again.
    VertexTex* v = Alloc24(PRIM_TRIANGLELIST, 6);
    v[0] = V24(x1, y1, c);
    v[1] = V24(x2, y1, c);
    v[2] = V24(x2, y2, c);
    v[3] = v[2];
    v[4] = V24(x1, y2, c);
    v[5] = v[0];
}

void StoreVertex(float x, float y, uint32_t colour, float u, float v, bool mapToPage)
{
    UserPrimitive& p = g_primitive;
    // A full buffer drops further vertices silently, and the count stays at the capacity.
    if (p.count > UserPrimitiveCapacity - 1)
        return;
    // Coordinates from 0 to 1 span the texture's own area and must be moved to its place on the
    // page. With a crop 64 wide at x 128 on a page 256 wide, u 0.5 becomes (32 + 128) / 256 =
    // 0.625.
    if (mapToPage && p.onPage) {
        u = (p.page.cropWidth * u + p.page.x) / p.page.pageWidth;
        v = (p.page.cropHeight * v + p.page.y) / p.page.pageHeight;
    }
    p.vertices[p.count++] = VertexTex{x, y, Depth(), colour, u, v};
}

// Uses the alpha passed in, not the current drawing alpha, and ignores the top byte of the colour.
uint32_t VertexColour(uint32_t colour, float alpha)
{
    return Colour_ToARGB(colour & 0xFFFFFFu, uint32_t(Colour_AlphaToByte(alpha)));
}

} // namespace

// Red sits in the lowest byte: 255, 128, 0 gives 0x0080FF. Each part is cut to eight bits, so 256
// wraps to 0 instead of saturating.
int32_t Colour_Make(int red, int green, int blue) { return (blue & 255) << 16 | (green & 255) << 8 | (red & 255); }

// Kept as a device colour with the alpha already in it, ready for use in vertices.
void Draw_SetColour(uint32_t scriptColour) { g_DrawState.colour = WithAlpha(scriptColour); }

void Draw_SetAlpha(float alpha)
{
    if (alpha > 1.0f)
        alpha = 1.0f;
    else if (alpha < 0.0f)
        alpha = 0.0f;
    // NaN passes both comparisons above, and converting it to an integer is undefined, hence the
    // test. The product is truncated: 0.5 becomes 127, which Draw_GetAlpha returns as about 0.498.
    g_DrawState.alpha = std::isnan(alpha) ? 0 : static_cast<int32_t>(alpha * 255.0f);
    // The stored colour carries its own copy of the alpha, so both must change together.
    g_DrawState.colour = Colour_SetAlphaByte(g_DrawState.colour, uint32_t(g_DrawState.alpha));
}

uint32_t Draw_GetColour()
{
    // Swaps the lowest and third bytes back to script order and keeps green and alpha: 0xFF112233
    // becomes 0xFF332211. Callers that want a bare colour must mask the top byte.
    const uint32_t c = g_DrawState.colour;
    return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | ((c >> 16) & 0xFFu);
}

float Draw_GetAlpha() { return static_cast<float>(g_DrawState.alpha) / 255.0f; }

void Draw_SetCirclePrecision(int n)
{
    // Limited to 4 to 64 and rounded down to a multiple of 4, so 30 becomes 28. Rounded rectangles
    // rely on this, as they give each corner a quarter of the table.
    n = std::clamp(n, 4, 64) & ~3;
    DrawState& s = g_DrawState;
    s.circlePrecision = n;
    constexpr double kPi = 3.1415927f;
    // Fills n + 1 entries, the last repeating the starting angle, so loops can read entry i + 1
    // without wrapping round. The tables therefore need room for 65 entries.
    for (int i = 0; i <= n; ++i) {
        const double angle = 2.0 * kPi * i / n;
        s.circleCos[i] = static_cast<float>(std::cos(angle));
        s.circleSin[i] = static_cast<float>(std::sin(angle));
    }
}

int Draw_GetCirclePrecision() { return g_DrawState.circlePrecision; }

CInstance* g_DrawingInstance = nullptr;

namespace {
bool s_drawingGui = false;
} // namespace

bool Room_DrawingGUI() { return s_drawingGui; }

void Room_SetDrawingGUI(bool on) { s_drawingGui = on; }

void Draw_InitDefaults() { Draw_SetCirclePrecision(24); }

NativeTexture* Draw_WhiteTexture() { return GR_Texture_GetNative(g_D3D.whiteTexture); }

void Draw_Clear(uint32_t colour)
{
    // Vertices still waiting in the batch belong before the clear; left there, they would be drawn
    // on top of the cleared picture.
    GraphicsFlush();
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

void Draw_ClearAlpha(uint32_t scriptColour, float alpha)
{
    // The colour bytes keep their script order here, and the alpha comes from the argument, not
    // from the drawing state.
    Draw_Clear((scriptColour & 0xFFFFFFu) | uint32_t(Colour_AlphaToByte(alpha)) << 24);
}

void Draw_Point(float x, float y) { Draw_PointColour(x, y, Draw_GetColour()); }

void Draw_PointColour(float x, float y, uint32_t colour)
{
    Vertex2D* v = Alloc16(PRIM_POINTLIST, 1);
    v[0] = V16(x + g_DrawState.offsetX, y + g_DrawState.offsetY, WithAlpha(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2)
{
    // Goes through script order because Draw_LineColour converts again; the alpha byte that comes
    // along is masked off there and replaced by the current one.
    const uint32_t c = Draw_GetColour();
    Draw_LineColour(x1, y1, x2, y2, c, c);
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    const float ox = g_DrawState.offsetX, oy = g_DrawState.offsetY;
    Vertex2D* v = Alloc16(PRIM_LINELIST, 2);
    v[0] = V16(x1 + ox, y1 + oy, WithAlpha(colour1));
    v[1] = V16(x2 + ox, y2 + oy, WithAlpha(colour2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    // LineWidth expects device colours, so the stored colour is passed as it is, without the
    // detour Draw_Line makes.
    LineWidth(x1, y1, x2, y2, width, g_DrawState.colour, g_DrawState.colour);
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    LineWidth(x1, y1, x2, y2, width, WithAlpha(colour1), WithAlpha(colour2));
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t c = g_DrawState.colour;
    Triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, WithAlpha(colour1), WithAlpha(colour2), WithAlpha(colour3), outline);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    Rectangle(x1, y1, x2, y2, g_DrawState.colour, outline);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                          uint32_t colour4, bool outline)
{
    const uint32_t colours[4] = {WithAlpha(colour1), WithAlpha(colour2), WithAlpha(colour3), WithAlpha(colour4)};
    RectangleColour(x1, y1, x2, y2, colours, outline);
}

void Draw_EllipseVertices(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    const DrawState& s = g_DrawState;
    const int n = s.circlePrecision;
    // Below 4 the circle table has not been set up, so nothing is drawn.
    if (n < 4)
        return;
    x1 += s.offsetX, y1 += s.offsetY, x2 += s.offsetX, y2 += s.offsetY;
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    // Absolute values let the corners arrive in either order.
    const float rx = std::fabs(x2 - x1) / 2.0f, ry = std::fabs(y2 - y1) / 2.0f;
    auto rim = [&](int i) { return V16(s.circleCos[i] * rx + cx, s.circleSin[i] * ry + cy, edge); };
    if (outline) {
        // The last table entry repeats the first, so n + 1 points already close the curve. The
        // centre colour plays no part in an outline.
        Vertex2D* v = Alloc16(PRIM_LINESTRIP, n + 1);
        for (int i = 0; i <= n; ++i)
            v[i] = rim(i);
        return;
    }
    // Each slice is a separate triangle from the centre to two neighbouring rim points; a
    // precision of 24 takes 72 vertices.
    Vertex2D* v = Alloc16(PRIM_TRIANGLELIST, 3 * n);
    for (int i = 0; i < n; ++i) {
        v[3 * i] = V16(cx, cy, centre);
        v[3 * i + 1] = rim(i);
        v[3 * i + 2] = rim(i + 1);
    }
}

void Draw_Circle(float x, float y, float r, bool outline)
{
    Draw_EllipseVertices(x - r, y - r, x + r, y + r, g_DrawState.colour, g_DrawState.colour, outline);
}

void Draw_CircleColour(float x, float y, float r, uint32_t centreColour, uint32_t edgeColour, bool outline)
{
    Draw_EllipseVertices(x - r, y - r, x + r, y + r, WithAlpha(centreColour), WithAlpha(edgeColour), outline);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    Draw_EllipseVertices(x1, y1, x2, y2, g_DrawState.colour, g_DrawState.colour, outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour, bool outline)
{
    Draw_EllipseVertices(x1, y1, x2, y2, WithAlpha(centreColour), WithAlpha(edgeColour), outline);
}

void Draw_RoundRectVertices(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre,
                            uint32_t edge, bool outline)
{
    const DrawState& s = g_DrawState;
    const int n = s.circlePrecision;
    if (n < 4)
        return;
    x1 += s.offsetX, y1 += s.offsetY, x2 += s.offsetX, y2 += s.offsetY;
    const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    // The radii act as full corner widths, since they are halved wherever they are used: 10 gives
    // a curve 5 wide. Limiting them to the sides keeps opposite corners from overlapping.
    const float rx = std::min(radiusX, w), ry = std::min(radiusY, h);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    // Distance from the middle to the centres of the corner arcs: width 100 with a radius of 20
    // gives 40.
    const float hx = w / 2.0f - rx / 2.0f, hy = h / 2.0f - ry / 2.0f;
    const int q = n / 4;
    // One centre, four arcs of n / 4 + 1 points and one closing point make n + 6, or 30 at a
    // precision of 24. Any change to the loops below has to keep this sum.
    VertexTex* v = Alloc24(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, n + 6);
    int k = 0;
    v[k++] = V24(cx, cy, centre);
    // The order follows the circle table, whose first quarter has positive cosine and sine, so the
    // arcs join up in sequence around the shape.
    const float centresX[4] = {cx + hx, cx - hx, cx - hx, cx + hx};
    const float centresY[4] = {cy + hy, cy + hy, cy - hy, cy - hy};
    for (int arc = 0; arc < 4; ++arc)
        for (int i = arc * q; i <= (arc + 1) * q; ++i)
            v[k++] = V24(s.circleCos[i] * rx / 2.0f + centresX[arc], s.circleSin[i] * ry / 2.0f + centresY[arc], edge);
    v[k] = v[1];
    // An outline must not start in the middle, so the centre vertex is replaced by the first rim
    // point, which adds only a segment without length.
    if (outline)
        v[0] = v[1];
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline)
{
    // Sorted first so that the nudge reaches the larger edges, whichever way round the corners
    // came.
    SortCorners(x1, y1, x2, y2);
    Draw_RoundRectVertices(x1, y1, NudgeWhole(x2), NudgeWhole(y2), radiusX, radiusY, g_DrawState.colour, g_DrawState.colour,
                           outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centreColour,
                          uint32_t edgeColour, bool outline)
{
    SortCorners(x1, y1, x2, y2);
    Draw_RoundRectVertices(x1, y1, NudgeWhole(x2), NudgeWhole(y2), radiusX, radiusY, WithAlpha(centreColour),
                           WithAlpha(edgeColour), outline);
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f)
        return;
    // The head is never longer than the line itself.
    size = std::min(size, length);
    const float ox = g_DrawState.offsetX, oy = g_DrawState.offsetY;
    const uint32_t c = g_DrawState.colour;
    Vertex2D* line = Alloc16(PRIM_LINELIST, 2);
    line[0] = V16(x1 + ox, y1 + oy, c);
    line[1] = V16(x2 + ox, y2 + oy, c);
    // The vector from the base of the head to its tip. For a line from (0,0) to (30,0) and size 12
    // it is (12,0), which puts the base corners at (18,4) and (18,-4): a third of the size to each
    // side.
    const float a = size * (x2 - x1) / length, b = size * (y2 - y1) / length;
    VertexTex* head = Alloc24(PRIM_TRIANGLELIST, 3);
    head[0] = V24(x2 - a - b / 3.0f + ox, y2 - b + a / 3.0f + oy, c);
    head[1] = V24(x2 + ox, y2 + oy, c);
    head[2] = V24(x2 - a + b / 3.0f + ox, y2 - b - a / 3.0f + oy, c);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int direction, bool showBack, bool showBorder)
{
    const uint32_t black = WithAlpha(0);
    if (showBack) {
        // Drawn before the switch below moves an edge, so the background covers the full range.
        RectangleOneColour(x1, y1, x2, y2, WithAlpha(backColour), false);
        if (showBorder)
            RectangleOneColour(x1, y1, x2, y2, black, true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    // An empty bar ends here with at most its background; it gets no border of its own.
    if (!(amount > 0.0f))
        return;
    const float f = amount / 100.0f;
    // The direction picks the edge that stays fixed: 1 the x2 side, 2 the y1 side, 3 the y2 side,
    // otherwise the x1 side. From 0 to 200 at amount 25, the default bar covers 0 to 50 and
    // direction 1 covers 150 to 200.
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * f; break;
    case 2: y2 = y1 + (y2 - y1) * f; break;
    case 3: y1 = y2 - (y2 - y1) * f; break;
    default: x2 = x1 + (x2 - x1) * f; break;
    }
    // Two blends meet at the middle colour: 25 lies halfway between minimum and middle, 75 halfway
    // between middle and maximum.
    const uint32_t colour = amount <= 50.0f ? Colour_Blend(minColour, midColour, amount / 50.0f)
                                            : Colour_Blend(midColour, maxColour, (amount - 50.0f) / 50.0f);
    RectangleOneColour(x1, y1, x2, y2, WithAlpha(colour), false);
    if (showBorder)
        RectangleOneColour(x1, y1, x2, y2, black, true);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    // The pressed look is the raised one with its two shades exchanged.
    const uint32_t light = WithAlpha(up ? 0xFFFFFFu : 0x808080u), dark = WithAlpha(up ? 0x808080u : 0xFFFFFFu);
    Triangle(x1, y1, x2, y1, x1, y2, light, light, light, false);
    Triangle(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    // Comes last so that the face, inset by 2 on each side, lies over both triangles.
    Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void Draw_PrimitiveBegin(int type, int64_t texture)
{
    UserPrimitive& p = g_primitive;
    p.count = 0;
    p.type = type;
    p.onPage = false;
    p.texture = -1;
    // Either no texture or a plain texture id, whose coordinates are used unchanged. The upper
    // limit is tested before the value is narrowed to int.
    if (texture == -1 || (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(int(texture)))) {
        p.texture = int(texture);
        return;
    }
    // Larger values are treated as handles to an area on a texture page. If the lookup fails, the
    // texture stays -1 and onPage stays false.
    if (texture <= 16384 || !TextureHandle_GetPageArea(texture, &p.page)) {
        RuntimeError_Report("Illegal texture supplied.", true);
        return;
    }
    p.onPage = true;
    p.texture = p.page.textureId;
}

// The colour is taken at the call, so changing it between vertices gives a gradient.
void Draw_Vertex(float x, float y) { StoreVertex(x, y, g_DrawState.colour, 0.0f, 0.0f, false); }

void Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    StoreVertex(x, y, VertexColour(colour, alpha), 0.0f, 0.0f, false);
}

void Draw_VertexTexture(float x, float y, float u, float v) { StoreVertex(x, y, g_DrawState.colour, u, v, true); }

void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    StoreVertex(x, y, VertexColour(colour, alpha), u, v, true);
}

void Draw_PrimitiveEnd()
{
    const UserPrimitive& p = g_primitive;
    if (p.type < PRIM_POINTLIST || p.type > PRIM_TRIANGLEFAN)
        return;
    // Too few vertices for even one primitive, such as two for a triangle, request no batch
    // memory.
    if (GR_D3D_PrimitiveCount(p.type, uint32_t(p.count)) < 1)
        return;
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(p.type, GR_Texture_GetNative(p.texture), 24, p.count));
    // Copies the vertices but leaves the buffer filled, so Draw_PrimitiveCount still reports them
    // until the next begin.
    std::memcpy(v, p.vertices, sizeof(VertexTex) * size_t(p.count));
}

int Draw_PrimitiveCount() { return g_primitive.count; }

void Draw_Path(const CPath* path, float x, float y, bool absolute)
{
    float startX, startY, speed;
    path->GetPosition(0.0f, &startX, &startY, &speed);
    // Absolute treats x and y as a shift of the path's own coordinates, while relative moves its
    // start onto them: a start at x 100 drawn at 10 shifts everything by -90.
    const float dx = absolute ? x : x - startX, dy = absolute ? y : y - startY;
    // About one segment for every 4 units of length, so 100 gives 25. A very short path rounds to
    // 0 and is skipped, which also avoids a division by zero below.
    const int segments = int(std::nearbyint(path->GetLength() * 0.25f));
    if (segments == 0) return;
    Draw_PrimitiveBegin(PRIM_LINESTRIP, -1);
    // One more vertex than segments, so the positions run from exactly 0 to exactly 1 and both
    // ends of the path are included.
    for (int i = 0; i <= segments; ++i) {
        float px, py;
        path->GetPosition(float(i) / float(segments), &px, &py, &speed);
        Draw_Vertex(px + dx, py + dy);
    }
    Draw_PrimitiveEnd();
}
