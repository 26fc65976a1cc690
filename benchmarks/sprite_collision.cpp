// Precise collision of two 64 x 64 sprites whose masks never meet (a
// checkerboard against its inverse), so every pixel of the overlap is tested:
// the engine's test by path (whole pixels, scaled, rotated) against the anchor,
// a plain per-pixel test that maps each pixel with its own sine and cosine in
// double precision. Argument 0: whole pixels, 1: scale 2, 2: rotated 30 degrees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr int kSize = 64;

std::unique_ptr<CSprite> Checkerboard(int phase)
{
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            pixels[size_t(y) * kSize + size_t(x)] = ((x + y + phase) & 1) ? 0xFF000000u : 0u;
    auto sprite = std::make_unique<CSprite>();
    sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), kSize, kSize, 1, true, true, false,
                           kSize / 2, kSize / 2, true);
    return sprite;
}

SpritePlacement Placement(int path)
{
    SpritePlacement p;
    p.x = p.y = 1000;
    p.xscale = p.yscale = path == 1 ? 2.0f : 1.0f;
    p.angle = path == 2 ? 30.0f : 0.0f;
    p.bbox[0] = p.bbox[1] = 1000 - kSize;
    p.bbox[2] = p.bbox[3] = 1000 + kSize - 1;
    return p;
}

struct Pair {
    std::unique_ptr<CSprite> a = Checkerboard(0), b = Checkerboard(1);
};

Pair& Sprites()
{
    static Pair pair;
    return pair;
}

// The anchor: every pixel of the overlap mapped on its own into both frames.
bool PlainTest(const CSprite& a, const CSprite& b, const SpritePlacement& at)
{
    auto solid = [&](const CSprite& s, double x, double y) {
        const double theta = -double(at.angle) * 3.141592653589793 / 180.0;
        const double dx = x - at.x, dy = y - at.y;
        const double u = (dx * std::cos(theta) + dy * std::sin(theta)) / at.xscale + s.m_originX;
        const double v = (dy * std::cos(theta) - dx * std::sin(theta)) / at.yscale + s.m_originY;
        if (u < 0 || v < 0 || u >= s.m_width || v >= s.m_height)
            return false;
        return s.m_masks[0].cells[size_t(v) * size_t(s.m_width) + size_t(u)] != 0;
    };
    for (int x = at.bbox[0]; x <= at.bbox[2]; ++x)
        for (int y = at.bbox[1]; y <= at.bbox[3]; ++y)
            if (solid(a, x, y) && solid(b, x, y))
                return true;
    return false;
}

void BM_PreciseCollision(benchmark::State& state)
{
    Pair& pair = Sprites();
    const SpritePlacement at = Placement(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PreciseCollision(pair.a.get(), at, pair.b.get(), at));
    state.SetItemsProcessed(int64_t(state.iterations()) * (2 * kSize) * (2 * kSize));
}

void BM_PlainPerPixelAnchor(benchmark::State& state)
{
    Pair& pair = Sprites();
    const SpritePlacement at = Placement(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainTest(*pair.a, *pair.b, at));
    state.SetItemsProcessed(int64_t(state.iterations()) * (2 * kSize) * (2 * kSize));
}

} // namespace

BENCHMARK(BM_PreciseCollision)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PlainPerPixelAnchor)->Arg(0)->Arg(1)->Arg(2);
