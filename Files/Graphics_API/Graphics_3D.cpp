/*
 * Collects vertices in one global builder and passes them on as whole primitives, either to the
 * active recorder or to the draw batch. The order is Begin, vertices, End; every vertex goes
 * through Append, which calls GR_3D_PrimitiveSplit when the array is full, so a primitive can be
 * longer than the builder. The shapes use the same calls and must not be drawn between another
 * primitive's Begin and End, because their own Begin discards its vertices. Colour and texture
 * mapping are settled as each vertex is added, so later changes of the draw colour do not reach
 * it.
 */
#include "Files/Graphics_API/Graphics_3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/TexturesM.h"

namespace {

// Begin resets everything here except the recorder and the old contents of page and vertices.
struct PrimitiveBuilder {
    int type = 0;
    // -1 means untextured.
    int texture = -1;
    bool onPage = false;  // texture coordinates map into `page`
    // Meaningful only while onPage is set.
    TexturePageArea page; // copied at the begin
    int count = 0;
    int limit = GR_3D_Capacity;
    Vertex3D vertices[GR_3D_Capacity];
    // Not owned; null sends primitives to the draw batch.
    GraphicsRecorder* recorder = nullptr;
};
PrimitiveBuilder g_builder;

constexpr float kPi = 3.1415927f;

// Vertices of any other type are collected, but GR_3D_PrimitiveEnd drops them.
bool Emitted(int type) { return type >= PRIM_POINTLIST && type <= PRIM_TRIANGLEFAN; }

// A triangle list holds whole triangles; other types fill the array.
int LimitOf(int type) { return type == PRIM_TRIANGLELIST ? 999 : GR_3D_Capacity; }

// Recolour leaves a recording alone when its colour has bit 0 set, so the draw colour is baked in
// with that bit cleared.
uint32_t DrawColour() { return g_DrawState.colour & ~1u; }

uint32_t OwnColour(uint32_t colour, float alpha)
{
    return Colour_ToARGB((colour | 1u) & 0xFFFFFFu, uint32_t(Colour_AlphaToByte(alpha)));
}

void Append(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v, bool mapped)
{
    PrimitiveBuilder& b = g_builder;
    // Tested before the write. The split leaves at most three vertices, so there is room again.
    if (b.count >= b.limit)
        GR_3D_PrimitiveSplit();
    // Moves 0..1 within the image to its place on the page: u = 0.5 with a crop 64 wide at x = 128
    // on a page of 512 gives (32 + 128) / 512 = 0.3125. Vertices without coordinates of their own
    // pass mapped as false and keep 0, 0.
    if (mapped && b.onPage) {
        u = float((double(b.page.cropWidth) * u + b.page.x) / b.page.pageWidth);
        v = float((double(b.page.cropHeight) * v + b.page.y) / b.page.pageHeight);
    }
    b.vertices[b.count++] = Vertex3D{x, y, z, nx, ny, nz, colour, u, v};
}

// A shape vertex: the draw colour, texture coordinates mapped.
void ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Append(x, y, z, nx, ny, nz, DrawColour(), u, v, true);
}

// A shape draws between two flushes with texture repeat on, and puts repeat
// back on every way out.
class ShapeScope {
public:
    ShapeScope() : repeat_(GR_D3D_GetTextureRepeat())
    {
        // Geometry already waiting must be drawn with the old repeat setting.
        GraphicsFlush();
        GR_D3D_SetTextureRepeat(true);
    }
    ~ShapeScope()
    {
        // The shape itself must go out while repeat is still on, so the flush comes before the
        // restore.
        GraphicsFlush();
        GR_D3D_SetTextureRepeat(repeat_);
    }
    // A copy would flush and restore a second time.
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    bool repeat_;
};

// cos and sin of i * 2pi / steps for i = 0..steps, in single precision.
struct UnitCircle {
    // Needs steps from 1 to 128, so callers pass the count through ClampSteps first.
    explicit UnitCircle(int steps)
    {
        for (int i = 0; i <= steps; ++i) {
            const float a = float(i) * 2.0f * kPi / float(steps);
            c[i] = std::cos(a);
            s[i] = std::sin(a);
        }
    }
    // 128 steps and the closing point, which repeats the first angle a full turn later.
    float c[129], s[129];
};

// Three is the fewest sides that enclose an area; 128 is what UnitCircle can hold.
int ClampSteps(int steps) { return std::clamp(steps, 3, 128); }

// The closed bottom of a cylinder or cone: a fan at z1 facing down.
void BottomFan(float cx, float cy, float z1, float rx, float ry, const UnitCircle& t, int steps, int64_t texture)
{
    GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    ShapeVertex(cx, cy, z1, 0, 0, -1, 0, 0);
    // Runs backwards compared with a cylinder's top fan, which turns the winding over so that the
    // face looks down.
    for (int i = steps; i >= 0; --i)
        ShapeVertex(cx + t.c[i] * rx, cy + t.s[i] * ry, z1, 0, 0, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}

} // namespace

void GR_3D_PrimitiveBegin(int type, int64_t texture)
{
    PrimitiveBuilder& b = g_builder;
    b.type = type;
    // Drops whatever an unfinished primitive had collected.
    b.count = 0;
    // The untextured state is set first, so each early return below leaves a valid builder.
    b.onPage = false;
    b.texture = -1;
    b.limit = LimitOf(type);
    if (texture == -1)
        return;
    // The range is checked in 64 bits before the cast, or a large handle could be cut down to the
    // number of some other texture.
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(int(texture))) {
        b.texture = int(texture);
        return;
    }
    // Anything else must name a texture-page entry whose page is a texture.
    if (!TextureHandle_GetPageArea(texture, &b.page))
        return;
    // From here on Append maps texture coordinates into the page area.
    b.onPage = true;
    b.texture = b.page.textureId;
}

// Without a normal or texture coordinates, all of these are stored as 0.
void GR_3D_Vertex(float x, float y, float z) { Append(x, y, z, 0, 0, 0, DrawColour(), 0, 0, false); }

void GR_3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha)
{
    Append(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0, false);
}

// Coordinates are 0..1 across the image, also when it lies on a texture page.
void GR_3D_VertexTexture(float x, float y, float z, float u, float v) { Append(x, y, z, 0, 0, 0, DrawColour(), u, v, true); }

void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    Append(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v, true);
}

// The normal is stored as given and is not brought to unit length.
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    Append(x, y, z, nx, ny, nz, DrawColour(), 0, 0, false);
}

void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha)
{
    Append(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0, false);
}

void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Append(x, y, z, nx, ny, nz, DrawColour(), u, v, true);
}

void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     uint32_t colour, float alpha)
{
    Append(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v, true);
}

// The count is not cleared, so GR_3D_Count and GR_3D_Vertices still show the primitive afterwards.
// A second End without a Begin would emit it again.
void GR_3D_PrimitiveEnd()
{
    const PrimitiveBuilder& b = g_builder;
    if (!Emitted(b.type) || b.count <= 0)
        return;
    // A recorded primitive is not drawn now; it appears when the recorder is drawn.
    if (b.recorder) {
        b.recorder->AddPrimitive(b.type, b.count, b.vertices);
        return;
    }
    // 36 is the size of one vertex: eight floats and a colour of four bytes each. Without room in
    // the batch the primitive is dropped.
    void* out = GR_D3D_AllocVerts(b.type, GR_Texture_GetNative(b.texture), 36, b.count);
    if (out)
        std::memcpy(out, b.vertices, sizeof(Vertex3D) * size_t(b.count));
}

// Emits what has been collected and starts the same primitive again with the vertices its next
// piece shares. Lists share none, which is why the triangle limit of 999 matters: it ends on a
// whole triangle.
void GR_3D_PrimitiveSplit()
{
    PrimitiveBuilder& b = g_builder;
    const int n = b.count;
    Vertex3D keep[3];
    int kept = 0;
    if (b.type == PRIM_LINESTRIP && n >= 1) {
        // The next line starts where the last one ended.
        keep[kept++] = b.vertices[n - 1];
    } else if (b.type == PRIM_TRIANGLESTRIP && n >= 2) {
        // After an odd count a repeated vertex keeps the winding of the triangles that follow.
        if (n % 2 != 0)
            keep[kept++] = b.vertices[n - 2];
        // After 1000 vertices, 998 and 999 start the new piece. After five, 3 3 4 is kept: the
        // first triangle has no area and moves the next one to an odd place, where it was before.
        keep[kept++] = b.vertices[n - 2];
        keep[kept++] = b.vertices[n - 1];
    } else if (b.type == PRIM_TRIANGLEFAN && n >= 1) {
        // Every later triangle needs the hub and the last rim vertex.
        keep[kept++] = b.vertices[0];
        keep[kept++] = b.vertices[n - 1];
    }
    // Must come after the copies into keep and before the array is overwritten.
    GR_3D_PrimitiveEnd();
    std::memcpy(b.vertices, keep, sizeof(Vertex3D) * size_t(kept));
    b.count = kept;
}

// Counts the current piece only: after a split it starts again from the kept vertices.
int GR_3D_Count() { return g_builder.count; }
const Vertex3D* GR_3D_Vertices() { return g_builder.vertices; }

// Read when a primitive ends or splits, so a change between Begin and End also affects vertices
// already collected.
void GR_3D_SetRecorder(GraphicsRecorder* recorder) { g_builder.recorder = recorder; }
GraphicsRecorder* GR_3D_GetRecorder() { return g_builder.recorder; }

// Six faces of two triangles make 36 vertices in one list. The normals are fixed per face, so they
// point outwards only while each first coordinate is the smaller one.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V)
{
    ShapeScope scope;
    struct Corner {
        float x, y, z, u, v;
    };
    // Each face's corners a, b, c, d are written as a, b, c, c, d, a.
    auto face = [](const Corner (&c)[4], float nx, float ny, float nz) {
        for (int k : {0, 1, 2, 2, 3, 0})
            ShapeVertex(c[k].x, c[k].y, c[k].z, nx, ny, nz, c[k].u, c[k].v);
    };
    GR_3D_PrimitiveBegin(PRIM_TRIANGLELIST, texture);
    face({{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, V}, {x2, y2, z1, H, V}, {x2, y1, z1, H, 0}}, 0, 0, -1);
    face({{x1, y1, z2, 0, 0}, {x2, y1, z2, H, 0}, {x2, y2, z2, H, V}, {x1, y2, z2, 0, V}}, 0, 0, 1);
    face({{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, V}, {x2, y2, z2, H, V}, {x2, y2, z1, H, 0}}, 0, 1, 0);
    face({{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, V}, {x2, y1, z2, H, V}, {x2, y1, z1, H, 0}}, 1, 0, 0);
    face({{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, V}, {x1, y1, z2, H, V}, {x1, y1, z1, H, 0}}, 0, -1, 0);
    face({{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, V}, {x1, y2, z2, H, V}, {x1, y2, z1, H, 0}}, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V,
                        bool closed, int steps)
{
    ShapeScope scope;
    // Must come before the table, whose arrays have a fixed size.
    steps = ClampSteps(steps);
    const UnitCircle t(steps);
    // The corners give a bounding box: x from 0 to 32 means centre 16 and radius 16. Different
    // radii give an elliptical section.
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    if (closed) {
        GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
        ShapeVertex(cx, cy, z2, 0, 0, 1, 0, V);
        // Runs to steps inclusive, so the last rim vertex closes the circle.
        for (int i = 0; i <= steps; ++i)
            ShapeVertex(cx + t.c[i] * rx, cy + t.s[i] * ry, z2, 0, 0, 1, 0, V);
        GR_3D_PrimitiveEnd();
    }
    GR_3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
    // The seam is stored twice, with u = 0 at the start and u = H at the end, so the texture does
    // not run backwards over the last side. Even 128 steps need just 258 vertices, well within the
    // builder.
    for (int i = 0; i <= steps; ++i) {
        const float x = cx + t.c[i] * rx, y = cy + t.s[i] * ry, u = float(i) * H / float(steps);
        ShapeVertex(x, y, z2, t.c[i], t.s[i], 0, u, V);
        ShapeVertex(x, y, z1, t.c[i], t.s[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed)
        BottomFan(cx, cy, z1, rx, ry, t, steps, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V,
                    bool closed, int steps)
{
    ShapeScope scope;
    steps = ClampSteps(steps);
    const UnitCircle t(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    GR_3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
    for (int i = 0; i <= steps; ++i) {
        const float u = float(i) * H / float(steps);
        // The tip is repeated at every step because each copy needs its own u. Every other
        // triangle of the strip therefore has two corners at the tip and no area.
        ShapeVertex(cx, cy, z2, 0, 0, 1, u, V);
        ShapeVertex(cx + t.c[i] * rx, cy + t.s[i] * ry, z1, t.c[i], t.s[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed)
        BottomFan(cx, cy, z1, rx, ry, t, steps, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V,
                         int steps)
{
    ShapeScope scope;
    steps = ClampSteps(steps);
    const UnitCircle t(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    // Half as many rings as steps, rounded up, as they cover half a turn: 24 steps give 12 rings,
    // 5 give 3.
    const int rings = (steps + 1) / 2;
    for (int r = 0; r < rings; ++r) {
        // The lower angle of one ring comes from the same expression as the upper angle of the
        // next, so their edges meet exactly. Angle 0 is at z2 and the last is at z1.
        const float a0 = float(r) * kPi / float(rings), a1 = float(r + 1) * kPi / float(rings);
        const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        const float v0 = float(r) * V / float(rings), v1 = float(r + 1) * V / float(rings);
        GR_3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
        for (int i = 0; i <= steps; ++i) {
            const float u = float(i) * H / float(steps);
            // The normal is that of a unit sphere and does not take the three radii into account.
            ShapeVertex(cx + t.c[i] * s0 * rx, cy + t.s[i] * s0 * ry, cz + c0 * rz, t.c[i] * s0, t.s[i] * s0, c0, u, v0);
            ShapeVertex(cx + t.c[i] * s1 * rx, cy + t.s[i] * s1 * ry, cz + c1 * rz, t.c[i] * s1, t.s[i] * s1, c1, u, v1);
        }
        GR_3D_PrimitiveEnd();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V)
{
    ShapeScope scope;
    const float dx = x2 - x1, dy = y2 - y1;
    // Only the ground distance counts; z1 and z2 just set the lower and upper edge.
    const float length = std::sqrt(dx * dx + dy * dy);
    // The normal would divide by zero. Leaving here still ends the scope, so texture repeat is put
    // back.
    if (length == 0.0f)
        return;
    // The wall's direction turned a quarter: from (0, 0) to (3, 4) the length is 5 and the normal
    // (0.8, -0.6).
    const float nx = dy / length, ny = -dx / length;
    GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    ShapeVertex(x2, y2, z1, nx, ny, 0, H, 0);
    ShapeVertex(x2, y2, z2, nx, ny, 0, H, V);
    ShapeVertex(x1, y1, z2, nx, ny, 0, 0, V);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V)
{
    ShapeScope scope;
    // The height changes along x alone, so both edges that run along y are level and the y size
    // plays no part in the normal.
    const float dx = x2 - x1, dz = z2 - z1;
    const float length = std::sqrt(dz * dz + dx * dx);
    if (length == 0.0f)
        return;
    // At right angles to the slope: dx = 3 and dz = 4 give (-0.8, 0, 0.6), and a level floor with
    // x2 > x1 gives straight up. With x2 < x1 the normal points down.
    const float nx = -dz / length, nz = dx / length;
    GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    ShapeVertex(x1, y1, z1, nx, 0, nz, 0, 0);
    ShapeVertex(x1, y2, z1, nx, 0, nz, 0, V);
    ShapeVertex(x2, y2, z2, nx, 0, nz, H, V);
    ShapeVertex(x2, y1, z2, nx, 0, nz, H, 0);
    GR_3D_PrimitiveEnd();
}
