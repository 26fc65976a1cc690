/*
 * Builds Array objects and reads and writes their elements, which live in a separate store object:
 * its slotCount is the array's length, its slotCapacity the number of allocated slots. The
 * constructor and the literal built-in go through MakeArray. Writes by digit name or number pass
 * through JS_Array_PutIndex to JS_ElementStore_Set, which grows the store, and reads end in
 * JS_Array_GetIndex. Names that are not digits fall through to ordinary property handling. A slot
 * of kind unset is a hole, which is distinct from a stored undefined.
 */
#include "files/javascript/JS_Array.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"

namespace {

constexpr const char* kSource = "files/javascript/JS_Array";
constexpr uint64_t kMostElements = JS_MOST_ELEMENTS;
// Attribute bits of elements made by the Array function or written by JS_ElementStore_Set;
// literals get JS_ATTRIBUTES instead.
constexpr uint32_t kElementBits = JS_CONFIGURABLE | JS_WRITABLE;

// An array is known by the class name that JS_Array_Create gives it, not by its prototype, so an
// object that merely inherits from an array is not one here.
bool IsArray(const OBObjectBase* object)
{
    return object != nullptr && object->className != nullptr && std::strcmp(object->className, "Array") == 0;
}

// The store of an Array object, or null.
OBObjectBase* StoreOf(OBObjectBase* object) { return IsArray(object) ? JS_ElementStore(object) : nullptr; }

// Resizes a store's slot array to capacity slots (zeroed when new); slots
// past the old capacity get the kind given.
void ResizeStore(OBObjectBase* store, uint32_t capacity, uint32_t newKind)
{
    // Neither slotCount nor the values past a smaller capacity are handled here: the caller frees
    // those values first and sets the count afterwards.
    const uint32_t old = uint32_t(store->slotCapacity);
    if (capacity == 0) {
        MemoryManager::Free(store->slots);
        store->slots = nullptr;
    } else {
        // ReAlloc keeps a block whose capacity is already large enough:
        // shrinking leaves the slots past the new capacity in it, unset.
        MemoryManager::SetLength(&store->slots, sizeof(RValue) * capacity, kSource, __LINE__);
        // Runs only when growing: from 4 to 6 slots it fills slots 4 and 5, overwriting whatever a
        // kept block still had there.
        for (uint32_t i = old; i < capacity; ++i) {
            store->slots[i].v64 = 0;
            store->slots[i].flags = 0;
            store->slots[i].kind = newKind;
        }
    }
    store->slotCapacity = int32_t(capacity);
}

// A copy of value in slot i with the attribute bits given.
void StoreElement(OBObjectBase* store, uint32_t i, const RValue* value, uint32_t bits)
{
    // The copy is made before the old value is freed, because value may be the very thing the slot
    // holds.
    RValue copy;
    RValue_Copy(&copy, value);
    RValue_Free(&store->slots[i]);
    store->slots[i] = copy;
    // Set last, since the assignment above brought the source's own flags along.
    store->slots[i].flags = bits;
}

// An Array object whose store holds count elements from args (bits given),
// or count holes when args is null. False (after the RangeError) when count is
// more than a store holds.
bool MakeArray(RValue& result, uint64_t count, const RValue* args, uint32_t bits, uint64_t capacity)
{
    // Checked before the casts below: after it both numbers are at most 16777216 and fit a signed
    // 32-bit integer.
    if (count > kMostElements || capacity > kMostElements) {
        JS_ThrowRangeError("Unable to resize array");
        return false;
    }
    JS_Array_Create(result, nullptr, nullptr, int(capacity), nullptr);
    OBObjectBase* store = JS_ElementStore(result.pObj);
    GCContextStack_PopScope context(store);
    // capacity must be at least count, as the loop below has no bounds check. Without args the
    // slots stay unset as JS_Array_Create left them, so the array has count holes.
    store->slotCount = int32_t(count);
    if (args != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            StoreElement(store, i, &args[i], bits);
    return true;
}

} // namespace

uint32_t JS_Array_Length(OBObjectBase* object)
{
    OBObjectBase* store = StoreOf(object);
    return store != nullptr ? uint32_t(store->slotCount) : 0;
}

OBObjectBase* JS_Array_StoreOf(OBObjectBase* object) { return StoreOf(object); }

bool JS_ElementStore_Reserve(OBObjectBase* store, uint64_t capacity)
{
    if (capacity <= uint64_t(uint32_t(store->slotCapacity)))
        return true;
    if (capacity > kMostElements) {
        JS_ThrowRangeError("Unable to resize array");
        return false;
    }
    // Grows to exactly the capacity asked for, without the extra half that JS_ElementStore_Set
    // adds, and leaves the length to the caller.
    ResizeStore(store, uint32_t(capacity), KIND_UNSET);
    return true;
}

bool JS_Array_Append(OBObjectBase* array, const RValue* value)
{
    // Writing at slotCount makes JS_ElementStore_Set raise the length by one: with 3 elements the
    // value goes to slot 3 and the length becomes 4.
    OBObjectBase* store = StoreOf(array);
    return store != nullptr && JS_ElementStore_Set(store, uint32_t(store->slotCount), value);
}

void JS_Array_Create(RValue& result, CInstance*, CInstance*, int capacity, RValue*)
{
    OBObjectBase* array = JS_NewPlainObject();
    RValue_Free(&result);
    JS_SetObject(&result, array);
    array->prototype = g_JSLayer.arrayPrototype;
    array->className = "Array";
    array->getOwnProperty = JS_Array_GetOwnProperty;
    array->defineOwnProperty = JS_Array_DefineOwnProperty;
    // An accessor, so the store's slotCount is the one place where the length is kept and a write
    // to "length" can resize the store.
    array->AddObject("length", JS_MakeBuiltinAccessor(JS_Array_GetLength, JS_Array_SetLength),
                     JS_CONFIGURABLE | JS_WRITABLE);
    // An object whose "constructor" member points back at the array; it goes into the array's own
    // prototype slot and is separate from array->prototype, which lookups follow.
    OBObjectBase* constructor = OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false);
    constructor->prototype = g_JSLayer.objectPrototype;
    constructor->AddObject("constructor", array, JS_CONFIGURABLE | JS_WRITABLE);
    if (RValue* slot = array->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, constructor);
    // capacity only reserves unset slots. The count is set to 0 explicitly, and MakeArray raises
    // it when elements or holes are wanted.
    OBObjectBase* store = OBObjectBase::Alloc(capacity > 0 ? capacity : 0, KIND_UNSET, true);
    store->slotCount = 0;
    if (RValue* slot = array->MemberCell(JS_ELEMENTS_SLOT))
        JS_SetObject(slot, store);
}

void JS_Array_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // No argument, or two and more, are the elements themselves; a single argument may be a length
    // instead.
    if (argc != 1) {
        const uint64_t count = argc > 0 ? uint64_t(argc) : 0;
        MakeArray(result, count, args, kElementBits, count);
        return;
    }
    const uint32_t k = RValue_Kind(&args[0]);
    if (k == KIND_NUMBER) {
        // The number itself: NaN and the infinities are refused, not read as 0.
        const double length = args[0].val;
        // Written as a negated range test because each comparison with NaN is false. A fraction
        // such as 3.5 fails the floor test.
        if (!(length >= 0 && length <= 4294967295.0) || length != std::floor(length)) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        // Lengths from 16777217 to 4294967295 pass the test above and are then refused by
        // MakeArray with its own RangeError.
        MakeArray(result, uint64_t(length), nullptr, 0, uint64_t(length));
        return;
    }
    if (k == KIND_INT32 || k == KIND_INT64) {
        // Read as 64 bits so that 4294967296 is seen as too large and does not wrap to 0.
        const int64_t length = OBGI64(args, 0);
        if (length < 0 || length > int64_t(0xFFFFFFFF)) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        MakeArray(result, uint64_t(length), nullptr, 0, uint64_t(length));
        return;
    }
    // A single argument of another kind is an element: the text "3" gives an array of length 1.
    MakeArray(result, 1, args, kElementBits, 1);
}

void JS_Array_isArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Free(&result);
    RValue_SetBool(&result, argc >= 1 && IsArray(JS_ObjectIn(&args[0])));
}

void JS_Array_GetLength(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    RValue_Free(&result);
    RValue_SetReal(&result, JS_Array_Length(JS_ObjectOf(self)));
}

void JS_Array_SetLength(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* store = StoreOf(JS_ObjectOf(self));
    if (argc < 1 || store == nullptr)
        return;
    const uint32_t n = OBGU32(args, 0);
    if (n > kMostElements) {
        JS_ThrowRangeError("Unable to resize array");
        return;
    }
    GCContextStack_PopScope context(store);
    const uint32_t capacity = uint32_t(store->slotCapacity);
    // Compared with the capacity, not the count: with 4 elements in 6 slots, writing length 4
    // still releases slots 4 and 5.
    if (n < capacity) {
        // The values must be freed here, since ResizeStore drops slots without looking at them.
        for (uint32_t i = n; i < capacity; ++i) {
            RValue_Free(&store->slots[i]);
            JS_SetUnset(&store->slots[i]);
        }
        ResizeStore(store, n, KIND_UNSET);
    } else if (n > capacity) {
        // Slots added by a longer length hold undefined and are not holes.
        ResizeStore(store, n, KIND_UNDEFINED);
    }
    store->slotCount = int32_t(n);
}

void JS_Array_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name)
{
    uint64_t n;
    if (JS_IsDigitName(name, &n)) {
        RValue array, key;
        JS_SetObject(&array, object);
        // Without the cap, the name "4294967296" would wrap to index 0 in JS_Array_GetIndex.
        // Capped, it lies past any array's end and reads as undefined.
        RValue_SetReal(&key, double(n > 2147483647u ? 2147483647u : n));
        JS_SetUnset(result);
        JS_Array_GetIndex(&array, &key, result);
        return;
    }
    JS_DefaultGetOwnProperty(object, result, name);
}

bool JS_Array_GetIndex(const RValue* objectValue, const RValue* key, RValue* result)
{
    OBObjectBase* object = JS_ObjectIn(objectValue);
    if (RValue_Kind(objectValue) != KIND_OBJECT || object == nullptr)
        return false;
    if (!IsArray(object)) {
        // Any other object is searched by the key's text. The answer is the member's bits without
        // a copy, so the caller must not free it.
        const RValue* cell = JS_FindMember(object, Variable_FindSlot(object, RValue_GetStringText(key) ? RValue_GetStringText(key) : ""));
        if (cell == nullptr || !JS_IsSet(cell))
            return false;
        *result = *cell;
        return true;
    }
    if (RValue_Kind(key) == KIND_UNDEFINED) {
        RValue_SetUndefined(result);
        return true;
    }
    uint32_t i;
    const uint32_t k = RValue_Kind(key);
    if (k == KIND_NUMBER || k == KIND_BOOL) {
        // 2.7 reads element 2; -1 wraps to 4294967295, which is past the end and gives undefined.
        i = uint32_t(uint64_t(Real_ToInt64Trunc(key->val)));
        if (!Real_IsFinite(key->val) || Real_ToInt64Trunc(key->val) == INT64_MIN)
            i = 0;
    } else {
        // A shallow copy that borrows what key refers to, so it is not freed.
        RValue copy = *key;
        i = uint32_t(OBGI32(&copy, 0));
    }
    OBObjectBase* store = JS_ElementStore(object);
    // Within both bounds the slot is handed over as it is, so a hole arrives as unset, while an
    // index past the end gives undefined.
    if (store != nullptr && i < uint32_t(store->slotCount) && i < uint32_t(store->slotCapacity))
        *result = store->slots[i];
    else
        RValue_SetUndefined(result);
    return true;
}

int JS_Array_DefineOwnProperty(OBObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag)
{
    uint64_t n;
    if (JS_IsDigitName(name, &n)) {
        RValue key;
        RValue_SetReal(&key, double(n));
        JS_Array_PutIndex(object, &key, descriptor);
        return 1;
    }
    return JS_DefaultDefineOwnProperty(object, name, descriptor, throwFlag);
}

bool JS_Array_PutByName(OBObjectBase* object, const RValue* value, const char* name)
{
    uint64_t n;
    if (JS_IsDigitName(name, &n)) {
        RValue key;
        RValue_SetReal(&key, double(n));
        return JS_Array_PutIndex(object, &key, value);
    }
    // The nearest hook on the prototype chain decides, but it is called with the original object,
    // so the write lands there and not on the prototype.
    for (OBObjectBase* o = object; o != nullptr; o = o->prototype)
        if (o->defineOwnProperty != nullptr)
            return o->defineOwnProperty(object, name, value, false) == 1;
    return JS_DefaultDefineOwnProperty(object, name, value, false) == 1;
}

bool JS_Array_PutIndex(OBObjectBase* object, const RValue* key, const RValue* value)
{
    const uint32_t k = RValue_Kind(key);
    if (!IsArray(object) || !(k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64))
        return false;
    const double index = JS_NumberOf(key);
    // Negative, fractional and NaN indexes are refused quietly with false. An index of 16777216 or
    // more gets as far as JS_ElementStore_Set, which throws the RangeError.
    if (!(index >= 0 && index <= 2147483647.0) || index != std::floor(index))
        return false;
    OBObjectBase* store = JS_ElementStore(object);
    return store != nullptr && JS_ElementStore_Set(store, uint32_t(index), value);
}

bool JS_ElementStore_Set(OBObjectBase* store, uint32_t index, const RValue* value)
{
    GCContextStack_PopScope context(store);
    uint32_t capacity = uint32_t(store->slotCapacity);
    if (index >= capacity) {
        // Growing by half keeps repeated appends from resizing each time: 8 slots become 12 for
        // index 8, but 21 for index 20. Capacities 0 and 1 do not grow by this formula, hence the
        // minimum of index + 1.
        uint32_t grown = capacity * 3u / 2u;
        if (grown <= index)
            grown = index + 1;
        if (uint64_t(grown) * sizeof(RValue) > 4294967295u || grown > kMostElements) {
            JS_ThrowRangeError("Unable to resize array");
            return false;
        }
        ResizeStore(store, grown, KIND_UNSET);
        capacity = grown;
    }
    const uint32_t count = uint32_t(store->slotCount);
    if (count <= index) {
        // Skipped indexes become undefined, not holes: with length 2, a write at 5 fills slots 2,
        // 3 and 4 and makes the length 6.
        for (uint32_t i = count; i < index; ++i)
            if (!JS_IsSet(&store->slots[i]))
                RValue_SetUndefined(&store->slots[i]);
        store->slotCount = int32_t(index + 1);
    }
    StoreElement(store, index, value, kElementBits);
    return true;
}

void JS_NewArrayLiteral(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const uint64_t count = argc > 0 ? uint64_t(argc) : 0;
    // At least 8 slots are reserved, so a literal of three elements takes five more before its
    // store is resized.
    MakeArray(result, count, args, JS_ATTRIBUTES, count > 8 ? count : 8);
}

void JS_NewVLSArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GCContextStack_PopScope context(nullptr);
    RValue_Free(&result);
    result.v64 = 0;
    result.flags = 0;
    // The result is the runtime's own array value, not an Array object, so IsArray does not accept
    // it.
    result.kind = KIND_ARRAY;
    result.pRefArray = RefArray_Create(&result);
    for (int i = 0; i < argc; ++i)
        Array_SetValue(&result, &args[i], i);
}
