/*
 * Compares values and runs typeof, instanceof, new and the start of for-in for the script layer.
 * The comparisons choose by value kind; == converts one side and compares again through Loose,
 * while < turns both sides into primitives and then compares them as text or as numbers.
 * Conversion statuses travel up to the caller, and a JS_NOT_CONVERTIBLE becomes a TypeError on the
 * way. The built-ins that take an argument list fetch their operands through Argument, so a
 * missing operand is an unset value, and they report errors by raising an exception and returning.
 */
#include "files/javascript/JS_Operators.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Files/Code/Code_GCContext.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_String.h"

namespace {

// Bool is left out on purpose: Loose has to convert a bool first, and JS_DifferentTypes adds it
// itself.
bool IsNumeric(uint32_t k) { return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64; }

// A null text pointer reads as "", so the strcmp and strlen calls on the result get a valid
// string.
const char* TextOf(const RValue* v)
{
    const char* t = RValue_GetStringText(v);
    return t != nullptr ? t : "";
}

bool SameText(const RValue* x, const RValue* y) { return std::strcmp(TextOf(x), TextOf(y)) == 0; }

// Two numbers under ==: NaN is never equal, +0 equals -0.
bool NumbersEqual(double a, double b) { return a == b; }

// An argument of a hook built-in, unset when the call has fewer.
RValue Argument(int argc, RValue* args, int i)
{
    RValue v;
    if (i < argc) {
        v = args[i];
    } else {
        // Unset differs from undefined, which lets JS_InstanceOf and JS_New raise a ReferenceError
        // for an operand that is not there.
        JS_SetUnset(&v);
    }
    return v;
}

// == over two values; the answer through equal. Status as JS_LooseEquals.
int Loose(const RValue* x, const RValue* y, bool* equal)
{
    const uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    // Equal kinds are settled without any conversion, so no script code runs for them.
    if (kx == ky) {
        switch (kx) {
        case KIND_UNDEFINED:
        case KIND_NULL:
            *equal = true;
            break;
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
            *equal = NumbersEqual(JS_NumberOf(x), JS_NumberOf(y));
            break;
        case KIND_STRING:
            *equal = SameText(x, y);
            break;
        // Objects are equal by identity; two objects with the same members are not.
        case KIND_OBJECT:
            *equal = x->pObj == y->pObj;
            break;
        default:
            *equal = false;
            break;
        }
        return JS_DONE;
    }
    // Undefined and null equal each other and nothing else. With only one of them present no
    // conversion applies: null == 0 passes by every test below and ends as false.
    const bool nullish_x = kx == KIND_UNDEFINED || kx == KIND_NULL;
    const bool nullish_y = ky == KIND_UNDEFINED || ky == KIND_NULL;
    if (nullish_x && nullish_y) {
        *equal = true;
        return JS_DONE;
    }
    if (IsNumeric(kx) && IsNumeric(ky)) {
        *equal = NumbersEqual(JS_NumberOf(x), JS_NumberOf(y));
        return JS_DONE;
    }
    // One side converted (to a number or to a primitive), then compared again.
    auto again = [&](bool convertLeft, bool toNumber, const char* failure) {
        // Starts as undefined so that the RValue_Free on the failure path works on an initialized
        // value.
        RValue converted;
        RValue_SetUndefined(&converted);
        const RValue* from = convertLeft ? x : y;
        const int status = toNumber ? JS_ToNumber(&converted, from) : F_JS_ToPrimitive(&converted, from, 0);
        if (status != JS_DONE) {
            RValue_Free(&converted);
            // Only this status still needs an exception; any other failure goes up as it is,
            // without a second one raised over it.
            if (status == JS_NOT_CONVERTIBLE)
                JS_ThrowTypeError(failure);
            return status;
        }
        // The converted side is nearer to a number than before, so the recursion ends after a few
        // rounds. For true == "1" the bool becomes 1, then 1 == "1" turns the text into 1, and two
        // numbers are compared.
        const int inner = convertLeft ? Loose(&converted, y, equal) : Loose(x, &converted, equal);
        RValue_Free(&converted);
        return inner;
    };
    if (IsNumeric(kx) && ky == KIND_STRING)
        return again(false, true, "Failed to convert right-hand-side of == to a number.");
    if (kx == KIND_STRING && IsNumeric(ky))
        return again(true, true, "Failed to convert left-hand-side of == to a number.");
    // Bools are converted before the object cases, so true == object first becomes 1 == object and
    // only then asks the object for a primitive.
    if (kx == KIND_BOOL)
        return again(true, true, "Failed to convert left-hand-side of == to a number.");
    if (ky == KIND_BOOL)
        return again(false, true, "Failed to convert right-hand-side of == to a number.");
    if ((kx == KIND_STRING || IsNumeric(kx)) && ky == KIND_OBJECT)
        return again(false, false, "Failed to convert right-hand-side of == to a primitive.");
    if (kx == KIND_OBJECT && (ky == KIND_STRING || IsNumeric(ky)))
        return again(true, false, "Failed to convert left-hand-side of == to a primitive.");
    *equal = false;
    return JS_DONE;
}

// 1 when a is less than b by code points (neither a prefix of the other).
bool TextLess(const char* a, const char* b)
{
    const size_t la = std::strlen(a), lb = std::strlen(b);
    // Catches equal texts and a b that is a prefix of a: "abc" < "ab" is false. The test after it
    // handles the reverse, "ab" < "abc", which is true.
    if (lb <= la && std::memcmp(a, b, lb) == 0)
        return false;
    if (la < lb && std::memcmp(a, b, la) == 0)
        return true;
    Utf8Cursor ca(a), cb(b);
    for (;;) {
        const int32_t pa = JS_UTF8_NextCodePoint(&ca);
        const int32_t pb = JS_UTF8_NextCodePoint(&cb);
        if (pa != pb)
            return pa < pb;
        // Ends the loop if both cursors reach 0 together, so that it cannot run on past the texts.
        if (pa == 0)
            return false;
    }
}

} // namespace

const char* JS_TypeName(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
        return "number";
    case KIND_STRING:
        return "string";
    case KIND_UNDEFINED:
    // An unset value answers "undefined" too, so typeof of a missing operand raises nothing.
    case KIND_UNSET:
        return "undefined";
    case KIND_OBJECT:
        // The null check comes first because the kind is read from the object itself; a null
        // object pointer counts as "object".
        return value->pObj != nullptr && value->pObj->kind == ObjectKind_ScriptRef ? "function" : "object";
    case KIND_NULL:
        return "object";
    case KIND_BOOL:
        return "boolean";
    default:
        return "[[unknown]]";
    }
}

void JS_TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue v = Argument(argc, args, 0);
    RValue_SetString(&result, JS_TypeName(&v));
}

bool JS_DifferentTypes(uint32_t a, uint32_t b)
{
    if (a == b)
        return false;
    // Bool joins the number kinds here. That is why JS_StrictEquals lets 1 and true through to the
    // numeric comparison, where 1.0 equals 1.0.
    auto numeric = [](uint32_t k) { return IsNumeric(k) || k == KIND_BOOL; };
    return !(numeric(a) && numeric(b));
}

bool JS_StrictEquals(const RValue* x, const RValue* y)
{
    const uint32_t kx = RValue_Kind(x);
    if (JS_DifferentTypes(kx, RValue_Kind(y)))
        return false;
    // Switching on x's kind is enough: y has the same kind by now, or both belong to the numeric
    // group, which shares one case.
    switch (kx) {
    case KIND_UNDEFINED:
    case KIND_NULL:
        return true;
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL:
        return NumbersEqual(JS_NumberOf(x), JS_NumberOf(y));
    case KIND_STRING:
        return SameText(x, y);
    case KIND_OBJECT:
        return x->pObj == y->pObj;
    default:
        return false;
    }
}

int JS_LooseEquals(RValue* result, const RValue* x, const RValue* y)
{
    // Stays false when a conversion fails, so the payload is then 0 and only the status tells a
    // failure from "not equal".
    bool equal = false;
    const int status = Loose(x, y, &equal);
    result->val = equal ? 1.0 : 0.0;
    return status;
}

int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst)
{
    RValue_SetReal(result, 0.0);
    RValue px, py;
    RValue_SetUndefined(&px);
    RValue_SetUndefined(&py);
    auto release = [&] {
        RValue_Free(&px);
        RValue_Free(&py);
    };
    // Converting an object can run script code, so the order of the two conversions is visible.
    // leftFirst lets a caller that swaps the operands keep the order of the source text. The
    // second conversion runs only if the first succeeded.
    int status = leftFirst ? F_JS_ToPrimitive(&px, x, 0) : F_JS_ToPrimitive(&py, y, 0);
    if (status == JS_DONE)
        status = leftFirst ? F_JS_ToPrimitive(&py, y, 0) : F_JS_ToPrimitive(&px, x, 0);
    if (status != JS_DONE) {
        release();
        if (status == JS_NOT_CONVERTIBLE)
            JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
        return status;
    }
    // Text order applies only when both sides are strings: "10" < "9" is true because '1' sorts
    // before '9', but 10 < "9" compares 10 with 9 and is false.
    if (RValue_Kind(&px) == KIND_STRING && RValue_Kind(&py) == KIND_STRING) {
        result->val = TextLess(TextOf(&px), TextOf(&py)) ? 1.0 : 0.0;
        release();
        return JS_DONE;
    }
    RValue nx, ny;
    RValue_SetReal(&nx, 0.0);
    RValue_SetReal(&ny, 0.0);
    JS_ToNumber(&nx, &px);
    JS_ToNumber(&ny, &py);
    release();
    const double a = nx.val, b = ny.val;
    // Undefined keeps "cannot be ordered" apart from "not less", which a caller needs when it
    // negates the answer to get >= or <=.
    if (std::isnan(a) || std::isnan(b)) {
        RValue_SetUndefined(result);
        return JS_DONE;
    }
    // Equality is tested first, so two equal infinities, or +0 and -0, give false before the
    // single infinity cases are looked at.
    bool less;
    if (a == b || a == INFINITY)
        less = false;
    else if (b == INFINITY)
        less = true;
    else if (b == -INFINITY)
        less = false;
    else if (a == -INFINITY)
        less = true;
    else
        less = a < b;
    result->val = less ? 1.0 : 0.0;
    return JS_DONE;
}

bool JS_SameValue(const RValue* x, const RValue* y)
{
    const uint32_t k = RValue_Kind(x);
    // The kinds must match exactly, so an int32 1 and a double 1 are not the same here although
    // === accepts them. Kinds numbered from KIND_BOOL up are refused before the switch.
    if (k != RValue_Kind(y) || k >= KIND_BOOL)
        return false;
    switch (k) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
        return NumbersEqual(JS_NumberOf(x), JS_NumberOf(y));
    case KIND_STRING:
        return SameText(x, y);
    case KIND_UNDEFINED:
    case KIND_NULL:
        return true;
    case KIND_OBJECT:
        return x->pObj == y->pObj;
    default:
        return false;
    }
}

// The mask drops the sign and the mantissa, so both infinities and every NaN pass. For 1.0 the
// masked bits are 0x3FF0000000000000 and the answer is false.
bool JS_IsNonFinite(double d) { return (std::bit_cast<uint64_t>(d) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull; }

void JS_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue f = Argument(argc, args, 0);
    const RValue v = Argument(argc, args, 1);
    // The value is checked before the constructor, so the left-hand error is the one raised when
    // both are missing. These two exits leave the result untouched; the later ones leave it false.
    if (!JS_IsSet(&v)) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (!JS_IsSet(&f)) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    RValue_Free(&result);
    RValue_SetBool(&result, false);
    if (RValue_Kind(&f) != KIND_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (f.pObj == nullptr)
        return;
    if (f.pObj->kind != ObjectKind_ScriptRef) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* function = static_cast<CScriptRef*>(f.pObj);
    if (function->hasInstance == nullptr) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The function's own test decides: 1 means an instance, 2 means the value was not an object,
    // and other answers leave the result false.
    const int answer = function->hasInstance(function, &v);
    if (answer == 2)
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    else if (answer == 1)
        RValue_SetBool(&result, true);
}

void JS_ForInIteratorBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue v = Argument(argc, args, 0);
    const uint32_t k = RValue_Kind(&v);
    RValue_Free(&result);
    // A missing argument is treated like undefined and null: there is nothing to enumerate and no
    // exception.
    if (k == KIND_UNDEFINED || k == KIND_NULL || k == KIND_UNSET) {
        RValue_SetUndefined(&result);
        return;
    }
    RValue object;
    RValue_SetUndefined(&object);
    if (F_JS_ToObject(&object, &v) != JS_DONE || JS_ObjectIn(&object) == nullptr) {
        RValue_SetUndefined(&result);
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    JS_ForInLoop_Make(&result, object.pObj);
}

void JS_New(RValue& result, CInstance*, CInstance* other, int argc, RValue* args)
{
    const RValue f = Argument(argc, args, 0);
    if (argc >= 1 && RValue_Kind(&f) == KIND_OBJECT) {
        if (f.pObj == nullptr || f.pObj->kind != ObjectKind_ScriptRef) {
            JS_ThrowTypeError("Trying to construct something that isn't a function");
            return;
        }
        auto* function = static_cast<CScriptRef*>(f.pObj);
        // Being callable is not enough for new; the function needs a construct handler, as
        // JS_InitRegExp sets for RegExp.
        if (function->construct == nullptr) {
            JS_ThrowTypeError("Trying to construct something that does not have a constructor");
            return;
        }
        // Keeps the function on the GC context stack while its construct handler runs.
        GCContextStack_PopScope context(function);
        // The constructor itself is dropped from the list: new F(7, 8) arrives with argc 3, and
        // the handler sees argc 2 with 7 first. The argc >= 1 test above keeps the count from
        // going negative.
        function->construct(result, JS_AsSelf(function), other, argc - 1, args + 1);
        return;
    }
    if (!JS_IsSet(&f))
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    else
        JS_ThrowTypeError("Trying to construct something which isn't an object");
}
