#pragma once
// The object branches of the conversions: [[DefaultValue]], the ToObject
// family and the type tests that look at an object's kind. The value floor's
// conversions (JS_Conversions.h) reach [[DefaultValue]] through the value
// runtime's object hooks, which the layer's start-up connects.
#include "Files/Code/Code_Value.h"

class CInstance;

// [[DefaultValue]] of an object: "valueOf" then "toString" (hint 1 and Date
// objects: the other way round) called until one gives a primitive; 1 when
// neither does, 2 when one raised an exception.
int JS_Object_DefaultValue(OBObjectBase* object, RValue* result, int hint);
// ToObject: primitives become their wrapper objects, objects are copied;
// undefined and null give 1.
int F_JS_ToObject(RValue* result, const RValue* value);
// The Object constructor's ToObject: hands its own arguments to the wrappers.
int JS_ObjectCtor_ToObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// ToObject that accepts only objects (property-descriptor holders).
int JS_ToObjectNoWrap(RValue* result, const RValue* value);

bool JS_IsCallable(const RValue* value);
bool JS_IsScriptRef(const OBObjectBase* object);
// A set value that is not an accessor pair.
bool JS_IsDataProperty(const RValue* value);
