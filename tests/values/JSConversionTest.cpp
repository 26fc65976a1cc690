// The object layer's conversions and type tests, and number to text.
#include "values/ValueTestSupport.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_NumberText.h"
#include "files/javascript/JS_ToObject.h"

namespace {

using JSConversions = ValueTest;

// Converts one text and hands back the number. The result starts as -999, so a conversion that
// reports JS_DONE without writing shows up as a wrong value. The string can be freed before the
// return because the result is a plain number and holds no reference to it.
double ToNumber(const char* text)
{
    RValue s = Str(text);
    RValue r = Num(-999);
    EXPECT_EQ(JS_ToNumber(&r, &s), JS_DONE);
    EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER);
    RValue_Free(&s);
    return r.val;
}

// A digit count of 0 asks for the shortest text that reads back to the same double.
std::string Format(double d)
{
    char text[256];
    EXPECT_NE(JS_FormatNumber(text, d, 0, sizeof text), nullptr) << d;
    return text;
}

TEST_F(JSConversions, ToNumberStringGrammar)
{
    // White space goes at both ends but not inside, so " 12 " is 12 and "1 2" is NaN. Hexadecimal
    // takes no sign and ends as a signed 32-bit value: 0xFFFFFFFF gives -1 and 0x100000000 wraps
    // to 0. "Infinity" must match in full and in case. Some literals are split in two because a
    // hex escape takes in every hex digit that follows: joined up, "\x80" and "7" would be read as
    // one escape.
    struct Case {
        const char* text;
        double value; // NaN for NaN
    } cases[] = {
        {"", 0}, {"   \t\r\n ", 0}, {" 12 ", 12}, {"12abc", NAN}, {"0x1F", 31}, {"0X1f", 31},
        {"0x", NAN}, {"0xg", NAN}, {"0x100000000", 0}, {"0xFFFFFFFF", -1}, {" 0x10 ", 16}, {"0x10z", NAN},
        {"Infinity", INFINITY}, {"+Infinity", INFINITY}, {"-Infinity", -INFINITY}, {"infinity", NAN},
        {"Infinit", NAN}, {" Infinity x", NAN}, {"-5", -5}, {".", NAN}, {".5", 0.5}, {"1e3", 1000},
        {"abc", NAN}, {"\xC3\xA9", NAN}, {"\xE3\x80\x80" "7\xEF\xBB\xBF", 7}, {"\xC2\xA0" "8", 8},
        {"8\xE2\x80\xA9", 8}, {"\xE2\x80\x8B" "9", 9}, {"-0x10", NAN}, {"inf", NAN}, {"nan", NAN},
        {"1e", NAN}, {"+", NAN}, {"- 1", NAN}, {"1 2", NAN}, {"\xE0", NAN}, {"5\xE0", NAN},
    };
    for (const Case& c : cases) {
        double v = ToNumber(c.text);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(v)) << '"' << c.text << "\" gave " << v;
            // NaN never compares equal, so the bits are compared instead: the conversion must give
            // this one pattern, not just some NaN.
            EXPECT_EQ(std::bit_cast<uint64_t>(v), 0x7FFFFFFFFFFFFFFFull) << c.text;
        } else {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
    // A string value without a holder converts like the empty text, to 0. The -1 put in first
    // shows that the result really was written.
    RValue noHolder = MakeKind(KIND_STRING);
    RValue r = Num(-1);
    JS_ToNumber(&r, &noHolder);
    EXPECT_EQ(r.val, 0);
}

TEST_F(JSConversions, ToNumberOfOtherKinds)
{
    struct Case {
        RValue v;
        double value;
    } cases[] = {
        {Num(2.5), 2.5}, {Bool(1), 1}, {I32(-3), -3}, {I64(1LL << 40), 1099511627776.0},
        {MakeKind(KIND_NULL), 0}, {MakeKind(KIND_UNDEFINED), NAN},
    };
    for (Case& c : cases) {
        // Starting from KIND_UNSET makes the kind check below prove that the conversion set the
        // kind as well as the value.
        RValue r = MakeKind(KIND_UNSET);
        EXPECT_EQ(JS_ToNumber(&r, &c.v), JS_DONE);
        EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(r.val));
        } else {
            EXPECT_EQ(r.val, c.value);
        }
    }
    // Engine kinds leave the result as the caller prepared it.
    for (uint32_t k : {uint32_t{KIND_ARRAY}, uint32_t{KIND_PTR}, uint32_t{KIND_VEC3}, uint32_t{KIND_UNSET}}) {
        RValue v = MakeKind(k);
        RValue r = Num(42);
        // JS_DONE alone does not mean that a number was produced: for these kinds the 42 survives,
        // so a caller has to put a sensible default in the result before the call.
        EXPECT_EQ(JS_ToNumber(&r, &v), JS_DONE);
        EXPECT_EQ(r.val, 42);
    }
    // An object without the object layer has no valueOf or toString.
    RValue obj = MakeKind(KIND_OBJECT);
    RValue r = Num(42);
    EXPECT_EQ(JS_ToNumber(&r, &obj), JS_NOT_CONVERTIBLE);
    EXPECT_EQ(r.val, 42);
    // The refusal is told by the return code alone; no runtime error is raised, so a caller that
    // ignores the code sees nothing.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(JSConversions, FormatNumberShortestDigits)
{
    // These cases pin where plain digits give way to an exponent. 1e20 is written out and 1e21 is
    // not, yet 1.5e21 still is, so the number of significant digits counts along with the size;
    // 0.00000123 against 1e-7 shows the same at the small end. Negative zero keeps its sign here,
    // unlike in JS_ToString. 9007199254740993 is 2^53 + 1, which no double holds: the literal is
    // already ...992 before it is formatted.
    struct Case {
        double d;
        const char* text;
    } cases[] = {
        {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {123.456, "123.456"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {1e21, "1e+21"},
        {1e20, "100000000000000000000"}, {1.5e21, "1500000000000000000000"}, {1.2e22, "1.2e+22"},
        {0.000001, "0.000001"}, {0.0000001, "1e-7"}, {0.00000123, "0.00000123"},
        {0.000000123, "1.23e-7"}, {-2.5, "-2.5"}, {123, "123"}, {-1e-7, "-1e-7"},
        {NAN, "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {0.0, "0"}, {-0.0, "-0"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"}, {9007199254740993.0, "9007199254740992"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.d), c.text) << c.d;
    // Every double formats to a text that reads back to it.
    for (double d : {0.1 + 0.2, 1e-300, 6.02214076e23, 4.9406564584124654e-324, 1234567.890123})
        EXPECT_EQ(std::strtod(Format(d).c_str(), nullptr), d);
}

TEST_F(JSConversions, FormatNumberBuffersAndDigitCounts)
{
    char text[256];
    // On success the returned pointer stands on the terminator, so a caller can append there:
    // "0.667" is five characters and end is text + 5.
    char* end = JS_FormatNumber(text, 2.0 / 3, 3, sizeof text);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(text, "0.667");
    EXPECT_EQ(end, text + 5);
    JS_FormatNumber(text, 1.5, 5, sizeof text); // trailing zeros dropped
    EXPECT_STREQ(text, "1.5");
    JS_FormatNumber(text, 0.1, -4, sizeof text); // a negative count is 0
    EXPECT_STREQ(text, "0.1");
    // The size check is stricter than the text needs: "1.5" would fit in 4 bytes, but 9 are
    // refused, and so is NaN. A larger digit count needs a larger buffer, as 19 bytes are too few
    // for 10 digits.
    EXPECT_EQ(JS_FormatNumber(text, 1.5, 0, 9), nullptr);
    EXPECT_EQ(JS_FormatNumber(text, NAN, 0, 9), nullptr);
    EXPECT_EQ(JS_FormatNumber(text, 1.5, 10, 19), nullptr);
    // The laid-out text must fit: 1e20 needs 22 bytes.
    EXPECT_EQ(JS_FormatNumber(text, 1e20, 0, 21), nullptr);
    // 1e20 is 21 digits, and the terminator makes 22.
    EXPECT_NE(JS_FormatNumber(text, 1e20, 0, 22), nullptr);
    // The third argument is the place of the decimal point counted from the first digit: "15" with
    // 1 is 1.5, with 22 it is 1.5e21, too long for 7 bytes. The comma expression in the next check
    // drops the returned pointer and compares the buffer.
    EXPECT_EQ(JS_LayoutDigits(text, "15", 22, false, 7), nullptr);
    EXPECT_STREQ((JS_LayoutDigits(text, "15", 1, true, 8), text), "-1.5");
}

TEST_F(JSConversions, ToStringOfEveryKind)
{
    // Negative zero loses its sign on this path, though JS_FormatNumber gives "-0". Kinds without
    // a text of their own, such as arrays, give a placeholder and still return JS_DONE.
    struct Case {
        RValue v;
        const char* text;
    } cases[] = {
        {Num(-0.0), "0"}, {Num(1e21), "1e+21"}, {Num(123), "123"}, {I32(5), "5"}, {I64(-7), "-7"},
        {Num(NAN), "NaN"}, {Num(-INFINITY), "-Infinity"}, {MakeKind(KIND_UNDEFINED), "undefined"},
        {MakeKind(KIND_NULL), "null"}, {Bool(1), "true"}, {Bool(0), "false"}, {MakeKind(KIND_ARRAY), "[[unknown]]"},
        {MakeKind(KIND_PTR), "[[unknown]]"},
    };
    for (Case& c : cases) {
        RValue r;
        EXPECT_EQ(JS_ToString(&r, &c.v), JS_DONE);
        EXPECT_STREQ(RValue_GetStringText(&r), c.text);
        RValue_Free(&r);
    }
    RValue s = Str("same"), r;
    JS_ToString(&r, &s);
    // A string converts to itself: the result shares the holder and adds a reference, so both
    // values have to be freed.
    EXPECT_EQ(r.pRefString, s.pRefString);
    EXPECT_EQ(s.pRefString->refCount, 2);
    RValue_Free(&r);
    RValue_Free(&s);
    RValue obj = MakeKind(KIND_OBJECT);
    EXPECT_EQ(JS_ToString(&r, &obj), JS_NOT_CONVERTIBLE);
}

TEST_F(JSConversions, ToBooleanAndPrimitive)
{
    RValue zero = Str("0"), empty = Str(""), nan = Num(NAN), negZero = Num(-0.0), i = I64(3);
    // A string is judged by whether it is empty, not by the number in it, so "0" is true.
    EXPECT_TRUE(JS_ToBoolean(&zero));
    EXPECT_FALSE(JS_ToBoolean(&empty));
    EXPECT_FALSE(JS_ToBoolean(&nan));
    EXPECT_FALSE(JS_ToBoolean(&negZero));
    EXPECT_TRUE(JS_ToBoolean(&i));
    RValue obj = MakeKind(KIND_OBJECT), undef = MakeKind(KIND_UNDEFINED), nul = MakeKind(KIND_NULL);
    EXPECT_TRUE(JS_ToBoolean(&obj));
    EXPECT_FALSE(JS_ToBoolean(&undef));
    EXPECT_FALSE(JS_ToBoolean(&nul));
    EXPECT_TRUE(Errors().empty());
    RValue arr = MakeKind(KIND_ARRAY);
    // An array is not converted by any rule: the answer is false and a runtime error names the
    // kind, 2. TakeError also clears the error, so the next check starts afresh.
    EXPECT_FALSE(JS_ToBoolean(&arr));
    EXPECT_EQ(TakeError(), "unhandled type (2) for JS_ToBoolean");

    // The result already holds a string on entry. Afterwards it shares the holder of zero, not a
    // copy, which is why r and zero are each freed below.
    RValue r = Str("old");
    EXPECT_EQ(F_JS_ToPrimitive(&r, &zero, 0), JS_DONE);
    EXPECT_EQ(r.pRefString, zero.pRefString);
    EXPECT_EQ(F_JS_ToPrimitive(&r, &arr, 0), JS_NOT_CONVERTIBLE);
    EXPECT_EQ(TakeError(), "unhandled type for F_JS_ToPrimitive (2)");
    RValue_Free(&r);
    RValue_Free(&zero);
    RValue_Free(&empty);
}

TEST_F(JSConversions, IntegerConversions)
{
    // The fraction is cut toward zero first, then the value is reduced modulo 2^32 or 2^16. So
    // -1.5 becomes -1, which is 4294967295 or 65535 unsigned, and 65537.9 becomes 65537, which is
    // 1 in 16 bits. 1e300 is a multiple of 2^32 and gives 0. JS_ToInteger only cuts the fraction:
    // it keeps 1e300 and infinity, and turns NaN into 0.
    struct Case {
        double x;
        double int32, uint32, uint16, integer;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0, 0, 2147483648.0},
        {4294967296.0, 0, 0, 0, 4294967296.0},
        {-1.5, -1, 4294967295.0, 65535, -1},
        {1e300, 0, 0, 0, 1e300},
        {-1, -1, 4294967295.0, 65535, -1},
        {NAN, 0, 0, 0, 0},
        {INFINITY, 0, 0, 0, INFINITY},
        {65537.9, 65537, 65537, 1, 65537},
    };
    for (const Case& c : cases) {
        RValue v = Num(c.x), r = MakeKind(KIND_UNSET);
        EXPECT_EQ(JS_ToInt32(&r, &v), JS_DONE);
        EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER);
        EXPECT_EQ(r.val, c.int32) << c.x;
        JS_ToUint32(&r, &v);
        EXPECT_EQ(r.val, c.uint32) << c.x;
        JS_ToUint16(&r, &v);
        EXPECT_EQ(r.val, c.uint16) << c.x;
        EXPECT_EQ(JS_ToInteger(&v), c.integer) << c.x;
    }
    // A string goes through the number grammar first, white space and hexadecimal included.
    RValue s = Str(" 0x7FFFFFFF "), r;
    JS_ToInt32(&r, &s);
    EXPECT_EQ(r.val, 2147483647);
    RValue_Free(&s);
    RValue obj = MakeKind(KIND_OBJECT);
    EXPECT_EQ(JS_ToInt32(&r, &obj), JS_NOT_CONVERTIBLE);
}

TEST_F(JSConversions, TypeTests)
{
    EXPECT_TRUE(JS_IsWhiteSpace(0x09));
    EXPECT_TRUE(JS_IsWhiteSpace(0x20));
    EXPECT_TRUE(JS_IsWhiteSpace(0xA0));
    EXPECT_TRUE(JS_IsWhiteSpace(0x2028));
    EXPECT_TRUE(JS_IsWhiteSpace(0x2029)); // Zp
    EXPECT_TRUE(JS_IsWhiteSpace(0xFEFF)); // Cf
    EXPECT_TRUE(JS_IsWhiteSpace(0x3000)); // Zs
    EXPECT_TRUE(JS_IsWhiteSpace(0x200B)); // Cf
    EXPECT_TRUE(JS_IsWhiteSpace(0xE000)); // Co
    EXPECT_TRUE(JS_IsWhiteSpace(0x0903)); // Mc
    EXPECT_FALSE(JS_IsWhiteSpace(0x85));  // below U+00A0 only the listed ones
    EXPECT_FALSE(JS_IsWhiteSpace('a'));
    EXPECT_FALSE(JS_IsWhiteSpace(0x4E00));
    EXPECT_FALSE(JS_IsWhiteSpace(0x110000));

    EXPECT_EQ(JS_RadixDigitValue('f', 16), 15);
    EXPECT_EQ(JS_RadixDigitValue('F', 16), 15);
    // A digit must be below the radix: 'g' would be 16, so radix 16 refuses it with -1, while 'z'
    // is 35 and just fits radix 36.
    EXPECT_EQ(JS_RadixDigitValue('g', 16), -1);
    EXPECT_EQ(JS_RadixDigitValue('z', 36), 35);
    EXPECT_EQ(JS_RadixDigitValue('9', 8), -1);
    EXPECT_TRUE(JS_IsRadixDigit('7', 8));

    EXPECT_TRUE(JS_IsGlobalBuiltinName("room_speed"));
    EXPECT_TRUE(JS_IsGlobalBuiltinName("view_yview"));
    // The whole name has to match; a built-in name followed by more letters is not one.
    EXPECT_FALSE(JS_IsGlobalBuiltinName("room_speeds"));
    EXPECT_FALSE(JS_IsGlobalBuiltinName("x"));

    RValue unset = MakeKind(KIND_UNSET), n = Num(1), obj = MakeKind(KIND_OBJECT);
    // The unset kind stands for a descriptor without a value, so it is generic and no data
    // property; a number or an object makes it a data property.
    EXPECT_TRUE(JS_IsGenericDescriptor(&unset));
    EXPECT_FALSE(JS_IsGenericDescriptor(&n));
    EXPECT_FALSE(JS_IsDataProperty(&unset));
    EXPECT_TRUE(JS_IsDataProperty(&n));
    EXPECT_TRUE(JS_IsDataProperty(&obj));
    EXPECT_FALSE(JS_IsCallable(&n));
    EXPECT_FALSE(JS_IsCallable(&unset));
    EXPECT_FALSE(JS_IsCallable(&obj));
    EXPECT_TRUE(Errors().empty());
    RValue arr = MakeKind(KIND_ARRAY);
    // Unlike the kinds above, which are quietly not callable, an array is also reported as an
    // error.
    EXPECT_FALSE(JS_IsCallable(&arr));
    EXPECT_EQ(TakeError(), "unhandled type for JS_IsCallable 2");

    Utf8Cursor cursor("a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(cursor.length, 6);
    EXPECT_EQ(Utf8Cursor_Next(&cursor), 'a');
    EXPECT_EQ(Utf8Cursor_Next(&cursor), 0xE9u);
    EXPECT_EQ(Utf8Cursor_Next(&cursor), 0x20ACu);
    // At the end the cursor returns 0 and stays on the terminator, so further calls cannot run
    // past the text.
    EXPECT_EQ(Utf8Cursor_Next(&cursor), 0u);
    EXPECT_EQ(cursor.current, cursor.start + 6);
    Utf8Cursor cut("\xE2\x82"); // a sequence cut short stops at the terminator
    Utf8Cursor_Next(&cut);
    EXPECT_EQ(cut.current, cut.start + 2);
}

} // namespace

// The expansion of 0.1 has 55 decimals, so each count here asks for more than there are. The text
// must stop at the last real digit, without padding zeros.
TEST_F(JSConversions, DigitCountsBeyondTheExactExpansionGiveTheExactExpansion)
{
    // 0.1's exact decimal expansion; 795 digits once wrote a byte past the
    // digit buffer, more than that failed.
    const char* exact = "0.1000000000000000055511151231257827021181583404541015625";
    static char text[4096];
    for (int digits : {767, 794, 795, 796, 800, 2000}) {
        ASSERT_NE(JS_FormatNumber(text, 0.1, digits, sizeof text), nullptr) << digits;
        EXPECT_STREQ(text, exact) << digits;
    }
    // The smallest subnormal has the longest expansion there is.
    ASSERT_NE(JS_FormatNumber(text, 4.9406564584124654e-324, 795, sizeof text), nullptr);
    // This expansion is too long to spell out, so the text is checked by reading it back.
    EXPECT_EQ(std::strtod(text, nullptr), 4.9406564584124654e-324);
}
