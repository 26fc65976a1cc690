#pragma once
// CHashMap<K, V>: open addressing with Robin Hood probing over 31-bit hashes
// (a stored hash of 0 marks an empty entry). Text keys (const char*) hash with
// Hash_String and are stored as pointers, not copied; integer keys hash to
// key + 1. The capacity (a power of two) doubles when an insertion finds the
// count above (int)(capacity x 0.6). Lookups compare the hash first and the
// key itself after a hash match, so two keys sharing a hash stay apart.
// Storage comes from the memory manager. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/MemoryManager.h"

// The published MurmurHash3 x86 32-bit hash.
uint32_t MurmurHash3_32(const void* bytes, int length, uint32_t seed);
// MurmurHash3_32 of the text's bytes with seed 0.
uint32_t Hash_String(const char* text);
// True when the two zero-terminated texts are byte for byte equal.
bool String_Compare(const char* a, const char* b);

template <class K>
struct CHashMapKey;

template <>
struct CHashMapKey<const char*> {
    static uint32_t Hash(const char* key) { return Hash_String(key); }
    static bool Equal(const char* a, const char* b) { return a == b || String_Compare(a, b); }
};

template <class K>
    requires std::is_integral_v<K>
struct CHashMapKey<K> {
    static uint32_t Hash(K key) { return static_cast<uint32_t>(key) + 1u; }
    static bool Equal(K a, K b) { return a == b; }
};

template <class K, class V>
class CHashMap {
    static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                  "entries are zero-filled and moved as plain bytes");

public:
    struct Entry {
        K key;
        V value;
        uint32_t hash;
    };

    explicit CHashMap(int capacity = 8) : m_capacity(capacity) { Init(); }
    ~CHashMap() { MemoryManager::Free(m_entries); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // Empties the map to a fresh zero-filled array of the current capacity.
    void Init()
    {
        MemoryManager::Free(m_entries);
        m_mask = m_capacity - 1;
        m_count = 0;
        m_growThreshold = Threshold(m_capacity);
        m_entries = static_cast<Entry*>(MemoryManager::Alloc(sizeof(Entry) * static_cast<size_t>(m_capacity),
                                                             "Platform/MemoryManager", __LINE__, true));
    }
    // Empties the map with a new capacity (a power of two).
    void Init(int capacity)
    {
        m_capacity = capacity;
        Init();
    }

    // Index of the key's entry, or -1.
    int Find(K key) const
    {
        const uint32_t h = KeyHash(key);
        int i = static_cast<int>(h & static_cast<uint32_t>(m_mask));
        for (int d = 0; m_entries[i].hash != 0; ++d) {
            if (m_entries[i].hash == h && CHashMapKey<K>::Equal(m_entries[i].key, key))
                return i;
            if (d > ProbeDistance(i))
                break;
            i = (i + 1) & m_mask;
        }
        return -1;
    }
    int FindIndex(K key) const { return Find(key); }

    // The value stored under the key, or null.
    V* FindValue(K key)
    {
        int i = Find(key);
        return i < 0 ? nullptr : &m_entries[i].value;
    }

    // Adds the key, or replaces the value of an equal key. Returns the entry
    // that holds the key; null for a key whose 31-bit hash is 0 (it cannot be
    // told from an empty entry and is not stored).
    Entry* Insert(K key, V value)
    {
        if (m_growThreshold < m_count)
            Grow();
        Entry carried{key, value, KeyHash(key)};
        if (carried.hash == 0)
            return nullptr;
        ++m_count;
        Entry* placed = nullptr;
        int i = static_cast<int>(carried.hash & static_cast<uint32_t>(m_mask));
        for (int d = 0;; ++d, i = (i + 1) & m_mask) {
            Entry& e = m_entries[i];
            if (e.hash == 0) {
                e = carried;
                return placed ? placed : &e;
            }
            const int distance = ProbeDistance(i);
            if (distance < d) {
                Entry displaced = e;
                e = carried;
                carried = displaced;
                if (placed == nullptr)
                    placed = &e;
                d = distance;
            } else if (distance == d && e.hash == carried.hash && CHashMapKey<K>::Equal(e.key, carried.key)) {
                e.key = carried.key;
                e.value = carried.value;
                --m_count;
                return placed ? placed : &e;
            }
        }
    }

    // Removes entry i, shifting the entries after it back into place.
    void RemoveAt(int i)
    {
        int j = (i + 1) & m_mask;
        while (m_entries[j].hash != 0 && ProbeDistance(j) != 0) {
            m_entries[i] = m_entries[j];
            i = j;
            j = (j + 1) & m_mask;
        }
        m_entries[i] = Entry{};
        --m_count;
    }

    // Removes the key; false when absent.
    bool Remove(K key)
    {
        int i = Find(key);
        if (i < 0)
            return false;
        RemoveAt(i);
        return true;
    }

    // The value of the n-th used entry in table order (its key through keyOut),
    // or null when n is outside 0 .. count - 1.
    V* GetNth(int n, K* keyOut)
    {
        if (n < 0 || n >= m_count)
            return nullptr;
        for (int i = 0; i < m_capacity; ++i) {
            if (m_entries[i].hash != 0 && n-- == 0) {
                if (keyOut != nullptr)
                    *keyOut = m_entries[i].key;
                return &m_entries[i].value;
            }
        }
        return nullptr;
    }

    // The first used entry at or after index i, or -1: for (i = Next(0); i >= 0; i = Next(i + 1)).
    int Next(int i) const
    {
        for (; i < m_capacity; ++i) {
            if (m_entries[i].hash != 0)
                return i;
        }
        return -1;
    }

    Entry& At(int i) { return m_entries[i]; }
    const Entry& At(int i) const { return m_entries[i]; }
    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    int GrowThreshold() const { return m_growThreshold; }

    // Doubles the capacity and re-inserts every entry in old-array order.
    void Grow()
    {
        Entry* old = m_entries;
        const int oldCapacity = m_capacity;
        m_entries = nullptr;
        m_capacity *= 2;
        Init();
        for (int i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0)
                Insert(old[i].key, old[i].value);
        }
        MemoryManager::Free(old);
    }

private:
    static uint32_t KeyHash(K key) { return CHashMapKey<K>::Hash(key) & 0x7FFFFFFFu; }
    static int Threshold(int capacity) { return static_cast<int>(static_cast<float>(capacity) * 0.6f); }
    int ProbeDistance(int i) const
    {
        return (m_capacity + i - static_cast<int>(m_entries[i].hash & static_cast<uint32_t>(m_mask))) & m_mask;
    }

    int m_capacity;
    int m_count = 0;
    int m_mask = 0;
    int m_growThreshold = 0;
    Entry* m_entries = nullptr;
};
