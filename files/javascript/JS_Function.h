#pragma once
// Function objects (CScriptRef): script functions whose body the bytecode
// interpreter runs, native functions over built-in handlers, functions over
// the engine's built-in variable getters and setters; calling them, the
// Arguments object of a call, construction for new, instanceof, and the
// accessor properties whose getter and setter are function objects.
#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Base.h"

class CCode;
class CInstance;

// What the layer asks of the bytecode interpreter (a higher floor); the
// runner connects it at start-up.
struct JSInterpreterServices {
    // Runs the code with self as this (and other), the given "Locals" object
    // (borrowed) and arguments; in the object mode slot 0 of the locals holds
    // the Arguments object (or no object). The result may be null.
    void (*execute)(CCode* code, OBObjectBase* self, OBObjectBase* other, RValue* result, OBObjectBase* locals,
                    int argc, RValue* args, OBObjectBase* argumentsObject) = nullptr;
    // A new "Locals" object of the game's local-variable count.
    OBObjectBase* (*createLocals)() = nullptr;
    // The "Locals" object of the innermost running interpreted call, which a
    // new function object captures (so it outlives the call); null outside.
    OBObjectBase* (*captureLocals)() = nullptr;
    // Finds the handler of the pending exception and prepares the
    // interpreter's unwinding to it, or reports the exception.
    void (*unwindException)() = nullptr;
    // Try records of the innermost interpreted call.
    void (*pushTry)(int32_t catchOffset, int32_t finallyOffset) = nullptr;
    void (*popTry)() = nullptr;
};
extern JSInterpreterServices g_JSInterpreter;
bool JS_InterpreterConnected();

// A native function object: prototype Function.prototype, class "Function",
// the standard hooks; "length" as given; with a constructor, new makes a plain
// object.
CScriptRef* JS_NewBuiltinFunction(BuiltinHandler handler, int length, bool withConstructor);
// A function over an engine getter (BuiltinGetter) or setter (BuiltinSetter):
// no prototype, class or hooks.
CScriptRef* JS_NewCppBuiltinFunction(void* engineFunction, int length);
// An accessor object over engine getter and setter (either may be null).
OBObjectBase* JS_MakeAccessor(void* getter, void* setter);
// An accessor object over two native handlers (getter called with no
// arguments, setter with one).
OBObjectBase* JS_MakeBuiltinAccessor(BuiltinHandler getter, BuiltinHandler setter);

// Run the getter or setter of an accessor property (an object value referring
// to an accessor object) with self as this. The getter's result is owned.
void JS_CallGetter(OBObjectBase* self, RValue* result, const RValue* accessor);
void JS_CallSetter(OBObjectBase* self, const RValue* value, const RValue* accessor);

// Calls a function object: 0 normally, 2 when an exception is being unwound.
int JS_CallFunctionObject(OBObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args);
// 1 when the value is not a function object (nothing is called), else the
// result of JS_CallFunctionObject.
int JS_CallValue(OBObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args);
// The Arguments object of a call (class "Arguments").
void JS_MakeArgumentsObject(RValue* result, CScriptRef* callee, int argc, const RValue* args, bool strict);
// The construct callback of script functions.
void JS_ScriptFunction_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// 1 the value is an instance, 0 not, 2 the prototype slot holds no object.
int JS_HasInstance(CScriptRef* function, const RValue* value);
// "@@script_ref@@": the function object of the script whose index (in the
// built-in index space, from 100000) is argument 0.
void JS_ScriptRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The function object's own "length" read as a number (0 when it has none).
double JS_FunctionLength(OBObjectBase* function);
// Forgets the member index of "length" (the name tables of a new game).
void JS_ResetFunctionCache();
