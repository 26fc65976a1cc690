/*
 * Checks Base64 encoding and decoding against the same table of vectors in both directions, then
 * the decoder's stopping rules and the percent-encoding of URLs. Output buffers are filled with
 * '#' beforehand, so a terminating zero can only come from the routine under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Base/Base64.h"
#include "Platform/MemoryManager.h"

namespace {

// RFC 4648, section 10.
struct Vector {
    const char* plain;
    const char* encoded;
};
const Vector kRfc4648[] = {
    {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesTheRfcVectors)
{
    for (const Vector& v : kRfc4648) {
        const size_t length = std::strlen(v.plain);
        // Every started group of three bytes takes four characters, plus one for the zero: "fooba"
        // has 5 bytes and needs 4 * 2 + 1 = 9.
        std::string out(4 * ((length + 2) / 3) + 1, '#');
        Base64_Encode(v.plain, length, out.data());
        EXPECT_EQ(out.back(), '\0');
        EXPECT_STREQ(out.c_str(), v.encoded) << v.plain;
    }
    // These bytes split into the six-bit values 62, 63, 62, 63, which reach the last two letters
    // of the alphabet and need bytes above 0x7F to be read as unsigned.
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    char out[5];
    Base64_Encode(high, 3, out);
    EXPECT_STREQ(out, "+/+/");
}

TEST(Base64, DecodesTheRfcVectors)
{
    for (const Vector& v : kRfc4648) {
        char out[16];
        std::memset(out, '#', sizeof out);
        const size_t n = Base64_Decode(v.encoded, out, sizeof out, true);
        EXPECT_EQ(n, std::strlen(v.plain)) << v.encoded;
        EXPECT_STREQ(out, v.plain) << v.encoded;
    }
}

TEST(Base64, DecodeStopsAtPaddingOrAStrangeCharacter)
{
    struct Case {
        const char* text;
        size_t capacity;
        bool terminate;
        std::string expected;
        // Whether a zero follows the decoded bytes. It needs both the terminate flag and a spare
        // byte: "foobar" gets one with capacity 7 but not with 6.
        bool zeroAfter;
    };
    const Case cases[] = {
        {"Zm9vYmFy Zm9v", 16, false, "foobar", false},   // a blank after two full groups
        {"Zm9vYmFy", 4, true, "foob", false},            // no room left for the zero
        {"Zm9vYmFy", 6, true, "foobar", false},
        {"Zm9vYmFy", 7, true, "foobar", true},
        {"Zm=9v", 16, true, "f", true},                   // stops at the first "="
        {"Z", 16, true, "", true},                        // a lone character gives nothing
        {"Zm9", 16, false, "fo", false},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        const size_t n = Base64_Decode(c.text, out, c.capacity, c.terminate);
        EXPECT_EQ(std::string(out, n), c.expected) << c.text;
        // With n equal to the buffer size, out[n] would lie past the end.
        if (n < sizeof out) {
            EXPECT_EQ(out[n] == '\0', c.zeroAfter) << c.text;
        }
    }
}

TEST(UrlEncode, KeepsUnreservedAndEscapesTheRest)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Zm9v+/==", "Zm9v%2B%2F%3D%3D"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"a b&c=%", "a%20b%26c%3D%25"},
        {"\xC3\xA9\x01\xFF", "%C3%A9%01%FF"},
    };
    for (const Case& c : cases) {
        char* out = Url_Encode(c.text);
        EXPECT_STREQ(out, c.expected) << c.text;
        // The caller owns the returned text and gives it back to MemoryManager.
        MemoryManager::Free(out);
    }
}

} // namespace
