#include "Platform/MemoryManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>
#if VL_NO_MEMORY_POOLS
#include <unordered_set>
#endif

#include "Host/Concurrency/HostConcurrency.h"
#include "Host/Crash/HostCrash.h"
#include "Host/MessageBox/HostMessageBox.h"

namespace {

constexpr uint32_t kMagic1 = 0xDEADC0DE;
constexpr uint32_t kMagic2 = 0xBAADB00B;
constexpr size_t kHeaderBytes = 16;

struct HeapHeader {
    uint32_t size;
    uint32_t magic1;
    uint32_t magic2;
    uint32_t zero;
};
static_assert(sizeof(HeapHeader) == kHeaderBytes);
static_assert(std::endian::native == std::endian::little); // IsHeapBlock reads both magics as one word

// "MemoryManagerMutex": a re-entrant lock that is constant-initialised, so it
// serves static initialisers too. Uncontended it costs one atomic exchange to
// enter and a plain store to leave (a pthread mutex costs two atomic
// operations, which would double the price of a small allocation), and while
// the process has only one thread it takes no atomic operation at all; a
// waiting thread spins briefly and then yields.
class MemoryManagerMutex {
public:
    void Lock()
    {
        const uintptr_t me = ThreadToken();
        if (m_owner.load(std::memory_order_relaxed) == me) {
            ++m_depth;
            return;
        }
        if (m_singleThreaded != nullptr && *m_singleThreaded != 0) {
            m_locked.store(true, std::memory_order_relaxed);
        } else {
            AcquireContended();
        }
        m_owner.store(me, std::memory_order_relaxed);
        m_depth = 1;
    }
    void Unlock()
    {
        if (--m_depth == 0) {
            m_owner.store(0, std::memory_order_relaxed);
            m_locked.store(false, std::memory_order_release);
        }
    }
    // Set once the C library can be asked (from Enable).
    void UseSingleThreadedFlag(const char* flag) { m_singleThreaded = flag; }

private:
    void AcquireContended()
    {
        for (int spins = 0; m_locked.exchange(true, std::memory_order_acquire); ++spins) {
            while (m_locked.load(std::memory_order_relaxed)) {
                if (++spins > 64)
                    std::this_thread::yield();
            }
        }
    }

    // A per-thread address: only the thread itself ever stores its token as
    // the owner, so comparing without ordering is safe.
    static uintptr_t ThreadToken()
    {
        static thread_local char token;
        return reinterpret_cast<uintptr_t>(&token);
    }

    std::atomic<bool> m_locked{false};
    std::atomic<uintptr_t> m_owner{0};
    int m_depth = 0;
    const char* m_singleThreaded = nullptr;
};

constinit MemoryManagerMutex g_lock;

struct LockGuard {
    LockGuard() { g_lock.Lock(); }
    ~LockGuard() { g_lock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
};

// Set once by Enable, during static initialisation: read without the lock.
std::atomic<bool> g_poolsEnabled{false};

// The C-heap blocks' totals of the threads that ended or stopped caching;
// each running thread counts its own (see ThreadCache), and the totals are
// their sum, so heap blocks (every request over 256 bytes but 16384) take
// neither the lock nor a locked instruction.
std::atomic<int64_t> g_heapBytes{0};
std::atomic<int64_t> g_heapBlocks{0};

// All state below is guarded by the lock.
bool g_poolsInitialised = false;
bool g_headless = false;

CBucket<8, 131072, 1> g_pool8;
CBucket<16, 262144, 1> g_pool16;
CBucket<32, 262144, 1> g_pool32;
CBucket<64, 524288, 1> g_pool64;
CBucket<128, 524288, 1> g_pool128;
CBucket<256, 1048576, 1> g_pool256;
CBucket<16384, 262144, 1> g_pool16384;

// A page's last - first is kept in 32 bits.
static_assert(decltype(g_pool256)::kPageBlockBytes <= UINT32_MAX && decltype(g_pool16384)::kPageBlockBytes <= UINT32_MAX);

CBucketBase* const g_pools[] = {&g_pool8, &g_pool16, &g_pool32, &g_pool64, &g_pool128, &g_pool256, &g_pool16384};

// The size classes, in the order of g_pools.
constexpr int kClassCount = 7;
constexpr size_t kClassSize[kClassCount] = {8, 16, 32, 64, 128, 256, 16384};

// The class of each 8-byte step of the sizes 1 to 256: (size - 1) / 8.
constexpr auto kSmallClass = [] {
    std::array<int8_t, 32> classes{};
    for (size_t step = 0; step < classes.size(); ++step)
        classes[step] = static_cast<int8_t>(step == 0 ? 0 : std::bit_width(step * 8 + 7) - 3);
    return classes;
}();

// The class serving a request of 1 to 256 bytes or of exactly 16384; -1 for
// any other size.
[[gnu::always_inline]] inline int ClassOf(size_t size)
{
    if (size - 1 < 256) [[likely]]
        return kSmallClass[(size - 1) >> 3];
    return size == 16384 ? kClassCount - 1 : -1;
}

// Calls use(pool) with the pool of a class, typed as that pool (so its
// allocation is not a virtual call).
template <class Use>
[[gnu::always_inline]] inline auto WithPool(int cls, Use&& use)
{
    switch (cls) {
    case 0: return use(g_pool8);
    case 1: return use(g_pool16);
    case 2: return use(g_pool32);
    case 3: return use(g_pool64);
    case 4: return use(g_pool128);
    case 5: return use(g_pool256);
    default: return use(g_pool16384);
    }
}

// Page table: ascending {first byte, last byte} pairs of every registered page.
// Changed under the lock; read without it by frees of addresses this thread's
// table does not know (a sequence count tells a reader that the table changed
// under it, and it looks again under the lock). A grown table keeps the one it
// replaced, linked from its first pair, so a reader never reads freed memory.
struct PagePair {
    uintptr_t first;
    uintptr_t last;
};
PagePair* g_pages = nullptr;
int g_pageCount = 0;
int g_pageCapacity = 0;
std::atomic<uint64_t> g_pageSequence{0}; // odd while the table changes

// Which 64 KB spans of the address space hold part of a registered page: a
// bit per span, in leaves of 1 GB of address space made when a page first
// lands in one. Set under the lock and never cleared (pages are never
// released). A free of an address in a span without a page (most heap blocks)
// needs no look at the page table: its block was handed out after its page was
// registered, so a page it lay on would show.
constexpr int kSpanShift = 16;
constexpr int kSpanLeafShift = 30;
constexpr uintptr_t kSpanLeaves = uintptr_t{1} << (47 - kSpanLeafShift); // user addresses lie below 2^47
constexpr uintptr_t kSpanLeafWords = (uintptr_t{1} << (kSpanLeafShift - kSpanShift)) / 64;
std::atomic<uint64_t*> g_spanLeaves[kSpanLeaves];

// Whether a lies in a span holding part of a page (true above the table's reach).
[[gnu::always_inline]] inline bool OnPoolSpan(uintptr_t a)
{
    const uintptr_t leaf = a >> kSpanLeafShift;
    if (leaf >= kSpanLeaves) [[unlikely]]
        return true;
    const uint64_t* words = g_spanLeaves[leaf].load(std::memory_order_acquire);
    if (words == nullptr)
        return false;
    const uintptr_t span = (a >> kSpanShift) & (kSpanLeafWords * 64 - 1);
    return (__atomic_load_n(&words[span / 64], __ATOMIC_RELAXED) >> (span % 64)) & 1;
}

#if VL_NO_MEMORY_POOLS
// Without pools the heap blocks are recognised by this registry, not by reading
// the bytes before an address (which a sanitizer reports for foreign blocks).
std::unordered_set<const void*>& LiveHeapBlocks()
{
    static auto* blocks = new std::unordered_set<const void*>();
    return *blocks;
}
#endif

void* HeapAllocOrDie(size_t bytes, size_t requested)
{
    void* p = std::malloc(bytes);
    if (p == nullptr)
        OutOfMemory_Handler(requested);
    return p;
}

void* HeapAllocOrDie(size_t bytes)
{
    return HeapAllocOrDie(bytes, bytes);
}

[[maybe_unused]] void InitialisePools()
{
    g_pageCapacity = 16;
    g_pageCount = 0;
    auto* pages = static_cast<PagePair*>(HeapAllocOrDie(sizeof(PagePair) * (g_pageCapacity + 1)));
    std::memset(pages, 0, sizeof(PagePair) * (g_pageCapacity + 1));
    __atomic_store_n(&g_pages, pages + 1, __ATOMIC_RELEASE);
    for (CBucketBase* pool : g_pools)
        pool->Init();
    g_poolsInitialised = true;
}

// Each thread keeps a few free elements of every class, so most allocations
// and frees take no lock: with a second thread alive (the windowed runner
// always has some) every lock costs an atomic exchange. A class is refilled
// from its pool kBatch elements at a time under the lock, and kBatch go back
// once the thread holds twice that many. The pages a thread has found are
// remembered too (pages are never released, so what they say stays true), in
// a table indexed by the 64 KB span of the address space an address lies in:
// a free on one of them finds its class with one look, and no lock. The fast
// paths take one element from or put one on a class's list and leave
// everything else (refills, give-backs, the thread's end, the heap, addresses
// the table does not know) to out-of-line code, so they need no stack frame.
constexpr int32_t kBatch[kClassCount] = {64, 64, 64, 64, 64, 64, 4};
constexpr int kPageSlotShift = 16;
constexpr uintptr_t kPageSlots = 256;

struct PageSlot {
    uintptr_t first;
    uint32_t span; // last - first; 0 in an unused slot, which matches nothing
    int32_t cls;
};

struct ClassCache {
    void* head;    // free elements, linked through their first word
    int32_t count; // elements on the list
    int32_t limit; // a free that takes the count past it gives elements back
};

// Each thread also keeps freed C-heap blocks of 257 to 32768 bytes for its
// next requests, by size bin, so that a heap request seldom reaches the C
// library: past its small per-thread cache glibc's malloc and free take its
// arena lock and walk its bins. Bins step by a quarter of a power of two (320,
// 384, 448, 512, 640, ... 32768 bytes); a block is allocated at its bin's size,
// so a cached block serves any request of its bin. A bin keeps at most
// kHeapBinBlocks blocks and a thread at most kHeapCacheBytes (headers
// included); a block past either goes to free. Cached blocks are not in use:
// the heap totals leave them out. Pool-less builds cache nothing, so a
// sanitizer sees every free, and allocate blocks at their requested size.
constexpr size_t kHeapCacheSmallest = 257;
constexpr size_t kHeapCacheLargest = 32768;
constexpr int kHeapBins = 28;
constexpr int32_t kHeapBinBlocks = MemoryManager::kHeapBinBlocks;
constexpr int64_t kHeapCacheBytes = MemoryManager::kHeapCacheBytes;

// Whether a heap request of this size has a bin.
[[gnu::always_inline]] inline bool HeapBinned(size_t size)
{
#if VL_NO_MEMORY_POOLS
    (void)size;
    return false;
#else
    return size - kHeapCacheSmallest <= kHeapCacheLargest - kHeapCacheSmallest;
#endif
}

// The bin of each 64-byte step of the sizes that have one (bins start at
// multiples of 64): 2^k < size <= 2^(k+1) in quarter steps.
constexpr auto kHeapBinOfStep = [] {
    std::array<int8_t, kHeapCacheLargest / 64> bins{};
    for (size_t step = (kHeapCacheSmallest - 1) / 64; step < bins.size(); ++step) {
        const size_t size = step * 64 + 1;
        const int k = std::bit_width(size - 1) - 1;
        bins[step] = static_cast<int8_t>((k - 8) * 4 + static_cast<int>((size - 1) >> (k - 2)) - 4);
    }
    return bins;
}();

// The bin of a size that has one.
[[gnu::always_inline]] constexpr int HeapBinOf(size_t size)
{
    return kHeapBinOfStep[(size - 1) / 64];
}

// The bytes a block of a bin is allocated with, header included.
constexpr auto kHeapBinBytes = [] {
    std::array<uint32_t, kHeapBins> bytes{};
    for (int bin = 0; bin < kHeapBins; ++bin)
        bytes[bin] = static_cast<uint32_t>(((bin % 4 + 5) << (bin / 4 + 6)) + kHeaderBytes);
    return bytes;
}();
[[gnu::always_inline]] constexpr size_t HeapBinBytes(int bin)
{
    return kHeapBinBytes[static_cast<size_t>(bin)];
}
static_assert(HeapBinOf(kHeapCacheSmallest) == 0 && HeapBinOf(320) == 0 && HeapBinOf(321) == 1 && HeapBinOf(1024) == 7 &&
              HeapBinOf(1025) == 8 && HeapBinOf(kHeapCacheLargest) == kHeapBins - 1);
static_assert(HeapBinBytes(0) == 320 + kHeaderBytes && HeapBinBytes(7) == 1024 + kHeaderBytes &&
              HeapBinBytes(kHeapBins - 1) == kHeapCacheLargest + kHeaderBytes);

// A cached block reuses its header: the link to the next block of its bin in
// the first eight bytes, zero in the last eight (where the heap marks were,
// so the block is not taken for one in use, and where the C library reads a
// block's size, so a second free of it still ends in the C library's check).
struct CachedHeapBlock {
    CachedHeapBlock* next;
    uint64_t zero;
};
static_assert(sizeof(CachedHeapBlock) == kHeaderBytes);

struct HeapBin {
    CachedHeapBlock* head;
    int32_t count;
};

struct ThreadCache {
    ClassCache cls[kClassCount];
    PageSlot pages[kPageSlots]; // the last page found on each 64 KB span, by span number modulo kPageSlots
    HeapBin heapBins[kHeapBins];     // freed heap blocks kept for reuse
    int64_t heapCached;              // their bytes, headers included (written by this thread alone)
    int64_t heapCacheLimit;          // kHeapCacheBytes; 0 once the thread is ending
    bool flusherSet;                 // the thread-exit hook is registered
    bool closed;                     // the thread is ending: no more caching (limits -1)
    bool listed;                     // on the list of threads counting heap blocks
    int64_t heapBytes;               // heap bytes this thread allocated less those it freed (written by it alone)
    int64_t heapBlocks;
    ThreadCache* next;               // the list of threads counting heap blocks, under the lock
    ThreadCache* prev;
};
constinit thread_local ThreadCache t_cache{{{nullptr, 0, 2 * kBatch[0]},
                                            {nullptr, 0, 2 * kBatch[1]},
                                            {nullptr, 0, 2 * kBatch[2]},
                                            {nullptr, 0, 2 * kBatch[3]},
                                            {nullptr, 0, 2 * kBatch[4]},
                                            {nullptr, 0, 2 * kBatch[5]},
                                            {nullptr, 0, 2 * kBatch[6]}},
                                           {},
                                           {},
                                           0,
                                           kHeapCacheBytes,
                                           false,
                                           false,
                                           false,
                                           0,
                                           0,
                                           nullptr,
                                           nullptr};
ThreadCache* g_countingThreads = nullptr; // under the lock

// Batches that thread caches gave back whole, kept as the chains they were
// (linked through their first word, the last link null), so that a refill
// takes a batch without reading its elements: a refill that walks a pool's
// free list waits on one cache miss after another. Elements on a chain count
// as free in the pool statistics. Under the lock.
constexpr int kStoredChains = 32;

struct Chain {
    void* head;
    int32_t count;
};

struct ChainStore {
    Chain chains[kStoredChains];
    int32_t chainCount;
    int32_t elements;
};
ChainStore g_chains[kClassCount];

// The slot of address a in this thread's page table.
[[gnu::always_inline]] inline const PageSlot& PageSlotOf(uintptr_t a)
{
    return t_cache.pages[(a >> kPageSlotShift) % kPageSlots];
}

// Whether a lies on the slot's page: first < a <= last (never for null, as no
// page starts at the top of the address space).
[[gnu::always_inline]] inline bool OnPage(const PageSlot& page, uintptr_t a)
{
    return a - page.first - 1 < page.span;
}

// The class of an element on a page this thread has found; -1 otherwise.
[[gnu::always_inline]] inline int KnownClassOf(uintptr_t a)
{
    const PageSlot& page = PageSlotOf(a);
    return OnPage(page, a) ? page.cls : -1;
}

void WatchThreadEnd();

// Enters a page in every slot of the spans it covers. From now on this thread
// may keep the page's elements in its cache, so its end is watched.
void RememberPage(uintptr_t first, uintptr_t last, int cls)
{
    WatchThreadEnd();
    const uintptr_t spans = std::min<uintptr_t>((last >> kPageSlotShift) - (first >> kPageSlotShift) + 1, kPageSlots);
    for (uintptr_t i = 0; i < spans; ++i)
        t_cache.pages[((first >> kPageSlotShift) + i) % kPageSlots] = {first, static_cast<uint32_t>(last - first), cls};
}

// The lower bound of a in the table's words first, last, first, last, ...
// (an odd position means first < a <= last), read with atomic loads: a reader
// without the lock may look while the table changes.
size_t PageWordBound(const PagePair* pages, int count, uintptr_t a)
{
    const uintptr_t* words = reinterpret_cast<const uintptr_t*>(pages);
    size_t lo = 0, hi = 2 * static_cast<size_t>(count);
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (__atomic_load_n(&words[mid], __ATOMIC_RELAXED) < a)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The class of a registered page, which this thread remembers from now on.
// Pages are never released: the page's own record of its pool stays valid.
int ClassOfPage(uintptr_t first, uintptr_t last)
{
    const CBucketBase* pool = reinterpret_cast<CBucketBase* const*>(first)[1];
    const int cls = ClassOf(static_cast<size_t>(pool->GetElementSize()));
    RememberPage(first, last, cls);
    return cls;
}

// The class owning address a, or -1 when a lies in no registered page. Under the lock.
int SearchPageTable(uintptr_t a)
{
    const size_t index = g_pages != nullptr ? PageWordBound(g_pages, g_pageCount, a) : 0;
    if ((index & 1) == 0)
        return -1;
    return ClassOfPage(g_pages[index / 2].first, g_pages[index / 2].last);
}

#if !VL_NO_MEMORY_POOLS
// Without the lock: true with *cls the class owning a (-1 when a lies on no
// page) when the table did not change during the look; false when it did.
bool SearchPageTableUnlocked(uintptr_t a, int* cls)
{
    const uint64_t before = g_pageSequence.load(std::memory_order_acquire);
    if (before & 1)
        return false;
    const PagePair* pages = __atomic_load_n(&g_pages, __ATOMIC_ACQUIRE);
    const int count = __atomic_load_n(&g_pageCount, __ATOMIC_RELAXED);
    uintptr_t first = 0, last = 0;
    const size_t index = pages != nullptr ? PageWordBound(pages, count, a) : 0;
    if (index & 1) {
        first = __atomic_load_n(&pages[index / 2].first, __ATOMIC_RELAXED);
        last = __atomic_load_n(&pages[index / 2].last, __ATOMIC_RELAXED);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (g_pageSequence.load(std::memory_order_relaxed) != before)
        return false;
    *cls = (index & 1) ? ClassOfPage(first, last) : -1;
    return true;
}
#endif

// The class of a pool element, or -1 for any other address. Under the lock.
inline int FindClass(const void* p)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const int cls = KnownClassOf(a);
    return cls >= 0 ? cls : SearchPageTable(a);
}

const HeapHeader* HeaderOf(const void* p)
{
    return reinterpret_cast<const HeapHeader*>(static_cast<const unsigned char*>(p) - kHeaderBytes);
}

bool IsHeapBlock(const void* p)
{
#if VL_NO_MEMORY_POOLS
    return LiveHeapBlocks().count(p) != 0;
#else
    uint64_t marks; // magic1 and magic2 in one look
    std::memcpy(&marks, &HeaderOf(p)->magic1, sizeof(marks));
    return marks == (uint64_t{kMagic2} << 32 | kMagic1);
#endif
}

// Heap blocks take no lock unless the registry of the pool-less build serves them.
#if VL_NO_MEMORY_POOLS
using HeapGuard = LockGuard;
#else
struct HeapGuard {};
#endif

void CountHeapSlow(int64_t bytes, int64_t blocks);

// Adds to the heap totals: to this thread's own counts (plain stores that
// readers under the lock load atomically), or, before the thread is listed
// among those counting and once it is ending, out of line.
[[gnu::always_inline]] inline void CountListedHeap(int64_t bytes, int64_t blocks)
{
    ThreadCache& thread = t_cache;
    std::atomic_ref<int64_t>(thread.heapBytes).store(thread.heapBytes + bytes, std::memory_order_relaxed);
    std::atomic_ref<int64_t>(thread.heapBlocks).store(thread.heapBlocks + blocks, std::memory_order_relaxed);
}

[[gnu::always_inline]] inline void CountHeap(int64_t bytes, int64_t blocks)
{
    if (!t_cache.listed) [[unlikely]]
        return CountHeapSlow(bytes, blocks);
    CountListedHeap(bytes, blocks);
}

// A cached block of a bin, or null when the bin is empty.
[[gnu::always_inline]] inline HeapHeader* TakeCachedHeapBlock(int bin)
{
    ThreadCache& thread = t_cache;
    HeapBin& cached = thread.heapBins[bin];
    CachedHeapBlock* block = cached.head;
    if (block == nullptr)
        return nullptr;
    cached.head = block->next;
    --cached.count;
    std::atomic_ref<int64_t>(thread.heapCached)
        .store(thread.heapCached - static_cast<int64_t>(HeapBinBytes(bin)), std::memory_order_relaxed);
    return reinterpret_cast<HeapHeader*>(block);
}

// Keeps a freed block of a bin for this thread's next request; false when the
// bin or the thread's cache is full, or the thread is ending.
[[gnu::always_inline]] inline bool CacheHeapBlock(HeapHeader* h, int bin)
{
    ThreadCache& thread = t_cache;
    HeapBin& cached = thread.heapBins[bin];
    const int64_t bytes = static_cast<int64_t>(HeapBinBytes(bin));
    if (cached.count >= kHeapBinBlocks || thread.heapCached + bytes > thread.heapCacheLimit)
        return false;
    auto* block = reinterpret_cast<CachedHeapBlock*>(h);
    block->next = cached.head;
    block->zero = 0;
    cached.head = block;
    ++cached.count;
    std::atomic_ref<int64_t>(thread.heapCached).store(thread.heapCached + bytes, std::memory_order_relaxed);
    return true;
}

// Frees every block this thread keeps. Under the lock, at the thread's end.
void ReleaseHeapCache()
{
    ThreadCache& thread = t_cache;
    for (HeapBin& cached : thread.heapBins) {
        while (CachedHeapBlock* block = cached.head) {
            cached.head = block->next;
            std::free(block);
        }
        cached.count = 0;
    }
    std::atomic_ref<int64_t>(thread.heapCached).store(0, std::memory_order_relaxed);
}

// Writes the header of a block in use for a request of size bytes.
[[gnu::always_inline]] inline void MarkHeapBlock(HeapHeader* h, size_t size)
{
    h->size = static_cast<uint32_t>(size);
    h->magic1 = kMagic1;
    h->magic2 = kMagic2;
    h->zero = 0;
}

// Marks a new or cached block in use, for a request of size bytes.
[[gnu::always_inline]] inline void* StartHeapBlock(HeapHeader* h, size_t size, bool clear)
{
    MarkHeapBlock(h, size);
    void* p = h + 1;
    if (clear)
        std::memset(p, 0, size);
    CountHeap(static_cast<int64_t>(size), 1);
#if VL_NO_MEMORY_POOLS
    LiveHeapBlocks().insert(p);
#endif
    return p;
}

void* HeapAlloc(size_t size, bool clear)
{
    HeapHeader* h;
    if (HeapBinned(size)) {
        const int bin = HeapBinOf(size);
        h = TakeCachedHeapBlock(bin);
        if (h == nullptr)
            h = static_cast<HeapHeader*>(HeapAllocOrDie(HeapBinBytes(bin), size));
    } else {
        h = static_cast<HeapHeader*>(HeapAllocOrDie(size + kHeaderBytes, size));
    }
    return StartHeapBlock(h, size, clear);
}

[[gnu::always_inline]] inline void HeapFree(void* p)
{
    auto* h = const_cast<HeapHeader*>(HeaderOf(p));
    const size_t size = h->size;
    CountHeap(-static_cast<int64_t>(size), -1); // first: it watches this thread's end before anything is cached
#if VL_NO_MEMORY_POOLS
    LiveHeapBlocks().erase(p);
#endif
    if (HeapBinned(size) && CacheHeapBlock(h, HeapBinOf(size)))
        return;
    h->magic1 = 0;
    h->magic2 = 0;
    std::free(h);
}

// Gives n elements of this thread's cache of a class back to the pool. Under the lock.
void GiveBack(int cls, int32_t n)
{
    ClassCache& cache = t_cache.cls[cls];
    WithPool(cls, [&](auto& pool) {
        for (; n > 0 && cache.head != nullptr; --n) {
            void* e = cache.head;
            cache.head = *static_cast<void**>(e);
            --cache.count;
            pool.FreeElement(e);
        }
    });
}

void GiveBackAll()
{
    for (int cls = 0; cls < kClassCount; ++cls)
        GiveBack(cls, t_cache.cls[cls].count);
}

// At a thread's end its cache goes back to the pools; what the thread frees
// after that goes straight to them.
struct CacheFlusher {
    ~CacheFlusher()
    {
        LockGuard guard;
        GiveBackAll();
        ThreadCache& thread = t_cache;
        thread.heapCacheLimit = 0;
        ReleaseHeapCache();
        if (thread.listed) {
            g_heapBytes.fetch_add(thread.heapBytes, std::memory_order_relaxed);
            g_heapBlocks.fetch_add(thread.heapBlocks, std::memory_order_relaxed);
            (thread.prev ? thread.prev->next : g_countingThreads) = thread.next;
            if (thread.next)
                thread.next->prev = thread.prev;
            thread.listed = false;
        }
        t_cache.closed = true;
        for (ClassCache& cache : t_cache.cls)
            cache.limit = -1;
    }
};
thread_local CacheFlusher t_flusher;

// Registers the cache's return at this thread's end, once, before the thread
// first keeps elements: when it first refills or first finds a page (a
// thread that only frees caches too).
void WatchThreadEnd()
{
    ThreadCache& thread = t_cache;
    if (!thread.flusherSet && !thread.closed) {
        thread.flusherSet = true;
        [[maybe_unused]] CacheFlusher* registered = &t_flusher; // registers its destructor for this thread
    }
}

// Lists this thread among those counting heap blocks; false once it is ending.
[[gnu::noinline]] bool ListCountingThread()
{
    ThreadCache& thread = t_cache;
    if (thread.closed)
        return false;
    WatchThreadEnd();
    LockGuard guard;
    thread.next = g_countingThreads;
    thread.prev = nullptr;
    if (g_countingThreads)
        g_countingThreads->prev = &thread;
    g_countingThreads = &thread;
    thread.listed = true;
    return true;
}

// CountHeap's first count on a thread lists it; an ending thread counts in
// the shared totals.
[[gnu::noinline]] void CountHeapSlow(int64_t bytes, int64_t blocks)
{
    if (ListCountingThread())
        return CountHeap(bytes, blocks);
    g_heapBytes.fetch_add(bytes, std::memory_order_relaxed);
    g_heapBlocks.fetch_add(blocks, std::memory_order_relaxed);
}

// Refills a class of this thread's cache, with a stored chain when there is
// one, else from its pool, and takes one element.
[[gnu::noinline]] void* TakeSlow(int cls, bool clear)
{
    WatchThreadEnd();
    ThreadCache& thread = t_cache;
    ClassCache& cache = thread.cls[cls];
    LockGuard guard;
    if (!g_poolsInitialised)
        InitialisePools();
    ChainStore& store = g_chains[cls];
    if (!thread.closed && store.chainCount > 0) {
        const Chain chain = store.chains[--store.chainCount];
        store.elements -= chain.count;
        cache.head = chain.head;
        cache.count = chain.count;
    } else {
        void* e = WithPool(cls, [&](auto& pool) -> void* {
            if (thread.closed)
                return pool.Alloc(false);
            // A pool adds a page only when its free list is empty, as without caches.
            const int32_t free = pool.FreeCount();
            const int32_t take = free > 0 && free < kBatch[cls] ? free : kBatch[cls];
            for (int32_t i = 0; i < take; ++i) {
                void* element = pool.Alloc(false);
                *static_cast<void**>(element) = cache.head;
                cache.head = element;
            }
            cache.count += take;
            return nullptr;
        });
        if (e != nullptr) {
            if (clear)
                std::memset(e, 0, kClassSize[cls]);
            return e;
        }
    }
    void* e = cache.head;
    cache.head = *static_cast<void**>(e);
    --cache.count;
    if (clear)
        std::memset(e, 0, kClassSize[cls]);
    return e;
}

// An element of a class from this thread's cache, refilled when empty: the
// allocator's hottest path.
[[gnu::always_inline]] inline void* TakePooled(int cls, bool clear)
{
    ClassCache& cache = t_cache.cls[cls];
    void* e = cache.head;
    if (e == nullptr) [[unlikely]]
        return TakeSlow(cls, clear);
    cache.head = *static_cast<void**>(e);
    --cache.count;
    if (clear)
        std::memset(e, 0, kClassSize[cls]);
    return e;
}

// A class holds more than its limit: a batch goes back, as a stored chain
// while the store has room, else to the pool; all of it once the thread is
// ending.
[[gnu::noinline]] void GiveBackBatch(int cls)
{
    LockGuard guard;
    ClassCache& cache = t_cache.cls[cls];
    ChainStore& store = g_chains[cls];
    if (t_cache.closed || store.chainCount == kStoredChains) {
        GiveBack(cls, t_cache.closed ? cache.count : kBatch[cls]);
        return;
    }
    // The newest elements, just freed and likely still cached, form the chain.
    void* head = cache.head;
    void* last = head;
    for (int32_t i = 1; i < kBatch[cls]; ++i)
        last = *static_cast<void**>(last);
    cache.head = *static_cast<void**>(last);
    *static_cast<void**>(last) = nullptr;
    cache.count -= kBatch[cls];
    store.chains[store.chainCount++] = {head, kBatch[cls]};
    store.elements += kBatch[cls];
}

// Puts a freed element of a class into this thread's cache; a full cache
// gives a batch back.
[[gnu::always_inline]] inline void PutPooled(int cls, void* e)
{
    ClassCache& cache = t_cache.cls[cls];
    *static_cast<void**>(e) = cache.head;
    cache.head = e;
    if (++cache.count > cache.limit) [[unlikely]]
        GiveBackBatch(cls);
}

// The pool class serving a request, or -1 when the heap serves it.
[[gnu::always_inline]] inline int PooledClassOf(size_t size)
{
#if VL_NO_MEMORY_POOLS
    (void)size;
    return -1;
#else
    return g_poolsEnabled.load(std::memory_order_relaxed) ? ClassOf(size) : -1;
#endif
}

void NewHandler()
{
    OutOfMemory_Handler(0);
}

} // namespace

namespace MemoryManager_Detail {

void* AllocPage(size_t bytes)
{
    return HeapAllocOrDie(bytes);
}

void RegisterPage(uintptr_t first, uintptr_t last)
{
    for (uintptr_t span = first >> kSpanShift; span <= last >> kSpanShift; ++span) {
        const uintptr_t leaf = span >> (kSpanLeafShift - kSpanShift);
        if (leaf >= kSpanLeaves)
            continue; // OnPoolSpan is true up there
        uint64_t* words = g_spanLeaves[leaf].load(std::memory_order_relaxed);
        if (words == nullptr) {
            words = static_cast<uint64_t*>(HeapAllocOrDie(kSpanLeafWords * sizeof(uint64_t)));
            std::memset(words, 0, kSpanLeafWords * sizeof(uint64_t));
            g_spanLeaves[leaf].store(words, std::memory_order_release);
        }
        const uintptr_t bit = span & (kSpanLeafWords * 64 - 1);
        __atomic_fetch_or(&words[bit / 64], uint64_t{1} << (bit % 64), __ATOMIC_RELAXED);
    }

    // Readers without the lock see an odd sequence, or a changed one after their look.
    g_pageSequence.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    if (g_pageCount + 1 >= g_pageCapacity) {
        // The pair before a table links the table it replaced (kept for readers).
        int capacity = g_pageCapacity * 3 / 2;
        auto* grown = static_cast<PagePair*>(HeapAllocOrDie(sizeof(PagePair) * (capacity + 1)));
        std::memset(grown, 0, sizeof(PagePair) * (capacity + 1));
        grown[0].first = reinterpret_cast<uintptr_t>(g_pages - 1);
        std::memcpy(grown + 1, g_pages, sizeof(PagePair) * g_pageCount);
        __atomic_store_n(&g_pages, grown + 1, __ATOMIC_RELEASE);
        g_pageCapacity = capacity;
    }
    int i = 0;
    while (i < g_pageCount && g_pages[i].first <= first)
        ++i;
    uintptr_t* words = reinterpret_cast<uintptr_t*>(g_pages);
    for (int k = 2 * g_pageCount - 1; k >= 2 * i; --k)
        __atomic_store_n(&words[k + 2], __atomic_load_n(&words[k], __ATOMIC_RELAXED), __ATOMIC_RELAXED);
    __atomic_store_n(&g_pages[i].first, first, __ATOMIC_RELAXED);
    __atomic_store_n(&g_pages[i].last, last, __ATOMIC_RELAXED);
    __atomic_store_n(&g_pageCount, g_pageCount + 1, __ATOMIC_RELAXED);
    g_pageSequence.fetch_add(1, std::memory_order_release);
}

void Fatal(const char* message)
{
    std::fprintf(stderr, "Fatal Memory Error: %s\n", message);
    std::fflush(nullptr);
    std::_Exit(-1);
}

} // namespace MemoryManager_Detail

namespace MemoryManager {

void Enable()
{
    LockGuard guard;
    g_lock.UseSingleThreadedFlag(HostConcurrency_SingleThreadedFlag());
    g_poolsEnabled.store(true, std::memory_order_relaxed);
    std::set_new_handler(NewHandler);
}

void Disable() {}

namespace {
// An element for a request of 1 to 256 bytes from this thread's cache of its
// class; null when that cache is empty. Caches only ever hold elements while
// the pools are on, so this needs no look at the switch.
[[gnu::always_inline]] inline void* TakeCachedSmall(size_t size, bool clear)
{
#if VL_NO_MEMORY_POOLS
    (void)size;
    (void)clear;
    return nullptr;
#else
    const int cls = kSmallClass[(size - 1) >> 3];
    ClassCache& cache = t_cache.cls[cls];
    void* e = cache.head;
    if (e == nullptr) [[unlikely]]
        return nullptr;
    cache.head = *static_cast<void**>(e);
    --cache.count;
    if (clear)
        std::memset(e, 0, kClassSize[cls]);
    return e;
#endif
}

// A C-heap block with header.
[[gnu::always_inline]] inline void* AllocHeapBlock(size_t size, bool clear)
{
    if (size >= 0xFFFFFFFFull - kHeaderBytes)
        return nullptr;
    [[maybe_unused]] HeapGuard guard;
    return HeapAlloc(size, clear);
}

// What this thread's cache did not serve: a refill, the 16384-byte class, a
// heap block.
[[gnu::noinline]] void* AllocBlockSlow(size_t size, bool clear)
{
    const int cls = PooledClassOf(size);
    if (cls >= 0)
        return TakePooled(cls, clear);
    return AllocHeapBlock(size, clear);
}

// Whether a request of 257 bytes or more has a bin (16384 bytes have a class
// while the pools are on).
[[gnu::always_inline]] inline bool LargeBinned(size_t size)
{
    return HeapBinned(size) && (size != 16384 || !g_poolsEnabled.load(std::memory_order_relaxed));
}

// A request of 257 bytes or more. The common case, a cached block not to be
// cleared on a thread already counting its heap blocks, calls nothing and so
// needs no stack frame.
[[gnu::noinline]] void* AllocLarge(size_t size, bool clear)
{
    if (LargeBinned(size) && !clear && t_cache.listed) [[likely]] {
        if (HeapHeader* h = TakeCachedHeapBlock(HeapBinOf(size))) [[likely]] {
            MarkHeapBlock(h, size);
            CountListedHeap(static_cast<int64_t>(size), 1);
            return h + 1;
        }
    }
    return AllocBlockSlow(size, clear);
}

// A request served by this thread's cache where it can; zeroIsNull: a request
// of 0 bytes answers null (Alloc) rather than a block (AllocBlock).
template <bool zeroIsNull>
[[gnu::always_inline]] inline void* AllocFast(size_t size, bool clear)
{
    if (size - 1 >= 256)
        return zeroIsNull && size == 0 ? nullptr : AllocLarge(size, clear);
    if (void* e = TakeCachedSmall(size, clear)) [[likely]]
        return e;
    return AllocBlockSlow(size, clear);
}
} // namespace

void* Alloc(size_t size, const char*, int, bool clear)
{
    return AllocFast<true>(size, clear);
}

void* AllocBlock(size_t size, const char*, int, bool clear)
{
    return AllocFast<false>(size, clear);
}

void* AllocPooled(size_t size, bool clear)
{
    const int cls = PooledClassOf(size);
    return cls >= 0 ? TakePooled(cls, clear) : nullptr;
}

namespace {
// Frees what is not on a page this thread has found, but a heap block its
// cache takes (null included). An address in a span without a page is a heap
// block or the C library's; otherwise a look at the page table without the
// lock decides, unless the table changed during it; then the lock is taken and
// the look made again.
[[gnu::noinline]] void FreeOther(void* p)
{
    if (p == nullptr)
        return;
#if !VL_NO_MEMORY_POOLS
    if (!OnPoolSpan(reinterpret_cast<uintptr_t>(p))) {
        if (IsHeapBlock(p))
            HeapFree(p);
        else
            std::free(p);
        return;
    }
    if (int cls; SearchPageTableUnlocked(reinterpret_cast<uintptr_t>(p), &cls)) {
        if (cls >= 0)
            PutPooled(cls, p);
        else if (IsHeapBlock(p))
            HeapFree(p);
        else
            std::free(p);
        return;
    }
#endif
    LockGuard guard;
    const int cls = SearchPageTable(reinterpret_cast<uintptr_t>(p));
    if (cls >= 0) {
        PutPooled(cls, p);
        return;
    }
    if (IsHeapBlock(p)) {
        HeapFree(p);
        return;
    }
    std::free(p);
}

// Frees what is not on a page this thread has found. The common case, a heap
// block of a bin with room on a thread already counting its heap blocks, calls
// nothing and so needs no stack frame.
[[gnu::noinline]] void FreeSlow(void* p)
{
#if !VL_NO_MEMORY_POOLS
    if (p != nullptr && !OnPoolSpan(reinterpret_cast<uintptr_t>(p)) && IsHeapBlock(p) && t_cache.listed) {
        auto* h = const_cast<HeapHeader*>(HeaderOf(p));
        const size_t size = h->size;
        if (HeapBinned(size) && CacheHeapBlock(h, HeapBinOf(size))) [[likely]] {
            CountListedHeap(-static_cast<int64_t>(size), -1);
            return;
        }
    }
#endif
    FreeOther(p);
}
} // namespace

void Free(void* p)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const PageSlot& page = PageSlotOf(a);
    if (OnPage(page, a)) [[likely]]
        PutPooled(page.cls, p);
    else
        FreeSlow(p);
}

namespace {
// The capacity of a block the allocator handed out: its class size, found
// without the lock on a page this thread knows, else its header's size. Any
// other block is a fatal error.
size_t CapacityOf(const void* p)
{
    if (const int cls = KnownClassOf(reinterpret_cast<uintptr_t>(p)); cls >= 0)
        return kClassSize[cls];
    LockGuard guard;
    if (const int cls = SearchPageTable(reinterpret_cast<uintptr_t>(p)); cls >= 0)
        return kClassSize[cls];
    if (IsHeapBlock(p))
        return HeaderOf(p)->size;
    MemoryManager_Detail::Fatal("reallocating a block that the memory manager did not allocate");
}
} // namespace

void* ReAlloc(void* p, size_t size, const char* file, int line)
{
    if (p == nullptr)
        return size == 0 ? nullptr : AllocBlock(size, file, line, true);
    const size_t capacity = CapacityOf(p);
    if (capacity >= size)
        return p;
    void* grown = AllocBlock(size, file, line, true);
    if (grown == nullptr)
        return nullptr;
    std::memcpy(grown, p, capacity);
    Free(p);
    return grown;
}

void SetLength(void** pp, size_t size, const char* file, int line)
{
    *pp = ReAlloc(*pp, size, file, line);
}

bool IsAllocated(const void* p)
{
    if (p == nullptr)
        return false;
    LockGuard guard;
    if (FindClass(p) >= 0)
        return false;
    return IsHeapBlock(p);
}

namespace {
// The shared total (if any) plus every counting thread's own.
int64_t HeapTotal(const std::atomic<int64_t>* shared, int64_t ThreadCache::*own)
{
    LockGuard guard;
    int64_t total = shared != nullptr ? shared->load(std::memory_order_relaxed) : 0;
    for (ThreadCache* thread = g_countingThreads; thread; thread = thread->next)
        total += std::atomic_ref<int64_t>(thread->*own).load(std::memory_order_relaxed);
    return total;
}
} // namespace

int64_t HeapBytes()
{
    return HeapTotal(&g_heapBytes, &ThreadCache::heapBytes);
}

int64_t HeapBlocks()
{
    return HeapTotal(&g_heapBlocks, &ThreadCache::heapBlocks);
}

int64_t CachedHeapBytes()
{
    return HeapTotal(nullptr, &ThreadCache::heapCached); // an ending thread frees its blocks: nothing is shared
}

int FormatTotals(char* out, size_t size)
{
    int64_t bytes = HeapBytes();
    return std::snprintf(out, size, "Total memory used = %" PRId64 "(0x%08" PRIx64 ") bytes\n", bytes,
                         static_cast<uint64_t>(bytes));
}

void ReportStatistics() {}

bool GetPoolInfo(size_t requestSize, PoolInfo* info)
{
#if VL_NO_MEMORY_POOLS
    (void)requestSize;
    (void)info;
    return false;
#else
    const int cls = PooledClassOf(requestSize);
    if (cls < 0)
        return false;
    LockGuard guard;
    if (!g_poolsInitialised)
        InitialisePools();
    // The calling thread's cached elements go back first, so its counts are
    // exact; elements other threads hold in their caches count as in use.
    GiveBack(cls, t_cache.cls[cls].count);
    const int32_t chained = g_chains[cls].elements;
    WithPool(cls, [info, chained](const auto& pool) {
        *info = {pool.GetElementSize(), pool.PageCount(), pool.InUseCount() - chained, pool.FreeCount() + chained};
    });
    return true;
#endif
}

} // namespace MemoryManager

void OutOfMemory_SetHeadless(bool headless)
{
    g_headless = headless;
}

void OutOfMemory_Handler(size_t requestedSize)
{
    if (!g_headless)
        HostMessageBox_Show("Fatal Memory Error", "Out of Memory!", {"OK"}, 0);
    std::printf("Out of Memory allocating %zu bytes\n", requestedSize);
    std::fflush(nullptr);
    std::_Exit(-1);
}

void* Mem_Alloc(size_t size)
{
    return MemoryManager::Alloc(size, "Files/Code/Code_Main", __LINE__, false);
}

void* Mem_ReAlloc(void* p, size_t size)
{
    return MemoryManager::ReAlloc(p, size, "Files/Code/Code_Main", __LINE__);
}

void Mem_Free(void* p)
{
    MemoryManager::Free(p);
}

void VM_Free(void* p)
{
    MemoryManager::Free(p);
}

// Enables the pools before the program entry runs; blocks handed out by static
// constructors that ran earlier are heap blocks and are still freed correctly.
namespace {
const bool g_enabledAtStart = (MemoryManager::Enable(), true);
}

char* MemoryTrace_BackTrace()
{
    constexpr size_t kMostFrames = 100;
    std::vector<HostStackFrame> frames(kMostFrames);
    const size_t captured = HostCrash_BackTrace(frames.data(), kMostFrames);
    if (captured < 2)
        return nullptr;
    // frames[0] is this function: it is not listed.
    std::string text;
    char line[320];
    for (size_t i = 1; i < captured; ++i) {
        const int number = int(captured - 1 - i);
        const auto address = uint32_t(reinterpret_cast<uintptr_t>(frames[i].symbolAddress));
        std::snprintf(line, sizeof line, "%i: %s - 0x%0X\r\n", number, frames[i].symbol, address);
        text += line;
    }
    auto* copy = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, "Platform/MemoryManager", __LINE__, false));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
