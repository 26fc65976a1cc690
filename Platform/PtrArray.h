#pragma once
// CPtrArray<T>: a growable array of pointers {items, capacity, count} over the
// memory manager. Owners choose the growth: Add doubles a full array (from 8),
// SetCapacity sets it outright. Not thread-safe.
#include "Platform/MemoryManager.h"

template <class T>
class CPtrArray {
public:
    CPtrArray() = default;
    ~CPtrArray() { MemoryManager::Free(m_items); }
    CPtrArray(const CPtrArray&) = delete;
    CPtrArray& operator=(const CPtrArray&) = delete;

    // The element, or null for an index below 0 or not below the count.
    T* Get(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
    void Set(int index, T* value) { m_items[index] = value; }

    // Storage for n pointers (never below the count); new entries are null.
    void SetCapacity(int n)
    {
        if (n < m_count)
            n = m_count;
        MemoryManager::SetLength(&m_items, sizeof(T*) * static_cast<size_t>(n), "Platform/MemoryManager", __LINE__);
        for (int i = m_capacity; i < n; ++i)
            m_items[i] = nullptr;
        m_capacity = n;
    }

    void Add(T* value)
    {
        if (m_count == m_capacity)
            SetCapacity(m_capacity == 0 ? 8 : m_capacity * 2);
        m_items[m_count++] = value;
    }

    // Forgets the elements, keeping the storage.
    void Clear() { m_count = 0; }

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    T** Data() { return m_items; }

private:
    T** m_items = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};
