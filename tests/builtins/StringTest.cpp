#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Function/Function_Math.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

class StringTest : public ::testing::Test {
protected:
    BuiltinHarness h{InitMathFunctions};
    std::string Text(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name;
        EXPECT_EQ(c.Kind(), KIND_STRING) << name;
        return c.Text();
    }
    double Real(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name;
        return c.Real();
    }
};

TEST_F(StringTest, TextResultsTable)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts; // string arguments first
        std::vector<double> numbers;    // then numbers
        const char* expected;
    };
    const Case cases[] = {
        {"string_copy", {"hello"}, {0, 2}, "he"},
        {"string_copy", {"hello"}, {4, 10}, "lo"},
        {"string_copy", {"hello"}, {9, 2}, ""},
        {"string_copy", {"hello"}, {2, -1}, ""},
        {"string_copy", {"héllo"}, {2, 2}, "él"},
        {"string_delete", {"hello"}, {2, 2}, "hlo"},
        {"string_delete", {"hello"}, {0, 2}, "hello"},
        {"string_delete", {"hello"}, {4, 10}, "hel"},
        {"string_delete", {"héllo"}, {2, 1}, "hllo"},
        {"string_insert", {"ab", "xyz"}, {0}, "abxyz"},
        {"string_insert", {"ab", "xyz"}, {10}, "xyzab"},
        {"string_insert", {"é", "aé"}, {2}, "aéé"},
        {"string_char_at", {"héllo"}, {2}, "é"},
        {"string_char_at", {"héllo"}, {-5}, "h"},
        {"string_char_at", {"héllo"}, {6}, ""},
        {"string_replace", {"aaa", "a", "b"}, {}, "baa"},
        {"string_replace_all", {"aaa", "a", "b"}, {}, "bbb"},
        {"string_replace_all", {"aa", "a", "aa"}, {}, "aaaa"},
        {"string_replace_all", {"abc", "", "x"}, {}, "abc"},
        {"string_replace_all", {"ééa", "é", "e"}, {}, "eea"},
        {"string_repeat", {"ab"}, {3}, "ababab"},
        {"string_repeat", {"ab"}, {0}, ""},
        {"string_letters", {"a1b2-Zé"}, {}, "abZ"},
        {"string_digits", {"a1b2-Zé"}, {}, "12"},
        {"string_lettersdigits", {"a1b2-Zé"}, {}, "a1b2Z"},
        {"string_hash_to_newline", {"a#b"}, {}, "a\r\nb"},
        {"string_hash_to_newline", {"a\\#b"}, {}, "a\\#b"},
        {"string_set_byte_at", {"abc"}, {2, 65}, "aAc"},
        {"chr", {}, {0}, ""},
        {"chr", {}, {0x263A}, "\xE2\x98\xBA"},
        {"chr", {}, {-1}, "\x7F"},
        {"chr", {}, {0xE9}, "é"},
        {"ansi_char", {}, {0}, ""},
        {"ansi_char", {}, {0x141}, "A"},
        {"string_format", {}, {3.14159, 5, 2}, "   3.14"},
        {"string_format", {"keep"}, {5, 2}, "keep"},
        {"string", {}, {3}, "3"},
        {"string", {}, {0.5}, "0.50"},
        {"string", {}, {-2}, "-2"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const char* t : c.texts)
            args.push_back(Str(t));
        for (double n : c.numbers)
            args.push_back(Num(n));
        EXPECT_EQ(Text(c.name, std::move(args)), c.expected) << c.name;
    }
}

TEST_F(StringTest, NumberResultsTable)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        std::vector<double> numbers;
        double expected;
    };
    const Case cases[] = {
        {"string_length", {"héllo"}, {}, 5},
        {"string_byte_length", {"héllo"}, {}, 6},
        {"string_pos", {"c", "abc"}, {}, 3},
        {"string_pos", {"", "abc"}, {}, 0},
        {"string_pos", {"x", ""}, {}, 0},
        {"string_pos", {"l", "héllo"}, {}, 3},
        {"string_count", {"aa", "aaaa"}, {}, 3},
        {"string_count", {"", "abc"}, {}, 3},
        {"string_count", {"b", ""}, {}, 0},
        {"string_byte_at", {"é"}, {1}, -61},
        {"string_byte_at", {""}, {1}, 0},
        {"string_byte_at", {"abc"}, {99}, 'c'},
        {"string_ord_at", {"héllo"}, {2}, 0xE9},
        {"string_ord_at", {"héllo"}, {9}, -1},
        {"ord", {""}, {}, 0},
        {"ord", {"\xE2\x98\xBA"}, {}, 9786},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const char* t : c.texts)
            args.push_back(Str(t));
        for (double n : c.numbers)
            args.push_back(Num(n));
        EXPECT_EQ(Real(c.name, std::move(args)), c.expected) << c.name;
    }
    // A number reads as its text form.
    EXPECT_EQ(Real("string_length", {Num(12.5)}), 5);
}

TEST_F(StringTest, SetByteOutsideReportsAndReturnsTheCopy)
{
    BuiltinCall c = h.Call("string_set_byte_at", {Str("abc"), Num(4), Num(65)});
    EXPECT_EQ(c.reports, std::vector<std::string>{"string_set_byte_at : index beyond end of string"});
    EXPECT_EQ(c.Text(), "abc");
}

TEST_F(StringTest, CaseMappingUsesTheUsersLocaleAndLeavesTheProcessLocale)
{
    // The user's locale decides; a UTF-8 one maps letters beyond ASCII.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(Text("string_upper", {Str("héllo wörld")}), "HÉLLO WÖRLD");
    EXPECT_EQ(Text("string_lower", {Str("ÀBC")}), "àbc");
    EXPECT_EQ(Text("string_upper", {Str("\xF0\x9F\x98\x80" "ab")}), "\xF0\x9F\x98\x80" "AB");
    unsetenv("LC_ALL");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    // The process's locale, which every thread shares, is never switched by a call.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
    EXPECT_EQ(Text("string_upper", {Str("a")}), "A");
    EXPECT_EQ(Text("string_lower", {Str("A")}), "a");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
    std::setlocale(LC_ALL, "C");
}

TEST_F(StringTest, FourByteCharactersAreDecodedWhole)
{
    // An emoji (U+1F600) is one character and leaves the next one alone.
    const char* text = "\xF0\x9F\x98\x80" "AB";
    const char* p = text;
    EXPECT_EQ(UTF8_DecodeChar(&p), 0x1F600u);
    EXPECT_EQ(p, text + 4);
    EXPECT_EQ(UTF8_DecodeChar(&p), uint32_t('A'));
    EXPECT_EQ(UTF8_Length(text), 3);
    EXPECT_EQ(Real("ord", {Str(text)}), 0x1F600);
    EXPECT_EQ(Text("string_char_at", {Str(text), Num(2)}), "A");
    EXPECT_EQ(Text("string_copy", {Str(text), Num(1), Num(1)}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Text("string_delete", {Str(text), Num(1), Num(1)}), "AB");
    char bytes[5] = {};
    char* cursor = bytes;
    UTF8_EncodeChar(&cursor, 0x1F600);
    EXPECT_EQ(cursor - bytes, 4);
    EXPECT_STREQ(bytes, "\xF0\x9F\x98\x80");
    EXPECT_EQ(UTF8_EncodedLength(0x1F600), 4);
    // Kept as a 16-bit unit it becomes the replacement character.
    EXPECT_EQ(UTF8_ToUnit(0x1F600), 0xFFFD);
    EXPECT_EQ(UTF8_ToUnit(0xE9), 0xE9);
    // A 4-byte sequence cut short by the terminator ends there.
    const char cut[] = {'\xF0', '\x9F', '\x98', '\0', 'X', '\0'};
    p = cut;
    UTF8_DecodeChar(&p);
    EXPECT_EQ(p, cut + 3);
}

TEST_F(StringTest, RoutinesDoNotStepOverTheTerminator)
{
    // Sequences cut short by the end of the text end there.
    const char cut2[] = {'a', '\xC3', '\0', 'X', '\0'};
    EXPECT_EQ(UTF8_Length(cut2), 2);
    const char cut3[] = {'\xE2', '\x98', '\0', 'X', '\0'};
    const char* p = cut3;
    UTF8_DecodeChar(&p);
    EXPECT_EQ(p, cut3 + 2);
    EXPECT_EQ(UTF8_Length(cut3), 1);
    EXPECT_EQ(UTF8_CompareNoCase("ABC", "abc"), 0);
    EXPECT_LT(UTF8_CompareNoCase("abc", "abd"), 0);
    EXPECT_EQ(UTF8_CompareN("abcx", "abcy", 3), 0);
    const char* text = "a/b\\c";
    EXPECT_EQ(UTF8_FindLastOf(text, '/', '\\'), text + 3);
    EXPECT_EQ(UTF8_FindLastOf(text, 'z', 'y'), nullptr);
    EXPECT_EQ(UTF8_Find("xxaby", "ab"), std::string("aby"));
}

} // namespace
