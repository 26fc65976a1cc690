/*
 * Checks the table of built-in textures: that a registered table hands out images lying end to
 * end, each with a readable size and a known file kind, and that a table whose count or offsets
 * run past its end is refused. The registered table is global state, which the fixture puts back
 * after each test.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"

class BuiltinTableTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a refused table can't leave later tests without
    // built-in textures.
    void TearDown() override { GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize); }
};

TEST_F(BuiltinTableTest, ImagesLieWhereTheTableSays)
{
    ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    ASSERT_EQ(GR_BuiltinTexture_Count(), 18);
    size_t size = 0;
    EXPECT_EQ(GR_BuiltinTexture_Image(0, &size), g_BuiltinTextureTable + 256);
    uint64_t total = 0;
    const uint8_t* expectedStart = g_BuiltinTextureTable + 256;
    for (int n = 0; n < 18; ++n) {
        const uint8_t* image = GR_BuiltinTexture_Image(n, &size);
        // The images are packed without gaps: each must start where the one before it ended.
        ASSERT_EQ(image, expectedStart) << n;
        expectedStart += size;
        total += size;
        EXPECT_TRUE(GR_BuiltinTexture_Contains(image)) << n;
        int w = 0, h = 0;
        ASSERT_TRUE(ImageFile_GetSize(image, size, &w, &h)) << n;
        EXPECT_EQ(ImageFile_Kind(image, size), n < 16 ? ImageFileKind::DDS : ImageFileKind::PNG) << n;
        if (n < 15) {
            // A DDS header of 128 bytes plus 4096 bytes of pixel data.
            EXPECT_EQ(size, 4224u) << n;
            EXPECT_EQ(w, 64);
        }
    }
    EXPECT_EQ(GR_BuiltinTexture_Image(15, &size) != nullptr && size == 32896u, true);
    EXPECT_EQ(GR_BuiltinTexture_TotalSize(), total);
    EXPECT_EQ(GR_BuiltinTexture_Image(18, &size), nullptr);
    auto heap = std::make_unique<uint8_t[]>(16);
    EXPECT_FALSE(GR_BuiltinTexture_Contains(heap.get()));
    // The address just past the end doesn't belong to the table.
    EXPECT_FALSE(GR_BuiltinTexture_Contains(g_BuiltinTextureTable + g_BuiltinTextureTableSize));
}

TEST_F(BuiltinTableTest, DamagedTablesAreRefused)
{
    std::vector<uint8_t> table(g_BuiltinTextureTable, g_BuiltinTextureTable + g_BuiltinTextureTableSize);
    std::vector<uint8_t> bigCount = table, farImage = table;
    bigCount[1] = 0xFF;              // count far beyond the table
    // The table starts with a 4-byte count, followed by entries of 8 bytes, so this lies in entry
    // 17, the last of 18.
    farImage[4 + 8 * 17 + 5] = 0x7F; // last image's offset beyond the end
    EXPECT_FALSE(GR_BuiltinTexture_Register(bigCount.data(), bigCount.size()));
    EXPECT_EQ(GR_BuiltinTexture_Count(), 0);
    size_t size = 0;
    EXPECT_EQ(GR_BuiltinTexture_Image(0, &size), nullptr);
    EXPECT_FALSE(GR_BuiltinTexture_Register(farImage.data(), farImage.size()));
    // Three bytes can't hold the count itself, so the length has to be checked before the count is
    // read.
    EXPECT_FALSE(GR_BuiltinTexture_Register(table.data(), 3));
    EXPECT_FALSE(GR_BuiltinTexture_Register(nullptr, 0));
}
