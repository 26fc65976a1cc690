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
// waiting on the one before. Inputs below CRC32_kShortInput go through eight tables
// instead, which take eight bytes per step with independent lookups; the
// tables are the same register's (table k is table 0 advanced by k zero bytes).

namespace {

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

// The quotient of x^96 by the polynomial x^32 + 0x04C11DB7 (normal bit
// order, bit i the coefficient of x^i), without its x^64 term, then reflected
// over 64 bits (bit i the coefficient of x^(63 - i)).
constexpr uint64_t MakeClmulQuotient()
{
    constexpr uint64_t kPolynomial = 0x104C11DB7u;
    unsigned __int128 remainder = static_cast<unsigned __int128>(1) << 96;
    unsigned __int128 quotient = 0;
    for (int degree = 96; degree >= 32; --degree)
        if ((remainder >> degree) & 1) {
            quotient |= static_cast<unsigned __int128>(1) << (degree - 32);
            remainder ^= static_cast<unsigned __int128>(kPolynomial) << (degree - 32);
        }
    const auto low = static_cast<uint64_t>(quotient);
    uint64_t reflected = 0;
    for (int bit = 0; bit < 64; ++bit)
        if ((low >> bit) & 1)
            reflected |= uint64_t{1} << (63 - bit);
    return reflected;
}

} // namespace

constexpr CRC32_Tables CRC32_SliceTables = MakeSliceTables();
constexpr CRC32_ClmulConstant CRC32_kClmulQuotient = {MakeClmulQuotient(), 0};
constexpr CRC32_ClmulConstant CRC32_kClmulPolynomial = {uint64_t{0xEDB88320u} << 1, 0};
bool CRC32_UseClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0;
}();

void CRC32_InitTable()
{
    get_crc_table();
}

uint32_t CRC32_Update(const void* bytes, size_t length, uint32_t crc)
{
    const auto* p = static_cast<const Bytef*>(bytes);
    if (length < CRC32_kShortInput)
        return CRC32_UpdateShort(p, length, crc);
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
