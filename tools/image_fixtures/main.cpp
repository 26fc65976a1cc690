// Writes the image fixtures of tests/images/data: well-formed PNG, JPEG, GIF
// and BMP files with known pixels, and corrupt and truncated copies.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Set once in main, before the first Save.
std::string g_dir;

void Save(const std::string& name, const Bytes& bytes)
{
    // Binary mode keeps the bytes as they are on every platform. An existing file is replaced, but
    // a missing directory is not created.
    std::ofstream out(g_dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Append(png_structp png, png_bytep data, png_size_t length)
{
    // libpng hands over the file in pieces, and the pointer given to png_set_write_fn leads back
    // to the vector that collects them.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes Png(int width, int height, int type, int depth, const Bytes& rows, const std::vector<png_color>& palette = {},
          const Bytes& alpha = {}, bool interlace = false)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, type,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alpha values must be set before png_write_info, which writes the chunks
    // that precede the image data. The alpha list may be shorter than the palette; entries beyond
    // it are opaque.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    png_write_info(png, info);
    // The stride comes from the data itself: 18 bytes in 2 rows give 6, three RGB pixels. So
    // height must not be 0, and rows must hold whole, equally long rows without padding.
    size_t stride = rows.size() / size_t(height);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y)
        pointers.push_back(const_cast<png_bytep>(rows.data() + size_t(y) * stride));
    // Given all rows at once, libpng runs the Adam7 passes itself, so interlaced and plain images
    // take the same path.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes Jpeg(int width, int height, int components, J_COLOR_SPACE space, const Bytes& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as the file grows, so buffer and size are
    // final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on in_color_space, so that field must be set first; the quality must
    // come after, or the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline with each row written, which both picks the next row and
    // ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(pixels.data() + size_t(info.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not free the memory destination's buffer; that is left to the
    // caller, after the bytes are copied.
    std::free(buffer);
    return out;
}

int GifWrite(GifFileType* file, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(file->UserData);
    out->insert(out->end(), data, data + length);
    // giflib takes any count other than the requested length as a failed write.
    return length;
}

// 4 x 2 with a 4-entry global map; index 1 transparent; image at (1, 0) of a 5 x 2 screen when offset.
Bytes Gif(bool transparent, bool offset)
{
    Bytes out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, GifWrite, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // When offset, the 4-pixel image starts at column 1 of a 5-pixel screen, so column 0 is
    // covered by no image pixel.
    EGifPutScreenDesc(file, offset ? 5 : 4, 2, 2, 0, map);
    // A graphics control extension applies to the image that follows it, so it must come before
    // the image descriptor. Index 1 then makes the second pixel of the upper row and the third of
    // the lower row transparent.
    if (transparent) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = 1;
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    }
    EGifPutImageDesc(file, offset ? 1 : 0, 0, 4, 2, false, nullptr);
    GifPixelType rows[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
    for (auto& row : rows)
        EGifPutLine(file, row, 4);
    // Closing writes the trailer and frees the file object. The screen descriptor took its own
    // copy of the map, so this one is freed separately.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

void Put(Bytes& out, uint32_t v, int bytes)
{
    // The lowest byte goes first, as BMP requires: 54 in 4 bytes becomes 36 00 00 00 in hex.
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A bottom-up BMP with 4-byte row padding.
Bytes Bmp(int width, int height, int bits, const Bytes& topDownRows, const Bytes& palette)
{
    // Rows are rounded up to whole 32-bit words. Three 24-bit pixels are 72 bits: (72 + 31) / 32 *
    // 4 = 12 bytes, of which 9 are used and 3 are padding. The input rows have no padding and must
    // end on a whole byte.
    int row = (width * bits + 31) / 32 * 4, used = width * bits / 8;
    // The two headers take 14 + 40 bytes and the palette follows them, so with 8 palette bytes the
    // pixels start at 62.
    uint32_t offset = 54 + uint32_t(palette.size());
    Bytes out = {'B', 'M'};
    Put(out, offset + uint32_t(row * height), 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    Put(out, 40, 4);
    Put(out, uint32_t(width), 4);
    Put(out, uint32_t(height), 4);
    Put(out, 1, 2);
    Put(out, uint32_t(bits), 2);
    for (int i = 0; i < 6; ++i)
        Put(out, 0, 4);
    out.insert(out.end(), palette.begin(), palette.end());
    // A positive height in the header means the bottom row is stored first, so the top-down input
    // is read backwards.
    for (int y = height - 1; y >= 0; --y) {
        out.insert(out.end(), topDownRows.begin() + y * used, topDownRows.begin() + (y + 1) * used);
        out.resize(out.size() + size_t(row - used), 0);
    }
    return out;
}

Bytes Truncated(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + long(bytes.size() / 2)); }

// Flips bytes in the middle (after the signature and header).
Bytes Corrupt(Bytes bytes, size_t from)
{
    // At most 24 bytes change, fewer near the end of the file. XOR with a nonzero value alters
    // every byte it touches, and the length stays the same. The argument is a copy, so the
    // caller's good file is untouched.
    for (size_t i = from; i < bytes.size() && i < from + 24; ++i)
        bytes[i] ^= 0xA5;
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_fixtures <source dir>\n");
        return 2;
    }
    g_dir = std::string(argv[1]) + "/tests/images/data";
    // 3 x 2 RGB: red, green, blue / white, black, (10, 20, 30).
    Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 20, 30};
    Bytes rgbPng = Png(3, 2, PNG_COLOR_TYPE_RGB, 8, rgb);
    Save("rgb_3x2.png", rgbPng);
    Save("rgb_3x2_interlaced.png", Png(3, 2, PNG_COLOR_TYPE_RGB, 8, rgb, {}, {}, true));
    std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    Bytes indices = {0, 1, 2, 1};
    // Red is opaque, green fully transparent and blue half transparent. The file below has the
    // same pixels without the alpha list.
    Save("palette_trns.png", Png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, indices, palette, {255, 0, 128}));
    Save("palette_opaque.png", Png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, indices, palette));
    // PNG stores 16-bit samples high byte first, so the two pixels are 0x1234 and 0xFFFF.
    Save("grey16_2x1.png", Png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xFF, 0xFF}));
    // 10,000 x 10,000 pixels of palette entry 0 in about 12 KB: more than any device holds.
    Save("zeros_10000x10000.png",
         Png(10000, 10000, PNG_COLOR_TYPE_PALETTE, 1, Bytes(size_t(1250) * 10000, 0), {{0, 0, 0}}));
    // 4,096 x 4,096 of them in about 2 KB: a size the device holds, but not from so few bytes.
    Save("zeros_4096x4096.png", Png(4096, 4096, PNG_COLOR_TYPE_PALETTE, 1, Bytes(size_t(512) * 4096, 0), {{0, 0, 0}}));
    Save("truncated.png", Truncated(rgbPng));
    // The signature takes 8 bytes and the IHDR chunk 25, so from byte 40 on the damage falls on
    // the image data chunk while the size stays readable.
    Save("corrupt.png", Corrupt(rgbPng, 40));

    Bytes grey(16 * 8, 0);
    // The edge between 40 and 200 lies at column 8, on a JPEG block border, so each block is flat
    // and the values survive compression closely.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = i % 16 < 8 ? 40 : 200;
    Bytes greyJpeg = Jpeg(16, 8, 1, JCS_GRAYSCALE, grey);
    Save("grey_16x8.jpg", greyJpeg);
    Bytes cmyk;
    for (int i = 0; i < 8 * 8; ++i)
        cmyk.insert(cmyk.end(), {10, 100, 200, 250});
    Save("cmyk_8x8.jpg", Jpeg(8, 8, 4, JCS_CMYK, cmyk));
    Bytes colour;
    for (int i = 0; i < 8 * 8; ++i)
        colour.insert(colour.end(), {200, 100, 50});
    Bytes rgbJpeg = Jpeg(8, 8, 3, JCS_RGB, colour);
    Save("rgb_8x8.jpg", rgbJpeg);
    Save("truncated.jpg", Truncated(greyJpeg));
    // The start marker takes 2 bytes and the JFIF segment 18, so the damage begins with the
    // segment after them.
    Save("corrupt.jpg", Corrupt(greyJpeg, 20));

    Bytes gif = Gif(true, false);
    Save("transparent_4x2.gif", gif);
    Save("offset_5x2.gif", Gif(false, true));
    Save("truncated.gif", Truncated(gif));
    // The signature and screen descriptor end at byte 13. The 24 bytes after it hold the 12-byte
    // colour map, the 8-byte extension and the start of the image descriptor.
    Save("corrupt.gif", Corrupt(gif, 13));

    // BMP stores blue first, so {0, 0, 255} is red and the last pixel {30, 20, 10} is the (10, 20,
    // 30) of the PNG.
    Save("rgb_3x2.bmp", Bmp(3, 2, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 30, 20, 10}, {}));
    // Palette entries are blue, green, red and a zero byte: entry 0 is blue and entry 1 red.
    Save("palette_2x2.bmp", Bmp(2, 2, 8, {0, 1, 1, 0}, {255, 0, 0, 0, 0, 0, 255, 0}));
    return 0;
}
