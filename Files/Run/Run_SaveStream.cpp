#include "Files/Run/Run_SaveStream.h"

#include <cstring>

#include "Platform/MemoryManager.h"

CGameStateStream::CGameStateStream(int64_t initialCapacity) : m_stream(initialCapacity), m_reading(false) {}

CGameStateStream::CGameStateStream(const uint8_t* data, size_t size)
    : m_reading(true), m_budget(LoadBudget::ForInput(size))
{
    m_stream.SetBorrowed(true);
    m_stream.Attach(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
}

int64_t CGameStateStream::Length() const { return m_reading ? m_stream.GetSize() : m_stream.GetPosition(); }

int64_t CGameStateStream::BytesLeft() const { return m_reading ? m_stream.GetSize() - m_stream.GetPosition() : 0; }

void CGameStateStream::Put(uint64_t value, int width)
{
    uint8_t bytes[8];
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    m_stream.WriteBytes(bytes, width);
}

bool CGameStateStream::Get(uint64_t* value, int width)
{
    if (BytesLeft() < width)
        return false;
    uint8_t bytes[8];
    m_stream.ReadBytes(bytes, width);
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

void CGameStateStream::WriteString(const char* text) { m_stream.WriteBytes(text, static_cast<int64_t>(std::strlen(text)) + 1); }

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
    const uint8_t* at = m_stream.GetBuffer() + m_stream.GetPosition();
    const void* end = std::memchr(at, 0, static_cast<size_t>(left));
    if (end == nullptr)
        return false;
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - at) + 1;
    *text = static_cast<char*>(MemoryManager::Alloc(n, "Files/Run/Run_SaveStream", __LINE__, false));
    std::memcpy(*text, at, n);
    m_stream.Seek(static_cast<int64_t>(n), 1);
    return true;
}

bool CGameStateStream::ReadCount(int32_t* count, int64_t minBytesEach)
{
    int32_t n;
    if (!ReadS32(&n))
        return false;
    if (n < 0 || static_cast<int64_t>(n) * minBytesEach > BytesLeft())
        return false;
    *count = n;
    return true;
}

bool CGameStateStream::Skip(int64_t n)
{
    if (n < 0 || BytesLeft() < n)
        return false;
    m_stream.Seek(n, 1);
    return true;
}
