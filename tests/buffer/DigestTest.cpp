// SHA-1 (FIPS 180-1) and MD5 (RFC 1321) against their published test vectors,
// fed whole and in pieces.
#include "Files/Buffer/Buffer_Digest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// Feeds the text in steps of piece bytes and returns the digest in hex. The piece must be above 0,
// or the loop would not advance. An empty text makes no input call, so the digest comes from the
// reset state alone.
std::string Sha1Of(const std::string& text, size_t piece)
{
    SHA1Context context;
    SHA1_Reset(&context);
    for (size_t at = 0; at < text.size(); at += piece)
        SHA1_Input(&context, text.data() + at, std::min(piece, text.size() - at));
    // The result call completes the digest and has to come before the formatting.
    EXPECT_TRUE(SHA1_Result(&context));
    // 40 hex digits and the terminator.
    char hex[41];
    SHA1_FormatHex(&context, hex);
    return hex;
}

// The MD5 counterpart of Sha1Of with the same rule for piece. MD5_Final leaves the 16 bytes in the
// context, and the formatter takes those bytes rather than the context.
std::string Md5Of(const std::string& text, size_t piece)
{
    MD5Context context;
    MD5_Init(&context);
    for (size_t at = 0; at < text.size(); at += piece)
        MD5_Update(&context, text.data() + at, std::min(piece, text.size() - at));
    MD5_Final(&context);
    char hex[33];
    MD5_FormatHex(context.digest, hex);
    return hex;
}

// A message and its expected digest in lower-case hex.
struct Vector {
    std::string message, digest;
};

// A piece of size + 1 feeds the whole message at once and stays above 0 for the empty one. The
// lengths at the end surround the point where padding needs another block: 55 + 1 + 8 bytes fill
// 64 exactly, 56 do not fit.
TEST(Sha1, PublishedVectorsWholeAndInPieces)
{
    const Vector vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(Sha1Of(v.message, v.message.size() + 1), v.digest) << v.message.size();
        // Blocks are 64 bytes, so 63 and 65 make the pieces drift across block ends, while 64
        // matches them.
        for (size_t piece : {1, 3, 63, 64, 65})
            EXPECT_EQ(Sha1Of(v.message, piece), v.digest) << v.message.size() << " in pieces of " << piece;
    }
    // Lengths around the padding boundary agree however they are split.
    for (size_t n : {55, 56, 57, 63, 64, 65, 119, 120})
        EXPECT_EQ(Sha1Of(std::string(n, 'q'), 7), Sha1Of(std::string(n, 'q'), n + 1)) << n;
}

TEST(Sha1, InputAfterTheResultCorruptsTheContext)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&context));
    ASSERT_TRUE(SHA1_Result(&context)); // a second result changes nothing
    char hex[41];
    SHA1_FormatHex(&context, hex);
    EXPECT_STREQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1_Input(&context, "", 0); // nothing given: nothing happens
    EXPECT_TRUE(SHA1_Result(&context));
    SHA1_Input(&context, "d", 1);
    // Input after the result makes later results fail, but the finished digest stays in the
    // context and can still be formatted.
    EXPECT_FALSE(SHA1_Result(&context));
    SHA1_FormatHex(&context, hex);
    EXPECT_STREQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Md5, Rfc1321TestSuite)
{
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(Md5Of(v.message, v.message.size() + 1), v.digest) << v.message;
        // The 80-character message covers more than one block, so pieces of 64 leave a remainder
        // for the second update.
        for (size_t piece : {1, 5, 64})
            EXPECT_EQ(Md5Of(v.message, piece), v.digest) << v.message << " in pieces of " << piece;
    }
    uint8_t digest[16];
    // The one-call form must agree with the init, update and final sequence.
    MD5_Digest("abc", 3, digest);
    char hex[33];
    MD5_FormatHex(digest, hex);
    EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
