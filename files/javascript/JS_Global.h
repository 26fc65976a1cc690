#pragma once
// Starting the object layer and connecting it to the engine: the standard
// objects built in their fixed order for a game of the object mode, the
// global object's standard members and the built-ins object through which
// scripts reach the engine's functions, constants and global variables, the
// resource object of asset names, the hook built-ins every game registers,
// and the services the value runtime, the collector and instances ask of it.
//
// The start (JS_Global: JS_Init from the header's reader, the global and built-ins objects, the
// resource object after the last chunk, the 26 hook built-ins registered in every game, the value
// runtime's object hooks, the stand-in instance the engine's built-ins get for a self that is no
// instance).
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "files/javascript/JS_Object.h"

class CInstance;
class OBObjectBase;

// Builds every standard object (object mode only, while the game's header is
// read; the global object and the built-in tables exist by then).
void JS_Init();
// Step 2 of JS_Init: the global object's members and the built-ins object.
void JS_InitGlobalObject();

// One kind of asset for the resource object: its count and the name of the
// asset at an index (null where none exists).
struct JSAssetKind {
    int (*count)();
    const char* (*name)(int index);
};
// The global "resource": one member per existing asset holding its index,
// kinds in the order given (after the container's last chunk, object mode).
void JS_CreateResourceObject(const JSAssetKind* kinds, int kindCount);

// The 26 hook built-ins ("$PRINT", "@@typeof@@", "@@try_hook@@", ...), in
// every game.
void JS_RegisterHookBuiltins();

// The value runtime's object services (kind, text form, [[DefaultValue]], new objects).
RValueObjectHooks JS_ValueObjectHooks();
// Calls a freed plain object's callable "dispose" member.
void JS_CallDispose(OBObjectBase* object);
// Object mode: the built-in instance variables as accessor members of a new
// instance (enumerable only; accessor objects shared by every instance).
void JS_AddInstanceAccessors(CInstance* instance);

// True for an instance or null: what JS_EngineSelf (JS_Object.h) passes on as it is.
inline bool JS_IsInstanceOrNull(CInstance* self)
{
    const OBObjectBase* object = JS_ObjectOf(self);
    return object == nullptr || object->kind == ObjectKind_Instance;
}
// True for the handlers of the hook built-ins (they take any object as self).
bool JS_IsHookBuiltin(BuiltinHandler handler);
