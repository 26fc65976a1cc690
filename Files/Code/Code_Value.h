#pragma once
// The script value: a 16-byte tagged value holding a number, a reference-counted
// string, a reference-counted two-level array, an object reference or one of a
// few other kinds. Every datum that script code, built-ins, variables and data
// structures handle is an RValue, read, copied, assigned and freed through the
// operations declared here.
#include <cstddef>
#include <cstdint>

#include "Files/Base/UTF8.h"

class OBObjectBase;
struct RefString;
struct RefArray;
struct RValue;

// The kind is the low 24 bits of the kind word; every kind test masks with it.
constexpr uint32_t KIND_MASK = 0x00FFFFFF;

enum RValueKind : uint32_t {
    KIND_NUMBER = 0,     // double
    KIND_STRING = 1,     // RefString*, may be null
    KIND_ARRAY = 2,      // RefArray*, may be null
    KIND_PTR = 3,        // raw pointer, owned when flags bit 3 is set
    KIND_VEC3 = 4,       // no payload that is copied or freed
    KIND_UNDEFINED = 5,  // no payload
    KIND_OBJECT = 6,     // OBObjectBase*, may be null; owned by the collector
    KIND_INT32 = 7,      // int32
    KIND_VEC4 = 8,       // no payload that is copied
    KIND_VEC44 = 9,      // no payload that is copied
    KIND_INT64 = 10,     // int64
    KIND_ACCESSOR = 11,  // accessor-pair object (its pointer is not copied)
    KIND_NULL = 12,      // no payload
    KIND_BOOL = 13,      // double 0.0 or 1.0
    KIND_ITERATOR = 14,  // pointer
    KIND_UNSET = 0x00FFFFFF, // a value never set
};

// Flags bit 3 on a kind-3 value: the pointee is owned and deleted (through its
// virtual destructor) when the last value holding it is freed. The low bits
// carry the object layer's property attributes; value operations copy the
// whole word.
constexpr uint32_t RVALUE_FLAG_OWNED = 8;

// The owned pointee of a kind-3 value with RVALUE_FLAG_OWNED. Copies of the
// value share it through the count, so each copy may be freed on its own; a
// new pointee starts with the one reference of the value it is put in.
class CValueOwned {
public:
    virtual ~CValueOwned() = default;
    int32_t valueRefs = 1;
};

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* pRefString;
        RefArray* pRefArray;
        OBObjectBase* pObj;
        CValueOwned* pOwned;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "a script value is 16 bytes");

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & KIND_MASK; }

// Kinds 1 to 4 hold something that must be released before the value is
// overwritten.
inline bool RValue_IsReleasable(const RValue* v) { return (RValue_Kind(v) - 1u) < 4u; }

inline void RValue_SetUndefined(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = KIND_UNDEFINED;
}
inline void RValue_SetReal(RValue* v, double d)
{
    v->val = d;
    v->flags = 0;
    v->kind = KIND_NUMBER;
}
// A value of kind bool (the numbers 1.0 and 0.0).
inline void RValue_SetBool(RValue* v, bool b)
{
    v->val = b ? 1.0 : 0.0;
    v->flags = 0;
    v->kind = KIND_BOOL;
}
// A pointer value (kind pointer, not owned) holding p: texture values and the like.
inline void RValue_SetPointer(RValue* v, intptr_t p)
{
    v->v64 = 0;
    v->ptr = reinterpret_cast<void*>(p);
    v->flags = 0;
    v->kind = KIND_PTR;
}

// Float to integer truncation toward zero. Values outside the target range
// (NaN and the infinities included) give the integer-indefinite value
// 0x80000000 or 0x8000000000000000, as the processor's conversion does; a
// plain cast would be undefined behaviour.
inline int32_t Real_ToInt32Trunc(double d)
{
    if (d > -2147483649.0 && d < 2147483648.0)
        return static_cast<int32_t>(d);
    return INT32_MIN;
}
inline int64_t Real_ToInt64Trunc(double d)
{
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<int64_t>(d);
    return INT64_MIN;
}
// Not NaN and not an infinity (the exponent is not all ones).
inline bool Real_IsFinite(double d) { return d - d == 0.0; }

// --- Strings -----------------------------------------------------------------

// A reference-counted string. The holder comes from the process heap; its text
// is a zero-terminated memory-manager copy. The last release frees both.
struct RefString {
    char* text;
    int32_t refCount;
    int32_t length; // bytes, without the terminator
    // The text never changes once the holder is made, so a hash of it is
    // kept here by its first user (data-structure map keys): bit 32 set
    // when the low 32 bits hold it.
    uint64_t hashWord = 0;

    explicit RefString(const char* source);
};

// The longest text a string value holds: its holder counts bytes in 32 bits.
constexpr size_t STRING_MAX_BYTES = 0x7fffffff;
// True when a text of that many bytes fits a string value. Otherwise raises the
// runtime error "<who> :: text too large to build (<bytes> bytes; a string
// holds at most 2147483647)" (who: the running built-in, else "string") and
// returns false. Every maker of a text asks before it allocates the text, and makes
// the empty string when the error returns.
bool String_FitsLength(size_t bytes, const char* who = nullptr);

// One reference less; the last one frees the text and the holder.
void RefString_Release(RefString* holder);
// RefString_Release, null-safe; returns null so a field is cleared in one go.
RefString* RefString_Drop(RefString* holder);

// Frees the value, then makes it a string holding a new holder (count 1) of a
// copy of the text (a null text gives a holder without text; one longer than
// STRING_MAX_BYTES the empty string, after its runtime error). Returns true.
bool RValue_SetString(RValue* v, const char* text);
// Writes a string holding a copy of the text without releasing the old contents.
void RValue_CreateString(RValue* v, const char* text);
// Frees the value and makes it a string whose new holder takes over the
// memory-manager text (which may be null); a text longer than STRING_MAX_BYTES
// is freed and the value becomes the empty string, after its runtime error.
void RValue_SetStringOwned(RValue* v, char* text);
// Frees the value and makes it share the given holder (count + 1).
void RValue_SetRefString(RValue* v, RefString* holder);
// The text of a string value with a holder, else null.
const char* RValue_GetStringText(const RValue* v);

// --- Arrays ------------------------------------------------------------------

struct RefArrayRow {
    int32_t length;
    RValue* values; // memory-manager block of length values
};

// A reference-counted array of rows. Only its owner writes in place; any other
// holder of a shared array copies it before writing.
struct RefArray {
    int32_t refCount;
    RefArrayRow* rows;
    RValue* owner;         // compared, never dereferenced
    uint32_t visitStamp;   // text form: stops repeated expansion
    int32_t rowCount;
    uint8_t busy;          // being printed or saved: a cycle stops here
};

// One 32-bit index addresses row * 32000 + column (C truncation, so negative
// indices give a negative row or column). INT32_MIN means "no index".
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
constexpr int32_t ARRAY_NO_INDEX = INT32_MIN;

// Set by indexed reads and writes that fall outside; cleared by its readers.
struct ArrayIndexFault {
    uint8_t fault;
    int32_t row;
    int32_t column;
    int32_t rowCount;  // 0 when there is no array
    int32_t rowLength; // -1 when the row does not exist
};
extern ArrayIndexFault g_ArrayIndexFault;

RefArray* RefArray_Create(RValue* owner);
// A new array owned by the writer with copies of every element; the source
// loses one reference. Null for null.
RefArray* RefArray_Copy(RefArray* array, RValue* writer);

// The element slot for reading: raises the not-an-array error and returns the
// value itself for a non-array; raises the bounds errors and returns null
// outside the array.
RValue* Array_ElementForRead(RValue* v, int32_t index);
// The element when in range, else null (an unset value raises its error).
RValue* Array_FindElement(RValue* v, int32_t index);
// The element slot for writing, made writable and grown as needed; null for a
// negative row or column (the index fault is then recorded).
RValue* Array_ElementForWrite(RValue* v, int32_t index);
// Writes one element of the variable's (already writable) array.
void Array_SetValue(RValue* variable, const RValue* source, int32_t index);

// Copies the variable (or one element of it) into out; false for an index
// outside the array (index fault recorded, out the number 0).
bool RValue_GetIndexed(RValue* out, RValue* source, int32_t index);
// Assigns the source to the variable (or to one element of it).
void RValue_SetIndexed(RValue* variable, const RValue* source, int32_t index);

// One-row results of built-ins: the result becomes a new array (owned by it)
// of one row of count elements, each the number reals[i]; in the mixed form an
// element with a text is a string copy of it, else the number.
void RValue_MakeRealArray(RValue* result, int32_t count, const double* reals);
struct RealOrText {
    double real;
    const char* text; // null: the element is the number
};
void RValue_MakeMixedArray(RValue* result, int32_t count, const RealOrText* elements);

// --- Values ------------------------------------------------------------------

// Releases what the value holds by kind (the kind word stays; strings and
// arrays get a null payload). The caller marks the value undefined if it keeps it.
void RValue_FreeSlow(RValue* v);
inline void RValue_Free(RValue* v)
{
    if (RValue_IsReleasable(v))
        RValue_FreeSlow(v);
}
// Frees the value and leaves it undefined.
inline void RValue_Release(RValue* v)
{
    RValue_Free(v);
    RValue_SetUndefined(v);
}

// Moves source's value into dest (neither released; source is left as it
// was): an array that source owned is now owned by dest.
void RValue_MoveInto(RValue* dest, RValue* source);
// Builds dest as a copy of src without releasing what dest held.
void RValue_CopySlow(RValue* dest, const RValue* src);
inline void RValue_Copy(RValue* dest, const RValue* src)
{
    const uint32_t k = RValue_Kind(src);
    if (k == KIND_NUMBER || k == KIND_BOOL || k == KIND_INT32 || k == KIND_INT64) {
        *dest = *src;
        return;
    }
    RValue_CopySlow(dest, src);
}
// dest := src, releasing what dest held; safe when src lives inside dest.
void RValue_Assign(RValue* dest, const RValue* src);

// "number", "string", ... ("method" for an object that is a function value).
const char* RValue_KindName(const RValue* v);

// Makes the value an object holding a new empty plain object / a new function
// value (null when the object layer cannot make one). Old contents are not
// released.
void RValue_NewObject(RValue* v);
void RValue_NewScriptRef(RValue* v);

// --- Object layer hooks --------------------------------------------------------

// What the value runtime asks of objects. The object layer installs its own;
// without it every object is a plain object with no members.
struct RValueObjectHooks {
    // The collector's write barrier for an object reference copied into a value.
    void (*writeBarrier)(OBObjectBase* object);
    // The object's kind (2 accessor pair, 3 function value, others plain).
    int (*objectKind)(const OBObjectBase* object);
    // The object's text-form visit stamp.
    uint32_t* (*visitStamp)(OBObjectBase* object);
    // Calls the object's callable "toString" member into out (left unset when
    // there is none).
    void (*callToString)(OBObjectBase* object, RValue* out);
    // ECMAScript [[DefaultValue]]: 0 done, 1 not convertible, 2 exception pending.
    int (*defaultValue)(OBObjectBase* object, RValue* result, int hint);
    // A new plain object, or a new function value when scriptRef is set.
    OBObjectBase* (*allocObject)(bool scriptRef);
};
void RValue_SetObjectHooks(const RValueObjectHooks& hooks);
const RValueObjectHooks& RValue_ObjectHooks();

constexpr int OBJECT_KIND_ACCESSOR = 2;
constexpr int OBJECT_KIND_SCRIPTREF = 3;
