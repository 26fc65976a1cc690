/*
 * Builds, copies, moves and frees script values, and reads or writes array elements by one flat
 * index. Strings and arrays are shared by reference count; an array also records the address of
 * one owning value, which decides whether a write goes in place or into a fresh copy. An indexed
 * write runs from RValue_SetIndexed through Array_SetValue and Array_ElementForWrite to
 * MakeWritable, while a plain assignment copies into a temporary, frees the target and then moves.
 * Objects are reached through a table of hooks, which must be installed before object values can
 * hold anything new. An indexed copy or write that misses leaves its position in the global fault
 * record.
 */
#include "Files/Code/Code_Value.h"

#include <cstring>
#include <new>

#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

// Holds the latest miss only: RecordFault overwrites it and nothing here clears it.
ArrayIndexFault g_ArrayIndexFault;

namespace {

constexpr const char* kSource = "Files/Code/Code_Main";

// The hooks start null, so each call through the table tests its pointer first.
RValueObjectHooks g_objectHooks = {};

// Gives back the elements, the rows and then the array, since each block is reached through the
// next one. An element whose own array loses its last reference here only queues that array,
// because t_freeing is set while this runs.
void RefArray_FreeOne(RefArray* array)
{
    for (int32_t r = 0; r < array->rowCount; ++r) {
        RefArrayRow& row = array->rows[r];
        for (int32_t c = 0; c < row.length; ++c) {
            if (RValue_IsReleasable(&row.values[c])) {
                RValue_FreeSlow(&row.values[c]);
                RValue_SetUndefined(&row.values[c]);
            }
        }
        MemoryManager::Free(row.values);
    }
    MemoryManager::Free(array->rows);
    MemoryManager::Free(array);
}

// Arrays whose last reference went while another array was being freed wait
// here for the outermost free, so freeing nested arrays takes no stack per
// level however deep they go. The chain runs through the waiting arrays' owner
// fields (an array on its way out has no owner left to compare), so the list
// has nothing to destroy at thread end: arrays freed late in the process's
// exit, after this thread's thread-local objects are gone, still go.
constinit thread_local RefArray* t_pendingFrees = nullptr;
constinit thread_local bool t_freeing = false;

// With A holding B and B holding C, one reference each, the first call queues and pops A. Freeing
// A's element queues B and returns at once, the loop pops B, and that queues C in the same way.
void RefArray_Free(RefArray* array)
{
    array->owner = reinterpret_cast<RValue*>(t_pendingFrees);
    t_pendingFrees = array;
    if (t_freeing)
        return;
    t_freeing = true;
    while (RefArray* next = t_pendingFrees) {
        // The link is read before the free, because RefArray_FreeOne gives back the array that
        // holds it.
        t_pendingFrees = reinterpret_cast<RefArray*>(next->owner);
        RefArray_FreeOne(next);
    }
    t_freeing = false;
}

// Grows a block of count elements of the given size to newCount, new elements
// zero (a block that already has room is not cleared by ReAlloc).
template <class T>
T* GrowBlock(T* block, int32_t count, int32_t newCount)
{
    T* grown = static_cast<T*>(MemoryManager::ReAlloc(block, sizeof(T) * static_cast<size_t>(newCount), kSource, __LINE__));
    // Zero bytes make a valid element: an RValue becomes the number 0.0, a row gets length 0 and
    // no values. newCount must not be below count, or the size to clear would wrap around.
    std::memset(static_cast<void*>(grown + count), 0, sizeof(T) * static_cast<size_t>(newCount - count));
    return grown;
}

void RecordFault(int32_t row, int32_t column, const RefArray* array)
{
    g_ArrayIndexFault.fault = 1;
    g_ArrayIndexFault.row = row;
    g_ArrayIndexFault.column = column;
    g_ArrayIndexFault.rowCount = array ? array->rowCount : 0;
    // The row is looked up only after its range test, so a row outside the array gives -1 instead
    // of a read outside the block.
    g_ArrayIndexFault.rowLength = (array && row >= 0 && row < array->rowCount) ? array->rows[row].length : -1;
}

// The element at a flat index below one row's stride when the array's first
// row holds it (the usual one-dimensional read and write), else null: the
// index's row and column without the division.
RValue* FirstRowElement(const RefArray* array, int32_t index)
{
    // The cast refuses negative indices in the same test: -1 becomes 4294967295, which is not
    // below 32000.
    if (uint32_t(index) >= uint32_t(ARRAY_ROW_STRIDE) || array->rowCount <= 0 || index >= array->rows[0].length)
        return nullptr;
    return &array->rows[0].values[index];
}

// Gives v an array it may write into: a new one when it holds none, its own
// copy when the array is shared and owned by another value.
RefArray* MakeWritable(RValue* v)
{
    // Whatever else v held is given up, so a number or string written with an index becomes an
    // array.
    if (RValue_Kind(v) != KIND_ARRAY || v->pRefArray == nullptr) {
        RValue_Free(v);
        v->flags = 0;
        v->kind = KIND_ARRAY;
        v->pRefArray = RefArray_Create(v);
        return v->pRefArray;
    }
    RefArray* array = v->pRefArray;
    // With a count of 1, v is the sole holder and writes in place even if another owner is
    // recorded. An array without an owner is claimed by v, and other holders then copy when they
    // write.
    if (array->owner != v && array->owner != nullptr && array->refCount != 1)
        v->pRefArray = array = RefArray_Copy(array, v);
    else if (array->owner == nullptr)
        array->owner = v;
    return array;
}

} // namespace

// The bits move without any change to a count, so both values stand for the same single reference
// and source must not be freed afterwards. Without the change of owner, an array moved out of a
// temporary would keep the address of a dead stack slot.
void RValue_MoveInto(RValue* dest, RValue* source)
{
    *dest = *source;
    if (RValue_Kind(dest) == KIND_ARRAY && dest->pRefArray && dest->pRefArray->owner == source)
        dest->pRefArray->owner = dest;
}

// --- Strings -----------------------------------------------------------------

bool String_FitsLength(size_t bytes, const char* who)
{
    if (bytes <= STRING_MAX_BYTES)
        return true;
    if (who == nullptr || *who == '\0')
        who = *Builtin_CurrentName() ? Builtin_CurrentName() : "string";
    RuntimeError("%s :: text too large to build (%zu bytes; a string holds at most %zu)", who, bytes,
                 STRING_MAX_BYTES);
    return false;
}

// A null source leaves text null and length 0, which is not the same as the empty string, whose
// text is one terminator byte.
RefString::RefString(const char* source) : text(nullptr), refCount(1), length(0)
{
    if (source == nullptr)
        return;
    // A text too long for the holder leaves it empty, decided before the copy.
    size_t bytes = std::strlen(source);
    if (!String_FitsLength(bytes))
        bytes = 0;
    text = static_cast<char*>(Mem_Alloc(bytes + 1));
    std::memcpy(text, source, bytes);
    text[bytes] = '\0';
    length = static_cast<int32_t>(bytes);
}

void RefString_Release(RefString* holder)
{
    // The old count is compared, so the holder goes as it drops from 1 to 0. Text and holder come
    // from different allocators, hence Mem_Free for one and delete for the other.
    if (holder->refCount-- == 1) {
        Mem_Free(holder->text);
        holder->text = nullptr;
        holder->length = 0;
        delete holder;
    }
}

RefString* RefString_Drop(RefString* holder)
{
    if (holder)
        RefString_Release(holder);
    return nullptr;
}

// Suits a slot with nothing to release, such as a zeroed element. If the holder cannot be
// allocated, the value is a string with a null holder, whose text reads as null.
void RValue_CreateString(RValue* v, const char* text)
{
    v->pRefString = new (std::nothrow) RefString(text);
    v->flags = 0;
    v->kind = KIND_STRING;
}

bool RValue_SetString(RValue* v, const char* text)
{
    // The copy is made first: the text may be the value's own.
    RefString* holder = new (std::nothrow) RefString(text);
    RValue_Free(v);
    v->pRefString = holder;
    v->flags = 0;
    v->kind = KIND_STRING;
    return true;
}

// The text is taken over on each path: it ends up in the new holder or is freed. It must not be
// the text of v's present holder, since v is released first and may take it along.
void RValue_SetStringOwned(RValue* v, char* text)
{
    RValue_Free(v);
    v->pRefString = new (std::nothrow) RefString(nullptr);
    if (text != nullptr && !String_FitsLength(std::strlen(text))) {
        Mem_Free(text);
        text = String_Duplicate("");
    }
    if (v->pRefString) {
        v->pRefString->text = text;
        v->pRefString->length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    } else {
        Mem_Free(text);
    }
    v->flags = 0;
    v->kind = KIND_STRING;
}

void RValue_SetRefString(RValue* v, RefString* holder)
{
    // Counted before the free: if v already has the only reference to this holder, the count goes
    // from 1 to 2 and back to 1 instead of reaching 0 and deleting it.
    if (holder)
        ++holder->refCount;
    RValue_Free(v);
    v->pRefString = holder;
    v->flags = 0;
    v->kind = KIND_STRING;
}

const char* RValue_GetStringText(const RValue* v)
{
    // The text is borrowed from the holder and is gone after the holder's last release.
    return (RValue_Kind(v) == KIND_STRING && v->pRefString) ? v->pRefString->text : nullptr;
}

// --- Values ------------------------------------------------------------------

void RValue_FreeSlow(RValue* v)
{
    // Payloads are nulled once their reference is given up, so freeing the same value again
    // releases nothing. Kind 4 counts as releasable but has nothing to do here.
    switch (RValue_Kind(v)) {
    case KIND_STRING:
        if (v->pRefString)
            RefString_Release(v->pRefString);
        v->pRefString = nullptr;
        break;
    case KIND_ARRAY:
        if (RefArray* array = v->pRefArray) {
            // Clearing the owner lets the next holder claim the array. A stale address could later
            // match an unrelated value placed there, which would then write in place into an array
            // that others share.
            if (array->owner == v)
                array->owner = nullptr;
            if (--array->refCount <= 0)
                RefArray_Free(array);
        }
        v->pRefArray = nullptr;
        break;
    case KIND_PTR:
        if ((v->flags & RVALUE_FLAG_OWNED) && v->pOwned) {
            // Each copy made by RValue_CopySlow added one, so with three values sharing the
            // pointee the third free deletes it.
            if (--v->pOwned->valueRefs <= 0)
                delete v->pOwned;
            v->pOwned = nullptr;
        }
        break;
    default:
        break;
    }
}

void RValue_CopySlow(RValue* dest, const RValue* src)
{
    dest->kind = src->kind;
    dest->flags = src->flags;
    switch (RValue_Kind(src)) {
    case KIND_NUMBER:
    case KIND_BOOL:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_ITERATOR:
        dest->v64 = src->v64;
        break;
    case KIND_PTR:
        dest->v64 = src->v64;
        if ((src->flags & RVALUE_FLAG_OWNED) && src->pOwned)
            ++src->pOwned->valueRefs;
        break;
    case KIND_STRING:
        dest->pRefString = src->pRefString;
        if (dest->pRefString)
            ++dest->pRefString->refCount;
        break;
    case KIND_ARRAY:
        dest->pRefArray = src->pRefArray;
        if (RefArray* array = dest->pRefArray) {
            ++array->refCount;
            // An unowned array is adopted by the copy. If the copy is a temporary, RValue_MoveInto
            // passes the ownership on to the final place.
            if (array->owner == nullptr)
                array->owner = dest;
        }
        break;
    case KIND_OBJECT:
        dest->pObj = src->pObj;
        if (dest->pObj && g_objectHooks.writeBarrier)
            g_objectHooks.writeBarrier(dest->pObj);
        break;
    default:
        // Vectors, undefined, accessor, null, unset: no payload is copied, and
        // none of the destination's old payload is left behind.
        dest->v64 = 0;
        break;
    }
}

void RValue_Assign(RValue* dest, const RValue* src)
{
    if (dest == src)
        return;
    RValue tmp;
    // The temporary takes its own reference before dest is freed. In a = a[0], with a the only
    // holder of its array, freeing first would destroy the element before it was copied.
    RValue_Copy(&tmp, src);
    RValue_Free(dest);
    RValue_MoveInto(dest, &tmp);
}

const char* RValue_KindName(const RValue* v)
{
    // Indexed by kind, so the order must follow RValueKind from 0 to 14. KIND_UNSET lies far past
    // the end and gives "unknown".
    static const char* const kNames[] = {
        "number", "string", "array", "ptr", "vec3", "undefined", "object", "int32",
        "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator",
    };
    const uint32_t k = RValue_Kind(v);
    if (k == KIND_OBJECT && v->pObj && g_objectHooks.objectKind &&
        g_objectHooks.objectKind(v->pObj) == OBJECT_KIND_SCRIPTREF)
        return "method";
    return k < sizeof kNames / sizeof kNames[0] ? kNames[k] : "unknown";
}

void RValue_NewObject(RValue* v)
{
    v->pObj = g_objectHooks.allocObject ? g_objectHooks.allocObject(false) : nullptr;
    v->flags = 0;
    v->kind = KIND_OBJECT;
}

void RValue_NewScriptRef(RValue* v)
{
    v->pObj = g_objectHooks.allocObject ? g_objectHooks.allocObject(true) : nullptr;
    v->flags = 0;
    v->kind = KIND_OBJECT;
}

void RValue_SetObjectHooks(const RValueObjectHooks& hooks)
{
    // The table is copied, so the caller's own need not outlive this call.
    g_objectHooks = hooks;
}

const RValueObjectHooks& RValue_ObjectHooks()
{
    return g_objectHooks;
}

// --- Arrays ------------------------------------------------------------------

RefArray* RefArray_Create(RValue* owner)
{
    auto* array = static_cast<RefArray*>(MemoryManager::Alloc(sizeof(RefArray), kSource, __LINE__, true));
    array->refCount = 1;
    array->owner = owner;
    return array;
}

// Rows and element slots are new, but a string or nested array in an element is shared, with its
// count raised by RValue_Copy.
RefArray* RefArray_Copy(RefArray* array, RValue* writer)
{
    if (!array)
        return nullptr;
    RefArray* copy = RefArray_Create(writer);
    if (array->rowCount > 0) {
        copy->rows = GrowBlock<RefArrayRow>(nullptr, 0, array->rowCount);
        copy->rowCount = array->rowCount;
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const RefArrayRow& from = array->rows[r];
            RefArrayRow& to = copy->rows[r];
            // An empty row keeps the zeros it got from GrowBlock, so no block of size zero is
            // requested.
            if (from.length <= 0)
                continue;
            to.values = GrowBlock<RValue>(nullptr, 0, from.length);
            to.length = from.length;
            for (int32_t c = 0; c < from.length; ++c)
                RValue_Copy(&to.values[c], &from.values[c]);
        }
    }
    // The writer's reference moves from the source to the copy. MakeWritable copies only when the
    // count is not 1, so a call from there does not bring it to 0.
    --array->refCount;
    return copy;
}

namespace {

// Makes the result a new array of one row of count zeroed slots and returns them
// (null for none).
RValue* MakeOneRowArray(RValue* result, int32_t count)
{
    // The old contents go before the callers fill the row, so the numbers or texts they pass must
    // not live in them.
    RValue_Release(result);
    result->flags = 0;
    result->kind = KIND_ARRAY;
    RefArray* array = result->pRefArray = RefArray_Create(result);
    array->rows = GrowBlock<RefArrayRow>(nullptr, 0, 1);
    array->rowCount = 1;
    // The row exists even when it is empty, and the callers' loops do not run for such a count, so
    // the null is not used.
    if (count <= 0)
        return nullptr;
    array->rows[0].values = GrowBlock<RValue>(nullptr, 0, count);
    array->rows[0].length = count;
    return array->rows[0].values;
}

} // namespace

void RValue_MakeRealArray(RValue* result, int32_t count, const double* reals)
{
    RValue* values = MakeOneRowArray(result, count);
    for (int32_t i = 0; i < count; ++i)
        RValue_SetReal(&values[i], reals[i]);
}

void RValue_MakeMixedArray(RValue* result, int32_t count, const RealOrText* elements)
{
    RValue* values = MakeOneRowArray(result, count);
    for (int32_t i = 0; i < count; ++i) {
        // The slot is still a zeroed number, so the string can be written without a release first.
        if (elements[i].text)
            RValue_CreateString(&values[i], elements[i].text);
        else
            RValue_SetReal(&values[i], elements[i].real);
    }
}

RValue* Array_ElementForRead(RValue* v, int32_t index)
{
    if (RValue_Kind(v) != KIND_ARRAY || v->pRefArray == nullptr) {
        RuntimeError("trying to index variable that is not an array");
        return v;
    }
    RefArray* array = v->pRefArray;
    if (array->owner == nullptr)
        array->owner = v;
    if (RValue* element = FirstRowElement(array, index))
        return element;
    // Index 32005 is row 1, column 5. Index -1 truncates to row 0, column -1, so it passes the row
    // test and is reported by the column test.
    const int32_t row = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
    if (row < 0 || row >= array->rowCount) {
        RuntimeError("first index out of bounds request %d maximum size is %d", row, array->rowCount);
        return nullptr;
    }
    const RefArrayRow& r = array->rows[row];
    if (column < 0 || column >= r.length) {
        RuntimeError("second index out of bounds request %d,%d maximum size is %d", row, column, r.length);
        return nullptr;
    }
    return &r.values[column];
}

// Unlike Array_ElementForRead, this neither reports a miss nor claims an unowned array; the caller
// decides what null means.
RValue* Array_FindElement(RValue* v, int32_t index)
{
    const uint32_t k = RValue_Kind(v);
    if (k == KIND_UNSET) {
        RuntimeError("ARRAY argument is unset");
        return nullptr;
    }
    if (k != KIND_ARRAY || v->pRefArray == nullptr)
        return nullptr;
    const RefArray* array = v->pRefArray;
    if (RValue* element = FirstRowElement(array, index))
        return element;
    const int32_t row = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
    if (row < 0 || row >= array->rowCount || column < 0 || column >= array->rows[row].length)
        return nullptr;
    return &array->rows[row].values[column];
}

RValue* Array_ElementForWrite(RValue* v, int32_t index)
{
    // Runs before the index is tested, so a variable without an array becomes an empty one even if
    // the index is then refused.
    RefArray* array = MakeWritable(v);
    const int32_t row = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
    if (row < 0 || column < 0) {
        RecordFault(row, column, array);
        return nullptr;
    }
    // Growth reaches just the slot asked for. Writing index 32002 to an array of one row adds row
    // 1 with length 3, whose columns 0 and 1 read as the number 0.
    if (row >= array->rowCount) {
        array->rows = GrowBlock(array->rows, array->rowCount, row + 1);
        array->rowCount = row + 1;
    }
    // Taken after the rows may have moved; a reference from before the growth would point into the
    // old block.
    RefArrayRow& r = array->rows[row];
    if (column >= r.length) {
        r.values = GrowBlock(r.values, r.length, column + 1);
        r.length = column + 1;
    }
    return &r.values[column];
}

void Array_SetValue(RValue* variable, const RValue* source, int32_t index)
{
    // The common write: a plain value (copied bit for bit) into an element of
    // the first row that is there and holds nothing to free, of an array its
    // variable owns: stored in place, as the copy, the free and the move below
    // would leave it.
    if (RValue_Kind(variable) == KIND_ARRAY && variable->pRefArray != nullptr && variable->pRefArray->owner == variable) {
        const uint32_t k = RValue_Kind(source);
        if (k == KIND_NUMBER || k == KIND_BOOL || k == KIND_INT32 || k == KIND_INT64) {
            RValue* element = FirstRowElement(variable->pRefArray, index);
            if (element != nullptr && !RValue_IsReleasable(element)) {
                *element = *source;
                return;
            }
        }
    }
    MemoryTrace_Begin("Array Set Value");
    RValue tmp;
    RValue_Copy(&tmp, source); // the source may live in the block that grows
    if (RValue* slot = Array_ElementForWrite(variable, index)) {
        // The slot takes over the temporary's reference, so tmp is not freed on this path. When
        // the index was refused nothing took it, and it is released instead.
        RValue_Free(slot);
        RValue_MoveInto(slot, &tmp);
    } else {
        RValue_Free(&tmp);
    }
    MemoryTrace_End();
}

bool RValue_GetIndexed(RValue* out, RValue* source, int32_t index)
{
    const uint32_t k = RValue_Kind(source);
    if (index == ARRAY_NO_INDEX) {
        // The source claims its array before the copy. Otherwise RValue_Assign would leave out as
        // the owner, and the next write through source would have to copy the shared array.
        if (k == KIND_ARRAY && source->pRefArray && source->pRefArray->owner == nullptr)
            source->pRefArray->owner = source;
        RValue_Assign(out, source);
        return true;
    }
    if (k == KIND_ARRAY) {
        if (const RValue* element = Array_FindElement(source, index)) {
            RValue_Assign(out, element);
            return true;
        }
        // Recorded before out is freed, because out may be the source itself and the array could
        // go with it. A null array also ends here and records a rowCount of 0.
        RecordFault(index / ARRAY_ROW_STRIDE, index % ARRAY_ROW_STRIDE, source->pRefArray);
        RValue_Free(out);
        RValue_SetReal(out, 0.0);
        return false;
    }
    RuntimeError("trying to index a variable which is not an array");
    RValue_Assign(out, source);
    return true;
}

void RValue_SetIndexed(RValue* variable, const RValue* source, int32_t index)
{
    if (index == ARRAY_NO_INDEX) {
        // The source stays the owner, as in RValue_GetIndexed, so the variable is the one that
        // copies on its first write. The cast only lets the address be stored for later
        // comparison.
        if (RValue_Kind(source) == KIND_ARRAY && source->pRefArray && source->pRefArray->owner == nullptr)
            source->pRefArray->owner = const_cast<RValue*>(source);
        RValue_Assign(variable, source);
        return;
    }
    Array_SetValue(variable, source, index);
}
