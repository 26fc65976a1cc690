// Variables by target, script calls and returns, and with blocks: assembled
// bytecode run by the interpreter over instances of a harness room.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "InterpreterSupport.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

// Code entries, each also the body of a script of the same name (so calls bind by name).
vlpack::GameDescription Game(const std::vector<std::pair<std::string, std::string>>& entries,
                             const std::vector<std::pair<std::string, std::string>>& scripts = {})
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {}), MakeObject("obj_b", {})};
    game.rooms = {MakeRoom("room0", {})};
    for (const auto& [name, source] : scripts) {
        game.scripts.push_back({name});
        vlpack::Assemble(game, vlpack::ScriptFunctionName(name), source);
    }
    for (const auto& [name, source] : entries) vlpack::Assemble(game, name, source);
    game.bytecode.localCount = 4;
    game.bytecode.globalCount = 4;
    game.bytecode.instanceCount = 4;
    // Four instance and four global variables (ids 100000 to 100003).
    for (int i = 0; i < 4; ++i) {
        game.bytecode.variables.push_back({"iv" + std::to_string(i), -1, i, {}});
        game.bytecode.variables.push_back({"gv" + std::to_string(i), -5, i, {}});
    }
    return game;
}

// Runs code entry index for self and other; false on a runtime error.
bool RunOn(int index, CInstance* self, CInstance* other, RValue* result)
{
    CCode code(index, false);
    return VM_Execute(&code, self, other, result, nullptr, 0, nullptr);
}

double Var(CInstance* instance, int32_t id)
{
    RValue v;
    RValue_SetUndefined(&v);
    EXPECT_TRUE(Variable_Get(instance, id, ARRAY_NO_INDEX, &v));
    return v.val;
}

void SetVar(CInstance* instance, int32_t id, double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    Variable_Set(instance, id, ARRAY_NO_INDEX, &v);
}

struct Outcome {
    const char* name;
    const char* code;
    double result;      // when error is null
    const char* error;  // a substring of the runtime error, or null
};

TEST(Targets, PushAndStoreByTarget)
{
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
    for (const Outcome& c : cases) entries.emplace_back(c.name, c.code);
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries))) << harness.Error();
    CInstance* a = harness.CreateInstance(0); // id 100001
    CInstance* b = harness.CreateInstance(0); // id 100002
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Outcome& c = cases[i];
        SCOPED_TRACE(c.name);
        SetVar(a, 100000, 1);
        SetVar(b, 100000, 1);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = RunOn(int(i), a, b, &result);
        if (c.error != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_NE(errors.First().find(c.error), std::string::npos) << errors.First();
        } else {
            EXPECT_TRUE(ok) << errors.First();
            EXPECT_DOUBLE_EQ(result.val, c.result);
        }
        RValue_Free(&result);
    }
}

TEST(Targets, ObjectTargetsWriteEveryInstanceAndSkipNothing)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"store", "push.d 5\nconv.d.v\npop.v.v 0 100001\nexit.i"}})))
        << harness.Error();
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(0);
    CInstance* c = harness.CreateInstance(1);
    SetVar(c, 100001, 0);
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(RunOn(0, a, a, &result));
    EXPECT_DOUBLE_EQ(Var(a, 100001), 5);
    EXPECT_DOUBLE_EQ(Var(b, 100001), 5);
    EXPECT_DOUBLE_EQ(Var(c, 100001), 0) << "an instance of another object";
}

TEST(Calls, ScriptsTakeArgumentsAndReturn)
{
    GameHarness harness;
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
    const double expected[] = {-1, 0, 0, 500500, 5, 0, 42, 1, 3};
    CInstance* a = harness.CreateInstance(0);
    SetVar(a, 100000, 3);
    const int handles = VMString_Count();
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = RunOn(int(7 + i), a, a, &result);
        if (i == 5) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errors.First(), "call to non-existent script\n");
            continue;
        }
        EXPECT_TRUE(ok) << errors.First();
        EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
        EXPECT_DOUBLE_EQ(result.val, expected[i]);
    }
    EXPECT_EQ(VMString_Count(), handles);
}

TEST(Calls, ArgumentsOfTheCallerStayAfterACall)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"outer", "push.d 10\nconv.d.v\ncall.i outer 1\nret.v"}},
                                          {{"inner", "push.v arg 0\nret.v"},
                                           {"outer", "push.d 1\nconv.d.v\ncall.i inner 1\npopz.v\npush.v arg 0\nret.v"}})))
        << harness.Error();
    RValue result;
    RValue_SetUndefined(&result);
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

std::string WithBlock(const std::string& target, const std::string& body = kVisit)
{
    return "push.d 0\nconv.d.v\npop.v.v global 100000\n" + target + "\npushenv end\nstart:\n" + body +
           "end:\npopenv start\npush.v global 100000\nret.v";
}

TEST(With, VisitsInstancesInTheEnginesOrder)
{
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
    CInstance* a[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = harness.CreateInstance(0);
        SetVar(a[i], 100000, i + 1);
    }
    CInstance* b[2];
    for (int i = 0; i < 2; ++i) {
        b[i] = harness.CreateInstance(1);
        SetVar(b[i], 100000, 5 + i);
    }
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
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(1);
    CInstance* c = harness.CreateInstance(0);
    SetVar(a, 100000, 1);
    SetVar(b, 100000, 2);
    SetVar(c, 100000, 3);
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(0, a, c, &result));
    EXPECT_DOUBLE_EQ(result.val, 100 * 1 + 10 * 1 + 3);
}

TEST(With, DestroyingTheVisitedInstancesIsSafe)
{
    GameHarness harness;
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
    for (CInstance* i : a) EXPECT_TRUE(i->markedForDeletion);
    ASSERT_TRUE(RunOn(1, a[0], a[0], &result));
    EXPECT_DOUBLE_EQ(result.val, 0) << "destroyed instances are not visited again";
}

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
