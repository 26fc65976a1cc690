// One frame of an old-format room with 2,000 sprite instances (no Draw event:
// each draws its sprite), 500 legacy tiles and two views that both show the
// whole room, on the OpenGL device (run under xvfb-run). BM_RoomFrame runs the
// frame's step and draw (Start_Frame, DoAStep with its room drawing into the
// application surface and the surface to the window, End_Frame without the
// present); its anchor BM_BareQuads hands the same 5,000 quads (per view the
// tiles, then the sprites, on the same two textures) straight to the batcher
// with their vertices worked out beforehand, into the application surface,
// which then goes to the window as in the room frame (so that both frames
// make the driver draw once: a frame that never waits for the driver lets
// its unfinished frames pile up and times the driver's memory instead). Counters, over 300 frames:
// median_ms (the median frame in wall time, which waits for the software
// rasteriser's threads under Xvfb), cpu_median_ms (the median of the main
// thread's CPU time), draw_calls (device draws a frame), add_chain_ghz (the
// median speed of the main thread between frames, see AddChainGHz) and, on the
// room, time_ratio and cpu_ratio (its medians over the anchor's).
//
// Engine instructions per frame (VL_ROOM_FRAMES=20 shortens the runs):
//   VL_ROOM_FRAMES=20 valgrind --tool=callgrind --toggle-collect='*RoomFrameOnce*'
//     --toggle-collect='*BareQuadsOnce*' bench_room_draw
// then callgrind_annotate --inclusive=yes: RoomFrameOnce's count divided by its
// frames, less what it spends below the device (Host::Gfx and the driver under
// it), is the engine's share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kInstances = 2000, kTiles = 500;

int Frames()
{
    const char* frames = std::getenv("VL_ROOM_FRAMES");
    return frames && std::atoi(frames) > 0 ? std::atoi(frames) : 300;
}

struct Placement {
    float x, y;
};

// Fixed pseudo-random places inside the room.
std::vector<Placement> Places(int count, uint32_t seed)
{
    std::vector<Placement> places;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float x = float((seed >> 8) % (kWidth - 16));
        seed = seed * 1664525u + 1013904223u;
        places.push_back({x, float((seed >> 8) % (kHeight - 16))});
    }
    return places;
}

GameHarness* g_harness = nullptr;

bool StartRoom()
{
    static const bool started = [] {
        if (!std::getenv("DISPLAY") || !PictureTest_OpenDevice(kWidth, kHeight))
            return false;
        g_harness = new GameHarness();
        vlpack::GameDescription game;
        game.header.windowWidth = kWidth;
        game.header.windowHeight = kHeight;
        vlpack::Image frame;
        frame.width = frame.height = 16;
        for (int i = 0; i < 16 * 16; ++i)
            frame.rgba.insert(frame.rgba.end(), {255, uint8_t(i), 64, 255});
        vlpack::Sprite sprite;
        sprite.name = "spr_block";
        sprite.width = sprite.height = 16;
        sprite.boxRight = sprite.boxBottom = 15;
        sprite.frames = vlpack::PlaceOnPages(game, {frame}, 64);
        game.sprites = {sprite};
        vlpack::Object object = MakeObject("obj_block", {});
        object.sprite = 0;
        game.objects = {object};
        std::vector<vlpack::RoomInstance> instances;
        int id = 100001;
        for (const Placement& p : Places(kInstances, 7))
            instances.push_back(Placed(0, id++, int(p.x), int(p.y)));
        vlpack::Room room = MakeRoom("room", instances);
        room.width = kWidth;
        room.height = kHeight;
        room.flags = 1; // views enabled
        for (int v = 0; v < 2; ++v) {
            room.views[v].visible = true;
            room.views[v].viewWidth = kWidth;
            room.views[v].viewHeight = kHeight;
            room.views[v].portX = v * kWidth / 2;
            room.views[v].portWidth = kWidth / 2;
            room.views[v].portHeight = kHeight;
        }
        int tileId = 10000001;
        for (const Placement& p : Places(kTiles, 11)) {
            vlpack::RoomTile t;
            t.x = int(p.x);
            t.y = int(p.y);
            t.background = 0;
            t.depth = 1000; // behind the instances
            t.id = tileId++;
            room.tiles.push_back(t);
        }
        game.rooms = {room};
        if (!g_harness->Load(game) || Background_AddColour(32, 32, 0xFF40A040u, false) != 0)
            return false;
        AppSurface_Init(kWidth, kHeight);
        g_harness->Start();
        g_RunState.frameWait = 0;
        return true;
    }();
    return started;
}

__attribute__((noinline)) void RoomFrameOnce()
{
    Start_Frame();
    DoAStep();
    End_Frame(false);
}

// The room's quads: per view the tiles, then the sprites (two batches a view).
struct QuadSet {
    NativeTexture* tileTexture = nullptr;
    NativeTexture* spriteTexture = nullptr;
    std::vector<VertexTex> tiles, sprites;
};
QuadSet g_quads;

void AddQuad(std::vector<VertexTex>& out, float x, float y, float u1, float v1, float u2, float v2)
{
    const VertexTex c[6] = {{x, y, 0, 0xFFFFFFFFu, u1, v1},           {x + 16, y, 0, 0xFFFFFFFFu, u2, v1},
                            {x + 16, y + 16, 0, 0xFFFFFFFFu, u2, v2}, {x + 16, y + 16, 0, 0xFFFFFFFFu, u2, v2},
                            {x, y + 16, 0, 0xFFFFFFFFu, u1, v2},      {x, y, 0, 0xFFFFFFFFu, u1, v1}};
    out.insert(out.end(), c, c + 6);
}

bool PrepareQuads()
{
    if (!g_quads.tiles.empty())
        return true;
    RoomFrameOnce(); // the room's first frame makes the application surface
    const TexturePageEntry* entry = Sprite_Get(0)->FrameEntry(0);
    const TextureRecord* page = entry ? GR_Texture_Get(entry->textureId) : nullptr;
    const CBackground* background = Background_Get(0);
    const TexturePageEntry* tileEntry = background->GetEntry();
    const TextureRecord* tiles = GR_Texture_Get(tileEntry ? tileEntry->textureId : background->GetTextureId());
    if (!page || !tiles)
        return false;
    g_quads.spriteTexture = page->native;
    g_quads.tileTexture = tiles->native;
    for (const Placement& p : Places(kTiles, 11))
        AddQuad(g_quads.tiles, p.x, p.y, 0, 0, 16 * tiles->texelWidth, 16 * tiles->texelHeight);
    const float u1 = entry->x * page->texelWidth, v1 = entry->y * page->texelHeight;
    const float u2 = (entry->x + 16) * page->texelWidth, v2 = (entry->y + 16) * page->texelHeight;
    for (const Placement& p : Places(kInstances, 7))
        AddQuad(g_quads.sprites, p.x, p.y, u1, v1, u2, v2);
    return true;
}

__attribute__((noinline)) void BareQuadsOnce()
{
    Start_Frame();
    const int surface = Surface_GetApplicationSurface();
    Surface_SetTarget(0, surface);
    for (int view = 0; view < 2; ++view) {
        GR_D3D_SetViewport(view * kWidth / 2, 0, kWidth / 2, kHeight);
        GR_D3D_SetViewArea(0, 0, kWidth, kHeight, 0);
        for (const auto* set : {&g_quads.tiles, &g_quads.sprites}) {
            NativeTexture* texture = set == &g_quads.tiles ? g_quads.tileTexture : g_quads.spriteTexture;
            auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, 24, int(set->size())));
            if (v)
                std::copy(set->begin(), set->end(), v);
        }
        GraphicsFlush();
    }
    Surface_ResetTarget();
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_D3D_SetViewArea(0, 0, kWidth, kHeight, 0);
    AppSurface_DrawToScreen(surface, 0.0f, 0.0f, float(kWidth), float(kHeight), g_D3D.keepAspect, true);
    End_Frame(false);
}

double ThreadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The main thread's speed now: dependent additions per nanosecond of its CPU
// time, about its clock rate in GHz. On a virtual machine the host may lower
// the clock or share the core, and then the frames' CPU times grow with no
// change in the code; this counter tells such a period from slower code.
double AddChainGHz()
{
    constexpr uint64_t kAdds = 100000;
    uint64_t x = 0;
    const double begin = ThreadCpuMilliseconds();
    for (uint64_t i = 0; i < kAdds; ++i) {
        x += 1;
        __asm__ volatile("" : "+r"(x)); // keeps one addition per step, in order
    }
    return double(kAdds) / ((ThreadCpuMilliseconds() - begin) * 1e6);
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct Medians {
    double wall = 0, cpu = 0;
};

// Runs the body once per iteration; the median frame in wall and in CPU
// milliseconds, and the draw calls of the last frame.
template <class Body>
Medians MeasureFrames(benchmark::State& state, Body body)
{
    std::vector<double> wall, cpu, speed;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = ThreadCpuMilliseconds();
        body();
        cpu.push_back(ThreadCpuMilliseconds() - cpuBegin);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        state.PauseTiming();
        speed.push_back(AddChainGHz());
        state.ResumeTiming();
    }
    const Medians m{Median(wall), Median(cpu)};
    state.counters["median_ms"] = m.wall;
    state.counters["cpu_median_ms"] = m.cpu;
    state.counters["add_chain_ghz"] = Median(speed);
    state.counters["draw_calls"] = g_DebugOverlay.drawBatches;
    return m;
}

Medians g_anchor;

void BM_BareQuads(benchmark::State& state)
{
    if (!StartRoom() || !PrepareQuads()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    g_anchor = MeasureFrames(state, BareQuadsOnce);
}
BENCHMARK(BM_BareQuads)->Iterations(Frames())->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RoomFrame(benchmark::State& state)
{
    if (!StartRoom()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const Medians m = MeasureFrames(state, RoomFrameOnce);
    if (g_anchor.wall > 0 && g_anchor.cpu > 0) {
        state.counters["time_ratio"] = m.wall / g_anchor.wall;
        state.counters["cpu_ratio"] = m.cpu / g_anchor.cpu;
    }
}
BENCHMARK(BM_RoomFrame)->Iterations(Frames())->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
