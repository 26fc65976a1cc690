/*
 * Lets scripts describe vertex formats, fill vertex buffers and draw them. Elements are added to
 * one open format, which is registered when it ends; a buffer then goes through begin, writer
 * calls and end before it is submitted or frozen. Its writingFormat is set while it is being built
 * and its contentsFormat once it has ended, with -1 for none. Unfrozen contents are copied into
 * the draw batch, while frozen ones live in a native buffer and can't be written. Writers, submit
 * and freeze exist in a checking and a fast kind, exchanged by name at run time.
 */
#include "Files/Function/Function_VertexBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"

#define VB_HANDLER(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

namespace {

// The format under construction and the bit of its next element.
VertexFormat* g_building = nullptr;
// Zero means either that no format is open or that all 32 bits are used up. AddElement looks at
// g_building first, which tells the two apart.
uint32_t g_nextBit = 0;

// The largest buffer vertex_create_buffer_ext makes at once (it grows as it is written).
constexpr uint32_t kMaxCreateBytes = 256u << 20;

// Passes true where the milder reports in this file pass false. Callers still return after it, and
// new ones should too, rather than count on it not coming back.
void Fatal(const char* message) { RuntimeError_Report(message, true); }

// ---- Formats -----------------------------------------------------------------

VB_HANDLER(F_VertexFormatBegin)
{
    // Stays -1 even when the format is started; the id only comes from vertex_format_end.
    RValue_SetReal(&result, -1.0);
    if (argc != 0) {
        RuntimeError_Report("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    // Only one format can be open at a time. The open one is kept, and its elements are not lost
    // by this refusal.
    if (g_building) {
        RuntimeError_Report("vertex_format_begin(): Can't start a new format, still creating another one.", false);
        return;
    }
    g_building = new VertexFormat();
    g_nextBit = 1;
}

// Appends an element with the next bit; the adder's name gives its messages.
void AddElement(const char* adder, int32_t type, int32_t usage)
{
    char message[128];
    if (!g_building) {
        std::snprintf(message, sizeof message, "%s(): haven't started a new format.", adder);
        RuntimeError_Report(message, false);
        return;
    }
    // The bit runs 1, 2, 4 and so on up to 0x80000000, and the next shift gives 0. A format
    // therefore holds 32 elements and the 33rd is refused.
    if (g_nextBit == 0) {
        std::snprintf(message, sizeof message, "%s(): Too many elements", adder);
        RuntimeError_Report(message, false);
        return;
    }
    // The bit identifies the element within its format; ElementFor collects these bits to know
    // when a vertex is complete.
    g_building->AddElement(type, usage, g_nextBit);
    g_nextBit <<= 1;
}

VB_HANDLER(F_VertexFormatAddPosition) { AddElement("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION); }
VB_HANDLER(F_VertexFormatAddPosition3D) { AddElement("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION); }
VB_HANDLER(F_VertexFormatAddColour) { AddElement("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR); }
VB_HANDLER(F_VertexFormatAddNormal) { AddElement("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL); }
// Both registered spellings, textcoord and texcoord, lead here, so messages say textcoord for
// either. The colour and color names share a handler in the same way.
VB_HANDLER(F_VertexFormatAddTexcoord) { AddElement("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD); }

VB_HANDLER(F_VertexFormatAddCustom)
{
    const int32_t type = OBGI32(args, 0), usage = OBGI32(args, 1);
    // Both range checks apply only when an element could be added. Otherwise AddElement gives its
    // own message about the missing format or the full one. The comparisons rely on the type and
    // usage constants being numbered without gaps between their ends.
    if (g_building && g_nextBit != 0 && (type < VERTEX_TYPE_FLOAT1 || type > VERTEX_TYPE_UBYTE4)) {
        RuntimeError_Report("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (g_building && g_nextBit != 0 && (usage < VERTEX_USAGE_POSITION || usage > VERTEX_USAGE_SAMPLE)) {
        RuntimeError_Report("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    AddElement("vertex_format_add_custom", type, usage);
}

VB_HANDLER(F_VertexFormatEnd)
{
    if (!g_building) {
        RuntimeError_Report("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    // Registering hands the format over, so the pointer is cleared without a delete. The script
    // gets the id that vertex_begin expects.
    RValue_SetReal(&result, VertexFormat_Register(g_building, GR_D3D_Device()));
    g_building = nullptr;
    g_nextBit = 0;
}

VB_HANDLER(F_VertexFormatDelete)
{
    const int32_t id = int32_t(uint32_t(OBGI32(args, 0)));
    // An unknown id is ignored without a message.
    if (!VertexFormat_Find(id))
        return;
    // Batched vertices refer to their format by id, so they have to be drawn before the format
    // goes.
    GraphicsFlush();
    VertexFormat_Delete(id);
}

// ---- Buffers -----------------------------------------------------------------

// A live buffer that may be written: not frozen.
VertexBuffer* Writable(int32_t id)
{
    // A missing buffer and a frozen one both come back as null, so callers give one message for
    // the two cases.
    VertexBuffer* b = VertexBuffer_Get(id);
    return b && !b->frozen ? b : nullptr;
}

// Leaves b->frozen alone: Submit clears the flag itself, and the delete and shutdown paths discard
// the whole buffer afterwards.
void ReleaseFrozen(VertexBuffer* b)
{
    GR_D3D_FreeFrozenBuffer(b->native);
    b->native = nullptr;
}

VB_HANDLER(F_VertexCreateBuffer)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 0) {
        Fatal("vertex_create_buffer: Illegal argument count");
        return;
    }
    // Only a starting size in bytes, since the writers grow the buffer as needed.
    RValue_SetReal(&result, VertexBuffer_Create(32768));
}

// A size past kMaxCreateBytes starts at that size (the buffer grows when written).
VB_HANDLER(F_VertexCreateBufferExt)
{
    // The lower bound lifts small requests, so 100 becomes 256.
    const uint32_t size = std::clamp(OBGU32(args, 0), 256u, kMaxCreateBytes);
    RValue_SetReal(&result, VertexBuffer_Create(size));
}

VB_HANDLER(F_VertexDeleteBuffer)
{
    // Stays -1 even after a successful delete.
    RValue_SetReal(&result, -1.0);
    if (argc != 1) {
        Fatal("vertex_delete_buffer: Illegal argument count");
        return;
    }
    const int32_t id = OBGI32(args, 0);
    VertexBuffer* b = VertexBuffer_Get(id);
    if (!b) {
        Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
        return;
    }
    // Pending draws go out first, then the native buffer is released, and the entry itself goes
    // last because b is not usable after that.
    GraphicsFlush();
    ReleaseFrozen(b);
    VertexBuffer_Delete(id);
}

VB_HANDLER(F_VertexBegin)
{
    VertexBuffer* b = Writable(OBGI32(args, 0));
    if (!b) {
        RuntimeError("Illegal vertex buffer specified");
        return;
    }
    VertexFormat* format = VertexFormat_Find(OBGI32(args, 1));
    if (!format) {
        RuntimeError("Illegal vertex format specified");
        return;
    }
    // Starting again writes over the old contents from the first byte; the memory already held is
    // kept.
    b->writeOffset = 0;
    b->vertexCount = 0;
    // Fast writers count calls in elementsWritten and checking writers gather bits in bitsWritten.
    // Both are cleared, so the buffer starts a fresh vertex with either kind.
    b->elementsWritten = 0;
    b->bitsWritten = 0;
    b->writingFormat = format->id;
    // Kept in the buffer so that FastWriter can tell the end of a vertex by counting calls.
    b->elementCount = int32_t(format->elements.size());
}

VB_HANDLER(F_VertexEnd)
{
    VertexBuffer* b = Writable(OBGI32(args, 0));
    if (!b) {
        RuntimeError("Illegal vertex buffer specified.");
        return;
    }
    // A leftover bit means a vertex was begun but not completed. Only the checking writers set
    // these bits, so the test covers their vertices and not those of the fast writers.
    if (b->bitsWritten != 0) {
        RuntimeError("Must finish writing vertex before end.");
        return;
    }
    // The format moves from being written to being held: submit and freeze look at contentsFormat,
    // and with writingFormat at -1 the checking writers refuse until the next vertex_begin.
    b->contentsFormat = b->writingFormat;
    b->writingFormat = -1;
}

// ---- Checking writers ----------------------------------------------------------

// The buffer a checking writer writes into; null after a report.
VertexBuffer* ForWrite(int argc, RValue* args, int registered)
{
    // The count is checked first, so the arguments are read only when they are all there.
    if (argc != registered) {
        Fatal("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    VertexBuffer* b = Writable(OBGI32(args, 0));
    if (!b) {
        Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (b->writingFormat == -1) {
        Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    const VertexFormat* format = VertexFormat_Find(b->writingFormat);
    // Room for a whole vertex is made at its first element, so the later elements of that vertex
    // need no check. A format that is no longer found passes through here, and ElementFor reports
    // it.
    if (b->bitsWritten == 0 && format && !VertexBuffer_Grow(b, uint32_t(format->stride), 0)) {
        Fatal("VERTEX BUILDER: vertex buffer too large");
        return nullptr;
    }
    return b;
}

// Where the first unwritten element of the usage (any usage: -1) and type
// goes in the current vertex; null after a report.
uint8_t* ElementFor(VertexBuffer* b, int32_t usage, int32_t type)
{
    // Elements may be written in any order, as each goes to its own offset. With position (bit 1),
    // colour (bit 2) and texcoord (bit 4), writing texcoord, position, colour collects 4, 5, then
    // 7, which equals the format's bits and completes the vertex.
    const VertexFormat* format = VertexFormat_Find(b->writingFormat);
    if (!format) {
        Fatal("VERTEX BUILDER: vertex format invalid\n\n");
        return nullptr;
    }
    bool matched = false;
    for (const VertexFormatElement& e : format->elements) {
        if (e.type != type || (usage >= 0 && e.usage != usage))
            continue;
        matched = true;
        // An element already written is passed over, so with two elements of the same type and
        // usage the first call fills the first one and the second call the next.
        if (b->bitsWritten & e.bit)
            continue;
        b->bitsWritten |= e.bit;
        // The address is taken before the offset moves on. The last element completes the vertex
        // below, and its bytes still belong to the old position.
        uint8_t* at = b->data + b->writeOffset + e.offset;
        if (b->bitsWritten == format->bits) {
            b->bitsWritten = 0;
            ++b->vertexCount;
            b->writeOffset += uint32_t(format->stride);
        }
        return at;
    }
    // matched tells the two failures apart: the format has such an element but it is already
    // filled, or it has none at all.
    Fatal(matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                  : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

// Turns a colour with red in the lowest byte, plus an alpha from 0 to 1, into a word with alpha
// highest and blue lowest. Colour 0x102030 with alpha 0.5 gives 0x7F302010, as 127.5 is cut to
// 127. Alphas outside 0 to 1 are clamped to 0 or 255.
uint32_t ColourWord(uint32_t colour, float alpha)
{
    const uint32_t a = uint32_t(std::clamp(Real_ToInt64Trunc(double(alpha) * 255.0), int64_t(0), int64_t(255)));
    return a << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// The bytes each writer stores, from its arguments after the buffer.
struct Value {
    // Sixteen bytes hold the largest value made here, four floats; a bigger writer needs a bigger
    // array.
    uint8_t bytes[16];
    uint32_t size;
};

Value Floats(RValue* args, int count)
{
    Value v{{}, uint32_t(count) * 4};
    for (int i = 0; i < count; ++i) {
        // Argument 0 is the buffer, so the values start at argument 1.
        const float f = OBGF(args, i + 1);
        std::memcpy(v.bytes + i * 4, &f, 4);
    }
    return v;
}

Value Word(uint32_t word)
{
    Value v{{}, 4};
    std::memcpy(v.bytes, &word, 4);
    return v;
}

Value Colour(RValue* args) { return Word(ColourWord(OBGU32(args, 1), OBGF(args, 2))); }

// Each argument keeps only its low 8 bits, so 255 stays 255 and 256 becomes 0.
Value UByte4(RValue* args)
{
    Value v{{}, 4};
    for (int i = 0; i < 4; ++i)
        v.bytes[i] = uint8_t(OBGU32(args, i + 1));
    return v;
}

// One instance exists for each combination of argument count, usage, type and value maker used in
// kWriters. ForWrite vets the buffer, Make reads the arguments, and ElementFor finds the place.
// The size Make produces has to equal the size of the element type, because the copy goes by
// v.size.
template <int Registered, int32_t Usage, int32_t Type, Value (*Make)(RValue*)>
void CheckedWriter(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    VertexBuffer* b = ForWrite(argc, args, Registered);
    if (!b)
        return;
    // ForWrite has already matched argc with Registered, so Make can read every argument it wants.
    const Value v = Make(args);
    if (uint8_t* at = ElementFor(b, Usage, Type))
        std::memcpy(at, v.bytes, v.size);
}

Value Position(RValue* args) { return Floats(args, 2); }
Value Position3D(RValue* args) { return Floats(args, 3); }
// The word is stored as the script gave it, without the channel swap and alpha scaling that Colour
// does.
Value Argb(RValue* args) { return Word(OBGU32(args, 1)); }
Value Float1(RValue* args) { return Floats(args, 1); }
Value Float2(RValue* args) { return Floats(args, 2); }
Value Float3(RValue* args) { return Floats(args, 3); }
Value Float4(RValue* args) { return Floats(args, 4); }

// ---- Fast writers ----------------------------------------------------------------

// Values in call order, whatever the format says. Only what keeps memory safe
// is checked: a live buffer with a format being written, and room for the value.
template <Value (*Make)(RValue*)>
void FastWriter(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    VertexBuffer* b = VertexBuffer_Get(OBGI32(args, 0));
    // A missing or frozen buffer, or one with no findable format being written, makes the call do
    // nothing, without a message.
    const VertexFormat* format = b && !b->frozen ? VertexFormat_Find(b->writingFormat) : nullptr;
    if (!format)
        return;
    const Value v = Make(args);
    // Room is asked for on each call, with the value's size passed along, because the values need
    // not add up to the format's stride.
    if (!VertexBuffer_Grow(b, uint32_t(format->stride), v.size))
        return;
    // The value goes to the next free byte and not to an element's offset, so calls have to follow
    // the format's own order and sizes for the vertex to line up.
    std::memcpy(b->data + b->writeOffset, v.bytes, v.size);
    b->writeOffset += v.size;
    // A vertex counts as complete after as many calls as the format has elements: with 3 elements,
    // every third call adds one to vertexCount.
    if (++b->elementsWritten == b->elementCount) {
        b->elementsWritten = 0;
        ++b->vertexCount;
    }
}

// ---- Submitting and freezing --------------------------------------------------------

NativeTexture* TextureOf(int64_t handle)
{
    const int id = TextureHandle_TextureId(handle);
    // A value that names no texture gives null, and the vertices are then submitted without one.
    return id >= 0 ? GR_Texture_GetNative(id) : nullptr;
}

// Moves ended contents into a native buffer. It returns false, with the buffer still unfrozen and
// its data kept, when there is no format, no vertex or no native buffer.
bool Freeze(VertexBuffer* b)
{
    const VertexFormat* format = VertexFormat_Find(b->contentsFormat);
    if (!format || b->vertexCount <= 0)
        return false;
    // Fast writers can leave more or fewer bytes than whole vertices need, so the smaller amount
    // is passed: 3 vertices of 20 bytes with 64 written pass 60, and with 50 written pass 50.
    const size_t bytes = std::min<size_t>(b->writeOffset, size_t(b->vertexCount) * size_t(format->stride));
    NativeVertexBuffer* native = GR_D3D_CreateFrozenBuffer(format->id, b->vertexCount, b->data, bytes);
    if (!native)
        return false;
    b->native = native;
    b->frozen = true;
    // The bytes are let go only after the native buffer has been created from them; freeing them
    // earlier would lose the contents if creation failed.
    VertexBuffer_FreeData(b);
    return true;
}

// Copies count vertices from first into the batch; bytes past what was written are zero.
void CopyIntoBatch(const VertexBuffer* b, const VertexFormat* f, int type, NativeTexture* texture, int first, int count)
{
    const size_t stride = size_t(f->stride);
    // The batch lends the memory to write into; when it gives none, these vertices are dropped.
    auto* out = static_cast<uint8_t*>(GR_D3D_AllocVerts(type, texture, f->id, count));
    if (!out)
        return;
    const size_t begin = size_t(first) * stride, size = size_t(count) * stride;
    // With a stride of 20, 3 vertices and 50 bytes written, 50 bytes are copied and the last 10
    // are zeroed. A start at or past the written bytes copies nothing, and the subtraction can't
    // go below zero.
    const size_t held = begin < b->writeOffset ? std::min<size_t>(size, b->writeOffset - begin) : 0;
    std::memcpy(out, b->data + begin, held);
    std::memset(out + held, 0, size - held);
}

void Submit(VertexBuffer* b, int type, NativeTexture* texture)
{
    if (b->frozen) {
        if (!b->native || !b->native->buffer || !GR_D3D_FrozenBufferValid(b->native)) {
            ReleaseFrozen(b);
            b->frozen = false;
            Freeze(b);
        }
        GR_D3D_DrawVertexBuffer(type, b->vertexCount, texture, b->native);
        return;
    }
    const VertexFormat* f = VertexFormat_Find(b->contentsFormat);
    if (!f) {
        Fatal("vertex_submit: vertex format invalid");
        return;
    }
    const int count = b->vertexCount;
    if (count <= 0 || f->stride <= 0)
        return;
    // Contents that fit go in one piece, whatever the primitive type. The product is taken in 64
    // bits so that a large count can't wrap round and seem small.
    if (uint64_t(count) * uint64_t(f->stride) < uint64_t(GR_D3D_MaxBatchBytes) && count < GR_D3D_MaxBatchVerts) {
        CopyIntoBatch(b, f, type, texture, 0, count);
        return;
    }
    // Larger contents go in whole primitives; strips and fans of that size are not drawn.
    const int unit = type == PRIM_POINTLIST ? 1 : type == PRIM_LINELIST ? 2 : type == PRIM_TRIANGLELIST ? 3 : 0;
    // Strips and fans share vertices between neighbouring primitives, so cutting them into
    // separate pieces would lose the primitives across each cut.
    if (unit == 0)
        return;
    // The largest vertex count within both limits, rounded down to whole primitives: room for 1000
    // vertices gives 999 for triangles. It is 0 when not even one primitive fits.
    const int chunk = unit * (std::min(GR_D3D_MaxBatchBytes / f->stride, GR_D3D_MaxBatchVerts) / unit);
    // The last piece takes what is left: 2700 vertices in pieces of 999 go as 999, 999 and 702.
    // The test on chunk keeps a piece size of 0 from looping for ever.
    for (int first = 0; first < count && chunk > 0; first += chunk)
        CopyIntoBatch(b, f, type, texture, first, std::min(chunk, count - first));
}

VB_HANDLER(F_VertexSubmit)
{
    // Stays -1 whether or not anything is drawn.
    RValue_SetReal(&result, -1.0);
    if (argc != 3) {
        Fatal("vertex_submit: Illegal argument count");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(OBGI32(args, 0));
    if (!b) {
        Fatal("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    // A buffer made from a byte buffer passes without vertex_end, because its maker sets
    // contentsFormat directly.
    if (b->contentsFormat == -1) {
        Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    const int32_t type = OBGI32(args, 1);
    // Frozen buffers take types up to triangle strips, and unfrozen ones go one further to fans,
    // which relies on the fan constant following the strip. GR_D3D_CanFreezePrimitive has its say
    // for unfrozen buffers as well.
    if (type < PRIM_POINTLIST || type > (b->frozen ? PRIM_TRIANGLESTRIP : PRIM_TRIANGLEFAN) || !GR_D3D_CanFreezePrimitive(type)) {
        Fatal("vertex_submit: Primitive type error.");
        return;
    }
    Submit(b, type, TextureOf(OBGPtr(args, 2)));
}

// Without the checks and their messages; a call no buffer can take does nothing.
VB_HANDLER(F_VertexSubmitFast)
{
    RValue_SetReal(&result, -1.0);
    // The count is tested before any argument is read, since this form can't count on three being
    // there.
    VertexBuffer* b = argc >= 3 ? VertexBuffer_Get(OBGI32(args, 0)) : nullptr;
    const int32_t type = b ? OBGI32(args, 1) : 0;
    // The same type range as the checking form, but without asking GR_D3D_CanFreezePrimitive.
    if (b && b->contentsFormat != -1 && type >= PRIM_POINTLIST && type <= (b->frozen ? PRIM_TRIANGLESTRIP : PRIM_TRIANGLEFAN))
        Submit(b, type, TextureOf(OBGPtr(args, 2)));
}

VB_HANDLER(F_VertexFreeze)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 1) {
        Fatal("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(OBGI32(args, 0));
    if (!b || b->frozen) {
        Fatal("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // Freezing releases the memory the writers write into, so a buffer still being built has to be
    // ended first.
    if (b->writingFormat != -1) {
        Fatal("vertex_freeze: must end the vertex builder first");
        return;
    }
    // The outcome is not passed on: a buffer without vertices stays unfrozen and writable, and the
    // script gets no message.
    Freeze(b);
}

VB_HANDLER(F_VertexFreezeFast)
{
    RValue_SetReal(&result, -1.0);
    VertexBuffer* b = VertexBuffer_Get(OBGI32(args, 0));
    // The same conditions as vertex_freeze, but a buffer that fails them is skipped in silence.
    if (b && !b->frozen && b->writingFormat == -1)
        Freeze(b);
}

VB_HANDLER(F_VertexGetNumber)
{
    RValue_SetReal(&result, 0.0);
    if (argc != 1) {
        Fatal("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* b = VertexBuffer_Get(OBGI32(args, 0));
    if (!b) {
        Fatal("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // Counts completed vertices, so one still being written is not included; freezing leaves the
    // number as it was.
    RValue_SetReal(&result, b->vertexCount);
}

VB_HANDLER(F_VertexGetBufferSize)
{
    const VertexBuffer* b = VertexBuffer_Get(OBGI32(args, 0));
    if (!b) {
        RValue_SetReal(&result, -1.0);
        RuntimeError("Vertex Buffer index is out of range");
        return;
    }
    // This is the buffer's capacity, not the number of bytes written so far.
    RValue_SetReal(&result, b->capacity);
}

// A new vertex buffer holding bytes of a byte buffer as vertices of a format:
// whole vertices only (bytes past the last whole vertex are not drawn).
VB_HANDLER(F_VertexCreateBufferFromBuffer)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 2) {
        Fatal("vertex_create_buffer_from_buffer: Illegal argument count");
        return;
    }
    const IBuffer* source = Buffer_Get(OBGI32(args, 0));
    if (!source) {
        Fatal("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* f = VertexFormat_Find(OBGI32(args, 1));
    if (!f) {
        Fatal("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
        return;
    }
    const uint32_t used = uint32_t(std::max(source->UsedSize(), 0));
    // The minimum of 256 means an empty source still gives a usable buffer, with 0 vertices.
    const int32_t id = VertexBuffer_Create(std::max(used, 256u));
    VertexBuffer* b = VertexBuffer_Get(id);
    if (!b || !b->data) {
        Fatal("vertex_create_buffer_from_buffer: could not create vertex buffer");
        return;
    }
    if (used > 0)
        std::memcpy(b->data, source->Data(), used);
    b->writeOffset = used;
    // 100 bytes with a stride of 24 make 4 vertices, and the last 4 bytes belong to none. A stride
    // of 0 gives no vertices and avoids a division by zero.
    b->vertexCount = f->stride > 0 ? int32_t(used / uint32_t(f->stride)) : 0;
    // Setting this directly stands in for vertex_begin and vertex_end, so the new buffer can be
    // submitted or frozen at once.
    b->contentsFormat = f->id;
    RValue_SetReal(&result, id);
}

// (buffer, format, source offset, vertex count): the bytes from the offset,
// wrapping round a wrap buffer's end, else stopping at the buffer's end. The
// count is cut to the vertices one pass over the buffer holds.
VB_HANDLER(F_VertexCreateBufferFromBufferExt)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 4) {
        Fatal("vertex_create_buffer_from_buffer_ext: Illegal argument count");
        return;
    }
    const IBuffer* source = Buffer_Get(OBGI32(args, 0));
    if (!source) {
        Fatal("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* f = VertexFormat_Find(OBGI32(args, 1));
    if (!f) {
        Fatal("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
        return;
    }
    const int64_t sourceSize = std::max(source->Size(), 0);
    const bool wrap = source->Kind() == eBuffer_Wrap;
    // Held in 64 bits so that the sums below can't overflow.
    int64_t offset = OBGI32(args, 2);
    // The remainder of a negative number is negative, so the size is added and the remainder taken
    // again: -4 in a wrap buffer of 100 bytes becomes 96. An empty wrap buffer gives 0 without
    // dividing. Other kinds clamp, so -4 becomes 0 and 150 becomes 100.
    offset = wrap ? (sourceSize > 0 ? ((offset % sourceSize) + sourceSize) % sourceSize : 0) : std::clamp<int64_t>(offset, 0, sourceSize);
    // For 100 bytes, offset 20 and stride 24, a plain buffer has 80 bytes left and holds 3
    // vertices. A wrap buffer offers all 100 from any offset and holds 4.
    const int64_t available = wrap ? sourceSize : sourceSize - offset;
    int64_t count = std::max<int64_t>(OBGI32(args, 3), 0);
    if (f->stride > 0)
        count = std::min<int64_t>(count, available / f->stride);
    else
        count = 0;
    const int64_t size = count * f->stride;
    // At least 1 byte is asked for, so a count of 0 still gives the script a buffer, just one
    // without vertices.
    const int32_t id = VertexBuffer_Create(uint32_t(std::max<int64_t>(size, 1)));
    VertexBuffer* b = VertexBuffer_Get(id);
    if (!b || !b->data) {
        Fatal("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
        return;
    }
    if (size > 0)
        IBuffer_CopyToMemory(b->data, size, source->Data(), sourceSize, offset, size, 0, false, wrap);
    b->writeOffset = uint32_t(size);
    b->vertexCount = int32_t(count);
    b->contentsFormat = f->id;
    RValue_SetReal(&result, id);
}

struct Row {
    const char* name;
    BuiltinHandler handler;
    // The number of arguments passed to Function_Add along with the handler.
    int count;
};

template <int Registered, int32_t Usage, int32_t Type, Value (*Make)(RValue*)>
constexpr BuiltinHandler Checked = CheckedWriter<Registered, Usage, Type, Make>;

// The writers and their two handlers.
struct WriterRow {
    const char* name;
    BuiltinHandler checked;
    BuiltinHandler fast;
};
// The count in each Checked entry includes the buffer and has to agree with the count registered
// for that name, or ForWrite would refuse correct calls. Texcoords reuse the two-float maker and
// normals the three-float one; only the usage differs.
const WriterRow kWriters[] = {
    {"vertex_position", Checked<3, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, Position>, FastWriter<Position>},
    {"vertex_position_3d", Checked<4, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, Position3D>, FastWriter<Position3D>},
    {"vertex_colour", Checked<3, VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, Colour>, FastWriter<Colour>},
    {"vertex_color", Checked<3, VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, Colour>, FastWriter<Colour>},
    {"vertex_argb", Checked<2, VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, Argb>, FastWriter<Argb>},
    {"vertex_texcoord", Checked<3, VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, Position>, FastWriter<Position>},
    {"vertex_normal", Checked<4, VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, Position3D>, FastWriter<Position3D>},
    {"vertex_float1", Checked<2, -1, VERTEX_TYPE_FLOAT1, Float1>, FastWriter<Float1>},
    {"vertex_float2", Checked<3, -1, VERTEX_TYPE_FLOAT2, Float2>, FastWriter<Float2>},
    {"vertex_float3", Checked<4, -1, VERTEX_TYPE_FLOAT3, Float3>, FastWriter<Float3>},
    {"vertex_float4", Checked<5, -1, VERTEX_TYPE_FLOAT4, Float4>, FastWriter<Float4>},
    {"vertex_ubyte4", Checked<5, -1, VERTEX_TYPE_UBYTE4, UByte4>, FastWriter<UByte4>},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast},
};

// Names must match kWriters letter for letter, as an unknown name gives null and that would be
// registered as the handler.
BuiltinHandler CheckedHandler(const char* name)
{
    for (const WriterRow& w : kWriters)
        if (std::strcmp(w.name, name) == 0)
            return w.checked;
    return nullptr;
}

} // namespace

void VertexFormat_RegisterFunctions()
{
    const Row rows[] = {
        {"vertex_format_begin", F_VertexFormatBegin, 0},
        {"vertex_format_delete", F_VertexFormatDelete, 1},
        {"vertex_format_end", F_VertexFormatEnd, 0},
        {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
        {"vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0},
        {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
        {"vertex_format_add_color", F_VertexFormatAddColour, 0},
        {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
        {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0},
        {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0},
        {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    };
    for (const Row& r : rows)
        Function_Add(r.name, r.handler, r.count, 1);
}

// Registers the checking kind of each writer, so that kind is in force until
// VertexBuffer_SelectWriters chooses otherwise.
void VertexBuffer_RegisterFunctions()
{
    const Row rows[] = {
        {"vertex_create_buffer", F_VertexCreateBuffer, 0},
        {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
        {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
        {"vertex_begin", F_VertexBegin, 2},
        {"vertex_end", F_VertexEnd, 1},
        {"vertex_position", CheckedHandler("vertex_position"), 3},
        {"vertex_position_3d", CheckedHandler("vertex_position_3d"), 4},
        {"vertex_colour", CheckedHandler("vertex_colour"), 3},
        {"vertex_color", CheckedHandler("vertex_color"), 3},
        {"vertex_argb", CheckedHandler("vertex_argb"), 2},
        {"vertex_texcoord", CheckedHandler("vertex_texcoord"), 3},
        {"vertex_normal", CheckedHandler("vertex_normal"), 4},
        {"vertex_float1", CheckedHandler("vertex_float1"), 2},
        {"vertex_float2", CheckedHandler("vertex_float2"), 3},
        {"vertex_float3", CheckedHandler("vertex_float3"), 4},
        {"vertex_float4", CheckedHandler("vertex_float4"), 5},
        {"vertex_ubyte4", CheckedHandler("vertex_ubyte4"), 5},
        {"vertex_submit", F_VertexSubmit, 3},
        {"vertex_freeze", F_VertexFreeze, 1},
        {"vertex_get_number", F_VertexGetNumber, 1},
        {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
        {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2},
        {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4},
    };
    for (const Row& r : rows)
        Function_Add(r.name, r.handler, r.count, 1);
}

// Replaces handlers by name, so the functions have to be registered beforehand. Submit and freeze
// switch together with the writers; built-ins not in kWriters keep their one handler.
void VertexBuffer_SelectWriters(bool validating)
{
    for (const WriterRow& w : kWriters)
        Function_Replace(w.name, validating ? w.checked : w.fast);
}

void VertexBuffer_Shutdown()
{
    // Pending vertices are drawn while their formats and buffers still exist; the steps below take
    // those away.
    GraphicsFlush();
    // Ids of deleted buffers may lie within the range, so each lookup is tested for null.
    for (int32_t id = 0; id < VertexBuffer_Count(); ++id)
        if (VertexBuffer* b = VertexBuffer_Get(id))
            ReleaseFrozen(b);
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    // A format begun but never ended was not registered, so VertexFormat_FreeAll does not know it
    // and it is deleted here. Clearing both variables lets vertex_format_begin start afresh.
    delete g_building;
    g_building = nullptr;
    g_nextBit = 0;
}
