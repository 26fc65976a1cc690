// Drawing vector sprites: every placed object of a frame through its matrix
// and colour transform into the vertex batch, fills solid or textured
// (gradient ramps, bitmaps), outlines, optional anti-aliasing fringes a fixed
// number of target pixels wide, and clip objects through the stencil buffer.
// Also the three operations on single shape items (collision_shape,
// draw_shape, draw_shape_string). Main thread only.
#include <algorithm>
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Motion/Motion_Geometry.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"

namespace {

// Places a shape's points on the CPU with one matrix, works out an inner and an outer colour, and
// writes triangles to the vertex batch. DrawVector, for whole frames, and DrawShape, for single
// items, both end in RenderShape, which picks the texture and calls EmitPart for fill and outline.
// Clips are counted in the stencil: drawing one adds 1 under it, later shapes pass where the
// stencil equals the number of active clips, and drawing it again takes the 1 off. DrawVector
// keeps its clips for one call, DrawShape in g_shapeClips across calls.
constexpr uint32_t kStencilAlways = 8, kStencilEqual = 3;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;
// Mesh indices are 16-bit, so they cannot address more points than this.
constexpr size_t kMaxPoints = 65536;

// The transformed points of one mesh (no allocation while drawing).
struct PointTables {
    float fill[kMaxPoints * 2];
    float line[kMaxPoints * 2];
    float fringe[kMaxPoints * 2];
};
PointTables& Tables()
{
    // Made at the first use and kept, as about 1.5 MB is too much for the stack. RenderShape and
    // CollisionShape share this one set, so its contents hold only until the next mesh is
    // transformed.
    static PointTables* tables = new PointTables();
    return *tables;
}

// The stencil and write states a clipped drawing changes, saved and restored.
struct SavedStates {
    uint32_t reference, enable, function, pass, colourWrite, zWrite;
    void Save()
    {
        // These six states are the ones that StencilWrite, StencilTest and the enable switch
        // change; a further state changed there has to be added here and in Restore too.
        reference = g_GPUState.GetRenderState(GPU_RS_STENCILREF);
        enable = g_GPUState.GetRenderState(GPU_RS_STENCILENABLE);
        function = g_GPUState.GetRenderState(GPU_RS_STENCILFUNC);
        pass = g_GPUState.GetRenderState(GPU_RS_STENCILPASS);
        colourWrite = g_GPUState.GetRenderState(GPU_RS_COLORWRITEENABLE);
        zWrite = g_GPUState.GetRenderState(GPU_RS_ZWRITEENABLE);
    }
    void Restore() const
    {
        g_GPUState.SetRenderState(GPU_RS_STENCILREF, reference);
        g_GPUState.SetRenderState(GPU_RS_STENCILENABLE, enable);
        g_GPUState.SetRenderState(GPU_RS_STENCILFUNC, function);
        g_GPUState.SetRenderState(GPU_RS_STENCILPASS, pass);
        g_GPUState.SetRenderState(GPU_RS_COLORWRITEENABLE, colourWrite);
        g_GPUState.SetRenderState(GPU_RS_ZWRITEENABLE, zWrite);
    }
};

void StencilWrite(uint32_t pass)
{
    // Makes a drawing touch only the stencil: its pixels all pass the stencil test, and colour and
    // depth writes are off. StencilTest has to follow before anything drawn can be seen.
    g_GPUState.SetRenderState(GPU_RS_STENCILFUNC, kStencilAlways);
    g_GPUState.SetRenderState(GPU_RS_STENCILPASS, pass);
    g_GPUState.SetRenderState(GPU_RS_COLORWRITEENABLE, 0);
    g_GPUState.SetRenderState(GPU_RS_ZWRITEENABLE, 0);
}

void StencilTest(uint32_t reference, const SavedStates& saved)
{
    // The reference is the plain number of active clips, which relies on the stencil holding 0
    // before the first one. With two clips, only pixels that both cover hold 2 and pass. Colour
    // and depth writes go back to their saved values because StencilWrite turned them off.
    g_GPUState.SetRenderState(GPU_RS_STENCILREF, reference);
    g_GPUState.SetRenderState(GPU_RS_STENCILFUNC, kStencilEqual);
    g_GPUState.SetRenderState(GPU_RS_STENCILPASS, kStencilKeep);
    g_GPUState.SetRenderState(GPU_RS_COLORWRITEENABLE, saved.colourWrite);
    g_GPUState.SetRenderState(GPU_RS_ZWRITEENABLE, saved.zWrite);
}

// Ends, in list order, every active clip whose clip depth is below depth: it
// is drawn again taking its 1 off the stencil, and the test then asks for the
// new count of active clips.
template <class Clip, class DepthOf, class Redraw>
void EndClipsBelow(std::vector<Clip>& clips, int32_t depth, const SavedStates& saved, DepthOf depthOf, Redraw redraw)
{
    // With clip depths 5 and 9 and a depth of 6, the first clip ends, the second stays and the
    // test then asks for 1. A clip depth equal to depth stays active.
    for (size_t k = 0; k < clips.size();) {
        if (depthOf(clips[k]) >= depth) {
            ++k;
            continue;
        }
        StencilWrite(kStencilDecrement);
        redraw(clips[k]);
        // Erased only after the redraw that needs it. k does not advance, because the next clip
        // slides into this place.
        clips.erase(clips.begin() + std::ptrdiff_t(k));
        StencilTest(uint32_t(clips.size()), saved);
    }
}

// Colours as four bytes blue, green, red, alpha (0xAARRGGBB in memory order).
struct Bytes4 {
    int32_t c[4];
};
Bytes4 BytesOf(uint32_t argb) { return {{int32_t(argb & 0xFF), int32_t(argb >> 8 & 0xFF), int32_t(argb >> 16 & 0xFF), int32_t(argb >> 24)}}; }
uint32_t Pack(const int64_t c[4])
{
    uint32_t out = 0;
    // Channel 0 goes to the lowest byte, so blue, green, red, alpha becomes 0xAARRGGBB. Clamping
    // keeps a channel from spilling into its neighbour: 300 becomes 255 and -20 becomes 0.
    for (int k = 0; k < 4; ++k) out |= uint32_t(std::clamp<int64_t>(c[k], 0, 255)) << (8 * k);
    return out;
}

// How one placed shape is coloured and textured.
struct ShapePaint {
    Bytes4 draw, outer, multiplier, addend, outerAddend;
    bool textured = false;
    NativeTexture* texture = nullptr;
    float u = 0, v = 0;
    Matrix4 gradient{};
};

void Transform(const Matrix4& n, const float* in, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i) {
        const float x = in[2 * i], y = in[2 * i + 1];
        out[2 * i] = n.m[0] * x + n.m[4] * y + n.m[12];
        out[2 * i + 1] = n.m[1] * x + n.m[5] * y + n.m[13];
    }
}

// Fringe vertex j: the transformed vertex plus its offset times the width (no translation).
void Fringe(const Matrix4& n, const float* placed, const float* offsets, size_t count, float width, float* out)
{
    for (size_t j = 0; j < count; ++j) {
        const float ox = offsets[2 * j] * width, oy = offsets[2 * j + 1] * width;
        out[2 * j] = placed[2 * j] + n.m[0] * ox + n.m[4] * oy;
        out[2 * j + 1] = placed[2 * j + 1] + n.m[1] * ox + n.m[5] * oy;
    }
}

// Emits the fringe quads and the triangles of one part (fill or outline).
// uv gives texture coordinates of an untransformed point (null: the constant u, v).
template <typename UV>
void EmitPart(const float* placed, size_t placedCount, const float* fringe, size_t fringeCount,
              const std::vector<uint16_t>& edges, const std::vector<uint16_t>& triangles, const float* source,
              const float* offsets, float width, bool aa, uint32_t inner, uint32_t outerColour, NativeTexture* texture,
              bool textured, UV uv)
{
    const float z = g_RenderShadows.depth2D;
    // Has to match the vertex type that put writes: three floats and a colour make 16 bytes, two
    // texture coordinates more make 24.
    const int stride = textured ? 24 : 16;
    auto put = [&](void* at, size_t k, float x, float y, uint32_t colour, float sx, float sy) {
        if (textured) {
            float u, v;
            uv(sx, sy, &u, &v);
            static_cast<VertexTex*>(at)[k] = {x, y, z, colour, u, v};
        } else {
            static_cast<Vertex2D*>(at)[k] = {x, y, z, colour};
        }
    };
    if (aa && fringeCount > 0) {
        // Six vertices make a quad, so a long edge list is split into batches of whole quads.
        const size_t edgeCount = edges.size() / 2, step = GR_D3D_MaxBatchVerts / 6;
        for (size_t from = 0; from < edgeCount; from += step) {
            const size_t n = std::min(step, edgeCount - from);
            void* v = GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, stride, int(n * 6));
            if (v == nullptr) return;
            for (size_t e = 0; e < n; ++e) {
                const size_t a = edges[2 * (from + e)], b = edges[2 * (from + e) + 1];
                // The batch space is already reserved and has to be filled, so a quad with an
                // index out of range is written with its six corners at one point, where it covers
                // nothing.
                if (a >= placedCount || b >= placedCount || a >= fringeCount || b >= fringeCount) {
                    for (size_t k = 0; k < 6; ++k) put(v, e * 6 + k, 0, 0, 0, 0, 0); // a degenerate quad
                    continue;
                }
                const float ax = placed[2 * a], ay = placed[2 * a + 1], bx = placed[2 * b], by = placed[2 * b + 1];
                const float fax = fringe[2 * a], fay = fringe[2 * a + 1], fbx = fringe[2 * b], fby = fringe[2 * b + 1];
                const float sax = source[2 * a], say = source[2 * a + 1], sbx = source[2 * b], sby = source[2 * b + 1];
                // The outer corners take their texture coordinates from the source point moved by
                // the same offset, so a texture runs on into the fringe without a jump.
                const float oax = sax + offsets[2 * a] * width, oay = say + offsets[2 * a + 1] * width;
                const float obx = sbx + offsets[2 * b] * width, oby = sby + offsets[2 * b + 1] * width;
                // Two triangles, a-b-fa and fa-b-fb, blend from the inner colour on the shape's
                // edge to the outer colour at the fringe's far side.
                put(v, e * 6 + 0, ax, ay, inner, sax, say);
                put(v, e * 6 + 1, bx, by, inner, sbx, sby);
                put(v, e * 6 + 2, fax, fay, outerColour, oax, oay);
                put(v, e * 6 + 3, fax, fay, outerColour, oax, oay);
                put(v, e * 6 + 4, bx, by, inner, sbx, sby);
                put(v, e * 6 + 5, fbx, fby, outerColour, obx, oby);
            }
        }
    }
    // The division drops one or two indices left over after the last whole triangle.
    const size_t triangleCount = triangles.size() / 3, step = GR_D3D_MaxBatchVerts / 3;
    for (size_t from = 0; from < triangleCount; from += step) {
        const size_t n = std::min(step, triangleCount - from);
        void* v = GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, stride, int(n * 3));
        if (v == nullptr) return;
        for (size_t k = 0; k < n * 3; ++k) {
            const size_t i = triangles[from * 3 + k];
            if (i >= placedCount) {
                put(v, k, 0, 0, 0, 0, 0);
                continue;
            }
            put(v, k, placed[2 * i], placed[2 * i + 1], inner, source[2 * i], source[2 * i + 1]);
        }
    }
}

// A solid colour through the transform: inner and outer per channel.
void SolidColours(uint32_t fill, const ShapePaint& p, uint32_t* inner, uint32_t* outer)
{
    // The transform's values come from the data as any 32-bit numbers: 64-bit sums.
    const Bytes4 f = BytesOf(fill);
    int64_t in[4], out[4];
    for (int c = 0; c < 4; ++c) {
        // Two steps of 8-bit fixed point, where a multiplier of 256 means 1. Fill 200, draw 255,
        // multiplier 128 and addend 10 give 200 * 255 >> 8 = 199, then 128 * 199 >> 8 = 99, then
        // 109. The outer colour differs only in its draw colour and addend.
        in[c] = int64_t(p.addend.c[c]) + ((int64_t(p.multiplier.c[c]) * ((f.c[c] * p.draw.c[c]) >> 8)) >> 8);
        out[c] = int64_t(p.outerAddend.c[c]) + ((int64_t(p.multiplier.c[c]) * ((f.c[c] * p.outer.c[c]) >> 8)) >> 8);
    }
    *inner = Pack(in);
    *outer = Pack(out);
}

void TexturedColours(const ShapePaint& p, uint32_t* inner, uint32_t* outer)
{
    int64_t in[4], out[4];
    for (int c = 0; c < 4; ++c) {
        // No fill colour enters here, since the texture supplies it. Division cuts towards 0 while
        // the shift in SolidColours rounds down, so the two differ for negative multipliers.
        in[c] = int64_t(p.addend.c[c]) + int64_t(p.multiplier.c[c]) * p.draw.c[c] / 256;
        out[c] = int64_t(p.outerAddend.c[c]) + int64_t(p.multiplier.c[c]) * p.outer.c[c] / 256;
    }
    *inner = Pack(in);
    *outer = Pack(out);
}

Matrix4 Scale(float x, float y)
{
    Matrix4 m;
    Matrix_BuildScaling(&m, x, y, 1);
    return m;
}
Matrix4 Move(float x, float y)
{
    Matrix4 m;
    Matrix_BuildTranslation(&m, x, y, 0);
    return m;
}
Matrix4 Times(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    Matrix_Multiply(&out, a, b);
    return out;
}

// The fringe width in vector units that makes the level wide in target pixels.
float FringeWidth(const Matrix4& n)
{
    Matrix4 world, view, projection;
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
    GR_D3D_GetMatrix(MATRIX_WORLD, &world);
    // Row vectors apply the leftmost matrix first, so c takes vector units through the object's
    // placing and the three device matrices to clip space.
    const Matrix4 c = Times(Times(Times(n, world), view), projection);
    int width = g_D3D.backBufferWidth, height = g_D3D.backBufferHeight;
    // While a surface is the target, its size sets the pixel scale instead of the back buffer's.
    if (const NativeTexture* target = GR_Surface_CurrentTarget(0)) {
        width = target->width;
        height = target->height;
    }
    const float z = g_RenderShadows.depth2D;
    float px[3], py[3];
    const float points[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        const float x = points[k][0], y = points[k][1];
        const float w = c.m[3] * x + c.m[7] * y + c.m[11] * z + c.m[15];
        const float sx = c.m[0] * x + c.m[4] * y + c.m[8] * z + c.m[12];
        const float sy = c.m[1] * x + c.m[5] * y + c.m[9] * z + c.m[13];
        px[k] = (w != 0 ? sx / w : sx) * float(width);
        py[k] = (w != 0 ? sy / w : sy) * float(height);
    }
    const float l1 = std::hypot(px[1] - px[0], py[1] - py[0]), l2 = std::hypot(px[2] - px[0], py[2] - py[0]);
    const float l = std::max(l1, l2);
    // Clip space is 2 units across the target, so half of l is the number of pixels per vector
    // unit along the longer axis. At 0.05 pixels per unit l is 0.1, and a level of 1 gives 20
    // units, one pixel. A shape scaled to nothing would divide by 0 and takes the level itself.
    return l * 0.5f > 0 ? g_VectorAntiAlias.level * (1.0f / (l * 0.5f)) : g_VectorAntiAlias.level;
}

// The record of a texture that exists with a size (null otherwise).
const TextureRecord* LiveTexture(int id)
{
    const TextureRecord* r = GR_Texture_Get(id);
    // Callers divide by the width and height, so a record with a zero size counts as missing.
    return r != nullptr && r->native != nullptr && r->width > 0 && r->height > 0 ? r : nullptr;
}

const Matrix4& GradientSquare()
{
    // Maps the gradient square, -16384 to 16384 on both axes, onto texture coordinates 0 to 1:
    // -16384 / 32768 + 0.5 is 0 and 16384 / 32768 + 0.5 is 1.
    static const Matrix4 g = Times(Scale(1.0f / 32768, 1.0f / 32768), Move(0.5f, 0.5f));
    return g;
}

} // namespace

// ---- Rendering one shape -------------------------------------------------------------

void CSprite::RenderShape(const VectorItem& item, const Matrix4& n, float width, bool aa, const ShapePaintArgs& args)
{
    // Draws mesh by mesh, the fill first and the outline over it. Bitmap items draw nothing when
    // placed directly; they show only through the fills of shapes.
    if (item.kind != VectorItem_Shape) return;
    PointTables& t = Tables();
    ShapePaint p;
    p.draw = BytesOf(args.draw);
    p.outer = BytesOf(args.outer);
    std::copy(args.multiplier, args.multiplier + 4, p.multiplier.c);
    std::copy(args.addend, args.addend + 4, p.addend.c);
    std::copy(args.outerAddend, args.outerAddend + 4, p.outerAddend.c);
    for (const VectorSubshape& sub : item.subshapes) {
        for (const VectorMesh& mesh : sub.meshes) {
            const size_t n0 = mesh.fillVertices.size() / 2;
            if (mesh.fillStyle >= 0 && !mesh.fillTriangles.empty()) {
                // Leaves out the whole mesh, its outline included, as the points would not fit the
                // table.
                if (n0 > kMaxPoints) {
                    dbg_csol->Output("SWF subshape has too many verts!!\n");
                    continue;
                }
                Transform(n, mesh.fillVertices.data(), n0, t.fill);
                size_t k = aa ? mesh.fillFringeOffsets.size() / 2 : 0;
                if (k > kMaxPoints) {
                    dbg_csol->Output("SWF subshape has too many aa verts!!\n");
                    continue;
                }
                // Fringe reads the placed vertex for each offset, so surplus offsets without a
                // vertex are cut off.
                k = std::min(k, n0);
                if (k > 0) Fringe(n, t.fill, mesh.fillFringeOffsets.data(), k, width, t.fringe);
                const VectorFill* fill = size_t(mesh.fillStyle) < sub.fills.size() ? &sub.fills[size_t(mesh.fillStyle)] : nullptr;
                uint32_t inner = 0, outer = 0;
                bool skipRest = false, drawFill = fill != nullptr && fill->kind != VectorFill_None;
                // Starts from the caller's texture with its constant coordinates, which a solid
                // fill keeps; gradient and bitmap fills replace both below.
                NativeTexture* texture = args.textured ? args.texture : nullptr;
                bool textured = args.textured;
                Matrix4 tm{};
                bool mapped = false;
                uint32_t address = 0;
                if (drawFill && fill->kind == VectorFill_Solid) {
                    SolidColours(fill->colour, p, &inner, &outer);
                } else if (drawFill && fill->kind == VectorFill_Gradient) {
                    const TextureRecord* record = LiveTexture(fill->texture);
                    tm = Times(fill->matrix, GradientSquare());
                    if (fill->extra >= 0) {
                        const TexturePageEntry* e = FrameEntryAt(fill->extra);
                        record = e ? LiveTexture(e->textureId) : nullptr;
                        if (record == nullptr) {
                            skipRest = true;
                        } else {
                            // Squeezes 0 to 1 into the entry's area of its page. An entry 256 wide
                            // at x = 10 on a page 1024 wide runs from 10 / 1024 to 265 / 1024;
                            // width - 1 keeps the end off the neighbouring texels.
                            tm = Times(Times(tm, Scale((e->width - 1) / float(record->width), (e->height - 1) / float(record->height))),
                                       Move(e->x / float(record->width), e->y / float(record->height)));
                        }
                    }
                    if (record != nullptr) {
                        texture = record->native;
                        textured = mapped = true;
                        address = 1;
                    } else {
                        drawFill = false;
                    }
                } else if (drawFill && fill->kind == VectorFill_Bitmap) {
                    const VectorItem* bitmap = fill->bitmapIndex >= 0 && size_t(fill->bitmapIndex) < m_vector->items.size()
                                                   ? &m_vector->items[size_t(fill->bitmapIndex)]
                                                   : nullptr;
                    const TextureRecord* record = nullptr;
                    if (bitmap != nullptr && bitmap->entry >= 0) {
                        const TexturePageEntry* e = FrameEntryAt(bitmap->entry);
                        record = e ? LiveTexture(e->textureId) : nullptr;
                        if (record == nullptr) {
                            skipRest = true;
                        } else {
                            // a and b tell how far the image was shrunk on its page. An original
                            // width of 100 stored as 50 at x = 20 gives a = 0.5, and bitmap pixel
                            // 40 lands on (40 + 20 / 0.5) * 0.5 = 40, which is 20 texels into the
                            // entry.
                            const float a = e->originalWidth ? e->width / float(e->originalWidth) : 1;
                            const float b = e->originalHeight ? e->height / float(e->originalHeight) : 1;
                            tm = Times(Times(fill->matrix, Move(e->x / a, e->y / b)), Scale(a / record->width, b / record->height));
                        }
                    } else if (bitmap != nullptr) {
                        record = LiveTexture(bitmap->texture);
                        // A bitmap with its own texture starts at 0, 0, so bitmap pixels only need
                        // dividing by its size.
                        if (record != nullptr) tm = Times(fill->matrix, Scale(1.0f / record->width, 1.0f / record->height));
                    }
                    if (record != nullptr) {
                        texture = record->native;
                        textured = mapped = true;
                        address = fill->fillMode == 0 || fill->fillMode == 2 ? 0 : 1;
                    } else {
                        drawFill = false;
                    }
                }
                // A missing page texture ends the subshape here, outline and later meshes
                // included. A missing ramp or bitmap texture only clears drawFill, and the outline
                // is still drawn.
                if (skipRest) break;
                if (drawFill) {
                    if (mapped) {
                        // The address modes are set before EmitPart reserves the vertices that
                        // need them. They stay changed from mesh to mesh, so DrawVector saves them
                        // before its first object and puts them back after the last.
                        TexturedColours(p, &inner, &outer);
                        g_GPUState.SetSamplerState(0, GPU_SAMP_ADDRESSU, address);
                        g_GPUState.SetSamplerState(0, GPU_SAMP_ADDRESSV, address);
                    }
                    const float cu = args.u, cv = args.v;
                    auto uv = [&](float x, float y, float* u, float* v) {
                        if (mapped) {
                            *u = tm.m[0] * x + tm.m[4] * y + tm.m[12];
                            *v = tm.m[1] * x + tm.m[5] * y + tm.m[13];
                        } else {
                            *u = cu;
                            *v = cv;
                        }
                    };
                    EmitPart(t.fill, n0, t.fringe, k, mesh.fillFringeEdges, mesh.fillTriangles, mesh.fillVertices.data(),
                             mesh.fillFringeOffsets.data(), width, aa, inner, outer, texture, textured, uv);
                }
            }
            // Outlines depend on nothing that the fill chose, so a mesh with an unusable fill
            // style can still show its lines.
            if (mesh.lineStyle >= 0 && !mesh.lineTriangles.empty() && size_t(mesh.lineStyle) < sub.lineColours.size()) {
                // Unlike the fill, an outline with too many points is cut to the table's size, and
                // EmitPart catches indices beyond it.
                const size_t n1 = std::min(mesh.lineVertices.size() / 2, kMaxPoints);
                const size_t k = aa ? std::min({mesh.lineFringeOffsets.size() / 2, kMaxPoints, n1}) : 0;
                Transform(n, mesh.lineVertices.data(), n1, t.line);
                // Reuses the fringe table; the fill's fringe is already copied into the batch by
                // now.
                if (k > 0) Fringe(n, t.line, mesh.lineFringeOffsets.data(), k, width, t.fringe);
                uint32_t inner, outer;
                // Line colours are solid, so the texture coordinates stay at the caller's constant
                // point.
                SolidColours(sub.lineColours[size_t(mesh.lineStyle)], p, &inner, &outer);
                const float cu = args.u, cv = args.v;
                auto uv = [&](float, float, float* u, float* v) {
                    *u = cu;
                    *v = cv;
                };
                EmitPart(t.line, n1, t.fringe, k, mesh.lineFringeEdges, mesh.lineTriangles, mesh.lineVertices.data(),
                         mesh.lineFringeOffsets.data(), width, aa, inner, outer, args.textured ? args.texture : nullptr,
                         args.textured, uv);
            }
        }
    }
}

// ---- Placed objects and frames --------------------------------------------------------

CSprite::ShapePaintArgs CSprite::PaintFor(uint32_t colour, float alpha) const
{
    ShapePaintArgs a;
    a.draw = ColourAlpha_ToARGB(colour, alpha);
    // The same colour with alpha 0, so a fringe fades out instead of turning dark: 0xFF3366CC
    // becomes 0x003366CC.
    a.outer = a.draw & 0x00FFFFFFu;
    // Textured vertices when a shader is set and the first entry's texture exists.
    if (Shader_GetCurrent() != nullptr && !m_entries.empty() && m_entries[0] != nullptr) {
        const TexturePageEntry* e = m_entries[0];
        if (const TextureRecord* r = LiveTexture(e->textureId)) {
            a.textured = true;
            a.texture = r->native;
            // One fixed point, the corner of the first entry, serves for parts without a mapping
            // of their own.
            a.u = e->x * r->texelWidth;
            a.v = e->y * r->texelHeight;
        }
    }
    return a;
}

void CSprite::DrawVectorObject(const VectorObject& object, const Matrix4& m, const ShapePaintArgs& paint, bool aa)
{
    if (object.shows == 0 || object.item < 0 || size_t(object.item) >= m_vector->items.size()) return;
    // The object's own matrix applies first, within vector units, and the sprite's placing after
    // it.
    const Matrix4 n = Times(object.matrix, m);
    // Measured for each object, because its matrix changes how many units make a pixel. Without
    // fringes the width has no effect.
    const float width = aa ? FringeWidth(n) : 1.0f;
    ShapePaintArgs args = paint;
    std::copy(object.multiplier, object.multiplier + 4, args.multiplier);
    std::copy(object.addend, object.addend + 4, args.addend);
    std::copy(object.outerAddend, object.outerAddend + 4, args.outerAddend);
    RenderShape(m_vector->items[size_t(object.item)], n, width, aa, args);
}

bool CSprite::DrawVector(int frame, float originX, float originY, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha)
{
    if (m_vector == nullptr || m_vector->items.empty() || m_vector->frames.empty()) return false;
    const uint32_t addressU = g_GPUState.GetSamplerState(0, GPU_SAMP_ADDRESSU);
    const uint32_t addressV = g_GPUState.GetSamplerState(0, GPU_SAMP_ADDRESSV);
    SavedStates saved;
    saved.Save();
    const int count = int(m_vector->frames.size());
    // Wraps in both directions: with 4 frames, 5 becomes 1, and -1 stays -1 after the remainder
    // and becomes 3.
    frame %= count;
    if (frame < 0) frame += count;
    const float t = kTwipsToPixels;
    Matrix4 rotation;
    Matrix_BuildRotationZ(&rotation, angle);
    // The origin is given in pixels and is turned into vector units, as it is taken off before the
    // scaling. An origin of 16 becomes 320 units, so a point at 320 ends exactly on x whatever the
    // scale and angle.
    const Matrix4 m = Times(Times(Times(Move(-originX / t, -originY / t), Scale(t * xscale, t * yscale)), rotation), Move(x, y));
    const ShapePaintArgs paint = PaintFor(colour, alpha);
    // Pointers into the frame's object list, which does not change during the call.
    std::vector<const VectorObject*> clips;
    auto clipDepth = [](const VectorObject* c) { return c->clipDepth; };
    // Drawn without fringes, as the clip was the first time. Both drawings have to cover the same
    // pixels, or the decrement would leave counts behind in the stencil.
    auto redraw = [&](const VectorObject* c) { DrawVectorObject(*c, m, paint, false); };
    for (const VectorObject& a : m_vector->frames[size_t(frame)].objects) {
        // Runs before the object is drawn, so clips that end below its depth no longer cut it.
        EndClipsBelow(clips, a.depth, saved, clipDepth, redraw);
        const bool isClip = a.clipDepth > 0;
        if (isClip) {
            clips.push_back(&a);
            g_GPUState.SetRenderState(GPU_RS_STENCILENABLE, 1);
            // The clip counts up wherever it covers, even outside the clips already active; the
            // test for equality then keeps only the overlap of them all.
            StencilWrite(kStencilIncrement);
        }
        if (clips.empty())
            g_GPUState.SetRenderState(GPU_RS_STENCILENABLE, 0);
        DrawVectorObject(a, m, paint, g_VectorAntiAlias.enabled && !isClip);
        // Comes after the clip's own drawing, which had to change the stencil and not be tested by
        // it.
        if (isClip)
            StencilTest(uint32_t(clips.size()), saved);
    }
    // Clips still open at the end of the frame are taken off the stencil as well, so the next
    // drawing finds it as this one did. No test is needed between them, as nothing visible is
    // drawn.
    if (!clips.empty()) {
        StencilWrite(kStencilDecrement);
        for (const VectorObject* b : clips)
            redraw(b);
    }
    saved.Restore();
    g_GPUState.SetSamplerState(0, GPU_SAMP_ADDRESSU, addressU);
    g_GPUState.SetSamplerState(0, GPU_SAMP_ADDRESSV, addressV);
    return true;
}

// ---- Single shape items -------------------------------------------------------------------

const VectorItem* CSprite::FindVectorItem(int32_t id) const
{
    if (m_vector == nullptr) return nullptr;
    // The first item with the id is taken, whatever its kind; callers or RenderShape turn away
    // those that are not shapes.
    for (const VectorItem& item : m_vector->items)
        if (item.id == id) return &item;
    return nullptr;
}

namespace {
Matrix4 PlacedAt(float x, float y, float angle, float xscale, float yscale)
{
    Matrix4 rotation;
    Matrix_BuildRotationZ(&rotation, angle);
    // The same order as in DrawVector, but with no origin: the shape's own 0, 0 lands on x, y.
    return Times(Times(Scale(kTwipsToPixels * xscale, kTwipsToPixels * yscale), rotation), Move(x, y));
}

// The clips of a run of draw_shape calls, from a begin (-1) to an end (-2).
struct ShapeClip {
    int32_t item, depth, clipDepth;
    int32_t sprite; // by index: a sprite deleted meanwhile draws nothing
    // Matrix and paint are kept from the first drawing, so RedrawClip covers the same area when
    // the clip ends.
    Matrix4 matrix;
    CSprite::ShapePaintArgs paint;
};
// At most 256 clips are active; a clip beyond them is neither kept nor drawn.
constexpr size_t kMaxShapeClips = 256;
struct ShapeClipStack {
    std::vector<ShapeClip> clips;
    SavedStates saved{};
    // The states were saved by a begin (or by a clip drawn without one) and
    // not yet restored: only such a run's end restores them, never the zeros
    // that no save wrote (which would switch colour writes off for good).
    bool holdsSaved = false;
} g_shapeClips;

void RedrawClip(const ShapeClip& c)
{
    CSprite* sprite = Sprite_Get(c.sprite);
    if (const VectorItem* item = sprite ? sprite->FindVectorItem(c.item) : nullptr)
        sprite->RenderShape(*item, c.matrix, 1, false, c.paint);
}
} // namespace

bool CSprite::CollisionShape(int32_t id, float x, float y, float angle, float xscale, float yscale, float px, float py)
{
    const VectorItem* item = FindVectorItem(id);
    if (item == nullptr || item->kind != VectorItem_Shape || item->subshapes.empty()) return false;
    const Matrix4 m = PlacedAt(x, y, angle, xscale, yscale);
    // Borrows the fill table that drawing uses; nothing in it has to outlast a mesh.
    float* placed = Tables().fill;
    for (const VectorSubshape& sub : item->subshapes)
        for (const VectorMesh& mesh : sub.meshes) {
            // Only filled triangles count as a hit; outlines and fringes are not tested, and
            // neither is the fill's colour or kind.
            if (mesh.fillStyle < 0 || mesh.fillTriangles.empty()) continue;
            const size_t n = std::min(mesh.fillVertices.size() / 2, kMaxPoints);
            Transform(m, mesh.fillVertices.data(), n, placed);
            for (size_t k = 0; k + 2 < mesh.fillTriangles.size(); k += 3) {
                const size_t a = mesh.fillTriangles[k], b = mesh.fillTriangles[k + 1], c = mesh.fillTriangles[k + 2];
                // Triangles with an index beyond the placed points are passed over, as the table
                // holds old or unset values there.
                if (a < n && b < n && c < n &&
                    Triangle_ContainsPoint(px, py, placed[2 * a], placed[2 * a + 1], placed[2 * b], placed[2 * b + 1],
                                           placed[2 * c], placed[2 * c + 1]))
                    return true;
            }
        }
    return false;
}

void CSprite::DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, uint32_t addendColour, float alpha)
{
    ShapeClipStack& s = g_shapeClips;
    // Begin and end are handled before the item lookup, so they work on a sprite without vector
    // data too.
    if (id == -1) {
        s.saved.Save();
        s.holdsSaved = true;
        return;
    }
    if (id == -2) {
        // Clips still active are taken off the stencil before the states go back, since RedrawClip
        // relies on the write setup made here.
        if (!s.clips.empty()) {
            StencilWrite(kStencilDecrement);
            for (const ShapeClip& c : s.clips)
                RedrawClip(c);
        }
        s.clips.clear();
        if (s.holdsSaved)
            s.saved.Restore();
        s.holdsSaved = false;
        return;
    }
    const VectorItem* item = FindVectorItem(id);
    if (item == nullptr)
        return;
    const uint32_t addressU = g_GPUState.GetSamplerState(0, GPU_SAMP_ADDRESSU);
    const uint32_t addressV = g_GPUState.GetSamplerState(0, GPU_SAMP_ADDRESSV);
    const Matrix4 m = PlacedAt(x, y, angle, xscale, yscale);
    ShapePaintArgs paint = PaintFor(colour, alpha);
    const uint32_t addend = ColourAlpha_ToARGB(addendColour, alpha);
    // Channel c is byte c of the colour, blue first. The outer alpha addend is 0 and PaintFor
    // gives the outer colour alpha 0, so the fringe ends fully transparent whatever the addend
    // colour is.
    for (int c = 0; c < 4; ++c) {
        paint.multiplier[c] = 255;
        paint.addend[c] = int32_t(addend >> (8 * c) & 0xFF);
        paint.outerAddend[c] = c == 3 ? 0 : paint.addend[c];
    }
    // Clips are added only once the states are saved, so s.saved is filled whenever there is a
    // clip to end here.
    EndClipsBelow(s.clips, depth, s.saved, [](const ShapeClip& c) { return c.clipDepth; }, RedrawClip);
    if (clipDepth >= 1) {
        if (s.clips.size() < kMaxShapeClips) {
            // A clip without a begin starts the run: the states it changes are
            // saved here, for its test and for the run's end.
            if (!s.holdsSaved) {
                s.saved.Save();
                s.holdsSaved = true;
            }
            // Stored before the drawing so that the size passed to StencilTest below counts this
            // clip.
            s.clips.push_back({id, depth, clipDepth, m_index, m, paint});
            g_GPUState.SetRenderState(GPU_RS_STENCILENABLE, 1);
            StencilWrite(kStencilIncrement);
            // No fringes and a width of 1, exactly as RedrawClip draws it later.
            RenderShape(*item, m, 1, false, paint);
            StencilTest(uint32_t(s.clips.size()), s.saved);
        }
    } else {
        // With clips active the last StencilTest still holds, so the shape shows only where all of
        // them cover; with none left there is nothing to test against.
        if (s.clips.empty())
            g_GPUState.SetRenderState(GPU_RS_STENCILENABLE, 0);
        const bool aa = g_VectorAntiAlias.enabled;
        RenderShape(*item, m, aa ? FringeWidth(m) : 1.0f, aa, paint);
    }
    g_GPUState.SetSamplerState(0, GPU_SAMP_ADDRESSU, addressU);
    g_GPUState.SetSamplerState(0, GPU_SAMP_ADDRESSV, addressV);
}

void CSprite::DrawShapeString(int32_t, const char*) {}
