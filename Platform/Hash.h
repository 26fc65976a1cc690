#pragma once
// CHash<T>: a chained hash table from int32 keys to T pointers with a fixed
// power-of-two bucket count (a key's bucket is key AND mask). Nodes are linked
// at the tail of their bucket; duplicate keys are allowed and a lookup finds
// the one nearest the head. Storage comes from the memory manager
// ("Platform/Hash"). Not thread-safe.
//
// Disposal modes of Delete and Clear: 1 delete the value (through its virtual
// destructor), 2 free the value's block, 3 destroy the value in place and free
// its block, anything else leave the value alone.
#include <cstdint>

#include "Platform/MemoryManager.h"

template <class T>
class CHash {
public:
    struct Node {
        Node* prev;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* head;
        Node* tail;
    };

    // bucketCount: a power of two. With nonNegativeKeys a negative key is
    // answered as absent without looking.
    explicit CHash(int bucketCount, bool nonNegativeKeys = false)
        : m_buckets(static_cast<Bucket*>(MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(bucketCount),
                                                               "Platform/Hash", __LINE__, true))),
          m_mask(bucketCount - 1), m_nonNegativeKeys(nonNegativeKeys)
    {
    }
    ~CHash()
    {
        Clear(0);
        MemoryManager::Free(m_buckets);
    }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    Node* Insert(int32_t key, T* value)
    {
        auto* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "Platform/Hash", __LINE__, true));
        node->key = key;
        node->value = value;
        Bucket& b = m_buckets[key & m_mask];
        node->prev = b.tail;
        if (b.tail != nullptr)
            b.tail->next = node;
        else
            b.head = node;
        b.tail = node;
        ++m_count;
        return node;
    }

    T* Find(int32_t key) const
    {
        Node* node = FindNode(key);
        return node != nullptr ? node->value : nullptr;
    }

    bool Delete(int32_t key, int mode)
    {
        Node* node = FindNode(key);
        if (node == nullptr)
            return false;
        Unlink(node);
        Dispose(node->value, mode);
        MemoryManager::Free(node);
        --m_count;
        return true;
    }

    bool Remove(int32_t key) { return Delete(key, 0); }

    // Empties every bucket, from the last to the first, disposing of values by mode.
    void Clear(int mode) { ClearWith(mode, &CHash::Dispose); }

    Bucket* Buckets() const { return m_buckets; }
    int Mask() const { return m_mask; }
    int Count() const { return m_count; }

    static void Dispose(T* value, int mode)
    {
        if (value == nullptr)
            return;
        switch (mode) {
        case 1: delete value; break;
        case 2: MemoryManager::Free(value); break;
        case 3:
            value->~T();
            MemoryManager::Free(value);
            break;
        default: break;
        }
    }

    // Hash_DeleteAll's disposal, for values without a virtual destructor:
    // mode 1 deletes, modes 2 and 3 free the block.
    static void DisposePlain(T* value, int mode)
    {
        if (value == nullptr)
            return;
        if (mode == 1)
            delete value;
        else if (mode == 2 || mode == 3)
            MemoryManager::Free(value);
    }

    void ClearWith(int mode, void (*dispose)(T*, int))
    {
        for (int i = m_mask; i >= 0; --i) {
            Node* node = m_buckets[i].head;
            m_buckets[i].head = nullptr;
            m_buckets[i].tail = nullptr;
            while (node != nullptr) {
                Node* next = node->next;
                dispose(node->value, mode);
                MemoryManager::Free(node);
                --m_count;
                node = next;
            }
        }
    }

private:
    Node* FindNode(int32_t key) const
    {
        if (m_nonNegativeKeys && key < 0)
            return nullptr;
        for (Node* node = m_buckets[key & m_mask].head; node != nullptr; node = node->next) {
            if (node->key == key)
                return node;
        }
        return nullptr;
    }

    void Unlink(Node* node)
    {
        Bucket& b = m_buckets[node->key & m_mask];
        if (node->prev != nullptr)
            node->prev->next = node->next;
        else
            b.head = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        else
            b.tail = node->prev;
    }

    Bucket* m_buckets;
    int32_t m_mask;
    int32_t m_count = 0;
    bool m_nonNegativeKeys;
};

// Clear for tables whose values have no virtual destructor (plain delete).
template <class T>
void Hash_DeleteAll(CHash<T>* table, int mode)
{
    table->ClearWith(mode, &CHash<T>::DisposePlain);
}

// Walks a table bucket by bucket: {bucket index (-1 when finished), node, table}.
template <class T>
struct CHashIterator {
    int bucketIndex = 0;
    typename CHash<T>::Node* node = nullptr;
    const CHash<T>* table = nullptr;

    // From bucketIndex on, the first non-empty bucket's head becomes the
    // current node and its value is returned; past the last bucket the
    // iterator ends (index -1, node null) and null is returned.
    T* FirstFromBucket()
    {
        for (; bucketIndex <= table->Mask(); ++bucketIndex) {
            node = table->Buckets()[bucketIndex].head;
            if (node != nullptr)
                return node->value;
        }
        bucketIndex = -1;
        node = nullptr;
        return nullptr;
    }

    T* Begin(const CHash<T>* t)
    {
        table = t;
        bucketIndex = 0;
        node = nullptr;
        return FirstFromBucket();
    }

    // The next node of the chain, else the head of the next non-empty bucket.
    T* Next()
    {
        if (node == nullptr)
            return nullptr;
        node = node->next;
        if (node != nullptr)
            return node->value;
        ++bucketIndex;
        return FirstFromBucket();
    }
};

template <class T>
T* Hash_IterNext(CHashIterator<T>* it)
{
    return it->FirstFromBucket();
}
