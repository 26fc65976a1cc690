#pragma once
// The buffer table: small integer indices to buffer objects, owned by the
// table, the lowest free index reused first; and the "buffer_" built-ins.
//
// The buffer table (Buffer_Manager.h; a buffer the engine made for scripts is let go with
// Buffer_Release and lives, in its slot, until its last user lets go with Buffer_EndUse;
// Buffer_FreeAll at shutdown).
#include <cstdint>

#include "Files/Buffer/IBuffer.h"

// The lowest free index, growing the table (to 32, then doubling) when none is free.
int32_t Buffer_FindFreeSlot();
// A new buffer of the kind (fast for buffer_fast, standard for the others) in
// the lowest free slot; an unknown kind raises the fatal error and gives -1.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// A fixed buffer of alignment 1 over lent memory (freed with it when owns is set).
int32_t Buffer_CreateFromMemory(uint8_t* memory, int32_t size, bool owns);
// Puts a buffer the caller made into the lowest free slot; its index.
int32_t Buffer_Adopt(IBuffer* buffer);
// The buffer of the index, or null.
IBuffer* Buffer_Get(int32_t index);
// Deletes the buffer of the slot whatever its in-use count, and frees the slot.
void Buffer_Free(int32_t index);
// The engine lets go of a buffer it made and handed to scripts (an
// asynchronous event's): when the slot still holds the buffer of that serial,
// it is deleted now if nothing uses it, else it stays in its slot until its
// last user lets go (Buffer_EndUse). A buffer the scripts deleted meanwhile
// (its slot empty or holding a later buffer) is left alone.
void Buffer_Release(int32_t index, uint64_t serial);
// One user of the buffer of the slot lets go; a released buffer that nothing
// uses any more is deleted and its slot freed.
void Buffer_EndUse(int32_t index);
// Deletes every buffer; the runner's shutdown calls it (after BufferAsync_Reset,
// which drops the asynchronous groups that hold buffers).
void Buffer_FreeAll();
// Write through the index; -1 after "Illegal Buffer Index".
int Buffer_WriteByIndex(int32_t index, int32_t type, RValue* value);
// The report of an index that names no buffer.
extern const char kBufferIllegalIndex[];

