#pragma once
// The message digests of the engine: SHA-1 (FIPS 180-1) and MD5 (RFC 1321),
// over contexts fed in pieces. The compression functions come from nettle.
#include <cstddef>
#include <cstdint>

// SHA-1 state. After SHA1_Result the five words hold the digest, most
// significant word first.
struct SHA1Context {
    uint32_t intermediateHash[5];
    uint32_t lengthLow;  // message length in bits, low word
    uint32_t lengthHigh; // and high word
    uint8_t messageBlock[64];
    int32_t messageBlockIndex;
    int32_t computed;  // the digest has been finished
    int32_t corrupted; // the length overflowed, or input came after the result
};

// Length, block index and both flags 0; the chaining words their initial values.
void SHA1_Reset(SHA1Context* context);
// Appends the bytes. Input to a finished or corrupted context marks it corrupted
// and adds nothing; a bit length past 64 bits marks it corrupted and stops.
void SHA1_Input(SHA1Context* context, const void* bytes, size_t count);
// Finishes the digest the first time (later calls change nothing); false when
// the context is corrupted.
bool SHA1_Result(SHA1Context* context);
// The 40 lower-case hexadecimal digits of a finished context, and a zero byte.
void SHA1_FormatHex(const SHA1Context* context, char text[41]);

// MD5 state.
struct MD5Context {
    uint32_t bitCount[2]; // message bits fed so far, low word first
    uint32_t state[4];    // chaining words A, B, C, D
    uint8_t block[64];    // bytes of the block being filled
    uint8_t digest[16];   // written by MD5_Final
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, size_t length);
// Pads, finishes and stores the 16-byte digest in context->digest.
void MD5_Final(MD5Context* context);
// One-call MD5 of a block.
void MD5_Digest(const void* bytes, size_t length, uint8_t digest[16]);
// The 32 lower-case hexadecimal digits of 16 digest bytes, and a zero byte.
void MD5_FormatHex(const uint8_t digest[16], char text[33]);
