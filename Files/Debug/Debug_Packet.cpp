/*
 * Appends numbers, strings and counted lists to a buffer, with every write ending in
 * Debug_WriteBytes, which enlarges a grow buffer first. The position returned by Debug_BeginCount
 * has to reach the matching Debug_EndCount, so lists can nest.
 */
#include "Files/Debug/Debug_Packet.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"

void Debug_WriteBytes(IBuffer* buffer, const void* bytes, size_t size)
{
    const int64_t end = int64_t(buffer->Position()) + int64_t(size);
    if (buffer->Kind() == eBuffer_Grow && end > buffer->Size()) {
        // Doubling from 100 bytes to fit an end of 300 gives 200, then 400; an empty buffer starts
        // from 64 because doubling 0 would never finish.
        int64_t grown = buffer->Size() > 0 ? buffer->Size() : 64;
        while (grown < end) grown *= 2;
        // Past the limit the exact size is tried, and if that is too large as well the buffer
        // keeps its size.
        if (grown > BUFFER_MAX_SIZE) grown = end;
        if (grown <= BUFFER_MAX_SIZE) buffer->Resize(int32_t(grown));
    }
    buffer->WriteData(bytes, int64_t(size), 1);
}

void Debug_WriteU32(IBuffer* buffer, uint32_t value) { Debug_WriteBytes(buffer, &value, sizeof value); }
void Debug_WriteS32(IBuffer* buffer, int32_t value) { Debug_WriteBytes(buffer, &value, sizeof value); }
void Debug_WriteF32(IBuffer* buffer, float value) { Debug_WriteBytes(buffer, &value, sizeof value); }
void Debug_WriteF64(IBuffer* buffer, double value) { Debug_WriteBytes(buffer, &value, sizeof value); }
void Debug_WriteU64(IBuffer* buffer, uint64_t value) { Debug_WriteBytes(buffer, &value, sizeof value); }

void Debug_WriteString(IBuffer* buffer, const char* text)
{
    if (text == nullptr) text = "<null>";
    const size_t length = std::strlen(text);
    Debug_WriteU32(buffer, uint32_t(length + 1));
    Debug_WriteBytes(buffer, text, length + 1);
}

int32_t Debug_BeginCount(IBuffer* buffer)
{
    const int32_t at = buffer->Position();
    Debug_WriteU32(buffer, 0);
    return at;
}

void Debug_EndCount(IBuffer* buffer, int32_t at, uint32_t count)
{
    const int32_t end = buffer->Position();
    buffer->Seek(eBuffer_SeekStart, at);
    Debug_WriteU32(buffer, count);
    buffer->Seek(eBuffer_SeekStart, end);
}
