#pragma once
// The data structures behind the ds_* built-ins: stack, queue, list, priority
// queue, map and grid of script values; the one ordering and equality test of
// script values; the tolerance every data-structure comparison uses; and the
// hexadecimal text form of each structure.
//
// Every equality or ordering test between stored values is RValue_Compare at
// DsPrecision. Storage blocks come from the memory manager; a slot never
// written reads as the number 0. To store a value into a slot releases what it
// held and copies the value in; values only moving (insert, delete, sort,
// shuffle) move as raw bytes.
//
// The data structures' id tables and the entry points engine code makes and fills maps.
//
// The data-structure classes (CDS_Stack, CDS_Queue, CDS_List, CDS_Priority, CDS_Map: fixed buckets
// of node numbers for the iteration order, pairs in blocks of 64-byte nodes that never move (with
// a text key's first 16 bytes), and an open-addressing index of tag bytes scanned sixteen at a
// time whose 16-byte slots hold a finite plain-number key's bytes (or a marked hash) beside the
// node's address for in-slot comparison, the index hashes kept apart for growing and removing; a
// number at or above the map's floor (set from the precision, raised with the index rebuilt when
// the precision grows past it, infinity once an integer key is seen) is placed by a multiplying
// hash of its bytes instead of its CRC-32, as no other number within the precision shares its
// CRC-32 there; its lookup path is inline in the header; the map notes the kinds of every key and
// value it stores, so emptying a map of plain pairs follows no marks without a pass over its
// nodes; a text key's hash is kept in its string holder (RefString::hashWord, texts never change
// once made); CDS_List: its block grows ahead of the capacity so appends rarely copy, is neither
// cleared nor copied past the slots written so far (slots are zeroed when first reached), and
// number finds take eight entries a step (their kind words ORed in an integer register, their
// numbers two to an SSE2 register), and a number appended below its append end, or at it while the
// block holds the next capacity, is one compare, a 16-byte store and the size (the touched end
// catches up at the next other change); a list that only ever held plain numbers, bools, integers
// and undefined is destroyed by freeing its block, CDS_Grid) with their text forms and the
// precision (Support_Data_Structures.h).
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Files/Base/CRC32.h"
#include "Files/Code/Code_Value.h"

class CSupportStream;

// -1 when a orders before b, 0 when they count as equal, 1 otherwise. The
// tolerance matters only for comparisons between reals (number, bool, and
// number against int32); kinds are compared on their low 24 bits. Never
// changes a value or raises an error; any thread. Two numbers, the common
// case, are compared inline.
int RValue_CompareSlow(const RValue* a, const RValue* b, double epsilon);
// The order of two reals whose difference is d.
inline int RValue_RealOrder(double d, double epsilon)
{
    if (epsilon >= std::fabs(d))
        return 0;
    return d < 0 ? -1 : 1;
}
inline int RValue_Compare(const RValue* a, const RValue* b, double epsilon)
{
    if (((a->kind | b->kind) & KIND_MASK) == KIND_NUMBER)
        return RValue_RealOrder(a->val - b->val, epsilon);
    return RValue_CompareSlow(a, b, epsilon);
}

// The tolerance of every data-structure comparison; 1e-08 at start.
extern double DsPrecision;
// Stores |x|.
void DsPrecision_Set(double x);

// A number no list or map had before (never 0; any thread): a structure's
// Serial() tells it from a later one that takes the same id.
uint64_t Ds_NewSerial();

// Marks in the kind word of a number stored in a list or map: the number is
// the id of a list (bit 30) or map (bit 31, which wins) owned by its holder.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;

// A bit per kind word below 63, bit 63 for the others (kinds with flags or marks).
inline uint64_t Ds_KindBit(const RValue* v) { return v->kind < 63 ? uint64_t{1} << v->kind : uint64_t{1} << 63; }
// The kind words of values whose release runs no code and follows no mark: a
// number, text, integer, bool or undefined with no flags; of these only a
// text holds something to release.
constexpr uint64_t DS_PLAIN_KINDS = uint64_t{1} << KIND_NUMBER | uint64_t{1} << KIND_STRING |
                                    uint64_t{1} << KIND_UNDEFINED | uint64_t{1} << KIND_INT32 |
                                    uint64_t{1} << KIND_INT64 | uint64_t{1} << KIND_BOOL;

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The former top slot (valid until the next change), or null when empty.
    RValue* Pop();
    RValue* Top();
    // The element n places below the top (0: the top), or null.
    const RValue* At(int32_t fromTop) const;
    // That element becomes a copy of value; false outside the stack.
    bool Replace(int32_t fromTop, const RValue* value);
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    void Clear();
    void Copy(const CDS_Stack* source);
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
    // Hands every stored value to the collector's marking.
    void Mark(uint32_t* bitmap, int bitCount) const;

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
};

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The former head slot (valid until the next change), or null when empty.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    // The element n places after the head (0: the head), or null.
    const RValue* At(int32_t fromHead) const;
    // That element becomes a copy of value; false outside the queue.
    bool Replace(int32_t fromHead, const RValue* value);
    bool Empty() const { return m_start == m_end; }
    int32_t Size() const { return m_end - m_start; }
    void Clear();
    void Copy(const CDS_Queue* source);
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
    // Hands every stored value to the collector's marking.
    void Mark(uint32_t* bitmap, int bitCount) const;

private:
    int32_t m_end = 0;
    int32_t m_start = 0;
    int32_t m_capacity = 0;
    RValue* m_slots = nullptr;
};

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value)
    {
        // A number (with no mark) appended below the append end is a plain
        // store (the touched end moves with the size), and so is one at the
        // append end when the block holds the next capacity (which then
        // becomes the append end); anything else goes the long way.
        const int32_t slot = m_size;
        if (value->kind == KIND_NUMBER && (slot < m_appendEnd || TakeNextCapacity(slot))) [[likely]] {
            m_values[slot] = *value;
            m_size = slot + 1;
            return;
        }
        AddOther(value);
    }
    void Insert(int32_t index, const RValue* value);
    // Stores the value at index (extending the list); previous, when given,
    // receives the old value. Returns previous (null for a negative index).
    RValue* Set(int32_t index, const RValue* value, RValue* previous);
    void Replace(int32_t index, const RValue* value);
    void Delete(int32_t index);
    RValue* Get(int32_t index);
    int32_t FindIndex(const RValue* value) const;
    // ascending 1 sorts ascending, 0 descending; other flags change nothing.
    void Sort(uint8_t ascending);
    void Shuffle();
    bool Empty() const { return m_size == 0; }
    int32_t Size() const { return m_size; }
    // Destroys the lists and maps named by marked entries, under DsMutex.
    void Clear();
    void Copy(const CDS_List* source);
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
    // Hands every stored value to the collector's marking.
    void Mark(uint32_t* bitmap, int bitCount) const;
    uint64_t Serial() const { return m_serial; }

private:
    void AddOther(const RValue* value);
    // Clears m_plain unless the value is one of those m_plain allows.
    void NoteValue(const RValue* value)
    {
        if (!(Ds_KindBit(value) & DS_PLAIN_KINDS & ~(uint64_t{1} << KIND_STRING)))
            m_plain = false;
    }
    // Sets the append end after a change of size, capacity or touched end.
    void SettleAppendEnd() { m_appendEnd = m_touched == m_size ? m_capacity : 0; }
    // The touched end, which appends below the append end leave behind the size.
    int32_t Touched() const { return m_touched > m_size ? m_touched : m_size; }
    // Brings the touched end up to date (first thing in every other change).
    void SyncTouched() { m_touched = Touched(); }
    // The capacity an append to a full list asks for.
    int32_t NextCapacity() const { return m_size + (m_capacity >= 128 ? m_capacity / 8 : 16); }
    // At the append end (slot, the size), takes the next capacity when the
    // block holds it, which then becomes the append end; false otherwise.
    bool TakeNextCapacity(int32_t slot)
    {
        if (slot != m_appendEnd || slot == 0 || NextCapacity() > m_blockSlots)
            return false;
        m_capacity = m_appendEnd = NextCapacity();
        return true;
    }
    void GrowTo(int32_t capacity);
    // Makes the slots below end (at most the block's) readable: those from
    // the touched end on become the number 0.
    void Reach(int32_t end);
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    // The slots of the storage block: at least the capacity, so growing into
    // the slots past it needs no new block.
    int32_t m_blockSlots = 0;
    // Slots below this one (at most the capacity) hold values or nothing to
    // release; the block's bytes from it on are undefined until reached, so
    // appends there store without reading them and a new block copies only
    // the slots below it. Appends below the append end do not move it: the
    // true end is then the size (Touched).
    int32_t m_touched = 0;
    // The capacity while the touched end is the size, else 0: an append of a
    // number below it stores into a slot that holds nothing, with no growing.
    int32_t m_appendEnd = 0;
    // True while every value stored since the list was made or cleared was a
    // number, bool, integer or undefined with no flags or marks: no slot then
    // holds anything to release or a structure to destroy, and destroying the
    // list only frees its block. A slot Get hands out may be written, so Get
    // clears it.
    bool m_plain = true;
    uint64_t m_serial = Ds_NewSerial(); // Serial()
};

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    void ChangePriority(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value);
    void DeleteValue(const RValue* value);
    RValue* FindMin();
    RValue* FindMax();
    // The result becomes the number 0, then (when not empty) the chosen value.
    void DeleteMin(RValue* result);
    void DeleteMax(RValue* result);
    // Entry n's value and priority (entries in the order they are kept), or null.
    const RValue* ValueAt(int32_t n) const;
    const RValue* PriorityAt(int32_t n) const;
    // Entry n's value becomes a copy of value; false outside the queue.
    bool ReplaceValue(int32_t n, const RValue* value);
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    void Clear();
    void Copy(const CDS_Priority* source);
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
    // Hands every stored value to the collector's marking.
    void Mark(uint32_t* bitmap, int bitCount) const;

private:
    int32_t Select(bool maximum) const;
    void RemoveAt(int32_t i);
    int32_t FindValue(const RValue* value) const;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    RValue* m_priorities = nullptr;
};

struct DsMapPair {
    RValue key;
    RValue value;
};

// Hash map from script value to script value. Keys live in a fixed number of
// buckets (256 by default) that never rehash: iteration (writing, copying,
// find first/next/previous/last, clearing) runs over buckets 0 to mask and,
// within a bucket, in insertion order. Pairs are kept in blocks of nodes that
// never move, so a pair's address is stable for its life. A growing index
// over the same nodes (open addressing by hash with a tag byte per slot,
// scanned sixteen slots at a time) keeps lookups short however many pairs a
// map holds: a slot holds a plain number key itself and the full hash of any
// other, so a probe reads a node only for a key that is not a number and
// whose tag and hash match, and a node keeps the first bytes of a text key
// beside the pair, so a lookup compares them without reading the key's holder.
// The index places a number of magnitude at or above the map's floor by a
// multiplying hash of its bytes instead of its CRC-32: no other number within
// the precision has its CRC-32 there, so its lookup needs only its own bytes
// (or a key of another kind) and no CRC-32.
class CDS_Map {
public:
    CDS_Map() : CDS_Map(256) {}
    // A bucket count below 1 is taken as 1; the mask is count - 1.
    explicit CDS_Map(int32_t buckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    DsMapPair* Find(const RValue* key);
    bool Exists(const RValue* key) { return Find(key) != nullptr; }
    // False (and nothing changes) when an equal key is present.
    bool Add(const RValue* key, const RValue* value);
    void Set(const RValue* key, const RValue* value, RValue* previous);
    // True when an equal key's value was replaced; false when the pair was added.
    bool Replace(const RValue* key, const RValue* value);
    bool Delete(const RValue* key);
    // Adds (string key, value); the value is a new string of text when text is
    // not null, else the number. False when the key was present.
    bool AddKeyValue(const char* key, double number, const char* text);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    DsMapPair* FindFirst();
    DsMapPair* FindLast();
    DsMapPair* FindNext(const RValue* key);
    DsMapPair* FindPrevious(const RValue* key);
    // Destroys the lists and maps named by marked values, under DsMutex.
    void Clear();
    void Copy(const CDS_Map* source);
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
    // Hands every stored value to the collector's marking.
    void Mark(uint32_t* bitmap, int bitCount) const;
    // Ds_NewSerial() when made.
    uint64_t Serial() const { return m_serial; }

    // Calls f(pair) for every pair in iteration order.
    template <typename F>
    void ForEach(F f) const
    {
        for (int32_t b = 0; b <= m_mask; ++b)
            for (uint32_t n = m_buckets[b].first; n != kNoNode;) {
                const Node* node = NodeAt(n);
                f(node->pair);
                n = node->next;
            }
    }

private:
    // Nodes are numbered in the order their blocks were made; kNoNode ends a
    // bucket's chain.
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;
    // The first bytes of a text key kept in its node.
    static constexpr uint32_t kKeptText = 16;
    // Node.textLength of keys that are not texts kept whole or in part, and
    // of nodes on the free chain.
    static constexpr uint32_t kNoText = 0xFFFFFFFFu;
    static constexpr uint32_t kFreeNode = 0xFFFFFFFEu;
    // Node blocks: the first kSmallBlocks hold 8, 16, 32, 64 and 128 nodes
    // (small maps stay small); every later one kLargeBlock nodes in one
    // 16 KiB block of the memory manager's pool, which keeps its pages.
    static constexpr uint32_t kFirstBlock = 8;
    static constexpr uint32_t kSmallBlocks = 5;
    static constexpr uint32_t kSmallNodes = (kFirstBlock << kSmallBlocks) - kFirstBlock;
    static constexpr uint32_t kLargeBlock = 256;

    struct Node {
        DsMapPair pair;
        uint32_t hash;
        uint32_t previous; // along the bucket; the next free node while free
        uint32_t next;
        // A text key's byte length when its first bytes are kept in text.
        uint32_t textLength;
        char text[kKeptText];
    };
    static_assert(sizeof(Node) == 64, "a node is one cache line");
    struct Bucket {
        uint32_t first;
        uint32_t last;
    };
    // An index slot: for a key that is a finite plain number, the number's
    // 8 bytes, so a number lookup compares keys without reading the node;
    // for any other key kBoxed | its index hash, which no finite number's
    // bytes equal. Then the node. (The index hashes are kept apart.)
    struct Slot {
        uint64_t key;
        Node* address;
    };
    static constexpr uint64_t kBoxed = 0x7FF0000100000000u;
    static bool IsBoxed(uint64_t key) { return (key & 0x7FF0000000000000u) == 0x7FF0000000000000u; }
    // The index hash of the node in a slot.
    uint32_t HashOf(const Slot& slot) const { return m_hashes[&slot - m_slots]; }

    Node* NodeAt(uint32_t n) const
    {
        if (n < kSmallNodes) {
            const uint32_t block = 31 - static_cast<uint32_t>(__builtin_clz(n / kFirstBlock + 1));
            return m_blocks[block] + (n - (kFirstBlock << block) + kFirstBlock);
        }
        return m_blocks[kSmallBlocks + (n - kSmallNodes) / kLargeBlock] + (n - kSmallNodes) % kLargeBlock;
    }
    // The index slot of a node whose index hash is hash.
    static Slot SlotOf(uint32_t hash, Node* node);
    // True when a number with these bytes is finite and at or above the
    // floor (the bytes doubled drop the sign).
    bool AboveFloor(uint64_t bits) const { return (bits << 1) - m_floorTwice < m_floorSpanTwice; }
    // Sets the floor (its bytes) and the precision below which it holds.
    void SetFloor(uint64_t floor, double limit)
    {
        m_floorTwice = floor << 1;
        m_floorSpanTwice = (0x7FF0000000000000u << 1) - m_floorTwice;
        m_floorPrecision = limit;
    }
    // The index hash of a key whose hash is hash.
    uint32_t IndexHash(const RValue* key, uint32_t hash) const;
    // Sets the floor the precision of the moment asks for (the map being empty).
    void ResetFloor();
    // Raises the floor to at least floor (with its precision limit) and, when
    // it moved, places every node in the index again.
    void RaiseFloor(uint64_t floor, double limit);
    // The tags of a map without an index: one group of empty slots.
    alignas(16) static uint8_t s_noIndexTags[16];
    // The first slot along the probe of hash that passes test, or null;
    // then *empty (when given) is the first empty slot of the probe, where
    // the hash would be placed.
    template <typename Test>
    Slot* ProbeSlots(uint32_t hash, Test test, uint32_t* empty) const;
    // Where a key a lookup did not find would go: the first empty slot of
    // its probe (as ProbeSlots gives it), and its index hash.
    static constexpr uint32_t kNoPlace = 0xFFFFFFFFu;
    struct Place {
        uint32_t slot = kNoPlace;
        uint32_t indexHash = 0;
    };
    // The slot of the first node with the key's hash and an equal key, or
    // null (and then *place, when given, is where the key would go). A
    // lookup that finds the floor too low for the precision raises it.
    Slot* FindSlot(const RValue* key, Place* place = nullptr);
    // The same, comparing every candidate in full.
    Slot* FindSlotCompared(const RValue* key, Place* place);
    // Calls f(node) in iteration order while f returns true.
    template <typename F>
    void ForEachNode(F f)
    {
        for (int32_t b = 0; b <= m_mask; ++b)
            for (uint32_t n = m_buckets[b].first; n != kNoNode; n = NodeAt(n)->next)
                if (!f(NodeAt(n)))
                    return;
    }
    // Keeps the key's text length and first bytes in the node.
    void KeepKeyText(Node* node);
    // Appends a node holding copies of key and value (no comparison); place,
    // when given, is where a lookup of the key found it would go.
    void Append(const RValue* key, const RValue* value, uint32_t hash, const Place* place = nullptr);
    // The same, inline for the store paths.
    void AppendNode(const RValue* key, const RValue* value, uint32_t hash, const Place* place);
    uint32_t NewNode();
    // Tags the first empty slot along the probe of hash and returns it.
    uint32_t IndexPlace(uint32_t hash);
    void IndexRemove(uint32_t slot);
    void IndexGrow();
    void SetTag(uint32_t slot, uint8_t tag);
    // Calls f(node) for every node in use, in the blocks' order.
    template <typename F>
    void ForEachBlockNode(F f);
    void FreeNodes(bool followMarks);
    void FreeStorage();
    // Swaps every pair, block and index with other's.
    void TakeContents(CDS_Map& other);

    Bucket* m_buckets = nullptr;
    int32_t m_mask = 0;
    int32_t m_count = 0;
    // Ds_KindBit of every key and value stored since the map was made or
    // emptied (a pair deleted since leaves its bits): without bits outside
    // DS_PLAIN_KINDS, emptying the map follows no mark.
    uint64_t m_kinds = 0;
    uint64_t m_serial; // Serial()
    // The node blocks (the small ones 64-byte aligned inside the memory
    // blocks kept beside them), the nodes handed out so far, the chain of
    // free ones and the next node of the block in use.
    Node** m_blocks = nullptr;
    uint32_t m_blockCount = 0;
    void* m_smallMemory[kSmallBlocks] = {};
    uint32_t m_nodesUsed = 0;
    uint32_t m_freeNode = kNoNode;
    // While m_nodesUsed is below m_blockEnd, the next node handed out lies
    // in the same block as the last one, at m_nextNode.
    Node* m_nextNode = nullptr;
    uint32_t m_blockEnd = 0;
    // The index, one block: a slot per power-of-two capacity, its index hash
    // (read when growing, removing and comparing a candidate in full), then a
    // tag byte per slot (kEmptyTag for an empty slot, else the index hash's
    // top 7 bits) followed by a copy of the first 15 tags, so that sixteen
    // tags from any slot read as one group (without an index, m_tags is
    // s_noIndexTags and the mask 0). Linear probing from the index hash AND
    // m_indexMask; the capacity is at least 4/3 of the count. A key's index
    // hash is its hash except for numbers above the floor. Nodes of one hash
    // lie along the probe in insertion order, so the first equal key found is
    // the earliest in bucket order.
    Slot* m_slots = nullptr;
    uint32_t* m_hashes = nullptr;
    uint8_t* m_tags = s_noIndexTags;
    uint32_t m_indexMask = 0;
    // The bytes of the floor (those of infinity while the map may hold keys
    // of the integer kinds, which compare with numbers more loosely) doubled,
    // the doubled bytes of infinity less those, and the precision below which
    // the floor holds; all set when the map is emptied.
    uint64_t m_floorTwice = 0;
    uint64_t m_floorSpanTwice = 0;
    double m_floorPrecision = 0;
};

// --- Map lookups, inline for the callers' loops -------------------------------

namespace DsMapDetail {
// The byte length of a holder's text. The holder's length is the text's
// length cut to 32 bits, so it is exact when the text ends there; a text of
// 2 GiB or more is measured.
inline size_t TextLength(const RefString* s)
{
    const int32_t n = s->length;
    return n >= 0 && s->text[n] == 0 ? static_cast<size_t>(n) : std::strlen(s->text);
}
// The text of a string key, or null for other keys and strings without text.
inline const char* KeyText(const RValue* key)
{
    return key->kind == KIND_STRING && key->pRefString ? key->pRefString->text : nullptr;
}
// The tag byte of an occupied index slot (its top bit clear) and of an empty one.
inline uint8_t TagOf(uint32_t hash) { return static_cast<uint8_t>(hash >> 25); }
constexpr uint8_t kEmptyTag = 0x80;
// Index slots are scanned in groups of this many tags.
constexpr uint32_t kGroup = 16;
[[gnu::always_inline]] inline __m128i LoadGroup(const uint8_t* tags)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags));
}
// Bit j set when slot j of the group is empty.
[[gnu::always_inline]] inline uint32_t GroupEmpties(__m128i group)
{
    return static_cast<uint32_t>(_mm_movemask_epi8(group));
}
// The hash of keys other than plain numbers and short texts.
uint32_t HashOtherKey(const RValue* key);
// True for a key hashed as a number (numbers, whether marked or not, bools
// and the integer kinds among others); *number is that number.
bool KeyNumber(const RValue* key, double* number);
// The index hash of a number above the floor: its bytes multiplied and folded.
inline uint32_t NumberIndexHash(uint64_t bits)
{
    const auto product = static_cast<unsigned __int128>(bits) * 0x9E3779B97F4A7C15u;
    return static_cast<uint32_t>((static_cast<uint64_t>(product >> 64) ^ static_cast<uint64_t>(product)) >> 32);
}
// The floor of the index under a precision, and the precision below which
// it holds. Two numbers of one sign whose bytes differ but whose CRC-32 is
// the same lie 2^26 or more representable numbers apart: a change within 32
// neighbouring bits always changes the register, so the high halves differ,
// and the nearest such pairs (a carry into the high half) are 98,730,877
// apart. At or above a floor of 2^e the step is at least 2^(e-53), so such
// a pair differs by 2^(e-27) or more, beyond any precision below that.
void NumberFloor(double precision, uint64_t* floor, double* limit);
} // namespace DsMapDetail

// The hash of a map key (CRC-32 of the number, text or payload bytes); plain
// numbers are hashed inline, and a text's hash is kept with its holder once
// made, so keys that share a holder hash it once.
[[gnu::always_inline]] inline uint32_t DsMap_HashKey(const RValue* key)
{
    if (key->kind == KIND_NUMBER)
        return CRC32_Start8(&key->val);
    if (DsMapDetail::KeyText(key)) {
        const uint64_t word = key->pRefString->hashWord;
        if (word >> 32)
            return static_cast<uint32_t>(word);
    }
    return DsMapDetail::HashOtherKey(key);
}

template <typename Test>
[[gnu::always_inline]] inline CDS_Map::Slot* CDS_Map::ProbeSlots(uint32_t hash, Test test, uint32_t* empty) const
{
    const uint8_t* tags = m_tags;
    const uint32_t mask = m_indexMask;
    const __m128i tag = _mm_set1_epi32(static_cast<int>(DsMapDetail::TagOf(hash) * 0x01010101u));
    // Sixteen tags at a time, up to the group holding the first empty slot.
    // The test settles a candidate by its full hash, and a slot of the hash
    // never lies past the first empty slot from its home, so the empties
    // are looked at only after the candidates.
    for (uint32_t i = hash & mask;; i = (i + DsMapDetail::kGroup) & mask) {
        const __m128i group = DsMapDetail::LoadGroup(tags + i);
        for (auto match = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(group, tag))); match;
             match &= match - 1) {
            const uint32_t slot = (i + static_cast<uint32_t>(__builtin_ctz(match))) & mask;
            if (test(m_slots[slot]))
                return &m_slots[slot];
        }
        if (const uint32_t empties = DsMapDetail::GroupEmpties(group)) {
            if (empty)
                *empty = (i + static_cast<uint32_t>(__builtin_ctz(empties))) & mask;
            return nullptr;
        }
    }
}

// True when the n bytes at a and b are equal, for n <= 16, reading only
// those bytes.
inline bool DsMapDetail_SameShortText(const char* a, const char* b, size_t n)
{
    auto word8 = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto word4 = [](const char* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    if (n >= 8) // two words that overlap when n < 16
        return ((word8(a) ^ word8(b)) | (word8(a + n - 8) ^ word8(b + n - 8))) == 0;
    if (n >= 4)
        return ((word4(a) ^ word4(b)) | (word4(a + n - 4) ^ word4(b + n - 4))) == 0;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

[[gnu::always_inline]] inline CDS_Map::Slot* CDS_Map::FindSlot(const RValue* key, Place* place)
{
    if (key->kind == KIND_NUMBER) {
        const double number = key->val;
        const double precision = DsPrecision;
        uint64_t bits;
        std::memcpy(&bits, &number, 8);
        if (precision < m_floorPrecision) {
            if (AboveFloor(bits)) {
                // Only the same bytes, or a key of another kind with the same
                // index hash, can be the same key.
                const uint32_t hash = DsMapDetail::NumberIndexHash(bits);
                if (place)
                    place->indexHash = hash;
                // (The boxed test, for candidates of another kind, compares
                // the halves, so that it costs nothing until a candidate's
                // bytes differ.)
                Slot* found = ProbeSlots(hash, [=](const Slot& slot) {
                    return slot.key == bits || (slot.key >> 32 == kBoxed >> 32 && static_cast<uint32_t>(slot.key) == hash);
                }, place ? &place->slot : nullptr);
                if (!found || found->key == bits)
                    return found;
            } else if (precision >= number * 0.0) {
                // A finite number below the floor against number keys, compared
                // in the slot itself: the same bytes are the same key; other
                // numbers within the precision are when their hash is the same.
                const uint32_t hash = CRC32_Start8(&key->val);
                if (place)
                    place->indexHash = hash;
                Slot* found = ProbeSlots(hash, [=](const Slot& slot) {
                    if (slot.key == bits)
                        return true;
                    if (IsBoxed(slot.key))
                        return static_cast<uint32_t>(slot.key) == hash;
                    double other;
                    std::memcpy(&other, &slot.key, 8);
                    return precision >= std::fabs(other - number) && slot.address->hash == hash;
                }, place ? &place->slot : nullptr);
                if (!found || found->key == bits || !IsBoxed(found->key))
                    return found;
            }
        }
    } else if (const char* text = DsMapDetail::KeyText(key)) {
        // A short text key against text keys of its length, compared with
        // the node's copy of their first bytes.
        const size_t length = DsMapDetail::TextLength(key->pRefString);
        if (length <= kKeptText) {
            const uint64_t boxed = kBoxed | DsMap_HashKey(key);
            if (place)
                place->indexHash = static_cast<uint32_t>(boxed);
            Slot* found = ProbeSlots(static_cast<uint32_t>(boxed), [=](const Slot& slot) {
                return slot.key == boxed && (slot.address->textLength != length ||
                                             DsMapDetail_SameShortText(slot.address->text, text, length));
            }, place ? &place->slot : nullptr);
            if (!found || found->address->textLength == length)
                return found;
        }
    }
    // A candidate the fast probes cannot settle: every candidate compared in full.
    return FindSlotCompared(key, place);
}

[[gnu::always_inline]] inline DsMapPair* CDS_Map::Find(const RValue* key)
{
    const Slot* slot = FindSlot(key);
    if (!slot)
        return nullptr;
    if (!slot->address) // an index slot in use always holds its node
        __builtin_unreachable();
    return &slot->address->pair;
}

class CDS_Grid {
public:
    // Sizes below 0, or more cells than a grid may hold, make an empty 0 x 0 grid.
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // False (nothing changed) for sizes a grid cannot have.
    bool SetSize(int32_t width, int32_t height);
    bool Resize(int32_t width, int32_t height);
    void Copy(const CDS_Grid* source);
    // The cell; the caller guarantees the position.
    RValue* Cell(int32_t x, int32_t y) { return &m_cells[x + static_cast<int64_t>(y) * m_width]; }
    void SetCell(int32_t x, int32_t y, const RValue* value);
    void Clear(const RValue* value);

    // op: 1 set, 2 add, 3 multiply.
    void OpCell(int32_t gridIndex, int op, int32_t x, int32_t y, const RValue* value);
    void OpRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void OpDisk(int op, double xm, double ym, double r, const RValue* value);
    void OpGridRegion(int op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                      int32_t ypos);

    void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskSum(RValue* result, double xm, double ym, double r);
    void GetDiskMean(RValue* result, double xm, double ym, double r);
    void GetDiskMax(RValue* result, double xm, double ym, double r);
    void GetDiskMin(RValue* result, double xm, double ym, double r);
    // what: 0 exists (1/0), 1 x, 2 y (-1 when none).
    void ValueFind(RValue* result, int what, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ValueDiskFind(RValue* result, int what, double xm, double ym, double r, const RValue* value);

    void Sort(int32_t column, int direction);
    void Shuffle();
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
    // Hands every stored value to the collector's marking.
    void Mark(uint32_t* bitmap, int bitCount) const;

private:
    struct Rect {
        int32_t x1, y1, x2, y2;
    };
    Rect Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    template <typename F>
    void ForRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F f);
    template <typename F>
    void ForDisk(double xm, double ym, double r, F f);
    void Extreme(RValue* result, bool maximum, const char* name, bool disk, int32_t x1, int32_t y1, int32_t x2,
                 int32_t y2, double xm, double ym, double r);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The most cells a grid may hold.
constexpr int64_t DS_GRID_MAX_CELLS = int64_t{1} << 28;

// --- Text form ----------------------------------------------------------------
// Reading modes: current (the version written today), older (the version
// before), legacy (every value a kind word, a real and a string).
enum class DsReadMode { Current = 0, Legacy = 1, Older = 2 };
// Appends one value's encoding: its kind word, then a payload by kind.
void WriteValue(CSupportStream* stream, const RValue* value);
