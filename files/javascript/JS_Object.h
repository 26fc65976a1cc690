#pragma once
// The object layer's object model: property attributes in the flags word of
// the value that holds a property, three hooks per object (get own property,
// delete, define own property) with their standard forms, lookup along the
// prototype chain, the internal operations [[GetOwnProperty]], [[Get]],
// [[CanPut]], [[Put]], [[DefineOwnProperty]] and [[Delete]], property
// descriptors as values, and the hooks of Arguments objects.
//
// Members are addressed by member index (the instance-variable index of the
// name). Member 0 is a function's prototype slot (and an accessor's getter),
// member 1 the element store of Array and Arguments objects (and an
// accessor's setter).
//
// A property descriptor is itself a value: a data descriptor is the value with
// the attribute bits in its flags word; an accessor descriptor an object value
// referring to an accessor object (object kind 2, slot 0 the getter and slot 1
// the setter, each a value of kind accessor whose payload is a function
// object, possibly null); an absent property is unset.
//
// The object model (JS_Object: attributes in a value's flags word, the three hooks of OBObjectBase
// with their standard forms, [[Get]], [[CanPut]], [[Put]], [[DefineOwnProperty]], [[Delete]],
// descriptors, Arguments objects; g_JSLayer, the objects the layer keeps, marked by the collector
// through g_GCRoots.markObjectLayer).
#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Base.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_ToObject.h"

class CInstance;

constexpr uint32_t JS_ENUMERABLE = 1;
constexpr uint32_t JS_CONFIGURABLE = 2;
constexpr uint32_t JS_WRITABLE = 4;
constexpr uint32_t JS_ATTRIBUTES = 7;

constexpr int JS_PROTOTYPE_SLOT = 0;
constexpr int JS_ELEMENTS_SLOT = 1;

// Built-in handlers take self and other as instances; in this layer self is
// whatever object a method was called on. These two only relabel the pointer.
inline OBObjectBase* JS_ObjectOf(CInstance* self) { return reinterpret_cast<OBObjectBase*>(self); }
inline CInstance* JS_AsSelf(OBObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// --- values ------------------------------------------------------------------

inline bool JS_IsSet(const RValue* v) { return RValue_Kind(v) != KIND_UNSET; }
inline void JS_SetUnset(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = KIND_UNSET;
}
// An object value referring to object (which may be null), flags given.
inline void JS_SetObject(RValue* v, OBObjectBase* object, uint32_t flags = 0)
{
    v->v64 = 0;
    v->pObj = object;
    v->flags = flags;
    v->kind = KIND_OBJECT;
}
// The object an object value refers to, else null.
inline OBObjectBase* JS_ObjectIn(const RValue* v) { return RValue_Kind(v) == KIND_OBJECT ? v->pObj : nullptr; }
// True for an object value referring to an accessor object.
bool JS_IsAccessorProperty(const RValue* v);
// A name that is a non-empty run of decimal digits; its value (saturated at
// UINT32_MAX) through value.
bool JS_IsDigitName(const char* name, uint64_t* value);

// --- objects -----------------------------------------------------------------

// The member count new plain objects and functions get: the game's
// instance-variable count, at least the two fixed slots.
int JS_MemberCount();
// A new plain object: prototype Object.prototype, extensible, class "Object",
// the three standard hooks.
OBObjectBase* JS_NewPlainObject();
void JS_NewObject(RValue* result);
// JS_NewObject as the construct callback of native functions.
void JS_NewObjectConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives the object the three standard hooks.
void JS_SetStandardHooks(OBObjectBase* object);
// A new accessor object (object kind 2, two unset slots).
OBObjectBase* JS_NewAccessorObject();
// The member cell of a member index: the slot array's element inside the
// member count, else the map's cell; null when the object has none.
RValue* JS_FindMember(OBObjectBase* object, int index);
// The object in member slot 1 (the element store), or null.
OBObjectBase* JS_ElementStore(OBObjectBase* object);

// --- internal operations -----------------------------------------------------

// [[GetOwnProperty]] through the hook of the object or its nearest ancestor
// (called with the object itself); unset when no hook exists. The result is a
// borrowed view: the caller does not release it.
void JS_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name);
// The property seen from the object along its prototype chain (getters not
// called; an accessor comes back as its accessor object value). Borrowed.
void JS_GetProperty(OBObjectBase* object, RValue* result, const char* name);
// [[Get]]: JS_GetProperty, an accessor's getter called with the object as
// this. Unlike the two above the result is owned (a copy with its own
// references, or the getter's result): the caller releases it. An exception
// raised by the getter stays pending.
void JS_Get(OBObjectBase* object, RValue* result, const char* name);
bool JS_CanPut(OBObjectBase* object, const char* name);
// [[Put]]; a refused write raises TypeError "NoMessage" with the throw flag.
void JS_Put(OBObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// [[DefineOwnProperty]]: 1 done, 0 rejected, 2 rejected with the throw flag.
int JS_DefineOwnProperty(OBObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);
int JS_DefineOwnPropertyKey(OBObjectBase* object, const RValue* key, const RValue* descriptor, bool throwFlag);
// [[Delete]] through the hook search (the standard hook when none): the
// result becomes a bool; the hook's answer.
int JS_DeleteProperty(OBObjectBase* object, RValue* result, const char* name, bool throwFlag);

// The standard hooks.
void JS_DefaultGetOwnProperty(OBObjectBase* object, RValue* result, const char* name);
int JS_DefaultDeleteProperty(OBObjectBase* object, RValue* result, const char* name, bool throwFlag);
int JS_DefaultDefineOwnProperty(OBObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);

// Descriptor objects: 0 done, 1 a malformed descriptor (the caller raises).
int JS_ToPropertyDescriptor(RValue* result, const RValue* value);
// The descriptor object that Object.getOwnPropertyDescriptor returns (owned).
void JS_FromPropertyDescriptor(RValue* result, const RValue* descriptor);

// Arguments objects: elements below the store's count from the store.
void JS_Arguments_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name);
void JS_Arguments_PutElement(OBObjectBase* object, const RValue* value, const char* name);

// --- the layer's objects --------------------------------------------------------

constexpr int JS_ERROR_TYPES = 7;

// The objects the layer keeps from its initialisation until the game ends
// (then the collector frees every object and JS_ForgetLayer clears these).
struct JSLayer {
    bool initialised = false;
    OBObjectBase* objectPrototype = nullptr;
    CScriptRef* functionPrototype = nullptr;
    OBObjectBase* arrayPrototype = nullptr;
    OBObjectBase* stringPrototype = nullptr;
    OBObjectBase* numberPrototype = nullptr;
    OBObjectBase* booleanPrototype = nullptr;
    OBObjectBase* regExpPrototype = nullptr;
    OBObjectBase* datePrototype = nullptr;
    OBObjectBase* errorPrototypes[JS_ERROR_TYPES] = {};
    // The slots of an Error's own member names ("message", "name",
    // "callstack", "constructor"), looked up on the first construction; -1 before.
    // They name the variable tables of errorMemberSlotsGeneration.
    int errorMemberSlots[4] = {-1, -1, -1, -1};
    uint32_t errorMemberSlotsGeneration = 0;
    OBObjectBase* builtins = nullptr;           // the built-ins object ("vl")
    OBObjectBase* objectConstructor = nullptr;
    // The accessor objects of the built-in instance variables, shared by every
    // instance of the object mode (one per variable of the table, or null).
    OBObjectBase** instanceAccessors = nullptr;
    int instanceAccessorCount = 0;
    // The instance the engine's built-ins get as self or other when the
    // object mode runs them with an object that is no instance.
    CInstance* standIn = nullptr;
};
extern JSLayer g_JSLayer;

// The self or other an engine built-in (or a built-in variable's getter or
// setter) may be given: an instance or null as it is; any other object of the
// object mode becomes a stand-in instance outside every room, so that the
// engine never reads an instance's fields from an object that has none.
CInstance* JS_EngineSelf(CInstance* self);

// Marks every object the layer holds (the collector's roots).
void JS_MarkLayer(uint32_t* bitmap, int bitCount);
// Forgets the layer's objects, exception state and for-in loops (after the
// collector freed every object at game end).
void JS_ForgetLayer();
