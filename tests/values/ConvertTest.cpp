// Engine conversions, the argument getters with their messages, and the C
// runtime's number parsing as scripts see it.
#include "values/ValueTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using Conversions = ValueTest;
using Getters = ValueTest;

TEST(CrtNumbers, DecimalOnlyLikeTheOriginalRuntime)
{
    // consumed is how far the end pointer moved. It is 0 when no number was found, even after a
    // sign, as in "- 5". An exponent without digits is left unread, so "1e" consumes 1. Hex is not
    // recognised: "0x1F" stops after the zero, and "-0x10" after the sign and the zero.
    struct Case {
        const char* text;
        double value;
        size_t consumed;
    } cases[] = {
        {"2.5abc", 2.5, 3}, {"  -12", -12, 5}, {"+.5", 0.5, 3}, {"1e3", 1000, 3}, {"1e", 1, 1},
        {"0x1F", 0, 1}, {"-0x10", 0, 2}, {"inf", 0, 0}, {"INFINITY", 0, 0}, {"nan", 0, 0},
        {"-inf", 0, 0}, {".", 0, 0}, {"", 0, 0}, {"- 5", 0, 0}, {"00x5", 0, 2}, {"1e400", INFINITY, 5},
    };
    for (const Case& c : cases) {
        const char* end;
        EXPECT_EQ(Crt_StrToD(c.text, &end), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << c.text;
        EXPECT_EQ(Crt_Atof(c.text), c.value) << c.text;
    }
    // Negative zero compares equal to 0, so the table can't show that the sign was kept.
    EXPECT_TRUE(std::signbit(Crt_Atof("-0x10")));
    EXPECT_EQ(Crt_Atof(nullptr), 0);
}

TEST(CrtNumbers, IntegerParsingWithA32BitLong)
{
    EXPECT_EQ(Crt_StrToL32("123xyz"), 123);
    EXPECT_EQ(Crt_StrToL32(" -42"), -42);
    // Values that do not fit are clamped to the nearest 32 bit limit and not wrapped, whatever the
    // width of long on the platform.
    EXPECT_EQ(Crt_StrToL32("3000000000"), INT32_MAX);
    EXPECT_EQ(Crt_StrToL32("-3000000000"), INT32_MIN);
    EXPECT_EQ(Crt_StrToL32("0x10"), 0);
    EXPECT_EQ(Crt_StrToL32("abc"), 0);
    EXPECT_EQ(Crt_StrToI64("ff", 16), 255);
    // In base 16 the 0x prefix is optional, whereas the decimal parser above stops at the x and
    // gives 0.
    EXPECT_EQ(Crt_StrToI64("0xff", 16), 255);
    EXPECT_EQ(Crt_StrToI64("99999999999999999999", 10), INT64_MAX);
    EXPECT_EQ(Crt_StrToI64("-12", 10), -12);
}

TEST_F(Conversions, ToRealOfEveryKind)
{
    RValue s = Str("2.5 and letters");
    EXPECT_EQ(RValue_ToReal(&s), 2.5);
    RValue hex = Str("0x10");
    EXPECT_EQ(RValue_ToReal(&hex), 0);
    // There are two ways for a string to be empty of text: no holder at all, and a holder whose
    // text is null. Both must convert to 0 without an error.
    RValue noHolder = MakeKind(KIND_STRING);
    EXPECT_EQ(RValue_ToReal(&noHolder), 0);
    RValue noText = Str(nullptr);
    EXPECT_EQ(RValue_ToReal(&noText), 0);
    // 2 to the power 40 fits a double exactly, so the comparison needs no tolerance.
    RValue i64 = I64(1LL << 40);
    EXPECT_EQ(RValue_ToReal(&i64), 1099511627776.0);
    RValue undef = MakeKind(KIND_UNDEFINED);
    EXPECT_EQ(RValue_ToReal(&undef), 0);
    RValue b = Bool(1);
    EXPECT_EQ(RValue_ToReal(&b), 1);
    RValue i = I32(-7);
    EXPECT_EQ(RValue_ToReal(&i), -7);
    EXPECT_TRUE(Errors().empty());

    struct Bad {
        uint32_t kind;
        const char* message;
    } bad[] = {
        {KIND_PTR, "REAL argument incorrect type 3"}, {KIND_OBJECT, "REAL argument incorrect type 6"},
        {KIND_VEC3, "REAL argument incorrect type 4"}, {KIND_NULL, "REAL argument incorrect type 12"},
        {KIND_ACCESSOR, "REAL argument incorrect type 11"}, {KIND_UNSET, "REAL argument is unset"},
    };
    // A refused kind gives 0 as well, so the error text is what separates it from a real zero. The
    // number in the message is the kind, except for an unset value, which has its own wording.
    for (const Bad& c : bad) {
        RValue v = MakeKind(c.kind);
        EXPECT_EQ(RValue_ToReal(&v), 0);
        EXPECT_EQ(TakeError(), c.message);
    }
    RValue_Free(&s);
    RValue_Free(&hex);
    RValue_Free(&noText);
}

TEST_F(Conversions, IntegerPointerAndBoolConversions)
{
    RValue n1 = Num(3.99), n2 = Num(-3.99), big = Num(1e10), nan = Num(NAN);
    EXPECT_EQ(RValue_ToInt32(&n1), 3);
    EXPECT_EQ(RValue_ToInt32(&n2), -3);
    // Doubles are cut toward zero, but one outside the 32 bit range, or NaN, gives INT32_MIN. Even
    // a large positive number such as 1e10 turns negative.
    EXPECT_EQ(RValue_ToInt32(&big), INT32_MIN);
    EXPECT_EQ(RValue_ToInt32(&nan), INT32_MIN);
    RValue wide = I64((1LL << 32) + 5);
    // A 64 bit integer keeps its low 32 bits instead, so 2^32 + 5 becomes 5.
    EXPECT_EQ(RValue_ToInt32(&wide), 5);
    RValue s = Str("77 apples"), sBig = Str("5000000000");
    EXPECT_EQ(RValue_ToInt32(&s), 77);
    // Text takes a third way and is clamped, so "5000000000" gives INT32_MAX. The 64 bit
    // conversion of the same text keeps the full value.
    EXPECT_EQ(RValue_ToInt32(&sBig), INT32_MAX);
    EXPECT_EQ(RValue_ToInt64(&sBig), 5000000000LL);
    EXPECT_EQ(RValue_ToInt64(&big), 10000000000LL);
    RValue neg = I32(-2);
    EXPECT_EQ(RValue_ToInt64(&neg), -2);

    RValue ff = Str("ff");
    // Text is read as hexadecimal when converted to a pointer, so "ff" is 255 here, while the
    // integer conversions read text as decimal.
    EXPECT_EQ(RValue_ToPointer(&ff), 255);
    int marker = 0;
    RValue p = Ptr(&marker);
    EXPECT_EQ(RValue_ToPointer(&p), reinterpret_cast<intptr_t>(&marker));
    EXPECT_EQ(RValue_ToInt64(&p), reinterpret_cast<intptr_t>(&marker));
    EXPECT_EQ(RValue_ToInt32(&p), static_cast<int32_t>(reinterpret_cast<intptr_t>(&marker)));
    RValue obj = MakeKind(KIND_OBJECT);
    // An object gives a null pointer without an error, though the other three conversions refuse
    // it in the table below.
    EXPECT_EQ(RValue_ToPointer(&obj), 0);
    EXPECT_TRUE(Errors().empty());

    RValue half = Num(0.5), more = Num(0.51), s06 = Str("0.6"), i1 = I32(1), i0 = I32(0), l1 = I64(1);
    // The limit is strict: exactly 0.5 is false and 0.51 is true. Text is parsed as a number
    // first, so "0.6" is true because of its value and not because it is non-empty.
    EXPECT_FALSE(RValue_ToBool(&half));
    EXPECT_TRUE(RValue_ToBool(&more));
    EXPECT_TRUE(RValue_ToBool(&s06));
    EXPECT_TRUE(RValue_ToBool(&i1));
    EXPECT_FALSE(RValue_ToBool(&i0));
    EXPECT_TRUE(RValue_ToBool(&l1));
    EXPECT_TRUE(RValue_ToBool(&p));
    RValue noHolder = MakeKind(KIND_STRING);
    EXPECT_FALSE(RValue_ToBool(&noHolder));
    EXPECT_TRUE(Errors().empty());

    struct Bad {
        uint32_t kind;
        // Selects the conversion in the switch below: 0 for 32 bit, 1 for 64 bit, 2 for pointer,
        // and 3 for bool through the default branch.
        int which;
        const char* message;
    } bad[] = {
        {KIND_OBJECT, 0, "I32 argument incorrect type 6"}, {KIND_UNSET, 0, "I32 argument is unset"},
        {KIND_OBJECT, 1, "I64 argument incorrect type 6"}, {KIND_UNSET, 1, "I64 argument is unset"},
        {KIND_VEC4, 2, "PTR argument incorrect type 8"}, {KIND_UNSET, 2, "PTR argument is unset"},
        {KIND_OBJECT, 3, "bool argument incorrect type 6"}, {KIND_UNSET, 3, "bool argument is unset"},
        {KIND_ITERATOR, 0, "I32 argument incorrect type 14"},
    };
    for (const Bad& c : bad) {
        RValue v = MakeKind(c.kind);
        switch (c.which) {
        case 0: EXPECT_EQ(RValue_ToInt32(&v), 0); break;
        case 1: EXPECT_EQ(RValue_ToInt64(&v), 0); break;
        case 2: EXPECT_EQ(RValue_ToPointer(&v), 0); break;
        default: EXPECT_FALSE(RValue_ToBool(&v)); break;
        }
        EXPECT_EQ(TakeError(), c.message);
    }
    for (RValue* v : {&s, &sBig, &ff, &s06})
        RValue_Free(v);
}

// What each getter gives for each kind; "!" marks the kind it refuses.
TEST_F(Getters, NumericGettersOfEveryKind)
{
    // The getters take the whole argument array and a zero-based index, so the numbers beside the
    // entries are what the calls below use. Inserting an entry in the middle would shift them all.
    RValue args[] = {
        Num(-2.75),   // 0
        Num(INFINITY), // 1
        Num(NAN),     // 2
        Bool(0.3),    // 3
        Str("12"),    // 4
        Str(" 0x1F "), // 5
        Str("12abc"), // 6
        I32(-1),      // 7
        I64((1LL << 32) + 7), // 8
        Num(1e10),    // 9
        Num(-1.0),    // 10
    };
    EXPECT_EQ(OBGR(args, 0), -2.75);
    // Infinity and NaN held as numbers are replaced by 0, so a built-in never sees them from a
    // numeric argument.
    EXPECT_EQ(OBGR(args, 1), 0);
    EXPECT_EQ(OBGR(args, 2), 0);
    EXPECT_EQ(OBGR(args, 3), 0.3);
    EXPECT_EQ(OBGR(args, 4), 12);
    // The getter parses text by other rules than RValue_ToReal: it accepts hex and surrounding
    // spaces, and the whole text must be a number. "12abc" therefore gives NaN and not 12, and
    // this NaN is not turned into 0.
    EXPECT_EQ(OBGR(args, 5), 31);
    EXPECT_TRUE(std::isnan(OBGR(args, 6)));
    EXPECT_EQ(OBGR(args, 7), -1);
    EXPECT_EQ(OBGR(args, 8), 4294967303.0);

    EXPECT_EQ(OBGF(args, 0), -2.75f);
    EXPECT_EQ(OBGF(args, 1), 0.0f);
    EXPECT_EQ(OBGF(args, 7), -1.0f);

    EXPECT_EQ(OBGI32(args, 0), -2);
    EXPECT_EQ(OBGI32(args, 1), 0);
    EXPECT_EQ(OBGI32(args, 2), 0);
    EXPECT_EQ(OBGI32(args, 4), 12);
    // The text "12abc" becomes NaN first and then 0, unlike RValue_ToInt32, which gives INT32_MIN
    // for a NaN.
    EXPECT_EQ(OBGI32(args, 6), 0); // NaN
    EXPECT_EQ(OBGI32(args, 8), 7);
    EXPECT_EQ(OBGI32(args, 9), INT32_MIN);

    EXPECT_EQ(OBGU32(args, 10), 0xFFFFFFFFu);
    // The number passes through 64 bits and keeps the low 32, so 1e10 becomes 1410065408. The
    // signed getter above gives INT32_MIN for the same argument.
    EXPECT_EQ(OBGU32(args, 9), static_cast<uint32_t>(10000000000LL));
    EXPECT_EQ(OBGU32(args, 7), 0xFFFFFFFFu);
    EXPECT_EQ(OBGU32(args, 5), 31u);

    EXPECT_EQ(OBGI64(args, 9), 10000000000LL);
    EXPECT_EQ(OBGI64(args, 7), -1);
    EXPECT_EQ(OBGI64(args, 2), 0);
    EXPECT_EQ(OBGI64(args, 4), 12);

    EXPECT_TRUE(OBGB(args, 3)); // a bool is true when not 0.0
    RValue n03 = Num(0.3), n06 = Num(0.6);
    // The same 0.3 is true as a bool but false as a number, because numbers must be above 0.5.
    // This also makes -1 false, although it is not zero.
    EXPECT_FALSE(OBGB(&n03, 0));
    EXPECT_TRUE(OBGB(&n06, 0));
    EXPECT_FALSE(OBGB(args, 7));
    EXPECT_TRUE(OBGB(args, 8));

    EXPECT_EQ(OBGPtr(args, 0), -2);
    EXPECT_EQ(OBGPtr(args, 7), -1);
    EXPECT_EQ(OBGPtr(args, 8), (1LL << 32) + 7);
    // The variable is never given a value, since only its address is used.
    int marker;
    RValue p = Ptr(&marker);
    EXPECT_EQ(OBGPtr(&p, 0), reinterpret_cast<intptr_t>(&marker));
    EXPECT_TRUE(Errors().empty());
    for (RValue& v : args)
        RValue_Free(&v);
}

TEST_F(Getters, RefusedKindsGiveTheExactMessages)
{
    // Text and bool are in this list because only some getters refuse them: OBGF, OBGB and OBGPtr
    // turn down text that OBGR would parse, and OBGPtr turns down a bool as well.
    RValue args[] = {
        MakeKind(KIND_ARRAY), MakeKind(KIND_UNDEFINED), Str("text"), Bool(1), MakeKind(KIND_PTR),
        MakeKind(KIND_NULL), MakeKind(KIND_UNSET), MakeKind(KIND_VEC3),
    };
    struct Case {
        int getter;
        // Counted from zero, while the messages count arguments from one, so index 0 appears as
        // argument 1.
        int index;
        const char* message;
    } cases[] = {
        {0, 0, "test_builtin argument 1 incorrect type (array) expecting a Number (OBGR)"},
        {0, 1, "test_builtin argument 2 incorrect type (undefined) expecting a Number (OBGR)"},
        {0, 4, "test_builtin argument 5 incorrect type (ptr) expecting a Number (OBGR)"},
        {1, 2, "test_builtin argument 3 incorrect type (string) expecting a Number (OBGF)"},
        {1, 5, "test_builtin argument 6 incorrect type (null) expecting a Number (OBGF)"},
        {2, 1, "test_builtin argument 2 incorrect type (undefined) expecting a Number (OBGI32)"},
        {2, 6, "test_builtin argument 7 incorrect type (unknown) expecting a Number (OBGI32)"},
        {3, 0, "test_builtin argument 1 incorrect type (array) expecting a Number (OBGU32)"},
        {4, 5, "test_builtin argument 6 incorrect type (null) expecting a Number"},
        {5, 2, "test_builtin argument 3 incorrect type (string) expecting a Number (OBGB)"},
        {5, 7, "test_builtin argument 8 incorrect type (vec3) expecting a Number (OBGB)"},
        {6, 3, "test_builtin argument 4 incorrect type (bool) expecting a Number or Pointer"},
        {6, 2, "test_builtin argument 3 incorrect type (string) expecting a Number or Pointer"},
        {7, 1, "test_builtin argument 2 incorrect type (undefined) expecting a String (OBGS)"},
        {7, 4, "test_builtin argument 5 incorrect type (ptr) expecting a String (OBGS)"},
        {7, 0, "test_builtin argument 1 incorrect type (array) expecting a String (OBGS)"},
    };
    for (const Case& c : cases) {
        // The getter number picks the call and also the value expected on refusal: zero or false
        // for the numeric ones, -1 for OBGPtr and null for OBGS. The messages of getters 4 and 6
        // carry no getter name at the end.
        switch (c.getter) {
        case 0: EXPECT_EQ(OBGR(args, c.index), 0); break;
        case 1: EXPECT_EQ(OBGF(args, c.index), 0); break;
        case 2: EXPECT_EQ(OBGI32(args, c.index), 0); break;
        case 3: EXPECT_EQ(OBGU32(args, c.index), 0u); break;
        case 4: EXPECT_EQ(OBGI64(args, c.index), 0); break;
        case 5: EXPECT_FALSE(OBGB(args, c.index)); break;
        case 6: EXPECT_EQ(OBGPtr(args, c.index), -1); break;
        default: EXPECT_EQ(OBGS(args, c.index), nullptr); break;
        }
        EXPECT_EQ(TakeError(), c.message);
    }
    // Only the text entry holds a counted reference. The other entries have nothing to release.
    RValue_Free(&args[2]);
}

TEST_F(Getters, ObjectsWithoutTheObjectLayerReadAsZero)
{
    RValue obj = MakeKind(KIND_OBJECT);
    EXPECT_EQ(OBGR(&obj, 0), 0);
    EXPECT_EQ(OBGI32(&obj, 0), 0);
    EXPECT_TRUE(Errors().empty());
    // OBGF gives 0 like the two getters above but refuses the object, so the difference shows only
    // in the error.
    EXPECT_EQ(OBGF(&obj, 0), 0);
    EXPECT_EQ(TakeError(), "test_builtin argument 1 incorrect type (object) expecting a Number (OBGF)");
}

TEST_F(Getters, StringGetterGivesOwnTextOrANewTextForm)
{
    RValue s = Str("abc");
    // The pointers themselves are compared: a string argument lends its own text and makes no
    // copy. The caller must not free it, and it lasts only as long as the string does.
    EXPECT_EQ(OBGS(&s, 0), s.pRefString->text);
    RValue noHolder = MakeKind(KIND_STRING);
    // A string without a holder gives null and no error, so null alone does not mean that the
    // argument was refused.
    EXPECT_EQ(OBGS(&noHolder, 0), nullptr);
    struct Case {
        RValue v;
        // Whole numbers print without decimals and 0.5 with two. An object gives the word null as
        // text, not a null pointer.
        const char* text;
    } cases[] = {
        {Num(3), "3"}, {Num(0.5), "0.50"}, {Bool(1), "1"}, {I32(-4), "-4"}, {I64(1LL << 40), "1099511627776"},
        {MakeKind(KIND_OBJECT), "null"},
    };
    for (Case& c : cases) {
        const char* t = OBGS(&c.v, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, c.text);
        // For kinds other than string the text is newly allocated and belongs to the caller, who
        // returns it to the MemoryManager. The caller has to look at the argument's kind to know
        // whether to free, since the return type is the same in both cases.
        MemoryManager::Free(const_cast<char*>(t));
    }
    EXPECT_TRUE(Errors().empty());
    RValue_Free(&s);
}

} // namespace
