// The background table: BGND records read from a packed container (sizes from
// their texture-page entries, empty slots, names, new-format tile-set words),
// the dump tool's lines, and run-time backgrounds.
#include <sstream>

#include "Dump.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"

#include <gtest/gtest.h>

namespace {

// Most cases here pack a small game description into a container and read it back, through the
// harness, the dump tool or the chunk loader, then check the result slot by slot.
// GameWithBackgrounds fixes the layout they rely on: a background with an image, an absent record,
// a named one without an image, and a copy of the first. Case names and index checks therefore
// depend on the order of that list. The last case empties the table and fills it at run time
// instead. The table is global, so indexes carry over between calls within a case.
vlpack::GameDescription GameWithBackgrounds(uint32_t majorVersion)
{
    vlpack::GameDescription game;
    game.header.majorVersion = majorVersion;
    game.objects = {MakeObject("obj", {})};
    game.rooms = {MakeRoom("room", {})};
    // These bytes are too short to hold a picture, so the 48 by 24 expected later can come only
    // from the page entry.
    game.textures = {{0, 0, {0x89, 'P', 'N', 'G', 1}}};
    vlpack::TexturePage page;
    page.width = page.cropWidth = page.fullWidth = 48;
    page.height = page.cropHeight = page.fullHeight = 24;
    game.texturePages = {page};
    vlpack::Background a;
    a.name = "bg_a";
    a.entry = 0;
    a.transparent = true;
    vlpack::Background empty;
    empty.present = false;
    vlpack::Background none;
    none.name = "bg_none";
    // The copy keeps the name too, which gives slots 0 and 3 the same name for the lookup checks.
    vlpack::Background again = a;
    game.backgrounds = {a, empty, none, again};
    return game;
}

class BackgroundTableTest : public ::testing::Test {
protected:
    // The switch is global and outlives the fixture, so TearDown has to turn it off again or later
    // tests would inherit it.
    void SetUp() override { GR_Texture_SetCreateOnDemand(true); }
    void TearDown() override { GR_Texture_SetCreateOnDemand(false); }
    GameHarness harness;
};

TEST_F(BackgroundTableTest, RecordsTakeTheirSizeFromTheEntryAndKeepEmptySlots)
{
    ASSERT_TRUE(harness.Load(GameWithBackgrounds(1))) << harness.Error();
    ASSERT_EQ(Background_Count(), 4);
    const CBackground* a = Background_Get(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 48);
    EXPECT_EQ(a->GetHeight(), 24);
    EXPECT_TRUE(a->GetTransparent());
    EXPECT_NE(a->GetEntry(), nullptr);
    EXPECT_EQ(a->GetTextureId(), -1); // drawn from the page texture
    // The absent record still takes up index 1, which is why "bg_none" is found at 2 and not at 1.
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(-1), "<undefined>");
    // A present record without an entry does make a background, unlike slot 1; it just has no
    // size.
    EXPECT_EQ(Background_Get(2)->GetWidth(), 0);
    EXPECT_EQ(Background_Get(2)->GetEntry(), nullptr);
    EXPECT_EQ(Background_Find("bg_a"), 0); // the first of two
    EXPECT_EQ(Background_Find("bg_none"), 2);
    // Run-time slots get names of this form from their index, but the empty slot 1 must not be
    // found under one.
    EXPECT_EQ(Background_Find("__newbackground1"), -1);
    EXPECT_FALSE(Background_Delete(1));
    // Deleting slot 0 leaves the other indexes alone, so the same name now resolves to the copy at
    // 3.
    EXPECT_TRUE(Background_Delete(0));
    EXPECT_EQ(Background_Find("bg_a"), 3);
}

TEST_F(BackgroundTableTest, NewFormatRecordsCarryTheirTileSetWords)
{
    vlpack::GameDescription game = GameWithBackgrounds(2);
    // The words are all different from their neighbours, so a swapped or skipped word shows up in
    // the loop below.
    game.backgrounds[0].tileSet = {16, 8, 2, 1, 3, 5, 6, 7, 8};
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    const CBackground* a = Background_Get(0);
    ASSERT_NE(a, nullptr);
    const int32_t expected[9] = {16, 8, 2, 1, 3, 5, 6, 7, 8};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a->tileSet[i], expected[i]) << i;
    EXPECT_NE(a->tileData, nullptr);
    // Slot 2 was given no tile-set words and reads back as zero.
    EXPECT_EQ(Background_Get(2)->tileSet[0], 0);
}

TEST_F(BackgroundTableTest, TheDumpToolPrintsEachRecord)
{
    vlpack::GameDescription game = GameWithBackgrounds(2);
    game.backgrounds[0].tileSet = {16, 8, 2, 1, 3, 5, 6, 7, 8};
    std::ostringstream out;
    ASSERT_TRUE(vldump::Dump(vlpack::Pack(game).container, out));
    const std::string text = out.str();
    // The text is matched in two pieces because the number printed after "entry @" depends on how
    // the container was laid out.
    EXPECT_NE(text.find("[0] \"bg_a\" transparent 1 smooth 0 preload 1 entry @"), std::string::npos) << text;
    EXPECT_NE(text.find(" 48x24 tile set 16 8 2 1 3 5 6 7 8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[1] (empty)\n"), std::string::npos);
    EXPECT_NE(text.find("[2] \"bg_none\" transparent 0 smooth 0 preload 1 no image\n"), std::string::npos);
}

TEST_F(BackgroundTableTest, AnEntryOutsideTheContainerRefusesIt)
{
    vlpack::GameDescription game = GameWithBackgrounds(1);
    vlpack::PackResult packed = vlpack::Pack(game);
    // The first BGND record's entry field.
    std::vector<uint8_t>& image = packed.container;
    // The walk starts after the 8-byte outer header. A chunk is a 4-byte tag, a 4-byte length and
    // its data, so one at 8 with length 20 puts the next at 36.
    size_t at = 8;
    uint32_t tag = 0, length = 0, data = 0;
    while (at + 8 <= image.size()) {
        std::memcpy(&tag, &image[at], 4);
        std::memcpy(&length, &image[at + 4], 4);
        if (tag == GameChunk_Tag("BGND")) data = uint32_t(at + 8);
        at += 8 + length;
    }
    ASSERT_NE(data, 0u);
    uint32_t record;
    // The chunk's data opens with a 4-byte count, so the first record's offset is the word after
    // it.
    std::memcpy(&record, &image[data + 4], 4);
    // The offset itself lies inside the container, but only ten bytes follow it, so the loader has
    // to consider where the entry ends as well as where it starts.
    const uint32_t far = uint32_t(image.size() - 10);
    std::memcpy(&image[record + 16], &far, 4);
    GameChunk chunk{image.data(), uint32_t(image.size()), GameChunk_Tag("BGND"), data, length};
    EXPECT_THROW(Background_Load(chunk), GameDataError);
}

TEST_F(BackgroundTableTest, RunTimeBackgroundsAppendNamedSlots)
{
    // Starting from an empty table makes the indexes 0, 1 and 2 below predictable.
    Background_DeleteAll();
    const int colour = Background_AddColour(8, 4, 0xFF00FF00u, false);
    EXPECT_EQ(colour, 0);
    EXPECT_STREQ(Background_GetName(colour), "__newbackground0");
    const CBackground* b = Background_Get(colour);
    ASSERT_NE(b->GetBitmap(), nullptr);
    EXPECT_EQ(b->GetBitmap()->GetPixels()[5], 0xFF00FF00u);
    EXPECT_GE(b->GetTextureId(), 0);
    EXPECT_NE(b->GetEntry(), nullptr); // owned, over the whole bitmap
    RecordingConsole console;
    // The recording console lives on this stack frame, so the global pointer must be put back
    // before the function returns.
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    const uint8_t junk[4] = {1, 2, 3, 4};
    const int bad = Background_AddFromImage("junk.png", junk, sizeof junk, false, false, false);
    dbg_csol = saved;
    // A failed decode still uses up a slot, leaving a background of width 0 at index 1.
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(Background_Get(bad)->GetWidth(), 0);
    EXPECT_NE(console.text.find("Failed to decode background data in junk.png\n"), std::string::npos);
    const int copy = Background_Duplicate(colour);
    EXPECT_EQ(copy, 2);
    EXPECT_EQ(Background_Get(copy)->GetBitmap()->GetPixels()[0], 0xFF00FF00u);
    // The copy has a texture of its own and does not share the source's id.
    EXPECT_NE(Background_Get(copy)->GetTextureId(), b->GetTextureId());
    EXPECT_EQ(Background_Duplicate(7), -1);
    // Assigning overwrites the failed slot in place: its index stays 1 and its width goes from 0
    // to 8.
    EXPECT_TRUE(Background_Assign(bad, colour));
    EXPECT_EQ(Background_Get(bad)->GetWidth(), 8);
    Background_DeleteAll();
}

} // namespace
