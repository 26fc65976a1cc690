#include "Files/Base/CRC32.h"

#include <zlib.h>

#include <climits>
#include <cstring>

// zlib computes the same table-driven register; it inverts on entry and exit,
// so the register form is the complement of zlib's value on both sides.

void CRC32_InitTable()
{
    get_crc_table();
}

uint32_t CRC32_Update(const void* bytes, size_t length, uint32_t crc)
{
    uLong value = ~crc & 0xFFFFFFFFu;
    const auto* p = static_cast<const Bytef*>(bytes);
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
