/*
 * Builds the Object constructor, its functions and Object.prototype for the object layer. Each
 * handler checks its arguments, works on the object through the internal operations of JS_Object
 * and writes its answer into result; on failure most raise a TypeError and return, leaving the
 * exception pending for the caller. Functions that visit many properties first take a snapshot of
 * the own keys as strings they own, then look each one up by name. JS_InitObject ties it together:
 * it fills the prototype, stores it in g_JSLayer, gives it to objects made earlier, and finally
 * makes the constructor reachable from the global object.
 */
#include "files/javascript/JS_ObjectCtor.h"

#include <string>
#include <vector>

#include "Files/Code/Code_Variable.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"

namespace {

// Leaves out JS_ENUMERABLE (2 | 4 = 6), so Object.keys, which asks for enumerable names, does not
// list the built-in functions.
constexpr uint32_t kMethodBits = JS_CONFIGURABLE | JS_WRITABLE;

// A missing argument reads as undefined, and args is not touched for it, so args may be null when
// argc is 0. The callers here do not release the value they get.
RValue Argument(int argc, RValue* args, int i)
{
    RValue v;
    if (i < argc)
        v = args[i];
    else
        RValue_SetUndefined(&v);
    return v;
}

// Argument 0 as an object; null after TypeError "NoMessage" when it is none.
OBObjectBase* ObjectArgument(int argc, RValue* args)
{
    // An object value whose pointer is null counts as no object too, so callers may use a non-null
    // return without further checks.
    OBObjectBase* object = argc > 0 ? JS_ObjectIn(&args[0]) : nullptr;
    if (object == nullptr)
        JS_ThrowTypeError("NoMessage");
    return object;
}

void SetObjectResult(RValue& result, OBObjectBase* object)
{
    // JS_SetObject overwrites the fields without releasing what they held, so the old content has
    // to go first.
    RValue_Free(&result);
    JS_SetObject(&result, object);
}

void SetBoolResult(RValue& result, bool b)
{
    RValue_Free(&result);
    RValue_SetBool(&result, b);
}

// The own keys of an object (no prototypes, no internal names): new strings
// the caller releases.
std::vector<RValue> OwnKeys(OBObjectBase* object, uint32_t mask)
{
    std::vector<RValue> keys;
    ForInIterator iterator(object, mask, false, false);
    RValue key;
    // The pushed value takes over the string's reference, which is why key is reused for the next
    // round without being freed.
    while (iterator.Next(&key))
        keys.push_back(key);
    return keys;
}

void ReleaseAll(std::vector<RValue>* values)
{
    for (RValue& v : *values)
        RValue_Free(&v);
    // Emptying the vector makes a second call harmless; otherwise the same strings would be
    // released twice.
    values->clear();
}

// The property name text of a value: 0, 1 (the conversion failed) or 2 (an
// exception is pending).
int KeyText(const RValue* value, std::string* text)
{
    RValue key;
    const int status = JS_ToString(&key, value);
    // The text is written only on success, so callers must test the status before using it. A
    // string value without text gives an empty name.
    if (status == JS_DONE)
        *text = RValue_GetStringText(&key) != nullptr ? RValue_GetStringText(&key) : "";
    RValue_Free(&key);
    return status;
}

// --- Object.prototype ---------------------------------------------------------------------

void ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    RValue f;
    // The lookup follows the prototype chain, so an object's own or inherited replacement of
    // toString is the one called. The value is a borrowed view and is not released.
    JS_GetProperty(object, &f, "toString");
    if (!JS_IsCallable(&f)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JS_CallFunctionObject(object, &result, static_cast<CScriptRef*>(f.pObj), 0, nullptr);
}

void ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) { SetObjectResult(result, JS_ObjectOf(self)); }

void HasOwnProperty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue v = Argument(argc, args, 0);
    std::string key;
    if (KeyText(&v, &key) != JS_DONE)
        return;
    RValue own;
    JS_GetOwnProperty(JS_ObjectOf(self), &own, key.c_str());
    // An absent property is unset, while one that holds undefined is set, so the latter still
    // counts as an own property. The view is borrowed and needs no release.
    SetBoolResult(result, JS_IsSet(&own));
}

void IsPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = argc > 0 && RValue_Kind(&args[0]) == KIND_OBJECT ? args[0].pObj : nullptr;
    bool found = false;
    // Starts one step above the argument, so an object is not its own prototype. With a chain a,
    // b, c, asking b about a gives true and asking a about a gives false. A non-object argument
    // skips the loop and gives false.
    for (OBObjectBase* o = object != nullptr ? object->prototype : nullptr; o != nullptr && !found; o = o->prototype)
        found = o == JS_ObjectOf(self);
    SetBoolResult(result, found);
}

void PropertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue v = Argument(argc, args, 0);
    std::string key;
    if (KeyText(&v, &key) != JS_DONE)
        return;
    RValue own;
    JS_GetOwnProperty(JS_ObjectOf(self), &own, key.c_str());
    // The answer comes from the attribute bits: flags 7 include bit 1 and give 1, while a built-in
    // method with flags 6 gives 0.
    const bool enumerable = JS_IsSet(&own) && RValue_Kind(&own) != KIND_UNDEFINED && (own.flags & JS_ENUMERABLE);
    RValue_Free(&result);
    RValue_SetReal(&result, enumerable ? 1 : 0);
}

// --- the constructor --------------------------------------------------------------------------

void ObjectCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Runs when Object is called without new. No argument, undefined and null all give a fresh
    // plain object; other values go through the conversion.
    const uint32_t k = argc > 0 ? RValue_Kind(&args[0]) : KIND_UNDEFINED;
    if (k != KIND_UNDEFINED && k != KIND_NULL) {
        if (JS_ObjectCtor_ToObject(&result, self, other, argc, args) == JS_NOT_CONVERTIBLE)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue_Free(&result);
    JS_NewObject(&result);
}

// Runs for new Object(...), as the constructor's construct callback. Numbers, strings and bools
// are converted to objects, an object is handed back as it is, and everything else, including
// undefined, null and no argument, falls through to a new plain object.
void ObjectNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) {
        switch (RValue_Kind(&args[0])) {
        case KIND_NUMBER:
        case KIND_STRING:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
            if (F_JS_ToObject(&result, &args[0]) != JS_DONE)
                JS_ThrowTypeError("Could not convert argument to new Object");
            return;
        case KIND_OBJECT:
            RValue_Assign(&result, &args[0]);
            return;
        default:
            break;
        }
    }
    RValue_Free(&result);
    JS_NewObject(&result);
}

void GetPrototypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // At the end of a chain the prototype is null, and the result is then an object value with a
    // null pointer, not a value of kind KIND_NULL.
    if (OBObjectBase* object = ObjectArgument(argc, args))
        SetObjectResult(result, object->prototype);
}

// Argument 0 as an object and argument 1 as a property name; null when either
// fails (after the TypeError: "NoMessage" for the object, the given text for
// the name; an exception of the name's conversion stays pending).
OBObjectBase* ObjectAndKey(int argc, RValue* args, const char* keyFailure, std::string* key)
{
    OBObjectBase* object = ObjectArgument(argc, args);
    if (object == nullptr)
        return nullptr;
    const RValue p = Argument(argc, args, 1);
    const int status = KeyText(&p, key);
    if (status == JS_DONE)
        return object;
    if (status != JS_EXCEPTION)
        JS_ThrowTypeError(keyFailure);
    return nullptr;
}

void GetOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string key;
    OBObjectBase* object = ObjectAndKey(argc, args, "Could not convert property name to a string", &key);
    if (object == nullptr)
        return;
    RValue own;
    JS_GetOwnProperty(object, &own, key.c_str());
    RValue descriptor;
    JS_FromPropertyDescriptor(&descriptor, &own);
    // JS_FromPropertyDescriptor returns an owned value, and its reference moves into result here.
    // Freeing descriptor afterwards would release it twice.
    RValue_Free(&result);
    result = descriptor;
}

// Object.keys (mask 1) and getOwnPropertyNames (mask 0): a new Array of the keys.
template <uint32_t Mask> void KeyArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ObjectArgument(argc, args);
    if (object == nullptr)
        return;
    std::vector<RValue> keys = OwnKeys(object, Mask);
    // The array is created for the full key count because the loop below writes straight into the
    // store's slots; three keys need slots 0 to 2 to exist already.
    JS_Array_Create(result, nullptr, nullptr, int(keys.size()), nullptr);
    OBObjectBase* store = JS_ElementStore(result.pObj);
    for (size_t i = 0; i < keys.size(); ++i) {
        store->slots[i] = keys[i]; // the key's reference moves into the element
        // Replaces whatever flags came with the key by 7, so each element is enumerable,
        // configurable and writable.
        store->slots[i].flags = JS_ATTRIBUTES;
    }
    store->slotCount = int32_t(keys.size());
}

// defineProperties: every descriptor read before any property is defined.
void DefineProperties(OBObjectBase* object, const RValue* properties)
{
    // Works in two passes. The first reads and converts each descriptor, and a failure there
    // leaves the object untouched. The second defines them in order; a rejection there stops the
    // loop, but the properties defined before it stay.
    RValue holder;
    RValue_SetUndefined(&holder);
    if (JS_ToObjectNoWrap(&holder, properties) != JS_DONE || JS_ObjectIn(&holder) == nullptr) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    OBObjectBase* source = holder.pObj;
    std::vector<RValue> keys = OwnKeys(source, JS_ENUMERABLE);
    std::vector<std::pair<RValue, RValue>> pairs;
    // Every exit from here on goes through this, since both the collected pairs and the key list
    // own references.
    auto freePairs = [&] {
        for (auto& pair : pairs) {
            RValue_Free(&pair.first);
            RValue_Free(&pair.second);
        }
        pairs.clear();
        ReleaseAll(&keys);
    };
    for (RValue& key : keys) {
        RValue value;
        RValue_SetUndefined(&value);
        // JS_Get may run a getter, so script code can execute here and raise an exception; hence
        // the check right after it. The value is owned and is released on each path that goes on
        // to use it.
        JS_Get(source, &value, RValue_GetStringText(&key));
        if (JS_Unwinding()) {
            RValue_Free(&value);
            freePairs();
            return;
        }
        // The keys were listed beforehand, so a getter run for an earlier key may have deleted
        // this one; it is then skipped.
        if (!JS_IsSet(&value))
            continue;
        RValue descriptor;
        const int status = JS_ToPropertyDescriptor(&descriptor, &value);
        RValue_Free(&value);
        if (status != 0) {
            freePairs();
            JS_ThrowTypeError("NoMessage");
            return;
        }
        RValue name;
        // The pair needs its own reference to the name, because freePairs releases the pairs and
        // the key list separately.
        RValue_Copy(&name, &key);
        pairs.emplace_back(name, descriptor);
    }
    for (auto& pair : pairs) {
        // With the throw flag set, a rejected definition answers 2.
        if (JS_DefineOwnPropertyKey(object, &pair.first, &pair.second, true) == 2) {
            freePairs();
            JS_ThrowTypeError("NoMessage");
            return;
        }
    }
    freePairs();
}

void Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // With no argument the kind is KIND_UNSET, which fails the test below just like a number
    // would. Only an object or an explicit null is accepted as the prototype.
    const uint32_t k = argc > 0 ? RValue_Kind(&args[0]) : KIND_UNSET;
    if (k != KIND_OBJECT && k != KIND_NULL) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    OBObjectBase* made = JS_NewPlainObject();
    // Replaces the Object.prototype that JS_NewPlainObject sets; null makes an object that
    // inherits nothing.
    made->prototype = k == KIND_OBJECT ? args[0].pObj : nullptr;
    // The result refers to the new object before any getter in DefineProperties can run. If that
    // step raises, the result keeps the object and the exception is pending.
    SetObjectResult(result, made);
    if (argc >= 2)
        DefineProperties(made, &args[1]);
}

void DefineProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string key;
    OBObjectBase* object = ObjectAndKey(argc, args, "NoMessage", &key);
    if (object == nullptr)
        return;
    const RValue attributes = Argument(argc, args, 2);
    RValue descriptor;
    if (JS_ToPropertyDescriptor(&descriptor, &attributes) != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const int defined = JS_DefineOwnProperty(object, key.c_str(), &descriptor, true);
    // The descriptor is released before the outcome is examined, so both the rejected and the
    // successful path are covered.
    RValue_Free(&descriptor);
    if (defined == 2) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    SetObjectResult(result, object);
}

void DefinePropertiesFunction(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ObjectArgument(argc, args);
    if (object == nullptr)
        return;
    const RValue properties = Argument(argc, args, 1);
    DefineProperties(object, &properties);
    // DefineProperties returns nothing; a pending exception is the only sign that it failed.
    if (!JS_Unwinding())
        SetObjectResult(result, object);
}

// seal (Freeze false) and freeze (Freeze true).
template <bool Freeze> void Seal(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ObjectArgument(argc, args);
    if (object == nullptr)
        return;
    // Mask 0 lists non-enumerable keys as well, so hidden properties are locked too.
    std::vector<RValue> keys = OwnKeys(object, 0);
    for (RValue& key : keys) {
        const char* name = RValue_GetStringText(&key);
        RValue own;
        JS_GetOwnProperty(object, &own, name);
        // Changes only the local view; the property itself changes when it is defined again below.
        // Flags 7 become 5 for seal (configurable cleared) and 1 for freeze (writable cleared
        // too).
        own.flags &= ~(Freeze ? (JS_CONFIGURABLE | JS_WRITABLE) : JS_CONFIGURABLE);
        // Calls the standard hook directly, so a define hook of the object's own is not consulted.
        if (JS_DefaultDefineOwnProperty(object, name, &own, true) == 2) {
            ReleaseAll(&keys);
            JS_ThrowTypeError("NoMessage");
            return;
        }
    }
    ReleaseAll(&keys);
    // Done last: if a key is rejected above, the object stays extensible, though the keys already
    // handled keep their reduced attributes.
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetObjectResult(result, object);
}

void PreventExtensions(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OBObjectBase* object = ObjectArgument(argc, args)) {
        // Only the adding of properties is affected; existing ones keep their attributes.
        object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
        SetObjectResult(result, object);
    }
}

// isSealed (Frozen false) and isFrozen (Frozen true): enumerable own properties only.
template <bool Frozen> void IsSealed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ObjectArgument(argc, args);
    if (object == nullptr)
        return;
    std::vector<RValue> keys = OwnKeys(object, JS_ENUMERABLE);
    bool answer = true;
    for (RValue& key : keys) {
        RValue own;
        JS_GetOwnProperty(object, &own, RValue_GetStringText(&key));
        if (own.flags & JS_CONFIGURABLE)
            answer = false;
        // Writable matters only for data properties, so an accessor does not stop an object from
        // counting as frozen.
        if (Frozen && JS_IsDataProperty(&own) && (own.flags & JS_WRITABLE))
            answer = false;
    }
    ReleaseAll(&keys);
    // An object that is still extensible is neither sealed nor frozen, whatever its keys say. One
    // without enumerable keys passes the loop, and this test alone decides.
    SetBoolResult(result, answer && !object->IsExtensible());
}

void IsExtensible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (OBObjectBase* object = ObjectArgument(argc, args))
        SetBoolResult(result, object->IsExtensible());
}

void AddFunction(OBObjectBase* object, const char* name, BuiltinHandler handler, int length)
{
    object->AddObject(name, JS_NewBuiltinFunction(handler, length, false), kMethodBits);
}

} // namespace

void JS_Object_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    // A null object or a missing class name falls back to "Object", so a plain object gives
    // "[object Object]".
    const char* name = object != nullptr && object->className != nullptr ? object->className : "Object";
    RValue_SetString(&result, (std::string("[object ") + name + "]").c_str());
}

void JS_InitObject()
{
    OBObjectBase* prototype = JS_NewPlainObject();
    // Object.prototype is the end of the chain. A non-null link here could make the lookups that
    // walk prototypes go round in a circle.
    prototype->prototype = nullptr;
    prototype->className = "[[Object]]";
    CScriptRef* constructor = JS_NewBuiltinFunction(ObjectCall, 0, false);
    g_JSLayer.objectConstructor = constructor;
    prototype->AddObject("constructor", constructor, kMethodBits);
    AddFunction(prototype, "toString", JS_Object_toString, 0);
    AddFunction(prototype, "toLocaleString", ToLocaleString, 0);
    AddFunction(prototype, "valueOf", ValueOf, 0);
    AddFunction(prototype, "hasOwnProperty", HasOwnProperty, 0);
    AddFunction(prototype, "isPrototypeOf", IsPrototypeOf, 0);
    AddFunction(prototype, "propertyIsEnumerable", PropertyIsEnumerable, 0);
    JS_SetStandardHooks(prototype);
    // Stored before the objects below are linked to it, and kept in g_JSLayer so that the rest of
    // the layer can reach it.
    g_JSLayer.objectPrototype = prototype;
    // Objects made before Object.prototype existed inherit from it now.
    if (g_JSLayer.functionPrototype != nullptr)
        g_JSLayer.functionPrototype->prototype = prototype;
    if (OBObjectBase* global = Variable_GlobalObject())
        global->prototype = prototype;
    if (g_JSLayer.builtins != nullptr)
        g_JSLayer.builtins->prototype = prototype;
    // No attribute bits: the length is not enumerable, configurable or writable.
    constructor->AddInt("length", 1, 0);
    AddFunction(constructor, "getPrototypeOf", GetPrototypeOf, 1);
    AddFunction(constructor, "getOwnPropertyDescriptor", GetOwnPropertyDescriptor, 2);
    AddFunction(constructor, "getOwnPropertyNames", KeyArray<0>, 1);
    AddFunction(constructor, "create", Create, 2);
    AddFunction(constructor, "defineProperty", DefineProperty, 3);
    AddFunction(constructor, "defineProperties", DefinePropertiesFunction, 2);
    AddFunction(constructor, "seal", Seal<false>, 1);
    AddFunction(constructor, "freeze", Seal<true>, 1);
    AddFunction(constructor, "preventExtensions", PreventExtensions, 1);
    AddFunction(constructor, "isSealed", IsSealed<false>, 1);
    AddFunction(constructor, "isFrozen", IsSealed<true>, 1);
    AddFunction(constructor, "isExtensible", IsExtensible, 1);
    AddFunction(constructor, "keys", KeyArray<JS_ENUMERABLE>, 1);
    // Separates new Object(...) from a plain call: the construct callback is ObjectNew, while
    // ObjectCall stays the ordinary handler.
    constructor->construct = ObjectNew;
    // Closes the loop between the two objects: the prototype's "constructor" member refers to the
    // constructor, and member 0 of the constructor refers back to the prototype.
    if (RValue* slot = constructor->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype, kMethodBits);
    // Comes last, so the name Object becomes reachable from the global object only once the
    // constructor is complete.
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("Object", constructor, 0);
}
