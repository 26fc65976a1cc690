#pragma once
// CRC-32 of the reflected polynomial 0x04C11DB7 (zlib's and IEEE 802.3's),
// started at 0xFFFFFFFF and returned WITHOUT the final inversion: the value is
// the bitwise complement of the usual CRC-32 ("123456789" gives 0x340BC6D9).
// Used to hash data-structure map keys and to check network data.
#include <cstddef>
#include <cstdint>

// Makes the table ready (start-up); the other functions do so themselves.
void CRC32_InitTable();
// Continues a CRC register over a byte range.
uint32_t CRC32_Update(const void* bytes, size_t length, uint32_t crc);
// CRC32_Update started at 0xFFFFFFFF.
uint32_t CRC32_Data(const void* bytes, size_t length);
// The CRC of a zero-terminated text's bytes; a null text gives 0xFFFFFFFF.
uint32_t CRC32_String(const char* text);
