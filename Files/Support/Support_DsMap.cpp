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

// The byte length of a holder's text. The holder's length is the text's
// length cut to 32 bits, so it is exact when the text ends there; a text of
// 2 GiB or more is measured.
inline size_t TextLength(const RefString* s)
{
    const int32_t n = s->length;
    return n >= 0 && s->text[n] == 0 ? static_cast<size_t>(n) : std::strlen(s->text);
}

// RValue_Compare(a, b, DsPrecision) == 0, with the two common kinds of keys
// (plain numbers, texts) tested in place.
bool SameKey(const RValue* a, const RValue* b)
{
    if (a->kind == KIND_NUMBER && b->kind == KIND_NUMBER)
        return DsPrecision >= std::fabs(a->val - b->val);
    if (a->kind == KIND_STRING && b->kind == KIND_STRING && a->pRefString && b->pRefString && a->pRefString->text &&
        b->pRefString->text) {
        if (a->pRefString == b->pRefString)
            return true;
        // Equal texts have equal holder lengths.
        if (a->pRefString->length != b->pRefString->length)
            return false;
        const size_t n = TextLength(a->pRefString);
        return n == TextLength(b->pRefString) && std::memcmp(a->pRefString->text, b->pRefString->text, n) == 0;
    }
    return RValue_Compare(a, b, DsPrecision) == 0;
}
// The tag byte of an occupied index slot.
inline uint8_t TagOf(uint32_t hash) { return static_cast<uint8_t>(0x80 | (hash >> 25)); }

// The hash of keys other than plain numbers.
[[gnu::noinline]] uint32_t HashOtherKey(const RValue* key)
{
    switch (RValue_Kind(key)) {
    case KIND_NUMBER:
        return HashDouble(key->val);
    case KIND_STRING:
        if (!key->pRefString || !key->pRefString->text)
            return CRC32_String(nullptr);
        return CRC32_Data(key->pRefString->text, TextLength(key->pRefString));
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

// The key's hash; plain numbers and short texts are hashed inline.
[[gnu::always_inline]] inline uint32_t HashKey(const RValue* key)
{
    if (key->kind == KIND_NUMBER)
        return HashDouble(key->val);
    if (key->kind == KIND_STRING && key->pRefString && key->pRefString->text) {
        const size_t n = TextLength(key->pRefString);
        if (n < CRC32_kShortInput)
            return CRC32_UpdateShort(key->pRefString->text, n, 0xFFFFFFFFu);
    }
    return HashOtherKey(key);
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

[[gnu::always_inline]] inline CDS_Map::Node* CDS_Map::FindNode(const RValue* key, uint32_t hash) const
{
    Node* const* nodes = m_index;
    const uint8_t* tags = m_indexTags;
    const uint32_t mask = m_indexMask;
    if (!nodes)
        return nullptr;
    const uint8_t tag = TagOf(hash);
    // The first node along the probe with the key's hash whose key is the same.
    auto probe = [&](auto same) -> Node* {
        for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
            if (tags[i] != tag) {
                if (tags[i] == 0)
                    return nullptr;
                continue;
            }
            Node* node = nodes[i];
            if (node->hash == hash && same(node->pair.key))
                return node;
        }
    };
    if (key->kind == KIND_NUMBER) {
        // The common number key, compared in place against number keys.
        const double number = key->val;
        const double precision = DsPrecision;
        return probe([&](const RValue& stored) {
            return stored.kind == KIND_NUMBER ? precision >= std::fabs(stored.val - number)
                                              : RValue_Compare(&stored, key, DsPrecision) == 0;
        });
    }
    return probe([key](const RValue& stored) { return SameKey(&stored, key); });
}

void CDS_Map::IndexInsert(uint32_t hash, Node* node)
{
    uint32_t i = hash & m_indexMask;
    while (m_indexTags[i])
        i = (i + 1) & m_indexMask;
    m_index[i] = node;
    m_indexHashes[i] = hash;
    m_indexTags[i] = TagOf(hash);
}

void CDS_Map::IndexRemove(const Node* node)
{
    const uint32_t mask = m_indexMask;
    uint32_t hole = node->hash & mask;
    while (m_indexTags[hole] == 0 || m_index[hole] != node)
        hole = (hole + 1) & mask;
    // Backward shift: every later slot of the run whose home lies at or before
    // the hole moves into it, which keeps each hash's slots in their order.
    for (uint32_t i = (hole + 1) & mask; m_indexTags[i]; i = (i + 1) & mask) {
        const uint32_t home = m_indexHashes[i] & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_index[hole] = m_index[i];
            m_indexHashes[hole] = m_indexHashes[i];
            m_indexTags[hole] = m_indexTags[i];
            hole = i;
        }
    }
    m_indexTags[hole] = 0;
}

void CDS_Map::IndexGrow()
{
    // Twice the size, the slots entered again from the old index (no node is
    // read). The walk starts after an empty slot, so a run of slots that
    // wraps past the end is entered in its order, and the slots of one hash
    // stay in insertion order.
    Node** oldNodes = m_index;
    const uint32_t* oldHashes = m_indexHashes;
    const uint8_t* oldTags = m_indexTags;
    const uint32_t oldSize = oldNodes ? m_indexMask + 1 : 0;
    const uint32_t size = oldNodes ? oldSize * 2 : 16;
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(
        (sizeof(Node*) + sizeof(uint32_t) + sizeof(uint8_t)) * size, kSource, __LINE__, false));
    m_index = reinterpret_cast<Node**>(block);
    m_indexHashes = reinterpret_cast<uint32_t*>(block + sizeof(Node*) * size);
    m_indexTags = block + (sizeof(Node*) + sizeof(uint32_t)) * size;
    std::memset(m_indexTags, 0, size);
    m_indexMask = size - 1;
    if (oldNodes) {
        uint32_t start = 0;
        while (oldTags[start]) // the index is at most three quarters full
            ++start;
        for (uint32_t k = 1; k <= oldSize; ++k) {
            const uint32_t i = (start + k) & (oldSize - 1);
            if (oldTags[i])
                IndexInsert(oldHashes[i], oldNodes[i]);
        }
        MemoryManager::Free(oldNodes);
    }
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash)
{
    // At most three quarters full: a probe reads a tag byte a slot, so its longer runs stay cheap.
    if (!m_index || (static_cast<uint64_t>(m_count) + 1) * 4 > (static_cast<uint64_t>(m_indexMask) + 1) * 3)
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
    IndexInsert(hash, node);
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
        std::memset(m_indexTags, 0, m_indexMask + 1);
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
