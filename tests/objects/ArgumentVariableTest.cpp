/*
 * Checks what a running script sees of its argument variables. The test puts ArgsScript in place
 * of the compiled function of the packed script "args", calls it with three arguments through
 * Script_Perform, and afterwards compares what ArgsScript left in s_seen. The reads and writes
 * must happen inside the script, since the argument variables refer to the call that is running.
 */
#include "objects/ObjectTestSupport.h"

#include "container/ContainerFixture.h"
#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Script/Script_Main.h"

namespace {

// What the script saw of the argument variables while it ran.
struct Seen {
    RValue argument3;
    RValue argument1;
    RValue argumentIndex1;
    RValue argumentCount;
    bool wroteArgument1 = false;
    bool wroteArgument5 = false;
    bool wroteIndexed7 = false;
    RValue argument1After;
    std::string errorAfterIndex3;
};
// Static because ArgsScript is entered through a plain function pointer and has no other way to
// hand its findings to the test.
Seen s_seen;

// Starts as KIND_UNSET, so a kind such as KIND_UNDEFINED found later must have been put there by
// the read.
RValue Fresh()
{
    RValue v{};
    v.kind = KIND_UNSET;
    return v;
}

// Ignores its own parameters and goes through the built-in variables by name. argument1 is read
// before it is written, so s_seen keeps both the passed "two" and the later 77.
RValue* ArgsScript(CInstance*, CInstance*, RValue* result, int, RValue**)
{
    auto id = [](const char* name) { return Variable_FindBuiltin(name); };
    Variable_Get(nullptr, id("argument3"), VARIABLE_NO_INDEX, &s_seen.argument3);
    Variable_Get(nullptr, id("argument1"), VARIABLE_NO_INDEX, &s_seen.argument1);
    Variable_Get(nullptr, id("argument"), 1, &s_seen.argumentIndex1);
    Variable_Get(nullptr, id("argument_count"), VARIABLE_NO_INDEX, &s_seen.argumentCount);
    RValue value;
    RValue_SetReal(&value, 77);
    s_seen.wroteArgument1 = Variable_Set(nullptr, id("argument1"), VARIABLE_NO_INDEX, &value);
    s_seen.wroteArgument5 = Variable_Set(nullptr, id("argument5"), VARIABLE_NO_INDEX, &value);
    s_seen.wroteIndexed7 = Variable_Set(nullptr, id("argument"), 7, &value);
    Variable_Get(nullptr, id("argument1"), VARIABLE_NO_INDEX, &s_seen.argument1After);
    // With three arguments the valid indexes are 0 to 2, so index 3 must give undefined and leave
    // an error text. The text is copied, because TearDown drops the reference.
    RValue out = Fresh();
    Variable_Get(nullptr, id("argument"), 3, &out);
    if (g_RuntimeErrors.lastErrorText != nullptr)
        s_seen.errorAfterIndex3 = g_RuntimeErrors.lastErrorText->text;
    EXPECT_EQ(RValue_Kind(&out), KIND_UNDEFINED);
    return result;
}

class ArgumentVariableTest : public ContainerTest {
protected:
    void TearDown() override
    {
        // Dropped before the whole state is overwritten, which would otherwise lose the only
        // pointer to the text held here.
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        g_RuntimeErrors = RuntimeErrorState();
        Run_PendingRoom = ROOM_CHANGE_NONE;
        g_Options.headless = false;
        ContainerTest::TearDown();
    }
};

TEST_F(ArgumentVariableTest, ArgumentsOfTheRunningScript)
{
    vlpack::GameDescription game;
    game.scripts = {{"args"}};
    Pack(game);
    for (CompiledFunctionEntry& entry : functions)
        if (std::string(entry.name) == "vls_Script_args")
            entry.function = ArgsScript;
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    Variable_InitBuiltins();
    ASSERT_TRUE(Script_Prepare());
    g_Options.headless = true;

    s_seen = Seen{Fresh(), Fresh(), Fresh(), Fresh(), false, false, false, Fresh(), ""};
    RValue args[3];
    RValue_SetReal(&args[0], 10);
    RValue_SetString(&args[1], "two");
    RValue_SetReal(&args[2], 30);
    RValue result;
    RValue_SetUndefined(&result);
    Script_Perform(Script_Find("args"), nullptr, nullptr, 3, &result, args);

    EXPECT_EQ(RValue_Kind(&s_seen.argument3), KIND_UNDEFINED);
    EXPECT_STREQ(RValue_GetStringText(&s_seen.argument1), "two");
    EXPECT_STREQ(RValue_GetStringText(&s_seen.argumentIndex1), "two");
    EXPECT_EQ(s_seen.argumentCount.val, 3);
    EXPECT_TRUE(s_seen.wroteArgument1);
    EXPECT_FALSE(s_seen.wroteArgument5); // not provided: ignored
    EXPECT_FALSE(s_seen.wroteIndexed7);
    EXPECT_EQ(s_seen.argument1After.val, 77);
    EXPECT_NE(s_seen.errorAfterIndex3.find("illegal access of argument, argument is not provided to script"),
              std::string::npos);
    // Only these two reads returned a string; the others hold numbers or undefined.
    for (RValue* v : {&s_seen.argument1, &s_seen.argumentIndex1})
        RValue_Free(v);
}

} // namespace
