/*
 * Checks the array builtins on creating, reading, writing, comparing and copying, along with their
 * error texts. The first part calls each builtin directly through a harness, passing arrays as
 * shared references, so a write made by a call shows in the variable the test still holds. The
 * second part runs array_copy from small bytecode programs that build a global array, copy within
 * it and leave it to be inspected. References matter throughout: a variable filled by a test is
 * freed by that test, and the global is reset between programs.
 */
#include <gtest/gtest.h>

#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "interpreter/BytecodeGames.h"
#include "support/BuiltinHarness.h"
#include "support/GameHarness.h"

using namespace harness;

namespace {

// Fill, Share and Row form the usual path: build a variable, pass a counted reference to a
// builtin, then read the variable back.
class ArrayTest : public ::testing::Test {
protected:
    // The builtins under test are registered by InitMathFunctions and called by name.
    BuiltinHarness h{InitMathFunctions};

    // A variable holding a new array of the numbers (owned by the variable).
    void Fill(RValue* variable, const std::vector<double>& values)
    {
        // The first indexed write turns the undefined variable into an array, so an empty list
        // leaves it undefined. The old content is overwritten without being released; pass a new
        // or freed variable and free it afterwards.
        RValue_SetUndefined(variable);
        for (size_t i = 0; i < values.size(); ++i) {
            RValue v = Num(values[i]);
            RValue_SetIndexed(variable, &v, static_cast<int32_t>(i));
        }
    }
    // Row 0 as numbers.
    static std::vector<double> Row(const RValue& v)
    {
        // Reads pRefArray and val without checking kinds, so pass an array whose elements are
        // reals. An array without rows gives an empty list.
        std::vector<double> out;
        const RefArray* a = v.pRefArray;
        if (a && a->rowCount > 0)
            for (int32_t i = 0; i < a->rows[0].length; ++i)
                out.push_back(a->rows[0].values[i].val);
        return out;
    }
    // An argument sharing the variable's array, as compiled code passes it.
    static RValue Share(RValue* variable)
    {
        // The copy adds a reference that goes with the argument; the variable keeps its own and
        // must still be freed.
        RValue copy;
        RValue_Copy(&copy, variable);
        return copy;
    }
};

TEST_F(ArrayTest, CreateFillsAndSharesItsValue)
{
    BuiltinCall three = h.Call("array_create", {Num(3)});
    ASSERT_EQ(three.Kind(), KIND_ARRAY);
    EXPECT_EQ(Row(three.result), (std::vector<double>{0, 0, 0}));
    // Zero and negative sizes both give an array of length 0 instead of an error.
    for (double size : {0.0, -2.0}) {
        BuiltinCall empty = h.Call("array_create", {Num(size)});
        EXPECT_EQ(h.Call("array_length_1d", {Share(&empty.result)}).Real(), 0);
    }
    RValue s = Str("shared");
    BuiltinCall two = h.Call("array_create", {Num(2), Share(&s)});
    // The argument's own reference is gone after the call, otherwise the count would be 4.
    EXPECT_EQ(s.pRefString->refCount, 3); // the variable and both elements
    EXPECT_EQ(two.result.pRefArray->rows[0].values[1].pRefString, s.pRefString);
    RValue_Free(&s);
}

TEST_F(ArrayTest, GetReportsRangeFaultsAndUndefinedForNonArrays)
{
    RValue a;
    Fill(&a, {1, 2, 3});
    BuiltinCall out = h.Call("array_get", {Share(&a), Num(5)});
    // The message gives row and index first, then the number of rows and the length of the row:
    // row 0, index 5, in 1 row of 3.
    EXPECT_EQ(out.fatal, std::vector<std::string>{"array_get :: Index [0,5] out of range [1,3]"});
    EXPECT_EQ(h.Call("array_get", {Share(&a), Num(1)}).Real(), 2);
    EXPECT_EQ(h.Call("array_get", {Num(4), Num(0)}).Kind(), KIND_UNDEFINED);
    // The 2D getter treats a missing row differently from array_get: it gives 0 and reports
    // nothing.
    EXPECT_EQ(h.Call("array_get_2D", {Share(&a), Num(1), Num(0)}).Real(), 0);
    EXPECT_TRUE(h.Call("array_get_2D", {Share(&a), Num(1), Num(0)}).Quiet());
    EXPECT_EQ(h.Call("array_height_2d", {Share(&a)}).Real(), 1);
    // A row number outside the array has length 0.
    EXPECT_EQ(h.Call("array_length_2d", {Share(&a), Num(-1)}).Real(), 0);
    EXPECT_EQ(h.Call("array_length_2d", {Share(&a), Num(0)}).Real(), 3);
    RValue_Free(&a);
}

// A builtin writes into the array itself and makes no private copy, so a change made through a is
// visible through b.
TEST_F(ArrayTest, SetWritesIntoTheSharedArray)
{
    RValue a, b;
    Fill(&a, {1, 2, 3});
    RValue_Copy(&b, &a); // a second variable sharing the array
    // Writing at index 10 extends the row to 11 elements and fills the new ones from 3 to 9 with
    // 0.
    h.Call("array_set", {Share(&a), Num(10), Num(9)});
    EXPECT_EQ(Row(b), (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 9}));
    EXPECT_EQ(a.pRefArray, b.pRefArray);

    BuiltinCall post = h.Call("array_set_post", {Share(&a), Num(0), Num(7)});
    // The post form returns the element's old value, here 1, and the pre form below returns the
    // value just written.
    EXPECT_EQ(post.Real(), 1);
    EXPECT_EQ(Row(a)[0], 7);
    BuiltinCall pre = h.Call("array_set_pre", {Share(&a), Num(1), Num(8)});
    EXPECT_EQ(pre.Real(), 8);
    // Writing to row 1 of a one-row array adds the row.
    h.Call("array_set_2D", {Share(&a), Num(1), Num(2), Num(5)});
    EXPECT_EQ(a.pRefArray->rowCount, 2);
    EXPECT_EQ(h.Call("array_get_2D", {Share(&a), Num(1), Num(2)}).Real(), 5);
    EXPECT_EQ(h.Call("array_set_2D_post", {Share(&a), Num(1), Num(2), Num(6)}).Real(), 5);
    RValue_Free(&a);
    RValue_Free(&b);
}

// Each call must produce exactly one fatal text and leave the array as it was. Some texts name
// another builtin than the one called: array_set_pre reports as array_set, and array_set_post has
// a wording of its own.
TEST_F(ArrayTest, FatalArgumentTexts)
{
    RValue a;
    Fill(&a, {1});
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    std::vector<Case> cases;
    // The arrays in the list are shared references created here and handed over by the call, so
    // each case can be used only once.
    cases.push_back({"array_set", {Share(&a), Num(0)}, "array_set :: takes 3 arguments"});
    cases.push_back({"array_set", {Num(1), Num(0), Num(0)}, "array_set :: argument 0 is not an array"});
    cases.push_back({"array_set_pre", {Num(1), Num(0), Num(0)}, "array_set :: argument 0 is not an array"});
    cases.push_back({"array_set_2D", {Share(&a), Num(0), Num(0)}, "array_set_2d :: takes 4 arguments"});
    cases.push_back({"array_set_2D", {Str("x"), Num(0), Num(0), Num(0)}, "array_set_2d :: argument 0 is not an array"});
    cases.push_back({"array_set_post", {Num(1), Num(0), Num(0)}, "trying to index a variable which is not an array"});
    cases.push_back({"array_equals", {Share(&a)}, "array_equals :: takes 2 arguments"});
    cases.push_back({"array_equals", {Num(1), Share(&a)}, "array_equals :: argument 0 is not an array"});
    cases.push_back({"array_equals", {Share(&a), Num(1)}, "array_equals :: argument 1 is not an array"});
    cases.push_back({"array_copy", {Share(&a), Num(0), Share(&a), Num(0)}, "array_copy :: takes 5 arguments"});
    cases.push_back({"array_copy", {Num(0), Num(0), Share(&a), Num(0), Num(1)}, "array_copy :: argument 0 is not an array"});
    cases.push_back({"array_copy", {Share(&a), Num(0), Num(0), Num(0), Num(1)}, "array_copy :: argument 2 is not an array"});
    for (Case& c : cases) {
        // Moving the arguments out is possible because the loop needs only the name and message
        // afterwards.
        BuiltinCall call = h.Call(c.name, std::move(c.args));
        EXPECT_EQ(call.fatal, std::vector<std::string>{c.message}) << c.name;
    }
    EXPECT_EQ(Row(a), std::vector<double>{1});
    RValue_Free(&a);
}

// The second elements differ by 0.00000000001 and still count as equal. Different lengths make
// arrays unequal, and two empty arrays are equal.
TEST_F(ArrayTest, EqualsUsesTheMathEpsilon)
{
    RValue a, b, c, e1, e2;
    Fill(&a, {1, 2});
    Fill(&b, {1, 2.00000000001});
    Fill(&c, {1});
    BuiltinCall empty1 = h.Call("array_create", {Num(0)});
    BuiltinCall empty2 = h.Call("array_create", {Num(0)});
    // Gives the variables references of their own, which the loop at the end frees separately from
    // the two call results.
    RValue_Copy(&e1, &empty1.result);
    RValue_Copy(&e2, &empty2.result);
    BuiltinCall same = h.Call("array_equals", {Share(&a), Share(&b)});
    EXPECT_EQ(same.Kind(), KIND_BOOL);
    EXPECT_EQ(same.Real(), 1);
    EXPECT_EQ(h.Call("array_equals", {Share(&c), Share(&a)}).Real(), 0);
    EXPECT_EQ(h.Call("array_equals", {Share(&e1), Share(&e2)}).Real(), 1);
    for (RValue* v : {&a, &b, &c, &e1, &e2})
        RValue_Free(v);
}

TEST_F(ArrayTest, CopyRunsBackwardsAndSkipsMissingSourceElements)
{
    RValue a, d;
    Fill(&a, {1, 2, 3, 4});
    // The arguments are destination, its index, source, its index and length. Moving 1, 2, 3 up by
    // one must start with the last; going forwards would spread the first value and give 1, 1, 1,
    // 1.
    h.Call("array_copy", {Share(&a), Num(1), Share(&a), Num(0), Num(3)});
    EXPECT_EQ(Row(a), (std::vector<double>{1, 1, 2, 3}));
    Fill(&d, {9, 9, 9});
    // The source now holds 1, 1, 2, 3, so only two elements exist from index 2. The third
    // destination element keeps its 9 and is not set to 0.
    h.Call("array_copy", {Share(&d), Num(0), Share(&a), Num(2), Num(3)});
    EXPECT_EQ(Row(d), (std::vector<double>{2, 3, 9}));
    RValue_Free(&a);
    RValue_Free(&d);
}

} // namespace

namespace {

// array_copy within one array, as a bytecode game calls it: ranges that
// overlap are copied in the direction that reads each element before it is
// overwritten, whichever way the destination lies; apart, partly past the
// source's end and onto itself the copy is as between two arrays.
TEST(InterpretedArrayCopy, WithinOneArrayInBothDirections)
{
    // The expected rows assume the source is read as it was before the copy. For two after,
    // elements 3 to 6 land at index 4 to 7, which overwrites the source's 5 and 6 and lengthens
    // the row to 8.
    const struct {
        const char* what;
        int dest, source, length;
        std::vector<double> expected;
    } cases[] = {
        {"destination after the source", 1, 0, 3, {1, 1, 2, 3, 5, 6}},
        {"destination before the source", 0, 1, 3, {2, 3, 4, 4, 5, 6}},
        {"two before, four long", 0, 2, 4, {3, 4, 5, 6, 5, 6}},
        {"two after, growing the array", 4, 2, 4, {1, 2, 3, 4, 3, 4, 5, 6}},
        {"onto itself", 2, 2, 3, {1, 2, 3, 4, 5, 6}},
        {"apart", 0, 4, 2, {5, 6, 3, 4, 5, 6}},
        {"a source partly past the end", 0, 4, 4, {5, 6, 3, 4, 5, 6}},
    };
    std::string fill; // global gv0 := [1, 2, 3, 4, 5, 6]
    for (int k = 0; k < 6; ++k)
        fill += "push.d " + std::to_string(k + 1) + "\nconv.d.v\npushi " + std::to_string(k) + "\npop.v.v global 100000 []\n";
    // Each case becomes one program that fills the global and then copies. Arguments are pushed
    // last first: length, source index, source, destination index, destination. The call's result
    // is dropped by popz.v, since the outcome is read from the global.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& c : cases)
        entries.emplace_back(c.what, fill + "push.d " + std::to_string(c.length) + "\nconv.d.v\npush.d " +
                                         std::to_string(c.source) + "\nconv.d.v\npush.v global 100000\npush.d " +
                                         std::to_string(c.dest) + "\nconv.d.v\npush.v global 100000\n"
                                         "call.i array_copy 5\npopz.v\nexit.i");
    GameHarness harness;
    // The programs are loaded together, and the position of a case in the list is the number used
    // to run it.
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        RValue result, array;
        RValue_SetUndefined(&result);
        RValue_SetUndefined(&array);
        ASSERT_TRUE(RunOn(int(i), nullptr, nullptr, &result));
        ASSERT_TRUE(Variable_GetGlobal(100000, ARRAY_NO_INDEX, &array));
        std::vector<double> row;
        if (RValue_Kind(&array) == KIND_ARRAY && array.pRefArray->rowCount > 0)
            for (int32_t k = 0; k < array.pRefArray->rows[0].length; ++k) row.push_back(array.pRefArray->rows[0].values[k].val);
        EXPECT_EQ(row, cases[i].expected);
        RValue_Free(&array);
        RValue_Free(&result);
        RValue undefined;
        RValue_SetUndefined(&undefined);
        // Without this the next program would fill the old array: the growing case leaves 8
        // elements, and writing six would keep the last two for the case after it.
        Variable_SetGlobal(100000, ARRAY_NO_INDEX, &undefined);
    }
}

} // namespace
