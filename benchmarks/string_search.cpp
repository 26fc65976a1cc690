// The searching string built-ins' handlers (string_count, string_pos,
// string_replace_all) on texts of 16 Ki to 1 Mi characters, each in a worst
// case of a plain search: a text searched for in itself, and a text of n "a"
// and a "b" searched for a half as long one, where every place matches until
// the last character. Each benchmark reports its complexity fit over the
// lengths (linear is the goal: the time a character stays flat). The anchor
// is glibc's memmem (a linear search of bytes) on the same texts in the same
// run: BM_Anchor_Memmem against BM_StringPos_HalfThenB at each length.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_MathHandlers.h"

namespace {

RValue Text(const std::string& text)
{
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text.c_str());
    return v;
}

// n "a", and with "b" after them.
std::string As(int64_t n) { return std::string(size_t(n), 'a'); }
std::string AsThenB(int64_t n) { return As(n) + "b"; }

template <size_t N>
void Run(benchmark::State& state, void (*handler)(RValue&, CInstance*, CInstance*, int, RValue*), RValue (&args)[N])
{
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        handler(result, nullptr, nullptr, int(N), args);
        benchmark::DoNotOptimize(result);
        RValue_Free(&result);
    }
    for (RValue& a : args)
        RValue_Free(&a);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// string_count(s, s): the case a plain search takes in the square of the length.
void BM_StringCount_Itself(benchmark::State& state)
{
    const std::string s = As(state.range(0));
    RValue args[] = {Text(s), Text(s)};
    Run(state, F_StringCount, args);
}

void BM_StringCount_HalfThenB(benchmark::State& state)
{
    RValue args[] = {Text(AsThenB(state.range(0) / 2)), Text(AsThenB(state.range(0)))};
    Run(state, F_StringCount, args);
}

void BM_StringPos_HalfThenB(benchmark::State& state)
{
    RValue args[] = {Text(AsThenB(state.range(0) / 2)), Text(AsThenB(state.range(0)))};
    Run(state, F_StringPos, args);
}

// No match: the whole text comes back.
void BM_StringReplaceAll_HalfThenB(benchmark::State& state)
{
    RValue args[] = {Text(As(state.range(0))), Text(AsThenB(state.range(0) / 2)), Text("x")};
    Run(state, F_StringReplaceAll, args);
}

// Every pair of characters replaced.
void BM_StringReplaceAll_EveryPair(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0) / 2; ++i)
        text += "ab";
    RValue args[] = {Text(text), Text("ab"), Text("c")};
    Run(state, F_StringReplaceAll, args);
}

void BM_Anchor_Memmem(benchmark::State& state)
{
    const std::string sub = AsThenB(state.range(0) / 2), text = AsThenB(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(text.data(), text.size(), sub.data(), sub.size()));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define LENGTHS RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity()
BENCHMARK(BM_StringCount_Itself)->LENGTHS;
BENCHMARK(BM_StringCount_HalfThenB)->LENGTHS;
BENCHMARK(BM_StringPos_HalfThenB)->LENGTHS;
BENCHMARK(BM_StringReplaceAll_HalfThenB)->LENGTHS;
BENCHMARK(BM_StringReplaceAll_EveryPair)->LENGTHS;
BENCHMARK(BM_Anchor_Memmem)->LENGTHS;

} // namespace
