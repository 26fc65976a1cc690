/*
 * Gives native methods one way to read arguments, convert values to text and store results. The
 * text helpers go through JS_ToString and report failure as false, after which the calling method
 * has to return at once because an exception may be pending.
 */
#include "files/javascript/JS_Method.h"

#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_String.h"
#include "files/javascript/JS_ToObject.h"

const RValue* JS_Arg(int argc, const RValue* args, int i)
{
    // One shared cell stands for every missing argument, so callers must not write to it or free
    // it.
    static const RValue undefined = [] {
        RValue v;
        RValue_SetUndefined(&v);
        return v;
    }();
    return i < argc && args != nullptr ? &args[i] : &undefined;
}

void JS_ResultNumber(RValue& result, double d)
{
    RValue_Free(&result);
    RValue_SetReal(&result, d);
}

void JS_ResultBool(RValue& result, bool b)
{
    RValue_Free(&result);
    RValue_SetBool(&result, b);
}

void JS_ResultUndefined(RValue& result)
{
    RValue_Free(&result);
    RValue_SetUndefined(&result);
}

void JS_ResultNull(RValue& result)
{
    RValue_Free(&result);
    // The cell is first made a complete undefined value, then only its kind changes.
    RValue_SetUndefined(&result);
    result.kind = KIND_NULL;
}

void JS_ResultText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

bool JS_TextOf(const RValue* value, std::string* text, const char* message)
{
    RValue converted;
    RValue_SetUndefined(&converted);
    const int status = JS_ToString(&converted, value);
    if (status == JS_DONE) {
        const char* chars = RValue_GetStringText(&converted);
        // The characters belong to converted, so they are copied out before it is freed below.
        text->assign(chars != nullptr ? chars : "");
    }
    RValue_Free(&converted);
    if (status == JS_NOT_CONVERTIBLE)
        JS_ThrowTypeError(message);
    return status == JS_DONE;
}

namespace {

// The text of a String object whose toString is String.prototype's own
// (ToString would only call it to read that text); null otherwise.
const char* WrappedText(OBObjectBase* object)
{
    // The hook identifies a String object. If a script has replaced toString, the native function
    // test below fails and JS_ThisText takes the general conversion, which honours the
    // replacement.
    if (object == nullptr || object->getOwnProperty != JS_String_GetOwnProperty)
        return nullptr;
    RValue method;
    JS_GetProperty(object, &method, "toString");
    if (RValue_Kind(&method) != KIND_OBJECT || !JS_IsScriptRef(method.pObj) ||
        static_cast<CScriptRef*>(method.pObj)->nativeFunction != JS_String_toString)
        return nullptr;
    const RValue* primitive = object->FindVariable("[[PrimitiveValue]]");
    return primitive != nullptr ? RValue_GetStringText(primitive) : nullptr;
}

} // namespace

bool JS_ThisText(CInstance* self, std::string* text)
{
    if (const char* wrapped = WrappedText(JS_ObjectOf(self))) {
        text->assign(wrapped);
        return true;
    }
    RValue thisValue;
    JS_SetObject(&thisValue, JS_ObjectOf(self));
    // A call without an object converts undefined rather than a null object reference.
    if (JS_ObjectOf(self) == nullptr)
        RValue_SetUndefined(&thisValue);
    return JS_TextOf(&thisValue, text);
}

bool JS_AppendText(std::string* out, const char* bytes, size_t count)
{
    // Checked before appending, so a refusal leaves out as it was.
    if (!String_FitsLength(out->size() + count))
        return false;
    out->append(bytes, count);
    return true;
}

int32_t JS_Position(const RValue* value) { return Real_ToInt32Trunc(JS_ToInteger(value)); }
