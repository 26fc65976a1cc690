/*
 * Builds the prototype object that script functions share, and a Function constructor whose
 * handler does nothing. JS_InitFunction wires the handlers above it into that prototype and
 * publishes the constructor on the global object. toString, call, apply and bind first resolve
 * self to a CScriptRef through FunctionOf and raise a TypeError when that fails. call, apply and
 * bind then choose the this object through ThisArgument, so the three agree on what a null or
 * primitive argument means. The table of shown handlers is shared state that lives as long as the
 * process.
 */
#include "files/javascript/JS_FunctionCtor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Class.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"

namespace {

constexpr uint32_t kMethodBits = JS_CONFIGURABLE | JS_WRITABLE;
// apply passes at most this many arguments: a larger "length" is refused
// instead of allocating a block for it.
constexpr double kMostApplyArguments = 65535;

CScriptRef* FunctionOf(CInstance* self)
{
    // The kind is tested before the static_cast, so a null result covers both no object and an
    // object of another kind. Callers rely on that null to raise their TypeError.
    OBObjectBase* o = JS_ObjectOf(self);
    return o != nullptr && o->kind == ObjectKind_ScriptRef ? static_cast<CScriptRef*>(o) : nullptr;
}

// The this of call, apply and bind: the global scope object, an object
// argument, or a primitive's wrapper object.
OBObjectBase* ThisArgument(int argc, RValue* args)
{
    // The global object is the fallback for a missing argument, undefined, null, a null object
    // pointer and a wrapper that could not be made.
    OBObjectBase* global = Variable_GlobalObject();
    if (argc < 1)
        return global;
    if (RValue_Kind(&args[0]) == KIND_OBJECT)
        return args[0].pObj != nullptr ? args[0].pObj : global;
    if (JS_IsPrimitive(&args[0])) {
        RValue wrapped;
        // The cell needs a defined kind before F_JS_ToObject writes to it.
        RValue_SetUndefined(&wrapped);
        if (F_JS_ToObject(&wrapped, &args[0]) == JS_DONE && JS_ObjectIn(&wrapped) != nullptr)
            return wrapped.pObj;
    }
    return global;
}

// Handles shown for native handlers in place of their addresses.
std::vector<BuiltinHandler> s_shownHandlers;

unsigned HandlerHandle(BuiltinHandler handler)
{
    // The position in the list is the handle: the first handler shown prints as 0x00400000, the
    // second as 0x00400001. Entries are appended and not removed, so a handler keeps its number;
    // reordering or clearing the list would change text scripts have already seen.
    auto it = std::find(s_shownHandlers.begin(), s_shownHandlers.end(), handler);
    if (it == s_shownHandlers.end())
        it = s_shownHandlers.insert(s_shownHandlers.end(), handler);
    return 0x400000u + unsigned(it - s_shownHandlers.begin());
}

void ToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    CScriptRef* f = FunctionOf(self);
    // The class name is compared as well as the kind, so Function.prototype itself, which
    // JS_InitFunction names "[[Function]]", is refused here although it is a CScriptRef.
    if (f == nullptr || f->className == nullptr || std::string(f->className) != "Function") {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // snprintf cuts a very long function name to fit and still terminates the text.
    char text[1024];
    if (f->body != nullptr)
        std::snprintf(text, sizeof text, "function %s() {}", f->body->name != nullptr ? f->body->name : "");
    else
        std::snprintf(text, sizeof text, "function 0x%08x() {}", HandlerHandle(f->nativeFunction));
    RValue_SetString(&result, text);
}

void Call(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CScriptRef* f = FunctionOf(self);
    if (f == nullptr) {
        JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    OBObjectBase* thisObject = ThisArgument(argc, args);
    // Argument 0 was the this value, so the callee sees the rest: with argc 3 it gets two
    // arguments starting at args + 1. With argc 0 or 1 it gets none and a null pointer.
    JS_CallFunctionObject(thisObject, &result, f, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

void Apply(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CScriptRef* f = FunctionOf(self);
    if (f == nullptr) {
        JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    OBObjectBase* thisObject = ThisArgument(argc, args);
    // A missing, null or undefined list means a call without arguments, while another non-object
    // is a TypeError. The order of the tests matters, because null and undefined would otherwise
    // fall into the error below.
    const uint32_t k = argc > 1 ? RValue_Kind(&args[1]) : KIND_UNDEFINED;
    if (k == KIND_NULL || k == KIND_UNDEFINED) {
        JS_CallFunctionObject(thisObject, &result, f, 0, nullptr);
        return;
    }
    OBObjectBase* list = k == KIND_OBJECT ? args[1].pObj : nullptr;
    if (list == nullptr) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    RValue length;
    RValue_SetUndefined(&length);
    JS_Get(list, &length, "length");
    // Reading "length" can run a script getter that throws; the pending exception must reach the
    // caller before more script code runs.
    if (JS_Unwinding()) {
        RValue_Free(&length);
        return;
    }
    RValue n;
    RValue_SetReal(&n, 0.0);
    JS_ToNumber(&n, &length);
    RValue_Free(&length);
    // NaN and negative lengths fail the comparison and become 0, and fractions are dropped, so 2.7
    // gives 2. Infinity passes through floor and is caught by the limit below, before the cast to
    // size_t.
    const double count = n.val > 0 ? std::floor(n.val) : 0;
    if (count > kMostApplyArguments) {
        JS_ThrowRangeError("Function.prototype.apply: too many arguments");
        return;
    }
    std::vector<RValue> block(static_cast<size_t>(count));
    // Every cell gets a defined kind up front, because the release loop at the end also visits
    // cells that the reading loop did not reach after an exception.
    for (RValue& v : block)
        RValue_SetUndefined(&v);
    bool failed = false;
    for (size_t i = 0; i < block.size() && !failed; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", int(i));
        JS_Get(list, &block[i], name);
        // An element getter may throw; the loop then stops, the target is not called and the block
        // is still released.
        failed = JS_Unwinding();
        if (!JS_IsSet(&block[i]))
            RValue_SetUndefined(&block[i]); // a missing element is passed as undefined
    }
    if (!failed)
        JS_CallFunctionObject(thisObject, &result, f, int(block.size()), block.data());
    for (RValue& v : block)
        RValue_Free(&v);
}

// Serves as both getter and setter of "caller" and "arguments" on bound functions, so reading or
// writing either one raises a TypeError.
void Refuse(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowTypeError("NoMessage"); }

void Bind(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CScriptRef* target = FunctionOf(self);
    if (target == nullptr) {
        JS_ThrowTypeError("Using Function.prototype.bind on a non-callable object");
        return;
    }
    // The bound function is a new CScriptRef that repeats the target's body, code and native
    // handler; the this value and leading arguments are stored beside them for the call to pick
    // up.
    auto* bound = new CScriptRef(JS_MemberCount(), KIND_UNSET);
    RValue_Free(&result);
    JS_SetObject(&result, bound);
    bound->CopyVariablesFrom(target);
    bound->body = target->body;
    bound->code = target->code;
    bound->nativeFunction = target->nativeFunction;
    bound->builtinIndex = target->builtinIndex;
    bound->AddObject("caller", JS_MakeBuiltinAccessor(Refuse, Refuse), 0);
    bound->AddObject("arguments", JS_MakeBuiltinAccessor(Refuse, Refuse), 0);
    const int boundCount = argc > 1 ? argc - 1 : 0;
    if (RValue* length = JS_FindMember(bound, Variable_FindSlot(bound, "length")); length != nullptr && JS_IsSet(length)) {
        // The bound arguments are taken off the declared length, not below zero: 3 declared with 2
        // bound leaves 1, and 1 declared with 2 bound leaves 0. The flags are saved first and put
        // back afterwards, so that rewriting the value does not change the member's attributes.
        const int32_t declared = RValue_ToInt32(length);
        const uint32_t flags = length->flags;
        RValue_Free(length);
        RValue_SetReal(length, std::max(0, declared - boundCount));
        length->flags = flags;
    }
    JS_SetObject(&bound->boundSelf, ThisArgument(argc, args));
    // The bound arguments as an array of their values (Array(n) would read
    // one number argument as a length).
    RValue list;
    RValue_SetUndefined(&list);
    JS_NewArrayLiteral(list, nullptr, nullptr, boundCount, boundCount > 0 ? args + 1 : nullptr);
    bound->AddValue("[[BoundArgs]]", &list, 0);
}

void ReturnNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void AddMethod(OBObjectBase* object, const char* name, BuiltinHandler handler, int length)
{
    object->AddObject(name, JS_NewBuiltinFunction(handler, length, false), kMethodBits);
}

} // namespace

void JS_InitFunction()
{
    // The order matters here: the new prototype is stored in g_JSLayer before its methods are
    // created, and the class name is switched to "[[Function]]" after the standard hooks are set.
    auto* prototype = new CScriptRef(JS_MemberCount(), KIND_UNSET);
    prototype->prototype = g_JSLayer.functionPrototype;
    prototype->className = "Function";
    JS_SetStandardHooks(prototype);
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    g_JSLayer.functionPrototype = prototype;
    prototype->className = "[[Function]]";
    AddMethod(prototype, "toString", ToString, 0);
    AddMethod(prototype, "apply", Apply, 1);
    AddMethod(prototype, "call", Call, 1);
    AddMethod(prototype, "bind", Bind, 1);
    prototype->nativeFunction = ReturnNothing;
    prototype->AddInt("length", 0, 0);
    CScriptRef* constructor = JS_NewBuiltinFunction(ReturnNothing, 0, false);
    // The same empty handler serves a plain call and a construct call, and it leaves the result
    // cell untouched.
    constructor->construct = ReturnNothing;
    prototype->AddObject("constructor", constructor, 0);
    // Closes the loop between the pair: the prototype's "constructor" names the constructor, and
    // the constructor's fixed prototype slot names the prototype.
    if (RValue* slot = constructor->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype, kMethodBits);
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("Function", constructor, 0);
}
