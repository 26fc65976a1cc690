#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

std::string g_nameDuringCall;

void ChangingBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_nameDuringCall = Builtin_CurrentName();
    for (int i = 0; i < argc; ++i)
        RValue_SetReal(&args[i], -1.0);
    RValue_SetReal(&result, argc);
}

TEST(CallBuiltin, HandlerWorksOnCopiesAndTheCurrentNameIsRestored)
{
    int index = Function_Add("test_changing_builtin", ChangingBuiltin, -1, 0) - 1;
    RValue args[3];
    for (int i = 0; i < 3; ++i)
        RValue_SetReal(&args[i], i + 10);
    RValue result;
    RValue_SetString(&result, "old result");
    Builtin_SetCurrentName("outer_builtin");
    CallBuiltin(nullptr, nullptr, &result, 3, index, args);
    EXPECT_EQ(g_nameDuringCall, "test_changing_builtin");
    EXPECT_STREQ(Builtin_CurrentName(), "outer_builtin");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(args[i].val, i + 10);
    EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 3.0);
    Builtin_SetCurrentName(nullptr);
}

TEST(CallScript, AnIndexNamingNoScriptGivesTheRealZero)
{
    RValue result;
    RValue_SetUndefined(&result);
    CallScript(nullptr, nullptr, &result, 0, 987654, nullptr);
    EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 0.0);
}

TEST(Callstack, GuardRestoresTheHeadAlsoWhenUnwinding)
{
    Callstack_SetHead(nullptr);
    CallstackFrame outer{nullptr, "vls_Script_a", 0};
    Callstack_SetHead(&outer);
    {
        CallstackFrameGuard guard("vls_Script_b", -1);
        EXPECT_EQ(Callstack_Head(), &guard.frame);
        EXPECT_EQ(guard.frame.previous, &outer);
    }
    EXPECT_EQ(Callstack_Head(), &outer);
    try {
        CallstackFrameGuard guard("vls_Script_c", 0);
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Callstack_Head(), &outer);
    EXPECT_STREQ(Callstack_GetText(), "");
    Callstack_SetHead(nullptr);
}

TEST(GCContextStack, PushesOnlyInObjectModeAndNeverUnderflows)
{
    auto* a = reinterpret_cast<OBObjectBase*>(0x1000);
    auto* b = reinterpret_cast<OBObjectBase*>(0x2000);
    GC_SetObjectMode(false);
    GCContextStack_Push(a);
    EXPECT_EQ(GCContextStack_Count(), 0);
    GC_SetObjectMode(true);
    GCContextStack_Pop();
    EXPECT_EQ(GCContextStack_Count(), 0);
    EXPECT_EQ(GCContextStack_Top(), nullptr);
    for (int i = 0; i < 5; ++i)
        GCContextStack_Push(a);
    {
        GCContextStack_PopScope scope(b);
        EXPECT_EQ(GCContextStack_Top(), b);
    }
    EXPECT_EQ(GCContextStack_Top(), a);
    for (int i = 0; i < 5; ++i)
        GCContextStack_Pop();
    EXPECT_EQ(GCContextStack_Count(), 0);
    GC_SetObjectMode(false);
}

} // namespace
