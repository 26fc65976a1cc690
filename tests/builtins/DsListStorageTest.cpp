// The list's storage: appends into slots a clear left undefined, an append of
// one of the list's own entries while the block grows (also inserted and
// set), and finding numbers among entries of other kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Support/Support_Data_Structures.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

TEST(DsListStorage, AppendsAfterAClearAndSetsPastTheEndSeeWhatTheSlotsHeld)
{
    // 200 texts, cleared (their slots become undefined), then five numbers
    // appended: a set at 250 shows undefined up to the old size and the
    // number 0 after it.
    CDS_List list;
    for (int i = 0; i < 200; ++i) {
        RValue text = Str(("entry " + std::to_string(i)).c_str());
        list.Add(&text);
        RValue_Free(&text);
    }
    list.Clear();
    EXPECT_EQ(list.Size(), 0);
    for (int i = 0; i < 5; ++i) {
        RValue n = Num(i);
        list.Add(&n);
    }
    RValue last = Num(99);
    list.Set(250, &last, nullptr);
    ASSERT_EQ(list.Size(), 251);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.Get(i)->val, i);
    for (int i = 5; i < 200; ++i)
        EXPECT_EQ(RValue_Kind(list.Get(i)), KIND_UNDEFINED) << i;
    for (int i = 200; i < 250; ++i) {
        EXPECT_EQ(RValue_Kind(list.Get(i)), KIND_NUMBER) << i;
        EXPECT_EQ(list.Get(i)->val, 0.0) << i;
    }
    EXPECT_EQ(list.Get(250)->val, 99);
}

TEST(DsListStorage, DestroyingAListReleasesTextsAmongRunsOfNumbers)
{
    // Texts at the edges and in the middle of the groups of plain numbers the
    // destructor passes over: each text's holder loses the list's reference.
    const std::vector<std::vector<int>> layouts = {{0}, {7}, {8}, {13}, {16, 17}, {39}, {3, 12, 24, 38}};
    for (const std::vector<int>& texts : layouts) {
        RValue text = Str("held");
        {
            CDS_List list;
            for (int i = 0; i < 40; ++i) {
                RValue n = Num(i);
                const bool isText = std::find(texts.begin(), texts.end(), i) != texts.end();
                list.Add(isText ? &text : &n);
            }
            ASSERT_EQ(text.pRefString->refCount, 1 + static_cast<int>(texts.size()));
        }
        EXPECT_EQ(text.pRefString->refCount, 1) << texts.front();
        RValue_Free(&text);
    }
}

TEST(DsListStorage, AppendingAnEntryOfTheListItselfWhileItGrows)
{
    // Each append of the first entry that fills the block moves the block;
    // the appended value is the entry's, whatever the move did.
    CDS_List list;
    RValue first = Str("the first entry");
    list.Add(&first);
    RValue_Free(&first);
    for (int i = 1; i < 600; ++i)
        list.Add(list.Get(0));
    ASSERT_EQ(list.Size(), 600);
    for (int i = 0; i < 600; ++i)
        EXPECT_STREQ(RValue_GetStringText(list.Get(i)), "the first entry") << i;
    EXPECT_EQ(list.Get(0)->pRefString->refCount, 600);
}

// Inserting an entry of the list at the front (the block moves, the entries
// shift) and setting one far past the end store the entry's own value.
TEST(DsListStorage, InsertingAndSettingAnEntryOfTheListItself)
{
    CDS_List list;
    RValue first = Str("the first entry");
    list.Add(&first);
    RValue_Free(&first);
    RValue second = Str("the second entry");
    list.Add(&second);
    RValue_Free(&second);
    for (int i = 0; i < 300; ++i)
        list.Insert(0, list.Get(list.Size() - 1));
    ASSERT_EQ(list.Size(), 302);
    for (int i = 0; i < 300; ++i)
        EXPECT_STREQ(RValue_GetStringText(list.Get(i)), "the second entry") << i;
    EXPECT_STREQ(RValue_GetStringText(list.Get(300)), "the first entry");
    list.Set(5000, list.Get(300), nullptr);
    ASSERT_EQ(list.Size(), 5001);
    EXPECT_STREQ(RValue_GetStringText(list.Get(5000)), "the first entry");
    list.Set(0, list.Get(0), nullptr);
    EXPECT_STREQ(RValue_GetStringText(list.Get(0)), "the second entry");
    EXPECT_EQ(list.Get(300)->pRefString->refCount, 2);
}

TEST(DsListStorage, FindIndexAmongEntriesOfEveryKind)
{
    // The first entry equal to the number at the list's precision, whether
    // numbers come four at a time or between texts, bools, int32s and marked
    // numbers.
    struct Case {
        std::vector<RValue> entries;
        double number;
        int32_t expected;
    };
    RValue marked = Num(1e9); // names no list
    marked.kind |= DS_MARK_LIST;
    std::vector<Case> cases = {
        {{Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7), Num(8), Num(9)}, 9, 8},
        {{Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7), Num(8), Num(9)}, 4, 3},
        {{Num(1), Num(2), Num(3), Num(4)}, 4.000000001, 3},
        {{Num(1), Num(2), Num(3), Num(4)}, 4.1, -1},
        {{Num(1), OfKind(KIND_INT32, 5), Num(3), Num(4), Num(5)}, 5, 1},
        {{Num(0), Num(0), OfKind(KIND_BOOL), Num(1), Num(1)}, 1, 3},
        {{Num(2), Num(2), Num(2), marked, Num(1e9)}, 1e9, 3},
        {{Num(2), Num(2), Num(2), Num(2), Num(2), Num(2), Num(2), Str("7"), Num(7)}, 7, 8},
        {{Num(1), Num(2), Num(3), Num(4)}, 2, 1},
        {{Num(1), Num(2), Num(3), Num(4)}, 3, 2},
        {{Num(1), Num(5), Num(5), Num(1), Num(5)}, 5, 1},
        {{Num(7), Num(7), Num(7), Num(7)}, 7, 0},
        {{Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(-0.0), Num(8)}, 0, 6},
        {{Num(1), Num(2), Num(3), Num(std::nan("")), Num(5)}, std::nan(""), -1},
        {{}, 1, -1},
    };
    // Longer lists: hits in each position of a group of eight, and entries of
    // other kinds before and after a hit, past the first groups.
    std::vector<Case> longCases;
    for (int hit : {0, 5, 7, 8, 13, 15, 16, 23, 24, 30}) {
        Case c;
        for (int i = 0; i < 31; ++i)
            c.entries.push_back(Num(i == hit ? 1000.0 : i));
        c.number = 1000.0 + 5e-9;
        c.expected = hit;
        longCases.push_back(c);
    }
    for (int other : {3, 9, 17, 29}) {
        Case c;
        for (int i = 0; i < 31; ++i)
            c.entries.push_back(i == other ? OfKind(KIND_INT32, 20) : Num(i == 20 ? 20.0 : -1.0));
        c.number = 20;
        c.expected = other < 20 ? other : 20;
        longCases.push_back(c);
    }
    cases.insert(cases.end(), longCases.begin(), longCases.end());
    for (size_t c = 0; c < cases.size(); ++c) {
        CDS_List list;
        for (const RValue& entry : cases[c].entries)
            list.Add(&entry);
        RValue number = Num(cases[c].number);
        EXPECT_EQ(list.FindIndex(&number), cases[c].expected) << "case " << c;
    }
    for (const Case& c : cases)
        for (RValue entry : c.entries)
            RValue_Free(&entry);
}

TEST(DsListStorage, AppendsOfNumbersGrowTheCapacityAsAppendsOfOtherKinds)
{
    // The same numbers appended directly, and appended as integers then
    // replaced, at sizes on, just past and between the steps of the
    // capacity: copied over a longer list of texts, each shows the same
    // capacity (its slots past the size read as the number 0, the target's
    // slots past it as released).
    auto copiedKinds = [](const CDS_List& source) {
        CDS_List target;
        for (int i = 0; i < 1200; ++i) {
            RValue t = Str("old");
            target.Add(&t);
            RValue_Free(&t);
        }
        target.Copy(&source);
        RValue last = Num(-1);
        target.Set(1250, &last, nullptr);
        std::vector<uint32_t> kinds;
        for (int i = 0; i < 1250; ++i)
            kinds.push_back(RValue_Kind(target.Get(i)));
        return kinds;
    };
    for (int count : {1, 16, 17, 33, 100, 128, 129, 145, 300, 1100}) {
        CDS_List numbers;
        CDS_List others;
        for (int i = 0; i < count; ++i) {
            RValue n = Num(i * 0.5);
            numbers.Add(&n);
            RValue k = OfKind(KIND_INT32, i);
            others.Add(&k);
        }
        for (int i = 0; i < count; ++i) {
            RValue n = Num(i * 0.5);
            others.Replace(i, &n);
        }
        EXPECT_EQ(copiedKinds(numbers), copiedKinds(others)) << count;
    }
}

TEST(DsListStorage, ChangesAfterAppendsOfNumbersSeeEveryAppendedSlot)
{
    // Numbers appended one by one, then a copy, a delete, a clear and an
    // insert: each change sees every slot the appends wrote (a set past the
    // end shows the cleared slots undefined, the one the delete emptied and
    // those never written as the number 0).
    CDS_List list;
    for (int i = 0; i < 100; ++i) {
        RValue n = Num(i + 1);
        list.Add(&n);
    }
    CDS_List copy;
    copy.Copy(&list);
    ASSERT_EQ(copy.Size(), 100);
    EXPECT_EQ(copy.Get(99)->val, 100);
    list.Delete(0);
    ASSERT_EQ(list.Size(), 99);
    EXPECT_EQ(list.Get(98)->val, 100);
    list.Clear();
    RValue last = Num(-1);
    list.Set(120, &last, nullptr);
    ASSERT_EQ(list.Size(), 121);
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(RValue_Kind(list.Get(i)), KIND_UNDEFINED) << i;
    for (int i = 99; i < 120; ++i)
        ASSERT_TRUE(RValue_Kind(list.Get(i)) == KIND_NUMBER && list.Get(i)->val == 0.0) << i;
    for (int i = 0; i < 50; ++i) {
        RValue n = Num(i);
        copy.Add(&n);
    }
    RValue text = Str("inserted");
    copy.Insert(0, &text);
    RValue_Free(&text);
    ASSERT_EQ(copy.Size(), 151);
    EXPECT_STREQ(RValue_GetStringText(copy.Get(0)), "inserted");
    EXPECT_EQ(copy.Get(100)->val, 100);
    EXPECT_EQ(copy.Get(150)->val, 49);
}

TEST(DsListStorage, SlotsNeverWrittenReadAsZeroAfterGrowthCopiesAndDeletes)
{
    // Appends past several block moves, deletes, a copy into a list that held
    // texts, and sets far past the end: every slot a list never wrote reads
    // as the number 0, every written one keeps its value.
    CDS_List list;
    for (int i = 0; i < 1000; ++i) {
        RValue n = Num(i);
        list.Add(&n);
    }
    for (int i = 0; i < 10; ++i)
        list.Delete(0);
    RValue text = Str("after the deletes");
    list.Add(&text);
    RValue_Free(&text);
    ASSERT_EQ(list.Size(), 991);
    EXPECT_EQ(list.Get(0)->val, 10);
    EXPECT_EQ(list.Get(989)->val, 999);
    EXPECT_STREQ(RValue_GetStringText(list.Get(990)), "after the deletes");
    RValue last = Num(7);
    list.Set(1500, &last, nullptr);
    for (int i = 991; i < 1500; ++i)
        ASSERT_TRUE(RValue_Kind(list.Get(i)) == KIND_NUMBER && list.Get(i)->val == 0.0) << i;

    CDS_List copy;
    for (int i = 0; i < 40; ++i) {
        RValue t = Str(("old " + std::to_string(i)).c_str());
        copy.Add(&t);
        RValue_Free(&t);
    }
    CDS_List small;
    for (int i = 0; i < 3; ++i) {
        RValue n = Num(i + 1);
        small.Add(&n);
    }
    copy.Copy(&small);
    ASSERT_EQ(copy.Size(), 3);
    EXPECT_EQ(copy.Get(2)->val, 3);
    copy.Set(60, &last, nullptr);
    // The copied capacity reads as the number 0, the rest of the old
    // capacity as released (undefined), beyond it the number 0 again.
    for (int i = 3; i < 16; ++i)
        EXPECT_TRUE(RValue_Kind(copy.Get(i)) == KIND_NUMBER && copy.Get(i)->val == 0.0) << i;
    for (int i = 16; i < 48; ++i)
        EXPECT_EQ(RValue_Kind(copy.Get(i)), KIND_UNDEFINED) << i;
    for (int i = 48; i < 60; ++i)
        EXPECT_TRUE(RValue_Kind(copy.Get(i)) == KIND_NUMBER && copy.Get(i)->val == 0.0) << i;

    CDS_List grown;
    grown.Copy(&list);
    ASSERT_EQ(grown.Size(), 1501);
    EXPECT_STREQ(RValue_GetStringText(grown.Get(990)), "after the deletes");
    EXPECT_EQ(grown.Get(1200)->val, 0.0);
    EXPECT_EQ(grown.Get(1500)->val, 7);
}

} // namespace
