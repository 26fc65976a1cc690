/*
 * Builds the script-visible Math object out of native handlers that share one calling form. A
 * handler converts its arguments to doubles with Number, computes, and stores through Answer; when
 * a conversion fails it returns with the result untouched. Most one-argument functions are
 * instances of a single template over small wrappers, while max, min, pow, atan2 and random have
 * bodies of their own. JS_InitMath takes the new object's prototype from g_JSLayer, so the Object
 * prototype has to be in place before it runs.
 */
#include "files/javascript/JS_Math.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Variable.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"

namespace {

// Converts argument i into x; false (with a TypeError raised, or an exception
// pending) when the conversion fails.
bool Number(RValue* args, int i, double* x)
{
    RValue n;
    // NaN is the starting value in case the conversion returns without writing a number.
    RValue_SetReal(&n, JS_NaN());
    const int status = JS_ToNumber(&n, &args[i]);
    if (status == JS_NOT_CONVERTIBLE)
        JS_ThrowTypeError("NoMessage");
    *x = RValue_Kind(&n) == KIND_NUMBER ? n.val : JS_NaN();
    return status == JS_DONE;
}

void Answer(RValue& result, double x)
{
    // The result may still hold a counted value, so it is released before being overwritten.
    RValue_Free(&result);
    RValue_SetReal(&result, x);
}

template <double (*F)(double)> void Unary(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double x;
    if (argc < 1)
        Answer(result, JS_NaN());
    else if (Number(args, 0, &x))
        Answer(result, F(x));
}

// These wrappers give the overloaded std functions a plain double-to-double form that a template
// argument can name.
double Fabs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

// Nearest integer, halves to even, as a signed 32-bit integer; outside that
// range (and NaN) the integer-indefinite value.
double Round(double x)
{
    const double r = std::nearbyint(x);
    // The range is tested before the cast, since converting an out-of-range double to int32_t is
    // undefined in C++; NaN fails both comparisons.
    return r >= -2147483648.0 && r <= 2147483647.0 ? double(int32_t(r)) : double(INT32_MIN);
}

void Atan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double a, b;
    if (argc < 2)
        Answer(result, JS_NaN());
    else if (Number(args, 0, &a) && Number(args, 1, &b))
        Answer(result, std::atan2(a, b));
}

template <bool Max> void Extreme(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // With no arguments this start value is itself the answer: -Infinity for max, Infinity for
    // min.
    double best = Max ? -INFINITY : INFINITY;
    for (int i = 0; i < argc; ++i) {
        double c;
        if (!Number(args, i, &c))
            return;
        // Once best is NaN, comparisons with it are false, so it stays NaN while the remaining
        // arguments are still converted.
        if (std::isnan(c) || (Max ? c > best : c < best))
            best = c;
    }
    Answer(result, best);
}

// The sign bit also tells -0 from 0, which d < 0 cannot do.
bool Negative(double d) { return std::signbit(d); }

// Settles the NaN, infinite and zero cases by hand and leaves ordinary finite operands to
// std::pow.
double Power(double x, double y)
{
    const int32_t truncated = Real_ToInt32Trunc(y);
    // An exponent of 3 survives truncation and counts as odd; 0.5 truncates to 0, differs from y
    // and is not whole.
    const bool whole = double(truncated) == y;
    const bool oddInteger = whole && (truncated & 1) != 0;
    if (std::isnan(y))
        return JS_NaN();
    // Tested before x is checked for NaN, so NaN to the power 0 is 1.
    if (y == 0)
        return 1;
    if (std::isnan(x))
        return JS_NaN();
    if (std::isfinite(y)) {
        if (x == INFINITY)
            return y > 0 ? INFINITY : 0.0;
        if (x == -INFINITY) {
            if (y > 0)
                return oddInteger ? -INFINITY : INFINITY;
            return oddInteger ? -0.0 : 0.0;
        }
        // A negative base with a fractional exponent has no real result: -8 to the power 0.5 is
        // NaN.
        if (x != 0)
            return Negative(x) && !whole ? JS_NaN() : std::pow(x, y);
        // From here x is zero, and its sign shows for odd exponents: -0 to the power -3 is
        // -Infinity, to the power -2 Infinity.
        if (!Negative(x))
            return y > 0 ? 0.0 : INFINITY;
        if (y > 0)
            return oddInteger ? -0.0 : 0.0;
        return oddInteger ? -INFINITY : INFINITY;
    }
    // Here y is infinite, so the magnitude of x against 1 decides.
    const double m = std::fabs(x);
    if (m > 1)
        return y > 0 ? INFINITY : 0.0;
    // std::pow would answer 1 for a base of 1; script rules ask for NaN.
    if (m == 1)
        return JS_NaN();
    return y > 0 ? 0.0 : INFINITY;
}

void Pow(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double x, y;
    if (argc < 2)
        Answer(result, JS_NaN());
    else if (Number(args, 1, &y) && Number(args, 0, &x))
        Answer(result, Power(x, y));
}

void RoundHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Unary<Round>(result, self, other, argc, args);
}

void RandomHandler(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Answer(result, double(CRand_Next()) / double(kCRandMax));
}

} // namespace

void JS_InitMath()
{
    OBObjectBase* math = JS_NewPlainObject();
    math->className = "Math";
    const struct {
        const char* name;
        double value;
    } constants[] = {
        {"E", 2.718281828459045},       {"LN10", 2.302585092994046},    {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634},  {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    // Attributes of 0 make the constants read-only, non-enumerable and not deletable.
    for (const auto& c : constants)
        math->AddReal(c.name, c.value, 0);
    const struct {
        const char* name;
        BuiltinHandler handler;
    } functions[] = {
        {"abs", Unary<Fabs>},   {"acos", Unary<Acos>},    {"asin", Unary<Asin>},   {"atan", Unary<Atan>},
        {"atan2", Atan2},       {"ceil", Unary<Ceil>},    {"cos", Unary<Cos>},     {"exp", Unary<Exp>},
        {"floor", Unary<Floor>}, {"log", Unary<Log>},     {"max", Extreme<true>},  {"min", Extreme<false>},
        {"pow", Pow},           {"random", RandomHandler}, {"round", RoundHandler}, {"sin", Unary<Sin>},
        {"sqrt", Unary<Sqrt>},  {"tan", Unary<Tan>},
    };
    for (const auto& f : functions)
        math->AddObject(f.name, JS_NewBuiltinFunction(f.handler, 0, false), 0);
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("Math", math, 0);
}
