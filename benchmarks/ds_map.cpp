// ds_map set, find and miss with number and string keys, and ds_list add and
// find, against std::unordered_map, abseil's flat_hash_map and std::vector on
// the same keys in the same run. Each benchmark names its anchor; compare the
// times of a pair (same arguments) for the ratio.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Support/Support_Data_Structures.h"

namespace {

// Gives 0.25, 1.75, 3.25 and so on, which doubles hold exactly, so the keys are distinct. A longer
// list begins with the shorter one, and the find benchmarks rely on that to tell present keys from
// absent ones.
std::vector<double> NumberKeys(int64_t n)
{
    std::vector<double> keys;
    for (int64_t i = 0; i < n; ++i)
        keys.push_back(static_cast<double>(i) * 1.5 + 0.25);
    return keys;
}

// Gives key_0, key_7919, key_15838 and so on: distinct, and with the same property that a longer
// list begins with the shorter one.
std::vector<std::string> StringKeys(int64_t n)
{
    std::vector<std::string> keys;
    for (int64_t i = 0; i < n; ++i)
        keys.push_back("key_" + std::to_string(i * 7919));
    return keys;
}

RValue NumberValue(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// Values of the keys as script values (strings hold their own holders).
std::vector<RValue> Values(const std::vector<std::string>& keys)
{
    std::vector<RValue> out;
    for (const std::string& k : keys) {
        RValue v;
        RValue_SetUndefined(&v);
        RValue_SetString(&v, k.c_str());
        out.push_back(v);
    }
    return out;
}
// The overload for numbers; the key vector's type picks between the two, so callers can write
// Values(...) for either kind.
std::vector<RValue> Values(const std::vector<double>& keys)
{
    std::vector<RValue> out;
    for (double k : keys)
        out.push_back(NumberValue(k));
    return out;
}
// Releases the values but leaves the vector at its size, so its elements must not be used
// afterwards.
void Free(std::vector<RValue>& values)
{
    for (RValue& v : values)
        RValue_Free(&v);
}

// --- Set: fill a new map with n keys --------------------------------------------

template <bool Strings>
void BM_DsMap_Set(benchmark::State& state)
{
    // Both arms have the type std::vector<RValue>, so a plain conditional will do here, unlike in
    // the anchor.
    auto keys = Strings ? Values(StringKeys(state.range(0))) : Values(NumberKeys(state.range(0)));
    RValue one = NumberValue(1);
    for (auto _ : state) {
        // Made and destroyed inside the loop, so the time covers growth from empty and the
        // teardown as well as the n calls to Set.
        CDS_Map map;
        for (const RValue& k : keys)
            map.Set(&k, &one, nullptr);
        benchmark::DoNotOptimize(map.Size());
    }
    Free(keys);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Map's key type must agree with Strings: doubles for false, std::string for true. A mismatched
// pair does not compile.
template <typename Map, bool Strings>
void BM_Anchor_Set(benchmark::State& state)
{
    // The two key lists differ in type, so if constexpr drops the unused branch and lets the
    // lambda's return type follow the other.
    auto keys = [&] {
        if constexpr (Strings)
            return StringKeys(state.range(0));
        else
            return NumberKeys(state.range(0));
    }();
    for (auto _ : state) {
        Map map;
        for (const auto& k : keys)
            map[k] = 1.0;
        // Using the size keeps the compiler from treating the filled map as unused work.
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// --- Find and miss: look up n present (or absent) keys in a map of n keys --------------

template <bool Strings, bool Miss>
void BM_DsMap_Find(benchmark::State& state)
{
    const int64_t n = state.range(0);
    auto keys = Strings ? Values(StringKeys(n)) : Values(NumberKeys(n));
    // Twice as many probes as keys: the first n are in the map and the last n are not. They are
    // built apart from the keys, so a string probe is not the very value that was inserted.
    auto probes = Strings ? Values(StringKeys(2 * n)) : Values(NumberKeys(2 * n));
    RValue one = NumberValue(1);
    CDS_Map map;
    for (const RValue& k : keys)
        map.Set(&k, &one, nullptr);
    // For n = 100 a find run probes 0 to 99 and a miss run 100 to 199. The first missing number is
    // 150.25, just past the map's largest key, 148.75.
    const size_t first = Miss ? static_cast<size_t>(n) : 0;
    for (auto _ : state) {
        int64_t found = 0;
        // Counts hits, so found ends at n for a find run and 0 for a miss run if the lookups are
        // right. Passing it on below keeps the lookups from being optimised away.
        for (size_t i = first; i < first + static_cast<size_t>(n); ++i)
            found += map.Find(&probes[i]) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    Free(keys);
    Free(probes);
    state.SetItemsProcessed(state.iterations() * n);
}

template <typename Map, bool Strings, bool Miss>
void BM_Anchor_Find(benchmark::State& state)
{
    const int64_t n = state.range(0);
    // The return type depends on Strings alone, so keys and probes come out as the same kind of
    // vector.
    auto make = [&](int64_t count) {
        if constexpr (Strings)
            return StringKeys(count);
        else
            return NumberKeys(count);
    };
    auto keys = make(n);
    auto probes = make(2 * n);
    // Filled before the timed loop, so only the lookups are measured.
    Map map;
    for (const auto& k : keys)
        map[k] = 1.0;
    const size_t first = Miss ? static_cast<size_t>(n) : 0;
    for (auto _ : state) {
        int64_t found = 0;
        for (size_t i = first; i < first + static_cast<size_t>(n); ++i)
            found += map.find(probes[i]) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// --- List: add n numbers, then find each of a few ---------------------------------------

void BM_DsList_Add(benchmark::State& state)
{
    RValue v = NumberValue(3);
    for (auto _ : state) {
        // A new list for each iteration, so growing and freeing its storage is part of the time,
        // as it is for the vector.
        CDS_List list;
        for (int64_t i = 0; i < state.range(0); ++i)
            list.Add(&v);
        benchmark::DoNotOptimize(list.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Vector_Add(benchmark::State& state)
{
    for (auto _ : state) {
        // No reserve call, so the vector also pays for its reallocations.
        std::vector<double> list;
        for (int64_t i = 0; i < state.range(0); ++i)
            list.push_back(3);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsList_Find(benchmark::State& state)
{
    CDS_List list;
    for (int64_t i = 0; i < state.range(0); ++i) {
        RValue v = NumberValue(static_cast<double>(i));
        list.Add(&v);
    }
    // Looks for the final element, the worst case for a search from the front: with 100 elements
    // it is the value 99 at index 99.
    RValue last = NumberValue(static_cast<double>(state.range(0) - 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(list.FindIndex(&last));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Vector_Find(benchmark::State& state)
{
    std::vector<double> list;
    for (int64_t i = 0; i < state.range(0); ++i)
        list.push_back(static_cast<double>(i));
    const double last = static_cast<double>(state.range(0) - 1);
    for (auto _ : state) {
        // The same tolerance test a list makes.
        int64_t index = -1;
        // The values are whole numbers 1 apart, so the tolerance cannot match early: for 100
        // elements the test fails 99 times, then succeeds.
        for (size_t i = 0; i < list.size(); ++i)
            if (std::abs(list[i] - last) <= 1e-08) {
                index = static_cast<int64_t>(i);
                break;
            }
        benchmark::DoNotOptimize(index);
    }
    // Counts the elements walked, not the searches, so the rate can be compared between sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

using StdNumbers = std::unordered_map<double, double>;
using AbslNumbers = absl::flat_hash_map<double, double>;
using StdStrings = std::unordered_map<std::string, double>;
using AbslStrings = absl::flat_hash_map<std::string, double>;

// Starts with an arrow because it continues the registration chain, giving each benchmark a small
// and a large size.
#define SIZES ->Arg(100)->Arg(10000)
// A template name with commas must come in its own parentheses, or the preprocessor would split it
// into several arguments.
#define NAMED(fn, name) BENCHMARK(fn)->Name(name) SIZES

// Names are group/container, and the library appends the size. A filter of set_numbers therefore
// picks the map and both its anchors.
NAMED((BM_DsMap_Set<false>), "set_numbers/ds_map");
NAMED((BM_Anchor_Set<StdNumbers, false>), "set_numbers/std_unordered_map");
NAMED((BM_Anchor_Set<AbslNumbers, false>), "set_numbers/absl_flat_hash_map");
NAMED((BM_DsMap_Set<true>), "set_strings/ds_map");
NAMED((BM_Anchor_Set<StdStrings, true>), "set_strings/std_unordered_map");
NAMED((BM_Anchor_Set<AbslStrings, true>), "set_strings/absl_flat_hash_map");

// The flags after the map type are Strings, then Miss; the find group has Miss false.
NAMED((BM_DsMap_Find<false, false>), "find_numbers/ds_map");
NAMED((BM_Anchor_Find<StdNumbers, false, false>), "find_numbers/std_unordered_map");
NAMED((BM_Anchor_Find<AbslNumbers, false, false>), "find_numbers/absl_flat_hash_map");
NAMED((BM_DsMap_Find<true, false>), "find_strings/ds_map");
NAMED((BM_Anchor_Find<StdStrings, true, false>), "find_strings/std_unordered_map");
NAMED((BM_Anchor_Find<AbslStrings, true, false>), "find_strings/absl_flat_hash_map");

// The same functions with Miss true, so the probes come from the absent half.
NAMED((BM_DsMap_Find<false, true>), "miss_numbers/ds_map");
NAMED((BM_Anchor_Find<StdNumbers, false, true>), "miss_numbers/std_unordered_map");
NAMED((BM_Anchor_Find<AbslNumbers, false, true>), "miss_numbers/absl_flat_hash_map");
NAMED((BM_DsMap_Find<true, true>), "miss_strings/ds_map");
NAMED((BM_Anchor_Find<StdStrings, true, true>), "miss_strings/std_unordered_map");
NAMED((BM_Anchor_Find<AbslStrings, true, true>), "miss_strings/absl_flat_hash_map");

// These are not templates, so they need no extra parentheses.
NAMED(BM_DsList_Add, "list_add/ds_list");
NAMED(BM_Vector_Add, "list_add/std_vector");
NAMED(BM_DsList_Find, "list_find/ds_list");
NAMED(BM_Vector_Find, "list_find/std_vector");

} // namespace
