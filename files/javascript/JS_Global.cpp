/*
 * Brings up the script object layer and ties it to the engine. JS_Init runs the setup steps in a
 * fixed order, and one of them fills the global object and a second object holding the engine's
 * functions, constants and global variables, which becomes the scope outside the global one. The
 * hook table supplies the handlers behind operators and literals, and is read both to register
 * them and to tell them from engine functions. The remaining functions give the value runtime its
 * object callbacks, call dispose members and hand instances their shared variable accessors.
 */
#include "files/javascript/JS_Global.h"

#include <bit>
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_ArrayMethods.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Date.h"
#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_FunctionCtor.h"
#include "files/javascript/JS_GlobalFunctions.h"
#include "files/javascript/JS_Math.h"
#include "files/javascript/JS_NumberBoolean.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_ObjectCtor.h"
#include "files/javascript/JS_Operators.h"
#include "files/javascript/JS_RegExp.h"
#include "files/javascript/JS_String.h"

namespace {

// The result cell may already hold a value, so it is released before the object is stored over it.
void SetObjectResult(RValue& result, OBObjectBase* object)
{
    RValue_Free(&result);
    JS_SetObject(&result, object);
}

// --- test harness ------------------------------------------------------------------------

void Print(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0)
        dbg_csol->Output("%s\n", ArgText(args, 0).c_str());
}

void Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    RuntimeError("%s", argc > 0 ? ArgText(args, 0).c_str() : "");
}

// --- small hooks -----------------------------------------------------------------------------

// The interpreter releases its own copies of the arguments: the value only
// leaves the script's hands.
void Delete(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Free(&result);
    RValue_SetUndefined(&result);
}

void This(RValue& result, CInstance* self, CInstance*, int, RValue*) { SetObjectResult(result, JS_ObjectOf(self)); }
void Other(RValue& result, CInstance*, CInstance* other, int, RValue*) { SetObjectResult(result, JS_ObjectOf(other)); }
void GlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetObjectResult(result, Variable_GlobalObject());
}

void Null(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Free(&result);
    // The whole payload is cleared as well as the kind, so no bits of the released value stay
    // behind the null.
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_NULL;
}

// Pairs of a name and a value, stored directly (no hooks, whatever the
// extensible bit says); a later pair of the same name replaces the earlier.
void NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = JS_NewPlainObject();
    SetObjectResult(result, object);
    // The object is registered with the collector's context while its members are filled in, and
    // the scope object takes it off again at the end of the function.
    GCContextStack_PopScope context(object);
    // A trailing name without a value is ignored: argc 5 yields the pairs (0, 1) and (2, 3), and
    // argument 4 is dropped.
    for (int i = 0; i + 1 < argc; i += 2) {
        const char* name = RValue_GetStringText(&args[i]);
        if (name == nullptr)
            continue;
        RValue* cell = object->MemberCell(Variable_FindOrAddSlot(object, name));
        if (cell == nullptr)
            continue;
        RValue copy;
        // The copy is made before the old cell is released, then moved in as a whole. That
        // assignment also overwrites the cell's flags, so the member attributes have to be set
        // after it.
        RValue_Copy(&copy, &args[i + 1]);
        RValue_Free(cell);
        *cell = copy;
        cell->flags = JS_ATTRIBUTES;
    }
}

// The accessor of an object literal's "get"/"set" pair: (setter, getter).
void NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OBObjectBase* accessor = JS_NewAccessorObject();
    SetObjectResult(result, accessor);
    for (int slot = 0; slot < 2; ++slot) {
        // Slot 0 holds the getter and slot 1 the setter, the reverse of the argument order, so the
        // index is swapped: slot 0 reads argument 1 and slot 1 reads argument 0. A missing
        // argument or one that is no function leaves a null pointer in a cell of kind
        // KIND_ACCESSOR.
        const int from = slot == 0 ? 1 : 0; // the getter is argument 1
        OBObjectBase* f = from < argc ? JS_ObjectIn(&args[from]) : nullptr;
        RValue* cell = &accessor->slots[slot];
        cell->v64 = 0;
        cell->pObj = f != nullptr && f->kind == ObjectKind_ScriptRef ? f : nullptr;
        cell->flags = 0;
        cell->kind = KIND_ACCESSOR;
    }
}

// --- value services ----------------------------------------------------------------------------

int ObjectKindOf(const OBObjectBase* object) { return object->kind; }
// Returns the address and not the value, so the value runtime can update the stamp in place.
uint32_t* TextStamp(OBObjectBase* object) { return &object->textStamp; }

void CallToString(OBObjectBase* object, RValue* out)
{
    RValue f;
    JS_GetProperty(object, &f, "toString");
    // Without a callable toString the output cell is left as the caller prepared it.
    if (!JS_IsCallable(&f))
        return;
    JS_CallValue(object, out, &f, 0, nullptr);
}

// Both branches reserve JS_MemberCount() slots, so objects made by the value runtime have room for
// the same fixed members as those made by this layer.
OBObjectBase* AllocObject(bool scriptRef)
{
    if (scriptRef)
        return new CScriptRef(JS_MemberCount(), KIND_UNSET);
    return OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false);
}

// The accessor objects of the built-in instance variables (those whose names
// are not global built-in names), made once per layer.
void MakeInstanceAccessors()
{
    const int count = Variable_BuiltinCount();
    // The trailing parentheses set the entries to null, which is how skipped variables are
    // recognised later. At least one element is allocated, so a count of 0 still gives an array.
    // The index must stay equal to the variable table's index, because JS_AddInstanceAccessors
    // looks the name up by it.
    g_JSLayer.instanceAccessors = new OBObjectBase*[size_t(count > 0 ? count : 1)]();
    g_JSLayer.instanceAccessorCount = count;
    for (int i = 0; i < count; ++i) {
        const BuiltinVariable* entry = Variable_BuiltinEntry(i);
        if (entry != nullptr && entry->name != nullptr && !JS_IsGlobalBuiltinName(entry->name))
            g_JSLayer.instanceAccessors[i] = JS_MakeAccessor(reinterpret_cast<void*>(entry->getter),
                                                             reinterpret_cast<void*>(entry->setter));
    }
}

} // namespace

// The order is part of the contract: the function prototype is set up before JS_InitGlobalObject
// creates built-in functions, and the global object is furnished before the later standard
// objects. The initialised flag is raised last, so it does not show a half-built layer as ready.
void JS_Init()
{
    JS_MemberCount(); // the fixed member slots have their names
    JS_ResetExceptions();
    JS_ForInLoop_DeleteAll();
    JS_ResetFunctionCache();
    JS_InitFunction();
    JS_InitGlobalObject();
    JS_InitObject();
    JS_InitArray();
    JS_InitString();
    JS_InitMath();
    JS_InitBoolean();
    JS_InitErrors();
    JS_InitNumber();
    JS_InitDate();
    JS_InitRegExp();
    JS_InitJSON();
    MakeInstanceAccessors();
    g_JSLayer.initialised = true;
}

void JS_InitGlobalObject()
{
    OBObjectBase* global = Variable_GlobalObject();
    if (global == nullptr)
        return;
    RValue v;
    // One cell serves the three constants; undefined and real numbers own nothing, so it can be
    // overwritten without a release in between.
    RValue_SetUndefined(&v);
    global->AddValue("undefined", &v, 0);
    RValue_SetReal(&v, JS_NaN());
    global->AddValue("NaN", &v, 0);
    RValue_SetReal(&v, INFINITY);
    global->AddValue("Infinity", &v, 0);
    JS_AddGlobalFunctions(global);
    global->className = "Object";
    global->flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetStandardHooks(global);
    global->prototype = g_JSLayer.objectPrototype;

    OBObjectBase* builtins = JS_NewPlainObject();
    g_JSLayer.builtins = builtins;
    for (int i = 0; i < Function_Count(); ++i) {
        const BuiltinFunction* entry = Function_Get(i);
        // Empty table entries are skipped but still count, so builtinIndex remains the entry's
        // position in the function table.
        if (entry == nullptr)
            continue;
        CScriptRef* f = JS_NewBuiltinFunction(entry->handler, entry->argumentCount, false);
        f->builtinIndex = i;
        // Hook handlers accept any object as self, whereas engine functions are marked here so
        // that the two can be told apart when called.
        if (!JS_IsHookBuiltin(entry->handler))
            f->flags |= OBJECT_FLAG_ENGINE_HANDLER;
        builtins->AddObject(entry->name, f, JS_ENUMERABLE);
    }
    for (int i = 0; i < Constant_Count(); ++i) {
        const char* name = Constant_NameAt(i);
        // The constant named "global" is left out because the global object gets its own member of
        // that name below.
        if (name != nullptr && std::string(name) != "global")
            builtins->AddValue(name, Constant_ValueAt(i), JS_ENUMERABLE);
    }
    for (int i = 0; i < Variable_BuiltinCount(); ++i) {
        const BuiltinVariable* entry = Variable_BuiltinEntry(i);
        // This test is the opposite of the one in MakeInstanceAccessors, so a named built-in
        // variable ends up either here or among the instance accessors, not in both.
        if (entry != nullptr && entry->name != nullptr && JS_IsGlobalBuiltinName(entry->name))
            builtins->AddObject(entry->name,
                                JS_MakeAccessor(reinterpret_cast<void*>(entry->getter), reinterpret_cast<void*>(entry->setter)),
                                JS_ENUMERABLE);
    }
    global->AddObject("vl", builtins, JS_ENUMERABLE);
    global->AddObject("global", global, JS_ENUMERABLE);
    // Sets the lookup chain: the global object leads to the built-ins, and the null after them
    // ends it. Linking the built-ins back to the global object would make the chain endless.
    global->outerScope = builtins;
    builtins->outerScope = nullptr;
}

void JS_CreateResourceObject(const JSAssetKind* kinds, int kindCount)
{
    OBObjectBase* global = Variable_GlobalObject();
    if (global == nullptr)
        return;
    OBObjectBase* resources = JS_NewPlainObject();
    for (int k = 0; k < kindCount; ++k) {
        const JSAssetKind& kind = kinds[k];
        // Indices restart at 0 for each kind and gaps are kept: if assets 0 and 2 have names and 1
        // does not, the members hold 0 and 2.
        const int count = kind.count();
        for (int i = 0; i < count; ++i) {
            const char* name = kind.name(i);
            if (name != nullptr)
                resources->AddReal(name, i, JS_ENUMERABLE);
        }
    }
    global->AddObject("resource", resources, JS_ENUMERABLE);
}

namespace {

// One row of the hook table. The argument count is what gets registered, not a limit inside the
// handler: NewObject is listed with 0 and still reads as many pairs as it is given.
struct HookBuiltin {
    const char* name;
    BuiltinHandler handler;
    int argc;
};
const HookBuiltin kHooks[] = {
    {"$PRINT", Print, 1},
    {"$FAIL", Fail, 1},
    {"$ERROR", Fail, 1},
    {"ERROR", Fail, 1},
    {"testFailed", Fail, 1},
    {"@@typeof@@", JS_TypeOf, 1},
    {"@@new@@", JS_New, 1},
    {"@@delete@@", Delete, 1},
    {"@@try_hook@@", JS_TryHook, 2},
    {"@@try_unhook@@", JS_TryUnhook, 0},
    {"@@throw@@", JS_ThrowHook, 1},
    {"@@finish_catch@@", JS_FinishCatch, 0},
    {"@@finish_finally@@", JS_FinishFinally, 0},
    {"@@script_ref@@", JS_ScriptRef, 0},
    {"@@instanceof@@", JS_InstanceOf, 2},
    {"@@This@@", This, 0},
    {"@@Null@@", Null, 0},
    {"@@Other@@", Other, 0},
    {"@@GlobalScope@@", GlobalScope, 0},
    {"@@NewVLSArray@@", JS_NewVLSArray, 0},
    {"@@NewArray@@", JS_NewArrayLiteral, 0},
    {"@@NewObject@@", NewObject, 0},
    {"@@NewProperty@@", NewProperty, 0},
    {"@@ForInIterator@@", JS_ForInIteratorBegin, 0},
    {"@@ForInIteratorGetNext@@", JS_ForInIteratorGetNext, 0},
    {"@@ForInIteratorDelete@@", JS_ForInIteratorDelete, 0},
};

} // namespace

void JS_RegisterHookBuiltins()
{
    for (const HookBuiltin& hook : kHooks)
        Function_Add(hook.name, hook.handler, hook.argc, 1);
}

bool JS_IsHookBuiltin(BuiltinHandler handler)
{
    // Matches by handler address and not by name, so Fail is found at the first of its four rows.
    // The table is short enough for a linear scan.
    for (const HookBuiltin& hook : kHooks)
        if (hook.handler == handler)
            return true;
    return false;
}

RValueObjectHooks JS_ValueObjectHooks()
{
    // The braces clear the struct, so a callback not assigned below is null.
    RValueObjectHooks hooks{};
    hooks.writeBarrier = nullptr;
    hooks.objectKind = ObjectKindOf;
    hooks.visitStamp = TextStamp;
    hooks.callToString = CallToString;
    hooks.defaultValue = JS_Object_DefaultValue;
    hooks.allocObject = AllocObject;
    return hooks;
}

void JS_CallDispose(OBObjectBase* object)
{
    RValue dispose;
    JS_GetProperty(object, &dispose, "dispose");
    // A missing dispose member or one that is not callable is simply passed over, since objects
    // need not have one. The value the call returns is dropped.
    if (!JS_IsSet(&dispose) || !JS_IsCallable(&dispose))
        return;
    RValue result;
    RValue_SetUndefined(&result);
    JS_CallValue(object, &result, &dispose, 0, nullptr);
    RValue_Free(&result);
}

void JS_AddInstanceAccessors(CInstance* instance)
{
    // Null slots belong to variables that live on the built-ins object. A filled slot implies that
    // the entry and its name exist, because MakeInstanceAccessors checked both, so the name is
    // read without another test.
    for (int i = 0; i < g_JSLayer.instanceAccessorCount; ++i)
        if (OBObjectBase* accessor = g_JSLayer.instanceAccessors[i])
            instance->AddObject(Variable_BuiltinEntry(i)->name, accessor, JS_ENUMERABLE);
}
