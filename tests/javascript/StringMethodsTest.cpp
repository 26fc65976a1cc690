// String objects and String.prototype's methods: UTF-16 positions over UTF-8
// texts (supplementary characters as two units), the text forms of replace and
// split, case mapping, trim and fromCharCode with surrogates.
#include "javascript/JSTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Method.h"
#include "files/javascript/JS_String.h"

namespace {

// U+1F600 in UTF-8 and as its two UTF-16 units.
const char* const kEmoji = "\xF0\x9F\x98\x80";

class StringMethods : public JSTest {
public:
    // A String object of the text (what a method call on a primitive makes).
    OBObjectBase* S(const char* text)
    {
        RValue object = Construct(Get(Global(), "String"), {Str(text)});
        return ObjectOf(object);
    }
    // this.method(args) on a String object of the text, as text.
    std::string On(const char* text, const char* method, std::initializer_list<RValue> args = {})
    {
        return Text(Call(S(text), method, args));
    }
    double NumberOn(const char* text, const char* method, std::initializer_list<RValue> args = {})
    {
        const RValue v = Call(S(text), method, args);
        EXPECT_EQ(Kind(v), KIND_NUMBER) << method;
        return v.val;
    }
    // The texts of an Array object's elements.
    static std::vector<std::string> Elements(const RValue& array)
    {
        std::vector<std::string> texts;
        OBObjectBase* store = JS_ElementStore(JS_ObjectIn(&array));
        for (int i = 0; store != nullptr && i < store->slotCount; ++i)
            texts.push_back(Text(store->slots[i]));
        return texts;
    }
    std::string FromCharCode(std::initializer_list<RValue> units)
    {
        return Text(CallStatic("String", "fromCharCode", units));
    }
};

using Strings = std::vector<std::string>;

TEST_F(StringMethods, SupplementaryCharactersAreTwoUnits)
{
    const std::string text = std::string("a") + kEmoji + "b";
    OBObjectBase* s = S(text.c_str());
    EXPECT_EQ(Get(s, "length").val, 4);
    EXPECT_EQ(NumberOn(text.c_str(), "charCodeAt", {Num(1)}), 0xD83D);
    EXPECT_EQ(NumberOn(text.c_str(), "charCodeAt", {Num(2)}), 0xDE00);
    // An index read gives the lone surrogate as a one-unit string (three bytes).
    EXPECT_EQ(Text(Get(s, "1")), "\xED\xA0\xBD");
    EXPECT_EQ(Text(Get(s, "2")), "\xED\xB8\x80");
    EXPECT_EQ(On(text.c_str(), "charAt", {Num(3)}), "b");
    EXPECT_EQ(On(text.c_str(), "slice", {Num(1), Num(3)}), kEmoji);
    EXPECT_EQ(On(text.c_str(), "substring", {Num(1), Num(2)}), "\xED\xA0\xBD"); // a high surrogate at the end stays
    EXPECT_EQ(On(text.c_str(), "slice", {Num(2)}), "\xED\xB8\x80" "b");
    EXPECT_EQ(NumberOn(text.c_str(), "indexOf", {Str("b")}), 3);
    EXPECT_EQ(NumberOn(text.c_str(), "lastIndexOf", {Str(kEmoji)}), 1);
    // Taken apart unit by unit and joined again, the text is whole.
    EXPECT_EQ(FromCharCode({Num(0xD83D), Num(0xDE00)}), kEmoji);
    EXPECT_EQ(FromCharCode({Num(0xD83D)}), "\xED\xA0\xBD");
    EXPECT_EQ(FromCharCode({Num(0xD83D), Num(65)}), "A"); // a high surrogate before a letter is dropped
    EXPECT_EQ(FromCharCode({Num(65), Num(0), Num(66)}), "A");
    EXPECT_EQ(FromCharCode({Num(65 + 65536), Num(-1)}), "A\xEF\xBF\xBF");
}

TEST_F(StringMethods, PositionsOfCharAtSliceSubstringAndIndexOf)
{
    const double inf = INFINITY;
    const struct {
        const char* method;
        std::vector<double> args;
        const char* expected;
    } texts[] = {
        {"charAt", {5}, ""},       {"charAt", {-1}, ""},       {"charAt", {inf}, ""},      {"charAt", {1}, "b"},
        {"slice", {1}, "bc"},      {"slice", {-2}, "bc"},      {"slice", {2, 1}, ""},      {"slice", {0, inf}, ""},
        {"slice", {-inf, 2}, "ab"}, {"substring", {2, 0}, "ab"}, {"substring", {-5, 2}, "ab"}, {"substring", {1}, "bc"},
    };
    for (const auto& c : texts) {
        OBObjectBase* s = S("abc");
        std::vector<RValue> args;
        for (double d : c.args)
            args.push_back(Num(d));
        RValue f = Get(s, c.method);
        RValue result = Undefined();
        JS_CallValue(s, &result, &f, int(args.size()), args.data());
        EXPECT_EQ(Text(Keep(result)), c.expected) << c.method << " " << c.args[0];
    }
    EXPECT_EQ(NumberOn("abc", "charCodeAt", {Num(5)}), 0);
    EXPECT_EQ(NumberOn("abab", "lastIndexOf", {Str("ab")}), 2);
    EXPECT_EQ(NumberOn("abab", "lastIndexOf", {Str("ab"), Num(1)}), 0);
    EXPECT_EQ(NumberOn("abab", "lastIndexOf", {Str("ab"), Num(-1)}), -1);
    EXPECT_EQ(NumberOn("abab", "lastIndexOf", {Str(""), Num(3)}), 3);
    EXPECT_EQ(NumberOn("abab", "indexOf", {Str("ab"), Num(1)}), 2);
    EXPECT_EQ(NumberOn("abc", "indexOf", {Str(""), Num(9)}), 3);
    EXPECT_EQ(NumberOn("abc", "indexOf", {Str("c"), Num(-4)}), 2);
    EXPECT_EQ(NumberOn("abc", "indexOf", {Str("x")}), -1);
}

TEST_F(StringMethods, ConcatCompareCaseAndTrim)
{
    EXPECT_EQ(On("a", "concat", {Num(1), Null()}), "a1null");
    EXPECT_EQ(NumberOn("B", "localeCompare", {Str("a")}), -1);
    EXPECT_EQ(NumberOn("ab", "localeCompare", {Str("a")}), 1);
    EXPECT_EQ(NumberOn("a", "localeCompare", {Str("a")}), 0);
    EXPECT_EQ(On("\xC3\x9F", "toUpperCase"), "\xC3\x9F");            // sharp s has no one-to-one upper case
    EXPECT_EQ(On("\xCE\xA3\xCE\x91", "toLowerCase"), "\xCF\x83\xCE\xB1"); // no final-sigma rule
    EXPECT_EQ(On("\xC4\xB0", "toLowerCase"), "i");
    EXPECT_EQ(On("h\xC3\xA9llo", "toUpperCase"), "H\xC3\x89LLO");
    EXPECT_EQ(On("\v x \v", "trim"), "\v x \v");
    EXPECT_EQ(On("   ", "trim"), "");
    EXPECT_EQ(On("\t\xC2\xA0 a b\r\n\xE2\x80\xA8", "trim"), "a b");
    EXPECT_EQ(On("\xEF\xBB\xBF" "a", "trim"), "\xEF\xBB\xBF" "a");
    EXPECT_EQ(On("abc", "toString"), "abc");
    EXPECT_EQ(On("abc", "valueOf"), "abc");
    // String.prototype itself is no String object.
    Call(g_JSLayer.stringPrototype, "toString");
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    Call(S("a"), "toLocaleUpperCase");
    EXPECT_EQ(TakeError(), Uncaught("ReferenceError: unimplemented function"));
}

TEST_F(StringMethods, SplitTextForms)
{
    const struct {
        const char* text;
        int argc;
        const char* separator;
        double limit;
        Strings expected;
    } cases[] = {
        {"aXbXc", 1, "X", 0, {"a", "b", "c"}},
        {"aXbXc", 2, "X", 2, {"a", "b"}},
        {"aXbXc", 0, nullptr, 0, {"aXbXc"}},
        {"aXbXc", 2, "X", 0, {}},
        {"", 1, "X", 0, {""}},
        {"", 1, "", 0, {}},
        {"ab", 1, "", 0, {"a", "b"}},
        {"h\xC3\xA9", 1, "", 0, {"h", "\xC3", "\xA9"}}, // pieces are bytes
        {"XaX", 1, "X", 0, {"", "a", ""}},
        {"a--b", 1, "--", 0, {"a", "b"}},
        {"aXb", 2, "X", -1, {"a", "b"}}, // 2^32 - 1 does not limit
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        if (c.argc > 0)
            args.push_back(Str(c.separator));
        if (c.argc > 1)
            args.push_back(Num(c.limit));
        OBObjectBase* s = S(c.text);
        RValue f = Get(s, "split"), result = Undefined();
        JS_CallValue(s, &result, &f, int(args.size()), args.data());
        EXPECT_EQ(Elements(Keep(result)), c.expected) << c.text << " / " << (c.separator ? c.separator : "-");
    }
    // An undefined separator gives the whole text even with a limit of 0.
    EXPECT_EQ(Elements(Call(S("ab"), "split", {Undefined(), Num(0)})), Strings{"ab"});
}

// A replacement function that records its arguments and returns "<...>".
std::vector<std::string> g_replaceArgs;
void Replacer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_replaceArgs.clear();
    for (int i = 0; i < argc; ++i)
        g_replaceArgs.push_back(RValue_Kind(&args[i]) == KIND_NUMBER ? std::to_string(int(args[i].val)) : JSTest::Text(args[i]));
    RValue_SetString(&result, "<>");
}

TEST_F(StringMethods, ReplaceTextForms)
{
    EXPECT_EQ(On("aaa", "replace", {Str("a"), Str("$&$&")}), "aaaa");
    EXPECT_EQ(On("abc", "replace", {Str("b"), Str("$1")}), "a$1c");
    EXPECT_EQ(On("abc", "replace", {Str("b"), Str("x$")}), "ax$c");
    EXPECT_EQ(On("abc", "replace", {Str("b"), Str("[$`|$'|$$]")}), "a[a|c|$]c");
    EXPECT_EQ(On("abc", "replace", {Str("x"), Str("y")}), "abc");
    // The function form gets the match, a byte offset and the text.
    RValue f = Obj(JS_NewBuiltinFunction(Replacer, 3, false));
    EXPECT_EQ(On("h\xC3\xA9llo", "replace", {Str("l"), f}), "h\xC3\xA9<>lo");
    EXPECT_EQ(g_replaceArgs, (Strings{"l", "3", "h\xC3\xA9llo"}));
    // A result longer than any fixed buffer is built whole.
    const std::string big(70000, 'x');
    EXPECT_EQ(On("a", "replace", {Str("a"), Str(big.c_str())}).size(), big.size());
}

TEST_F(StringMethods, TextsTooLargeForAStringValueAreRefusedBeforeTheyGrow)
{
    std::string out = "ab";
    // Past the limit: nothing is read or appended, and the engine's error is raised.
    EXPECT_FALSE(JS_AppendText(&out, "x", STRING_MAX_BYTES - 1));
    EXPECT_EQ(out, "ab");
    EXPECT_NE(TakeError().find("text too large to build"), std::string::npos);
    EXPECT_TRUE(JS_AppendText(&out, "cd", 2));
    EXPECT_EQ(out, "abcd");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(StringMethods, StringObjectsAndTheStringFunction)
{
    OBObjectBase* ab = S("ab");
    RValue zero = Own(ab, "0");
    EXPECT_EQ(Text(zero), "a");
    EXPECT_EQ(zero.flags, JS_ENUMERABLE);
    EXPECT_FALSE(JS_IsSet(&(zero = Own(ab, "01"))));
    EXPECT_FALSE(JS_IsSet(&(zero = Own(ab, "-0"))));
    EXPECT_EQ(Kind(Own(ab, "5")), KIND_UNDEFINED);
    // Index properties and "length" are read-only.
    JS_Put(ab, &(zero = Str("z")), "0", false);
    JS_Put(ab, &(zero = Num(9)), "length", false);
    EXPECT_EQ(Text(Get(ab, "0")), "a");
    EXPECT_EQ(Get(ab, "length").val, 2);
    RValue empty = Construct(Get(Global(), "String"));
    EXPECT_EQ(Get(ObjectOf(empty), "length").val, 0);
    const RValue string = Get(Global(), "String");
    EXPECT_EQ(Text(CallFunction(nullptr, string)), "");
    EXPECT_EQ(Text(CallFunction(nullptr, string, {Undefined()})), "undefined");
    EXPECT_EQ(Text(CallFunction(nullptr, string, {Null()})), "null");
    // The lengths of the method functions.
    const struct {
        const char* name;
        double length;
    } lengths[] = {{"charAt", 1}, {"replace", 2}, {"split", 2}, {"trim", 0}, {"match", 1}, {"toUpperCase", 0}};
    for (const auto& l : lengths)
        EXPECT_EQ(JS_FunctionLength(ObjectOf(Get(g_JSLayer.stringPrototype, l.name))), l.length) << l.name;
    EXPECT_NE(Kind(Get(g_JSLayer.stringPrototype, "substr")), KIND_OBJECT);
}

void Qrs(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(&result, "QRS"); }

TEST_F(StringMethods, StringObjectsListTheirIndicesFirstAndReadThemWhenSealed)
{
    const std::string text = std::string("a") + kEmoji;
    OBObjectBase* s = S(text.c_str());
    RValue extra = Num(1);
    JS_Put(s, &extra, "x", false);
    Strings names = Elements(CallStatic("Object", "getOwnPropertyNames", {Obj(s)}));
    ASSERT_EQ(names.size(), 5u);
    std::sort(names.begin() + 3, names.end()); // the members follow in the member map's order
    EXPECT_EQ(names, (Strings{"0", "1", "2", "length", "x"}));
    EXPECT_EQ(Elements(CallStatic("Object", "keys", {Obj(s)})), (Strings{"0", "1", "2", "x"}));
    EXPECT_EQ(Call(s, "hasOwnProperty", {Str("2")}).val, 1);
    EXPECT_EQ(Text(Get(s, "2")), "\xED\xB8\x80");
    // A wrapper that can no longer be extended still reads its indices.
    OBObjectBase* sealed = S("xyz");
    CallStatic("Object", "preventExtensions", {Obj(sealed)});
    EXPECT_EQ(Text(Get(sealed, "2")), "z");
    EXPECT_EQ(Text(Get(sealed, "0")), "x");
    // A method on a wrapper whose toString was replaced converts through it.
    OBObjectBase* replaced = S("abc");
    RValue own = Obj(JS_NewBuiltinFunction(Qrs, 0, false));
    own.flags = JS_ATTRIBUTES;
    JS_DefineOwnProperty(replaced, "toString", &own, false);
    EXPECT_EQ(Text(Call(replaced, "charAt", {Num(1)})), "R");
    EXPECT_TRUE(Errors().empty());
}

} // namespace
