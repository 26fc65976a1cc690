/*
 * Checks how script variables are read and written through numeric ids, from the built-in table to
 * instance slots, globals and their saved form. A small id picks a built-in entry by position, an
 * id from VARIABLE_ID_USER up picks a user slot, and ids outside those ranges reach nothing. The
 * tests make objects and instances with the fixture, call the Variable_ functions, and then
 * compare the results with instance fields, with the slots seen through FindCell and with the
 * errors the fixture collected.
 */
#include "objects/ObjectTestSupport.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Object/Object_Base.h"
#include "Host/MessageBox/HostMessageBox.h"

namespace {

using VariableAccessTest = ObjectTest;

// The distance from VARIABLE_ID_USER is the slot number, so a write through kMp can be checked
// with FindCell(1).
constexpr int32_t kHp = VARIABLE_ID_USER + 0;
constexpr int32_t kMp = VARIABLE_ID_USER + 1;

TEST_F(VariableAccessTest, IdsArePositionsInRegistrationOrder)
{
    // Ids 0 to 84 form the instance block and 85 to 208 the global block: "layer" closes the first
    // and "argument_relative" opens the second. An entry inserted in the middle would shift the
    // ids after it and fail the cases below.
    EXPECT_EQ(Variable_BuiltinCount(), 209);
    EXPECT_EQ(BuiltinGlobalStart, 85);
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"x", 0},        {"y", 1},           {"alarm", 15},           {"depth", 19},
                 {"image_index", 25}, {"phy_rotation", 53}, {"phy_col_normal_y", 80}, {"layer", 84},
                 {"argument_relative", 85}, {"argument", 86}, {"argument0", 87},  {"argument15", 102},
                 {"room", 108},   {"font_texture_page_size", 202}, {"os_type", 203}, {"browser_height", 208}};
    for (const Case& c : cases) {
        EXPECT_EQ(Variable_FindBuiltin(c.name), c.id) << c.name;
        EXPECT_STREQ(Variable_BuiltinName(c.id), c.name);
    }
    EXPECT_EQ(Variable_FindBuiltin("no_such_variable"), -1);
    EXPECT_STREQ(Variable_BuiltinName(-1), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltinName(209), "<unknown built-in variable>");
    // Two names for one variable.
    EXPECT_EQ(Variable_BuiltinEntry(Variable_FindBuiltin("background_colour"))->getter,
              Variable_BuiltinEntry(Variable_FindBuiltin("background_color"))->getter);
    EXPECT_FALSE(Variable_BuiltinEntry(Variable_FindBuiltin("object_index"))->canSet);
    EXPECT_TRUE(Variable_BuiltinEntry(Variable_FindBuiltin("x"))->canSet);
    // The name of a built-in variable id through the name tables.
    EXPECT_STREQ(Variable_GetName(nullptr, -5, 84), "layer");
}

TEST_F(VariableAccessTest, TableHoldsAtMost500Entries)
{
    std::vector<std::string> boxes;
    HostMessageBox_SetProvider([&](const std::string&, const std::string& text, const std::vector<std::string>&) {
        boxes.push_back(text);
        return 0;
    });
    const BuiltinVariable* x = Variable_BuiltinEntry(0);
    // From 209 the loop makes 291 additions, naming each entry after its own id, so the table is
    // full with "extra499" at id 499.
    for (int i = Variable_BuiltinCount(); i < 500; ++i)
        Variable_AddBuiltin(("extra" + std::to_string(i)).c_str(), x->getter, nullptr);
    EXPECT_TRUE(boxes.empty());
    Variable_AddBuiltin("one_too_many", x->getter, nullptr);
    // The provider captures boxes by reference, so it is removed before the ASSERT below can leave
    // the test and end that local's life.
    HostMessageBox_SetProvider({});
    EXPECT_EQ(Variable_BuiltinCount(), 500);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(Variable_FindBuiltin("one_too_many"), -1);
    EXPECT_EQ(Variable_FindBuiltin("extra499"), 499);
}

// A getter that counts its calls, for the read-only test.
int s_getterCalls = 0;
bool CountingGetter(CInstance*, int32_t, RValue* out)
{
    ++s_getterCalls;
    RValue_SetReal(out, 1);
    return true;
}

TEST_F(VariableAccessTest, InstanceVariablesByIdAndOutOfRangeIds)
{
    CInstance* instance = Make(AddObject());
    RValue value;
    RValue_SetReal(&value, 42);
    EXPECT_TRUE(Variable_Set(instance, kMp, VARIABLE_NO_INDEX, &value));
    RValue out{};
    EXPECT_TRUE(Variable_Get(instance, kMp, VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(out.val, 42);

    RValue_SetReal(&value, 3);
    // A built-in id leads to a field of the instance and not to a slot, so the write is checked on
    // instance->x itself.
    EXPECT_TRUE(Variable_Set(instance, 0, VARIABLE_NO_INDEX, &value)); // x
    EXPECT_EQ(instance->x, 3);
    EXPECT_TRUE(Variable_Get(instance, 0, VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(out.val, 3);

    // Ids that name nothing reach nothing.
    for (int32_t id : {-1, -100000, 209, 9999, 10000, 99999, INT32_MIN}) {
        // The -7 put in beforehand would reveal a failed read that still wrote to its output. This
        // loop must come before read_only_probe is added, because that entry takes id 209.
        RValue untouched;
        RValue_SetReal(&untouched, -7);
        EXPECT_FALSE(Variable_Get(instance, id, VARIABLE_NO_INDEX, &untouched)) << id;
        EXPECT_EQ(untouched.val, -7);
        EXPECT_FALSE(Variable_Set(instance, id, VARIABLE_NO_INDEX, &value)) << id;
    }

    // The instance block needs an instance; the global block does not.
    EXPECT_FALSE(Variable_Get(nullptr, 0, VARIABLE_NO_INDEX, &out));
    EXPECT_FALSE(Variable_Set(nullptr, 0, VARIABLE_NO_INDEX, &value));
    // A user id fails without an instance as well, since its slot lives in the instance.
    EXPECT_FALSE(Variable_Get(nullptr, kHp, VARIABLE_NO_INDEX, &out));
    EXPECT_TRUE(Variable_Get(nullptr, Variable_FindBuiltin("score"), VARIABLE_NO_INDEX, &out));

    // A read-only variable is not written and its getter is not called.
    Variable_AddBuiltin("read_only_probe", CountingGetter, nullptr);
    s_getterCalls = 0;
    // The probe was registered with a null setter, and that alone must refuse the write. A count
    // of 0 shows that the old value was not fetched first.
    EXPECT_FALSE(Variable_Set(instance, Variable_FindBuiltin("read_only_probe"), VARIABLE_NO_INDEX, &value));
    EXPECT_EQ(s_getterCalls, 0);

    // An instance made while the game has no instance variables has no slots.
    Variable_InitTables(0, 0);
    // Built directly and not with Make, so it is in no list that TearDown walks and simply ends
    // with the test.
    CInstance bare(0, 0, 0, -1, false);
    EXPECT_EQ(bare.slotCount, 0);
    EXPECT_FALSE(Variable_Get(&bare, kHp, VARIABLE_NO_INDEX, &out));
    // The write reports success although nothing is stored: there are 0 slots and FindCell(0)
    // stays null. A true result here does not prove that a value was kept.
    EXPECT_TRUE(Variable_Set(&bare, kHp, VARIABLE_NO_INDEX, &value));
    EXPECT_EQ(bare.FindCell(0), nullptr);
}

TEST_F(VariableAccessTest, TargetsSelectInstancesAsTheTableSays)
{
    const int parent = AddObject();
    const int child = AddObject(parent);
    const int lonely = AddObject();
    Object_Get(lonely)->SetName("obj_lonely");
    CInstance* sleeping = Make(child);
    // The flag is set by hand and the instance stays in room.active, so the search by object index
    // has to honour the flag itself.
    sleeping->deactivated = 1;
    RValue value;
    RValue_SetReal(&value, 5);
    RValue out{};

    // An object whose only instance is deactivated: not found; by id it is.
    EXPECT_FALSE(Variable_GetOnTarget(child, kHp, VARIABLE_NO_INDEX, &out));
    // The failed read raises g_VariableNotFound, and the successful read by id below brings it
    // back to 0.
    EXPECT_EQ(g_VariableNotFound, 1);
    EXPECT_TRUE(Variable_SetOnTarget(sleeping->id, kHp, VARIABLE_NO_INDEX, &value));
    EXPECT_TRUE(Variable_GetOnTarget(sleeping->id, kHp, VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(g_VariableNotFound, 0);
    EXPECT_EQ(out.val, 5);

    // A write with nothing to write to names the object, or the id.
    Errors().clear();
    EXPECT_FALSE(Variable_SetOnTarget(lonely, kHp, VARIABLE_NO_INDEX, &value));
    EXPECT_FALSE(Variable_SetOnTarget(123456, kHp, VARIABLE_NO_INDEX, &value));
    EXPECT_FALSE(Variable_SetOnTarget(4321, kHp, VARIABLE_NO_INDEX, &value));
    EXPECT_FALSE(Variable_SetOnTarget(-7, kHp, VARIABLE_NO_INDEX, &value));
    // Four writes fail but three messages arrive, because -7 is refused silently. 123456 is
    // reported as a bare number, while 4321 is handled as an object index and gets a name part,
    // '(null)' because the table has no such object.
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Errors()[0], "Unable to find any instance for object index '" + std::to_string(lonely) + "' name 'obj_lonely'");
    EXPECT_EQ(Errors()[1], "Unable to find any instance for object index '123456'");
    EXPECT_EQ(Errors()[2], "Unable to find any instance for object index '4321' name '(null)'");

    // Waiting on the object change list: found by ancestry, not by own index.
    CInstance* changing = Make(lonely);
    changing->ChangeObject(child);
    EXPECT_TRUE(Variable_SetOnTarget(changing->id, kMp, VARIABLE_NO_INDEX, &value));
    EXPECT_TRUE(Variable_GetOnTarget(parent, kMp, VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(out.val, 5);
    // The waiting instance is to become a child, whose parent is parent. Variable_GetOnTarget
    // follows that ancestry and reads 5, but the slot call compares the index itself: parent
    // misses and child hits. The sleeping child cannot answer for it, being deactivated.
    EXPECT_FALSE(Variable_GetSlotOnTarget(parent, 1, VARIABLE_NO_INDEX, &out));
    EXPECT_TRUE(Variable_GetSlotOnTarget(child, 1, VARIABLE_NO_INDEX, &out));

    // Every live instance of the room.
    CInstance* a = Make(parent);
    CInstance* b = Make(child);
    RValue_SetReal(&value, 9);
    EXPECT_TRUE(Variable_SetOnTarget(-3, kHp, VARIABLE_NO_INDEX, &value));
    EXPECT_EQ(a->FindCell(0)->val, 9);
    EXPECT_EQ(b->FindCell(0)->val, 9);
    EXPECT_EQ(sleeping->FindCell(0)->val, 5);
    // Slot 2 has not been written before, so a null cell marks an instance that was passed over.
    // Both a, of parent itself, and b, of its descendant child, are reached.
    EXPECT_TRUE(Variable_SetSlotOnTarget(parent, 2, VARIABLE_NO_INDEX, &value));
    EXPECT_EQ(a->FindCell(2)->val, 9);
    EXPECT_EQ(b->FindCell(2)->val, 9);
    EXPECT_EQ(changing->FindCell(2), nullptr); // own index only on the pending list

    EXPECT_STREQ(Variable_TargetObjectName(b->id), Object_GetName(child));
    EXPECT_STREQ(Variable_TargetObjectName(999999), "<unknown_object>");
    // The mark alone hides b from lookups by id, although nothing here takes it out of the id
    // table.
    b->markedForDeletion = 1;
    EXPECT_STREQ(Variable_TargetObjectName(b->id), "<unknown_object>");
    EXPECT_FALSE(Variable_GetOnTarget(b->id, kHp, VARIABLE_NO_INDEX, &out));
}

BuiltinHandler kNoHandler = nullptr;
void TestHandler(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }

TEST_F(VariableAccessTest, GlobalsKeepFlagsAndNameBuiltinFunctions)
{
    g_GameHeader.newBytecode = true; // globals are named by the global-name table
    RValue out{};
    // Global 3 is named "vl_test_function"; make it a built-in function's name.
    int id = -1;
    // The function is added only when the lookup fails, so repeating the test in one process does
    // not register the name twice.
    if (!Function_Find("vl_test_function", &id))
        Function_Add("vl_test_function", TestHandler, 0, 0);
    ASSERT_TRUE(Variable_GetGlobal(VARIABLE_ID_USER + 3, VARIABLE_NO_INDEX, &out));
    ASSERT_EQ(RValue_Kind(&out), KIND_OBJECT);
    // Each kind is asserted before the union member or cast that depends on it is used. A failed
    // ASSERT ends the test before the object is read as the wrong type.
    ASSERT_EQ(static_cast<OBObjectBase*>(out.pObj)->kind, ObjectKind_ScriptRef);
    EXPECT_EQ(static_cast<CScriptRef*>(out.pObj)->nativeFunction, TestHandler);
    OBObjectBase::Free(out.pObj);

    // Any other unset global reads as unset.
    EXPECT_TRUE(Variable_GetGlobal(kMp, VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(RValue_Kind(&out), KIND_UNSET);

    RValue value;
    RValue_SetReal(&value, 4);
    Variable_SetGlobal(kMp, VARIABLE_NO_INDEX, &value);
    // The first write gives the cell flags 7. Later writes keep the flags they find, which the 2
    // set by hand proves by surviving the next write.
    EXPECT_EQ(global->FindCell(1)->flags, 7u);
    global->FindCell(1)->flags = 2;
    Variable_SetGlobal(kMp, VARIABLE_NO_INDEX, &value);
    EXPECT_EQ(global->FindCell(1)->flags, 2u);
    EXPECT_TRUE(Variable_GetGlobal(kMp, VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(out.val, 4);

    // An id that names no global makes the read fail, unlike the unset global above, whose read
    // succeeds and yields KIND_UNSET.
    EXPECT_FALSE(Variable_GetGlobal(50000, VARIABLE_NO_INDEX, &out));
    EXPECT_FALSE(Variable_IsGlobalVar(kHp));
    // The flag table has 10000 entries, so offsets 0 to 9999 are valid and this id is the first
    // past the end. It must answer false, as must the negative id.
    EXPECT_FALSE(Variable_IsGlobalVar(VARIABLE_ID_USER + 10000));
    EXPECT_FALSE(Variable_IsGlobalVar(-5));
    EXPECT_EQ(Variable_GlobalVarFlagCount(), 10000);
    (void)kNoHandler;
}

TEST_F(VariableAccessTest, SavedGlobalsLoadTheSavedCountOnly)
{
    RValue value;
    for (int i = 0; i < 4; ++i) {
        // Global i holds 10 + i, so a value shows which slot it came from: 13 belongs to slot 3
        // and 12 to slot 2.
        RValue_SetReal(&value, 10 + i);
        Variable_SetGlobal(VARIABLE_ID_USER + i, VARIABLE_NO_INDEX, &value);
    }
    CGameStateStream saved(0);
    Variable_SaveGlobals(&saved);

    // Same game: every value comes back.
    for (int i = 0; i < 4; ++i)
        RValue_SetReal(global->SlotRef(i), 0);
    CGameStateStream same(saved.Data(), saved.Length());
    EXPECT_TRUE(Variable_LoadGlobals(&same));
    // No bytes left means that loading consumed exactly what saving wrote.
    EXPECT_EQ(same.BytesLeft(), 0);
    EXPECT_EQ(global->FindCell(3)->val, 13);
    EXPECT_TRUE(Errors().empty());

    // A game with two more globals: the error, the four saved values, the rest untouched.
    Variable_AddGlobalName("extra1");
    Variable_AddGlobalName("extra2");
    // The save covers slots 0 to 3 while the game now has 0 to 5. The 99 in slot 5 would change if
    // loading went past the saved count.
    RValue_SetReal(global->SlotRef(5), 99);
    CGameStateStream fewer(saved.Data(), saved.Length());
    EXPECT_TRUE(Variable_LoadGlobals(&fewer));
    // A different count is reported as an error, yet the load still returns true and goes on with
    // the values.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Save game format has changed");
    EXPECT_EQ(fewer.BytesLeft(), 0);
    EXPECT_EQ(global->FindCell(5)->val, 99);
    EXPECT_EQ(Variable_GlobalVarFlagCount(), 10000);

    // A save with more globals than the game: the extra values are read and dropped.
    CGameStateStream larger(0);
    Variable_SaveGlobals(&larger);
    // The stream in larger holds six globals. Clearing the tables and adding three names leaves
    // three values to be read without a place, and BytesLeft of 0 shows they were consumed.
    Variable_InitTables(8, 8);
    for (const char* name : {"hp", "mp", "speed_up"})
        Variable_AddGlobalName(name);
    Errors().clear();
    CGameStateStream more(larger.Data(), larger.Length());
    EXPECT_TRUE(Variable_LoadGlobals(&more));
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(more.BytesLeft(), 0);
    EXPECT_EQ(global->FindCell(2)->val, 12);

    // A stream that ends early fails.
    CGameStateStream cut(saved.Data(), 6);
    // Running out of data makes the load return false, whereas a mere difference in count does
    // not.
    EXPECT_FALSE(Variable_LoadGlobals(&cut));
}

} // namespace
