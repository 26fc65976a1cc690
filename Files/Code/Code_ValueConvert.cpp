/*
 * Turns script values into C++ numbers, pointers, truth values and text. The RValue_To conversions
 * follow an array into its element 0 and parse strings with the Crt functions. The OBG getters
 * read one argument of the running built-in, refuse arrays, and use JS_ToNumber where they accept
 * a string or object as a number. A kind without a rule raises a runtime error, and if that
 * returns, the caller gets a fixed fallback. Converting an array can change it, because element 0
 * is fetched for writing.
 */
#include "Files/Code/Code_ValueConvert.h"

#include <climits>
#include <cstdlib>

#include "Files/Code/Code_Error.h"
#include "files/javascript/JS_Conversions.h"

// --- Number parsing as scripts see it ---------------------------------------------

double Crt_StrToD(const char* text, const char** end)
{
    *end = text;
    // The end pointer already equals text, which tells the caller that nothing was read.
    if (!text)
        return 0.0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* q = (*p == '+' || *p == '-') ? p + 1 : p;
    const bool digit = *q >= '0' && *q <= '9';
    // A digit, or a point followed by a digit, must come after the sign. This keeps out inf and
    // nan, which strtod would accept; .5 passes and a lone point gives 0.
    if (!digit && !(*q == '.' && q[1] >= '0' && q[1] <= '9'))
        return 0.0;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
        // Read as the single digit 0: the hexadecimal form is not decimal.
        *end = q + 1;
        // The text -0x10 gives -0.0 with the end pointer at the x, just as if the number were -0.
        return *p == '-' ? -0.0 : 0.0;
    }
    char* stop;
    // Starts again from text, since strtod skips the blanks and reads the sign itself. For 12abc
    // it gives 12 and stops at the a.
    double d = std::strtod(text, &stop);
    *end = stop;
    return d;
}

double Crt_Atof(const char* text)
{
    const char* end;
    return Crt_StrToD(text, &end);
}

// Parses in 64 bits and then clamps, so 3000000000 gives 2147483647. Longer digit strings are
// clamped too, as strtoll stops at its own limits. The text must not be null.
int32_t Crt_StrToL32(const char* text)
{
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// With base 16, as RValue_ToPointer passes, 1F and 0x1F both give 31.
int64_t Crt_StrToI64(const char* text, int base)
{
    return std::strtoll(text, nullptr, base);
}

// --- Engine conversions ------------------------------------------------------------

namespace {

// The conversion of an array is that of its element 0, made writable. An array
// that holds itself at element 0 would nest (and copy) without end: past
// kMaxArrayNesting levels the conversion gives 0.
constexpr int kMaxArrayNesting = 256;
// One count for all target types, back at its earlier value when a conversion returns.
int g_arrayNesting = 0;

// The convert function calls back into this template for a nested array, so [[5]] enters twice and
// gives 5.
template <class T>
T ConvertElement0(RValue* v, T (*convert)(RValue*))
{
    if (g_arrayNesting >= kMaxArrayNesting)
        return T{};
    ++g_arrayNesting;
    // Index 0 is row 0, column 0, so the slot is never null. An empty array first gains an element
    // holding the number 0, and a shared array owned by another value is copied, so v may be
    // changed.
    T result = convert(Array_ElementForWrite(v, 0));
    --g_arrayNesting;
    return result;
}

void KindError(const char* prefix, const RValue* v)
{
    if (RValue_Kind(v) == KIND_UNSET)
        RuntimeError("%s argument is unset", prefix);
    else
        RuntimeError("%s argument incorrect type %d", prefix, static_cast<int>(RValue_Kind(v)));
}

} // namespace

// A string that does not begin with a number gives 0, and so does one with null text, which
// Crt_StrToD accepts.
double RValue_ToReal(RValue* v)
{
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return v->val;
    case KIND_STRING:
        return Crt_Atof(RValue_GetStringText(v));
    case KIND_ARRAY:
        return ConvertElement0(v, RValue_ToReal);
    case KIND_INT32:
        return v->v32;
    case KIND_INT64:
        return static_cast<double>(v->v64);
    case KIND_UNDEFINED:
        return 0.0;
    default:
        KindError("REAL", v);
        return 0.0;
    }
}

int32_t RValue_ToInt32(RValue* v)
{
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        // Numbers out of range are not clamped as texts are: 3e9 gives -2147483648 here, while the
        // text 3000000000 gives 2147483647.
        return Real_ToInt32Trunc(v->val);
    case KIND_STRING: {
        const char* text = RValue_GetStringText(v);
        // strtoll takes no null, so a string without text is caught here.
        return text ? Crt_StrToL32(text) : 0;
    }
    case KIND_ARRAY:
        return ConvertElement0(v, RValue_ToInt32);
    case KIND_PTR:
    case KIND_INT32:
    case KIND_INT64:
        // Keeps the low 32 bits: the int64 4294967301 gives 5.
        return static_cast<int32_t>(static_cast<uint32_t>(v->v64));
    case KIND_UNDEFINED:
        return 0;
    default:
        KindError("I32", v);
        return 0;
    }
}

int64_t RValue_ToInt64(RValue* v)
{
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return Real_ToInt64Trunc(v->val);
    case KIND_STRING: {
        const char* text = RValue_GetStringText(v);
        return text ? Crt_StrToI64(text, 10) : 0;
    }
    case KIND_ARRAY:
        return ConvertElement0(v, RValue_ToInt64);
    case KIND_PTR:
    case KIND_INT64:
        return v->v64;
    case KIND_INT32:
        return v->v32;
    case KIND_UNDEFINED:
        return 0;
    default:
        KindError("I64", v);
        return 0;
    }
}

intptr_t RValue_ToPointer(RValue* v)
{
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return static_cast<intptr_t>(Real_ToInt64Trunc(v->val));
    case KIND_STRING: {
        const char* text = RValue_GetStringText(v);
        // Read as hexadecimal, unlike in the other conversions, so the text 10 gives 16.
        return text ? static_cast<intptr_t>(Crt_StrToI64(text, 16)) : 0;
    }
    case KIND_ARRAY:
        return ConvertElement0(v, RValue_ToPointer);
    case KIND_PTR:
    case KIND_OBJECT:
        return reinterpret_cast<intptr_t>(v->ptr);
    case KIND_INT32:
        return v->v32;
    case KIND_INT64:
        return static_cast<intptr_t>(v->v64);
    case KIND_UNDEFINED:
        return 0;
    default:
        KindError("PTR", v);
        return 0;
    }
}

// Numbers and number texts are true above one half: 0.5 is false, 0.6 is true. Integers must be at
// least 1, so negative ones are false. The text true has no leading digit and is false.
bool RValue_ToBool(RValue* v)
{
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return v->val > 0.5;
    case KIND_STRING: {
        const char* text = RValue_GetStringText(v);
        return text && Crt_Atof(text) > 0.5;
    }
    case KIND_ARRAY:
        return ConvertElement0(v, RValue_ToBool);
    case KIND_PTR:
        return reinterpret_cast<intptr_t>(v->ptr) >= 1;
    case KIND_INT32:
        return v->v32 >= 1;
    case KIND_INT64:
        return v->v64 > 0;
    case KIND_UNDEFINED:
        return false;
    default:
        KindError("bool", v);
        return false;
    }
}

// --- Argument getters ----------------------------------------------------------------

namespace {

// The format must take the built-in's name, the argument's position and its kind name in that
// order. Index 0 is reported as argument 1.
void ArgumentError(const char* format, const RValue* args, int index)
{
    RuntimeError(format, Builtin_CurrentName(), index + 1, RValue_KindName(&args[index]));
}

// A string or object argument through ToNumber (an object that cannot be
// converted reads as 0).
double ArgumentNumber(const RValue* arg)
{
    RValue tmp;
    // Makes tmp a valid number beforehand, so val can be read even if the conversion leaves it as
    // it was.
    RValue_SetReal(&tmp, 0.0);
    JS_ToNumber(&tmp, arg);
    double d = tmp.val;
    RValue_Free(&tmp);
    return d;
}

double FiniteOrZero(double d)
{
    return Real_IsFinite(d) ? d : 0.0;
}

// The number rule of the integer getters, after strings and objects were
// converted: non-finite values give 0, others truncate toward zero.
int32_t NumberToI32(double d)
{
    // The finite test comes first because the truncation alone would turn NaN into -2147483648. A
    // finite 3e9 still gives that value.
    return Real_IsFinite(d) ? Real_ToInt32Trunc(d) : 0;
}
int64_t NumberToI64(double d)
{
    return Real_IsFinite(d) ? Real_ToInt64Trunc(d) : 0;
}

} // namespace

double OBGR(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return FiniteOrZero(a->val);
    case KIND_STRING:
    case KIND_OBJECT:
        // Returned as converted; the finite test applies only to stored numbers and bools.
        return ArgumentNumber(a);
    case KIND_INT32:
        return a->v32;
    case KIND_INT64:
        return static_cast<double>(a->v64);
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a Number (OBGR)", args, index);
        return 0.0;
    }
}

// Narrower than OBGR: strings and objects raise the error here.
float OBGF(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return static_cast<float>(FiniteOrZero(a->val));
    case KIND_INT32:
        return static_cast<float>(a->v32);
    case KIND_INT64:
        return static_cast<float>(a->v64);
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a Number (OBGF)", args, index);
        return 0.0f;
    }
}

int32_t OBGI32(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return NumberToI32(a->val);
    case KIND_STRING:
    case KIND_OBJECT:
        return NumberToI32(ArgumentNumber(a));
    case KIND_INT32:
    case KIND_INT64:
        return static_cast<int32_t>(static_cast<uint32_t>(a->v64));
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a Number (OBGI32)", args, index);
        return 0;
    }
}

uint32_t OBGU32(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        // Going through 64 bits keeps the upper half of the unsigned range: 3e9 stays 3000000000,
        // and -1 wraps to 4294967295.
        return static_cast<uint32_t>(NumberToI64(a->val));
    case KIND_STRING:
    case KIND_OBJECT:
        return static_cast<uint32_t>(NumberToI64(ArgumentNumber(a)));
    case KIND_INT32:
    case KIND_INT64:
        return static_cast<uint32_t>(a->v64);
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a Number (OBGU32)", args, index);
        return 0;
    }
}

int64_t OBGI64(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return NumberToI64(a->val);
    case KIND_STRING:
    case KIND_OBJECT:
        return NumberToI64(ArgumentNumber(a));
    case KIND_INT32:
        // Read through v32 so that the sign extends to 64 bits; the rest of the union is not part
        // of an int32 value.
        return a->v32;
    case KIND_INT64:
        return a->v64;
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a Number", args, index);
        return 0;
    }
}

// A number must exceed 0.5, but a bool is true for anything except 0. Strings and arrays raise the
// error, whereas RValue_ToBool converts them.
bool OBGB(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
        return a->val > 0.5;
    case KIND_BOOL:
        return a->val != 0.0;
    case KIND_INT32:
        return a->v32 > 0;
    case KIND_INT64:
        return a->v64 > 0;
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a Number (OBGB)", args, index);
        return false;
    }
}

// Numbers skip the finite test of the integer getters, so NaN gives the lowest 64-bit value. A
// wrong kind, bool included, gives -1 and not 0.
intptr_t OBGPtr(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
        return static_cast<intptr_t>(Real_ToInt64Trunc(a->val));
    case KIND_INT32:
        return a->v32;
    case KIND_INT64:
        return static_cast<intptr_t>(a->v64);
    case KIND_PTR:
        return reinterpret_cast<intptr_t>(a->ptr);
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a Number or Pointer", args, index);
        return -1;
    }
}

// The text of a string argument is borrowed from its holder and lasts only as long as that holder.
// Null is returned for a string without text as well as for a wrong kind.
const char* OBGS(RValue* args, int index)
{
    const RValue* a = &args[index];
    switch (RValue_Kind(a)) {
    case KIND_STRING:
        return RValue_GetStringText(a);
    case KIND_NUMBER:
    case KIND_BOOL:
    case KIND_OBJECT:
    case KIND_INT32:
    case KIND_INT64:
        return RValue_TextForm(a);
    default:
        ArgumentError("%s argument %d incorrect type (%s) expecting a String (OBGS)", args, index);
        return nullptr;
    }
}
