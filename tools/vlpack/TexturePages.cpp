/*
 * Packs RGBA images onto pages and stores each page as a PNG texture. PlaceOnPages first computes
 * every position, then copies the pixels and appends one entry per image, and lastly encodes the
 * pages with EncodePng. Entries refer to textures by index before those are appended, so the pages
 * must be added in the order they were numbered.
 */
#include "TexturePages.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <png.h>
#include <stdexcept>

namespace vlpack {

namespace {
constexpr uint32_t kBorder = 2;
}

std::vector<uint8_t> EncodePng(const Image& image)
{
    // libpng reads as many bytes as width and height imply, so a shorter buffer would be read past
    // its end.
    if (image.rgba.size() != size_t(image.width) * image.height * 4)
        throw std::invalid_argument("image pixels do not match its size");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second call writes the data and
    // sets size to the bytes used.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + png.message);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + png.message);
    bytes.resize(size);
    return bytes;
}

std::vector<int32_t> PlaceOnPages(GameDescription& game, const std::vector<Image>& images, uint32_t pageSize)
{
    // All sizes are checked before the game is touched.
    for (const Image& image : images)
        if (image.width == 0 || image.height == 0 || image.width + 2 * kBorder > pageSize ||
            image.height + 2 * kBorder > pageSize)
            throw std::invalid_argument("an image is empty or larger than a texture page");
    std::vector<size_t> order(images.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorting indices rather than images keeps results in the caller's order, and the stable sort
    // keeps equal heights in sequence.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return images[a].height > images[b].height; });

    struct Placement {
        size_t page;
        uint32_t x, y;
    };
    std::vector<Placement> placed(images.size());
    std::vector<uint32_t> pageHeights;
    uint32_t x = 0, y = 0, rowHeight = 0;
    for (size_t i : order) {
        const Image& image = images[i];
        const uint32_t w = image.width + 2 * kBorder, h = image.height + 2 * kBorder;
        if (pageHeights.empty()) pageHeights.push_back(0);
        // The row must wrap before the page test, which depends on the new y. On a page of 100,
        // images of 40 x 30 take 44 x 34 each: two fit in a row, the third moves to y = 34, and a
        // row at 68 would end at 102, so it opens a new page.
        if (x + w > pageSize) x = 0, y += rowHeight, rowHeight = 0;
        if (y + h > pageSize) pageHeights.push_back(0), x = 0, y = 0, rowHeight = 0;
        placed[i] = {pageHeights.size() - 1, x + kBorder, y + kBorder};
        x += w;
        rowHeight = std::max(rowHeight, h);
        // Pages are only as tall as their rows need: a single row of 34 gives a height of 34.
        pageHeights.back() = std::max(pageHeights.back(), y + rowHeight);
    }

    std::vector<Image> pages(pageHeights.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        pages[p].width = pageSize;
        pages[p].height = pageHeights[p];
        pages[p].rgba.assign(size_t(pageSize) * pageHeights[p] * 4, 0);
    }
    // Page numbers count from the textures already present: with 3 of them, page 1 becomes texture
    // 4.
    const size_t firstTexture = game.textures.size();
    std::vector<int32_t> entries(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        Image& page = pages[placed[i].page];
        for (uint32_t row = 0; row < image.height; ++row)
            std::memcpy(&page.rgba[(size_t(placed[i].y + row) * page.width + placed[i].x) * 4],
                        &image.rgba[size_t(row) * image.width * 4], size_t(image.width) * 4);
        TexturePage entry;
        entry.x = uint16_t(placed[i].x);
        entry.y = uint16_t(placed[i].y);
        entry.width = entry.cropWidth = entry.fullWidth = uint16_t(image.width);
        entry.height = entry.cropHeight = entry.fullHeight = uint16_t(image.height);
        entry.texture = int16_t(firstTexture + placed[i].page);
        entries[i] = int32_t(game.texturePages.size());
        game.texturePages.push_back(entry);
    }
    for (const Image& page : pages) {
        Texture texture;
        texture.image = EncodePng(page);
        game.textures.push_back(texture);
    }
    return entries;
}

} // namespace vlpack
