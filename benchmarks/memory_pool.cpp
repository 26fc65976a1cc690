// Pool alloc/free pairs of the memory manager against glibc malloc/free (the
// anchor) and mimalloc (the best general allocator a user would pick), once
// with this thread alone and once with a second thread alive, as the windowed
// runner always has (SDL's and Mesa's threads). The second thread lives to the
// end of the process, so the two sets run as two processes. The figures are
// medians of many short interleaved repetitions, so every subject samples the
// machine's busy and quiet moments alike, on one processor: on a shared
// machine the processors differ in speed, and a process that moves between
// them gives two clusters of times whose median jumps from one to the other.
// Sizes 1024 and 4096 are C-heap blocks with the manager's header, served from
// each thread's cache of freed heap blocks. The contended cases run four
// threads at once, each allocating blocks and freeing the blocks its
// neighbour allocated (handed over through a ring per pair of threads).
// From build/test/benchmarks (any one processor number):
//
//   R="--benchmark_repetitions=100 --benchmark_min_time=0.02 --benchmark_enable_random_interleaving=true"
//   taskset -c 3 ./bench_memory_pool --benchmark_filter='^(AllocFree|Batch64)/' $R --benchmark_out=alone.json
//   taskset -c 3 ./bench_memory_pool --benchmark_filter=SecondThreadAlive $R --benchmark_out=threaded.json
//   taskset -c 2-5 ./bench_memory_pool --benchmark_filter=CrossThreadFree $R --benchmark_out=contended.json
//   ../../../benchmarks/ratios.py Glibc alone.json threaded.json
//   ../../../benchmarks/ratios.py Mimalloc alone.json threaded.json
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#if VL_HAVE_MIMALLOC
#include <dlfcn.h>

#include <cstdio>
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
// Debian's mimalloc defines malloc and free itself: linked into the program it
// would serve every malloc of the process, the glibc anchor and the memory
// manager's own pages included. Loaded privately (RTLD_LOCAL) it serves only
// the calls made through these pointers.
struct MimallocAllocator {
    using AllocFunction = void* (*)(size_t);
    using FreeFunction = void (*)(void*);
    static inline AllocFunction alloc = nullptr;
    static inline FreeFunction free = nullptr;

    static void* Alloc(size_t size) { return alloc(size); }
    static void Free(void* p) { free(p); }
    static bool Load()
    {
        void* library = dlopen(VL_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", VL_MIMALLOC_LIBRARY, dlerror());
            std::exit(1);
        }
        alloc = reinterpret_cast<AllocFunction>(dlsym(library, "mi_malloc"));
        free = reinterpret_cast<FreeFunction>(dlsym(library, "mi_free"));
        if (alloc == nullptr || free == nullptr) {
            std::fprintf(stderr, "%s has no mi_malloc / mi_free\n", VL_MIMALLOC_LIBRARY);
            std::exit(1);
        }
        return true;
    }
};
const bool g_mimallocLoaded = MimallocAllocator::Load();
#endif

// A block of the measured size stays live around the measured pairs, as other
// blocks do in a running program: without it an allocator whose page empties
// on every free (mimalloc then retires the page, each time) would be measured
// on a path a program seldom takes.
template <class Allocator>
struct ResidentBlock {
    void* block;
    explicit ResidentBlock(size_t size) : block(Allocator::Alloc(size)) {}
    ~ResidentBlock() { Allocator::Free(block); }
};

template <class Allocator>
void BM_AllocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const ResidentBlock<Allocator> resident(size);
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
    const ResidentBlock<Allocator> resident(size);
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

// Blocks handed from thread i to thread i + 1 (mod the thread count): a ring
// with one writer and one reader. A full ring makes the writer free the block
// itself; the rings are emptied between runs.
constexpr int kThreads = 4;
constexpr size_t kRingSize = 4096;

struct HandOver {
    void* blocks[kRingSize];
    std::atomic<size_t> head{0}; // next slot the reader takes
    std::atomic<size_t> tail{0}; // next slot the writer fills

    bool Put(void* p)
    {
        const size_t t = tail.load(std::memory_order_relaxed);
        if (t - head.load(std::memory_order_acquire) == kRingSize) return false;
        blocks[t % kRingSize] = p;
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
    void* Take()
    {
        const size_t h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire)) return nullptr;
        void* p = blocks[h % kRingSize];
        head.store(h + 1, std::memory_order_release);
        return p;
    }
};

HandOver g_handOver[kThreads];

template <class Allocator>
void EmptyHandOver(const benchmark::State&)
{
    for (HandOver& ring : g_handOver)
        while (void* p = ring.Take())
            Allocator::Free(p);
}

// Each thread allocates a batch, hands it to its neighbour and frees what its
// other neighbour handed to it.
template <class Allocator>
void BM_CrossThreadFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const int me = state.thread_index();
    HandOver& out = g_handOver[(me + 1) % state.threads()];
    HandOver& in = g_handOver[me];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            void* p = Allocator::Alloc(size);
            benchmark::DoNotOptimize(p);
            if (!out.Put(p)) Allocator::Free(p);
        }
        for (int i = 0; i < kBatch; ++i) {
            void* p = in.Take();
            if (!p) break;
            Allocator::Free(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The sizes every case runs: the pooled ones, 8 to 256 bytes by fours, and two heap ones.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(4)->Range(8, 256)->Arg(1024)->Arg(4096);
}

} // namespace

#define VL_ALLOCATOR_BENCHMARKS(Label, Allocator)                                                                   \
    BENCHMARK_TEMPLATE(BM_AllocFree, Allocator)                                                                    \
        ->Name("AllocFree/" #Label)                                                                                \
        ->Apply(Sizes);                                                                                            \
    BENCHMARK_TEMPLATE(BM_Batch64, Allocator)                                                                      \
        ->Name("Batch64/" #Label)                                                                                  \
        ->Apply(Sizes);

VL_ALLOCATOR_BENCHMARKS(MemoryManager, ManagerAllocator)
VL_ALLOCATOR_BENCHMARKS(Glibc, GlibcAllocator)
#if VL_HAVE_MIMALLOC
VL_ALLOCATOR_BENCHMARKS(Mimalloc, MimallocAllocator)
#endif

// Registered after the single-thread runs, so they run after them.
#define VL_THREADED_BENCHMARKS(Label, Allocator)                                                                    \
    BENCHMARK_TEMPLATE(BM_AllocFree, Allocator)                                                                    \
        ->Name("AllocFree_SecondThreadAlive/" #Label)                                                              \
        ->Setup(KeepASecondThreadAlive)                                                                            \
        ->Apply(Sizes);                                                                                            \
    BENCHMARK_TEMPLATE(BM_Batch64, Allocator)                                                                      \
        ->Name("Batch64_SecondThreadAlive/" #Label)                                                                \
        ->Setup(KeepASecondThreadAlive)                                                                            \
        ->Apply(Sizes);

VL_THREADED_BENCHMARKS(MemoryManager, ManagerAllocator)
VL_THREADED_BENCHMARKS(Glibc, GlibcAllocator)
#if VL_HAVE_MIMALLOC
VL_THREADED_BENCHMARKS(Mimalloc, MimallocAllocator)
#endif

// Four threads at once, blocks freed on another thread than the one that
// allocated them; the heap sizes are the ones that matter most here.
#define VL_CONTENDED_BENCHMARKS(Label, Allocator)                                                                   \
    BENCHMARK_TEMPLATE(BM_CrossThreadFree, Allocator)                                                              \
        ->Name("CrossThreadFree/" #Label)                                                                          \
        ->Setup(EmptyHandOver<Allocator>)                                                                          \
        ->Teardown(EmptyHandOver<Allocator>)                                                                       \
        ->Threads(kThreads)                                                                                        \
        ->UseRealTime()                                                                                            \
        ->Arg(64)                                                                                                  \
        ->Arg(1024)                                                                                                \
        ->Arg(2048)                                                                                                \
        ->Arg(4096);

VL_CONTENDED_BENCHMARKS(MemoryManager, ManagerAllocator)
VL_CONTENDED_BENCHMARKS(Glibc, GlibcAllocator)
#if VL_HAVE_MIMALLOC
VL_CONTENDED_BENCHMARKS(Mimalloc, MimallocAllocator)
#endif
