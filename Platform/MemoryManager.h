#pragma once
// The engine's allocator. Requests of 1 to 256 bytes (classes 8, 16, 32, 64,
// 128, 256) and of exactly 16384 bytes come from fixed-size element pools
// (CBucket); every other request comes from the C heap behind a 16-byte header
// {size, 0xDEADC0DE, 0xBAADB00B, 0}. Each thread keeps freed heap blocks of 257
// to 32768 bytes for its next requests of the same size bin (see
// CachedHeapBytes). Every request names its source file and line. One re-entrant lock ("MemoryManagerMutex") guards all allocator state,
// so any thread may allocate and free; each thread also keeps a few free pool
// elements of every size class of its own, so most pool requests and frees
// take no lock at all.
//
// Built with VL_NO_MEMORY_POOLS=1 (sanitizer and valgrind builds) no pool is
// used: every block, private pool elements included, is a real C-heap block.
//
// How it stays fast: the per-thread caches of pool elements keep small requests lock-free, and
// their fast paths need no stack frame. A free finds its element's class in a per-thread table of
// the pages the thread has found, one slot per 64 KB span; batches the caches give back are kept
// whole as chains for the next refill, and a thread's cache goes back to the pools when it ends. A
// free of an address the thread's table does not know looks in the shared page table without the
// lock, under a sequence count, and takes the lock only when the table changed during the look.
//
// C-heap blocks take no lock: each thread counts its own heap totals, summed when read and folded
// into the shared ones when it ends. Each thread keeps freed heap blocks of 257 to 32768 bytes by
// quarter-power-of-two size bin, at most 64 a bin and 1 MiB in all, allocated at their bin's size
// so that a cached block serves any request of its bin, and frees them when it ends. A bitmap of
// the 64 KB spans that hold pool pages lets a free of a heap block skip the page table. Builds
// without pools cache nothing.
#include <cstddef>
#include <cstdint>

#include "Platform/CBucket.h"

namespace MemoryManager {

// Switches the pools on (they are created on first use) and installs the
// out-of-memory handler for failed operator new requests. Before it runs every
// request is served from the C heap with a header.
void Enable();
// The matching hook at exit; does nothing.
void Disable();

// Null for size 0; otherwise AllocBlock, and when clear is set the first size
// bytes are zero.
void* Alloc(size_t size, const char* file, int line, bool clear);
// A pool element when the pools are on and the size has a class, else a C-heap
// block with header. Null only when size + 16 does not fit below 0xFFFFFFFF; a
// failed C-heap request ends the process (OutOfMemory_Handler).
void* AllocBlock(size_t size, const char* file, int line, bool clear);
// A pool element of the size's class (whole element zeroed when asked), or
// null while the pools are off or for sizes without a class.
void* AllocPooled(size_t size, bool clear);
// Nothing for null. Pool elements go back to their pool, header blocks to the
// C heap (totals lowered); any other address is passed to the C library's free.
void Free(void* p);
// Null p: null for size 0, else a new zeroed block. Otherwise the same block
// when its capacity (class size or header size) is at least size, else a new
// zeroed block holding a copy of the old block's whole capacity (the old one
// is freed). A block the allocator does not know is a fatal error.
void* ReAlloc(void* p, size_t size, const char* file, int line);
// ReAlloc of *pp stored back into *pp.
void SetLength(void** pp, size_t size, const char* file, int line);
template <class T>
inline void SetLength(T** pp, size_t size, const char* file, int line)
{
    *pp = static_cast<T*>(ReAlloc(*pp, size, file, line));
}
// True only for blocks that carry the heap header (pool elements and foreign
// blocks give false).
bool IsAllocated(const void* p);

// Bytes requested by, and number of, live C-heap blocks (pool elements and
// cached blocks are not counted).
int64_t HeapBytes();
int64_t HeapBlocks();
// Bytes (headers included) of the freed heap blocks the running threads keep
// for reuse. A thread keeps at most kHeapBinBlocks blocks of a size bin and at
// most kHeapCacheBytes in all, and frees them when it ends. Always 0 in builds
// without pools.
int64_t CachedHeapBytes();
constexpr int32_t kHeapBinBlocks = 64;
constexpr int64_t kHeapCacheBytes = int64_t{1} << 20;
// Writes "Total memory used = %d(0x%08lx) bytes\n" with the heap-byte total.
int FormatTotals(char* out, size_t size);
// Called when the main loop is entered; this build keeps no statistics.
void ReportStatistics();

// Read-only view of one pool, for diagnostics and tests. The calling thread's
// cached elements go back to the pool first; elements other threads keep in
// their caches count as in use.
struct PoolInfo {
    int elementSize;
    int pages;
    int inUse;
    int freeCount;
};
// The pool serving a request of the given size; false when the size has no
// pool or the pools are not in use.
bool GetPoolInfo(size_t requestSize, PoolInfo* info);

} // namespace MemoryManager

// Shows "Out of Memory!" titled "Fatal Memory Error" (unless headless), prints
// "Out of Memory allocating %zu bytes\n" to standard output and ends the
// process with exit code -1.
[[noreturn]] void OutOfMemory_Handler(size_t requestedSize);
// Set from the "-headless" option: no message box, only the printed line.
void OutOfMemory_SetHeadless(bool headless);

// Runtime wrappers used by the value runtime and the compiled game.
void* Mem_Alloc(size_t size);
void* Mem_ReAlloc(void* p, size_t size);
void Mem_Free(void* p);
void VM_Free(void* p);

// Memory trace. No trace file is ever opened in this build, so sections and
// events are accepted and dropped. Callers pass script text as an argument of
// "%s", never as the format.
inline void MemoryTrace_Begin(const char*) {}
inline void MemoryTrace_End() {}
__attribute__((format(printf, 1, 2))) inline void MemoryTrace_Event(const char* format, ...) { (void)format; }
inline void MemoryTrace_NextFrame() {}
// The calling thread's native call stack as text, one line a frame from the
// innermost out (this function's own frame left out), "%i: %s - 0x%0X\r\n":
// the frame's number counted down to 0 for the outermost, the symbol's name and
// the low 32 bits of its address; at most 100 frames. A new block the caller
// frees (MemoryManager::Free); null when nothing was captured.
char* MemoryTrace_BackTrace();
