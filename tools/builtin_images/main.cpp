// Writes assets/builtin_images/BuiltinTextures.bin (the built-in image table:
// count, {size, offset} entries, images from offset 256),
// Files/Graphics/Graphics_BuiltinFontGlyphs.inc (the debug font's glyphs) and
// assets/window_icon/WindowIcon.png (the main window's icon).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <string>
#include <vector>

#include "Files/Graphics_API/DXT5_Encode.h"

namespace {

using Bytes = std::vector<uint8_t>;
const char* const FontFolder = "/usr/share/fonts/truetype/dejavu/";

// An RGBA image, rows top first, channels 0..1.
struct Image {
    int width, height;
    std::vector<float> rgba;
    // The size is computed in size_t, and every pixel starts as transparent black.
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0.0f) {}
    // There is no range check, so callers clip first. The pointer covers the four channels of one
    // pixel; rows follow each other without padding.
    float* At(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Writes the low byte first whatever the host's byte order: 256 becomes 0, 1, 0, 0. The DDS header
// and the image table both rely on this.
void Put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// ---- DXT5 ----

void EncodeBlock(Image& image, int bx, int by, Bytes& out)
{
    // Pixels are gathered row by row within the 4 x 4 block: i = 6 is column 2 of row 1. The 16
    // pixels become 16 bytes.
    float px[16][4];
    for (int i = 0; i < 16; ++i)
        std::memcpy(px[i], image.At(bx * 4 + i % 4, by * 4 + i / 4), sizeof px[i]);
    uint8_t block[16];
    DXT5_EncodeBlock(px, block);
    out.insert(out.end(), block, block + 16);
}

// The result is 4 magic bytes, 31 header words and the blocks: a 64 x 64 image takes 128 + 4096 =
// 4224 bytes. Width and height must be multiples of 4, since the block loops divide and drop any
// remainder while the header states the full size.
Bytes WriteDDS(Image& image)
{
    Bytes out = {'D', 'D', 'S', ' '};
    uint32_t header[31] = {};
    // The header's own size in bytes, 31 words of 4, without the magic before it.
    header[0] = 124;
    header[1] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000; // caps, height, width, pixel format, linear size
    header[2] = uint32_t(image.height);
    header[3] = uint32_t(image.width);
    header[4] = uint32_t(image.width * image.height); // DXT5: one byte a pixel
    // The size of the pixel format structure, which starts at this word and runs to word 25.
    header[18] = 32;
    header[19] = 0x4; // four-character code
    header[20] = 0x35545844; // "DXT5"
    header[26] = 0x1000; // texture
    for (uint32_t w : header)
        Put32(out, w);
    for (int by = 0; by < image.height / 4; ++by)
        for (int bx = 0; bx < image.width / 4; ++bx)
            EncodeBlock(image, bx, by, out);
    return out;
}

// ---- PNG ----

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // libpng hands back the pointer given to png_set_write_fn, here the output vector of WritePNG,
    // and may call this many times for one image.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// 8-bit palette (palette set), 8-bit RGB rows, or RGBA rows (alpha set).
Bytes WritePNG(int width, int height, const std::vector<uint8_t>& pixels, const std::vector<png_color>* palette,
               bool alpha = false)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_compression_level(png, 9);
    // A palette takes precedence over alpha, and the stride below follows the same order; the two
    // choices have to agree or rows would be read at the wrong places.
    const int type = palette ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette)
        png_set_PLTE(png, info, palette->data(), int(palette->size()));
    // The header and palette have to be set before this call, and the rows may be written only
    // after it.
    png_write_info(png, info);
    size_t stride = size_t(width) * (palette ? 1 : alpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + size_t(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- Text ----

struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Font(const char* file, int pixels)
    {
        FT_Init_FreeType(&library);
        if (FT_New_Face(library, (std::string(FontFolder) + file).c_str(), 0, &face)) {
            std::fprintf(stderr, "builtin_images: cannot open %s%s (install fonts-dejavu-core)\n", FontFolder, file);
            std::exit(1);
        }
        // A width of 0 means the same as the height.
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    }
    ~Font()
    {
        // The face goes first because closing the library also frees the faces it still has, which
        // would leave this handle dangling.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Calls plot(x, y, coverage) for each covered pixel of text drawn with its
    // baseline at (x, y); returns the advance.
    template <class Plot>
    int Draw(const std::string& text, int x, int y, Plot plot)
    {
        // Draw does no clipping, so plot can receive coordinates outside the picture and has to
        // check them itself. Callers also use Draw with an empty plot to measure text before
        // centring it.
        int pen = x;
        for (char ch : text) {
            // The cast through uint8_t keeps a char above 127 from becoming a huge character code
            // where char is signed. Each load overwrites the face's single glyph slot, so the
            // bitmap is plotted before the next one.
            FT_Load_Char(face, FT_ULong(uint8_t(ch)), FT_LOAD_RENDER);
            FT_GlyphSlot g = face->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col)
                    plot(pen + g->bitmap_left + int(col), y - g->bitmap_top + int(row),
                         g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col] / 255.0f);
            // The advance is in 1/64 pixel, so 640 moves the pen 10 pixels.
            pen += int(g->advance.x >> 6);
        }
        return pen - x;
    }
};

// ---- Pictures ----

// A white shape whose alpha is f(dx, dy) with dx, dy in -1..1 from the centre.
template <class Shape>
Image MakeShape(Shape shape)
{
    Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Distances are taken at pixel centres, so the shape is symmetric: x = 0 gives -0.984
            // and x = 63 gives 0.984. No pixel lies exactly at 0.
            float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
            float* p = image.At(x, y);
            p[0] = p[1] = p[2] = 1.0f;
            // The clamp lets shapes return values outside 0..1; a steep slope that is cut off here
            // makes a solid area with a soft edge.
            p[3] = std::clamp(shape(dx, dy), 0.0f, 1.0f);
        }
    return image;
}

float Noise(float x, float y, int seed)
{
    // The hash gives a fixed value in 0..1 for each grid point and seed, so repeated runs make the
    // same picture. Unsigned arithmetic lets negative grid positions wrap without undefined
    // behaviour.
    auto hash = [seed](int i, int j) {
        uint32_t h = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u + uint32_t(seed) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float(h & 0xFFFF) / 65535.0f;
    };
    // The four amplitudes 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, the highest possible
    // total.
    float total = 0, amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave, amplitude *= 0.5f) {
        float fx = x * float(4 << octave), fy = y * float(4 << octave);
        // floor is needed because coordinates can be negative: -0.5 belongs to cell -1 with
        // fraction 0.5, where a plain cast would give cell 0 and fraction -0.5.
        int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        float tx = fx - ix, ty = fy - iy;
        float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
        total += amplitude * ((a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty);
    }
    return total;
}

// The order matters: a shape's position here is its entry number in the image table, so inserting
// or removing one shifts every later entry, including the font page and splash pictures.
std::vector<Image> ParticleShapes()
{
    auto r = [](float dx, float dy) { return std::sqrt(dx * dx + dy * dy); };
    std::vector<Image> shapes;
    shapes.push_back(MakeShape([&](float dx, float dy) { return 1.0f - r(dx, dy); })); // entry 0: unused soft dot
    // The limit of 0.07 is 2.24 pixels from the centre, which makes a 4 x 4 square.
    shapes.push_back(MakeShape([&](float dx, float dy) { return std::max(std::abs(dx), std::abs(dy)) < 0.07f ? 1.0f : 0.0f; }));
    // The factor 20 takes alpha from 1 at radius 0.90 to 0 at 0.95, an edge about 1.6 pixels wide.
    shapes.push_back(MakeShape([&](float dx, float dy) { return (0.95f - r(dx, dy)) * 20; }));
    shapes.push_back(MakeShape([&](float dx, float dy) { return std::max(std::abs(dx), std::abs(dy)) < 0.9f ? 1.0f : 0.0f; }));
    shapes.push_back(MakeShape([&](float dx, float dy) { return std::abs(dy) < 0.08f ? 1.0f - std::abs(dx) * 0.3f : 0.0f; }));
    shapes.push_back(MakeShape([&](float dx, float dy) {
        // The absolute cosine of 2.5 times the angle peaks every 72 degrees, giving five points,
        // with the radius running from 0.45 between them to 0.95 at the tips. It is 0 at both +180
        // and -180 degrees, so there is no seam where atan2 jumps.
        float angle = std::atan2(dy, dx), spikes = 0.45f + 0.5f * std::pow(std::abs(std::cos(2.5f * angle)), 3.0f);
        return (spikes - r(dx, dy)) * 12;
    }));
    shapes.push_back(MakeShape([&](float dx, float dy) { return (0.08f - std::abs(r(dx, dy) - 0.85f)) * 20; }));
    shapes.push_back(MakeShape([&](float dx, float dy) { return (0.2f - std::abs(r(dx, dy) - 0.7f)) * 8; }));
    // The radius reaches about 1.39 in the corners, so the test keeps the square root's argument
    // from going negative.
    shapes.push_back(MakeShape([&](float dx, float dy) { return r(dx, dy) < 0.95f ? std::sqrt(1 - r(dx, dy) / 0.95f) : 0.0f; }));
    shapes.push_back(MakeShape([&](float dx, float dy) {
        float rays = std::max(0.0f, 1 - std::abs(dx) * 8) + std::max(0.0f, 1 - std::abs(dy) * 8);
        // Without the max, squaring the negative values beyond radius 1 would light up the
        // corners.
        return std::pow(std::max(0.0f, 1 - r(dx, dy)), 2.0f) * (0.6f + rays);
    }));
    shapes.push_back(MakeShape([&](float dx, float dy) {
        float thin = std::max(0.0f, 1 - std::abs(dx) * 16) + std::max(0.0f, 1 - std::abs(dy) * 16);
        return thin * (1 - r(dx, dy));
    }));
    shapes.push_back(MakeShape([&](float dx, float dy) { return (1 - r(dx, dy)) * (0.4f + 1.2f * Noise(dx, dy, 1)); }));
    // Subtracting 0.2 pushes the faint parts below 0, where the clamp leaves them fully
    // transparent and the outline ragged.
    shapes.push_back(MakeShape([&](float dx, float dy) { return (1 - r(dx, dy)) * 2.0f * Noise(dx + 1, dy + 1, 2) - 0.2f; }));
    shapes.push_back(MakeShape([&](float dx, float dy) { return (1 - r(dx, dy)) * 1.5f * Noise(dx + 2, dy, 3) - 0.1f; }));
    shapes.push_back(MakeShape([&](float dx, float dy) {
        float arm = 0;
        // Three bars at 0, 60 and 120 degrees each pass through the centre, giving six arms.
        // Taking the maximum instead of the sum keeps the crossing from getting brighter than the
        // bars.
        for (int k = 0; k < 3; ++k) {
            float a = float(k) * 3.14159265f / 3, c = std::cos(a), s = std::sin(a);
            float along = dx * c + dy * s, across = -dx * s + dy * c;
            arm = std::max(arm, std::abs(along) < 0.85f ? 1 - std::abs(across) * 12 : 0.0f);
        }
        return arm;
    }));
    return shapes;
}

// The debug font page: characters 32 to 127, 16 to a row, cells 16 x 21.
Image DebugFontPage(std::string* glyphTable)
{
    // Sixteen cells of 16 pixels fill the width of 256, and six rows of 21 use 126 of the 128
    // lines; the height stays a multiple of 4 for WriteDDS.
    Image page(256, 128);
    Font font("DejaVuSansMono.ttf", 14);
    *glyphTable = "// Made by tools/builtin_images: the debug font's glyphs {x, y, width, height, advance}.\n"
                  "constexpr BuiltinGlyph g_BuiltinFontGlyphs[BuiltinFont_CharCount] = {\n";
    for (int i = 0; i < 96; ++i) {
        // For example 'A', character 65, is i = 33: column 1 and row 2, so its cell starts at (16,
        // 42).
        int cx = (i % 16) * 16, cy = (i / 16) * 21;
        std::string text(1, char(32 + i));
        // The glyph starts one pixel inside its cell with the baseline 16 below the top. The plot
        // drops whatever leaves the cell, so it cannot show up in a neighbour. The table stores
        // the advance plus 1, at most the cell width of 16.
        int advance = font.Draw(text, cx + 1, cy + 16, [&](int x, int y, float coverage) {
            if (x < cx || x >= cx + 16 || y < cy || y >= cy + 21)
                return;
            float* p = page.At(x, y);
            p[0] = p[1] = p[2] = 1.0f;
            p[3] = std::max(p[3], coverage);
        });
        *glyphTable += "    {" + std::to_string(cx) + ", " + std::to_string(cy) + ", 16, 21, " +
                       std::to_string(std::min(advance + 1, 16)) + "},\n";
    }
    *glyphTable += "};\n";
    // Fully transparent pixels are turned white as well, because a DXT5 block shares its end
    // colours among 16 pixels and black ones would darken the glyph edges.
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y)[3] == 0.0f)
                page.At(x, y)[0] = page.At(x, y)[1] = page.At(x, y)[2] = 1.0f;
    return page;
}

// Splash pictures: a dark gradient with the engine's name.
Bytes SplashSquare()
{
    const int size = 1024;
    std::vector<png_color> palette(256);
    // The palette is a straight ramp from (16, 24, 48) at index 0 to white at 255, so a pixel's
    // index serves as its brightness.
    for (int i = 0; i < 256; ++i) {
        float t = i / 255.0f;
        palette[i] = {png_byte(16 + t * 239), png_byte(24 + t * 231), png_byte(48 + t * 207)};
    }
    std::vector<uint8_t> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x - size / 2) / float(size), dy = (y - size / 2) / float(size);
            // The background index is 90 at the centre, 10 at the middle of the left edge and 0 in
            // the corners.
            pixels[size_t(y) * size + x] = uint8_t(std::clamp(90.0f - 160.0f * std::sqrt(dx * dx + dy * dy), 0.0f, 90.0f));
        }
    Font font("DejaVuSans-Bold.ttf", 150);
    // This first pass plots nothing and just measures the text, so its position does not matter.
    int width = font.Draw("Velmora", 0, -10000, [](int, int, float) {});
    font.Draw("Velmora", (size - width) / 2, size / 2 + 50, [&](int x, int y, float coverage) {
        if (x >= 0 && y >= 0 && x < size && y < size) {
            uint8_t& p = pixels[size_t(y) * size + x];
            // Taking the larger index keeps soft letter edges from being darker than the
            // background: coverage 0.2 gives 51, so a background of 90 stays.
            p = uint8_t(std::max<float>(p, coverage * 255.0f));
        }
    });
    return WritePNG(size, size, pixels, &palette);
}

Bytes SplashWide()
{
    const int width = 1920, height = 1080;
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    auto at = [&](int x, int y) { return &pixels[(size_t(y) * width + x) * 3]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float t = float(y) / height;
            uint8_t* p = at(x, y);
            p[0] = uint8_t(16 + 24 * t);
            p[1] = uint8_t(24 + 40 * t);
            p[2] = uint8_t(48 + 60 * t);
        }
    auto plot = [&](int x, int y, float coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = at(x, y);
        // Blends each channel toward white by the coverage: 100 at coverage 0.5 becomes 177.
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(p[c] + (255 - p[c]) * coverage);
    };
    Font big("DejaVuSans-Bold.ttf", 200);
    int w = big.Draw("Velmora", 0, -10000, [](int, int, float) {});
    big.Draw("Velmora", (width - w) / 2, height / 2 + 60, plot);
    Font small("DejaVuSans.ttf", 48);
    w = small.Draw("runner", 0, -10000, [](int, int, float) {});
    small.Draw("runner", (width - w) / 2, height / 2 + 160, plot);
    return WritePNG(width, height, pixels, nullptr);
}

// The window icon: a soft blue disc with a white "V", transparent around it.
Bytes WindowIcon()
{
    const int size = 64;
    std::vector<uint8_t> pixels(size_t(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - size / 2.0f) / (size / 2.0f), dy = (y + 0.5f - size / 2.0f) / (size / 2.0f);
            float r = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &pixels[(size_t(y) * size + x) * 4];
            float t = float(y) / size;
            p[0] = uint8_t(40 + 30 * t);
            p[1] = uint8_t(90 + 50 * t);
            p[2] = uint8_t(170 + 60 * t);
            // The product (1 - r) * 32 is the distance to the disc's edge in pixels, so alpha
            // falls to 0 over the outermost pixel; half a pixel inside gives 127.
            p[3] = uint8_t(255 * std::clamp((1.0f - r) * size / 2.0f, 0.0f, 1.0f));
        }
    auto plot = [&](int x, int y, float coverage) {
        if (x < 0 || y < 0 || x >= size || y >= size)
            return;
        uint8_t* p = &pixels[(size_t(y) * size + x) * 4];
        // The letter changes colour but not alpha, so it cannot extend beyond the disc.
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(p[c] + (255 - p[c]) * coverage);
    };
    Font font("DejaVuSans-Bold.ttf", 44);
    int w = font.Draw("V", 0, -10000, [](int, int, float) {});
    font.Draw("V", (size - w) / 2, 48, plot);
    return WritePNG(size, size, pixels, nullptr, true);
}

// Returns false if the file cannot be opened or the write fails. Missing folders are not created,
// so they must already exist under the source directory.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: builtin_images <source dir>\n");
        return 2;
    }
    std::string root = argv[1];
    std::vector<Bytes> images;
    // The shapes take entries 0 to 14, then come the font page as 15, the square splash as 16 and
    // the wide one as 17.
    for (Image& shape : ParticleShapes())
        images.push_back(WriteDDS(shape));
    std::string glyphs;
    Image page = DebugFontPage(&glyphs);
    images.push_back(WriteDDS(page));
    images.push_back(SplashSquare());
    images.push_back(SplashWide());

    Bytes table;
    Put32(table, uint32_t(images.size()));
    // Offsets count from the start of the file: the first image is at 256 and, being 4224 bytes
    // long, puts the second at 4480.
    uint32_t offset = 256;
    for (const Bytes& image : images) {
        Put32(table, uint32_t(image.size()));
        Put32(table, offset);
        offset += uint32_t(image.size());
    }
    // The count and 18 entries take 4 + 18 * 8 = 148 bytes, and zeros fill the rest up to the
    // first image. There is room for 31 entries; with more, this resize would cut off the table's
    // end.
    table.resize(256, 0);
    for (const Bytes& image : images)
        table.insert(table.end(), image.begin(), image.end());
    // Writing stops at the first failure, and files written before it stay on disk.
    bool ok = WriteFile(root + "/assets/builtin_images/BuiltinTextures.bin", std::string(table.begin(), table.end())) &&
              WriteFile(root + "/Files/Graphics/Graphics_BuiltinFontGlyphs.inc", glyphs);
    const Bytes icon = WindowIcon();
    ok = ok && WriteFile(root + "/assets/window_icon/WindowIcon.png", std::string(icon.begin(), icon.end()));
    if (!ok) {
        std::fprintf(stderr, "builtin_images: cannot write into %s\n", root.c_str());
        return 1;
    }
    std::printf("%zu images, %zu bytes\n", images.size(), table.size());
    return 0;
}
