#pragma once
// The vertex batcher: every 2D and 3D draw asks GR_D3D_AllocVerts for room for
// N vertices of a primitive type, a texture and a vertex format, writes them
// there and leaves. The open batch grows while the texture, the type, the
// format (as the caller gave it) and the GPU states stay the same and it is not
// a strip or fan; GraphicsFlush then issues one device draw call. Vertices live
// in device vertex buffers locked for writing (one ring buffer shared by all
// formats, or a pool of buffers per format that are reused four frames after
// their last use) or, in the fallback mode, a memory block drawn from user
// memory. Main thread only; the caller must finish writing before its next
// call into the batcher, since any call may flush.
//
// The vertex batcher with its ring buffer (2,359,296 bytes, started again at each frame), buffer
// pool and memory-block modes (Graphics_Batch.h: GR_D3D_AllocVerts, whose common case, the open
// batch growing in the ring, is inline over the open batch's state in BatchDetail; GraphicsFlush).
#include <cstddef>
#include <cstdint>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics_API/GPUState.h"

namespace Host {
class GraphicsVertexBuffer;
}
struct NativeTexture;

// Built-in vertex layouts (little-endian floats unless said):
// 16 bytes {x, y, z, colour 0xAARRGGBB}, 24 bytes {x, y, z, colour, u, v},
// 36 bytes {x, y, z, nx, ny, nz, colour, u, v}.
struct Vertex2D {
    float x, y, z;
    uint32_t colour;
};
struct VertexTex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex2D) == 16 && sizeof(VertexTex) == 24 && sizeof(Vertex3D) == 36);

// Primitive types (the device's numbering).
enum : int { PRIM_POINTLIST = 1, PRIM_LINELIST = 2, PRIM_LINESTRIP = 3, PRIM_TRIANGLELIST = 4, PRIM_TRIANGLESTRIP = 5, PRIM_TRIANGLEFAN = 6 };

// Vertex-buffer modes ("VertexBufferMethod", "-multivb", "-novb").
enum : int { VERTEX_BUFFER_SINGLE = 0, VERTEX_BUFFER_POOL = 1, VERTEX_BUFFER_NONE = 2 };


constexpr int GR_D3D_MaxBatchVerts = 65536;
constexpr int GR_D3D_MaxBatchBytes = 2359296;

enum NativeVertexBufferFlags : uint32_t {
    VertexBuffer_Locked = 1,
    VertexBuffer_Dynamic = 2,
    VertexBuffer_Written = 4,    // written in the current frame
    VertexBuffer_ByteCounted = 8, // lock start, used and capacity count bytes
};

// One device vertex buffer: in the batcher's pool list, or held by a frozen
// vertex buffer of the vertex-buffer built-ins.
struct NativeVertexBuffer {
    NativeVertexBuffer* prev;
    NativeVertexBuffer* next;
    uint32_t flags;
    Host::GraphicsVertexBuffer* buffer;
    int32_t format;    // fixed-function code or vertex format id (0 for the ring buffer)
    int32_t stride;    // bytes per vertex of that format
    int32_t lockStart; // "used" when last locked
    int32_t used;      // vertices (or bytes) handed out
    int32_t capacity;  // vertices (or bytes)
    uint8_t* locked;   // the memory of the last lock; null when unlocked
    uint64_t lastWrittenFrame;

    void Init();
    // options: 2 dynamic (system-memory pool), 8 byte-counted. Always true: a
    // buffer that cannot be made stops the runner.
    bool Create(int32_t format, int32_t capacity, uint32_t options);
    void Lock();
    void Unlock();
    // Copies up to the buffer's size from offset 0 (nothing while locked or for null data).
    void Upload(const void* data, size_t bytes);
    // Releases the device buffer, keeps the record.
    void Release();
};

// The mode from the command line, else from "VertexBufferMethod" (0, 1, 2; other values change nothing).
void GR_D3D_ReadVertexBufferMethod(int iniValue);
// display_set_windows_vertex_buffer_method: flushes, then sets the mode (0, 1, 2; other values change nothing).
void GR_D3D_SetVertexBufferMethod(int mode);
int GR_D3D_GetVertexBufferMethod();

// Room for count vertices; the caller writes exactly count vertices of the
// format's stride there. format: a stride of 16, 24 or 36, a fixed-function
// code or a vertex format id. Null only for a format of unknown size.
inline void* GR_D3D_AllocVerts(int type, NativeTexture* texture, int format, int count);
// Gives back the last count vertices of the latest allocation.
void GR_D3D_TrimVerts(int count);
// Draws the open batch, if any, then sends the pending GPU states.
void GraphicsFlush();
// A texture about to go: a batch drawing with it is drawn first and forgets it.
void Batch_ForgetTexture(NativeTexture* texture);
// Marks the batch closed after a draw made past the batcher.
void GR_D3D_CloseBatch();
// End of frame for the buffers (after the frame's last flush).
void GR_D3D_EndFrameBuffers();
// Releases every pooled buffer, the ring buffer and the memory block.
void GR_D3D_FreeVertexBuffers();
// Draws count vertices of a frozen buffer; nothing for a null buffer or count < 1.
void GR_D3D_DrawVertexBuffer(int type, int count, NativeTexture* texture, NativeVertexBuffer* buffer);
bool GR_D3D_CanFreezePrimitive(int type);
bool GR_D3D_FrozenBufferValid(const NativeVertexBuffer* buffer);
// A static device buffer of a vertex format holding the bytes (cut to the
// buffer's size); null when there is no device or nothing to hold.
NativeVertexBuffer* GR_D3D_CreateFrozenBuffer(int format, int vertices, const void* bytes, size_t count);
// Releases a frozen buffer's device buffer and frees its record.
void GR_D3D_FreeFrozenBuffer(NativeVertexBuffer* buffer);
// Releases the device buffer of every vertex buffer of the scripts, keeping
// their records and frozen flags (the device goes).
void VertexBuffer_ReleaseDevice();

// 16, 24 and 36 to 0x42, 0x142 and 0x152; anything else unchanged.
int GR_D3D_StrideToFVF(int value);
// Bytes per vertex of a fixed-function code or a vertex format id (0 for an id
// that names no format).
int GR_D3D_FVFVertexSize(int format);
// The device's primitive count of n vertices (types outside 1..6 count as points).
uint32_t GR_D3D_PrimitiveCount(int type, uint32_t vertices);

// Pool settings of the device layer ("-intel"): the smallest pooled buffer.
int GR_D3D_MinPooledVertices();
// The frame counter (starts at 10).
uint64_t GR_D3D_BufferFrame();

// The batcher's open batch. Its state lives here so that the common case of
// GR_D3D_AllocVerts (the batch grows inside its locked ring buffer) is inline
// in every draw; everything else is the batcher's own (Graphics_Batch.cpp).
namespace BatchDetail {
struct OpenBatch {
    int type = -1;                    // -1: closed, nothing matches
    NativeTexture* texture = nullptr; // a marker of no texture while closed
    int format = 0;                   // as the caller gave it
    int code = 0;                     // fixed-function code (or vertex format id)
    int stride = 0;
    uint8_t* writeBase = nullptr;
    bool noExtend = true;
    bool inBlock = false; // this batch writes into the memory block
    NativeVertexBuffer* current = nullptr;
    // A batch that grows in a byte-counted buffer: the next vertex's place and
    // the end of the locked room; the buffer's used count catches up when the
    // batcher next looks at it. Both null for every other batch.
    uint8_t* next = nullptr;
    uint8_t* end = nullptr;
};
extern OpenBatch g_open;
// Every case of GR_D3D_AllocVerts.
void* AllocVerts(int type, NativeTexture* texture, int format, int count);
} // namespace BatchDetail

inline void* GR_D3D_AllocVerts(int type, NativeTexture* texture, int format, int count)
{
    BatchDetail::OpenBatch& b = BatchDetail::g_open;
    if (texture == b.texture && type == b.type && format == b.format && count > 0 && !g_GPUState.AnyDirty()) {
        const size_t bytes = size_t(count) * size_t(b.stride);
        if (bytes <= size_t(b.end - b.next)) {
            uint8_t* p = b.next;
            b.next += bytes;
            return p;
        }
    }
    return BatchDetail::AllocVerts(type, texture, format, count);
}
