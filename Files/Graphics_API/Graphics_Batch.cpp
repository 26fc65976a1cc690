/*
 * Gathers vertices into one open batch and draws it when something no longer fits. AllocVerts
 * hands out room to write into, growing the batch while texture, type and format match and no
 * device state is pending; otherwise GraphicsFlush draws the batch, closes it and applies the
 * pending state, so gathered vertices are drawn before that state takes effect. The vertices live
 * in a byte-counted ring buffer, in per-format pooled buffers, or in a plain memory block when
 * there is no usable device buffer. While a ring batch is open, an inline path may advance a
 * cursor held in the batch, so code that reads the buffer's count calls SyncCursor first.
 * GR_D3D_EndFrameBuffers runs once per frame to unlock and rewind the buffers.
 */
#include "Files/Graphics_API/Graphics_Batch.h"

#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Debug/Debug_OverlayBars.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Option/Option_CommandLine.h"
#include "Platform/MemoryManager.h"

using namespace Host::Gfx;

// Closed (type -1) until the first allocation.
BatchDetail::OpenBatch BatchDetail::g_open;

namespace {

// Room for 2,048 quads of six 24-byte vertices: 2048 * 6 * 24 = 294,912 bytes.
constexpr size_t kInitialBytes = 294912;
// The ring buffer starts eight times the memory block's size (16,384 textured
// quads), so that a frame of 10,000 sprites is not cut into extra draw calls
// by wraps; it starts again at its beginning every frame.
constexpr size_t kRingBytes = 8 * kInitialBytes;
constexpr int kPooledVertices = 16384;
constexpr int kPooledVerticesOneBatch = 4096;

// The batch texture after a flush: differs from every real texture and from null.
NativeTexture g_closedMarker;

using VertexBatch = BatchDetail::OpenBatch;

// The state behind all batching calls. Units differ: blockCapacity and singleCapacity are bytes,
// while blockCount and minPooled are vertices.
struct BatcherState {
    // Refers to g_open itself, so a change through either name is seen by the inline path too.
    VertexBatch& batch = BatchDetail::g_open;
    int mode = VERTEX_BUFFER_SINGLE;
    uint8_t* block = nullptr;
    size_t blockCapacity = kInitialBytes;
    int blockCount = 0;
    NativeVertexBuffer* single = nullptr;
    size_t singleCapacity = kRingBytes;
    // A doubly linked list of the ring and the pooled buffers, which end-of-frame work and the
    // final freeing walk. Frozen buffers are not in it and belong to their callers.
    NativeVertexBuffer* head = nullptr;
    NativeVertexBuffer* tail = nullptr;
    int minPooled = kPooledVertices;
    // Starts above 7 because new buffers are stamped frame - 7; the subtraction is unsigned and
    // must not wrap.
    uint64_t frame = 10;
    // Running totals over all device buffers created here, quoted in the creation error.
    uint64_t createdCount = 0;
    uint64_t createdBytes = 0;
};
BatcherState g_b;

// The open batch's buffer counts what the inline path handed out, and the
// inline path stops until OpenCursor. True when it was on.
bool SyncCursor()
{
    VertexBatch& b = g_b.batch;
    if (!b.next)
        return false;
    // The cursor counts from the start of the lock, not of the buffer: with lockStart 4800 and the
    // cursor 144 bytes past writeBase, used becomes 4944.
    if (b.current)
        b.current->used = b.current->lockStart + int32_t(b.next - b.writeBase);
    b.next = b.end = nullptr;
    return true;
}

// The inline path takes over a batch growing in a byte-counted buffer.
void OpenCursor()
{
    VertexBatch& b = g_b.batch;
    NativeVertexBuffer* vb = b.current;
    if (vb && !b.inBlock && !b.noExtend && (vb->flags & VertexBuffer_ByteCounted)) {
        // writeBase points at lockStart, so both ends are taken relative to it. The cursor resumes
        // after what is already used and may run to the end of the buffer.
        b.next = b.writeBase + (vb->used - vb->lockStart);
        b.end = b.writeBase + (vb->capacity - vb->lockStart);
    } else {
        b.next = b.end = nullptr;
    }
}

// Ends the batch without drawing it. The marker texture and noExtend both make the next AllocVerts
// fail its growth test, even one that asks for no texture.
void CloseBatch()
{
    VertexBatch& b = g_b.batch;
    SyncCursor();
    b.type = -1;
    b.noExtend = true;
    b.texture = &g_closedMarker;
    b.format = 0;
    b.inBlock = false;
}

// Adds at the tail, so PooledBuffer's search from the head meets older buffers first.
void Append(NativeVertexBuffer* vb)
{
    vb->prev = g_b.tail;
    vb->next = nullptr;
    if (g_b.tail)
        g_b.tail->next = vb;
    else
        g_b.head = vb;
    g_b.tail = vb;
}

void Unlink(NativeVertexBuffer* vb)
{
    (vb->prev ? vb->prev->next : g_b.head) = vb->next;
    (vb->next ? vb->next->prev : g_b.tail) = vb->prev;
    vb->prev = vb->next = nullptr;
}

// Frees the device buffer and then the record. A listed buffer has to be unlinked first, or the
// list keeps a pointer to freed memory.
void DestroyBuffer(NativeVertexBuffer* vb)
{
    vb->Release();
    MemoryManager::Free(vb);
}

// The memory comes with no constructor run, so Init sets the starting values.
NativeVertexBuffer* NewRecord()
{
    auto* vb = static_cast<NativeVertexBuffer*>(MemoryManager::Alloc(sizeof(NativeVertexBuffer), __FILE__, __LINE__, true));
    vb->Init();
    return vb;
}

// Creates the device buffer: dynamic in system memory (or managed when not
// dynamic), else write-only in the default pool. The fatal error names the
// length asked for.
bool CreateDeviceBuffer(NativeVertexBuffer* vb, uint64_t length, bool dynamic, uint32_t fvf)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    bool first = false;
    // The device takes a 32-bit length; a longer request goes straight to the error instead of
    // being cut short.
    if (device && length <= 0xFFFFFFFFu) {
        const uint32_t len = static_cast<uint32_t>(length);
        const uint32_t usage = dynamic ? USAGE_DYNAMIC | USAGE_WRITEONLY : USAGE_WRITEONLY;
        // Static buffers live in the managed pool, which keeps them through a device reset.
        const uint32_t pool = dynamic ? POOL_SYSTEMMEM : POOL_MANAGED;
        first = !Failed(device->CreateVertexBuffer(len, usage, fvf, pool, &vb->buffer));
        // The second attempt asks for no dynamic usage, so such a buffer does not get the Dynamic
        // flag and Lock uses neither discard nor no-overwrite on it.
        if (!first && Failed(device->CreateVertexBuffer(len, USAGE_WRITEONLY, fvf, POOL_DEFAULT, &vb->buffer)))
            vb->buffer = nullptr;
    }
    if (!vb->buffer) {
        RuntimeError("Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated with total size of %d KB\n",
                     static_cast<int>(length), static_cast<int>(g_b.createdCount), static_cast<int>(g_b.createdBytes / 1024));
        return false;
    }
    if (first && dynamic)
        vb->flags |= VertexBuffer_Dynamic;
    ++g_b.createdCount;
    g_b.createdBytes += length;
    return true;
}

// Vertex format ids are not fixed-function codes; their buffers are created with 0 and get their
// layout from a declaration at draw time.
uint32_t FixedFunctionCode(int format) { return (format & VertexFormat_IdBit) ? 0u : static_cast<uint32_t>(format); }

// The device's vertex layout for a format: a fixed-function code, or a vertex
// format's declaration. False for a format id that names no format.
bool SetVertexLayout(Host::GraphicsDevice* device, int format)
{
    if (!(format & VertexFormat_IdBit)) {
        device->SetFVF(static_cast<uint32_t>(format));
        return true;
    }
    const VertexFormat* f = VertexFormat_Find(format);
    if (!f || !f->native)
        return false;
    device->SetVertexDeclaration(f->native);
    return true;
}

// Makes a buffer for one vertex layout, with capacity counted in vertices. It holds at least
// minPooled of them, so later batches of the same layout can share it.
NativeVertexBuffer* NewPooledBuffer(int code, int stride, int n)
{
    NativeVertexBuffer* vb = NewRecord();
    vb->capacity = std::max(n, g_b.minPooled);
    vb->format = code;
    vb->stride = stride;
    if (!CreateDeviceBuffer(vb, uint64_t(vb->capacity) * uint64_t(stride), true, FixedFunctionCode(code))) {
        MemoryManager::Free(vb);
        return nullptr;
    }
    Append(vb);
    // Old enough to pass PooledBuffer's age test at once, so further batches in this same frame
    // can use the rest of it.
    vb->lastWrittenFrame = g_b.frame - 7;
    return vb;
}

// The memory block path (the no-buffer mode, a run without a device, or a
// buffer that could not be made or locked).
uint8_t* BlockAlloc(int n)
{
    VertexBatch& b = g_b.batch;
    const size_t need = size_t(n) * size_t(b.stride);
    if (g_b.blockCapacity < need) {
        // The old contents are not copied. AllocVerts comes here after its flush, when earlier
        // vertices have been drawn; growing a batch in place never reaches this.
        MemoryManager::Free(g_b.block);
        g_b.block = nullptr;
        while (g_b.blockCapacity < need)
            g_b.blockCapacity *= 2;
    }
    if (!g_b.block)
        g_b.block = static_cast<uint8_t*>(MemoryManager::Alloc(g_b.blockCapacity, __FILE__, __LINE__, false));
    b.writeBase = g_b.block;
    b.inBlock = true;
    b.current = nullptr;
    uint8_t* p = g_b.block + size_t(b.stride) * size_t(g_b.blockCount);
    g_b.blockCount += n;
    return p;
}

// Returns the ring with room for need bytes, or null if it can't be made. A larger request
// replaces the ring: 3,000,000 bytes doubles the capacity from 2,359,296 to 4,718,592.
NativeVertexBuffer* SingleBuffer(size_t need)
{
    if (g_b.singleCapacity < need) {
        if (g_b.single) {
            Unlink(g_b.single);
            DestroyBuffer(g_b.single);
            g_b.single = nullptr;
        }
        while (g_b.singleCapacity < need)
            g_b.singleCapacity *= 2;
    }
    if (!g_b.single) {
        NativeVertexBuffer* vb = NewRecord();
        // Capacity is a signed 32-bit count, so doubling is capped there. AllocVerts refuses
        // batches above that limit, so the capped size still holds them. Create returns true even
        // without a device buffer, hence the check of buffer.
        if (!vb->Create(0, static_cast<int32_t>(std::min<size_t>(g_b.singleCapacity, INT32_MAX)), VertexBuffer_ByteCounted | VertexBuffer_Dynamic) ||
            !vb->buffer) {
            MemoryManager::Free(vb);
            return nullptr;
        }
        Append(vb);
        vb->lastWrittenFrame = g_b.frame - 7;
        g_b.single = vb;
    }
    NativeVertexBuffer* vb = g_b.single;
    // Going back to 0 makes the next Lock discard, so the device can supply fresh memory while
    // earlier draws still read the old contents.
    if (uint64_t(vb->used) + need > uint64_t(vb->capacity))
        vb->used = 0; // the ring wraps
    return vb;
}

// The age test keeps a buffer out of use for some frames after it was written: one stamped in
// frame 20 is taken again from frame 25, since 20 + 4 < 25. The stamp is set only at the end of a
// frame, so within a frame one buffer can serve several batches.
NativeVertexBuffer* PooledBuffer(int code, int stride, int n)
{
    for (NativeVertexBuffer* vb = g_b.head; vb; vb = vb->next)
        if (vb->format == code && vb->capacity - vb->used >= n && vb->lastWrittenFrame + 4 < g_b.frame)
            return vb;
    return NewPooledBuffer(code, stride, n);
}

// Takes the next n vertices of the current buffer without checking for room; callers have done
// that. used advances in bytes for the ring and in vertices for a pooled buffer.
uint8_t* ExtendAt(int n)
{
    VertexBatch& b = g_b.batch;
    NativeVertexBuffer* vb = b.current;
    if (vb->flags & VertexBuffer_ByteCounted) {
        uint8_t* p = b.writeBase + (vb->used - vb->lockStart);
        vb->used += n * b.stride;
        return p;
    }
    uint8_t* p = b.writeBase + size_t(vb->used - vb->lockStart) * size_t(b.stride);
    vb->used += n;
    return p;
}

// Draws what was gathered since the lock and leaves the batch fields for CloseBatch. With a ring
// lockStart of 4800, used 4944 and stride 24, there are 144 / 24 = 6 vertices, so two triangles of
// a list.
void DrawBatch()
{
    SyncCursor();
    VertexBatch& b = g_b.batch;
    Host::GraphicsDevice* device = GR_D3D_Device();
    uint32_t vertices;
    NativeVertexBuffer* vb = b.current;
    if (b.inBlock) {
        vertices = static_cast<uint32_t>(g_b.blockCount);
        g_b.blockCount = 0;
    } else if (!vb) {
        return;
    } else {
        // The buffer is unlocked even if nothing gets drawn below, so the next batch can lock it
        // at its own start.
        vb->Unlock();
        vertices = (vb->flags & VertexBuffer_ByteCounted) ? uint32_t(vb->used - vb->lockStart) / uint32_t(b.stride)
                                                          : uint32_t(vb->used - vb->lockStart);
    }
    const uint32_t type = b.type >= PRIM_POINTLIST && b.type <= PRIM_TRIANGLEFAN ? uint32_t(b.type) : uint32_t(PRIM_POINTLIST);
    const uint32_t primitives = GR_D3D_PrimitiveCount(b.type, vertices);
    if (!device || primitives < 1)
        return;
    GR_D3D_SetTexture(Shader_BaseTextureStage(), b.texture);
    // A pooled buffer carries its own layout. The ring mixes layouts and the block has no record,
    // so those two use the batch's code.
    if (!SetVertexLayout(device, vb && !b.inBlock && !(vb->flags & VertexBuffer_ByteCounted) ? vb->format : b.code))
        return;
    if (b.inBlock) {
        device->DrawPrimitiveUP(type, primitives, g_b.block, uint32_t(b.stride));
    } else if (vb->flags & VertexBuffer_ByteCounted) {
        // The ring's lockStart is already a byte offset; the pooled case below multiplies by the
        // stride.
        device->SetStreamSource(0, vb->buffer, uint32_t(vb->lockStart), uint32_t(b.stride));
        device->DrawPrimitive(type, 0, primitives);
    } else {
        device->SetStreamSource(0, vb->buffer, uint32_t(vb->lockStart) * uint32_t(vb->stride), uint32_t(vb->stride));
        device->DrawPrimitive(type, 0, primitives);
        if (g_D3D.oneBatchPerBuffer)
            vb->used = vb->capacity;
    }
    ++g_DebugOverlay.drawBatches;
}

} // namespace

void NativeVertexBuffer::Init() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// Sets up a zeroed record; cap is in bytes with ByteCounted, otherwise in vertices. The result is
// true even if the device buffer failed, so callers must look at buffer.
bool NativeVertexBuffer::Create(int32_t fmt, int32_t cap, uint32_t options)
{
    format = fmt;
    stride = GR_D3D_FVFVertexSize(GR_D3D_StrideToFVF(fmt));
    capacity = cap;
    if (options & VertexBuffer_ByteCounted)
        flags |= VertexBuffer_ByteCounted;
    const uint64_t length = (options & VertexBuffer_ByteCounted) ? uint64_t(cap) : uint64_t(cap) * uint64_t(stride);
    CreateDeviceBuffer(this, length, (options & VertexBuffer_Dynamic) != 0, FixedFunctionCode(GR_D3D_StrideToFVF(fmt)));
    return true;
}

// Maps the unused rest of the buffer, from used to the end, and records where it began. On failure
// locked stays null, which sends AllocVerts to the memory block.
void NativeVertexBuffer::Lock()
{
    if ((flags & VertexBuffer_Locked) || !buffer)
        return;
    lockStart = used;
    const bool bytes = (flags & VertexBuffer_ByteCounted) != 0;
    const uint32_t offset = bytes ? uint32_t(used) : uint32_t(used) * uint32_t(stride);
    const uint32_t size = bytes ? uint32_t(capacity - used) : uint32_t(capacity - used) * uint32_t(stride);
    const bool dynamic = (flags & VertexBuffer_Dynamic) != 0;
    uint32_t lockFlags = 0;
    // A pooled buffer's first lock since its last rewind discards the old contents. Later locks in
    // the frame promise not to touch what earlier draws read.
    if (!bytes && !(flags & VertexBuffer_Written)) {
        flags |= VertexBuffer_Written;
        lockFlags = dynamic ? uint32_t(LOCK_DISCARD) : 0u;
    } else if (dynamic) {
        lockFlags = offset == 0 ? LOCK_DISCARD : LOCK_NOOVERWRITE;
    }
    void* data = nullptr;
    // A full buffer would give size 0, which in Direct3D 9 does not mean an empty range, so it is
    // not passed on.
    if (size == 0 || Failed(buffer->Lock(offset, size, &data, lockFlags)))
        return;
    locked = static_cast<uint8_t*>(data);
    flags |= VertexBuffer_Locked;
}

void NativeVertexBuffer::Unlock()
{
    if (!(flags & VertexBuffer_Locked))
        return;
    buffer->Unlock();
    flags &= ~uint32_t(VertexBuffer_Locked);
    locked = nullptr;
}

// Copies from the start of the buffer whatever used says, cutting the data to the buffer's size. A
// locked buffer or null data is skipped silently.
void NativeVertexBuffer::Upload(const void* data, size_t bytes)
{
    if ((flags & VertexBuffer_Locked) || !data || !buffer)
        return;
    const size_t size = (flags & VertexBuffer_ByteCounted) ? size_t(capacity) : size_t(capacity) * size_t(stride);
    bytes = std::min(bytes, size);
    void* target = nullptr;
    if (Failed(buffer->Lock(0, 0, &target, (flags & VertexBuffer_Dynamic) ? uint32_t(LOCK_DISCARD) : 0u))) {
        RuntimeError_Report("Error: Could not update vertex buffer", false);
        return;
    }
    std::memcpy(target, data, bytes);
    if (Failed(buffer->Unlock()))
        RuntimeError_Report("Error: Could not unlock vertex buffer", false);
}

// Lets go of the device buffer but keeps the record, so a second call does nothing more.
// DestroyBuffer also frees the record.
void NativeVertexBuffer::Release()
{
    if (buffer) {
        if (flags & VertexBuffer_Locked)
            buffer->Unlock();
        buffer->Release();
    }
    buffer = nullptr;
    locked = nullptr;
    flags &= ~uint32_t(VertexBuffer_Locked);
}

// A choice from the command line wins and the ini value is then ignored: the software path first,
// then the pool if the single buffer is off. An ini value out of range leaves the mode as it was.
void GR_D3D_ReadVertexBufferMethod(int iniValue)
{
    if (g_Options.vertexBufferMethodFromCommandLine) {
        g_b.mode = g_Options.softwareVertexPath ? VERTEX_BUFFER_NONE : !g_Options.singleVertexBuffer ? VERTEX_BUFFER_POOL : VERTEX_BUFFER_SINGLE;
        return;
    }
    if (iniValue >= VERTEX_BUFFER_SINGLE && iniValue <= VERTEX_BUFFER_NONE)
        g_b.mode = iniValue;
}

void GR_D3D_SetVertexBufferMethod(int mode)
{
    // The open batch is drawn from the storage it was started in before the mode changes.
    GraphicsFlush();
    if (mode >= VERTEX_BUFFER_SINGLE && mode <= VERTEX_BUFFER_NONE)
        g_b.mode = mode;
}

int GR_D3D_GetVertexBufferMethod() { return g_b.mode; }

// Returns room for n vertices, which the caller must fill before the next flush. Null means the
// format has no size or the request exceeds INT32_MAX bytes. The growth test refuses when state is
// pending, because those vertices need the new state while the batch still needs the old.
void* BatchDetail::AllocVerts(int type, NativeTexture* texture, int format, int n)
{
    VertexBatch& b = g_b.batch;
    SyncCursor();
    n = std::max(n, 0);
    // The open batch grows (also inline, see GR_D3D_AllocVerts).
    if (texture == b.texture && type == b.type && format == b.format && !b.noExtend && !g_GPUState.AnyDirty()) {
        if (NativeVertexBuffer* vb = b.current) {
            if (vb->flags & VertexBuffer_ByteCounted) {
                // Computed in 64 bits, so a large n fails the capacity test instead of
                // overflowing.
                const int64_t bytes = int64_t(n) * b.stride;
                if (vb->used + bytes <= vb->capacity) {
                    uint8_t* p = b.writeBase + (vb->used - vb->lockStart);
                    vb->used += int32_t(bytes);
                    OpenCursor();
                    return p;
                }
            } else if (int64_t(vb->used) + n <= vb->capacity) {
                return ExtendAt(n);
            }
        } else if (b.inBlock && uint64_t(g_b.blockCount + int64_t(n)) * uint64_t(b.stride) <= g_b.blockCapacity) {
            uint8_t* p = g_b.block + size_t(b.stride) * size_t(g_b.blockCount);
            g_b.blockCount += n;
            return p;
        }
    }
    // Must come before the fields below are overwritten, since DrawBatch reads the old batch's
    // type, texture and stride from them.
    GraphicsFlush();
    b.type = type;
    b.texture = texture;
    b.format = format;
    b.code = GR_D3D_StrideToFVF(format);
    b.stride = GR_D3D_FVFVertexSize(b.code);
    if (b.stride <= 0 || int64_t(n) * b.stride > INT32_MAX) {
        // The type is already set, so without this the next flush would try to draw a batch that
        // has no storage.
        CloseBatch();
        return nullptr;
    }
    // Strips and fans link each vertex to earlier ones, so a second one in the same batch would be
    // joined to the first by stray primitives. Point, line and triangle lists can simply be
    // continued.
    b.noExtend = type == PRIM_LINESTRIP || type == PRIM_TRIANGLESTRIP || type == PRIM_TRIANGLEFAN;
    b.inBlock = false;
    NativeVertexBuffer* vb = nullptr;
    if (GR_D3D_Device() && g_b.mode == VERTEX_BUFFER_SINGLE)
        vb = SingleBuffer(size_t(n) * size_t(b.stride));
    else if (GR_D3D_Device() && g_b.mode == VERTEX_BUFFER_POOL)
        vb = PooledBuffer(b.code, b.stride, n);
    if (vb)
        vb->Lock();
    // Covers the no-buffer mode, a missing device and a failed creation or lock: the vertices go
    // to memory and DrawBatch passes them directly to the device.
    if (!vb || !vb->locked)
        return BlockAlloc(n);
    b.current = vb;
    b.writeBase = vb->locked;
    uint8_t* p = ExtendAt(n);
    OpenCursor();
    return p;
}

// Gives back the last n vertices for a caller that asked for more than it wrote. With lockStart
// 4800, used 5088 and stride 24, trimming 6 gives 4944; it stops at lockStart, so earlier batches
// are untouched.
void GR_D3D_TrimVerts(int n)
{
    VertexBatch& b = g_b.batch;
    const bool cursor = SyncCursor();
    n = std::max(n, 0);
    if (b.inBlock) {
        g_b.blockCount = std::max(g_b.blockCount - n, 0);
    } else if (NativeVertexBuffer* vb = b.current) {
        const int by = (vb->flags & VertexBuffer_ByteCounted) ? n * b.stride : n;
        vb->used = std::max(vb->used - by, vb->lockStart);
        // The cursor is rebuilt from the reduced count, and only if it was on before.
        if (cursor)
            OpenCursor();
    }
}

// Pending state is applied even when no batch is open, so callers can rely on it before drawing on
// their own.
void GraphicsFlush()
{
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_GRAPHICS_FLUSH);
    if (g_b.batch.type >= 0) {
        DrawBatch();
        CloseBatch();
    }
    g_GPUState.Apply();
    if (g_ProfilerActive)
        g_Profiler.EndMark();
}

// To be called while the texture still exists: the open batch holds a plain pointer to it and is
// drawn now.
void Batch_ForgetTexture(NativeTexture* texture)
{
    if (g_b.batch.type >= 0 && g_b.batch.texture == texture)
        GraphicsFlush();
}

void GR_D3D_CloseBatch() { CloseBatch(); }

// Draws nothing itself, so vertices still wanted on screen must be flushed before it. It unlocks
// the buffers, rewinds them and stamps those written in this frame.
void GR_D3D_EndFrameBuffers()
{
    SyncCursor();
    for (NativeVertexBuffer* vb = g_b.head; vb; vb = vb->next) {
        if ((vb->flags & VertexBuffer_Locked) && vb->locked)
            vb->Unlock();
        // The ring starts again at its beginning (a discarding lock at offset 0).
        if (vb == g_b.single)
            vb->used = 0;
        // Lock sets Written only for vertex-counted buffers, so the ring is rewound by the test
        // above instead.
        if (vb->flags & VertexBuffer_Written) {
            if (!(vb->flags & VertexBuffer_ByteCounted))
                vb->used = 0;
            vb->lastWrittenFrame = g_b.frame;
            vb->flags &= ~uint32_t(VertexBuffer_Written);
        }
    }
    ++g_b.frame;
    // The next batch has to choose its buffer again.
    g_b.batch.current = nullptr;
    CloseBatch();
    if (g_D3D.oneBatchPerBuffer)
        g_b.minPooled = kPooledVerticesOneBatch;
}

// Frees the listed buffers and the memory block. The inline cursor is cleared first, because
// CloseBatch syncs it and would otherwise write its count into a freed record. Ring and block are
// made again on demand.
void GR_D3D_FreeVertexBuffers()
{
    g_b.batch.next = g_b.batch.end = nullptr; // its buffer goes
    while (NativeVertexBuffer* vb = g_b.head) {
        Unlink(vb);
        DestroyBuffer(vb);
    }
    g_b.single = nullptr;
    MemoryManager::Free(g_b.block);
    g_b.block = nullptr;
    g_b.blockCount = 0;
    g_b.batch.current = nullptr;
    CloseBatch();
}

// Draws count vertices from a buffer that is already filled. The flush keeps the drawing order and
// applies pending state; the texture is set after it because the flushed batch sets its own.
void GR_D3D_DrawVertexBuffer(int type, int count, NativeTexture* texture, NativeVertexBuffer* vb)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!vb || count < 1)
        return;
    GraphicsFlush();
    if (!device || !vb->buffer)
        return;
    GR_D3D_SetTexture(Shader_BaseTextureStage(), texture);
    vb->Unlock();
    if (!SetVertexLayout(device, vb->format))
        return;
    // lockStart is 0 for a buffer filled by Upload, which doesn't change it, so the draw starts at
    // the first vertex.
    device->SetStreamSource(0, vb->buffer, uint32_t(vb->lockStart) * uint32_t(vb->stride), uint32_t(vb->stride));
    const uint32_t drawType = type >= PRIM_POINTLIST && type <= PRIM_TRIANGLEFAN ? uint32_t(type) : uint32_t(PRIM_POINTLIST);
    device->DrawPrimitive(drawType, 0, GR_D3D_PrimitiveCount(type, uint32_t(count)));
    ++g_DebugOverlay.drawBatches;
}

bool GR_D3D_CanFreezePrimitive(int) { return true; }
bool GR_D3D_FrozenBufferValid(const NativeVertexBuffer*) { return true; }

// Builds a static buffer and fills it at once, or returns null without a device, vertices or a
// known format. The caller owns the result and returns it through GR_D3D_FreeFrozenBuffer.
NativeVertexBuffer* GR_D3D_CreateFrozenBuffer(int format, int vertices, const void* bytes, size_t count)
{
    if (!GR_D3D_Device() || vertices <= 0 || GR_D3D_FVFVertexSize(GR_D3D_StrideToFVF(format)) <= 0)
        return nullptr;
    NativeVertexBuffer* vb = NewRecord();
    vb->Create(format, vertices, 0);
    if (!vb->buffer) {
        MemoryManager::Free(vb);
        return nullptr;
    }
    vb->Upload(bytes, count);
    return vb;
}

void GR_D3D_FreeFrozenBuffer(NativeVertexBuffer* vb)
{
    if (vb)
        DestroyBuffer(vb);
}

// Records stay in place with a null buffer, which Lock, Upload and GR_D3D_DrawVertexBuffer test
// for.
void VertexBuffer_ReleaseDevice()
{
    for (int32_t id = 0; id < VertexBuffer_Count(); ++id)
        if (VertexBuffer* b = VertexBuffer_Get(id); b && b->native)
            b->native->Release();
}

// Accepts a plain stride as shorthand for a common layout: 24 is position 12, colour 4 and texture
// coordinates 8. Other values pass through as layout codes or vertex format ids.
int GR_D3D_StrideToFVF(int value)
{
    switch (value) {
    case 16: return FVF_XYZ | FVF_DIFFUSE;
    case 24: return FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
    case 36: return FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;
    default: return value;
    }
}

// Adds up the parts a code names: position 12, normal 12, colour 4 and texture coordinates 8 make
// 36. An unknown vertex format id gives 0, which AllocVerts and GR_D3D_CreateFrozenBuffer treat as
// a refusal.
int GR_D3D_FVFVertexSize(int format)
{
    if (format & VertexFormat_IdBit) {
        const VertexFormat* f = VertexFormat_Find(format);
        return f ? f->stride : 0;
    }
    int size = 0;
    if (format & FVF_XYZ) size += 12;
    if (format & FVF_XYZRHW) size += 16;
    if (format & FVF_NORMAL) size += 12;
    if (format & FVF_DIFFUSE) size += 4;
    if (format & FVF_TEX1) size += 8;
    return size;
}

// Counts whole primitives and drops leftovers: 7 vertices make 2 list triangles, or 5 in a strip.
// The strip and fan tests keep the unsigned subtraction from wrapping when there are too few
// vertices.
uint32_t GR_D3D_PrimitiveCount(int type, uint32_t n)
{
    switch (type) {
    case PRIM_LINELIST: return n / 2;
    case PRIM_LINESTRIP: return n >= 1 ? n - 1 : 0;
    case PRIM_TRIANGLELIST: return n / 3;
    case PRIM_TRIANGLESTRIP:
    case PRIM_TRIANGLEFAN: return n >= 2 ? n - 2 : 0;
    default: return n;
    }
}

int GR_D3D_MinPooledVertices() { return g_b.minPooled; }
uint64_t GR_D3D_BufferFrame() { return g_b.frame; }
