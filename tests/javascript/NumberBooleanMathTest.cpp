// Number and Boolean objects and their methods, and Math.
#include "javascript/JSTestSupport.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Checks calls with and without new, the methods of Number and Boolean, and the functions of Math
// against tables of results. A primitive is first turned into its wrapper object, the method is
// looked up on that, and the outcome is compared as a number, a text or, where equality says too
// little, as bits or sign. Math runs on the same fixture under a second name. Scripts that must
// fail leave their exception in the shared state, and the test takes it before the next call.
class NumberBoolean : public JSTest {
protected:
    // A global function called without new.
    RValue CallGlobal(const char* name, std::initializer_list<RValue> args = {})
    {
        return CallFunction(Global(), Get(Global(), name), args);
    }
    RValue New(const char* name, std::initializer_list<RValue> args = {}) { return Construct(Get(Global(), name), args); }
    // A method of the primitive's wrapper object.
    RValue Method(RValue primitive, const char* method, std::initializer_list<RValue> args = {})
    {
        RValue wrapped = Undefined();
        // The conversion needs an address, which the by-value parameter provides even when the
        // caller passes a temporary.
        EXPECT_EQ(F_JS_ToObject(&wrapped, &primitive), JS_DONE);
        return Call(JS_ObjectIn(&wrapped), method, args);
    }
    std::string NumberText(double x, const char* method, std::initializer_list<RValue> args = {})
    {
        return Text(Method(Num(x), method, args));
    }
    // The star in the format takes its precision from digits, so the int has to come before the
    // double in the argument list.
    static std::string Printf(const char* format, int digits, double x)
    {
        char text[256];
        std::snprintf(text, sizeof text, format, digits, x);
        return text;
    }
};
using MathObject = NumberBoolean;

// Raises its exception and leaves the result untouched, so code that runs it as valueOf must
// notice the exception rather than rely on a value.
void Throws(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowError(JS_EVAL_ERROR, "valueOf threw"); }

TEST_F(NumberBoolean, BooleanCalledAndConstructed)
{
    EXPECT_EQ(CallGlobal("Boolean").val, 0);
    EXPECT_EQ(CallGlobal("Boolean").kind, KIND_BOOL);
    EXPECT_EQ(CallGlobal("Boolean", {Num(0)}).val, 0);
    // A string is true unless it is empty, so "0" is true although the number 0 is false.
    EXPECT_EQ(CallGlobal("Boolean", {Str("0")}).val, 1);
    OBObjectBase* wrapped = ObjectOf(New("Boolean", {Bool(false)}));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_STREQ(wrapped->className, "Boolean");
    RValue v = Call(wrapped, "valueOf");
    EXPECT_EQ(v.kind, KIND_BOOL);
    EXPECT_EQ(v.val, 0);
    EXPECT_EQ(Text(Call(wrapped, "toString")), "false");
    RValue wrappedValue = Obj(wrapped);
    EXPECT_TRUE(JS_ToBoolean(&wrappedValue)); // an object wrapping false is true
    // Boolean's methods are borrowed for a Number object to show that they check the kind of
    // object they are called on.
    OBObjectBase* number = ObjectOf(New("Number", {Num(1)}));
    RValue booleanToString = Get(g_JSLayer.booleanPrototype, "toString");
    CallFunction(number, booleanToString);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Boolean.toString : object is not a Boolean"));
    CallFunction(number, Get(g_JSLayer.booleanPrototype, "valueOf"));
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Boolean.valueOf : object is not a Boolean"));
    // The prototype passes that same check and behaves as a Boolean holding false.
    EXPECT_EQ(Text(Call(g_JSLayer.booleanPrototype, "toString")), "false");
}

TEST_F(NumberBoolean, NumberCalledAndConstructed)
{
    EXPECT_EQ(CallGlobal("Number").val, 0);
    EXPECT_EQ(CallGlobal("Number", {Str("12")}).val, 12);
    OBObjectBase* x = ObjectOf(New("Number", {Str("x")}));
    EXPECT_TRUE(std::isnan(Call(x, "valueOf").val));
    EXPECT_STREQ(x->className, "Number");
    // Bits of 1 are the smallest double above zero.
    EXPECT_EQ(std::bit_cast<uint64_t>(Get(ObjectOf(Get(Global(), "Number")), "MIN_VALUE").val), 1u);
    EXPECT_EQ(Std("Number", "MAX_VALUE").val, 1.7976931348623157e308);
    // NaN cannot be compared with ==, so its exact bits are checked: the sign clear and all the
    // others set.
    EXPECT_EQ(std::bit_cast<uint64_t>(Std("Number", "NaN").val), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(Std("Number", "NEGATIVE_INFINITY").val, -INFINITY);
    // Number's own prototype is Object.prototype: no call, apply or bind.
    EXPECT_EQ(Kind(Std("Number", "call")), KIND_UNSET);
    EXPECT_EQ(Kind(Std("Boolean", "call")), KIND_OBJECT);
    CallFunction(JS_NewPlainObject(), Get(g_JSLayer.numberPrototype, "valueOf"));
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
}

TEST_F(NumberBoolean, ToStringWithARadix)
{
    // The radix is a script value, not an int, so that rows can pass undefined and the text "16"
    // too. Fractions are converted as well: -2.5 in radix 2 is -(2 + 1/2), hence "-10.1", and 0.25
    // in radix 4 is "0.1".
    struct Case {
        double x;
        RValue radix;
        const char* text;
    } cases[] = {
        {255, Num(16), "ff"},     {255, Num(2), "11111111"}, {-255, Num(16), "-ff"}, {0.5, Num(2), "0.1"},
        {-2.5, Num(2), "-10.1"},  {12, Num(10), "12"},       {12, Undefined(), "12"}, {INFINITY, Num(16), "Infinity"},
        {NAN, Num(2), "NaN"},     {0, Num(36), "0"},         {35, Num(36), "z"},     {1e21, Num(10), "1e+21"},
        {255, Str("16"), "ff"},   {0.25, Num(4), "0.1"},
    };
    for (Case& c : cases)
        EXPECT_EQ(NumberText(c.x, "toString", {c.radix}), c.text) << c.x;
    EXPECT_EQ(NumberText(12, "toString"), "12");
    // An explicit 0 is out of range, not a request for the default of ten that a missing radix
    // gets.
    for (double radix : {37.0, 1.0, 0.0}) {
        NumberText(10, "toString", {Num(radix)});
        EXPECT_EQ(TakeError(), Uncaught("RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."));
    }
    // A fraction that never ends in the radix stops at the text's limit.
    const std::string third = NumberText(0.1, "toString", {Num(3)});
    // Multiplying 0.1 by 3 again and again yields the digits 0, 0, 2, 2 and then repeats, so only
    // the start and the length limit are checked.
    EXPECT_EQ(third.substr(0, 6), "0.0022");
    EXPECT_LT(third.size(), 1280u);
    CallFunction(JS_NewPlainObject(), Get(g_JSLayer.numberPrototype, "toString"));
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Cannot use Number.prototype.toString on an object which is not of type Number."));
}

TEST_F(NumberBoolean, FixedExponentialAndPrecision)
{
    // The C library supplies the expected text because 1.005 has no exact binary form and 2.5 is a
    // tie, so the digits depend on how printf rounds.
    EXPECT_EQ(NumberText(1.005, "toFixed", {Num(2)}), Printf("%.*f", 2, 1.005));
    EXPECT_EQ(NumberText(2.5, "toFixed", {Num(0)}), Printf("%.*f", 0, 2.5));
    // From 1e21 on, the number's ordinary text is given whatever the digits asked for.
    EXPECT_EQ(NumberText(1e21, "toFixed", {Num(2)}), "1e+21");
    EXPECT_EQ(NumberText(-1e21, "toFixed", {Num(2)}), "-1e+21");
    EXPECT_EQ(NumberText(3.14159, "toFixed"), "3");
    EXPECT_EQ(NumberText(NAN, "toFixed", {Num(2)}), "NaN");
    NumberText(1, "toFixed", {Num(21)});
    EXPECT_EQ(TakeError(), Uncaught("RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"));
    // With no argument as many digits are used as the number needs: 123456 has five after the
    // first. The exponent has at least two digits, as in C.
    EXPECT_EQ(NumberText(123456, "toExponential"), Printf("%.*e", 5, 123456));
    EXPECT_EQ(NumberText(123456, "toExponential", {Num(2)}), "1.23e+05");
    NumberText(1, "toExponential", {Num(-1)});
    EXPECT_EQ(TakeError(), Uncaught("RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20"));
    // Precision counts all significant digits, not only decimals: 5 with three is "5.00", and
    // 123.456 with four rounds to "123.5". Without an argument the ordinary text is given.
    EXPECT_EQ(NumberText(5, "toPrecision", {Num(3)}), "5.00");
    EXPECT_EQ(NumberText(123, "toPrecision", {Num(5)}), "123.00");
    EXPECT_EQ(NumberText(123.456, "toPrecision", {Num(4)}), "123.5");
    EXPECT_EQ(NumberText(0.5, "toPrecision"), "0.5");
    EXPECT_EQ(NumberText(7, "toPrecision", {Num(1)}), "7");
    NumberText(5, "toPrecision", {Num(0)});
    EXPECT_EQ(TakeError(), Uncaught("RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"));
    EXPECT_EQ(NumberText(2.5, "toLocaleString"), "2.5");
    // An argument whose conversion throws leaves that exception.
    OBObjectBase* throwing = Literal({{"valueOf", Obj(JS_NewBuiltinFunction(Throws, 0, false))}});
    NumberText(1, "toFixed", {Obj(throwing)});
    EXPECT_EQ(TakeError(), Uncaught("EvalError: valueOf threw"));
}

TEST_F(MathObject, ConstantsAndOneArgumentFunctions)
{
    EXPECT_EQ(Std("Math", "PI").val, 3.141592653589793);
    EXPECT_EQ(Std("Math", "SQRT1_2").val, 0.7071067811865476);
    EXPECT_EQ(Std("Math", "LOG10E").val, 0.4342944819032518);
    EXPECT_EQ(Own(GetObject(Global(), "Math"), "E").flags, 0u);
    // A missing argument counts as undefined and so becomes NaN, as does the second argument of
    // atan2 below.
    EXPECT_TRUE(std::isnan(CallStatic("Math", "abs").val));
    EXPECT_EQ(CallStatic("Math", "abs", {Str("-3")}).val, 3);
    EXPECT_EQ(CallStatic("Math", "abs", {Num(-INFINITY)}).val, INFINITY);
    EXPECT_TRUE(std::isnan(CallStatic("Math", "floor", {Num(NAN)}).val));
    EXPECT_EQ(CallStatic("Math", "sqrt", {Num(16)}).val, 4);
    EXPECT_EQ(CallStatic("Math", "atan2", {Num(1), Num(1)}).val, std::atan2(1.0, 1.0));
    EXPECT_TRUE(std::isnan(CallStatic("Math", "atan2", {Num(1)}).val));
}

TEST_F(MathObject, RoundTakesHalvesToEvenAs32BitIntegers)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The result must fit 32
    // bits: 3e9, NaN and Infinity all give -2147483648, while 2147483647.4 still rounds to the
    // largest integer.
    struct Case {
        double x, rounded;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.5, 0}, {0.49, 0}, {1.5, 2}, {3e9, -2147483648.0}, {NAN, -2147483648.0},
        {INFINITY, -2147483648.0}, {2147483647.4, 2147483647.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallStatic("Math", "round", {Num(c.x)}).val, c.rounded) << c.x;
    // Equality cannot tell -0 from 0, so the sign is checked apart; an integer has no negative
    // zero.
    EXPECT_FALSE(std::signbit(CallStatic("Math", "round", {Num(-0.5)}).val));
}

TEST_F(MathObject, MaxMinAndRandom)
{
    // With no arguments the result is the value any number would beat.
    EXPECT_EQ(CallStatic("Math", "max").val, -INFINITY);
    EXPECT_EQ(CallStatic("Math", "min").val, INFINITY);
    // NaN stands in the middle to show that the 3 after it does not replace it.
    EXPECT_TRUE(std::isnan(CallStatic("Math", "max", {Num(1), Num(NAN), Num(3)}).val));
    EXPECT_EQ(CallStatic("Math", "min", {Num(2), Str("1")}).val, 1);
    EXPECT_EQ(CallStatic("Math", "max", {Num(2), Num(7), Num(-1)}).val, 7);
    for (int i = 0; i < 100; ++i) {
        const double r = CallStatic("Math", "random").val;
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 1);
        // Each value must be a whole number of steps of 1/32767, with both 0 and 1 allowed.
        EXPECT_EQ(std::round(r * 32767), r * 32767);
    }
    // A throwing valueOf stops the rest of the arguments.
    OBObjectBase* throwing = Literal({{"valueOf", Obj(JS_NewBuiltinFunction(Throws, 0, false))}});
    CallStatic("Math", "max", {Num(1), Obj(throwing)});
    EXPECT_EQ(TakeError(), Uncaught("EvalError: valueOf threw"));
    // An argument that cannot be converted at all is a TypeError.
    OBObjectBase* stubborn = Literal({{"valueOf", Num(1)}, {"toString", Num(2)}});
    CallStatic("Math", "abs", {Obj(stubborn)});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
}

TEST_F(MathObject, PowSpecialCases)
{
    // An infinite exponent on 1 or -1 gives NaN here, where C's pow gives 1. Odd exponents keep
    // the sign of a negative base, even zero or infinity: -0 to the power -1 is -Infinity, but -0
    // squared is 0.
    struct Case {
        double x, y, result; // NaN for NaN
    } cases[] = {
        {2, 10, 1024},          {NAN, 0, 1},          {-8, 1.0 / 3, NAN},       {-2, 3, -8},
        {-INFINITY, 3, -INFINITY}, {-0.0, -1, -INFINITY}, {1, INFINITY, NAN},   {0.5, -INFINITY, INFINITY},
        {-2, 4294967296.0, NAN}, {2, NAN, NAN},       {NAN, 1, NAN},             {INFINITY, -1, 0},
        {-INFINITY, 2, INFINITY}, {-INFINITY, -3, -0.0}, {0.0, -2, INFINITY},    {-0.0, 3, -0.0},
        {-0.0, 2, 0.0},          {3, INFINITY, INFINITY}, {0.5, INFINITY, 0},    {-1, -INFINITY, NAN},
    };
    for (const Case& c : cases) {
        const double r = CallStatic("Math", "pow", {Num(c.x), Num(c.y)}).val;
        // NaN equals nothing, so these rows need their own check.
        if (std::isnan(c.result)) {
            EXPECT_TRUE(std::isnan(r)) << c.x << " ** " << c.y << " gave " << r;
        } else {
            EXPECT_EQ(r, c.result) << c.x << " ** " << c.y;
            // Plain equality would accept 0 for -0, so the signs must agree as well.
            EXPECT_EQ(std::signbit(r), std::signbit(c.result)) << c.x << " ** " << c.y;
        }
    }
}

} // namespace
