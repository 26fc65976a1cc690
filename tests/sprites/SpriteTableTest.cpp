// The sprite table at run time: adds from image files (save area first), the
// names of new slots, failed adds that leave the table as it was, deletes,
// duplicates and assignments.
#include <gtest/gtest.h>

#include <fstream>

#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Sprite/Sprite_Main.h"
#include "SpriteTestSupport.h"
#include "TexturePages.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

namespace {

// Exercises adding, replacing, duplicating, assigning and deleting sprites in the global table.
// Each test starts from five empty slots, writes small pictures into a temporary save folder and
// loads them by bare name, so the first successful add lands in slot 5. The debug console and the
// save prefix are globals, which SetUp swaps and TearDown puts back.
class SpriteTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDebug = dbg_csol;
        dbg_csol = &debug;
        savedPrefix = Platform_GetSavePrePend();
        folder = TestPaths::MakeTempDir("sprites") + "/";
        Platform_SetSavePrePend(folder);
        Sprite_DeleteAll();
        // Slots 0 to 4 exist but hold no sprite; the tests rely on this both for the index 5 and
        // for having empty slots to fill.
        for (int i = 0; i < 5; ++i)
            Sprite_AddNew();
    }
    void TearDown() override
    {
        Sprite_DeleteAll();
        Platform_SetSavePrePend(savedPrefix);
        // The global must stop pointing at the debug member before the fixture is destroyed.
        dbg_csol = savedDebug;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before a test loads it.
        std::ofstream(folder + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    }
    // A PNG strip of the picture, opaque: '.' is the background colour (green).
    void WritePicture(const std::string& name, const std::vector<std::string>& rows)
    {
        vlpack::Image image;
        // The width comes from the first row alone, so the list must not be empty and its rows
        // must be equally long.
        image.width = uint32_t(rows[0].size());
        image.height = uint32_t(rows.size());
        for (const std::string& row : rows)
            for (char c : row) {
                // Both colours have alpha 255, so a clear cell in a mask can only come from
                // removing the background, not from the file's alpha.
                if (c == '#')
                    image.rgba.insert(image.rgba.end(), {200, 100, 50, 255});
                else
                    image.rgba.insert(image.rgba.end(), {0, 255, 0, 255});
            }
        Write(name, vlpack::EncodePng(image));
    }

    SpriteTextures textures;
    RecordingConsole debug;
    tagIConsole* savedDebug = nullptr;
    std::string savedPrefix, folder;
};

TEST_F(SpriteTableTest, FileAddsMakeNamedSlotsAndFailuresLeaveTheTableAsItWas)
{
    WritePicture("strip.png", {"#..#..", ".#.##."});
    // Begins like a PNG but breaks off into junk, so the file is found and the failure comes from
    // decoding it.
    Write("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5});
    EXPECT_EQ(Sprite_Count(), 5);
    EXPECT_EQ(Sprite_Add("broken.png", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("missing.png", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("../escape.png", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_AddAlpha("broken.png", 1, true, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), 5);
    EXPECT_EQ(Sprite_Find("__newsprite5"), -1) << "a failed add leaves no name behind";

    // The strip is 6 pixels wide: two frames make each 3 wide, and the three frames of the next
    // add make each 2 wide.
    const int32_t a = Sprite_Add("strip.png", 2, true, true, false, true, 1, 1);
    const int32_t b = Sprite_AddAlpha("strip.png", 3, false, true, 0, 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    EXPECT_STREQ(Sprite_GetName(5), "__newsprite5");
    EXPECT_EQ(Sprite_Find("__newsprite6"), 6);
    const CSprite* s = Sprite_Get(a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_frameCount, 2);
    EXPECT_EQ(s->m_width, 3);
    EXPECT_EQ(s->m_height, 2);
    EXPECT_EQ(s->m_originX, 1);
    EXPECT_TRUE(s->m_masksBuilt);
    // The background colour (of the bottom-left pixel) was removed.
    EXPECT_EQ(s->m_masks[0].cells, (std::vector<uint8_t>{1, 0, 0, 0, 1, 0}));
    // Frame 1 is columns 3 to 5 of the strip, "#.." over "##.", read row by row.
    EXPECT_EQ(s->m_masks[1].cells, (std::vector<uint8_t>{1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(Sprite_Get(b)->m_frameCount, 3);
    EXPECT_FALSE(Sprite_Get(b)->m_precise);

}

TEST_F(SpriteTableTest, ReplacingKeepsTheSlotAndAFailedDecodeKeepsTheSprite)
{
    // The pictures differ in width, 2 against 3, so m_width tells which one the slot holds.
    WritePicture("one.png", {"##", "##"});
    WritePicture("two.png", {"#..", "..."});
    Write("broken.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const int32_t a = Sprite_Add("one.png", 1, true, true, false, true, 0, 0);
    ASSERT_EQ(a, 5);
    EXPECT_FALSE(Sprite_Replace(a, "broken.png", 1, true, true, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(a)->m_width, 2);
    EXPECT_TRUE(Sprite_Replace(a, "two.png", 1, true, true, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(a)->m_width, 3);
    // The name belongs to the slot and outlives the change of picture.
    EXPECT_EQ(Sprite_Find("__newsprite5"), a);
    EXPECT_FALSE(Sprite_Replace(99, "two.png", 1, true, true, false, true, 0, 0));
    // An empty slot is filled by a replace.
    EXPECT_TRUE(Sprite_ReplaceAlpha(2, "one.png", 1, true, true, 0, 0));
    EXPECT_EQ(Sprite_Get(2)->m_width, 2);
}

TEST_F(SpriteTableTest, DeleteDuplicateAndAssign)
{
    WritePicture("one.png", {"#.", ".#"});
    const int32_t a = Sprite_Add("one.png", 1, true, true, false, true, 0, 0);
    const int32_t copy = Sprite_Duplicate(a);
    ASSERT_EQ(copy, a + 1);
    // The copy is named after its own slot, 6, not after its source.
    EXPECT_STREQ(Sprite_GetName(copy), "__newsprite6");
    // The copy has a texture of its own, so it stays usable as a source after the original is
    // deleted below.
    EXPECT_NE(Sprite_Get(copy)->m_textures[0], Sprite_Get(a)->m_textures[0]);
    EXPECT_EQ(Sprite_Duplicate(-1), -1);
    // The count is 7 here, one past the last valid index.
    EXPECT_EQ(Sprite_Duplicate(Sprite_Count()), -1);

    EXPECT_TRUE(Sprite_Delete(a));
    EXPECT_EQ(Sprite_Find("__newsprite5"), -1);
    // The slot is already empty, so a second delete reports failure.
    EXPECT_FALSE(Sprite_Delete(a));
    EXPECT_FALSE(Sprite_Exists(a));
    EXPECT_EQ(Sprite_Count(), 7) << "a slot is emptied, never removed";
    EXPECT_EQ(Sprite_Duplicate(a), -1);

    EXPECT_FALSE(Sprite_Assign(0, a)); // an empty source
    EXPECT_TRUE(Sprite_Assign(a, copy)); // an empty destination gets a new sprite
    EXPECT_EQ(Sprite_Get(a)->m_frameCount, 1);
    // The assigned sprite carries the index of its destination, 5, not the 6 of the sprite it was
    // copied from.
    EXPECT_EQ(Sprite_Get(a)->m_index, a);
    EXPECT_FALSE(Sprite_Assign(100, copy));
}

} // namespace
