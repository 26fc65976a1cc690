// Buffers and sample formats.
#include <cstring>

#include "Files/Code/Code_Value.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Platform/MemoryManager.h"

namespace {

// Every new buffer points at this one array, so ReleaseLabel tells it from an allocated label by
// address, not by text. A label set to the same word through alBufferName is a separate block and
// is still freed.
const char kNewLabel[] = "test";

// bytes is the size of one sample of one channel, so a frame (one sample for every channel) takes
// channels * bytes.
struct FormatInfo {
    ALenum format;
    int channels;
    int bytes;
};

// Wider than what a buffer takes: the quad and surround rows let Format_Channels and Format_Bytes
// answer for those formats, but IsBufferFormat still refuses them as buffer data.
const FormatInfo kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1},           {AL_FORMAT_MONO16, 1, 2},           {AL_FORMAT_STEREO8, 2, 1},
    {AL_FORMAT_STEREO16, 2, 2},        {AL_FORMAT_QUAD8, 4, 1},            {AL_FORMAT_QUAD16, 4, 2},
    {AL_FORMAT_QUAD32, 4, 4},          {AL_FORMAT_51CHN8, 6, 1},           {AL_FORMAT_51CHN16, 6, 2},
    {AL_FORMAT_51CHN32, 6, 4},         {AL_FORMAT_61CHN8, 7, 1},           {AL_FORMAT_61CHN16, 7, 2},
    {AL_FORMAT_61CHN32, 7, 4},         {AL_FORMAT_71CHN8, 8, 1},           {AL_FORMAT_71CHN16, 8, 2},
    {AL_FORMAT_71CHN32, 8, 4},         {AL_FORMAT_QUAD8_LOKI, 4, 1},       {AL_FORMAT_QUAD16_LOKI, 4, 2},
    {AL_FORMAT_MONO_FLOAT32, 1, 4},    {AL_FORMAT_STEREO_FLOAT32, 2, 4},   {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8},
    {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8},
};

const FormatInfo* FindFormat(ALenum format)
{
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

// The formats a buffer takes: mono and stereo in 8, 16, float and double samples.
bool IsBufferFormat(ALenum format)
{
    // Each format accepted here needs a row in kFormats, because BufferData divides by the frame
    // size worked out from that row.
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE_EXT:
    case AL_FORMAT_STEREO_DOUBLE_EXT:
        return true;
    default:
        return false;
    }
}

void ReleaseLabel(ALbuffer_struct* buffer)
{
    // Compares pointers: the shared default label is static memory and must not reach the memory
    // manager.
    if (buffer->label != kNewLabel)
        MemoryManager::Free(const_cast<char*>(buffer->label));
}

// True when a source (live or deleted, which a later alGenSources hands out
// again unchanged) holds the buffer as its current buffer or in its queue.
bool BufferHeld(const ALCcontext* context, const ALbuffer_struct* buffer)
{
    if (buffer->queueOwner)
        return true;
    // Deleted sources count too: one that still points at the buffer would be left with a dangling
    // pointer once the buffer is freed, and would carry it into its next use.
    for (const ALsource_struct* list : {context->sourceHead, context->freeSources})
        for (const ALsource_struct* source = list; source; source = source->next)
            if (source->buffer == buffer)
                return true;
    return false;
}

// How a buffer holds the samples it is given.
enum class Holding { Refer, Copy, Adopt };

// A refused call frees an adopted block at once.
void BufferData(ALuint name, ALenum format, const void* data, ALsizei size, ALsizei frequency, Holding holding)
{
    ALContextLock hold;
    // Every early exit goes through here, so an adopted block is freed exactly once on failure.
    // AL_NO_ERROR means free only, used when there is no context to record an error in.
    auto refuse = [&](ALenum error) {
        if (error != AL_NO_ERROR)
            AL_SetError(error);
        if (holding == Holding::Adopt)
            MemoryManager::Free(const_cast<void*>(data));
    };
    if (!hold.context) {
        refuse(AL_NO_ERROR);
        return;
    }
    ALbuffer_struct* buffer = AL_FindBuffer(hold.context, name);
    if (!buffer) {
        refuse(AL_INVALID_NAME);
        return;
    }
    // A buffer marked inUse keeps its present samples; they are neither replaced nor freed under
    // whoever is reading them.
    if (size <= 0 || buffer->inUse || !data) {
        refuse(AL_INVALID_VALUE);
        return;
    }
    // Must come before the frame size: a format without a table row gives 0 channels and 0 bytes,
    // and the modulo below would divide by zero.
    if (!IsBufferFormat(format)) {
        refuse(AL_INVALID_ENUM);
        return;
    }
    // Only whole frames are taken. Stereo 16-bit has 2 * 2 = 4 bytes a frame, so 4096 bytes pass
    // (1024 frames) while 4098 leave a remainder of 2 and are refused.
    uint32_t frameSize = static_cast<uint32_t>(Format_Channels(format) * Format_Bytes(format));
    if (static_cast<uint32_t>(size) % frameSize != 0) {
        refuse(AL_INVALID_VALUE);
        return;
    }
    // Stays null for Refer, which records that the samples belong to the caller and that the
    // buffer must not free them.
    uint8_t* owned = nullptr;
    if (holding == Holding::Copy) {
        owned = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
        memcpy(owned, data, static_cast<size_t>(size));
        data = owned;
    } else if (holding == Holding::Adopt) {
        owned = static_cast<uint8_t*>(const_cast<void*>(data));
    }
    // The old block goes only after all checks have passed and any copy has been made, so a
    // refused call leaves the buffer as it was.
    MemoryManager::Free(buffer->ownedData);
    buffer->ownedData = owned;
    buffer->format = buffer->originalFormat = format;
    buffer->data = static_cast<const uint8_t*>(data);
    buffer->size = buffer->originalSize = static_cast<uint32_t>(size);
    buffer->frequency = frequency;
    buffer->frameSize = frameSize;
    buffer->frames = static_cast<uint32_t>(size) / frameSize;
    buffer->loopStart = 0;
}

}

// 0 for a format that is not in the table; callers that divide by the result must rule that out
// first.
int Format_Channels(ALenum format)
{
    const FormatInfo* info = FindFormat(format);
    return info ? info->channels : 0;
}

int Format_Bytes(ALenum format)
{
    const FormatInfo* info = FindFormat(format);
    return info ? info->bytes : 0;
}

// A linear search of the context's list. Callers hold the context lock for as long as they use the
// result, since alDeleteBuffers may free the buffer once the lock is released.
ALbuffer_struct* AL_FindBuffer(ALCcontext* context, ALuint name)
{
    for (ALbuffer_struct* buffer = context->bufferHead; buffer; buffer = buffer->next)
        if (buffer->name == name)
            return buffer;
    return nullptr;
}

// Does not touch the list: the caller unlinks the buffer first, or its neighbours keep pointers to
// freed memory. Samples given by reference are left to their owner.
void AL_FreeBuffer(ALbuffer_struct* buffer)
{
    ReleaseLabel(buffer);
    MemoryManager::Free(buffer->ownedData);
    delete buffer;
}

void alGenBuffers(ALsizei n, ALuint* names)
{
    ALContextLock hold;
    ALCcontext* context = hold.context;
    if (!context || !AL_CheckNameArray(n, names))
        return;
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer_struct* buffer = new ALbuffer_struct;
        // The counter moves on with each buffer and deletion does not turn it back, so a stale
        // name does not at once refer to a newer buffer.
        buffer->name = context->nextBufferName++;
        buffer->label = kNewLabel;
        buffer->previous = context->bufferTail;
        if (context->bufferTail)
            context->bufferTail->next = buffer;
        else
            context->bufferHead = buffer;
        context->bufferTail = buffer;
        names[i] = buffer->name;
    }
}

void alDeleteBuffers(ALsizei n, const ALuint* names)
{
    ALContextLock hold;
    ALCcontext* context = hold.context;
    if (!context || n <= 0 || !names)
        return;
    // A first pass that changes nothing: if one named buffer is held by a source, the whole call
    // is refused. With names {3, 4} and 4 queued, 3 survives as well. Zero and unknown names are
    // passed over.
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer_struct* buffer = names[i] != 0 ? AL_FindBuffer(context, names[i]) : nullptr;
        if (buffer && BufferHeld(context, buffer)) {
            AL_SetError(AL_INVALID_OPERATION);
            return;
        }
    }
    // Walks the buffers rather than the names, so a name given twice frees its buffer once. next
    // is read beforehand because the buffer may be gone by the end of the step.
    for (ALbuffer_struct* buffer = context->bufferHead; buffer;) {
        ALbuffer_struct* next = buffer->next;
        bool named = false;
        for (ALsizei i = 0; i < n && !named; ++i)
            named = names[i] == buffer->name;
        if (named && !buffer->inUse) {
            if (buffer->previous)
                buffer->previous->next = buffer->next;
            else
                context->bufferHead = buffer->next;
            if (buffer->next)
                buffer->next->previous = buffer->previous;
            else
                context->bufferTail = buffer->previous;
            AL_FreeBuffer(buffer);
        }
        buffer = next;
    }
}

ALboolean alIsBuffer(ALuint name)
{
    ALContextLock hold;
    return hold.context && name != 0 && AL_FindBuffer(hold.context, name) ? AL_TRUE : AL_FALSE;
}

// Keeps only the pointer: the caller's samples must stay in place until the buffer gets other data
// or is deleted.
void alBufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency)
{
    BufferData(name, format, data, size, frequency, Holding::Refer);
}

// The samples are copied before this returns, so the caller may release or reuse its memory right
// away.
void AL_BufferDataCopy(ALuint name, ALenum format, const void* data, ALsizei size, ALsizei frequency)
{
    BufferData(name, format, data, size, frequency, Holding::Copy);
}

// Takes over the block even when the call fails, so the caller must not free it afterwards. The
// block has to come from MemoryManager, which is what frees it.
void AL_BufferDataAdopt(ALuint name, ALenum format, void* block, ALsizei size, ALsizei frequency)
{
    BufferData(name, format, block, size, frequency, Holding::Adopt);
}

void alGetBufferi(ALuint name, ALenum parameter, ALint* value)
{
    ALContextLock hold;
    if (!hold.context)
        return;
    if (!value) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    ALbuffer_struct* buffer = name != 0 ? AL_FindBuffer(hold.context, name) : nullptr;
    if (!buffer) {
        AL_SetError(AL_INVALID_NAME);
        return;
    }
    switch (parameter) {
    case AL_FREQUENCY: *value = buffer->frequency; return;
    // Bits of one channel's sample, not of a frame: stereo 16-bit gives 2 * 8 = 16.
    case AL_BITS: *value = Format_Bytes(buffer->format) * 8; return;
    case AL_CHANNELS: *value = Format_Channels(buffer->format); return;
    case AL_SIZE: *value = static_cast<ALint>(buffer->size); return;
    default: AL_SetError(AL_INVALID_ENUM);
    }
}

void alBufferName(ALuint name, const char* text)
{
    ALContextLock hold;
    ALbuffer_struct* buffer = hold.context && name != 0 ? AL_FindBuffer(hold.context, name) : nullptr;
    if (!buffer || !text)
        return;
    // The previous label is released: the debug overlay reads labels only under the context lock.
    ReleaseLabel(buffer);
    // The buffer keeps its own duplicate, which ReleaseLabel frees on the next rename or on
    // deletion; the caller's text is not held.
    buffer->label = String_Duplicate(text);
}
