#pragma once
// CBucket<element size, page bytes, registered>: a pool of fixed-size elements
// carved from pages that are taken from the process heap and never returned.
// A page is one block of page bytes + element size + header bytes; its first
// word links to the next page and, in registered pools, its second word points
// to the owning pool and its byte range is entered in the memory manager's
// page table (so MemoryManager::Free finds the pool of any element). Elements
// start at the first multiple of the element size after the header; a page
// holds page bytes / element size - 1 of them. Free elements form a list
// threaded through their first word.
//
// Not locked: the memory manager's pools run under its lock, private pools
// (registered = 0) are used from one thread.
//
// With VL_NO_MEMORY_POOLS=1 every element is its own C-heap block, so that
// address sanitizers see each element; a private pool still answers false for
// addresses it did not hand out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if VL_NO_MEMORY_POOLS
#include <unordered_set>
#endif

namespace MemoryManager_Detail {
// A page block from the process heap; ends the process when none is left.
void* AllocPage(size_t bytes);
// Enters [first, last] (inclusive) in the page table of registered pages.
void RegisterPage(uintptr_t first, uintptr_t last);
// Orderly stop on a corrupted allocator state.
[[noreturn]] void Fatal(const char* message);
}

class CBucketBase {
public:
    // Virtual operations, in slot order.
    virtual void Init() = 0;
    virtual void CheckFreeList() = 0;
    virtual int GetElementSize() const = 0;
    virtual bool FreeElement(void* p) = 0;

protected:
    constexpr CBucketBase() = default;
    ~CBucketBase() = default;
};

template <int ElementSize, int PageBytes, int Registered>
class CBucket final : public CBucketBase {
    static_assert(ElementSize >= static_cast<int>(sizeof(void*)) && (ElementSize & (ElementSize - 1)) == 0,
                  "element size must be a power of two that holds a pointer");
    static_assert(PageBytes / ElementSize >= 2, "a page must hold at least one element");

public:
    static constexpr size_t kHeaderBytes = Registered ? 2 * sizeof(void*) : sizeof(void*);
    static constexpr int kElementsPerPage = PageBytes / ElementSize - 1;
    static constexpr size_t kPageBlockBytes = static_cast<size_t>(PageBytes) + ElementSize + kHeaderBytes;

    constexpr CBucket() = default;

    void Init() override
    {
        m_pages = nullptr;
        m_freeList = nullptr;
        m_inUse = 0;
        m_freeCount = 0;
    }

    void CheckFreeList() override
    {
        for (void* e = m_freeList; e != nullptr; e = *static_cast<void**>(e)) {
            if (!InElementArea(e))
                MemoryManager_Detail::Fatal("memory pool free list holds an element outside its pages");
        }
    }

    int GetElementSize() const override { return ElementSize; }

    bool FreeElement(void* p) override
    {
#if VL_NO_MEMORY_POOLS
        if (m_live == nullptr || m_live->erase(p) == 0)
            return false;
        std::free(p);
        --m_inUse;
        return true;
#else
        if (!Registered && !InElementArea(p))
            return false;
        *static_cast<void**>(p) = m_freeList;
        m_freeList = p;
        --m_inUse;
        ++m_freeCount;
        return true;
#endif
    }

    void* Alloc(bool clear)
    {
#if VL_NO_MEMORY_POOLS
        void* e = std::malloc(ElementSize);
        if (e == nullptr)
            e = MemoryManager_Detail::AllocPage(ElementSize);
        if (m_live == nullptr)
            m_live = new std::unordered_set<void*>();
        m_live->insert(e);
#else
        if (m_freeList == nullptr)
            AddPage();
        void* e = m_freeList;
        m_freeList = *static_cast<void**>(e);
        --m_freeCount;
#endif
        ++m_inUse;
        if (clear)
            std::memset(e, 0, ElementSize);
        return e;
    }

    int InUseCount() const { return m_inUse; }
    int FreeCount() const { return m_freeCount; }
    int PageCount() const
    {
        int n = 0;
        for (void* page = m_pages; page != nullptr; page = *static_cast<void**>(page))
            ++n;
        return n;
    }

private:
    static uintptr_t FirstElement(const void* page)
    {
        uintptr_t after = reinterpret_cast<uintptr_t>(page) + kHeaderBytes;
        return (after + ElementSize - 1) & ~static_cast<uintptr_t>(ElementSize - 1);
    }

    bool InElementArea(const void* p) const
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        for (void* page = m_pages; page != nullptr; page = *static_cast<void**>(page)) {
            uintptr_t first = FirstElement(page);
            if (a >= first && a < first + static_cast<uintptr_t>(kElementsPerPage) * ElementSize)
                return true;
        }
        return false;
    }

    void AddPage()
    {
        auto* block = static_cast<unsigned char*>(MemoryManager_Detail::AllocPage(kPageBlockBytes));
        std::memset(block + sizeof(void*), 0x78, kPageBlockBytes - sizeof(void*));
        auto** words = reinterpret_cast<void**>(block);
        words[0] = m_pages;
        m_pages = block;
        if constexpr (Registered != 0) {
            words[1] = static_cast<CBucketBase*>(this);
            uintptr_t first = reinterpret_cast<uintptr_t>(block);
            MemoryManager_Detail::RegisterPage(first, first + kPageBlockBytes - 1);
        }
        // Pushed in ascending address order: the highest element is handed out first.
        uintptr_t e = FirstElement(block);
        for (int i = 0; i < kElementsPerPage; ++i, e += ElementSize) {
            *reinterpret_cast<void**>(e) = m_freeList;
            m_freeList = reinterpret_cast<void*>(e);
            ++m_freeCount;
        }
    }

    void* m_pages = nullptr;
    void* m_freeList = nullptr;
    int32_t m_inUse = 0;
    int32_t m_freeCount = 0;
#if VL_NO_MEMORY_POOLS
    std::unordered_set<void*>* m_live = nullptr;
#endif
};
