#pragma once
// PNG images in memory to 32-bit pixels in the device's byte order (blue,
// green, red, alpha in memory: 0xAARRGGBB as a little-endian value).
//
// Every call has its own reader state: a decode hands its pixels to the
// caller, who releases them with ReadPNG_Free; a size query decodes nothing
// and touches nobody else's pixels. Reads never pass the end of the data.
#include <cstddef>
#include <cstdint>

// Decodes a PNG; with reduce set the image is halved (2 x 2 box average)
// while the texture global scale asks for it and both sides are at least 2.
// Returns a memory-manager block of width * height pixels, or null with
// width and height -1 ("Not a PNG" / "ReadPNG :: a PNG error occured" on the
// debug console).
uint8_t* Image_DecodePNG(const uint8_t* data, size_t size, int* width, int* height, bool reduce);
// Releases pixels from Image_DecodePNG (null is ignored).
void ReadPNG_Free(uint8_t* pixels);
// The image's size from its header (divided by the texture global scale when
// reduce is set); false with -1 x -1 when the header cannot be read.
bool Image_GetPNGSize(const uint8_t* data, size_t size, int* width, int* height, bool reduce);
// Decodes a PNG of exactly width x height straight into the caller's rows
// (pitch bytes apart), such as a locked texture; false when it cannot.
bool Image_DecodePNGInto(const uint8_t* data, size_t size, uint8_t* rows, size_t pitch, int width, int height);
// Box-filters src (sw x sh) into dst (dw x dh); dst may be src, since every
// output pixel lies at or before the source pixels it reads.
void Image_HalveBox(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src);
