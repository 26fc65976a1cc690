#pragma once
// The fields of the remote debugger's payloads: little-endian, no padding,
// written at the buffer's position (a grow buffer grows by doubling, so a
// payload of many small fields is not copied again at each one). Counted
// lists write a 0 first and the number of entries there at their end.
#include <cstddef>
#include <cstdint>

class IBuffer;

void Debug_WriteBytes(IBuffer* buffer, const void* bytes, size_t size);
void Debug_WriteU32(IBuffer* buffer, uint32_t value);
void Debug_WriteS32(IBuffer* buffer, int32_t value);
void Debug_WriteF32(IBuffer* buffer, float value);
void Debug_WriteF64(IBuffer* buffer, double value);
void Debug_WriteU64(IBuffer* buffer, uint64_t value);
// u32 (length + 1), the text's bytes and a zero byte; a null text as "<null>".
void Debug_WriteString(IBuffer* buffer, const char* text);

// A counted list: Begin writes the placeholder (the list's position), End
// writes the count there and goes back to where writing stopped.
int32_t Debug_BeginCount(IBuffer* buffer);
void Debug_EndCount(IBuffer* buffer, int32_t at, uint32_t count);
