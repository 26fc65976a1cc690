/*
 * Computes SHA-1 and MD5 digests over input given in pieces, and prints them as lower-case hex.
 * Both gather bytes in a 64-byte block inside the context and run nettle's compression function
 * whenever it fills. Finishing pads with 0x80, zeros and the 64-bit message length in bits, which
 * SHA-1 stores high byte first and MD5 low byte first. A context is reset or initialised, fed,
 * finished, and only then read.
 */
#include "Files/Buffer/Buffer_Digest.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <cstring>

namespace {
const char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(char* out, uint8_t byte)
{
    out[0] = kHexDigits[byte >> 4];
    out[1] = kHexDigits[byte & 15];
}

// Needs all 64 bytes filled; setting the index back to 0 starts the next block.
void SHA1_ProcessBlock(SHA1Context* context)
{
    nettle_sha1_compress(context->intermediateHash, context->messageBlock);
    context->messageBlockIndex = 0;
}
} // namespace

void SHA1_Reset(SHA1Context* context)
{
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->messageBlockIndex = 0;
    context->computed = 0;
    context->corrupted = 0;
    context->intermediateHash[0] = 0x67452301u;
    context->intermediateHash[1] = 0xEFCDAB89u;
    context->intermediateHash[2] = 0x98BADCFEu;
    context->intermediateHash[3] = 0x10325476u;
    context->intermediateHash[4] = 0xC3D2E1F0u;
}

// Empty input returns before the state checks, so it changes nothing after the result is taken.
// Any other input then marks the context corrupted, and SHA1_Result fails until a reset.
void SHA1_Input(SHA1Context* context, const void* bytes, size_t count)
{
    if (count == 0)
        return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // A full block is processed at once, so the index is 0 to 63 here and take is at least 1: 100
    // bytes into a fresh context go in as 64, then 36.
    while (count > 0) {
        // Fill the block with as much as fits, then account for the bits.
        size_t take = 64 - static_cast<size_t>(context->messageBlockIndex);
        if (take > count)
            take = count;
        std::memcpy(context->messageBlock + context->messageBlockIndex, p, take);
        const uint64_t bits = (uint64_t(context->lengthHigh) << 32 | context->lengthLow);
        const uint64_t added = uint64_t(take) * 8;
        // The 64-bit sum wraps to a smaller number when the bit count overflows.
        if (bits + added < bits) {
            context->corrupted = 1;
            return;
        }
        context->lengthLow = static_cast<uint32_t>(bits + added);
        context->lengthHigh = static_cast<uint32_t>((bits + added) >> 32);
        context->messageBlockIndex += static_cast<int32_t>(take);
        p += take;
        count -= take;
        if (context->messageBlockIndex == 64)
            SHA1_ProcessBlock(context);
    }
}

bool SHA1_Result(SHA1Context* context)
{
    if (context->corrupted)
        return false;
    if (context->computed)
        return true;
    int32_t i = context->messageBlockIndex;
    context->messageBlock[i++] = 0x80;
    // The length needs the last 8 bytes: 55 message bytes leave i at 56 and fit in one block,
    // while 56 leave it at 57 and need a second block.
    if (i > 56) {
        std::memset(context->messageBlock + i, 0, 64 - static_cast<size_t>(i));
        SHA1_ProcessBlock(context);
        i = 0;
    }
    std::memset(context->messageBlock + i, 0, 56 - static_cast<size_t>(i));
    // Bytes 56 to 63 take the length, most significant byte first: a 3-byte message puts 24 in
    // byte 63.
    for (int k = 0; k < 4; ++k) {
        context->messageBlock[56 + k] = static_cast<uint8_t>(context->lengthHigh >> (24 - 8 * k));
        context->messageBlock[60 + k] = static_cast<uint8_t>(context->lengthLow >> (24 - 8 * k));
    }
    SHA1_ProcessBlock(context);
    // The message may hold secrets: the block is cleared, as is the length.
    std::memset(context->messageBlock, 0, sizeof context->messageBlock);
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->computed = 1;
    return true;
}

void SHA1_FormatHex(const SHA1Context* context, char text[41])
{
    for (int w = 0; w < 5; ++w)
        for (int b = 0; b < 4; ++b)
            AppendHexByte(text + w * 8 + b * 2, static_cast<uint8_t>(context->intermediateHash[w] >> (24 - 8 * b)));
    text[40] = '\0';
}

void MD5_Init(MD5Context* context)
{
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
}

void MD5_Update(MD5Context* context, const void* bytes, size_t length)
{
    // Taken from the bit count before it grows: after 70 bytes, 560 bits give index 6.
    size_t index = (context->bitCount[0] >> 3) & 63;
    const uint64_t bits = (uint64_t(context->bitCount[1]) << 32 | context->bitCount[0]) + uint64_t(length) * 8;
    context->bitCount[0] = static_cast<uint32_t>(bits);
    context->bitCount[1] = static_cast<uint32_t>(bits >> 32);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        size_t take = 64 - index;
        if (take > length)
            take = length;
        std::memcpy(context->block + index, p, take);
        index += take;
        p += take;
        length -= take;
        if (index == 64) {
            nettle_md5_compress(context->state, context->block);
            index = 0;
        }
    }
}

void MD5_Final(MD5Context* context)
{
    // Saved first, since the padding goes through MD5_Update and raises the bit count.
    uint8_t length[8];
    for (int k = 0; k < 4; ++k) {
        length[k] = static_cast<uint8_t>(context->bitCount[0] >> (8 * k));
        length[4 + k] = static_cast<uint8_t>(context->bitCount[1] >> (8 * k));
    }
    const size_t index = (context->bitCount[0] >> 3) & 63;
    // Fills up to byte 56 of this block or the next, with 1 to 64 bytes: index 55 gives 1, index
    // 56 gives 64.
    const size_t padding = index < 56 ? 56 - index : 120 - index;
    static const uint8_t kPadding[64] = {0x80};
    MD5_Update(context, kPadding, padding);
    // These 8 bytes complete the block exactly, so the last compression runs inside this call and
    // the state is final after it.
    MD5_Update(context, length, 8);
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            context->digest[w * 4 + b] = static_cast<uint8_t>(context->state[w] >> (8 * b));
    std::memset(context->block, 0, sizeof context->block);
}

void MD5_Digest(const void* bytes, size_t length, uint8_t digest[16])
{
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, bytes, length);
    MD5_Final(&context);
    std::memcpy(digest, context.digest, 16);
}

void MD5_FormatHex(const uint8_t digest[16], char text[33])
{
    for (int i = 0; i < 16; ++i)
        AppendHexByte(text + i * 2, digest[i]);
    text[32] = '\0';
}
