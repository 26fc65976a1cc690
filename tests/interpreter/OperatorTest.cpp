// The arithmetic, logical and conversion instructions, called as handlers on a
// real stack: results, result slots and kinds, and the exact error texts.
#include <cmath>
#include <gtest/gtest.h>

#include "Files/Code/Code_Variable.h"
#include "InterpreterSupport.h"

namespace {

// What a case expects on top of the stack.
struct Expect {
    // The order matters: Check uses the value to index its table of kinds. Real to Text are plain
    // typed items on the stack, VReal to VText are 16-byte values with a kind. Error and Thrown
    // come last, beyond that table, and Check returns for both before it gets there.
    enum What { Real, Int, Long, Bool, Text, VReal, VInt, VLong, VBool, VText, Error, Thrown } what;
    double d = 0;
    int64_t i = 0;
    std::string text;
};
// Short makers for the expected results, so that a table row reads as inputs and outcome. They
// fill the one field Check compares, d, i or text, and leave the others at zero or empty.
Expect Real(double d) { return {Expect::Real, d, 0, {}}; }
Expect Int(int64_t i) { return {Expect::Int, 0, i, {}}; }
Expect Long(int64_t i) { return {Expect::Long, 0, i, {}}; }
Expect Bool(int64_t i) { return {Expect::Bool, 0, i, {}}; }
Expect Text(const std::string& s) { return {Expect::Text, 0, 0, s}; }
Expect VR(double d) { return {Expect::VReal, d, 0, {}}; }
Expect VI(int64_t i) { return {Expect::VInt, 0, i, {}}; }
Expect VL(int64_t i) { return {Expect::VLong, 0, i, {}}; }
// Takes a double because a bool value keeps its number in val, as a real does.
Expect VB(double d) { return {Expect::VBool, d, 0, {}}; }
Expect VT(const std::string& s) { return {Expect::VText, 0, 0, s}; }
Expect Err(const std::string& s) { return {Expect::Error, 0, 0, s}; }
// An exception of the object layer: a missing operand is a ReferenceError, a
// failed conversion a TypeError.
Expect Missing(const std::string& s) { return {Expect::Thrown, 0, 0, Uncaught("ReferenceError", s)}; }
Expect Unconvertible(const std::string& s) { return {Expect::Thrown, 0, 0, Uncaught("TypeError", s)}; }

// One run of a two-operand instruction. left is pushed first and right lands on top, so {SUB,
// I(5), I(7)} means 5 - 7 and gives -2.
struct Case {
    const char* name;
    uint32_t opcode;
    Item left, right;
    Expect expect;
    // Also carries the mode: 0x100 and 0x200 select modes 1 and 2, and 0x8100 is the unsigned
    // shift in mode 1.
    uint32_t extra = 0; // OR-ed into the word (the unsigned shift)
};

// Pushes both operands, runs the handler from the opcode table and compares what is left on the
// stack. The frame and the recorder are new for each case, so nothing carries over, and a fatal
// check here leaves this function alone: the caller's loop goes on to the next case.
void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    ErrorRecorder errors;
    TestFrame t;
    t.Push(c.left);
    t.Push(c.right);
    // Taken after the pushes, so a handler that refuses its operands can be shown to have left
    // both in place.
    const int64_t before = t.Depth();
    // The first type field of the word is the item on top, the right operand, and the second the
    // one below. For I(2) + D(1.5) the word therefore names double first and int32 second;
    // swapped, it would not describe what lies on the stack.
    const uint32_t word = Word(c.opcode, c.right.type, c.left.type) | c.extra;
    // The low five bits of the opcode pick the handler.
    t.Run(g_VMOpcodeTable[c.opcode & 31], word);
    const Expect& e = c.expect;
    // The two ways to fail differ on the stack. An execution error leaves both operands where they
    // were; an exception of the object layer takes them off and pushes nothing.
    if (e.what == Expect::Error) {
        EXPECT_EQ(errors.First(), e.text);
        EXPECT_EQ(t.Depth(), before) << "the operands stay";
        return;
    }
    if (e.what == Expect::Thrown) {
        EXPECT_EQ(errors.First(), e.text);
        EXPECT_EQ(t.Depth(), 0) << "the operands leave, nothing is pushed";
        return;
    }
    // Fatal, because after an unexpected error the top of the stack may not be a result, and the
    // reads below would misread it.
    ASSERT_EQ(errors.First(), "");
    // Guards the typed real result: if either operand were a variable, the outcome should have
    // been a 16-byte value and not a bare double.
    const bool value = c.left.type == VM_VARIABLE || c.right.type == VM_VARIABLE;
    switch (e.what) {
    case Expect::Real: EXPECT_FALSE(value); EXPECT_EQ(t.Depth(), 8); EXPECT_DOUBLE_EQ(t.TopDouble(), e.d); break;
    case Expect::Int: EXPECT_EQ(t.Depth(), 4); EXPECT_EQ(t.TopInt(), e.i); break;
    case Expect::Bool: EXPECT_EQ(t.Depth(), 4); EXPECT_EQ(t.TopInt(), e.i); break;
    case Expect::Long: EXPECT_EQ(t.Depth(), 8); EXPECT_EQ(t.TopLong(), e.i); break;
    // The slot holds a four-byte handle. A handle that finds no string ends the check before the
    // text is read. The new string must have exactly one reference, and its length leaves out the
    // closing zero.
    case Expect::Text:
        ASSERT_EQ(t.Depth(), 4);
        ASSERT_NE(t.TopString(), nullptr);
        EXPECT_EQ(std::string(t.TopString()->text), e.text);
        EXPECT_EQ(t.TopString()->refCount, 1);
        EXPECT_EQ(t.TopString()->length, int32_t(e.text.size()));
        break;
    // The results that are values: 16 bytes, compared by kind first and then by the field that
    // kind uses.
    default: {
        ASSERT_EQ(t.Depth(), 16);
        RValue v = t.TopValue();
        // Indexed by Expect::What. The five zeros stand for the plain items, which the cases above
        // have dealt with; a new entry in the enum needs its place here too.
        const uint32_t kinds[] = {0, 0, 0, 0, 0, KIND_NUMBER, KIND_INT32, KIND_INT64, KIND_BOOL, KIND_STRING};
        EXPECT_EQ(RValue_Kind(&v), kinds[e.what]);
        if (e.what == Expect::VReal || e.what == Expect::VBool) {
            EXPECT_DOUBLE_EQ(v.val, e.d);
        }
        if (e.what == Expect::VInt) {
            EXPECT_EQ(v.v32, e.i);
        }
        if (e.what == Expect::VLong) {
            EXPECT_EQ(v.v64, e.i);
        }
        if (e.what == Expect::VText) {
            EXPECT_EQ(std::string(v.pRefString->text), e.text);
        }
    }
    }
}

// These are below 32, so the five-bit mask in Check leaves them unchanged.
constexpr uint32_t ADD = 0x0C, SUB = 0x0D, MUL = 0x08, DIV = 0x09, REM = 0x0A, MOD = 0x0B, AND = 0x0E, OR = 0x0F,
                   XOR = 0x10, SHL = 0x13, SHR = 0x14;

// The result's kind follows the operands. With typed numbers a double wins, then int64, then
// int32: add.i.l of -1 and 5 is an int64 4. A variable on either side makes the result a value, so
// a real variable 1.5 plus an int32 2 is the real 3.5. Two int32 values stay int32, while a bool
// counts as a real, so a bool 1 plus an int32 3 is the real 4.
TEST(Operators, TypedPairsComputeWithTheirKindsAndSlots)
{
    // Integers wrap: 65536 * 65536 is 2 to the 32nd and leaves 0 in an int32. rem gives the whole
    // quotient, so -7 by 2 is -3, and its divisor 0.5 becomes 0 and is refused. mod gives the
    // remainder with the sign of the left side, -7 by 3 being -1. Bitwise work on doubles drops
    // the fraction first: 12.9 and 10.2 become 12 and 10, giving 8. An int32 shift by 33 acts as a
    // shift by 1. The smallest int32 divided by -1 stays itself.
    const Case cases[] = {
        {"add.i.i wraps", ADD, I(2147483647), I(1), Int(-2147483647 - 1)},
        {"add.d.i", ADD, D(1.5), I(2), Real(3.5)},
        {"add.i.d", ADD, I(2), D(1.5), Real(3.5)},
        {"add.l.d", ADD, L(3), D(0.5), Real(3.5)},
        {"add.i.l", ADD, I(-1), L(5), Long(4)},
        {"add.l.l wraps", ADD, L(INT64_MAX), L(1), Long(INT64_MIN)},
        {"add.v.v int32 variables", ADD, VInt(2), VInt(3), VI(5)},
        {"add.i.v of a real counter", ADD, VReal(1.5), I(2), VR(3.5)},
        {"add.v.v of reals", ADD, VReal(1.5), VReal(2), VR(3.5)},
        {"sub.v.v of reals", SUB, VReal(1.5), VReal(2), VR(-0.5)},
        {"mul.v.v of reals", MUL, VReal(1.5), VReal(2), VR(3)},
        {"add.v.v of a real and a bool", ADD, VReal(1.5), VBool(1), VR(2.5)},
        {"sub.i.v of a real counter", SUB, VReal(5), I(2), VR(3)},
        {"mul.i.v of a real counter", MUL, VReal(2), I(3), VR(6)},
        {"add.i.v of an int32 variable", ADD, VInt(2), I(3), VI(5)},
        {"add.i.v of a bool variable", ADD, VBool(1), I(3), VR(4)},
        {"add.v.v real and int32", ADD, VReal(1), VInt(2), VR(3)},
        {"add.v.v bool as real", ADD, VBool(1), VReal(2), VR(3)},
        {"add.v.v int64", ADD, VLong(4), VInt(1), VL(5)},
        {"add.s.s", ADD, S("ab"), S("cd"), Text("abcd")},
        {"add.v.s", ADD, VStr("ab"), S("cd"), VT("abcd")},
        {"add of a bool item", ADD, B(1), I(1), Err("DoAdd :: Execution Error")},
        {"add of a float item", ADD, F(1), D(1), Err("DoAdd :: Execution Error")},
        {"add of a number and a text", ADD, D(1), S("x"), Err("DoAdd :: Execution Error")},
        {"add right undefined", ADD, VReal(1), VKind(KIND_UNDEFINED), Err("DoAdd :1: undefined value")},
        {"add left undefined", ADD, VKind(KIND_UNDEFINED), VReal(1), Err("DoAdd :2: undefined value")},
        {"add right array", ADD, VReal(1), VKind(KIND_ARRAY), Err("DoAdd :1: illegal array use")},
        {"add left pointer", ADD, VKind(KIND_PTR), VReal(1), Err("DoAdd :2: illegal pointer use")},
        {"add right unset", ADD, VReal(1), VKind(KIND_UNSET), Err("DoAdd :1: Malformed variable")},
        {"sub.i.i", SUB, I(5), I(7), Int(-2)},
        {"sub.d.d", SUB, D(5), D(0.5), Real(4.5)},
        {"sub of texts", SUB, S("a"), S("b"), Err("DoSub :: Execution Engine - Cannot operate on string type")},
        {"sub of a string variable", SUB, VReal(1), VStr("b"),
         Err("DoSub :: Execution Engine - Cannot operate on string type")},
        {"sub of a bool", SUB, B(1), B(1), Err("DoSub:: Execution Error")},
        {"sub right undefined", SUB, VReal(1), VKind(KIND_UNDEFINED), Err("DoSub :1: undefined value")},
        {"mul.i.i wraps", MUL, I(65536), I(65536), Int(0)},
        {"mul.l.l", MUL, L(3000000000), L(3), Long(9000000000)},
        {"mul of 3 and ab", MUL, D(3), S("ab"), Text("ababab")},
        {"mul of -1 and ab", MUL, D(-1), S("ab"), Text("")},
        {"mul of ab and 3", MUL, S("ab"), D(3), Err("DoMul :: Execution Error")},
        {"mul right array", MUL, VReal(1), VKind(KIND_ARRAY), Err("illegal array use")},
        {"mul left array", MUL, VKind(KIND_ARRAY), VReal(1), Err("Variable is malformed")},
        {"mul right unset", MUL, VReal(1), VKind(KIND_UNSET), Err("Variable is malformed")},
        {"div.i.i", DIV, I(7), I(2), Int(3)},
        {"div.i.i by 0", DIV, I(7), I(0), Err("DoDiv :: Divide by zero")},
        {"div of the smallest int32 by -1", DIV, I(INT32_MIN), I(-1), Int(INT32_MIN)},
        {"div 1.0 by 0.0", DIV, D(1), D(0), Real(INFINITY)},
        {"div of a string variable right", DIV, VReal(1), VStr("x"),
         Err("DoDiv :1: Execution Engine - Cannot operate on string type")},
        {"div of a typed text", DIV, S("x"), D(1), Err("DoDiv :: Execution Engine - Cannot operate on string type")},
        {"div left undefined", DIV, VKind(KIND_UNDEFINED), VReal(1), Err("DoDiv :2: undefined value")},
        {"rem 7.9 by 2.5", REM, D(7.9), D(2.5), Real(3.0)},
        {"rem 7 by 0.5", REM, I(7), D(0.5), Err("DoRem :: Divide by zero")},
        {"rem.i.i", REM, I(-7), I(2), Int(-3)},
        {"rem of the smallest int32 by -1", REM, I(INT32_MIN), I(-1), Int(INT32_MIN)},
        {"rem.l.l by 0", REM, L(1), L(0), Err("DoRem :: Divide by zero")},
        {"mod -7 by 3", MOD, I(-7), I(3), Int(-1)},
        {"mod 5.5 by 1e-11", MOD, D(5.5), D(1e-11), Err("DoMod :: Divide by zero")},
        {"mod 5.5 by 2", MOD, D(5.5), D(2), Real(1.5)},
        {"mod of the smallest int32 by -1", MOD, I(INT32_MIN), I(-1), Int(0)},
        {"mod.i.i by 0", MOD, I(1), I(0), Err("DoMod :: Divide by zero")},
        {"and of bools", AND, B(1), B(0), Bool(0)},
        {"and.i.i", AND, I(12), I(10), Int(8)},
        {"and.d.d", AND, D(12.9), D(10.2), Real(8)},
        {"and.d.b", AND, D(3), B(1), Real(1)},
        {"and of texts", AND, S("a"), S("b"), Err("DoAnd :: Execution Engine - Cannot operate on string type")},
        {"and of a left string variable", AND, VStr("a"), VReal(1),
         Err("DoAnd :2: Execution Engine - Cannot operate on string type")},
        {"or of 4.7 and the bool 1", OR, D(4.7), B(1), Real(5.0)},
        {"or of bools", OR, B(0), B(2), Bool(1)},
        {"or.l.i", OR, L(1ll << 40), I(1), Long((1ll << 40) | 1)},
        {"or of a typed right text", OR, D(1), S("b"), Err("DoOr :: Execution Engine - Cannot operate on string type")},
        {"or of a left text", OR, S("a"), D(1), Err("DoOr :2: Execution Engine - Cannot operate on string type")},
        {"xor of bools", XOR, B(1), B(0), Bool(1)},
        {"xor of equal bools", XOR, B(3), B(1), Bool(0)},
        {"xor.d.b", XOR, D(1), B(1), Err("DoXor :: Execution Error")},
        {"xor.i.i", XOR, I(6), I(3), Int(5)},
        {"shl.i.i", SHL, I(1), I(33), Int(2)},
        {"shl.d.d", SHL, D(1), D(40), Real(1099511627776.0)},
        {"shl.d.d past 63", SHL, D(1), D(64), Real(0)},
        {"shl.i.l", SHL, I(-1), L(32), Long(-4294967296ll)},
        {"shl right array", SHL, VReal(1), VKind(KIND_ARRAY), Err("DoShl :: illegal array use")},
        {"shl left array", SHL, VKind(KIND_ARRAY), VReal(1), Err("DoShl :2: illegal array use")},
        {"shl of a left text", SHL, S("a"), D(1), Err("DoShl :2: Execution Engine - Cannot operate on string type")},
        {"shr.i.i of -8 by 1", SHR, I(-8), I(1), Int(-4)},
        {"unsigned shr.i.i of -8 by 1", SHR, I(-8), I(1), Int(2147483644), 0x8000},
        {"shr.d.d of -8 by 1", SHR, D(-8), D(1), Real(18446744073709551612.0)},
        {"shr.l.l past 63", SHR, L(-5), L(70), Long(-1)},
        {"shr of a right text", SHR, D(1), S("a"), Err("DoShr :1: Execution Engine - Cannot operate on string type")},
    };
    // The shifts right differ in how they fill. -8 by 1 keeps the sign and gives -4; with 0x8000
    // in the word the same 32 bits move as unsigned, giving 2147483644. For doubles the expected
    // real is the unsigned 64-bit reading of -4. An int64 shifted by 70 has nothing left but sign
    // bits, so -5 gives -1.
    for (const Case& c : cases) Check(c);
}

// In mode 1 "+" joins as soon as one side is text, so "a" and 2 give "a2", while mode 2 turns text
// into a number and "3" plus 2 is the real 5. The bitwise operators of mode 1 work in 32 bits:
// 4294967297 is 2 to the 32nd plus 1, wraps to 1, and 1 xor 3 is 2. Shift counts are taken mod 32,
// so 33 shifts by 1, and 1 shifted by 31 reaches the sign bit and gives -2147483648.
TEST(Operators, ObjectAndNumericModes)
{
    // Modes 1 and 2 convert as the object layer does and push real values
    // ("+" of mode 1 may concatenate); unset operands and failed conversions
    // (a null object has no primitive) throw the object layer's ReferenceError
    // and TypeError (reported here, where no try block catches them).
    const Case cases[] = {
        {"add mode 1 numbers", ADD, D(1), I(2), VR(3), 0x100},
        {"add mode 1 bool and number", ADD, B(1), D(2), VR(3), 0x100},
        {"add mode 1 text and number", ADD, S("a"), D(2), VT("a2"), 0x100},
        {"add mode 1 number and text", ADD, D(1.5), S("x"), VT("1.5x"), 0x100},
        {"add mode 2 text as number", ADD, S("3"), D(2), VR(5), 0x200},
        {"add mode 2 bool", ADD, B(1), D(2), VR(3), 0x200},
        {"add mode 1 unset left", ADD, VKind(KIND_UNSET), D(2), Missing("could not find variable before '+' operator"), 0x100},
        {"add mode 1 unset right", ADD, D(2), VKind(KIND_UNSET), Missing("could not find variable after '+' operator"), 0x100},
        {"add mode 2 unset left", ADD, VKind(KIND_UNSET), D(2), Missing("could not find variable before '+'"), 0x200},
        {"add mode 1 object", ADD, VKind(KIND_OBJECT), D(2),
         Unconvertible("Could not convert left-hand-side of add operator to a primitive"), 0x100},
        {"add mode 1 object right", ADD, D(2), VKind(KIND_OBJECT),
         Unconvertible("Could not convert right-hand-side of add operator to a primitive"), 0x100},
        {"add mode 2 object", ADD, VKind(KIND_OBJECT), D(2),
         Unconvertible("Could not convert left-hand-side of add operator to a number # 2"), 0x200},
        {"sub mode 1", SUB, S("10"), I(4), VR(6), 0x100},
        {"sub mode 1 unset", SUB, D(1), VKind(KIND_UNSET), Missing("could not find variable after '-'"), 0x100},
        {"sub mode 1 object", SUB, D(1), VKind(KIND_OBJECT),
         Unconvertible("Could not convert right-hand-side of subtraction operator to a number"), 0x100},
        {"sub mode 2 is typed", SUB, D(5), D(2), Real(3), 0x200},
        {"mul mode 1", MUL, D(3), S("4"), VR(12), 0x100},
        {"mul mode 1 unset", MUL, VKind(KIND_UNSET), D(1), Missing("could not find lhs variable on multiply"), 0x100},
        {"div mode 1 by zero", DIV, D(1), I(0), VR(INFINITY), 0x100},
        {"div mode 1 unset", DIV, D(1), VKind(KIND_UNSET), Missing("could not find lhs variable on div"), 0x100},
        {"mod mode 1", MOD, D(-7), D(3), VR(-1), 0x100},
        {"mod mode 1 object", MOD, VKind(KIND_OBJECT), D(3),
         Unconvertible("Could not convert left-hand-side of '%' operator to a number"), 0x100},
        {"and mode 2", AND, D(6.9), D(3), VR(2), 0x200},
        {"and mode 1 unset", AND, VKind(KIND_UNSET), D(3), Missing("could not find variable before '&'"), 0x100},
        {"and mode 1 object", AND, VKind(KIND_OBJECT), D(3), Unconvertible("DoAdd - could not convert lhs expr to a number"), 0x100},
        {"or mode 1", OR, D(4), S("1"), VR(5), 0x100},
        {"or mode 1 unset", OR, D(4), VKind(KIND_UNSET), Missing("could not find variable after '|'"), 0x100},
        {"xor mode 1 wraps to int32", XOR, D(4294967297.0), D(3), VR(2), 0x100},
        {"xor mode 1 unset", XOR, D(1), VKind(KIND_UNSET), Missing("could not find variable after '^'"), 0x100},
        {"shl mode 1 counts mod 32", SHL, D(1), D(33), VR(2), 0x100},
        {"shl mode 1 into the sign", SHL, D(1), D(31), VR(-2147483648.0), 0x100},
        {"shl mode 1 object", SHL, D(1), VKind(KIND_OBJECT), Unconvertible("DoOr - could not convert rhs expr to a number"), 0x100},
        {"shr mode 1 arithmetic", SHR, D(-8), D(1), VR(-4), 0x100},
        {"shr mode 1 unsigned", SHR, D(-8), D(1), VR(2147483644.0), 0x8100},
        {"shr mode 1 unsigned object", SHR, VKind(KIND_OBJECT), D(1),
         Unconvertible("DoOr - could not convert lhs expr to a number #1"), 0x8100},
        {"shr mode 1 signed object", SHR, VKind(KIND_OBJECT), D(1),
         Unconvertible("DoOr - could not convert lhs expr to a number #2"), 0x100},
        {"shr mode 1 unset", SHR, VKind(KIND_UNSET), D(1), Missing("could not find variable before '>>'"), 0x100},
        {"rem has no mode 1", REM, D(7), D(2), Real(3), 0x100},
    };
    // Not every instruction has both modes. sub with the mode 2 bit and rem with the mode 1 bit
    // still run as typed instructions and leave a plain eight-byte double, where a mode of the
    // object layer would push a 16-byte value. The failing rows compare the full report, so the
    // operator, the side and the exception type must match to the letter.
    for (const Case& c : cases) Check(c);
}

TEST(Operators, ErrorsOfTheObjectModeNameTheirMembersInTheTablesOfTheirGame)
{
    // An error's member slots ("message", "name", ...) are found by name once;
    // a game loaded after them has new variable tables, where those slots name
    // its own variables, and its errors must still carry their type and text.
    const Case thrown = {"add mode 1 object", ADD, VKind(KIND_OBJECT), D(2),
                         Unconvertible("Could not convert left-hand-side of add operator to a primitive"), 0x100};
    // The first game names no variables and the second names five, so the same slot numbers stand
    // for different variables in the two rounds. Slots remembered from the first round and used
    // unchanged in the second would point at names such as "speed" or "hp".
    const std::vector<std::vector<const char*>> games = {{}, {"speed", "hp", "target", "timer", "owner"}};
    for (const std::vector<const char*>& names : games) {
        // New tables for each round, as when a game is loaded; the names must be added after this
        // call, not before it.
        Variable_InitTables(0, 0);
        for (const char* name : names) Variable_FindOrAddInstance(name);
        // The comparison covers type and message together, so an error that lost either of its
        // members fails here.
        Check(thrown);
    }
    // Gives later tests fresh tables instead of the second game's names.
    Variable_InitTables(0, 0);
}

TEST(Operators, ObjectAndNumericModesOfNegAndNot)
{
    // One run of an instruction with a single operand. The mode changes the operation itself:
    // opcode 0x11 negates in mode 1 and is the unary plus in mode 2, and 0x12 is the logical not
    // in mode 1 and the bitwise not in mode 2, where 5 gives -6.
    struct Unary {
        const char* name;
        uint32_t opcode;
        Item operand;
        uint32_t mode;
        const char* thrown; // null: succeeds; else the exception's type
        const char* error;  // and text
        double real;       // the real value pushed, or the bool item
    };
    const Unary cases[] = {
        {"neg mode 1", 0x11, S("2.5"), 0x100, nullptr, nullptr, -2.5},
        {"plus mode 2", 0x11, S("2.5"), 0x200, nullptr, nullptr, 2.5},
        {"neg mode 1 unset", 0x11, VKind(KIND_UNSET), 0x100, "ReferenceError", "could not find lhs variable in unary-", 0},
        {"plus mode 2 unset", 0x11, VKind(KIND_UNSET), 0x200, "ReferenceError", "could not find lhs variable in unary - #2", 0},
        {"neg mode 1 object", 0x11, VKind(KIND_OBJECT), 0x100, "TypeError", "Unary - could not convert expr to a number", 0},
        {"logical not mode 1", 0x12, D(0), 0x100, nullptr, nullptr, 1},
        {"logical not mode 1 text", 0x12, S("a"), 0x100, nullptr, nullptr, 0},
        {"logical not mode 1 unset", 0x12, VKind(KIND_UNSET), 0x100, "ReferenceError", "could not find lhs variable in logical not", 0},
        {"bitwise not mode 2", 0x12, D(5), 0x200, nullptr, nullptr, -6},
        {"bitwise not mode 2 unset", 0x12, VKind(KIND_UNSET), 0x200, "ReferenceError", "could not find lhs variable in binary not", 0},
        {"bitwise not mode 2 object", 0x12, VKind(KIND_OBJECT), 0x200, "TypeError", "Unary ~ could not convert expr to a number", 0},
    };
    for (const Unary& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        TestFrame t;
        t.Push(c.operand);
        // With a single operand the second type field has no item to name and stays 0; the mode
        // bits are added to the finished word.
        t.Run(g_VMOpcodeTable[c.opcode & 31], Word(c.opcode, c.operand.type, 0) | c.mode);
        if (c.thrown != nullptr) {
            EXPECT_EQ(errors.First(), Uncaught(c.thrown, c.error));
            // As with two operands, an exception takes its operand off the stack and leaves no
            // result.
            EXPECT_EQ(t.Depth(), 0) << "the operand leaves";
            continue;
        }
        ASSERT_EQ(errors.First(), "");
        // The logical not is the exception among these: it pushes a typed bool of four bytes,
        // while the other three operations push a real value of 16.
        if (c.opcode == 0x12 && c.mode == 0x100) {
            ASSERT_EQ(t.Depth(), 4);
            EXPECT_EQ(t.TopInt(), int32_t(c.real));
        } else {
            ASSERT_EQ(t.Depth(), 16);
            RValue v = t.TopValue();
            EXPECT_EQ(RValue_Kind(&v), KIND_NUMBER);
            EXPECT_DOUBLE_EQ(v.val, c.real);
        }
    }
    // A NaN negated in mode 1 is the NaN with every bit but the sign set.
    ErrorRecorder errors;
    TestFrame t;
    // Text that is no number converts to NaN instead of failing, so this run reports no error.
    t.Push(S("x"));
    t.Run(DoNeg, Word(0x11, VM_STRING, 0) | 0x100);
    RValue v = t.TopValue();
    // Compared as bits, because a NaN is not equal to anything, itself included, and a comparison
    // of doubles could not pass. The sign bit is clear and the other 63 are set.
    EXPECT_EQ(uint64_t(v.v64), 0x7fffffffffffffffull);
}

TEST(Operators, StringOperandsAreReleased)
{
    ErrorRecorder errors;
    TestFrame t;
    // The handle count covers the whole string table, so the test compares with where it started
    // instead of with 0.
    const int before = VMString_Count();
    t.Push(S("ab"));
    t.Push(S("cd"));
    t.Run(DoAdd, Word(ADD, VM_STRING, VM_STRING));
    EXPECT_EQ(VMString_Count(), before + 1) << "the two operand handles went, the result came";
    // Dropping the result must give back its handle too; otherwise each discarded string would
    // stay in the table for good.
    t.Run(DoPopNull, Word(0x9E, VM_STRING, 0));
    EXPECT_EQ(VMString_Count(), before);
    EXPECT_EQ(t.Depth(), 0);
}

TEST(Operators, NegAndNot)
{
    ErrorRecorder errors;
    {
        TestFrame t;
        // Negating a bool value keeps the kind bool even though the number becomes -1, which is
        // neither true nor false.
        t.Push(VBool(1));
        t.Run(DoNeg, Word(0x11, VM_VARIABLE, 0));
        RValue v = t.TopValue();
        EXPECT_EQ(RValue_Kind(&v), KIND_BOOL);
        EXPECT_DOUBLE_EQ(v.val, -1.0);
    }
    {
        TestFrame t;
        t.Push(D(0));
        t.Run(DoNeg, Word(0x11, VM_DOUBLE, 0));
        // The result is -0.0, which compares equal to 0.0, so the sign bit has to be looked at
        // directly.
        EXPECT_TRUE(std::signbit(t.TopDouble()));
    }
    {
        TestFrame t;
        t.Push(B(1));
        t.Run(DoNeg, Word(0x11, VM_BOOL, 0));
        // A typed bool is negated as a number, not inverted: 1 becomes -1.
        EXPECT_EQ(t.TopInt(), -1);
    }
    {
        TestFrame t;
        // On a bool item this instruction is the logical not, so 0 becomes 1. On a double it is
        // the bitwise not of the whole part: 5.7 becomes 5, and the result is -6. The second
        // operand is pushed on top of the first result, which is why only the top is read.
        t.Push(B(0));
        t.Run(DoNot, Word(0x12, VM_BOOL, 0));
        EXPECT_EQ(t.TopInt(), 1);
        t.Push(D(5.7));
        t.Run(DoNot, Word(0x12, VM_DOUBLE, 0));
        EXPECT_DOUBLE_EQ(t.TopDouble(), -6.0);
    }
    // The handlers are named directly here and the words carry no mode bits, so these are the
    // execution errors of the typed instructions, which do not throw.
    const struct {
        VMHandler handler;
        uint32_t opcode;
        Item item;
        const char* message;
    } errorsTable[] = {
        {DoNeg, 0x11, VStr("a"), "DoNeg :1: Execution Engine - Cannot operate on string type"},
        {DoNeg, 0x11, VKind(KIND_ARRAY), "DoNeg :1: illegal array use"},
        {DoNeg, 0x11, VKind(KIND_PTR), "DoNeg :1: illegal pointer use"},
        {DoNeg, 0x11, VKind(KIND_UNDEFINED), "DoNeg :1: undefined value"},
        {DoNeg, 0x11, VKind(KIND_UNSET), "DoNeg :1: Malformed variable"},
        {DoNeg, 0x11, S("a"), "DoNeg :: Execution Engine - Cannot operate on string type"},
        {DoNot, 0x12, VStr("a"), "DoNot :: Execution Engine - Cannot operate on string type"},
        {DoNot, 0x12, VKind(KIND_ARRAY), "DoNot :: illegal array use"},
        {DoNot, 0x12, VKind(KIND_UNDEFINED), "DoNot :: Malformed variable"},
    };
    for (const auto& c : errorsTable) {
        SCOPED_TRACE(c.message);
        // A recorder for this row: creating it clears the shared message list, and its end brings
        // back the outer one as the handler.
        ErrorRecorder recorder;
        TestFrame t;
        t.Push(c.item);
        t.Run(c.handler, Word(c.opcode, c.item.type, 0));
        EXPECT_EQ(recorder.First(), c.message);
        // The refused operand must still be there in full: 16 bytes for a value, four for the
        // handle of a text.
        EXPECT_EQ(t.Depth(), VM_StackItemSize(c.item.type));
    }
}

TEST(Operators, Conversions)
{
    // Numbers cut towards zero: -2.7 gives -2. A double counts as true above 0.5, so 0.5 itself is
    // false. Only "true" in lower case is a true text. An int64 loses its upper half on the way to
    // int32, so 0x100000005 gives 5, while a real variable out of range, such as 3e10, or a NaN
    // gives the smallest int32. An int32 turned into a variable becomes a real, but an int64 keeps
    // its kind.
    const struct {
        const char* name;
        Item from;
        int to;
        Expect expect;
    } cases[] = {
        {"string true to bool", S("true"), VM_BOOL, Bool(1)},
        {"string True to bool", S("True"), VM_BOOL, Bool(0)},
        {"int32 to variable is a real", I(7), VM_VARIABLE, VR(7)},
        {"int64 to variable keeps int64", L(1ll << 40), VM_VARIABLE, VL(1ll << 40)},
        {"bool to variable", B(1), VM_VARIABLE, VB(1)},
        {"double to int32 truncates", D(-2.7), VM_INT32, Int(-2)},
        {"double to bool above 0.5", D(0.5), VM_BOOL, Bool(0)},
        {"int32 to bool above 0", I(1), VM_BOOL, Bool(1)},
        {"int64 to int32 low bits", L(0x100000005ll), VM_INT32, Int(5)},
        {"int32 to int64 sign-extends", I(-3), VM_INT64, Long(-3)},
        {"text to double", S("2.5x"), VM_DOUBLE, Real(2.5)},
        {"text to int32", S("42"), VM_INT32, Int(42)},
        {"double to text", D(0.5), VM_STRING, Text("0.5")},
        {"int64 to text", L(-9000000000ll), VM_STRING, Text("-9000000000")},
        {"bool to text", B(0), VM_STRING, Text("false")},
        {"text to variable", S("hi"), VM_VARIABLE, VT("hi")},
        {"real variable to int32", VReal(3.9), VM_INT32, Int(3)},
        {"negative real variable to int32 truncates", VReal(-3.9), VM_INT32, Int(-3)},
        {"real variable past int32", VReal(3e10), VM_INT32, Int(INT32_MIN)},
        {"NaN variable to int32", VReal(NAN), VM_INT32, Int(INT32_MIN)},
        {"bool variable to int32", VBool(1), VM_INT32, Int(1)},
        {"int64 variable to int32 low bits", VLong(0x100000007ll), VM_INT32, Int(7)},
        {"string variable to text", VStr("yo"), VM_STRING, Text("yo")},
        {"undefined variable to bool", VKind(KIND_UNDEFINED), VM_BOOL, Bool(0)},
        {"array variable", VKind(KIND_ARRAY), VM_DOUBLE, Err("DoConv :1: illegal array use")},
        {"pointer variable", VKind(KIND_PTR), VM_DOUBLE, Err("DoConv :1: illegal pointer use")},
        {"unset variable", VKind(KIND_UNSET), VM_DOUBLE, Err("DoConv :1: Could not find variable")},
        {"variable to variable", VReal(1), VM_VARIABLE, Err("DoConv :: Execution Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        TestFrame t;
        // Read before the push, so that the handle of a text operand counts as new and must be
        // gone or passed on at the end.
        const int handles = VMString_Count();
        t.Push(c.from);
        const uint32_t word = Word(0x07, c.from.type, c.to);
        // The pair int32 to variable has a handler of its own, and calling it here covers it with
        // the same checks; the other pairs go through DoConv.
        t.Run(word == Word(0x07, VM_INT32, VM_VARIABLE) ? DoConvIntToVar : DoConv, word);
        // Failing rows are checked for the message alone and skip the handle count at the end of
        // the loop.
        if (c.expect.what == Expect::Error) {
            EXPECT_EQ(errors.First(), c.expect.text);
            continue;
        }
        ASSERT_EQ(errors.First(), "");
        switch (c.expect.what) {
        case Expect::Int:
        case Expect::Bool: EXPECT_EQ(t.Depth(), 4); EXPECT_EQ(t.TopInt(), c.expect.i); break;
        case Expect::Long: EXPECT_EQ(t.Depth(), 8); EXPECT_EQ(t.TopLong(), c.expect.i); break;
        case Expect::Real: EXPECT_EQ(t.Depth(), 8); EXPECT_DOUBLE_EQ(t.TopDouble(), c.expect.d); break;
        case Expect::Text:
            ASSERT_EQ(t.Depth(), 4);
            EXPECT_EQ(std::string(t.TopString()->text), c.expect.text);
            // One reference shows that the handle on the stack is the sole owner, whether the
            // string is new or came out of a variable.
            EXPECT_EQ(t.TopString()->refCount, 1);
            break;
        default: {
            ASSERT_EQ(t.Depth(), 16);
            RValue v = t.TopValue();
            if (c.expect.what == Expect::VReal) {
                EXPECT_EQ(RValue_Kind(&v), KIND_NUMBER);
                EXPECT_DOUBLE_EQ(v.val, c.expect.d);
            }
            // Checked through v64 and not through val, since 2 to the 40th has to survive as an
            // integer with its kind.
            if (c.expect.what == Expect::VLong) {
                EXPECT_EQ(RValue_Kind(&v), KIND_INT64);
                EXPECT_EQ(v.v64, c.expect.i);
            }
            if (c.expect.what == Expect::VBool) {
                EXPECT_EQ(RValue_Kind(&v), KIND_BOOL);
                EXPECT_DOUBLE_EQ(v.val, c.expect.d);
            }
            if (c.expect.what == Expect::VText) {
                EXPECT_EQ(RValue_Kind(&v), KIND_STRING);
                EXPECT_EQ(std::string(v.pRefString->text), c.expect.text);
                EXPECT_EQ(v.pRefString->refCount, 1) << "the reference moved";
            }
        }
        }
        // Only the result holds a handle now (a moved or new string, else none).
        EXPECT_EQ(VMString_Count(), handles + (c.expect.what == Expect::Text ? 1 : 0));
    }
}

TEST(Operators, ItemsOfAnotherTypeAreRefused)
{
    // A word that names a variable where a number lies cannot read a value
    // out of number bytes, and one that names a number cannot take a value's words.
    ErrorRecorder errors;
    // Two doubles take 16 bytes, exactly the size of one value. Comparing sizes could not tell
    // them apart, so the refusal has to rest on the type recorded for each item.
    TestFrame t;
    t.Push(D(1));
    t.Push(D(2));
    // The word claims a variable on top, where the double 2 lies. Both doubles must remain, which
    // makes the depth 16.
    t.Run(DoAdd, Word(ADD, VM_VARIABLE, VM_DOUBLE));
    EXPECT_EQ(errors.First(), "DoAdd :: Execution Error - the stack holds no item of the instruction's type");
    EXPECT_EQ(t.Depth(), 16);
    // The list is shared and First returns the oldest message, so the one from the first run must
    // go before the next is counted.
    ErrorRecorder::Messages().clear();
    TestFrame u;
    u.Push(VStr("abc"));
    // The reverse case: a pop of a double would take eight of the value's 16 bytes and leave the
    // rest, so it has to be refused with one error and the value left whole.
    u.Run(DoPopNull, Word(0x9E, VM_DOUBLE, 0));
    EXPECT_EQ(ErrorRecorder::Messages().size(), 1u);
    EXPECT_EQ(u.Depth(), 16) << "half a value is never taken";
    // Past the bottom of the stack.
    TestFrame w;
    // Both operands are named but the stack is empty; the handler must not move the pointer past
    // the base, so the depth stays 0 and does not turn negative.
    w.Run(DoAdd, Word(ADD, VM_DOUBLE, VM_DOUBLE));
    EXPECT_EQ(w.Depth(), 0);
}

} // namespace
