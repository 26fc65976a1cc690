#pragma once
// Vertex formats and vertex buffers of scripts.
//
// A VertexFormat lists typed elements with their byte offsets, the vertex
// stride and the matching device vertex declaration; formats are built element
// by element, registered under an id (0x1000000 OR a counter that only grows)
// and looked up by id when vertex buffers are written and drawn. A format
// holds at most 32 elements: each carries its own bit, which the writers use
// to know when every element of a vertex is written.
//
// A VertexBuffer holds vertex bytes written value by value (or copied from a
// byte buffer) for one format, and, once frozen, a device vertex buffer in
// place of the bytes. The device work (declarations, frozen buffers, drawing)
// is done by the callers on the drawing floor; this module keeps the data.
// Main thread only.
//
// Vertex formats and the vertex buffers of scripts (Buffer_Vertex.h: elements, strides, device
// declarations, the format map with its one-entry cache, the buffer table and its growth rule; the
// device work is the callers').
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Host {
class GraphicsDevice;
class GraphicsVertexDeclaration;
}
struct NativeVertexBuffer;

constexpr int32_t VertexFormat_IdBit = 0x1000000;
constexpr int VertexFormat_MaxElements = 32;

enum VertexElementType : int32_t {
    VERTEX_TYPE_FLOAT1 = 1,
    VERTEX_TYPE_FLOAT2 = 2,
    VERTEX_TYPE_FLOAT3 = 3,
    VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5,
    VERTEX_TYPE_UBYTE4 = 6,
};

enum VertexElementUsage : int32_t {
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOUR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_BLENDWEIGHT = 5,
    VERTEX_USAGE_BLENDINDICES = 6,
    VERTEX_USAGE_PSIZE = 7,
    VERTEX_USAGE_TANGENT = 8,
    VERTEX_USAGE_BINORMAL = 9,
    VERTEX_USAGE_TESSFACTOR = 10,
    VERTEX_USAGE_POSITIONT = 11,
    VERTEX_USAGE_FOG = 12,
    VERTEX_USAGE_DEPTH = 13,
    VERTEX_USAGE_SAMPLE = 14,
};

// Bytes of an element type (0 for an unknown type).
int32_t VertexElement_Size(int32_t type);

struct VertexFormatElement {
    int32_t offset; // bytes from the vertex start
    int32_t type;
    int32_t usage;
    uint32_t bit;
};

class VertexFormat {
public:
    ~VertexFormat();
    // Appends an element after the earlier ones; the new stride.
    int32_t AddElement(int32_t type, int32_t usage, uint32_t bit);
    // Makes the device declaration (a console line when the device refuses it).
    void CreateNative(Host::GraphicsDevice* device);
    void ReleaseNative();

    int32_t id = -1;
    std::vector<VertexFormatElement> elements;
    Host::GraphicsVertexDeclaration* native = nullptr;
    uint32_t bits = 0;
    int32_t stride = 0;
    uint32_t usageMask = 0;
};

// The format of an id, or null (the last one found is cached).
VertexFormat* VertexFormat_Find(int32_t id);
// Gives a finished format the next id, keeps it and makes its declaration on
// the device (if any); the id.
int32_t VertexFormat_Register(VertexFormat* format, Host::GraphicsDevice* device);
// Deletes the format of an id (nothing for an unknown id). The caller draws
// whatever the batch holds first.
void VertexFormat_Delete(int32_t id);
// Deletes every format: runner end (after the batch was drawn).
void VertexFormat_FreeAll();

struct VertexBuffer {
    uint8_t* data = nullptr;  // zero-filled when made; null once frozen
    uint32_t capacity = 0;    // bytes
    uint32_t writeOffset = 0; // bytes written
    int32_t elementsWritten = 0;  // the fast writers' count in the current vertex
    int32_t elementCount = 0;     // of the format being written
    uint32_t bitsWritten = 0;     // the checking writers' bits of the current vertex
    int32_t vertexCount = 0;
    bool frozen = false;
    // Formats are named by id, so a format deleted meanwhile is found missing.
    int32_t writingFormat = -1;   // between vertex_begin and vertex_end
    int32_t contentsFormat = -1;  // the contents' format
    NativeVertexBuffer* native = nullptr; // a frozen buffer's device buffer
};

// A new buffer of size zeroed bytes in the first empty slot (the table grows
// by doubling from 32 slots); its id.
int32_t VertexBuffer_Create(uint32_t size);
// The buffer of an id, or null.
VertexBuffer* VertexBuffer_Get(int32_t id);
// Frees a buffer's bytes and record and empties its slot (the caller releases
// a frozen buffer's device buffer first).
void VertexBuffer_Delete(int32_t id);
// Frees the bytes of a frozen buffer (its device buffer holds them now).
void VertexBuffer_FreeData(VertexBuffer* buffer);
// Every buffer of the table (ids below the count may be empty: null).
int32_t VertexBuffer_Count();
// Room for one more vertex of stride bytes (and at least need bytes) behind
// the write offset: the capacity grows by half plus a vertex. False (nothing
// changed) when the buffer would pass VertexBuffer_MaxBytes.
constexpr uint32_t VertexBuffer_MaxBytes = 0x7FFFFFFFu;
bool VertexBuffer_Grow(VertexBuffer* buffer, uint32_t stride, uint32_t need);
// Frees every buffer's bytes and records: runner end (device buffers are
// released by the caller first).
void VertexBuffer_FreeAll();
