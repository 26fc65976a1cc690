#include "Art.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

Rgba FromColour(uint32_t rgb, double shade, uint8_t alpha)
{
    auto channel = [&](int shift) { return uint8_t(std::lround(((rgb >> shift) & 0xFF) * shade)); };
    return {channel(16), channel(8), channel(0), alpha};
}

// Pixel centres inside an ellipse with the given centre and radii.
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

vlpack::Image Art_DrawFrame(const SpriteFacts& sprite, int frame)
{
    vlpack::Image image;
    image.width = uint32_t(sprite.width);
    image.height = uint32_t(sprite.height);
    image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    const double w = sprite.width, h = sprite.height;
    // Frames of one sprite differ in shade so that each can be told apart.
    const double shade = 1.0 - 0.12 * frame;
    for (uint32_t py = 0; py < image.height; ++py)
        for (uint32_t px = 0; px < image.width; ++px) {
            const double x = px + 0.5, y = py + 0.5;
            bool on = false;
            Rgba colour = FromColour(sprite.colour, shade, 255);
            switch (sprite.shape) {
            case SpriteShape::Fill: on = true; break;
            case SpriteShape::Disc: on = InEllipse(x, y, w / 2, h / 2, w / 2, h / 2); break;
            case SpriteShape::HalfDisc: on = InEllipse(x, y, w / 2, h, w / 2, h); break;
            case SpriteShape::Ring:
                on = InEllipse(x, y, w / 2, h / 2, w / 2, h / 2) && !InEllipse(x, y, w / 2, h / 2, w / 2 - 4, h / 2 - 4);
                break;
            case SpriteShape::Cross: {
                const double band = std::max(2.0, w / 8);
                on = std::fabs(x / w - y / h) * w < band / 2 || std::fabs(x / w + y / h - 1) * w < band / 2;
                break;
            }
            case SpriteShape::Blob: on = InEllipse(x, y, w / 2, h / 2, w / 2, h / 2); break;
            case SpriteShape::Shadow:
                on = InEllipse(x, y, w / 2, h / 2, w / 2, h / 2);
                colour = {0, 0, 0, 128};
                break;
            case SpriteShape::Dome: on = InEllipse(x, y, w / 2, h, w / 2, 14); break;
            case SpriteShape::Picture:
                on = InEllipse(x, y, w / 2, h / 2, w / 2, h / 2) || w < 4 || h < 4;
                break;
            case SpriteShape::Figure:
                on = (InEllipse(x, y, w / 2, h * 0.32, w * 0.22, w * 0.22) &&
                      !InEllipse(x, y, w * 0.42, h * 0.30, w * 0.03, w * 0.03) &&
                      !InEllipse(x, y, w * 0.58, h * 0.30, w * 0.03, w * 0.03)) ||
                     InEllipse(x, y, w / 2, h * 0.72, w * 0.3, h * 0.25);
                break;
            case SpriteShape::Strokes:
                for (double cx : {0.4, 0.5, 0.6})
                    on = on || InEllipse(x, y, w * cx, h * 0.17, w * 0.025, h * 0.06);
                break;
            case SpriteShape::EndGrain: {
                on = InEllipse(x, y, w / 2, h / 2, w / 2, h / 2);
                if (frame % 2 == 0) {
                    const bool ring = InEllipse(x, y, w / 2, h / 2, w * 0.32, h * 0.32) &&
                                      !InEllipse(x, y, w / 2, h / 2, w * 0.22, h * 0.22);
                    colour = ring ? Rgba{226, 151, 93, 255} : Rgba{255, 181, 124, 255};
                } else {
                    colour = {255, 255, 255, 255};
                }
                break;
            }
            case SpriteShape::Ragged: {
                // The band is 6 to 10 wide; the blobs sit at fixed places left of it.
                const double band = 8 + 2 * std::sin(y * 0.7);
                on = x >= w - band;
                const double blobs[][3] = {{0.40, 0.20, 3}, {0.55, 0.55, 2.5}, {0.33, 0.78, 3}, {0.17, 0.42, 2}};
                for (const auto& b : blobs) on = on || InEllipse(x, y, w * b[0], h * b[1], b[2], b[2]);
                colour = {255, 255, 255, 255};
                break;
            }
            case SpriteShape::RopeBand:
                on = true;
                colour = (int(px + py) / 2) % 2 == 0 ? Rgba{255, 183, 117, 255} : Rgba{224, 154, 94, 255};
                break;
            case SpriteShape::Card: {
                on = true;
                const bool border = px < 2 || py < 2 || px + 2 >= image.width || py + 2 >= image.height;
                colour = border ? Rgba{60, 40, 30, 255} : FromColour(sprite.colour, shade, 255);
                break;
            }
            }
            if (on) {
                uint8_t* p = &image.rgba[(size_t(py) * image.width + px) * 4];
                p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
            }
        }
    return image;
}

void Art_AddSprites(vlpack::GameDescription& game, const std::vector<SpriteFacts>& sprites)
{
    std::vector<vlpack::Image> images;
    for (const SpriteFacts& sprite : sprites)
        for (int frame = 0; sprite.index >= 0 && frame < sprite.frames; ++frame)
            images.push_back(Art_DrawFrame(sprite, frame));
    std::vector<int32_t> entries = vlpack::PlaceOnPages(game, images);
    size_t next = 0;
    for (const SpriteFacts& facts : sprites) {
        vlpack::Sprite sprite;
        sprite.present = facts.index >= 0;
        if (sprite.present) {
            sprite.name = facts.name;
            sprite.width = facts.width;
            sprite.height = facts.height;
            sprite.originX = facts.originX;
            sprite.originY = facts.originY;
            sprite.boxMode = 1; // the full image
            sprite.boxRight = facts.width - 1;
            sprite.boxBottom = facts.height - 1;
            for (int frame = 0; frame < facts.frames; ++frame) sprite.frames.push_back(entries.at(next++));
        }
        game.sprites.push_back(sprite);
    }
}
