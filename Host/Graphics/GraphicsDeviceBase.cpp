/*
 * Implements the part of the graphics device that does not depend on a graphics API: argument
 * checks, format arithmetic, zeroed memory for texture levels, and base classes for resources and
 * the device. A lock hands out a pointer into a memory copy and remembers its range; the matching
 * unlock passes that range to a hook (WriteBack, LevelChanged or RangeChanged) unless the lock was
 * read-only. Device setters check their input and store it in state_, where the draw checks find
 * it. A process-wide count of live default-pool resources decides whether Reset may go ahead.
 */
#include "Host/Graphics/GraphicsDeviceBase.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/mman.h>

namespace Host::Gfx {

namespace {
constexpr size_t HugePage = size_t(2) << 20;
// Below this a block comes from calloc.
constexpr size_t MappedMinimum = 2 * HugePage;

// Rounds up to a whole number of 2 MiB pages: 5 MiB becomes 6 MiB. Allocation and release both use
// it, so they agree on the length of a mapping.
size_t MappedLength(size_t bytes)
{
    return (bytes + HugePage - 1) & ~(HugePage - 1);
}
} // namespace

// Returns zeroed memory, or null when there is none. Large blocks are mapped on a huge-page
// boundary, and the kernel supplies anonymous pages already zeroed, so nothing has to be cleared
// here.
void* ZeroedMemory_Allocate(size_t bytes)
{
    // A size of zero still asks for one byte, so that a null result always means failure.
    if (bytes < MappedMinimum)
        return std::calloc(bytes ? bytes : 1, 1);
    // Leaves room for the rounding up and for the extra page, so that neither sum below can wrap.
    if (bytes > SIZE_MAX - 2 * HugePage)
        return nullptr;
    // A mapping aligned to a huge page: map one page more than needed and
    // give back the ends.
    const size_t length = MappedLength(bytes);
    void* mapped = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    // The first 2 MiB boundary at or after start. It lies less than one huge page in, so length
    // bytes from here still fit in the mapping.
    const uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t(HugePage - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    // What remains behind the block is the extra page less the part cut off in front: with 0.5 MiB
    // cut in front, 1.5 MiB goes here.
    if (const size_t tail = start + length + HugePage - (aligned + length))
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    // Only advice: without huge pages the memory works the same.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// The size must be the one given to ZeroedMemory_Allocate: it alone tells whether the block came
// from calloc or mmap, and how long the mapping is.
void ZeroedMemory_Free(void* p, size_t bytes)
{
    if (!p)
        return;
    if (bytes < MappedMinimum)
        std::free(p);
    else
        munmap(p, MappedLength(bytes));
}

// Owns a zeroed block of fixed size. An empty one still holds a small allocation; after a move
// both the pointer and the size are cleared.
LevelBytes::LevelBytes(size_t size) : size_(size)
{
    bytes_ = static_cast<uint8_t*>(ZeroedMemory_Allocate(size));
    if (!bytes_)
        throw std::bad_alloc();
}

// Delegating to the sizing constructor allocates the block first, and a failed allocation throws
// before anything is copied.
LevelBytes::LevelBytes(const LevelBytes& other) : LevelBytes(other.size_)
{
    if (size_)
        std::memcpy(bytes_, other.bytes_, size_);
}

LevelBytes::LevelBytes(LevelBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

// With equal sizes the bytes are copied into the existing block, so its address stays the same and
// nothing is allocated.
LevelBytes& LevelBytes::operator=(const LevelBytes& other)
{
    if (this == &other)
        return *this;
    if (size_ == other.size_) {
        if (size_)
            std::memcpy(bytes_, other.bytes_, size_);
        return *this;
    }
    // The temporary copy is swapped in by the move assignment and then frees the old block. If its
    // allocation throws, this object is unchanged.
    return *this = LevelBytes(other);
}

// Swaps the two blocks, so the old one is freed when other is destroyed rather than here. Moving
// an object onto itself changes nothing.
LevelBytes& LevelBytes::operator=(LevelBytes&& other) noexcept
{
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
}

LevelBytes::~LevelBytes()
{
    if (bytes_)
        ZeroedMemory_Free(bytes_, size_);
}

// Hands out increasing numbers starting at 1, unique across threads and shared by all callers, so
// 0 can stand for a version never set.
uint64_t NextResourceSerial()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// Adds up the bytes of the vertex parts named by the flags: position, normal and one texture
// coordinate pair give 12 + 12 + 8 = 32. Flags not tested here add nothing.
uint32_t FVFStride(uint32_t fvf)
{
    uint32_t size = 0;
    if (fvf & FVF_XYZ)
        size += 12;
    if (fvf & FVF_XYZRHW)
        size += 16;
    if (fvf & FVF_NORMAL)
        size += 12;
    if (fvf & FVF_DIFFUSE)
        size += 4;
    if (fvf & FVF_TEX1)
        size += 8;
    return size;
}

// Counts in 64 bits, because three vertices for each of up to 2^32 - 1 triangles would overflow
// 32. Strips and fans share vertices: 4 triangles take 12 vertices as a list and 6 as a strip.
uint64_t VertexCountOf(uint32_t type, uint32_t primitiveCount)
{
    const uint64_t count = primitiveCount;
    switch (type) {
    case PT_LINELIST: return count * 2;
    case PT_LINESTRIP: return count + 1;
    case PT_TRIANGLELIST: return count * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return count + 2;
    default: return count;
    }
}

bool IsBlockCompressed(uint32_t format)
{
    return format == FMT_DXT1 || format == FMT_DXT2 || format == FMT_DXT3 || format == FMT_DXT4 || format == FMT_DXT5;
}

bool IsDepthFormat(uint32_t format)
{
    return format == FMT_D16 || format == FMT_D24S8 || format == FMT_D32;
}

// The formats accepted for textures: the listed colour formats plus the block-compressed and depth
// ones. BytesPerPixel gives 4 for a format it does not list, so a new format needs a look there
// too.
bool IsKnownFormat(uint32_t format)
{
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_A4R4G4B4:
    case FMT_R16F:
    case FMT_R32F: return true;
    default: return IsBlockCompressed(format) || IsDepthFormat(format);
    }
}

// Refuses a texture before anything is created. The level count is not checked, because the
// TextureBase constructor brings it into range.
Result CheckTextureArgs(const Caps& caps, uint32_t width, uint32_t height, uint32_t usage, uint32_t format, uint32_t pool)
{
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight || !IsKnownFormat(format) ||
        pool > POOL_SCRATCH)
        return ERR_INVALIDCALL;
    // A render target must live in the default pool and have a plain colour format.
    if ((usage & USAGE_RENDERTARGET) && (pool != POOL_DEFAULT || IsBlockCompressed(format) || IsDepthFormat(format)))
        return ERR_INVALIDCALL;
    // Depth-stencil usage likewise needs the default pool, and a depth format.
    if ((usage & USAGE_DEPTHSTENCIL) && (pool != POOL_DEFAULT || !IsDepthFormat(format)))
        return ERR_INVALIDCALL;
    return OK;
}

// For standalone render targets: the size must be non-zero and within the caps, the format a known
// plain colour format, and multisampling off.
Result CheckRenderTargetArgs(const Caps& caps, uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample)
{
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight || !IsKnownFormat(format) ||
        IsBlockCompressed(format) || IsDepthFormat(format) || multiSample != MULTISAMPLE_NONE)
        return ERR_INVALIDCALL;
    return OK;
}

// Same size limits as for a render target, but only depth formats pass.
Result CheckDepthStencilArgs(const Caps& caps, uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample)
{
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight || !IsDepthFormat(format) ||
        multiSample != MULTISAMPLE_NONE)
        return ERR_INVALIDCALL;
    return OK;
}

Result CheckVertexBufferArgs(uint32_t length, uint32_t pool)
{
    // Vertex buffers live in the default, managed or system-memory pool.
    return length != 0 && pool <= POOL_SYSTEMMEM ? OK : ERR_INVALIDCALL;
}

// Looks for the end marker, which the VertexDeclarationBase constructor depends on to stop.
Result CheckVertexDeclarationArgs(const VertexElement* elements)
{
    if (!elements)
        return ERR_INVALIDCALL;
    // One entry more than the maximum is examined, since a full list has its end marker right
    // after the last element. The scan stops at the marker and reads nothing behind it.
    for (uint32_t i = 0; i <= MaxDeclarationElements; ++i)
        if (elements[i].Stream == DeclEnd.Stream)
            return OK;
    return ERR_INVALIDCALL;
}

// Checks the primitive type and works out the vertex count. An unknown type leaves *vertices
// alone, while a count over the limit is still written, so the result code has to be checked
// first.
Result CheckPrimitiveArgs(uint32_t type, uint32_t primitiveCount, uint64_t* vertices)
{
    if (type < PT_POINTLIST || type > PT_TRIANGLEFAN)
        return ERR_INVALIDCALL;
    *vertices = VertexCountOf(type, primitiveCount);
    return *vertices <= MaxDrawVertices ? OK : ERR_INVALIDCALL;
}

// Returns 0 for block-compressed formats, whose pixels have no byte size of their own; RowPitch
// handles those by blocks.
uint32_t BytesPerPixel(uint32_t format)
{
    switch (format) {
    case FMT_A4R4G4B4:
    case FMT_R16F:
    case FMT_D16: return 2;
    default: return IsBlockCompressed(format) ? 0 : 4;
    }
}

// Bytes in one row of pixels or, for compressed formats, one row of 4x4 blocks. A DXT1 row 10
// pixels wide takes 3 blocks of 8 bytes, 24 in all; the other compressed formats use 16 bytes a
// block.
uint32_t RowPitch(uint32_t format, uint32_t width)
{
    if (IsBlockCompressed(format))
        return ((width + 3) / 4) * (format == FMT_DXT1 ? 8 : 16);
    return width * BytesPerPixel(format);
}

// Rows to multiply by RowPitch for the size of an image. Compressed heights round up to whole
// blocks, so 10 pixels make 3 rows.
uint32_t RowCount(uint32_t format, uint32_t height)
{
    return IsBlockCompressed(format) ? (height + 3) / 4 : height;
}

// Gives 0 for a type not listed, which a caller can take as unsupported.
uint32_t DeclTypeSize(uint8_t type)
{
    switch (type) {
    case DECLTYPE_FLOAT1:
    case DECLTYPE_D3DCOLOR:
    case DECLTYPE_UBYTE4: return 4;
    case DECLTYPE_FLOAT2: return 8;
    case DECLTYPE_FLOAT3: return 12;
    case DECLTYPE_FLOAT4: return 16;
    default: return 0;
    }
}

// Writes only the diagonal, so the zeros elsewhere have to come from Matrix's own initial values.
Matrix IdentityMatrix()
{
    Matrix m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Entry (i, j) is row i of a times column j of b, so with row vectors the result applies a first
// and then b. The result is built in a separate matrix, so either argument may also be the
// destination of the assignment.
Matrix MultiplyMatrix(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

namespace {

// The rectangle of a lock: the whole area when none is given; false when it
// does not lie inside the area.
bool LockArea(const Rect* rect, uint32_t width, uint32_t height, Rect* out)
{
    if (!rect) {
        *out = Rect{0, 0, int32_t(width), int32_t(height)};
        return true;
    }
    // Right and bottom are exclusive, so a rectangle may end exactly at the width or height; empty
    // and reversed ones are refused.
    if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(width) || rect->bottom > int32_t(height) ||
        rect->left >= rect->right || rect->top >= rect->bottom)
        return false;
    *out = *rect;
    return true;
}

// Address of the rectangle's top left corner in a whole image of the given width. Compressed
// formats round down to the block holding that corner: in DXT1 at width 16, left 4 and top 8 give
// 2 * 32 + 1 * 8 = 72 bytes.
uint8_t* PixelAt(uint8_t* pixels, uint32_t format, uint32_t width, const Rect& rect)
{
    uint32_t pitch = RowPitch(format, width);
    if (IsBlockCompressed(format))
        return pixels + (rect.top / 4) * pitch + (rect.left / 4) * (format == FMT_DXT1 ? 8 : 16);
    return pixels + rect.top * pitch + rect.left * BytesPerPixel(format);
}

} // namespace

// ---- Default pool --------------------------------------------------------------

namespace {
// Shared by all devices in the process and atomic, so resources may come and go on different
// threads.
std::atomic<uint32_t> g_liveDefaultPool{0};
}

// Counts its owner as a live default-pool resource for as long as the owner lives, or until Forget
// is called.
DefaultPoolCount::DefaultPoolCount(bool counted) : counted_(counted)
{
    if (counted_)
        ++g_liveDefaultPool;
}

DefaultPoolCount::~DefaultPoolCount()
{
    Forget();
}

// Takes the owner out of the count early. Clearing counted_ keeps the destructor from subtracting
// a second time.
void DefaultPoolCount::Forget()
{
    if (counted_)
        --g_liveDefaultPool;
    counted_ = false;
}

uint32_t DefaultPoolCount::Live()
{
    return g_liveDefaultPool;
}

// ---- Surfaces ---------------------------------------------------------------

SurfaceBase::SurfaceBase(Kind kind, uint32_t width, uint32_t height, uint32_t format, uint32_t usage, uint32_t pool, bool lockable)
    : kind(kind), width(width), height(height), format(format), usage(usage), pool(pool), lockable(lockable),
      poolCount(pool == POOL_DEFAULT)
{
}

// A level of a texture takes its size and format from the texture. It is not counted in the
// default pool, since the texture already counts itself, and its locks go to the texture rather
// than to its own pixels.
SurfaceBase::SurfaceBase(TextureBase* texture, uint32_t level)
    : kind(Kind::TextureLevel), width(texture->LevelWidth(level)), height(texture->LevelHeight(level)),
      format(texture->format), usage(texture->usage), pool(texture->pool), lockable(false), texture(texture), level(level),
      poolCount(false)
{
}

// A level surface has no lifetime of its own: references to it are counted on the texture, so
// holding a level keeps the whole texture alive.
uint32_t SurfaceBase::AddRef()
{
    return texture ? texture->AddRef() : RefCounted::AddRef();
}

// Can destroy the texture, and this surface with it, when the last reference goes.
uint32_t SurfaceBase::Release()
{
    return texture ? texture->Release() : RefCounted::Release();
}

Result SurfaceBase::GetDesc(SurfaceDesc* desc)
{
    if (!desc)
        return ERR_INVALIDCALL;
    *desc = SurfaceDesc{format, usage, pool, MULTISAMPLE_NONE, width, height};
    return OK;
}

// Locks an area for reading or writing through a memory copy of the whole surface. One lock at a
// time; a refused call leaves the lock state as it was.
Result SurfaceBase::LockRect(LockedRect* out, const Rect* rect, uint32_t flags)
{
    if (texture)
        return texture->LockRect(level, out, rect, flags);
    if (!out || !lockable || locked)
        return ERR_INVALIDCALL;
    Rect area;
    if (!LockArea(rect, width, height, &area))
        return ERR_INVALIDCALL;
    // The buffer covers the full surface even for a small rectangle, because the pitch and PixelAt
    // are based on the full width.
    pixels.resize(size_t(RowPitch(format, width)) * RowCount(format, height));
    // The current contents are fetched unless the caller gives them up with LOCK_DISCARD.
    if (!(flags & LOCK_DISCARD))
        ReadBack();
    locked = true;
    lockRect_ = area;
    lockFlags_ = flags;
    // The pitch is that of the whole surface, so the caller steps from row to row by it and not by
    // the width of the rectangle.
    out->Pitch = int32_t(RowPitch(format, width));
    out->pBits = PixelAt(pixels.data(), format, width, area);
    return OK;
}

Result SurfaceBase::UnlockRect()
{
    if (texture)
        return texture->UnlockRect(level);
    if (!locked)
        return ERR_INVALIDCALL;
    // The lock is ended before the write-back; a read-only lock skips the write-back, so changes
    // made under it do not reach the surface.
    locked = false;
    if (!(lockFlags_ & LOCK_READONLY))
        WriteBack(lockRect_);
    return OK;
}

// ---- Textures ---------------------------------------------------------------

TextureBase::TextureBase(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool)
    : width(width), height(height), usage(usage), format(format), pool(pool), poolCount(pool == POOL_DEFAULT)
{
    // Counts the levels down to 1x1, halving each side but never below 1: 256x64 needs 8 halvings,
    // hence 9 levels.
    uint32_t full = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++full;
    // Zero asks for the full chain, and a larger request is cut down to it. The parameter hides
    // the member of the same name, so the code from here on has to say this->levels.
    this->levels = (levels == 0 || levels > full) ? full : levels;
    // Render targets, depth-stencil textures and depth formats get no memory copy; their levels
    // cannot be locked or used as an update source.
    if (!(usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) && !IsDepthFormat(format)) {
        levelPixels.reserve(this->levels);
        for (uint32_t l = 0; l < this->levels; ++l)
            levelPixels.emplace_back(size_t(RowPitch(format, LevelWidth(l))) * RowCount(format, LevelHeight(l)));
    }
    // Each level has its own lock state, so different levels can be locked at the same time.
    locks_.resize(this->levels);
    // The level surfaces are made once and live as long as the texture. They read its size and
    // format, so those members must be set before this loop.
    for (uint32_t l = 0; l < this->levels; ++l)
        surfaces.push_back(new SurfaceBase(this, l));
}

TextureBase::~TextureBase()
{
    for (SurfaceBase* s : surfaces) {
        // With the link cleared, Release works on the surface's own count; otherwise it would call
        // back into the texture being destroyed.
        s->texture = nullptr;
        s->Release();
    }
}

// Halves once for each level and stops at 1: in a 256x64 texture, level 7 is 2 wide and, since 64
// >> 7 is 0, 1 high. The level must be below the bit width of the size, which the level limit
// ensures.
uint32_t TextureBase::LevelWidth(uint32_t level) const
{
    return std::max(1u, width >> level);
}

uint32_t TextureBase::LevelHeight(uint32_t level) const
{
    return std::max(1u, height >> level);
}

uint32_t TextureBase::GetLevelCount()
{
    return levels;
}

Result TextureBase::GetLevelDesc(uint32_t level, SurfaceDesc* desc)
{
    if (level >= levels || !desc)
        return ERR_INVALIDCALL;
    return surfaces[level]->GetDesc(desc);
}

// The surface forwards its Release to the texture, so the reference for the caller is taken on the
// texture.
Result TextureBase::GetSurfaceLevel(uint32_t level, GraphicsSurface** surface)
{
    if (level >= levels || !surface)
        return ERR_INVALIDCALL;
    AddRef();
    *surface = surfaces[level];
    return OK;
}

// Locks one level in the memory copy, with no read-back, since that copy is itself the current
// content as far as this class knows.
Result TextureBase::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags)
{
    if (level >= levels || !out || !HasMemoryCopy() || locks_[level].locked)
        return ERR_INVALIDCALL;
    // A default-pool texture can be locked only if it was made with dynamic usage.
    if (pool == POOL_DEFAULT && !(usage & USAGE_DYNAMIC))
        return ERR_INVALIDCALL;
    Rect area;
    if (!LockArea(rect, LevelWidth(level), LevelHeight(level), &area))
        return ERR_INVALIDCALL;
    // Recorded only after all checks have passed, so a refused call leaves the level unlocked.
    // UnlockRect needs both the flags and the area.
    locks_[level] = LockState{true, flags, area};
    out->Pitch = int32_t(RowPitch(format, LevelWidth(level)));
    out->pBits = PixelAt(levelPixels[level].data(), format, LevelWidth(level), area);
    return OK;
}

Result TextureBase::UnlockRect(uint32_t level)
{
    if (level >= levels || !locks_[level].locked)
        return ERR_INVALIDCALL;
    locks_[level].locked = false;
    // The hook gets the start of the whole level together with the changed area, not a pointer to
    // the area itself. Read-only locks report no change.
    if (!(locks_[level].flags & LOCK_READONLY))
        LevelChanged(level, levelPixels[level].data(), locks_[level].rect);
    return OK;
}

// Replaces a whole level; UpdateTexture copies through it. The pixels must have this level's size
// and format.
void TextureBase::ReplaceLevel(uint32_t level, const LevelBytes& pixels)
{
    if (HasMemoryCopy())
        levelPixels[level] = pixels;
    // Reports the caller's pixels rather than the own copy, so it also works for a texture that
    // keeps no memory copy.
    LevelChanged(level, pixels.data(), Rect{0, 0, int32_t(LevelWidth(level)), int32_t(LevelHeight(level))});
}

// Accepted without effect, because UnlockRect and ReplaceLevel already report each changed area.
Result TextureBase::AddDirtyRect(const Rect*)
{
    return OK;
}

// ---- Vertex buffers and declarations ------------------------------------------

VertexBufferBase::VertexBufferBase(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool)
    : length(length), usage(usage), fvf(fvf), pool(pool), bytes(length, 0), poolCount(pool == POOL_DEFAULT)
{
}

Result VertexBufferBase::GetDesc(VertexBufferDesc* desc)
{
    if (!desc)
        return ERR_INVALIDCALL;
    *desc = VertexBufferDesc{usage, fvf, pool, length};
    return OK;
}

// Hands out a pointer into the memory copy of the buffer and stores the range and flags for
// Unlock.
Result VertexBufferBase::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    // The offset is tested first, so length - offset cannot wrap below zero.
    if (!data || offset > length || (size != 0 && size > length - offset))
        return ERR_INVALIDCALL;
    // Size 0 means everything from the offset to the end: in a buffer of 100 bytes, offset 60
    // locks 40.
    if (size == 0)
        size = length - offset;
    locked = true;
    lockOffset_ = offset;
    lockSize_ = size;
    lockFlags_ = flags;
    *data = bytes.data() + offset;
    return OK;
}

Result VertexBufferBase::Unlock()
{
    if (!locked)
        return ERR_INVALIDCALL;
    locked = false;
    // The flags travel with the range, so the hook can tell a discarding lock from an ordinary
    // one.
    if (!(lockFlags_ & LOCK_READONLY))
        RangeChanged(lockOffset_, lockSize_, lockFlags_);
    return OK;
}

// Copies the elements without the end marker. The list must contain one, which
// CheckVertexDeclarationArgs establishes beforehand.
VertexDeclarationBase::VertexDeclarationBase(const VertexElement* list)
{
    for (const VertexElement* e = list; e->Stream != 0xFF; ++e)
        elements.push_back(*e);
}

// The count includes the end marker: three elements report 4. Calling with a null out gets just
// the count, so the caller can size the array before a second call; the incoming value of *count
// is not read.
Result VertexDeclarationBase::GetDeclaration(VertexElement* out, uint32_t* count)
{
    if (!count)
        return ERR_INVALIDCALL;
    *count = uint32_t(elements.size() + 1);
    if (out) {
        std::copy(elements.begin(), elements.end(), out);
        out[elements.size()] = DeclEnd;
    }
    return OK;
}

// ---- Device state -------------------------------------------------------------

GraphicsDeviceBase::GraphicsDeviceBase(const PresentParameters& params) : params_(params)
{
}

// The bindings go first, then the device's own references to the back buffer and the automatic
// depth buffer, which it holds separately from the bindings.
GraphicsDeviceBase::~GraphicsDeviceBase()
{
    ReleaseState();
    SwapReference(backBuffer_, static_cast<SurfaceBase*>(nullptr));
    SwapReference(autoDepth_, static_cast<SurfaceBase*>(nullptr));
}

// Empties every slot of state_ that refers to a resource and leaves the plain values alone. The
// casts give the template a typed null.
void GraphicsDeviceBase::ReleaseState()
{
    for (TextureBase*& t : state_.textures)
        SwapReference(t, static_cast<TextureBase*>(nullptr));
    for (SurfaceBase*& s : state_.renderTargets)
        SwapReference(s, static_cast<SurfaceBase*>(nullptr));
    SwapReference(state_.depthStencil, static_cast<SurfaceBase*>(nullptr));
    SwapReference(state_.declaration, static_cast<VertexDeclarationBase*>(nullptr));
    SwapReference(state_.streamBuffer, static_cast<VertexBufferBase*>(nullptr));
    SwapReference(state_.vertexShader, static_cast<ShaderBase*>(nullptr));
    SwapReference(state_.pixelShader, static_cast<ShaderBase*>(nullptr));
}

// Takes over the caller's references without adding any. The back buffer must not be null; the
// depth buffer may be.
void GraphicsDeviceBase::AdoptBackBuffer(SurfaceBase* backBuffer, SurfaceBase* autoDepth)
{
    SwapReference(backBuffer_, static_cast<SurfaceBase*>(nullptr));
    SwapReference(autoDepth_, static_cast<SurfaceBase*>(nullptr));
    backBuffer_ = backBuffer;
    // The device's own surfaces leave the default-pool count, since Reset would otherwise find
    // them alive and refuse every time.
    backBuffer_->poolCount.Forget();
    autoDepth_ = autoDepth;
    if (autoDepth_)
        autoDepth_->poolCount.Forget();
}

// Puts all state back to its defaults and binds the device's own surfaces. AdoptBackBuffer has to
// come first, because the depth test, the render target and the viewport depend on those surfaces.
void GraphicsDeviceBase::ResetState()
{
    // Must precede the assignment below, which would overwrite the pointers and lose their
    // references.
    ReleaseState();
    state_ = DeviceState{};
    // Fresh serials, so that constants reset to their defaults are not mistaken for an earlier
    // set.
    state_.vertexConstants.version = NextResourceSerial();
    state_.pixelConstants.version = NextResourceSerial();
    uint32_t* rs = state_.renderStates;
    const float one = 1.0f;
    uint32_t oneBits;
    // Render states are 32-bit integers, so float values such as the fog end are stored by their
    // bit pattern; 1.0f is 0x3F800000.
    std::memcpy(&oneBits, &one, 4);
    // Depth testing starts enabled only when the device has an automatic depth buffer.
    rs[RS_ZENABLE] = autoDepth_ ? 1 : 0;
    rs[RS_FILLMODE] = FILL_SOLID;
    rs[RS_SHADEMODE] = SHADE_GOURAUD;
    rs[RS_ZWRITEENABLE] = 1;
    rs[RS_SRCBLEND] = BLEND_ONE;
    rs[RS_DESTBLEND] = BLEND_ZERO;
    rs[RS_CULLMODE] = CULL_CCW;
    rs[RS_ZFUNC] = CMP_LESSEQUAL;
    rs[RS_ALPHAFUNC] = CMP_ALWAYS;
    rs[RS_FOGEND] = oneBits;
    rs[RS_FOGDENSITY] = oneBits;
    rs[RS_STENCILFAIL] = STENCILOP_KEEP;
    rs[RS_STENCILZFAIL] = STENCILOP_KEEP;
    rs[RS_STENCILPASS] = STENCILOP_KEEP;
    rs[RS_STENCILFUNC] = CMP_ALWAYS;
    rs[RS_STENCILMASK] = 0xFFFFFFFFu;
    rs[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[RS_LIGHTING] = 1;
    rs[RS_COLORVERTEX] = 1;
    rs[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    rs[RS_COLORWRITEENABLE] = 0xF;
    rs[RS_BLENDOP] = BLENDOP_ADD;
    rs[RS_BLENDFACTOR] = 0xFFFFFFFFu;
    for (auto& sampler : state_.samplerStates) {
        sampler[SAMP_ADDRESSU] = TADDRESS_WRAP;
        sampler[SAMP_ADDRESSV] = TADDRESS_WRAP;
        sampler[SAMP_MAGFILTER] = TEXF_POINT;
        sampler[SAMP_MINFILTER] = TEXF_POINT;
        sampler[SAMP_MIPFILTER] = TEXF_NONE;
    }
    for (uint32_t s = 0; s < TextureStageCount; ++s) {
        uint32_t* ts = state_.stageStates[s];
        // Only stage 0 starts active: it multiplies the texture with the current colour and takes
        // alpha from the texture. The disabled stage 1 ends the chain.
        ts[TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        ts[TSS_COLORARG1] = TA_TEXTURE;
        ts[TSS_COLORARG2] = TA_CURRENT;
        ts[TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        ts[TSS_ALPHAARG1] = TA_TEXTURE;
        ts[TSS_ALPHAARG2] = TA_CURRENT;
    }
    state_.world = state_.view = state_.projection = IdentityMatrix();
    for (Light& light : state_.lights) {
        light = Light{};
        light.Diffuse = ColorValue{1, 1, 1, 0};
        light.Direction = Vector3{0, 0, 1};
    }
    state_.material = Material{};
    // The bindings are set as references of their own, apart from backBuffer_ and autoDepth_, so
    // replacing a target later does not give up the device's surfaces.
    SwapReference(state_.renderTargets[0], backBuffer_);
    SwapReference(state_.depthStencil, autoDepth_);
    if (backBuffer_)
        state_.viewport = Viewport{0, 0, backBuffer_->width, backBuffer_->height, 0.0f, 1.0f};
}

// Scenes do not nest: a second begin is refused until EndSceneState. The draw checks require an
// open scene, and Reset requires a closed one.
Result GraphicsDeviceBase::BeginSceneState()
{
    if (inScene_)
        return ERR_INVALIDCALL;
    inScene_ = true;
    return OK;
}

Result GraphicsDeviceBase::EndSceneState()
{
    if (!inScene_)
        return ERR_INVALIDCALL;
    inScene_ = false;
    return OK;
}

// Checks a draw from the bound vertex buffer and returns its vertex count. The last byte needed
// must lie in the buffer: from vertex 4, two listed triangles at stride 32 and offset 0 end at (4
// + 6) * 32 = 320.
Result GraphicsDeviceBase::CheckStreamDraw(uint32_t type, uint32_t startVertex, uint32_t primitiveCount, uint64_t* vertices) const
{
    const VertexBufferBase* buffer = state_.streamBuffer;
    if (!inScene_ || !buffer || state_.streamStride == 0 || CheckPrimitiveArgs(type, primitiveCount, vertices) != OK)
        return ERR_INVALIDCALL;
    // Each term is below 2^32 and the product below 2^63: nothing wraps.
    const uint64_t end = uint64_t(state_.streamOffset) + (uint64_t(startVertex) + *vertices) * state_.streamStride;
    // A draw of no primitives passes whatever its range, which matters for strips, where
    // VertexCountOf gives 2 even for zero triangles.
    return primitiveCount == 0 || end <= buffer->length ? OK : ERR_INVALIDCALL;
}

// Checks a draw from the caller's own memory. That memory has no known length, so *bytes tells how
// much will be read and the caller must provide that much.
Result GraphicsDeviceBase::CheckUserDraw(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride, uint64_t* bytes) const
{
    uint64_t vertices = 0;
    if (!inScene_ || !data || stride == 0 || CheckPrimitiveArgs(type, primitiveCount, &vertices) != OK)
        return ERR_INVALIDCALL;
    *bytes = vertices * stride;
    return OK;
}

// Rebuilds the back buffer with new parameters and restores the default state. A call with bad
// parameters or inside a scene is refused before anything changes.
Result GraphicsDeviceBase::Reset(PresentParameters* params)
{
    if (!params || params->BackBufferWidth == 0 || params->BackBufferHeight == 0 || inScene_)
        return ERR_INVALIDCALL;
    // The bindings are dropped before the count is read, so a default-pool resource kept alive
    // only by being bound does not block the reset.
    ReleaseState();
    if (DefaultPoolCount::Live() != 0) {
        // Resources are still held elsewhere. The bindings are already gone, so the device counts
        // as lost until a later Reset succeeds.
        lost_ = true;
        return ERR_INVALIDCALL;
    }
    params_ = *params;
    // The new back buffer has to exist before ResetState, which binds it and takes the viewport
    // from its size.
    CreateBackBuffer();
    ResetState();
    lost_ = false;
    return OK;
}

// Tells the caller whether a Reset is needed; the flag is set by SignalDeviceLoss or by a Reset
// that found live resources.
Result GraphicsDeviceBase::TestCooperativeLevel()
{
    return lost_ ? ERR_DEVICENOTRESET : OK;
}

void GraphicsDeviceBase::SignalDeviceLoss()
{
    lost_ = true;
}

Result GraphicsDeviceBase::GetDeviceCaps(Caps* caps)
{
    if (!caps)
        return ERR_INVALIDCALL;
    *caps = caps_;
    return OK;
}

Result GraphicsDeviceBase::GetRasterStatus(RasterStatus* status)
{
    // The beam position is not known here; the pacing treats this as "cannot poll".
    return ERR_NOTAVAILABLE;
}

namespace {
// Gives out a surface with a new reference that the caller must release. An empty slot sets *out
// to null and returns ERR_NOTFOUND.
template <class Interface>
Result HandOut(SurfaceBase* surface, Interface** out)
{
    if (!out)
        return ERR_INVALIDCALL;
    *out = surface;
    if (!surface)
        return ERR_NOTFOUND;
    surface->AddRef();
    return OK;
}
} // namespace

Result GraphicsDeviceBase::GetBackBuffer(GraphicsSurface** surface)
{
    return HandOut(backBuffer_, surface);
}

Result GraphicsDeviceBase::GetRenderTarget(uint32_t index, GraphicsSurface** surface)
{
    if (index >= caps_.NumSimultaneousRTs)
        return ERR_INVALIDCALL;
    return HandOut(state_.renderTargets[index], surface);
}

// Binds a standalone render target or a texture level with render-target usage. Null empties a
// slot, except slot 0, which must always have a target.
Result GraphicsDeviceBase::SetRenderTarget(uint32_t index, GraphicsSurface* surface)
{
    auto* s = static_cast<SurfaceBase*>(surface);
    if (index >= caps_.NumSimultaneousRTs || (index == 0 && !s))
        return ERR_INVALIDCALL;
    if (s && s->kind != SurfaceBase::Kind::RenderTarget && !(s->usage & USAGE_RENDERTARGET))
        return ERR_INVALIDCALL;
    SwapReference(state_.renderTargets[index], s);
    // A new main target resets the viewport to its full size, so a custom viewport has to be set
    // after the target. The check above guarantees that s is not null here.
    if (index == 0)
        state_.viewport = Viewport{0, 0, s->width, s->height, 0.0f, 1.0f};
    return OK;
}

Result GraphicsDeviceBase::GetDepthStencilSurface(GraphicsSurface** surface)
{
    return HandOut(state_.depthStencil, surface);
}

// Null detaches the depth buffer. Only surfaces made as depth-stencil surfaces are taken, so a
// level of a depth texture is refused.
Result GraphicsDeviceBase::SetDepthStencilSurface(GraphicsSurface* surface)
{
    auto* s = static_cast<SurfaceBase*>(surface);
    if (s && s->kind != SurfaceBase::Kind::DepthStencil)
        return ERR_INVALIDCALL;
    SwapReference(state_.depthStencil, s);
    return OK;
}

// Only the index is checked; the value is stored as given, floats by their bit pattern.
Result GraphicsDeviceBase::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= RenderStateCount)
        return ERR_INVALIDCALL;
    state_.renderStates[state] = value;
    return OK;
}

Result GraphicsDeviceBase::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= RenderStateCount || !value)
        return ERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return OK;
}

Result GraphicsDeviceBase::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    if (sampler >= SamplerCount || type >= SamplerStateCount)
        return ERR_INVALIDCALL;
    state_.samplerStates[sampler][type] = value;
    return OK;
}

Result GraphicsDeviceBase::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value)
{
    if (sampler >= SamplerCount || type >= SamplerStateCount || !value)
        return ERR_INVALIDCALL;
    *value = state_.samplerStates[sampler][type];
    return OK;
}

Result GraphicsDeviceBase::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= TextureStageCount || type >= TextureStageStateCount)
        return ERR_INVALIDCALL;
    state_.stageStates[stage][type] = value;
    return OK;
}

Result GraphicsDeviceBase::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value)
{
    if (stage >= TextureStageCount || type >= TextureStageStateCount || !value)
        return ERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return OK;
}

// The limit is the number of samplers, not of texture stages, since textures are bound per
// sampler. Null unbinds the slot.
Result GraphicsDeviceBase::SetTexture(uint32_t stage, GraphicsTexture* texture)
{
    if (stage >= SamplerCount)
        return ERR_INVALIDCALL;
    SwapReference(state_.textures[stage], static_cast<TextureBase*>(texture));
    return OK;
}

Result GraphicsDeviceBase::GetTexture(uint32_t stage, GraphicsTexture** texture)
{
    if (stage >= SamplerCount || !texture)
        return ERR_INVALIDCALL;
    *texture = state_.textures[stage];
    // Unlike the surface getters, an empty slot is a success with a null texture; otherwise the
    // caller gets a reference to release.
    if (*texture)
        (*texture)->AddRef();
    return OK;
}

namespace {
// Finds the matrix for a transform type, so the setter and the getter accept the same types; null
// means the type is not supported.
Matrix* TransformSlot(DeviceState& state, uint32_t type)
{
    switch (type) {
    case TS_VIEW: return &state.view;
    case TS_PROJECTION: return &state.projection;
    case TS_WORLD: return &state.world;
    default: return nullptr;
    }
}
} // namespace

Result GraphicsDeviceBase::SetTransform(uint32_t type, const Matrix* matrix)
{
    Matrix* slot = TransformSlot(state_, type);
    if (!slot || !matrix)
        return ERR_INVALIDCALL;
    *slot = *matrix;
    return OK;
}

Result GraphicsDeviceBase::GetTransform(uint32_t type, Matrix* matrix)
{
    Matrix* slot = TransformSlot(state_, type);
    if (!slot || !matrix)
        return ERR_INVALIDCALL;
    *matrix = *slot;
    return OK;
}

Result GraphicsDeviceBase::SetViewport(const Viewport* viewport)
{
    SurfaceBase* target = state_.renderTargets[0];
    // The sums are made in 64 bits, since X = 0xFFFFFFFF with Width = 1 would wrap to 0 in 32 bits
    // and pass.
    if (!viewport || !target || uint64_t(viewport->X) + viewport->Width > target->width ||
        uint64_t(viewport->Y) + viewport->Height > target->height)
        return ERR_INVALIDCALL;
    state_.viewport = *viewport;
    return OK;
}

Result GraphicsDeviceBase::GetViewport(Viewport* viewport)
{
    if (!viewport)
        return ERR_INVALIDCALL;
    *viewport = state_.viewport;
    return OK;
}

Result GraphicsDeviceBase::SetMaterial(const Material* material)
{
    if (!material)
        return ERR_INVALIDCALL;
    state_.material = *material;
    return OK;
}

Result GraphicsDeviceBase::GetMaterial(Material* material)
{
    if (!material)
        return ERR_INVALIDCALL;
    *material = state_.material;
    return OK;
}

// Stores the light without turning it on; LightEnable keeps that switch separately, so either can
// be called first.
Result GraphicsDeviceBase::SetLight(uint32_t index, const Light* light)
{
    if (index >= MaxLights || !light)
        return ERR_INVALIDCALL;
    state_.lights[index] = *light;
    return OK;
}

Result GraphicsDeviceBase::GetLight(uint32_t index, Light* light)
{
    if (index >= MaxLights || !light)
        return ERR_INVALIDCALL;
    *light = state_.lights[index];
    return OK;
}

Result GraphicsDeviceBase::LightEnable(uint32_t index, bool enable)
{
    if (index >= MaxLights)
        return ERR_INVALIDCALL;
    state_.lightEnabled[index] = enable;
    return OK;
}

Result GraphicsDeviceBase::GetLightEnable(uint32_t index, bool* enable)
{
    if (index >= MaxLights || !enable)
        return ERR_INVALIDCALL;
    *enable = state_.lightEnabled[index];
    return OK;
}

// The vertex layout comes from either an FVF code or a declaration. Setting one clears the other,
// so the later call wins.
Result GraphicsDeviceBase::SetFVF(uint32_t fvf)
{
    state_.fvf = fvf;
    SwapReference(state_.declaration, static_cast<VertexDeclarationBase*>(nullptr));
    return OK;
}

Result GraphicsDeviceBase::GetFVF(uint32_t* fvf)
{
    if (!fvf)
        return ERR_INVALIDCALL;
    *fvf = state_.fvf;
    return OK;
}

Result GraphicsDeviceBase::SetVertexDeclaration(GraphicsVertexDeclaration* declaration)
{
    SwapReference(state_.declaration, static_cast<VertexDeclarationBase*>(declaration));
    // Cleared even when the declaration is null, which leaves no layout set at all.
    state_.fvf = 0;
    return OK;
}

// Both shader kinds share one class, so the pixel flag is what keeps a pixel shader out of the
// vertex slot. Null unbinds the shader.
Result GraphicsDeviceBase::SetVertexShader(GraphicsShader* shader)
{
    auto* s = static_cast<ShaderBase*>(shader);
    if (s && s->pixel)
        return ERR_INVALIDCALL;
    SwapReference(state_.vertexShader, s);
    return OK;
}

Result GraphicsDeviceBase::SetPixelShader(GraphicsShader* shader)
{
    auto* s = static_cast<ShaderBase*>(shader);
    if (s && !s->pixel)
        return ERR_INVALIDCALL;
    SwapReference(state_.pixelShader, s);
    return OK;
}

namespace {

// Copies count registers of width values into a register file of limit
// registers; refused when they do not fit.
template <class T, size_t Width>
Result WriteRegisters(T (*file)[Width], uint32_t limit, uint32_t start, const T* data, uint32_t count, uint64_t* version)
{
    // Testing start first keeps limit - start from wrapping. With 16 registers, start 14 and count
    // 3 is refused, because only 2 remain; nothing is written in part.
    if (!data || start > limit || count > limit - start)
        return ERR_INVALIDCALL;
    std::memcpy(file[start], data, sizeof(T) * Width * count);
    *version = NextResourceSerial();
    return OK;
}

// Stores each value as 0 or 1, so any non-zero input reads back as 1.
Result WriteBools(int32_t* file, uint32_t start, const int32_t* data, uint32_t count, uint64_t* version)
{
    if (!data || start > ShaderBoolRegisters || count > ShaderBoolRegisters - start)
        return ERR_INVALIDCALL;
    for (uint32_t i = 0; i < count; ++i)
        file[start + i] = data[i] != 0;
    *version = NextResourceSerial();
    return OK;
}

} // namespace

// The float, integer and boolean registers of a shader kind share one version, so a write to any
// of them marks the whole set as changed.
Result GraphicsDeviceBase::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    ShaderConstants& c = state_.vertexConstants;
    return WriteRegisters(c.floats, VertexShaderFloatRegisters, start, data, count, &c.version);
}

Result GraphicsDeviceBase::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    ShaderConstants& c = state_.vertexConstants;
    return WriteRegisters(c.ints, ShaderIntRegisters, start, data, count, &c.version);
}

Result GraphicsDeviceBase::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    ShaderConstants& c = state_.vertexConstants;
    return WriteBools(c.bools, start, data, count, &c.version);
}

// Pixel constants have their own version and their own limit for float registers; the integer and
// boolean limits are the same as for vertex shaders.
Result GraphicsDeviceBase::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    ShaderConstants& c = state_.pixelConstants;
    return WriteRegisters(c.floats, PixelShaderFloatRegisters, start, data, count, &c.version);
}

Result GraphicsDeviceBase::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    ShaderConstants& c = state_.pixelConstants;
    return WriteRegisters(c.ints, ShaderIntRegisters, start, data, count, &c.version);
}

Result GraphicsDeviceBase::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    ShaderConstants& c = state_.pixelConstants;
    return WriteBools(c.bools, start, data, count, &c.version);
}

// Only stream 0 exists. Offset and stride are stored unchecked here; CheckStreamDraw tests them
// against the buffer at draw time.
Result GraphicsDeviceBase::SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    if (stream != 0)
        return ERR_INVALIDCALL;
    SwapReference(state_.streamBuffer, static_cast<VertexBufferBase*>(buffer));
    state_.streamOffset = offset;
    state_.streamStride = stride;
    return OK;
}

// Copies a system-memory texture into a default-pool one of the same format and size. All
// conditions are checked first, so a refused call copies nothing.
Result GraphicsDeviceBase::UpdateTexture(GraphicsTexture* source, GraphicsTexture* dest)
{
    auto* src = static_cast<TextureBase*>(source);
    auto* dst = static_cast<TextureBase*>(dest);
    if (!src || !dst || src->pool != POOL_SYSTEMMEM || !src->HasMemoryCopy() || dst->pool != POOL_DEFAULT ||
        src->format != dst->format || src->width != dst->width || src->height != dst->height)
        return ERR_INVALIDCALL;
    // The textures may differ in level count. Both start from the same size, so level l matches in
    // each, and with 9 and 4 levels the first 4 are copied.
    for (uint32_t l = 0; l < std::min(src->levels, dst->levels); ++l)
        dst->ReplaceLevel(l, src->levelPixels[l]);
    return OK;
}

} // namespace Host::Gfx
