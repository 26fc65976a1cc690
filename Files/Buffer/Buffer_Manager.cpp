/*
 * Keeps the buffers in one vector of pointers, where the index is the slot and null marks a free
 * one. Creating and adopting fill the lowest free slot and make the table the owner; the other
 * calls find their buffer through Buffer_Get, which checks the range. A buffer leaves at once
 * through Buffer_Free, or with its last user when it was released while in use.
 */
#include "Files/Buffer/Buffer_Manager.h"

#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"

namespace {
std::vector<IBuffer*> g_buffers;
} // namespace

const char kBufferIllegalIndex[] = "Illegal Buffer Index";

int32_t Buffer_FindFreeSlot()
{
    for (size_t i = 0; i < g_buffers.size(); ++i)
        if (!g_buffers[i])
            return static_cast<int32_t>(i);
    const size_t old = g_buffers.size();
    // With 32 slots all taken the table grows to 64 and slot 32 is returned. The slot stays null
    // until the caller stores a buffer, so a second call before that gives the same index.
    g_buffers.resize(old == 0 ? 32 : old * 2, nullptr);
    return static_cast<int32_t>(old);
}

int32_t Buffer_Adopt(IBuffer* buffer)
{
    const int32_t index = Buffer_FindFreeSlot();
    g_buffers[static_cast<size_t>(index)] = buffer;
    return index;
}

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment)
{
    switch (kind) {
    case eBuffer_Fast: return Buffer_Adopt(new Buffer_Fast(size, kind, alignment));
    case eBuffer_Fixed:
    case eBuffer_Grow:
    case eBuffer_Wrap:
    case eBuffer_VBuffer: return Buffer_Adopt(new Buffer_Standard(size, kind, alignment));
    default:
        RuntimeError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                     "buffer_vbuffer");
        return -1;
    }
}

int32_t Buffer_CreateFromMemory(uint8_t* memory, int32_t size, bool owns)
{
    return Buffer_Adopt(new Buffer_Standard(memory, size, eBuffer_Fixed, 1, owns));
}

IBuffer* Buffer_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_buffers.size())
        return nullptr;
    return g_buffers[static_cast<size_t>(index)];
}

void Buffer_Free(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer)
        return;
    // The slot is emptied before the delete, so a lookup made during destruction finds nothing.
    g_buffers[static_cast<size_t>(index)] = nullptr;
    delete buffer;
}

void Buffer_Release(int32_t index, uint64_t serial)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer || buffer->Serial() != serial)
        return;
    if (buffer->InUse() > 0)
        buffer->MarkReleased();
    else
        Buffer_Free(index);
}

void Buffer_EndUse(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer)
        return;
    buffer->RemoveUser();
    if (buffer->Released() && buffer->InUse() == 0)
        Buffer_Free(index);
}

void Buffer_FreeAll()
{
    for (IBuffer*& buffer : g_buffers) {
        delete buffer;
        buffer = nullptr;
    }
    // Swapping with an empty vector also gives back the storage, so a later creation starts again
    // from 32 slots.
    std::vector<IBuffer*>().swap(g_buffers);
}

int Buffer_WriteByIndex(int32_t index, int32_t type, RValue* value)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        RuntimeError_Report(kBufferIllegalIndex, false);
        return -1;
    }
    return buffer->Write(type, value);
}
