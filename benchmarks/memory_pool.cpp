// Pool alloc/free pairs of the memory manager against glibc malloc/free and
// mimalloc (the best general allocator a user would pick), once with this
// thread alone and once with a second thread alive, as the windowed runner
// always has (SDL's and Mesa's threads). The second thread lives to the end of
// the process, so with interleaved repetitions the two sets run as two
// processes (see README.md).
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#if VL_HAVE_MIMALLOC
#include <mimalloc.h>
#endif

#include "Platform/MemoryManager.h"

namespace {

struct ManagerAllocator {
    static void* Alloc(size_t size) { return MemoryManager::Alloc(size, "benchmarks/memory_pool", __LINE__, false); }
    static void Free(void* p) { MemoryManager::Free(p); }
};

struct GlibcAllocator {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

#if VL_HAVE_MIMALLOC
struct MimallocAllocator {
    static void* Alloc(size_t size) { return mi_malloc(size); }
    static void Free(void* p) { mi_free(p); }
};
#endif

template <class Allocator>
void BM_AllocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = Allocator::Alloc(size);
        benchmark::DoNotOptimize(p);
        Allocator::Free(p);
    }
}

// 64 live blocks at a time, freed in allocation order.
constexpr int kBatch = 64;

template <class Allocator>
void BM_Batch64(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& p : blocks)
            p = Allocator::Alloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks)
            Allocator::Free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// A second thread that stays alive, asleep, for the threaded runs (from the
// first of them to the end of the program). Its lock and condition are never
// destroyed: a waited-on condition cannot be.
void KeepASecondThreadAlive(const benchmark::State&)
{
    static auto* mutex = new std::mutex;
    static auto* never = new std::condition_variable;
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            std::unique_lock<std::mutex> lock(*mutex);
            never->wait(lock, [] { return false; });
        }).detach();
    });
}

} // namespace

#define VL_ALLOCATOR_BENCHMARKS(Label, Allocator)                                                                          \
    BENCHMARK_TEMPLATE(BM_AllocFree, Allocator)->Name("AllocFree/" #Label)->RangeMultiplier(4)->Range(8, 256);               \
    BENCHMARK_TEMPLATE(BM_Batch64, Allocator)->Name("Batch64/" #Label)->RangeMultiplier(4)->Range(8, 256);

VL_ALLOCATOR_BENCHMARKS(MemoryManager, ManagerAllocator)
VL_ALLOCATOR_BENCHMARKS(Glibc, GlibcAllocator)
#if VL_HAVE_MIMALLOC
VL_ALLOCATOR_BENCHMARKS(Mimalloc, MimallocAllocator)
#endif

// Registered after the single-thread runs, so they run after them.
#define VL_THREADED_BENCHMARKS(Label, Allocator)                                                                           \
    BENCHMARK_TEMPLATE(BM_AllocFree, Allocator)                                                                           \
        ->Name("AllocFree_SecondThreadAlive/" #Label)                                                                      \
        ->Setup(KeepASecondThreadAlive)                                                                                   \
        ->RangeMultiplier(4)                                                                                              \
        ->Range(8, 256);                                                                                                  \
    BENCHMARK_TEMPLATE(BM_Batch64, Allocator)                                                                             \
        ->Name("Batch64_SecondThreadAlive/" #Label)                                                                        \
        ->Setup(KeepASecondThreadAlive)                                                                                   \
        ->RangeMultiplier(4)                                                                                              \
        ->Range(8, 256);

VL_THREADED_BENCHMARKS(MemoryManager, ManagerAllocator)
VL_THREADED_BENCHMARKS(Glibc, GlibcAllocator)
#if VL_HAVE_MIMALLOC
VL_THREADED_BENCHMARKS(Mimalloc, MimallocAllocator)
#endif
