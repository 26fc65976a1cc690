/*
 * Implements the Number and Boolean constructors and their prototype methods. Calling a
 * constructor as a function converts to a primitive, while its construct handler wraps the value
 * in an object through MakeWrapper. The methods read that value back through PrimitiveOf or
 * NumberIn, then format it with JS_ToString, RadixText or printf formats. The init functions store
 * each prototype in g_JSLayer, where the construct handlers find it, and need the Object prototype
 * to be set beforehand.
 */
#include "files/javascript/JS_NumberBoolean.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Variable.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"

namespace {

// Indexed by digit value, 0 to 35, which is why a radix may not exceed 36.
const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// The radix text's buffer: a fraction that never ends (0.1 in radix 3) stops
// when the text fills it.
constexpr size_t kRadixTextBytes = 1280;
// Methods added with these bits can be replaced and deleted but are not enumerable.
constexpr uint32_t kMethodBits = JS_CONFIGURABLE | JS_WRITABLE;

// Compares the text of the class name, and answers false for a null object, so callers can pass
// what JS_ObjectOf returns unchecked.
bool HasClass(OBObjectBase* object, const char* name)
{
    return object != nullptr && object->className != nullptr && std::strcmp(object->className, name) == 0;
}

// The object's own "[[PrimitiveValue]]", or null.
const RValue* PrimitiveOf(OBObjectBase* object)
{
    if (object == nullptr)
        return nullptr;
    // Looks at the object's own members without walking the prototype chain; a cell that exists
    // but is unset counts as missing.
    const RValue* cell = JS_FindMember(object, Variable_FindSlot(object, "[[PrimitiveValue]]"));
    return cell != nullptr && JS_IsSet(cell) ? cell : nullptr;
}

// The number in "[[PrimitiveValue]]" (NaN when there is none).
double NumberIn(CInstance* self)
{
    const RValue* v = PrimitiveOf(JS_ObjectOf(self));
    return v != nullptr ? JS_NumberOf(v) : JS_NaN();
}

// A plain object of the class, prototype given, holding value.
OBObjectBase* MakeWrapper(RValue& result, const char* className, OBObjectBase* prototype, const RValue* value)
{
    OBObjectBase* object = JS_NewPlainObject();
    RValue_Free(&result);
    JS_SetObject(&result, object);
    // The pointer is kept, not the text, so the name must outlive the object; the callers here
    // pass literals.
    object->className = className;
    object->prototype = prototype;
    // With attributes of 0 a script cannot overwrite or delete the held value.
    object->AddValue("[[PrimitiveValue]]", value, 0);
    return object;
}

void SetText(RValue& result, const char* text) { RValue_SetString(&result, text); }

// The integer of an argument (after ToInteger, which may leave an exception).
double IntegerArgument(RValue* args, int i) { return JS_ToInteger(&args[i]); }

// Writes x in the given radix, integer part first. The caller must pass a finite x, since the
// integer loop would not end on an infinity, and a radix from 2 to 36. For example -10.5 in radix
// 2 becomes "-1010.1".
std::string RadixText(double x, int radix)
{
    std::string text;
    if (x < 0)
        text.push_back('-');
    const double magnitude = std::fabs(x);
    double integer = std::floor(magnitude);
    double fraction = magnitude - integer;
    std::string digits;
    // Digits come out lowest first and are reversed below: 26 in radix 16 yields 'a', then 1,
    // giving "1a". The do loop runs once even for 0, so 0.5 gets its leading "0".
    do {
        digits.push_back(kDigits[int(std::fmod(integer, radix))]);
        integer = std::floor(integer / radix);
    } while (integer != 0);
    text.append(digits.rbegin(), digits.rend());
    if (fraction != 0) {
        text.push_back('.');
        while (fraction != 0 && text.size() < kRadixTextBytes - 1) {
            // Multiplying by the radix moves the next digit in front of the point: 0.75 in radix 2
            // gives 1.5, digit 1, then 0.5 gives 1.0, digit 1 and no remainder.
            fraction *= radix;
            const double digit = std::floor(fraction);
            text.push_back(kDigits[int(digit)]);
            fraction -= digit;
        }
    }
    return text;
}

// The format must take a precision as int and then a double. Longer output would be cut at 255
// characters; toFixed stays well below, with at most 21 integer digits, a sign, a point and 20
// decimals.
std::string Printf(const char* format, int digits, double x)
{
    char text[256];
    std::snprintf(text, sizeof text, format, digits, x);
    return text;
}

void SetToString(RValue& result, double x)
{
    RValue number, text;
    RValue_SetReal(&number, x);
    JS_ToString(&text, &number);
    RValue_Free(&result);
    // Plain assignment hands the string over to result, so text must not be freed here.
    result = text;
}

void AddMethod(OBObjectBase* object, const char* name, BuiltinHandler handler, int length, uint32_t bits)
{
    object->AddObject(name, JS_NewBuiltinFunction(handler, length, false), bits);
}

// The constructor's prototype slot and the global member.
void Publish(const char* name, CScriptRef* constructor, OBObjectBase* prototype)
{
    // Constructor and prototype refer to each other: the prototype gets "constructor", and the
    // constructor gets its prototype in the reserved slot.
    prototype->AddObject("constructor", constructor, 0);
    if (RValue* slot = constructor->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype, kMethodBits);
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject(name, constructor, 0);
}

} // namespace

// --- Boolean ------------------------------------------------------------------------------

void JS_Boolean_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Free(&result);
    RValue_SetBool(&result, argc > 0 && JS_ToBoolean(&args[0]));
}

// The argument is converted by truthiness, so a missing one gives a wrapper holding false.
void JS_Boolean_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue value;
    RValue_SetBool(&value, argc > 0 && JS_ToBoolean(&args[0]));
    MakeWrapper(result, "Boolean", g_JSLayer.booleanPrototype, &value);
}

void JS_Boolean_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    if (!HasClass(object, "Boolean")) {
        JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    const RValue* v = PrimitiveOf(object);
    // PrimitiveOf can return null even after the class test, since the class name alone does not
    // prove that a value is stored.
    SetText(result, v == nullptr ? "unknown-bool" : v->val != 0 ? "true" : "false");
}

void JS_Boolean_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    if (!HasClass(object, "Boolean")) {
        JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    if (const RValue* v = PrimitiveOf(object)) {
        RValue_Free(&result);
        RValue_SetBool(&result, v->v64 != 0);
    }
}

void JS_InitBoolean()
{
    OBObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "Boolean";
    // The prototype is itself a Boolean object holding false, so the methods also work when called
    // directly on it.
    prototype->AddBool("[[PrimitiveValue]]", false, 0);
    AddMethod(prototype, "toString", JS_Boolean_toString, 0, 0);
    AddMethod(prototype, "valueOf", JS_Boolean_valueOf, 0, 0);
    g_JSLayer.booleanPrototype = prototype;
    CScriptRef* constructor = JS_NewBuiltinFunction(JS_Boolean_Call, 0, false);
    // Calling Boolean gives a primitive; this second handler makes construction give a wrapper
    // object instead.
    constructor->construct = JS_Boolean_Construct;
    Publish("Boolean", constructor, prototype);
}

// --- Number --------------------------------------------------------------------------------

void JS_Number_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Free(&result);
    // Zero is the answer for a call without arguments.
    RValue_SetReal(&result, 0.0);
    if (argc == 0)
        return;
    if (JS_ToNumber(&result, &args[0]) == JS_NOT_CONVERTIBLE)
        JS_ThrowTypeError("Could not convert to a number");
}

void JS_Number_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue value;
    RValue_SetReal(&value, 0.0);
    // Whatever an unfinished conversion left in value is replaced by zero before it is wrapped.
    if (argc > 0 && JS_ToNumber(&value, &args[0]) != JS_DONE)
        RValue_SetReal(&value, 0.0);
    MakeWrapper(result, "Number", g_JSLayer.numberPrototype, &value);
}

void JS_Number_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    if (!HasClass(object, "Number")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const RValue* v = PrimitiveOf(object);
    RValue_Free(&result);
    RValue_SetReal(&result, 0.0);
    // Copies the 64-bit payload as it is, while the kind stays the number kind set just above.
    if (v != nullptr)
        result.v64 = v->v64;
}

void JS_Number_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    if (!HasClass(object, "Number")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // No locale is consulted: the text is the same as toString gives in radix 10.
    SetToString(result, NumberIn(self));
}

void JS_Number_toString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!HasClass(JS_ObjectOf(self), "Number")) {
        JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
        return;
    }
    const double x = NumberIn(self);
    // A radix is read when exactly one argument is passed and it is not undefined; otherwise the
    // text is decimal.
    if (argc == 1 && RValue_Kind(&args[0]) != KIND_UNDEFINED) {
        const int32_t radix = Real_ToInt32Trunc(IntegerArgument(args, 0));
        // Converting the argument can run script code, which may have thrown.
        if (JS_Unwinding())
            return;
        if (radix != 10) {
            if (radix < 2 || radix > 36) {
                JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
                return;
            }
            if (std::isnan(x)) {
                SetText(result, "NaN");
                return;
            }
            // Infinities skip RadixText and fall through to the general text below.
            if (std::isfinite(x)) {
                SetText(result, RadixText(x, radix).c_str());
                return;
            }
        }
    }
    SetToString(result, x);
}

void JS_Number_toFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const double d = argc > 0 ? IntegerArgument(args, 0) : 0;
    if (JS_Unwinding())
        return;
    // The check precedes the cast to int further down and keeps the output within Printf's buffer.
    if (d < 0 || d > 20) {
        JS_ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
        return;
    }
    const double x = NumberIn(self);
    // NumberIn gives NaN when the object holds no primitive value, so such an object also ends up
    // here.
    if (std::isnan(x))
        SetText(result, "NaN");
    else if (std::fabs(x) >= 1e21)
        SetToString(result, x);
    else
        SetText(result, Printf("%.*f", int(d), x).c_str());
}

void JS_Number_toExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    // Five fraction digits are used when the argument is missing or undefined.
    double d = 5;
    if (argc > 0 && RValue_Kind(&args[0]) != KIND_UNDEFINED) {
        d = IntegerArgument(args, 0);
        if (JS_Unwinding())
            return;
        if (d < 0 || d > 20) {
            JS_ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
            return;
        }
    }
    const double x = NumberIn(self);
    // The temporary string from Printf lives until the whole call ends, so its characters are
    // still valid inside SetText.
    SetText(result, std::isnan(x) ? "NaN" : Printf("%.*e", int(d), x).c_str());
}

void JS_Number_toPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const bool given = argc > 0 && RValue_Kind(&args[0]) != KIND_UNDEFINED;
    double p = 0;
    if (given) {
        p = IntegerArgument(args, 0);
        if (JS_Unwinding())
            return;
        if (p < 1 || p > 20) {
            JS_ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
            return;
        }
    }
    const double x = NumberIn(self);
    if (std::isnan(x)) {
        SetText(result, "NaN");
        return;
    }
    // Without a precision the result is the same as toString in radix 10.
    if (!given) {
        SetToString(result, x);
        return;
    }
    std::string s = Printf("%.*g", int(p), x);
    // The %g format drops trailing zeros. For 5 with precision 3 it gives "5", one character, so
    // the number is printed again with 3 - 1 = 2 decimals as "5.00".
    if (int(p) > int(s.size()) && s.find('.') == std::string::npos)
        s = Printf("%.*f", int(p) - int(s.size()), x);
    SetText(result, s.c_str());
}

void JS_InitNumber()
{
    OBObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "Number";
    AddMethod(prototype, "toString", JS_Number_toString, 0, kMethodBits);
    AddMethod(prototype, "toLocaleString", JS_Number_toLocaleString, 0, kMethodBits);
    AddMethod(prototype, "valueOf", JS_Number_valueOf, 0, kMethodBits);
    AddMethod(prototype, "toFixed", JS_Number_toFixed, 1, kMethodBits);
    AddMethod(prototype, "toExponential", JS_Number_toExponential, 1, kMethodBits);
    AddMethod(prototype, "toPrecision", JS_Number_toPrecision, 1, kMethodBits);
    // Makes the prototype a Number object holding 0, so valueOf works on the prototype itself.
    prototype->AddReal("[[PrimitiveValue]]", 0, 0);
    g_JSLayer.numberPrototype = prototype;
    CScriptRef* constructor = JS_NewBuiltinFunction(JS_Number_Call, 0, false);
    constructor->construct = JS_Number_Construct;
    // Number itself inherits from Object.prototype, not from Function.prototype.
    constructor->prototype = g_JSLayer.objectPrototype;
    // Built from its bits: the largest finite double, about 1.8e308.
    constructor->AddReal("MAX_VALUE", std::bit_cast<double>(0x7FEFFFFFFFFFFFFFull), 0);
    // The smallest positive subnormal double, about 4.9e-324.
    constructor->AddReal("MIN_VALUE", std::bit_cast<double>(0x0000000000000001ull), 0);
    constructor->AddReal("NaN", JS_NaN(), 0);
    constructor->AddReal("NEGATIVE_INFINITY", -INFINITY, 0);
    constructor->AddReal("POSITIVE_INFINITY", INFINITY, 0);
    Publish("Number", constructor, prototype);
}
