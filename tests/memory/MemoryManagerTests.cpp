#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Host/MessageBox/HostMessageBox.h"
#include "support/AddressSpace.h"
#include "Platform/MemoryManager.h"

namespace {

#if VL_NO_MEMORY_POOLS
constexpr bool kPools = false;
#else
constexpr bool kPools = true;
#endif

void* Alloc(size_t size, bool clear = false)
{
    return MemoryManager::Alloc(size, "tests/memory", __LINE__, clear);
}

TEST(MemoryManager, ZeroBytesGiveNull)
{
    EXPECT_EQ(Alloc(0), nullptr);
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, "tests/memory", __LINE__), nullptr);
    MemoryManager::Free(nullptr);
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
}

// Which store serves a request: the pool of a class size, or the C heap.
struct SizeCase {
    size_t request;
    int poolElement; // 0: C heap with header
};

class MemorySizeClass : public testing::TestWithParam<SizeCase> {};

TEST_P(MemorySizeClass, ServedByItsStore)
{
    const SizeCase c = GetParam();
    const int64_t heapBlocks = MemoryManager::HeapBlocks();
    const int64_t heapBytes = MemoryManager::HeapBytes();
    MemoryManager::PoolInfo before{};
    const bool pooled = kPools && c.poolElement != 0;
    ASSERT_EQ(MemoryManager::GetPoolInfo(c.request, &before), pooled);

    unsigned char* p = static_cast<unsigned char*>(Alloc(c.request, true));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < c.request; ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
    std::memset(p, 0xA5, c.request);

    if (pooled) {
        MemoryManager::PoolInfo after{};
        ASSERT_TRUE(MemoryManager::GetPoolInfo(c.request, &after));
        EXPECT_EQ(after.elementSize, c.poolElement);
        EXPECT_EQ(after.inUse, before.inUse + 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.poolElement, 0u);
        EXPECT_FALSE(MemoryManager::IsAllocated(p));
        EXPECT_EQ(MemoryManager::HeapBlocks(), heapBlocks);
    } else {
        EXPECT_TRUE(MemoryManager::IsAllocated(p));
        EXPECT_EQ(MemoryManager::HeapBlocks(), heapBlocks + 1);
        EXPECT_EQ(MemoryManager::HeapBytes(), heapBytes + static_cast<int64_t>(c.request));
        // The header in front of the block: size, two magic words, zero.
        if (kPools) {
            const uint32_t* header = reinterpret_cast<const uint32_t*>(p) - 4;
            EXPECT_EQ(header[0], c.request);
            EXPECT_EQ(header[1], 0xDEADC0DEu);
            EXPECT_EQ(header[2], 0xBAADB00Bu);
            EXPECT_EQ(header[3], 0u);
        }
    }
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::HeapBlocks(), heapBlocks);
    EXPECT_EQ(MemoryManager::HeapBytes(), heapBytes);
    if (pooled) {
        MemoryManager::PoolInfo freed{};
        ASSERT_TRUE(MemoryManager::GetPoolInfo(c.request, &freed));
        EXPECT_EQ(freed.inUse, before.inUse);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MemorySizeClass,
                         testing::Values(SizeCase{1, 8}, SizeCase{8, 8}, SizeCase{9, 16}, SizeCase{16, 16},
                                         SizeCase{17, 32}, SizeCase{64, 64}, SizeCase{65, 128},
                                         SizeCase{128, 128}, SizeCase{129, 256}, SizeCase{256, 256},
                                         SizeCase{257, 0}, SizeCase{1000, 0}, SizeCase{16383, 0},
                                         SizeCase{16384, 16384}, SizeCase{16385, 0}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return "Size" + std::to_string(info.param.request);
                         });

TEST(MemoryManager, IsAllocatedOnlyForHeapBlocks)
{
    void* small = Alloc(100);
    void* large = Alloc(1000);
    void* foreign = std::malloc(64);
    EXPECT_EQ(MemoryManager::IsAllocated(small), !kPools);
    EXPECT_TRUE(MemoryManager::IsAllocated(large));
    EXPECT_FALSE(MemoryManager::IsAllocated(foreign));
    MemoryManager::Free(small);
    MemoryManager::Free(large);
    // A block of the C library handed to the allocator goes back to the C library.
    MemoryManager::Free(foreign);
}

TEST(MemoryManager, SizesWhoseHeaderDoesNotFitGiveNull)
{
    EXPECT_EQ(Alloc(0xFFFFFFEFull), nullptr);
    EXPECT_EQ(Alloc(0x100000000ull), nullptr);
}

TEST(MemoryManager, ReAllocKeepsABlockWhoseCapacitySuffices)
{
    struct Case {
        size_t from;
        size_t to;
        bool sameWithPools;
        bool sameWithoutPools;
        size_t oldCapacityWithPools; // bytes copied into a new block
    };
    const Case cases[] = {
        {24, 32, true, false, 32}, // 32-byte class: growing within the class is free
        {24, 0, true, true, 32},   // never shrinks
        {24, 8, true, true, 32},
        {1000, 1000, true, true, 1000}, // heap block: its header size is the capacity
        {1000, 10, true, true, 1000},
        {24, 33, false, false, 32},
        {200, 300, false, false, 256},
        {1000, 1001, false, false, 1000},
        {16384, 16385, false, false, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto* p = static_cast<unsigned char*>(Alloc(c.from));
        for (size_t i = 0; i < c.from; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + 1);
        auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, c.to, "tests/memory", __LINE__));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, kPools ? c.sameWithPools : c.sameWithoutPools);
        for (size_t i = 0; i < c.from; ++i)
            ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1)) << "byte " << i;
        if (q != p) {
            // Past the old block's whole capacity the new block is zero.
            const size_t copied = kPools ? c.oldCapacityWithPools : c.from;
            for (size_t i = copied; i < c.to; ++i)
                ASSERT_EQ(q[i], 0) << "byte " << i;
        }
        MemoryManager::Free(q);
    }
}

TEST(MemoryManager, ReAllocOfNullIsAZeroedBlockAndSetLengthStoresBack)
{
    auto* p = static_cast<unsigned char*>(MemoryManager::ReAlloc(nullptr, 300, "tests/memory", __LINE__));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(p[i], 0);
    int* values = nullptr;
    MemoryManager::SetLength(&values, 4 * sizeof(int), "tests/memory", __LINE__);
    ASSERT_NE(values, nullptr);
    values[3] = 42;
    MemoryManager::SetLength(&values, 400 * sizeof(int), "tests/memory", __LINE__);
    EXPECT_EQ(values[3], 42);
    EXPECT_EQ(values[399], 0);
    MemoryManager::Free(values);
    MemoryManager::Free(p);
}

TEST(MemoryManager, TotalsLine)
{
    const int64_t base = MemoryManager::HeapBytes();
    void* p = Alloc(70000);
    char line[96];
    MemoryManager::FormatTotals(line, sizeof(line));
    const int64_t total = base + 70000;
    char expected[96];
    std::snprintf(expected, sizeof(expected), "Total memory used = %lld(0x%08llx) bytes\n",
                  static_cast<long long>(total), static_cast<unsigned long long>(total));
    EXPECT_STREQ(line, expected);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::HeapBytes(), base);
}

TEST(MemoryManager, EightByteClassAddsAPageWhenItsFreeListIsEmpty)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    MemoryManager::PoolInfo info{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(8, &info));
    std::vector<void*> blocks;
    // Empty the free list, then one more request takes a new page of 16383.
    const int drain = info.freeCount;
    for (int i = 0; i < drain; ++i)
        blocks.push_back(Alloc(8));
    MemoryManager::PoolInfo drained{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(8, &drained));
    EXPECT_EQ(drained.freeCount, 0);
    blocks.push_back(Alloc(5));
    MemoryManager::PoolInfo grown{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(8, &grown));
    EXPECT_EQ(grown.pages, drained.pages + 1);
    EXPECT_EQ(grown.freeCount, 16382);
    for (void* p : blocks)
        MemoryManager::Free(p);
}

// Frees that jump between pools, pages, the heap and the C heap each reach
// their owner, whatever the previous free found.
TEST(MemoryManager, InterleavedFreesReachTheirOwners)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    const size_t sizes[] = {8, 16, 32, 64, 128, 256, 16384};
    std::vector<void*> pooled;
    std::vector<int> inUseBefore;
    for (size_t size : sizes) {
        MemoryManager::PoolInfo info{};
        ASSERT_TRUE(MemoryManager::GetPoolInfo(size, &info));
        inUseBefore.push_back(info.inUse);
        pooled.push_back(Alloc(size));
    }
    const int64_t heapBefore = MemoryManager::HeapBytes();
    void* heap = Alloc(300);
    void* foreign = std::malloc(24);
    for (size_t i = 0; i < pooled.size(); ++i) {
        MemoryManager::Free(pooled[i]);
        MemoryManager::PoolInfo info{};
        ASSERT_TRUE(MemoryManager::GetPoolInfo(sizes[i], &info));
        EXPECT_EQ(info.inUse, inUseBefore[i]) << sizes[i];
        if (i == 2) {
            MemoryManager::Free(heap);
            EXPECT_EQ(MemoryManager::HeapBytes(), heapBefore);
        }
        if (i == 4)
            MemoryManager::Free(foreign);
    }
}

// More pages than a thread's table of found pages can tell apart (its slots
// cover 16 MB of address space): frees of elements on pages that share a slot,
// in shuffled order and mixed with another class, each reach their pool.
TEST(MemoryManager, FreesOnPagesSharingATableSlotReachTheirPools)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    MemoryManager::PoolInfo large{}, small{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(256, &large));
    ASSERT_TRUE(MemoryManager::GetPoolInfo(8, &small));
    // A page of the 256-byte class is 1 MB and holds 4095 elements.
    std::vector<void*> blocks;
    for (int i = 0; i < 20 * 4095; ++i) {
        blocks.push_back(Alloc(200));
        if (i % 8 == 0)
            blocks.push_back(Alloc(8));
    }
    MemoryManager::PoolInfo grown{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(256, &grown));
    ASSERT_GE(grown.pages, large.pages + 19);
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (void* p : blocks)
        MemoryManager::Free(p);
    MemoryManager::PoolInfo largeAfter{}, smallAfter{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(256, &largeAfter));
    ASSERT_TRUE(MemoryManager::GetPoolInfo(8, &smallAfter));
    EXPECT_EQ(largeAfter.inUse, large.inUse);
    EXPECT_EQ(largeAfter.inUse + largeAfter.freeCount, largeAfter.pages * 4095);
    EXPECT_EQ(smallAfter.inUse, small.inUse);
    EXPECT_EQ(smallAfter.inUse + smallAfter.freeCount, smallAfter.pages * 16383);
}

// A private pool: the same template, pages not in the page table.
TEST(CBucket, PrivatePoolPagesAndOwnership)
{
    static CBucket<8, 131072, 0> pool;
    pool.Init();
    std::vector<void*> elements;
    for (int i = 0; i < 16383; ++i)
        elements.push_back(pool.Alloc(i == 0));
    EXPECT_EQ(pool.InUseCount(), 16383);
    if (kPools) {
        EXPECT_EQ(pool.PageCount(), 1);
        EXPECT_EQ(pool.FreeCount(), 0);
        // The page's highest elements come first.
        EXPECT_EQ(static_cast<char*>(elements[0]) - static_cast<char*>(elements[1]), 8);
    }
    elements.push_back(pool.Alloc(false));
    if (kPools) {
        EXPECT_EQ(pool.PageCount(), 2);
        EXPECT_EQ(pool.FreeCount(), 16382);
    }
    EXPECT_EQ(*static_cast<uint64_t*>(elements[0]), 0u);

    uint64_t foreign = 0;
    EXPECT_FALSE(pool.FreeElement(&foreign));
    EXPECT_EQ(pool.InUseCount(), 16384);
    for (void* e : elements)
        EXPECT_TRUE(pool.FreeElement(e));
    EXPECT_EQ(pool.InUseCount(), 0);
    pool.CheckFreeList();
    EXPECT_EQ(pool.GetElementSize(), 8);
}

TEST(MemoryManagerDeathTest, CorruptedFreeListIsFatal)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    static CBucket<16, 4096, 0> pool;
    EXPECT_DEATH(
        {
            void* a = pool.Alloc(false);
            pool.Alloc(false);
            pool.FreeElement(a);
            static uint64_t stray[2];
            *static_cast<void**>(a) = stray; // a free element now links outside the pool
            pool.CheckFreeList();
        },
        "Fatal Memory Error");
}

TEST(MemoryManagerDeathTest, ReAllocOfAForeignBlockIsFatal)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the header probe of a foreign block is what the sanitizer forbids";
    EXPECT_DEATH(
        {
            void* foreign = std::malloc(48);
            MemoryManager::ReAlloc(foreign, 4000, "tests/memory", __LINE__);
        },
        "Fatal Memory Error");
}

TEST(MemoryManagerDeathTest, ReAllocOfAFreedHeapBlockIsFatal)
{
    EXPECT_DEATH(
        {
            void* freed = Alloc(2000);
            MemoryManager::Free(freed);
            MemoryManager::ReAlloc(freed, 4000, "tests/memory", __LINE__);
        },
        "Fatal Memory Error");
}

TEST(MemoryManagerDeathTest, OutOfMemoryShowsTheBoxAndExits)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator does not return null";
    // A fresh child process: the address-space limit must not meet the parent's arenas.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HostMessageBox_SetProvider([](const std::string& caption, const std::string& text,
                                          const std::vector<std::string>&) {
                std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
                return 0;
            });
            std::fflush(stdout);
            dup2(2, 1); // the size line goes to standard output
            // Leave 256 MiB of address space above what the process maps now.
            AddressSpace_Limit(256u << 20);
            Alloc(1u << 30);
        },
        testing::ExitedWithCode(255), "\\[Fatal Memory Error\\] Out of Memory!\nOut of Memory allocating 1073741824 bytes");
}

TEST(MemoryManagerDeathTest, HeadlessOutOfMemoryOnlyPrints)
{
    EXPECT_EXIT(
        {
            HostMessageBox_SetProvider([](const std::string&, const std::string&, const std::vector<std::string>&) {
                std::fprintf(stderr, "box shown\n");
                return 0;
            });
            std::fflush(stdout);
            dup2(2, 1);
            OutOfMemory_SetHeadless(true);
            OutOfMemory_Handler(12345);
        },
        testing::ExitedWithCode(255), "^Out of Memory allocating 12345 bytes\n$");
}

TEST(MemoryManager, ThreadsAllocateAndFreeConcurrently)
{
    const int64_t heapBlocks = MemoryManager::HeapBlocks();
    const int64_t heapBytes = MemoryManager::HeapBytes();
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::mt19937 rng(t + 1);
            const size_t sizes[] = {1, 8, 12, 24, 40, 100, 200, 256, 257, 1000, 16384, 5000};
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int i = 0; i < kRounds; ++i) {
                if (live.size() < 64 && (rng() & 1)) {
                    size_t size = sizes[rng() % std::size(sizes)];
                    auto* p = static_cast<unsigned char*>(Alloc(size));
                    std::memset(p, t + 1, size);
                    live.emplace_back(p, size);
                } else if (!live.empty()) {
                    size_t k = rng() % live.size();
                    auto [p, size] = live[k];
                    if (p[0] != t + 1 || p[size - 1] != t + 1)
                        failures.fetch_add(1);
                    if (rng() % 4 == 0) {
                        size_t grown = size * 2 + 1;
                        p = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, grown, "tests/memory", __LINE__));
                        if (p[size - 1] != t + 1)
                            failures.fetch_add(1);
                        std::memset(p, t + 1, grown);
                        live[k] = {p, grown};
                        continue;
                    }
                    MemoryManager::Free(p);
                    live[k] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live)
                MemoryManager::Free(p);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MemoryManager::HeapBlocks(), heapBlocks);
    EXPECT_EQ(MemoryManager::HeapBytes(), heapBytes);
}

TEST(MemoryManager, ThreadCachesGoBackToThePoolsWhenTheirThreadsEnd)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    MemoryManager::PoolInfo before{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &before));
    // One thread allocates, this one frees (across the caches), a third
    // allocates and frees on its own; both end with elements in their caches.
    std::vector<void*> handed(1000);
    std::thread([&handed] {
        for (void*& p : handed)
            p = Alloc(32);
    }).join();
    MemoryManager::PoolInfo held{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &held));
    EXPECT_EQ(held.inUse, before.inUse + 1000);
    for (void* p : handed)
        MemoryManager::Free(p);
    std::thread([] {
        std::vector<void*> own(100);
        for (void*& p : own)
            p = Alloc(20);
        for (void* p : own)
            MemoryManager::Free(p);
    }).join();
    MemoryManager::PoolInfo after{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &after));
    EXPECT_EQ(after.inUse, before.inUse);
    // No element is lost: a page of the 32-byte class holds 8191.
    EXPECT_EQ(after.inUse + after.freeCount, before.inUse + before.freeCount + (after.pages - before.pages) * 8191);
}

// A thread that only frees (elements this thread allocated) or grows blocks
// caches the freed elements all the same; they go back when it ends.
TEST(MemoryManager, CachesOfThreadsThatOnlyFreeGoBackWhenTheyEnd)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    MemoryManager::PoolInfo before{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &before));
    std::vector<void*> handed(100);
    for (void*& p : handed)
        p = Alloc(32);
    std::thread([&handed] {
        for (void* p : handed)
            MemoryManager::Free(p);
    }).join();
    MemoryManager::PoolInfo afterFrees{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &afterFrees));
    EXPECT_EQ(afterFrees.inUse, before.inUse);
    for (void*& p : handed)
        p = Alloc(32);
    std::thread([&handed] {
        for (void* p : handed)
            MemoryManager::Free(MemoryManager::ReAlloc(p, 1000, "tests/memory", __LINE__));
    }).join();
    MemoryManager::PoolInfo afterGrowth{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &afterGrowth));
    EXPECT_EQ(afterGrowth.inUse, before.inUse);
}

// Each thread counts the heap blocks it allocates and frees; the totals add
// up the running threads and those that ended, whoever frees a block.
TEST(MemoryManager, HeapTotalsAddUpBlocksFreedOnOtherThreadsAndThreadsThatEnded)
{
    const int64_t blocks = MemoryManager::HeapBlocks();
    const int64_t bytes = MemoryManager::HeapBytes();
    std::vector<void*> mine(50);
    for (void*& p : mine)
        p = Alloc(1000);
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks + 50);
    std::thread([&mine] {
        for (void* p : mine)
            MemoryManager::Free(p);
    }).join();
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
    EXPECT_EQ(MemoryManager::HeapBytes(), bytes);

    std::vector<void*> theirs(10);
    std::thread([&theirs] {
        for (void*& p : theirs)
            p = Alloc(3000);
    }).join();
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks + 10);
    EXPECT_EQ(MemoryManager::HeapBytes(), bytes + 30000);

    // A thread still running is counted too.
    std::atomic<bool> counted{false}, release{false};
    std::thread running([&] {
        void* p = Alloc(500);
        counted = true;
        while (!release)
            std::this_thread::yield();
        MemoryManager::Free(p);
    });
    while (!counted)
        std::this_thread::yield();
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks + 11);
    release = true;
    running.join();
    for (void* p : theirs)
        MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
    EXPECT_EQ(MemoryManager::HeapBytes(), bytes);
}

// The bytes a cached block of a request's size bin holds, header included.
constexpr int64_t BinBytes(int64_t binSize)
{
    return binSize + 16;
}

// A freed heap block stays with its thread (not in use: out of the totals)
// and serves the thread's next request of its size bin; without pools every
// free reaches the C library.
TEST(MemoryManager, HeapBlocksFreedAndTakenAgainKeepTheTotalsExact)
{
    std::thread([] { // a thread of its own: its cache starts empty
        const int64_t blocks = MemoryManager::HeapBlocks();
        const int64_t bytes = MemoryManager::HeapBytes();
        const int64_t cached = MemoryManager::CachedHeapBytes();
        auto* p = static_cast<unsigned char*>(Alloc(1000));
        EXPECT_EQ(MemoryManager::HeapBytes(), bytes + 1000);
        std::memset(p, 0xA5, 1000);
        MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
        EXPECT_EQ(MemoryManager::HeapBytes(), bytes);
        EXPECT_EQ(MemoryManager::CachedHeapBytes(), cached + (kPools ? BinBytes(1024) : 0));
        if (kPools) {
            EXPECT_FALSE(MemoryManager::IsAllocated(p));
        }

        // 900 bytes share the bin of 897 to 1024.
        auto* q = static_cast<unsigned char*>(Alloc(900, true));
        if (kPools) {
            EXPECT_EQ(q, p);
        }
        EXPECT_TRUE(MemoryManager::IsAllocated(q));
        EXPECT_EQ(std::count(q, q + 900, 0), 900);
        EXPECT_EQ(MemoryManager::HeapBlocks(), blocks + 1);
        EXPECT_EQ(MemoryManager::HeapBytes(), bytes + 900);
        EXPECT_EQ(MemoryManager::CachedHeapBytes(), cached);

        // The block's capacity is still the size it was asked for.
        std::memset(q, 0x5A, 900);
        auto* grown = static_cast<unsigned char*>(MemoryManager::ReAlloc(q, 1000, "tests/memory", __LINE__));
        EXPECT_NE(grown, q);
        EXPECT_EQ(std::count(grown, grown + 900, 0x5A), 900);
        EXPECT_EQ(std::count(grown + 900, grown + 1000, 0), 100);
        EXPECT_EQ(MemoryManager::HeapBytes(), bytes + 1000);
        MemoryManager::Free(grown);
        EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
        EXPECT_EQ(MemoryManager::HeapBytes(), bytes);
    }).join();
}

// Blocks one thread allocates and another frees go to the freeing thread's
// cache and serve its next requests; the totals stay exact throughout.
TEST(MemoryManager, HeapBlocksFreedOnAnotherThreadServeThatThread)
{
    const int64_t blocks = MemoryManager::HeapBlocks();
    const int64_t bytes = MemoryManager::HeapBytes();
    std::vector<void*> handed(10);
    for (void*& p : handed)
        p = Alloc(3000);
    const int64_t cached = MemoryManager::CachedHeapBytes();
    std::thread([&] {
        for (void* p : handed)
            MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
        EXPECT_EQ(MemoryManager::CachedHeapBytes(), cached + (kPools ? 10 * BinBytes(3072) : 0));
        std::vector<void*> again(10);
        for (void*& p : again)
            p = Alloc(2900);
        EXPECT_EQ(MemoryManager::HeapBytes(), bytes + 10 * 2900);
        if (kPools) {
            EXPECT_TRUE(std::is_permutation(again.begin(), again.end(), handed.begin()));
        }
        for (void* p : again)
            MemoryManager::Free(p);
    }).join();
    EXPECT_EQ(MemoryManager::CachedHeapBytes(), cached);
    EXPECT_EQ(MemoryManager::HeapBlocks(), blocks);
    EXPECT_EQ(MemoryManager::HeapBytes(), bytes);
}

// A thread keeps at most kHeapBinBlocks blocks of a bin and kHeapCacheBytes in all.
TEST(MemoryManager, ThreadCachesOfHeapBlocksAreBounded)
{
    std::thread([] {
        const int64_t cached = MemoryManager::CachedHeapBytes();
        std::vector<void*> many(MemoryManager::kHeapBinBlocks + 36);
        for (void*& p : many)
            p = Alloc(1000);
        for (void* p : many)
            MemoryManager::Free(p);
        const int64_t binFull = kPools ? MemoryManager::kHeapBinBlocks * BinBytes(1024) : 0;
        EXPECT_EQ(MemoryManager::CachedHeapBytes(), cached + binFull);
        for (void*& p : many)
            p = Alloc(30000);
        for (void* p : many)
            MemoryManager::Free(p);
        const int64_t added = MemoryManager::CachedHeapBytes() - cached;
        EXPECT_LE(added, kPools ? MemoryManager::kHeapCacheBytes : 0);
        if (kPools) {
            EXPECT_GT(added, MemoryManager::kHeapCacheBytes - BinBytes(32768));
        }
    }).join();
}

// Resident bytes of this process.
int64_t ResidentBytes()
{
    unsigned long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// Each ending thread frees the blocks it kept: 100 threads that each leave a
// full bin of written blocks behind would keep 50 MB.
TEST(MemoryManager, HeapCachesOfEndedThreadsGoBackToTheHeap)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build: nothing is cached (and the sanitizer keeps freed blocks)";
    const int64_t cached = MemoryManager::CachedHeapBytes();
    const int64_t resident = ResidentBytes();
    for (int round = 0; round < 100; ++round) {
        std::thread([] {
            std::vector<void*> blocks(MemoryManager::kHeapBinBlocks);
            for (void*& p : blocks) {
                p = Alloc(8000);
                std::memset(p, 1, 8000);
            }
            for (void* p : blocks)
                MemoryManager::Free(p);
        }).join();
        ASSERT_EQ(MemoryManager::CachedHeapBytes(), cached) << round;
    }
    EXPECT_LT(ResidentBytes() - resident, int64_t{24} << 20);
}

// Elements handed to a thread that frees them while their pool keeps adding
// pages (the page table changes under the free's look) all reach the pool.
TEST(MemoryManager, FreesWhilePagesAreAddedReachTheirPools)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    MemoryManager::PoolInfo before{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(128, &before));
    constexpr int kElements = 40000;
    std::vector<std::atomic<void*>> handed(kElements);
    std::atomic<int> made{0};
    std::thread maker([&] {
        for (int i = 0; i < kElements; ++i) {
            handed[i].store(Alloc(128), std::memory_order_relaxed);
            made.store(i + 1, std::memory_order_release);
        }
    });
    // Every other element stays in use meanwhile, so the pool must add pages.
    std::thread freer([&] {
        for (int i = 1; i < kElements; i += 2) {
            while (made.load(std::memory_order_acquire) <= i)
                std::this_thread::yield();
            MemoryManager::Free(handed[i].load(std::memory_order_relaxed));
        }
    });
    maker.join();
    freer.join();
    for (int i = 0; i < kElements; i += 2)
        MemoryManager::Free(handed[i].load(std::memory_order_relaxed));
    MemoryManager::PoolInfo after{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(128, &after));
    EXPECT_EQ(after.inUse, before.inUse);
    EXPECT_GT(after.pages, before.pages);
}

// Thousands of frees give whole batches back (kept as chains for later
// refills); the statistics count them as free, and allocating the same number
// again takes no new page.
TEST(MemoryManager, BatchesGivenBackWholeKeepTheStatisticsExact)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    MemoryManager::PoolInfo before{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(48, &before));
    std::vector<unsigned char*> blocks(5000);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i] = static_cast<unsigned char*>(Alloc(48));
            std::memset(blocks[i], static_cast<int>(i), 48);
        }
        MemoryManager::PoolInfo held{};
        ASSERT_TRUE(MemoryManager::GetPoolInfo(48, &held));
        EXPECT_EQ(held.inUse, before.inUse + 5000) << round;
        for (size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_EQ(blocks[i][47], static_cast<unsigned char>(i)) << round;
            MemoryManager::Free(blocks[i]);
        }
        MemoryManager::PoolInfo after{};
        ASSERT_TRUE(MemoryManager::GetPoolInfo(48, &after));
        EXPECT_EQ(after.inUse, before.inUse) << round;
        // A page of the 64-byte class holds 8191; nothing is lost or counted twice.
        EXPECT_EQ(after.inUse + after.freeCount, after.pages * 8191) << round;
        if (round > 0) {
            EXPECT_EQ(after.pages, held.pages) << round;
        }
    }
}

// Frees its blocks when its thread ends, after the thread's cache has gone back.
struct FreedAtThreadEnd {
    void* blocks[100] = {};
    ~FreedAtThreadEnd()
    {
        for (void* p : blocks)
            MemoryManager::Free(p);
        void* late = Alloc(32); // served by the pool itself now
        MemoryManager::Free(late);
    }
};

TEST(MemoryManager, FreesAfterTheThreadCacheClosedGoStraightToThePool)
{
    if (!kPools)
        GTEST_SKIP() << "pools are off in this build";
    MemoryManager::PoolInfo before{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &before));
    std::thread([] {
        // Made before the thread's first allocation, so destroyed after its cache closed.
        static thread_local FreedAtThreadEnd holder;
        for (void*& p : holder.blocks)
            p = Alloc(32);
    }).join();
    MemoryManager::PoolInfo after{};
    ASSERT_TRUE(MemoryManager::GetPoolInfo(32, &after));
    EXPECT_EQ(after.inUse, before.inUse);
}

TEST(MemoryManager, RuntimeWrappers)
{
    void* p = Mem_Alloc(40);
    ASSERT_NE(p, nullptr);
    p = Mem_ReAlloc(p, 4000);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    Mem_Free(p);
    void* q = Mem_Alloc(20000);
    const int64_t bytes = MemoryManager::HeapBytes();
    VM_Free(q);
    EXPECT_EQ(MemoryManager::HeapBytes(), bytes - 20000);
}

} // namespace
