// The FONT chunk: written by the container writer (records, glyphs, kerning
// pairs, the character map), read into the font table by the second pass,
// printed by the dump tool, and refused as "bad game file" when a record, its
// glyph list or a glyph lies outside the container.
#include "ContainerFixture.h"
#include "Dump.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "TexturePages.h"

#include <functional>
#include <sstream>

namespace {

// The arguments follow the order of the glyph tables below: code, x, width, height, shift, offset.
// The y field is not set here, and the dump prints it as 0. Kerning pairs are added to the glyph
// afterwards.
vlpack::FontGlyph Glyph(uint16_t code, int16_t x, int16_t width, int16_t height, int16_t shift, int16_t offset = 0)
{
    vlpack::FontGlyph g;
    g.code = code;
    g.x = x;
    g.width = width;
    g.height = height;
    g.shift = shift;
    g.offset = offset;
    return g;
}

// Builds the font game of these tests: SmallGame plus one real font and one empty font slot, so
// that a present and an absent record go through the writer, the reader and the dump together.
vlpack::GameDescription FontGame()
{
    vlpack::GameDescription game = SmallGame();
    vlpack::Image page;
    page.width = 40, page.height = 12;
    // Four bytes per pixel: 40 * 12 * 4 = 1920 bytes, each 255. The size must agree with width and
    // height above.
    page.rgba.assign(size_t(40) * 12 * 4, 255);
    // One image goes in, so front() is its page entry. This has to run before the font is filled
    // in, because menu.pageEntry refers to the result.
    int32_t entry = vlpack::PlaceOnPages(game, {page}, 64).front();
    vlpack::Font menu;
    menu.name = "fnt_menu";
    menu.faceName = "Garden Sans";
    menu.size = 14;
    menu.bold = true;
    menu.first = 32;
    menu.last = 127;
    menu.charset = 1;
    menu.antialias = 3;
    menu.pageEntry = entry;
    menu.scaleX = 2.0f;
    menu.scaleY = 0.5f;
    // Written out of order: the reader still finds every glyph.
    menu.glyphs = {Glyph('B', 10, 9, 12, 12), Glyph('A', 0, 8, 11, 10, 1), Glyph(' ', 20, 4, 2, 5)};
    // Index 1 is 'A', since the list is out of order. The pairs come out in the dump as 66:-1
    // ('B') and 86:-2 ('V').
    menu.glyphs[1].kerning = {{'B', -1}, {'V', -2}};
    vlpack::Font gap;
    // An absent font still takes slot 1: it is counted, but it does not exist and has no name.
    gap.present = false;
    game.fonts = {menu, gap};
    game.fontCharMap.resize(256);
    // Codes 0 to 127 map to themselves, the upper half to 63, the code of '?'.
    for (int i = 0; i < 256; ++i) game.fontCharMap[size_t(i)] = uint16_t(i < 128 ? i : 63);
    return game;
}

// Uses EXPECT_TRUE because GoogleTest's ASSERT macros return without a value and so do not compile
// in a function that returns a string. The text comes back even when the dump fails.
std::string DumpOf(const std::vector<uint8_t>& image)
{
    std::ostringstream out;
    EXPECT_TRUE(vldump::Dump(image, out)) << out.str();
    return out.str();
}

class FontChunkTest : public ContainerTest {
public:
    // Fonts go first, while the game data and the page textures are still there; the base class
    // then frees the tables, forgets the data and deletes the textures.
    void TearDown() override
    {
        Font_Init();
        ContainerTest::TearDown();
    }
    // Container offsets of the first record and of its first glyph.
    uint32_t Record() const { return Word(ChunkData("FONT") + 4); }
    // Record word +40 is the glyph count and +44 the offset of glyph 0. Both helpers read the
    // image as it is now, so a damaged offset is followed too.
    uint32_t FirstGlyph() const { return Word(Record() + 44); }
};

} // namespace

TEST_F(FontChunkTest, RecordsAreReadIntoTheFontTableAndDumped)
{
    Pack(FontGame());
    std::string text = DumpOf(image); // before the passes rewrite the page entries' texture numbers
    ASSERT_TRUE(BothPasses()) << release.text;
    ASSERT_EQ(Font_Count(), 2);
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(0), "fnt_menu");
    // The empty slot answers with the same placeholder name as an index outside the table.
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_menu"), 0);
    EXPECT_EQ(Font_Find("fnt_Menu"), -1); // names are case-sensitive

    CFontVL* font = Font_Get(0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Garden Sans");
    EXPECT_EQ(font->GetSize(), 14);
    EXPECT_TRUE(font->GetBold());
    EXPECT_FALSE(font->GetItalic());
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 127);
    EXPECT_EQ(font->GetCharset(), 1);
    EXPECT_EQ(font->GetAntialias(), 2); // the record keeps level + 1
    EXPECT_FLOAT_EQ(font->GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(font->GetScaleY(), 0.5f);
    EXPECT_EQ(font->TextHeight(nullptr), 12); // the tallest glyph
    EXPECT_NE(font->GetPageEntry(), nullptr);
    ASSERT_EQ(font->GetGlyphCount(), 3);
    EXPECT_EQ(font->GetGlyph('A')->shift, 10);
    EXPECT_EQ(font->GetGlyph('A')->offset, 1);
    EXPECT_EQ(font->GetGlyph('B')->x, 10);
    const uint16_t ab[] = {'A', 'B', 0};
    // 'A' shifts by 10 and 'B' by 12, which makes 22. Neither the kerning pair of -1 between them
    // nor the x scale of 2 enters the width.
    EXPECT_EQ(font->StringWidth(ab), 22); // shifts, whatever the scales
    // 'Z' is inside the font's range of 32 to 127 but has no glyph, so callers must expect null
    // within the range as well.
    EXPECT_EQ(font->GetGlyph('Z'), nullptr);
    EXPECT_EQ(Font_CharMap(65), 65);
    EXPECT_EQ(Font_CharMap(200), 63);

    // The dump prints the stored antialias value 3, while GetAntialias above gives 2.
    EXPECT_NE(text.find("  [0] \"fnt_menu\" face \"Garden Sans\" size 14 bold 1 italic 0 range 32..127 charset 1 "
                        "antialias 3 scale 2,0.5 page 2,2 40x12 texture 0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    glyph 65 at 0,0 8x11 shift 10 offset 1 kern 66:-1 kern 86:-2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  [1] (empty)\n"), std::string::npos) << text;
    // The line starts at 128, the first code that FontGame does not map to itself.
    EXPECT_NE(text.find("  character map: 128->63"), std::string::npos) << text;
}

TEST_F(FontChunkTest, AFontRecordOrGlyphOutsideTheFileIsABadGameFile)
{
    struct Case {
        const char* what;
        // Takes the fixture because the offsets to damage are known only once the game is packed.
        std::function<void(FontChunkTest&)> damage;
        const char* message;
    };
    // Each case breaks one field. In the record, +4 is the face name, +28 the page entry, +40 the
    // glyph count and +44 the first glyph; the two bytes at glyph +14 become a kerning count of
    // 65535. Offsets just before the end of the image start inside it, but what they point to runs
    // past it.
    const Case cases[] = {
        {"glyph count", [](FontChunkTest& t) { t.PutWord(t.Record() + 40, 0x10000000); }, "font glyph list"},
        {"glyph offset", [](FontChunkTest& t) { t.PutWord(t.Record() + 44, uint32_t(t.image.size()) - 8); }, "font glyph"},
        {"kerning pairs", [](FontChunkTest& t) { t.image[t.FirstGlyph() + 14] = t.image[t.FirstGlyph() + 15] = 0xFF; },
         "font kerning pairs"},
        {"missing glyph", [](FontChunkTest& t) { t.PutWord(t.Record() + 44, 0); }, "glyph 0 of a font record is missing"},
        {"record offset", [](FontChunkTest& t) { t.PutWord(t.ChunkData("FONT") + 4, uint32_t(t.image.size()) - 20); },
         "font record"},
        {"page entry", [](FontChunkTest& t) { t.PutWord(t.Record() + 28, uint32_t(t.image.size()) - 4); },
         "font texture-page entry"},
        {"face name", [](FontChunkTest& t) { t.PutWord(t.Record() + 4, 0x7FFFFFF0); }, "font face name"},
        {"slot count", [](FontChunkTest& t) { t.PutWord(t.ChunkData("FONT"), 0x00FFFFFF); }, "FONT chunk"},
    };
    for (const Case& c : cases) {
        // Packing again replaces the image, so the damage of one case does not reach the next.
        Pack(FontGame());
        c.damage(*this);
        EXPECT_FALSE(BothPasses()) << c.what;
        EXPECT_NE(GameData_GetError().find("bad game file: FONT chunk"), std::string::npos) << c.what << ": " << GameData_GetError();
        EXPECT_NE(GameData_GetError().find(c.message), std::string::npos) << c.what << ": " << GameData_GetError();
        // TearDown runs once, after the whole loop, so the tables that a case may have half filled
        // are emptied here.
        Font_Init();
        Game_FreeTables();
        GameData_Forget();
    }
}

TEST_F(FontChunkTest, AChunkTooShortForItsCharacterMapIsABadGameFile)
{
    vlpack::GameDescription game = SmallGame();
    std::vector<uint8_t> data(4 + 4 + 100, 0);
    data[0] = 1; // one slot, empty, and only 100 bytes behind it
    // SmallGame has no fonts, so these hand-made bytes become the FONT chunk: a count of 1, a zero
    // record offset for the empty slot, then 100 bytes where the map should be.
    game.extraChunks = {{"FONT", data}};
    Pack(game);
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(GameData_GetError().find("bad game file: FONT chunk: the character map does not fit"), std::string::npos)
        << GameData_GetError();
}

TEST_F(FontChunkTest, TheTableKeepsDeletedSlotsAndAppendsAfterThem)
{
    Pack(FontGame());
    ASSERT_TRUE(BothPasses()) << release.text;
    EXPECT_FALSE(Font_Delete(1)); // already empty
    EXPECT_FALSE(Font_Delete(7));
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_EQ(Font_Count(), 2);
    EXPECT_EQ(Font_Find("fnt_menu"), -1);
    EXPECT_STREQ(Font_GetName(-1), "<undefined>");
    // A file that is not there still gets its slot: an empty font.
    int added = Font_Add("no_such_font.ttf", 12, false, false, 32, 127);
    // Slots 0 and 1 are both empty by now, yet the new font gets index 2: freed indices are not
    // reused.
    EXPECT_EQ(added, 2);
    EXPECT_STREQ(Font_GetName(added), "__newfont2");
    EXPECT_EQ(Font_Find("__newfont2"), 2);
    ASSERT_NE(Font_Get(added), nullptr);
    const uint16_t a[] = {'A', 0};
    // The font object exists but holds no glyph for 'A', so the width is 0 rather than an error.
    EXPECT_EQ(Font_Get(added)->StringWidth(a), 0);
    EXPECT_NE(debug.text.find("FreeType :: unable to find font file no_such_font.ttf"), std::string::npos) << debug.text;
    // The indices run from 3 to 7, which with the first three slots gives the count of 8 below.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Font_Add("no_such_font.ttf", 12, false, false, 32, 127), 3 + i);
    EXPECT_EQ(Font_Count(), 8);
    Font_Init();
    Font_Init(); // twice in a row: an empty table and no error
    EXPECT_EQ(Font_Count(), 0);
    EXPECT_EQ(Font_Get(0), nullptr);
    EXPECT_EQ(debug.text.find("Error while initialising FreeType"), std::string::npos);
}
