#pragma once
// CRC-32 of the reflected polynomial 0x04C11DB7 (zlib's and IEEE 802.3's),
// started at 0xFFFFFFFF and returned WITHOUT the final inversion: the value is
// the bitwise complement of the usual CRC-32 ("123456789" gives 0x340BC6D9).
// Used to hash data-structure map keys and to check network data.
#include <cstddef>
#include <cstdint>
#include <cstring>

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
// lookups (the step of the short inputs; inline for hashing map keys).
inline uint32_t CRC32_Step8(uint32_t crc, const void* eightBytes)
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
        crc = CRC32_Step8(crc, p);
    if (length >= 4) {
        crc = CRC32_Step4(crc, p);
        p += 4;
        length -= 4;
    }
    for (; length > 0; ++p, --length)
        crc = (crc >> 8) ^ CRC32_SliceTables.t[0][(crc ^ *p) & 0xFF];
    return crc;
}
