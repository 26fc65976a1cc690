// The text form of the data structures: the upper-case hexadecimal of a
// little-endian stream that starts with a version number, and the legacy map
// text. Texts come from files and saves: every count and length is checked
// against the bytes left and nesting is bounded; a text that fails any check
// is refused and the structure is left as it was.
#include <cstring>
#include <memory>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/LoadBudget.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// Arrays nested deeper than this in a text are refused.
constexpr int kMaxDepth = 64;
// The fewest bytes one value takes in each mode (its kind word; in legacy mode
// also a real and a string length).
constexpr int64_t kMinValueBytes = 4;
constexpr int64_t kMinLegacyValueBytes = 16;

// Bounds-checked reads; the first failed read makes every later one fail.
// What the values read take is charged to the load budget of the text's
// bytes, since nested arrays can each claim the same bytes left.
class TextReader {
public:
    explicit TextReader(const char* text)
    {
        m_stream.FromHexString(text);
        m_budget = LoadBudget::ForInput(uint64_t(m_stream.GetSize()));
    }
    int64_t Left() const { return m_stream.GetSize() - m_stream.GetPosition(); }
    bool Ok() const { return m_ok; }
    bool Fail() { return m_ok = false; }
    // Charges count blocks of each bytes about to be allocated; fails the read
    // when the budget is spent.
    bool Charge(int64_t count, size_t each)
    {
        if (m_ok && (count < 0 || !m_budget.TakeCount(uint64_t(count), each)))
            m_ok = false;
        return m_ok;
    }
    int32_t Int()
    {
        if (!Need(4))
            return 0;
        return m_stream.ReadInt();
    }
    int64_t Int64()
    {
        if (!Need(8))
            return 0;
        return m_stream.ReadInt64();
    }
    double Real()
    {
        if (!Need(8))
            return 0;
        return m_stream.ReadReal();
    }
    // Sets the value to a string of the text read (no text for length 0).
    void String(RValue* v)
    {
        int32_t n = Int();
        if (!m_ok || n < 0 || n > Left() || !Charge(int64_t(n) + 1 + int64_t(sizeof(RefString)), 1)) {
            Fail();
            return;
        }
        if (n == 0) {
            RValue_SetString(v, nullptr);
            return;
        }
        std::vector<char> text(static_cast<size_t>(n) + 1, '\0');
        m_stream.ReadBytes(text.data(), n);
        RValue_SetString(v, text.data());
    }
    // A count of items of at least minBytes each that the bytes left can hold.
    int32_t Count(int64_t minBytes)
    {
        int32_t n = Int();
        if (m_ok && (n < 0 || static_cast<int64_t>(n) * minBytes > Left()))
            Fail();
        return m_ok ? n : 0;
    }
    int64_t MinValueBytes(DsReadMode mode) const
    {
        return mode == DsReadMode::Legacy ? kMinLegacyValueBytes : kMinValueBytes;
    }

private:
    bool Need(int64_t n)
    {
        if (m_ok && Left() < n)
            m_ok = false;
        return m_ok;
    }
    CSupportStream m_stream;
    LoadBudget m_budget{0};
    bool m_ok = true;
};

bool ReadValue(RValue* value, TextReader& in, DsReadMode mode, int depth);

bool ReadArray(RValue* value, TextReader& in, DsReadMode mode, int depth)
{
    if (depth >= kMaxDepth)
        return in.Fail();
    if (!in.Charge(1, sizeof(RefArray)))
        return false;
    value->flags = 0;
    value->kind = KIND_ARRAY;
    value->pRefArray = RefArray_Create(value);
    // Row headers take 4 bytes each.
    int32_t rows = in.Count(4);
    if (!in.Charge(rows, sizeof(RefArrayRow)))
        return false;
    RefArray* array = value->pRefArray;
    if (rows > 0) {
        array->rows = static_cast<RefArrayRow*>(MemoryManager::Alloc(sizeof(RefArrayRow) * static_cast<size_t>(rows),
                                                                     "Files/Support/Support_DsText.cpp", __LINE__, true));
        array->rowCount = rows;
    }
    for (int32_t r = 0; r < rows; ++r) {
        int32_t length = in.Count(in.MinValueBytes(mode));
        if (!in.Charge(length, sizeof(RValue)))
            return false;
        RefArrayRow& row = array->rows[r];
        if (length > 0) {
            row.values = static_cast<RValue*>(MemoryManager::Alloc(
                sizeof(RValue) * static_cast<size_t>(length), "Files/Support/Support_DsText.cpp", __LINE__, true));
            row.length = length;
        }
        for (int32_t c = 0; c < length; ++c)
            if (!ReadValue(&row.values[c], in, mode, depth + 1))
                return false;
    }
    return true;
}

bool ReadValue(RValue* value, TextReader& in, DsReadMode mode, int depth)
{
    RValue_Release(value);
    uint32_t kindWord = static_cast<uint32_t>(in.Int());
    if (!in.Ok())
        return false;
    // Marks are not taken from a text: a read entry never owns another structure.
    const uint32_t kind = kindWord & KIND_MASK;
    if (mode == DsReadMode::Legacy) {
        double real = in.Real();
        RValue text;
        RValue_SetUndefined(&text);
        in.String(&text);
        if (kind == KIND_STRING)
            *value = text;
        else {
            RValue_Free(&text);
            if (kind == KIND_NUMBER)
                RValue_SetReal(value, real);
        }
        return in.Ok();
    }
    switch (kind) {
    case KIND_NUMBER:
        RValue_SetReal(value, in.Real());
        return in.Ok();
    case KIND_STRING:
        in.String(value);
        return in.Ok();
    case KIND_ARRAY:
        return ReadArray(value, in, mode, depth);
    default:
        break;
    }
    if (mode == DsReadMode::Older)
        return true; // nothing follows other kind words in older texts
    switch (kind) {
    case KIND_BOOL:
        value->val = in.Real();
        value->flags = 0;
        value->kind = KIND_BOOL;
        return in.Ok();
    case KIND_PTR: {
        int64_t address = in.Int64();
        value->v64 = static_cast<uint32_t>(address);
        value->flags = 0;
        value->kind = KIND_PTR;
        return in.Ok();
    }
    case KIND_UNDEFINED:
        return true;
    case KIND_INT32:
        value->v64 = 0;
        value->v32 = in.Int();
        value->flags = 0;
        value->kind = KIND_INT32;
        return in.Ok();
    case KIND_INT64:
        value->v64 = in.Int64();
        value->flags = 0;
        value->kind = KIND_INT64;
        return in.Ok();
    default:
        dbg_csol->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(kindWord));
        return true;
    }
}

// Reads count values into a new block of count slots; null on failure.
RValue* ReadValues(TextReader& in, int32_t count, DsReadMode mode)
{
    if (!in.Charge(count, sizeof(RValue)))
        return nullptr;
    auto* values = static_cast<RValue*>(
        count > 0 ? MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(count), "Files/Support/Support_DsText.cpp",
                                         __LINE__, true)
                  : nullptr);
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadValue(&values[i], in, mode, 0)) {
            for (int32_t j = 0; j <= i; ++j)
                RValue_Free(&values[j]);
            MemoryManager::Free(values);
            return nullptr;
        }
    }
    return values;
}

void FreeValues(RValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        RValue_Free(&values[i]);
    MemoryManager::Free(values);
}

// The version check common to the readers; the mode the values are read in.
bool ReadVersion(TextReader& in, int32_t current, bool legacy, DsReadMode* mode)
{
    int32_t version = in.Int();
    if (!in.Ok() || (version != current && version != current - 1))
        return false;
    *mode = legacy ? DsReadMode::Legacy : version == current ? DsReadMode::Current : DsReadMode::Older;
    return true;
}

char* HexOf(CSupportStream& out)
{
    char* text = out.ToHexString();
    return text ? text : String_Duplicate("");
}

} // namespace

void WriteValue(CSupportStream* stream, const RValue* value)
{
    stream->WriteInt(static_cast<int32_t>(value->kind));
    switch (value->kind & KIND_MASK) {
    case KIND_NUMBER:
    case KIND_BOOL:
        stream->WriteReal(value->val);
        break;
    case KIND_STRING:
        stream->WriteString(value->pRefString ? value->pRefString->text : nullptr);
        break;
    case KIND_ARRAY: {
        const RefArray* array = value->pRefArray;
        stream->WriteInt(array ? array->rowCount : 0);
        for (int32_t r = 0; array && r < array->rowCount; ++r) {
            stream->WriteInt(array->rows[r].length);
            for (int32_t c = 0; c < array->rows[r].length; ++c)
                WriteValue(stream, &array->rows[r].values[c]);
        }
        break;
    }
    case KIND_PTR:
        stream->WriteInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(value->ptr)));
        break;
    case KIND_UNDEFINED:
        break;
    case KIND_INT32:
        stream->WriteInt(value->v32);
        break;
    case KIND_INT64:
        stream->WriteInt64(value->v64);
        break;
    default:
        dbg_csol->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int32_t>(value->kind));
        break;
    }
}

// --- Writers ---------------------------------------------------------------------

char* CDS_Stack::WriteText() const
{
    CSupportStream out;
    out.WriteInt(102);
    out.WriteInt(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&out, &m_values[i]);
    return HexOf(out);
}

char* CDS_Queue::WriteText() const
{
    CSupportStream out;
    out.WriteInt(202);
    out.WriteInt(m_end);
    out.WriteInt(m_start);
    out.WriteInt(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i)
        WriteValue(&out, &m_slots[i]);
    return HexOf(out);
}

char* CDS_List::WriteText() const
{
    CSupportStream out;
    out.WriteInt(302);
    out.WriteInt(m_size);
    for (int32_t i = 0; i < m_size; ++i)
        WriteValue(&out, &m_values[i]);
    return HexOf(out);
}

char* CDS_Map::WriteText() const
{
    CSupportStream out;
    out.WriteInt(402);
    out.WriteInt(m_count);
    ForEach([&out](const DsMapPair& pair) {
        WriteValue(&out, &pair.key);
        WriteValue(&out, &pair.value);
    });
    return HexOf(out);
}

char* CDS_Priority::WriteText() const
{
    CSupportStream out;
    out.WriteInt(502);
    out.WriteInt(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&out, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&out, &m_values[i]);
    return HexOf(out);
}

char* CDS_Grid::WriteText() const
{
    CSupportStream out;
    out.WriteInt(602);
    out.WriteInt(m_width);
    out.WriteInt(m_height);
    // Column by column, counted in cells: a grid of no rows costs nothing however wide.
    const int64_t cells = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < cells; ++i)
        WriteValue(&out, &m_cells[i / m_height + (i % m_height) * m_width]);
    return HexOf(out);
}

// --- Readers -----------------------------------------------------------------------
// Each reads into new storage first and takes it over only when the whole text was good.

bool CDS_Stack::ReadText(const char* text, bool legacy)
{
    TextReader in(text ? text : "");
    DsReadMode mode;
    if (!ReadVersion(in, 102, legacy, &mode))
        return false;
    int32_t count = in.Count(in.MinValueBytes(mode));
    RValue* values = in.Ok() ? ReadValues(in, count, mode) : nullptr;
    if (!in.Ok())
        return false;
    Clear();
    m_values = values;
    m_count = m_capacity = count;
    return true;
}

bool CDS_Queue::ReadText(const char* text, bool legacy)
{
    TextReader in(text ? text : "");
    DsReadMode mode;
    if (!ReadVersion(in, 202, legacy, &mode))
        return false;
    int32_t end = in.Int(), start = in.Int();
    int32_t capacity = in.Count(in.MinValueBytes(mode));
    if (!in.Ok() || start < 0 || start > end || end > capacity)
        return false;
    RValue* slots = ReadValues(in, capacity, mode);
    if (!in.Ok())
        return false;
    Clear();
    MemoryManager::Free(m_slots);
    m_slots = slots;
    m_end = end;
    m_start = start;
    m_capacity = capacity;
    return true;
}

bool CDS_List::ReadText(const char* text, bool legacy)
{
    TextReader in(text ? text : "");
    DsReadMode mode;
    if (!ReadVersion(in, 302, legacy, &mode))
        return false;
    int32_t size = in.Count(in.MinValueBytes(mode));
    RValue* values = in.Ok() ? ReadValues(in, size, mode) : nullptr;
    if (!in.Ok())
        return false;
    Clear();
    FreeValues(m_values, m_touched);
    m_values = values;
    m_size = m_capacity = m_blockSlots = m_touched = size;
    m_plain = false;
    SettleAppendEnd();
    return true;
}

bool CDS_Priority::ReadText(const char* text, bool legacy)
{
    TextReader in(text ? text : "");
    DsReadMode mode;
    if (!ReadVersion(in, 502, legacy, &mode))
        return false;
    int32_t count = in.Count(2 * in.MinValueBytes(mode));
    RValue* priorities = in.Ok() ? ReadValues(in, count, mode) : nullptr;
    if (!in.Ok())
        return false;
    RValue* values = ReadValues(in, count, mode);
    if (!in.Ok()) {
        FreeValues(priorities, count);
        return false;
    }
    Clear();
    m_values = values;
    m_priorities = priorities;
    m_count = m_capacity = count;
    return true;
}

bool CDS_Grid::ReadText(const char* text, bool legacy)
{
    TextReader in(text ? text : "");
    DsReadMode mode;
    if (!ReadVersion(in, 602, legacy, &mode))
        return false;
    int32_t width = in.Int(), height = in.Int();
    if (!in.Ok() || width < 0 || height < 0 ||
        static_cast<int64_t>(width) * height > in.Left() / in.MinValueBytes(mode))
        return false;
    if (!in.Charge(static_cast<int64_t>(width) * height, sizeof(RValue)))
        return false;
    CDS_Grid read(width, height);
    if (read.Width() != width || read.Height() != height)
        return false;
    const int64_t cells = static_cast<int64_t>(width) * height;
    for (int64_t i = 0; i < cells; ++i)
        if (!ReadValue(read.Cell(static_cast<int32_t>(i / height), static_cast<int32_t>(i % height)), in, mode, 0))
            return false;
    std::swap(m_cells, read.m_cells);
    std::swap(m_width, read.m_width);
    std::swap(m_height, read.m_height);
    return true;
}

namespace {

// A field of hexadecimal digit pairs up to ':', ',' or the end; false for an
// odd count or a character that is no digit.
bool ReadHexField(const char** cursor, std::vector<uint8_t>* bytes)
{
    const char* p = *cursor;
    while (*p && *p != ':' && *p != ',') {
        int hi = Hex_DigitValue(p[0]), lo = p[1] ? Hex_DigitValue(p[1]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        bytes->push_back(static_cast<uint8_t>(hi * 16 + lo));
        p += 2;
    }
    *cursor = p;
    return true;
}

// A number field: the double's bytes from the most significant down; missing bytes are 0.
bool LegacyNumber(const std::vector<uint8_t>& bytes, RValue* out)
{
    if (bytes.size() > 8)
        return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i)
        bits = (bits << 8) | (i < bytes.size() ? bytes[i] : 0);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    RValue_SetReal(out, d);
    return true;
}

void LegacyString(const std::vector<uint8_t>& bytes, RValue* out)
{
    std::string text(bytes.begin(), bytes.end());
    RValue_SetString(out, text.c_str());
}

} // namespace

bool CDS_Map::ReadText(const char* text, bool)
{
    if (!text || std::strlen(text) < 2)
        return false;
    CDS_Map read(m_mask + 1);
    if (text[1] == ':') {
        // flag ':' key ':' value, entries separated by ','.
        const char* p = text;
        while (*p) {
            int flag = static_cast<unsigned char>(*p);
            if (p[1] != ':')
                return false;
            p += 2;
            std::vector<uint8_t> keyBytes, valueBytes;
            if (!ReadHexField(&p, &keyBytes) || *p != ':')
                return false;
            ++p;
            if (!ReadHexField(&p, &valueBytes))
                return false;
            RValue key, value;
            RValue_SetUndefined(&key);
            RValue_SetUndefined(&value);
            bool ok = true;
            if (flag & 1)
                LegacyString(keyBytes, &key);
            else
                ok = LegacyNumber(keyBytes, &key);
            if (flag & 2)
                LegacyString(valueBytes, &value);
            else
                ok = ok && LegacyNumber(valueBytes, &value);
            if (ok)
                read.Append(&key, &value, DsMap_HashKey(&key)); // repeated keys stay two pairs
            RValue_Free(&key);
            RValue_Free(&value);
            if (!ok)
                return false;
            if (*p == ',')
                ++p;
        }
    } else {
        TextReader in(text);
        int32_t version = in.Int();
        if (!in.Ok() || (version != 401 && version != 402))
            return false;
        int32_t count = in.Count(2 * kMinValueBytes);
        for (int32_t i = 0; in.Ok() && i < count; ++i) {
            RValue key, value;
            RValue_SetUndefined(&key);
            RValue_SetUndefined(&value);
            bool ok = ReadValue(&key, in, DsReadMode::Current, 0) && ReadValue(&value, in, DsReadMode::Current, 0);
            if (ok)
                read.Add(&key, &value);
            RValue_Free(&key);
            RValue_Free(&value);
            if (!ok)
                return false;
        }
        if (!in.Ok())
            return false;
    }
    Clear();
    TakeContents(read);
    return true;
}
