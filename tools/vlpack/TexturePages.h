#pragma once
// Images placed on texture pages: the pages become PNG textures of the
// container (TXTR) and each image one texture-page entry (TPAG).
#include <cstdint>
#include <vector>

#include "GameDescription.h"

namespace vlpack {

// An 8-bit RGBA image, rows top first.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The PNG file image of an image; throws std::runtime_error when it cannot be encoded.
std::vector<uint8_t> EncodePng(const Image& image);

// Places the images on new pages of pageSize × at most pageSize pixels, rows
// of images by decreasing height with a free border of 2 pixels, adds the pages
// to game.textures and one entry per image to game.texturePages. Returns the
// entry index of each image, in order. Throws std::invalid_argument for an
// empty image or one larger than a page.
std::vector<int32_t> PlaceOnPages(GameDescription& game, const std::vector<Image>& images, uint32_t pageSize = 2048);

} // namespace vlpack
