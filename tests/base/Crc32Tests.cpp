#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "Files/Base/CRC32.h"

namespace {

TEST(CRC32, RegisterWithoutFinalInversion)
{
    CRC32_InitTable();
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // Each value is the complement of the standard CRC-32 of the text.
    const Case cases[] = {
        {"", 0xFFFFFFFFu},
        {"123456789", ~0xCBF43926u},
        {"a", ~0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", ~0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRC32_String(c.text), c.expected) << c.text;
        EXPECT_EQ(CRC32_Data(c.text, std::strlen(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(CRC32_String("123456789"), 0x340BC6D9u);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Data(nullptr, 0), 0xFFFFFFFFu);
}

TEST(CRC32, UpdateContinuesARegister)
{
    const std::string text = "The quick brown fox jumps over the lazy dog";
    for (size_t split = 0; split <= text.size(); split += 7) {
        uint32_t crc = CRC32_Data(text.data(), split);
        crc = CRC32_Update(text.data() + split, text.size() - split, crc);
        EXPECT_EQ(crc, CRC32_String(text.c_str())) << split;
    }
    const unsigned char zeros[4] = {};
    EXPECT_EQ(CRC32_Update(zeros, 0, 0x12345678u), 0x12345678u);
}

TEST(CRC32, EveryLengthAndAlignmentAgreesWithZlib)
{
    // Short inputs take the eight-byte steps and a byte tail, long ones zlib's
    // own loop: both must give the same register for every length and start.
    std::mt19937 rng(11);
    std::vector<unsigned char> bytes(300);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(rng());
    for (size_t start = 0; start < 8; ++start)
        for (size_t length = 0; length + start <= 200; ++length) {
            const uint32_t expected = ~static_cast<uint32_t>(crc32(0, bytes.data() + start, static_cast<uInt>(length)));
            ASSERT_EQ(CRC32_Data(bytes.data() + start, length), expected) << start << " " << length;
            const uint32_t seeded = 0x9E3779B9u;
            const uint32_t expectedSeeded = ~static_cast<uint32_t>(
                crc32(~seeded & 0xFFFFFFFFu, bytes.data() + start, static_cast<uInt>(length)));
            ASSERT_EQ(CRC32_Update(bytes.data() + start, length, seeded), expectedSeeded) << start << " " << length;
        }
}

// The register after eight bytes, one bit at a time.
uint32_t BitwiseStep8(uint32_t crc, uint64_t word)
{
    for (int i = 0; i < 8; ++i) {
        crc ^= static_cast<uint8_t>(word >> (8 * i));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
}

TEST(CRC32, EightByteStepsAgreeBitForBit)
{
    // Both eight-byte steps (the table one, which every processor runs, and
    // the carry-less multiply where the processor has it) and the map keys'
    // hash, by the step chosen at start-up, give the register of the bitwise
    // definition.
    std::vector<uint64_t> words = {0, ~uint64_t{0}, 1, uint64_t{1} << 63, 0xFFFFFFFFu, 0xFFFFFFFF00000000u,
                                   0x3FF0000000000000u, 0x8000000000000000u, 0x7FF8000000000000u};
    for (int bit = 0; bit < 64; ++bit)
        words.push_back(uint64_t{1} << bit);
    std::mt19937_64 rng(24);
    for (int i = 0; i < 20000; ++i)
        words.push_back(rng());
    const uint32_t registers[] = {0xFFFFFFFFu, 0, 1, 0x80000000u, 0x9E3779B9u};
    const bool clmul = __builtin_cpu_supports("pclmul") != 0;
    EXPECT_EQ(CRC32_UseClmul, clmul);
    for (uint64_t word : words)
        for (uint32_t crc : registers) {
            const uint32_t expected = BitwiseStep8(crc, word);
            unsigned char bytes[8];
            std::memcpy(bytes, &word, 8);
            ASSERT_EQ(CRC32_Step8Table(crc, bytes), expected) << std::hex << word << " " << crc;
            if (clmul) {
                ASSERT_EQ(CRC32_Step8Clmul(crc, bytes), expected) << std::hex << word << " " << crc;
            }
            if (crc == 0xFFFFFFFFu) {
                ASSERT_EQ(CRC32_Start8(bytes), expected) << std::hex << word;
            }
        }
    // A key's hash: the all-zero and all-one doubles' bytes from a fresh register.
    const unsigned char zeros[8] = {};
    EXPECT_EQ(CRC32_Start8(zeros), CRC32_Data(zeros, 8));
    const unsigned char ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CRC32_Start8(ones), CRC32_Data(ones, 8));
}

} // namespace
