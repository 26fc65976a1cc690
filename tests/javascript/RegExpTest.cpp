// RegExp objects (construction, flags, exec, test, lastIndex) and the String
// methods that take them: match, search, and the RegExp forms of replace and
// split, with byte offsets, "$" templates, the 100-match limit and the match
// limits that stop a catastrophic pattern.
#include "javascript/JSTestSupport.h"

#include <chrono>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "files/javascript/JS_Array.h"
#include "support/RecordingConsole.h"

namespace {

// Fixture that builds RegExp and String objects through the script constructors, so the tests go
// through the same construction as a script would.
class RegExps : public JSTest {
public:
    OBObjectBase* Re(const char* pattern, const char* flags = nullptr)
    {
        RValue ctor = Get(Global(), "RegExp");
        // Null flags mean a call with one argument, not an empty flags text, so the constructor
        // sees a missing second argument.
        RValue made = flags != nullptr ? Construct(ctor, {Str(pattern), Str(flags)}) : Construct(ctor, {Str(pattern)});
        return ObjectOf(made);
    }
    // Makes a String object and not a plain text, because Call needs an object as its this.
    OBObjectBase* S(const char* text) { return ObjectOf(Construct(Get(Global(), "String"), {Str(text)})); }
    // Element texts ("u" undefined) of an array value.
    static std::vector<std::string> Elements(const RValue& array)
    {
        std::vector<std::string> out;
        // The store can be null, in which case the list comes back empty. A test therefore can't
        // tell a missing store from an array without elements.
        OBObjectBase* store = JS_ElementStore(JS_ObjectIn(&array));
        for (int i = 0; store != nullptr && i < store->slotCount; ++i)
            out.push_back(RValue_Kind(&store->slots[i]) == KIND_UNDEFINED ? "u" : Text(store->slots[i]));
        return out;
    }
    double LastIndex(OBObjectBase* r) { return Get(r, "lastIndex").val; }
};
using Strings = std::vector<std::string>;

TEST_F(RegExps, ConstructionAndFlags)
{
    OBObjectBase* r = Re("a/b", "mi");
    // The flags were given as "mi" but are printed as "im": the text follows a fixed order, not
    // the order of the argument. The slash inside the pattern is printed unescaped.
    EXPECT_EQ(Text(Call(r, "toString")), "/a/b/im");
    EXPECT_EQ(Text(Get(r, "source")), "a/b");
    EXPECT_EQ(Get(r, "ignoreCase").val, 1);
    EXPECT_EQ(Get(r, "global").val, 0);
    const RValue lastIndex = Own(r, "lastIndex");
    // Writable but neither enumerable nor configurable, so scripts can move the position but
    // for-in does not list it.
    EXPECT_EQ(lastIndex.flags, JS_WRITABLE);
    OBObjectBase* copy = ObjectOf(Construct(Get(Global(), "RegExp"), {Obj(Re("a", "i"))}));
    EXPECT_EQ(Text(Call(copy, "toString")), "/a/i");
    // A RegExp as the pattern brings its own flags, so a second argument next to it is refused
    // instead of replacing them.
    Construct(Get(Global(), "RegExp"), {Obj(Re("a", "i")), Str("g")});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: flags is not undefined at RegExp construction"));
    // A repeated letter and an unknown letter are refused alike.
    for (const char* flags : {"gg", "x"}) {
        Re("a", flags);
        EXPECT_EQ(TakeError(), Uncaught("SyntaxError: malformed flags in RegExp")) << flags;
    }
    Re("(a");
    // Just the start of the message is looked for, as the rest of the wording comes from the
    // pattern library.
    EXPECT_NE(TakeError().find("SyntaxError: missing )"), std::string::npos);
    // Called without new it constructs too.
    RValue called = CallFunction(nullptr, Get(Global(), "RegExp"), {Str("b+")});
    EXPECT_EQ(Text(Call(ObjectOf(called), "toString")), "/b+/");
}

TEST_F(RegExps, ExecTestAndLastIndex)
{
    OBObjectBase* g = Re("a", "g");
    RValue two = Num(2);
    JS_Put(g, &two, "lastIndex", false);
    EXPECT_EQ(Call(g, "test", {Str("aXa")}).val, 1);
    EXPECT_EQ(LastIndex(g), 2); // test leaves lastIndex alone
    // The search starts at lastIndex 2, finds the second a there and moves lastIndex to its end,
    // 3. The next exec starts at 3, finds nothing, returns null and sets lastIndex back to 0, so a
    // further call would start over.
    RValue m = Call(g, "exec", {Str("aXa")});
    EXPECT_EQ(Get(ObjectOf(m), "index").val, 2);
    EXPECT_EQ(LastIndex(g), 3);
    EXPECT_EQ(Kind(Call(g, "exec", {Str("aXa")})), KIND_NULL);
    EXPECT_EQ(LastIndex(g), 0);
    // Groups: one that took no part below the last that did is empty; above it undefined.
    OBObjectBase* ab = Re("(a)(b)?");
    RValue acMatch = Call(ab, "exec", {Str("ac")});
    EXPECT_EQ(Elements(acMatch), (Strings{"a", "a", "u"}));
    EXPECT_EQ(LastIndex(ab), 1); // set without the flag g as well
    EXPECT_EQ(Elements(Call(Re("(a)?(b)"), "exec", {Str("b")})), (Strings{"b", "", "b"}));
    EXPECT_EQ(Elements(Call(Re("(a)?b"), "exec", {Str("b")})), (Strings{"b", "u"}));
    // Byte offsets into the UTF-8 text.
    RValue hello = Call(Re("l"), "exec", {Str("h\xC3\xA9llo")});
    // The accented letter takes two bytes, 1 and 2, so the first l is at byte 3 although it is the
    // third character.
    EXPECT_EQ(Get(ObjectOf(hello), "index").val, 3);
    EXPECT_EQ(Text(Get(ObjectOf(hello), "input")), "h\xC3\xA9llo");
    // RegExp.prototype has no pattern: the library's error is printed, no match.
    RecordingConsole console;
    tagIConsole* saved = dbg_csol;
    // The engine's console pointer now refers to a local object, so it has to be restored before
    // this scope ends. The check in between is an EXPECT, which does not leave the test early and
    // skip that step.
    dbg_csol = &console;
    EXPECT_EQ(Kind(Call(g_JSLayer.regExpPrototype, "exec", {Str("a")})), KIND_NULL);
    dbg_csol = saved;
    EXPECT_EQ(console.text, "PCRE_ERROR_NULL error\n");
}

TEST_F(RegExps, MatchAndSearch)
{
    EXPECT_EQ(Call(S("h\xC3\xA9llo"), "search", {Obj(Re("l"))}).val, 3);
    // The same l in the same text: indexOf counts characters and gives 2, while search counts
    // bytes and gives 3.
    EXPECT_EQ(Call(S("h\xC3\xA9llo"), "indexOf", {Str("l")}).val, 2);
    EXPECT_EQ(Call(S("abc"), "search", {Str("c")}).val, 2); // a text becomes a RegExp
    EXPECT_EQ(Call(S("abc"), "search", {Obj(Re("x"))}).val, -1);
    EXPECT_EQ(Elements(Call(S("a1b22"), "match", {Obj(Re("\\d+", "g"))})), (Strings{"1", "22"}));
    // The pattern matches empty text at 0, at 1 and at the end, 2, which makes three elements.
    // After an empty match the search has to step forward, or it would find the same place again
    // without end.
    EXPECT_EQ(Elements(Call(S("ab"), "match", {Obj(Re("x*", "g"))})), (Strings{"", "", ""}));
    EXPECT_EQ(Kind(Call(S("ab"), "match", {Obj(Re("x", "g"))})), KIND_NULL);
    // Without the flag g the result has the form of exec: the whole match, then the groups.
    EXPECT_EQ(Elements(Call(S("ab"), "match", {Obj(Re("(b)"))})), (Strings{"b", "b"}));
}

// A replacement function returning 1.5, and one returning its offset argument.
void OneAndAHalf(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1.5); }
// The offset and the whole text are the last two arguments, after the match and its groups.
// Counting from the end finds the offset whatever the number of groups.
void Offset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(&result, JS_NumberOf(&args[argc - 2])); }

TEST_F(RegExps, ReplaceForms)
{
    const auto replace = [&](const char* text, OBObjectBase* r, RValue with) { return Text(Call(S(text), "replace", {Obj(r), with})); };
    // "$`" inserts the text before the match. The matches are at 1 and 4, so the first gives "a"
    // and the second "abca", taken from the original text and not from the replaced one.
    EXPECT_EQ(replace("abcabc", Re("b", "g"), Str("[$`]")), "a[a]ca[abca]c");
    EXPECT_EQ(replace("abcabc", Re("b"), Str("$&$&")), "abbcabc");
    // There is no group 2, so "$2" gives nothing; "$0" is the whole match, "$$" one dollar sign,
    // and a lone "$" at the end stays as it is.
    EXPECT_EQ(replace("abc", Re("(b)"), Str("$2|$0|$1|$$|$")), "a|b|b|$|$c");
    // Two digits are read as one group number when that group exists: "$12" is l, not a followed
    // by 2.
    EXPECT_EQ(replace("abcdefghijkl", Re("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)"), Str("$12$11-$1")), "lk-a");
    EXPECT_EQ(replace("abc", Re("x", "g"), Str("y")), "abc");
    EXPECT_EQ(replace("abc", Re("x"), Str("y")), "abc");
    // The lookahead matches empty text at 2, so the dash is inserted and no character is lost.
    EXPECT_EQ(replace("abc", Re("(?=c)", "g"), Str("-")), "ab-c");
    // A fractional number returned by the function is written with two decimals; the whole offsets
    // 3 and 4 in the next check have none.
    EXPECT_EQ(replace("ab", Re("b"), Obj(JS_NewBuiltinFunction(OneAndAHalf, 0, false))), "a1.50");
    EXPECT_EQ(replace("h\xC3\xA9llo", Re("l", "g"), Obj(JS_NewBuiltinFunction(Offset, 0, false))), "h\xC3\xA9" "34o");
    // More than 100 matches: the first 100 are replaced.
    const std::string many(150, 'a');
    const std::string replaced = replace(many.c_str(), Re("a", "g"), Str("b"));
    EXPECT_EQ(replaced, std::string(100, 'b') + std::string(50, 'a'));
    // A non-global replace that matched leaves lastIndex at the match's end.
    OBObjectBase* r = Re("c");
    replace("abcd", r, Str("x"));
    EXPECT_EQ(LastIndex(r), 3);
}

TEST_F(RegExps, SplitForms)
{
    const auto split = [&](const char* text, OBObjectBase* r) { return Elements(Call(S(text), "split", {Obj(r)})); };
    // The text of a group is placed between the pieces it separates.
    EXPECT_EQ(split("a1b2c", Re("(\\d)")), (Strings{"a", "1", "b", "2", "c"}));
    EXPECT_EQ(split("ab", Re("x*")), (Strings{"a", "b"}));
    // For an empty text the result depends on the pattern: one that can match nothing gives no
    // elements, one that can't gives the empty text as a single element.
    EXPECT_EQ(split("", Re("x*")), Strings{});
    EXPECT_EQ(split("", Re("x")), Strings{""});
    EXPECT_EQ(split("a, b,c", Re(",\\s*")), (Strings{"a", "b", "c"}));
    EXPECT_EQ(Elements(Call(S("a1b2c"), "split", {Obj(Re("\\d")), Num(2)})), (Strings{"a", "b"}));
}

TEST_F(RegExps, CatastrophicPatternsEndAtTheMatchLimit)
{
    RecordingConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    // The final "!" keeps "$" from matching, so the pattern tries the ways to cut the run into
    // ones and twos. For 40 letters there are 165580141 ways to cover the whole run, which is why
    // the limit has to end the search.
    const std::string subject = std::string(40, 'a') + "!";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Call(Re("(a|aa)+$"), "test", {Str(subject.c_str())}).val, 0);
    EXPECT_EQ(Call(S(subject.c_str()), "search", {Obj(Re("(a|aa)+$"))}).val, -1);
    // Reaching the limit counts as no match: replace returns the text unchanged, and split returns
    // it as one element.
    EXPECT_EQ(Text(Call(S(subject.c_str()), "replace", {Obj(Re("(aa|a)+$", "g")), Str("x")})), subject);
    EXPECT_EQ(Elements(Call(S(subject.c_str()), "split", {Obj(Re("(a|aa)+$"))})), Strings{subject});
    dbg_csol = saved;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The console gathers the output of the four calls above. The two spellings are separate
    // messages, so changing either one in the engine makes a check here fail.
    EXPECT_NE(console.text.find("unkown error\n"), std::string::npos);
    EXPECT_NE(console.text.find("unknown error\n"), std::string::npos);
}

} // namespace
