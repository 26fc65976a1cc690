// Push, pop, duplicate, comparison and branch instructions called as
// handlers on a real stack.
#include <cmath>
#include <gtest/gtest.h>

#include "Files/Function/Function_Math.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Base.h"
#include "InterpreterSupport.h"
#include "files/javascript/JS_Object.h"

namespace {

// The handler word carries the count in its low bits, so 0 copies the top item and 1 copies the
// top two. Three 4-byte ints take 12 bytes and the copy makes 16. The recorder is shared by the
// blocks, so the error expected in the last one must also be the first error of the whole test.
TEST(StackInstructions, DupCopiesAndRotates)
{
    ErrorRecorder errors;
    {
        TestFrame t;
        t.Push(I(1));
        t.Push(I(2));
        t.Push(I(3));
        t.Run(DoDup, Word(0x86, VM_INT32, 0, 0));
        EXPECT_EQ(t.Depth(), 16);
        EXPECT_EQ(t.TopInt(), 3);
        t.Run(DoDup, Word(0x86, VM_INT32, 0, 0x8002)); // the item two below the top
        EXPECT_EQ(t.TopInt(), 2);
    }
    {
        TestFrame t;
        t.Push(VReal(1));
        t.Push(VStr("x"));
        t.Run(DoDup, Word(0x86, VM_VARIABLE, 0, 1)); // the top two, in their order
        // Four 16-byte values make 64. This has to hold before the value at sp + 16 is read, so it
        // ends the test on failure rather than continuing.
        ASSERT_EQ(t.Depth(), 64);
        RValue top = t.TopValue(), below;
        std::memcpy(&below, t.sp + 16, 16);
        EXPECT_EQ(RValue_Kind(&top), KIND_STRING);
        // The two stack copies account for both references. Reading the value into top is a plain
        // copy that adds none.
        EXPECT_EQ(top.pRefString->refCount, 2);
        EXPECT_EQ(RValue_Kind(&below), KIND_NUMBER);
    }
    {
        TestFrame t;
        t.Push(VReal(1));
        t.Push(VReal(2));
        // Swap mode moves the top value beneath the next one instead of copying, so the depth
        // stays at two 16-byte values and 1 comes to the top.
        t.Run(DoDup, Word(0x86, VM_VARIABLE, 0, 0x0111)); // swap mode, e = 1, d = 1
        EXPECT_EQ(t.Depth(), 32);
        EXPECT_DOUBLE_EQ(t.TopValue().val, 1.0);
    }
    {
        TestFrame t;
        t.Push(D(1));
        t.Push(D(2));
        t.Run(DoDup, Word(0x86, VM_DOUBLE, 0, 0x0111));
        EXPECT_EQ(errors.First(), "Argument type 0 currently unhandled by DoDup swap mode");
    }
}

// Duplicating a text adds a reference to its holder, and each discard gives one back. The handle
// count must return to its starting value once the second copy goes.
TEST(StackInstructions, DuplicatedTextsShareOneHolderUntilBothAreDiscarded)
{
    ErrorRecorder errors;
    TestFrame t;
    const int handles = VMString_Count();
    t.Push(S("shared"));
    t.Run(DoDup, Word(0x86, VM_STRING, 0, 0));
    const RefString* holder = t.TopString();
    EXPECT_EQ(holder->refCount, 2);
    t.Run(DoPopNull, Word(0x9E, VM_STRING, 0));
    // Reading the holder is still valid here because one stack copy keeps it alive. After the next
    // pop the pointer must not be used, so only the handle count is checked from there on.
    EXPECT_EQ(holder->refCount, 1);
    t.Run(DoPopNull, Word(0x9E, VM_STRING, 0));
    EXPECT_EQ(VMString_Count(), handles);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(errors.First(), "");
}

// An operand wider than the instruction word is passed separately, while the .e forms carry a
// signed 16-bit value in the word itself. 0xfffd is 65533 - 65536 = -3, and 0x8000 is -32768.
TEST(StackInstructions, PushSizesAndPops)
{
    ErrorRecorder errors;
    TestFrame t;
    const float value = 1.5f;
    uint8_t operand[8];
    std::memcpy(operand, &value, 4);
    t.Run(DoPush, Word(0xC0, VM_FLOAT, 0), operand);
    EXPECT_EQ(t.Depth(), 4);
    t.Run(DoPopNull, Word(0x9E, VM_FLOAT, 0));
    EXPECT_EQ(t.Depth(), 0);
    t.Run(DoPush, Word(0xC0, VM_ERROR, 0, 0xfffd), nullptr); // push.e -3
    EXPECT_EQ(t.TopInt(), -3);
    t.Run(DoPushImmediate, Word(0x84, VM_ERROR, 0, 0x8000));
    EXPECT_EQ(t.TopInt(), -32768);
    t.Run(DoPush, Word(0xC0, VM_UNDEFINED, 0), nullptr);
    // The two 4-byte ints pushed before remain, which gives 8.
    EXPECT_EQ(t.Depth(), 8) << ".u pushes nothing";
    EXPECT_EQ(errors.First(), "");
}

// The low byte of the word gives how much to exchange and the high byte how much to drop
// afterwards, both in 4-byte units whatever the item type. So 1 moves one int32, and a 16-byte
// variable needs 4.
TEST(StackInstructions, ShuffleExchangesAndRemoves)
{
    ErrorRecorder errors;
    {
        TestFrame t;
        t.Push(I(1));
        t.Push(I(2));
        t.Run(DoPop, Word(0x45, VM_ERROR, VM_INT32, 1));
        EXPECT_EQ(t.TopInt(), 1);
        EXPECT_EQ(VM_Read<int32_t>(t.sp + 4), 2);
    }
    {
        TestFrame t;
        t.Push(I(7));
        t.Push(I(1));
        t.Push(I(2));
        // 7, 1, 2 becomes 7, 2, 1 by the exchange. Dropping one unit then removes the 1 and leaves
        // 2 on top of 7.
        t.Run(DoPop, Word(0x45, VM_ERROR, VM_INT32, 0x0101));
        EXPECT_EQ(t.Depth(), 8);
        EXPECT_EQ(t.TopInt(), 2);
    }
    {
        TestFrame t;
        const int handles = VMString_Count();
        t.Push(VStr("a"));
        t.Push(VStr("b"));
        t.Run(DoPop, Word(0x45, VM_ERROR, VM_VARIABLE, 0x0404)); // exchange, then drop one value
        EXPECT_EQ(t.Depth(), 16);
        EXPECT_EQ(std::string(t.TopValue().pRefString->text), "b");
        // The count equals its value from before the pushes although "b" is still on the stack, so
        // texts held inside variables do not add to it.
        EXPECT_EQ(VMString_Count(), handles);
    }
    {
        TestFrame t;
        t.Push(D(1));
        t.Run(DoPop, Word(0x45, VM_DOUBLE, VM_INT32, 1));
        EXPECT_EQ(errors.First(), "Pop :: Execution Error - Instruction malformed");
        EXPECT_EQ(t.Depth(), 8) << "a malformed pop leaves the stack";
    }
}

// Two units are 8 bytes, half of a 16-byte variable. The handler must report an error and leave
// "b" whole on top.
TEST(StackInstructions, ShufflesCannotSplitAValue)
{
    // Moving half a value would let bytecode join the halves of two values.
    ErrorRecorder errors;
    TestFrame t;
    t.Push(VStr("a"));
    t.Push(VStr("b"));
    t.Run(DoPop, Word(0x45, VM_ERROR, VM_DOUBLE, 2)); // exchange the top 8 bytes with the next 8
    EXPECT_NE(errors.First(), "");
    EXPECT_EQ(std::string(t.TopValue().pRefString->text), "b");
}

// One comparison. The kind selects the operator: 1 lt, 2 le, 3 eq, 4 ne, 5 ge, 6 gt, with the
// object-mode kinds from 7 upwards. The left operand is pushed first and so lies below the right
// one.
struct SetCase {
    const char* name;
    int kind;
    Item left, right;
    bool expect;
};

// Runs one case on a fresh frame. Whatever the operand sizes were, both must be replaced by a
// single 4-byte 0 or 1. A failed ASSERT returns from this function only, so the caller's loop goes
// on with the next case.
void CheckSet(const SetCase& c)
{
    SCOPED_TRACE(c.name);
    ErrorRecorder errors;
    TestFrame t;
    t.Push(c.left);
    t.Push(c.right);
    // The type of the right operand, which is on top, comes first in the word, then that of the
    // left. The kind sits in the bits above the low byte.
    t.Run(DoSet, Word(0x15, c.right.type, c.left.type, uint32_t(c.kind) << 8));
    ASSERT_EQ(errors.First(), "");
    ASSERT_EQ(t.Depth(), 4);
    EXPECT_EQ(t.TopInt(), c.expect ? 1 : 0);
}

TEST(Comparisons, NumbersWithEpsilonTextsByteWise)
{
    // The epsilon is global state, so it is saved here and put back at the end to keep other tests
    // unaffected.
    const double saved = MathEpsilon;
    MathEpsilon = 1e-10;
    // With epsilon 1e-10, a difference of 1e-11 counts as equal: lt gives false and le gives true
    // even when the left side is slightly larger. For int32 operands the difference wraps, so
    // INT32_MIN - 1 becomes INT32_MAX and compares as greater.
    const SetCase cases[] = {
        {"0.1+0.2 eq 0.3", 3, D(0.1 + 0.2), D(0.3), true},
        {"0.1+0.2 ne 0.3", 4, D(0.1 + 0.2), D(0.3), false},
        {"1 lt 1+1e-11", 1, D(1), D(1 + 1e-11), false},
        {"1 le 1-1e-11", 2, D(1), D(1 - 1e-11), true},
        {"int32 5 eq real 5", 3, I(5), VReal(5), true},
        {"int64 eq int32", 3, L(5), I(5), true},
        {"0.5 eq the bool 1 (truncated)", 3, D(0.5), B(1), true},
        {"int32 1 eq 0.5", 3, I(1), D(0.5), false},
        {"abc lt abd", 1, S("abc"), S("abd"), true},
        {"abc gt ABC", 6, S("abc"), S("ABC"), true},
        {"abc lt abcd", 1, S("abc"), S("abcd"), true},
        {"null eq empty", 3, SNull(), S(""), true},
        {"null gt x", 6, SNull(), S("x"), true},
        {"x gt null", 6, S("x"), SNull(), true},
        {"real eq text", 3, D(1), S("1"), false},
        {"real ne text", 4, D(1), S("1"), true},
        {"int64 against bool", 4, L(1), B(1), true},
        {"float items compare unequal", 3, F(1), F(1), false},
        {"bool eq text", 3, B(1), S("a"), true},
        {"int32 wraps in the difference", 6, I(INT32_MIN), I(1), true},
        {"NaN ne NaN is false", 4, D(NAN), D(NAN), false},
        {"string variables", 3, VStr("same"), VStr("same"), true},
        {"undefined eq undefined", 3, VKind(KIND_UNDEFINED), VKind(KIND_UNDEFINED), true},
        {"undefined against a real", 4, VKind(KIND_UNDEFINED), VReal(0), true},
        {"real counter lt int32", 1, VReal(9999999), I(10000000), true},
        {"real counter lt int32 at the end", 1, VReal(10000000), I(10000000), false},
        {"real counter eq int32 within epsilon", 3, VReal(5 + 1e-11), I(5), true},
        {"int32 variable against int32", 1, VInt(3), I(4), true},
        {"real variables lt", 1, VReal(2), VReal(3), true},
        {"real variables eq within epsilon", 3, VReal(1), VReal(1 + 1e-11), true},
        {"real variables ge", 5, VReal(2), VReal(3), false},
        {"real variables gt", 6, VReal(3), VReal(-3), true},
        {"NaN real variables ne is false", 4, VReal(NAN), VReal(NAN), false},
        {"bool variable eq real variable", 3, VBool(1), VReal(1), true},
        {"real variable against an int32 variable", 2, VReal(3.5), VInt(3), false},
    };
    for (const SetCase& c : cases) CheckSet(c);
    // The comparison uses the epsilon in force when it runs: 1 and 1.005 differ by 0.005, which is
    // below 0.01.
    MathEpsilon = 0.01;
    CheckSet({"with epsilon 0.01, 1 eq 1.005", 3, D(1), D(1.005), true});
    MathEpsilon = saved;
}

// The duplicate refers to the same array as the original and compares equal. Two arrays pushed
// separately give 0.
TEST(Comparisons, ArraysAreEqualOnlyToThemselves)
{
    ErrorRecorder errors;
    TestFrame t;
    t.Push(VKind(KIND_ARRAY));
    t.Run(DoDup, Word(0x86, VM_VARIABLE, 0, 0));
    t.Run(DoSet, Word(0x15, VM_VARIABLE, VM_VARIABLE, 3 << 8));
    EXPECT_EQ(t.TopInt(), 1);
    TestFrame u;
    u.Push(VKind(KIND_ARRAY));
    u.Push(VKind(KIND_ARRAY));
    u.Run(DoSet, Word(0x15, VM_VARIABLE, VM_VARIABLE, 3 << 8));
    EXPECT_EQ(u.TopInt(), 0);
}

// The number in the message tells the side: 1 for the right operand, 2 for the left. Both 16-byte
// values stay on the stack, unlike the object-mode errors, which remove them.
TEST(Comparisons, MalformedVariablesAreNamedBySide)
{
    for (bool right : {true, false}) {
        ErrorRecorder errors;
        TestFrame t;
        t.Push(right ? VReal(1) : VKind(KIND_UNSET));
        t.Push(right ? VKind(KIND_UNSET) : VReal(1));
        t.Run(DoSet, Word(0x15, VM_VARIABLE, VM_VARIABLE, 3 << 8));
        EXPECT_EQ(errors.First(), right ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable");
        EXPECT_EQ(t.Depth(), 32);
    }
}

TEST(Comparisons, ObjectModeKinds)
{
    // 7 lt, 8 gt, 9 le, 10 ge, 11 in, 12 ==, 13 !=, 14 ===, 15 !==.
    const SetCase cases[] = {
        {"1 lt 2", 7, D(1), I(2), true},
        {"texts lt byte-wise", 7, S("abc"), S("abd"), true},
        {"text and number lt as numbers", 7, S("10"), D(9), false},
        {"NaN lt is false", 7, S("x"), D(1), false},
        {"2 gt 1", 8, D(2), D(1), true},
        {"NaN le is false (undefined)", 9, S("x"), D(1), false},
        {"1 le 1", 9, D(1), D(1), true},
        {"2 ge 3", 10, D(2), D(3), false},
        {"NaN ge is false", 10, D(1), VKind(KIND_UNDEFINED), false},
        {"number == text", 12, D(1), S("1"), true},
        {"bool == number", 12, B(1), D(1), true},
        {"undefined == null", 12, VKind(KIND_UNDEFINED), VKind(KIND_NULL), true},
        {"undefined == 0", 12, VKind(KIND_UNDEFINED), D(0), false},
        {"text != other text", 13, S("a"), S("b"), true},
        {"int32 === real", 14, VInt(3), D(3), true},
        {"number === text", 14, D(1), S("1"), false},
        {"number !== text", 15, D(1), S("1"), true},
        {"NaN === NaN is false", 14, D(NAN), D(NAN), false},
    };
    for (const SetCase& c : cases) CheckSet(c);
}

TEST(Comparisons, ObjectModeMemberTestAndErrors)
{
    // "in": a member of that name set in the object (an object of the layer, with its hooks).
    OBObjectBase* object = OBObjectBase::Alloc(0, KIND_UNSET, false);
    JS_SetStandardHooks(object);
    // The unset round has to come first, because the value stored in the second round is never
    // taken back.
    for (bool set : {false, true}) {
        ErrorRecorder errors;
        TestFrame t;
        // The slot exists in both rounds, so the false round shows that a slot without a value
        // does not count as a member.
        const int slot = Variable_FindOrAddSlot(object, "member_in_test");
        if (set) RValue_SetReal(object->SlotRef(slot), 1);
        t.Push(S("member_in_test"));
        RValue v;
        v.pObj = object, v.flags = 0, v.kind = KIND_OBJECT;
        // Space is reserved before the push, and the returned pointer has to be kept because
        // reserving may move the block.
        t.sp = VM_PushValue(&t.f, VM_Reserve(&t.f, t.sp, 16), v);
        t.Run(DoSet, Word(0x15, VM_VARIABLE, VM_STRING, 11 << 8));
        ASSERT_EQ(errors.First(), "");
        EXPECT_EQ(t.TopInt(), set ? 1 : 0);
    }
    OBObjectBase::Free(object);
    struct ErrorCase {
        int kind;
        Item left, right;
        const char* type;
        const char* text;
    };
    // Errors of the object layer's comparisons are its exceptions (reported
    // here, where no try block catches them); the operands leave the stack.
    const ErrorCase errorCases[] = {
        {11, D(1), D(2), "TypeError", "right-hand side of in operator must be an object"},
        {11, VKind(KIND_UNSET), D(2), "ReferenceError", "could not find variable before 'in'"},
        {11, D(1), VKind(KIND_UNSET), "ReferenceError", "could not find variable after 'in'"},
        {7, VKind(KIND_UNSET), D(2), "ReferenceError", "could not find lhs variable on assignment"},
        {12, VKind(KIND_UNSET), D(2), "ReferenceError", "could not find variable before comparison"},
        {13, D(2), VKind(KIND_UNSET), "ReferenceError", "could not find variable after comparison"},
        {14, VKind(KIND_UNSET), D(2), "ReferenceError", "could not find variable before '==='/'!=='"},
        {8, VKind(KIND_OBJECT), D(2), "TypeError", "Comparison failed to convert left argument to primitive value."},
        {12, VKind(KIND_OBJECT), D(2), "TypeError", "Failed to convert left-hand-side of == to a primitive."},
    };
    for (const ErrorCase& c : errorCases) {
        SCOPED_TRACE(c.text);
        ErrorRecorder errors;
        TestFrame t;
        t.Push(c.left);
        t.Push(c.right);
        t.Run(DoSet, Word(0x15, c.right.type, c.left.type, uint32_t(c.kind) << 8));
        EXPECT_EQ(errors.First(), Uncaught(c.type, c.text));
        // Neither the operands nor a result remain after the exception.
        EXPECT_EQ(t.Depth(), 0);
    }
}

// Lives at namespace scope so that the pump lambda can reach it without a capture.
int g_pumps = 0;

// The branch counter runs on across tests, so the loop first brings it to two short of a multiple
// of 4096 instead of assuming it starts at 0. The next branch makes the low 12 bits 4095, and the
// one after wraps them to 0 and pumps.
TEST(Branches, EveryFourThousandNinetySixthBranchPumpsMessages)
{
    VM_SetMessagePump([] { ++g_pumps; });
    TestFrame t;
    int32_t map[2] = {0, 1};
    t.f.offsetMap = map;
    t.f.currentInstruction = 0;
    const uint32_t branch = 0xB6u << 24; // displacement 0
    while ((VM_BranchCount() & 4095u) != 4094u) t.Run(DoBranch, branch);
    // The aligning loop may itself have crossed a multiple of 4096 and pumped, so counting starts
    // afresh here.
    g_pumps = 0;
    t.Run(DoBranch, branch); // the 4095th of this round
    EXPECT_EQ(g_pumps, 0);
    t.Run(DoBranch, branch); // the 4096th
    EXPECT_EQ(g_pumps, 1);
    t.Run(DoBranch, branch); // the 4097th
    EXPECT_EQ(g_pumps, 1);
    // The pump is global, so it is removed to keep branches in later tests from calling it.
    VM_SetMessagePump(nullptr);
}

} // namespace

namespace {

// The stack grows downwards from stackBase, which is why the first item is found at stackBase - 8.
// 5000 items of 8 bytes need 40000 bytes, more than 32768, so the block must grow along the way.
TEST(StackInstructions, TheBlockGrowsKeepingItsItemsAndArgumentsAndStopsAtItsLargestSize)
{
    ErrorRecorder errors;
    RValue args[2];
    RValue_SetReal(&args[0], 7);
    RValue_CreateString(&args[1], "arg");
    VMExec f;
    VM_StackOpen(&f, 2, args, 0);
    uint8_t* sp = f.stackBase;
    for (int i = 0; i < 5000; ++i) {
        // Growing can move the block, so the old sp is replaced by the returned one before
        // anything is written.
        sp = VM_Reserve(&f, sp, 8);
        sp = VM_PushPlain64(&f, sp, uint64_t(i));
    }
    EXPECT_GT(f.stackSize, 32768);
    EXPECT_EQ(VM_Read<int64_t>(sp), 4999);
    EXPECT_EQ(VM_Read<int64_t>(f.stackBase - 8), 0) << "the first item moved with the block";
    EXPECT_DOUBLE_EQ(f.arguments[0].val, 7.0);
    EXPECT_STREQ(f.arguments[1].pRefString->text, "arg");
    // One reference belongs to the caller's args and one to the frame's own copy.
    EXPECT_EQ(f.arguments[1].pRefString->refCount, 2);
    // A refused request returns null and reports the overflow. The result is not stored in sp, and
    // the frame still has to be closed.
    EXPECT_EQ(VM_Reserve(&f, sp, 32 * 1024 * 1024), nullptr);
    EXPECT_EQ(errors.First(), "Stack overflow detected - <unknown>");
    VM_StackClose(&f);
    EXPECT_EQ(args[1].pRefString->refCount, 1) << "the copies were released with the block";
    // Closing released only the frame's copies, so the caller frees its own string. args[0] holds
    // a plain number and needs no release.
    RValue_Free(&args[1]);
}

} // namespace
