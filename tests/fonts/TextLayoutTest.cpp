// Text layout: line breaks (CR, LF and their pairs, "#" in old-format games),
// word wrap at a width, measurement with and without wrap, the font choice and
// the alignment setters; invalid UTF-8 is measured without harm.
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Run/GameData.h"

namespace {

using Lines = std::vector<std::string>;

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_GameHeader = GameHeader();
        g_GameHeader.newFormat = true;
        LoadFonts({BlockFont("fnt_ten", 10, false), BlockFont("fnt_seven", 7, true)}, &container_);
        Text_SetFont(0);
    }
    void TearDown() override
    {
        Text_ResetState();
        Font_Init();
        g_GameHeader = GameHeader();
    }
    std::vector<uint8_t> container_;
};

} // namespace

TEST_F(TextLayoutTest, LineBreaksWithoutWrapping)
{
    struct Case {
        const char* text;
        Lines lines;
    };
    const Case cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\n\rB", {"A", "B"}},          // either order of the pair is one break
        {"A\r\r\nB", {"A", "", "B"}},    // a lone CR, then a pair
        {"A\n\nB", {"A", "", "B"}},
        {"A\n", {"A"}},                  // a break at the end makes no further line
        {"\nA", {"", "A"}},
        {"", {}},
        {"one line", {"one line"}},
        {"A\rB\nC", {"A", "B", "C"}},
        {"a#b", {"a#b"}},                // "#" is text in new-format games
    };
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text, -1), c.lines) << c.text;
    EXPECT_EQ(SplitLines(nullptr, -1), Lines{});
    EXPECT_EQ(SplitLines("a b", 10000000), Lines{"a b"}); // the no-wrap value itself
}

TEST_F(TextLayoutTest, HashBreaksLinesInOldFormatGamesOnly)
{
    g_GameHeader.newFormat = false;
    EXPECT_EQ(SplitLines("a#b", -1), (Lines{"a", "b"}));
    EXPECT_EQ(SplitLines("a\\#b", -1), (Lines{"a#b"}));
    EXPECT_EQ(SplitLines("a#b", 1000), (Lines{"a", "b"})); // a carriage return breaks wrapped text too
    EXPECT_EQ(Text_Height("a#b", -1, -1), 24);
}

TEST_F(TextLayoutTest, WordWrapAtAWidth)
{
    struct Case {
        const char* text;
        int width;
        Lines lines;
    };
    // Every character of font 0 is 10 pixels wide.
    const Case cases[] = {
        {"aaa bbb", 50, {"aaa", "bbb"}},
        {"aaa bbb", 70, {"aaa bbb"}},
        {"aaa   bbb", 50, {"aaa", "  bbb"}},       // the line ends at the first space of the run
        {"aaaaaaaa", 30, {"aaaaaaaa"}},           // a word wider than the width is a line of its own
        {"ab aaaaaaaa cd", 30, {"ab", "aaaaaaaa", "cd"}},
        {"aaa bbb", 0, {}},                        // nothing fits: no lines
        {"a\nb", 1000, {"a\nb"}},                  // a line feed does not break wrapped text
        {"a\rb", 1000, {"a", "b"}},                // a carriage return does
        {"  ab", 100, {"  ab"}},                   // leading spaces stay in the line
        {"abc", 5, {}},                            // the first character is wider than the width
        // Runs of spaces (each skipped once, the lines as before):
        {"aaa      ", 50, {"aaa"}},                // spaces at the end make no line
        {"       ", 30, {}},
        {"   aaaaaaaa", 30, {"aaaaaaaa"}},         // spaces before a word too wide for the width
        {"a   bbbbbbbb", 30, {"a", "bbbbbbbb"}},
        {"   \rab", 30, {"   ", "ab"}},            // spaces up to a carriage return are a line
    };
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

TEST_F(TextLayoutTest, MeasurementWithAndWithoutWrap)
{
    EXPECT_EQ(Text_Width("abc\nde", 0, -1), 30);
    EXPECT_EQ(Text_Height("abc\nde", -1, -1), 24);     // two lines of the line height 12
    EXPECT_EQ(Text_Height("abc\nde", 20, -1), 32);     // line height + one separation
    EXPECT_EQ(Text_Width("aaa bbb ccc", 0, 75), 70);   // "aaa bbb" / "ccc"
    EXPECT_EQ(Text_Height("aaa bbb ccc", -1, 75), 24);
    EXPECT_EQ(Text_Height("aaa bbb ccc", 15, 35), 12 + 2 * 15);
    EXPECT_EQ(Text_Width("", 0, -1), 0);
    EXPECT_EQ(Text_Height("", -1, -1), 0);
    EXPECT_EQ(Text_Width(nullptr, 0, -1), 0);
    EXPECT_EQ(Text_Height(nullptr, -1, -1), 0);
}

TEST_F(TextLayoutTest, MissingCharactersUseTheStandInGlyphWhenTheFontHasOne)
{
    // Font 0 has no U+25AF: characters it lacks measure 0; font 1 shows its rectangle.
    EXPECT_EQ(Text_Width("\xC3\xA9\xC3\xA9", 0, -1), 0);
    Text_SetFont(1);
    EXPECT_EQ(Text_Width("\xC3\xA9\xC3\xA9", 0, -1), 14);
    EXPECT_EQ(Font_Get(1)->GetGlyph(0xE9), Font_Get(1)->GetGlyph(0x25AF));
    EXPECT_EQ(Font_Get(0)->GetGlyph(0x25AF), nullptr);
}

TEST_F(TextLayoutTest, InvalidUtf8IsMeasuredWithoutHarm)
{
    Text_SetFont(1);
    const char* texts[] = {"\xFF\xFE", "a\xE2\x82", "\xC3", "\x80\x80\x80", "ab\xF0\x9F\x98\x80", "\xE2\x96"};
    for (const char* text : texts) {
        int width = Text_Width(text, 0, -1);
        EXPECT_GE(width, 0) << text;
        EXPECT_LE(width, 7 * 6) << text; // at most one glyph per byte
        EXPECT_EQ(Text_Height(text, -1, 30), 12) << text;
    }
}

TEST_F(TextLayoutTest, FontChoiceFallsBackToTheBuiltInFont)
{
    Text_SetFont(1);
    EXPECT_EQ(g_TextState.font, 1);
    EXPECT_EQ(Text_CurrentFont(), Font_Get(1));
    Text_SetFont(9);
    EXPECT_EQ(g_TextState.font, -1);
    ASSERT_TRUE(Font_Delete(0));
    Text_SetFont(0);
    EXPECT_EQ(g_TextState.font, -1); // a deleted font selects the built-in one
    // The built-in font over built-in image 15 (a deferred texture: no device here).
    ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    GR_Texture_SetCreateOnDemand(true);
    CFontVL* builtin = Text_CurrentFont();
    ASSERT_NE(builtin, nullptr);
    EXPECT_STREQ(builtin->GetName(), "debug");
    EXPECT_EQ(builtin->GetSize(), 10);
    EXPECT_FLOAT_EQ(builtin->GetEdgeOffset(), 0.5f);
    EXPECT_EQ(builtin->GetFirst(), 32);
    EXPECT_EQ(Text_Width("abc", 0, -1), 3 * BuiltinFont_Glyph('a')->advance);
    EXPECT_EQ(Text_Height("abc", -1, -1), BuiltinFont_Glyph('a')->height);
    EXPECT_EQ(Font_GetDefault(), builtin); // made once
    Draw_FreeDefaultFont();
    GR_Texture_DeleteAll();
    GR_Texture_SetCreateOnDemand(false);
}

TEST_F(TextLayoutTest, AlignmentSettersKeepOnlyKnownValues)
{
    struct Case {
        int value, stored;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 0}, {-1, 0}, {3, 0}};
    for (const Case& c : cases) {
        Text_SetHAlign(c.value);
        Text_SetVAlign(c.value);
        EXPECT_EQ(g_TextState.halign, c.stored) << c.value;
        EXPECT_EQ(g_TextState.valign, c.stored) << c.value;
    }
    Text_SetHAlign(2);
    Text_ResetState();
    EXPECT_EQ(g_TextState.halign, 0);
    EXPECT_EQ(g_TextState.font, -1);
}

TEST_F(TextLayoutTest, AListSplitAgainHoldsOnlyTheNewTextsLines)
{
    TextLineList list;
    Text_SplitLines("first\nsecond\nthird", -1, &list);
    ASSERT_EQ(list.Count(), 3);
    Text_SplitLines(nullptr, -1, &list);
    EXPECT_EQ(list.Count(), 0);
    // A shorter text after a longer one, a character of two bytes, and a stray
    // continuation byte, which decodes as one unit.
    Text_SplitLines("x\xC3\xA9", -1, &list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(list.Line(0))), u"x\u00E9");
    g_GameHeader.newFormat = false; // no "#": decoded in place, as in new-format games
    Text_SplitLines("a\x80z", -1, &list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Line(0)[0], u'a');
    EXPECT_EQ(list.Line(0)[2], 0);
}

TEST_F(TextLayoutTest, GlyphsAreFoundInAndBeyondTheDirectRange)
{
    vlpack::Font font = BlockFont("fnt_codes", 10, true);
    // Out of order, a code beyond the first 256 and a code listed twice.
    vlpack::FontGlyph wide;
    wide.code = 0x0416;
    wide.width = 8;
    wide.height = 12;
    wide.shift = 30;
    font.glyphs.insert(font.glyphs.begin(), wide);
    vlpack::FontGlyph again = font.glyphs[10]; // code 41
    again.shift = 99;
    font.glyphs.push_back(again);
    LoadFonts({font}, &container_);
    CFontVL* f = Font_Get(0);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->GetGlyph(u'A'), nullptr);
    EXPECT_EQ(f->GetGlyph(u'A')->code, u'A');
    EXPECT_EQ(f->GetGlyph(0x0416)->shift, 30);
    const FontGlyph* twice = f->GetGlyph(41);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->code, 41);
    EXPECT_EQ(f->CharWidth(41), twice->shift); // the same glyph either way
    // Codes without a glyph, below and beyond 256, take U+25AF's.
    EXPECT_EQ(f->GetGlyph(200)->code, 0x25AF);
    EXPECT_EQ(f->GetGlyph(0x4E00)->code, 0x25AF);
    EXPECT_EQ(f->CharWidth(0x0416), 30);
}
