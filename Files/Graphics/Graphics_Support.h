#pragma once
// The PNG writer of screen and surface saves, and the colour and vector
// functions the drawing code shares. A script colour is 0xBBGGRR (red in the
// low byte); a device colour is 0xAARRGGBB.
#include <cstdint>

// Writes height rows of width pixels (red, green, blue, alpha bytes, top row
// first, rows packed) as an 8-bit RGBA PNG file; false when it cannot.
bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height);
// The same file placed by the save rule (LoadSave_MakeSavePath): scripts'
// screen and surface saves. False when the name is refused or nothing is written.
bool write_png_save_file(const char* fileName, const uint8_t* pixels, int width, int height);

int32_t Colour_AlphaToByte(float alpha);
uint32_t Colour_ToARGB(uint32_t colour, uint32_t alpha);
uint32_t Colour_SetAlphaByte(uint32_t argb, uint32_t alpha);
// Per colour byte b * t + a * (1 - t), to the nearest integer (ties to even).
uint32_t Colour_Blend(uint32_t a, uint32_t b, float t);
void Vec3_Normalise(float* v);
