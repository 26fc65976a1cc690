#pragma once
// The PNG writer of screen and surface saves, and the colour and vector
// functions the drawing code shares. A script colour is 0xBBGGRR (red in the
// low byte); a device colour is 0xAARRGGBB.
#include <cstdint>
#include <vector>

// Writes height rows of width pixels (red, green, blue, alpha bytes, top row
// first, rows packed) as an 8-bit RGBA PNG file under the name's place in the
// save area (the write rule; missing folders are made); false when the name
// has no place there or the file cannot be written.
bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height);
// The same pixels as the bytes of a PNG file; false (out empty) when they cannot be.
bool PNG_EncodeRGBA(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out);

int32_t Colour_AlphaToByte(float alpha);
uint32_t Colour_ToARGB(uint32_t colour, uint32_t alpha);
uint32_t Colour_SetAlphaByte(uint32_t argb, uint32_t alpha);
// Per colour byte b * t + a * (1 - t), to the nearest integer (ties to even).
uint32_t Colour_Blend(uint32_t a, uint32_t b, float t);
void Vec3_Normalise(float* v);
