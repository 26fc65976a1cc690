/*
 * Checks how 32-bit bitmaps are filled, stretched, cropped, copied and cleared of their
 * background, and how they are exchanged with TBitmap, whose pixels are bytes in a block with a
 * header. CBitmap32 pixels are read as 0xAARRGGBB words, while the fill and gradient colours are
 * given with red in the low byte, so the expected values show red and blue swapped. A failed
 * construction is seen through IsValid, not through an exception. The last test loads BMP data
 * from a stream straight into a TBitmap.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "ImageTestSupport.h"

namespace {
// Rows follow each other without padding. The position isn't checked, and an invalid bitmap may
// have null pixels, so test IsValid before reading.
uint32_t At(const CBitmap32& b, int x, int y) { return b.GetPixels()[y * b.GetWidth() + x]; }
}

TEST(Bitmap32, FilledOfZeroSizeIsOneByOneOpaque)
{
    CBitmap32 b;
    b.ConstructFilled(0, 0, 0x0000FF); // script red
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_EQ(At(b, 0, 0), 0xFFFF0000u);
}

TEST(Bitmap32, StretchFourToEightDoublesEveryPixel)
{
    CBitmap32 b;
    b.ConstructFilled(4, 4, 0);
    // Sixteen different values, so that a pixel taken from the wrong source place shows in the
    // comparison.
    for (int i = 0; i < 16; ++i)
        b.GetPixels()[i] = 0xFF000000u + uint32_t(i);
    b.Stretch(8, 8);
    ASSERT_EQ(b.GetWidth(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(At(b, x, y), 0xFF000000u + uint32_t((y / 2) * 4 + x / 2));
}

TEST(Bitmap32, OpaqueBoundsOfATransparentBitmapAreInverted)
{
    CBitmap32 b;
    b.ConstructFilled(10, 10, 0);
    for (int i = 0; i < 100; ++i)
        b.GetPixels()[i] = 0;
    // The caller owns the returned bounds. With no opaque pixel the result has left 9 greater than
    // right 0, so code that uses it must test for that before it computes a width.
    std::unique_ptr<Bitmap32Bounds> empty(b.GetOpaqueBounds());
    EXPECT_EQ(empty->left, 9);
    EXPECT_EQ(empty->top, 9);
    EXPECT_EQ(empty->right, 0);
    EXPECT_EQ(empty->bottom, 0);
    // Alpha 1 is enough to count as opaque. The two pixels are (2, 3) and (5, 7), and right and
    // bottom name the last pixel itself, not the one after it.
    b.GetPixels()[3 * 10 + 2] = 0x01000000;
    b.GetPixels()[7 * 10 + 5] = 0xFF000000;
    std::unique_ptr<Bitmap32Bounds> two(b.GetOpaqueBounds());
    EXPECT_EQ(two->left, 2);
    EXPECT_EQ(two->top, 3);
    EXPECT_EQ(two->right, 5);
    EXPECT_EQ(two->bottom, 7);
    CBitmap32 invalid;
    // An invalid bitmap still answers with an object, so the caller has something to read and to
    // delete.
    std::unique_ptr<Bitmap32Bounds> none(invalid.GetOpaqueBounds());
    EXPECT_EQ(none->left + none->top + none->right + none->bottom, 0);
}

TEST(Bitmap32, RemoveBackgroundClearsWhiteAndBleedsNeighbourColour)
{
    // 3 x 2: white white red / white blue white (bottom-left white).
    CBitmap32 b;
    b.ConstructFilled(3, 2, 0xFFFFFF);
    b.GetPixels()[2] = 0xFFFF0000;
    b.GetPixels()[4] = 0xFF0000FF;
    b.RemoveBackground();
    EXPECT_EQ(At(b, 2, 0), 0xFFFF0000u);
    EXPECT_EQ(At(b, 1, 1), 0xFF0000FFu);
    // A cleared pixel gets alpha 0 but takes a neighbour's colour, so that filtering across the
    // edge doesn't mix in the old white. Pixel (0, 0) has only cleared neighbours beside and below
    // it and isn't checked.
    EXPECT_EQ(At(b, 1, 0), 0x00FF0000u); // right neighbour (red) comes before the lower one
    EXPECT_EQ(At(b, 0, 1), 0x000000FFu); // right neighbour blue
    EXPECT_EQ(At(b, 2, 1), 0x000000FFu); // left neighbour blue
}

TEST(Bitmap32, TwentyFourBitBitmapsAreOpaqueAndThirtyTwoBitOnesKeepAlphaOnRequest)
{
    TBitmap* rgb = TBitmap::Create();
    rgb->SetFormat(6);
    rgb->SetWidth(2);
    rgb->SetHeight(1);
    uint8_t* p = rgb->LockRows(0, nullptr, nullptr);
    // Blue comes first in the row, so bytes 1, 2, 3 become red 3, green 2, blue 1: 0xFF030201.
    // Alpha is filled in as 255.
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(p, bgr, 6);
    CBitmap32 a;
    a.ConstructFromTBitmap(*rgb, false, false);
    EXPECT_EQ(At(a, 0, 0), 0xFF030201u);
    EXPECT_EQ(At(a, 1, 0), 0xFF060504u);
    delete rgb;

    const uint32_t argb[] = {0x80112233, 0x00445566};
    size_t blockSize = 0;
    uint8_t* block = TBitmap_MakeBlock32(reinterpret_cast<const uint8_t*>(argb), 2, 1, &blockSize);
    std::unique_ptr<TBitmap> rgba(TBitmap::Create());
    rgba->Attach(block, blockSize);
    EXPECT_EQ(rgba->GetFormat(), 7);
    CBitmap32 opaque, kept;
    opaque.ConstructFromTBitmapOpaque(*rgba, false, false);
    // The last argument asks for the stored alpha. The second pixel shows that alpha 0 doesn't
    // wipe the colour beneath it.
    kept.ConstructFromTBitmapChoice(*rgba, false, false, true);
    EXPECT_EQ(At(opaque, 0, 0), 0xFF112233u);
    EXPECT_EQ(At(kept, 0, 0), 0x80112233u);
    EXPECT_EQ(At(kept, 1, 0), 0x00445566u);
    // And back: red, green, blue, alpha bytes for the image writers.
    std::unique_ptr<TBitmap> out(kept.CreateTBitmap());
    // Red comes first here, whereas the 24-bit rows above have blue first. The result of
    // CreateTBitmap is therefore not in the byte order that ConstructFromTBitmap reads.
    const uint8_t expected[] = {0x11, 0x22, 0x33, 0x80};
    EXPECT_EQ(std::memcmp(out->Pixels(), expected, 4), 0);
}

TEST(Bitmap32, PartsAndCopiesCheckTheirRectangle)
{
    CBitmap32 b;
    b.ConstructFilled(4, 3, 0);
    for (int i = 0; i < 12; ++i)
        b.GetPixels()[i] = uint32_t(i);
    CBitmap32 part, outside, negative, copy, invalidCopy, invalid;
    part.ConstructPart(b, 1, 1, 3, 2);
    // 2 + 3 = 5 is past the width of 4. Such a part is refused as a whole and not clipped.
    outside.ConstructPart(b, 2, 0, 3, 1);
    negative.ConstructPart(b, -1, 0, 1, 1);
    copy.CopyConstruct(b);
    invalidCopy.CopyConstruct(invalid);
    ASSERT_TRUE(part.IsValid());
    // Pixel (0, 0) of the part is (1, 1) of the source, 1 * 4 + 1 = 5, and (2, 1) is (3, 2), 2 * 4
    // + 3 = 11.
    EXPECT_EQ(At(part, 0, 0), 5u);
    EXPECT_EQ(At(part, 2, 1), 11u);
    EXPECT_FALSE(outside.IsValid());
    EXPECT_FALSE(negative.IsValid());
    EXPECT_EQ(At(copy, 3, 2), 11u);
    EXPECT_FALSE(invalidCopy.IsValid());
    EXPECT_EQ(invalidCopy.GetPixels(), nullptr);
}

TEST(Bitmap32, GradientsRunFromTheFirstColourToTheSecond)
{
    CBitmap32 horizontal, vertical;
    // The step is divided by the full width or height, not by one less, so the last pixel stops
    // short of the second colour: 3 / 4 of the way with four pixels. The final argument picks the
    // direction or the ellipse.
    horizontal.ConstructGradient(4, 2, 0x000000, 0x0000FF, 0);
    vertical.ConstructGradient(2, 4, 0x000000, 0xFF0000, 1);
    EXPECT_EQ(At(horizontal, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(horizontal, 2, 1), 0xFF800000u); // red 255 * 2 / 4 = 127.5 -> 128
    EXPECT_EQ(At(vertical, 1, 3), 0xFF0000BFu);   // blue 255 * 3 / 4 = 191.25
    CBitmap32 ellipse;
    ellipse.ConstructGradient(8, 8, 0x000000, 0xFFFFFF, 3);
    EXPECT_EQ(At(ellipse, 0, 0), 0xFF000000u);    // outside every ring: colour 1
    EXPECT_GT(At(ellipse, 4, 4) & 0xFF, 0x80u);   // the centre is nearest colour 2
}

TEST(TBitmap, BmpStreamsLoadAndMalformedHeadersLeaveNoBlock)
{
    std::vector<uint8_t> file = ImageFixture("rgb_3x2.bmp");
    CSupportStream stream;
    // The stream reads the vector's own memory, so the vector has to outlive it.
    stream.Attach(file.data(), int64_t(file.size()));
    stream.SetBorrowed(true);
    TBitmap* bitmap = TBitmap::Create();
    bitmap->LoadFromStream(&stream);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetFormat(), 6);
    ASSERT_NE(bitmap->Pixels(), nullptr);
    EXPECT_EQ(bitmap->Pixels()[2], 255); // top-left red, blue-green-red bytes

    // A copy keeps the pixels where its header says they are.
    TBitmap* copy = TBitmap::Create();
    copy->Assign(bitmap);
    ASSERT_NE(copy->Pixels(), nullptr);
    EXPECT_EQ(std::memcmp(copy->Pixels(), bitmap->Pixels(), 18), 0);
    delete copy;

    // A height that needs more rows than the file has.
    std::vector<uint8_t> tall = file;
    // Byte 22 is the low byte of the height in a BMP header.
    tall[22] = 200;
    CSupportStream bad;
    bad.Attach(tall.data(), int64_t(tall.size()));
    bad.SetBorrowed(true);
    // The same object already holds a good image. The failed load must drop those pixels and not
    // leave them behind the new header.
    bitmap->LoadFromStream(&bad);
    EXPECT_EQ(bitmap->Pixels(), nullptr);
    delete bitmap;
}
