/*
 * Checks the result RValue_Compare gives for pairs of values, and that setting the precision
 * stores a magnitude. A table pairs values of many kinds with an epsilon and an expected 1, 0 or
 * -1, and one loop runs every row. Some rows pin results that form no true ordering, such as 1 for
 * an object compared with itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

// The value of a bool is kept as a double, so it can hold a fraction; the row with 1.9 relies on
// that to show truncation.
RValue Bool(double d)
{
    RValue v = OfKind(KIND_BOOL);
    v.val = d;
    return v;
}
RValue I32(int32_t i)
{
    RValue v = OfKind(KIND_INT32);
    v.v32 = i;
    return v;
}
RValue I64(int64_t i) { return OfKind(KIND_INT64, i); }

TEST(CompareTest, PairsOfKindsTable)
{
    std::vector<RValue> owned; // strings made for single cases
    auto S = [&owned](const char* t) {
        owned.push_back(Str(t));
        return owned.back();
    };
    owned.reserve(16);
    RValue text = Str("abc");
    RValue noText = OfKind(KIND_STRING);
    // A string record whose text pointer is null. It equals the empty text, while a string value
    // with no record at all has a row of its own.
    noText.pRefString = new RefString(nullptr);
    RValue empty = Str("");
    RValue arrayA = OfKind(KIND_ARRAY);
    arrayA.pRefArray = RefArray_Create(&arrayA);
    RValue arrayB = OfKind(KIND_ARRAY);
    arrayB.pRefArray = RefArray_Create(&arrayB);
    int x = 0;
    // One past x is a valid address to form, so no second object is needed. Low against high
    // expects 1: the lower address sorts last.
    RValue low = OfKind(KIND_PTR), high = OfKind(KIND_PTR);
    low.ptr = &x;
    high.ptr = &x + 1;
    RValue object = OfKind(KIND_OBJECT);

    struct Case {
        RValue a, b;
        double epsilon;
        int expected;
        const char* what;
    };
    // 1.0 and 1.000000001 differ by 1e-09, which is below 1e-08 (equal) but above 1e-10 (less).
    // INT32_MIN - 1 wraps to 2147483647, a positive difference, hence 1. 16777217 has no exact
    // float and rounds to 16777216, hence 0.
    const Case cases[] = {
        {Num(1.0), Num(1.000000001), 1e-08, 0, "within the ds precision"},
        {Num(1.0), Num(1.000000001), 1e-10, -1, "outside a finer epsilon"},
        {Num(2), Num(1), 0, 1, "number order"},
        {Num(NAN), Num(1), 0, 1, "a NaN difference"},
        {Bool(1), Num(1.0), 0, 0, "bool against number"},
        {Bool(1), I32(1), 0, 0, "bool against int32 truncated"},
        {I32(1), Bool(1.9), 0, 0, "int32 against bool truncated"},
        {I32(16777217), Num(16777216.0), 0, 0, "int32 and number within single precision"},
        {Num(16777216.0), I32(16777217), 0, 0, "number and int32 within single precision"},
        {I32(INT32_MIN), I32(1), 0, 1, "a wrapped 32-bit difference"},
        {I64(2), Num(2.9), 0, 0, "int64 against a truncated number"},
        {Num(2.9), I64(3), 0, -1, "truncated number against int64"},
        {I64(5), I32(-1), 0, 1, "int64 against int32"},
        {I32(-1), I64(5), 0, -1, "int32 against int64"},
        {I64(INT64_MIN), I64(1), 0, 1, "a wrapped 64-bit difference"},
        {text, text, 0, 0, "a string against itself"},
        {S("abc"), S("abd"), 0, -1, "string order"},
        {S("b"), S("abc"), 0, 1, "string order by first byte"},
        {S("\xC3\xA9"), S("z"), 0, 1, "bytes compare unsigned"},
        {noText, empty, 0, 0, "no text against an empty text"},
        {empty, noText, 0, 0, "an empty text against no text"},
        {noText, text, 0, 1, "no text against a text"},
        {OfKind(KIND_STRING), text, 0, 1, "no string record"},
        {arrayA, arrayA, 0, 0, "the same array"},
        {arrayA, arrayB, 0, 1, "different arrays"},
        {low, high, 0, 1, "a lower address"},
        {high, low, 0, -1, "a higher address"},
        {object, object, 0, 1, "an object against itself"},
        {OfKind(KIND_NULL), OfKind(KIND_NULL), 0, 1, "two nulls"},
        {Undefined(), Undefined(), 0, 0, "two undefined"},
        {Undefined(), Num(1), 0, 1, "undefined against a number"},
        {Num(1), Undefined(), 0, -1, "a number against undefined"},
        {Num(1), text, 0, -1, "a number before a string"},
        {Bool(1), text, 0, 1, "a bool against a string"},
        {text, Bool(1), 0, 1, "a string against a bool"},
        {OfKind(KIND_UNSET), OfKind(KIND_UNSET), 0, 1, "unset values"},
        {OfKind(KIND_NUMBER | 0x40000000u, 0), Num(0), 0, 0, "list marks do not count"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RValue_Compare(&c.a, &c.b, c.epsilon), c.expected) << c.what;
    // Number against a marked value of each other kind: numbers first.
    RValue marked = OfKind(KIND_UNDEFINED | 0x80000000u);
    RValue one = Num(1);
    EXPECT_EQ(RValue_Compare(&one, &marked, 0), -1);

    // Freed after the last comparison, since the rows use these strings and arrays.
    for (RValue* v : {&text, &noText, &empty, &arrayA, &arrayB})
        RValue_Free(v);
    for (RValue& v : owned)
        RValue_Free(&v);
}

TEST(CompareTest, PrecisionStoresTheMagnitude)
{
    // DsPrecision is global, so the old value is put back at the end. The first check also needs
    // earlier tests to have left it at 1e-08.
    double saved = DsPrecision;
    EXPECT_EQ(DsPrecision, 1e-08);
    DsPrecision_Set(-0.5);
    EXPECT_EQ(DsPrecision, 0.5);
    DsPrecision = saved;
}

} // namespace
