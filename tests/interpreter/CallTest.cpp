// Calls from bytecode: built-ins, scripts, script_execute and extension
// functions with 0 to 16 arguments, the running call's arguments around calls,
// and the values a call returns.
#include <gtest/gtest.h>

#include "BytecodeGames.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Script/Script_Main.h"
#include "InterpreterSupport.h"
#include "support/GameHarness.h"

namespace {

// weigh<n>: the sum of (k + 1) * argument k over its n arguments.
std::string Weigh(int n)
{
    std::string body = "push.d 0\nconv.d.v\n";
    for (int k = 0; k < n; ++k)
        body += "push.v arg " + std::to_string(k) + "\npush.d " + std::to_string(k + 1) + "\nmul.d.v\nadd.v.v\n";
    return body + "ret.v";
}

// Pushes the arguments 10, 11, ... (n of them) last to first, so that the first is on top.
std::string Arguments(int n)
{
    std::string code;
    for (int k = n - 1; k >= 0; --k) code += "push.d " + std::to_string(10 + k) + "\nconv.d.v\n";
    return code;
}

TEST(Calls, ZeroToSixteenArgumentsReachEveryKindOfFunction)
{
    constexpr int kMost = 16;
    std::vector<std::pair<std::string, std::string>> scripts, entries;
    for (int n = 0; n <= kMost; ++n) scripts.emplace_back("weigh" + std::to_string(n), Weigh(n));
    for (int n = 0; n <= kMost; ++n) {
        const std::string name = "weigh" + std::to_string(n);
        entries.emplace_back("script " + std::to_string(n),
                             Arguments(n) + "call.i " + name + " " + std::to_string(n) + "\nret.v");
        // script_execute: the script's index first, then the arguments.
        entries.emplace_back("script_execute " + std::to_string(n),
                             Arguments(n) + "push.d " + std::to_string(n) + "\nconv.d.v\ncall.i script_execute " +
                                 std::to_string(n + 1) + "\nret.v");
        entries.emplace_back("built-in " + std::to_string(n),
                             Arguments(n) + "call.i max " + std::to_string(n) + "\nret.v");
        // Texts among the arguments: the call must give their references back.
        entries.emplace_back("extension " + std::to_string(n),
                             "push.s \"held\"\nconv.s.v\npop.v.v global 100000\n" + Arguments(n) +
                                 (n > 0 ? "popz.v\npush.v global 100000\n" : "") + "call.i ext_sum " +
                                 std::to_string(n) + "\nret.v");
    }
    entries.emplace_back("unknown extension", "push.d 1\nconv.d.v\ncall.i #500099 1\nret.v");
    vlpack::GameDescription game = Game(entries, scripts);
    vlpack::Extension extension;
    extension.name = "Tools";
    vlpack::ExtensionFile file;
    file.fileName = "tools.dll";
    file.functions = {{"ext_sum", 3, 2, 2, "Sum", {}}};
    extension.files = {file};
    game.extensions = {extension};
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();

    const int handles = VMString_Count();
    int savedCount = -1;
    RValue* saved = Script_CurrentArguments(&savedCount);
    const int first = kMost + 1; // the scripts' entries come first
    for (int n = 0; n <= kMost; ++n) {
        double weighed = 0;
        for (int k = 0; k < n; ++k) weighed += (k + 1) * (10 + k);
        struct Expect {
            const char* what;
            double value;
            bool skip;
        };
        const Expect expected[] = {{"script", weighed, false},
                                   {"script_execute", weighed, false},
                                   {"built-in", double(10 + n - 1), n == 0},
                                   {"extension (no library is loaded)", 0, false}};
        for (int j = 0; j < 4; ++j) {
            if (expected[j].skip) continue;
            SCOPED_TRACE(std::string(expected[j].what) + " with " + std::to_string(n) + " arguments");
            ErrorRecorder errors;
            RValue result;
            RValue_SetUndefined(&result);
            ASSERT_TRUE(RunOn(first + 4 * n + j, nullptr, nullptr, &result)) << errors.First();
            EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
            EXPECT_DOUBLE_EQ(result.val, expected[j].value);
            int count = -1;
            EXPECT_EQ(Script_CurrentArguments(&count), saved) << "the argument globals are restored";
            EXPECT_EQ(count, savedCount);
        }
    }
    RValue undefined;
    RValue_SetUndefined(&undefined);
    Variable_SetGlobal(100000, ARRAY_NO_INDEX, &undefined);
    EXPECT_EQ(VMString_Count(), handles) << "every argument's text was given back";
    ErrorRecorder errors;
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(RunOn(first + 4 * (kMost + 1), nullptr, nullptr, &result)) << errors.First();
    EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
    EXPECT_DOUBLE_EQ(result.val, 0) << "an id that names no extension function leaves the zeroed result";
}

// A caller run with three arguments calls a script with one: its own
// arguments (argument_count, argument2 and the argument target) read the same
// after the call, and the globals are back when the run ends.
TEST(Calls, TheRunningCallsArgumentsAreRestoredAfterEachCall)
{
    int count = -1, second = -1;
    {
        // The built-in variables are registered when a game is read.
        GameHarness names;
        ASSERT_TRUE(names.LoadBytecode(Game({}))) << names.Error();
        count = Variable_FindBuiltin("argument_count");
        second = Variable_FindBuiltin("argument2");
    }
    ASSERT_GE(count, 0);
    ASSERT_GE(second, 0);
    const std::string read = "pushb " + std::to_string(count) + "\npush.d 100\nmul.d.v\npushb " +
                             std::to_string(second) + "\nadd.v.v\npush.v arg 0\npush.d 1000\nmul.d.v\nadd.v.v\n";
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"caller", "push.d 5\nconv.d.v\ncall.i one 1\npopz.v\n" + read + "ret.v"}},
                                          {{"one", "pushb " + std::to_string(count) + "\nret.v"}})))
        << harness.Error();
    RValue args[3];
    for (int i = 0; i < 3; ++i) RValue_SetReal(&args[i], 7 + i);
    int savedCount = -1;
    RValue* saved = Script_CurrentArguments(&savedCount);
    CCode code(1, false);
    RValue result;
    RValue_SetUndefined(&result);
    ErrorRecorder errors;
    ASSERT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 3, args)) << errors.First();
    EXPECT_DOUBLE_EQ(result.val, 3 * 100 + 9 + 7 * 1000);
    int afterCount = -1;
    EXPECT_EQ(Script_CurrentArguments(&afterCount), saved);
    EXPECT_EQ(afterCount, savedCount);
}

// A run's and a call's locals, kept in their frame until something takes
// them as an object: each call's are its own, a read finds what a store left
// (and before any store, no locals at all), an array a local owns stays owned
// by it while deeper calls grow the stack, and a callee's text local is
// released when it returns.
TEST(Calls, EachCallsLocalsAreItsOwnAndReadAsTheirStoresLeftThem)
{
    struct Case {
        const char* name;
        std::string code;
        double result;       // when no error
        const char* error;   // the runtime error's text, or null
    };
    const Case cases[] = {
        {"each call of a recursion keeps its own local across its inner calls",
         "push.d 3\nconv.d.v\ncall.i own 1\nret.v", 60, nullptr},
        {"a local read back after a store", "push.d 4\nconv.d.v\npop.v.v local 100002\npushl 100002\nret.v", 4,
         nullptr},
        {"an element of an unset local once another local was stored",
         "push.d 1\nconv.d.v\npop.v.v local 100000\npushi 0\npush.v local 100001 []\nret.v", 0,
         "trying to index a variable which is not an array"},
        {"an unset local read once another local was stored",
         "push.d 1\nconv.d.v\npop.v.v local 100000\npushl 100001\nret.v", 0, "not set before reading it."},
        {"an array a local owns is written in place after deeper calls grew the stack",
         "push.d 1\nconv.d.v\npushi 0\npop.v.v local 100000 []\npushl 100000\npop.v.v local 100001\n"
         "push.d 2000\nconv.d.v\ncall.i deep 1\npopz.v\n"
         "push.d 2\nconv.d.v\npushi 0\npop.v.v local 100000 []\npushi 0\npush.v local 100001 []\nret.v",
         2, nullptr},
        {"a callee's text local is released when it returns",
         "push.d 5\nconv.d.v\ncall.i texts 1\nret.v", 5, nullptr},
    };
    // own(n): t = 10 n; (n > 0 ? own(n - 1) : 0) + t, t read after the inner call.
    const std::string own = "push.v arg 0\npush.d 10\nmul.d.v\npop.v.v local 100000\n"
                            "push.v arg 0\npush.d 0\nconv.d.v\nset.v.v gt\nbf leaf\n"
                            "push.v arg 0\npush.d 1\nconv.d.v\nsub.v.v\ncall.i own 1\npushl 100000\nadd.v.v\nret.v\n"
                            "leaf:\npushl 100000\nret.v";
    // deep(n): n > 0 ? deep(n - 1) : 0, one call record a level.
    const std::string deep = "push.v arg 0\npush.d 0\nconv.d.v\nset.v.v gt\nbf leaf\n"
                             "push.v arg 0\npush.d 1\nconv.d.v\nsub.v.v\ncall.i deep 1\nret.v\n"
                             "leaf:\npush.d 0\nconv.d.v\nret.v";
    // texts(n): a text in a local, then n.
    const std::string texts = "push.s \"kept\"\nconv.s.v\npop.v.v local 100003\npush.v arg 0\nret.v";
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Case& c : cases) entries.emplace_back(c.name, c.code);
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries, {{"own", own}, {"deep", deep}, {"texts", texts}})))
        << harness.Error();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = RunOn(int(3 + i), nullptr, nullptr, &result);
        if (c.error != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_NE(errors.First().find(c.error), std::string::npos) << errors.First();
        } else {
            ASSERT_TRUE(ok) << errors.First();
            ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
            EXPECT_DOUBLE_EQ(result.val, c.result);
        }
        RValue_Free(&result);
    }
}

struct Returned {
    const char* name;
    const char* body;
    uint32_t kind;
    double number; // real, bool
    const char* text; // string
};

// Every kind a call returns, typed items as values: numbers as reals, texts
// with their reference moved, types without bytes as undefined.
TEST(Calls, ReturnValuesOfEveryKind)
{
    const Returned cases[] = {
        {"ret.d", "push.d 2.5\nret.d", KIND_NUMBER, 2.5, nullptr},
        {"ret.f", "push.f 1.5\nret.f", KIND_NUMBER, 1.5, nullptr},
        {"ret.i", "pushi -7\nret.i", KIND_NUMBER, -7, nullptr},
        {"ret.l", "push.l 9000000000\nret.l", KIND_NUMBER, 9e9, nullptr},
        {"ret.b", "push.b true\nret.b", KIND_BOOL, 1, nullptr},
        {"ret.s", "push.s \"txt\"\nret.s", KIND_STRING, 0, "txt"},
        {"ret.v real", "push.d 4\nconv.d.v\nret.v", KIND_NUMBER, 4, nullptr},
        {"ret.v text", "push.s \"val\"\nconv.s.v\nret.v", KIND_STRING, 0, "val"},
        {"ret.v int64", "push.l 12\nconv.l.v\nret.v", KIND_INT64, 0, nullptr},
        {"ret.v array", "push.d 7\nconv.d.v\npush.d 3\nconv.d.v\ncall.i array_create 2\nret.v", KIND_ARRAY, 0, nullptr},
        {"ret.e: undefined", "ret.e", KIND_UNDEFINED, 0, nullptr},
        {"ret.u: no bytes", "ret.u", KIND_UNDEFINED, 0, nullptr},
        {"exit", "push.d 9\nconv.d.v\nexit.i", KIND_NUMBER, 0, nullptr},
        {"no ret", "push.d 9\nconv.d.v\npopz.v", KIND_NUMBER, 0, nullptr},
        {"ret inside a with block", "pushi 0\npushenv end\nstart:\npush.v self 100000\nret.v\nend:\npopenv start\nexit.i",
         KIND_NUMBER, 3, nullptr},
    };
    std::vector<std::pair<std::string, std::string>> scripts, entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        scripts.emplace_back("s" + std::to_string(i), cases[i].body);
        // After the call self must be the caller's again.
        entries.emplace_back(cases[i].name, "call.i s" + std::to_string(i) +
                                                " 0\npush.v self 100000\npop.v.v global 100001\nret.v");
    }
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(entries, scripts))) << harness.Error();
    CInstance* caller = harness.CreateInstance(1);
    SetVar(caller, 100000, 42);
    for (int i = 1; i <= 3; ++i) SetVar(harness.CreateInstance(0), 100000, i);
    const int handles = VMString_Count();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Returned& c = cases[i];
        SCOPED_TRACE(c.name);
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        ASSERT_TRUE(RunOn(int(std::size(cases) + i), caller, caller, &result)) << errors.First();
        ASSERT_EQ(RValue_Kind(&result), c.kind);
        if (c.kind == KIND_NUMBER || c.kind == KIND_BOOL) {
            EXPECT_DOUBLE_EQ(result.val, c.number);
        }
        if (c.kind == KIND_INT64) {
            EXPECT_EQ(result.v64, 12);
        }
        if (c.kind == KIND_STRING) {
            EXPECT_STREQ(result.pRefString->text, c.text);
            EXPECT_EQ(result.pRefString->refCount, 1) << "the result holds the only reference";
        }
        if (c.kind == KIND_ARRAY) {
            EXPECT_EQ(result.pRefArray->refCount, 1);
            ASSERT_EQ(result.pRefArray->rowCount, 1);
            EXPECT_EQ(result.pRefArray->rows[0].length, 3);
        }
        RValue global;
        RValue_SetUndefined(&global);
        ASSERT_TRUE(Variable_GetGlobal(100001, ARRAY_NO_INDEX, &global));
        EXPECT_DOUBLE_EQ(global.val, 42) << "self is the caller's after the call";
        RValue_Free(&result);
        EXPECT_EQ(VMString_Count(), handles);
    }
}

} // namespace

namespace {

// The built-in table as a bytecode game finds it: a script named like a
// built-in takes its calls, script_execute has its own id in bytecode games
// (a compiled game finds it in the table), and the table's first record and
// the records on both sides of a growth step are found under their indices.
TEST(Calls, TheBuiltinTableAsABytecodeGameFindsIt)
{
    {
        GameHarness harness;
        ASSERT_TRUE(harness.LoadBytecode(Game({{"abs call", "push.d -5\nconv.d.v\ncall.i abs 1\nret.v"}},
                                              {{"abs", "push.d 99\nconv.d.v\nret.v"}})))
            << harness.Error();
        ErrorRecorder errors;
        RValue result;
        RValue_SetUndefined(&result);
        ASSERT_TRUE(RunOn(1, nullptr, nullptr, &result)) << errors.First();
        EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
        EXPECT_DOUBLE_EQ(result.val, 99) << "the script named abs hides the built-in";
        int id = -1;
        ASSERT_TRUE(Function_Find("abs", &id));
        EXPECT_EQ(id, 100000);
        ASSERT_TRUE(Function_Find("script_execute", &id));
        EXPECT_EQ(id, 499999);
        // The table grows by 500 records: its first record and those beside a growth step keep their places.
        ASSERT_GT(Function_Count(), 1001);
        for (const int index : {0, 499, 500, 999, 1000, Function_Count() - 1}) {
            const char* name = nullptr;
            BuiltinHandler handler = nullptr;
            int count = -2;
            uint8_t flag = 9;
            Function_GetEntry(index, &name, &handler, &count, &flag);
            ASSERT_NE(name, nullptr) << index;
            EXPECT_NE(handler, nullptr) << name;
            EXPECT_GE(count, -1) << name;
            EXPECT_LE(flag, 1) << name;
            // The first record of a name answers for it.
            ASSERT_TRUE(Function_Find(name, &id)) << name;
            EXPECT_LE(id, index) << name;
            const char* found = nullptr;
            Function_GetEntry(id, &found, &handler, &count, &flag);
            EXPECT_STREQ(found, name);
        }
        const char* untouched = "kept";
        BuiltinHandler handler = nullptr;
        int count = 0;
        uint8_t flag = 0;
        Function_GetEntry(Function_Count(), &untouched, &handler, &count, &flag);
        EXPECT_STREQ(untouched, "kept") << "an index past the table changes nothing";
    }
    GameHarness compiled;
    ASSERT_TRUE(compiled.Load(Game({}))) << compiled.Error();
    int id = -1;
    ASSERT_TRUE(Function_Find("script_execute", &id));
    EXPECT_LT(id, Function_Count()) << "a compiled game calls script_execute by its table index";
    const char* name = nullptr;
    BuiltinHandler handler = nullptr;
    int count = 0;
    uint8_t flag = 0;
    Function_GetEntry(id, &name, &handler, &count, &flag);
    EXPECT_STREQ(name, "script_execute");
}

} // namespace
