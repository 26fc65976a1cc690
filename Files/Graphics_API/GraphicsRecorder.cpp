/*
 * Stores primitives as plain vertex lists in main memory and replays them from device buffers.
 * AddPrimitive unrolls each primitive and asks Room for space, which relies on GrowArray. Draw
 * makes a missing buffer from its array, so the arrays stay the master copy and a buffer can be
 * dropped and rebuilt. Code that changes vertices after a Draw must call ReleaseBuffers, as
 * Recolour does, or the old geometry keeps being drawn.
 */
#include "Files/Graphics_API/GraphicsRecorder.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Platform/MemoryManager.h"

using namespace Host::Gfx;

namespace {

// Shared by all recorders and never cleared, so the message appears once per run.
bool g_saidTooLarge = false;

void SayTooLarge()
{
    if (g_saidTooLarge)
        return;
    g_saidTooLarge = true;
    dbg_csol->Output("3D geometry beyond %d vertices in one list is dropped\n", GraphicsRecorder_MaxVertices);
}

} // namespace

// For n > 0 the count already includes the new vertices on return, so the caller must fill them.
// The array may move, which makes earlier pointers into it invalid.
bool GraphicsRecorder::GrowArray(RecorderList* list, int n)
{
    if (n == 0)
        return true;
    if (n == -1) {
        if (list->count == list->capacity)
            return true;
        // An empty list ends with a null array and capacity 0.
        Vertex3D* fitted = nullptr;
        if (list->count > 0) {
            fitted = static_cast<Vertex3D*>(MemoryManager::Alloc(sizeof(Vertex3D) * size_t(list->count), __FILE__, __LINE__, false));
            std::memcpy(fitted, list->vertices, sizeof(Vertex3D) * size_t(list->count));
        }
        MemoryManager::Free(list->vertices);
        list->vertices = fitted;
        list->capacity = list->count;
        return true;
    }
    // Subtracting from the limit avoids the overflow that count + n could cause.
    if (n < 0 || n > GraphicsRecorder_MaxVertices - list->count)
        return false;
    const int need = list->count + n;
    if (need > list->capacity) {
        // The first allocation is exactly n; later ones double. With 1000 of 1000 used, 6 more
        // give a capacity of 2000. The last doubling stops at the limit, which the check above has
        // shown to be enough.
        int capacity = list->capacity == 0 ? n : list->capacity;
        while (capacity < need)
            capacity = capacity > GraphicsRecorder_MaxVertices / 2 ? GraphicsRecorder_MaxVertices : capacity * 2;
        auto* grown = static_cast<Vertex3D*>(MemoryManager::Alloc(sizeof(Vertex3D) * size_t(capacity), __FILE__, __LINE__, false));
        if (list->count > 0)
            std::memcpy(grown, list->vertices, sizeof(Vertex3D) * size_t(list->count));
        MemoryManager::Free(list->vertices);
        list->vertices = grown;
        list->capacity = capacity;
    }
    // Set only after the copy, which needs the old count.
    list->count = need;
    return true;
}

// Room for n more vertices at the end of a list; null (geometry dropped) past its limit.
Vertex3D* GraphicsRecorder::Room(RecorderListKind kind, int n)
{
    // The old count is read before GrowArray advances it, and the array pointer after, since the
    // array may have moved.
    RecorderList& list = lists[kind];
    const int at = list.count;
    if (!GrowArray(&list, n)) {
        SayTooLarge();
        return nullptr;
    }
    return list.vertices + at;
}

// A primitive that does not fit is dropped whole, never cut. Strips and fans with too few vertices
// for one triangle or line add nothing.
void GraphicsRecorder::AddPrimitive(int type, int count, const Vertex3D* v)
{
    if (count <= 0)
        return;
    Vertex3D* out = nullptr;
    switch (type) {
    case PRIM_TRIANGLELIST:
        if ((out = Room(RECORDER_TRIANGLES, count)))
            std::memcpy(out, v, sizeof(Vertex3D) * size_t(count));
        break;
    case PRIM_TRIANGLESTRIP:
        if (count < 3 || !(out = Room(RECORDER_TRIANGLES, 3 * (count - 2))))
            break;
        // A strip's odd triangles run the other way, so their outer corners are swapped to keep
        // one winding. Five vertices give 0 1 2, 3 2 1 and 2 3 4.
        for (int k = 0; k + 2 < count; ++k) {
            const bool even = k % 2 == 0;
            *out++ = v[even ? k : k + 2];
            *out++ = v[k + 1];
            *out++ = v[even ? k + 2 : k];
        }
        break;
    case PRIM_TRIANGLEFAN:
        if (count < 3 || !(out = Room(RECORDER_TRIANGLES, 3 * (count - 2))))
            break;
        // Every triangle starts at the hub: four vertices give 0 1 2 and 0 2 3.
        for (int k = 1; k + 1 < count; ++k) {
            *out++ = v[0];
            *out++ = v[k];
            *out++ = v[k + 1];
        }
        break;
    case PRIM_LINELIST:
        if ((out = Room(RECORDER_LINES, count)))
            std::memcpy(out, v, sizeof(Vertex3D) * size_t(count));
        break;
    case PRIM_LINESTRIP:
        if (count < 2 || !(out = Room(RECORDER_LINES, 2 * (count - 1))))
            break;
        // Inner vertices are written twice, as the end of one line and the start of the next: four
        // vertices become six.
        for (int k = 0; k + 1 < count; ++k) {
            *out++ = v[k];
            *out++ = v[k + 1];
        }
        break;
    default:
        if ((out = Room(RECORDER_POINTS, count)))
            std::memcpy(out, v, sizeof(Vertex3D) * size_t(count));
        break;
    }
}

void GraphicsRecorder::Recolour(uint32_t colour)
{
    // GraphicsRecorder_NoDrawColour has this bit set, so such geometry keeps its colours and its
    // buffers.
    if (recordedColour & 1u)
        return;
    // Keeps recordedColour even, so the next call gets past the test above. 0xFF0000FF is stored
    // as 0xFF0000FE.
    colour &= ~1u;
    // Vertices are matched by value alone; those of another colour stay as they are.
    for (RecorderList& list : lists)
        for (int i = 0; i < list.count; ++i)
            if (list.vertices[i].colour == recordedColour)
                list.vertices[i].colour = colour;
    ReleaseBuffers();
    recordedColour = colour;
}

void GraphicsRecorder::Draw(float x, float y, float z)
{
    // Pending batches go out before the world matrix changes under them.
    GraphicsFlush();
    Host::GraphicsDevice* device = GR_D3D_Device();
    // Leaves before any state is touched, so there is nothing to put back.
    if (!device)
        return;
    Matrix4 saved, moved, translation;
    GR_D3D_GetMatrix(MATRIX_WORLD, &saved);
    Matrix_BuildTranslation(&translation, x, y, z);
    Matrix_Multiply(&moved, translation, saved);
    GR_D3D_SetMatrix(MATRIX_WORLD, moved);
    GR_D3D_InvalidateViewBounds();
    const bool repeat = GR_D3D_GetTextureRepeat();
    GR_D3D_SetTextureRepeat(true);
    // The draws below go straight to the device, so requested states must be sent here first.
    g_GPUState.Apply();
    GR_D3D_SetTexture(Shader_BaseTextureStage(), texture);
    // The order must match RecorderListKind, as k indexes both.
    static const uint32_t kTypes[3] = {PT_TRIANGLELIST, PT_LINELIST, PT_POINTLIST};
    for (int k = 0; k < 3; ++k) {
        RecorderList& list = lists[k];
        if (!list.vertices || list.count <= 0)
            continue;
        if (!list.buffer) {
            // Recording is normally over by the first draw, so spare capacity is given back. This
            // may move the array, so list.vertices is read afterwards.
            GrowArray(&list, -1);
            list.buffer = GraphicsRecorder_CreateBuffer(list.vertices, list.count);
            // The buffer stays null, so the next Draw tries again; the other lists are still
            // drawn.
            if (!list.buffer)
                continue;
        }
        device->SetStreamSource(0, list.buffer, 0, sizeof(Vertex3D));
        device->SetFVF(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1);
        device->DrawPrimitive(kTypes[k], 0, GR_D3D_PrimitiveCount(int(kTypes[k]), uint32_t(list.count)));
    }
    GR_D3D_CloseBatch();
    GR_D3D_SetTextureRepeat(repeat);
    // The next drawing needs the earlier world matrix, and the view bounds must be invalidated
    // after this change too.
    GR_D3D_SetMatrix(MATRIX_WORLD, saved);
    GR_D3D_InvalidateViewBounds();
}

// The vertex arrays stay, so the next Draw can build the buffers again.
void GraphicsRecorder::ReleaseBuffers()
{
    for (RecorderList& list : lists) {
        if (list.buffer)
            list.buffer->Release();
        list.buffer = nullptr;
    }
}

void GraphicsRecorder::Free()
{
    ReleaseBuffers();
    for (RecorderList& list : lists) {
        MemoryManager::Free(list.vertices);
        // Back to null pointers and zero counts, so the recorder can be filled again. Its colour
        // and texture fields are not changed.
        list = RecorderList();
    }
}

// The caller owns the result and must call Release on it.
Host::GraphicsVertexBuffer* GraphicsRecorder_CreateBuffer(const Vertex3D* vertices, int count)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device || count <= 0)
        return nullptr;
    // The managed pool keeps the buffer through a device reset.
    Host::GraphicsVertexBuffer* buffer = nullptr;
    if (Failed(device->CreateVertexBuffer(uint32_t(sizeof(Vertex3D) * size_t(count)), USAGE_WRITEONLY,
                                          FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1, POOL_MANAGED, &buffer)))
        return nullptr;
    void* data = nullptr;
    if (!Failed(buffer->Lock(0, 0, &data, 0))) {
        std::memcpy(data, vertices, sizeof(Vertex3D) * size_t(count));
        buffer->Unlock();
    }
    return buffer;
}
