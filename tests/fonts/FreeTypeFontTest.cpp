// File fonts through FreeType: a Debian font file becomes a font whose glyph
// metrics match FreeType's, glyphs are rasterised into the glyph cache on
// first use, reused from it, and cells are taken back when the cache is full;
// a glyph never writes outside its cell; files FreeType refuses leave an
// empty font with the reason on the debug console.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fstream>
#include <gtest/gtest.h>
#include <set>

#include "FontTestSupport.h"
#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/RecordingConsole.h"

namespace {

class FreeTypeFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = dbg_csol;
        dbg_csol = &debug_;
        // No device here: textures keep their pixels until a device would take them.
        GR_Texture_SetCreateOnDemand(true);
        Font_Init();
        folder_ = SaveFolderWith(kDejaVuSans, "garden.ttf");
    }
    void TearDown() override
    {
        Font_Init();
        GR_Texture_DeleteAll();
        GR_Texture_SetCreateOnDemand(false);
        g_BuiltinGlobals.fontTexturePageSize = 1024;
        g_FontAddAntialias = 1;
        ForgetSaveFolder();
        dbg_csol = saved_;
    }
    // FreeType's own metrics of a character at the size, 26.6 rounded up.
    struct Metrics {
        int shift, width, lineHeight, maxAdvance;
    };
    static Metrics Expected(uint32_t code, int size)
    {
        FT_Library library;
        FT_Face face;
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, kDejaVuSans, 0, &face), 0);
        FT_Set_Char_Size(face, 0, size * 64, 96, 96);
        FT_Load_Char(face, code, FT_LOAD_DEFAULT);
        Metrics m{int((face->glyph->metrics.horiAdvance + 63) >> 6), int((face->glyph->metrics.width + 63) >> 6),
                  int((face->size->metrics.height + 63) >> 6), int((face->size->metrics.max_advance + 63) >> 6)};
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return m;
    }
    // Alpha of a pixel of the glyph cache's texture.
    static uint8_t CacheAlpha(const CFontVL* font, int x, int y)
    {
        NativeTexture* native = GR_Texture_GetNative(font->GetOwnTexture());
        return native->systemPixels[(size_t(y) * size_t(native->width) + size_t(x)) * 4 + 3];
    }
    // Whether any pixel of the rectangle is covered.
    static bool AnyCoverage(const CFontVL* font, int x, int y, int w, int h)
    {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                if (CacheAlpha(font, col, row) != 0) return true;
        return false;
    }

    RecordingConsole debug_;
    tagIConsole* saved_ = nullptr;
    std::string folder_;
};

} // namespace

TEST_F(FreeTypeFontTest, AFontFileBecomesAFontWithFreeTypesMetrics)
{
    int index = Font_Add("garden.ttf", 16, true, false, -5, 300);
    CFontVL* font = Font_Get(index);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "garden.ttf");
    EXPECT_EQ(font->GetFirst(), 0);   // below 0 becomes 0
    EXPECT_EQ(font->GetLast(), 255);  // above 255 becomes 255
    EXPECT_TRUE(font->GetBold());
    EXPECT_EQ(font->GetAntialias(), 3);
    EXPECT_GT(font->GetGlyphCount(), 1000); // the face's whole Unicode map
    Metrics a = Expected('A', 16);
    EXPECT_EQ(font->TextHeight(nullptr), a.lineHeight);
    EXPECT_EQ(font->CharWidth('A'), a.shift);
    EXPECT_EQ(font->GetGlyph('A')->width, a.width);
    EXPECT_EQ(font->CharWidth(' '), Expected(' ', 16).shift);
    const uint16_t text[] = {'A', 'A', ' ', 'A', 0};
    EXPECT_EQ(font->StringWidth(text), 3 * a.shift + Expected(' ', 16).shift);
    EXPECT_GE(font->GetOwnTexture(), 0);
    EXPECT_EQ(font->GetTexture(), font->GetOwnTexture());
    EXPECT_EQ(debug_.text.find("FreeType"), std::string::npos) << debug_.text;
}

TEST_F(FreeTypeFontTest, GlyphsAreRasterisedOnceAndReusedFromTheCache)
{
    CFontVL* font = Font_Get(Font_Add("garden.ttf", 20, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    const GlyphCache& cache = font->GetGlyphCache();
    EXPECT_EQ(cache.CellWidth(), Expected('W', 20).maxAdvance);
    EXPECT_EQ(cache.CellHeight(), Expected('W', 20).lineHeight);
    EXPECT_EQ(cache.CellCount(), ((1024 - 4) / (cache.CellWidth() + 2)) * ((1024 - 4) / (cache.CellHeight() + 2)));
    EXPECT_FALSE(AnyCoverage(font, 0, 0, 1024, 1024)); // nothing rendered before use
    FontGlyph* w = font->GetGlyph('W');
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->x, 2);
    const int wx = w->x, wy = w->y;
    EXPECT_TRUE(AnyCoverage(font, wx, wy, cache.CellWidth(), cache.CellHeight()));
    EXPECT_EQ(CacheAlpha(font, 0, 0), 0); // the border stays clear
    FontGlyph* o = font->GetGlyph('o');
    EXPECT_TRUE(o->x != wx || o->y != wy);
    EXPECT_EQ(cache.Head()->glyph, o);
    EXPECT_EQ(font->GetGlyph('W'), w); // cached: same cell, nothing rendered again
    EXPECT_EQ(w->x, wx);
    EXPECT_EQ(w->y, wy);
    EXPECT_EQ(cache.Head()->glyph, o); // using a cached glyph does not move its cell
}

TEST_F(FreeTypeFontTest, AFullCacheReusesItsCellsInTheOrderTheyWereFilled)
{
    g_BuiltinGlobals.fontTexturePageSize = 64;
    CFontVL* font = Font_Get(Font_Add("garden.ttf", 12, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    const int cells = font->GetGlyphCache().CellCount();
    ASSERT_GT(cells, 1);
    ASSERT_LT(cells, 40);
    // More distinct characters in one frame than there are cells: each still
    // gets a cell when it is asked for.
    std::vector<FontGlyph*> glyphs;
    std::vector<std::pair<int, int>> firstPlaces;
    for (int i = 0; i < cells + 3; ++i) {
        FontGlyph* g = font->GetGlyph(uint16_t('A' + i));
        ASSERT_NE(g, nullptr);
        EXPECT_GE(g->x, 2) << char('A' + i);
        glyphs.push_back(g);
        firstPlaces.push_back({g->x, g->y});
    }
    // The first three were taken back for the last three, cell for cell.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(glyphs[size_t(i)]->x, -1) << char('A' + i);
        EXPECT_EQ(firstPlaces[size_t(cells + i)], firstPlaces[size_t(i)]) << char('A' + i);
    }
    for (int i = 3; i < cells + 3; ++i) EXPECT_GE(glyphs[size_t(i)]->x, 2) << char('A' + i);
    // Asking again for a glyph taken back renders it into the next cell to reuse.
    FontGlyph* again = font->GetGlyph('A');
    EXPECT_GE(again->x, 2);
    EXPECT_EQ(glyphs[3]->x, -1);
    std::set<std::pair<int, int>> places;
    for (FontGlyph* g : glyphs) {
        if (g->x >= 0) {
            EXPECT_TRUE(places.insert({g->x, g->y}).second) << "two glyphs in one cell";
        }
    }
}

TEST_F(FreeTypeFontTest, AGlyphLargerThanItsCellIsClippedToTheCell)
{
    // U+0F0E and a few other wide or tall marks reach outside the largest
    // advance box of DejaVu Sans; every cell's neighbours stay clear.
    g_BuiltinGlobals.fontTexturePageSize = 128;
    CFontVL* font = Font_Get(Font_Add("garden.ttf", 24, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    const GlyphCache& cache = font->GetGlyphCache();
    ASSERT_GE(cache.CellCount(), 2);
    const uint16_t tall[] = {0x222B, 0x00C5, 0x0192, 0xFDFD, 0x2A0C};
    for (uint16_t code : tall) {
        FontGlyph* g = font->GetGlyph(code);
        ASSERT_NE(g, nullptr);
        // The gap of 2 pixels around the cell holds no coverage.
        int x = g->x, y = g->y, cw = cache.CellWidth(), ch = cache.CellHeight();
        EXPECT_FALSE(AnyCoverage(font, x + cw, y, 2, ch)) << std::hex << code;
        EXPECT_FALSE(AnyCoverage(font, x, y + ch, cw, 2)) << std::hex << code;
        EXPECT_FALSE(AnyCoverage(font, x - 2, y, 2, ch)) << std::hex << code;
    }
}

TEST_F(FreeTypeFontTest, MonochromeRasterisationWhenAntiAliasingIsOff)
{
    g_FontAddAntialias = 0;
    CFontVL* font = Font_Get(Font_Add("garden.ttf", 18, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetAntialias(), 0);
    FontGlyph* g = font->GetGlyph('O');
    std::set<int> values;
    for (int y = g->y; y < g->y + font->GetGlyphCache().CellHeight(); ++y)
        for (int x = g->x; x < g->x + font->GetGlyphCache().CellWidth(); ++x) values.insert(CacheAlpha(font, x, y));
    EXPECT_EQ(values, (std::set<int>{0, 255}));
}

TEST_F(FreeTypeFontTest, FilesThatFreeTypeRefusesLeaveAnEmptyFont)
{
    {
        std::ofstream bad(folder_ + "broken.ttf", std::ios::binary);
        bad << "this is not a font file at all, only text that looks nothing like one";
    }
    // An empty file (undefined behaviour before, which the sanitizer build stops at).
    std::ofstream(folder_ + "empty.ttf", std::ios::binary).close();
    {
        // A font file cut short after its table directory.
        std::ifstream source(kDejaVuSans, std::ios::binary);
        std::vector<char> head(300);
        source.read(head.data(), std::streamsize(head.size()));
        std::ofstream cut(folder_ + "cut.ttf", std::ios::binary);
        cut.write(head.data(), std::streamsize(head.size()));
    }
    struct Case {
        const char* file;
        int size;
        const char* message;
    };
    const Case cases[] = {
        {"broken.ttf", 12, "Unable to open font file broken.ttf"},
        {"cut.ttf", 12, "Unable to open font file cut.ttf"},
        {"empty.ttf", 12, "Unable to open font file empty.ttf"},
        {"garden.ttf", 0, "Unable to set font pixel size"},
        {"garden.ttf", -4, "Unable to set font pixel size"},
        {"missing.ttf", 12, "FreeType :: unable to find font file missing.ttf"},
        {"../../etc/passwd", 12, "FreeType :: unable to find font file ../../etc/passwd"},
    };
    for (const Case& c : cases) {
        debug_.text.clear();
        int index = Font_Add(c.file, c.size, false, false, 32, 127);
        CFontVL* font = Font_Get(index);
        ASSERT_NE(font, nullptr) << c.file;
        EXPECT_NE(debug_.text.find(c.message), std::string::npos) << c.file << ": " << debug_.text;
        EXPECT_EQ(font->GetGlyphCount(), 0) << c.file;
        EXPECT_EQ(font->GetOwnTexture(), -1) << c.file;
        const uint16_t text[] = {'A', 'b', 0};
        EXPECT_EQ(font->StringWidth(text), 0) << c.file;
        EXPECT_EQ(font->GetGlyph('A'), nullptr) << c.file;
    }
}

TEST_F(FreeTypeFontTest, AGlyphCacheWhoseTextureIsGoneRendersNothing)
{
    CFontVL* font = Font_Get(Font_Add("garden.ttf", 12, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    GR_Texture_DeleteAll(); // the texture table emptied under the font (a device's end)
    FontGlyph* g = font->GetGlyph('Q');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x, -1);
    EXPECT_EQ(font->CharWidth('Q'), Expected('Q', 12).shift); // still measured
}
