/*
 * Implements number parsing and number tests for scripts, plus conversion between JSON text and
 * script values. Parsing runs json-c over the text, checks the result against a stricter grammar,
 * then walks the json-c tree with three mutually recursive functions that build plain objects,
 * arrays and simple values. Writing goes the other way: JsonOf builds a json-c tree, with a shared
 * stack of open objects that stops cycles and excessive depth. Handlers that meet a failed
 * conversion or a pending exception return without setting a result. Two setup functions place the
 * handlers on the global object.
 */
#include "files/javascript/JS_GlobalFunctions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <json-c/json.h>
#include <string>
#include <vector>

#include "Files/Base/JsonGrammar.h"
#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Method.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_Operators.h"

JSJsonServices g_JSJson;

namespace {

// The white space parseInt and parseFloat skip (not U+000B).
const char* SkipSpace(const char* p)
{
    // The terminating zero is not in the list, so the loop stops at the end of the text.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\f' || *p == '\r')
        ++p;
    return p;
}

// ToNumber of argument 0 (a failed conversion counts as 0); false when an
// exception is pending.
bool NumberArgument(int argc, RValue* args, double* x)
{
    RValue n;
    RValue_SetReal(&n, 0);
    const int status = JS_ToNumber(&n, JS_Arg(argc, args, 0));
    *x = status == JS_DONE ? JS_NumberOf(&n) : 0;
    // Only a pending exception makes this false. A conversion that fails in another way reports
    // true with x at 0, so isNaN answers false for it and isFinite answers true.
    return status != JS_EXCEPTION;
}

// --- JSON ------------------------------------------------------------------------------

void JsonToValue(json_object* json, RValue* result);

void JsonObjectToObject(json_object* json, RValue* result)
{
    OBObjectBase* object = JS_NewPlainObject();
    JS_SetObject(result, object);
    // The object stays registered with the collector's context while nested values are created,
    // since each member may allocate further objects.
    GCContextStack_PopScope context(object);
    json_object_object_foreach(json, key, member)
    {
        RValue value;
        // The cell starts as undefined because JsonToValue and the functions it calls write into
        // an existing cell.
        RValue_SetUndefined(&value);
        JsonToValue(member, &value);
        object->AddValue(key, &value, JS_ATTRIBUTES);
        RValue_Free(&value);
    }
}

void JsonArrayToArray(json_object* json, RValue* result)
{
    const size_t n = json_object_array_length(json);
    JS_Array_Create(*result, nullptr, nullptr, int(n), nullptr);
    // The array is made with n places first, then filled through its element store by index, so
    // the members keep their JSON order.
    OBObjectBase* store = JS_ElementStore(JS_ObjectIn(result));
    for (size_t i = 0; i < n; ++i) {
        RValue value;
        RValue_SetUndefined(&value);
        JsonToValue(json_object_array_get_idx(json, i), &value);
        JS_ElementStore_Set(store, uint32_t(i), &value);
        RValue_Free(&value);
    }
}

// Nesting is bounded by the tokener's depth.
void JsonToValue(json_object* json, RValue* result)
{
    switch (json_object_get_type(json)) {
    case json_type_object:
        JsonObjectToObject(json, result);
        return;
    case json_type_array:
        JsonArrayToArray(json, result);
        return;
    case json_type_boolean:
        // Booleans arrive as numbers: true becomes 1 and false becomes 0.
        RValue_SetReal(result, json_object_get_boolean(json) ? 1.0 : 0.0);
        return;
    case json_type_double:
        RValue_SetReal(result, json_object_get_double(json));
        return;
    case json_type_int:
        RValue_SetReal(result, json_object_get_int(json));
        return;
    case json_type_string:
        RValue_SetString(result, json_object_get_string(json));
        return;
    case json_type_null:
        break;
    }
    // JSON null becomes undefined. json-c represents null by a null pointer and reports
    // json_type_null for it, so this also covers a null member, array element or whole document.
    RValue_SetUndefined(result);
}

// The objects being written by stringify: an object that holds itself prints
// as null where it repeats, and so does anything nested deeper than kMostDepth.
std::vector<const OBObjectBase*> g_stringifying;
constexpr size_t kMostDepth = 200;

// Returns a new json-c reference or null, which json-c writes as the word null. Values that are
// not objects go to the connected service; a null object reference, or a missing service, gives
// null.
json_object* JsonOf(const RValue* value)
{
    const OBObjectBase* object = JS_ObjectIn(value);
    if (object == nullptr)
        return RValue_Kind(value) == KIND_OBJECT || g_JSJson.fromValue == nullptr ? nullptr : g_JSJson.fromValue(value);
    if (g_stringifying.size() >= kMostDepth)
        return nullptr;
    // The stack holds just the objects on the path from the root, so a cycle is cut but a shared
    // object is not: in {a: x, b: x} the first x has been popped before the second is reached, and
    // both are written in full.
    for (const OBObjectBase* open : g_stringifying)
        if (open == object)
            return nullptr;
    g_stringifying.push_back(object);
    // JsonOf is passed as its own callback, so nested values come back through the depth and cycle
    // checks. The push and pop around this call must stay paired, or the next stringify would see
    // stale objects as open.
    json_object* json = JS_ObjectToJson(value, JsonOf);
    g_stringifying.pop_back();
    return json;
}

} // namespace

void JS_JSON_parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string text;
    if (!JS_TextOf(JS_Arg(argc, args, 0), &text, "Could not convert JSON.parse argument to string before parsing"))
        return;
    // The length is measured to the first zero character, because the tokener is given the same C
    // string.
    const size_t length = std::strlen(text.c_str());
    // Leaves room for the terminator: the largest accepted length is INT32_MAX - 1, and adding 1
    // for the tokener call still fits an int.
    if (length > size_t(INT32_MAX) - 1) {
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    json_tokener* tokener = json_tokener_new();
    // The terminator is passed too, so that a lone number or word ends there.
    json_object* parsed = json_tokener_parse_ex(tokener, text.c_str(), int(length) + 1);
    // The end offset and the error code belong to the tokener and must be read before it is freed.
    const size_t offset = json_tokener_get_parse_end(tokener);
    const bool failed = json_tokener_get_error(tokener) != json_tokener_success;
    json_tokener_free(tokener);
    // json-c takes more than JSON (single quotes, NaN, leading zeros, raw
    // control characters): the grammar's first fault is refused like json-c's.
    long fault = offset < length ? long(offset) : -1;
    if (fault < 0 && !failed)
        fault = JSON_GrammarError(text.c_str(), length);
    if (fault >= 0) {
        // The tree may exist here, since json-c can succeed on text that the grammar refuses, so
        // it is released before the error is raised. json_object_put accepts null.
        json_object_put(parsed);
        char message[128];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %ld of input", fault);
        JS_ThrowSyntaxError(message);
        return;
    }
    // Reached when the tokener failed without leaving text over, as with input that is cut short,
    // so there is no position to report.
    if (failed) {
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    // The result is replaced only after the refusals above, so a failed parse leaves it as it was.
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    JsonToValue(parsed, &result);
    json_object_put(parsed);
}

void JS_JSON_stringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    json_object* json = JsonOf(JS_Arg(argc, args, 0));
    // The text belongs to the json-c object, so it has to be handed on before that object is
    // released on the next line.
    RValue_SetString(&result, json_object_to_json_string(json));
    json_object_put(json);
}

void JS_InitJSON()
{
    OBObjectBase* json = JS_NewPlainObject();
    json->className = "JSON";
    json->AddObject("parse", JS_NewBuiltinFunction(JS_JSON_parse, 0, false), JS_CONFIGURABLE | JS_WRITABLE);
    json->AddObject("stringify", JS_NewBuiltinFunction(JS_JSON_stringify, 0, false), JS_CONFIGURABLE | JS_WRITABLE);
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("JSON", json, 0);
}

// --- the global functions ---------------------------------------------------------------

void JS_parseInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc == 0) {
        JS_ResultNumber(result, JS_NaN());
        return;
    }
    std::string text;
    if (!JS_TextOf(&args[0], &text, "parseInt expects a string as the first argument"))
        return;
    const char* p = SkipSpace(text.c_str());
    int sign = 1;
    if (*p == '-' || *p == '+')
        sign = *p++ == '-' ? -1 : 1;
    RValue r;
    RValue_SetReal(&r, 0);
    JS_ToInt32(&r, JS_Arg(argc, args, 1));
    // Converting the radix can run script code that throws; the exception must not be covered by a
    // result.
    if (JS_Unwinding())
        return;
    int radix = int(JS_NumberOf(&r));
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (radix != 0) {
        if (radix < 2 || radix > 36) {
            JS_ResultNumber(result, JS_NaN());
            return;
        }
        // With an explicit radix the prefix is skipped for 16 alone. parseInt("0x10", 10)
        // therefore reads the digit 0, stops at the x and returns 0.
        if (radix == 16 && hexPrefix)
            p += 2;
    } else {
        // Radix 0 means that the text decides: 16 with a hex prefix, otherwise 10. A leading zero
        // does not select octal.
        radix = hexPrefix ? 16 : 10;
        if (hexPrefix)
            p += 2;
    }
    // At least one digit is required here, so "abc" in base 10 and a bare "0x" give NaN. Later
    // characters that are not digits merely end the number.
    if (!JS_IsRadixDigit(*p, radix)) {
        JS_ResultNumber(result, JS_NaN());
        return;
    }
    uint32_t acc = 0; // wraps as a signed 32-bit accumulator would
    // Unsigned arithmetic makes the wrap well defined. "2147483648" reaches 0x80000000, which
    // reads back as -2147483648.
    for (; JS_IsRadixDigit(*p, radix); ++p)
        acc = acc * uint32_t(radix) + uint32_t(JS_RadixDigitValue(*p, radix));
    JS_ResultNumber(result, double(sign) * double(int32_t(acc)));
}

void JS_parseFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc == 0) {
        JS_ResultNumber(result, JS_NaN());
        return;
    }
    std::string text;
    if (!JS_TextOf(&args[0], &text, "parseFloat expects a string as the first argument"))
        return;
    const char* start = SkipSpace(text.c_str());
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be mistaken for this call's.
    errno = 0;
    const double x = std::strtod(start, &end);
    // The infinity test separates overflow from underflow, which may also set ERANGE: "1e999"
    // becomes NaN, while a value too small keeps what strtod returned. The word "Infinity" raises
    // no range error and stays infinite.
    const bool overflow = errno == ERANGE && (x == HUGE_VAL || x == -HUGE_VAL);
    // If end did not move, no number was read and the result is NaN. Trailing text is ignored, so
    // "3.5px" gives 3.5.
    JS_ResultNumber(result, end == start || overflow ? JS_NaN() : x);
}

void JS_isNaN(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double x;
    if (NumberArgument(argc, args, &x))
        JS_ResultBool(result, std::isnan(x));
}

void JS_isFinite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double x;
    if (NumberArgument(argc, args, &x))
        JS_ResultBool(result, !JS_IsNonFinite(x));
}

void JS_UnimplementedFunction(RValue&, CInstance*, CInstance*, int, RValue*)
{
    JS_ThrowReferenceError("unimplemented function");
}

void JS_AddGlobalFunctions(OBObjectBase* global)
{
    // The four URI functions are listed with a handler that throws, so a script can find them by
    // name and gets the ReferenceError when it calls one.
    const struct {
        const char* name;
        BuiltinHandler handler;
    } functions[] = {
        {"isNaN", JS_isNaN},
        {"isFinite", JS_isFinite},
        {"parseInt", JS_parseInt},
        {"parseFloat", JS_parseFloat},
        {"decodeURI", JS_UnimplementedFunction},
        {"decodeURIComponent", JS_UnimplementedFunction},
        {"encodeURI", JS_UnimplementedFunction},
        {"encodeURIComponent", JS_UnimplementedFunction},
    };
    for (const auto& f : functions)
        global->AddObject(f.name, JS_NewBuiltinFunction(f.handler, 0, false), JS_CONFIGURABLE | JS_WRITABLE);
}
