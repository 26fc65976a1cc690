/*
 * Exercises how built-ins and scripts are called, how the script call stack and the GC context
 * stack are kept, and what a collection frees. The tests work on process-wide state such as the
 * current built-in name, the head of the call stack, the object mode and the root hooks. Each sets
 * up what it needs and puts that state back at its end, so the order of the steps inside a test
 * matters.
 */
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The handler is a plain function without captures, so it hands the name it saw to the test
// through this global.
std::string g_nameDuringCall;

void ChangingBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Overwriting every argument with -1 shows whether the handler got copies: the caller's array
    // must still hold 10, 11 and 12 afterwards.
    g_nameDuringCall = Builtin_CurrentName();
    for (int i = 0; i < argc; ++i)
        RValue_SetReal(&args[i], -1.0);
    RValue_SetReal(&result, argc);
}

TEST(CallBuiltin, HandlerWorksOnCopiesAndTheCurrentNameIsRestored)
{
    // Function_Add returns a number one past the new entry's index, hence the subtraction.
    int index = Function_Add("test_changing_builtin", ChangingBuiltin, -1, 0) - 1;
    RValue args[3];
    for (int i = 0; i < 3; ++i)
        RValue_SetReal(&args[i], i + 10);
    RValue result;
    // Starting from a string shows that the call replaces both the kind and the value of an old
    // result.
    RValue_SetString(&result, "old result");
    // Stands for a built-in that is already running, whose name must come back after the nested
    // call.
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
    // The result starts as undefined, so the zero checked below must have been written by
    // CallScript.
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
        // The guard's destructor runs during unwinding, before the catch block, so the head is
        // already back at outer afterwards.
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Callstack_Head(), &outer);
    EXPECT_STREQ(Callstack_GetText(), "");
    // The outer frame is a local, so the head must let go of it before the test returns.
    Callstack_SetHead(nullptr);
}

TEST(GCContextStack, PushesOnlyInObjectModeAndNeverUnderflows)
{
    // Made-up addresses will do because the pointers are only stored and compared here; nothing
    // may dereference them.
    auto* a = reinterpret_cast<OBObjectBase*>(0x1000);
    auto* b = reinterpret_cast<OBObjectBase*>(0x2000);
    GC_SetObjectMode(false);
    GCContextStack_Push(a);
    EXPECT_EQ(GCContextStack_Count(), 0);
    GC_SetObjectMode(true);
    // Popping an empty stack must leave the count at 0 rather than take it to -1.
    GCContextStack_Pop();
    EXPECT_EQ(GCContextStack_Count(), 0);
    EXPECT_EQ(GCContextStack_Top(), nullptr);
    for (int i = 0; i < 5; ++i)
        GCContextStack_Push(a);
    {
        // The scope pushes b when it is built and pops it at the end of the block, which uncovers
        // the last a.
        GCContextStack_PopScope scope(b);
        EXPECT_EQ(GCContextStack_Top(), b);
    }
    EXPECT_EQ(GCContextStack_Top(), a);
    for (int i = 0; i < 5; ++i)
        GCContextStack_Pop();
    EXPECT_EQ(GCContextStack_Count(), 0);
    GC_SetObjectMode(false);
}

OBObjectBase* g_gcRoot = nullptr;

// Links or unlinks a member by writing the slot directly. A null member also changes the kind to
// undefined, so the slot does not claim to hold an object.
void SetMember(OBObjectBase* object, int slot, OBObjectBase* member)
{
    object->slots[slot].pObj = member;
    object->slots[slot].kind = member ? KIND_OBJECT : KIND_UNDEFINED;
}

TEST(GCCollect, FreesWhatTheRootsDoNotReachAcrossTheWholeTable)
{
    GC_SetObjectMode(true);
    ObjectTable_Init();
    OBObjectBase::ClearFreeList();
    // Empty hooks first, so that the global object is the one root hook set for this test.
    g_GCRoots = GCRootHooks{};
    g_GCRoots.globalObject = [] { return g_gcRoot; };
    g_gcRoot = OBObjectBase::Alloc(2, KIND_UNSET, true);
    // 300 objects: the table grows three times, to a capacity whose last
    // bitmap word is only half used.
    std::vector<OBObjectBase*> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(OBObjectBase::Alloc(0, KIND_UNSET, false));
    // Makes sure the half-used last bitmap word really occurs: a remainder of 16 leaves half of a
    // 32-bit word. With another growth pattern the test would stop covering that case.
    ASSERT_EQ(ObjectTable_Capacity() % 32, 16);
    SetMember(g_gcRoot, 0, objects[4]);
    SetMember(g_gcRoot, 1, objects[299]);

    GC_Collect();
    // The three left are the root and its two members, objects 4 and 299.
    EXPECT_EQ(ObjectTable_Count(), 3);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(objects[i]->tableIndex >= 0, i == 4 || i == 299) << i;

    // The next collection sweeps from the start of the table again.
    SetMember(g_gcRoot, 0, nullptr);
    GC_Collect();
    EXPECT_EQ(ObjectTable_Count(), 2);
    EXPECT_LT(objects[4]->tableIndex, 0);
    EXPECT_EQ(ObjectTable_Get(objects[299]->tableIndex), objects[299]);

    // The link is cleared before the object is freed, so the root is not left pointing at it.
    SetMember(g_gcRoot, 1, nullptr);
    OBObjectBase::Free(objects[299]);
    OBObjectBase::Free(g_gcRoot);
    g_gcRoot = nullptr;
    OBObjectBase::ClearFreeList();
    g_GCRoots = GCRootHooks{};
    GC_SetObjectMode(false);
}

// A carried copy of a persistent instance is in no room list; the room code
// deletes it later. Collected, it went on the free list it was then deleted
// from under (a later allocation read the deleted object).
TEST(GCCollect, InstancesOutsideTheRoomListsStay)
{
    GC_SetObjectMode(true);
    ObjectTable_Init();
    OBObjectBase::ClearFreeList();
    g_GCRoots = GCRootHooks{};
    CInstance* carried = new CInstance(0, 0, 100001, -1, false);
    OBObjectBase* held = OBObjectBase::Alloc(0, KIND_UNSET, false);
    RValue value;
    value.pObj = held, value.flags = 0, value.kind = KIND_OBJECT;
    // From here the instance's slot is what refers to the held object, so the object can stay only
    // if the instance itself is treated as reachable.
    RValue_Assign(carried->SlotRef(0), &value);
    GC_Collect();
    EXPECT_GE(carried->tableIndex, 0);
    EXPECT_GE(held->tableIndex, 0) << "what the instance holds stays too";
    EXPECT_EQ(OBObjectBase::FreeListCount(), 0);
    // The instance came from new and is deleted directly, while the held object came from Alloc
    // and goes back through Free.
    delete carried;
    OBObjectBase::Free(held);
    OBObjectBase::ClearFreeList();
    GC_SetObjectMode(false);
}

} // namespace
