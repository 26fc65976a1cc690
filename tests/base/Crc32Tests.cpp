#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

} // namespace
