// The map's lookups against a plain walk of its buckets: the first pair of
// the key's bucket, in insertion order, with the key's hash and an equal key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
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

// The change of a double's low 32 bits whose CRC-32 register change is that
// of highChange (a change of its high 32 bits), so that the two together
// leave the register as it is: solved over GF(2) from the registers of the
// 32 single-bit changes of the low half.
uint64_t LowChangeMatching(uint64_t highChange)
{
    auto registerOf = [](uint64_t change) { return CRC32_Update(&change, sizeof change, 0); };
    std::array<std::pair<uint32_t, uint64_t>, 32> pivots{}; // (register, change) by leading register bit
    for (int bit = 0; bit < 32; ++bit) {
        std::pair<uint32_t, uint64_t> row{registerOf(uint64_t{1} << bit), uint64_t{1} << bit};
        for (int b = 31; b >= 0 && row.first; --b)
            if (row.first >> b & 1) {
                if (!pivots[b].first) {
                    pivots[b] = row;
                    break;
                }
                row.first ^= pivots[b].first;
                row.second ^= pivots[b].second;
            }
    }
    std::pair<uint32_t, uint64_t> target{registerOf(highChange), 0};
    for (int b = 31; b >= 0; --b)
        if (target.first >> b & 1 && pivots[b].first) {
            target.first ^= pivots[b].first;
            target.second ^= pivots[b].second;
        }
    EXPECT_EQ(target.first, 0u);
    return target.second;
}

double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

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

TEST(DsMapIndex, NumbersOfOneHashWithDifferentBytesAreFarApart)
{
    // Doubles of one sign and one hash differ in their high halves. Across
    // one step of the high half (k of its low bits flip), the low half must
    // flip a fixed pattern, so the pair lies 2^32 minus that pattern apart:
    // never closer than 98,730,877 representable numbers (k = 18), which the
    // index's floor relies on.
    uint64_t nearest = ~uint64_t{0};
    for (int k = 1; k <= 32; ++k) {
        const uint64_t highChange = ((uint64_t{1} << k) - 1) << 32;
        const uint64_t low = LowChangeMatching(highChange);
        ASSERT_LT(low, uint64_t{1} << 32) << k;
        const uint64_t upper = uint64_t{1} << (32 + k - 1); // high half with k - 1 trailing zeros
        const uint64_t lower = upper - ((uint64_t{1} << 32) - low);
        EXPECT_EQ(upper ^ lower, highChange | low) << k;
        EXPECT_EQ(HashOf(FromBits(upper)), HashOf(FromBits(lower))) << k;
        nearest = std::min(nearest, upper - lower);
    }
    EXPECT_EQ(nearest, 98730877u);
}

TEST(DsMapIndex, NearestNumbersOfOneHashAgreeWithABucketWalkAsThePrecisionMoves)
{
    // The nearest pairs of one hash at magnitudes around the floors of the
    // precisions used, stored while they are two keys, then looked up while
    // the precision rises past their distance (they become one key) and
    // falls again; a map filled under each precision is checked as well.
    PrecisionScope precision;
    const uint64_t low = LowChangeMatching(uint64_t{0x3FFFF} << 32); // k = 18, the nearest pattern
    std::vector<double> keys;
    for (uint64_t exponent = 1000; exponent <= 1040; ++exponent)
        for (uint64_t top : {0u, 2u}) {
            const uint64_t upper = (exponent << 52) | (top << 50) | (uint64_t{1} << 49);
            keys.push_back(FromBits(upper));
            keys.push_back(FromBits(upper - ((uint64_t{1} << 32) - low)));
        }
    const std::vector<double> precisions = {0.0, 1e-8, 1e-6, 1e-3, 1.0, 1e-8, 0.0};
    DsPrecision_Set(0);
    CDS_Map kept;
    for (size_t i = 0; i < keys.size(); ++i)
        SetNum(kept, keys[i], static_cast<double>(i));
    ASSERT_EQ(kept.Size(), static_cast<int32_t>(keys.size()));
    int joined = 0; // lookups answered by the other key of a pair
    for (double p : precisions) {
        DsPrecision_Set(p);
        CDS_Map filled;
        for (size_t i = 0; i < keys.size(); ++i)
            SetNum(filled, keys[i], static_cast<double>(i));
        for (CDS_Map* map : {&kept, &filled})
            for (size_t i = 0; i < keys.size(); ++i) {
                RValue key = Num(keys[i]);
                const DsMapPair* expected = WalkFind(*map, &key);
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(map->Find(&key), expected) << p << " " << i;
                joined += expected->value.val != static_cast<double>(i);
            }
    }
    EXPECT_GT(joined, 0);
}

TEST(DsMapIndex, IntegerKeysEqualToANumberOfTheirHashAreOneKeyWithIt)
{
    // An int32 equals a number that rounds to the same float, an int64 one
    // that truncates to it: 9 and the nearest numbers of 9.0's hash below
    // and above it. Stored first or second, found by either, under a
    // precision of 0 or the usual one, beside other number keys.
    PrecisionScope precision;
    const uint64_t nine = std::bit_cast<uint64_t>(9.0); // high half with 17 trailing zeros
    const double below = FromBits(nine - ((uint64_t{1} << 32) - LowChangeMatching(uint64_t{0x3FFFF} << 32)));
    const double above = FromBits((nine + (uint64_t{1} << 32)) | LowChangeMatching(uint64_t{1} << 32));
    ASSERT_EQ(HashOf(below), HashOf(9.0));
    ASSERT_EQ(HashOf(above), HashOf(9.0));
    ASSERT_TRUE(below < 9.0 && above > 9.0 && above < 9.5);
    struct Case {
        RValue integer;
        double number;
    };
    const Case cases[] = {{OfKind(KIND_INT32, 9), below}, {OfKind(KIND_INT64, 9), above}};
    for (double p : {0.0, 1e-8})
        for (const Case& c : cases)
            for (bool integerFirst : {false, true}) {
                DsPrecision_Set(p);
                CDS_Map map;
                for (int k = 0; k < 50; ++k)
                    SetNum(map, k * 1.5 + 0.25, k);
                RValue number = Num(c.number);
                RValue one = Num(1);
                RValue two = Num(2);
                const RValue* first = integerFirst ? &c.integer : &number;
                const RValue* second = integerFirst ? &number : &c.integer;
                map.Set(first, &one, nullptr);
                ASSERT_NE(WalkFind(map, second), nullptr);
                EXPECT_EQ(map.Find(second), WalkFind(map, second)) << p << " " << integerFirst;
                map.Set(second, &two, nullptr);
                EXPECT_EQ(map.Size(), 51);
                ASSERT_NE(map.Find(first), nullptr);
                EXPECT_EQ(map.Find(first), map.Find(second));
                EXPECT_EQ(map.Find(first)->value.val, 2);
                for (int k = 0; k < 50; ++k)
                    EXPECT_EQ(FindNum(map, k * 1.5 + 0.25), k);
                EXPECT_TRUE(map.Delete(first));
                EXPECT_EQ(map.Find(second), nullptr);
            }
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
            // Texts of 5 to 25 bytes: kept whole in their nodes, or only their
            // first 16 bytes, and some sharing those 16 bytes.
            RValue key = (k & 1) ? Str(("key " + std::string(k % 21, '=') + std::to_string(k)).c_str()) : Num(k * 0.5);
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

TEST(DsMapIndex, InfinitiesNaNsAndKeysOfOtherKindsAgreeWithABucketWalk)
{
    // Keys that are not finite numbers, numbers next to keys of other kinds
    // that compare equal to them, and precisions of 0 and NaN: every lookup
    // answers as the walk does, and every pair is found by its own key when
    // the walk finds it.
    PrecisionScope precision;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto keys = [&] {
        return std::vector<RValue>{Num(inf), Num(-inf), Num(nan), Num(-nan), Num(0.0), Num(-0.0), Num(1.0),
                                   Num(1.0 + 1e-12), Num(2.5), OfKind(KIND_INT32, 1), OfKind(KIND_INT64, 2),
                                   OfKind(KIND_BOOL, std::bit_cast<int64_t>(1.0)), Str("1"), Str("inf"), Undefined()};
    };
    for (double p : {1e-8, 0.0, 0.5, nan}) {
        DsPrecision_Set(p);
        for (int buckets : {256, 1}) {
            CDS_Map map(buckets);
            std::vector<RValue> stored = keys();
            for (size_t i = 0; i < stored.size(); ++i) {
                RValue value = Num(static_cast<double>(i));
                const bool absent = WalkFind(map, &stored[i]) == nullptr;
                EXPECT_EQ(map.Add(&stored[i], &value), absent) << p << " " << i;
            }
            std::vector<RValue> lookups = keys();
            lookups.push_back(Num(3.0));
            lookups.push_back(Num(1.0 - 1e-12));
            for (size_t i = 0; i < lookups.size(); ++i)
                EXPECT_EQ(map.Find(&lookups[i]), WalkFind(map, &lookups[i])) << p << " " << i;
            for (const DsMapPair* pair : Walk(map))
                EXPECT_EQ(map.Find(&pair->key), WalkFind(map, &pair->key));
            // Deleting every key the walk finds leaves exactly the pairs it cannot.
            int32_t deleted = 0;
            for (size_t i = 0; i < lookups.size(); ++i) {
                const bool present = WalkFind(map, &lookups[i]) != nullptr;
                EXPECT_EQ(map.Delete(&lookups[i]), present) << p << " " << i;
                deleted += present;
            }
            int32_t unreachable = 0;
            for (const DsMapPair* pair : Walk(map))
                unreachable += WalkFind(map, &pair->key) == nullptr;
            EXPECT_EQ(map.Size(), unreachable) << p;
            for (RValue& v : stored)
                RValue_Free(&v);
            for (RValue& v : lookups)
                RValue_Free(&v);
        }
    }
}

TEST(DsMapIndex, TextKeysSharingANumbersIndexHashDoNotHideIt)
{
    // Texts whose hash equals the index hash of a number above the floor
    // (found by a birthday search): the number is found past its text and
    // the text past its number, whichever came first; each survives the
    // other's deletion, and the deleted number is then missed past its text.
    const std::pair<const char*, double> pairs[] = {{"s16176", 72096.5}, {"s17833", 80296.0}, {"s45180", 26017.5}};
    for (const auto& [text, number] : pairs)
        for (bool textFirst : {true, false}) {
            RValue t = Str(text);
            RValue n = Num(number);
            ASSERT_EQ(DsMap_HashKey(&t), DsMapDetail::NumberIndexHash(std::bit_cast<uint64_t>(number))) << text;
            CDS_Map map;
            for (int k = 0; k < 40; ++k)
                SetNum(map, 3.0 + k, k);
            RValue one = Num(1);
            RValue two = Num(2);
            map.Set(textFirst ? &t : &n, &one, nullptr);
            map.Set(textFirst ? &n : &t, &two, nullptr);
            ASSERT_NE(map.Find(&t), nullptr);
            ASSERT_NE(map.Find(&n), nullptr);
            EXPECT_EQ(RValue_Kind(&map.Find(&t)->key), KIND_STRING) << text;
            EXPECT_EQ(map.Find(&n)->key.val, number) << text;
            EXPECT_EQ(map.Find(&n)->value.val, textFirst ? 2 : 1) << text;
            // Setting the number again replaces its value: no second pair.
            map.Set(&n, &two, nullptr);
            EXPECT_EQ(map.Size(), 42);
            EXPECT_TRUE(map.Delete(&t));
            ASSERT_NE(map.Find(&n), nullptr) << text;
            EXPECT_EQ(map.Find(&n)->value.val, 2);
            map.Set(&t, &one, nullptr);
            EXPECT_TRUE(map.Delete(&n));
            EXPECT_EQ(map.Find(&n), nullptr);
            ASSERT_NE(map.Find(&t), nullptr) << text;
            for (int k = 0; k < 40; ++k)
                EXPECT_EQ(FindNum(map, 3.0 + k), k);
            RValue_Free(&t);
        }
}

TEST(DsMapIndex, ABoolKeyIsFoundByTheNumberItEqualsAboveTheFloor)
{
    // Under a precision of 0 the floor lies below 1, so true's index hash is
    // that of the number 1: a lookup of 1 meets the bool's slot first and
    // must take it for its key, stored before or after other numbers.
    PrecisionScope precision;
    DsPrecision_Set(0.0);
    for (int before : {0, 30}) {
        CDS_Map map;
        for (int k = 0; k < before; ++k)
            SetNum(map, 2.0 + k, k);
        RValue yes = OfKind(KIND_BOOL, std::bit_cast<int64_t>(1.0));
        RValue one = Num(1.0);
        RValue seven = Num(7);
        map.Set(&yes, &seven, nullptr);
        for (int k = before; k < 60; ++k)
            SetNum(map, 2.0 + k, k);
        ASSERT_NE(map.Find(&one), nullptr) << before;
        EXPECT_EQ(map.Find(&one), map.Find(&yes));
        EXPECT_EQ(map.Find(&one)->value.val, 7);
        EXPECT_TRUE(map.Delete(&one));
        EXPECT_EQ(map.Find(&yes), nullptr);
        EXPECT_EQ(map.Size(), 60);
    }
}

TEST(DsMapIndex, PairsKeepTheirAddressesWhileOthersComeAndGo)
{
    // Deleted pairs' room is used again; a pair never moves, so the
    // address a lookup gave stays right while the map grows and shrinks.
    CDS_Map map;
    for (int k = 0; k < 2000; ++k)
        SetNum(map, k, k);
    std::vector<const DsMapPair*> kept;
    for (int k = 0; k < 2000; k += 7) {
        RValue key = Num(k);
        kept.push_back(map.Find(&key));
    }
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 2000; ++k) {
            if (k % 7 != 0) {
                EXPECT_TRUE(DeleteNum(map, k + round * 10000));
            }
        }
        for (int k = 0; k < 2000; ++k)
            if (k % 7 != 0)
                SetNum(map, k + (round + 1) * 10000, k);
    }
    EXPECT_EQ(map.Size(), 2000);
    for (size_t i = 0; i < kept.size(); ++i) {
        RValue key = Num(static_cast<double>(i * 7));
        EXPECT_EQ(map.Find(&key), kept[i]);
        EXPECT_EQ(kept[i]->value.val, static_cast<double>(i * 7));
    }
    for (int k = 1; k < 2000; k += 7)
        EXPECT_EQ(FindNum(map, k + 30000), k);
}

TEST(DsMapIndex, AKeyTakesTheKindOfAnEqualKeySetOverIt)
{
    // A number key set over with an int32, then the number again, and a
    // text set over with an equal text of another holder: each lookup finds
    // the one pair, whichever kind it holds now.
    CDS_Map map;
    RValue five = Num(5);
    RValue fiveInt = OfKind(KIND_INT32, 5);
    RValue one = Num(1);
    map.Set(&five, &one, nullptr);
    map.Set(&fiveInt, &one, nullptr);
    EXPECT_EQ(map.Size(), 1);
    ASSERT_NE(map.Find(&five), nullptr);
    EXPECT_EQ(RValue_Kind(&map.Find(&five)->key), KIND_INT32);
    EXPECT_EQ(map.Find(&fiveInt), map.Find(&five));
    map.Set(&five, &one, nullptr);
    EXPECT_EQ(RValue_Kind(&map.Find(&fiveInt)->key), KIND_NUMBER);
    EXPECT_TRUE(map.Delete(&fiveInt));
    EXPECT_TRUE(map.Empty());

    const std::string longText(40, 'x');
    for (const std::string& text : {std::string("short"), std::string(16, 'y'), longText}) {
        RValue a = Str(text.c_str());
        RValue b = Str(text.c_str());
        map.Set(&a, &one, nullptr);
        map.Set(&b, &one, nullptr);
        ASSERT_NE(map.Find(&a), nullptr);
        EXPECT_EQ(map.Find(&a)->key.pRefString, b.pRefString) << text;
        EXPECT_EQ(map.Find(&b), map.Find(&a));
        RValue_Free(&a);
        RValue_Free(&b);
    }
    EXPECT_EQ(map.Size(), 3);
}

TEST(DsMapIndex, WalkingOnWhileDeletingThePairsWalkedVisitsEveryPairOnce)
{
    // find_first / find_next with the previous key deleted at every step, as a
    // game empties a map it walks; each step still gives the next pair of the
    // original order.
    CDS_Map map(8);
    for (int k = 0; k < 300; ++k) {
        RValue key = (k % 3 == 0) ? Str(("name " + std::to_string(k)).c_str()) : Num(k);
        RValue value = Num(k);
        map.Set(&key, &value, nullptr);
        RValue_Free(&key);
    }
    std::vector<double> order;
    map.ForEach([&](const DsMapPair& pair) { order.push_back(pair.value.val); });
    std::vector<double> visited;
    for (DsMapPair* pair = map.FindFirst(); pair;) {
        visited.push_back(pair->value.val);
        RValue current;
        RValue_Copy(&current, &pair->key);
        pair = map.FindNext(&current);
        EXPECT_TRUE(map.Delete(&current));
        RValue_Free(&current);
    }
    EXPECT_EQ(visited, order);
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.FindFirst(), nullptr);
}

TEST(DsMapIndex, TextKeysHashAsTheirBytesWhetherTheHolderKeptTheHashOrNot)
{
    // The hash of a text key is the CRC-32 register of its bytes: on the
    // holder's first lookup, on later ones (kept with the holder) and for
    // another holder of the same text, whatever the length.
    const std::vector<std::string> texts = {"", "a", "key_7919", std::string(15, 'x'), std::string(16, 'y'),
                                            std::string(17, 'z'), std::string(63, 'p') + "q",
                                            std::string(200, 'r'), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"};
    for (const std::string& text : texts) {
        const uint32_t expected = CRC32_Data(text.data(), text.size());
        RValue first = Str(text.c_str());
        RValue second = Str(text.c_str());
        EXPECT_EQ(DsMap_HashKey(&first), expected) << text;
        EXPECT_EQ(DsMap_HashKey(&first), expected) << text;
        RValue shared;
        RValue_Copy(&shared, &first);
        EXPECT_EQ(DsMap_HashKey(&shared), expected) << text;
        // A map keyed by one holder finds the key through the other, both
        // before and after the other holder has kept its hash.
        CDS_Map map(8);
        RValue value = Num(1);
        map.Set(&first, &value, nullptr);
        ASSERT_NE(map.Find(&second), nullptr) << text;
        EXPECT_EQ(DsMap_HashKey(&second), expected) << text;
        ASSERT_NE(map.Find(&second), nullptr) << text;
        EXPECT_TRUE(map.Delete(&second)) << text;
        EXPECT_EQ(map.Find(&first), nullptr) << text;
        RValue_Free(&first);
        RValue_Free(&second);
        RValue_Free(&shared);
    }
    RValue noText;
    RValue_SetUndefined(&noText);
    RValue_SetString(&noText, nullptr);
    EXPECT_EQ(DsMap_HashKey(&noText), CRC32_String(nullptr));
    EXPECT_EQ(DsMap_HashKey(&noText), CRC32_String(nullptr));
    RValue_Free(&noText);
}

} // namespace
