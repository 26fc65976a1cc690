/*
 * Keeps the one current exception in g_JSException and builds the Error objects that scripts and
 * native code throw. The throw helpers make an error through JS_Error_Construct and pass it to
 * JS_Throw, which stores the value, marks it pending and asks the interpreter to unwind. If no
 * interpreter is connected, JS_ReportUnhandledException turns the value into a fatal runtime error
 * instead. The hook built-ins push and pop try records, end a catch by clearing the pending flag,
 * and continue the unwinding after a finally. JS_InitErrors has to run before errors are made,
 * because they take their prototypes from g_JSLayer.
 */
#include "files/javascript/JS_Exception.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Callstack.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_ArgText.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_Operators.h"

JSExceptionState g_JSException = [] {
    JSExceptionState s;
    RValue_SetUndefined(&s.thrown);
    return s;
}();

namespace {

// Indexed by JSErrorType, so the order must follow that enum: index 5 is JS_TYPE_ERROR and
// "TypeError".
const char* const kErrorNames[JS_ERROR_TYPES] = {"Error",          "EvalError", "RangeError", "ReferenceError",
                                                 "SyntaxError",    "TypeError", "URIError"};

// Set while an unhandled exception is being reported: a toString that throws
// again during the report is not reported a second time.
bool s_reporting = false;

// The text of a string member, or null.
const char* StringMember(OBObjectBase* object, const char* name)
{
    RValue v;
    JS_GetProperty(object, &v, name);
    return RValue_GetStringText(&v);
}

void ErrorToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    // Only objects made by JS_Error_Construct carry the class "Error". The prototypes have
    // "[[Error]]", so calling toString on a prototype itself raises the TypeError.
    if (object == nullptr || object->className == nullptr || std::string(object->className) != "Error") {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string parts[2];
    const char* names[2] = {"name", "message"};
    for (int i = 0; i < 2; ++i) {
        RValue member, text;
        RValue_SetUndefined(&member);
        JS_Get(object, &member, names[i]);
        // Reading the member can throw. The result is then left untouched and the caller sees the
        // unwinding flag.
        if (JS_Unwinding()) {
            RValue_Free(&member);
            return;
        }
        const int status = JS_ToString(&text, &member);
        RValue_Free(&member);
        if (status == JS_EXCEPTION)
            return;
        if (const char* t = RValue_GetStringText(&text))
            parts[i] = t;
        RValue_Free(&text);
    }
    const std::string& name = parts[0];
    const std::string& message = parts[1];
    // The separator appears only between two non-empty parts: "RangeError" and "bad" give
    // "RangeError: bad", while an empty message gives just "RangeError".
    const std::string joined = name.empty() ? message : message.empty() ? name : name + ": " + message;
    RValue_SetString(&result, joined.c_str());
}

// A BuiltinHandler has no parameter for the error type, so each type gets its own instantiation.
// The prototype is read at call time, not when the table below is built.
template <int Type> void ErrorConstructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    JS_Error_Construct(Type, g_JSLayer.errorPrototypes[Type], result, self, other, argc, args);
}

const BuiltinHandler kConstructors[JS_ERROR_TYPES] = {
    ErrorConstructor<0>, ErrorConstructor<1>, ErrorConstructor<2>, ErrorConstructor<3>,
    ErrorConstructor<4>, ErrorConstructor<5>, ErrorConstructor<6>,
};

} // namespace

void JS_Throw(const RValue* value)
{
    RValue copy;
    RValue_Copy(&copy, value); // first: the value may be the thrown value itself
    RValue_Free(&g_JSException.thrown);
    // The state takes over the reference held by copy, which is why copy is not freed here.
    g_JSException.thrown = copy;
    g_JSException.pending = true;
    if (g_JSInterpreter.unwindException)
        g_JSInterpreter.unwindException();
    else
        JS_ReportUnhandledException();
}

void JS_ThrowError(int type, const char* message)
{
    RValue text, error;
    RValue_CreateString(&text, message);
    // JS_Error_Construct frees its result before filling it, so error must hold a valid value
    // first.
    RValue_SetUndefined(&error);
    // Clamped here as well as in JS_Error_Construct, because the prototype table is indexed before
    // that call: type 9 becomes 0, a plain Error.
    const int t = type >= 0 && type < JS_ERROR_TYPES ? type : JS_ERROR;
    JS_Error_Construct(t, g_JSLayer.errorPrototypes[t], error, nullptr, nullptr, 1, &text);
    JS_Throw(&error);
    RValue_Free(&error);
    RValue_Free(&text);
}

void JS_ThrowTypeError(const char* message) { JS_ThrowError(JS_TYPE_ERROR, message); }
void JS_ThrowSyntaxError(const char* message) { JS_ThrowError(JS_SYNTAX_ERROR, message); }
void JS_ThrowRangeError(const char* message) { JS_ThrowError(JS_RANGE_ERROR, message); }
void JS_ThrowReferenceError(const char* message) { JS_ThrowError(JS_REFERENCE_ERROR, message); }

void JS_ReportUnhandledException()
{
    // Cleared before the text conversion, since JS_CallFunctionObject returns 2 for every call
    // while the flag is set, which would make a script's toString look as if it had thrown.
    g_JSException.unwinding = false;
    if (s_reporting)
        return;
    s_reporting = true;
    RValue thrown;
    // A separate copy, because a toString that throws during the report replaces
    // g_JSException.thrown.
    RValue_Copy(&thrown, &g_JSException.thrown);
    RValue text;
    std::string shown;
    if (JS_ToString(&text, &thrown) == JS_DONE && RValue_GetStringText(&text) != nullptr) {
        shown = RValue_GetStringText(&text);
    } else if (OBObjectBase* object = JS_ObjectIn(&thrown)) {
        // An object without a primitive form: its error fields, else its type.
        const char* name = StringMember(object, "name");
        const char* message = StringMember(object, "message");
        shown = name != nullptr && message != nullptr ? std::string(name) + ": " + message : JS_TypeName(&thrown);
    } else {
        shown = JS_TypeName(&thrown);
    }
    RValue_Free(&text);
    // Stays in place for thrown values that are not objects, such as a number, and for objects
    // without a callstack text.
    std::string callstack = "NO CALLSTACK";
    if (OBObjectBase* object = JS_ObjectIn(&thrown))
        if (const char* text = StringMember(object, "callstack"))
            callstack = text;
    RValue_Free(&thrown);
    s_reporting = false;
    // The fatal script error, reported as the interpreter reports its own.
    char message[1024];
    // Cut to 1023 characters plus the terminator, so a very long exception text can push out the
    // callstack.
    std::snprintf(message, sizeof message, "Unable to find a handler for exception %s\n%s\n", shown.c_str(), callstack.c_str());
    g_RuntimeErrors.scriptErrorFlag = true;
    RuntimeError_SetRunErrorText(message);
    // Passed through "%s" so that percent signs in script text are not read as format specifiers.
    RuntimeError("%s", message);
}

void JS_ResetExceptions()
{
    RValue_Free(&g_JSException.thrown);
    // The next JS_Throw frees this value again, so it must not keep the released reference.
    RValue_SetUndefined(&g_JSException.thrown);
    g_JSException.pending = false;
    g_JSException.unwinding = false;
    g_JSException.resumeAt = nullptr;
    g_JSException.handlerFrame = nullptr;
    s_reporting = false;
}

namespace {

enum ErrorMember { ERROR_MESSAGE, ERROR_NAME, ERROR_CALLSTACK, ERROR_CONSTRUCTOR };

// The slot of an Error's own member name, looked up once while the layer and the
// variable tables live.
int ErrorMemberSlot(OBObjectBase* object, ErrorMember member)
{
    static const char* const kNames[] = {"message", "name", "callstack", "constructor"};
    // A slot number belongs to the member name, not to the object, so errors and their holder
    // objects share this cache. JS_Error_Construct must first check the table generation.
    int& slot = g_JSLayer.errorMemberSlots[member];
    if (slot < 0) slot = Variable_FindOrAddSlot(object, kNames[member]);
    return slot;
}

// Text values every error shares, made once (constants of the process): the
// seven type names, then the empty text (at JS_ERROR_TYPES).
const RValue* SharedErrorText(int which)
{
    static RValue texts[JS_ERROR_TYPES + 1];
    static bool made[JS_ERROR_TYPES + 1] = {};
    if (!made[which]) {
        RValue_CreateString(&texts[which], which < JS_ERROR_TYPES ? kErrorNames[which] : "");
        made[which] = true;
    }
    return &texts[which];
}

} // namespace

void JS_Error_Construct(int type, OBObjectBase* prototype, RValue& result, CInstance*, CInstance*, int argc,
                        RValue* args)
{
    if (type < 0 || type >= JS_ERROR_TYPES) type = JS_ERROR;
    // Cached slots are valid for one generation of the variable tables. After a change all of them
    // go back to -1 and are looked up again on first use.
    if (g_JSLayer.errorMemberSlotsGeneration != Variable_TablesGeneration()) {
        std::fill(std::begin(g_JSLayer.errorMemberSlots), std::end(g_JSLayer.errorMemberSlots), -1);
        g_JSLayer.errorMemberSlotsGeneration = Variable_TablesGeneration();
    }
    // A text, or a number's text form; any other kind is the getter's script
    // error and, when that returns, an empty message.
    const std::string message = argc > 0 ? ArgText(args, 0).c_str() : "";
    OBObjectBase* error = JS_NewPlainObject();
    // Freed only after the message has been copied, so a result that shares storage with argument
    // 0 does no harm.
    RValue_Free(&result);
    JS_SetObject(&result, error);
    error->prototype = prototype;
    error->className = "Error";
    error->flags |= OBJECT_FLAG_EXTENSIBLE;
    error->AddStringAt(ErrorMemberSlot(error, ERROR_MESSAGE), message.c_str(), 0);
    error->AddValueAt(ErrorMemberSlot(error, ERROR_NAME), SharedErrorText(type), 0);
    const char* callstack = Callstack_GetText();
    if (callstack != nullptr && *callstack == '\0')
        error->AddValueAt(ErrorMemberSlot(error, ERROR_CALLSTACK), SharedErrorText(JS_ERROR_TYPES), 0);
    else
        error->AddStringAt(ErrorMemberSlot(error, ERROR_CALLSTACK), callstack, 0);
    // The error's prototype slot gets an object whose "constructor" is the error itself, so the
    // two refer to each other. The inheritance link is error->prototype, which this does not
    // touch.
    OBObjectBase* held = OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false);
    held->AddObjectAt(ErrorMemberSlot(held, ERROR_CONSTRUCTOR), error, JS_CONFIGURABLE | JS_WRITABLE);
    held->prototype = g_JSLayer.objectPrototype;
    if (RValue* slot = error->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, held, JS_CONFIGURABLE | JS_WRITABLE);
}

void JS_InitErrors()
{
    CScriptRef* constructors[JS_ERROR_TYPES];
    for (int type = 0; type < JS_ERROR_TYPES; ++type) {
        OBObjectBase* prototype = JS_NewPlainObject();
        // Type 0 must be built first, as the other six inherit from its prototype.
        // g_JSLayer.objectPrototype must already be set.
        prototype->prototype = type == JS_ERROR ? g_JSLayer.objectPrototype : g_JSLayer.errorPrototypes[JS_ERROR];
        prototype->className = "[[Error]]";
        prototype->AddString("name", kErrorNames[type], JS_CONFIGURABLE | JS_WRITABLE);
        prototype->AddString("message", "", JS_CONFIGURABLE | JS_WRITABLE);
        prototype->AddObject("toString", JS_NewBuiltinFunction(ErrorToString, 0, false), JS_CONFIGURABLE | JS_WRITABLE);
        CScriptRef* constructor = JS_NewBuiltinFunction(kConstructors[type], 0, false);
        // The same handler serves a plain call and new, so both produce an error object.
        constructor->construct = kConstructors[type];
        prototype->AddObject("constructor", constructor, 0);
        // JS_HasInstance compares this slot with the value's prototype chain. A TypeError's chain
        // holds TypeError's prototype and then Error's, so it is an instance of both.
        if (RValue* slot = constructor->MemberCell(JS_PROTOTYPE_SLOT))
            JS_SetObject(slot, prototype, JS_CONFIGURABLE | JS_WRITABLE);
        g_JSLayer.errorPrototypes[type] = prototype;
        constructors[type] = constructor;
    }
    OBObjectBase* global = Variable_GlobalObject();
    for (int type = 0; type < JS_ERROR_TYPES && global != nullptr; ++type)
        global->AddObject(kErrorNames[type], constructors[type], 0);
}

// --- hook built-ins ---------------------------------------------------------------------------

void JS_TryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2 || g_JSInterpreter.pushTry == nullptr)
        return;
    // Catch offset first, then finally offset, with -1 for none: 120 and -1 push a try with a
    // catch at byte 120 and no finally.
    g_JSInterpreter.pushTry(OBGI32(args, 0), OBGI32(args, 1));
}

void JS_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (g_JSInterpreter.popTry != nullptr)
        g_JSInterpreter.popTry();
}

void JS_ThrowHook(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // A throw without an argument throws undefined.
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

void JS_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // With the flag cleared, a following JS_FinishFinally does not throw again. The value itself
    // stays in thrown until the next throw or reset.
    g_JSException.pending = false;
    g_JSException.handlerFrame = nullptr;
}

void JS_FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Nothing is pending when the try block ended normally or a catch finished. Otherwise the
    // finally block ran in the middle of an exception, and the search for a handler goes on from
    // here.
    if (!g_JSException.pending)
        return;
    if (g_JSInterpreter.unwindException)
        g_JSInterpreter.unwindException();
    else
        JS_ReportUnhandledException();
    // A counted copy: the caller releases its result.
    RValue_Free(&result);
    RValue_Copy(&result, &g_JSException.thrown);
}
