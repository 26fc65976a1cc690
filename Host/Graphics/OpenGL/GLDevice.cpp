// The OpenGL backend of the graphics device.
//
// How Direct3D 9's conventions are kept:
// - Every image (back buffer, render targets, textures) is stored with its top
//   row first, as Direct3D addresses it, and clip control (upper-left origin,
//   depth 0..1) maps clip space the way Direct3D's viewport does. The back
//   buffer is an off-screen colour texture plus a depth-stencil renderbuffer;
//   Present copies it upside down into the window and swaps.
// - The fixed-function program shifts every position by half a pixel right
//   and down, so pixel centres sit at integer coordinates as in Direct3D.
// - The scissor always equals the viewport: nothing is drawn or cleared
//   outside it.
#include "Host/Graphics/GraphicsBackend.h"
#include "Host/Graphics/GraphicsDeviceBase.h"
#include "Host/Graphics/OpenGL/GLFixedFunction.h"
#include "Host/Window/HostWindow.h"

#include <SDL2/SDL.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

namespace Host::Gfx {

namespace {

struct GLFormat {
    GLenum internal = 0, format = 0, type = 0;
    bool compressed = false;
    bool singleChannel = false;  // R16F, R32F: green, blue and alpha read as 1
};

bool FormatToGL(uint32_t format, GLFormat* out)
{
    switch (format) {
    // The unsized form makes the driver store the texels in the upload's own
    // BGRA order; Mesa's software rasteriser draws axis-aligned quads into
    // such targets as rectangles, far cheaper than as two triangles.
    case FMT_A8R8G8B8: *out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case FMT_X8R8G8B8: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case FMT_A4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case FMT_R16F: *out = {GL_R16F, GL_RED, GL_HALF_FLOAT, false, true}; return true;
    case FMT_R32F: *out = {GL_R32F, GL_RED, GL_FLOAT, false, true}; return true;
    case FMT_DXT1: *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true}; return true;
    case FMT_DXT2:
    case FMT_DXT3: *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true}; return true;
    case FMT_DXT4:
    case FMT_DXT5: *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true}; return true;
    case FMT_D16: *out = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT}; return true;
    case FMT_D32: *out = {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}; return true;
    case FMT_D24S8: *out = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}; return true;
    default: return false;
    }
}

// Takes every pending OpenGL error: the first one, or GL_NO_ERROR. The queue
// holds at most one error per kind, so a few reads empty it.
GLenum TakeGLError()
{
    GLenum first = GL_NO_ERROR;
    for (int i = 0; i < 8; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            break;
        if (first == GL_NO_ERROR)
            first = e;
    }
    return first;
}

// The device result of an OpenGL error: out of memory, or a refused call.
Result ResultOfGLError(GLenum error)
{
    if (error == GL_NO_ERROR)
        return OK;
    return error == GL_OUT_OF_MEMORY ? ERR_OUTOFVIDEOMEMORY : ERR_INVALIDCALL;
}

// Debug builds check for an OpenGL error after every device call and report
// it with the call's name; release builds check only where a call can fail
// (resource storage, blits, framebuffer completeness).
#ifdef NDEBUG
Result CheckedInDebug(Result r, const char*)
{
    return r;
}
#else
Result CheckedInDebug(Result r, const char* call)
{
    GLenum error = TakeGLError();
    if (error == GL_NO_ERROR)
        return r;
    std::fprintf(stderr, "graphics device: %s raised OpenGL error 0x%04X\n", call, unsigned(error));
    return Failed(r) ? r : ResultOfGLError(error);
}
#endif

// Texture work outside drawing uses its own unit so the draw bindings stay valid.
constexpr GLenum ScratchUnit = GL_TEXTURE0 + 15;

void BindScratch(GLuint texture)
{
    glActiveTexture(ScratchUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

GLuint CreateGLTexture(uint32_t format, uint32_t width, uint32_t height, uint32_t levels)
{
    GLFormat f;
    FormatToGL(format, &f);
    GLuint name = 0;
    glGenTextures(1, &name);
    BindScratch(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    if (f.singleChannel) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    }
    for (uint32_t l = 0; l < levels; ++l) {
        GLsizei w = GLsizei(std::max(1u, width >> l)), h = GLsizei(std::max(1u, height >> l));
        if (f.compressed) {
            std::vector<uint8_t> zero(size_t(RowPitch(format, w)) * RowCount(format, h), 0);
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), f.internal, w, h, 0, GLsizei(zero.size()), zero.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, GLint(l), GLint(f.internal), w, h, 0, f.format, f.type, nullptr);
        }
    }
    return name;
}

// Storage of released textures, kept for the next texture of the same format,
// size and level count. Making a large texture's storage costs the driver a
// zero-filled allocation of fresh memory, far more than clearing storage it
// already has, and textures of one shape are released and made again often
// (texture pages made on demand and flushed, pages of a reloaded game). Only
// while a device lives and the context can clear textures; a kept texture is
// cleared to zero when taken, so a new texture reads zero either way.
struct SpareTexture {
    GLuint name;
    uint32_t format, width, height, levels;
    size_t bytes;
};
constexpr size_t SpareLimit = size_t(64) << 20;
std::vector<SpareTexture> g_spares;
size_t g_spareBytes = 0;
bool g_keepSpares = false;

size_t TextureBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t levels)
{
    size_t bytes = 0;
    for (uint32_t l = 0; l < levels; ++l)
        bytes += size_t(RowPitch(format, std::max(1u, width >> l))) * RowCount(format, std::max(1u, height >> l));
    return bytes;
}

void DropSpares(size_t keep)
{
    while (g_spareBytes > keep && !g_spares.empty()) {
        glDeleteTextures(1, &g_spares.front().name);
        g_spareBytes -= g_spares.front().bytes;
        g_spares.erase(g_spares.begin());
    }
}

// The name of a kept texture of this shape, cleared to zero; 0 when none.
GLuint TakeSpare(uint32_t format, uint32_t width, uint32_t height, uint32_t levels)
{
    for (auto it = g_spares.begin(); it != g_spares.end(); ++it) {
        if (it->format != format || it->width != width || it->height != height || it->levels != levels)
            continue;
        const GLuint name = it->name;
        g_spareBytes -= it->bytes;
        g_spares.erase(it);
        GLFormat f;
        FormatToGL(format, &f);
        for (uint32_t l = 0; l < levels; ++l)
            glClearTexImage(name, GLint(l), f.format, f.type, nullptr);
        return name;
    }
    return 0;
}

// Keeps a released texture's storage (the oldest kept ones go beyond the
// limit) or deletes it.
void ReleaseTextureName(GLuint name, uint32_t format, uint32_t width, uint32_t height, uint32_t levels)
{
    GLFormat f;
    FormatToGL(format, &f);
    const size_t bytes = TextureBytes(format, width, height, levels);
    if (!g_keepSpares || f.compressed || bytes > SpareLimit) {
        glDeleteTextures(1, &name);
        return;
    }
    DropSpares(SpareLimit - bytes);
    g_spares.push_back({name, format, width, height, levels, bytes});
    g_spareBytes += bytes;
}

// Uploads rows of a level from memory laid out with the level's own pitch.
void UploadRect(GLuint name, uint32_t format, uint32_t level, uint32_t levelWidth, uint32_t levelHeight,
                const uint8_t* levelPixels, const Rect& rect)
{
    GLFormat f;
    FormatToGL(format, &f);
    BindScratch(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f.compressed) {
        glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(levelWidth), GLsizei(levelHeight), f.internal,
                                  GLsizei(RowPitch(format, levelWidth) * RowCount(format, levelHeight)), levelPixels);
        return;
    }
    uint32_t bpp = BytesPerPixel(format);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(levelWidth));
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, f.format, f.type,
                    levelPixels + (size_t(rect.top) * levelWidth + rect.left) * bpp);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void ReadLevel(GLuint name, uint32_t format, uint32_t level, uint8_t* out)
{
    GLFormat f;
    FormatToGL(format, &f);
    BindScratch(name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (f.compressed)
        glGetCompressedTexImage(GL_TEXTURE_2D, GLint(level), out);
    else
        glGetTexImage(GL_TEXTURE_2D, GLint(level), f.format, f.type, out);
}

// Makes the device's deferred copy onto its back buffer (GLDevice::
// StretchRect) before a lock reads or writes the pixels of any surface.
void MakeDeferredBackBufferCopy();
class GLDevice;
GLDevice* g_deferredCopyDevice = nullptr;

class GLTexture final : public TextureBase {
public:
    GLTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool)
        : TextureBase(width, height, levels, usage, format, pool)
    {
        if (pool != POOL_SYSTEMMEM && pool != POOL_SCRATCH) {
            if (!IsRenderTarget() && g_keepSpares)
                name = TakeSpare(format, width, height, this->levels);
            if (!name)
                name = CreateGLTexture(format, width, height, this->levels);
        }
    }
    ~GLTexture() override
    {
        if (name && !IsRenderTarget())
            ReleaseTextureName(name, format, width, height, levels);
        else if (name)
            glDeleteTextures(1, &name);
    }
    // Brings the memory copy of a level up to date after the GPU drew or copied into it.
    void RefreshMemoryCopy(uint32_t level)
    {
        if (name && HasMemoryCopy())
            ReadLevel(name, format, level, levelPixels[level].data());
    }

    GLuint name = 0;

protected:
    void LevelChanged(uint32_t level, const uint8_t* pixels, const Rect& rect) override
    {
        MakeDeferredBackBufferCopy();
        if (name)
            UploadRect(name, format, level, LevelWidth(level), LevelHeight(level), pixels, rect);
    }
};

class GLSurface final : public SurfaceBase {
public:
    GLSurface(Kind kind, uint32_t width, uint32_t height, uint32_t format, bool lockable)
        : SurfaceBase(kind, width, height, format, kind == Kind::DepthStencil ? USAGE_DEPTHSTENCIL : USAGE_RENDERTARGET,
                      POOL_DEFAULT, lockable)
    {
        GLFormat f;
        FormatToGL(format, &f);
        if (kind == Kind::DepthStencil) {
            glGenRenderbuffers(1, &renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, f.internal, GLsizei(width), GLsizei(height));
        } else {
            texture = CreateGLTexture(format, width, height, 1);
        }
    }
    ~GLSurface() override
    {
        if (renderbuffer)
            glDeleteRenderbuffers(1, &renderbuffer);
        if (texture)
            glDeleteTextures(1, &texture);
    }

    GLuint texture = 0;
    GLuint renderbuffer = 0;

    // Depth and stencil clears made while the surface was not attached for
    // drawing (see GLDevice::AttachedDepth), in order, as scissor boxes.
    struct PendingClear {
        GLint x, y;
        GLsizei width, height;
        GLbitfield bits;
        float z;
        GLint stencil;
    };
    std::vector<PendingClear> pendingClears;

protected:
    void ReadBack() override
    {
        MakeDeferredBackBufferCopy();
        ReadLevel(texture, format, 0, pixels.data());
    }
    void WriteBack(const Rect& rect) override
    {
        MakeDeferredBackBufferCopy();
        UploadRect(texture, format, 0, width, height, pixels.data(), rect);
    }
};

// Writes reach the GL buffer lazily: a lock usually spans the whole rest of the
// buffer while only a few vertices are written, so each draw uploads just the
// written bytes it reads. A discarding lock invalidates the buffer's store
// (or, without buffer invalidation, gives it a fresh one), so writes behind the
// used part never wait for draws still reading the old contents; a driver
// that consumes vertices at the draw call then keeps its store instead of
// allocating a new one each time.
class GLVertexBuffer final : public VertexBufferBase {
public:
    GLVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, bool invalidate)
        : VertexBufferBase(length, usage, fvf, pool), invalidate_(invalidate)
    {
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, length, nullptr, Usage());
        dirtyEnd_ = length;
    }
    ~GLVertexBuffer() override { glDeleteBuffers(1, &name); }

    // Uploads the changed bytes within [begin, end).
    void Sync(uint32_t begin, uint32_t end)
    {
        uint32_t lo = std::max(dirtyBegin_, begin), hi = std::min(dirtyEnd_, end);
        if (lo >= hi)
            return;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferSubData(GL_ARRAY_BUFFER, lo, hi - lo, bytes.data() + lo);
        if (lo == dirtyBegin_)
            dirtyBegin_ = hi;
        else if (hi == dirtyEnd_)
            dirtyEnd_ = lo;
        if (dirtyBegin_ >= dirtyEnd_)
            dirtyBegin_ = dirtyEnd_ = 0;
    }

    GLuint name = 0;

protected:
    void RangeChanged(uint32_t offset, uint32_t size, uint32_t flags) override
    {
        if (flags & LOCK_DISCARD) {
            if (invalidate_) {
                glInvalidateBufferData(name);
            } else {
                glBindBuffer(GL_ARRAY_BUFFER, name);
                glBufferData(GL_ARRAY_BUFFER, length, nullptr, Usage());
            }
            dirtyBegin_ = 0;
            dirtyEnd_ = length;
        } else if (dirtyBegin_ == dirtyEnd_) {
            dirtyBegin_ = offset;
            dirtyEnd_ = offset + size;
        } else {
            dirtyBegin_ = std::min(dirtyBegin_, offset);
            dirtyEnd_ = std::max(dirtyEnd_, offset + size);
        }
    }

private:
    GLenum Usage() const { return (usage & USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW; }

    uint32_t dirtyBegin_ = 0, dirtyEnd_ = 0;
    bool invalidate_;
};

// A compiled shader stage.
class GLShader final : public ShaderBase {
public:
    GLShader(bool pixel, const char* source) : ShaderBase(pixel, source) {}
    ~GLShader() override
    {
        if (name)
            glDeleteShader(name);
    }
    // Compiles the source; false with the compiler's messages in log.
    bool Compile(ShaderLog* log)
    {
        name = glCreateShader(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
        const char* text = source.c_str();
        glShaderSource(name, 1, &text, nullptr);
        glCompileShader(name);
        GLint ok = 0;
        glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
        if (!ok && log)
            glGetShaderInfoLog(name, GLsizei(sizeof log->text), nullptr, log->text);
        return ok != 0;
    }

    GLuint name = 0;
};

// A vertex and a pixel stage linked, with the places of the register files
// and the device's uniforms; it holds references to both stages.
struct ShaderProgram {
    GLuint program = 0;
    GLShader* vertex = nullptr;
    GLShader* pixel = nullptr;
    GLint vc = -1, vi = -1, vb = -1, pc = -1, pi = -1, pb = -1, pixelOffset = -1, alphaTest = -1;
    GLint fogMode = -1, fogParams = -1, fogColour = -1;
    uint64_t vertexVersion = 0, pixelVersion = 0; // the constants last uploaded
};

// The GL object a surface is drawn into or read from.
struct Attachment {
    GLuint texture = 0;
    GLint level = 0;
    GLuint renderbuffer = 0;
    uint64_t serial = 0;
};

Attachment AttachmentOf(SurfaceBase* s)
{
    if (!s)
        return {};
    if (s->kind == SurfaceBase::Kind::TextureLevel)
        return {static_cast<GLTexture*>(s->texture)->name, GLint(s->level), 0, s->texture->Serial() * 32 + s->level};
    auto* g = static_cast<GLSurface*>(s);
    return {g->texture, 0, g->renderbuffer, g->Serial() * 32};
}

// Attaches at one point of a framebuffer; an empty attachment detaches.
void Attach(GLenum target, GLenum point, const Attachment& a)
{
    if (a.renderbuffer)
        glFramebufferRenderbuffer(target, point, GL_RENDERBUFFER, a.renderbuffer);
    else
        glFramebufferTexture2D(target, point, GL_TEXTURE_2D, a.texture, a.level);
}

void AttachDepth(GLenum target, SurfaceBase* s)
{
    glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (!s)
        return;
    Attach(target, s->format == FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, AttachmentOf(s));
}

GLenum BlendToGL(uint32_t blend)
{
    switch (blend) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR:
    case BLEND_SRCCOLOR2: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR:
    case BLEND_INVSRCCOLOR2: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum CompareToGL(uint32_t func)
{
    return (func >= CMP_NEVER && func <= CMP_ALWAYS) ? GL_NEVER + (func - CMP_NEVER) : GL_ALWAYS;
}

GLenum StencilOpToGL(uint32_t op)
{
    switch (op) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint AddressToGL(uint32_t address)
{
    switch (address) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_WRAP: return GL_REPEAT;
    default: return GL_CLAMP_TO_BORDER;
    }
}

void ColourToFloats(uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

float FloatBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Where the inputs come from in a vertex, by attribute location: the
// fixed-function program reads locations 0 to 3, shaders any of them.
struct VertexLayout {
    struct Input {
        bool present = false;
        GLint size = 0;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        uint32_t offset = 0;
    };
    Input inputs[ShaderAttributes];
    bool pretransformed = false;
};

void SetInput(VertexLayout::Input* in, uint8_t type, uint32_t offset)
{
    in->present = true;
    in->offset = offset;
    switch (type) {
    case DECLTYPE_D3DCOLOR: in->size = GL_BGRA; in->type = GL_UNSIGNED_BYTE; in->normalized = GL_TRUE; break;
    case DECLTYPE_UBYTE4: in->size = 4; in->type = GL_UNSIGNED_BYTE; in->normalized = GL_FALSE; break;
    default: in->size = GLint(type - DECLTYPE_FLOAT1 + 1); in->type = GL_FLOAT; in->normalized = GL_FALSE; break;
    }
}

VertexLayout LayoutFromFVF(uint32_t fvf)
{
    VertexLayout layout;
    uint32_t offset = 0;
    if (fvf & FVF_XYZ) {
        SetInput(&layout.inputs[AttribPosition], DECLTYPE_FLOAT3, offset);
        offset += 12;
    } else if (fvf & FVF_XYZRHW) {
        SetInput(&layout.inputs[AttribPosition], DECLTYPE_FLOAT4, offset);
        layout.pretransformed = true;
        offset += 16;
    }
    if (fvf & FVF_NORMAL) {
        SetInput(&layout.inputs[AttribNormal], DECLTYPE_FLOAT3, offset);
        offset += 12;
    }
    if (fvf & FVF_DIFFUSE) {
        SetInput(&layout.inputs[AttribColour], DECLTYPE_D3DCOLOR, offset);
        offset += 4;
    }
    if (fvf & FVF_TEX1)
        SetInput(&layout.inputs[AttribTexCoord], DECLTYPE_FLOAT2, offset);
    return layout;
}

VertexLayout LayoutFromDeclaration(const VertexDeclarationBase& declaration)
{
    VertexLayout layout;
    for (const VertexElement& e : declaration.elements) {
        const int location = ShaderAttributeLocation(e.Usage, e.UsageIndex);
        if (e.Stream != 0 || e.Type > DECLTYPE_UBYTE4 || location < 0)
            continue;
        SetInput(&layout.inputs[location], e.Type, e.Offset);
        if (e.Usage == DECLUSAGE_POSITIONT)
            layout.pretransformed = true;
    }
    return layout;
}

// The inverse transpose of the upper 3 x 3 of a row-vector matrix, as a row-major
// 3 x 3 ready for upload; the plain 3 x 3 when it is singular.
void NormalMatrix(const Matrix& m, float out[9])
{
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float co[9] = {e * i - f * h, f * g - d * i, d * h - e * g,
                         c * h - b * i, a * i - c * g, b * g - a * h,
                         b * f - c * e, c * d - a * f, a * e - b * d};
    const float det = a * co[0] + b * co[1] + c * co[2];
    if (det == 0.0f) {
        const float plain[9] = {a, b, c, d, e, f, g, h, i};
        std::memcpy(out, plain, sizeof plain);
        return;
    }
    // (M^-1)^T = cofactor matrix / det.
    for (int k = 0; k < 9; ++k)
        out[k] = co[k] / det;
}

enum Dirty : uint32_t {
    DirtyTargets = 1u << 0,
    DirtyViewport = 1u << 1,
    DirtyDepth = 1u << 2,
    DirtyStencil = 1u << 3,
    DirtyBlend = 1u << 4,
    DirtyRaster = 1u << 5,
    DirtyColourMask = 1u << 6,
    DirtyTransform = 1u << 7,
    DirtyLights = 1u << 8,
    DirtyMaterial = 1u << 9,
    DirtyFog = 1u << 10,
    DirtyCombiner = 1u << 11,
    DirtyAlphaTest = 1u << 12,
    DirtyTexture = 1u << 13,
    DirtySampler = 1u << 14,
    DirtyLayout = 1u << 15,
    DirtyShader = 1u << 16,    // the shaders set changed
    DirtyConstants = 1u << 17, // a shader constant was written
    DirtyAll = 0xFFFFFFFFu,
};

uint32_t DirtyOfRenderState(uint32_t state)
{
    switch (state) {
    // Whether the depth surface is attached follows these two.
    case RS_ZENABLE: return DirtyDepth | DirtyTargets;
    case RS_STENCILENABLE: return DirtyStencil | DirtyTargets;
    case RS_ZWRITEENABLE:
    case RS_ZFUNC: return DirtyDepth;
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
    case RS_STENCILFUNC:
    case RS_STENCILREF:
    case RS_STENCILMASK:
    case RS_STENCILWRITEMASK: return DirtyStencil;
    case RS_SRCBLEND:
    case RS_DESTBLEND:
    case RS_ALPHABLENDENABLE:
    case RS_BLENDOP:
    case RS_BLENDFACTOR: return DirtyBlend;
    case RS_FILLMODE:
    case RS_CULLMODE: return DirtyRaster;
    case RS_COLORWRITEENABLE: return DirtyColourMask;
    case RS_SHADEMODE:
    case RS_TEXTUREFACTOR: return DirtyCombiner;
    case RS_ALPHATESTENABLE:
    case RS_ALPHAREF:
    case RS_ALPHAFUNC: return DirtyAlphaTest;
    case RS_FOGENABLE:
    case RS_FOGCOLOR:
    case RS_FOGTABLEMODE:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY:
    case RS_RANGEFOGENABLE:
    case RS_FOGVERTEXMODE: return DirtyFog;
    case RS_LIGHTING:
    case RS_AMBIENT:
    case RS_COLORVERTEX:
    case RS_NORMALIZENORMALS:
    case RS_DIFFUSEMATERIALSOURCE:
    case RS_AMBIENTMATERIALSOURCE:
    case RS_EMISSIVEMATERIALSOURCE: return DirtyMaterial;
    default: return 0;
    }
}

constexpr uint32_t StreamRingSize = 4u << 20;
// Waiting depth clears a surface keeps before they are done anyway.
constexpr size_t MaxPendingClears = 64;
// Quads of one run of an indexed quad draw. Mesa's draw module hands its
// rasteriser a draw in pieces of at most 1,023 indices; pieces of whole quads
// (1,020 indices) let it set each axis-aligned quad up as one rectangle
// instead of two triangles.
constexpr uint32_t QuadsPerRun = 170;

class GLDevice final : public GraphicsDeviceBase {
public:
    GLDevice(const PresentParameters& params, const Caps& caps, const FixedFunctionProgram& program, bool invalidateBuffers,
             bool clearTextures)
        : GraphicsDeviceBase(params), invalidateBuffers_(invalidateBuffers)
    {
        g_keepSpares = clearTextures;
        programs_[FixedFunction_AllFeatures] = program;
        program_ = &programs_[FixedFunction_AllFeatures];
        caps_ = caps;
        glGenFramebuffers(1, &drawFbo_);
        glGenFramebuffers(1, &blitReadFbo_);
        glGenFramebuffers(1, &blitDrawFbo_);
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenSamplers(GLsizei(TextureStageCount), samplers_);
        glGenBuffers(1, &ring_);
        glBindBuffer(GL_ARRAY_BUFFER, ring_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ringSize_), nullptr, GL_STREAM_DRAW);
        CreateQuadIndices();
        glVertexAttrib4f(AttribPosition, 0, 0, 0, 1);
        glVertexAttrib4f(AttribNormal, 0, 0, 0, 0);
        glVertexAttrib4f(AttribColour, 1, 1, 1, 1);
        glVertexAttrib4f(AttribTexCoord, 0, 0, 0, 1);
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glEnable(GL_SCISSOR_TEST);
        glFrontFace(GL_CCW);
        copyProgram_ = CopyProgram_Create();
        if (copyProgram_) {
            UseGLProgram(copyProgram_);
            glUniform1i(glGetUniformLocation(copyProgram_, "uSource"), 0);
            copyOffset_ = glGetUniformLocation(copyProgram_, "uOffset");
            copyLevel_ = glGetUniformLocation(copyProgram_, "uLevel");
        }
        UseGLProgram(program_->program);
        CreateBackBuffer();
        ResetState();
        dirty_ = DirtyAll;
    }

    ~GLDevice() override
    {
        DropDeferredCopy();
        ReleaseState();
        g_keepSpares = false;
        DropSpares(0);
        for (auto& [key, p] : programs_)
            FixedFunction_Destroy(&p);
        if (copyProgram_)
            glDeleteProgram(copyProgram_);
        glDeleteFramebuffers(1, &drawFbo_);
        glDeleteFramebuffers(1, &blitReadFbo_);
        glDeleteFramebuffers(1, &blitDrawFbo_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteSamplers(GLsizei(TextureStageCount), samplers_);
        for (auto& [key, sp] : shaderPrograms_) {
            if (sp.program)
                glDeleteProgram(sp.program);
            sp.vertex->Release();
            sp.pixel->Release();
        }
        glDeleteBuffers(1, &ring_);
        glDeleteBuffers(1, &quadIndices_);
    }

    // ---- Frame ------------------------------------------------------------

    Result Reset(PresentParameters* params) override
    {
        DropDeferredCopy();
        TakeGLError();
        Result r = GraphicsDeviceBase::Reset(params);
        if (r == OK) {
            dirty_ = DirtyAll;
            appliedTargets_ = {};
            // A back buffer OpenGL could not store leaves the device lost.
            r = ResultOfGLError(TakeGLError());
            if (r != OK)
                lost_ = true;
        }
        return r;
    }

    // Direct3D 9 loses the device when the desktop's display mode changes.
    Result TestCooperativeLevel() override
    {
        DisplayMode now;
        DesktopMode(&now, 0, 0);
        if (std::memcmp(&now, &desktopMode_, sizeof now) != 0)
            lost_ = true;
        return GraphicsDeviceBase::TestCooperativeLevel();
    }

    Result BeginScene() override { return BeginSceneState(); }
    Result EndScene() override { return EndSceneState(); }

    Result Present() override
    {
        if (lost_)
            return ERR_DEVICELOST;
        int windowWidth = int(backBuffer_->width), windowHeight = int(backBuffer_->height);
        if (SDL_Window* window = SDL_GL_GetCurrentWindow())
            SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, blitReadFbo_);
        // A copy onto the back buffer not made yet: the window takes its source.
        Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, AttachmentOf(deferredSource_ ? deferredSource_ : backBuffer_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The back buffer's top row is its first; the window's first row is its bottom.
        glBlitFramebuffer(0, 0, GLint(backBuffer_->width), GLint(backBuffer_->height), 0, windowHeight, windowWidth, 0,
                          GL_COLOR_BUFFER_BIT,
                          (windowWidth == int(backBuffer_->width) && windowHeight == int(backBuffer_->height)) ? GL_NEAREST : GL_LINEAR);
        glEnable(GL_SCISSOR_TEST);
        dirty_ |= DirtyTargets | DirtyViewport | DirtyColourMask;
        fboBound_ = false;
        DropDeferredCopy();
        HostWindow_SwapBuffers();
        return CheckedInDebug(OK, "Present");
    }

    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil) override
    {
        MakeBackBufferCopy();
        SurfaceBase* depth = state_.depthStencil;
        if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !depth)
            return ERR_INVALIDCALL;
        if ((flags & CLEAR_STENCIL) && depth->format != FMT_D24S8)
            return ERR_INVALIDCALL;
        BindTargets();
        if (!targetsComplete_)
            return ERR_INVALIDCALL;
        GLbitfield bits = 0;
        // A depth surface that is not attached keeps its clears until it is.
        GLSurface* deferred =
            (flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !AttachedDepth() ? static_cast<GLSurface*>(depth) : nullptr;
        if (flags & CLEAR_TARGET) {
            float c[4];
            ColourToFloats(colour, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & CLEAR_ZBUFFER) {
            glClearDepth(std::clamp(z, 0.0f, 1.0f));
            glDepthMask(GL_TRUE);
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & CLEAR_STENCIL) {
            glClearStencil(GLint(stencil & 0xFF));
            glStencilMask(0xFF);
            bits |= GL_STENCIL_BUFFER_BIT;
        }
        const GLbitfield depthBits = deferred ? bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) : 0;
        bits &= ~depthBits;
        const Viewport& vp = state_.viewport;
        Rect area{int32_t(vp.X), int32_t(vp.Y), int32_t(vp.X + vp.Width), int32_t(vp.Y + vp.Height)};
        // Drawing reaches only where every colour target has pixels.
        for (SurfaceBase* target : state_.renderTargets)
            if (target) {
                area.right = std::min(area.right, int32_t(target->width));
                area.bottom = std::min(area.bottom, int32_t(target->height));
            }
        const uint32_t boxes = count == 0 || !rects ? 1 : count;
        for (uint32_t i = 0; i < boxes; ++i) {
            Rect r = area;
            if (count != 0 && rects)
                r = Rect{std::max(area.left, rects[i].left), std::max(area.top, rects[i].top), std::min(area.right, rects[i].right),
                         std::min(area.bottom, rects[i].bottom)};
            if (r.left >= r.right || r.top >= r.bottom)
                continue;
            if (bits) {
                glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
                glClear(bits);
            }
            if (depthBits)
                QueueDepthClear(deferred, r, depthBits, std::clamp(z, 0.0f, 1.0f), GLint(stencil & 0xFF));
        }
        if (deferred && deferred->pendingClears.size() > MaxPendingClears)
            FlushDepthClears(deferred);
        dirty_ |= DirtyViewport | DirtyColourMask | DirtyDepth | DirtyStencil;
        return CheckedInDebug(OK, "Clear");
    }

    // The depth surface attached for drawing: only while a draw may test
    // depth or stencil, so that the rest draw into a framebuffer of colour
    // alone (Mesa's software rasteriser takes its rectangle path only
    // there). One smaller than a colour target stays attached, since it
    // bounds where draws land.
    SurfaceBase* AttachedDepth() const
    {
        SurfaceBase* depth = state_.depthStencil;
        if (!depth)
            return nullptr;
        const uint32_t* rs = state_.renderStates;
        if (rs[RS_ZENABLE] || (rs[RS_STENCILENABLE] && depth->format == FMT_D24S8))
            return depth;
        for (SurfaceBase* target : state_.renderTargets)
            if (target && (target->width > depth->width || target->height > depth->height))
                return depth;
        return nullptr;
    }

    static void QueueDepthClear(GLSurface* depth, const Rect& r, GLbitfield bits, float z, GLint stencil)
    {
        const GLbitfield whole = GL_DEPTH_BUFFER_BIT | (depth->format == FMT_D24S8 ? GL_STENCIL_BUFFER_BIT : 0);
        // A clear of every pixel and every part hides all before it.
        if ((bits & whole) == whole && r.left <= 0 && r.top <= 0 && r.right >= int32_t(depth->width) &&
            r.bottom >= int32_t(depth->height))
            depth->pendingClears.clear();
        depth->pendingClears.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top, bits, z, stencil});
    }

    // Does a depth surface's waiting clears, in a framebuffer of that surface
    // alone so that they reach all of it whatever colour targets are bound.
    void FlushDepthClears(GLSurface* depth)
    {
        if (depth->pendingClears.empty())
            return;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitDrawFbo_);
        Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, Attachment{});
        AttachDepth(GL_DRAW_FRAMEBUFFER, depth);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        for (const GLSurface::PendingClear& c : depth->pendingClears) {
            glScissor(c.x, c.y, c.width, c.height);
            glClearDepth(c.z);
            glClearStencil(c.stencil);
            glClear(c.bits);
        }
        AttachDepth(GL_DRAW_FRAMEBUFFER, nullptr);
        depth->pendingClears.clear();
        dirty_ |= DirtyViewport | DirtyDepth | DirtyStencil;
        fboBound_ = false;
    }

    Result GetDisplayMode(DisplayMode* mode) override
    {
        if (!mode)
            return ERR_INVALIDCALL;
        return DesktopMode(mode, backBuffer_->width, backBuffer_->height);
    }

    static Result DesktopMode(DisplayMode* mode, uint32_t fallbackWidth, uint32_t fallbackHeight)
    {
        SDL_DisplayMode desktop;
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            *mode = DisplayMode{uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(desktop.refresh_rate), FMT_X8R8G8B8};
        else
            *mode = DisplayMode{fallbackWidth, fallbackHeight, 60, FMT_X8R8G8B8};
        return OK;
    }

    // ---- Resources ----------------------------------------------------------

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                         GraphicsTexture** texture) override
    {
        if (!texture || CheckTextureArgs(caps_, width, height, usage, format, pool) != OK)
            return ERR_INVALIDCALL;
        TakeGLError();
        return Stored(new GLTexture(width, height, (usage & USAGE_RENDERTARGET) ? 1 : levels, usage, format, pool), texture);
    }

    Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t quality, bool lockable,
                              GraphicsSurface** surface) override
    {
        if (!surface || CheckRenderTargetArgs(caps_, width, height, format, multiSample) != OK)
            return ERR_INVALIDCALL;
        TakeGLError();
        return Stored(new GLSurface(SurfaceBase::Kind::RenderTarget, width, height, format, lockable), surface);
    }

    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t quality,
                                     bool discard, GraphicsSurface** surface) override
    {
        if (!surface || CheckDepthStencilArgs(caps_, width, height, format, multiSample) != OK)
            return ERR_INVALIDCALL;
        TakeGLError();
        return Stored(new GLSurface(SurfaceBase::Kind::DepthStencil, width, height, format, false), surface);
    }

    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, GraphicsVertexBuffer** buffer) override
    {
        if (!buffer || CheckVertexBufferArgs(length, pool) != OK)
            return ERR_INVALIDCALL;
        TakeGLError();
        return Stored(new GLVertexBuffer(length, usage, fvf, pool, invalidateBuffers_), buffer);
    }

    Result CreateVertexDeclaration(const VertexElement* elements, GraphicsVertexDeclaration** declaration) override
    {
        if (!declaration || CheckVertexDeclarationArgs(elements) != OK)
            return ERR_INVALIDCALL;
        *declaration = new VertexDeclarationBase(elements);
        return OK;
    }

    Result StretchRect(GraphicsSurface* source, const Rect* sourceRect, GraphicsSurface* dest, const Rect* destRect,
                       uint32_t filter) override
    {
        auto* src = static_cast<SurfaceBase*>(source);
        auto* dst = static_cast<SurfaceBase*>(dest);
        if (!src || !dst || src == dst)
            return ERR_INVALIDCALL;
        MakeBackBufferCopy();
        Attachment a = AttachmentOf(src), b = AttachmentOf(dst);
        if ((!a.texture && !a.renderbuffer) || (!b.texture && !b.renderbuffer))
            return ERR_INVALIDCALL;
        const bool depth = src->kind == SurfaceBase::Kind::DepthStencil;
        if (depth != (dst->kind == SurfaceBase::Kind::DepthStencil) || (depth && (src->format != dst->format || sourceRect || destRect)))
            return ERR_INVALIDCALL;
        Rect s = sourceRect ? *sourceRect : Rect{0, 0, int32_t(src->width), int32_t(src->height)};
        Rect d = destRect ? *destRect : Rect{0, 0, int32_t(dst->width), int32_t(dst->height)};
        if (!InsideSurface(s, src) || !InsideSurface(d, dst))
            return ERR_INVALIDCALL;
        if (depth) {
            FlushDepthClears(static_cast<GLSurface*>(src));
            FlushDepthClears(static_cast<GLSurface*>(dst));
        }
        const bool sameSize = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
        if (!depth && sameSize && copyProgram_ && a.texture && b.texture && a.texture != b.texture && EightBitColour(src->format) &&
            EightBitColour(dst->format)) {
            if (dst == backBuffer_ && s.left == 0 && s.top == 0 && d.left == 0 && d.top == 0 && d.right == int32_t(dst->width) &&
                d.bottom == int32_t(dst->height) && src->kind == SurfaceBase::Kind::TextureLevel && src->level == 0) {
                DeferBackBufferCopy(src);
                return OK;
            }
            return CopyTexels(a, s, b, d, dst);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, blitReadFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitDrawFbo_);
        GLbitfield bits;
        if (depth) {
            Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, Attachment{});
            Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, Attachment{});
            AttachDepth(GL_READ_FRAMEBUFFER, src);
            AttachDepth(GL_DRAW_FRAMEBUFFER, dst);
            bits = GL_DEPTH_BUFFER_BIT | (src->format == FMT_D24S8 ? GL_STENCIL_BUFFER_BIT : 0);
        } else {
            AttachDepth(GL_READ_FRAMEBUFFER, nullptr);
            AttachDepth(GL_DRAW_FRAMEBUFFER, nullptr);
            Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, a);
            Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, b);
            bits = GL_COLOR_BUFFER_BIT;
        }
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        TakeGLError();
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, bits,
                          (filter == TEXF_LINEAR && !depth) ? GL_LINEAR : GL_NEAREST);
        // Blits between formats OpenGL cannot convert are refused there.
        const Result r = ResultOfGLError(TakeGLError());
        glEnable(GL_SCISSOR_TEST);
        dirty_ |= DirtyTargets | DirtyViewport | DirtyColourMask;
        fboBound_ = false;
        if (r == OK && dst->kind == SurfaceBase::Kind::TextureLevel)
            static_cast<GLTexture*>(dst->texture)->RefreshMemoryCopy(dst->level);
        return CheckedInDebug(r, "StretchRect");
    }

    Result UpdateTexture(GraphicsTexture* source, GraphicsTexture* dest) override
    {
        return CheckedInDebug(GraphicsDeviceBase::UpdateTexture(source, dest), "UpdateTexture");
    }

    // ---- States ---------------------------------------------------------------

    Result SetRenderTarget(uint32_t index, GraphicsSurface* surface) override
    {
        Result r = GraphicsDeviceBase::SetRenderTarget(index, surface);
        dirty_ |= DirtyTargets | DirtyViewport | DirtyTransform;
        return r;
    }

    Result SetDepthStencilSurface(GraphicsSurface* surface) override
    {
        Result r = GraphicsDeviceBase::SetDepthStencilSurface(surface);
        dirty_ |= DirtyTargets | DirtyDepth | DirtyStencil;
        return r;
    }

    Result SetRenderState(uint32_t state, uint32_t value) override
    {
        Result r = GraphicsDeviceBase::SetRenderState(state, value);
        if (r == OK)
            dirty_ |= DirtyOfRenderState(state);
        return r;
    }

    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        Result r = GraphicsDeviceBase::SetSamplerState(sampler, type, value);
        if (sampler < TextureStageCount)
            dirty_ |= DirtySampler;
        return r;
    }

    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        Result r = GraphicsDeviceBase::SetTextureStageState(stage, type, value);
        if (stage == 0)
            dirty_ |= DirtyCombiner;
        return r;
    }

    Result SetTexture(uint32_t stage, GraphicsTexture* texture) override
    {
        Result r = GraphicsDeviceBase::SetTexture(stage, texture);
        if (stage < TextureStageCount)
            dirty_ |= DirtyTexture;
        return r;
    }

    Result SetTransform(uint32_t type, const Matrix* matrix) override
    {
        Result r = GraphicsDeviceBase::SetTransform(type, matrix);
        dirty_ |= DirtyTransform | DirtyLights | DirtyFog;
        return r;
    }

    Result SetViewport(const Viewport* viewport) override
    {
        Result r = GraphicsDeviceBase::SetViewport(viewport);
        dirty_ |= DirtyViewport | DirtyTransform;
        return r;
    }

    Result SetMaterial(const Material* material) override
    {
        dirty_ |= DirtyMaterial;
        return GraphicsDeviceBase::SetMaterial(material);
    }

    Result SetLight(uint32_t index, const Light* light) override
    {
        dirty_ |= DirtyLights;
        return GraphicsDeviceBase::SetLight(index, light);
    }

    Result LightEnable(uint32_t index, bool enable) override
    {
        dirty_ |= DirtyLights;
        return GraphicsDeviceBase::LightEnable(index, enable);
    }

    Result SetFVF(uint32_t fvf) override
    {
        if (fvf != state_.fvf || state_.declaration)
            dirty_ |= DirtyLayout | DirtyMaterial;
        return GraphicsDeviceBase::SetFVF(fvf);
    }

    Result SetVertexDeclaration(GraphicsVertexDeclaration* declaration) override
    {
        dirty_ |= DirtyLayout | DirtyMaterial;
        return GraphicsDeviceBase::SetVertexDeclaration(declaration);
    }

    // ---- Shaders ------------------------------------------------------------------

    Result CreateStage(bool pixel, const char* source, GraphicsShader** shader, ShaderLog* log)
    {
        if (!shader || !source || !*source)
            return ERR_INVALIDCALL;
        auto* stage = new GLShader(pixel, source);
        if (!stage->Compile(log)) {
            stage->Release();
            return ERR_INVALIDCALL;
        }
        *shader = stage;
        return CheckedInDebug(OK, "CreateShader");
    }
    Result CreateVertexShader(const char* source, GraphicsShader** shader, ShaderLog* log) override
    {
        return CreateStage(false, source, shader, log);
    }
    Result CreatePixelShader(const char* source, GraphicsShader** shader, ShaderLog* log) override
    {
        return CreateStage(true, source, shader, log);
    }

    Result LinkShaders(GraphicsShader* vertex, GraphicsShader* pixel, ShaderLog* log) override
    {
        auto* v = static_cast<GLShader*>(static_cast<ShaderBase*>(vertex));
        auto* p = static_cast<GLShader*>(static_cast<ShaderBase*>(pixel));
        if (!v || !p || v->pixel || !p->pixel)
            return ERR_INVALIDCALL;
        return ProgramOf(v, p, log) ? OK : ERR_INVALIDCALL;
    }

    Result SetVertexShader(GraphicsShader* shader) override
    {
        dirty_ |= DirtyShader | DirtyLayout;
        return GraphicsDeviceBase::SetVertexShader(shader);
    }
    Result SetPixelShader(GraphicsShader* shader) override
    {
        dirty_ |= DirtyShader | DirtyLayout;
        return GraphicsDeviceBase::SetPixelShader(shader);
    }
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        dirty_ |= DirtyConstants;
        return GraphicsDeviceBase::SetVertexShaderConstantF(start, data, count);
    }
    Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        dirty_ |= DirtyConstants;
        return GraphicsDeviceBase::SetVertexShaderConstantI(start, data, count);
    }
    Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        dirty_ |= DirtyConstants;
        return GraphicsDeviceBase::SetVertexShaderConstantB(start, data, count);
    }
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        dirty_ |= DirtyConstants;
        return GraphicsDeviceBase::SetPixelShaderConstantF(start, data, count);
    }
    Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        dirty_ |= DirtyConstants;
        return GraphicsDeviceBase::SetPixelShaderConstantI(start, data, count);
    }
    Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        dirty_ |= DirtyConstants;
        return GraphicsDeviceBase::SetPixelShaderConstantB(start, data, count);
    }

    // ---- Drawing ----------------------------------------------------------------

    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        uint64_t vertices = 0;
        Result r = CheckStreamDraw(type, startVertex, primitiveCount, &vertices);
        if (r != OK || primitiveCount == 0 || lost_)
            return r;
        VertexBufferBase* buffer = state_.streamBuffer;
        auto* glBuffer = static_cast<GLVertexBuffer*>(buffer);
        // CheckStreamDraw keeps the whole range inside the buffer's 32-bit length.
        const uint32_t stride = state_.streamStride;
        const uint32_t first = uint32_t(state_.streamOffset + uint64_t(startVertex) * stride);
        Prepare();
        if (!targetsComplete_)
            return ERR_INVALIDCALL;
        if (!drawable_)
            return OK;
        if (type == PT_TRIANGLELIST && DrawQuadList(buffer->bytes.data() + first, vertices, stride, &r))
            return r;
        glBuffer->Sync(first, uint32_t(first + vertices * stride));
        // The offset goes into the first vertex where it can: attribute
        // pointers that change with every draw are costly for the driver.
        BindVertices(glBuffer->name, buffer->Serial(), state_.streamOffset % stride, stride);
        glDrawArrays(PrimitiveToGL(type), GLint(state_.streamOffset / stride + startVertex), GLsizei(vertices));
        return CheckedInDebug(OK, "DrawPrimitive");
    }

    Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride) override
    {
        uint64_t bytes = 0;
        Result r = CheckUserDraw(type, primitiveCount, data, stride, &bytes);
        if (r != OK)
            return r;
        // Direct3D leaves stream 0 unset after a user-pointer draw.
        SwapReference(state_.streamBuffer, static_cast<VertexBufferBase*>(nullptr));
        state_.streamOffset = state_.streamStride = 0;
        if (primitiveCount == 0 || lost_)
            return OK;
        Prepare();
        if (!targetsComplete_)
            return ERR_INVALIDCALL;
        if (!drawable_)
            return OK;
        const uint64_t vertices = VertexCountOf(type, primitiveCount);
        if (type == PT_TRIANGLELIST && DrawQuadList(static_cast<const uint8_t*>(data), vertices, stride, &r))
            return r;
        uint64_t firstVertex = 0;
        r = UploadToRing(data, bytes, stride, vertices, &firstVertex);
        if (r != OK)
            return r;
        glDrawArrays(PrimitiveToGL(type), GLint(firstVertex), GLsizei(vertices));
        return CheckedInDebug(OK, "DrawPrimitiveUP");
    }

private:
    // Writes the four distinct vertices of each quad of a six-vertex quad list
    // to out; false when a quad's fourth or sixth vertex differs from its
    // third or first. Fixed is the stride when known at compile time (the
    // common vertex formats, whose copies and compares then inline), else 0.
    template <uint32_t Fixed>
    static bool CompactQuads(const uint8_t* data, uint64_t quads, uint32_t stride, uint8_t* out)
    {
        const size_t n = Fixed ? Fixed : stride;
        for (uint64_t q = 0; q < quads; ++q, data += 6 * n, out += 4 * n) {
            if (std::memcmp(data + 3 * n, data + 2 * n, n) != 0 || std::memcmp(data + 5 * n, data, n) != 0)
                return false;
            std::memcpy(out, data, 3 * n);
            std::memcpy(out + 3 * n, data + 4 * n, n);
        }
        return true;
    }

    // Makes room for bytes of vertices in the stream ring and binds it as the
    // vertex source: the ring's offset for them, and in *firstVertex the index
    // of their first vertex. A ring that is full starts over on fresh storage
    // (the GPU keeps the old one until its draws finish): the same store
    // invalidated where the driver can, else a new one, grown for a larger draw.
    Result ReserveRing(uint64_t bytes, uint32_t stride, uint64_t vertices, uint64_t* offsetOut, uint64_t* firstVertex)
    {
        uint64_t offset = (ringUsed_ + stride - 1) / stride * stride;
        glBindBuffer(GL_ARRAY_BUFFER, ring_);
        if (offset + bytes > ringSize_ || offset / stride + vertices > MaxDrawVertices) {
            uint64_t size = ringSize_;
            while (size < bytes)
                size *= 2;
            if (size == ringSize_ && invalidateBuffers_) {
                glInvalidateBufferData(ring_);
            } else {
                TakeGLError();
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), nullptr, GL_STREAM_DRAW);
                if (GLenum error = TakeGLError()) {
                    // No store of that size: back to the usual one, nothing drawn.
                    ringSize_ = StreamRingSize;
                    ringUsed_ = 0;
                    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ringSize_), nullptr, GL_STREAM_DRAW);
                    return ResultOfGLError(error);
                }
                ringSize_ = size;
            }
            offset = 0;
        }
        BindVertices(ring_, 0, 0, stride);
        *offsetOut = offset;
        *firstVertex = offset / stride;
        return OK;
    }

    // Copies vertices into the stream ring; firstVertex receives the index of
    // the first one in the ring, which is bound as the vertex source.
    Result UploadToRing(const void* data, uint64_t bytes, uint32_t stride, uint64_t vertices, uint64_t* firstVertex)
    {
        uint64_t offset = 0;
        const Result r = ReserveRing(bytes, stride, vertices, &offset, firstVertex);
        if (r != OK)
            return r;
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
        ringUsed_ = offset + bytes;
        return OK;
    }

    // The element buffer of QuadsPerRun quads, each the triangles (0 1 2) and
    // (2 3 0) of its four vertices; it stays bound to the vertex array.
    void CreateQuadIndices()
    {
        std::vector<uint16_t> indices(size_t{QuadsPerRun} * 6);
        for (uint32_t q = 0; q < QuadsPerRun; ++q) {
            const uint16_t v = uint16_t(q * 4);
            const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 3), v};
            std::copy(quad, quad + 6, indices.begin() + ptrdiff_t(q) * 6);
        }
        glGenBuffers(1, &quadIndices_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
    }

    // Sprites and tiles arrive as triangle lists of quads written as six
    // vertices: (0 1 2) and (2 4 0), the fourth a copy of the third and the
    // sixth a copy of the first. When every quad of the list is written so,
    // its four distinct vertices go to the ring and one indexed draw of runs
    // of QuadsPerRun quads makes the same triangles in the same order, so the
    // driver transforms a third fewer vertices. The quads are compacted
    // straight into the ring. False, with nothing drawn, for any other list
    // and for one larger than the stream ring.
    bool DrawQuadList(const uint8_t* data, uint64_t vertices, uint32_t stride, Result* result)
    {
        if (vertices == 0 || vertices % 6 != 0 || stride == 0 || vertices > StreamRingSize / stride)
            return false;
        const uint64_t quads = vertices / 6;
        const size_t bytes = size_t(quads) * 4 * stride;
        uint64_t offset = 0, firstVertex = 0;
        *result = ReserveRing(bytes, stride, quads * 4, &offset, &firstVertex);
        if (*result != OK)
            return true;
        // The range lies past every draw made from this storage, so nothing
        // waits for it.
        auto* out = static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                                                          GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                                              GL_MAP_INVALIDATE_RANGE_BIT));
        if (!out) {
            const Result r = ResultOfGLError(TakeGLError());
            *result = r != OK ? r : ERR_OUTOFVIDEOMEMORY;
            return true;
        }
        // Textured {x, y, z, colour, u, v} and plain {x, y, z, colour} vertices.
        const bool quadList = stride == 24   ? CompactQuads<24>(data, quads, stride, out)
                              : stride == 16 ? CompactQuads<16>(data, quads, stride, out)
                                             : CompactQuads<0>(data, quads, stride, out);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        if (!quadList)
            return false;
        ringUsed_ = offset + bytes;
        const size_t runs = size_t((quads + QuadsPerRun - 1) / QuadsPerRun);
        runCounts_.resize(runs);
        runIndices_.assign(runs, nullptr);
        runBases_.resize(runs);
        for (size_t i = 0; i < runs; ++i) {
            const uint64_t done = uint64_t(i) * QuadsPerRun;
            runCounts_[i] = GLsizei(std::min<uint64_t>(quads - done, QuadsPerRun) * 6);
            runBases_[i] = GLint(firstVertex + done * 4);
        }
        glMultiDrawElementsBaseVertex(PrimitiveToGL(PT_TRIANGLELIST), runCounts_.data(), GL_UNSIGNED_SHORT, runIndices_.data(),
                                      GLsizei(runs), runBases_.data());
        *result = CheckedInDebug(OK, "DrawQuadList");
        return true;
    }

    // Hands out a resource OpenGL gave its storage; one it could not store is
    // freed and the call fails.
    template <class Object, class Interface>
    static Result Stored(Object* object, Interface** out)
    {
        const Result r = ResultOfGLError(TakeGLError());
        if (r != OK) {
            object->Release();
            return r;
        }
        *out = object;
        return OK;
    }

    static bool EightBitColour(uint32_t format) { return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8; }

    // A copy of one size between colour surfaces of 8-bit channels, drawn as
    // a quad that fetches each texel: the rasteriser's threads do it with the
    // rest of the frame, where a blit would make the calling thread wait for
    // the source's drawing and copy the pixels itself.
    Result CopyTexels(const Attachment& source, const Rect& s, const Attachment& target, const Rect& d, SurfaceBase* dst)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitDrawFbo_);
        AttachDepth(GL_DRAW_FRAMEBUFFER, nullptr);
        Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target);
        const GLsizei width = d.right - d.left, height = d.bottom - d.top;
        glViewport(d.left, d.top, width, height);
        glScissor(d.left, d.top, width, height);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        UseGLProgram(copyProgram_);
        glUniform2i(copyOffset_, s.left - d.left, s.top - d.top);
        glUniform1i(copyLevel_, source.level);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source.texture);
        glBindSampler(0, 0);
        TakeGLError();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindSampler(0, samplers_[0]);
        const Result r = ResultOfGLError(TakeGLError());
        // The drawing program is bound again at the next draw.
        programKey_ = NoProgram;
        dirty_ |= DirtyTargets | DirtyViewport | DirtyDepth | DirtyStencil | DirtyBlend | DirtyRaster | DirtyColourMask | DirtyTexture |
                  DirtyShader | DirtyTransform | DirtyLayout | DirtyMaterial | DirtyLights | DirtyFog | DirtyCombiner | DirtyAlphaTest;
        fboBound_ = false;
        if (r == OK && dst->kind == SurfaceBase::Kind::TextureLevel)
            static_cast<GLTexture*>(dst->texture)->RefreshMemoryCopy(dst->level);
        return CheckedInDebug(r, "StretchRect");
    }

    static bool InsideSurface(const Rect& r, const SurfaceBase* s)
    {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= int32_t(s->width) &&
               r.bottom <= int32_t(s->height);
    }

    GLenum PrimitiveToGL(uint32_t type)
    {
        const bool triangles = type >= PT_TRIANGLELIST && type <= PT_TRIANGLEFAN;
        if (!shaderActive_ && int(triangles) != trianglesUniform_) {
            glUniform1i(program_->triangles, triangles);
            trianglesUniform_ = int(triangles);
        }
        switch (type) {
        case PT_LINELIST: return GL_LINES;
        case PT_LINESTRIP: return GL_LINE_STRIP;
        case PT_TRIANGLELIST: return GL_TRIANGLES;
        case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: return GL_POINTS;
        }
    }

    void CreateBackBuffer() override
    {
        const uint32_t width = params_.BackBufferWidth, height = params_.BackBufferHeight;
        const uint32_t format = params_.BackBufferFormat == FMT_X8R8G8B8 ? FMT_X8R8G8B8 : FMT_A8R8G8B8;
        const uint32_t depthFormat = IsDepthFormat(params_.AutoDepthStencilFormat) ? params_.AutoDepthStencilFormat : FMT_D24S8;
        auto* back = new GLSurface(SurfaceBase::Kind::RenderTarget, width, height, format, true);
        auto* depth = params_.EnableAutoDepthStencil ? new GLSurface(SurfaceBase::Kind::DepthStencil, width, height, depthFormat, false)
                                                     : nullptr;
        AdoptBackBuffer(back, depth);
        // Present waits for the vertical blank unless the interval says immediately.
        SDL_GL_SetSwapInterval(params_.PresentationInterval == PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        DesktopMode(&desktopMode_, 0, 0);
    }

    void BindTargets()
    {
        const bool retarget = dirty_ & DirtyTargets;
        SurfaceBase* depth = retarget ? AttachedDepth() : nullptr;
        if (depth)
            FlushDepthClears(static_cast<GLSurface*>(depth));
        if (!fboBound_) {
            glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
            fboBound_ = true;
        }
        if (!retarget)
            return;
        dirty_ &= ~DirtyTargets;
        GLenum buffers[4];
        GLsizei count = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            Attachment a = AttachmentOf(i < caps_.NumSimultaneousRTs ? state_.renderTargets[i] : nullptr);
            if (a.serial != appliedTargets_.colour[i]) {
                Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, a);
                appliedTargets_.colour[i] = a.serial;
            }
            buffers[i] = a.serial ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
            if (a.serial)
                count = GLsizei(i + 1);
        }
        const uint64_t depthSerial = depth ? AttachmentOf(depth).serial : 0;
        if (depthSerial != appliedTargets_.depth) {
            AttachDepth(GL_FRAMEBUFFER, depth);
            appliedTargets_.depth = depthSerial;
        }
        glDrawBuffers(count, buffers);
        targetsComplete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    void Prepare()
    {
        MakeBackBufferCopy();
        BindTargets();
        uint32_t dirty = dirty_;
        if (!dirty)
            return;
        dirty_ = 0;
        const uint32_t* rs = state_.renderStates;
        const Viewport& vp = state_.viewport;
        if (dirty & DirtyLayout)
            layout_ = state_.declaration ? LayoutFromDeclaration(*state_.declaration) : LayoutFromFVF(state_.fvf);
        // Shaders draw while both stages are set; a pair that does not link draws nothing.
        shaderActive_ = state_.vertexShader && state_.pixelShader;
        drawable_ = true;
        ShaderProgram* shader = nullptr;
        if (shaderActive_) {
            shader = ProgramOf(static_cast<GLShader*>(state_.vertexShader), static_cast<GLShader*>(state_.pixelShader), nullptr);
            drawable_ = shader != nullptr;
            if (shader && boundProgram_ != shader->program) {
                UseGLProgram(shader->program);
                programKey_ = NoProgram;
                shader->vertexVersion = shader->pixelVersion = 0;
                dirty |= DirtyTransform | DirtyAlphaTest | DirtyFog | DirtyConstants;
            }
        } else if (dirty & (DirtyLayout | DirtyMaterial | DirtyFog | DirtyAlphaTest | DirtyCombiner | DirtyTexture | DirtyShader)) {
            dirty |= UseProgram(NeededProgram());
        }
        const FixedFunctionProgram& p = *program_;
        if (dirty & DirtyViewport) {
            glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
            glScissor(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
            glDepthRange(vp.MinZ, vp.MaxZ);
        }
        if (dirty & DirtyDepth) {
            if (rs[RS_ZENABLE] && state_.depthStencil)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            glDepthFunc(CompareToGL(rs[RS_ZFUNC]));
            glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        }
        if (dirty & DirtyStencil) {
            if (rs[RS_STENCILENABLE] && state_.depthStencil && state_.depthStencil->format == FMT_D24S8)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            glStencilFunc(CompareToGL(rs[RS_STENCILFUNC]), GLint(rs[RS_STENCILREF] & 0xFF), rs[RS_STENCILMASK] & 0xFF);
            glStencilOp(StencilOpToGL(rs[RS_STENCILFAIL]), StencilOpToGL(rs[RS_STENCILZFAIL]), StencilOpToGL(rs[RS_STENCILPASS]));
            glStencilMask(rs[RS_STENCILWRITEMASK] & 0xFF);
        }
        if (dirty & DirtyBlend) {
            if (rs[RS_ALPHABLENDENABLE])
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            GLenum src = BlendToGL(rs[RS_SRCBLEND]), dst = BlendToGL(rs[RS_DESTBLEND]);
            if (rs[RS_SRCBLEND] == BLEND_BOTHSRCALPHA) {
                src = GL_SRC_ALPHA;
                dst = GL_ONE_MINUS_SRC_ALPHA;
            } else if (rs[RS_SRCBLEND] == BLEND_BOTHINVSRCALPHA) {
                src = GL_ONE_MINUS_SRC_ALPHA;
                dst = GL_SRC_ALPHA;
            }
            glBlendFunc(src, dst);
            glBlendEquation(GL_FUNC_ADD);
            float c[4];
            ColourToFloats(rs[RS_BLENDFACTOR], c);
            glBlendColor(c[0], c[1], c[2], c[3]);
        }
        if (dirty & DirtyRaster) {
            // With clip control's upper-left origin OpenGL judges the winding
            // as seen on the screen, y down, like Direct3D: counter-clockwise
            // faces are front faces, clockwise ones back faces.
            switch (rs[RS_CULLMODE]) {
            case CULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
            case CULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
            default: glDisable(GL_CULL_FACE); break;
            }
            GLenum fill = rs[RS_FILLMODE] == FILL_POINT ? GL_POINT : rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : GL_FILL;
            glPolygonMode(GL_FRONT_AND_BACK, fill);
        }
        if (dirty & DirtyColourMask) {
            uint32_t m = rs[RS_COLORWRITEENABLE];
            glColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        }
        if (shaderActive_) {
            if (shader)
                PrepareShader(*shader, dirty);
            if (dirty & DirtyLayout)
                appliedVertices_ = {};
            return;
        }
        if (dirty & DirtyTransform) {
            Matrix worldView = MultiplyMatrix(state_.world, state_.view);
            Matrix wvp = MultiplyMatrix(worldView, state_.projection);
            float normal[9];
            NormalMatrix(worldView, normal);
            glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
            glUniformMatrix4fv(p.worldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normal);
            // Half a pixel right and down; down by one 1/256 sub-pixel step less,
            // which turns the rasteriser's bottom-left rule for edges through
            // pixel centres into Direct3D's top-left rule.
            glUniform2f(p.pixelOffset, 1.0f / float(vp.Width), -(1.0f - 1.0f / 128.0f) / float(vp.Height));
            glUniform4f(p.viewportPx, float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height));
        }
        if (dirty & DirtyLayout)
            glUniform1i(p.pretransformed, layout_.pretransformed);
        if (dirty & (DirtyMaterial | DirtyLayout)) {
            const bool hasColour = layout_.inputs[AttribColour].present;
            const bool vertexColour = rs[RS_COLORVERTEX] && hasColour;
            glUniform1i(p.lighting, rs[RS_LIGHTING] && !layout_.pretransformed);
            glUniform1i(p.normalize, rs[RS_NORMALIZENORMALS] != 0);
            glUniform1i(p.diffuseFromVertex, vertexColour && rs[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1);
            glUniform1i(p.ambientFromVertex, vertexColour && rs[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1);
            glUniform1i(p.emissiveFromVertex, vertexColour && rs[RS_EMISSIVEMATERIALSOURCE] == MCS_COLOR1);
            const Material& m = state_.material;
            glUniform4f(p.matDiffuse, m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a);
            glUniform4f(p.matAmbient, m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a);
            glUniform4f(p.matEmissive, m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a);
            float ambient[4];
            ColourToFloats(rs[RS_AMBIENT], ambient);
            glUniform4fv(p.globalAmbient, 1, ambient);
        }
        if (dirty & DirtyLights)
            UploadLights();
        if (dirty & DirtyFog) {
            float colour[4];
            ColourToFloats(rs[RS_FOGCOLOR], colour);
            glUniform1i(p.fogEnable, rs[RS_FOGENABLE] != 0);
            glUniform4fv(p.fogColour, 1, colour);
            glUniform1i(p.fogTableMode, GLint(rs[RS_FOGTABLEMODE] <= FOG_LINEAR ? rs[RS_FOGTABLEMODE] : FOG_NONE));
            glUniform1i(p.fogVertexMode, GLint(rs[RS_FOGVERTEXMODE] <= FOG_LINEAR ? rs[RS_FOGVERTEXMODE] : FOG_NONE));
            glUniform1i(p.rangeFog, rs[RS_RANGEFOGENABLE] != 0);
            glUniform1f(p.fogStart, FloatBits(rs[RS_FOGSTART]));
            glUniform1f(p.fogEnd, FloatBits(rs[RS_FOGEND]));
            glUniform1f(p.fogDensity, FloatBits(rs[RS_FOGDENSITY]));
            glUniform1i(p.fogUseW, FogUsesW());
        }
        if (dirty & DirtyCombiner) {
            const uint32_t* ts = state_.stageStates[0];
            glUniform3i(p.colourOp, GLint(ts[TSS_COLOROP]), GLint(ts[TSS_COLORARG1] & 0xF), GLint(ts[TSS_COLORARG2] & 0xF));
            glUniform3i(p.alphaOp, GLint(ts[TSS_ALPHAOP]), GLint(ts[TSS_ALPHAARG1] & 0xF), GLint(ts[TSS_ALPHAARG2] & 0xF));
            float factor[4];
            ColourToFloats(rs[RS_TEXTUREFACTOR], factor);
            glUniform4fv(p.tfactor, 1, factor);
            glUniform1i(p.flatShading, rs[RS_SHADEMODE] == SHADE_FLAT);
        }
        if (dirty & DirtyAlphaTest) {
            glUniform1i(p.alphaFunc, rs[RS_ALPHATESTENABLE] ? GLint(rs[RS_ALPHAFUNC]) : GLint(CMP_ALWAYS));
            glUniform1f(p.alphaRef, float(rs[RS_ALPHAREF] & 0xFF));
        }
        if (dirty & DirtyTexture) {
            BindStageTexture(0);
            auto* t = static_cast<GLTexture*>(state_.textures[0]);
            glUniform1i(p.hasTexture, t && t->name);
        }
        if (dirty & DirtySampler)
            SetSampler(0);
        if (dirty & DirtyLayout)
            appliedVertices_ = {};
    }

    // Table fog uses the eye distance w when the projection is a perspective
    // one, else the depth-buffer z.
    bool FogUsesW() const { return state_.projection.m[2][3] != 0.0f; }

    void BindStageTexture(uint32_t stage)
    {
        auto* t = static_cast<GLTexture*>(state_.textures[stage]);
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
        glBindSampler(stage, samplers_[stage]);
    }

    void SetSampler(uint32_t stage)
    {
        const uint32_t* ss = state_.samplerStates[stage];
        const GLuint sampler = samplers_[stage];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressToGL(ss[SAMP_ADDRESSU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressToGL(ss[SAMP_ADDRESSV]));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, ss[SAMP_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        const bool linear = ss[SAMP_MINFILTER] >= TEXF_LINEAR;
        GLint min = linear ? GL_LINEAR : GL_NEAREST;
        if (ss[SAMP_MIPFILTER] == TEXF_POINT)
            min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (ss[SAMP_MIPFILTER] >= TEXF_LINEAR)
            min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
    }

    // The uniforms and textures of a shader program: the pixel offset, the
    // alpha test, the fog, the constant registers written since its last
    // upload, and the eight stages' textures.
    void PrepareShader(ShaderProgram& sp, uint32_t dirty)
    {
        const Viewport& vp = state_.viewport;
        const uint32_t* rs = state_.renderStates;
        if (dirty & (DirtyTransform | DirtyViewport))
            glUniform2f(sp.pixelOffset, 1.0f / float(vp.Width), -(1.0f - 1.0f / 128.0f) / float(vp.Height));
        if (dirty & DirtyAlphaTest)
            glUniform2f(sp.alphaTest, float(rs[RS_ALPHATESTENABLE] ? rs[RS_ALPHAFUNC] : CMP_ALWAYS), float(rs[RS_ALPHAREF] & 0xFF));
        if (dirty & DirtyFog) {
            // Table fog from the pixel's depth; without a table mode the
            // vertex program's own fog factor.
            const uint32_t table = rs[RS_FOGTABLEMODE];
            const GLint mode = !rs[RS_FOGENABLE] ? 0 : table >= FOG_EXP && table <= FOG_LINEAR ? GLint(table) : 4;
            float colour[4];
            ColourToFloats(rs[RS_FOGCOLOR], colour);
            glUniform1i(sp.fogMode, mode);
            glUniform4f(sp.fogParams, FloatBits(rs[RS_FOGSTART]), FloatBits(rs[RS_FOGEND]), FloatBits(rs[RS_FOGDENSITY]),
                        FogUsesW() ? 1.0f : 0.0f);
            glUniform4fv(sp.fogColour, 1, colour);
        }
        const ShaderConstants& v = state_.vertexConstants;
        const ShaderConstants& f = state_.pixelConstants;
        if (sp.vertexVersion != v.version) {
            glUniform4fv(sp.vc, GLsizei(VertexShaderFloatRegisters), &v.floats[0][0]);
            glUniform4iv(sp.vi, GLsizei(ShaderIntRegisters), &v.ints[0][0]);
            glUniform1iv(sp.vb, GLsizei(ShaderBoolRegisters), v.bools);
            sp.vertexVersion = v.version;
        }
        if (sp.pixelVersion != f.version) {
            glUniform4fv(sp.pc, GLsizei(PixelShaderFloatRegisters), &f.floats[0][0]);
            glUniform4iv(sp.pi, GLsizei(ShaderIntRegisters), &f.ints[0][0]);
            glUniform1iv(sp.pb, GLsizei(ShaderBoolRegisters), f.bools);
            sp.pixelVersion = f.version;
        }
        if (dirty & (DirtyTexture | DirtyShader))
            for (uint32_t stage = 0; stage < TextureStageCount; ++stage)
                BindStageTexture(stage);
        if (dirty & DirtySampler)
            for (uint32_t stage = 0; stage < TextureStageCount; ++stage)
                SetSampler(stage);
    }

    void UseGLProgram(GLuint program)
    {
        glUseProgram(program);
        boundProgram_ = program;
    }

    // The linked program of two stages (linked once and kept); null when they
    // do not link (the linker's messages in log).
    ShaderProgram* ProgramOf(GLShader* vertex, GLShader* pixel, ShaderLog* log)
    {
        const std::pair<uint64_t, uint64_t> key{vertex->Serial(), pixel->Serial()};
        auto found = shaderPrograms_.find(key);
        if (found != shaderPrograms_.end())
            return found->second.program ? &found->second : nullptr;
        ShaderProgram& sp = shaderPrograms_[key];
        sp.vertex = vertex;
        sp.pixel = pixel;
        vertex->AddRef();
        pixel->AddRef();
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex->name);
        glAttachShader(program, pixel->name);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            if (log)
                glGetProgramInfoLog(program, GLsizei(sizeof log->text), nullptr, log->text);
            glDeleteProgram(program);
            return nullptr;
        }
        sp.program = program;
        auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
        sp.vc = at("vl_VC"), sp.vi = at("vl_VI"), sp.vb = at("vl_VB");
        sp.pc = at("vl_PC"), sp.pi = at("vl_PI"), sp.pb = at("vl_PB");
        sp.pixelOffset = at("vl_PixelOffset"), sp.alphaTest = at("vl_AlphaTest");
        sp.fogMode = at("vl_FogMode"), sp.fogParams = at("vl_FogParams"), sp.fogColour = at("vl_FogColour");
        const GLuint previous = boundProgram_;
        UseGLProgram(program);
        for (uint32_t unit = 0; unit < ShaderSamplers; ++unit) {
            char name[16];
            std::snprintf(name, sizeof name, "vl_S%u", unit);
            if (GLint location = at(name); location >= 0)
                glUniform1i(location, GLint(unit));
        }
        UseGLProgram(previous);
        return &sp;
    }

    // The program key of the current states: the features they use and the
    // stage-0 combiner.
    uint32_t NeededProgram() const
    {
        const uint32_t* rs = state_.renderStates;
        uint32_t features = 0;
        if (layout_.pretransformed)
            features |= FixedFunction_Pretransformed;
        else if (rs[RS_LIGHTING])
            features |= FixedFunction_Lighting;
        if (rs[RS_FOGENABLE]) {
            features |= FixedFunction_Fog;
            if (rs[RS_FOGVERTEXMODE] != FOG_NONE && rs[RS_FOGVERTEXMODE] <= FOG_LINEAR)
                features |= FixedFunction_VertexFog;
        }
        if (rs[RS_ALPHATESTENABLE] && rs[RS_ALPHAFUNC] != CMP_ALWAYS)
            features |= FixedFunction_AlphaTest;
        const auto* texture = static_cast<const GLTexture*>(state_.textures[0]);
        if (texture && texture->name)
            features |= FixedFunction_Texture;
        if (rs[RS_SHADEMODE] == SHADE_FLAT)
            features |= FixedFunction_FlatShading;
        const uint32_t* ts = state_.stageStates[0];
        return features | FixedFunction_CombinerKey(ts[TSS_COLOROP], ts[TSS_COLORARG1], ts[TSS_COLORARG2], ts[TSS_ALPHAOP],
                                                    ts[TSS_ALPHAARG1], ts[TSS_ALPHAARG2]);
    }

    // Switches to the program of a key; the uniform groups the new program
    // must be sent, or 0 when it is already current.
    uint32_t UseProgram(uint32_t key)
    {
        if (key == programKey_)
            return 0;
        auto [found, made] = programs_.try_emplace(key);
        // A key whose program cannot be made keeps its empty entry and draws
        // with the program of every feature.
        if (made)
            FixedFunction_Create(&found->second, key);
        if (!found->second.program) {
            key = FixedFunction_AllFeatures;
            found = programs_.find(key);
            if (key == programKey_)
                return 0;
        }
        program_ = &found->second;
        programKey_ = key;
        UseGLProgram(program_->program);
        trianglesUniform_ = -1;
        return DirtyTransform | DirtyLayout | DirtyMaterial | DirtyLights | DirtyFog | DirtyCombiner | DirtyAlphaTest | DirtyTexture;
    }

    void UploadLights()
    {
        GLint types[MaxLights];
        float positions[MaxLights][4], directions[MaxLights][3], diffuse[MaxLights][4], ambient[MaxLights][4], attenuation[MaxLights][3];
        const Matrix& v = state_.view;
        for (uint32_t i = 0; i < MaxLights; ++i) {
            const Light& l = state_.lights[i];
            types[i] = state_.lightEnabled[i] ? GLint(l.Type == LIGHT_DIRECTIONAL ? LIGHT_DIRECTIONAL : LIGHT_POINT) : 0;
            const Vector3& p = l.Position;
            for (int c = 0; c < 3; ++c)
                positions[i][c] = p.x * v.m[0][c] + p.y * v.m[1][c] + p.z * v.m[2][c] + v.m[3][c];
            positions[i][3] = l.Range;
            const Vector3& d = l.Direction;
            float eye[3];
            for (int c = 0; c < 3; ++c)
                eye[c] = d.x * v.m[0][c] + d.y * v.m[1][c] + d.z * v.m[2][c];
            float length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
            for (int c = 0; c < 3; ++c)
                directions[i][c] = length > 0.0f ? -eye[c] / length : 0.0f;
            const ColorValue* colours[2] = {&l.Diffuse, &l.Ambient};
            float(*targets[2])[4] = {diffuse, ambient};
            for (int k = 0; k < 2; ++k) {
                targets[k][i][0] = colours[k]->r;
                targets[k][i][1] = colours[k]->g;
                targets[k][i][2] = colours[k]->b;
                targets[k][i][3] = colours[k]->a;
            }
            attenuation[i][0] = l.Attenuation0;
            attenuation[i][1] = l.Attenuation1;
            attenuation[i][2] = l.Attenuation2;
        }
        const FixedFunctionProgram& p = *program_;
        glUniform1iv(p.lightType, MaxLights, types);
        glUniform4fv(p.lightPosition, MaxLights, &positions[0][0]);
        glUniform3fv(p.lightDirection, MaxLights, &directions[0][0]);
        glUniform4fv(p.lightDiffuse, MaxLights, &diffuse[0][0]);
        glUniform4fv(p.lightAmbient, MaxLights, &ambient[0][0]);
        glUniform3fv(p.lightAttenuation, MaxLights, &attenuation[0][0]);
    }

    void BindVertices(GLuint buffer, uint64_t serial, uint32_t base, uint32_t stride)
    {
        if (appliedVertices_.serial == serial + 1 && appliedVertices_.buffer == buffer && appliedVertices_.base == base &&
            appliedVertices_.stride == stride)
            return;
        appliedVertices_ = {serial + 1, buffer, base, stride};
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (GLuint i = 0; i < ShaderAttributes; ++i) {
            const VertexLayout::Input& in = layout_.inputs[i];
            if (in.present) {
                glEnableVertexAttribArray(i);
                glVertexAttribPointer(i, in.size, in.type, in.normalized, GLsizei(stride),
                                      reinterpret_cast<const void*>(uintptr_t(base + in.offset)));
            } else {
                glDisableVertexAttribArray(i);
            }
        }
    }

    // A copy of a whole texture level onto the whole back buffer waits until
    // something else draws, clears, copies or locks: when the present comes
    // first, the window takes the frame from the source and one full-window
    // pass of the rasteriser is saved. The source is held until then.
    void DeferBackBufferCopy(SurfaceBase* source)
    {
        source->AddRef();
        deferredSource_ = source;
        g_deferredCopyDevice = this;
    }

public:
    void MakeBackBufferCopy()
    {
        if (!deferredSource_)
            return;
        SurfaceBase* source = deferredSource_;
        deferredSource_ = nullptr;
        g_deferredCopyDevice = nullptr;
        const Rect whole{0, 0, int32_t(backBuffer_->width), int32_t(backBuffer_->height)};
        CopyTexels(AttachmentOf(source), whole, AttachmentOf(backBuffer_), whole, backBuffer_);
        source->Release();
    }

private:
    void DropDeferredCopy()
    {
        if (deferredSource_)
            deferredSource_->Release();
        deferredSource_ = nullptr;
        if (g_deferredCopyDevice == this)
            g_deferredCopyDevice = nullptr;
    }

    SurfaceBase* deferredSource_ = nullptr;

    // The program of each key (features and combiner), made when first
    // needed; a key whose program could not be made draws with the one of
    // every feature (whose combiner follows its uniforms).
    std::unordered_map<uint32_t, FixedFunctionProgram> programs_;
    const FixedFunctionProgram* program_ = nullptr;
    uint32_t programKey_ = FixedFunction_AllFeatures;
    // No program: the next fixed-function draw binds its program again.
    static constexpr uint32_t NoProgram = 0xFFFFFFFFu;
    GLuint boundProgram_ = 0;
    bool shaderActive_ = false;
    bool drawable_ = true;
    std::map<std::pair<uint64_t, uint64_t>, ShaderProgram> shaderPrograms_;
    bool invalidateBuffers_;
    GLuint copyProgram_ = 0;
    GLint copyOffset_ = -1, copyLevel_ = -1;
    GLuint drawFbo_ = 0, blitReadFbo_ = 0, blitDrawFbo_ = 0, vao_ = 0, ring_ = 0;
    GLuint samplers_[TextureStageCount] = {};
    uint64_t ringSize_ = StreamRingSize, ringUsed_ = 0;
    GLuint quadIndices_ = 0;
    std::vector<GLsizei> runCounts_;
    std::vector<const void*> runIndices_;
    std::vector<GLint> runBases_;
    uint32_t dirty_ = DirtyAll;
    bool fboBound_ = false;
    bool targetsComplete_ = true;
    int trianglesUniform_ = 0; // -1: not yet sent to the current program
    struct {
        uint64_t colour[4] = {};
        uint64_t depth = 0;
    } appliedTargets_;
    struct {
        uint64_t serial = 0;
        GLuint buffer = 0;
        uint32_t base = 0, stride = 0;
    } appliedVertices_;
    VertexLayout layout_;
    DisplayMode desktopMode_;
};

void MakeDeferredBackBufferCopy()
{
    if (g_deferredCopyDevice)
        g_deferredCopyDevice->MakeBackBufferCopy();
}

class GLBackend final : public IGraphicsBackend {
    // The driver (Mesa's software rasteriser above all) allocates and frees
    // its per-frame blocks from the C heap. By default the heap hands its free
    // top back to the kernel at nearly every frame, which costs a TLB
    // shoot-down, and the next frame takes a page fault per page to get it
    // back. Blocks up to 32 MiB stay on the heap, and up to 64 MiB of free
    // heap top are kept.
    static void KeepHeapTop()
    {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    }

public:
    bool Init() override
    {
        if (!SDL_GL_GetCurrentContext())
            return false;
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major * 10 + minor < 33 || !(major * 10 + minor >= 45 || SDL_GL_ExtensionSupported("GL_ARB_clip_control")))
            return false;
        KeepHeapTop();
        invalidateBuffers_ = major * 10 + minor >= 43 || SDL_GL_ExtensionSupported("GL_ARB_invalidate_subdata");
        clearTextures_ = major * 10 + minor >= 44 || SDL_GL_ExtensionSupported("GL_ARB_clear_texture");
        GLint maxSize = 0, maxDrawBuffers = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers);
        caps_.RasterCaps = PRASTERCAPS_FOGTABLE | PRASTERCAPS_FOGVERTEX;
        caps_.MaxTextureWidth = caps_.MaxTextureHeight = std::min(uint32_t(std::max(maxSize, 0)), MaxTextureSide);
        caps_.MaxActiveLights = MaxLights;
        caps_.NumSimultaneousRTs = uint32_t(std::clamp(maxDrawBuffers, 1, 4));
        caps_.VertexShaderVersion = 0xFFFE0300u;
        caps_.PixelShaderVersion = 0xFFFF0300u;
        return true;
    }

    uint32_t AdapterCount() override { return 1; }

    Result AdapterIdentifier(uint32_t, Gfx::AdapterIdentifier* id) override
    {
        *id = Gfx::AdapterIdentifier{};
        auto copy = [](char* out, size_t size, const GLubyte* text) {
            std::snprintf(out, size, "%s", text ? reinterpret_cast<const char*>(text) : "");
        };
        copy(id->Driver, sizeof id->Driver, glGetString(GL_VERSION));
        copy(id->Description, sizeof id->Description, glGetString(GL_RENDERER));
        const char* display = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetDisplayName(0) : nullptr;
        std::snprintf(id->DeviceName, sizeof id->DeviceName, "%s", display ? display : "display 0");
        return OK;
    }

    Result DeviceCaps(uint32_t, Caps* caps) override
    {
        *caps = caps_;
        return OK;
    }

    Result AdapterDisplayMode(uint32_t, DisplayMode* mode) override { return GLDevice::DesktopMode(mode, 640, 480); }

    Result CheckMultiSample(uint32_t, uint32_t, bool, uint32_t multiSample) override
    {
        return multiSample == MULTISAMPLE_NONE ? OK : ERR_NOTAVAILABLE;
    }

    Result CreateDevice(uint32_t, uint32_t, PresentParameters* params, GraphicsDevice** device) override
    {
        FixedFunctionProgram program;
        if (!SDL_GL_GetCurrentContext() || !FixedFunction_Create(&program, FixedFunction_AllFeatures))
            return ERR_NOTAVAILABLE;
        TakeGLError();
        auto* made = new GLDevice(*params, caps_, program, invalidateBuffers_, clearTextures_);
        if (GLenum error = TakeGLError()) {
            std::fprintf(stderr, "graphics device: creation raised OpenGL error 0x%04X\n", unsigned(error));
            made->Release();
            return ERR_NOTAVAILABLE;
        }
        *device = made;
        return OK;
    }

private:
    Caps caps_;
    bool invalidateBuffers_ = false;
    bool clearTextures_ = false; // released texture storage can be cleared and kept
};

} // namespace

} // namespace Host::Gfx

Host::IGraphicsBackend* Host::GraphicsBackend_CreateOpenGL()
{
    return new Gfx::GLBackend();
}
