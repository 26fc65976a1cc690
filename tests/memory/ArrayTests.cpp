/*
 * Checks who owns the pointers held by the array templates and what each kind of resize does to
 * them. Destructor counts and the heap block count of MemoryManager show what was freed. The
 * cARRAY tests finish by setting the length to zero, the step that gives up the storage and,
 * depending on the array type, the entries too. CPtrArray is tested for its bounds and capacity
 * instead.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Platform/cARRAY.h"
#include "Platform/PtrArray.h"

namespace {

struct Tracked {
    explicit Tracked(int* deleted) : deleted(deleted) {}
    virtual ~Tracked() { ++*deleted; }
    int* deleted;
};

TEST(cARRAY, ClassArrayDeletesOnlyAtLengthZero)
{
    int deleted = 0;
    cARRAY_CLASS<Tracked> a;
    a.SetLength(3);
    EXPECT_EQ(a.Length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i], nullptr);
    a[0] = new Tracked(&deleted);
    a[2] = new Tracked(&deleted);
    Tracked* kept = a[2];
    a.SetLength(3); // the same length: nothing happens
    EXPECT_EQ(a[2], kept);
    // The dropped entry is forgotten without a delete, so the caller needs another pointer to it,
    // here kept, or the object leaks.
    a.SetLength(2); // shrinking deletes nothing
    EXPECT_EQ(deleted, 0);
    delete kept;
    EXPECT_EQ(deleted, 1);
    a.SetLength(3); // the entry regained is null, not the forgotten pointer
    EXPECT_EQ(a[2], nullptr);
    a.Append(new Tracked(&deleted));
    EXPECT_EQ(a.Length(), 4);
    a.SetLength(0);
    // One delete by hand for kept plus two here, for entries 0 and 3; entry 2 is null and adds
    // nothing.
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(a.Length(), 0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(cARRAY, NoDeleteArrayForgetsPointers)
{
    int deleted = 0;
    Tracked t(&deleted);
    cARRAY_CLASS_NO_DELETE<Tracked> a;
    a.Append(&t);
    a.Append(&t);
    a.SetLength(0);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(a.Length(), 0);
}

TEST(cARRAY, StructureArrayGrowsWithZeroesAndInserts)
{
    cARRAY_STRUCTURE<int> a;
    for (int i = 0; i < 5; ++i)
        a.Append(i + 1);
    a.Insert(0, 100);
    a.Insert(3, 200);
    const int expected[] = {100, 1, 2, 200, 3, 4, 5};
    ASSERT_EQ(a.Length(), 7);
    EXPECT_EQ(std::memcmp(a.Data(), expected, sizeof(expected)), 0);
    a.SetLength(100);
    for (int i = 7; i < 100; ++i)
        ASSERT_EQ(a[i], 0);
    a.SetLength(0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(cARRAY, MemoryArrayFreesOnlyHeapBlocks)
{
    static const char kContainerText[] = "room0"; // like a name inside the data container
    cARRAY_MEMORY<const char> names;
    const int64_t blocks = MemoryManager::HeapBlocks();
    // A request this size gets a heap block, which IsAllocated recognises; an element of a small
    // pool would not be.
    auto* owned = static_cast<char*>(MemoryManager::Alloc(500, "tests/memory", __LINE__, true));
    names.Append(kContainerText);
    names.Append(owned);
    names.Append(nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(owned));
    EXPECT_GT(MemoryManager::HeapBlocks(), blocks);
    names.SetLength(0); // frees the owned text and the storage
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
    EXPECT_STREQ(kContainerText, "room0");
}

TEST(CPtrArray, GetAnswersNullOutsideTheCount)
{
    CPtrArray<int> list;
    int values[20];
    EXPECT_EQ(list.Get(0), nullptr);
    for (int i = 0; i < 20; ++i)
        list.Add(&values[i]);
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(list.Get(19), &values[19]);
    // The capacity is 32, so a slot 20 exists, but Get checks against the count.
    EXPECT_EQ(list.Get(20), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    list.SetCapacity(10); // never below the count
    EXPECT_EQ(list.Capacity(), 20);
    list.Clear();
    EXPECT_EQ(list.Get(0), nullptr);
}

} // namespace
