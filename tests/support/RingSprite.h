#pragma once
// A ring sprite for collision tests: an 8 x 8 frame (its image on the game's
// texture pages) with its origin at (4, 4), whose stored mask is solid on the
// border and empty inside; precise, or as a plain block (no mask, not precise).
#include <string>
#include <vector>

#include "GameDescription.h"
#include "TexturePages.h"

inline vlpack::Sprite RingSprite(vlpack::GameDescription& game, const std::string& name, bool precise)
{
    vlpack::Image image;
    image.width = image.height = 8;
    image.rgba.assign(8 * 8 * 4, 255);
    vlpack::Sprite ring;
    ring.name = name;
    ring.width = ring.height = 8;
    ring.boxRight = ring.boxBottom = 7;
    ring.originX = ring.originY = 4;
    ring.frames = {vlpack::PlaceOnPages(game, {image}, 64)[0]};
    ring.precise = precise;
    if (precise) {
        std::vector<uint8_t> bits(8, 0x81);
        bits[0] = bits[7] = 0xFF;
        ring.masks = {bits};
    }
    return ring;
}
