#include "Files/Base/CRC32.h"

#include <zlib.h>

#include <bit>
#include <climits>
#include <cstring>

// zlib computes the same table-driven register; it inverts on entry and exit,
// so the register form is the complement of zlib's value on both sides.
//
// Map keys are a few bytes long (a double, a short text), and zlib's entry
// pays its set-up and then walks such inputs one byte at a time, each step
// waiting on the one before. Inputs below kShortInput go through eight tables
// instead, which take eight bytes per step with independent lookups; the
// tables are the same register's (table k is table 0 advanced by k zero bytes).

namespace {

constexpr size_t kShortInput = 64;
static_assert(std::endian::native == std::endian::little, "the eight-byte steps read words as little-endian");

constexpr CRC32_Tables MakeSliceTables()
{
    CRC32_Tables s{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s.t[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFF];
    return s;
}

uint32_t ShortUpdate(const unsigned char* p, size_t length, uint32_t crc)
{
    for (; length >= 8; p += 8, length -= 8)
        crc = CRC32_Step8(crc, p);
    for (; length > 0; ++p, --length)
        crc = (crc >> 8) ^ CRC32_SliceTables.t[0][(crc ^ *p) & 0xFF];
    return crc;
}

} // namespace

constexpr CRC32_Tables CRC32_SliceTables = MakeSliceTables();

void CRC32_InitTable()
{
    get_crc_table();
}

uint32_t CRC32_Update(const void* bytes, size_t length, uint32_t crc)
{
    const auto* p = static_cast<const Bytef*>(bytes);
    if (length < kShortInput)
        return ShortUpdate(p, length, crc);
    uLong value = ~crc & 0xFFFFFFFFu;
    while (length > 0) {
        uInt chunk = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
        value = crc32(value, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return ~static_cast<uint32_t>(value);
}

uint32_t CRC32_Data(const void* bytes, size_t length)
{
    return CRC32_Update(bytes, length, 0xFFFFFFFFu);
}

uint32_t CRC32_String(const char* text)
{
    if (text == nullptr)
        return 0xFFFFFFFFu;
    return CRC32_Data(text, std::strlen(text));
}
