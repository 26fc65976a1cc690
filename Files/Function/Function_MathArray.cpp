// The array built-ins of the math group. A flat index addresses
// row * 32000 + column; writes go into the array the argument refers to, so
// every value sharing it sees them.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_MathHandlers.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

bool HoldsArray(const RValue* v) { return v->kind == KIND_ARRAY && v->pRefArray != nullptr; }

// Writes a copy of the source at the flat index of the array the value refers
// to, in place, whoever owns it (the argument is a copy of the caller's variable).
void WriteInPlace(RValue* arrayValue, const RValue* source, int32_t index)
{
    RefArray* array = arrayValue->pRefArray;
    RValue* owner = array->owner;
    array->owner = arrayValue;
    Array_SetValue(arrayValue, source, index);
    // The array record stays the same (the owner may write in place).
    array->owner = owner;
}

int32_t Flat(int32_t row, int32_t column) { return static_cast<int32_t>(static_cast<int64_t>(row) * ARRAY_ROW_STRIDE + column); }

// The argument checks of the array_set family; true when the write may go on.
bool CheckSet(int argc, int expected, const RValue* array, const char* name)
{
    if (argc == expected && HoldsArray(array))
        return true;
    if (argc != expected && array->kind == KIND_ARRAY)
        RuntimeError("%s :: takes %d arguments", name, expected);
    else
        RuntimeError("%s :: argument 0 is not an array", name);
    return false;
}

enum class SetResult { None, Written, Previous };

void ArraySet(RValue& result, int argc, RValue* args, bool twoD, SetResult kind)
{
    const int expected = twoD ? 4 : 3;
    const char* name = twoD ? "array_set_2d" : "array_set";
    if (kind == SetResult::Previous) {
        // The element before the write; a non-array raises the indexing error.
        if (!HoldsArray(&args[0]) && RValue_Kind(&args[0]) != KIND_ARRAY) {
            RuntimeError("trying to index a variable which is not an array");
            return;
        }
    }
    if (!CheckSet(argc, expected, &args[0], name))
        return;
    int32_t index = twoD ? Flat(OBGI32(args, 1), OBGI32(args, 2)) : OBGI32(args, 1);
    const RValue* value = &args[expected - 1];
    if (kind == SetResult::Previous) {
        const RValue* previous = Array_FindElement(&args[0], index);
        RValue_Release(&result);
        if (previous)
            RValue_Copy(&result, previous);
        else
            RValue_SetReal(&result, 0.0);
    }
    WriteInPlace(&args[0], value, index);
    if (kind == SetResult::Written) {
        RValue_Release(&result);
        RValue_Copy(&result, value);
    }
}

} // namespace

#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

HANDLER(F_ArrayCreate)
{
    RValue_Release(&result);
    result.flags = 0;
    result.kind = KIND_ARRAY;
    result.pRefArray = RefArray_Create(&result);
    int32_t size = argc > 0 ? OBGI32(args, 0) : 0;
    if (size <= 0)
        return;
    if (argc < 2) {
        RValue zero;
        RValue_SetReal(&zero, 0.0);
        Array_SetValue(&result, &zero, size - 1);
        return;
    }
    for (int32_t i = size - 1; i >= 0; --i)
        Array_SetValue(&result, &args[1], i);
}

HANDLER(F_ArrayLength1D)
{
    const RefArray* array = HoldsArray(&args[0]) ? args[0].pRefArray : nullptr;
    RValue_SetReal(&result, array && array->rowCount > 0 ? array->rows[0].length : 0);
}

HANDLER(F_ArrayLength2D)
{
    const RefArray* array = HoldsArray(&args[0]) ? args[0].pRefArray : nullptr;
    int32_t row = OBGI32(args, 1);
    RValue_SetReal(&result, array && row >= 0 && row < array->rowCount ? array->rows[row].length : 0);
}

HANDLER(F_ArrayHeight2D)
{
    RValue_SetReal(&result, HoldsArray(&args[0]) ? args[0].pRefArray->rowCount : 0);
}

HANDLER(F_ArrayGet)
{
    if (!HoldsArray(&args[0])) {
        RValue_Release(&result);
        return;
    }
    int32_t index = OBGI32(args, 1);
    g_ArrayIndexFault.fault = 0;
    RValue_GetIndexed(&result, &args[0], index);
    if (g_ArrayIndexFault.fault) {
        const ArrayIndexFault& f = g_ArrayIndexFault;
        RuntimeError("array_get :: Index [%d,%d] out of range [%d,%d]", f.row, f.column, f.rowCount, f.rowLength);
    }
}

HANDLER(F_ArraySet) { ArraySet(result, argc, args, false, SetResult::None); }
HANDLER(F_ArraySetPre) { ArraySet(result, argc, args, false, SetResult::Written); }
HANDLER(F_ArraySetPost) { ArraySet(result, argc, args, false, SetResult::Previous); }
HANDLER(F_ArraySet2D) { ArraySet(result, argc, args, true, SetResult::None); }
HANDLER(F_ArraySet2DPre) { ArraySet(result, argc, args, true, SetResult::Written); }
HANDLER(F_ArraySet2DPost) { ArraySet(result, argc, args, true, SetResult::Previous); }

HANDLER(F_ArrayGet2D)
{
    if (argc != 3 || !HoldsArray(&args[0]))
        return;
    const RValue* element = Array_FindElement(&args[0], Flat(OBGI32(args, 1), OBGI32(args, 2)));
    RValue_Release(&result);
    if (element)
        RValue_Copy(&result, element);
    else
        RValue_SetReal(&result, 0.0);
}

HANDLER(F_ArrayEquals)
{
    if (argc != 2) {
        RuntimeError("array_equals :: takes 2 arguments");
        return;
    }
    if (RValue_Kind(&args[0]) != KIND_ARRAY || RValue_Kind(&args[1]) != KIND_ARRAY) {
        RuntimeError(args[0].kind != KIND_ARRAY ? "array_equals :: argument 0 is not an array"
                                                : "array_equals :: argument 1 is not an array");
        return;
    }
    const RefArray* a = args[0].pRefArray;
    const RefArray* b = args[1].pRefArray;
    int32_t rowsA = a ? a->rowCount : 0, rowsB = b ? b->rowCount : 0;
    bool equal = rowsA == rowsB;
    for (int32_t r = 0; equal && r < rowsA; ++r) {
        const RefArrayRow& ra = a->rows[r];
        const RefArrayRow& rb = b->rows[r];
        equal = ra.length == rb.length;
        for (int32_t c = 0; equal && c < ra.length; ++c)
            equal = RValue_Compare(&ra.values[c], &rb.values[c], MathEpsilon) == 0;
    }
    RValue_Release(&result);
    result.val = equal ? 1.0 : 0.0;
    result.kind = KIND_BOOL;
}

HANDLER(F_ArrayCopy)
{
    if (argc != 5) {
        RuntimeError("array_copy :: takes 5 arguments");
        return;
    }
    if (RValue_Kind(&args[0]) != KIND_ARRAY || RValue_Kind(&args[2]) != KIND_ARRAY) {
        RuntimeError(args[0].kind == KIND_ARRAY ? "array_copy :: argument 2 is not an array"
                                                : "array_copy :: argument 0 is not an array");
        return;
    }
    int32_t destIndex = OBGI32(args, 1), sourceIndex = OBGI32(args, 3), length = OBGI32(args, 4);
    if (!args[0].pRefArray)
        return; // no array record to write into
    // Within one array the ranges may overlap: a destination before its source
    // is copied first to last, one after it last to first, so that every
    // element is read before it is overwritten.
    const bool forward = args[0].pRefArray == args[2].pRefArray && destIndex < sourceIndex;
    for (int32_t i = 0; i < length; ++i) {
        const int64_t k = forward ? i : length - 1 - i;
        const RValue* element = Array_FindElement(&args[2], static_cast<int32_t>(sourceIndex + k));
        if (element)
            WriteInPlace(&args[0], element, static_cast<int32_t>(destIndex + k));
    }
}

#undef HANDLER
