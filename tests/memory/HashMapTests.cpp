/*
 * Tests the hash function, the open-addressing map CHashMap and the chained table CHash. CHashMap
 * places entries by hash, so its tests pin down exact growth points and table order as well as
 * lookups, and one compares it with a standard map over many random operations. CHash keeps
 * pointers to values it may or may not own; its tests count destructor calls and heap blocks to
 * show what each disposal mode frees. The values a test keeps on the stack are therefore cleared
 * with mode 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Hash.h"
#include "Platform/HashMap.h"

namespace {

struct MurmurCase {
    std::string bytes;
    uint32_t seed;
    uint32_t expected;
};

TEST(MurmurHash3, PublishedVectors)
{
    // The inputs made of zero bytes are built with an explicit length, because a string made from
    // a plain literal stops at the first zero.
    const MurmurCase cases[] = {
        {std::string(), 0, 0},
        {std::string(), 1, 0x514E28B7},
        {std::string(), 0xFFFFFFFF, 0x81F16F39},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DE},
        {std::string("\0\0\0", 3), 0, 0x85F0B427},
        {std::string("\0\0", 2), 0, 0x30F4C306},
        {std::string("\0", 1), 0, 0x514E28B7},
        {"\xFF\xFF\xFF\xFF", 0, 0x76293B50},
        {"\x21\x43\x65\x87", 0, 0xF55B516B},
        {"\x21\x43\x65\x87", 0x5082EDEE, 0x2362F9DE},
        {"\x21\x43\x65", 0, 0x7E4A8634},
        {"\x21\x43", 0, 0xA0F7B07A},
        {"\x21", 0, 0x72661CF4},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"aaa", 0x9747B28C, 0x283E0130},
        {"aa", 0x9747B28C, 0x5D211726},
        {"a", 0x9747B28C, 0x7FA09EA6},
        {"abcd", 0x9747B28C, 0xF0478627},
        {"abc", 0x9747B28C, 0xC84A62DD},
        {"ab", 0x9747B28C, 0x74875592},
        {"abc", 0, 0xB3DD93FA},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 0, 0xEE925B90},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const MurmurCase& c : cases) {
        EXPECT_EQ(MurmurHash3_32(c.bytes.data(), static_cast<int>(c.bytes.size()), c.seed), c.expected)
            << "length " << c.bytes.size() << " seed " << c.seed;
    }
    EXPECT_EQ(Hash_String(""), 0u);
    // Hash_String is the same hash with seed 0 over the 13 characters, without the terminating
    // zero.
    EXPECT_EQ(Hash_String("Hello, world!"), MurmurHash3_32("Hello, world!", 13, 0));
    EXPECT_TRUE(String_Compare("abc", "abc"));
    EXPECT_FALSE(String_Compare("abc", "abd"));
    EXPECT_FALSE(String_Compare("abc", "ab"));
}

using IntMap = CHashMap<int32_t, int32_t>;

// Lists the keys by asking GetNth for each position below the count, which gives slot order, not
// insertion order. It also checks that the position just past the last entry answers null, and
// that a null key pointer is accepted there.
std::vector<int32_t> KeysInTableOrder(IntMap& map)
{
    std::vector<int32_t> keys;
    for (int n = 0; n < map.Count(); ++n) {
        int32_t key = 0;
        EXPECT_NE(map.GetNth(n, &key), nullptr);
        keys.push_back(key);
    }
    EXPECT_EQ(map.GetNth(map.Count(), nullptr), nullptr);
    return keys;
}

TEST(CHashMap, GrowsOnTheSixthAndEleventhInsert)
{
    IntMap map(8);
    EXPECT_EQ(map.GrowThreshold(), 4);
    struct Step {
        int inserts;
        int capacity;
        int threshold;
    };
    // Each threshold is three fifths of the capacity, rounded down: 8 gives 4, 16 gives 9, 32
    // gives 19. The table grows when the count before an insert is already above it, so the sixth
    // insert (5 > 4) doubles 8 to 16, the tenth (9 > 9 is false) fits, and the eleventh (10 > 9)
    // doubles again.
    const Step steps[] = {{5, 8, 4}, {6, 16, 9}, {10, 16, 9}, {11, 32, 19}};
    int inserted = 0;
    for (const Step& s : steps) {
        while (inserted < s.inserts) {
            map.Insert(inserted * 3, inserted);
            ++inserted;
        }
        EXPECT_EQ(map.Capacity(), s.capacity) << "after " << s.inserts;
        EXPECT_EQ(map.GrowThreshold(), s.threshold) << "after " << s.inserts;
        EXPECT_EQ(map.Count(), s.inserts);
    }
    // Growing moves entries to new slots, so indexes are looked up afresh here; one kept from
    // before a growth could point at another entry.
    for (int i = 0; i < inserted; ++i) {
        int index = map.Find(i * 3);
        ASSERT_GE(index, 0);
        EXPECT_EQ(map.At(index).value, i);
    }
    IntMap large(128);
    EXPECT_EQ(large.GrowThreshold(), 76);
}

TEST(CHashMap, IterationFollowsTheTableWithRobinHoodDisplacement)
{
    IntMap map(16);
    // Integer keys hash to key + 1: homes 1, 2, 3, 4, then 15 and 47 both homed at 0.
    for (int32_t key : {0, 1, 2, 3, 15, 47})
        map.Insert(key, key * 10);
    // Key 47 finds slot 0 taken by 15 and is one step from home at slot 1, where key 0 sits at its
    // own home. The entry further from home wins the slot, so 0 moves to 2, and 1, 2 and 3 each
    // move one slot on in turn.
    EXPECT_EQ(KeysInTableOrder(map), (std::vector<int32_t>{15, 47, 0, 1, 2, 3}));
    int32_t key = -1;
    ASSERT_NE(map.GetNth(1, &key), nullptr);
    EXPECT_EQ(key, 47);
    EXPECT_EQ(*map.GetNth(1, &key), 470);
    // Next answers the first occupied slot at or after its argument: slot 0 is in use, and nothing
    // lies beyond slot 5.
    EXPECT_EQ(map.Next(0), 0);
    EXPECT_EQ(map.Next(6), -1);

    // Removing the first entry shifts the displaced ones back towards their homes.
    map.RemoveAt(map.Find(15));
    EXPECT_EQ(KeysInTableOrder(map), (std::vector<int32_t>{47, 0, 1, 2, 3}));
    for (int32_t k : {47, 0, 1, 2, 3})
        EXPECT_GE(map.Find(k), 0) << k;
    EXPECT_EQ(map.Find(15), -1);

    // Five more keys bring the count to 10, the most that 16 slots take before an insert grows the
    // table.
    for (int32_t k = 4; k <= 8; ++k)
        map.Insert(k, k);
    EXPECT_EQ(map.Capacity(), 16);
    EXPECT_EQ(KeysInTableOrder(map), (std::vector<int32_t>{47, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The 11th entry grows the table to 32 first: 47 moves to its new home 16.
    map.Insert(9, 9);
    EXPECT_EQ(map.Capacity(), 32);
    EXPECT_EQ(KeysInTableOrder(map), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 47}));
}

TEST(CHashMap, EqualKeyReplacesAndSharedHashStaysApart)
{
    IntMap map(8);
    map.Insert(5, 1);
    map.Insert(5, 2);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(*map.FindValue(5), 2);

    // 5 and 5 - 2^31 share the 31-bit hash 6: compared by key they stay two entries.
    const int32_t twin = INT32_MIN + 5;
    EXPECT_EQ(map.Find(twin), -1);
    map.Insert(twin, 3);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(*map.FindValue(5), 2);
    EXPECT_EQ(*map.FindValue(twin), 3);
    // Both keys have home slot 6 of 8, so the twin sits in slot 7. It must stay reachable once the
    // entry in front of it is gone.
    EXPECT_TRUE(map.Remove(5));
    EXPECT_EQ(map.Find(5), -1);
    EXPECT_EQ(*map.FindValue(twin), 3);

    // -1 hashes to 0, which marks an empty entry: it is refused.
    EXPECT_EQ(map.Insert(-1, 9), nullptr);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Find(-1), -1);
}

TEST(CHashMap, TextKeysCompareByText)
{
    CHashMap<const char*, int> names(16);
    char first[] = "image_index";
    char second[] = "image_index";
    names.Insert(first, 1);
    names.Insert("x", 2);
    EXPECT_EQ(*names.FindValue(second), 1);
    auto* entry = names.Insert(second, 7);
    ASSERT_NE(entry, nullptr);
    // Replacing an entry takes over the new key pointer along with the value. The map refers to
    // the caller's text, which must outlive the entry.
    EXPECT_EQ(entry->key, second);
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(*names.FindValue("image_index"), 7);
    EXPECT_EQ(names.Find("image_inde"), -1);
    EXPECT_EQ(names.Insert("", 3), nullptr);
    names.Init();
    EXPECT_EQ(names.Count(), 0);
    EXPECT_EQ(names.Find("x"), -1);
}

TEST(CHashMap, AgreesWithStdMapUnderRandomOperations)
{
    // The fixed seed makes each run repeat the same operations. With 600 keys and 20000
    // operations, inserts often meet a present key and removals hit both present and absent ones.
    std::mt19937 rng(1234);
    IntMap map(8);
    std::unordered_map<int32_t, int32_t> reference;
    for (int op = 0; op < 20000; ++op) {
        int32_t key = static_cast<int32_t>(rng() % 600);
        switch (rng() % 3) {
        case 0:
        case 1:
            map.Insert(key, op);
            // The operation number is a different value each time, so a stale value left by a
            // failed replacement shows up in the final comparison.
            reference[key] = op;
            break;
        default: {
            const bool present = reference.erase(key) != 0;
            EXPECT_EQ(map.Remove(key), present);
        }
        }
    }
    EXPECT_EQ(map.Count(), static_cast<int>(reference.size()));
    for (int32_t key = 0; key < 600; ++key) {
        auto it = reference.find(key);
        int32_t* value = map.FindValue(key);
        if (it == reference.end())
            EXPECT_EQ(value, nullptr) << key;
        else
            ASSERT_TRUE(value != nullptr && *value == it->second) << key;
    }
}

// CHash: values that count their destruction.
struct Counted {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    virtual ~Counted() { ++*destroyed; }
    int* destroyed;
};

TEST(CHash, InsertFindDeleteAndClear)
{
    int destroyed = 0;
    CHash<Counted> table(128, true);
    Counted* a = new Counted(&destroyed);
    Counted* b = new Counted(&destroyed);
    Counted* c = new Counted(&destroyed);
    table.Insert(100005, a);
    table.Insert(100005, b); // duplicate key: the first one answers
    // 100005 and 100133 both leave 37 modulo 128, so they share a bucket and only the key
    // comparison tells them apart.
    table.Insert(100005 + 128, c);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Find(100005), a);
    EXPECT_EQ(table.Find(100005 + 128), c);
    EXPECT_EQ(table.Find(-3), nullptr);
    EXPECT_EQ(table.Find(7), nullptr);

    EXPECT_TRUE(table.Delete(100005, 1));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table.Find(100005), b);
    EXPECT_TRUE(table.Remove(100005)); // the value is left alone
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(table.Delete(100005, 1));
    EXPECT_EQ(table.Count(), 1);

    // Remove left b alive, so it can go in again under another key. Clear (1) then destroys b and
    // c, which takes the count from 1 to 3.
    table.Insert(3, b);
    table.Clear(1);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(3), nullptr);

    // Clear (0) frees the nodes only.
    Counted kept(&destroyed);
    table.Insert(9, &kept);
    table.Clear(0);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(table.Find(9), nullptr);
}

TEST(CHash, DisposalModesFreeMemoryManagerBlocks)
{
    struct Plain {
        int x;
    };
    CHash<Plain> table(16);
    // Taken after the table is built, so its own storage does not count as a leak or a gain.
    const int64_t blocks = MemoryManager::HeapBlocks();
    for (int i = 0; i < 3; ++i) {
        auto* v = static_cast<Plain*>(MemoryManager::Alloc(1000, "tests/memory", __LINE__, true));
        table.Insert(i, v);
    }
#if VL_NO_MEMORY_POOLS
    const int64_t perEntry = 2; // the node is a heap block too
#else
    const int64_t perEntry = 1;
#endif
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks + 3 * perEntry);
    EXPECT_TRUE(table.Delete(0, 2));
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks + 2 * perEntry);
    Hash_DeleteAll(&table, 3);
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
    EXPECT_EQ(table.Count(), 0);
}

TEST(CHash, IteratorVisitsBucketsThenChains)
{
    CHash<int> table(8);
    int values[5] = {0, 1, 2, 3, 4};
    // keys 9 and 1 share bucket 1, 6 is bucket 6, 3 is bucket 3, 17 bucket 1.
    table.Insert(9, &values[0]);
    table.Insert(6, &values[1]);
    table.Insert(1, &values[2]);
    table.Insert(3, &values[3]);
    table.Insert(17, &values[4]);
    CHashIterator<int> it;
    std::vector<int> seen;
    for (int* v = it.Begin(&table); v != nullptr; v = it.Next())
        seen.push_back(*v);
    // Bucket 1 holds keys 9, 1 and 17 in insertion order, giving values 0, 2 and 4; bucket 3 gives
    // 3 and bucket 6 gives 1.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 4, 3, 1}));
    EXPECT_EQ(it.bucketIndex, -1);

    CHashIterator<int> buckets;
    buckets.table = &table;
    // A walk can also start from a bucket set by hand: bucket 2 is empty, so the next value comes
    // from bucket 3.
    buckets.bucketIndex = 2;
    EXPECT_EQ(*Hash_IterNext(&buckets), 3);
    EXPECT_EQ(buckets.bucketIndex, 3);
    table.Clear(0);
}

} // namespace
