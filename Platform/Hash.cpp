/*
 * Hashes byte ranges with 32-bit MurmurHash3, folding in four-byte blocks, then the leftover
 * bytes, then the length. Strings go through the same routine with seed 0.
 */
#include "Platform/HashMap.h"

#include <bit>
#include <cstring>

uint32_t MurmurHash3_32(const void* bytes, int length, uint32_t seed)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    const int blocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51u;
    const uint32_t c2 = 0x1b873593u;
    uint32_t h = seed;

    for (int i = 0; i < blocks; ++i) {
        const unsigned char* b = data + 4 * i;
        // Assembling the word bytewise gives the same hash on either byte order and needs no
        // alignment.
        uint32_t k = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        k *= c1;
        k = std::rotl(k, 15);
        k *= c2;
        h ^= k;
        h = std::rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
    }

    const unsigned char* tail = data + 4 * blocks;
    uint32_t k = 0;
    // For length 7, one block is done and three bytes remain, entering at case 3.
    switch (length & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = std::rotl(k, 15);
        k *= c2;
        h ^= k;
    }

    // An all-zero tail leaves h unchanged, so the length tells such inputs apart.
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

uint32_t Hash_String(const char* text)
{
    // The terminator is not hashed; text must not be null.
    return MurmurHash3_32(text, static_cast<int>(std::strlen(text)), 0);
}

bool String_Compare(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}
