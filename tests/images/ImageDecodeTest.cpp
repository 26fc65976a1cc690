/*
 * Checks the decoders for PNG, JPEG, GIF and BMP data, both called directly and through
 * ImageFile_Decode, which picks one by the first bytes. A successful decode gives a buffer of four
 * bytes per pixel, blue first, with the top row first. A refused one gives null, sizes of -1 and a
 * debug message. Further tests cover the halving of images by the global texture scale, which is
 * shared state a test has to put back, and the limit on how many pixels an image may have.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>

#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "ImageTestSupport.h"
#include "Platform/MemoryManager.h"

namespace {

// Owns a decoder's buffer together with its size. Copying one would free the buffer twice, so it
// is passed by pointer.
struct Pixels {
    uint8_t* data = nullptr;
    int width = 0, height = 0;
    // The buffer comes from the memory manager and has to go back there. After a refused decode
    // data is null here.
    ~Pixels() { MemoryManager::Free(data); }
    uint32_t At(int x, int y) const { return PixelAt(data, size_t(y) * size_t(width) + size_t(x)); }
};

// Expects a fresh Pixels: data is overwritten without freeing what it held.
void DecodePNG(const std::vector<uint8_t>& file, Pixels* out, bool reduce = false)
{
    out->data = Image_DecodePNG(file.data(), file.size(), &out->width, &out->height, reduce);
}

// RGBA pixels as the bytes of a PNG file, as the writer makes them.
std::vector<uint8_t> PngOf(const std::vector<uint8_t>& rgba, int width, int height)
{
    std::vector<uint8_t> file;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. If encoding fails, the test goes on with whatever is in the vector.
    EXPECT_TRUE(PNG_EncodeRGBA(rgba.data(), width, height, &file));
    return file;
}

} // namespace

TEST(PngReading, RgbBecomesBlueFirstPixelsWithFullAlpha)
{
    // Both files hold the same picture. In the interlaced one the pixels arrive in several passes
    // and must end up in the same places.
    for (const char* name : {"rgb_3x2.png", "rgb_3x2_interlaced.png"}) {
        Pixels p;
        DecodePNG(ImageFixture(name), &p);
        ASSERT_NE(p.data, nullptr) << name;
        EXPECT_EQ(p.width, 3);
        EXPECT_EQ(p.height, 2);
        const uint32_t expected[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF0A141E};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(p.At(i % 3, i / 3), expected[i]) << name << " pixel " << i;
        EXPECT_EQ(p.data[0], 0x00); // blue first in memory
        EXPECT_EQ(p.data[2], 0xFF);
    }
}

TEST(PngReading, PaletteTransparencyIsKeptAndOtherwiseOpaque)
{
    Pixels withAlpha, opaque;
    DecodePNG(ImageFixture("palette_trns.png"), &withAlpha);
    DecodePNG(ImageFixture("palette_opaque.png"), &opaque);
    ASSERT_NE(withAlpha.data, nullptr);
    ASSERT_NE(opaque.data, nullptr);
    // Indices 0 1 / 2 1 with alpha 255, 0, 128.
    EXPECT_EQ(withAlpha.At(0, 0), 0xFFFF0000u);
    // The transparent entry keeps its green under alpha 0, so comparing the colour alone wouldn't
    // show the transparency.
    EXPECT_EQ(withAlpha.At(1, 0), 0x0000FF00u);
    EXPECT_EQ(withAlpha.At(0, 1), 0x800000FFu);
    // The same indices without a transparency table: alpha is 255 throughout.
    EXPECT_EQ(opaque.At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(opaque.At(0, 1), 0xFF0000FFu);
}

TEST(PngReading, SixteenBitChannelsComeOutAsFourBytesPerPixel)
{
    Pixels p;
    DecodePNG(ImageFixture("grey16_2x1.png"), &p);
    ASSERT_NE(p.data, nullptr);
    // Each 16-bit sample is cut to one byte, the grey is repeated in red, green and blue, and
    // alpha is filled in as 255.
    EXPECT_EQ(p.At(0, 0), 0xFF121212u);
    EXPECT_EQ(p.At(1, 0), 0xFFFFFFFFu);
}

TEST(PngReading, BadDataGivesNullMinusOneAndTheMessages)
{
    // notPng marks data that fails at the signature. Four correct bytes are too few for the
    // eight-byte signature and count as no PNG, while the truncated and corrupt files get past it
    // and fail later.
    struct Case {
        std::vector<uint8_t> data;
        bool notPng;
    };
    const Case cases[] = {
        {ImageFixture("truncated.png"), false},
        {ImageFixture("corrupt.png"), false},
        {{'n', 'o', 't', ' ', 'a', 'p', 'n', 'g'}, true},
        {{0x89, 'P', 'N', 'G'}, true},
        {{}, true},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a message from the one before can't satisfy the
        // check.
        DebugCapture debug;
        Pixels p;
        DecodePNG(c.data, &p);
        EXPECT_EQ(p.data, nullptr);
        EXPECT_EQ(p.width, -1);
        EXPECT_EQ(p.height, -1);
        EXPECT_NE(debug.Text().find("ReadPNG :: a PNG error occured\n"), std::string::npos) << debug.Text();
        EXPECT_EQ(debug.Text().find("Not a PNG\n") != std::string::npos, c.notPng) << debug.Text();
        int w = 0, h = 0;
        // Asking for the size alone refuses the same data, including the files whose damage isn't
        // in the signature, and also sets the width to -1.
        EXPECT_FALSE(Image_GetPNGSize(c.data.data(), c.data.size(), &w, &h, false));
        EXPECT_EQ(w, -1);
    }
}

TEST(PngReading, WriteThenReadGivesTheSamePixels)
{
    // The fixed seed makes a failure repeatable. Alpha is random as well, so the colours have to
    // survive under low alpha without being multiplied by it.
    std::mt19937 random(7);
    const int width = 37, height = 23;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint8_t& b : rgba)
        b = uint8_t(random());
    Pixels p;
    DecodePNG(PngOf(rgba, width, height), &p);
    ASSERT_NE(p.data, nullptr);
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        // The writer takes red first and the reader gives blue first, so bytes 0 and 2 change
        // places and green and alpha stay.
        ASSERT_EQ(p.data[i * 4], rgba[i * 4 + 2]) << i;
        ASSERT_EQ(p.data[i * 4 + 1], rgba[i * 4 + 1]) << i;
        ASSERT_EQ(p.data[i * 4 + 2], rgba[i * 4]) << i;
        ASSERT_EQ(p.data[i * 4 + 3], rgba[i * 4 + 3]) << i;
    }
}

TEST(PngReading, OneByOneImageWritesOneRow)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // The two pointers are a range, which makes a vector of the four bytes.
    std::vector<uint8_t> file = PngOf({pixel, pixel + 4}, 1, 1);
    Pixels p;
    DecodePNG(file, &p);
    ASSERT_NE(p.data, nullptr);
    // Red 1, green 2, blue 3 and alpha 4 read as one word with alpha on top.
    EXPECT_EQ(p.At(0, 0), 0x04010203u);
}

TEST(PngReading, ReduceHalvesWithTheTextureScale)
{
    // 64 x 32: each 2 x 2 block holds 0, 4, 8, 12 in red, so the average is 6.
    std::vector<uint8_t> rgba(64 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &rgba[(size_t(y) * 64 + x) * 4];
            // The four pixels of a block add up to 0 + 4 + 8 + 12 = 24, and 24 / 4 = 6.
            p[0] = uint8_t((x % 2 + 2 * (y % 2)) * 4);
            p[3] = 255;
        }
    std::vector<uint8_t> file = PngOf(rgba, 64, 32);
    std::vector<uint8_t> tall = PngOf(std::vector<uint8_t>(40 * 4, 255), 1, 40);
    GR_Texture_SetGlobalScale(2);
    Pixels reduced, full;
    DecodePNG(file, &reduced, true);
    DecodePNG(file, &full, false);
    int w = 0, h = 0;
    // The size query has to follow the scale in the same way as the decode, or a caller would set
    // aside room for the wrong size.
    EXPECT_TRUE(Image_GetPNGSize(file.data(), file.size(), &w, &h, true));
    GR_Texture_SetGlobalScale(4);
    Pixels narrow;
    DecodePNG(tall, &narrow, true);
    // The scale is global, so it is put back before the first ASSERT: a failing one leaves the
    // test at once and would hand the changed scale to the tests after it.
    GR_Texture_SetGlobalScale(1);
    ASSERT_NE(reduced.data, nullptr);
    EXPECT_EQ(reduced.width, 32);
    EXPECT_EQ(reduced.height, 16);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    for (int i = 0; i < 32 * 16; ++i)
        ASSERT_EQ(PixelAt(reduced.data, size_t(i)), 0xFF060000u) << i;
    EXPECT_EQ(full.width, 64);
    // With scale 4 the height could shrink to 10 but the width of 1 can't shrink, so the image is
    // left as it is in both directions.
    EXPECT_EQ(narrow.width, 1);
    EXPECT_EQ(narrow.height, 40);
}

// The box halving against its definition: output (j, i) is the per-channel
// (a + b + c + d) >> 2 of source (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
// with x = (j * sx) >> 16, y = (i * sy) >> 16 in 16.16 steps and the
// neighbours clamped to the image; written apart and over the source.
TEST(PngReading, HalvingAveragesEachTwoByTwoBlock)
{
    std::mt19937 random(7);
    struct Case { int sw, sh, dw, dh; };
    // Besides exact halves there are sides of 1, where the neighbour is clamped and the same pixel
    // counts twice, and uneven steps. From 7 to 3 the step is 2.33 and the columns start at 0, 2
    // and 4. From 6 to 4 it is 1.5 and they start at 0, 1, 3 and 4, so two of the blocks overlap.
    for (Case c : {Case{16, 8, 8, 4}, Case{2, 2, 1, 1}, Case{2, 1, 1, 1}, Case{1, 2, 1, 1}, Case{7, 5, 3, 2},
                   Case{64, 2, 32, 1}, Case{6, 6, 4, 4}}) {
        std::vector<uint8_t> src(size_t(c.sw) * size_t(c.sh) * 4);
        for (uint8_t& b : src)
            b = uint8_t(random());
        if (c.sw == 16)
            std::fill(src.begin(), src.begin() + 16, uint8_t(255)); // the largest sums
        std::vector<uint8_t> expected(size_t(c.dw) * size_t(c.dh) * 4);
        // The step is a 16.16 fixed-point number, rounded down. The shift is done in 64 bits
        // before the division.
        const uint32_t sx = uint32_t((int64_t(c.sw) << 16) / c.dw), sy = uint32_t((int64_t(c.sh) << 16) / c.dh);
        for (int i = 0; i < c.dh; ++i)
            for (int j = 0; j < c.dw; ++j) {
                int x = int((uint64_t(j) * sx) >> 16), y = int((uint64_t(i) * sy) >> 16);
                int x1 = std::min(x + 1, c.sw - 1), y1 = std::min(y + 1, c.sh - 1);
                for (int ch = 0; ch < 4; ++ch) {
                    auto at = [&](int px, int py) { return unsigned(src[(size_t(py) * size_t(c.sw) + size_t(px)) * 4 + size_t(ch)]); };
                    expected[(size_t(i) * size_t(c.dw) + size_t(j)) * 4 + size_t(ch)] =
                        uint8_t((at(x, y) + at(x1, y) + at(x, y1) + at(x1, y1)) >> 2);
                }
            }
        std::vector<uint8_t> apart(expected.size());
        Image_HalveBox(c.dw, c.dh, apart.data(), c.sw, c.sh, src.data());
        EXPECT_EQ(apart, expected) << c.sw << "x" << c.sh;
        std::vector<uint8_t> inPlace = src;
        // Source and destination are the same memory here. This works only while a pixel is
        // written after the last read that needs its old value, so the order of the loops inside
        // matters.
        Image_HalveBox(c.dw, c.dh, inPlace.data(), c.sw, c.sh, inPlace.data());
        // The result lies packed at the front of the buffer, and what follows it is left over from
        // the source.
        inPlace.resize(expected.size());
        EXPECT_EQ(inPlace, expected) << c.sw << "x" << c.sh << " in place";
    }
}

TEST(PngReading, SizeQueriesAndDecodesDoNotShareState)
{
    std::vector<uint8_t> a = ImageFixture("rgb_3x2.png"), b = ImageFixture("palette_trns.png");
    Pixels first;
    DecodePNG(a, &first);
    int w = 0, h = 0;
    // A size query while the first image is held answers for its own data.
    EXPECT_TRUE(Image_GetPNGSize(b.data(), b.size(), &w, &h, false));
    EXPECT_EQ(w, 2);
    Pixels second;
    DecodePNG(b, &second);
    ASSERT_NE(first.data, nullptr);
    ASSERT_NE(second.data, nullptr);
    EXPECT_EQ(first.width, 3);
    EXPECT_EQ(second.width, 2);
    // The first buffer is read again after a size query and a second decode, which must not have
    // reused or changed it.
    EXPECT_EQ(first.At(2, 1), 0xFF0A141Eu);
}

TEST(JpegReading, GreyRgbAndCmykBecome32BitPixels)
{
    Pixels grey, rgb, cmyk;
    std::vector<uint8_t> g = ImageFixture("grey_16x8.jpg"), c = ImageFixture("rgb_8x8.jpg"), k = ImageFixture("cmyk_8x8.jpg");
    grey.data = ReadJPEG(g.data(), g.size(), &grey.width, &grey.height);
    rgb.data = ReadJPEG(c.data(), c.size(), &rgb.width, &rgb.height);
    cmyk.data = ReadJPEG(k.data(), k.size(), &cmyk.width, &cmyk.height);
    ASSERT_NE(grey.data, nullptr);
    ASSERT_NE(rgb.data, nullptr);
    ASSERT_NE(cmyk.data, nullptr);
    EXPECT_EQ(grey.width, 16);
    EXPECT_EQ(grey.height, 8);
    // JPEG is lossy, so each channel, alpha included, may be off by up to 3.
    auto near = [](uint32_t pixel, uint32_t expected) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int(pixel >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 3)
                return false;
        return true;
    };
    EXPECT_PRED2(near, grey.At(2, 3), 0xFF282828u);  // grey 40, r = g = b
    EXPECT_PRED2(near, grey.At(13, 3), 0xFFC8C8C8u); // grey 200
    // The level may be off, but the channels of a grey image must agree exactly, as they come from
    // one sample.
    EXPECT_EQ(grey.At(2, 3) & 0xFF, grey.At(2, 3) >> 8 & 0xFF);
    EXPECT_PRED2(near, rgb.At(4, 4), 0xFFC86432u);
    // Four components (c0, c1, c2, c3) -> c3 as alpha, then c0, c1, c2.
    EXPECT_PRED2(near, cmyk.At(4, 4), 0xFA0A64C8u);
}

TEST(GifReading, TransparentIndexGetsAlphaZeroExactly)
{
    // As with a PNG palette, the transparent index keeps its colour and loses only its alpha.
    std::vector<uint8_t> file = ImageFixture("transparent_4x2.gif");
    Pixels p;
    p.data = ReadGIF(file.data(), file.size(), &p.width, &p.height);
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 2);
    // Indices 0 1 2 3 / 3 2 1 0 over red, green, blue, white; index 1 transparent.
    const uint32_t expected[] = {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0xFFFFFFFF,
                                 0xFFFFFFFF, 0xFF0000FF, 0x0000FF00, 0xFFFF0000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.At(i % 4, i / 4), expected[i]) << i;
}

TEST(GifReading, ImageSmallerThanItsScreenLeavesTheRestEmpty)
{
    std::vector<uint8_t> file = ImageFixture("offset_5x2.gif");
    Pixels p;
    p.data = ReadGIF(file.data(), file.size(), &p.width, &p.height);
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(p.width, 5);
    // The screen is 5 wide and the image starts at column 1. Column 0 isn't covered by it and must
    // be zero in colour and alpha, not left uninitialised.
    EXPECT_EQ(p.At(0, 0), 0u);
    EXPECT_EQ(p.At(0, 1), 0u);
    EXPECT_EQ(p.At(1, 0), 0xFFFF0000u);
    EXPECT_EQ(p.At(4, 1), 0xFFFF0000u);
}

TEST(ImageDecoding, CorruptAndTruncatedFilesGiveNullWithAMessage)
{
    struct Case {
        const char* file;
        const char* message;
    };
    // Each format has its own message, so the text also proves that the first bytes led to the
    // right decoder.
    const Case cases[] = {
        {"truncated.png", "ReadPNG :: a PNG error occured"}, {"corrupt.png", "ReadPNG :: a PNG error occured"},
        {"truncated.jpg", "JPEG error"},                     {"corrupt.jpg", "JPEG error"},
        {"truncated.gif", "GIF error"},                      {"corrupt.gif", "GIF error"},
    };
    for (const Case& c : cases) {
        DebugCapture debug;
        std::vector<uint8_t> file = ImageFixture(c.file);
        // A fixture that couldn't be read would give null as well and hide the real cause.
        ASSERT_FALSE(file.empty()) << c.file;
        Pixels p;
        p.data = ImageFile_Decode(file.data(), file.size(), &p.width, &p.height);
        EXPECT_EQ(p.data, nullptr) << c.file;
        EXPECT_EQ(p.width, -1) << c.file;
        EXPECT_NE(debug.Text().find(c.message), std::string::npos) << c.file << ": " << debug.Text();
    }
    // Every prefix of a good file (in a block of exactly its size, so that a
    // read past the end shows under the sanitizer) is refused, or, for a PNG
    // cut after its image data, read whole.
    for (const char* name : {"rgb_8x8.jpg", "transparent_4x2.gif", "rgb_3x2.png", "rgb_3x2.bmp"}) {
        std::vector<uint8_t> file = ImageFixture(name);
        Pixels whole;
        whole.data = ImageFile_Decode(file.data(), file.size(), &whole.width, &whole.height);
        ASSERT_NE(whole.data, nullptr) << name;
        for (size_t n = 1; n < file.size(); ++n) {
            DebugCapture debug;
            auto prefix = std::make_unique<uint8_t[]>(n);
            std::memcpy(prefix.get(), file.data(), n);
            Pixels p;
            p.data = ImageFile_Decode(prefix.get(), n, &p.width, &p.height);
            // A PNG can lack its closing chunk and still have all its pixels, so such a cut may
            // succeed, but then it must match the whole image. For the other formats any accepted
            // prefix is a failure.
            if (p.data) {
                EXPECT_EQ(ImageFile_Kind(file.data(), file.size()), ImageFileKind::PNG) << name << " cut at " << n;
                // Has to stop the test when it fails, because the comparison below reads that many
                // pixels from both buffers.
                ASSERT_EQ(p.width * p.height, whole.width * whole.height);
                EXPECT_EQ(std::memcmp(p.data, whole.data, size_t(p.width) * size_t(p.height) * 4), 0);
            }
        }
    }
}

TEST(ImageDecoding, KindsAreRecognisedByTheirFirstBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        ImageFileKind kind;
    };
    // The kind says nothing about whether the file can be decoded: four bytes are enough for PNG
    // here, though the decoder refuses them. JPEG needs a third byte of 0xFF, GIF more than its
    // three letters, and BMP is known by two bytes.
    const Case cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFileKind::JPEG}, {{'G', 'I', 'F', '8', '9'}, ImageFileKind::GIF},
        {{0x89, 'P', 'N', 'G'}, ImageFileKind::PNG},     {{'R', 'A', 'W', ' '}, ImageFileKind::Raw},
        {{'D', 'D', 'S', ' '}, ImageFileKind::DDS},      {{'B', 'M', 0, 0}, ImageFileKind::BMP},
        {{0xFF, 0xD8, 0x00, 0x00}, ImageFileKind::Unknown}, {{'G', 'I', 'F'}, ImageFileKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageFile_Kind(c.bytes.data(), c.bytes.size()), c.kind);
}

TEST(ImageDecoding, BmpFilesBecomeTopDownPixels)
{
    std::vector<uint8_t> bmp = ImageFixture("rgb_3x2.bmp"), png = ImageFixture("rgb_3x2.png");
    Pixels fromBmp, fromPng;
    fromBmp.data = ImageFile_Decode(bmp.data(), bmp.size(), &fromBmp.width, &fromBmp.height);
    DecodePNG(png, &fromPng);
    ASSERT_NE(fromBmp.data, nullptr);
    ASSERT_EQ(fromBmp.width, 3);
    ASSERT_EQ(fromBmp.height, 2);
    // BMP rows are stored from the bottom up, so equal bytes (3 * 2 * 4 = 24) prove that they were
    // turned over and that alpha was filled in.
    EXPECT_EQ(std::memcmp(fromBmp.data, fromPng.data, 24), 0);
    std::vector<uint8_t> palette = ImageFixture("palette_2x2.bmp");
    Pixels indexed;
    indexed.data = ImageFile_Decode(palette.data(), palette.size(), &indexed.width, &indexed.height);
    ASSERT_NE(indexed.data, nullptr);
    // Entries {255, 0, 0} (blue) and {0, 0, 255} (red); indices 0 1 / 1 0.
    EXPECT_EQ(indexed.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(indexed.At(1, 0), 0xFFFF0000u);
    EXPECT_EQ(indexed.At(0, 1), 0xFFFF0000u);
}

TEST(ImageDecoding, ImagesLargerThanTheDeviceHoldsAreRefusedBeforeTheirPixels)
{
    // 10,000 x 10,000 zeros in 12 KB of PNG: their data could hold them, the device cannot.
    EXPECT_EQ(GR_D3D_MaxImagePixels(), uint64_t(8192) * 8192);
    std::vector<uint8_t> png = ImageFixture("zeros_10000x10000.png");
    ASSERT_FALSE(png.empty());
    // A DDS header of 16384 x 16384 DXT1 blocks, and a BMP header of 20000 x 20000.
    std::vector<uint8_t> dds(128, 0);
    // Header size, flags, height and width, in that order. No pixel data follows the header, so
    // the limit has to be tested before the data's length for its message to appear.
    const uint32_t ddsWords[] = {124, 0x1007, 16384, 16384};
    std::memcpy(dds.data(), "DDS ", 4);
    std::memcpy(dds.data() + 4, ddsWords, sizeof ddsWords);
    const uint32_t pixelFormat[] = {32, 4, 0x31545844}; // size, FourCC flag, "DXT1"
    // The pixel format begins after the 4-byte magic and 18 words, at byte 76.
    std::memcpy(dds.data() + 4 + 18 * 4, pixelFormat, sizeof pixelFormat);
    std::vector<uint8_t> bmp = ImageFixture("rgb_3x2.bmp");
    const int32_t bmpSides[] = {20000, 20000};
    // Width and height are the two 32-bit fields at bytes 18 and 22. The rest of the small file
    // stays as it was, so its data is far too short for 20000 x 20000.
    std::memcpy(bmp.data() + 18, bmpSides, sizeof bmpSides);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* file;
        const char* message;
    } cases[] = {
        {"png", &png, "Image error: 10000 x 10000 pixels are more than the device can hold (67108864 pixels)\n"},
        {"dds", &dds, "Image error: 16384 x 16384 pixels are more than the device can hold (67108864 pixels)\n"},
        {"bmp", &bmp, "Image error: 20000 x 20000 pixels are more than the device can hold (67108864 pixels)\n"},
    };
    for (const Case& c : cases) {
        DebugCapture debug;
        Pixels p;
        p.data = ImageFile_Decode(c.file->data(), c.file->size(), &p.width, &p.height);
        EXPECT_EQ(p.data, nullptr) << c.name;
        EXPECT_NE(debug.Text().find(c.message), std::string::npos) << c.name << ": " << debug.Text();
    }
    int width = 0, height = 0;
    // The limit also holds for the size query and for reading row by row, so neither is a way
    // round it.
    EXPECT_FALSE(Image_GetPNGSize(png.data(), png.size(), &width, &height, false));
    int rows = 0;
    EXPECT_EQ(PNGRowReader_Open(png.data(), png.size(), &width, &rows), nullptr);
    uint64_t sideX = 0, sideY = 0;
    // The header query still reports the true sides of an image that is too large. They are
    // 64-bit, so that multiplying them for the comparison with the limit doesn't overflow at sizes
    // like these.
    ASSERT_TRUE(ImageFile_HeaderSize(png.data(), png.size(), &sideX, &sideY));
    EXPECT_EQ(sideX, 10000u);
    EXPECT_EQ(sideY, 10000u);
}
