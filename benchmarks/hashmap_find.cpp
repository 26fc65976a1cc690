// CHashMap lookups against std::unordered_map, integer and text keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/HashMap.h"

namespace {

// The fixed seed gives both integer benchmarks the same keys in the same order. Draws fall in 0 to
// 999999 and may repeat, so a map can hold fewer entries than count.
std::vector<int32_t> Keys(int count)
{
    std::mt19937 rng(7);
    std::vector<int32_t> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(static_cast<int32_t>(rng() % 1000000));
    return keys;
}

void BM_CHashMap_FindInt(benchmark::State& state)
{
    const std::vector<int32_t> keys = Keys(static_cast<int>(state.range(0)));
    CHashMap<int32_t, int32_t> map(8);
    for (int32_t k : keys)
        map.Insert(k, k);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(keys[i]));
        // Steps through the keys in insertion order and wraps without a division in the timed
        // loop: with 100 keys, 99 is followed by 0.
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}

void BM_StdUnorderedMap_FindInt(benchmark::State& state)
{
    const std::vector<int32_t> keys = Keys(static_cast<int>(state.range(0)));
    std::unordered_map<int32_t, int32_t> map;
    for (int32_t k : keys)
        map.emplace(k, k);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}

// Names share a 14-character prefix and differ only in the number: 0, 7919, 15838. The int product
// would overflow from i = 271182.
std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("variable_name_" + std::to_string(i * 7919));
    return names;
}

void BM_CHashMap_FindText(benchmark::State& state)
{
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    CHashMap<const char*, int32_t> map(128);
    for (size_t i = 0; i < names.size(); ++i)
        map.Insert(names[i].c_str(), static_cast<int32_t>(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(names[i].c_str()));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}

void BM_StdUnorderedMap_FindText(benchmark::State& state)
{
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    // The views borrow the characters of names, so that vector must stay unchanged while the map
    // is in use.
    std::unordered_map<std::string_view, int32_t> map;
    for (size_t i = 0; i < names.size(); ++i)
        map.emplace(names[i], static_cast<int32_t>(i));
    size_t i = 0;
    for (auto _ : state) {
        // Building the view from c_str() measures the length on each turn, so the timed lookup
        // starts from a bare C string, as the CHashMap one does.
        benchmark::DoNotOptimize(map.find(std::string_view(names[i].c_str())));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}

} // namespace

// Each Arg reaches the benchmark as state.range(0), the number of keys generated before timing
// starts.
BENCHMARK(BM_CHashMap_FindInt)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_StdUnorderedMap_FindInt)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_CHashMap_FindText)->Arg(100)->Arg(10000);
BENCHMARK(BM_StdUnorderedMap_FindText)->Arg(100)->Arg(10000);
