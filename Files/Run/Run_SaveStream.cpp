/*
 * Carries typed values as little-endian bytes over a byte buffer. Each typed write narrows its
 * value to raw bits and goes through Put and PutBytes, while fixed-width reads come back through
 * Get. The buffer's single position serves both directions, so a stream that was written must be
 * rewound before it is read. m_start marks where the stream began and m_end the furthest byte
 * written or lent, and reads are bounded by m_end.
 */
#include "Files/Run/Run_SaveStream.h"

#include <algorithm>
#include <cstring>

#include "Platform/MemoryManager.h"

CGameStateStream::CGameStateStream(int64_t initialCapacity)
    : m_own(std::make_unique<Buffer_Standard>(
          static_cast<int32_t>(std::clamp<int64_t>(initialCapacity, 0, BUFFER_MAX_SIZE)), eBuffer_Grow, 1)),
      m_buffer(m_own.get()), m_start(0), m_end(0)
{
}

CGameStateStream::CGameStateStream(IBuffer& buffer)
    : m_buffer(&buffer), m_start(std::max(buffer.Position(), 0)), m_end(m_start)
{
}

// An input larger than BUFFER_MAX_SIZE is wrapped as zero bytes, so the first read fails instead
// of working on a truncated size. The last argument and the const_cast go with lent memory that
// the stream only reads.
CGameStateStream::CGameStateStream(const uint8_t* data, size_t size)
    : m_own(std::make_unique<Buffer_Standard>(const_cast<uint8_t*>(data),
                                              size <= size_t(BUFFER_MAX_SIZE) ? static_cast<int32_t>(size) : 0,
                                              eBuffer_Fixed, 1, false)),
      m_buffer(m_own.get()), m_start(0), m_end(m_buffer->Size()), m_budget(LoadBudget::ForInput(size))
{
}

CGameStateStream::~CGameStateStream() = default;

int64_t CGameStateStream::BytesLeft() const { return std::max<int64_t>(0, m_end - m_buffer->Position()); }

void CGameStateStream::Rewind()
{
    // m_end stays where the writes left it, so BytesLeft then covers everything written.
    m_buffer->Seek(eBuffer_SeekStart, static_cast<int32_t>(m_start));
    // What was written is now the whole input of a load.
    m_budget = LoadBudget::ForInput(static_cast<uint64_t>(Length()));
}

void CGameStateStream::PutBytes(const void* bytes, int64_t n)
{
    // A grow buffer doubles ahead of the write, so a long save is not copied
    // once per value.
    const int64_t at = m_buffer->Position();
    // With a size of 100, position 98 and 4 bytes to write, 102 are needed and the buffer grows to
    // 200. Doubling is capped at BUFFER_MAX_SIZE; a write that would end beyond that is not grown
    // for here.
    if (m_buffer->Kind() == eBuffer_Grow && at + n > m_buffer->Size() && at + n <= BUFFER_MAX_SIZE)
        m_buffer->Resize(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(at + n, int64_t(m_buffer->Size()) * 2), BUFFER_MAX_SIZE)));
    // The flag is never set back, so a caller can write a whole state and check WritesFit once at
    // the end.
    if (m_buffer->WriteData(bytes, n, 1) != n)
        m_writesFit = false;
    // The maximum keeps the recorded length when a write ends before bytes already written.
    m_end = std::max<int64_t>(m_end, m_buffer->Position());
}

void CGameStateStream::Put(uint64_t value, int width)
{
    uint8_t bytes[8];
    // Shifting fixes the byte order whatever the machine's own: 0x0102 with width 2 gives 02 01.
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    PutBytes(bytes, width);
}

bool CGameStateStream::Get(uint64_t* value, int width)
{
    // The limit is m_end, not the buffer's size, because a grown buffer has room beyond the last
    // written byte.
    if (BytesLeft() < width)
        return false;
    uint8_t bytes[8];
    if (m_buffer->ReadData(bytes, width, 1) != width)
        return false;
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    *value = v;
    return true;
}

void CGameStateStream::WriteS32(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
void CGameStateStream::WriteU32(uint32_t value) { Put(value, 4); }
void CGameStateStream::WriteS16(int16_t value) { Put(static_cast<uint16_t>(value), 2); }
void CGameStateStream::WriteU64(uint64_t value) { Put(value, 8); }

void CGameStateStream::WriteF32(float value)
{
    // Copying the bits avoids a numeric conversion, so 1.0f is stored as 0x3F800000 and a NaN
    // keeps its payload.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put(bits, 4);
}

void CGameStateStream::WriteF64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Put(bits, 8);
}

void CGameStateStream::WriteString(const char* text) { PutBytes(text, static_cast<int64_t>(std::strlen(text)) + 1); }

bool CGameStateStream::ReadS32(int32_t* value)
{
    uint64_t v;
    if (!Get(&v, 4))
        return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool CGameStateStream::ReadU32(uint32_t* value)
{
    uint64_t v;
    if (!Get(&v, 4))
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool CGameStateStream::ReadS16(int16_t* value)
{
    uint64_t v;
    if (!Get(&v, 2))
        return false;
    *value = static_cast<int16_t>(static_cast<uint16_t>(v));
    return true;
}

bool CGameStateStream::ReadU64(uint64_t* value) { return Get(value, 8); }

bool CGameStateStream::ReadF32(float* value)
{
    uint64_t v;
    if (!Get(&v, 4))
        return false;
    const uint32_t bits = static_cast<uint32_t>(v);
    std::memcpy(value, &bits, 4);
    return true;
}

bool CGameStateStream::ReadF64(double* value)
{
    uint64_t v;
    if (!Get(&v, 8))
        return false;
    std::memcpy(value, &v, 8);
    return true;
}

bool CGameStateStream::ReadBool(bool* value)
{
    int32_t v;
    if (!ReadS32(&v))
        return false;
    *value = v != 0;
    return true;
}

bool CGameStateStream::ReadString(char** text)
{
    const int64_t left = BytesLeft();
    if (left <= 0)
        return false;
    // The zero byte is searched for only within the bytes left, so an unterminated text fails
    // before anything is allocated or the position moves.
    const uint8_t* at = m_buffer->Data() + m_buffer->Position();
    const void* end = std::memchr(at, 0, static_cast<size_t>(left));
    if (end == nullptr)
        return false;
    // The count includes the zero byte: "ab" takes 3 bytes. The caller owns the allocated copy.
    const int64_t n = static_cast<const uint8_t*>(end) - at + 1;
    *text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(n), "Files/Run/Run_SaveStream", __LINE__, false));
    m_buffer->ReadData(*text, n, 1);
    return true;
}

bool CGameStateStream::ReadCount(int32_t* count, int64_t minBytesEach)
{
    int32_t n;
    if (!ReadS32(&n))
        return false;
    // The product is taken in 64 bits so a large count cannot wrap. With 40 bytes left after the
    // count and 8 per item, 5 passes and 6 is refused.
    if (n < 0 || static_cast<int64_t>(n) * minBytesEach > BytesLeft())
        return false;
    *count = n;
    return true;
}

bool CGameStateStream::Skip(int64_t n)
{
    // Refusing negative n keeps Skip from moving backwards.
    if (n < 0 || BytesLeft() < n)
        return false;
    m_buffer->Seek(eBuffer_SeekRelative, static_cast<int32_t>(n));
    return true;
}
