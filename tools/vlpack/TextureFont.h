#pragma once
// Texture fonts made from font files: the writer's side of the FONT chunk.
#include <cstdint>
#include <string>
#include <vector>

#include "GameDescription.h"

namespace vlpack {

// One face of a font file at a pixel size, rasterised with FreeType
// (anti-aliased). Throws std::runtime_error when the file cannot be opened.
class FontFace {
public:
    // A rendered glyph: its coverage (width x rows bytes, 0 to 255), where its
    // bitmap lies from the pen (left; top below the line's top) and the pen's
    // advance, all in whole pixels.
    struct Glyph {
        int advance = 0, left = 0, top = 0, width = 0, rows = 0;
        std::vector<uint8_t> coverage;
    };
    FontFace(const std::string& fontFile, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    int LineHeight() const;
    std::string FamilyName() const;
    // The glyph of the code; false when the face lacks it (the space always renders).
    bool Render(uint16_t code, Glyph& glyph) const;
    // The advance of the text's codes added up (those the face lacks count 0).
    int Width(const std::string& text) const;

private:
    struct Handles;
    Handles* m_handles;
    int m_ascender = 0, m_lineHeight = 0;
};

// Rasterises the given codes of a font file at a pixel size with FreeType
// (anti-aliased, white with coverage as alpha) into one image, places it on
// a texture page of its own and returns the font record: each glyph's
// rectangle is as tall as the line, its advance the shift and its left
// bearing the offset. Codes the face lacks are left out; first and last are
// the lowest and highest code kept. Throws std::runtime_error when the file
// cannot be opened or keeps none of the codes.
Font MakeTextureFont(GameDescription& game, const std::string& fontFile, int pixelSize,
                     const std::vector<uint16_t>& codes, const std::string& name);

// The codes first..last.
std::vector<uint16_t> CodeRange(uint16_t first, uint16_t last);

} // namespace vlpack
