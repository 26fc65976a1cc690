// Stack, queue, list and priority classes.
#include "Files/Support/Support_Data_Structures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Object/Object_Base.h"
#include "Files/Support/Support_DsTables.h"
#include "Platform/MemoryManager.h"

namespace {

const char kSource[] = "Files/Support/Support_Data_Structures.cpp";

// Resizes a slot block to n slots; new slots read as the number 0.
void SetSlots(RValue** block, int32_t n)
{
    MemoryManager::SetLength(block, sizeof(RValue) * static_cast<size_t>(n), kSource, __LINE__);
}

// Releases what the slot held and gives it the copy, which the slot now owns.
void TakeCopy(RValue* slot, const RValue& copy)
{
    RValue_Free(slot);
    *slot = copy;
}

void Store(RValue* slot, const RValue* value)
{
    RValue tmp;
    RValue_Copy(&tmp, value); // the value may live in the slot itself
    TakeCopy(slot, tmp);
}

void ReleaseSlots(RValue* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        RValue_Release(&slots[i]);
}

// Makes dest hold copies of the source's first n slots, growing it to
// capacity; its slots from n to oldCapacity are released.
void CopySlots(RValue** dest, int32_t* destCapacity, const RValue* source, int32_t n)
{
    if (*destCapacity < n)
        SetSlots(dest, n);
    for (int32_t i = 0; i < n; ++i)
        Store(&(*dest)[i], &source[i]);
    for (int32_t i = n; i < *destCapacity; ++i)
        RValue_Release(&(*dest)[i]);
    if (*destCapacity < n)
        *destCapacity = n;
}

// Copy's first step: a null source empties the structure, a copy of itself
// does nothing; true when the copy goes on.
template <typename T>
bool BeginCopy(T* self, const T* source)
{
    if (!source) {
        self->Clear();
        return false;
    }
    return source != self;
}

// Releases a slot block's values and frees it.
void FreeSlots(RValue** slots, int32_t capacity)
{
    for (int32_t i = 0; i < capacity; ++i)
        RValue_Free(&(*slots)[i]);
    MemoryManager::Free(*slots);
    *slots = nullptr;
}

} // namespace

// --- Stack ------------------------------------------------------------------------

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value)
{
    if (m_count >= m_capacity) {
        SetSlots(&m_values, m_count + 16);
        m_capacity = m_count + 16;
    }
    Store(&m_values[m_count], value);
    ++m_count;
}

RValue* CDS_Stack::Pop()
{
    if (m_count == 0)
        return nullptr;
    return &m_values[--m_count];
}

RValue* CDS_Stack::Top() { return m_count == 0 ? nullptr : &m_values[m_count - 1]; }

const RValue* CDS_Stack::At(int32_t fromTop) const
{
    return fromTop < 0 || fromTop >= m_count ? nullptr : &m_values[m_count - 1 - fromTop];
}

bool CDS_Stack::Replace(int32_t fromTop, const RValue* value)
{
    if (fromTop < 0 || fromTop >= m_count)
        return false;
    Store(&m_values[m_count - 1 - fromTop], value);
    return true;
}

void CDS_Stack::Clear()
{
    FreeSlots(&m_values, m_capacity);
    m_count = m_capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    if (!BeginCopy(this, source))
        return;
    CopySlots(&m_values, &m_capacity, source->m_values, source->m_capacity);
    m_count = source->m_count;
}

// --- Queue ------------------------------------------------------------------------

CDS_Queue::~CDS_Queue()
{
    Clear();
    MemoryManager::Free(m_slots);
}

void CDS_Queue::Enqueue(const RValue* value)
{
    if (m_end >= m_capacity) {
        SetSlots(&m_slots, m_end + 16);
        m_capacity = m_end + 16;
    }
    Store(&m_slots[m_end], value);
    ++m_end;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_start == m_end)
        return nullptr;
    int32_t s = m_start++;
    if (m_start > 16 && m_start > m_end / 2) {
        // Compaction writes slots below end - start only, and s lies at or above it.
        for (int32_t i = 0; i < m_end - m_start; ++i)
            Store(&m_slots[i], &m_slots[m_start + i]);
        m_end -= m_start;
        m_start = 0;
    }
    return &m_slots[s];
}

RValue* CDS_Queue::Head() { return m_start == m_end ? nullptr : &m_slots[m_start]; }
RValue* CDS_Queue::Tail() { return m_start == m_end ? nullptr : &m_slots[m_end - 1]; }

const RValue* CDS_Queue::At(int32_t fromHead) const
{
    return fromHead < 0 || fromHead >= Size() ? nullptr : &m_slots[m_start + fromHead];
}

bool CDS_Queue::Replace(int32_t fromHead, const RValue* value)
{
    if (fromHead < 0 || fromHead >= Size())
        return false;
    Store(&m_slots[m_start + fromHead], value);
    return true;
}

void CDS_Queue::Clear()
{
    m_end = m_start = 0;
    ReleaseSlots(m_slots, m_capacity);
    m_capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (!BeginCopy(this, source))
        return;
    int32_t capacity = m_capacity;
    CopySlots(&m_slots, &capacity, source->m_slots, source->m_capacity);
    m_end = source->m_end;
    m_start = source->m_start;
    m_capacity = source->m_capacity;
    // Slots beyond the source's capacity were released by the copy; the block keeps them.
}

// --- List -------------------------------------------------------------------------

CDS_List::~CDS_List()
{
    // Clear, then the block freed: one pass that follows the marks of the
    // entries and releases every slot that may hold something, without
    // leaving the entries undefined first. Runs of plain numbers (nothing to
    // follow or release) are passed over eight slots at a time: the slots
    // ORed together, whose kind word is then 0 only if every one is.
    if (m_plain) {
        MemoryManager::Free(m_values);
        return;
    }
    DsMutexGuard lock;
    DsClearingScope clearing(this);
    SyncTouched();
    static_assert(KIND_NUMBER == 0 && offsetof(RValue, kind) == 12 && sizeof(RValue) == 16);
    for (int32_t i = 0; i < m_touched; ++i) {
        for (; i + 8 <= m_touched; i += 8) {
            const auto* e = reinterpret_cast<const __m128i*>(&m_values[i]);
            const __m128i any = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_loadu_si128(e), _mm_loadu_si128(e + 1)),
                             _mm_or_si128(_mm_loadu_si128(e + 2), _mm_loadu_si128(e + 3))),
                _mm_or_si128(_mm_or_si128(_mm_loadu_si128(e + 4), _mm_loadu_si128(e + 5)),
                             _mm_or_si128(_mm_loadu_si128(e + 6), _mm_loadu_si128(e + 7))));
            if (_mm_cvtsi128_si32(_mm_shuffle_epi32(any, 3)) != 0)
                break;
        }
        if (i >= m_touched)
            break;
        RValue& entry = m_values[i];
        if (i < m_size && (entry.kind & 0xFFFFu) == 0 && (entry.kind & (DS_MARK_LIST | DS_MARK_MAP)))
            Ds_DestroyMarked(&entry);
        RValue_Free(&entry);
    }
    MemoryManager::Free(m_values);
}

void CDS_List::GrowTo(int32_t capacity)
{
    // The block grows four times up to 1 MiB and twice beyond, so a list
    // grown by appends is copied a few times only (and the freed blocks stay
    // small beside the new one); the capacity is what the list asked for.
    if (capacity > m_blockSlots) {
        const int64_t grown = int64_t{m_blockSlots} * (m_blockSlots < 65536 ? 4 : 2);
        const auto slots = static_cast<int32_t>(grown > capacity && grown <= INT32_MAX ? grown : capacity);
        const size_t bytes = sizeof(RValue) * static_cast<size_t>(slots);
        auto* block = static_cast<RValue*>(MemoryManager::Alloc(bytes, kSource, __LINE__, false));
        if (!block)
            OutOfMemory_Handler(bytes);
        if (m_touched > 0)
            std::memcpy(static_cast<void*>(block), m_values, sizeof(RValue) * static_cast<size_t>(m_touched));
        MemoryManager::Free(m_values);
        m_values = block;
        m_blockSlots = slots;
    }
    m_capacity = capacity;
}

void CDS_List::Reach(int32_t end)
{
    if (end > m_touched) {
        std::memset(static_cast<void*>(&m_values[m_touched]), 0, sizeof(RValue) * static_cast<size_t>(end - m_touched));
        m_touched = end;
    }
}

void CDS_List::AddOther(const RValue* value)
{
    // A number, bool or integer appended into a slot that holds nothing is a
    // plain store (after growing, when full); anything else is copied in.
    SyncTouched();
    NoteValue(value);
    const RValue plain = *value; // the value may live in the block, which may move
    const uint32_t kind = RValue_Kind(&plain);
    if (m_size == m_touched && (kind == KIND_NUMBER || kind == KIND_BOOL || kind == KIND_INT32 || kind == KIND_INT64)) {
        if (m_size >= m_capacity)
            GrowTo(NextCapacity());
        m_values[m_size] = plain;
        m_touched = ++m_size;
        SettleAppendEnd();
        return;
    }
    RValue copy;
    RValue_Copy(&copy, value);
    if (m_size >= m_capacity)
        GrowTo(NextCapacity());
    Reach(m_size + 1);
    TakeCopy(&m_values[m_size], copy);
    ++m_size;
    SettleAppendEnd();
}

void CDS_List::Insert(int32_t index, const RValue* value)
{
    if (index < 0 || index > m_size)
        return;
    SyncTouched();
    NoteValue(value);
    RValue copy;
    RValue_Copy(&copy, value); // the value may live in the list's block, which moves
    if (m_size >= m_capacity)
        GrowTo(m_size + 16);
    Reach(m_size + 1);
    // The slot at size may hold an old value (after a clear): it is overwritten by the move.
    RValue_Free(&m_values[m_size]);
    std::memmove(static_cast<void*>(&m_values[index + 1]), &m_values[index],
                 sizeof(RValue) * static_cast<size_t>(m_size - index));
    m_values[index] = copy; // its old bytes moved up a slot: the slot owns nothing
    ++m_size;
    SettleAppendEnd();
}

RValue* CDS_List::Set(int32_t index, const RValue* value, RValue* previous)
{
    if (index < 0)
        return nullptr;
    SyncTouched();
    NoteValue(value);
    RValue copy;
    RValue_Copy(&copy, value); // the value may live in the list's block, which may move
    if (index >= m_size)
        m_size = index + 1;
    if (m_size >= m_capacity)
        GrowTo(m_size + 16);
    Reach(index + 1);
    if (previous) {
        RValue_Free(previous);
        RValue_Copy(previous, &m_values[index]);
    }
    TakeCopy(&m_values[index], copy);
    SettleAppendEnd();
    return previous;
}

void CDS_List::Replace(int32_t index, const RValue* value)
{
    if (index >= 0 && index < m_size) {
        NoteValue(value);
        Store(&m_values[index], value);
    }
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_size)
        return;
    SyncTouched();
    RValue_Free(&m_values[index]);
    std::memmove(static_cast<void*>(&m_values[index]), &m_values[index + 1],
                 sizeof(RValue) * static_cast<size_t>(m_size - index - 1));
    std::memset(static_cast<void*>(&m_values[m_size - 1]), 0, sizeof(RValue));
    --m_size;
    SettleAppendEnd();
}

RValue* CDS_List::Get(int32_t index)
{
    if (index < 0 || index >= m_size)
        return nullptr;
    m_plain = false;
    return &m_values[index];
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    if (value->kind == KIND_NUMBER) {
        // A number against plain numbers compared in place, four entries a
        // step (two to a register) while all four are plain numbers.
        const double number = value->val;
        const double precision = DsPrecision;
        const __m128d numbers = _mm_set1_pd(number);
        const __m128d precisions = _mm_set1_pd(precision);
        const __m128d noSign = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
        int32_t i = 0;
        // Eight entries a step while all are plain numbers: their kind words
        // ORed in an integer register, and one test of the eight hits.
        for (; i + 7 < m_size; i += 8) {
            const RValue* v = &m_values[i];
            if ((v[0].kind | v[1].kind | v[2].kind | v[3].kind | v[4].kind | v[5].kind | v[6].kind | v[7].kind) != 0)
                break;
            const auto* e = reinterpret_cast<const __m128i*>(v);
            const __m128i e0 = _mm_loadu_si128(e), e1 = _mm_loadu_si128(e + 1);
            const __m128i e2 = _mm_loadu_si128(e + 2), e3 = _mm_loadu_si128(e + 3);
            const __m128i e4 = _mm_loadu_si128(e + 4), e5 = _mm_loadu_si128(e + 5);
            const __m128i e6 = _mm_loadu_si128(e + 6), e7 = _mm_loadu_si128(e + 7);
            auto near = [&](__m128i a, __m128i b) {
                const __m128d pair = _mm_castsi128_pd(_mm_unpacklo_epi64(a, b));
                return _mm_cmple_pd(_mm_and_pd(_mm_sub_pd(pair, numbers), noSign), precisions);
            };
            const __m128d h01 = near(e0, e1), h23 = near(e2, e3), h45 = near(e4, e5), h67 = near(e6, e7);
            if (_mm_movemask_pd(_mm_or_pd(_mm_or_pd(h01, h23), _mm_or_pd(h45, h67)))) {
                const int hits = _mm_movemask_pd(h01) | _mm_movemask_pd(h23) << 2 | _mm_movemask_pd(h45) << 4 |
                                 _mm_movemask_pd(h67) << 6;
                return i + __builtin_ctz(static_cast<unsigned>(hits));
            }
        }
        for (; i + 3 < m_size; i += 4) {
            const auto* e = reinterpret_cast<const __m128i*>(&m_values[i]);
            const __m128i e0 = _mm_loadu_si128(e), e1 = _mm_loadu_si128(e + 1);
            const __m128i e2 = _mm_loadu_si128(e + 2), e3 = _mm_loadu_si128(e + 3);
            // The kind words are the high halves' upper 32 bits.
            const __m128i kinds = _mm_or_si128(_mm_unpackhi_epi64(e0, e1), _mm_unpackhi_epi64(e2, e3));
            if ((_mm_movemask_epi8(_mm_cmpeq_epi32(kinds, _mm_setzero_si128())) & 0xF0F0) != 0xF0F0)
                break;
            const __m128d d01 = _mm_and_pd(_mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi64(e0, e1)), numbers), noSign);
            const __m128d d23 = _mm_and_pd(_mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi64(e2, e3)), numbers), noSign);
            const int hits = _mm_movemask_pd(_mm_cmple_pd(d01, precisions)) |
                             _mm_movemask_pd(_mm_cmple_pd(d23, precisions)) << 2;
            if (hits)
                return i + __builtin_ctz(static_cast<unsigned>(hits));
        }
        for (; i < m_size; ++i) {
            const RValue& entry = m_values[i];
            if (entry.kind == KIND_NUMBER ? precision >= std::fabs(entry.val - number)
                                          : RValue_Compare(&entry, value, DsPrecision) == 0)
                return i;
        }
        return -1;
    }
    for (int32_t i = 0; i < m_size; ++i)
        if (RValue_Compare(&m_values[i], value, DsPrecision) == 0)
            return i;
    return -1;
}

void CDS_List::Sort(uint8_t ascending)
{
    for (int32_t i = 1; i < m_size; ++i) {
        for (int32_t j = i; j >= 1; --j) {
            int r = RValue_Compare(&m_values[j - 1], &m_values[j], DsPrecision);
            if (static_cast<uint8_t>(r > 0) != ascending)
                break;
            RValue t = m_values[j - 1];
            m_values[j - 1] = m_values[j];
            m_values[j] = t;
        }
    }
}

void CDS_List::Shuffle()
{
    for (int64_t round = 0; round < int64_t{8} * m_size; ++round) {
        int32_t a = Random_Int(m_size);
        int32_t b = Random_Int(m_size);
        RValue t = m_values[a];
        m_values[a] = m_values[b];
        m_values[b] = t;
    }
}

void CDS_List::Clear()
{
    DsMutexGuard lock;
    DsClearingScope clearing(this);
    SyncTouched();
    for (int32_t i = 0; i < m_size; ++i) {
        RValue& entry = m_values[i];
        if ((entry.kind & 0xFFFFu) == 0 && (entry.kind & (DS_MARK_LIST | DS_MARK_MAP)))
            Ds_DestroyMarked(&entry);
        entry.kind &= 0x0000FFFFu;
        RValue_Release(&entry);
    }
    m_size = 0;
    m_plain = true;
    SettleAppendEnd();
}

void CDS_List::Copy(const CDS_List* source)
{
    if (!BeginCopy(this, source))
        return;
    SyncTouched();
    // Every slot of the source's capacity is copied (those it never reached
    // as the number 0) and the rest of this list's capacity released.
    if (m_capacity < source->m_capacity)
        GrowTo(source->m_capacity);
    Reach(m_capacity);
    const RValue zero{};
    for (int32_t i = 0; i < source->m_capacity; ++i)
        Store(&m_values[i], i < source->Touched() ? &source->m_values[i] : &zero);
    ReleaseSlots(m_values + source->m_capacity, m_capacity - source->m_capacity);
    m_size = source->m_size;
    m_plain = source->m_plain;
    SettleAppendEnd();
}

// --- Priority queue -------------------------------------------------------------------

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (m_count >= m_capacity) {
        SetSlots(&m_values, m_count + 16);
        SetSlots(&m_priorities, m_count + 16);
        m_capacity = m_count + 16;
    }
    Store(&m_values[m_count], value);
    Store(&m_priorities[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_values[i], value, DsPrecision) == 0)
            return i;
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    int32_t i = FindValue(value);
    if (i >= 0)
        Store(&m_priorities[i], priority);
}

RValue* CDS_Priority::FindPriority(const RValue* value)
{
    int32_t i = FindValue(value);
    return i >= 0 ? &m_priorities[i] : nullptr;
}

void CDS_Priority::RemoveAt(int32_t i)
{
    RValue_Release(&m_values[i]);
    RValue_Release(&m_priorities[i]);
    --m_count;
    if (i != m_count) {
        // The last entry moves into the gap as raw bytes.
        m_values[i] = m_values[m_count];
        m_priorities[i] = m_priorities[m_count];
        RValue_SetUndefined(&m_values[m_count]);
        RValue_SetUndefined(&m_priorities[m_count]);
    }
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    int32_t i = FindValue(value);
    if (i >= 0)
        RemoveAt(i);
}

int32_t CDS_Priority::Select(bool maximum) const
{
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int r = RValue_Compare(&m_priorities[i], &m_priorities[best], DsPrecision);
        if (maximum ? r > 0 : r < 0)
            best = i;
    }
    return best;
}

RValue* CDS_Priority::FindMin() { return m_count == 0 ? nullptr : &m_values[Select(false)]; }
RValue* CDS_Priority::FindMax() { return m_count == 0 ? nullptr : &m_values[Select(true)]; }

const RValue* CDS_Priority::ValueAt(int32_t n) const { return n < 0 || n >= m_count ? nullptr : &m_values[n]; }
const RValue* CDS_Priority::PriorityAt(int32_t n) const { return n < 0 || n >= m_count ? nullptr : &m_priorities[n]; }

bool CDS_Priority::ReplaceValue(int32_t n, const RValue* value)
{
    if (n < 0 || n >= m_count)
        return false;
    Store(&m_values[n], value);
    return true;
}

void CDS_Priority::DeleteMin(RValue* result)
{
    RValue_Release(result);
    RValue_SetReal(result, 0.0);
    if (m_count == 0)
        return;
    int32_t i = Select(false);
    Store(result, &m_values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* result)
{
    RValue_Release(result);
    RValue_SetReal(result, 0.0);
    if (m_count == 0)
        return;
    int32_t i = Select(true);
    Store(result, &m_values[i]);
    RemoveAt(i);
}

void CDS_Priority::Clear()
{
    m_count = 0;
    FreeSlots(&m_values, m_capacity);
    FreeSlots(&m_priorities, m_capacity);
    m_capacity = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (!BeginCopy(this, source))
        return;
    int32_t valueCapacity = m_capacity, priorityCapacity = m_capacity;
    CopySlots(&m_values, &valueCapacity, source->m_values, source->m_capacity);
    CopySlots(&m_priorities, &priorityCapacity, source->m_priorities, source->m_capacity);
    m_count = source->m_count;
    m_capacity = valueCapacity;
}

// --- Collector passes -------------------------------------------------------------

namespace {
void MarkValues(const RValue* values, int32_t count, uint32_t* bitmap, int bitCount)
{
    for (int32_t i = 0; i < count; ++i)
        RValue_GCMark(&values[i], bitmap, bitCount);
}
} // namespace

void CDS_Stack::Mark(uint32_t* bitmap, int bitCount) const { MarkValues(m_values, m_count, bitmap, bitCount); }

void CDS_Queue::Mark(uint32_t* bitmap, int bitCount) const
{
    MarkValues(m_slots + m_start, m_end - m_start, bitmap, bitCount);
}

void CDS_List::Mark(uint32_t* bitmap, int bitCount) const { MarkValues(m_values, m_size, bitmap, bitCount); }

void CDS_Priority::Mark(uint32_t* bitmap, int bitCount) const
{
    MarkValues(m_values, m_count, bitmap, bitCount);
    MarkValues(m_priorities, m_count, bitmap, bitCount);
}

void CDS_Map::Mark(uint32_t* bitmap, int bitCount) const
{
    ForEach([&](const DsMapPair& pair) {
        RValue_GCMark(&pair.key, bitmap, bitCount);
        RValue_GCMark(&pair.value, bitmap, bitCount);
    });
}

void CDS_Grid::Mark(uint32_t* bitmap, int bitCount) const
{
    MarkValues(m_cells, static_cast<int32_t>(int64_t(m_width) * m_height), bitmap, bitCount);
}
