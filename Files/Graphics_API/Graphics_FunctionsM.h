#pragma once
// Pixel read-back: rectangles between the device and plain memory and between
// two native textures, after the vertex batch is flushed (a texture kept in
// memory, such as a texture page, is read from its copy without). Pixel blocks are
// width * height 32-bit values 0xAARRGGBB (blue, green, red, alpha in memory),
// rows top first, zero-filled, allocated by the memory manager and owned by
// the caller. Also the hue-saturation-value and merge colour conversions.
#include <cstdint>

struct NativeTexture;
class TBitmap;

// The current target (a surface bound in slot 0, else the back buffer at the
// limit size); width and height receive the size actually read; null when
// nothing can be read.
uint8_t* GR_D3D_ReadScreenPixels(int limitWidth, int limitHeight, int x, int y, int* width, int* height);
// A block of the requested size; the part inside the texture fills its top-left corner.
uint8_t* GR_Surface_ReadPixels(NativeTexture* texture, int x, int y, int width, int height);
uint8_t* GR_Surface_GetPixels(NativeTexture* texture, int x, int y, int width, int height);
void GR_Surface_WritePixels(const uint8_t* pixels, NativeTexture* texture, int x, int y, int width, int height);
// The device's result of the copy, or the clipped height when nothing is copied.
int GR_Surface_CopyRect(NativeTexture* dest, int dx, int dy, NativeTexture* source, int sx, int sy, int width, int height);
// Copies a texture of the back buffer's size onto the whole back buffer while
// no surface is the target; false when it cannot (the caller draws instead).
bool GR_D3D_CopyToBackBuffer(NativeTexture* source);

// A rectangle of the screen (the view bounds' size) as a 32-bit bitmap; null
// when nothing is left after clipping.
TBitmap* GR_D3D_ScreenToBitmap(int x, int y, int width, int height);
// The screen pixel at (x, y) as 0xAABBGGRR (red and blue exchanged); 0 when it cannot be read.
uint32_t GR_D3D_GetScreenPixel(int x, int y);

// A colour triple is {blue, green, red} (packing byte 0 highest gives the
// script colour 0xBBGGRR); an HSV triple is {hue, saturation, value}, each
// 0..255, hue 0..255 standing for 0..360 degrees.
void Colour_MakeRGB(uint8_t triple[3], int red, int green, int blue);
uint32_t Colour_PackRGB(const uint8_t triple[3]);
void Colour_MakeHSV(uint8_t triple[3], int hue, int saturation, int value);
void Colour_RGBToHSV(const uint8_t rgb[3], uint8_t hsv[3]);
void Colour_HSVToRGB(const uint8_t hsv[3], uint8_t rgb[3]);
void Colour_ToHSV(uint8_t hsv[3], uint32_t colour);
uint32_t Colour_FromHSV(const uint8_t hsv[3]);
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, float amount);
