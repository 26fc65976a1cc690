#pragma once
// The images compiled into the program: a little-endian table {count, count
// entries of {size, offset from the table start}, images from offset 256},
// each a complete DDS or PNG file. Entries 0 to 14 are the particle shapes
// (DXT5 64 x 64), 15 the debug font's glyph page (DXT5 256 x 128), 16 and 17
// the start-up splash pictures (PNG).
#include <cstddef>
#include <cstdint>

enum BuiltinTextureIndex {
    BuiltinTexture_FirstShape = 1, // "pt_shape_pixel" ... "pt_shape_snow" are 1 to 14
    BuiltinTexture_DebugFont = 15,
    BuiltinTexture_SplashSquare = 16,
    BuiltinTexture_SplashWide = 17,
};

// The program's own table (tools/builtin_images makes it).
extern const uint8_t g_BuiltinTextureTable[];
extern const size_t g_BuiltinTextureTableSize;

// Remembers the table and sums the sizes of its images; false (no table)
// when an entry lies outside the table's bytes.
bool GR_BuiltinTexture_Register(const uint8_t* table, size_t size);
int GR_BuiltinTexture_Count();
// The sum of the image sizes.
uint64_t GR_BuiltinTexture_TotalSize();
// Image n's bytes, or null outside 0 to count - 1.
const uint8_t* GR_BuiltinTexture_Image(int n, size_t* size);
// A texture of image n: GR_BuiltinTexture_Create (TexturesM.h).
// True for an address inside the registered images.
bool GR_BuiltinTexture_Contains(const void* address);

// The debug font's glyphs on page 15: characters 32 to 127 in a grid of
// cells, each glyph {x, y, width, height, advance} in pixels.
struct BuiltinGlyph {
    uint8_t x, y, width, height, advance;
};
constexpr int BuiltinFont_FirstChar = 32;
constexpr int BuiltinFont_CharCount = 96;
const BuiltinGlyph* BuiltinFont_Glyph(int character);
