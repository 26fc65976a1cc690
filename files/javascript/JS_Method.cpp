#include "files/javascript/JS_Method.h"

#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Object.h"

const RValue* JS_Arg(int argc, const RValue* args, int i)
{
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
        text->assign(chars != nullptr ? chars : "");
    }
    RValue_Free(&converted);
    if (status == JS_NOT_CONVERTIBLE)
        JS_ThrowTypeError(message);
    return status == JS_DONE;
}

bool JS_ThisText(CInstance* self, std::string* text)
{
    RValue thisValue;
    JS_SetObject(&thisValue, JS_ObjectOf(self));
    if (JS_ObjectOf(self) == nullptr)
        RValue_SetUndefined(&thisValue);
    return JS_TextOf(&thisValue, text);
}

int32_t JS_Position(const RValue* value) { return Real_ToInt32Trunc(JS_ToInteger(value)); }
