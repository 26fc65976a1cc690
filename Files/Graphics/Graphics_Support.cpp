#include "Files/Graphics/Graphics_Support.h"

#include <bit>
#include <cmath>
#include <csetjmp>
#include <png.h>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

void PNG_Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PNG_NoFlush(png_structp) {}
void PNG_Silent(png_structp, png_const_charp) {}
void PNG_ErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

} // namespace

bool PNG_EncodeRGBA(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out)
{
    out->clear();
    if (!pixels || width <= 0 || height <= 0)
        return false;
    volatile bool result = true;
    png_bytep* volatile rows = nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNG_ErrorExit, PNG_Silent);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Each stage has its own error return point and message.
    const char* volatile stage = nullptr;
    if (!png) {
        dbg_csol->Output("[write_png_file] png_create_write_struct failed\n");
        result = false;
    } else if (!info) {
        dbg_csol->Output("[write_png_file] png_create_info_struct failed\n");
        result = false;
    } else if (setjmp(png_jmpbuf(png))) {
        dbg_csol->Output("%s", stage);
        result = false;
    } else {
        stage = "[write_png_file] Error during init_io\n";
        png_set_write_fn(png, out, PNG_Append, PNG_NoFlush);
        stage = "[write_png_file] Error during writing header\n";
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        stage = "[write_png_file] Error during writing bytes";
        rows = static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * size_t(height), __FILE__, __LINE__, false));
        for (int i = 0; i < height; ++i)
            rows[i] = const_cast<png_bytep>(pixels) + size_t(i) * size_t(width) * 4;
        png_write_image(png, rows);
        stage = "[write_png_file] Error during end of write";
        png_write_end(png, nullptr);
    }
    MemoryManager::Free(rows);
    if (png)
        png_destroy_write_struct(&png, info ? &info : nullptr);
    return result;
}

bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height)
{
    // The name goes into the save area by the write rule, missing folders on the way made.
    const std::string path = LoadSave_MakeSavePath(fileName);
    if (path.empty())
        return false;
    std::vector<uint8_t> file;
    return PNG_EncodeRGBA(pixels, width, height, &file) && LoadSave_WriteFile(path, file.data(), file.size(), nullptr);
}

int32_t Colour_AlphaToByte(float alpha)
{
    if (alpha > 1.0f)
        return 255;
    if (alpha < 0.0f)
        return 0;
    return int32_t(alpha * 255.0f);
}

uint32_t Colour_ToARGB(uint32_t c, uint32_t alpha)
{
    return ((c << 16) & 0xFF0000) | ((c >> 16) & 0xFF) | (c & 0xFF00) | (alpha << 24);
}

uint32_t Colour_SetAlphaByte(uint32_t argb, uint32_t alpha) { return (alpha << 24) | (argb & 0xFFFFFF); }

namespace {

// The low byte of v rounded to the nearest integer in the current rounding
// mode (halves to even), for |v| below 2^22: adding 1.5 x 2^23 does the
// rounding in one addition and leaves the integer in the low mantissa bits
// (two's complement for a negative one).
uint32_t SmallRoundedLowByte(float v) { return std::bit_cast<uint32_t>(v + 12582912.0f) & 0xFF; }

// The same for any v: larger values take the library's rounding, and values
// beyond 64 bits and NaN give 0.
uint32_t RoundedLowByte(float v)
{
    const float size = std::fabs(v);
    if (size < 4194304.0f)
        return SmallRoundedLowByte(v);
    if (size < 9.2233720e18f)
        return uint32_t(int64_t(std::nearbyint(v))) & 0xFF;
    return 0;
}

} // namespace

// Particles blend a colour per particle and step: an amount within 0 to 1
// keeps every channel within 0 to 255, rounded without the library's call.
uint32_t Colour_Blend(uint32_t a, uint32_t b, float t)
{
    const float s = 1.0f - t;
    const float red = float(b & 0xFF) * t + float(a & 0xFF) * s;
    const float green = float(b >> 8 & 0xFF) * t + float(a >> 8 & 0xFF) * s;
    const float blue = float(b >> 16 & 0xFF) * t + float(a >> 16 & 0xFF) * s;
    if (t >= 0.0f && t <= 1.0f)
        return SmallRoundedLowByte(red) | SmallRoundedLowByte(green) << 8 | SmallRoundedLowByte(blue) << 16;
    return RoundedLowByte(red) | RoundedLowByte(green) << 8 | RoundedLowByte(blue) << 16;
}

void Vec3_Normalise(float* v)
{
    float d = float(1.0 / double(float(std::sqrt(float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])))));
    v[0] *= d;
    v[1] *= d;
    v[2] *= d;
}
