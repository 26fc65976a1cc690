// Bytecode from a container: assembled, packed, read by both passes (which
// check every instruction), run by the interpreter, and listed.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "Assembler.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Files/Code/VM_Listing.h"
#include "InterpreterSupport.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

namespace {

// A game with one object and one room around the given code entries.
vlpack::GameDescription Game(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Entries are assembled in the order given, so an entry's index is its place in the list and
    // RunCode finds it by that number. Names may repeat, as the table tests below give many
    // entries the same one.
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    for (const auto& [name, source] : entries) vlpack::Assemble(game, name, source);
    // Four locals, ids 100000 to 100003. The tests write the first two or fewer and read 100002
    // when they want a local that was never set; 100009 lies outside the range and is refused at
    // load.
    game.bytecode.localCount = 4;
    return game;
}

// Runs code entry index into result (undefined first); false on a runtime error.
bool RunCode(int index, RValue* result)
{
    // Self and other are both null, so entries run this way have no instance behind them and work
    // with the stack, locals, calls and texts alone. A null result is allowed too: the value is
    // then discarded.
    CCode code(index, false);
    return VM_Execute(&code, nullptr, nullptr, result, nullptr, 0, nullptr);
}

// A comparison followed by a conditional branch runs as one in the dispatch
// loop: the branch goes the way the comparison's own answer says, for each
// type pair and kind, the epsilon, NaN and the operands the loop leaves to
// the comparison's handler (texts, a bool).
TEST(Bytecode, AComparisonAndTheBranchAfterItDecideAsTheComparisonAlone)
{
    struct Case {
        const char* left;  // pushes the left operand
        const char* right; // then the right
        const char* set;   // the comparison with its types and kind
        bool answer;
    };
    // The type named first belongs to the top of the stack, so set.i.v has an int32 on the right
    // and a value on the left. With the epsilon at 1e-10, 10.00000000001 against 10 differs by
    // 1e-11 and counts as equal, so eq holds and gt does not, while 10.001 is greater. A NaN
    // operand makes the answer false even for ne.
    const Case cases[] = {
        {"pushi 3", "pushi 4", "set.i.i lt", true},
        {"pushi 4", "pushi 4", "set.i.i lt", false},
        {"pushi 4", "pushi 4", "set.i.i le", true},
        {"pushi -5", "pushi 4", "set.i.i gt", false},
        {"pushi 7", "pushi 7", "set.i.i eq", true},
        {"pushi 7", "pushi 8", "set.i.i ne", true},
        {"push.d 9.5\nconv.d.v", "push.i 10", "set.i.v lt", true},
        {"push.d 10\nconv.d.v", "push.i 10", "set.i.v lt", false},
        {"push.d 10.00000000001\nconv.d.v", "push.i 10", "set.i.v eq", true},
        {"push.d 10.00000000001\nconv.d.v", "push.i 10", "set.i.v gt", false},
        {"push.d 10.001\nconv.d.v", "push.i 10", "set.i.v gt", true},
        {"push.d nan\nconv.d.v", "push.i 10", "set.i.v ne", false},
        {"push.d 2\nconv.d.v", "push.d 3\nconv.d.v", "set.v.v lt", true},
        {"push.d 3\nconv.d.v", "push.d 3.00000000001\nconv.d.v", "set.v.v ge", true},
        {"push.d 3\nconv.d.v", "push.d -3\nconv.d.v", "set.v.v le", false},
        {"push.d nan\nconv.d.v", "push.d nan\nconv.d.v", "set.v.v eq", false},
        {"push.s \"abc\"\nconv.s.v", "push.s \"abd\"\nconv.s.v", "set.v.v lt", true},
        {"push.s \"abc\"\nconv.s.v", "push.s \"abc\"\nconv.s.v", "set.v.v ne", false},
        {"push.s \"1\"\nconv.s.v", "push.i 1", "set.i.v eq", false},
        {"pushi 1\nconv.i.b\nconv.b.v", "push.d 1\nconv.d.v", "set.v.v eq", true},
    };
    // Three entries are added per case, so case i with form f is code entry 3 * i + f; the runs
    // below rely on that layout. A fourth form needs the factor changed in both the trace and the
    // call.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Case& c : cases) {
        // The same operands and comparison open all three forms, so a difference in the outcome
        // can come only from how the comparison is joined to what follows it.
        const std::string operands = std::string(c.left) + "\n" + c.right + "\n" + c.set + "\n";
        // The answer on the stack, then taken by bt and by bf.
        entries.emplace_back("answer", operands + "conv.i.v\nret.v");
        // The branch taken returns 1 and the fall-through 0, so the result equals the comparison's
        // answer.
        entries.emplace_back("bt", operands + "bt yes\npushi 0\nconv.i.v\nret.v\nyes:\npushi 1\nconv.i.v\nret.v");
        // For bf the two returns are swapped: it jumps on a false comparison, so its target
        // returns 0 and the fall-through 1. Both branch forms can then be held against the same
        // expected answer.
        entries.emplace_back("bf", operands + "bf no\npushi 1\nconv.i.v\nret.v\nno:\npushi 0\nconv.i.v\nret.v");
    }
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    // MathEpsilon is global to the process, so its old value is kept and put back after the loop;
    // otherwise later tests would compare with this one's tolerance.
    const double saved = MathEpsilon;
    MathEpsilon = 1e-10;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].left) + " " + cases[i].right + " " + cases[i].set);
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(entries[3 * i + size_t(form)].first);
            RValue result;
            RValue_SetUndefined(&result);
            ASSERT_TRUE(RunCode(int(3 * i) + form, &result));
            // The kind is checked beside the value, because a comparison's answer has to come back
            // as a number, not as a bool that also reads as 1 or 0.
            EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
            EXPECT_EQ(result.val, cases[i].answer ? 1.0 : 0.0);
            RValue_Free(&result);
        }
    }
    MathEpsilon = saved;
}

// A loop's test of a local against an int32, or of two locals, and the
// branch after it run as one in the dispatch loop: the branch goes the way
// the comparison alone answers (kinds, the epsilon, NaN, a bool); a text, an
// unset local or a jump into the middle of the four run them one by one.
TEST(Bytecode, ALoopsTestOfLocalsBranchesAsItsComparisonAnswers)
{
    // The operands pass through locals here, so the sequence under test has four parts: push of a
    // local, a second push, the comparison and the branch.
    struct Case {
        const char* left;  // stored into local 100000
        const char* right; // stored into local 100001 (null: the int32 push itself)
        const char* test;  // the pushes and the comparison
        int answer;        // 1, 0, or -1 for the runtime error
    };
    // Rows with a null right compare local 100000 with an int32, given either as an immediate
    // (pushi) or as an operand word (push.i). In push.i 100000 the number is a plain value, not
    // the local of that id. The last row stores into 100000 but reads 100002, which nothing has
    // written, and so expects the runtime error.
    const Case cases[] = {
        {"push.d 9\nconv.d.v", nullptr, "pushl 100000\npushi 10\nset.i.v lt", 1},
        {"push.d 10\nconv.d.v", nullptr, "pushl 100000\npushi 10\nset.i.v lt", 0},
        {"push.d 10.00000000001\nconv.d.v", nullptr, "pushl 100000\npushi 10\nset.i.v eq", 1},
        {"push.d 10.001\nconv.d.v", nullptr, "pushl 100000\npush.i 10\nset.i.v gt", 1},
        {"push.d 99999\nconv.d.v", nullptr, "pushl 100000\npush.i 100000\nset.i.v ge", 0},
        {"push.d nan\nconv.d.v", nullptr, "pushl 100000\npush.i 100000\nset.i.v ne", 0},
        {"push.d 2\nconv.d.v", "push.d 3\nconv.d.v", "pushl 100000\npushl 100001\nset.v.v lt", 1},
        {"push.d 3\nconv.d.v", "push.d 3.00000000001\nconv.d.v", "pushl 100000\npushl 100001\nset.v.v eq", 1},
        {"push.d 3\nconv.d.v", "push.d -3\nconv.d.v", "pushl 100000\npushl 100001\nset.v.v le", 0},
        {"pushi 1\nconv.i.b\nconv.b.v", "push.d 1\nconv.d.v", "pushl 100000\npushl 100001\nset.v.v eq", 1},
        {"push.s \"abc\"\nconv.s.v", "push.s \"abd\"\nconv.s.v", "pushl 100000\npushl 100001\nset.v.v lt", 1},
        {"push.s \"1\"\nconv.s.v", nullptr, "pushl 100000\npushi 1\nset.i.v eq", 0},
        {"push.d 1\nconv.d.v", nullptr, "pushl 100002\npushi 1\nset.i.v eq", -1},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Case& c : cases) {
        // The stores come before the sequence and are no part of it; with a null right there is
        // just the one store, as the test text brings its own int32.
        std::string stores = std::string(c.left) + "\npop.v.v local 100000\n";
        if (c.right != nullptr) stores += std::string(c.right) + "\npop.v.v local 100001\n";
        const std::string test = std::string(c.test) + "\n";
        entries.emplace_back("bt", stores + test + "bt yes\npushi 0\nconv.i.v\nret.v\nyes:\npushi 1\nconv.i.v\nret.v");
        entries.emplace_back("bf", stores + test + "bf no\npushi 1\nconv.i.v\nret.v\nno:\npushi 0\nconv.i.v\nret.v");
        // The first push outside the four: a jump lands on the second.
        const size_t firstEnd = test.find('\n') + 1;
        // The test text is cut after its first line. For "pushl 100000, pushi 10, set.i.v lt" the
        // local is pushed, b jumps to second, and the run enters the sequence at pushi 10 with the
        // left operand already on the stack. The block between the jump and the label returns 0
        // and is skipped when the jump works.
        entries.emplace_back("into the middle", stores + test.substr(0, firstEnd) + "b second\npushi 0\nconv.i.v\nret.v\n" +
                                                    "second:\n" + test.substr(firstEnd) +
                                                    "bt yes\npushi 0\nconv.i.v\nret.v\nyes:\npushi 1\nconv.i.v\nret.v");
    }
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    const double saved = MathEpsilon;
    MathEpsilon = 1e-10;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].test);
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(entries[3 * i + size_t(form)].first);
            // A recorder is made for each run, so that First() speaks of this run and not of an
            // earlier case.
            ErrorRecorder errors;
            RValue result;
            RValue_SetUndefined(&result);
            const bool ok = RunCode(int(3 * i) + form, &result);
            // The unset local has to fail in all three forms, also when the jump splits its push
            // from the rest, and with the message of the push itself.
            if (cases[i].answer < 0) {
                EXPECT_FALSE(ok);
                EXPECT_NE(errors.First().find("not set before reading it"), std::string::npos) << errors.First();
            } else {
                ASSERT_TRUE(ok) << errors.First();
                EXPECT_EQ(result.val, double(cases[i].answer));
            }
            RValue_Free(&result);
        }
    }
    MathEpsilon = saved;
}

// A local's step by an int32 (push.l, the int32 push, add.i.v or sub.i.v,
// pop.v.v to the same local) runs in place in the dispatch loop when the
// local holds a real; other kinds, other locals and jumps into the middle of
// the four run them one by one with the same results and errors.
TEST(Bytecode, ALocalsStepByAnInt32GivesWhatItsFourInstructionsGive)
{
    // Used for the expected outcomes alone: code stays null in the table below, and the sources
    // stand in the separate cases array.
    struct Case {
        const char* name;
        const char* code;
        double result;     // when error is null
        const char* error; // a part of the runtime error, or null
    };
    // Most sources begin with 5 in local 100000 and end by reading that local back, so the
    // returned value shows what the step left in the local, not merely what it computed.
    const std::string five = "push.d 5\nconv.d.v\npop.v.v local 100000\n";
    const std::string read = "pushl 100000\nret.v";
    // "Into another local" stores 5 + 1 in 100001 and then adds both locals: 6 + 5 = 11 shows that
    // 100000 kept its value. The loop enters its first turn at mid with the local pushed outside
    // the loop; later turns go through the push at loop. It counts from 0 by ones and leaves when
    // 10 is no longer less than 10.
    const std::string cases[][2] = {
        {"add an immediate", five + "pushl 100000\npushi 1\nadd.i.v\npop.v.v local 100000\n" + read},
        {"sub an immediate", five + "pushl 100000\npushi 3\nsub.i.v\npop.v.v local 100000\n" + read},
        {"add a negative immediate", five + "pushl 100000\npushi -2\nadd.i.v\npop.v.v local 100000\n" + read},
        {"add a word", five + "pushl 100000\npush.i 100000\nadd.i.v\npop.v.v local 100000\n" + read},
        {"sub a word", five + "pushl 100000\npush.i 70000\nsub.i.v\npop.v.v local 100000\n" + read},
        {"into another local", five + "pushl 100000\npushi 1\nadd.i.v\npop.v.v local 100001\npushl 100001\npushl 100000\n"
                                      "add.v.v\nret.v"},
        {"a bool local", "pushi 1\nconv.i.b\nconv.b.v\npop.v.v local 100000\npushl 100000\npushi 1\nadd.i.v\n"
                         "pop.v.v local 100000\n" + read},
        {"a loop jumping to the push of the step",
         "push.d 0\nconv.d.v\npop.v.v local 100000\npushl 100000\nb mid\nloop:\npushl 100000\nmid:\npushi 1\nadd.i.v\n"
         "pop.v.v local 100000\npushl 100000\npush.i 10\nset.i.v lt\nbt loop\n" + read},
        {"a text local", "push.s \"a\"\nconv.s.v\npop.v.v local 100000\npushl 100000\npushi 1\nadd.i.v\n"
                         "pop.v.v local 100000\n" + read},
        {"a local never written", "pushl 100002\npushi 1\nadd.i.v\npop.v.v local 100002\npushl 100002\nret.v"},
    };
    // A bool local holding 1 steps to 2 and must read back as a number. The word rows use operands
    // of 100000 and 70000: 5 + 100000 = 100005 and 5 - 70000 = -69995.
    const Case expected[] = {
        {"add an immediate", nullptr, 6, nullptr},
        {"sub an immediate", nullptr, 2, nullptr},
        {"add a negative immediate", nullptr, 3, nullptr},
        {"add a word", nullptr, 100005, nullptr},
        {"sub a word", nullptr, -69995, nullptr},
        {"into another local", nullptr, 11, nullptr},
        {"a bool local", nullptr, 2, nullptr},
        {"a loop jumping to the push of the step", nullptr, 10, nullptr},
        {"a text local", nullptr, 0, "DoAdd :: Execution Error"},
        {"a local never written", nullptr, 0, "not set before reading it"},
    };
    // Sources and outcomes are paired by index alone, so a row added to one table must be added at
    // the same place in the other. This catches a differing length, not a differing order.
    static_assert(std::size(cases) == std::size(expected));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& c : cases) entries.emplace_back(c[0], c[1]);
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Case& c = expected[i];
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = RunCode(int(i), &result);
        // In the error rows the result is left unchecked: what counts is that the run reports
        // failure and that its first message is the one the single instruction gives.
        if (c.error != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_NE(errors.First().find(c.error), std::string::npos) << errors.First();
        } else {
            EXPECT_TRUE(ok) << errors.First();
            EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
            EXPECT_EQ(result.val, c.result);
        }
        RValue_Free(&result);
    }
}

// The code's check proves the stack items of instructions along every path
// from the start (an int32 word or a whole value put by the code itself), and
// those run their short paths without the stack's bounds and tags. Proved
// and unproved, each block gives the result and the errors its instructions'
// handlers give: where paths meet with different items, where a jump lands
// in the middle of a sequence with another item, and where a handler's
// runtime error leaves the stack as it was (the loop then runs the rest of
// the code unproved), the handler reports the fault.
TEST(Bytecode, ProvedStackItemsRunAsTheirHandlersWithTheSameResultsAndErrors)
{
    // As in the test before, code is null in the expected table and the sources stand in codes at
    // the same index. The errors are compared as a whole list, so an additional or missing report
    // fails the case as well.
    struct Case {
        const char* name;
        const char* code;
        int proved;        // instructions proved
        double result;     // when text and error are null
        const char* text;  // a text result, or null
        std::vector<std::string> errors; // the runtime errors in order (then the run fails)
    };
    // The common tail of the stack errors; the cases put the handler's name before it, such as
    // Pop, DoAdd or DoSet, and so also fix which instruction noticed the missing item.
    const std::string noItem = " :: Execution Error - the stack holds no item of the instruction's type";
    // Builds the whole message for one local id, so that a case names exactly the local whose read
    // must fail.
    auto unset = [](int id) {
        return "local variable <unknown variable>(" + std::to_string(id) + ", -2147483648) not set before reading it.";
    };
    // Contributes two to the proved count of every source that starts with it; pushes and returns
    // are not counted. "A local multiplied by itself" thus has these two, its mul.v.v and its
    // pop.v.v, which makes 4.
    const std::string four = "pushi 4\nconv.i.v\npop.v.v local 100000\n"; // conv.i.v and pop.v.v proved
    const std::string yesNo = "pushi 0\nconv.i.v\nret.v\nyes:\npushi 1\nconv.i.v\nret.v";
    // In the joins the first pushed number selects the path. With pushi 1, bt word jumps and
    // leaves an int32 where the other path leaves a value, so the pop.v.v at join cannot be
    // proved. When the int32 arrives, the pop fails and local 100001 stays unwritten, hence the
    // second error from the pushl after it.
    const std::string codes[] = {
        "pushi 2\nconv.i.v\npushi 3\nconv.i.v\nadd.v.v\nret.v",
        "pushi 7\nconv.i.v\npushi 2\nsub.i.v\nret.v",
        four + "pushl 100000\npushl 100000\nmul.v.v\npop.v.v local 100001\npushl 100001\nret.v",
        "push.s \"a\"\nconv.s.v\npop.v.v local 100000\npushl 100000\npushl 100000\nadd.v.v\npop.v.v local 100001\n"
        "pushl 100001\nret.v",
        "pushi 1\nconv.i.v\npush.i 2\nconv.i.v\nset.v.v lt\nbt yes\n" + yesNo,
        four + "pushl 100000\npushi 4\nset.i.v eq\nbf no\npushi 1\nconv.i.v\nret.v\nno:\npushi 0\nconv.i.v\nret.v",
        "pushi 5\npushi 6\nset.i.i gt\nbt yes\n" + yesNo,
        four + "pushi 1\nbt word\npushl 100000\nb join\nword:\npushi 5\njoin:\npop.v.v local 100001\npushl 100001\nret.v",
        four + "pushi 0\nbt word\npushl 100000\nb join\nword:\npushi 5\njoin:\npop.v.v local 100001\npushl 100001\nret.v",
        four + "pushi 0\nbt value\npushi 5\nb join\nvalue:\npushl 100000\njoin:\npop.v.v local 100001\npushl 100001\nret.v",
        four + "pushi 1\nbt words\npushl 100000\npushi 2\nb join\nwords:\npushi 3\npushi 2\njoin:\nadd.i.v\nret.v",
        four + "pushi 0\nbt value\npushi 3\npushi 2\nb join\nvalue:\npushl 100000\npushi 2\njoin:\nadd.i.v\nret.v",
        four + "pushi 1\npushi 7\nbt mid\npushl 100000\nmid:\npushi 1\nadd.i.v\npop.v.v local 100000\npushl 100000\nret.v",
        four + "pushl 100002\npushl 100000\nadd.v.v\nret.v",
        four + "pushl 100002\npushi 3\nset.i.v eq\nbt yes\n" + yesNo,
    };
    // The jump into mid arrives with the int32 1 where the add expects a value. The add is
    // unproved and fails, leaving the stack as it was. The pop.v.v after it is proved, since an
    // add that works leaves a value, yet it must report its own fault here, because the run goes
    // on unproved after an error.
    const Case expected[] = {
        {"two values added", nullptr, 3, 5, nullptr, {}},
        {"an int32 taken from a value", nullptr, 2, 5, nullptr, {}},
        {"a local multiplied by itself", nullptr, 4, 16, nullptr, {}},
        {"texts: proved, the handler adds them", nullptr, 2, 0, "aa", {}},
        {"two values compared with the branch", nullptr, 6, 1, nullptr, {}},
        {"a local against an int32 with the branch", nullptr, 6, 1, nullptr, {}},
        {"two int32s compared with the branch", nullptr, 4, 0, nullptr, {}},
        {"a join of a value and an int32, the int32 taken", nullptr, 3, 0, nullptr, {"Pop" + noItem, unset(100001)}},
        {"a join of a value and an int32, the value taken", nullptr, 3, 4, nullptr, {}},
        {"a join of an int32 and a value (the branch's), the int32 taken", nullptr, 3, 0, nullptr,
         {"Pop" + noItem, unset(100001)}},
        {"a join agreeing on the top only", nullptr, 3, 0, nullptr, {"DoAdd" + noItem}},
        {"a join agreeing on the top only (the value the branch's)", nullptr, 3, 0, nullptr, {"DoAdd" + noItem}},
        {"a jump into the middle of a local's step with an int32 for the value", nullptr, 4, 0, nullptr,
         {"DoAdd" + noItem, "Pop" + noItem}},
        {"a failed push before a proved add", nullptr, 3, 0, nullptr, {unset(100002), "DoAdd" + noItem}},
        {"a failed push before a proved comparison", nullptr, 6, 0, nullptr, {unset(100002), "DoSet" + noItem}},
    };
    static_assert(std::size(codes) == std::size(expected));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& c : codes) entries.emplace_back("proved", c);
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Case& c = expected[i];
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        // VM_Execute is called directly instead of through RunCode, because the code object is
        // needed after the run to look into its buffer.
        CCode code(int(i), false);
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        const VMBuffer* buffer = code.bytecode;
        int proved = 0;
        // offsetMap turns a word offset into an instruction number, so its entry just past the
        // last word, at size / 4, is the number of instructions. An instruction counts as proved
        // when its proved kind differs from the kind it runs as otherwise.
        for (int32_t k = 0; k < buffer->offsetMap[buffer->size / 4]; ++k) proved += buffer->provedKinds[k] != buffer->runKinds[k];
        EXPECT_EQ(proved, c.proved);
        // An empty expected list also matters: a case that gives a result must have recorded no
        // error on the way. The order shows that a failed push is reported before the instruction
        // that then lacks its item.
        EXPECT_EQ(ErrorRecorder::Messages(), c.errors);
        if (!c.errors.empty()) {
            EXPECT_FALSE(ok);
        } else if (c.text != nullptr) {
            ASSERT_TRUE(ok) << errors.First();
            ASSERT_EQ(RValue_Kind(&result), KIND_STRING);
            EXPECT_STREQ(result.pRefString->text, c.text);
        } else {
            ASSERT_TRUE(ok) << errors.First();
            EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
            EXPECT_EQ(result.val, c.result);
        }
        RValue_Free(&result);
    }
}

TEST(Bytecode, AStackLoopSumsAndReturnsItsValue)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"sum", R"(
        pushi 100          ; [i]
        pushi 0            ; [i, sum]
    loop:
        dup.i 0x8001       ; [i, sum, i]
        pushi 0
        set.i.i gt
        bf done
        dup.i 0x8001       ; [i, sum, i]
        add.i.i            ; [i, sum + i]
        pop.e.i 1          ; [sum, i]
        pushi 1
        sub.i.i            ; [sum, i - 1]
        pop.e.i 1          ; [i - 1, sum]
        b loop
    done:
        conv.i.v
        ret.v
    )"}})))
        << harness.Error();
    // The first turn takes [100, 0] to [99, 100], the next to [98, 199], and so on down to a
    // counter of 0, which gives 100 + 99 + ... + 1 = 5050. At done the counter still lies under
    // the sum, and ret.v returns the top item.
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunCode(0, &result));
    EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
    EXPECT_DOUBLE_EQ(result.val, 5050.0);
}

// Follows ownership as well as values: a returned text belongs to the caller's result, and the
// number of string handles must come back to where it was once that result is released.
TEST(Bytecode, TextsBuiltInCallsAndResults)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"concat", "push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nconv.s.v\nret.v"},
        {"floor", "push.d 2.5\nconv.d.v\ncall.i floor 1\nret.v"},
        {"nothing", "pushi 1\npopz.i\nexit.i"},
        {"length", "push.s \"hello\"\nconv.s.v\ncall.i string_length 1\nret.v"},
    })))
        << harness.Error();
    // Counted after loading, so that handles the loaded game itself may hold are part of the
    // baseline and only those made by the runs can change the number.
    const int handles = VMString_Count();
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunCode(0, &result));
    ASSERT_EQ(RValue_Kind(&result), KIND_STRING);
    EXPECT_STREQ(result.pRefString->text, "abcd");
    // One reference means that the result is the text's sole owner: the stack has given up its
    // share. The release below must come before the result is reused, or the later handle count
    // would not match.
    EXPECT_EQ(result.pRefString->refCount, 1);
    RValue_Release(&result);
    EXPECT_TRUE(RunCode(1, &result));
    EXPECT_DOUBLE_EQ(result.val, 2.0);
    // A recognisable value is put in first, because entry 2 ends with exit.i and no return; the 7
    // must still be there afterwards.
    RValue_SetReal(&result, 7);
    EXPECT_TRUE(RunCode(2, &result));
    EXPECT_DOUBLE_EQ(result.val, 7.0) << "a code that leaves nothing leaves the result";
    EXPECT_TRUE(RunCode(3, &result));
    EXPECT_DOUBLE_EQ(result.val, 5.0);
    EXPECT_EQ(VMString_Count(), handles) << "no string handle outlives its run";
    // The same text-building entry runs again with nowhere to put its value; the handle count
    // after it shows that the discarded text was freed too.
    EXPECT_TRUE(RunCode(0, nullptr)) << "without a result the value is discarded";
    EXPECT_EQ(VMString_Count(), handles);
}

// Sets two kinds of failure side by side: an error raised by an instruction's own handler, the
// int32 division 7 / 0, and one raised inside a built-in that was called without its argument.
TEST(Bytecode, ARuntimeErrorFailsTheRun)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"bad", "pushi 7\npushi 0\ndiv.i.i\nconv.i.v\nret.v"},
                                           {"few", "call.i floor 0\nret.v"}})))
        << harness.Error();
    // One recorder serves both runs and First() gives the earliest message, so the list is emptied
    // between them; without that the second check would still see the division's error.
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_FALSE(RunCode(0, &result));
    EXPECT_EQ(errors.First(), "DoDiv :: Divide by zero");
    // A registered argument that was not passed reaches the built-in as
    // undefined: the built-in's own type check refuses it (the recorder lets
    // the built-in go on with its fallback, as a returning handler does).
    ErrorRecorder::Messages().clear();
    RunCode(1, &result);
    EXPECT_EQ(errors.First(), "floor argument 1 incorrect type (undefined) expecting a Number (OBGR)");
}

TEST(Bytecode, BranchesJumpBackAndForth)
{
    GameHarness harness;
    // bf with a displacement of -3 on a 0 item jumps back three words.
    ASSERT_TRUE(harness.LoadBytecode(Game({{"back", R"(
        pushi 3                 ; counter
    top:
        pushi 1
        sub.i.i
        dup.i 0
        pushi 0
        set.i.i eq
        bt out
        pushi 0
        bf top                  ; always taken
    out:
        conv.i.v
        ret.v
    )"}})))
        << harness.Error();
    // The counter goes 3, 2, 1, 0: bf jumps back twice, and on the third pass bt leaves the loop.
    // dup.i 0 gives the comparison a copy to consume, so the counter itself is what remains to be
    // returned.
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunCode(0, &result));
    EXPECT_DOUBLE_EQ(result.val, 0.0);
}

// These codes are never run: loading alone has to turn them away, and the message has to name the
// entry and, where a reason is given, the byte offset of the instruction and what is wrong with
// it.
TEST(Bytecode, LoadingRefusesInstructionsThatReachOutside)
{
    // A null reason checks just the common opening of the message. Branch displacements count
    // words from the branch itself: 0xB6000010 at 0 goes 16 words on, to byte 64. In "operand past
    // the end" the push at byte 4 needs two operand words and finds one. Calls may pass 1024
    // arguments, so 1025 is the first count refused.
    const struct {
        const char* name;
        const char* source;
        const char* reason;
    } cases[] = {
        {"branch into an operand", "b inside\npush.d 1.5\nexit.i\ninside: exit.i", nullptr},
        {"branch past the end", "word 0xB6000010\nexit.i", "the branch at 0 lands on 64, which is not an instruction"},
        {"operand past the end", "pushi 1\nword 0xC0000000\nword 0", "the instruction at 4 runs past the code"},
        {"string index", "word 0xC0060000\nword 99999\nexit.i", "the push at 0 names string 99999"},
        {"local id", "pushl 100009\nexit.i", "the push at 0 names local variable 100009"},
        {"missing built-in", "call.i #99999 0\nexit.i", "the call at 0 names built-in 99999, which does not exist"},
        {"a call of more than 1024 arguments", "call.i abs 1025\nexit.i",
         "the call at 0 passes 1025 arguments, more than a call takes (1024)"},
        {"a method call of more than 1024 arguments", "call.v 1025\nexit.i",
         "the call at 0 passes 1025 arguments, more than a call takes (1024)"},
        {"shuffle of another size", "pop.e.i 2\nexit.i", "the stack shuffle at 0 moves 8 bytes, not one item"},
        {"instance variable without an instance", "pushb 0\nexit.i", "the push at 0 reads the instance variable 0"},
        {"a push that reads past the code", "word 0x80000000\nexit.i", "the push at 0 reads an operand past the code"},
        {"a stop word that carries an operand", "word 0xFF000000\nword 0\nword 0\nexit.i", "the stop at 0 carries an operand"},
        {"a start outside", "exit.i", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlpack::GameDescription game = Game({{"code", c.source}});
        // The word is patched after assembly, since a label can stand only before an instruction.
        // The branch is word 0 and push.d is word 1 with its operand in words 2 and 3, so a
        // displacement of 2 lands on the operand's first half.
        if (std::string(c.name) == "branch into an operand") {
            // The label follows the operand: point the branch one word back into it.
            game.bytecode.entries[0].words[0] = 0xB6000002;
        }
        // The code is a single exit.i, one word long, so no instruction begins at offset 2.
        if (std::string(c.name) == "a start outside") game.bytecode.entries[0].startOffset = 2;
        GameHarness harness;
        EXPECT_FALSE(harness.LoadBytecode(game));
        EXPECT_NE(harness.Error().find("bad game file: CODE chunk: code entry 0 (code): "), std::string::npos)
            << harness.Error();
        if (c.reason) {
            EXPECT_NE(harness.Error().find(c.reason), std::string::npos) << harness.Error();
        }
    }
}

// The code places a stop word before a call that destroys the running instance. The instance's
// absence afterwards is the evidence that execution went on past the stop.
TEST(Bytecode, AStopWordOfTheCodeItselfPassesWithoutADebugger)
{
    GameHarness harness;
    // The code is tied to the object's Create event by its entry name. Game() makes an object
    // without events and an empty room, so both are replaced below: the object gets event 0, 0 and
    // the room one placed instance to run it.
    vlpack::GameDescription game =
        Game({{"vls_Object_obj_a_Create_0", "word 0xFFFF0000\ncall.i instance_destroy 0\npopz.v\nexit.i"}});
    game.objects = {MakeObject("obj_a", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    // Start and one frame come after loading, in this order; the instance has to be created for
    // its Create event to run at all.
    harness.Start();
    harness.RunFrames(1);
    EXPECT_EQ(harness.FirstInstanceOf(0), nullptr) << "the code after the stop ran";
}

// The same set-up as the stop word's test without that word, so a failure in both points to events
// not reaching the interpreter, and a failure in the other alone to the stop.
TEST(Bytecode, EventsRunInTheInterpreter)
{
    GameHarness harness;
    vlpack::GameDescription game = Game({{"vls_Object_obj_a_Create_0", "call.i instance_destroy 0\npopz.v\nexit.i"}});
    game.objects = {MakeObject("obj_a", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    harness.Start();
    harness.RunFrames(1);
    EXPECT_EQ(harness.FirstInstanceOf(0), nullptr) << "the Create event's bytecode destroyed the instance";
}

// The assembler reads a text's escapes, \n \r \t \\ \" and \xHH, and refuses
// any other escape, a backslash with nothing after it and a short \x.
TEST(Assembler, TextsReadTheirEscapesAndRefuseUnknownOnes)
{
    // The sources are raw strings, so the backslashes reach the assembler as written, while the
    // expected texts are ordinary C++ literals that the compiler has already turned into bytes.
    // Hex digits may be of either case: \x7e and \x7E both give a tilde.
    const struct {
        const char* source; // the quoted text of push.s
        const char* text;   // nullptr: refused
    } cases[] = {
        {R"("a\nb")", "a\nb"},       {R"("\r\t")", "\r\t"},     {R"("c:\\d")", "c:\\d"},
        {R"("say \"hi\"")", "say \"hi\""}, {R"("\x41\x7e\x7E")", "A~~"}, {R"("\xc3\xa9")", "\xc3\xa9"},
        {R"("\d+")", nullptr},       {R"("\0")", nullptr},      {R"("\x4")", nullptr},
        {R"("\xZZ")", nullptr},      {R"("end\")", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // A new game for each row keeps its string table empty beforehand, so a single string must
        // be there afterwards and index 0 is the one just read.
        vlpack::GameDescription game;
        const std::string source = std::string("push.s ") + c.source + "\nexit.i";
        if (c.text == nullptr) {
            EXPECT_THROW(vlpack::Assemble(game, "texts", source), std::invalid_argument);
            continue;
        }
        ASSERT_NO_THROW(vlpack::Assemble(game, "texts", source));
        ASSERT_EQ(game.bytecode.strings.size(), 1u);
        EXPECT_EQ(game.bytecode.strings[0].text, c.text);
    }
}

// The code is loaded and listed but never run, so its instructions need not leave a sensible
// stack. They do have to pass the loader's check, which is why the branches go to a real label and
// the call names an existing built-in.
TEST(Listing, AnAssembledScriptListsAsTheCommittedText)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"listed", R"(
        push.d 2.5
        push.f 1.5
        push.i 7
        push.l 9000000000
        push.b true
        push.s "text"
        push.e -3
        pushi 12
        conv.i.v
        add.v.d
        mul.i.i
        set.d.d le
    again:
        bf again
        b again
        call.i floor 1
        dup.v 1
        popz.v
        pop.e.i 1
        neg.d
        shr.i.i |0x8000
        ret.v
        exit.i
    )"}})))
        << harness.Error();
    CCode code(0, false);
    RecordingConsole console;
    Code_List(code.name, code.bytecode, &console);
    const std::string path = std::string(TestPaths::SourceDir()) + "/tests/interpreter/data/listing.txt";
    // With the variable set, the listing is written over the committed text first and then
    // compared with itself, so such a run passes whatever the listing says; the changed file has
    // to be read by a person. The temporary stream closes at the end of the statement, before the
    // file is opened for reading.
    if (std::getenv("VL_WRITE_REFERENCES")) std::ofstream(path) << console.text;
    std::ifstream in(path);
    std::stringstream expected;
    expected << in.rdbuf();
    // A reference file that cannot be opened reads as an empty text, so the comparison fails
    // instead of passing unnoticed.
    EXPECT_EQ(console.text, expected.str());
}

// Covers the instructions whose listing depends on names and ids: variables of self, stacktop,
// local and global scope, script and method calls, and a with block including the popenv.drop that
// leaves it early.
TEST(Listing, VariablesCallsAndWithBlocksListAsTheCommittedText)
{
    GameHarness harness;
    vlpack::GameDescription game = Game({{"listed", R"(
        push.v self 100000
        pushi 2
        push.v stacktop 100001 []
        pop.v.v local 100000
        pop.i.d global 100001
        pushi -3
        pushenv end
    start:
        popenv.drop
    end:
        popenv start
        call.i rec 2
        call.v 1
        break 0xffff
        ret.v
    )"}});
    // The script is added after the code that calls it was assembled, which works as long as both
    // are in the description when it is loaded. Its body is appended behind the listed code, so
    // that code remains entry 0.
    game.scripts = {{"rec"}};
    vlpack::Assemble(game, vlpack::ScriptFunctionName("rec"), "exit.i");
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    CCode code(0, false);
    RecordingConsole console;
    Code_List(code.name, code.bytecode, &console);
    const std::string path = std::string(TestPaths::SourceDir()) + "/tests/interpreter/data/listing_calls.txt";
    if (std::getenv("VL_WRITE_REFERENCES")) std::ofstream(path) << console.text;
    std::ifstream in(path);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(console.text, expected.str());
}

TEST(Listing, BranchTargetsAndSourceLines)
{
    // The last four bytes are the little-endian word 0xB6000003, a branch of 3 words at byte
    // offset 8. Its target is 8 + 3 * 4 = 20, listed as 0x00000014, and the value returned is 12,
    // the offset of the next instruction.
    const uint8_t code[] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0xB6};
    RecordingConsole console;
    EXPECT_EQ(Code_ListInstruction("x", code, 12, 8, &console), 12);
    EXPECT_NE(console.text.find("b"), std::string::npos);
    EXPECT_NE(console.text.find("0x00000014"), std::string::npos) << console.text;

    const char* text = "one\ntwo\n#line foo 10\nfour\nfive\n";
    // The second number is the position in the text. The lines before "five" take 4 + 4 + 13 + 5 =
    // 26 characters, so 26 is its first letter. The #line directive makes the line after it number
    // 10 of foo, which makes "five" number 11.
    const int32_t inFifth[2] = {0, 26};
    char* file = nullptr;
    EXPECT_EQ(Code_SourceLineNumber(inFifth, text, &file), 11);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "foo");
    // The file name is handed over as an allocation of its own, so the caller gives it back
    // through the same memory manager.
    MemoryManager::Free(file);
    const int32_t inFirst[2] = {0, 1};
    // Without a #line directive the lines count from 1, and a caller that does not want the file
    // name may pass null for it.
    EXPECT_EQ(Code_SourceLineNumber(inFirst, "abc\ndef", nullptr), 1);
    EXPECT_STREQ(Code_SourceLineText(inFifth, text), "five");
    // A null position yields a fixed placeholder text, so a caller can print the answer without
    // checking it first.
    EXPECT_STREQ(Code_SourceLineText(nullptr, text), "<unknown source line>");
}

TEST(CodeBuffer, PreparedHandlersAndOffsets)
{
    // A buffer made by hand: handlers depend only on the words.
    uint32_t words[] = {0xC0000000, 0, 0, 0x07520000, 0xD9020001, 99999, 0xD9020000, 100000, 0xD9020000, 499999,
                        0xD9020000, 500001, 0xD9020000, 500000};
    // No game is loaded here. The array holds a push with a two-word operand, a conversion, and
    // five calls that are each followed by a word with the function's id.
    VMBuffer buffer;
    buffer.code = reinterpret_cast<uint8_t*>(words);
    buffer.size = sizeof words;
    buffer.PrepareHandlers();
    VMHandler* first = buffer.handlers;
    // The map is indexed by words and gives instruction numbers: the push fills words 0 to 2, so
    // the conversion at word 3 is instruction 1 and the first call, at word 4, is instruction 2.
    // The handlers below are indexed by those instruction numbers.
    EXPECT_EQ(buffer.offsetMap[0], 0);
    EXPECT_EQ(buffer.offsetMap[3], 1);
    EXPECT_EQ(buffer.offsetMap[4], 2);
    EXPECT_EQ(buffer.handlers[0], DoPush);
    EXPECT_EQ(buffer.handlers[1], DoConvIntToVar);
    // A call's handler is chosen from its id, and the ids here sit on the borders. 99999 is the
    // last that goes straight to a built-in and 100000 goes straight to a script. 500000 does so
    // too, while its neighbours 499999 and 500001 keep the general DoCall.
    EXPECT_EQ(buffer.handlers[2], DoCallBuiltinDirect) << "99999";
    EXPECT_EQ(buffer.handlers[3], DoCallScriptDirect) << "100000";
    EXPECT_EQ(buffer.handlers[4], DoCall) << "499999: script_execute";
    EXPECT_EQ(buffer.handlers[5], DoCall) << "500001";
    EXPECT_EQ(buffer.handlers[6], DoCallScriptDirect) << "500000";
    buffer.PrepareHandlers();
    EXPECT_EQ(buffer.handlers, first) << "preparing twice keeps the tables";
    buffer.code = nullptr; // not the buffer's to free

    // With no code, index 0 is already the place after the last instruction. It must hold a
    // handler all the same, and the map must have its closing entry of 0 instructions.
    VMBuffer empty;
    empty.PrepareHandlers();
    EXPECT_EQ(empty.offsetMap[0], 0);
    EXPECT_NE(empty.handlers[0], nullptr);
}

} // namespace

namespace {

// The pump of an endless loop ends the running frame (as a debugger stop or a
// test harness would): the branch that pumped must not take the run back.
TEST(Bytecode, ARunEndedFromTheMessagePumpStaysEnded)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"endless", "loop:\nb loop"}, {"endless_bt", "loop:\npushi 1\nbt loop"}})))
        << harness.Error();
    // The pump stops whichever frame is current when it is called. Both endless codes, one with b
    // and one with a bt that always finds a 1, must then return true: being stopped is not a
    // runtime error. If the stop were lost, the test would not finish.
    VM_SetMessagePump([] { VM_Stop(VM_CurrentFrame()); });
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunCode(0, &result));
    EXPECT_TRUE(RunCode(1, &result));
    // The pump is set for the whole interpreter, so it is removed again; left in place it would
    // end the long loops of later tests.
    VM_SetMessagePump(nullptr);
}

// A run stopped inside a called script ends: the caller does not go on.
TEST(Bytecode, ARunStoppedInsideACallEndsEveryCall)
{
    GameHarness harness;
    // After the call the caller would return 5, which makes any continuation visible in the
    // result.
    vlpack::GameDescription game = Game({{"caller", "call.i spin 0\npopz.v\npush.d 5\nconv.d.v\nret.v"}});
    game.scripts = {{"spin"}};
    vlpack::Assemble(game, vlpack::ScriptFunctionName("spin"), "push.d 1\nconv.d.v\npop.v.v local 100000\nloop:\nb loop");
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    // The pump is called while spin loops, so the frame it stops is the script's and not the
    // caller's. The stop has to travel outward: the run still returns true, and the result stays
    // undefined instead of becoming 5.
    VM_SetMessagePump([] { VM_Stop(VM_CurrentFrame()); });
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunCode(0, &result));
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED) << "the caller's code after the call did not run";
    VM_SetMessagePump(nullptr);
}

} // namespace
