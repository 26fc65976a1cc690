/*
 * Exercises the base object together with the structures behind it: the table that gives each
 * object an index, the free list that keeps freed objects for reuse, the cell pool and the
 * collector's marking. An allocation takes the lowest free table entry, and a free gives the entry
 * back and puts a plain object on the free list. Table, free list, pool and mark state are shared
 * by the whole program, so the tests reset them, clear them or measure from a starting value.
 */
#include "objects/ObjectTestSupport.h"

#include "Files/Object/Object_Base.h"

namespace {

class ObjectBaseTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // The free list outlives a test. Emptying it here lets the tests expect exact counts and
        // know which object an allocation hands back.
        OBObjectBase::ClearFreeList();
    }
};

TEST_F(ObjectBaseTest, TableGrowsByHalfAndReusesTheLowestFreedEntry)
{
    ObjectTable_Init();
    ASSERT_EQ(ObjectTable_Capacity(), 128);
    std::vector<OBObjectBase*> objects;
    for (int i = 0; i < 128; ++i) {
        objects.push_back(OBObjectBase::Alloc(0, KIND_UNSET, false));
        EXPECT_EQ(objects.back()->tableIndex, i);
    }
    EXPECT_EQ(ObjectTable_Capacity(), 128);
    // All 128 entries are held, so this allocation makes the table grow: 128 + 64 = 192, and the
    // new object takes the first added entry, 128.
    objects.push_back(OBObjectBase::Alloc(0, KIND_UNSET, false));
    EXPECT_EQ(ObjectTable_Capacity(), 192);
    EXPECT_EQ(objects.back()->tableIndex, 128);
    EXPECT_EQ(ObjectTable_Count(), 129);

    // Freeing entry 5 lowers the hint (128) to 5.
    EXPECT_EQ(ObjectTable_Hint(), 128);
    OBObjectBase* fifth = objects[5];
    OBObjectBase::Free(fifth);
    // The pointer may still be read because a freed plain object is kept on the free list, not
    // deleted.
    EXPECT_EQ(fifth->tableIndex, -1);
    EXPECT_EQ(ObjectTable_Hint(), 5);
    EXPECT_EQ(OBObjectBase::FreeListCount(), 1);

    // The freed object comes back from the free list and takes entry 5 again.
    OBObjectBase* again = OBObjectBase::Alloc(3, KIND_UNSET, true);
    EXPECT_EQ(again, fifth);
    EXPECT_EQ(again->tableIndex, 5);
    EXPECT_EQ(again->slotCapacity, 3);
    ASSERT_NE(again->slots, nullptr);
    EXPECT_EQ(RValue_Kind(&again->slots[2]), KIND_UNSET);
    EXPECT_EQ(OBObjectBase::FreeListCount(), 0);

    // The recycled object is the same pointer as objects[5], so this loop frees it once along with
    // the others.
    for (OBObjectBase* o : objects)
        if (o->tableIndex >= 0)
            OBObjectBase::Free(o);
    OBObjectBase::ClearFreeList();
    EXPECT_EQ(ObjectTable_Count(), 0);
}

TEST_F(ObjectBaseTest, EntriesFreedAmongHeldOnesAreFilledLowestFirstThenTheEnd)
{
    ObjectTable_Init();
    std::vector<OBObjectBase*> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(OBObjectBase::Alloc(0, KIND_UNSET, false));
    // Growth by half goes 128, 192, 288, 432, and 432 is the first size that holds 300.
    ASSERT_EQ(ObjectTable_Capacity(), 432);
    // Holes in three different 64-entry words, freed highest first.
    for (int index : {290, 150, 10, 63, 64}) {
        // The hint drops to 290, 150, then 10, and must stay at 10 when 63 and 64 are freed after
        // it. Entry 63 is the last of one word and 64 the first of the next.
        OBObjectBase::Free(objects[size_t(index)]);
        // Cleared so that the loop at the end does not free the object a second time.
        objects[size_t(index)] = nullptr;
    }
    EXPECT_EQ(ObjectTable_Hint(), 10);
    OBObjectBase::ClearFreeList(); // the new objects are not the freed ones
    for (int expected : {10, 63, 64, 150, 290, 300, 301}) {
        OBObjectBase* o = OBObjectBase::Alloc(0, KIND_UNSET, false);
        EXPECT_EQ(o->tableIndex, expected);
        EXPECT_EQ(ObjectTable_Get(expected), o);
        objects.push_back(o);
    }
    for (OBObjectBase* o : objects)
        if (o != nullptr)
            OBObjectBase::Free(o);
    OBObjectBase::ClearFreeList();
    EXPECT_EQ(ObjectTable_Count(), 0);
}

TEST_F(ObjectBaseTest, ScriptReferencesAreDeletedAndPlainObjectsRecycled)
{
    auto* ref = new CScriptRef(0, KIND_UNSET);
    EXPECT_EQ(ref->kind, ObjectKind_ScriptRef);
    // Read before the free, because a script reference is deleted by it and cannot be asked
    // afterwards.
    const int index = ref->tableIndex;
    ASSERT_GE(index, 0);
    EXPECT_EQ(ObjectTable_Get(index), ref);
    OBObjectBase::Free(ref);
    EXPECT_EQ(ObjectTable_Get(index), nullptr);
    EXPECT_EQ(OBObjectBase::FreeListCount(), 0);

    OBObjectBase* plain = OBObjectBase::Alloc(2, KIND_UNSET, true);
    RValue_SetString(plain->SlotRef(0), "kept");
    OBObjectBase::Free(plain);
    EXPECT_EQ(plain->tableIndex, -1);
    EXPECT_EQ(plain->slots, nullptr);
    EXPECT_EQ(OBObjectBase::FreeListCount(), 1);
    OBObjectBase::ClearFreeList();
}

TEST_F(ObjectBaseTest, UnsetCellIsNotAVariableButIsFound)
{
    OBObjectBase* object = OBObjectBase::Alloc(4, KIND_UNSET, false);
    EXPECT_FALSE(object->HasVariable("mp")); // no map yet
    // The lookup itself makes the cell, and later lookups give the same one. A caller can
    // therefore hold it and write later, while HasVariable stays false until a value is set.
    RValue* cell = object->FindVariable("mp");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(RValue_Kind(cell), KIND_UNSET);
    EXPECT_FALSE(object->HasVariable("mp"));
    EXPECT_EQ(object->FindVariable("mp"), cell);
    RValue_SetReal(cell, 2);
    EXPECT_TRUE(object->HasVariable("mp"));
    EXPECT_EQ(object->FindVariable("no_such_name"), nullptr);
    OBObjectBase::Free(object);
    OBObjectBase::ClearFreeList();
}

TEST_F(ObjectBaseTest, MemberSettersNeedAnExtensibleObject)
{
    OBObjectBase* object = OBObjectBase::Alloc(0, KIND_UNSET, false);
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(object->AddReal("hp", 3, 0), nullptr);
    EXPECT_FALSE(object->HasVariable("hp"));

    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    RValue* hp = object->AddReal("hp", 3, 1);
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->val, 3);
    EXPECT_EQ(hp->flags, 1u);
    RValue* mp = object->AddBool("mp", true, 0);
    EXPECT_EQ(RValue_Kind(mp), KIND_BOOL);
    EXPECT_EQ(mp->val, 1.0);
    RValue* name = object->AddString("speed_up", "fast", 4);
    EXPECT_STREQ(RValue_GetStringText(name), "fast");
    EXPECT_EQ(name->flags, 4u);
    // Overwriting a string member frees the old text.
    object->AddInt("speed_up", 7, 0);
    // The old pointer still serves here: the member is overwritten in its own cell, not given a
    // new one.
    EXPECT_EQ(RValue_Kind(name), KIND_NUMBER);
    EXPECT_EQ(name->val, 7);

    OBObjectBase* copy = OBObjectBase::Alloc(0, KIND_UNSET, false);
    copy->CopyVariablesFrom(object);
    EXPECT_EQ(copy->FindVariable("hp")->val, 3);
    EXPECT_NE(copy->FindVariable("hp"), hp);
    OBObjectBase::Free(copy);
    OBObjectBase::Free(object);
    OBObjectBase::ClearFreeList();
}

TEST_F(ObjectBaseTest, CellsReturnToThePool)
{
    // Other objects may hold cells too, so only the difference counts. Slot 1 is asked for twice
    // but takes one cell, hence two and not three.
    const int before = ObjectCells_InUse();
    OBObjectBase* object = OBObjectBase::Alloc(4, KIND_UNSET, false);
    object->SlotRef(0);
    object->SlotRef(1);
    object->SlotRef(1);
    EXPECT_EQ(ObjectCells_InUse(), before + 2);
    OBObjectBase::Free(object);
    EXPECT_EQ(ObjectCells_InUse(), before);
    OBObjectBase::ClearFreeList();
}

TEST_F(ObjectBaseTest, MarkVisitsAnObjectOncePerCollection)
{
    OBObjectBase* parent = OBObjectBase::Alloc(2, KIND_UNSET, true);
    OBObjectBase* child = OBObjectBase::Alloc(0, KIND_UNSET, false);
    parent->slots[0].pObj = child;
    parent->slots[0].kind = KIND_OBJECT;
    parent->slots[1].pObj = child;
    parent->slots[1].kind = KIND_OBJECT;

    // A new counter value starts a new collection, in which neither object has been visited yet.
    // The child is reachable twice and the parent is marked twice, yet the count must end at 2.
    ++g_GCMarkState.collectionCounter;
    g_GCMarkState.markedCount = 0;
    // One bit for each table entry, 32 to a word. The extra word covers a remainder: a capacity of
    // 128 gives 5 words. Index 37 would be bit 5 of word 1.
    std::vector<uint32_t> bitmap(ObjectTable_Capacity() / 32 + 1);
    parent->Mark(bitmap.data(), ObjectTable_Capacity());
    parent->Mark(bitmap.data(), ObjectTable_Capacity());
    EXPECT_EQ(g_GCMarkState.markedCount, 2);
    auto bit = [&](int index) { return (bitmap[index / 32] >> (index % 32)) & 1u; };
    EXPECT_EQ(bit(parent->tableIndex), 1u);
    EXPECT_EQ(bit(child->tableIndex), 1u);

    // The slots let go of the child before the parent is freed, since the child is freed on its
    // own just after.
    parent->slots[0].kind = KIND_UNDEFINED;
    parent->slots[1].kind = KIND_UNDEFINED;
    OBObjectBase::Free(parent);
    OBObjectBase::Free(child);
    OBObjectBase::ClearFreeList();
}

} // namespace
