#include "files/javascript/JS_Function.h"

#include <algorithm>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Host/Concurrency/HostConcurrency.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Object.h"

JSInterpreterServices g_JSInterpreter;

namespace {

// Padded argument blocks and element stores of Arguments objects stop here:
// a script that sets a function's "length" to a huge number gets no huge block.
constexpr double kMostDeclaredArguments = 65535;

// Native stack a call must leave for the calls it makes: functions that call
// each other without end (a toString that reads itself through another
// method, a getter that reads its own property) stop with a RangeError.
constexpr size_t kStackReserve = 256 * 1024;
bool StackExhausted()
{
    if (HostConcurrency_StackLeft() >= kStackReserve)
        return false;
    JS_ThrowRangeError("Maximum call stack size exceeded");
    return true;
}

CScriptRef* FunctionIn(const RValue* v)
{
    OBObjectBase* o = JS_ObjectIn(v);
    return o != nullptr && o->kind == ObjectKind_ScriptRef ? static_cast<CScriptRef*>(o) : nullptr;
}

CScriptRef* NewFunctionObject() { return new CScriptRef(JS_MemberCount(), KIND_UNSET); }

// A function object of the layer: Function.prototype, class "Function", the hooks.
CScriptRef* NewLayerFunction()
{
    CScriptRef* f = NewFunctionObject();
    f->prototype = g_JSLayer.functionPrototype;
    f->flags |= OBJECT_FLAG_EXTENSIBLE;
    f->className = "Function";
    JS_SetStandardHooks(f);
    f->hasInstance = JS_HasInstance;
    return f;
}

// The accessor object of an accessor property value, or null.
OBObjectBase* AccessorOf(const RValue* v) { return JS_IsAccessorProperty(v) ? v->pObj : nullptr; }

// The function object in an accessor slot (kind accessor, a function object's
// address), or null; anything else the slot may hold calls nothing.
CScriptRef* SlotFunction(const RValue* slot)
{
    if (RValue_Kind(slot) != KIND_ACCESSOR || slot->pObj == nullptr || slot->pObj->kind != ObjectKind_ScriptRef)
        return nullptr;
    return static_cast<CScriptRef*>(slot->pObj);
}

// The engine getter or setter of a function over the built-in variables.
void* EngineFunction(CScriptRef* f)
{
    RValue* cell = f->FindVariable("[[Call_Cpp_Builtin]]");
    return cell != nullptr && RValue_Kind(cell) == KIND_PTR ? cell->ptr : nullptr;
}

// The instance an engine getter or setter may be called with: the object when
// it is an instance; none otherwise, which only the global variables accept.
bool EngineSelf(OBObjectBase* self, void* engineFunction, CInstance** instance)
{
    *instance = self != nullptr && self->kind == ObjectKind_Instance ? JS_AsSelf(self) : nullptr;
    return *instance != nullptr || !Variable_BuiltinNeedsInstance(engineFunction);
}

// Runs a script body with this as self and other: the "Locals" object linked
// to the captured scope, the arguments padded to the declared length, the
// Arguments object when the code uses one.
void RunBody(CScriptRef* f, OBObjectBase* self, RValue* result, int argc, RValue* args)
{
    CCode* code = f->code;
    if (code == nullptr || code->bytecode == nullptr || !JS_InterpreterConnected())
        return;
    OBObjectBase* locals = g_JSInterpreter.createLocals();
    if (OBObjectBase* scope = JS_ObjectIn(&f->scope))
        locals->outerScope = scope;
    // The Arguments object counts the arguments given (its store has room for
    // the declared ones); the body sees at least as many as it declares.
    OBObjectBase* argumentsObject = nullptr;
    if (code->argumentFlags & 1) {
        RValue made;
        JS_MakeArgumentsObject(&made, f, argc, args, false);
        argumentsObject = made.pObj;
    }
    std::vector<RValue> padded;
    const double declared = std::min(JS_FunctionLength(f), kMostDeclaredArguments);
    if (declared > argc) {
        padded.resize(size_t(declared));
        for (RValue& v : padded)
            RValue_SetUndefined(&v);
        std::copy(args, args + argc, padded.begin());
        args = padded.data();
        argc = int(padded.size());
    }
    g_JSInterpreter.execute(code, self, self, result, locals, argc, args, argumentsObject);
    if ((code->argumentFlags & 3) == 0)
        OBObjectBase::Discard(locals);
}

// Calls what an accessor slot names with self as this: a script body or a
// native handler with the arguments, or the engine function of a built-in
// variable (getter or setter by isSetter).
void CallAccessorSlot(OBObjectBase* self, RValue* result, CScriptRef* f, int argc, RValue* args, bool isSetter)
{
    if (StackExhausted())
        return;
    if (f->code != nullptr) {
        RunBody(f, self, result, argc, args);
        return;
    }
    if (f->nativeFunction != nullptr) {
        GCContextStack_PopScope context(self);
        Function_CallNative(f->nativeFunction, f->builtinIndex, *result, JS_AsSelf(self), JS_AsSelf(self), argc, args);
        return;
    }
    void* engine = EngineFunction(f);
    CInstance* instance;
    if (engine == nullptr || !EngineSelf(self, engine, &instance))
        return;
    GCContextStack_PopScope context(self);
    if (isSetter)
        reinterpret_cast<BuiltinSetter>(engine)(instance, 0, args);
    else
        reinterpret_cast<BuiltinGetter>(engine)(instance, 0, result);
}

int s_lengthIndex = -2; // the member index of "length", found once


} // namespace

bool JS_InterpreterConnected()
{
    const JSInterpreterServices& s = g_JSInterpreter;
    return s.execute && s.createLocals && s.captureLocals && s.unwindException && s.pushTry && s.popTry;
}

double JS_FunctionLength(OBObjectBase* function)
{
    if (s_lengthIndex < 0)
        s_lengthIndex = Variable_FindSlot(function, "length");
    const RValue* cell = JS_FindMember(function, s_lengthIndex);
    if (cell == nullptr)
        return 0;
    const uint32_t k = RValue_Kind(cell);
    return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL ? JS_NumberOf(cell) : 0;
}

void JS_ResetFunctionCache() { s_lengthIndex = -2; }

CScriptRef* JS_NewBuiltinFunction(BuiltinHandler handler, int length, bool withConstructor)
{
    CScriptRef* f = NewLayerFunction();
    f->nativeFunction = handler;
    f->construct = withConstructor ? JS_NewObjectConstruct : nullptr;
    f->AddInt("length", length, 0);
    return f;
}

CScriptRef* JS_NewCppBuiltinFunction(void* engineFunction, int length)
{
    CScriptRef* f = NewFunctionObject();
    f->flags |= OBJECT_FLAG_EXTENSIBLE;
    f->AddPointer("[[Call_Cpp_Builtin]]", engineFunction, 0);
    f->hasInstance = JS_HasInstance;
    f->construct = JS_NewObjectConstruct;
    f->AddInt("length", length, 0);
    return f;
}

namespace {
void SetSlotFunction(OBObjectBase* accessor, int i, CScriptRef* f)
{
    RValue* slot = &accessor->slots[i];
    slot->v64 = 0;
    slot->pObj = f;
    slot->flags = 0;
    slot->kind = KIND_ACCESSOR;
}
} // namespace

OBObjectBase* JS_MakeAccessor(void* getter, void* setter)
{
    OBObjectBase* accessor = JS_NewAccessorObject();
    if (getter != nullptr)
        SetSlotFunction(accessor, 0, JS_NewCppBuiltinFunction(getter, 0));
    if (setter != nullptr)
        SetSlotFunction(accessor, 1, JS_NewCppBuiltinFunction(setter, 1));
    return accessor;
}

OBObjectBase* JS_MakeBuiltinAccessor(BuiltinHandler getter, BuiltinHandler setter)
{
    OBObjectBase* accessor = JS_NewAccessorObject();
    SetSlotFunction(accessor, 0, JS_NewBuiltinFunction(getter, 0, false));
    SetSlotFunction(accessor, 1, JS_NewBuiltinFunction(setter, 0, false));
    return accessor;
}

void JS_CallGetter(OBObjectBase* self, RValue* result, const RValue* accessorValue)
{
    OBObjectBase* accessor = AccessorOf(accessorValue);
    if (accessor == nullptr || accessor->slots == nullptr)
        return;
    const RValue* slot = &accessor->slots[0];
    if (!JS_IsSet(slot)) {
        RValue_SetUndefined(result);
        return;
    }
    if (CScriptRef* f = SlotFunction(slot))
        CallAccessorSlot(self, result, f, 0, nullptr, false);
}

void JS_CallSetter(OBObjectBase* self, const RValue* value, const RValue* accessorValue)
{
    OBObjectBase* accessor = AccessorOf(accessorValue);
    if (accessor == nullptr || accessor->slots == nullptr || accessor->slotCount < 2)
        return;
    CScriptRef* f = SlotFunction(&accessor->slots[1]);
    if (f == nullptr)
        return;
    RValue discarded;
    RValue_SetUndefined(&discarded);
    RValue argument = *value;
    CallAccessorSlot(self, &discarded, f, 1, &argument, true);
    RValue_Free(&discarded);
}

int JS_CallFunctionObject(OBObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args)
{
    OBObjectBase* thisObject = self;
    if (OBObjectBase* bound = JS_ObjectIn(&function->boundSelf))
        thisObject = bound;
    if (argc < 0)
        argc = 0;
    if (StackExhausted())
        return 2;
    if (function->code != nullptr) {
        RunBody(function, thisObject, result, argc, args);
    } else if (function->nativeFunction != nullptr) {
        GCContextStack_PopScope context(thisObject);
        CInstance* self = JS_AsSelf(thisObject);
        if (function->flags & OBJECT_FLAG_ENGINE_HANDLER)
            self = JS_EngineSelf(self);
        Function_CallNative(function->nativeFunction, function->builtinIndex, *result, self, self, argc, args);
    }
    return JS_Unwinding() ? 2 : 0;
}

int JS_CallValue(OBObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args)
{
    CScriptRef* f = FunctionIn(value);
    return f == nullptr ? 1 : JS_CallFunctionObject(self, result, f, argc, args);
}

void JS_MakeArgumentsObject(RValue* result, CScriptRef* callee, int argc, const RValue* args, bool strict)
{
    OBObjectBase* arguments = JS_NewPlainObject();
    JS_SetObject(result, arguments);
    GCContextStack_PopScope context(arguments);
    arguments->getOwnProperty = JS_Arguments_GetOwnProperty;
    arguments->className = "Arguments";
    arguments->AddReal("length", argc, JS_CONFIGURABLE | JS_WRITABLE);
    const double declared = callee != nullptr ? std::min(JS_FunctionLength(callee), kMostDeclaredArguments) : 0;
    const int count = std::max(declared > 0 ? int(declared) : 0, argc);
    OBObjectBase* store = OBObjectBase::Alloc(count, KIND_UNSET, true);
    if (RValue* slot = arguments->MemberCell(JS_ELEMENTS_SLOT))
        JS_SetObject(slot, store);
    for (int i = argc - 1; i >= 0; --i) {
        RValue_Copy(&store->slots[i], &args[i]);
        store->slots[i].flags = JS_ATTRIBUTES;
    }
    if (!strict && callee != nullptr) {
        RValue member;
        JS_SetObject(&member, callee, JS_CONFIGURABLE | JS_WRITABLE);
        JS_DefineOwnProperty(arguments, "callee", &member, false);
    }
}

void JS_ScriptFunction_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    OBObjectBase* function = JS_ObjectOf(self);
    OBObjectBase* made = JS_NewPlainObject();
    RValue_Free(&result);
    JS_SetObject(&result, made);
    if (function == nullptr || function->kind != ObjectKind_ScriptRef)
        return;
    const RValue* slot = JS_FindMember(function, JS_PROTOTYPE_SLOT);
    made->prototype = slot != nullptr ? JS_ObjectIn(slot) : nullptr;
    auto* f = static_cast<CScriptRef*>(function);
    if (f->code != nullptr) {
        RValue local;
        RValue_SetUndefined(&local);
        JS_CallFunctionObject(made, &local, f, argc, args);
        RValue_Free(&local);
    }
}

int JS_HasInstance(CScriptRef* function, const RValue* value)
{
    OBObjectBase* object = JS_ObjectIn(value);
    if (RValue_Kind(value) != KIND_OBJECT)
        return 0;
    const RValue* slot = JS_FindMember(function, JS_PROTOTYPE_SLOT);
    OBObjectBase* prototype = slot != nullptr ? JS_ObjectIn(slot) : nullptr;
    if (slot == nullptr || RValue_Kind(slot) != KIND_OBJECT)
        return 2;
    for (OBObjectBase* o = object != nullptr ? object->prototype : nullptr; o != nullptr; o = o->prototype)
        if (o == prototype)
            return 1;
    return 0;
}

void JS_ScriptRef(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1)
        return;
    CScript* script = Script_Get(OBGI32(args, 0) - FUNCTION_ID_SCRIPT);
    if (script == nullptr)
        return;
    CScriptRef* f = NewLayerFunction();
    RValue_Free(&result);
    JS_SetObject(&result, f);
    OBObjectBase* captured = g_JSInterpreter.captureLocals ? g_JSInterpreter.captureLocals() : nullptr;
    JS_SetObject(&f->scope, captured);
    CCode* code = script->GetCode();
    f->code = code;
    f->body = script;
    f->AddInt("length", code != nullptr ? code->argumentCount : 0, 0);
    f->construct = JS_ScriptFunction_Construct;
    OBObjectBase* prototype = OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false);
    prototype->prototype = g_JSLayer.objectPrototype;
    prototype->className = "FunctionPrototype";
    prototype->AddObject("constructor", f, JS_CONFIGURABLE | JS_WRITABLE);
    if (RValue* slot = f->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype, JS_CONFIGURABLE | JS_WRITABLE);
}
