/*
 * Converts script values to objects and objects back to primitives. On the way to an object, the
 * value's kind selects a wrapper constructor or, for a value that is already an object, a plain
 * assignment; one variant refuses primitives instead of wrapping them. On the way to a primitive,
 * the object's own conversion methods are looked up by name and called in turn. Callers have to
 * look at the returned status before using the result.
 */
#include "files/javascript/JS_ToObject.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Base.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_NumberBoolean.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_String.h"

int JS_Object_DefaultValue(OBObjectBase* object, RValue* result, int hint)
{
    if (object == nullptr)
        return JS_NOT_CONVERTIBLE;
    // The class name counts only for a hint outside these four: hint 5 becomes 1 for a Date and 0
    // for other objects, while a Date passed with hint 0 keeps 0.
    if (hint != 0 && hint != 1 && hint != 7 && hint != 10)
        hint = object->className != nullptr && std::strcmp(object->className, "Date") == 0 ? 1 : 0;
    // Hints 7 and 10 order the names as 0 does, valueOf first.
    const char* const order[2] = {hint == 1 ? "toString" : "valueOf", hint == 1 ? "valueOf" : "toString"};
    for (int i = 0; i < 2; ++i) {
        RValue method;
        RValue_SetUndefined(&method);
        JS_Get(object, &method, order[i]);
        // The lookup itself can raise an exception, so this comes before the method is examined or
        // the second name is tried.
        if (JS_Unwinding()) {
            RValue_Free(&method);
            return JS_EXCEPTION;
        }
        // A missing or non-function property is no error; the next name gets its turn.
        if (!JS_IsCallable(&method)) {
            RValue_Free(&method);
            continue;
        }
        RValue answer;
        RValue_SetUndefined(&answer);
        // The cast relies on JS_IsCallable having accepted only objects of the script reference
        // kind.
        const int status = i == 0 ? JS_CallFunctionObject(object, &answer, static_cast<CScriptRef*>(method.pObj), 0, nullptr)
                                  : JS_CallValue(object, &answer, &method, 0, nullptr);
        RValue_Free(&method);
        if (status == JS_EXCEPTION) {
            RValue_Free(&answer);
            return JS_EXCEPTION;
        }
        if (JS_IsPrimitive(&answer)) {
            // The old value is released only once a primitive is in hand, so every other exit
            // leaves result untouched. The answer is not freed here because result takes over its
            // contents.
            RValue_Free(result);
            *result = answer;
            return JS_DONE;
        }
        // An answer that is itself an object is dropped, and the loop goes on.
        RValue_Free(&answer);
    }
    return JS_NOT_CONVERTIBLE;
}

bool JS_IsScriptRef(const OBObjectBase* object) { return object != nullptr && object->kind == ObjectKind_ScriptRef; }

bool JS_IsCallable(const RValue* value)
{
    const uint32_t k = RValue_Kind(value);
    switch (k) {
    case KIND_OBJECT:
        return JS_IsScriptRef(value->pObj);
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_UNSET:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    case KIND_BOOL:
        return false;
    default:
        RuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(k));
        return false;
    }
}

bool JS_IsDataProperty(const RValue* value)
{
    const uint32_t k = RValue_Kind(value);
    // Tested first, since an unset value is no accessor either and would otherwise pass as data.
    if (k == KIND_UNSET)
        return false;
    return !JS_IsAccessorProperty(value);
}

int F_JS_ToObject(RValue* result, const RValue* value)
{
    const uint32_t k = RValue_Kind(value);
    // A local one-element argument list for the constructors, as value is const.
    RValue argument = *value;
    switch (k) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
        JS_Number_Construct(*result, nullptr, nullptr, 1, &argument);
        return JS_DONE;
    case KIND_STRING:
        JS_String_Construct(*result, nullptr, nullptr, 1, &argument);
        return JS_DONE;
    case KIND_BOOL:
        JS_Boolean_Construct(*result, nullptr, nullptr, 1, &argument);
        return JS_DONE;
    case KIND_OBJECT:
        RValue_Assign(result, value);
        return JS_DONE;
    case KIND_UNDEFINED:
    case KIND_NULL:
        return JS_NOT_CONVERTIBLE;
    default:
        RuntimeError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(k));
        return JS_NOT_CONVERTIBLE;
    }
}

int JS_ObjectCtor_ToObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // With argc 0, args is not read.
    const uint32_t word = argc > 0 ? args[0].kind : KIND_UNSET;
    switch (word) {
    case KIND_NUMBER:
    case KIND_INT32:
        JS_Number_Construct(*result, self, other, argc, args);
        return JS_DONE;
    case KIND_STRING:
        JS_String_Construct(*result, self, other, argc, args);
        return JS_DONE;
    case KIND_BOOL:
        JS_Boolean_Construct(*result, self, other, argc, args);
        return JS_DONE;
    case KIND_OBJECT:
        RValue_Assign(result, &args[0]);
        return JS_DONE;
    case KIND_UNDEFINED:
    case KIND_NULL:
        return JS_NOT_CONVERTIBLE;
    default:
        RuntimeError("Calling ToObject on an unhandled type %d", static_cast<int>(word));
        return JS_DONE;
    }
}

int JS_ToObjectNoWrap(RValue* result, const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_OBJECT:
        RValue_Assign(result, value);
        return JS_DONE;
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
        // Numbers and strings are refused with a console message, undefined and null silently;
        // result stays as it was.
        dbg_csol->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
        return JS_NOT_CONVERTIBLE;
    case KIND_STRING:
        dbg_csol->Output("should be converting this to a String but they don't exist yet\n");
        return JS_NOT_CONVERTIBLE;
    case KIND_UNDEFINED:
    case KIND_NULL:
        return JS_NOT_CONVERTIBLE;
    default:
        RuntimeError("unhandled type for F_JS_ToObject");
        return JS_NOT_CONVERTIBLE;
    }
}
