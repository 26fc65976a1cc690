/*
 * Checks the colour arithmetic: changing between script colours (red in the low byte) and device
 * colours (alpha on top, then red), blending two colours, and going to hue, saturation and value
 * and back. Much of it pins down rounding, since alpha is cut off while blended channels are
 * rounded to even. The last test normalises a vector.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"

TEST(Colour, ScriptAndDeviceForms)
{
    EXPECT_EQ(Colour_ToARGB(0x0000FF, 255), 0xFFFF0000u);
    // Red and blue change places: 12 34 56 becomes 56 34 12 below the alpha byte.
    EXPECT_EQ(Colour_ToARGB(0x123456, 0x80), 0x80563412u);
    EXPECT_EQ(Colour_SetAlphaByte(0x12345678, 0xAB), 0xAB345678u);
    // 0.5 * 255 = 127.5 gives 127, so the fraction is dropped. Amounts outside 0 to 1 are clamped
    // first.
    const struct {
        float alpha;
        int32_t byte;
    } alphas[] = {{0.5f, 127}, {1.5f, 255}, {-0.1f, 0}, {1.0f, 255}, {0.0f, 0}};
    for (auto c : alphas)
        EXPECT_EQ(Colour_AlphaToByte(c.alpha), c.byte) << c.alpha;
}

TEST(Colour, BlendAndMergeRoundHalvesToEven)
{
    // 127.5 lies between 127 and 128 and goes to the even one, 0x80.
    EXPECT_EQ(Colour_Blend(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Blend(0x102030, 0x405060, 0.0f), 0x102030u);
    EXPECT_EQ(Colour_Blend(0x102030, 0x405060, 1.0f), 0x405060u);
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 0.5f), 0x000080u);
    EXPECT_EQ(Colour_Merge(0xFF000000, 0x0000FF, 1.0f) >> 24, 0u); // top byte 0
}

// Every channel is the library's nearest integer of b * t + a * (1 - t), halves
// to even, as its low byte: amounts inside [0, 1] step by 1/1024 over byte
// pairs with halves among them, and amounts far outside it (negative channel
// values, values past the fast rounding's range) keep the same low byte.
TEST(Colour, BlendRoundsEveryChannelAsTheLibraryDoes)
{
    // Goes through int64_t so that large and negative values keep a defined low byte. For 0 and
    // 255 at -1.5 the value is -382.5, rounded to -382, whose low byte is 130.
    auto expected = [](uint32_t a, uint32_t b, float t) {
        uint32_t result = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const float v = float(b >> shift & 0xFF) * t + float(a >> shift & 0xFF) * (1.0f - t);
            result |= (uint32_t(int64_t(std::nearbyint(v))) & 0xFF) << shift;
        }
        return result;
    };
    const uint32_t pairs[][2] = {{0x000000, 0xFFFFFF}, {0x01FF7F, 0x80000A}, {0x40A0FF, 0x40FF40}, {0x123456, 0x654321}};
    for (const auto& pair : pairs) {
        for (int step = 0; step <= 1024; ++step) {
            const float t = float(step) / 1024.0f;
            ASSERT_EQ(Colour_Blend(pair[0], pair[1], t), expected(pair[0], pair[1], t)) << t;
        }
        for (float t : {-1.5f, -300.25f, 2.5f, 16447.5f, 20000.5f, -20000.75f, 1e9f})
            EXPECT_EQ(Colour_Blend(pair[0], pair[1], t), expected(pair[0], pair[1], t)) << t;
    }
    // Neither value fits the integer conversion in expected(), so the result is compared with a
    // fixed 0 instead.
    EXPECT_EQ(Colour_Blend(0x000000, 0xFFFFFF, 1e30f), 0u);
    EXPECT_EQ(Colour_Blend(0x000000, 0xFFFFFF, std::nanf("")), 0u);
}

TEST(Colour, HueSaturationValue)
{
    // The hue circle is spread over 0 to 255, so green at 120 degrees is 255 / 3 = 85 and the
    // third colour, blue, is 170. Greys have no hue and give 0 for it, and the way back must still
    // restore them.
    const struct {
        uint32_t colour;
        uint8_t hue, saturation, value;
    } cases[] = {
        {0x0000FF, 0, 255, 255},  // red
        {0x00FF00, 85, 255, 255}, // green
        {0xFF0000, 170, 255, 255},
        {0x808080, 0, 0, 128},
        {0x000000, 0, 0, 0},
    };
    for (auto c : cases) {
        uint8_t hsv[3];
        Colour_ToHSV(hsv, c.colour);
        EXPECT_EQ(hsv[0], c.hue) << std::hex << c.colour;
        EXPECT_EQ(hsv[1], c.saturation) << std::hex << c.colour;
        EXPECT_EQ(hsv[2], c.value) << std::hex << c.colour;
        EXPECT_EQ(Colour_FromHSV(hsv), c.colour) << std::hex << c.colour;
    }
    uint8_t grey[3];
    Colour_MakeHSV(grey, 0, 0, 128);
    EXPECT_EQ(Colour_FromHSV(grey), 0x808080u);
    uint8_t triple[3];
    Colour_MakeRGB(triple, 0x12, 0x34, 0x56);
    // The first byte of the triple ends up lowest, which is the script order.
    EXPECT_EQ(Colour_PackRGB(triple), 0x563412u);
}

TEST(Colour, NormaliseGivesUnitLength)
{
    float v[3] = {3, 0, 4};
    Vec3_Normalise(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    // A zero vector has no direction and its length divides by zero, so callers must rule it out
    // beforehand.
    float zero[3] = {0, 0, 0};
    Vec3_Normalise(zero);
    EXPECT_FALSE(std::isfinite(zero[0]));
}
