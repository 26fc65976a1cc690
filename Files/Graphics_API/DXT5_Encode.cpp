/*
 * Turns pixels into 16-byte blocks by brute force: end points come from each block's extremes, and
 * every pixel takes the nearest palette entry. The image function cuts out 4 x 4 blocks, reorders
 * the channels and hands each block to the block function. No state is kept between blocks, so
 * each depends on its own 16 pixels alone.
 */
#include "Files/Graphics_API/DXT5_Encode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

uint16_t To565(const float* c)
{
    // Rounds to the nearest step: 0.5 becomes 16 of 31 or 32 of 63, so mid grey packs to 0x8410.
    auto q = [](float v, int bits) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * float((1 << bits) - 1))); };
    return uint16_t(q(c[0], 5) << 11 | q(c[1], 6) << 5 | q(c[2], 5));
}

void From565(uint16_t c, float* out)
{
    out[0] = float(c >> 11 & 31) / 31.0f;
    out[1] = float(c >> 5 & 63) / 63.0f;
    out[2] = float(c & 31) / 31.0f;
}

} // namespace

void DXT5_EncodeBlock(const float (&px)[16][4], uint8_t out[16])
{
    // Alpha: two end points, eight interpolated values, 3-bit indices.
    int a0 = 0, a1 = 255;
    for (auto& p : px) {
        int a = int(std::lround(p[3] * 255.0f));
        a0 = std::max(a0, a);
        a1 = std::min(a1, a);
    }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    int values[8] = {a0, a1};
    // Fills values[2] to values[7]; for 255 and 0 the first is 6 * 255 / 7 = 218. This order
    // belongs to a0 > a1.
    for (int i = 1; i < 7; ++i)
        values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    uint64_t alphaBits = 0;
    for (int i = 0; i < 16; ++i) {
        int a = int(std::lround(px[i][3] * 255.0f)), best = 0;
        for (int k = 1; k < 8; ++k)
            if (std::abs(values[k] - a) < std::abs(values[best] - a))
                best = k;
        // Index 0 means a0 whichever way the two end points compare.
        if (a0 == a1)
            best = 0;
        // Sixteen 3-bit indices fill 48 bits, stored below as six bytes, lowest first.
        alphaBits |= uint64_t(best) << (3 * i);
    }
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(alphaBits >> (8 * i));
    // Colour: the bounding box's corners as 5:6:5 end points, 2-bit indices.
    float lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0};
    for (auto& p : px)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    uint16_t c0 = To565(hi), c1 = To565(lo);
    // The larger word goes first; the palette is built after this, so the indices match the stored
    // order.
    if (c0 < c1)
        std::swap(c0, c1);
    float palette[4][3];
    From565(c0, palette[0]);
    From565(c1, palette[1]);
    for (int c = 0; c < 3; ++c) {
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        float bestDistance = 1e9f;
        for (int k = 0; k < 4; ++k) {
            float d = 0;
            for (int c = 0; c < 3; ++c)
                d += (palette[k][c] - px[i][c]) * (palette[k][c] - px[i][c]);
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        // Equal end points make four entries that differ at most by rounding, so index 0 is
        // forced.
        bits |= uint32_t(c0 == c1 ? 0 : best) << (2 * i);
    }
    out[8] = uint8_t(c0);
    out[9] = uint8_t(c0 >> 8);
    out[10] = uint8_t(c1);
    out[11] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[12 + i] = uint8_t(bits >> (8 * i));
}

void DXT5_EncodeBGRA(const uint8_t* pixels, int width, int height, uint8_t* out)
{
    for (int by = 0; by < (height + 3) / 4; ++by)
        for (int bx = 0; bx < (width + 3) / 4; ++bx) {
            float px[16][4];
            for (int i = 0; i < 16; ++i) {
                // Clamping repeats the edge: at width 5 the second block reads column 4 four
                // times.
                const int x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
                px[i][0] = float(p[2]) / 255.0f;
                px[i][1] = float(p[1]) / 255.0f;
                px[i][2] = float(p[0]) / 255.0f;
                px[i][3] = float(p[3]) / 255.0f;
            }
            DXT5_EncodeBlock(px, out);
            out += 16;
        }
}
