// N rotated 16 x 16 sprites of one texture in an 800 x 600 window, drawn each
// frame through the sprite path (SpriteDraw), whole frames with present; the
// scene of benchmarks/anchors/love_sprites, which sprites_vs_love.sh runs
// alternately with this one. Counters per frame: "cpu_us" (the main thread's
// CPU, the whole frame), "wall_us" (the whole frame's wall time) and
// "draw_us" (the main thread's CPU of the draw calls up to the batch's flush).
// Under a display (xvfb-run) the device is OpenGL; without one it is the
// recording device.
#include "BenchWindow.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct Placed {
    float x, y;
    int angle;
};

// The sprite: a 16 x 16 square with a darker border, opaque.
CSprite* StartScene()
{
    static CSprite* const sprite = []() -> CSprite* {
        if (!BenchWindow_Open())
            return nullptr;
        std::vector<uint32_t> pixels(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[size_t(y * 16 + x)] = (x == 0 || y == 0 || x == 15 || y == 15) ? 0xFF4060A0u : 0xFFF0C040u;
        CSprite* made = Sprite_Get(Sprite_AddNew());
        if (!made || !made->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 16, 1, false, false,
                                           false, 8, 8, true))
            return nullptr;
        return made;
    }();
    return sprite;
}

// The same places and angles as the LOVE scene: a linear congruential walk.
std::vector<Placed> Places(int count)
{
    std::vector<Placed> places(static_cast<size_t>(count));
    uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (Placed& p : places) {
        p.x = float(next() % 800);
        p.y = float(next() % 600);
        p.angle = int(next() % 360);
    }
    return places;
}

void BM_SpriteFrame(benchmark::State& state)
{
    CSprite* sprite = StartScene();
    if (!sprite) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<Placed> places = Places(int(state.range(0)));
    double cpu = 0, wall = 0, draw = 0;
    int frame = 0;
    for (auto _ : state) {
        const double w0 = BenchWallSeconds();
        const double t0 = BenchThreadSeconds();
        if (!Start_Frame()) {
            state.SkipWithError("frame refused");
            return;
        }
        const double t1 = BenchThreadSeconds();
        for (const Placed& p : places)
            SpriteDraw(sprite, 0, p.x, p.y, 1, 1, float((p.angle + 2 * frame) % 360), 0xFFFFFF, 1);
        GraphicsFlush();
        const double t2 = BenchThreadSeconds();
        End_Frame(true);
        cpu += BenchThreadSeconds() - t0;
        wall += BenchWallSeconds() - w0;
        draw += t2 - t1;
        ++frame;
    }
    const double frames = double(state.iterations());
    state.counters["cpu_us"] = cpu / frames * 1e6;
    state.counters["wall_us"] = wall / frames * 1e6;
    state.counters["draw_us"] = draw / frames * 1e6;
}
BENCHMARK(BM_SpriteFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
