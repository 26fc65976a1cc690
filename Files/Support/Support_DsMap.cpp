// The map class: fixed buckets for iteration order, a growing index for lookups.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Files/Base/CRC32.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {
const char kSource[] = "Files/Support/Support_DsMap.cpp";

using DsMapDetail::kEmptyTag;
using DsMapDetail::kGroup;
using DsMapDetail::KeyText;
using DsMapDetail::TagOf;
using DsMapDetail::TextLength;

// The hash of a key about to be stored (its bucket): a number's by the table
// step, whose shorter wait suits this path of dependent stores (the same
// register as DsMap_HashKey's).
[[gnu::always_inline]] inline uint32_t HashToStore(const RValue* key)
{
    if (key->kind == KIND_NUMBER)
        return CRC32_Step8Table(0xFFFFFFFFu, &key->val);
    return DsMap_HashKey(key);
}
} // namespace

alignas(16) uint8_t CDS_Map::s_noIndexTags[16] = {kEmptyTag, kEmptyTag, kEmptyTag, kEmptyTag, kEmptyTag, kEmptyTag,
                                                   kEmptyTag, kEmptyTag, kEmptyTag, kEmptyTag, kEmptyTag, kEmptyTag,
                                                   kEmptyTag, kEmptyTag, kEmptyTag, kEmptyTag};

namespace {
// Kinds whose keys hash and compare by their payload's eight bytes.
bool HashedByPayload(uint32_t kind)
{
    switch (kind) {
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_VEC3:
    case KIND_OBJECT:
    case KIND_VEC4:
    case KIND_VEC44:
    case KIND_ACCESSOR:
        return true;
    default:
        return false;
    }
}
} // namespace

bool DsMapDetail::KeyNumber(const RValue* key, double* number)
{
    const uint32_t kind = RValue_Kind(key);
    if (kind == KIND_NUMBER) {
        *number = key->val;
        return true;
    }
    if (kind == KIND_STRING || kind == KIND_UNDEFINED || kind == KIND_UNSET || HashedByPayload(kind))
        return false;
    RValue copy = *key; // RValue_ToReal only reads numbers of these kinds
    *number = RValue_ToReal(&copy);
    return true;
}

void DsMapDetail::NumberFloor(double precision, uint64_t* floor, double* limit)
{
    // The floor's half is a normal number, whose step is that of its exponent.
    constexpr int kLowest = -1021;
    constexpr int kSpan = 27; // 53 - 26
    if (!(precision <= 0x1p900)) {
        *floor = 0x7FF0000000000000u;
        *limit = HUGE_VAL;
        return;
    }
    int exponent = kLowest;
    if (precision > 0) {
        uint64_t bits;
        std::memcpy(&bits, &precision, 8);
        // precision < 2^above (a subnormal one is taken as the least normal)
        const int above = static_cast<int>(bits >> 52) - 1022;
        exponent = std::max(above + kSpan, kLowest);
    }
    *floor = static_cast<uint64_t>(exponent + 1023) << 52;
    double floorValue;
    std::memcpy(&floorValue, floor, 8);
    *limit = floorValue * (1.0 / (1 << kSpan));
}

uint32_t DsMapDetail::HashOtherKey(const RValue* key)
{
    double number;
    if (KeyNumber(key, &number))
        return CRC32_Start8(&number);
    if (HashedByPayload(RValue_Kind(key)))
        return CRC32_Start8(&key->v64);
    if (RValue_Kind(key) != KIND_STRING)
        return 0; // undefined and unset
    RefString* holder = key->pRefString;
    if (!holder || !holder->text)
        return CRC32_String(nullptr);
    const uint32_t hash = CRC32_Data(holder->text, TextLength(holder));
    holder->hashWord = uint64_t{1} << 32 | hash;
    return hash;
}

CDS_Map::CDS_Map(int32_t buckets) : m_serial(Ds_NewSerial())
{
    if (buckets < 1)
        buckets = 1;
    m_mask = buckets - 1;
    ResetFloor();
    m_buckets = static_cast<Bucket*>(
        MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(buckets), kSource, __LINE__, false));
    std::memset(m_buckets, 0xFF, sizeof(Bucket) * static_cast<size_t>(buckets)); // every end kNoNode
}

CDS_Map::~CDS_Map()
{
    Clear();
    FreeStorage();
    MemoryManager::Free(m_buckets);
}

void CDS_Map::FreeStorage()
{
    for (void*& block : m_smallMemory) {
        MemoryManager::Free(block);
        block = nullptr;
    }
    for (uint32_t b = kSmallBlocks; b < m_blockCount; ++b)
        MemoryManager::Free(m_blocks[b]);
    MemoryManager::Free(m_blocks);
    m_blocks = nullptr;
    m_blockCount = 0;
    m_nodesUsed = 0;
    m_blockEnd = 0;
    m_freeNode = kNoNode;
    MemoryManager::Free(m_slots);
    m_slots = nullptr;
    m_hashes = nullptr;
    m_tags = s_noIndexTags;
    m_indexMask = 0;
}

CDS_Map::Slot* CDS_Map::FindSlotCompared(const RValue* key, Place* place)
{
    double number;
    if (DsMapDetail::KeyNumber(key, &number)) {
        // A precision at or above the floor's limit, or a key of an integer
        // kind, which equals numbers further away, raises the floor first.
        const uint32_t kind = RValue_Kind(key);
        if (kind == KIND_INT32 || kind == KIND_INT64)
            RaiseFloor(0x7FF0000000000000u, HUGE_VAL);
        else if (!(DsPrecision < m_floorPrecision)) {
            uint64_t floor;
            double limit;
            DsMapDetail::NumberFloor(DsPrecision, &floor, &limit);
            RaiseFloor(floor, limit);
        }
    }
    const uint32_t hash = DsMap_HashKey(key);
    const uint32_t indexHash = IndexHash(key, hash);
    if (place)
        place->indexHash = indexHash;
    const char* text = KeyText(key);
    const size_t length = text ? TextLength(key->pRefString) : 0;
    return ProbeSlots(indexHash, [=, this](const Slot& slot) {
        if (HashOf(slot) != indexHash)
            return false;
        const Node* node = slot.address;
        if (node->hash != hash)
            return false;
        // Equal lengths and bytes are the same text; anything else is left to the comparison.
        if (text && node->textLength == length &&
            std::memcmp(length <= kKeptText ? node->text : node->pair.key.pRefString->text, text, length) == 0)
            return true;
        return RValue_Compare(&node->pair.key, key, DsPrecision) == 0;
    }, place ? &place->slot : nullptr);
}

[[gnu::always_inline]] inline uint32_t CDS_Map::IndexHash(const RValue* key, uint32_t hash) const
{
    double number = key->val;
    if (key->kind != KIND_NUMBER && !DsMapDetail::KeyNumber(key, &number))
        return hash;
    uint64_t bits;
    std::memcpy(&bits, &number, 8);
    return AboveFloor(bits) ? DsMapDetail::NumberIndexHash(bits) : hash;
}

void CDS_Map::ResetFloor()
{
    uint64_t floor;
    double limit;
    DsMapDetail::NumberFloor(DsPrecision, &floor, &limit);
    SetFloor(floor, limit);
}

void CDS_Map::RaiseFloor(uint64_t floor, double limit)
{
    if (floor << 1 <= m_floorTwice)
        return;
    SetFloor(floor, limit);
    if (!m_slots)
        return;
    // Every node again, in iteration order: nodes of one hash share a bucket,
    // where they lie in insertion order.
    std::memset(m_tags, kEmptyTag, m_indexMask + 1 + kGroup);
    ForEachNode([this](Node* node) {
        const uint32_t indexHash = IndexHash(&node->pair.key, node->hash);
        const uint32_t place = IndexPlace(indexHash);
        m_slots[place] = SlotOf(indexHash, node);
        m_hashes[place] = indexHash;
        return true;
    });
}

CDS_Map::Slot CDS_Map::SlotOf(uint32_t hash, Node* node)
{
    Slot slot{kBoxed | hash, node};
    if (node->pair.key.kind == KIND_NUMBER && std::isfinite(node->pair.key.val))
        std::memcpy(&slot.key, &node->pair.key.val, 8);
    return slot;
}

void CDS_Map::SetTag(uint32_t slot, uint8_t tag)
{
    m_tags[slot] = tag;
    if (slot < kGroup - 1)
        m_tags[m_indexMask + 1 + slot] = tag;
}

uint32_t CDS_Map::IndexPlace(uint32_t hash)
{
    uint32_t i = hash & m_indexMask;
    uint32_t empty;
    while ((empty = DsMapDetail::GroupEmpties(DsMapDetail::LoadGroup(m_tags + i))) == 0)
        i = (i + kGroup) & m_indexMask;
    i = (i + static_cast<uint32_t>(__builtin_ctz(empty))) & m_indexMask;
    SetTag(i, TagOf(hash));
    return i;
}

void CDS_Map::IndexRemove(uint32_t hole)
{
    const uint32_t mask = m_indexMask;
    // Backward shift: every later slot of the run whose home lies at or before
    // the hole moves into it, which keeps each hash's slots in their order.
    for (uint32_t i = (hole + 1) & mask; m_tags[i] != kEmptyTag; i = (i + 1) & mask) {
        const uint32_t home = m_hashes[i] & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_slots[hole] = m_slots[i];
            m_hashes[hole] = m_hashes[i];
            SetTag(hole, m_tags[i]);
            hole = i;
        }
    }
    SetTag(hole, kEmptyTag);
}

void CDS_Map::IndexGrow()
{
    // Twice the size, the slots entered again from the old index (no node is
    // read). The walk starts after an empty slot, so a run of slots that
    // wraps past the end is entered in its order, and the slots of one hash
    // stay in insertion order.
    Slot* oldSlots = m_slots;
    const uint32_t* oldHashes = m_hashes;
    const uint8_t* oldTags = m_tags;
    const uint32_t oldSize = oldSlots ? m_indexMask + 1 : 0;
    const size_t size = oldSlots ? size_t{oldSize} * 2 : 32;
    auto* block = static_cast<unsigned char*>(
        MemoryManager::Alloc((sizeof(Slot) + sizeof(uint32_t) + 1) * size + kGroup, kSource, __LINE__, false));
    m_slots = reinterpret_cast<Slot*>(block);
    m_hashes = reinterpret_cast<uint32_t*>(block + sizeof(Slot) * size);
    m_tags = block + (sizeof(Slot) + sizeof(uint32_t)) * size;
    std::memset(m_tags, kEmptyTag, size + kGroup);
    m_indexMask = static_cast<uint32_t>(size - 1);
    if (oldSlots) {
        uint32_t start = 0;
        while (oldTags[start] != kEmptyTag) // the index is at most three quarters full
            ++start;
        // The old slots from there, sixteen tags at a time (the old copy of
        // the first tags covers a group that wraps; the size is a multiple
        // of sixteen). The new index is at most three eighths full: its
        // slots are looked at one by one, and its copy of the first tags is
        // made once at the end.
        const uint32_t oldMask = oldSize - 1;
        const uint32_t mask = m_indexMask; // in locals: the tag stores could alias the members
        uint8_t* tags = m_tags;
        Slot* slots = m_slots;
        uint32_t* hashes = m_hashes;
        for (uint32_t k = 1; k <= oldSize; k += kGroup) {
            const uint32_t first = (start + k) & oldMask;
            for (uint32_t full = ~DsMapDetail::GroupEmpties(DsMapDetail::LoadGroup(oldTags + first)) & 0xFFFFu; full;
                 full &= full - 1) {
                const uint32_t i = (first + static_cast<uint32_t>(__builtin_ctz(full))) & oldMask;
                const uint32_t hash = oldHashes[i];
                uint32_t place = hash & mask;
                while (tags[place] != kEmptyTag)
                    place = (place + 1) & mask;
                tags[place] = oldTags[i];
                slots[place] = oldSlots[i];
                hashes[place] = hash;
            }
        }
        std::memcpy(tags + size, tags, kGroup - 1);
        MemoryManager::Free(oldSlots);
    }
}

uint32_t CDS_Map::NewNode()
{
    if (m_freeNode != kNoNode) {
        const uint32_t n = m_freeNode;
        m_freeNode = NodeAt(n)->previous;
        return n;
    }
    const uint32_t n = m_nodesUsed;
    const bool small = n < kSmallNodes;
    const uint32_t block =
        small ? 31 - static_cast<uint32_t>(__builtin_clz(n / kFirstBlock + 1)) : kSmallBlocks + (n - kSmallNodes) / kLargeBlock;
    if (block == m_blockCount) {
        // A new block; the table of blocks doubles when full (its capacity is
        // a power of two from 8).
        if (m_blockCount >= 8 && (m_blockCount & (m_blockCount - 1)) == 0)
            MemoryManager::SetLength(reinterpret_cast<void**>(&m_blocks), sizeof(Node*) * size_t{m_blockCount} * 2,
                                     kSource, __LINE__);
        else if (!m_blocks)
            m_blocks = static_cast<Node**>(MemoryManager::Alloc(sizeof(Node*) * 8, kSource, __LINE__, false));
        if (small) {
            // Aligned to the nodes' cache lines inside a block one node larger.
            void* memory = MemoryManager::Alloc(sizeof(Node) * ((size_t{kFirstBlock} << block) + 1), kSource, __LINE__, false);
            m_smallMemory[block] = memory;
            m_blocks[block] = reinterpret_cast<Node*>((reinterpret_cast<uintptr_t>(memory) + sizeof(Node) - 1) &
                                                      ~uintptr_t{sizeof(Node) - 1});
        } else {
            m_blocks[block] = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node) * kLargeBlock, kSource, __LINE__, false));
        }
        ++m_blockCount;
    }
    m_nextNode = NodeAt(n) + 1;
    m_blockEnd = small ? (kFirstBlock << (block + 1)) - kFirstBlock : kSmallNodes + (block - kSmallBlocks + 1) * kLargeBlock;
    ++m_nodesUsed;
    return n;
}

[[gnu::always_inline]] inline void CDS_Map::AppendNode(const RValue* key, const RValue* value, uint32_t hash,
                                                      const Place* found)
{
    // A key of an integer kind puts every number back under its CRC-32.
    const uint32_t kind = RValue_Kind(key);
    if (kind == KIND_INT32 || kind == KIND_INT64) {
        RaiseFloor(0x7FF0000000000000u, HUGE_VAL);
        found = nullptr;
    }
    const uint32_t indexHash = found ? found->indexHash : IndexHash(key, hash);
    uint32_t place = found ? found->slot : kNoPlace;
    // At most three quarters full: a probe reads a group of tags, so its longer runs stay cheap.
    if (!m_slots || (static_cast<uint64_t>(m_count) + 1) * 4 > (static_cast<uint64_t>(m_indexMask) + 1) * 3) {
        IndexGrow();
        place = kNoPlace;
    }
    // The next node of the current block without a call; the others (a new
    // block, a freed node) from NewNode.
    uint32_t n;
    Node* node;
    if (m_nodesUsed < m_blockEnd && m_freeNode == kNoNode) {
        n = m_nodesUsed++;
        node = m_nextNode++;
    } else {
        n = NewNode();
        node = NodeAt(n);
    }
    node->hash = hash;
    node->next = kNoNode;
    RValue_Copy(&node->pair.key, key);
    RValue_Copy(&node->pair.value, value);
    m_kinds |= Ds_KindBit(&node->pair.key) | Ds_KindBit(&node->pair.value);
    if (key->kind == KIND_NUMBER)
        node->textLength = kNoText;
    else
        KeepKeyText(node);
    Bucket& bucket = m_buckets[hash & static_cast<uint32_t>(m_mask)];
    node->previous = bucket.last;
    if (bucket.last != kNoNode)
        NodeAt(bucket.last)->next = n;
    else
        bucket.first = n;
    bucket.last = n;
    if (place == kNoPlace)
        place = IndexPlace(indexHash);
    else
        SetTag(place, TagOf(indexHash));
    m_slots[place] = SlotOf(indexHash, node);
    m_hashes[place] = indexHash;
    ++m_count;
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash, const Place* place)
{
    AppendNode(key, value, hash, place);
}

void CDS_Map::KeepKeyText(Node* node)
{
    node->textLength = kNoText;
    const char* text = KeyText(&node->pair.key);
    if (!text)
        return;
    const size_t length = TextLength(node->pair.key.pRefString);
    if (length >= kFreeNode)
        return;
    node->textLength = static_cast<uint32_t>(length);
    std::memset(node->text, 0, kKeptText);
    std::memcpy(node->text, text, length < kKeptText ? length : kKeptText);
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    Place place;
    if (FindSlot(key, &place))
        return false;
    AppendNode(key, value, HashToStore(key), &place);
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous)
{
    Place place;
    Slot* slot = FindSlot(key, &place);
    if (!slot) {
        if (previous) {
            RValue_Free(previous);
            RValue_Copy(previous, value);
        }
        AppendNode(key, value, HashToStore(key), &place);
        return;
    }
    Node* node = slot->address;
    if (previous) {
        RValue_Free(previous);
        RValue_Copy(previous, &node->pair.value);
    }
    // The key takes the given one's kind and bytes (it only compares equal;
    // equal keys have one index hash).
    RValue_Assign(&node->pair.key, key);
    KeepKeyText(node);
    *slot = SlotOf(HashOf(*slot), node);
    RValue_Assign(&node->pair.value, value);
    m_kinds |= Ds_KindBit(&node->pair.key) | Ds_KindBit(&node->pair.value);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    Place place;
    Slot* slot = FindSlot(key, &place);
    if (!slot) {
        AppendNode(key, value, HashToStore(key), &place);
        return false;
    }
    RValue_Assign(&slot->address->pair.value, value);
    m_kinds |= Ds_KindBit(&slot->address->pair.value);
    return true;
}

bool CDS_Map::Delete(const RValue* key)
{
    Slot* slot = FindSlot(key);
    if (!slot)
        return false;
    Node* node = slot->address;
    Bucket& bucket = m_buckets[node->hash & static_cast<uint32_t>(m_mask)];
    // The link that names this node gives its number.
    uint32_t& link = node->previous != kNoNode ? NodeAt(node->previous)->next : bucket.first;
    const uint32_t n = link;
    link = node->next;
    (node->next != kNoNode ? NodeAt(node->next)->previous : bucket.last) = node->previous;
    IndexRemove(static_cast<uint32_t>(slot - m_slots));
    --m_count;
    RValue_Free(&node->pair.key);
    RValue_Free(&node->pair.value);
    node->textLength = kFreeNode;
    node->previous = m_freeNode;
    m_freeNode = n;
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
        if (m_buckets[b].first != kNoNode)
            return &NodeAt(m_buckets[b].first)->pair;
    return nullptr;
}

DsMapPair* CDS_Map::FindLast()
{
    for (int32_t b = m_mask; b >= 0; --b)
        if (m_buckets[b].last != kNoNode)
            return &NodeAt(m_buckets[b].last)->pair;
    return nullptr;
}

DsMapPair* CDS_Map::FindNext(const RValue* key)
{
    bool found = false;
    DsMapPair* next = nullptr;
    ForEachNode([&](Node* node) {
        if (found) {
            next = &node->pair;
            return false;
        }
        found = RValue_Compare(key, &node->pair.key, DsPrecision) == 0;
        return true;
    });
    return next;
}

DsMapPair* CDS_Map::FindPrevious(const RValue* key)
{
    DsMapPair* before = nullptr;
    DsMapPair* result = nullptr;
    ForEachNode([&](Node* node) {
        if (RValue_Compare(key, &node->pair.key, DsPrecision) == 0) {
            result = before;
            return false;
        }
        before = &node->pair;
        return true;
    });
    return result;
}

template <typename F>
void CDS_Map::ForEachBlockNode(F f)
{
    uint32_t n = 0;
    for (uint32_t b = 0; b < m_blockCount && n < m_nodesUsed; ++b) {
        const uint32_t size = b < kSmallBlocks ? kFirstBlock << b : kLargeBlock;
        for (uint32_t i = 0; i < size && n < m_nodesUsed; ++i, ++n)
            if (m_blocks[b][i].textLength != kFreeNode)
                f(&m_blocks[b][i]);
    }
}

void CDS_Map::FreeNodes(bool followMarks)
{
    // Pairs of plain values (by the kinds noted at each store, so no pass
    // finds them out) are released in the blocks' order, which reads
    // memory in sequence (without texts there is nothing to release); any
    // other pair makes every pair go in iteration order, as marks are
    // followed in that order.
    if ((m_kinds & ~DS_PLAIN_KINDS) == 0) {
        if (m_kinds & uint64_t{1} << KIND_STRING)
            ForEachBlockNode([](Node* node) {
                RValue_Free(&node->pair.key);
                RValue_Free(&node->pair.value);
            });
        std::memset(m_buckets, 0xFF, sizeof(Bucket) * (static_cast<size_t>(m_mask) + 1));
    } else {
        for (int32_t b = 0; b <= m_mask; ++b) {
            uint32_t n = m_buckets[b].first;
            m_buckets[b].first = m_buckets[b].last = kNoNode;
            while (n != kNoNode) {
                Node* node = NodeAt(n);
                if (followMarks)
                    Ds_DestroyMarked(&node->pair.value);
                node->pair.value.kind &= KIND_MASK;
                RValue_Free(&node->pair.key);
                RValue_Free(&node->pair.value);
                n = node->next;
            }
        }
    }
    // The blocks and the index stay for the pairs to come.
    m_nodesUsed = 0;
    m_blockEnd = 0;
    m_freeNode = kNoNode;
    if (m_slots)
        std::memset(m_tags, kEmptyTag, m_indexMask + 1 + kGroup);
    m_count = 0;
    m_kinds = 0;
    ResetFloor();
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
        source->ForEach([this](const DsMapPair& pair) { Append(&pair.key, &pair.value, DsMap_HashKey(&pair.key)); });
}

void CDS_Map::TakeContents(CDS_Map& other)
{
    std::swap(m_buckets, other.m_buckets);
    std::swap(m_mask, other.m_mask);
    std::swap(m_count, other.m_count);
    std::swap(m_kinds, other.m_kinds);
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_blockCount, other.m_blockCount);
    std::swap(m_smallMemory, other.m_smallMemory);
    std::swap(m_nodesUsed, other.m_nodesUsed);
    std::swap(m_nextNode, other.m_nextNode);
    std::swap(m_blockEnd, other.m_blockEnd);
    std::swap(m_freeNode, other.m_freeNode);
    std::swap(m_slots, other.m_slots);
    std::swap(m_hashes, other.m_hashes);
    std::swap(m_tags, other.m_tags);
    std::swap(m_indexMask, other.m_indexMask);
    std::swap(m_floorTwice, other.m_floorTwice);
    std::swap(m_floorSpanTwice, other.m_floorSpanTwice);
    std::swap(m_floorPrecision, other.m_floorPrecision);
}
