#pragma once
// Growable arrays {length, items} over the memory manager:
//   cARRAY_CLASS<T>            pointers to owned objects (length 0 deletes them)
//   cARRAY_CLASS_NO_DELETE<T>  pointers to objects owned elsewhere
//   cARRAY_STRUCTURE<T>        the elements themselves (plain data)
//   cARRAY_MEMORY<T>           pointers to separately allocated blocks (length 0
//                              frees those that are memory-manager heap blocks)
// SetLength(n): n equal to the length does nothing; n = 0 releases the elements
// as above and frees the storage; any other n reallocates the storage to n
// entries, entries beyond the old length being zero (null). Shrinking releases
// nothing. The destructor frees the storage only. Not thread-safe.
#include <cstring>
#include <type_traits>

#include "Platform/MemoryManager.h"

template <class Item, class Policy>
class cARRAY_Base {
    static_assert(std::is_trivially_copyable_v<Item>, "entries are moved as plain bytes");

public:
    cARRAY_Base() = default;
    ~cARRAY_Base() { MemoryManager::Free(m_items); }
    cARRAY_Base(const cARRAY_Base&) = delete;
    cARRAY_Base& operator=(const cARRAY_Base&) = delete;

    void SetLength(int n)
    {
        if (n == m_length)
            return;
        if (n <= 0) {
            Policy::ReleaseAll(m_items, m_length);
            MemoryManager::Free(m_items);
            m_items = nullptr;
            m_length = 0;
            return;
        }
        MemoryManager::SetLength(&m_items, sizeof(Item) * static_cast<size_t>(n), Policy::kTag, __LINE__);
        // A block that already had room is handed back as it was: clear the new entries.
        if (n > m_length)
            std::memset(static_cast<void*>(m_items + m_length), 0, sizeof(Item) * static_cast<size_t>(n - m_length));
        m_length = n;
    }

    // SetLength (length + 1), then the entries from index on move up one place.
    void Insert(int index, const Item& value)
    {
        SetLength(m_length + 1);
        std::memmove(static_cast<void*>(m_items + index + 1), m_items + index,
                     sizeof(Item) * static_cast<size_t>(m_length - 1 - index));
        m_items[index] = value;
    }
    // SetLength (length + 1), then the value is stored last.
    void Append(const Item& value)
    {
        SetLength(m_length + 1);
        m_items[m_length - 1] = value;
    }

    int Length() const { return m_length; }
    Item* Data() { return m_items; }
    const Item* Data() const { return m_items; }
    Item& operator[](int i) { return m_items[i]; }
    const Item& operator[](int i) const { return m_items[i]; }

private:
    int m_length = 0;
    Item* m_items = nullptr;
};

namespace cARRAY_Policy {
template <class T>
struct DeleteObjects {
    static constexpr const char* kTag = "Platform/cARRAY_CLASS";
    static void ReleaseAll(T** items, int length)
    {
        for (int i = 0; i < length; ++i) {
            delete items[i];
            items[i] = nullptr;
        }
    }
};
struct ForgetPointers {
    static constexpr const char* kTag = "Platform/cARRAY_CLASS_NO_DELETE";
    template <class T>
    static void ReleaseAll(T** items, int length)
    {
        for (int i = 0; i < length; ++i)
            items[i] = nullptr;
    }
};
struct PlainElements {
    static constexpr const char* kTag = "Platform/cARRAY_STRUCTURE";
    template <class T>
    static void ReleaseAll(T*, int)
    {
    }
};
struct FreeHeapBlocks {
    static constexpr const char* kTag = "Platform/cARRAY_MEMORY";
    template <class T>
    static void ReleaseAll(T** items, int length)
    {
        for (int i = 0; i < length; ++i) {
            if (MemoryManager::IsAllocated(items[i]))
                MemoryManager::Free(const_cast<std::remove_const_t<T>*>(items[i]));
            items[i] = nullptr;
        }
    }
};
} // namespace cARRAY_Policy

template <class T>
using cARRAY_CLASS = cARRAY_Base<T*, cARRAY_Policy::DeleteObjects<T>>;
template <class T>
using cARRAY_CLASS_NO_DELETE = cARRAY_Base<T*, cARRAY_Policy::ForgetPointers>;
template <class T>
using cARRAY_STRUCTURE = cARRAY_Base<T, cARRAY_Policy::PlainElements>;
template <class T = char>
using cARRAY_MEMORY = cARRAY_Base<T*, cARRAY_Policy::FreeHeapBlocks>;
