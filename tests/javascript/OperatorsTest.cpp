// typeof, strict and abstract equality, the relational comparison,
// SameValue, instanceof, new and the start of a for-in loop.
#include "javascript/JSTestSupport.h"

#include <cmath>

#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Operators.h"

namespace {

using Operators = JSTest;

// Counts the runs of ValueOfFive and ReturnsSelf together. LooseEquality sets it to zero right
// before the comparison whose count it checks, because the rows of its table have already run
// ValueOfFive.
int g_valueOfCalls = 0;
void ValueOfFive(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ++g_valueOfCalls;
    RValue_SetReal(&result, 5);
}
// Answers with its own this, which is an object, so a conversion that wants a primitive has to
// reject the answer and try the next method. Installed as both valueOf and toString, it makes an
// object that has no primitive form.
void ReturnsSelf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ++g_valueOfCalls;
    JS_SetObject(&result, JS_ObjectOf(self));
}
void Throws(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowSyntaxError("inside valueOf"); }

// The last argument, false, makes a function without a constructor. NewAndItsErrors relies on that
// for its first error row and passes true itself where new has to succeed.
RValue Method(BuiltinHandler h) { return JSTest::Obj(JS_NewBuiltinFunction(h, 0, false)); }

TEST_F(Operators, TypeOfEveryKind)
{
    // Just the kind word is changed, so the value carries no array data. It stands for an array of
    // the engine, not a script Array object, and typeof has its own answer for it.
    RValue engineArray = Undefined();
    engineArray.kind = KIND_ARRAY;
    struct Case {
        RValue v;
        const char* name;
    } cases[] = {
        {Num(1), "number"}, {I32(1), "number"}, {Str("s"), "string"}, {Undefined(), "undefined"}, {Unset(), "undefined"},
        {Null(), "object"}, {Bool(false), "boolean"}, {Obj(JS_NewPlainObject()), "object"},
        {Method(ValueOfFive), "function"}, {engineArray, "[[unknown]]"},
    };
    for (Case& c : cases) {
        RValue result = Undefined();
        JS_TypeOf(result, nullptr, nullptr, 1, &c.v);
        EXPECT_EQ(Text(Keep(result)), c.name);
    }
    RValue result = Undefined();
    // With a count of 0 and a null argument pointer, typeof must answer without reading an
    // argument.
    JS_TypeOf(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Text(Keep(result)), "undefined");
}

TEST_F(Operators, StrictEquality)
{
    // The same value stands on both sides of its row and still compares unequal: this kind has no
    // identity under strict equality, unlike the object o, which equals itself.
    RValue sameArray = Undefined();
    sameArray.kind = KIND_ARRAY;
    OBObjectBase* o = JS_NewPlainObject();
    // Booleans compare as numbers here, so 1 === true and 0 === false hold, while a text and a
    // number stay different: "1" === 1 is false. NaN differs from itself, and 0 equals -0.
    struct Case {
        RValue x, y;
        bool equal;
    } cases[] = {
        {Num(1), Bool(true), true},       {Num(0), Bool(false), true}, {I32(5), Num(5), true},
        {Num(NAN), Num(NAN), false},      {Num(0.0), Num(-0.0), true}, {Str("1"), Num(1), false},
        {Str("ab"), Str("ab"), true},     {Null(), Null(), true},      {Null(), Undefined(), false},
        {Obj(o), Obj(o), true},           {Obj(o), Obj(JS_NewPlainObject()), false},
        {sameArray, sameArray, false},
    };
    for (Case& c : cases)
        EXPECT_EQ(JS_StrictEquals(&c.x, &c.y), c.equal) << AsText(c.x) << " === " << AsText(c.y);
}

TEST_F(Operators, LooseEquality)
{
    OBObjectBase* five = Literal({{"valueOf", Method(ValueOfFive)}});
    // Several rows need a conversion on one or both sides: "0x10" is read as hexadecimal and gives
    // 16, false and "0" both become 0, and five becomes 5 through its valueOf on either side. Null
    // and undefined equal each other, yet undefined does not equal 0.
    struct Case {
        RValue x, y;
        bool equal;
    } cases[] = {
        {Null(), Undefined(), true}, {Num(0), Str(""), true},   {Str("1"), Bool(true), true},
        {Obj(five), Num(5), true},   {Num(5), Obj(five), true}, {Obj(five), Null(), false},
        {Str("0x10"), Num(16), true}, {Bool(false), Str("0"), true}, {Num(NAN), Num(NAN), false},
        {Undefined(), Num(0), false}, {I32(2), Num(2), true},
    };
    for (Case& c : cases) {
        RValue result = Undefined();
        // The return value tells whether the comparison could be made; the answer itself is in
        // result.val.
        EXPECT_EQ(JS_LooseEquals(&result, &c.x, &c.y), JS_DONE);
        EXPECT_EQ(result.val, c.equal ? 1 : 0) << AsText(c.x) << " == " << AsText(c.y);
        EXPECT_EQ(Kind(result), KIND_UNDEFINED); // the kind word is the caller's
    }
    // Neither a primitive valueOf nor toString: the conversion fails once, loudly.
    OBObjectBase* stubborn = Literal({{"valueOf", Method(ReturnsSelf)}, {"toString", Method(ReturnsSelf)}});
    g_valueOfCalls = 0;
    RValue result = Undefined(), x = Obj(stubborn), y = Num(1);
    EXPECT_EQ(JS_LooseEquals(&result, &x, &y), JS_NOT_CONVERTIBLE);
    // One call is valueOf and the other toString, both handing back the object. A higher count
    // would mean that the failed conversion was tried again.
    EXPECT_EQ(g_valueOfCalls, 2);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Failed to convert left-hand-side of == to a primitive."));
    // The operands are swapped, so the object now stands on the right and the message has to name
    // that side.
    EXPECT_EQ(JS_LooseEquals(&result, &y, &x), JS_NOT_CONVERTIBLE);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Failed to convert right-hand-side of == to a primitive."));
    // An exception inside valueOf that nothing catches is reported at once.
    OBObjectBase* throwing = Literal({{"valueOf", Method(Throws)}});
    RValue t = Obj(throwing);
    // The returned status is not checked here; what counts is that the error from inside valueOf
    // is reported and not replaced by the conversion error.
    JS_LooseEquals(&result, &t, &y);
    EXPECT_EQ(TakeError(), Uncaught("SyntaxError: inside valueOf"));
}

TEST_F(Operators, RelationalComparison)
{
    struct Case {
        RValue x, y;
        int less; // 1, 0, or -1 for undefined
    } cases[] = {
        {Str("a"), Str("b"), 1},       {Str("ab"), Str("a"), 0},    {Str(""), Str("a"), 1},
        {Str("a"), Str(""), 0},        {Str("a"), Str("a"), 0},     {Num(1), Num(NAN), -1},
        {Num(-INFINITY), Num(-1e308), 1}, {Num(INFINITY), Num(INFINITY), 0}, {Num(1e308), Num(INFINITY), 1},
        {Num(0.0), Num(-0.0), 0},      {Str("10"), Num(9), 0},      {Str("10"), Str("9"), 1},
        {Str("\xEF\xBD\xA1"), Str("\xF0\x9F\x98\x80"), 1}, // U+FF61 < U+1F600 by code point (not by UTF-16 unit)
        {Bool(false), Bool(true), 1},  {Null(), Num(1), 1},         {Undefined(), Num(1), -1},
    };
    for (Case& c : cases) {
        RValue result;
        // Unlike JS_LooseEquals, JS_Compare also sets the kind: a number when the answer is 1 or
        // 0, and undefined when the operands have no order, as with 1 and NaN. In that last case
        // the value word is not examined.
        EXPECT_EQ(JS_Compare(&result, &c.x, &c.y, true), JS_DONE);
        if (c.less < 0) {
            EXPECT_EQ(Kind(result), KIND_UNDEFINED) << AsText(c.x) << " < " << AsText(c.y);
        } else {
            EXPECT_EQ(Kind(result), KIND_NUMBER);
            EXPECT_EQ(result.val, c.less) << AsText(c.x) << " < " << AsText(c.y);
        }
    }
    // The order of the two conversions follows the left-first flag.
    OBObjectBase* stubborn = Literal({{"valueOf", Method(ReturnsSelf)}, {"toString", Method(ReturnsSelf)}});
    RValue result, x = Obj(stubborn), y = Num(1);
    // The object is passed second, yet the message calls it the left argument. With the flag false
    // the operands arrive swapped, as when a > b is worked out as b < a, so the second one is the
    // left one in the script.
    EXPECT_EQ(JS_Compare(&result, &y, &x, false), JS_NOT_CONVERTIBLE);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Comparison failed to convert left argument to primitive value."));
}

TEST_F(Operators, SameValue)
{
    RValue t1 = Bool(true), t2 = Bool(true), z = Num(0.0), nz = Num(-0.0), nan = Num(NAN), i = I32(1), one = Num(1);
    // The rules differ from strict equality: two true booleans do not match here, though 0 and -0
    // do, and NaN still differs from itself.
    EXPECT_FALSE(JS_SameValue(&t1, &t2));
    EXPECT_TRUE(JS_SameValue(&z, &nz));
    EXPECT_FALSE(JS_SameValue(&nan, &nan));
    // An integer 1 and a real 1 differ because their kinds differ, whereas StrictEquality expects
    // the integer 5 to equal the real 5.
    EXPECT_FALSE(JS_SameValue(&i, &one));
    RValue a = Str("x"), b = Str("x"), u = Undefined();
    EXPECT_TRUE(JS_SameValue(&a, &b));
    EXPECT_TRUE(JS_SameValue(&u, &u));
    EXPECT_TRUE(JS_IsNonFinite(INFINITY));
    EXPECT_TRUE(JS_IsNonFinite(NAN));
    // 1e308 lies close to the top of the range of a double but is still finite. NaN counts as
    // non-finite along with infinity.
    EXPECT_FALSE(JS_IsNonFinite(1e308));
}

TEST_F(Operators, InstanceOfAndItsErrors)
{
    RValue objectConstructor = Get(Global(), "Object");
    OBObjectBase* plain = JS_NewPlainObject();
    RValue result = Undefined();
    // The function comes first and the tested value second, the reverse of how a script writes "v
    // instanceof f".
    RValue args[] = {objectConstructor, Obj(plain)};
    JS_InstanceOf(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.kind, KIND_BOOL);
    EXPECT_EQ(result.val, 1);
    // A primitive on the left is not an instance of anything; that is a plain false and not an
    // error.
    RValue notObject[] = {objectConstructor, Num(3)};
    JS_InstanceOf(result, nullptr, nullptr, 2, notObject);
    EXPECT_EQ(result.val, 0);
    EXPECT_TRUE(Errors().empty());
    // The rows stop at different checks, so a change in the order of those checks can alter which
    // message appears. The fields f and v are in the order of the arguments.
    struct Case {
        RValue f, v;
        const char* error;
    } cases[] = {
        {Obj(plain), Obj(plain), "TypeError: Trying to find instances of something which isn't a function (2)"},
        {Num(1), Obj(plain), "TypeError: Trying to look for instances of something which isn't an object"},
        {objectConstructor, Unset(), "ReferenceError: lhs of instanceof does not exist"},
        {Unset(), Obj(plain), "ReferenceError: rhs of instanceof does not exist"},
        {Method(ValueOfFive), Obj(plain), "TypeError: Left-hand side of instanceof is not an object"},
    };
    for (Case& c : cases) {
        RValue pair[] = {c.f, c.v};
        JS_InstanceOf(result, nullptr, nullptr, 2, pair);
        EXPECT_EQ(TakeError(), Uncaught(c.error));
    }
    // Clearing the hook on a function made just for this case leaves the others untouched. The
    // object is still a function but has no instance test, which gives the text ending in "(1)",
    // while a plain object gives "(2)".
    CScriptRef* noTest = JS_NewBuiltinFunction(ValueOfFive, 0, false);
    noTest->hasInstance = nullptr;
    RValue pair[] = {Obj(noTest), Obj(plain)};
    JS_InstanceOf(result, nullptr, nullptr, 2, pair);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Trying to find instances of something which isn't a function (1)"));
}

TEST_F(Operators, NewAndItsErrors)
{
    RValue result = Undefined();
    RValue withConstructor[] = {Obj(JS_NewBuiltinFunction(ValueOfFive, 0, true))};
    JS_New(result, nullptr, nullptr, 1, withConstructor);
    // The handler answers with the number 5, but new still has to yield an object. The assertion
    // stops the test here because the next line dereferences result.pObj.
    ASSERT_NE(JS_ObjectIn(&result), nullptr);
    EXPECT_EQ(result.pObj->prototype, g_JSLayer.objectPrototype);
    struct Case {
        RValue f;
        const char* error;
    } cases[] = {
        {Method(ValueOfFive), "TypeError: Trying to construct something that does not have a constructor"},
        {Obj(JS_NewPlainObject()), "TypeError: Trying to construct something that isn't a function"},
        {Unset(), "ReferenceError: Trying to find a constructor which does not exist"},
        {Num(2), "TypeError: Trying to construct something which isn't an object"},
    };
    for (Case& c : cases) {
        JS_New(result, nullptr, nullptr, 1, &c.f);
        EXPECT_EQ(TakeError(), Uncaught(c.error));
    }
}

TEST_F(Operators, ForInOfUndefinedOrNullMakesNoLoop)
{
    for (RValue v : {Undefined(), Null(), Unset()}) {
        // Starts as a number, so finding undefined afterwards shows that the call wrote the
        // result.
        RValue result = Num(1);
        JS_ForInIteratorBegin(result, nullptr, nullptr, 1, &v);
        EXPECT_EQ(Kind(result), KIND_UNDEFINED);
    }
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(JS_ForInLoop_Count(), 0);
    RValue number = Num(3), result = Undefined();
    // A number has nothing to enumerate but does open a loop. That loop is counted until
    // JS_ForInIteratorDelete removes it, so a missing delete would leave the count at 1.
    JS_ForInIteratorBegin(result, nullptr, nullptr, 1, &number);
    EXPECT_EQ(Kind(result), KIND_ITERATOR);
    EXPECT_EQ(JS_ForInLoop_Count(), 1);
    JS_ForInIteratorDelete(result, nullptr, nullptr, 1, &result);
    EXPECT_EQ(JS_ForInLoop_Count(), 0);
}

} // namespace
