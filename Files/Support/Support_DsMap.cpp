// The map class: fixed buckets for iteration order, a growing index for lookups.
#include <cmath>
#include <cstring>

#include "Files/Base/CRC32.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {
const char kSource[] = "Files/Support/Support_DsMap.cpp";

inline uint32_t HashDouble(double d) { return CRC32_Step8(0xFFFFFFFFu, &d); }

// RValue_Compare(a, b, DsPrecision) == 0, with the two common kinds of keys
// (plain numbers, texts) tested in place.
bool SameKey(const RValue* a, const RValue* b)
{
    if (a->kind == KIND_NUMBER && b->kind == KIND_NUMBER)
        return DsPrecision >= std::fabs(a->val - b->val);
    if (a->kind == KIND_STRING && b->kind == KIND_STRING && a->pRefString && b->pRefString && a->pRefString->text &&
        b->pRefString->text)
        return a->pRefString == b->pRefString || std::strcmp(a->pRefString->text, b->pRefString->text) == 0;
    return RValue_Compare(a, b, DsPrecision) == 0;
}
// The key's hash; numbers are hashed inline.
inline uint32_t HashKey(const RValue* key)
{
    switch (RValue_Kind(key)) {
    case KIND_NUMBER:
        return HashDouble(key->val);
    case KIND_STRING:
        return CRC32_String(key->pRefString ? key->pRefString->text : nullptr);
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_VEC3:
    case KIND_OBJECT:
    case KIND_VEC4:
    case KIND_VEC44:
    case KIND_ACCESSOR:
        return CRC32_Step8(0xFFFFFFFFu, &key->v64);
    case KIND_UNDEFINED:
    case KIND_UNSET:
        return 0;
    default: {
        RValue copy = *key; // RValue_ToReal only reads numbers of these kinds
        return HashDouble(RValue_ToReal(&copy));
    }
    }
}
} // namespace

uint32_t DsMap_HashKey(const RValue* key)
{
    return HashKey(key);
}

CDS_Map::CDS_Map(int32_t buckets)
{
    if (buckets < 1)
        buckets = 1;
    m_mask = buckets - 1;
    m_buckets = static_cast<Bucket*>(
        MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(buckets), kSource, __LINE__, true));
}

CDS_Map::~CDS_Map()
{
    Clear();
    MemoryManager::Free(m_buckets);
    MemoryManager::Free(m_index);
}

CDS_Map::Node* CDS_Map::FindNode(const RValue* key, uint32_t hash) const
{
    const Slot* index = m_index;
    const uint32_t mask = m_indexMask;
    if (!index)
        return nullptr;
    if (key->kind == KIND_NUMBER) {
        // The common number key, compared in place against number keys.
        const double number = key->val;
        const double precision = DsPrecision;
        for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
            Node* node = index[i].node;
            if (!node)
                return nullptr;
            if (index[i].hash != hash)
                continue;
            const RValue& stored = node->pair.key;
            if (stored.kind == KIND_NUMBER ? precision >= std::fabs(stored.val - number)
                                           : RValue_Compare(&stored, key, DsPrecision) == 0)
                return node;
        }
    }
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        Node* node = index[i].node;
        if (!node)
            return nullptr;
        if (index[i].hash == hash && SameKey(&node->pair.key, key))
            return node;
    }
}

void CDS_Map::IndexInsert(Node* node)
{
    uint32_t i = node->hash & m_indexMask;
    while (m_index[i].node)
        i = (i + 1) & m_indexMask;
    m_index[i] = {node->hash, node};
}

void CDS_Map::IndexRemove(const Node* node)
{
    uint32_t hole = node->hash & m_indexMask;
    while (m_index[hole].node != node)
        hole = (hole + 1) & m_indexMask;
    // Backward shift: every later slot of the run whose home lies at or before
    // the hole moves into it, which keeps each hash's slots in their order.
    for (uint32_t i = (hole + 1) & m_indexMask; m_index[i].node; i = (i + 1) & m_indexMask) {
        const uint32_t home = m_index[i].hash & m_indexMask;
        if (((i - home) & m_indexMask) >= ((i - hole) & m_indexMask)) {
            m_index[hole] = m_index[i];
            hole = i;
        }
    }
    m_index[hole] = {0, nullptr};
}

void CDS_Map::IndexGrow()
{
    // Twice the size, every node entered again in bucket order (insertion order within a bucket).
    const uint32_t size = m_index ? (m_indexMask + 1) * 2 : 16;
    MemoryManager::Free(m_index);
    m_index = static_cast<Slot*>(MemoryManager::Alloc(sizeof(Slot) * size, kSource, __LINE__, true));
    m_indexMask = size - 1;
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next)
            IndexInsert(n);
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash)
{
    if (!m_index || static_cast<uint32_t>(m_count + 1) * 2 > m_indexMask + 1)
        IndexGrow();
    auto* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), kSource, __LINE__, false));
    node->hash = hash;
    node->next = nullptr;
    RValue_Copy(&node->pair.key, key);
    RValue_Copy(&node->pair.value, value);
    Bucket& bucket = m_buckets[hash & static_cast<uint32_t>(m_mask)];
    node->previous = bucket.last;
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    IndexInsert(node);
    ++m_count;
}

void CDS_Map::Unlink(Node* node)
{
    Bucket& bucket = m_buckets[node->hash & static_cast<uint32_t>(m_mask)];
    (node->previous ? node->previous->next : bucket.first) = node->next;
    (node->next ? node->next->previous : bucket.last) = node->previous;
    IndexRemove(node);
    --m_count;
}

DsMapPair* CDS_Map::Find(const RValue* key)
{
    Node* n = FindNode(key, HashKey(key));
    return n ? &n->pair : nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    uint32_t hash = HashKey(key);
    if (FindNode(key, hash))
        return false;
    Append(key, value, hash);
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous)
{
    uint32_t hash = HashKey(key);
    Node* n = FindNode(key, hash);
    if (!n) {
        if (previous) {
            RValue_Free(previous);
            RValue_Copy(previous, value);
        }
        Append(key, value, hash);
        return;
    }
    if (previous) {
        RValue_Free(previous);
        RValue_Copy(previous, &n->pair.value);
    }
    RValue_Assign(&n->pair.key, key);
    RValue_Assign(&n->pair.value, value);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    uint32_t hash = HashKey(key);
    Node* n = FindNode(key, hash);
    if (!n) {
        Append(key, value, hash);
        return false;
    }
    RValue_Assign(&n->pair.value, value);
    return true;
}

bool CDS_Map::Delete(const RValue* key)
{
    Node* n = FindNode(key, HashKey(key));
    if (!n)
        return false;
    Unlink(n);
    RValue_Free(&n->pair.key);
    RValue_Free(&n->pair.value);
    MemoryManager::Free(n);
    return true;
}

bool CDS_Map::AddKeyValue(const char* key, double number, const char* text)
{
    RValue k, v;
    RValue_SetUndefined(&k);
    RValue_SetString(&k, key);
    RValue_SetUndefined(&v);
    if (text)
        RValue_SetString(&v, text);
    else
        RValue_SetReal(&v, number);
    bool added = Add(&k, &v);
    RValue_Free(&k);
    RValue_Free(&v);
    return added;
}

DsMapPair* CDS_Map::FindFirst()
{
    for (int32_t b = 0; b <= m_mask; ++b)
        if (m_buckets[b].first)
            return &m_buckets[b].first->pair;
    return nullptr;
}

DsMapPair* CDS_Map::FindLast()
{
    for (int32_t b = m_mask; b >= 0; --b)
        if (m_buckets[b].last)
            return &m_buckets[b].last->pair;
    return nullptr;
}

DsMapPair* CDS_Map::FindNext(const RValue* key)
{
    bool found = false;
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            if (found)
                return &n->pair;
            found = RValue_Compare(key, &n->pair.key, DsPrecision) == 0;
        }
    return nullptr;
}

DsMapPair* CDS_Map::FindPrevious(const RValue* key)
{
    Node* before = nullptr;
    for (int32_t b = 0; b <= m_mask; ++b)
        for (Node* n = m_buckets[b].first; n; n = n->next) {
            if (RValue_Compare(key, &n->pair.key, DsPrecision) == 0)
                return before ? &before->pair : nullptr;
            before = n;
        }
    return nullptr;
}

void CDS_Map::FreeNodes(bool followMarks)
{
    for (int32_t b = 0; b <= m_mask; ++b) {
        Node* n = m_buckets[b].first;
        m_buckets[b].first = m_buckets[b].last = nullptr;
        while (n) {
            Node* next = n->next;
            if (followMarks)
                Ds_DestroyMarked(&n->pair.value);
            n->pair.value.kind &= KIND_MASK;
            RValue_Free(&n->pair.key);
            RValue_Free(&n->pair.value);
            MemoryManager::Free(n);
            n = next;
        }
    }
    if (m_index)
        std::memset(m_index, 0, sizeof(Slot) * (m_indexMask + 1));
    m_count = 0;
}

void CDS_Map::Clear()
{
    DsMutexGuard lock;
    DsClearingScope clearing(this);
    FreeNodes(true);
}

void CDS_Map::Copy(const CDS_Map* source)
{
    if (source == this)
        return;
    FreeNodes(false);
    if (source)
        source->ForEach([this](const DsMapPair& pair) { Append(&pair.key, &pair.value, HashKey(&pair.key)); });
}
