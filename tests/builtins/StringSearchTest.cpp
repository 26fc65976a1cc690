// The searching string built-ins as a bytecode game calls them: string_pos,
// string_count, string_replace and string_replace_all at their edges (empty
// texts, a text shorter than what is searched for, overlapping and
// self-overlapping matches, matches where a plain search must step back,
// characters of two bytes, characters compared by code point) and with long
// texts searched for in themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

// Code that leaves a text on the stack.
std::string Text(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
std::string Repeat(const std::string& text, int count)
{
    return "push.i " + std::to_string(count) + "\nconv.i.v\n" + Text(text) + "call.i string_repeat 2\n";
}
// The text with tail after it.
std::string Then(const std::string& text, const std::string& tail)
{
    return "push.i 1000000000\nconv.i.v\n" + text + Text(tail) + "call.i string_insert 3\n";
}

struct Case {
    const char* builtin;
    std::vector<std::string> args; // code for each argument, in order
    double number;                 // the answer when text is null
    const char* text;
};

std::string Describe(const Case& c)
{
    std::string d = c.builtin;
    for (const std::string& a : c.args)
        d += " | " + a.substr(0, 40);
    return d;
}

TEST(StringSearch, AnswersThroughTheInterpreter)
{
    const std::string a3000 = Repeat("a", 3000);
    const Case cases[] = {
        {"string_count", {Text("aa"), Text("aaaa")}, 3, nullptr},
        {"string_count", {Text(""), Text("abc")}, 3, nullptr},
        {"string_count", {Text(""), Text("")}, 0, nullptr},
        {"string_count", {Text("b"), Text("")}, 0, nullptr},
        {"string_count", {Text("aba"), Text("ababa")}, 2, nullptr},
        {"string_count", {Text("aab"), Text("aaab")}, 1, nullptr},
        {"string_count", {Text("abcd"), Text("abc")}, 0, nullptr},
        {"string_count", {Text("é"), Text("aéé")}, 2, nullptr},
        // Characters are compared as code points: the two-byte form of "A"
        // (its following byte unchecked) is an "A".
        {"string_count", {Text("\xC1\x81"), Text("AAA")}, 3, nullptr},
        {"string_count", {a3000, a3000}, 1, nullptr},
        {"string_count", {Repeat("a", 2999), a3000}, 2, nullptr},
        {"string_count", {Then(Repeat("a", 1500), "b"), Then(a3000, "b")}, 1, nullptr},
        {"string_pos", {Text("c"), Text("abc")}, 3, nullptr},
        {"string_pos", {Text(""), Text("abc")}, 0, nullptr},
        {"string_pos", {Text("x"), Text("")}, 0, nullptr},
        {"string_pos", {Text("ab"), Text("aab")}, 2, nullptr},
        {"string_pos", {Text("aab"), Text("aaab")}, 2, nullptr},
        {"string_pos", {Text("abcd"), Text("abc")}, 0, nullptr},
        {"string_pos", {Text("é"), Text("xyé")}, 3, nullptr},
        {"string_pos", {Text("lé"), Text("héllé")}, 4, nullptr},
        {"string_pos", {a3000, a3000}, 1, nullptr},
        {"string_pos", {Then(Repeat("a", 1500), "b"), Then(a3000, "b")}, 1501, nullptr},
        {"string_pos", {Then(a3000, "b"), a3000}, 0, nullptr},
        {"string_replace", {Text("aaa"), Text("a"), Text("b")}, 0, "baa"},
        {"string_replace", {Text("xaab"), Text("aab"), Text("")}, 0, "x"},
        {"string_replace_all", {Text("aaa"), Text("a"), Text("b")}, 0, "bbb"},
        {"string_replace_all", {Text("aa"), Text("a"), Text("aa")}, 0, "aaaa"},
        {"string_replace_all", {Text("abc"), Text(""), Text("x")}, 0, "abc"},
        {"string_replace_all", {Text(""), Text("a"), Text("x")}, 0, ""},
        {"string_replace_all", {Text("aaaa"), Text("aa"), Text("b")}, 0, "bb"},
        {"string_replace_all", {Text("aaa"), Text("aa"), Text("b")}, 0, "ba"},
        {"string_replace_all", {Text("aaabaab"), Text("aab"), Text("-")}, 0, "a--"},
        {"string_replace_all", {Text("ééa"), Text("é"), Text("e")}, 0, "eea"},
        {"string_replace_all", {Text("abc"), Text("abcd"), Text("x")}, 0, "abc"},
        {"string_replace_all", {a3000, a3000, Text("whole")}, 0, "whole"},
        {"string_replace_all", {Repeat("ab", 1500), Text("ab"), Text("")}, 0, ""},
    };
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    game.bytecode.localCount = 1;
    std::vector<int> entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string code;
        for (size_t a = c.args.size(); a-- > 0;)
            code += c.args[a];
        code += "call.i " + std::string(c.builtin) + " " + std::to_string(c.args.size()) + "\nret.v";
        entries.push_back(vlpack::Assemble(game, "case_" + std::to_string(i), code));
    }
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CCode code(entries[i], false);
        RValue result;
        RValue_SetUndefined(&result);
        ASSERT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr)) << Describe(c);
        if (c.text) {
            ASSERT_EQ(RValue_Kind(&result), KIND_STRING) << Describe(c);
            EXPECT_EQ(std::string(RValue_GetStringText(&result)), c.text) << Describe(c);
        } else {
            ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER) << Describe(c);
            EXPECT_EQ(result.val, c.number) << Describe(c);
        }
        RValue_Free(&result);
    }
}

} // namespace
