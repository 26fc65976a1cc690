// The operators of compiled code: result kinds, wrapping, errors.
#include "values/ValueTestSupport.h"

#include <cmath>

#include "Files/Code/Code_ValueOperators.h"

namespace {

using Operators = ValueTest;

// What an operator should give. Only the field that belongs to the kind is compared; the other is
// left 0.
struct Expect {
    uint32_t kind;
    double number; // kinds 0 and 13
    int64_t integer; // kinds 7 and 10
};

// Picks the field to compare by the expected kind, not the actual one, so after a kind mismatch
// the value check may fail too. Booleans are compared as doubles, because their value sits in val.
// A NaN cannot be checked here, since it never equals itself.
void Check(const RValue& r, const Expect& e, const char* what)
{
    EXPECT_EQ(RValue_Kind(&r), e.kind) << what;
    if (e.kind == KIND_INT32) {
        EXPECT_EQ(r.v32, e.integer) << what;
    } else if (e.kind == KIND_INT64) {
        EXPECT_EQ(r.v64, e.integer) << what;
    } else {
        EXPECT_EQ(r.val, e.number) << what;
    }
}

TEST_F(Operators, ResultKindsFollowTheLeftOperand)
{
    RValue seven = I32(7), two = I32(2), minusOne = I32(-1), bigI64 = I64(1LL << 32), ten64 = I64(10),
           minusThree = I32(-3), boolOne = Bool(1), s25 = Str("2.5"), num = Num(1), imax = I32(INT32_MAX);
    RValue r;
    // A real right operand is cut to an integer before the sum, not after: 7 + 2.9 is 7 + 2 = 9,
    // and 7 + -2.9 is 7 - 2 = 5, where cutting the sum 4.1 would give 4.
    Check(*RValue_Add_VF(&r, &seven, 2.9f), {KIND_INT32, 0, 9}, "7 + 2.9f");
    Check(*RValue_Add_VD(&r, &seven, -2.9), {KIND_INT32, 0, 5}, "7 + -2.9");
    // Multiplying by a constant gives a real number even for an int32 on the left; two int32
    // values multiplied further down stay int32.
    Check(*RValue_Mul_VI(&r, &seven, 2), {KIND_NUMBER, 14, 0}, "7 * 2");
    Check(*RValue_Div_VV(&r, &seven, &two), {KIND_INT32, 0, 3}, "7 / int 2");
    Check(*RValue_Div_VD(&r, &seven, 2), {KIND_NUMBER, 3.5, 0}, "7 / 2.0");
    // When one side is int64 and the other int32, the int32 is widened and the result is int64.
    Check(*RValue_Mul_VV(&r, &minusOne, &bigI64), {KIND_INT64, 0, -(1LL << 32)}, "-1 * 2^32");
    Check(*RValue_Div_VV(&r, &ten64, &minusThree), {KIND_INT64, 0, -3}, "int64 10 / -3");
    // A boolean on the left keeps its kind but not its range: the result is a boolean holding 2.
    Check(*RValue_Add_VI(&r, &boolOne, 1), {KIND_BOOL, 2, 0}, "bool + 1");
    Check(*RValue_Mul_VI(&r, &boolOne, 2), {KIND_BOOL, 2, 0}, "bool * 2");
    Check(*RValue_Add_VI(&r, &imax, 1), {KIND_INT32, 0, INT32_MIN}, "INT_MAX + 1");
    Check(*RValue_Sub_VI(&r, &seven, 9), {KIND_INT32, 0, -2}, "7 - 9");
    // With the constant on the left the result is a real number, even when the value on the right
    // is an int32.
    Check(*RValue_Sub_IV(&r, 1, &seven), {KIND_NUMBER, -6, 0}, "1 - 7");
    Check(*RValue_Mul_DV(&r, 0.5, &seven), {KIND_NUMBER, 3.5, 0}, "0.5 * 7");
    Check(*RValue_Add_IV(&r, 3, &seven), {KIND_NUMBER, 10, 0}, "3 + 7");
    Check(*RValue_Add_VV(&r, &num, &s25), {KIND_NUMBER, 3.5, 0}, "1 + \"2.5\"");
    Check(*RValue_Add_DV(&r, 1, &s25), {KIND_NUMBER, 3.5, 0}, "1.0 + \"2.5\"");
    Check(*RValue_Sub_FV(&r, 1.5f, &two), {KIND_NUMBER, -0.5, 0}, "1.5f - 2");
    Check(*RValue_Div_DV(&r, 1, &two), {KIND_NUMBER, 0.5, 0}, "1 / int 2");
    Check(*RValue_Mul_VV(&r, &seven, &two), {KIND_INT32, 0, 14}, "int 7 * int 2");
    Check(*RValue_Mul_VV(&r, &seven, &num), {KIND_NUMBER, 7, 0}, "int 7 * 1.0");
    Check(*RValue_Mul_VV(&r, &ten64, &minusThree), {KIND_INT64, 0, -30}, "int64 * int32");
    Check(*RValue_Div_VV(&r, &seven, &bigI64), {KIND_INT64, 0, 0}, "int32 / int64");
    Check(*RValue_Div_VV(&r, &ten64, &num), {KIND_NUMBER, 10, 0}, "int64 / 1.0");
    // The string is read as 2.5 and cut to 2 before the subtraction, so the result is 8; cutting
    // 7.5 would give 7.
    Check(*RValue_Sub_VV(&r, &ten64, &s25), {KIND_INT64, 0, 8}, "int64 - \"2.5\"");
    // 1e30 does not fit an int64 and is expected to become INT64_MIN before the 10 is added.
    Check(*RValue_Add_VD(&r, &ten64, 1e30), {KIND_INT64, 0, INT64_MIN + 10}, "int64 + 1e30");
    EXPECT_TRUE(Errors().empty());
    // Wrapping products, in both widths.
    RValue big32 = I32(0x10000), big64 = I64(INT64_MAX);
    // 2^16 * 2^16 is 2^32, whose low 32 bits are 0. INT64_MAX * 2 is 2^64 - 2, which reads as -2
    // in 64 bits.
    Check(*RValue_Mul_VV(&r, &big32, &big32), {KIND_INT32, 0, 0}, "2^16 * 2^16");
    Check(*RValue_Mul_VV(&r, &big64, &two), {KIND_INT64, 0, -2}, "INT64_MAX * 2");
    RValue_Free(&s25);
}

TEST_F(Operators, StringsConcatenateAndRefuseNumbers)
{
    RValue a = Str("ab"), b = Str("cd"), r;
    RValue_Add_VV(&r, &a, &b);
    EXPECT_STREQ(RValue_GetStringText(&r), "abcd");
    EXPECT_STREQ(RValue_GetStringText(&a), "ab"); // operands unchanged
    // The sum has a holder of its own, so the left operand gains no reference.
    EXPECT_EQ(a.pRefString->refCount, 1);
    RValue_Free(&r);

    RValue noText = MakeKind(KIND_STRING);
    RValue_Add_VV(&r, &noText, &b);
    EXPECT_STREQ(RValue_GetStringText(&r), "cd");
    RValue_Free(&r);
    // A string without a holder joins as the empty text. With two of them the result does get a
    // holder, but its text is null, so code that reads the text directly must allow for that.
    RValue_Add_VV(&r, &noText, &noText);
    EXPECT_EQ(RValue_Kind(&r), KIND_STRING);
    ASSERT_NE(r.pRefString, nullptr);
    EXPECT_EQ(r.pRefString->text, nullptr);
    RValue_Free(&r);

    RValue_Add_VI(&r, &a, 1);
    EXPECT_EQ(TakeError(), "unable to add a number to string");
    // After the error the result is still a valid string, the left operand's text, and has to be
    // freed like any other.
    EXPECT_STREQ(RValue_GetStringText(&r), "ab");
    RValue_Free(&r);
    RValue one = Num(1);
    RValue_Add_VV(&r, &a, &one);
    EXPECT_EQ(TakeError(), "unable to add a number to string");
    EXPECT_STREQ(RValue_GetStringText(&r), "ab");
    RValue_Free(&r);

    // A right operand that is neither string nor number: the type error, left kept.
    RValue arr = MakeKind(KIND_UNDEFINED);
    // Storing an element turns the undefined value into an array, which the message below shows as
    // type 2.
    RValue_SetIndexed(&arr, &one, 0);
    RValue undef = MakeKind(KIND_UNDEFINED);
    RValue_Add_VV(&r, &a, &undef);
    EXPECT_EQ(TakeError(), "invalid type for += lhs=ab (type=1), rhs=undefined (type=5)");
    EXPECT_STREQ(RValue_GetStringText(&r), "ab");
    RValue_Free(&r);
    RValue_Add_VV(&r, &a, &arr);
    EXPECT_EQ(TakeError(), "invalid type for += lhs=ab (type=1), rhs={ { 1 },  } (type=2)");
    RValue_Free(&r);
    // Strings take no part in the other operators.
    RValue_Sub_VV(&r, &a, &b);
    EXPECT_EQ(TakeError(), "invalid type for -= lhs=ab (type=1), rhs=cd (type=1)");
    RValue_Free(&r);
    for (RValue* v : {&a, &b, &arr})
        RValue_Free(v);
}

TEST_F(Operators, UnsupportedLeftKinds)
{
    RValue undef = MakeKind(KIND_UNDEFINED), one = Num(1), r;
    // Adding a constant to undefined is silent and leaves undefined, while the same sum with two
    // values below raises the type error, as do the other operators tested here.
    RValue_Add_VI(&r, &undef, 1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(RValue_Kind(&r), KIND_UNDEFINED);
    RValue_Add_VV(&r, &undef, &one);
    EXPECT_EQ(TakeError(), "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)");
    EXPECT_EQ(RValue_Kind(&r), KIND_UNDEFINED);
    RValue_Mul_VI(&r, &undef, 2);
    EXPECT_EQ(TakeError(), "invalid type for *= lhs=undefined (type=5), rhs=2 (type=0)");
    RValue_Div_VD(&r, &undef, 0.5);
    EXPECT_EQ(TakeError(), "invalid type for /= lhs=undefined (type=5), rhs=0.50 (type=0)");
    // Bits above the kind are set on purpose: the message must still say type 12, so they have to
    // be masked off before the kind is tested or printed.
    RValue nul = MakeKind(0x03000000 | KIND_NULL);
    RValue_Sub_VI(&r, &nul, 1);
    EXPECT_EQ(TakeError(), "invalid type for -= lhs= (type=12), rhs=1 (type=0)");
}

TEST_F(Operators, IntegerDivisionNeverTraps)
{
    RValue r, zero32 = I32(0), zero64 = I64(0), seven = I32(7), seven64 = I64(7);
    RValue min32 = I32(INT32_MIN), min64 = I64(INT64_MIN), minus1 = I32(-1), minus1_64 = I64(-1);
    // An integer division by zero raises the error and still gives a defined 0, in the wider of
    // the two kinds. In plain C++ it is undefined and may end the process.
    Check(*RValue_Div_VV(&r, &seven, &zero32), {KIND_INT32, 0, 0}, "7 / 0");
    EXPECT_EQ(TakeError(), "DoDiv :: Divide by zero");
    Check(*RValue_Div_VV(&r, &seven, &zero64), {KIND_INT64, 0, 0}, "7 / 0L");
    EXPECT_EQ(TakeError(), "DoDiv :: Divide by zero");
    Check(*RValue_Div_VV(&r, &seven64, &zero32), {KIND_INT64, 0, 0}, "7L / 0");
    EXPECT_EQ(TakeError(), "DoDiv :: Divide by zero");
    // The true quotient is one more than the kind can hold, so the expected result wraps back to
    // the minimum without an error. With an int64 divisor INT32_MIN is widened first, and
    // 2147483648 fits.
    Check(*RValue_Div_VV(&r, &min32, &minus1), {KIND_INT32, 0, INT32_MIN}, "INT_MIN / -1");
    Check(*RValue_Div_VV(&r, &min64, &minus1), {KIND_INT64, 0, INT64_MIN}, "INT64_MIN / -1");
    Check(*RValue_Div_VV(&r, &min64, &minus1_64), {KIND_INT64, 0, INT64_MIN}, "INT64_MIN / -1L");
    Check(*RValue_Div_VV(&r, &min32, &minus1_64), {KIND_INT64, 0, 2147483648LL}, "INT_MIN / -1L");
    EXPECT_TRUE(Errors().empty());
    // Real division by zero is IEEE.
    RValue one = Num(1), zero = Num(0);
    RValue_Div_VV(&r, &one, &zero);
    EXPECT_TRUE(std::isinf(r.val));
    RValue_Div_VV(&r, &zero, &zero);
    EXPECT_TRUE(std::isnan(r.val));
    // A real divisor makes this a real division, even with an int32 on the left: the result is
    // infinite and no error is raised.
    RValue_Div_VD(&r, &seven, 0);
    EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER);
    EXPECT_TRUE(std::isinf(r.val));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Operators, FloatRemainder)
{
    // The remainder takes the sign of the dividend: -5.5 less -2 * 2 leaves -1.5. A zero divisor
    // gives NaN.
    EXPECT_EQ(Math_FModF(5.5f, 2.0f), 1.5f);
    EXPECT_EQ(Math_FModF(-5.5f, 2.0f), -1.5f);
    EXPECT_TRUE(std::isnan(Math_FModF(1.0f, 0.0f)));
}

} // namespace
