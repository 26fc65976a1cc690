/*
 * Implements property access for script objects: reading, writing, defining and deleting by name.
 * The entry points dispatch to hooks found on the object or its prototype chain, and the default
 * hooks here work on members indexed by name. A property is one RValue whose flags word carries
 * its attributes; an accessor property refers to a two-slot object for getter and setter. JS_Put
 * ties these together: it asks JS_CanPut, calls a setter if it finds an accessor, and otherwise
 * stores the value. The shared prototypes live in g_JSLayer, which JS_MarkLayer marks for the
 * collector and JS_ForgetLayer resets.
 */
#include "files/javascript/JS_Object.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Operators.h"
#include "files/javascript/JS_String.h"

JSLayer g_JSLayer;

namespace {

// Unlike the class name, the object must not be null here.
bool HasClass(const OBObjectBase* object, const char* name)
{
    return object->className != nullptr && std::strcmp(object->className, name) == 0;
}

// The hook of the object or of its nearest ancestor that has one.
template <class Hook> Hook FindHook(OBObjectBase* object, Hook OBObjectBase::*field)
{
    for (OBObjectBase* o = object; o != nullptr; o = o->prototype)
        if (o->*field != nullptr)
            return o->*field;
    // Null leaves the choice to the caller: reads then report the property as unset, while define
    // and delete use the default functions.
    return nullptr;
}

// The member index of a name for lookups (no index is given out by reading).
int LookupIndex(OBObjectBase* object, const char* name) { return Variable_FindSlot(object, name); }

// The accessor object of an accessor property value.
OBObjectBase* AccessorOf(const RValue* v) { return JS_IsAccessorProperty(v) ? v->pObj : nullptr; }

// Slot i of an accessor object (getter 0, setter 1), or null.
const RValue* AccessorSlot(OBObjectBase* accessor, int i)
{
    return accessor != nullptr && accessor->slots != nullptr && i < accessor->slotCount ? &accessor->slots[i] : nullptr;
}

// Judges by the kind of the slot, so a missing slot, an undefined one and an unset one all count
// as no function.
bool HoldsFunction(const RValue* slot)
{
    return slot != nullptr && RValue_Kind(slot) != KIND_UNDEFINED && RValue_Kind(slot) != KIND_UNSET;
}

// Stores a copy of value (with its flags word) into cell, releasing the old one.
void StoreCopy(RValue* cell, const RValue* value, uint32_t flags)
{
    // The copy is made before the old value is released, because value may refer to something that
    // the cell alone keeps alive.
    RValue copy;
    RValue_Copy(&copy, value);
    RValue_Free(cell);
    *cell = copy;
    // The copy arrives with the flags of value, so the wanted ones are written last.
    cell->flags = flags;
}

// The value with the attribute bits replaced (other flag bits kept).
RValue WithAttributes(const RValue* value, uint32_t attributes)
{
    // This is a bare copy that takes no reference: it is valid as long as value is and must not be
    // freed.
    RValue v = *value;
    v.flags = (v.flags & ~JS_ATTRIBUTES) | (attributes & JS_ATTRIBUTES);
    return v;
}

// A new accessor descriptor's slot from a descriptor field value: the function
// object, or null for undefined.
void SetAccessorSlot(OBObjectBase* accessor, int i, const RValue* field)
{
    RValue* slot = &accessor->slots[i];
    // Clears the full 64-bit payload first, so nothing stale remains beside a pointer narrower
    // than that.
    slot->v64 = 0;
    slot->ptr = RValue_Kind(field) == KIND_OBJECT ? field->pObj : nullptr;
    slot->flags = 0;
    slot->kind = KIND_ACCESSOR;
}

} // namespace

// --- values ----------------------------------------------------------------------------

bool JS_IsAccessorProperty(const RValue* v)
{
    return RValue_Kind(v) == KIND_OBJECT && v->pObj != nullptr && v->pObj->kind == ObjectKind_Accessor;
}

// Accepts names made of decimal digits alone, leading zeros included, so "007" reads as 7. The
// value is left untouched when the answer is false.
bool JS_IsDigitName(const char* name, uint64_t* value)
{
    if (name == nullptr || *name == 0)
        return false;
    uint64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        // Saturates at 4294967295 instead of wrapping, so a very long digit name cannot come out
        // as a small index. With n held to 32 bits, n * 10 + 9 fits easily in 64.
        n = std::min<uint64_t>(n * 10 + uint64_t(*p - '0'), UINT32_MAX);
    }
    *value = n;
    return true;
}

// --- objects ---------------------------------------------------------------------------

int JS_MemberCount()
{
    // Member indices 0 and 1 are the prototype slot and the element store: a
    // name table without names there gets them before a name could take them.
    // Appended even where a game's table already maps the name elsewhere (or
    // past its end), so that the table always grows to them.
    while (Variable_InstanceCount() < 2)
        Variable_AddInstanceName(Variable_InstanceCount() == 0 ? "prototype" : "[[Elements]]");
    return Variable_InstanceCount();
}

// An object kind with its own behaviour, such as Arguments, needs its hooks set after this call,
// since all three are overwritten.
void JS_SetStandardHooks(OBObjectBase* object)
{
    object->getOwnProperty = JS_DefaultGetOwnProperty;
    object->deleteProperty = JS_DefaultDeleteProperty;
    object->defineOwnProperty = JS_DefaultDefineOwnProperty;
}

// The prototype is read from g_JSLayer at this moment: objects made while objectPrototype is still
// null have no prototype and do not gain one later.
OBObjectBase* JS_NewPlainObject()
{
    OBObjectBase* object = OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false);
    object->prototype = g_JSLayer.objectPrototype;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "Object";
    JS_SetStandardHooks(object);
    return object;
}

void JS_NewObject(RValue* result) { JS_SetObject(result, JS_NewPlainObject()); }

void JS_NewObjectConstruct(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Free(&result);
    JS_NewObject(&result);
}

// The object's kind is what JS_IsAccessorProperty tests, and SetAccessorSlot indexes the two slots
// without a check, so both must exist from the start.
OBObjectBase* JS_NewAccessorObject()
{
    OBObjectBase* accessor = OBObjectBase::Alloc(2, KIND_UNSET, true);
    accessor->kind = ObjectKind_Accessor;
    return accessor;
}

// Null for an object without indexed elements; callers have to test for it.
OBObjectBase* JS_ElementStore(OBObjectBase* object)
{
    const RValue* held = JS_FindMember(object, JS_ELEMENTS_SLOT);
    return held != nullptr ? JS_ObjectIn(held) : nullptr;
}

RValue* JS_FindMember(OBObjectBase* object, int index)
{
    // Variable_FindSlot gives a negative index for an unknown name, so its result can be passed
    // here directly.
    if (index < 0)
        return nullptr;
    // An object with a slot array is read by position, and an index must lie below both the count
    // and the capacity. Other objects look in the member map. No cell is created either way.
    if (object->slots != nullptr)
        return index < object->slotCount && index < object->slotCapacity ? &object->slots[index] : nullptr;
    return object->FindCell(index);
}

// --- internal operations -----------------------------------------------------------------

void JS_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name)
{
    if (GetOwnPropertyHook hook = FindHook(object, &OBObjectBase::getOwnProperty)) {
        // The hook may come from an ancestor, but it is run on the object itself, so the property
        // found is the object's own.
        hook(object, result, name);
        return;
    }
    JS_SetUnset(result);
}

// Walks the prototype chain and stops at the first object that has the property set. The result is
// a raw cell: an accessor is returned, not called, and no reference is taken on values from the
// member map. JS_Get is the variant that runs getters and gives the caller its own copy.
void JS_GetProperty(OBObjectBase* object, RValue* result, const char* name)
{
    // The standard hook reads the member map by the name's index: found once.
    OBObjectBase* global = Variable_GlobalObject();
    // -2 means not looked up yet, which keeps it apart from the negative index of an unknown name.
    int index = -2;
    for (OBObjectBase* o = object; o != nullptr; o = o->prototype) {
        GetOwnPropertyHook hook = FindHook(o, &OBObjectBase::getOwnProperty);
        // The index found once is reused for later objects in the chain. The global object is
        // excluded from this and goes through its hook.
        if (hook == JS_DefaultGetOwnProperty && o != global) {
            if (index == -2)
                index = LookupIndex(o, name);
            const RValue* cell = index >= 0 && o->variables != nullptr ? o->FindCell(index) : nullptr;
            if (cell != nullptr && JS_IsSet(cell)) {
                *result = *cell;
                return;
            }
            continue;
        }
        // Cleared before each hook call, so a hook that finds nothing cannot leave an earlier
        // object's value behind.
        JS_SetUnset(result);
        if (hook != nullptr)
            hook(o, result, name);
        if (JS_IsSet(result))
            return;
    }
    JS_SetUnset(result);
}

void JS_Get(OBObjectBase* object, RValue* result, const char* name)
{
    RValue found;
    JS_GetProperty(object, &found, name);
    if (OBObjectBase* accessor = AccessorOf(&found)) {
        if (HoldsFunction(AccessorSlot(accessor, 0))) {
            // The getter is called with the object the read began on, even when the accessor was
            // found on an ancestor.
            JS_CallGetter(object, result, &found);
        } else {
            RValue_SetUndefined(result);
        }
        return;
    }
    // The found cell is only borrowed, so the caller gets a copy that it can release.
    RValue_Copy(result, &found);
}

// Decides whether a store may go ahead, without changing anything. An own property settles it by
// its setter or its writable bit; otherwise the prototype chain and the extensible flag do.
bool JS_CanPut(OBObjectBase* object, const char* name)
{
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (OBObjectBase* accessor = AccessorOf(&own))
        return HoldsFunction(AccessorSlot(accessor, 1));
    // An own member holding undefined counts as absent, as it does in JS_DefaultDefineOwnProperty.
    if (JS_IsSet(&own) && RValue_Kind(&own) != KIND_UNDEFINED)
        return (own.flags & JS_WRITABLE) != 0;
    if (object->prototype == nullptr)
        return object->IsExtensible();
    RValue inherited;
    JS_GetProperty(object, &inherited, name);
    const uint32_t k = RValue_Kind(&inherited);
    if (k == KIND_UNDEFINED || k == KIND_UNSET || JS_IsAccessorProperty(&inherited))
        return object->IsExtensible();
    // An inherited read-only property refuses the store, so no own property is added in front of
    // it.
    return (inherited.flags & JS_WRITABLE) != 0;
}

namespace {

// The common store of JS_Put in one lookup: an object of the standard hooks
// (not an Array or Arguments object, its members in the map, not in a slot
// array) whose own member is a writable data
// property set to a value. The value stored and its attributes are those the
// general path (JS_CanPut, then JS_DefaultDefineOwnProperty) gives; false when
// the store is not of that form.
bool PutOwnWritable(OBObjectBase* object, const RValue* value, const char* name)
{
    // These tests run before anything is changed, so a false return lets JS_Put start the general
    // path from an unchanged object.
    if (object->variables == nullptr || object->slots != nullptr || !JS_IsSet(value) ||
        FindHook(object, &OBObjectBase::getOwnProperty) != JS_DefaultGetOwnProperty)
        return false;
    const DefineOwnPropertyHook define = FindHook(object, &OBObjectBase::defineOwnProperty);
    if ((define != nullptr && define != JS_DefaultDefineOwnProperty) || HasClass(object, "Array") ||
        HasClass(object, "Arguments"))
        return false;
    const int index = LookupIndex(object, name);
    RValue* cell = index >= 0 ? object->FindCell(index) : nullptr;
    if (cell == nullptr || !JS_IsSet(cell) || RValue_Kind(cell) == KIND_UNDEFINED || JS_IsAccessorProperty(cell) ||
        (cell->flags & JS_WRITABLE) == 0)
        return false;
    // A store changes the value but not the attributes, so those of the existing cell are carried
    // over.
    const RValue member = WithAttributes(value, cell->flags);
    if (!JS_IsDataProperty(&member))
        return false;
    GCContextStack_PopScope context(object);
    // Storing the same value with the same flags would change nothing, so the copy and release are
    // skipped.
    if (!(JS_SameValue(cell, &member) && cell->flags == member.flags))
        StoreCopy(cell, &member, member.flags);
    return true;
}

} // namespace

// Tries the single-lookup store first, then follows the general path: permission, setter, and
// finally definition as a data property. A refused store is silent unless throwFlag is set.
void JS_Put(OBObjectBase* object, const RValue* value, const char* name, bool throwFlag)
{
    if (PutOwnWritable(object, value, name))
        return;
    if (!JS_CanPut(object, name)) {
        if (throwFlag)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    RValue member;
    // With no own data property, an accessor may still be waiting on the object or further up the
    // chain, and its setter then takes the value instead of a new member being made.
    if (!JS_IsSet(&own) || JS_IsAccessorProperty(&own)) {
        RValue found;
        JS_GetProperty(object, &found, name);
        if (JS_IsAccessorProperty(&found)) {
            JS_CallSetter(object, value, &found);
            return;
        }
        // A property created by plain assignment gets the full set of attributes, unlike one
        // defined through a descriptor, which has just those it names.
        member = WithAttributes(value, JS_ATTRIBUTES);
    } else {
        // An existing property keeps its own attributes. Arrays and Arguments objects take over
        // from here, because their indexed elements live in a separate store and not among the
        // named members.
        member = WithAttributes(value, own.flags);
        if (HasClass(object, "Array")) {
            JS_Array_PutByName(object, &member, name);
            return;
        }
        if (HasClass(object, "Arguments")) {
            JS_Arguments_PutElement(object, &member, name);
            return;
        }
    }
    JS_DefineOwnProperty(object, name, &member, throwFlag);
}

int JS_DefineOwnProperty(OBObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag)
{
    if (DefineOwnPropertyHook hook = FindHook(object, &OBObjectBase::defineOwnProperty))
        return hook(object, name, descriptor, throwFlag);
    return JS_DefaultDefineOwnProperty(object, name, descriptor, throwFlag);
}

int JS_DefineOwnPropertyKey(OBObjectBase* object, const RValue* key, const RValue* descriptor, bool throwFlag)
{
    const char* name = RValue_GetStringText(key);
    // A key without text is treated as the empty name rather than passed on as null.
    return JS_DefineOwnProperty(object, name != nullptr ? name : "", descriptor, throwFlag);
}

int JS_DeleteProperty(OBObjectBase* object, RValue* result, const char* name, bool throwFlag)
{
    if (DeletePropertyHook hook = FindHook(object, &OBObjectBase::deleteProperty))
        return hook(object, result, name, throwFlag);
    return JS_DefaultDeleteProperty(object, result, name, throwFlag);
}

// --- the standard hooks ---------------------------------------------------------------------

void JS_DefaultGetOwnProperty(OBObjectBase* object, RValue* result, const char* name)
{
    // Set first, so that the early returns below report an absent property.
    JS_SetUnset(result);
    if (object->variables == nullptr)
        return;
    const int index = LookupIndex(object, name);
    if (index < 0)
        return;
    // A bare copy that brings the attribute flags along; the object still owns the value.
    if (const RValue* cell = object->FindCell(index))
        *result = *cell;
}

// Creates or changes an own property under the usual definition rules. It returns 1 when the
// request is met and otherwise reject, which is 0, or 2 when throwFlag is set. The checks come
// before the store, so a request refused by them leaves the property as it was.
int JS_DefaultDefineOwnProperty(OBObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag)
{
    GCContextStack_PopScope context(object);
    const int reject = throwFlag ? 2 : 0;
    RValue current;
    JS_GetOwnProperty(object, &current, name);
    const uint32_t currentKind = RValue_Kind(&current);
    if (currentKind == KIND_UNDEFINED || currentKind == KIND_UNSET) {
        if (!object->IsExtensible())
            return reject;
        // Only here can a name be given a new index; lookups for reading do not hand one out.
        RValue* cell = object->MemberCell(Variable_FindOrAddSlot(object, name));
        if (cell == nullptr)
            return reject;
        StoreCopy(cell, descriptor, descriptor->flags);
        return 1;
    }
    // A descriptor without a value asks for no change to the existing property.
    if (!JS_IsSet(descriptor))
        return 1;
    // An identical request succeeds even on a read-only, non-configurable property, so this test
    // must come before the refusals below.
    if (JS_SameValue(&current, descriptor) && current.flags == descriptor->flags)
        return 1;
    const bool configurable = (current.flags & JS_CONFIGURABLE) != 0;
    // A non-configurable property can neither become configurable again nor be made enumerable.
    if (!configurable) {
        if (descriptor->flags & JS_CONFIGURABLE)
            return reject;
        if ((descriptor->flags & JS_ENUMERABLE) && !(current.flags & JS_ENUMERABLE))
            return reject;
    }
    uint32_t flags = descriptor->flags;
    const bool currentData = JS_IsDataProperty(&current);
    const bool descriptorData = JS_IsDataProperty(descriptor);
    // One side is a data property and the other is not, so the property changes its form, which
    // needs it to be configurable.
    if (currentData != descriptorData) {
        if (!configurable)
            return reject;
        // Drops the enumerable and configurable bits that the current property lacks. If it is
        // configurable but not enumerable, the mask is the enumerable bit alone, so the new form
        // is not enumerable either, even if the descriptor asks for it.
        flags &= ~((JS_ENUMERABLE | JS_CONFIGURABLE) & ~current.flags);
    }
    // A property that is both read-only and non-configurable is final: it cannot become writable
    // or take another value. A request with the same value passes.
    if (currentData && descriptorData && !configurable && !(current.flags & JS_WRITABLE)) {
        if (descriptor->flags & JS_WRITABLE)
            return reject;
        if (!JS_SameValue(&current, descriptor))
            return reject;
    }
    // A current value without an index for its name came from the getOwnProperty hook and not from
    // the member map, so the member is added by name.
    const int index = Variable_FindSlot(object, name);
    if (index < 0)
        return object->AddValue(name, descriptor, flags) != nullptr ? 1 : reject;
    RValue* cell = object->MemberCell(index);
    if (cell == nullptr)
        return reject;
    StoreCopy(cell, descriptor, flags);
    return 1;
}

// Reports the outcome twice: result receives the bool a script sees, and the return value is 1 for
// done, 0 for refused, or 2 for refused with a TypeError raised.
int JS_DefaultDeleteProperty(OBObjectBase* object, RValue* result, const char* name, bool throwFlag)
{
    uint64_t n;
    if (JS_IsDigitName(name, &n) && (HasClass(object, "Array") || HasClass(object, "Arguments"))) {
        OBObjectBase* store = JS_ElementStore(object);
        // Clamping the count at 0 matters because a negative one would turn into a huge number
        // when made unsigned.
        const bool inside = store != nullptr && store->slots != nullptr && n < uint64_t(std::max(store->slotCount, 0)) &&
                            n < uint64_t(store->slotCapacity);
        if (inside) {
            RValue* element = &store->slots[n];
            RValue_Free(element);
            // The element becomes undefined in place; the count and the positions of the others
            // stay the same.
            RValue_SetUndefined(element);
        }
        RValue_SetBool(result, inside);
        return inside ? 1 : 0;
    }
    const int index = Variable_FindSlot(object, name);
    RValue* cell = JS_FindMember(object, index);
    // Deleting something that is not there counts as success.
    if (cell == nullptr || !JS_IsSet(cell)) {
        RValue_SetBool(result, true);
        return 1;
    }
    if (!(cell->flags & JS_CONFIGURABLE)) {
        if (throwFlag)
            JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
        RValue_SetBool(result, false);
        return throwFlag ? 2 : 0;
    }
    // The value is released while the cell still describes it. The cell itself stays in the
    // object, marked unset, which lookups read as absent.
    RValue_Free(cell);
    JS_SetUnset(cell);
    RValue_SetBool(result, true);
    return 1;
}

// --- descriptors ------------------------------------------------------------------------------

int JS_ToPropertyDescriptor(RValue* result, const RValue* value)
{
    // Turns a script's descriptor object into the one-cell form used here: the value or accessor
    // in the cell, the attributes in its flags. It returns 0 on success and 1 when value is not an
    // object or its fields contradict each other.
    OBObjectBase* source = JS_ObjectIn(value);
    if (RValue_Kind(value) != KIND_OBJECT || source == nullptr)
        return 1;
    RValue_SetUndefined(result);
    bool data = false;
    RValue field;
    JS_GetProperty(source, &field, "value");
    if (JS_IsSet(&field)) {
        RValue_Copy(result, &field);
        // The copied cell carries the attributes that "value" has as a member of the source
        // object; they must not leak into the property being described.
        result->flags = 0;
        data = true;
    }
    static const struct {
        const char* name;
        uint32_t bit;
    } kBits[] = {{"enumerable", JS_ENUMERABLE}, {"configurable", JS_CONFIGURABLE}, {"writable", JS_WRITABLE}};
    for (const auto& b : kBits) {
        JS_GetProperty(source, &field, b.name);
        if (!JS_IsSet(&field))
            continue;
        // An absent or falsy field leaves its bit clear, so attributes default to off.
        if (JS_ToBoolean(&field))
            result->flags |= b.bit;
        // Naming "writable" marks a data descriptor even when its value is false.
        if (b.bit == JS_WRITABLE)
            data = true;
    }
    OBObjectBase* accessor = nullptr;
    for (int i = 0; i < 2; ++i) {
        JS_GetProperty(source, &field, i == 0 ? "get" : "set");
        if (!JS_IsSet(&field)) {
            if (i == 1)
                return 0;
            continue;
        }
        // A getter or setter must be callable or undefined and cannot be combined with "value" or
        // "writable": an object with both "value" and "get" is refused, and result goes back to
        // undefined.
        if ((!JS_IsCallable(&field) && RValue_Kind(&field) != KIND_UNDEFINED) || data) {
            RValue_Free(result);
            RValue_SetUndefined(result);
            return 1;
        }
        // The accessor object is made for the first field present and shared by the second.
        if (accessor == nullptr) {
            accessor = JS_NewAccessorObject();
            // The attribute bits gathered above sit in result, so they are saved before the
            // accessor replaces it.
            const uint32_t flags = result->flags;
            JS_SetObject(result, accessor, flags);
        }
        SetAccessorSlot(accessor, i, &field);
    }
    return 0;
}

// The reverse of JS_ToPropertyDescriptor: builds a plain script object from the cell form. An
// absent property gives undefined instead of an object.
void JS_FromPropertyDescriptor(RValue* result, const RValue* descriptor)
{
    const uint32_t k = RValue_Kind(descriptor);
    if (k == KIND_UNDEFINED || k == KIND_UNSET) {
        RValue_SetUndefined(result);
        return;
    }
    OBObjectBase* object = JS_NewPlainObject();
    JS_SetObject(result, object);
    RValue field;
    auto define = [&](const char* name, const RValue& v) {
        // The fields of the new object get the full set of attributes, whatever those of the
        // described property are; these appear as bool fields instead.
        RValue member = WithAttributes(&v, JS_ATTRIBUTES);
        JS_DefineOwnProperty(object, name, &member, false);
    };
    if (OBObjectBase* accessor = AccessorOf(descriptor)) {
        for (int i = 0; i < 2; ++i) {
            const RValue* slot = AccessorSlot(accessor, i);
            OBObjectBase* function = slot != nullptr && RValue_Kind(slot) == KIND_ACCESSOR ? slot->pObj : nullptr;
            JS_SetObject(&field, function);
            define(i == 0 ? "get" : "set", field);
        }
    } else {
        define("value", *descriptor);
        RValue_SetBool(&field, (descriptor->flags & JS_WRITABLE) != 0);
        define("writable", field);
    }
    RValue_SetBool(&field, (descriptor->flags & JS_ENUMERABLE) != 0);
    define("enumerable", field);
    RValue_SetBool(&field, (descriptor->flags & JS_CONFIGURABLE) != 0);
    define("configurable", field);
}

// --- Arguments objects -------------------------------------------------------------------------

void JS_Arguments_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name)
{
    // Names made of digits that lie below the element count are answered from the element store;
    // other names, and positions past the count, go to the ordinary members.
    uint64_t n;
    OBObjectBase* store = JS_IsDigitName(name, &n) ? JS_ElementStore(object) : nullptr;
    if (store != nullptr && n < uint64_t(std::max(store->slotCount, 0))) {
        const RValue* element = JS_FindMember(store, int(n));
        if (element != nullptr)
            *result = *element;
        else
            JS_SetUnset(result);
        return;
    }
    JS_DefaultGetOwnProperty(object, result, name);
}

void JS_Arguments_PutElement(OBObjectBase* object, const RValue* value, const char* name)
{
    GCContextStack_PopScope context(object);
    uint64_t n;
    if (!JS_IsDigitName(name, &n)) {
        JS_DefineOwnProperty(object, name, value, false);
        return;
    }
    OBObjectBase* store = JS_ElementStore(object);
    // Member indices are ints, so a position such as 3000000000, above 2147483647, is ignored.
    if (store == nullptr || n > uint64_t(INT32_MAX))
        return;
    // The element is written into the store, so the store gets a scope of its own besides the one
    // for the object.
    GCContextStack_PopScope storeContext(store);
    if (RValue* element = store->MemberCell(int(n)))
        StoreCopy(element, value, value->flags);
}

// --- the layer's objects ------------------------------------------------------------------------

void JS_MarkLayer(uint32_t* bitmap, int bitCount)
{
    // The collector reaches these objects through this function because they are held by a C++
    // struct. An object pointer added to the layer needs marking here, or its object could be
    // collected while still in use.
    const JSLayer& l = g_JSLayer;
    OBObjectBase* const held[] = {l.objectPrototype, l.functionPrototype, l.arrayPrototype, l.stringPrototype,
                                  l.numberPrototype, l.booleanPrototype, l.builtins,      l.objectConstructor,
                                  l.regExpPrototype, l.datePrototype};
    for (OBObjectBase* o : held)
        if (o != nullptr)
            o->Mark(bitmap, bitCount);
    for (OBObjectBase* o : l.errorPrototypes)
        if (o != nullptr)
            o->Mark(bitmap, bitCount);
    for (int i = 0; i < l.instanceAccessorCount; ++i)
        if (l.instanceAccessors[i] != nullptr)
            l.instanceAccessors[i]->Mark(bitmap, bitCount);
    // A thrown value may be held by the exception state alone while it is pending.
    RValue_GCMark(&g_JSException.thrown, bitmap, bitCount);
    JS_ForInLoop_MarkAll(bitmap, bitCount);
}

void JS_ForgetLayer()
{
    // The accessor array must go before the assignment below wipes the pointer to it. The
    // prototypes are merely dropped, not deleted, and have to be set up again before the layer is
    // used.
    delete[] g_JSLayer.instanceAccessors;
    g_JSLayer = JSLayer{};
    JS_ResetExceptions();
    JS_ForInLoop_DeleteAll();
    JS_String_ForgetUnitStrings();
}

CInstance* JS_EngineSelf(CInstance* self)
{
    const OBObjectBase* object = JS_ObjectOf(self);
    // Real instances, and a null self, pass through unchanged; the rest of the function concerns
    // other script objects.
    if (object == nullptr || object->kind == ObjectKind_Instance)
        return self;
    // Created on first need and then reused, so different script objects share one instance and
    // nothing specific to a caller should be kept in it.
    if (g_JSLayer.standIn == nullptr)
        g_JSLayer.standIn = new CInstance(0, 0, 0, -2, false);
    return g_JSLayer.standIn;
}
