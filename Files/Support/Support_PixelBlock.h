#pragma once
// In-place channel operations on a block of 32-bit pixels (4 bytes each, rows
// of exactly 4 * width bytes with no gap), applied to captured images before
// they are written as image files. Both do nothing when the width or the height
// is 0 or negative.
#include <cstdint>

// Byte 3 (alpha) of every pixel becomes 255; the other bytes stay.
void Bitmap_SetOpaque(uint8_t* pixels, int width, int height);
// Exchanges byte 0 and byte 2 of every pixel (blue-green-red-alpha to
// red-green-blue-alpha and back); bytes 1 and 3 stay.
void Bitmap_SwapRedBlue(uint8_t* pixels, int width, int height);
