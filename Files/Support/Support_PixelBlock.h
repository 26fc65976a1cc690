#pragma once
// In-place channel operations on a block of 32-bit pixels (4 bytes each, rows
// of exactly 4 * width bytes with no gap), applied to captured images before
// they are written as image files. Both do nothing when the width or the height
// is 0 or negative.
//
// The channel operations on captured pixel blocks (Support_PixelBlock.h: red and blue swapped,
// alpha made opaque) that the screen and surface savers apply before writing PNG files (a surface
// part is read through Surface_ReadBlock, which refuses a block larger than the device's largest
// texture before allocating).
#include <cstdint>

// Byte 3 (alpha) of every pixel becomes 255; the other bytes stay.
void Bitmap_SetOpaque(uint8_t* pixels, int width, int height);
// Exchanges byte 0 and byte 2 of every pixel (blue-green-red-alpha to
// red-green-blue-alpha and back); bytes 1 and 3 stay.
void Bitmap_SwapRedBlue(uint8_t* pixels, int width, int height);
