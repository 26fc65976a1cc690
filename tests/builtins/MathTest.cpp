/*
 * Checks the math built-ins by calling them by name through a harness and comparing results, kinds
 * and reported errors. Many checks go through the fixture's Real, which also demands a quiet call
 * and a plain number, while those about strings, other kinds or errors call the harness directly.
 * Several tests set the built-ins against the direct C++ functions, which must agree to the last
 * bit. The random seed and MathEpsilon live outside the fixture, so tests that rely on a seed set
 * it first and the epsilon test restores the old value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

class MathTest : public ::testing::Test {
protected:
    BuiltinHarness h{InitMathFunctions};
    // Expects a call without reports that returns KIND_NUMBER exactly. A call meant to report an
    // error or to return another kind fails here even if its value is right.
    double Real(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name;
        EXPECT_EQ(c.Kind(), KIND_NUMBER) << name;
        return c.Real();
    }
};

// The sampled positions pin the registration order, so adding, removing or moving an entry in
// InitMathFunctions shifts the count or the names after it.
TEST_F(MathTest, RegistersTheGroupInItsOrder)
{
    std::vector<std::string> names = h.Names();
    ASSERT_EQ(names.size(), 117u);
    EXPECT_EQ(names.front(), "is_bool");
    EXPECT_EQ(names[12], "array_length_1d");
    EXPECT_EQ(names[26], "random");
    EXPECT_EQ(names[76], "string");
    EXPECT_EQ(names.back(), "angle_difference");
}

TEST_F(MathTest, NumericTable)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Expected values are compared exactly. Halves round to the even neighbour, so 2.5 gives 2 and
    // 3.5 gives 4, and 3000000000 does not fit an int32 and gives its minimum. Directions run
    // counterclockwise with y pointing down, so a target 10 below is at 270. An angle difference
    // lies from -180 up to but not including 180: 10 - 350 = -340, plus 360 is 20. The median of
    // four values is the upper middle one. With crossed bounds clamp lets the upper one win: 5 is
    // raised to 10, then cut to 3.
    const Case cases[] = {
        {"round", {2.5}, 2},
        {"round", {3.5}, 4},
        {"round", {-2.5}, -2},
        {"round", {3000000000.0}, -2147483648.0},
        {"sign", {0}, 0},
        {"sign", {-0.0}, 0},
        {"sign", {NAN}, 0}, // the argument reader maps NaN to 0
        {"sign", {-3}, -1},
        {"frac", {-1.5}, -0.5},
        {"sqr", {3}, 9},
        {"log2", {8}, 3},
        {"dsin", {180}, 0},
        {"dcos", {90}, 0},
        {"sin", {0}, 0},
        {"darctan2", {1, 1}, static_cast<float>(45.0)},
        {"point_direction", {0, 0, 0, 0}, 0},
        {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {0, 0, 10, 0}, 0},
        {"lengthdir_x", {10, 90}, 0},
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 0}, 10},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {350, 10}, -20},
        {"angle_difference", {180, 0}, -180},
        {"median", {1, 2, 3, 4}, 3},
        {"median", {}, 0},
        {"mean", {}, 0},
        {"mean", {1, 2, 6}, 3},
        {"clamp", {5, 10, 3}, 3},
        {"lerp", {2, 4, 0.5}, 3},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_normalised", {2, 0, 5, 0}, 1},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"degtorad", {180}, 3.1415927410125732},
        {"radtodeg", {3.1415927410125732}, 180},
        {"max", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        double got = Real(c.name, std::move(args));
        EXPECT_EQ(got, c.expected) << c.name << " of " << ::testing::PrintToString(c.args);
    }
    // The base comes first. The comparison allows a few units in the last place, since a ratio of
    // logarithms need not be exactly 3.
    EXPECT_DOUBLE_EQ(Real("logn", {Num(10), Num(1000)}), 3);
    // The zero of lengthdir_x(10, 90) is negative.
    EXPECT_TRUE(std::signbit(Real("lengthdir_x", {Num(10), Num(90)})));
    // dot_product_normalised of a zero vector is the IEEE division's NaN.
    EXPECT_TRUE(std::isnan(Real("dot_product_normalised", {Num(0), Num(0), Num(1), Num(0)})));
}

TEST_F(MathTest, SinglePrecisionResultsAreRoundedFloats)
{
    // The expected value is computed in float and then widened. A sine worked out in double would
    // differ in the low digits and fail.
    double s = Real("sin", {Num(1)});
    EXPECT_EQ(s, static_cast<double>(static_cast<float>(std::sin(1.0f))));
    double d = Real("point_distance", {Num(0), Num(0), Num(1), Num(1)});
    EXPECT_EQ(d, static_cast<double>(std::sqrt(2.0f)));
}

TEST_F(MathTest, DirectCallsAgreeWithTheBuiltIns)
{
    // The points are floats, which widen to double and narrow back without loss, so both paths
    // start from the same inputs.
    const float points[][4] = {{0, 0, 3, 7}, {5, 5, -2, 1}, {1.5f, -2, 1.5f, 9}, {0, 0, -1, -1e-3f}};
    for (const auto& p : points)
        EXPECT_EQ(Real("point_direction", {Num(p[0]), Num(p[1]), Num(p[2]), Num(p[3])}),
                  Math_PointDirection(p[0], p[1], p[2], p[3]));
    for (float dir : {0.0f, 33.3f, 90.0f, 180.0f, 271.5f}) {
        EXPECT_EQ(Real("lengthdir_x", {Num(7.25), Num(dir)}), Math_LengthdirX(7.25f, dir));
        EXPECT_EQ(Real("lengthdir_y", {Num(7.25), Num(dir)}), Math_LengthdirY(7.25f, dir));
    }
    // An exact zero is required, though the nearest floating-point value to half of pi has a
    // cosine slightly off zero.
    EXPECT_EQ(Math_Cos(M_PI / 2), 0.0);
    EXPECT_EQ(Math_Sign(-0.0), 0.0);
    EXPECT_EQ(Math_FloorF(-1.5f), -2.0f);
    // The conversion uses pi rounded to float, so the expected value is half of that constant and
    // not M_PI / 2.
    EXPECT_EQ(Math_DegToRad(90), 3.1415927410125732 / 2);
}

TEST_F(MathTest, SeedGivesTheSameSequenceThroughBuiltInsAndDirectCalls)
{
    // Reseeds, then makes 20 rounds of four draws, 80 values in all. Both branches must draw in
    // the same order, because each draw moves the generator on for the next.
    auto draw = [&](bool direct) {
        std::vector<double> seq;
        h.Call("random_set_seed", {Num(12345)});
        for (int i = 0; i < 20; ++i) {
            if (direct) {
                seq.push_back(Math_Random(10));
                seq.push_back(static_cast<double>(Math_IRandom(6)));
                seq.push_back(Math_RandomRange(-3, 3));
                RValue a = Num(1), b = Num(2), c = Num(3);
                RValue* choices[] = {&a, &b, &c};
                RValue out = Undefined();
                Math_Choose(&out, 3, choices);
                seq.push_back(out.val);
            } else {
                seq.push_back(Real("random", {Num(10)}));
                seq.push_back(Real("irandom", {Num(6)}));
                // The bounds are reversed compared with the direct call, so equal sequences also
                // show that their order does not matter.
                seq.push_back(Real("random_range", {Num(3), Num(-3)}));
                seq.push_back(Real("choose", {Num(1), Num(2), Num(3)}));
            }
        }
        return seq;
    };
    std::vector<double> a = draw(false), b = draw(true), c = draw(false);
    // Equality holds only if each built-in takes as many steps of the generator as its direct
    // function. The third run shows that reseeding wipes out whatever was drawn before.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST_F(MathTest, IntegerDrawsStayInTheirRanges)
{
    // A fixed seed makes the 400 rounds repeatable, so the check that both ends turn up cannot
    // fail by chance from run to run.
    h.Call("random_set_seed", {Num(7)});
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(Real("irandom", {Num(0)}), 0);
        // A negative limit turns the range round: -3 gives integers from -3 to 0, both included.
        double n = Real("irandom", {Num(-3)});
        EXPECT_TRUE(n >= -3 && n <= 0) << n;
        // Reversed bounds are accepted and both ends can be drawn, so 7 and 3 give 3 to 7.
        double r = Real("irandom_range", {Num(7), Num(3)});
        EXPECT_TRUE(r >= 3 && r <= 7) << r;
        sawLow |= r == 3;
        sawHigh |= r == 7;
        EXPECT_EQ(Real("irandom_range", {Num(5), Num(5)}), 5);
        // Here the limit itself is excluded but 0 is not, giving values above -2 and up to 0.
        double x = Real("random", {Num(-2)});
        EXPECT_TRUE(x > -2 && x <= 0) << x;
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

TEST_F(MathTest, SeedsReadBackUnsigned)
{
    // The seed is kept as 32 bits and read back unsigned, so -1 becomes 2^32 - 1.
    h.Call("random_set_seed", {Num(-1)});
    EXPECT_EQ(Real("random_get_seed", {}), 4294967295.0);
    double seed = Real("randomize", {});
    EXPECT_EQ(Real("random_get_seed", {}), seed);
}

TEST_F(MathTest, MinAndMaxKeepTheArgumentsKind)
{
    // The arguments are compared as numbers, but the winner is returned as it was passed, so the
    // result is the string "1" and not the number 1.
    BuiltinCall m = h.Call("min", {Num(2), Str("1")});
    EXPECT_EQ(m.Kind(), KIND_STRING);
    EXPECT_EQ(m.Text(), "1");
    // On a tie the first argument is kept, which shows in the int32 kind.
    BuiltinCall tie = h.Call("min", {OfKind(KIND_INT32, 1), Num(1.0)});
    EXPECT_EQ(tie.Kind(), KIND_INT32);
    BuiltinCall nan = h.Call("max", {Num(1), Num(NAN), Num(0)});
    EXPECT_EQ(nan.Real(), 1);
    BuiltinCall max3 = h.Call("max3", {Num(1), Num(9), Str("4")});
    EXPECT_EQ(max3.Real(), 9);

    RValue a = Num(4), b = Num(-1);
    RValue* both[] = {&a, &b};
    RValue out = Undefined();
    Math_MinValue(&out, 2, both);
    EXPECT_EQ(out.val, -1);
    // With a count of 0 the result is still written: out held -1 from the call before and must now
    // read 0.
    Math_MaxValue(&out, 0, both);
    EXPECT_EQ(out.val, 0);
}

TEST_F(MathTest, NonFatalErrorsReportAndReturnZero)
{
    struct Case {
        const char* name;
        double arg;
        const char* message;
    };
    const Case cases[] = {
        {"sqrt", -4, "Cannot apply sqrt to negative number."},
        {"arcsin", 2, "Error in function arcsin()."},
        {"arccos", -1.5, "Error in function arccos()."},
        {"darcsin", 1.01, "Error in function arcsin()."},
        {"darccos", 3, "Error in function arccos()."},
    };
    // These go through h.Call because Real would fail on the report. The degree versions share the
    // message of the radian ones, so darcsin reports arcsin().
    for (const Case& c : cases) {
        BuiltinCall call = h.Call(c.name, {Num(c.arg)});
        EXPECT_EQ(call.reports, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(call.Real(), 0) << c.name;
    }
    EXPECT_EQ(Real("arctan", {Num(2)}), static_cast<float>(std::atan(2.0)));
    EXPECT_EQ(Real("sqrt", {Num(16)}), 4);
}

TEST_F(MathTest, EpsilonAcceptsOnlyValuesBelowOne)
{
    // MathEpsilon is global, so the old value is saved here and put back at the end to keep later
    // tests independent of this one.
    double saved = MathEpsilon;
    h.Call("math_set_epsilon", {Num(0)});
    // Setting 0 does not store 0 but the floor of 1e-11.
    EXPECT_EQ(Real("math_get_epsilon", {}), 1e-11);
    h.Call("math_set_epsilon", {Num(1)});
    h.Call("math_set_epsilon", {Num(-0.5)});
    // Neither 1 nor -0.5 is taken over, and the value still reads 1e-11.
    EXPECT_EQ(Real("math_get_epsilon", {}), 1e-11);
    h.Call("math_set_epsilon", {Num(0.25)});
    EXPECT_EQ(MathEpsilon, 0.25);
    MathEpsilon = saved;
}

TEST_F(MathTest, TypeTestsCompareTheWholeKindWord)
{
    EXPECT_EQ(Real("is_real", {Num(3)}), 1);
    // An extra flag bit on the kind is enough to make the test answer 0, since the word is
    // compared without masking.
    EXPECT_EQ(Real("is_real", {OfKind(KIND_NUMBER | 0x40000000u)}), 0);
    EXPECT_EQ(Real("is_string", {Str("x")}), 1);
    EXPECT_EQ(Real("is_undefined", {Undefined()}), 1);
    EXPECT_EQ(Real("is_int64", {OfKind(KIND_INT64, 5)}), 1);
    EXPECT_EQ(Real("is_bool", {OfKind(KIND_BOOL)}), 1);
    EXPECT_EQ(Real("is_matrix", {OfKind(KIND_VEC44)}), 1);
    EXPECT_EQ(h.Call("typeof", {OfKind(KIND_INT32, 4)}).Text(), "int32");
    EXPECT_EQ(h.Call("typeof", {OfKind(0x55)}).Text(), "unknown");
}

TEST_F(MathTest, ConversionsGiveTheirKinds)
{
    BuiltinCall b = h.Call("bool", {Num(0.7)});
    EXPECT_EQ(b.Kind(), KIND_BOOL);
    // A fraction does not survive: 0.7 becomes a plain true, read back as 1.
    EXPECT_EQ(b.Real(), 1);
    BuiltinCall i = h.Call("int64", {Str("42")});
    EXPECT_EQ(i.Kind(), KIND_INT64);
    EXPECT_EQ(i.result.v64, 42);
    BuiltinCall p = h.Call("ptr", {Num(16)});
    EXPECT_EQ(p.Kind(), KIND_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(p.result.ptr), 16);
    EXPECT_EQ(Real("real", {Str("2.5")}), 2.5);
    // The harness collects a fatal error in a list, so the test can go on and read its text.
    // Undefined has no number to convert, and the message counts arguments from 1.
    BuiltinCall wrong = h.Call("abs", {Undefined()});
    EXPECT_EQ(wrong.fatal.size(), 1u);
    EXPECT_NE(wrong.fatal[0].find("abs argument 1 incorrect type (undefined)"), std::string::npos) << wrong.fatal[0];
}

} // namespace
