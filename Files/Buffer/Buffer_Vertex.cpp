/*
 * Holds the vertex formats and the vertex buffers. A format is built up with AddElement, then
 * VertexFormat_Register gives it an id and a native declaration and puts it in a map, with the
 * last lookup cached. Vertex buffers sit in a slot table where null marks a free slot, and
 * VertexBuffer_Grow replaces their memory as they fill. Both tables own their objects, so pointers
 * from a lookup end with the matching delete or free-all call.
 */
#include "Files/Buffer/Buffer_Vertex.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Files/Base/Console.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Platform/MemoryManager.h"

namespace {

std::unordered_map<int32_t, VertexFormat*> g_formats;
VertexFormat* g_cached = nullptr;
int32_t g_nextFormat = 0;

std::vector<VertexBuffer*> g_buffers;

uint8_t DeclType(int32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1: return Host::Gfx::DECLTYPE_FLOAT1;
    case VERTEX_TYPE_FLOAT2: return Host::Gfx::DECLTYPE_FLOAT2;
    case VERTEX_TYPE_FLOAT3: return Host::Gfx::DECLTYPE_FLOAT3;
    case VERTEX_TYPE_FLOAT4: return Host::Gfx::DECLTYPE_FLOAT4;
    case VERTEX_TYPE_COLOUR: return Host::Gfx::DECLTYPE_D3DCOLOR;
    case VERTEX_TYPE_UBYTE4: return Host::Gfx::DECLTYPE_UBYTE4;
    default: return Host::Gfx::DECLTYPE_FLOAT1;
    }
}

uint8_t DeclUsage(int32_t usage)
{
    using namespace Host::Gfx;
    // Usage codes start at 1 and index the table directly, so entry 0 is a filler: code 2 gives
    // DECLUSAGE_COLOR. Codes outside 1 to 14 fall back to position.
    static const uint8_t kUsages[15] = {DECLUSAGE_POSITION, DECLUSAGE_POSITION, DECLUSAGE_COLOR, DECLUSAGE_NORMAL,
                                        DECLUSAGE_TEXCOORD, DECLUSAGE_BLENDWEIGHT, DECLUSAGE_BLENDINDICES, DECLUSAGE_PSIZE,
                                        DECLUSAGE_TANGENT, DECLUSAGE_BINORMAL, DECLUSAGE_TESSFACTOR, DECLUSAGE_POSITIONT,
                                        DECLUSAGE_FOG, DECLUSAGE_DEPTH, DECLUSAGE_SAMPLE};
    return usage >= 1 && usage <= 14 ? kUsages[usage] : uint8_t(DECLUSAGE_POSITION);
}

void FreeBuffer(VertexBuffer* b)
{
    MemoryManager::Free(b->data);
    delete b;
}

} // namespace

int32_t VertexElement_Size(int32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1: return 4;
    case VERTEX_TYPE_FLOAT2: return 8;
    case VERTEX_TYPE_FLOAT3: return 12;
    case VERTEX_TYPE_FLOAT4: return 16;
    case VERTEX_TYPE_COLOUR:
    case VERTEX_TYPE_UBYTE4: return 4;
    default: return 0;
    }
}

VertexFormat::~VertexFormat() { ReleaseNative(); }

int32_t VertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit)
{
    // Elements are packed without padding: FLOAT3, COLOUR and FLOAT2 get the offsets 0, 12 and 16,
    // and the stride ends at 24.
    int32_t offset = 0;
    for (const VertexFormatElement& e : elements)
        offset += VertexElement_Size(e.type);
    elements.push_back(VertexFormatElement{offset, type, usage, bit});
    bits |= bit;
    // The usage is cut to its low five bits because a shift by 32 or more is undefined.
    usageMask |= 1u << (uint32_t(usage) & 31u);
    stride = offset + VertexElement_Size(type);
    return stride;
}

void VertexFormat::CreateNative(Host::GraphicsDevice* device)
{
    // An earlier declaration is released first, so this can be called again; with a null device
    // the format is left without one.
    ReleaseNative();
    if (!device)
        return;
    std::vector<Host::Gfx::VertexElement> list;
    list.reserve(elements.size() + 1);
    for (size_t i = 0; i < elements.size(); ++i) {
        const VertexFormatElement& e = elements[i];
        // Counts the earlier elements of the same usage, so that two texture coordinates become
        // indices 0 and 1 and do not collide in the declaration.
        uint8_t usageIndex = 0;
        for (size_t k = 0; k < i; ++k)
            if (elements[k].usage == e.usage)
                ++usageIndex;
        list.push_back(Host::Gfx::VertexElement{0, uint16_t(e.offset), DeclType(e.type), Host::Gfx::DECLMETHOD_DEFAULT,
                                                DeclUsage(e.usage), usageIndex});
    }
    // The list is passed without a length, so this end marker is what stops the device from
    // reading on.
    list.push_back(Host::Gfx::DeclEnd);
    if (Host::Gfx::Failed(device->CreateVertexDeclaration(list.data(), &native))) {
        native = nullptr;
        dbg_csol->Output("Could not create native vertex format\n");
    }
}

void VertexFormat::ReleaseNative()
{
    if (native)
        native->Release();
    native = nullptr;
}

VertexFormat* VertexFormat_Find(int32_t id)
{
    if (g_cached && g_cached->id == id)
        return g_cached;
    auto it = g_formats.find(id);
    // A miss puts null in the cache, and the next lookup then goes to the map.
    g_cached = it == g_formats.end() ? nullptr : it->second;
    return g_cached;
}

int32_t VertexFormat_Register(VertexFormat* format, Host::GraphicsDevice* device)
{
    // The counter is not wound back when a format is deleted, so an old id does not come to name a
    // newer format.
    format->id = VertexFormat_IdBit | g_nextFormat++;
    g_formats[format->id] = format;
    format->CreateNative(device);
    return format->id;
}

void VertexFormat_Delete(int32_t id)
{
    auto it = g_formats.find(id);
    if (it == g_formats.end())
        return;
    // Without this, the next VertexFormat_Find would read the id of a deleted format.
    if (g_cached == it->second)
        g_cached = nullptr;
    delete it->second;
    g_formats.erase(it);
}

void VertexFormat_FreeAll()
{
    for (auto& [id, format] : g_formats)
        delete format;
    g_formats.clear();
    g_cached = nullptr;
}

int32_t VertexBuffer_Create(uint32_t size)
{
    auto* b = new VertexBuffer();
    // A size of 0 still allocates one byte, while capacity keeps the 0 that was asked for.
    b->data = static_cast<uint8_t*>(MemoryManager::Alloc(std::max<size_t>(size, 1), __FILE__, __LINE__, true));
    b->capacity = size;
    for (size_t i = 0; i < g_buffers.size(); ++i)
        if (!g_buffers[i]) {
            g_buffers[i] = b;
            return int32_t(i);
        }
    const size_t first = g_buffers.size();
    g_buffers.resize(first == 0 ? 32 : first * 2, nullptr);
    g_buffers[first] = b;
    return int32_t(first);
}

VertexBuffer* VertexBuffer_Get(int32_t id) { return id >= 0 && size_t(id) < g_buffers.size() ? g_buffers[size_t(id)] : nullptr; }

void VertexBuffer_Delete(int32_t id)
{
    if (VertexBuffer* b = VertexBuffer_Get(id)) {
        FreeBuffer(b);
        g_buffers[size_t(id)] = nullptr;
    }
}

// Gives back the bytes but keeps the object in its slot, so its id still finds it.
void VertexBuffer_FreeData(VertexBuffer* b)
{
    MemoryManager::Free(b->data);
    b->data = nullptr;
}

// The number of slots, free ones included: a bound for walking the ids, not a count of live
// buffers.
int32_t VertexBuffer_Count() { return int32_t(g_buffers.size()); }

bool VertexBuffer_Grow(VertexBuffer* b, uint32_t stride, uint32_t need)
{
    // Makes room for the larger of one vertex and need, in 64 bits so that the sum cannot wrap.
    const uint64_t wanted = uint64_t(b->writeOffset) + std::max(stride, need);
    if (b->capacity >= wanted)
        return true;
    // Grows by half plus one stride, or straight to what is wanted if that is more. A capacity of
    // 1000 at stride 24 becomes 1524; if 4990 bytes are wanted, it becomes 4990.
    uint64_t capacity = uint64_t(b->capacity) + b->capacity / 2 + stride;
    capacity = std::max(capacity, wanted);
    // Refusing before the allocation leaves the old data and capacity as they were.
    if (capacity > VertexBuffer_MaxBytes)
        return false;
    auto* grown = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, true));
    if (b->data)
        std::memcpy(grown, b->data, b->capacity);
    MemoryManager::Free(b->data);
    b->data = grown;
    b->capacity = uint32_t(capacity);
    return true;
}

void VertexBuffer_FreeAll()
{
    for (VertexBuffer*& b : g_buffers) {
        if (b)
            FreeBuffer(b);
        b = nullptr;
    }
    g_buffers.clear();
}
