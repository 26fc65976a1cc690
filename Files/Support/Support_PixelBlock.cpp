#include "Files/Support/Support_PixelBlock.h"

#include <cstddef>
#include <utility>

namespace {
// Pixels of a width x height block; 0 when either side is 0 or negative.
size_t PixelCount(int width, int height)
{
    return width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
}
} // namespace

void Bitmap_SetOpaque(uint8_t* pixels, int width, int height)
{
    const size_t count = PixelCount(width, height);
    for (size_t i = 0; i < count; ++i)
        pixels[i * 4 + 3] = 255;
}

void Bitmap_SwapRedBlue(uint8_t* pixels, int width, int height)
{
    const size_t count = PixelCount(width, height);
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}
