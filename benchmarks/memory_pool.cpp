// Pool alloc/free pairs of the memory manager against glibc malloc/free.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

#include "Platform/MemoryManager.h"

namespace {

void BM_MemoryManager_AllocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = MemoryManager::Alloc(size, "benchmarks/memory_pool", __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager::Free(p);
    }
}

void BM_Glibc_MallocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

// 64 live blocks at a time, freed in allocation order.
constexpr int kBatch = 64;

void BM_MemoryManager_Batch64(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& p : blocks)
            p = MemoryManager::Alloc(size, "benchmarks/memory_pool", __LINE__, false);
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks)
            MemoryManager::Free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Glibc_Batch64(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& p : blocks)
            p = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Once a second thread has existed the lock takes its atomic path for good:
// these run last, after one thread was started and joined.
void StartASecondThread(const benchmark::State&)
{
    static bool started = false;
    if (!started) {
        std::thread([] {}).join();
        started = true;
    }
}

void BM_MemoryManager_AllocFree_Threaded(benchmark::State& state)
{
    BM_MemoryManager_AllocFree(state);
}

void BM_Glibc_MallocFree_Threaded(benchmark::State& state)
{
    BM_Glibc_MallocFree(state);
}

} // namespace

BENCHMARK(BM_MemoryManager_AllocFree)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_Glibc_MallocFree)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_MemoryManager_Batch64)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_Glibc_Batch64)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_MemoryManager_AllocFree_Threaded)->Setup(StartASecondThread)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_Glibc_MallocFree_Threaded)->Setup(StartASecondThread)->RangeMultiplier(2)->Range(8, 256);
