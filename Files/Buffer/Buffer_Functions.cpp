/*
 * Exposes byte buffers to scripts: InitBufferFunctions hands a table of names and handlers to
 * Function_Add. A handler converts its RValue arguments, finds the IBuffer of an index through the
 * buffer table and leaves the work to that object. Where the answer has a failure value, the
 * handler usually stores it in result first, so that an early return after a report leaves it
 * there. Copies from and to surfaces and vertex buffers go through helpers that check the range
 * before they touch memory. The code keeps no state of its own; that lives in the buffer, surface
 * and vertex tables.
 */
#include "Files/Buffer/Buffer_Functions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"

namespace {

// The default report of Checked, shared with Buffer_WriteByIndex so that both paths give scripts
// the same text.
const char* const kIllegalIndex = kBufferIllegalIndex;

// The old value is released before it is overwritten, so result must hold a valid RValue on entry.
// That lets a handler call this twice, first with the failure answer and then with the real one.
void SetReal(RValue& result, double d)
{
    RValue_Release(&result);
    RValue_SetReal(&result, d);
}

// The kind is changed after RValue_SetReal, so the value stays a real 1.0 or 0.0 under the bool
// tag.
void SetBool(RValue& result, bool b)
{
    RValue_Release(&result);
    RValue_SetReal(&result, b ? 1.0 : 0.0);
    result.kind = KIND_BOOL;
}

// The buffer named by args[index]; null after the report when there is none.
IBuffer* Checked(RValue* args, int index, const char* message = kIllegalIndex)
{
    // The report is expected to return here, so callers still have to test for null before they
    // use the buffer.
    IBuffer* buffer = Buffer_Get(OBGI32(args, index));
    if (!buffer)
        RuntimeError_Report(message, false);
    return buffer;
}

// The native texture and size of an existing surface; null when it has none.
NativeTexture* SurfacePixels(int32_t surface, int64_t* width, int64_t* height)
{
    if (!Surface_Exists(surface))
        return nullptr;
    *width = Surface_GetWidth(surface);
    *height = Surface_GetHeight(surface);
    // A caller that gets a texture can count on a width and height of at least 1, which the row
    // arithmetic below needs.
    if (*width <= 0 || *height <= 0)
        return nullptr;
    return GR_Texture_GetNative(Surface_GetTexture(surface));
}

// Pixels of a drawing surface, 32 bits each in the device's byte order (blue,
// green, red, alpha). The surface's rows into the buffer, row r at offset +
// r * (width * 4 + rowGap) (the mode is not used); nothing for a missing
// surface or pixels that do not fit the buffer.
void CopySurfaceIntoBuffer(IBuffer* buffer, int32_t surface, int32_t, int32_t offset, int32_t rowGap)
{
    int64_t w = 0, h = 0;
    NativeTexture* native = SurfacePixels(surface, &w, &h);
    if (!native)
        return;
    // The first and the last row (rows may run backwards with a negative gap)
    // both lie inside the buffer.
    const int64_t row = w * 4;
    // With a width of 16 a row is 64 bytes; a gap of 8 gives a stride of 72, and a gap of -128
    // gives -64, so each row lands below the one before.
    const int64_t stride = row + rowGap;
    // For 4 rows of 64 bytes at offset 0 and stride 72, last is 216 and the copy ends at 280, so
    // the buffer needs 280 bytes. The sums are done in 64 bits because the script picks both
    // offset and gap.
    const int64_t last = int64_t(offset) + (h - 1) * stride;
    // Row starts move evenly from offset to last, so when both ends fit, the rows between them fit
    // too.
    if (offset < 0 || last < 0 || int64_t(offset) + row > buffer->Size() || last + row > buffer->Size())
        return;
    // The pixels arrive in a block that this function has to free; without one the buffer is left
    // as it was.
    uint8_t* pixels = GR_Surface_ReadPixels(native, 0, 0, int(w), int(h));
    if (!pixels)
        return;
    // The source rows are packed back to back and only the destination uses the stride, so bytes
    // in a positive gap keep their old contents.
    for (int64_t r = 0; r < h; ++r)
        std::memcpy(buffer->Data() + offset + r * stride, pixels + r * row, static_cast<size_t>(row));
    MemoryManager::Free(pixels);
    // The highest byte written belongs to the last row, or to the first when rows run backwards,
    // hence the maximum. Offset 192 with stride -64 and 4 rows has last = 0, and the end passed on
    // is 192 + 64 = 256.
    buffer->UpdateUsed(std::max(int64_t(offset), last) + row);
}

// width * height pixels from offset, rows back to back, into the whole
// surface (the row gap is not used); nothing for a missing surface or pixels
// that do not fit the buffer.
void CopyBufferIntoSurface(IBuffer* buffer, int32_t surface, int32_t offset, int32_t)
{
    int64_t w = 0, h = 0;
    NativeTexture* native = SurfacePixels(surface, &w, &h);
    // The width and height are 64-bit, so the product is too: 16 by 4 pixels at offset 100 need a
    // buffer of at least 356 bytes.
    if (!native || offset < 0 || int64_t(offset) + w * h * 4 > buffer->Size())
        return;
    GR_Surface_WritePixels(buffer->Data() + offset, native, 0, 0, int(w), int(h));
}

// The buffer of an index argument of kind number, string, int32, int64 or bool
// only; other kinds name no buffer (and are not converted).
IBuffer* Lookup(RValue* args, int index)
{
    // The kind is tested before OBGI32 runs, and a miss is not reported, unlike in Checked; the
    // caller decides what a missing buffer means.
    switch (RValue_Kind(&args[index])) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL: return Buffer_Get(OBGI32(args, index));
    default: return nullptr;
    }
}

// Both failures that are reported here leave -1, which Buffer_Get turns into null if a script
// passes it on as an index.
void F_BufferCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    const int32_t size = OBGI32(args, 0);
    const int32_t kind = OBGI32(args, 1);
    const int32_t alignment = OBGI32(args, 2);
    // The size must be from 1 to BUFFER_MAX_SIZE. Buffer_Create does not repeat this test, so
    // other callers of it have to keep the range themselves.
    if (size <= 0 || size > BUFFER_MAX_SIZE) {
        RuntimeError_Report("buffer_create: Illegal size", false);
        return;
    }
    // From 1 to 1024 inclusive; a power of two is not asked for, so 3 passes as well as 4.
    if (alignment <= 0 || alignment > 1024) {
        RuntimeError_Report("buffer_create: Illegal alignment size", false);
        return;
    }
    // The kind is left to Buffer_Create, which raises the error for an unknown one and gives -1 as
    // the answer.
    SetReal(result, Buffer_Create(size, kind, alignment));
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // An index without a buffer is passed over with no report, so deleting twice does nothing the
    // second time unless the slot has been filled again.
    const int32_t index = OBGI32(args, 0);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer)
        return;
    // Buffer_Free deletes whatever the in-use count, so this test is what keeps a buffer alive
    // while something still works on it.
    if (buffer->InUse() > 0) {
        RuntimeError_Report("Cannot delete buffer, it's in use", false);
        return;
    }
    Buffer_Free(index);
}

// The value is handed over by pointer, unconverted, because how to read it depends on the type in
// argument 1. The answer is the return value of Write, or -1 for a bad index.
void F_BufferWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    if (IBuffer* buffer = Checked(args, 0))
        SetReal(result, buffer->Write(OBGI32(args, 1), &args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, 0.0);
    IBuffer* buffer = Checked(args, 0);
    if (!buffer)
        return;
    // A read outside the buffer shows as a nonzero return together with a plain number -3 in
    // result. All three tests are needed: a stored -3 that was read with return 0 must reach the
    // script unchanged, and other nonzero returns keep what Read put in result.
    if (buffer->Read(OBGI32(args, 1), &result) != 0 && RValue_Kind(&result) == KIND_NUMBER && result.val == -3.0) {
        RuntimeError_Report("Attempting to read from outside the buffer, returning 0", false);
        SetReal(result, 0.0);
    }
}

void F_BufferPoke(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0))
        buffer->Poke(OBGI32(args, 1), OBGI32(args, 2), &args[3]);
}

// Peek fills result itself. For a bad index nothing is written, so result keeps what the caller of
// the handler put there; buffer_md5, buffer_sha1 and buffer_base64_encode work the same way.
void F_BufferPeek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0))
        buffer->Peek(OBGI32(args, 1), OBGI32(args, 2), &result);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    if (IBuffer* buffer = Checked(args, 0))
        SetReal(result, buffer->Seek(OBGI32(args, 1), OBGI32(args, 2)));
}

// Passes 0 and -1 where buffer_save_ext passes the script's own arguments 2 and 3. The answer is 0
// whether or not the index named a buffer.
void F_BufferSave(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, 0.0);
    if (IBuffer* buffer = Checked(args, 0)) {
        ArgText name(args, 1);
        buffer->Save(name.get(), 0, -1);
    }
}

void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0)) {
        ArgText name(args, 1);
        buffer->Save(name.get(), OBGI32(args, 2), OBGI32(args, 3));
    }
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    ArgText name(args, 0);
    // The new buffer is loaded before it enters the table, so a failed load takes no slot. Until
    // Buffer_Adopt this function owns the object and must delete it on failure.
    IBuffer* buffer = new Buffer_Standard();
    if (!buffer->Load(name.get(), 0, -1, 0)) {
        delete buffer;
        RuntimeError_Report("Cannot load buffer file", false);
        return;
    }
    // From here the table owns the buffer; deleting it in this function would leave a dangling
    // slot.
    SetReal(result, Buffer_Adopt(buffer));
}

// Loads into an existing buffer. Script argument 2 becomes the last argument of Load, while 0 and
// -1 are fixed in the places that buffer_load_partial fills from its arguments 2 and 3.
void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0)) {
        ArgText name(args, 1);
        buffer->Load(name.get(), 0, -1, OBGI32(args, 2));
    }
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0)) {
        ArgText name(args, 1);
        buffer->Load(name.get(), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4));
    }
}

// Asynchronous saving and loading need the asynchronous result records, which
// this build does not have yet: these say so and answer -1.
void F_BufferCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, 0.0);
    const int32_t sourceIndex = OBGI32(args, 0);
    const int32_t destIndex = OBGI32(args, 3);
    IBuffer* source = Buffer_Get(sourceIndex);
    IBuffer* dest = Buffer_Get(destIndex);
    // One report serves for a missing source and a missing destination. It comes before the test
    // for equal indices, so the same bad index given twice is reported as illegal and not as a
    // copy onto itself.
    if (!source || !dest) {
        RuntimeError_Report("Illegal Source Buffer Index", false);
        return;
    }
    // Copy is never called from here with one slot as both source and destination.
    if (sourceIndex == destIndex) {
        RuntimeError_Report("Source and Destination buffers can't be the same", false);
        return;
    }
    source->Copy(OBGI32(args, 1), OBGI32(args, 2), dest, OBGI32(args, 4));
}

// Uses Lookup and not Checked, so that asking about a missing buffer answers false without raising
// a report.
void F_BufferExists(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetBool(result, Lookup(args, 0) != nullptr); }

// A missing buffer gives -1 silently; buffer_get_alignment does the same, whereas buffer_get_size
// and buffer_tell report it and then answer -1.
void F_BufferGetType(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Lookup(args, 0);
    SetReal(result, buffer ? buffer->Kind() : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Lookup(args, 0);
    SetReal(result, buffer ? buffer->Alignment() : -1);
}

// The arguments are not passed on in script order: Fill takes argument 4 ahead of argument 2, and
// then the value in args[3] by pointer. Swapping the two numbers would still compile.
void F_BufferFill(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0))
        buffer->Fill(OBGI32(args, 1), OBGI32(args, 4), OBGI32(args, 2), &args[3], -1, true);
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    if (IBuffer* buffer = Checked(args, 0))
        SetReal(result, buffer->Size());
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    if (IBuffer* buffer = Checked(args, 0))
        SetReal(result, buffer->Position());
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A bad index has already been reported by Checked, so the console line is kept for a buffer
    // that refused the size. Its ending tells a refusal while the buffer is in use from one for
    // another reason.
    IBuffer* buffer = Checked(args, 0);
    if (buffer && !buffer->Resize(OBGI32(args, 1)))
        dbg_csol->Output("buffer_resize: the size %d cannot be given to buffer %d%s\n", OBGI32(args, 1), OBGI32(args, 0),
                         buffer->InUse() > 0 ? " while it is in use" : "");
}

void F_BufferMd5(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0))
        buffer->MD5(&result, OBGI32(args, 1), OBGI32(args, 2));
}

void F_BufferSha1(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0))
        buffer->SHA1(&result, OBGI32(args, 1), OBGI32(args, 2));
}

void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0))
        buffer->Base64Encode(&result, OBGI32(args, 1), OBGI32(args, 2));
}

// Ownership runs as in buffer_load: the text is decoded into a buffer outside the table, which is
// deleted on failure and adopted on success.
void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    ArgText text(args, 0);
    IBuffer* buffer = new Buffer_Standard();
    if (!buffer->Base64Decode(text.get(), 0, -1)) {
        delete buffer;
        RuntimeError_Report("Cannot load buffer file", false);
        return;
    }
    SetReal(result, Buffer_Adopt(buffer));
}

// Decodes into an existing buffer, with script argument 2 in the place where buffer_base64_decode
// passes 0.
void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* buffer = Checked(args, 0)) {
        ArgText text(args, 1);
        buffer->Base64Decode(text.get(), OBGI32(args, 2), -1);
    }
}

// The argument is a data type and not a buffer index, so no lookup is made.
void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, Buffer_SizeOfType(OBGI32(args, 0)));
}

// Scripts get a handle in place of the address: the buffer's index in the
// handle range, never a raw pointer.
constexpr int64_t kBufferAddressHandleBase = 0x300000;

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Result is made a null pointer before the index is checked, so a bad index answers null after
    // the report.
    RValue_Release(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_PTR;
    const int32_t index = OBGI32(args, 0);
    if (!Buffer_Get(index)) {
        RuntimeError_Report("buffer_get_address: Illegal Buffer Index", false);
        return;
    }
    // Index 5 gives 0x300005. Index 0 gives 0x300000, so the first buffer differs from the null
    // answer.
    result.v64 = kBufferAddressHandleBase + index;
}

// Pixels between a buffer and a drawing surface.
void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Checked(args, 0, "Error in buffer_get_surface(): Illegal Buffer Index");
    if (!buffer)
        return;
    const int32_t surface = OBGI32(args, 1);
    // The surface is checked here for the sake of the report; CopySurfaceIntoBuffer returns
    // silently, also when the pixels do not fit.
    if (!Surface_Exists(surface)) {
        RuntimeError_Report("Error in buffer_get_surface(): surface does not exist", false);
        return;
    }
    CopySurfaceIntoBuffer(buffer, surface, OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4));
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Checked(args, 0, "Error in buffer_set_surface(): Illegal Buffer Index");
    if (!buffer)
        return;
    const int32_t surface = OBGI32(args, 1);
    if (!Surface_Exists(surface)) {
        RuntimeError_Report("Error in buffer_set_surface(): surface does not exist", false);
        return;
    }
    // Argument 2, the place of the mode in buffer_get_surface, is not read; offset and gap stand
    // at 3 and 4 in both calls.
    CopyBufferIntoSurface(buffer, surface, OBGI32(args, 3), OBGI32(args, 4));
}

// Vertex buffers into byte buffers. The checks shared by the three: a
// reported failure gives null; otherwise the buffer and its format.
VertexBuffer* VertexSource(int32_t id, const char* prefix, const char* missing, const char* verb, VertexFormat** format)
{
    char message[160];
    // The order of the tests matters: the later ones read through vb, which the first has found to
    // be there. On a failure *format is not written, so callers set it to null beforehand.
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (!vb) {
        std::snprintf(message, sizeof(message), "%s: %s", prefix, missing);
    } else if (vb->frozen) {
        std::snprintf(message, sizeof(message), "%s: Can't %s frozen vertex buffer.", prefix, verb);
    } else if (vb->vertexCount == 0 || vb->contentsFormat == -1) {
        // Both a vertex count of 0 and a missing contents format count as empty, since without a
        // format the size of a vertex is unknown.
        std::snprintf(message, sizeof(message), "%s: Can't %s empty vertex buffer.", prefix, verb);
    } else {
        *format = VertexFormat_Find(vb->contentsFormat);
        // The vertex buffer can come back with a null format, when the format it was filled with
        // is no longer registered. Callers have to test for that before they use the stride.
        return vb;
    }
    RuntimeError_Report(message, false);
    return nullptr;
}

// The first vertex and count of the _ext forms, the count clamped; false after the report.
bool VertexRange(const VertexBuffer* vb, const VertexFormat* format, int32_t first, int32_t* count, const char* prefix)
{
    // The first problem found is the one reported. Once the tests pass, at least one vertex lies
    // at or after first, so clamping cannot bring the count to 0: with 100 vertices, first 90 and
    // count 20, the count becomes 10.
    const char* problem = nullptr;
    if (*count <= 0)
        problem = "Specified number of verts invalid.";
    else if (first < 0 || first >= vb->vertexCount)
        problem = "Specified start vertex out of range.";
    else if (!format)
        problem = "vertex format is invalid.";
    if (problem) {
        char message[160];
        std::snprintf(message, sizeof(message), "%s: %s", prefix, problem);
        RuntimeError_Report(message, false);
        return false;
    }
    *count = std::min(*count, vb->vertexCount - first);
    return true;
}

// A new buffer of count vertices from first; its index or -1.
int32_t BufferOfVertices(const VertexBuffer* vb, const VertexFormat* format, int32_t kind, int32_t alignment, int32_t first,
                         int32_t count)
{
    // The format must not be null here. The stride is widened to 64 bits so that the product with
    // count cannot overflow: a stride of 24 and 100 vertices make 2400 bytes.
    const int64_t stride = format->stride;
    const int64_t bytes = stride * count;
    IBuffer* buffer = nullptr;
    int32_t index = -1;
    // The last test asks that the whole range has been written: first 10 and count 5 at stride 24
    // need a write offset of at least 360. A shorter one fails, where
    // buffer_copy_from_vertex_buffer would copy less.
    if (bytes > 0 && bytes <= BUFFER_MAX_SIZE && int64_t(first + count) * stride <= int64_t(vb->writeOffset)) {
        index = Buffer_Create(static_cast<int32_t>(bytes), kind, alignment);
        // For an unknown kind Buffer_Create gives -1 and Buffer_Get then gives null, so the one
        // test below catches a refused range and a failed creation alike.
        buffer = Buffer_Get(index);
    }
    if (!buffer) {
        RuntimeError_Report("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
        return index;
    }
    // The source starts at byte first * stride, 240 in the example above, and the new buffer is
    // exactly as long as the copied range.
    IBuffer_CopyFromMemory(buffer, vb->data, vb->writeOffset, first * stride, bytes, 0, false, false, false);
    return index;
}

// The same limits as in buffer_create, with the prefix naming the script function in the report.
bool AlignmentOk(int32_t alignment, const char* prefix)
{
    if (alignment > 0 && alignment <= 1024)
        return true;
    char message[160];
    std::snprintf(message, sizeof(message), "%s: Illegal alignment size", prefix);
    RuntimeError_Report(message, false);
    return false;
}

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    const char* prefix = "buffer_create_from_vertex_buffer";
    VertexFormat* format = nullptr;
    VertexBuffer* vb = VertexSource(OBGI32(args, 0), prefix, "Specified vertex buffer doesn't exist.", "create buffer from", &format);
    if (!vb || !AlignmentOk(OBGI32(args, 2), prefix))
        return;
    // This form does not go through VertexRange, which makes the test for the other two, and
    // BufferOfVertices reads the stride without one.
    if (!format) {
        RuntimeError_Report("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
        return;
    }
    SetReal(result, BufferOfVertices(vb, format, OBGI32(args, 1), OBGI32(args, 2), 0, vb->vertexCount));
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    const char* prefix = "buffer_create_from_vertex_buffer_ext";
    VertexFormat* format = nullptr;
    VertexBuffer* vb = VertexSource(OBGI32(args, 0), prefix, "Specified vertex buffer doesn't exist.", "create buffer from", &format);
    if (!vb || !AlignmentOk(OBGI32(args, 2), prefix))
        return;
    const int32_t first = OBGI32(args, 3);
    int32_t count = OBGI32(args, 4);
    // VertexRange may lower count in place, so it is the clamped value that goes on to
    // BufferOfVertices.
    if (!VertexRange(vb, format, first, &count, prefix))
        return;
    SetReal(result, BufferOfVertices(vb, format, OBGI32(args, 1), OBGI32(args, 2), first, count));
}

void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* prefix = "buffer_copy_from_vertex_buffer";
    VertexFormat* format = nullptr;
    VertexBuffer* vb = VertexSource(OBGI32(args, 0), prefix, "Illegal Vertex Buffer Index", "copy from", &format);
    if (!vb)
        return;
    const int32_t first = OBGI32(args, 1);
    int32_t count = OBGI32(args, 2);
    if (!VertexRange(vb, format, first, &count, prefix))
        return;
    // The destination is looked up last, so a fault in the vertex arguments is reported ahead of a
    // bad destination index.
    IBuffer* dest = Buffer_Get(OBGI32(args, 3));
    if (!dest) {
        RuntimeError_Report("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index", false);
        return;
    }
    // At stride 24, first 10 and count 5 cover bytes 240 to 360. If the write offset is 312, end
    // becomes 312 and 72 bytes, three vertices, are copied.
    const int64_t stride = format->stride;
    // Only vertices whose bytes were written are copied.
    const int64_t end = std::min<int64_t>((int64_t(first) + count) * stride, vb->writeOffset);
    // The first test drops a range whose start lies at or past the written end; the second bounds
    // the length before it is narrowed to 32 bits.
    if (end > int64_t(first) * stride && end - int64_t(first) * stride <= BUFFER_MAX_SIZE)
        dest->CopyFromBlock(vb->data, vb->writeOffset, static_cast<int32_t>(int64_t(first) * stride),
                            static_cast<int32_t>(end - int64_t(first) * stride), OBGI32(args, 4));
}

} // namespace

void InitBufferFunctions()
{
    struct Entry {
        const char* name;
        BuiltinHandler handler;
        int arguments;
    };
    // The handlers ignore the argument count they are called with, so the number here has to cover
    // the highest args index a handler reads: buffer_copy reads args[4] and is entered with 5.
    static const Entry kEntries[] = {
        {"buffer_create", F_BufferCreate, 3},
        {"buffer_delete", F_BufferDelete, 1},
        {"buffer_write", F_BufferWrite, 3},
        {"buffer_read", F_BufferRead, 2},
        {"buffer_poke", F_BufferPoke, 4},
        {"buffer_peek", F_BufferPeek, 3},
        {"buffer_seek", F_BufferSeek, 3},
        {"buffer_save", F_BufferSave, 2},
        {"buffer_save_ext", F_BufferSaveExt, 4},
        {"buffer_load", F_BufferLoad, 1},
        {"buffer_load_ext", F_BufferLoadExt, 3},
        {"buffer_load_partial", F_BufferLoadPartial, 5},
        {"buffer_save_async", F_BufferSaveAsync, 4},
        {"buffer_load_async", F_BufferLoadAsync, 4},
        {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
        {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
        {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
        {"buffer_copy", F_BufferCopy, 5},
        {"buffer_exists", F_BufferExists, 1},
        {"buffer_get_type", F_BufferGetType, 1},
        {"buffer_get_alignment", F_BufferGetAlignment, 1},
        {"buffer_fill", F_BufferFill, 5},
        {"buffer_get_size", F_BufferGetSize, 1},
        {"buffer_tell", F_BufferTell, 1},
        {"buffer_resize", F_BufferResize, 2},
        {"buffer_md5", F_BufferMd5, 3},
        {"buffer_sha1", F_BufferSha1, 3},
        {"buffer_base64_encode", F_BufferBase64Encode, 3},
        {"buffer_base64_decode", F_BufferBase64Decode, 1},
        {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
        {"buffer_sizeof", F_BufferSizeof, 1},
        {"buffer_get_address", F_BufferGetAddress, 1},
        {"buffer_get_surface", F_BufferGetSurface, 5},
        {"buffer_set_surface", F_BufferSetSurface, 5},
        {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
        {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
        {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
    };
    // Functions are registered in the order of the array, so moving an entry changes the fixed
    // order that the header promises.
    for (const Entry& entry : kEntries)
        Function_Add(entry.name, entry.handler, entry.arguments, 0);
}
