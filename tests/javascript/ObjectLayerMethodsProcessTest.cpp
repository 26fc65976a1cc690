// A game of the object mode run by the real runner as a whole process uses
// the methods of the standard objects as a script would: split, sort and join
// on a string and an array, JSON.parse and JSON.stringify (a parsed array's
// elements are not enumerable, so it prints as an empty object), a RegExp in
// replace, new Date(0).toISOString() and parseInt; it prints each result. A
// pattern of more than 32 capture groups keeps them all in exec, replace and split.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"

namespace {

// Builds small games in memory, runs each in a process of its own and compares the lines it
// prints. The first event of the one placed object does all the work in assembled stack code, and
// its second event ends the game. Names reach that code only as numbers, so the tables of names
// and the assembly text have to agree. Each test then checks that the process exited with code 0
// before it looks for its lines in order.
vlpack::GameDescription MethodsGame()
{
    vlpack::GameDescription game;
    game.header.gameName = "Object Layer Methods Fixture";
    game.header.infoFlags |= 0x8000;
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)})};
    game.bytecode.localCount = 2;
    game.bytecode.globalCount = 1;
    // Member ids 100000 + index.
    const char* const names[] = {"prototype", "[[Elements]]", "split", "sort", "join", "JSON", "parse",
                                 "stringify", "RegExp", "replace", "Date", "toISOString", "parseInt", "global"};
    // The assembly names members by position: "JSON" is at index 5 and so is member 100005. A new
    // name can go at the end, but one put in the middle shifts the ids of all that follow.
    game.bytecode.instanceCount = int32_t(std::size(names));
    for (int i = 0; i < int(std::size(names)); ++i)
        game.bytecode.variables.push_back({names[i], -1, i, {}});
    // This global has an index of its own starting at 0, so the code calls it global 100000
    // without clashing with member 100000. It is added after the members and is not part of their
    // count.
    game.bytecode.variables.push_back({"made", -5, 0, {}});
    // Arguments go on the stack last one first, then the object. dup.v 0 copies the object so that
    // one copy serves the member lookup and the other stays as this for the call. call.v counts
    // only the arguments, but @@new@@ counts the constructor too, hence 2 for one argument. A
    // plain function such as parseInt still needs something in the place of this, and JSON fills
    // it. popz.v drops the result that each print leaves.
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.s ","              ; made = "b,a,c".split(",").sort()
        conv.s.v
        push.s "b,a,c"
        conv.s.v
        dup.v 0
        push.v member 100002
        call.v 1
        dup.v 0
        push.v member 100003
        call.v 0
        pop.v.v global 100000
        push.s "-"              ; made.join("-")
        conv.s.v
        push.v global 100000
        dup.v 0
        push.v member 100004
        call.v 1
        call.i show_debug_message 1
        popz.v
        push.s "{\"a\":[1,\"x\"]}" ; JSON.stringify(JSON.parse(...))
        conv.s.v
        push.v scope 100005
        dup.v 0
        push.v member 100006
        call.v 1
        push.v scope 100005
        dup.v 0
        push.v member 100007
        call.v 1
        call.i show_debug_message 1
        popz.v
        push.s "#"              ; "a1b22".replace(new RegExp("\\d+"), "#")
        conv.s.v
        push.s "\\d+"
        conv.s.v
        push.v scope 100008
        call.i @@new@@ 2
        push.s "a1b22"
        conv.s.v
        dup.v 0
        push.v member 100009
        call.v 2
        call.i show_debug_message 1
        popz.v
        push.d 0                ; new Date(0).toISOString()
        conv.d.v
        push.v scope 100010
        call.i @@new@@ 2
        dup.v 0
        push.v member 100011
        call.v 0
        call.i show_debug_message 1
        popz.v
        push.s "0x1A"           ; parseInt("0x1A")
        conv.s.v
        push.v scope 100005
        push.v scope 100012
        call.v 1
        call.i show_debug_message 1
        popz.v
        exit.i
    )");
    // The game ends from this event, after the first one has printed its lines; the exit checks
    // depend on it.
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), R"(
        call.i game_end 0
        popz.v
        exit.i
    )");
    return game;
}

TEST(ObjectLayerMethodsProcess, StringArrayJsonRegExpDateAndGlobalFunctionsInTheRunner)
{
    std::string text;
    const ProcessResult result = RunGameHeadless("object_layer_methods", MethodsGame(), &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    // The pattern has no global flag, so only the first run of digits is replaced and "a1b22"
    // becomes "a#b22".
    ExpectLinesInOrder(text, {"a-b-c\n", "{ \"a\": { } }\n", "a#b22\n",
                              "1970-01-01T00:00:00.000Z\n", "26\n"});
}

// Thirty-four groups of one letter each over a subject of 34 letters.
TEST(ObjectLayerMethodsProcess, ARegExpOfMoreThanThirtyTwoGroupsKeepsThemAll)
{
    // joined copies subject in the same declaration, so subject must come first. It starts as the
    // whole match, which exec puts at index 0, and the loop adds the captures after it.
    std::string pattern, subject = "abcdefghijklmnopqrstuvwxyzABCDEFGH", joined = subject;
    for (char c : subject) {
        // Each group takes exactly one letter, so group n holds the nth letter and the 34 groups
        // match the subject once from end to end.
        pattern += "([a-zA-Z])";
        joined += std::string(",") + c;
    }
    vlpack::GameDescription game;
    game.header.gameName = "Many Groups Fixture";
    game.header.infoFlags |= 0x8000;
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 0, 0)})};
    game.bytecode.localCount = 2;
    game.bytecode.globalCount = 1;
    // Member ids 100000 + index.
    const char* const names[] = {"prototype", "[[Elements]]", "RegExp", "exec", "join", "replace", "split"};
    // The ids follow this shorter table, so they differ from those of the other game: "RegExp" is
    // 100002 here and "replace" is 100005.
    game.bytecode.instanceCount = int32_t(std::size(names));
    for (int i = 0; i < int(std::size(names)); ++i)
        game.bytecode.variables.push_back({names[i], -1, i, {}});
    game.bytecode.variables.push_back({"re", -5, 0, {}});
    // The raw string is closed and reopened around pattern and subject. Both hold only letters,
    // brackets and hyphens, so nothing in them needs escaping inside the quoted assembly text.
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.s ")" + pattern + R"("      ; re = new RegExp(pattern)
        conv.s.v
        push.v scope 100002
        call.i @@new@@ 2
        pop.v.v global 100000
        push.s ","              ; re.exec(subject).join(",")
        conv.s.v
        push.s ")" + subject + R"("
        conv.s.v
        push.v global 100000
        dup.v 0
        push.v member 100003
        call.v 1
        dup.v 0
        push.v member 100004
        call.v 1
        call.i show_debug_message 1
        popz.v
        push.s "$34$33$1"       ; subject.replace(re, "$34$33$1")
        conv.s.v
        push.v global 100000
        push.s ")" + subject + R"("
        conv.s.v
        dup.v 0
        push.v member 100005
        call.v 2
        call.i show_debug_message 1
        popz.v
        push.s "|"              ; ("<" + subject + ">").split(re).join("|")
        conv.s.v
        push.v global 100000
        push.s "<)" + subject + R"(>"
        conv.s.v
        dup.v 0
        push.v member 100006
        call.v 1
        dup.v 0
        push.v member 100004
        call.v 1
        call.i show_debug_message 1
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), "call.i game_end 0\npopz.v\nexit.i");
    // split keeps the captures between the pieces. The angle brackets are not letters, so they
    // remain as the pieces before and after the single match, and the joined text is "<|a|b|" and
    // so on to "|H|>".
    std::string split = "<";
    for (char c : subject) split += std::string("|") + c;
    split += "|>";
    std::string text;
    const ProcessResult result = RunGameHeadless("regexp_groups", game, &text);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << text;
    // Two digits after the dollar sign are read together: $34 is H, $33 is G and $1 is a. Reading
    // one digit only would give group 3 followed by a 4.
    ExpectLinesInOrder(text, {joined + "\n", "HGa\n", split + "\n"});
}

} // namespace
