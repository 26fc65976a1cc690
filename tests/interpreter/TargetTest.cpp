// Variables by target, script calls and returns, and with blocks: assembled
// bytecode run by the interpreter over instances of a harness room.
#include <gtest/gtest.h>

#include "BytecodeGames.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "Platform/MemoryManager.h"
#include "InterpreterSupport.h"
#include "support/GameBuilders.h"
#include "files/javascript/JS_Object.h"
#include "support/GameHarness.h"
#include "support/TestPaths.h"

namespace {

// One row of a case table. A row with a null error must run and give result; a row with an error
// must fail, and its result is not looked at.
struct Outcome {
    const char* name;
    // Null in the table of ALocalChangedByAValueInPlaceGivesWhatItsInstructionsGive, which builds
    // its code texts at run time and keeps them in a second array.
    const char* code;
    double result;      // when error is null
    const char* error;  // a substring of the runtime error, or null
};

// Runs every row with a as self and b as other on the same two instances. A store by one row can
// still be seen by a later one, so the order of the rows is part of what the table expects.
TEST(Targets, PushAndStoreByTarget)
{
    // Targets seen as numbers are -1 self, -2 other, -3 all, -4 noone, and 0 or 1 an object index;
    // with +inst a small number names an instance, so 2 means id 100002. The row "an element past
    // the row" needs an earlier one: "an element index from the stack" has written element 2 of
    // self's 100002, which makes the row three long, and that is the 3 in "[1,3]". Moving or
    // removing the earlier row changes that message.
    const Outcome cases[] = {
        {"self, reference first", "push.d 5\nconv.d.v\npop.v.v self 100000\npush.v self 100000\nret.v", 5, nullptr},
        {"self, value first", "push.d 7\npop.i.d self 100001\npush.v self 100001\nret.v", 7, nullptr},
        {"value first of an int32 gives a real", "pushi 3\npop.i.i self 100001\npush.v self 100001\nret.v", 3, nullptr},
        {"other", "push.d 9\nconv.d.v\npop.v.v other 100000\npush.v other 100000\nret.v", 9, nullptr},
        {"global", "push.d 4\nconv.d.v\npop.v.v global 100002\npush.v global 100002\nret.v", 4, nullptr},
        {"local", "push.d 6\nconv.d.v\npop.v.v local 100001\npush.v local 100001\nret.v", 6, nullptr},
        {"the target from the stack", "push.d 8\nconv.d.v\npushi -2\npop.v.v stacktop 100003\npush.v other 100003\nret.v",
         8, nullptr},
        {"an element index from the stack",
         "push.d 11\nconv.d.v\npushi -1\npushi 2\npop.v.v stacktop 100002 []\npushi 2\npush.v self 100002 []\nret.v", 11,
         nullptr},
        {"an object index reads its first instance", "push.v 0 100000\nret.v", 1, nullptr},
        {"an instance id", "push.d 12\nconv.d.v\npop.v.v 2 100001 +inst\npush.i 100002\npush.v stacktop 100001\nret.v", 12, nullptr},
        {"an object index as target stores into every instance",
         "push.d 2\nconv.d.v\npop.v.v 0 100003\npush.v other 100003\nret.v", 2, nullptr},
        {"selflocal stores into self, not the local",
         "push.d 3\nconv.d.v\npop.v.v selflocal 100000\npush.v self 100000\nret.v", 3, nullptr},
        {"selflocal reads a set local first",
         "push.d 4\nconv.d.v\npop.v.v local 100000\npush.v selflocal 100000\nret.v", 4, nullptr},
        {"deleting a local holding undefined pushes true",
         "pushi 0\nconv.i.v\npop.v.~ local 100002\nret.v", 0, nullptr},
        {"a local never written", "push.v local 100003\nret.v", 0, "not set before reading it."},
        {"no instance of the object", "push.v 1 100000\nret.v", 0,
         "Unable to find any instance for object index '1' name 'obj_b'"},
        {"a store to noone", "push.d 1\nconv.d.v\npop.v.v noone 100000\nexit.i", 0,
         "Pop :: Execution Error - Variable references invalid object (-4)."},
        {"a store to all", "push.d 1\nconv.d.v\npop.v.v all 100000\nexit.i", 0,
         "Pop :: Execution Error - Variable references invalid object (-3)."},
        {"an element past the row",
         "push.d 1\nconv.d.v\npushi -1\npushi 0\npop.v.v stacktop 100002 []\npushi 5\npush.v self 100002 []\nret.v", 0,
         "Push :: Execution Error - Variable Index [0,5] out of range [1,3] - -1."},
        {"no variable", "push.v none 100000\nret.v", 0, "not set before reading it."},
        {"a store of a string item", "push.s \"txt\"\npop.i.s self 100001\npush.v self 100001\ncall.i string_length 1\nret.v",
         3, nullptr},
        {"a malformed store", "push.d 1\npop.i.~ self 100000\nexit.i", 0, "Pop :: Execution Engine"},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    // Entries are added in table order, so the index of a case is also the index RunOn needs to
    // run its code.
    for (const Outcome& c : cases) entries.emplace_back(c.name, c.code);
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    // The creation order matters: the code texts name b by its id 100002 and by its number 2.
    CInstance* a = harness.CreateInstance(0); // id 100001
    CInstance* b = harness.CreateInstance(0); // id 100002
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Outcome& c = cases[i];
        SCOPED_TRACE(c.name);
        // Only variable 100000 is put back to 1 before each case. 100001, 100002 and 100003 keep
        // what earlier cases stored in them.
        SetVar(a, 100000, 1);
        SetVar(b, 100000, 1);
        // The recorder belongs to one case, because First() is compared with the text this case
        // expects and an earlier case's message must not stand in front of it.
        ErrorRecorder errors;
        RValue result;
        // The result gets a defined kind before the run, since RValue_Free below is reached after
        // a failed run as well, when the code may have returned nothing.
        RValue_SetUndefined(&result);
        const bool ok = RunOn(int(i), a, b, &result);
        if (c.error != nullptr) {
            EXPECT_FALSE(ok);
            // A substring is enough here, so the table can leave out the parts of a message that
            // surround the telling words.
            EXPECT_NE(errors.First().find(c.error), std::string::npos) << errors.First();
        } else {
            EXPECT_TRUE(ok) << errors.First();
            // Only the number is compared, not the kind. Text cases therefore end in
            // string_length, which turns "txt" into 3.
            EXPECT_DOUBLE_EQ(result.val, c.result);
        }
        RValue_Free(&result);
    }
}

// The dispatch loop reads a local's element, an instance's variable by the id
// on the stack and converts an element index itself when it can, and leaves
// every other case to the handler: both give the same values and errors.
TEST(Targets, ElementsMembersAndIndicesReadInTheLoopAsByTheHandler)
{
    // An index on the stack holds row and element in one number, row * 32000 + element: 32001 is
    // row 1, element 1. A store at element 1 makes the row two long, so reading element 4 reports
    // "[0,4] out of range [1,2]", and the -7 at the end of the message is the local target. Real
    // indices lose their fraction towards zero: 2.7 gives 2, -2.7 gives -2 and 1.5 finds element
    // 1. In the row that jumps past a push, the branch lands on conv.v.i, so that instruction has
    // to work apart from the push written before it.
    const Outcome cases[] = {
        {"a local's element", "push.d 7\nconv.d.v\npushi 0\npop.v.v local 100000 []\npushi 0\npush.v local 100000 []\nret.v",
         7, nullptr},
        {"an element of the second row",
         "push.d 8\nconv.d.v\npush.i 32001\npop.v.v local 100000 []\npush.i 32001\npush.v local 100000 []\nret.v", 8,
         nullptr},
        {"an element past the row",
         "push.d 1\nconv.d.v\npushi 0\npop.v.v local 100000 []\npushi 5\npush.v local 100000 []\nret.v", 0,
         "Push :: Execution Error - Variable Index [0,5] out of range [1,1] - -7."},
        {"a negative index",
         "push.d 1\nconv.d.v\npushi 0\npop.v.v local 100000 []\npushi -1\npush.v local 100000 []\nret.v", 0,
         "Push :: Execution Error - Variable Index [0,-1] out of range [1,1] - -7."},
        {"a text element",
         "push.s \"abc\"\nconv.s.v\npushi 0\npop.v.v local 100000 []\npushi 0\npush.v local 100000 []\n"
         "call.i string_length 1\nret.v",
         3, nullptr},
        {"an element of a local never written", "pushi 0\npush.v local 100001 []\nret.v", 0, "not set before reading it."},
        {"an instance's variable by its id", "push.i 100002\npush.v stacktop 100000\nret.v", 6, nullptr},
        {"an instance's variable by its number", "pushi 2\npush.v stacktop 100000 +inst\nret.v", 6, nullptr},
        {"an instance's text variable",
         "push.s \"ab\"\nconv.s.v\npop.v.v other 100001\npush.i 100002\npush.v stacktop 100001\n"
         "call.i string_length 1\nret.v",
         2, nullptr},
        {"an instance's variable never set", "push.i 100002\npush.v stacktop 100003\nret.v", 0,
         "not set before reading it."},
        {"an id no instance has", "push.i 100009\npush.v stacktop 100000\nret.v", 0,
         "Unable to find any instance for object index '100009'"},
        {"an object index from the stack", "pushi 0\npush.v stacktop 100000\nret.v", 5, nullptr},
        {"a real index truncated", "push.d 2.7\nconv.d.v\nconv.v.i\nconv.i.v\nret.v", 2, nullptr},
        {"a negative real index truncated", "push.d -2.7\nconv.d.v\nconv.v.i\nconv.i.v\nret.v", -2, nullptr},
        {"a text index converted by the handler", "push.s \"12\"\nconv.s.v\nconv.v.i\nconv.i.v\nret.v", 12, nullptr},
        {"an element by a local's real index",
         "push.d 9\nconv.d.v\npushi 1\npop.v.v local 100000 []\npush.d 1.5\nconv.d.v\npop.v.v local 100001\n"
         "pushl 100001\nconv.v.i\npush.v local 100000 []\nret.v",
         9, nullptr},
        {"an element by a local's index past the row",
         "push.d 9\nconv.d.v\npushi 1\npop.v.v local 100000 []\npush.d 4\nconv.d.v\npop.v.v local 100001\n"
         "pushl 100001\nconv.v.i\npush.v local 100000 []\nret.v",
         0, "Push :: Execution Error - Variable Index [0,4] out of range [1,2] - -7."},
        {"an element by a local's text index",
         "push.d 9\nconv.d.v\npushi 1\npop.v.v local 100000 []\npush.s \"1\"\nconv.s.v\npop.v.v local 100001\n"
         "pushl 100001\nconv.v.i\npush.v local 100000 []\nret.v",
         9, nullptr},
        {"an element by a local's index, jumping past its push",
         "push.d 9\nconv.d.v\npushi 1\npop.v.v local 100000 []\npush.d 1\nconv.d.v\npop.v.v local 100001\n"
         "pushl 100001\nb conv\npushl 100001\nconv:\nconv.v.i\npush.v local 100000 []\nret.v",
         9, nullptr},
        {"an instance's variable by a local's id",
         "push.i 100002\nconv.i.v\npop.v.v local 100001\npushl 100001\nconv.v.i\npush.v stacktop 100000\nret.v", 6,
         nullptr},
        {"an instance's variable by a local's number",
         "pushi 1\nconv.i.v\npop.v.v local 100001\npushl 100001\nconv.v.i\npush.v stacktop 100000 +inst\nret.v", 5,
         nullptr},
        {"an instance's variable by a local's id no instance has",
         "push.i 100009\nconv.i.v\npop.v.v local 100001\npushl 100001\nconv.v.i\npush.v stacktop 100000\nret.v", 0,
         "Unable to find any instance for object index '100009'"},
        {"an element read through a converted real index",
         "push.d 9\nconv.d.v\npushi 1\npop.v.v local 100000 []\npush.d 1.5\nconv.d.v\nconv.v.i\n"
         "push.v local 100000 []\nret.v",
         9, nullptr},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Outcome& c : cases) entries.emplace_back(c.name, c.code);
    // This code goes in after the table's, so its index is std::size(cases). It is run by itself
    // after the loop, because it needs c to be marked first.
    entries.emplace_back("a destroyed instance", "push.i 100003\npush.v stacktop 100000\nret.v");
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    CInstance* a = harness.CreateInstance(0); // id 100001
    CInstance* b = harness.CreateInstance(0); // id 100002
    // Of another object, so that object index 0 still has a as its first instance and b as its
    // second.
    CInstance* c = harness.CreateInstance(1); // id 100003
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Outcome& o = cases[i];
        SCOPED_TRACE(o.name);
        // Three different values show which instance a read has reached: 5 is a, 6 is b and 7 is
        // c. An object index from the stack must give 5, the first instance, and id 100002 must
        // give 6.
        SetVar(a, 100000, 5);
        SetVar(b, 100000, 6);
        SetVar(c, 100000, 7);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        // The entry index is the case index again; self is a and other is b in each run.
        const bool ok = RunOn(int(i), a, b, &result);
        if (o.error != nullptr) {
            EXPECT_FALSE(ok);
            // The message must be the same whether the loop or the handler met the bad index or
            // id, so the rows quote the handler's wording, "Push ::" included.
            EXPECT_NE(errors.First().find(o.error), std::string::npos) << errors.First();
        } else {
            EXPECT_TRUE(ok) << errors.First();
            EXPECT_DOUBLE_EQ(result.val, o.result);
        }
        RValue_Free(&result);
    }
    // An instance on its way out is no longer found by its id.
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    // c still exists and its variable 100000 still holds 7, so only the mark can make the lookup
    // by id 100003 fail.
    c->markedForDeletion = 1;
    EXPECT_FALSE(RunOn(int(std::size(cases)), a, b, &result));
    // The mark is taken back right after the run, so the harness gets c back as it was created.
    c->markedForDeletion = 0;
    EXPECT_NE(errors.First().find("Unable to find any instance for object index '100003'"), std::string::npos)
        << errors.First();
    RValue_Free(&result);
}

// s = s + x, s - x and s * x of a local s, x pushed by push.l of a local or
// read by a local's int32 from a local's element or an instance's variable,
// run in place in the dispatch loop when both are reals: every other kind, a
// store to another local and a jump to the value's push run the
// instructions one by one, with the same values and errors.
TEST(Targets, ALocalChangedByAValueInPlaceGivesWhatItsInstructionsGive)
{
    // Sets s, the local 100000 that most of the cases change, to the real 5.
    const std::string five = "push.d 5\nconv.d.v\npop.v.v local 100000\n";
    // Sets x for the cases that read it from a plain local.
    const std::string two = "push.d 2\nconv.d.v\npop.v.v local 100001\n";
    // Makes local 100001 an array of one element, 7. It uses the same local as two, so a case
    // takes either one or the other.
    const std::string row = "push.d 7\nconv.d.v\npushi 0\npop.v.v local 100001 []\n";
    // Stores a number in local 100002 as a real, to serve as an element index or an instance id.
    // The argument is the whole push instruction, not just its number.
    auto index = [](const char* value) { return std::string(value) + "\nconv.d.v\npop.v.v local 100002\n"; };
    // Writes the sequence push s, push x, operate, store s with nothing in between, since that run
    // of instructions is what the loop may do in place. s is pushed first, so sub.v.v gives s - x:
    // with 5 and 2 it leaves 3.
    auto change = [](const char* push, const char* op) {
        return std::string("pushl 100000\n") + push + "\n" + op + "\npop.v.v local 100000\n";
    };
    const char* local = "pushl 100001";
    // The index is read from a local and converted to an int32 before the element is pushed, so
    // the change starts with four instructions that belong together.
    const char* element = "pushl 100002\nconv.v.i\npush.v local 100001 []";
    // The same shape with an instance's variable: the local's number becomes the id on the stack.
    // With " +inst" added it is taken as an instance number, so 1 names id 100001.
    const char* member = "pushl 100002\nconv.v.i\npush.v stacktop 100000";
    const std::string read = "pushl 100000\nret.v";
    // Each text stands at the index of its row in expected. The index 0.5 is cut to 0, so 5 + 7
    // gives 12; id 100002 reads b's 6, so 5 * 6 gives 30; instance number 1 reads a's 5, so 5 + 5
    // gives 10. In the jump case the branch lands between the push of s and the push of x, so the
    // sequence is entered in its middle and must still give 5 + 2. The last text adds the elements
    // 1, 2 and 3 to an s that starts at 0, which runs the same change several times in one run.
    const std::string codes[] = {
        five + two + change(local, "add.v.v") + read,
        five + two + change(local, "sub.v.v") + read,
        five + two + change(local, "mul.v.v") + read,
        five + change("pushl 100000", "add.v.v") + read,
        five + row + index("push.d 0.5") + change(element, "add.v.v") + read,
        five + row + index("push.d 0") + change(element, "sub.v.v") + read,
        five + index("push.d 100002") + change(member, "mul.v.v") + read,
        five + index("push.d 1") + change((std::string(member) + " +inst").c_str(), "add.v.v") + read,
        five + two + "pushl 100000\npushl 100001\nadd.v.v\npop.v.v local 100002\npushl 100002\nret.v",
        "push.s \"a\"\nconv.s.v\npop.v.v local 100000\npush.s \"b\"\nconv.s.v\npop.v.v local 100001\n" +
            change(local, "add.v.v") + "pushl 100000\ncall.i string_length 1\nret.v",
        five + "pushi 1\nconv.i.b\nconv.b.v\npop.v.v local 100001\n" + change(local, "add.v.v") + read,
        "push.s \"a\"\nconv.s.v\npop.v.v local 100000\n" + two + change(local, "mul.v.v") + read,
        five + row + index("push.d 4") + change(element, "add.v.v") + read,
        five + index("push.d 100009") + change(member, "add.v.v") + read,
        two + "pushl 100003\npushl 100001\nadd.v.v\npop.v.v local 100003\npushl 100003\nret.v",
        five + two + "pushl 100000\nb value\npushl 100000\nvalue:\npushl 100001\nadd.v.v\npop.v.v local 100000\n" + read,
        "push.d 1\nconv.d.v\npushi 0\npop.v.v local 100001 []\npush.d 2\nconv.d.v\npushi 1\npop.v.v local 100001 []\n"
        "push.d 3\nconv.d.v\npushi 2\npop.v.v local 100001 []\npushi 0\nconv.i.v\npop.v.v local 100000\npushi 0\n"
        "conv.i.v\npop.v.v local 100002\nloop:\npushl 100002\npushi 3\nset.i.v lt\nbf done\n" +
            change(element, "add.v.v") + "pushl 100002\npushi 1\nadd.i.v\npop.v.v local 100002\nb loop\ndone:\n" + read,
    };
    // The names here are the ones shown in a failure trace; code stays null because the texts are
    // in codes.
    const Outcome expected[] = {
        {"add a local", nullptr, 7, nullptr},
        {"sub a local", nullptr, 3, nullptr},
        {"mul a local", nullptr, 10, nullptr},
        {"add the local itself", nullptr, 10, nullptr},
        {"add an element by a local's real index", nullptr, 12, nullptr},
        {"sub an element", nullptr, -2, nullptr},
        {"mul an instance's variable by a local's id", nullptr, 30, nullptr},
        {"add an instance's variable by a local's number", nullptr, 10, nullptr},
        {"into another local", nullptr, 7, nullptr},
        {"two texts", nullptr, 2, nullptr},
        {"a bool added", nullptr, 6, nullptr},
        {"a text multiplied", nullptr, 0, "DoMul :: Execution Error"},
        {"an element past the row", nullptr, 0, "Push :: Execution Error - Variable Index [0,4] out of range [1,1] - -7."},
        {"an id no instance has", nullptr, 0, "Unable to find any instance for object index '100009'"},
        {"a local never written", nullptr, 0, "not set before reading it."},
        {"a jump to the value's push", nullptr, 7, nullptr},
        {"a loop summing a row", nullptr, 6, nullptr},
    };
    // This catches a text or a row added on one side only. It cannot see a wrong order, so a new
    // case has to go to the same position in both arrays.
    static_assert(std::size(codes) == std::size(expected));
    std::vector<std::pair<std::string, std::string>> entries;
    // The entries can share one name because they are run by index.
    for (const std::string& c : codes) entries.emplace_back("change", c);
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    CInstance* a = harness.CreateInstance(0); // id 100001
    CInstance* b = harness.CreateInstance(0); // id 100002
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Outcome& o = expected[i];
        SCOPED_TRACE(o.name);
        // Instance cases read these two values: 5 through number 1 and 6 through id 100002. They
        // are set again for each case so that no case depends on the one before.
        SetVar(a, 100000, 5);
        SetVar(b, 100000, 6);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = RunOn(int(i), a, b, &result);
        if (o.error != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_NE(errors.First().find(o.error), std::string::npos) << errors.First();
        } else {
            EXPECT_TRUE(ok) << errors.First();
            EXPECT_DOUBLE_EQ(result.val, o.result);
        }
        RValue_Free(&result);
    }
}

// The run has a as both self and other, so b can only get the value through the object target 0. c
// belongs to object 1 and must keep its own value.
TEST(Targets, ObjectTargetsWriteEveryInstanceAndSkipNothing)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"store", "push.d 5\nconv.d.v\npop.v.v 0 100001\nexit.i"}})))
        << harness.Error();
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(0);
    CInstance* c = harness.CreateInstance(1);
    // c needs a known value before the run; reading 0 afterwards then means that the store passed
    // it by.
    SetVar(c, 100001, 0);
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunOn(0, a, a, &result));
    EXPECT_DOUBLE_EQ(Var(a, 100001), 5);
    EXPECT_DOUBLE_EQ(Var(b, 100001), 5);
    EXPECT_DOUBLE_EQ(Var(c, 100001), 0) << "an instance of another object";
}

// Checks the whole path of a script call: the order of arguments, the value returned with and
// without ret, the growth of the stack, and the locals and self of the caller after the call.
TEST(Calls, ScriptsTakeArgumentsAndReturn)
{
    GameHarness harness;
    // The first list holds the code to run and the second the scripts. Scripts get the first code
    // indices, so these seven are 0 to 6 and the entries start at 7. The last value pushed is
    // argument 0: "call add2" pushes 3 and then 2, and add2 gives 2 - 3 = -1. By the same rule
    // script_execute takes the 6 pushed last as the script index, which is echo, and hands it the
    // 5. Adding or moving a script therefore changes both that 6 and the offset 7.
    ASSERT_TRUE(harness.LoadBytecode(Game(
        {
            {"call add2", "push.d 3\nconv.d.v\npush.d 2\nconv.d.v\ncall.i add2 2\nret.v"},
            {"no ret gives 0", "push.d 9\nconv.d.v\ncall.i noret 1\nret.v"},
            {"exit gives 0", "call.i exits 0\nret.v"},
            {"deep recursion", "push.d 1000\nconv.d.v\ncall.i sum 1\nret.v"},
            {"script_execute", "push.d 5\nconv.d.v\npush.d 6\nconv.d.v\ncall.i script_execute 2\nret.v"},
            {"no such script", "push.d 5\nconv.d.v\npush.d 99\nconv.d.v\ncall.i script_execute 2\nret.v"},
            {"a typed return becomes a value", "call.i typed 0\nret.v"},
            {"locals are the call's own",
             "push.d 1\nconv.d.v\npop.v.v local 100000\ncall.i writes_local 0\npopz.v\npush.v local 100000\nret.v"},
            {"self comes back after a call", "call.i exits 0\npopz.v\npush.v self 100000\nret.v"},
        },
        {
            {"add2", "push.v arg 0\npush.v arg 1\nsub.v.v\nret.v"},
            {"noret", "push.v arg 0\npopz.v"},
            {"exits", "exit.i"},
            // sum(n) = n + sum(n - 1), sum(0) = 0: the stack grows under the calls.
            {"sum", R"(
                push.v arg 0
                push.d 0
                set.d.v gt
                bf zero
                push.v arg 0
                push.d 1
                sub.d.v
                call.i sum 1
                push.v arg 0
                add.v.v
                ret.v
            zero:
                push.d 0
                conv.d.v
                ret.v
            )"},
            {"typed", "pushi 41\npushi 1\nadd.i.i\nret.i"},
            {"writes_local", "push.d 7\nconv.d.v\npop.v.v local 100000\nexit.i"},
            {"echo", "push.v arg 0\nret.v"},
        })))
        << harness.Error();
    // One value for each entry, in order. sum(1000) is 1000 * 1001 / 2 = 500500. The 0 at index 5
    // only holds the place of the call that must fail.
    const double expected[] = {-1, 0, 0, 500500, 5, 0, 42, 1, 3};
    // The last entry reads this variable through self after a call, so the 3 shows that the
    // caller's self is back.
    CInstance* a = harness.CreateInstance(0);
    SetVar(a, 100000, 3);
    // Counted before the first run and compared after the last one, so neither the returned values
    // nor the failed call may leave a string handle behind.
    const int handles = VMString_Count();
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        // The seven scripts come first in the code table, so entry i is code 7 + i.
        const bool ok = RunOn(int(7 + i), a, a, &result);
        // Entry 5 calls script 99, which does not exist. It returns nothing to compare, so the
        // loop goes on with the next entry.
        if (i == 5) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errors.First(), "call to non-existent script\n");
            continue;
        }
        EXPECT_TRUE(ok) << errors.First();
        // The kind matters as well as the value: a script that ends without ret must give the
        // number 0 and not undefined, and the int32 41 + 1 of "typed" must arrive as an ordinary
        // number.
        EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
        EXPECT_DOUBLE_EQ(result.val, expected[i]);
    }
    EXPECT_EQ(VMString_Count(), handles);
}

// The script outer gets 10, calls inner with 1 and only then reads its own argument 0. If the call
// left inner's arguments in place, the result would be 1.
TEST(Calls, ArgumentsOfTheCallerStayAfterACall)
{
    GameHarness harness;
    // The scripts inner and outer are code 0 and 1, and the entry is code 2. The entry may also be
    // named outer, since it is run by index while the call inside it finds the script.
    ASSERT_TRUE(harness.LoadBytecode(Game({{"outer", "push.d 10\nconv.d.v\ncall.i outer 1\nret.v"}},
                                          {{"inner", "push.v arg 0\nret.v"},
                                           {"outer", "push.d 1\nconv.d.v\ncall.i inner 1\npopz.v\npush.v arg 0\nret.v"}})))
        << harness.Error();
    RValue result;
    RValue_SetUndefined(&result);
    // No instances are needed, because the code reads only arguments.
    EXPECT_TRUE(RunOn(2, nullptr, nullptr, &result));
    EXPECT_DOUBLE_EQ(result.val, 10);
}

// Each visited instance adds its variable 100000 to global 100000 times ten.
const char* const kVisit = R"(
    push.v global 100000
    push.d 10
    mul.d.v
    push.v self 100000
    add.v.v
    pop.v.v global 100000
)";

// Builds a complete with block that returns global 100000. target is the instruction that leaves
// the instance number on the stack. body must end with a line break, because the label "end:" is
// added straight after it, and it must leave the stack as it found it.
std::string WithBlock(const std::string& target, const std::string& body = kVisit)
{
    // The global is set to 0 first, so a block that visits nothing returns 0 and an earlier run
    // cannot show through. pushenv goes to end when there is nothing to visit, and popenv goes
    // back to start for the next instance. Each visit moves the earlier digits up, so the number
    // returned spells the order of the visits.
    return "push.d 0\nconv.d.v\npop.v.v global 100000\n" + target + "\npushenv end\nstart:\n" + body +
           "end:\npopenv start\npush.v global 100000\nret.v";
}

// The variables 1 to 6 are single digits, so one number shows which instances were visited, how
// often and in which order. Object 0 with the values 1 to 4 must give 4321, which is last to
// first, while the two instances of object 1 give 56.
TEST(With, VisitsInstancesInTheEnginesOrder)
{
    // Makes one visit and leaves: popenv.drop gives up the instances still waiting, and the branch
    // then has to pass the closing popenv, whose record is gone by then.
    const std::string leave = std::string(kVisit) + "popenv.drop\nb out\n";
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"two instances", WithBlock("pushi 1")},
        {"four instances", WithBlock("pushi 0")},
        {"all", WithBlock("pushi -3")},
        {"noone", WithBlock("pushi -4")},
        {"no such instance", WithBlock("push.i 199999")},
        {"other", WithBlock("pushi -2")},
        {"self", WithBlock("pushi -1")},
        {"an instance id", WithBlock("push.i 100002")},
        {"leaving early",
         "push.d 0\nconv.d.v\npop.v.v global 100000\npushi 0\npushenv end\nstart:\n" + leave +
             "end:\npopenv start\nout:\npush.v self 100000\nret.v"},
        {"global", WithBlock("pushi -5")},
        {"local", WithBlock("pushi -7")},
    })))
        << harness.Error();
    // The first four instances get the ids 100001 to 100004, so the entry for id 100002 visits
    // a[1] and returns 2.
    CInstance* a[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = harness.CreateInstance(0);
        SetVar(a[i], 100000, i + 1);
    }
    CInstance* b[2];
    for (int i = 0; i < 2; ++i) {
        // Created after object 0's instances, which puts them at the end of the list that "all"
        // visits; from the last to the first it gives 654321.
        b[i] = harness.CreateInstance(1);
        SetVar(b[i], 100000, 5 + i);
    }
    // The table needs only a value and a message, as the code is already in the game. Here the
    // message is compared whole and not as a substring.
    struct Expect {
        double value;
        const char* error;
    };
    // Two instances in list order; three or more from the last to the first.
    const Expect expected[] = {{56, nullptr}, {4321, nullptr}, {654321, nullptr}, {0, nullptr}, {0, nullptr},
                               {5, nullptr},  {1, nullptr},    {2, nullptr},      {1, nullptr}, {0, "Cannot use global in with statement"},
                               {0, "Cannot use local in with statement"}};
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        // With a[0] as self and b[0] as other, the block over self gives 1 and the one over other
        // gives 5. The entry that leaves early reads self after the block, and 1 shows that a[0]
        // is back.
        const bool ok = RunOn(i, a[0], b[0], &result);
        if (expected[i].error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errors.First(), expected[i].error);
            continue;
        }
        ASSERT_TRUE(ok) << errors.First();
        EXPECT_DOUBLE_EQ(result.val, expected[i].value);
    }
}

// Three instances with the values 1, 2 and 3 play self, the visited instance and other. The result
// puts each reading in its own decimal place, so a wrong instance can be read off the number.
TEST(With, SelfAndOtherInsideAndAfterTheBlock)
{
    GameHarness harness;
    // Inside, other is the self outside; afterwards both are back.
    ASSERT_TRUE(harness.LoadBytecode(Game({{"swap", R"(
        pushi 1
        pushenv end
    start:
        push.v other 100000
        pop.v.v global 100001
    end:
        popenv start
        push.v global 100001
        push.d 100
        mul.d.v
        push.v self 100000
        push.d 10
        mul.d.v
        add.v.v
        push.v other 100000
        add.v.v
        ret.v
    )"}})))
        << harness.Error();
    // a is the self of the run and c its other. b is the only instance of object 1, so the block
    // over object 1 visits b alone.
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(1);
    CInstance* c = harness.CreateInstance(0);
    SetVar(a, 100000, 1);
    SetVar(b, 100000, 2);
    SetVar(c, 100000, 3);
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(0, a, c, &result));
    // The hundreds are what other gave inside the block, a's 1; the tens are self after it, again
    // a; the units are other after it, c's 3. The total is 113. A 2 in a place would mean that b
    // was read there, for example because the block had not given self back.
    EXPECT_DOUBLE_EQ(result.val, 100 * 1 + 10 * 1 + 3);
}

// Each instance destroys itself during its own visit. The visits must still go on to the remaining
// ones, and a second block must find none.
TEST(With, DestroyingTheVisitedInstancesIsSafe)
{
    GameHarness harness;
    // The digit is added before the instance is destroyed. The popz.v takes the result of the call
    // off the stack, so that popenv finds the block's record where it expects it.
    ASSERT_TRUE(harness.LoadBytecode(Game({{"destroy all", WithBlock("pushi 0", std::string(kVisit) +
                                                                                 "call.i instance_destroy 0\npopz.v\n")},
                                           {"count after", WithBlock("pushi 0")}})))
        << harness.Error();
    CInstance* a[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = harness.CreateInstance(0);
        SetVar(a[i], 100000, i + 1);
    }
    RValue result;
    RValue_SetUndefined(&result);
    ErrorRecorder errors;
    ASSERT_TRUE(RunOn(0, a[0], a[0], &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 4321) << "every instance is visited once";
    // Destroying has marked the instances, and their pointers can still be read at this point. The
    // next run relies on the same thing when it takes a[0] as self.
    for (CInstance* i : a) EXPECT_TRUE(i->markedForDeletion);
    // WithBlock sets the global to 0 again at the start, so the 0 below comes from this run and is
    // not left over from the 4321 before.
    ASSERT_TRUE(RunOn(1, a[0], a[0], &result));
    EXPECT_DOUBLE_EQ(result.val, 0) << "destroyed instances are not visited again";
}

// break 0xffff looks at the int32 on top of the stack and leaves it there, which is why the code
// can convert and return it afterwards. 31999 is the largest index let through; 32000 and -1 stop
// the run.
TEST(Targets, BreakWordsCheckElementIndices)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"in range", "push.i 31999\nbreak 0xffff\nconv.i.v\nret.v"},
        {"too large", "push.i 32000\nbreak 0xffff\nconv.i.v\nret.v"},
        {"negative", "pushi -1\nbreak 0xffff\nconv.i.v\nret.v"},
        {"a stop without a debugger passes", "pushi 3\nbreak 0\nbreak 7\nconv.i.v\nret.v"},
    })))
        << harness.Error();
    // Null marks a run that must succeed. Both arrays follow the order of the entries, and a value
    // next to a message is not used.
    const char* const errorsExpected[] = {nullptr, "Array index must be < 32000", "Array index must be positive", nullptr};
    const double values[] = {31999, 0, 0, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = RunOn(i, nullptr, nullptr, &result);
        if (errorsExpected[i]) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errors.First(), errorsExpected[i]);
        } else {
            EXPECT_TRUE(ok) << errors.First();
            EXPECT_DOUBLE_EQ(result.val, values[i]);
        }
    }
}

} // namespace

namespace {

// Wraps an object or an instance in a value without taking part in its ownership: the test that
// made an object still frees it with OBObjectBase::Free, and an instance stays with the harness.
// All fields are set by hand, since a plain RValue is not filled in here.
RValue ObjectValue(OBObjectBase* object)
{
    RValue v;
    v.pObj = object;
    v.flags = 0;
    v.kind = KIND_OBJECT;
    return v;
}

// One piece of calling code is run again and again while global 100001 is given a new callee: a
// method with code, one with a native function, one with neither, and a plain number.
TEST(Calls, MethodValuesRunTheirCodeOrCallback)
{
    GameHarness harness;
    // Global 100001 holds the callee, global 100002 the this value.
    const char* const call2 = "push.d 30\nconv.d.v\npush.d 12\nconv.d.v\npush.v global 100002\npush.v global 100001\n"
                              "call.v 2\nret.v";
    // Entry 0 is the body that the method runs and entry 1 the caller. The caller pushes 30, 12,
    // the this value and the callee; the last argument pushed is argument 0, so the body sees 12
    // first and 30 second.
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"method body", "push.v arg 0\npush.v self 100000\nadd.v.v\nret.v"},
        {"call two", call2},
    })))
        << harness.Error();
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(0);
    SetVar(a, 100000, 100);
    SetVar(b, 100000, 200);
    // The this value is b while the runs have a as self, so the body's result tells which of the
    // two it ran on.
    RValue thisValue = ObjectValue(b);
    Variable_SetGlobal(100002, ARRAY_NO_INDEX, &thisValue);

    // Stands for code entry 0. It is a local of the test and the method only points at it, so it
    // has to exist for as long as the method can be called.
    CCode body(0, false);
    CScriptRef* method = new CScriptRef(0, KIND_UNSET);
    method->code = &body;
    RValue callee = ObjectValue(method);
    // ARRAY_NO_INDEX writes the variable as a whole and not one element of it.
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &callee);
    RValue result;
    RValue_SetUndefined(&result);
    ErrorRecorder errors;
    ASSERT_TRUE(RunOn(1, a, a, &result)) << errors.First();
    // 12 + 200 = 212. With a as self the result would be 112, and with the arguments the other way
    // round 230.
    EXPECT_DOUBLE_EQ(result.val, 212) << "the first argument and the this instance's variable";

    // A native callback gets self, the argument count and the arguments.
    CScriptRef* native = new CScriptRef(0, KIND_UNSET);
    // Mixes all its inputs into one number. For this call it is 12 - 30 + 2 + 1000 = 984, so
    // swapped arguments, a wrong count or a missing self each give another result.
    native->nativeFunction = [](RValue& r, CInstance* self, CInstance*, int argc, RValue* args) {
        RValue_SetReal(&r, args[0].val - args[1].val + argc + (self ? 1000 : 0));
    };
    // callee is only a local value, so after a change it has to be written to the global again
    // before the next run can see it.
    callee = ObjectValue(native);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &callee);
    ASSERT_TRUE(RunOn(1, a, a, &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 12 - 30 + 2 + 1000);

    // Bad targets.
    CScriptRef* empty = new CScriptRef(0, KIND_UNSET);
    // This method has neither code nor a native function, and that is reported as target #1. The
    // number 3 below is no object at all and is reported as target #2.
    callee = ObjectValue(empty);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &callee);
    EXPECT_FALSE(RunOn(1, a, a, &result));
    EXPECT_EQ(errors.First(), "Invalid callv target #1");
    // One recorder serves several runs in this test. Without the clear, First() would still give
    // the message of the run before.
    ErrorRecorder::Messages().clear();
    RValue_SetReal(&callee, 3);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &callee);
    EXPECT_FALSE(RunOn(1, a, a, &result));
    EXPECT_EQ(errors.First(), "Invalid callv target #2");
    // With bad references ignored the callee only leaves: the this value is returned.
    ErrorRecorder::Messages().clear();
    // The setting lasts beyond a single run, so it must be turned off again below, or later calls
    // through a bad reference would pass without an error.
    VM_SetIgnoreBadReferences(true);
    EXPECT_TRUE(RunOn(1, a, a, &result)) << errors.First();
    // When the callee is dropped, the this value pushed just below it is on top of the stack, and
    // ret.v returns it as an object.
    EXPECT_EQ(RValue_Kind(&result), KIND_OBJECT);
    VM_SetIgnoreBadReferences(false);
    // All three methods are freed here and not by the game. The code pointer is cleared first
    // because method's points at the local body, which is not to be handled as part of the object.
    for (OBObjectBase* o : {static_cast<OBObjectBase*>(method), static_cast<OBObjectBase*>(native),
                            static_cast<OBObjectBase*>(empty)}) {
        static_cast<CScriptRef*>(o)->code = nullptr;
        OBObjectBase::Free(o);
    }
}

// The runs work on three globals: 100000 is undefined, 100001 an object with a prototype and
// 100002 an array. The checks pick entries by their position, so a new entry belongs at the end of
// the list.
TEST(Targets, MembersOfObjectValues)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"store and read", "push.d 5\nconv.d.v\npush.v global 100001\npop.v.v member 100002\n"
                           "push.v global 100001\npush.v member 100002\nret.v"},
        {"inherited", "push.v global 100001\npush.v member 100003\nret.v"},
        {"missing is undefined", "push.v global 100001\npush.v member 100001\nret.v"},
        {"member of undefined", "push.v global 100000\npush.v member 100002\nret.v"},
        {"element by key", "push.d 1\nconv.d.v\npush.v global 100002\npush.v key 0\nret.v"},
        {"ignore", "push.s \"VMBadRefsIgnore\"\nconv.s.v\ncall.i debug_event 1\nret.v"},
        {"crash", "push.s \"VMBadRefsCrash\"\nconv.s.v\ncall.i debug_event 1\nret.v"},
        {"member by key", "push.d 9\nconv.d.v\npush.s \"by_key\"\nconv.s.v\npush.v global 100001\npop.v.v key 0\n"
                          "push.s \"by_key\"\nconv.s.v\npush.v global 100001\npush.v key 0\nret.v"},
        {"unknown key", "push.s \"never_named\"\nconv.s.v\npush.v global 100001\npush.v key 0\nret.v"},
    })))
        << harness.Error();
    // Objects of the object layer: members by name are reached through their hooks.
    OBObjectBase* prototype = OBObjectBase::Alloc(0, KIND_UNSET, false);
    JS_SetStandardHooks(prototype);
    RValue inherited;
    RValue_SetReal(&inherited, 8);
    // Member reference 100003 means slot 3, the number less 100000. The 8 is put only in the
    // prototype, so reading it from object has to go through the prototype link.
    RValue_Assign(prototype->SlotRef(3), &inherited);
    OBObjectBase* object = OBObjectBase::Alloc(0, KIND_UNSET, false);
    JS_SetStandardHooks(object);
    object->prototype = prototype;
    RValue v = ObjectValue(object);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &v);
    RValue undefined;
    RValue_SetUndefined(&undefined);
    Variable_SetGlobal(100000, ARRAY_NO_INDEX, &undefined);
    RValue array;
    // The value is made undefined before it is turned into an array, so that no unset fields are
    // taken for something it holds.
    RValue_SetUndefined(&array);
    const double reals[] = {4, 6};
    RValue_MakeRealArray(&array, 2, reals);
    Variable_SetGlobal(100002, ARRAY_NO_INDEX, &array);
    // The local lets go of the array here. Entry 4 still reads its element 1 later, through the
    // global.
    RValue_Free(&array);

    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(0, nullptr, nullptr, &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 5);
    // Slot 2 belongs to member 100002, which entry 0 has just stored. The 7 is 1 + 2 + 4, all
    // three permissions set.
    EXPECT_EQ(object->FindCell(2)->flags, 7u) << "a new member is writable, enumerable and deletable";
    ASSERT_TRUE(RunOn(1, nullptr, nullptr, &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 8) << "read through the prototype";
    ASSERT_TRUE(RunOn(2, nullptr, nullptr, &result)) << errors.First();
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
    EXPECT_FALSE(RunOn(3, nullptr, nullptr, &result));
    // A find result of 0 means that the message starts with this text. The name of the variable
    // comes after it, so the end of the message is checked apart.
    EXPECT_EQ(errors.First().find("Unable to find a handler for exception TypeError: Variable "), 0u) << errors.First();
    EXPECT_NE(errors.First().find("cannot be resolved."), std::string::npos) << errors.First();
    // The first message is dropped so that the next runs print their own errors if they fail.
    ErrorRecorder::Messages().clear();
    // From here on a bad reference is ignored: entry 3, which has just failed, is run again
    // unchanged and must now give undefined.
    ASSERT_TRUE(RunOn(5, nullptr, nullptr, &result)) << "debug_event(\"VMBadRefsIgnore\")";
    EXPECT_TRUE(RunOn(3, nullptr, nullptr, &result)) << errors.First();
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED) << "a member of undefined reads as undefined";
    // Brings the stopping behaviour back, and the run of entry 3 after it proves that. Leaving it
    // out would let the setting reach the tests that follow.
    ASSERT_TRUE(RunOn(6, nullptr, nullptr, &result)) << "debug_event(\"VMBadRefsCrash\")";
    EXPECT_FALSE(RunOn(3, nullptr, nullptr, &result));
    ASSERT_TRUE(RunOn(4, nullptr, nullptr, &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 6) << "an array element by key";
    // The key is text made at run time: the store adds the member by_key to the object, and the
    // read with an equal key finds it again.
    ASSERT_TRUE(RunOn(7, nullptr, nullptr, &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 9) << "a member named by a key";
    ASSERT_TRUE(RunOn(8, nullptr, nullptr, &result)) << errors.First();
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED) << "a name no object has";
    // The global is emptied before the object is freed, so that it does not keep a pointer to a
    // dead object. The object then goes before its prototype, which it points to.
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &undefined);
    OBObjectBase::Free(object);
    OBObjectBase::Free(prototype);
}

// A store by key into a value on the stack (target -10), whatever target the
// value was read by, in the three store encodings, into an array the variable
// alone holds, an array two variables share, a struct and a number. The taken
// container goes back to its own stack item: an array on the stack that does
// not own it is written through a copy (the variable keeps its elements), a
// struct gets the member, a number cannot be resolved. Arrays made afterwards
// must not show through the variable, nor may the array be released twice.
TEST(Targets, StoresByKeyIntoEveryContainerByEveryTarget)
{
    // One way to reach a variable, given as pieces of code. The cases are put together from these
    // pieces without knowing the target, so each piece has to leave the stack balanced apart from
    // the value it pushes or takes.
    struct Form {
        const char* name;
        std::string read;  // pushes V
        std::string store; // stores the value on top of the stack into V
        std::string own;   // makes V an array [0] it alone holds
    };
    const std::string struct1 = "push.v global 100001\n"; // gv1: a struct holding V for the member forms
    // array_create takes the length from the last push: length 1, filled with 0, which gives [0].
    const std::string array01 = "push.d 0\nconv.d.v\npush.d 1\nconv.d.v\ncall.i array_create 2\n";
    // V named by the reference: made an array by an element store.
    auto byReference = [](const char* name, const std::string& at) {
        // The same operand text serves for reading, storing and the element store; only " []" is
        // added for the last one. Storing 0 at index 0 gives the variable a new array [0].
        return Form{name, "push.v " + at, "pop.v.v " + at, "push.d 0\nconv.d.v\npushi 0\npop.v.v " + at + " []"};
    };
    std::vector<Form> forms = {byReference("self", "self 100000"), byReference("other", "other 100000"),
                               byReference("global", "global 100000"), byReference("local", "local 100000"),
                               byReference("an instance id", "2 100000 +inst")};
    // The container is pushed after the value to store, so the struct's push comes right before
    // the pop in both store and own.
    forms.push_back({"a member (-9)", struct1 + "push.v member 100002", struct1 + "pop.v.v member 100002",
                     array01 + struct1 + "pop.v.v member 100002"});
    // With a key the order on the stack is value, key, container. The read needs only the key and
    // the container.
    forms.push_back({"a member by key (-10)", "push.s \"k\"\nconv.s.v\n" + struct1 + "push.v key 0",
                     "push.s \"k\"\nconv.s.v\n" + struct1 + "pop.v.v key 0",
                     array01 + "push.s \"k\"\nconv.s.v\n" + struct1 + "pop.v.v key 0"});
    // This form needs a run with at least one argument, which is why the loop at the end calls
    // VM_Execute itself.
    forms.push_back({"an argument (-13)", "push.v arg 0", "pop.v.v arg 0", array01 + "pop.v.v arg 0"});

    // What V holds before the store by key, and what has to be seen afterwards.
    struct Kind {
        const char* name;
        double result;     // what the read-back returns
        const char* error; // or the store's error
    };
    // Read-backs: an array answers length * 10 + element 0 (+ 1000 * the
    // sharing variable's length); the struct its member "1".
    const Kind kinds[] = {{"an array it alone holds", 1 * 10 + 0, nullptr},
                          {"a shared array", 3 * 1000 + 3 * 10 + 5, nullptr},
                          {"a struct", 7, nullptr},
                          {"a number", 0, "cannot be resolved."}};
    // One way to write the store instruction; before and after go round the code that pushes the
    // container.
    struct Encoding {
        const char* name;
        std::string before, after; // around the container's push
    };
    // In the first two forms the value lies below the key and the container, once as a value and
    // once as a plain real. In the third the value is pushed last and lies on top.
    const Encoding encodings[] = {
        {"reference first, a value item", "push.d 7\nconv.d.v\npush.d 1\nconv.d.v\n", "\npop.v.v key 0\n"},
        {"reference first, a real item", "push.d 7\npush.d 1\nconv.d.v\n", "\npop.v.d key 0\n"},
        {"value first", "push.d 1\nconv.d.v\n", "\npush.d 7\nconv.d.v\npop.i.v key 0\n"},
    };
    // Makes two arrays of nines with lengths 3 and 4 and drops them. Had the store released V's
    // array too early, one of these could take over its memory, and the read-back would then show
    // a nine or a wrong length.
    const std::string allocations =
        "push.d 9\nconv.d.v\npush.d 3\nconv.d.v\ncall.i array_create 2\npopz.v\n"
        "push.d 9\nconv.d.v\npush.d 4\nconv.d.v\ncall.i array_create 2\npopz.v\n";

    // Keeps what the check needs for the entry with the same index. kind points into the local
    // array kinds, which outlives the list.
    struct Case {
        std::string name;
        const Kind* kind;
    };
    std::vector<Case> cases;
    std::vector<std::pair<std::string, std::string>> entries;
    // Eight forms, four kinds and three encodings make 96 cases, each with its own code entry.
    for (const Form& form : forms) {
        // The kinds must be taken by reference: the tests below compare addresses with kinds[0] to
        // kinds[3], and a copy would match none of them.
        for (const Kind& kind : kinds) {
            std::string setup;
            if (&kind == &kinds[0]) setup = form.own + "\n";
            if (&kind == &kinds[1])
                setup = "push.d 5\nconv.d.v\npush.d 3\nconv.d.v\ncall.i array_create 2\n" + form.store + "\n" +
                        form.read + "\npop.v.v global 100003\n";
            // V gets the struct from global 100002, so every struct case writes into the same
            // object. That is why the loop has to delete the member after each case.
            if (&kind == &kinds[2]) setup = "push.v global 100002\n" + form.store + "\n";
            if (&kind == &kinds[3]) setup = "push.d 4\nconv.d.v\n" + form.store + "\n";
            std::string readBack;
            if (&kind == &kinds[2]) {
                // The key goes first and the container after it, as in the store. For a number
                // this whole read-back choice has no effect, since the run stops at the store.
                readBack = "push.d 1\nconv.d.v\n" + form.read + "\npush.v key 0\nret.v";
            } else {
                // Works out length * 10 + element 0. array_get takes the array from the last push,
                // so the index 0 has to be pushed before V.
                readBack = form.read + "\ncall.i array_length_1d 1\npush.d 10\nmul.d.v\npush.d 0\nconv.d.v\n" +
                           form.read + "\ncall.i array_get 2\nadd.v.v\n";
                // Only the shared kind has set global 100003, so only its read-back may ask for
                // the length there.
                if (&kind == &kinds[1])
                    readBack += "push.v global 100003\ncall.i array_length_1d 1\npush.d 1000\nmul.d.v\nadd.v.v\n";
                readBack += "ret.v";
            }
            for (const Encoding& e : encodings) {
                const std::string name = std::string(form.name) + ", " + kind.name + ", " + e.name;
                // The order of the parts is the test: fill V, store by key, make new arrays, and
                // only then read V.
                entries.emplace_back(name, setup + e.before + form.read + e.after + allocations + readBack);
                cases.push_back({name, &kind});
            }
        }
    }
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    CInstance* a = harness.CreateInstance(0); // id 100001
    CInstance* b = harness.CreateInstance(0); // id 100002
    // holder carries V for the two member forms, and target is the struct stored into V by the
    // struct kind. They are separate objects, so a member written to the one cannot be taken for V
    // in the other.
    OBObjectBase* holder = OBObjectBase::Alloc(0, KIND_UNSET, false);
    JS_SetStandardHooks(holder);
    OBObjectBase* target = OBObjectBase::Alloc(0, KIND_UNSET, false);
    JS_SetStandardHooks(target);
    RValue holderValue = ObjectValue(holder), targetValue = ObjectValue(target);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &holderValue);
    Variable_SetGlobal(100002, ARRAY_NO_INDEX, &targetValue);
    RValue undefined;
    RValue_SetUndefined(&undefined);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        RValue result, argument;
        RValue_SetUndefined(&result);
        RValue_SetUndefined(&argument);
        // Names the entry by its index, as the cases and the entries were added in step.
        CCode code(int(i), false);
        // Passes one undefined argument, the V of the argument form. The other forms get it as
        // well and do not use it.
        const bool ok = VM_Execute(&code, a, b, &result, nullptr, 1, &argument);
        if (c.kind->error != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_NE(errors.First().find(c.kind->error), std::string::npos) << errors.First();
        } else {
            EXPECT_TRUE(ok) << errors.First();
            // Any other kind counts as -1, which no row expects, so an undefined result cannot
            // pass because of a number left in val.
            EXPECT_DOUBLE_EQ(RValue_Kind(&result) == KIND_NUMBER ? result.val : -1, c.kind->result);
        }
        RValue_Free(&result);
        RValue_Free(&argument);
        // The variables give their arrays up before the next case.
        for (CInstance* instance : {a, b}) Variable_Set(instance, 100000, ARRAY_NO_INDEX, &undefined);
        // The array of one case must not live on into the next: a second holder would turn "an
        // array it alone holds" into a shared one.
        Variable_SetGlobal(100000, ARRAY_NO_INDEX, &undefined);
        Variable_SetGlobal(100003, ARRAY_NO_INDEX, &undefined);
        // The struct is the same object in all cases. If the 7 stayed in it, a later struct case
        // would read 7 even when its own store had done nothing.
        JS_DeleteProperty(target, &result, "1", false);
        RValue_Free(&result);
    }
    // Both globals let go of the objects before these are freed.
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &undefined);
    Variable_SetGlobal(100002, ARRAY_NO_INDEX, &undefined);
    OBObjectBase::Free(holder);
    OBObjectBase::Free(target);
}

// A with block keeps its instances in an allocated array. When exit.i leaves from inside the
// block, popenv is not reached, so the end of the run has to give the array back.
TEST(With, ARunEndingInsideABlockFreesItsInstances)
{
    GameHarness harness;
    // The second entry has plain integers where popenv.drop looks for a block's record, and the
    // third tries to move such a record with a stack shuffle. Both must stop with a message and
    // not take one kind of item for the other.
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"exit inside", "pushi 0\npushenv end\nstart:\nexit.i\nend:\npopenv start\nexit.i"},
        {"popenv without a block", "pushi 0\npushi 1\npopenv.drop\nexit.i"},
        {"a shuffle cannot move a record", "pushi 0\npushenv end\nstart:\npushi 1\npop.e.i 1\nend:\npopenv start\nexit.i"},
    })))
        << harness.Error();
    // The number of instances fixes the size of the array, and with it the pool that inUse asks
    // about; the two must be changed together.
    for (int i = 0; i < 4; ++i) harness.CreateInstance(0);
    // The array of four instances (the end marker and three pointers) comes from a pool.
    auto inUse = [] {
        MemoryManager::PoolInfo info{};
        // Without a pool for this size the count falls back to all heap blocks, which is coarser
        // but grows in the same way if the array is left behind.
        const bool pooled = MemoryManager::GetPoolInfo(4 * sizeof(CInstance*), &info);
        return pooled ? int64_t(info.inUse) : MemoryManager::HeapBlocks();
    };
    RValue result;
    RValue_SetUndefined(&result);
    // A first run makes what the interpreter keeps between runs (its stack
    // blocks); without pools every heap block counts, so those come first.
    EXPECT_TRUE(RunOn(0, nullptr, nullptr, &result));
    // Taken after the first run, so that only what the second run leaves behind can change the
    // count.
    const int64_t before = inUse();
    EXPECT_TRUE(RunOn(0, nullptr, nullptr, &result));
    EXPECT_EQ(inUse(), before) << "the instance array went with the run";
    ErrorRecorder errors;
    EXPECT_FALSE(RunOn(1, nullptr, nullptr, &result));
    EXPECT_EQ(errors.First(), "DoPopEnv :: Execution Error - the stack holds no item of the instruction's type");
    // The recorder is shared by both failing runs; without this the second check would see the
    // message of the first.
    ErrorRecorder::Messages().clear();
    EXPECT_FALSE(RunOn(2, nullptr, nullptr, &result));
    EXPECT_EQ(errors.First(), "Pop :: Execution Error - the stack holds no item of the instruction's type");
}

} // namespace

namespace {

// Profiled runs mark every built-in call (kind 0, the table index) and every
// script call (kind 1, the code index) under the marks of their callers.
TEST(Calls, ProfiledCallsOpenAndCloseTheirMarks)
{
    GameHarness harness;
    // The script comes first in the code table, so callee is code 0 and caller is code 1.
    ASSERT_TRUE(harness.LoadBytecode(Game({{"caller", "call.i callee 0\npopz.v\nexit.i"}},
                                          {{"callee", "push.d 2.5\nconv.d.v\ncall.i floor 1\nret.v"}})))
        << harness.Error();
    const std::string dump = TestPaths::MakeTempDir("vm_profile") + "/profile.txt";
    // The profiler is set up first and a frame is begun before the run; the check of
    // g_ProfilerActive makes sure that the calls below are really recorded.
    g_Profiler.Init(dump.c_str(), 0);
    g_Profiler.FrameBegin();
    ASSERT_EQ(g_ProfilerActive, 1);
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunOn(1, nullptr, nullptr, &result));
    // The run goes through a script call and a built-in call inside it. A depth of 0 means that
    // the returns closed both marks.
    EXPECT_EQ(g_Profiler.StackDepth(), 0) << "every mark was closed";
    g_Profiler.FrameEnd();
    int floorIndex = -1;
    // The built-in's place in the table is looked up and not written here, as its node is found by
    // that number.
    ASSERT_TRUE(Function_Find("floor", &floorIndex));
    // root -> code 0 (the script's code) -> built-in floor
    int32_t script = -1, builtin = -1;
    for (int32_t i = 0; i < g_Profiler.NodeCount(); ++i) {
        // A key has the kind in its top four bits and the index below them. With kind 1 and code 0
        // the key is 0x10000000.
        if (g_Profiler.Node(i).key == (PROFILE_KIND_CODE << 28 | 0u)) script = i;
        if (g_Profiler.Node(i).key == (PROFILE_KIND_BUILTIN << 28 | uint32_t(floorIndex))) builtin = i;
    }
    // These two checks have to stop the test, because the indices are used to reach nodes below
    // and -1 is none.
    ASSERT_NE(script, -1);
    ASSERT_NE(builtin, -1);
    EXPECT_EQ(g_Profiler.Node(script).calls, 1);
    // The built-in must hang under the script that called it, not beside it.
    EXPECT_EQ(g_Profiler.Node(script).firstChild, builtin);
    // The profiler and its flag are global, so both are reset here; otherwise the tests that
    // follow would run with profiling on.
    g_Profiler.Free();
    g_ProfilerActive = 0;
}

} // namespace

namespace {

// Finds the slot for a name, or adds one, and writes the cell directly. This lets a test set
// members such as "length" that the call code looks up by name.
void SetMember(OBObjectBase* object, const char* name, const RValue& value)
{
    RValue_Assign(object->SlotRef(Variable_FindOrAddSlot(object, name)), &value);
}

// Covers two ways in which a method sees more arguments than the call passes: arguments bound to
// it beforehand, and declared parameters that the call leaves out.
TEST(Calls, BoundArgumentsComeFirstAndDeclaredParametersFillWithUndefined)
{
    GameHarness harness;
    // Global 100001 holds the callee; the call passes one argument, 7.
    const char* const call1 = "push.d 7\nconv.d.v\npush.v global 100002\npush.v global 100001\ncall.v 1\nret.v";
    // The first three entries are bodies that the methods are pointed at in turn, and entry 3 is
    // the one that is run.
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"first minus third", "push.v arg 0\npush.v arg 2\nsub.v.v\nret.v"},
        {"second plus self", "push.v arg 1\npush.v self 100000\nadd.v.v\nret.v"},
        {"third", "push.v arg 2\nret.v"},
        {"call one", call1},
    })))
        << harness.Error();
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(0);
    SetVar(a, 100000, 100);
    SetVar(b, 100000, 200);
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // The call passes undefined as this, so in the first two runs self can only come from the
    // method's bound self.
    Variable_SetGlobal(100002, ARRAY_NO_INDEX, &undefined);

    // Bound to b with the bound arguments 10 and 20.
    OBObjectBase* values = OBObjectBase::Alloc(2, KIND_UNSET, true);
    RValue_SetReal(&values->slots[0], 10);
    RValue_SetReal(&values->slots[1], 20);
    // The bound arguments are nested: slot 1 of this object holds the list of values. The list has
    // two slots, for the 10 and the 20.
    OBObjectBase* bound = OBObjectBase::Alloc(2, KIND_UNSET, true);
    bound->slots[1] = ObjectValue(values);
    // Locals that the methods only point at; they stand for the entries 0, 1 and 2.
    CCode first(0, false), second(1, false), third(2, false);
    CScriptRef* method = new CScriptRef(0, KIND_UNSET);
    method->boundSelf = ObjectValue(b);
    SetMember(method, "[[BoundArgs]]", ObjectValue(bound));
    RValue callee = ObjectValue(method);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &callee);
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    method->code = &first;
    ASSERT_TRUE(RunOn(3, a, a, &result)) << errors.First();
    // The body sees 10, 20 and 7, so the first less the third is 3. The call's own argument has
    // moved from place 0 to place 2.
    EXPECT_DOUBLE_EQ(result.val, 10 - 7) << "the bound arguments, then the call's";
    // The same method now runs another body, and what is bound to it stays: 20 + 200 = 220. With a
    // as self it would be 120.
    method->code = &second;
    ASSERT_TRUE(RunOn(3, a, a, &result)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 20 + 200) << "self is the bound self";

    // A method whose "length" is 3 called with one argument.
    CScriptRef* declared = new CScriptRef(0, KIND_UNSET);
    declared->code = &third;
    RValue three;
    RValue_SetReal(&three, 3);
    // The length is what makes the call fill up to three arguments; the 7 stays argument 0, and
    // arguments 1 and 2 become undefined.
    SetMember(declared, "length", three);
    callee = ObjectValue(declared);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &callee);
    // This method has no bound self, so the call has to bring an object to run on.
    RValue self = ObjectValue(a);
    Variable_SetGlobal(100002, ARRAY_NO_INDEX, &self);
    ASSERT_TRUE(RunOn(3, a, a, &result)) << errors.First();
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED) << "the third parameter is undefined";
    // Without a bound self, undefined as this is no object to run on.
    Variable_SetGlobal(100002, ARRAY_NO_INDEX, &undefined);
    {
        // A recorder of its own, so that the message checked is the one from this refused call.
        ErrorRecorder refused;
        EXPECT_FALSE(RunOn(3, a, a, &result));
        EXPECT_NE(refused.First().find("could not convert rvalue of kind=5 to object"), std::string::npos) << refused.First();
    }

    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &undefined);
    // The code objects are locals of the test, so the pointers are cleared before the methods are
    // freed. After that each holder goes before what it points to: the methods, then bound, then
    // values.
    method->code = declared->code = nullptr;
    OBObjectBase::Free(method);
    OBObjectBase::Free(declared);
    OBObjectBase::Free(bound);
    OBObjectBase::Free(values);
}

} // namespace

namespace {

// pushenv.v takes its target from a value and not from an int32. An instance held in the value is
// visited, and a number is refused.
TEST(With, AnInstanceHeldAsAValue)
{
    GameHarness harness;
    // The body copies the visited instance's variable into the global. The code after the block
    // subtracts the variable of the self it finds there, so one result covers both the visit and
    // the way back.
    const std::string block = "pushenv.v end\nstart:\npush.v self 100000\npop.v.v global 100000\nend:\npopenv start\n"
                              "push.v global 100000\npush.v self 100000\nsub.v.v\nret.v";
    ASSERT_TRUE(harness.LoadBytecode(Game({
        {"object value", "push.d 0\nconv.d.v\npop.v.v global 100000\npush.v global 100001\n" + block},
        {"a number", "push.d 0\nconv.d.v\npop.v.v global 100000\npush.d 3\nconv.d.v\n" + block},
    })))
        << harness.Error();
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(1);
    SetVar(a, 100000, 1);
    SetVar(b, 100000, 5);
    // Holds b directly as an object; b's id and object index do not appear in the code.
    RValue held = ObjectValue(b);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &held);
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(0, a, a, &result)) << errors.First();
    // The visit to b leaves 5 in the global and a's 1 is taken away, which gives 4. If self had
    // stayed b the result would be 0.
    EXPECT_DOUBLE_EQ(result.val, 5 - 1) << "the block ran for the held instance; self is back";
    EXPECT_FALSE(RunOn(1, a, a, &result));
    // The run before succeeded with the same recorder, so the first message belongs to this one.
    // The text is compared whole, capital letters included.
    EXPECT_EQ(errors.First(), "FOo");
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // The global gives up its pointer to b before the test ends.
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &undefined);
}

} // namespace
