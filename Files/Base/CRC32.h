#pragma once
// CRC-32 of the reflected polynomial 0x04C11DB7 (zlib's and IEEE 802.3's),
// started at 0xFFFFFFFF and returned WITHOUT the final inversion: the value is
// the bitwise complement of the usual CRC-32 ("123456789" gives 0x340BC6D9).
// Used to hash data-structure map keys and to check network data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// Makes the table ready (start-up); the other functions do so themselves.
void CRC32_InitTable();
// Continues a CRC register over a byte range.
uint32_t CRC32_Update(const void* bytes, size_t length, uint32_t crc);
// CRC32_Update started at 0xFFFFFFFF.
uint32_t CRC32_Data(const void* bytes, size_t length);
// The CRC of a zero-terminated text's bytes; a null text gives 0xFFFFFFFF.
uint32_t CRC32_String(const char* text);

// The tables of the eight-byte step: table 0 is the byte table, table k is
// table 0 advanced by k zero bytes.
struct CRC32_Tables {
    uint32_t t[8][256];
};
extern const CRC32_Tables CRC32_SliceTables;

// Continues a CRC register over exactly eight bytes, with independent table
// lookups (the step of the short inputs).
inline uint32_t CRC32_Step8Table(uint32_t crc, const void* eightBytes)
{
    uint32_t low;
    uint32_t high;
    std::memcpy(&low, eightBytes, 4); // little-endian host (checked in CRC32.cpp)
    std::memcpy(&high, static_cast<const unsigned char*>(eightBytes) + 4, 4);
    low ^= crc;
    const auto& t = CRC32_SliceTables.t;
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
           t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

// True when the processor has the carry-less multiply (set at start-up; until
// then the table step serves, which gives the same register).
extern bool CRC32_UseClmul;

// The constants of the multiplying step, in the reflected bit order: the low
// 64 bits of the quotient of x^96 by the polynomial (its x^64 term dropped),
// and the polynomial's low 32 bits shifted left once.
struct alignas(16) CRC32_ClmulConstant {
    uint64_t low;
    uint64_t high;
};
extern const CRC32_ClmulConstant CRC32_kClmulQuotient;
extern const CRC32_ClmulConstant CRC32_kClmulPolynomial;

// The same step by two carry-less multiplies (Barrett reduction): the eight
// bytes with the register added make a 64-bit value M; the first multiply
// gives the quotient of M x^32 by the polynomial, the second the remainder.
// Only on a processor with the instruction (CRC32_UseClmul); the instruction
// is written out so that callers need no target option to inline it.
inline uint32_t CRC32_Step8Clmul(uint32_t crc, const void* eightBytes)
{
    uint64_t word;
    std::memcpy(&word, eightBytes, 8);
    const __m128i m = _mm_cvtsi64_si128(static_cast<long long>(word ^ crc));
    __m128i t = m;
    asm("pclmulqdq $0x00, %1, %0" : "+x"(t) : "m"(CRC32_kClmulQuotient));
    // Quotient bits sit at 31..62 of the product, those of M at 32..63.
    t = _mm_srli_epi64(_mm_xor_si128(_mm_add_epi64(t, t), m), 32);
    asm("pclmulqdq $0x00, %1, %0" : "+x"(t) : "m"(CRC32_kClmulPolynomial));
    return static_cast<uint32_t>(static_cast<uint64_t>(_mm_cvtsi128_si64(t)) >> 32);
}

// The register after eight zero bytes from 0xFFFFFFFF: as the step is linear,
// eight bytes from 0xFFFFFFFF give their register from 0 XOR this.
constexpr uint32_t CRC32_kStartOfEight = [] {
    uint32_t crc = 0xFFFFFFFFu;
    for (int bit = 0; bit < 64; ++bit)
        crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    return crc;
}();

// The register after eight bytes from 0xFFFFFFFF (the hash of an eight-byte
// map key), by the faster step the processor has (inline for map lookups).
inline uint32_t CRC32_Start8(const void* eightBytes)
{
    if (CRC32_UseClmul)
        return CRC32_Step8Clmul(0, eightBytes) ^ CRC32_kStartOfEight;
    return CRC32_Step8Table(0xFFFFFFFFu, eightBytes);
}

// Continues a CRC register over exactly four bytes.
inline uint32_t CRC32_Step4(uint32_t crc, const void* fourBytes)
{
    uint32_t word;
    std::memcpy(&word, fourBytes, 4);
    word ^= crc;
    const auto& t = CRC32_SliceTables.t;
    return t[3][word & 0xFF] ^ t[2][(word >> 8) & 0xFF] ^ t[1][(word >> 16) & 0xFF] ^ t[0][word >> 24];
}

// Inputs shorter than this take the eight-byte steps; longer ones zlib's loop.
constexpr size_t CRC32_kShortInput = 64;

// CRC32_Update by eight-byte steps, a four-byte step and a byte tail: the
// path of short inputs, inline for hashing map keys.
inline uint32_t CRC32_UpdateShort(const void* bytes, size_t length, uint32_t crc)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (; length >= 8; p += 8, length -= 8)
        crc = CRC32_Step8Table(crc, p);
    if (length >= 4) {
        crc = CRC32_Step4(crc, p);
        p += 4;
        length -= 4;
    }
    for (; length > 0; ++p, --length)
        crc = (crc >> 8) ^ CRC32_SliceTables.t[0][(crc ^ *p) & 0xFF];
    return crc;
}
