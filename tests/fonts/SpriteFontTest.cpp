// Sprite fonts: one sprite frame per character, the character map of the
// FONT chunk or the caller's text, the appended space, proportional widths
// from each frame's visible part, and adding and replacing in the font table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

// A sprite of frames side by side, each 8 x 10, frame i solid in columns
// 2 .. 2 + i (so frame i is i + 1 pixels wide in its visible part).
int32_t SteppedSprite(int frames)
{
    // The frames lie in one row, so three frames make a sheet 24 pixels wide.
    const int width = 8 * frames, height = 10;
    std::vector<uint32_t> pixels(size_t(width) * height, 0u);
    // Frame 2 fills columns 2 to 4 of its own cell, which are columns 18 to 20 of the sheet. A
    // cell has 8 columns, so at most six frames fit this pattern; a seventh would run past its
    // cell.
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 2; x <= 2 + f; ++x) pixels[size_t(y) * width + size_t(f * 8 + x)] = 0xFFFFFFFFu;
    const int32_t index = Sprite_AddNew();
    // Every pixel is either all zero or all one bits, so reading the words as bytes gives the same
    // result in any byte order.
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, frames, false,
                                      true, false, 0, 0, true);
    return index;
}

class SpriteFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sprite_DeleteAll();
        Font_Init();
    }
    // Fonts are dropped before the sprites they refer to, and textures go last.
    void TearDown() override
    {
        Font_Init();
        Sprite_DeleteAll();
        GR_Texture_DeleteAll();
    }
    // Returns a glyph only if it carries the code asked for, so a substitute glyph counts as
    // missing.
    static const FontGlyph* Glyph(CFontVL* font, uint16_t code)
    {
        const FontGlyph* g = font->GetGlyph(code);
        return g && g->code == code ? g : nullptr;
    }
};

TEST_F(SpriteFontTest, FirstCodeThroughTheCharacterMapAndAnAppendedSpace)
{
    const int32_t sprite = SteppedSprite(3);
    // 65 is the code of A, so frames 0, 1 and 2 become A, B and C. The map holds no space, hence
    // the fourth glyph.
    const int index = Font_AddSprite(sprite, 65, false, 2);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(Font_GetName(index), ("__newfont" + std::to_string(index)).c_str());
    CFontVL* font = Font_Get(index);
    EXPECT_EQ(font->GetSpriteIndex(), sprite);
    ASSERT_EQ(font->GetGlyphCount(), 4);
    // Not proportional: every character is the sprite's width plus the separation.
    for (uint16_t code : {uint16_t('A'), uint16_t('B'), uint16_t('C')}) {
        const FontGlyph* g = Glyph(font, code);
        ASSERT_NE(g, nullptr) << char(code);
        EXPECT_EQ(g->width, code - 'A') << "the frame index";
        EXPECT_EQ(g->height, 10);
        EXPECT_EQ(g->shift, 8 + 2);
        EXPECT_EQ(g->offset, 0);
    }
    const FontGlyph* space = Glyph(font, ' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->shift, 10) << "the widest character";
    EXPECT_EQ(font->GetFirst(), 32);
    // The last code is the first plus the glyph count, 36, although the map reaches C at 67.
    EXPECT_EQ(font->GetLast(), 32 + 4);
    const uint16_t text[] = {'A', ' ', 'C', 0};
    // Three characters of 10 each, the space included.
    EXPECT_EQ(font->StringWidth(text), 30);
    EXPECT_EQ(font->TextHeight(text), 10);
}

TEST_F(SpriteFontTest, AMapLongerThanTheFramesIsCutAndProportionalWidthsFollowTheFrames)
{
    // A container sprite of three 8 x 10 frames whose page entries were
    // trimmed to 2, 4 and 6 columns starting at columns 3, 2 and 1.
    vlpack::GameDescription game;
    std::vector<vlpack::Image> images(3);
    for (int f = 0; f < 3; ++f) {
        images[size_t(f)].width = uint32_t(2 + 2 * f);
        images[size_t(f)].height = 10;
        images[size_t(f)].rgba.assign(size_t(2 + 2 * f) * 10 * 4, 255);
    }
    vlpack::Sprite sprite;
    sprite.name = "spr_letters";
    sprite.width = 8;
    sprite.height = 10;
    sprite.boxRight = 7;
    sprite.boxBottom = 9;
    sprite.frames = vlpack::PlaceOnPages(game, images, 64);
    // The entries are changed after placing, since only then are their indices known in
    // sprite.frames. The visible parts become columns 3 to 4, 2 to 5 and 1 to 6 of a frame 8 wide.
    for (int f = 0; f < 3; ++f) {
        vlpack::TexturePage& entry = game.texturePages[size_t(sprite.frames[size_t(f)])];
        entry.offsetX = uint16_t(3 - f);
        entry.fullWidth = 8;
    }
    game.sprites = {sprite};
    game.rooms = {MakeRoom("room0", {})};
    GameHarness harness;
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    Font_Init();

    // Sprite 0 is the container's only sprite. D has no frame and is dropped, which leaves room in
    // the count for the appended space.
    CFontVL* font = Font_Get(Font_AddSpriteExt(0, "ABCD", true, 1));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GetGlyphCount(), 4) << "A, B, C and the space";
    EXPECT_EQ(Glyph(font, 'D'), nullptr);
    // With a separation of 1 the shifts are 3, 5 and 7 and the offsets -3, -2 and -1. The negative
    // offset cancels the empty columns left of the visible part.
    for (int f = 0; f < 3; ++f) {
        const FontGlyph* g = Glyph(font, uint16_t('A' + f));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->shift, 2 + 2 * f + 1) << "the crop width and the separation";
        EXPECT_EQ(g->offset, -(3 - f)) << "the frame starts at its x offset";
    }
    EXPECT_EQ(Glyph(font, ' ')->shift, 7) << "the widest character";
    // Not proportional: the sprite's width.
    CFontVL* fixed = Font_Get(Font_AddSpriteExt(0, "ABC", false, 1));
    // 8 columns plus the separation of 1, whatever the frame shows.
    EXPECT_EQ(Glyph(fixed, 'A')->shift, 9);
    EXPECT_EQ(Glyph(fixed, 'A')->offset, 0);
    // Drops the fonts while the harness still exists; TearDown runs only after this local object
    // is destroyed.
    Font_Init();
}

TEST_F(SpriteFontTest, AMapWithItsOwnSpaceGetsNoOtherAndUtf8CodesCount)
{
    const int32_t sprite = SteppedSprite(3);
    // The two bytes C3 A9 are one character, U+00E9, so the map has three codes for three frames.
    // Counting bytes would give four and push x past the last frame.
    CFontVL* font = Font_Get(Font_AddSpriteExt(sprite, "\xC3\xA9 x", false, 0));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GetGlyphCount(), 3);
    ASSERT_NE(Glyph(font, 0xE9), nullptr);
    EXPECT_EQ(Glyph(font, 0xE9)->width, 0);
    EXPECT_EQ(Glyph(font, ' ')->width, 1) << "the space of the map has its frame";
    EXPECT_EQ(Glyph(font, 'x')->width, 2);
    // A space past the frames still counts: no space is appended.
    CFontVL* cut = Font_Get(Font_AddSpriteExt(sprite, "xyz ", false, 0));
    // Only x, y and z have frames. The space is cut off with the end of the map, yet its presence
    // there still prevents an appended one.
    EXPECT_EQ(cut->GetGlyphCount(), 3);
    EXPECT_EQ(Glyph(cut, ' '), nullptr);
}

TEST_F(SpriteFontTest, MissingSpritesAndFontIndicesAreRefused)
{
    const int before = Font_Count();
    // SetUp emptied the sprite table, so index 7 is missing here.
    EXPECT_EQ(Font_AddSprite(7, 65, false, 0), -1);
    EXPECT_EQ(Font_AddSpriteExt(-1, "A", false, 0), -1);
    EXPECT_EQ(Font_Count(), before) << "no slot for a refused font";
    const int32_t sprite = SteppedSprite(2);
    EXPECT_FALSE(Font_ReplaceSprite(0, sprite, 65, false, 0)) << "outside the table";
    const int index = Font_AddSpriteExt(sprite, "ab", false, 0);
    EXPECT_FALSE(Font_ReplaceSpriteExt(index, 99, "a", false, 0));
    // The three glyphs are a, b and the appended space, as before the refused call.
    EXPECT_EQ(Font_Get(index)->GetGlyphCount(), 3) << "a refused replace keeps the font";
}

TEST_F(SpriteFontTest, ReplacingKeepsTheSlotsNameAndTakesCodesAsTheyAre)
{
    const int32_t sprite = SteppedSprite(2);
    const int index = Font_AddSpriteExt(sprite, "ab", false, 0);
    // Kept as a string of its own, so the comparison does not rely on a pointer into a slot that
    // is about to be replaced.
    const std::string name = Font_GetName(index);
    // A first code above 255 shows that codes are not cut to a byte: the two frames become 0x100
    // and 0x101.
    ASSERT_TRUE(Font_ReplaceSprite(index, sprite, 0x100, false, 3));
    EXPECT_EQ(Font_GetName(index), name);
    // Fetched after the replace, so the test does not depend on whether the slot keeps its font
    // object.
    CFontVL* font = Font_Get(index);
    ASSERT_NE(Glyph(font, 0x100), nullptr);
    ASSERT_NE(Glyph(font, 0x101), nullptr);
    EXPECT_EQ(Glyph(font, 0x101)->width, 1);
    // An emptied slot inside the table is filled again.
    ASSERT_TRUE(Font_Delete(index));
    EXPECT_TRUE(Font_ReplaceSpriteExt(index, sprite, "q", false, 0));
    EXPECT_TRUE(Font_Exists(index));
}

TEST_F(SpriteFontTest, AFontWhoseSpriteIsGoneMeasuresButDrawsNothing)
{
    const int32_t sprite = SteppedSprite(2);
    CFontVL* font = Font_Get(Font_AddSpriteExt(sprite, "ab", false, 0));
    // The sprite goes after the font was built. The width is still 2 x 8 with no separation, so
    // measuring needs only the glyphs, while drawing needs the sprite.
    ASSERT_TRUE(Sprite_Delete(sprite));
    const uint16_t text[] = {'a', 'b', 0};
    EXPECT_EQ(font->StringWidth(text), 16);
    font->DrawString(0, 0, text, 0xFFFFFF, 1.0f); // no sprite: nothing to draw, no crash
}

} // namespace
