// The channel operations on captured pixel blocks: byte order of the swap,
// the opaque alpha, and blocks whose width or height is 0 or negative.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Files/Support/Support_PixelBlock.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Operation = void (*)(uint8_t*, int, int);

// The vectors hold the whole block, including bytes outside the given width and height, so a write
// past the intended pixels shows up in the comparison.
struct Case {
    const char* name;
    Operation operation;
    int width, height;
    Bytes before, after;
};

// Two pixels of four bytes each, with the alpha in the fourth byte. All values differ, so a
// misplaced byte is noticed.
const Bytes kTwoPixels = {10, 20, 30, 40, 50, 60, 70, 80};

TEST(PixelBlockTest, OperationsChangeOnlyTheirBytes)
{
    // A swap exchanges the first and third byte of a pixel. The sides -1 and -2 multiply to 2, so
    // an operation that looped over their product would wrongly change the block.
    const Case cases[] = {
        {"swap 2x1", Bitmap_SwapRedBlue, 2, 1, kTwoPixels, {30, 20, 10, 40, 70, 60, 50, 80}},
        {"opaque 2x1", Bitmap_SetOpaque, 2, 1, kTwoPixels, {10, 20, 30, 255, 50, 60, 70, 255}},
        {"swap 1x2", Bitmap_SwapRedBlue, 1, 2, kTwoPixels, {30, 20, 10, 40, 70, 60, 50, 80}},
        {"swap first pixel only", Bitmap_SwapRedBlue, 1, 1, kTwoPixels, {30, 20, 10, 40, 50, 60, 70, 80}},
        {"swap height 0", Bitmap_SwapRedBlue, 2, 0, kTwoPixels, kTwoPixels},
        {"opaque height 0", Bitmap_SetOpaque, 2, 0, kTwoPixels, kTwoPixels},
        {"swap width 0", Bitmap_SwapRedBlue, 0, 2, kTwoPixels, kTwoPixels},
        {"opaque negative width", Bitmap_SetOpaque, -2, 1, kTwoPixels, kTwoPixels},
        {"swap negative sides", Bitmap_SwapRedBlue, -1, -2, kTwoPixels, kTwoPixels},
    };
    for (const Case& c : cases) {
        // The operations work in place, so each case gets its own copy.
        Bytes block = c.before;
        c.operation(block.data(), c.width, c.height);
        EXPECT_EQ(block, c.after) << c.name;
    }
}

TEST(PixelBlockTest, SwapTwiceRestoresTheBlock)
{
    Bytes block(4 * 3 * 5);
    // The first and third byte of a pixel differ by 14 even after wrapping at 256, so a swap must
    // change the block. Without the inequality check below, a swap that did nothing would pass.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 7);
    const Bytes original = block;
    Bitmap_SwapRedBlue(block.data(), 3, 5);
    EXPECT_NE(block, original);
    Bitmap_SwapRedBlue(block.data(), 3, 5);
    EXPECT_EQ(block, original);
}

} // namespace
