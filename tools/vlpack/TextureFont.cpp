/*
 * Rasterises characters of a font file through FreeType and packs them into one image that becomes
 * a font record. FontFace owns the FreeType handles and turns its fixed-point measures into whole
 * pixels. MakeTextureFont renders each wanted code through it, pads the result to a cell of full
 * line height, lays the cells out in rows and hands the finished image to PlaceOnPages. The record
 * keeps the returned page entry along with the glyph rectangles.
 */
#include "TextureFont.h"

#include <algorithm>
#include <ft2build.h>
#include <stdexcept>
#include FT_FREETYPE_H

#include "TexturePages.h"

namespace vlpack {

namespace {

constexpr uint32_t kRowWidth = 512; // glyphs are laid out in rows of at most this many pixels
constexpr uint32_t kGap = 2;

} // namespace

struct FontFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Handles()
    {
        // The face goes first because releasing the library also destroys its faces, which would
        // leave this handle dangling.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

FontFace::FontFace(const std::string& fontFile, int pixelSize) : m_handles(new Handles)
{
    Handles& ft = *m_handles;
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, fontFile.c_str(), 0, &ft.face) ||
        FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize))) {
        // A constructor that throws never gets its destructor run, so the handles must be freed
        // here.
        delete m_handles;
        throw std::runtime_error("cannot open the font file " + fontFile);
    }
    // FreeType measures in 1/64 pixel. The ascender rounds down and the height rounds up: 1217
    // becomes (1217 + 63) >> 6 = 20, while 1216 is exactly 19.
    m_ascender = int(ft.face->size->metrics.ascender >> 6);
    m_lineHeight = int((ft.face->size->metrics.height + 63) >> 6);
}

FontFace::~FontFace() { delete m_handles; }

int FontFace::LineHeight() const { return m_lineHeight; }

std::string FontFace::FamilyName() const { return m_handles->face->family_name ? m_handles->face->family_name : ""; }

bool FontFace::Render(uint16_t code, Glyph& glyph) const
{
    FT_Face face = m_handles->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Index 0 is the face's missing-glyph shape, so it counts as a failure except for the space.
    // On false the glyph keeps its earlier contents.
    if ((index == 0 && code != 32) || FT_Load_Glyph(face, index, FT_LOAD_RENDER)) return false;
    const FT_GlyphSlot slot = face->glyph;
    // Rounds to the nearest pixel: 600/64 is 9.375 and gives 9, 608/64 is 9.5 and gives 10.
    glyph.advance = int((slot->advance.x + 32) >> 6);
    glyph.left = int(slot->bitmap_left);
    // bitmap_top counts upwards from the baseline, so an ascender of 15 and a bitmap_top of 11 put
    // the first row 4 pixels below the line's top.
    glyph.top = m_ascender - slot->bitmap_top;
    glyph.width = int(slot->bitmap.width);
    glyph.rows = int(slot->bitmap.rows);
    glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
    // Source rows lie pitch bytes apart, which can exceed the width; the copy is packed tightly.
    for (int row = 0; row < glyph.rows; ++row)
        for (int col = 0; col < glyph.width; ++col)
            glyph.coverage[size_t(row) * size_t(glyph.width) + size_t(col)] =
                slot->bitmap.buffer[row * slot->bitmap.pitch + col];
    return true;
}

int FontFace::Width(const std::string& text) const
{
    int width = 0;
    Glyph glyph;
    // Each byte is one code from 0 to 255, with no UTF-8 decoding. The unsigned type keeps bytes
    // above 127 from turning negative.
    for (unsigned char c : text)
        if (Render(c, glyph)) width += glyph.advance;
    return width;
}

std::vector<uint16_t> CodeRange(uint16_t first, uint16_t last)
{
    std::vector<uint16_t> codes;
    // The counter is wider than the codes: with last at 65535 a 16-bit one would wrap to 0 and
    // loop forever. If first exceeds last the result is empty.
    for (uint32_t c = first; c <= last; ++c) codes.push_back(uint16_t(c));
    return codes;
}

Font MakeTextureFont(GameDescription& game, const std::string& fontFile, int pixelSize,
                     const std::vector<uint16_t>& codes, const std::string& name)
{
    const FontFace face(fontFile, pixelSize);
    const int lineHeight = face.LineHeight();

    struct Rendered {
        FontGlyph glyph;
        int width = 0;
        std::vector<uint8_t> coverage;
    };
    std::vector<Rendered> rendered;
    std::vector<uint16_t> sorted(codes);
    // Ascending order lets the first and last kept glyphs supply the font's code range below, and
    // unique needs equal codes side by side.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    FontFace::Glyph g;
    for (uint16_t code : sorted) {
        if (!face.Render(code, g)) continue;
        Rendered r;
        r.glyph.code = code;
        r.glyph.shift = int16_t(g.advance);
        r.glyph.offset = int16_t(g.left);
        // A glyph without pixels, such as a space, still gets one transparent column so that its
        // rectangle is not empty.
        r.width = std::max(1, g.width);
        r.coverage.assign(size_t(r.width) * size_t(lineHeight), 0);
        for (int row = 0; row < g.rows; ++row) {
            const int y = g.top + row;
            // Rows that reach above or below the line are cut off, as the cell has no room for
            // them.
            if (y < 0 || y >= lineHeight) continue;
            for (int col = 0; col < g.width; ++col)
                r.coverage[size_t(y) * size_t(r.width) + size_t(col)] = g.coverage[size_t(row) * size_t(g.width) + size_t(col)];
        }
        rendered.push_back(std::move(r));
    }
    if (rendered.empty()) throw std::runtime_error("the font file " + fontFile + " holds none of the characters");

    // Rows of glyphs, each glyph as tall as the line.
    uint32_t x = 0, y = 0, width = 0;
    for (Rendered& r : rendered) {
        // With a line height of 20, a glyph 14 wide at x = 500 would end at 514, so it starts a
        // new row at x = 0, y = 22.
        if (x + uint32_t(r.width) > kRowWidth) x = 0, y += uint32_t(lineHeight) + kGap;
        // These positions stay relative to this image; where it lands on the page is recorded in
        // the page entry alone.
        r.glyph.x = int16_t(x);
        r.glyph.y = int16_t(y);
        r.glyph.width = int16_t(r.width);
        r.glyph.height = int16_t(lineHeight);
        x += uint32_t(r.width) + kGap;
        width = std::max(width, x);
    }
    Image image;
    image.width = width;
    image.height = y + uint32_t(lineHeight);
    image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    for (const Rendered& r : rendered)
        for (int row = 0; row < lineHeight; ++row)
            for (int col = 0; col < r.width; ++col) {
                uint8_t* p = &image.rgba[(size_t(r.glyph.y + row) * image.width + size_t(r.glyph.x + col)) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = r.coverage[size_t(row) * size_t(r.width) + size_t(col)];
            }

    Font font;
    font.name = name;
    font.faceName = face.FamilyName().empty() ? name : face.FamilyName();
    font.size = pixelSize;
    font.first = rendered.front().glyph.code;
    font.last = rendered.back().glyph.code;
    font.antialias = 4; // level 3
    font.pageEntry = PlaceOnPages(game, {image}, std::max<uint32_t>(kRowWidth + 4, image.height + 4)).front();
    for (const Rendered& r : rendered) font.glyphs.push_back(r.glyph);
    return font;
}

} // namespace vlpack
