// The link record: binding of variables and built-ins by name, function ids,
// code records running compiled functions, scripts.
#include "ContainerFixture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Main.h"

namespace {

// Checks how a packed game is joined to its compiled code. A test sets up the variables and
// builtins lists it needs, packs SmallGame or a variant of it into an image, runs the loading
// passes over it, and then reads the ids written back into those lists or calls through the code
// and script records. The function table and the built-in variable lookup are global, so the
// fixture clears them on both sides of a test. This empty handler is registered where the name and
// index of a function matter and it is not run.
void NoHandler(RValue&, CInstance*, CInstance*, int, RValue*) {}

class LinkTest : public ContainerTest {
public:
    void SetUp() override
    {
        ContainerTest::SetUp();
        // Indices are given in order of registration, so a table left over from another test would
        // shift the ids expected below.
        Function_FreeTable();
        Variable_SetBuiltinLookup(nullptr, nullptr);
        // Tests compare the number of compiled calls exactly, so the count has to start at 0 here.
        calls = 0;
    }
    void TearDown() override
    {
        // Global state is cleared before the base class takes its own part down, so nothing
        // registered here reaches the next test.
        Function_FreeTable();
        Variable_SetBuiltinLookup(nullptr, nullptr);
        ContainerTest::TearDown();
    }
};

TEST_F(LinkTest, FunctionTableAgreesWithScriptsAndEvents)
{
    vlpack::PackResult packed = Pack(SmallGame());
    // The position in this list is the code index: scripts take 0 and 1, the events of obj_player
    // 2 to 4. Other tests rely on it, such as code 3 for the alarm event.
    std::vector<std::string> expected = {"vls_Script_getsign", "vls_Script_init", "vls_Object_obj_player_Create_0",
                                         "vls_Object_obj_player_Alarm_5", "vls_Object_obj_player_Step_0"};
    EXPECT_EQ(packed.functions, expected);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    ASSERT_TRUE(Script_Prepare());
    // The addresses are compared, so the script must refer to the element of the functions array
    // itself.
    EXPECT_EQ(Script_Get(1)->compiledEntry, &functions[1]);
    EXPECT_EQ(g_GameData.codeCount, 5u);
}

TEST_F(LinkTest, BuiltinsAndVariablesAreBoundByName)
{
    Function_Add("show_debug_message", NoHandler, 1, 0);
    Function_Add("instance_create", NoHandler, 3, 0);
    // Stands in for the built-in variable table: x has id 7, and -1 means that the name is not
    // built in.
    Variable_SetBuiltinLookup([](const char* name) { return std::strcmp(name, "x") == 0 ? 7 : -1; },
                              [](int) -> const char* { return nullptr; });
    variables = {{"score", 0}, {"lives", 1}, {"x", -1}};
    // The first two variables belong to the game and get user ids; x, behind them, is resolved
    // through the lookup above.
    ownVariables = 2;
    builtins = {{"instance_create", 0}, {"show_debug_message", 0}, {"getsign", 0}};
    Pack(SmallGame());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    // The index follows registration, not the order of the builtins list: instance_create was
    // added second and gets 1.
    EXPECT_EQ(builtins[0].index, 1);
    EXPECT_EQ(builtins[1].index, 0);
    EXPECT_EQ(builtins[2].index, FUNCTION_ID_SCRIPT + 0); // a script named like a function wins
    EXPECT_EQ(Variable_FindInstance("lives"), 1);
    EXPECT_STREQ(Variable_GlobalName(0), "score");
    // After the walk every id is the variable-name table's.
    EXPECT_EQ(variables[2].id, 7);
    EXPECT_EQ(variables[0].id, VARIABLE_ID_USER + 0);
    EXPECT_EQ(variables[1].id, VARIABLE_ID_USER + 1);
}

TEST_F(LinkTest, UnknownBuiltinNameIsFatal)
{
    // SetUp emptied the function table, so this name has nothing to bind to. The first pass still
    // succeeds, because the failure only shows in the second.
    builtins = {{"no_such_function", 0}};
    Pack(SmallGame());
    ASSERT_TRUE(FirstPass());
    EXPECT_FALSE(SecondPass());
    EXPECT_EQ(GameData_GetError(), "Error on load\nUnable to find function no_such_function\n");
}

TEST_F(LinkTest, UnknownBuiltinInARelaunchWithAnExitGameRequestsTheEnd)
{
    // A static can be used by the lambda without a capture; it is reset by hand because it keeps
    // its value if the test is repeated.
    static int ended;
    ended = 0;
    g_GameDataSettings.launchedByExitGame = true;
    g_GameDataHooks.requestEndGame = [] { ++ended; };
    // Starting from 5 shows that the -1 expected below was written by the load.
    builtins = {{"no_such_function", 5}};
    Pack(SmallGame());
    EXPECT_TRUE(BothPasses());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(builtins[0].index, -1);
}

TEST_F(LinkTest, FunctionFindPrecedence)
{
    vlpack::GameDescription game = SmallGame();
    game.scripts.push_back({"draw_sprite"});
    vlpack::Extension extension;
    extension.name = "Tools";
    vlpack::ExtensionFile file;
    file.fileName = "tools.dll";
    // Both names clash on purpose: ext_ping is also in the function table, and getsign is also
    // script 0.
    file.functions = {{"ext_ping", 3, 2, 2, "Ping", {}}, {"getsign", 4, 2, 2, "GetSign", {}}};
    extension.files = {file};
    game.extensions = {extension};
    Function_Add("draw_sprite", NoHandler, 4, 0);
    Function_Add("script_execute", NoHandler, -1, 0);
    Function_Add("ext_ping", NoHandler, 0, 0);
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    struct Case {
        const char* name;
        bool found;
        int id;
    };
    // Scripts come first, then extension functions, then the function table. For example ext_ping
    // gives extension id 3 although the table holds it at index 2, and getsign gives script 0
    // although the extension has it as 4.
    for (Case c : {Case{"draw_sprite", true, FUNCTION_ID_SCRIPT + 2}, Case{"getsign", true, FUNCTION_ID_SCRIPT + 0},
                   Case{"ext_ping", true, FUNCTION_ID_EXTENSION + 3}, Case{"script_execute", true, 1},
                   Case{"", false, -1}, Case{"nothing", false, -1}}) {
        // A value no lookup returns, so that the -1 of a failed search is seen to be stored.
        int id = 12345;
        EXPECT_EQ(Function_Find(c.name, &id), c.found) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    // With no link record set, script_execute resolves to its fixed id instead of its table index
    // 1.
    GameLink_Set(nullptr); // a bytecode game
    int id;
    EXPECT_TRUE(Function_Find("script_execute", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_EXECUTE);
}

TEST_F(LinkTest, TableGrowsBy500AndKeepsIndices)
{
    char name[32];
    for (int i = 0; i < 501; ++i) {
        std::snprintf(name, sizeof name, "f%d", i);
        // The return value is the new number of entries, one more than the index of the added
        // function.
        EXPECT_EQ(Function_Add(name, NoHandler, i, 0), i + 1);
        // The 500th entry still fits; the 501st makes the table grow to 1000.
        if (i == 499) {
            EXPECT_EQ(Function_Capacity(), 500);
        }
    }
    EXPECT_EQ(Function_Capacity(), 1000);
    EXPECT_STREQ(Function_Get(0)->name, "f0");
    EXPECT_EQ(Function_Get(500)->argumentCount, 500);
    // A null handler is stored as given, and the entry keeps its place at index 3.
    Function_Replace("f3", nullptr);
    EXPECT_EQ(Function_Get(3)->handler, nullptr);
}

TEST_F(LinkTest, DuplicateScriptNamesFindTheHigherIndex)
{
    vlpack::GameDescription game = SmallGame();
    game.scripts = {{"same"}, {"other"}, {"same"}};
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    EXPECT_EQ(Script_Find("same"), 2);
    EXPECT_EQ(Script_Find("Same"), -1);
    EXPECT_STREQ(Script_GetName(3), "<undefined>");
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_FALSE(Script_Perform(-1, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Perform(3, nullptr, nullptr, 0, &result, nullptr));
}

TEST_F(LinkTest, CodeRunGivesCompiledFunctionsTheFullCallingConvention)
{
    Pack(SmallGame());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    // Made-up addresses that are only passed on and compared, so they must not be dereferenced by
    // the code under test.
    CInstance* self = reinterpret_cast<CInstance*>(0x1000);
    CInstance* other = reinterpret_cast<CInstance*>(0x2000);
    CCode code(3, false);
    EXPECT_STREQ(code.name, "vls_Object_obj_player_Alarm_5");
    RValue result;
    // The 42 has to survive, since the compiled function writes to a local result and not to this
    // one.
    RValue_SetReal(&result, 42);
    EXPECT_TRUE(Code_Run(self, other, &code, &result));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastCall.self, self);
    EXPECT_EQ(lastCall.other, other);
    EXPECT_NE(lastCall.result, nullptr);
    EXPECT_NE(lastCall.result, &result); // a local result
    EXPECT_EQ(lastCall.argc, 0);
    EXPECT_EQ(lastCall.args, nullptr);
    EXPECT_EQ(result.val, 42);
    // With the executor off the run still reports success but calls nothing, so the count stays at
    // 1. The switch is turned back on before the check.
    Code_SetExecutorOff(true);
    EXPECT_TRUE(Code_Run(self, other, &code, &result));
    Code_SetExecutorOff(false);
    EXPECT_EQ(calls, 1);
}

TEST_F(LinkTest, ScriptPerformPassesArgumentsAndReleasesThem)
{
    Pack(SmallGame());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    ASSERT_TRUE(Script_Prepare());
    RValue args[2];
    RValue_SetReal(&args[0], 1);
    RValue_SetUndefined(&args[1]);
    RValue_SetString(&args[1], "two");
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(Script_Perform(1, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(lastCall.argc, 2);
    // Unlike Code_Run, a script call hands the caller's own result to the compiled function.
    EXPECT_EQ(lastCall.result, &result);
    // The call releases the arguments, so the string is gone and the caller must not read it
    // afterwards.
    EXPECT_EQ(RValue_Kind(&args[1]), KIND_UNDEFINED);
}

TEST_F(LinkTest, CodeRecordListSizesToTheCodeCount)
{
    Pack(SmallGame());
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    Code_ClearList();
    // A negative code index yields no record, yet the next add returns 1, so slot 0 stays empty
    // and reads as null.
    EXPECT_EQ(Code_Add(-1, false), 0);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
    EXPECT_EQ(Code_Add(2, false), 1);
    ASSERT_NE(Code_GetByIndex(1), nullptr);
    EXPECT_STREQ(Code_GetByIndex(1)->name, "vls_Object_obj_player_Create_0");
    EXPECT_EQ(Code_GetByIndex(2), nullptr);
    Code_ClearList();
    GameLink_Set(nullptr);
    g_GameData.codeCount = 0;
    EXPECT_EQ(Code_Add(1, false), 0);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
}

} // namespace
