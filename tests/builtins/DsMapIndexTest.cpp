// The map's lookups against a plain walk of its buckets: the first pair of
// the key's bucket, in insertion order, with the key's hash and an equal key.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Base/CRC32.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

// Restores the data structures' precision at the end of a test.
struct PrecisionScope {
    double saved = DsPrecision;
    ~PrecisionScope() { DsPrecision_Set(saved); }
};

// The pairs in the map's iteration order.
std::vector<const DsMapPair*> Walk(const CDS_Map& map)
{
    std::vector<const DsMapPair*> pairs;
    map.ForEach([&](const DsMapPair& pair) { pairs.push_back(&pair); });
    return pairs;
}

// What a lookup must answer: the first pair in iteration order whose key has
// the same hash and compares equal (pairs of one hash share one bucket).
const DsMapPair* WalkFind(const CDS_Map& map, const RValue* key)
{
    const uint32_t hash = DsMap_HashKey(key);
    for (const DsMapPair* pair : Walk(map))
        if (DsMap_HashKey(&pair->key) == hash && RValue_Compare(&pair->key, key, DsPrecision) == 0)
            return pair;
    return nullptr;
}

// A non-zero change of a double's low 52 bits that leaves its CRC-32 as it
// is (the register is linear in the bytes): solved over GF(2) from the
// registers of the 52 single-bit changes.
uint64_t CrcPreservingChange()
{
    std::vector<std::pair<uint32_t, uint64_t>> rows; // (register of the change, change)
    for (int bit = 0; bit < 52; ++bit) {
        const uint64_t change = uint64_t{1} << bit;
        rows.push_back({CRC32_Update(&change, sizeof change, 0), change});
    }
    // Gaussian elimination on the register bits; a row that reduces to 0 is the answer.
    std::array<int, 32> pivotRow;
    pivotRow.fill(-1);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int b = 31; b >= 0; --b) {
            if (!(rows[r].first >> b & 1))
                continue;
            if (pivotRow[b] < 0) {
                pivotRow[b] = static_cast<int>(r);
                break;
            }
            rows[r].first ^= rows[pivotRow[b]].first;
            rows[r].second ^= rows[pivotRow[b]].second;
        }
        if (rows[r].first == 0 && rows[r].second != 0)
            return rows[r].second;
    }
    return 0;
}

double WithBits(double d, uint64_t change)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(d) ^ change);
}

uint32_t HashOf(double key)
{
    RValue k = Num(key);
    return DsMap_HashKey(&k);
}
void SetNum(CDS_Map& map, double key, double value)
{
    RValue k = Num(key);
    RValue v = Num(value);
    map.Set(&k, &v, nullptr);
}
// The value stored under a number key; NaN when the key is absent.
double FindNum(CDS_Map& map, double key)
{
    RValue k = Num(key);
    const DsMapPair* pair = map.Find(&k);
    return pair ? pair->value.val : std::nan("");
}
bool DeleteNum(CDS_Map& map, double key)
{
    RValue k = Num(key);
    return map.Delete(&k);
}

TEST(DsMapIndex, KeysOfOneHashAreFoundInInsertionOrderAcrossGrowth)
{
    PrecisionScope precision;
    const uint64_t change = CrcPreservingChange();
    ASSERT_NE(change, 0u);
    const double first = 1.0;
    const double second = WithBits(first, change);
    ASSERT_NE(std::bit_cast<uint64_t>(first), std::bit_cast<uint64_t>(second));
    ASSERT_EQ(HashOf(first), HashOf(second));
    ASSERT_NE(first, second);

    // Exact precision: two keys of one hash are two pairs, each found by itself,
    // while thousands of other pairs grow the index under them.
    DsPrecision_Set(0);
    CDS_Map map;
    SetNum(map, first, 1);
    for (int k = 0; k < 3000; ++k)
        SetNum(map, k + 0.5, k);
    SetNum(map, second, 2);
    EXPECT_EQ(map.Size(), 3002);
    EXPECT_EQ(FindNum(map, first), 1);
    EXPECT_EQ(FindNum(map, second), 2);

    // Now they compare equal: the earlier pair answers for both, and after it
    // is deleted the later one does.
    DsPrecision_Set(1); // the two keys differ by less than 1
    EXPECT_EQ(FindNum(map, second), 1);
    EXPECT_TRUE(DeleteNum(map, second));
    EXPECT_EQ(FindNum(map, first), 2);
    EXPECT_TRUE(DeleteNum(map, first));
    DsPrecision_Set(0);
    EXPECT_TRUE(std::isnan(FindNum(map, first)));
    EXPECT_TRUE(std::isnan(FindNum(map, second)));
    EXPECT_EQ(map.Size(), 3000);
}

TEST(DsMapIndex, RepeatedKeysOfAReadTextStayInTheirOrder)
{
    // Keys that are equal at the time of reading are two pairs in a text (and
    // in a copy of it); the earlier pair answers until it is deleted.
    PrecisionScope precision;
    const double second = WithBits(2.0, CrcPreservingChange());
    DsPrecision_Set(0);
    CDS_Map source;
    SetNum(source, 2.0, 10);
    for (int k = 0; k < 40; ++k)
        SetNum(source, k * 3.0 + 0.25, k);
    SetNum(source, second, 20);
    char* text = source.WriteText();
    CDS_Map read;
    ASSERT_TRUE(read.ReadText(text, false));
    MemoryManager::Free(text);
    DsPrecision_Set(4); // the two keys differ by less than 2
    CDS_Map copy;
    copy.Copy(&read);
    for (CDS_Map* map : {&read, &copy}) {
        EXPECT_EQ(map->Size(), 42);
        EXPECT_EQ(FindNum(*map, second), 10);
        EXPECT_TRUE(DeleteNum(*map, 2.0));
        EXPECT_EQ(FindNum(*map, second), 20);
        EXPECT_TRUE(DeleteNum(*map, 2.0));
        EXPECT_TRUE(std::isnan(FindNum(*map, second)));
    }
}

TEST(DsMapIndex, RandomOperationsAgreeWithABucketWalk)
{
    // Few buckets and a small key range: long buckets, many deletes and re-adds.
    std::mt19937 rng(5);
    for (int buckets : {256, 8, 1}) {
        CDS_Map map(buckets);
        for (int step = 0; step < 4000; ++step) {
            const int k = static_cast<int>(rng() % 600);
            RValue key = (k & 1) ? Str(("key " + std::to_string(k)).c_str()) : Num(k * 0.5);
            RValue value = Num(step);
            switch (rng() % 5) {
            case 0:
            case 1:
                map.Set(&key, &value, nullptr);
                break;
            case 2: {
                const bool absent = WalkFind(map, &key) == nullptr;
                EXPECT_EQ(map.Add(&key, &value), absent);
                break;
            }
            case 3: {
                const bool present = WalkFind(map, &key) != nullptr;
                EXPECT_EQ(map.Delete(&key), present);
                break;
            }
            default:
                EXPECT_EQ(map.Find(&key), WalkFind(map, &key)) << k;
                break;
            }
            RValue_Free(&key);
        }
        int32_t walked = 0;
        for (const DsMapPair* pair : Walk(map)) {
            EXPECT_EQ(map.Find(&pair->key), pair);
            ++walked;
        }
        EXPECT_EQ(walked, map.Size());
    }
}

} // namespace
