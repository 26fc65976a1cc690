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
#include <cstdint>

#include "Files/Code/Code_Value.h"

class CSupportStream;

// -1 when a orders before b, 0 when they count as equal, 1 otherwise. The
// tolerance matters only for comparisons between reals (number, bool, and
// number against int32); kinds are compared on their low 24 bits. Never
// changes a value or raises an error; any thread.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon);

// The tolerance of every data-structure comparison; 1e-08 at start.
extern double DsPrecision;
// Stores |x|.
void DsPrecision_Set(double x);

// Marks in the kind word of a number stored in a list or map: the number is
// the id of a list (bit 30) or map (bit 31, which wins) owned by its holder.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;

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

    void Add(const RValue* value);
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

private:
    void GrowTo(int32_t capacity);
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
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
// within a bucket, in insertion order. A growing index over the same nodes
// (open addressing by hash, each slot holding a node's hash beside it) keeps
// lookups short however many pairs a map holds: a probe reads a node only
// when its hash matches.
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

    // Calls f(pair) for every pair in iteration order.
    template <typename F>
    void ForEach(F f) const
    {
        for (int32_t b = 0; b <= m_mask; ++b)
            for (Node* n = m_buckets[b].first; n; n = n->next)
                f(n->pair);
    }

private:
    struct Node {
        Node* previous;
        Node* next;
        uint32_t hash;
        DsMapPair pair;
    };
    // An index slot: null node when empty.
    struct Slot {
        uint32_t hash;
        Node* node;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };
    Node* FindNode(const RValue* key, uint32_t hash) const;
    // Appends a node holding copies of key and value (no comparison).
    void Append(const RValue* key, const RValue* value, uint32_t hash);
    void Unlink(Node* node);
    void IndexInsert(Node* node);
    void IndexRemove(const Node* node);
    void IndexGrow();
    void FreeNodes(bool followMarks);

    Bucket* m_buckets = nullptr;
    int32_t m_mask = 0;
    int32_t m_count = 0;
    // Linear probing from hash AND m_indexMask; the capacity is a power of two,
    // at least twice the count. Nodes of one hash lie along the probe in
    // insertion order, so the first equal key found is the earliest in bucket order.
    Slot* m_index = nullptr;
    uint32_t m_indexMask = 0;
};

// The hash of a map key (CRC-32 of the number, text or payload bytes).
uint32_t DsMap_HashKey(const RValue* key);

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
