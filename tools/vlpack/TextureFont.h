#pragma once
// Texture fonts made from font files: the writer's side of the FONT chunk.
#include <cstdint>
#include <string>
#include <vector>

#include "GameDescription.h"

namespace vlpack {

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
