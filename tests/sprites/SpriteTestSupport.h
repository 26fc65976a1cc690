#pragma once
// Sprites made from text pictures for the sprite tests: '#' is an opaque
// pixel, any other character a clear one; frames stand side by side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"

// 32-bit pixels (0xAARRGGBB) of a picture.
inline std::vector<uint32_t> PicturePixels(const std::vector<std::string>& rows, uint32_t colour = 0x00FF8040)
{
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(c == '#' ? (0xFF000000u | colour) : 0u);
    return pixels;
}

// A run-time sprite of the picture (its own alpha kept), precise and transparent.
inline std::unique_ptr<CSprite> PictureSprite(const std::vector<std::string>& rows, int frames = 1, int originX = 0,
                                              int originY = 0, bool precise = true)
{
    auto sprite = std::make_unique<CSprite>();
    std::vector<uint32_t> pixels = PicturePixels(rows);
    sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), int(rows[0].size()), int(rows.size()),
                           frames, precise, true, false, originX, originY, true);
    return sprite;
}

// Frees the textures that the test's sprites made.
struct SpriteTextures {
    ~SpriteTextures() { GR_Texture_FreeAll(); }
};
