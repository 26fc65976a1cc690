/*
 * Saves and loads script values through a typed stream, as a kind word followed by that kind's
 * payload. WriteValue and ReadValue mirror each other, so a change to one layout needs the same
 * change in the other. Both recurse through arrays with a depth count, and loading also charges a
 * shared budget before it allocates array blocks. A failed read returns false up to
 * RValue_Deserialise, which releases what was built so far.
 */
#include "Files/Base/LoadBudget.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kSource = "Files/Code/Code_Main";

bool ReadValue(RValue* v, IValueStream* stream, int depth, LoadBudget* budget);

// An array of rows: the row count, then per row its length and elements. Every
// row needs at least its 4-byte length and every element its 4-byte kind, so
// larger counts cannot be genuine.
bool ReadArray(RValue* v, IValueStream* stream, int depth, LoadBudget* budget)
{
    if (!budget->Take(sizeof(RefArray)))
        return false;
    // Attached to v before anything else can fail, so that a failed load still finds the array and
    // the rows read so far when it frees v.
    RefArray* array = RefArray_Create(v);
    v->pRefArray = array;
    int32_t rows;
    // The sign is tested before the count is cast to unsigned. With 40 bytes left, at most 10 rows
    // pass; the budget then covers their size in memory, which the byte count does not limit.
    if (!stream->ReadS32(&rows) || rows < 0 || rows > stream->BytesLeft() / 4 ||
        !budget->TakeCount(uint64_t(rows), sizeof(RefArrayRow)))
        return false;
    if (rows == 0)
        return true;
    array->rows = static_cast<RefArrayRow*>(MemoryManager::Alloc(sizeof(RefArrayRow) * static_cast<size_t>(rows), kSource, __LINE__, true));
    array->rowCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t length;
        if (!stream->ReadS32(&length) || length < 0 || length > stream->BytesLeft() / 4 ||
            !budget->TakeCount(uint64_t(length), sizeof(RValue)))
            return false;
        if (length == 0)
            continue;
        RefArrayRow& row = array->rows[r];
        row.values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(length), kSource, __LINE__, true));
        row.length = length;
        for (int32_t c = 0; c < length; ++c)
            if (!ReadValue(&row.values[c], stream, depth + 1, budget))
                return false;
    }
    return true;
}

// Reads one value into v. On failure v still holds a value that frees cleanly.
bool ReadValue(RValue* v, IValueStream* stream, int depth, LoadBudget* budget)
{
    // Clearing the payload first means a read that fails after the kind is set leaves no stray
    // pointer behind for the release.
    v->v64 = 0;
    int32_t kind;
    // The top value has depth 0. The limit itself is accepted because WriteValue still writes an
    // empty array at that depth.
    if (depth > VALUE_MAX_SAVED_DEPTH || !stream->ReadS32(&kind)) {
        v->kind = KIND_UNDEFINED;
        return false;
    }
    v->kind = static_cast<uint32_t>(kind);
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return stream->ReadF64(&v->val);
    case KIND_STRING: {
        char* text;
        // The text's size is taken from the bytes consumed, zero byte included: "abc" counts as 4.
        const int64_t before = stream->BytesLeft();
        if (!stream->ReadString(&text))
            return false;
        // The text's copy and its holder.
        if (!budget->Take(static_cast<size_t>(before - stream->BytesLeft()) + sizeof(RefString))) {
            MemoryManager::Free(text);
            return false;
        }
        const uint32_t flags = v->flags;
        RValue_SetStringOwned(v, text);
        v->flags = flags;
        v->kind = static_cast<uint32_t>(kind);
        return true;
    }
    case KIND_ARRAY:
        return ReadArray(v, stream, depth, budget);
    case KIND_PTR: {
        // The eight bytes must still be consumed, or the next value would be read from the middle
        // of them.
        uint64_t address;
        // A saved address means nothing in this process: it restores as null.
        return stream->ReadU64(&address);
    }
    case KIND_INT32:
        return stream->ReadS32(&v->v32);
    case KIND_INT64: {
        uint64_t bits;
        if (!stream->ReadU64(&bits))
            return false;
        v->v64 = static_cast<int64_t>(bits);
        return true;
    }
    default:
        return true;
    }
}

} // namespace

namespace {

void WriteValue(const RValue* v, IValueStream* stream, int depth)
{
    stream->WriteS32(static_cast<int32_t>(v->kind));
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        stream->WriteF64(v->val);
        break;
    case KIND_STRING: {
        const char* text = RValue_GetStringText(v);
        stream->WriteString(text ? text : "\x04");
        break;
    }
    case KIND_ARRAY: {
        RefArray* array = v->pRefArray;
        // A missing array, or one already being written (an array that holds
        // itself), is written as an empty array so that the data reads back.
        if (!array || array->busy) {
            stream->WriteS32(0);
            break;
        }
        if (depth >= VALUE_MAX_SAVED_DEPTH) {
            RuntimeError("array nested too deeply to save");
            stream->WriteS32(0);
            break;
        }
        // Marks the array only while its own elements are written. An array held twice side by
        // side is therefore written in full both times, and only one nested inside itself comes
        // out empty.
        array->busy = 1;
        stream->WriteS32(array->rowCount);
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const RefArrayRow& row = array->rows[r];
            stream->WriteS32(row.length);
            for (int32_t c = 0; c < row.length; ++c)
                WriteValue(&row.values[c], stream, depth + 1);
        }
        array->busy = 0;
        break;
    }
    case KIND_PTR:
        stream->WriteU64(static_cast<uint64_t>(reinterpret_cast<intptr_t>(v->ptr)));
        break;
    case KIND_INT32:
        stream->WriteS32(v->v32);
        break;
    case KIND_INT64:
        stream->WriteU64(static_cast<uint64_t>(v->v64));
        break;
    default:
        break;
    }
}

} // namespace

void RValue_Serialise(const RValue* v, IValueStream* stream)
{
    WriteValue(v, stream, 0);
}

bool RValue_Deserialise(RValue* v, IValueStream* stream)
{
    // Measured before reading starts, while the bytes left still cover the whole value. A stream
    // with its own budget takes precedence, so that many small values cannot each claim a new one.
    LoadBudget own = LoadBudget::ForInput(uint64_t(stream->BytesLeft()));
    LoadBudget* budget = stream->Budget() != nullptr ? stream->Budget() : &own;
    if (ReadValue(v, stream, 0, budget))
        return true;
    // Releases a partly read array with its elements before the value is reset. On entry v must
    // hold nothing, because ReadValue overwrites its payload without releasing it.
    RValue_Free(v);
    RValue_SetUndefined(v);
    return false;
}
