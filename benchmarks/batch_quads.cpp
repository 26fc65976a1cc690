// 10,000 textured quads a frame from two texture pages (5,000 from each, in
// page order) drawn through the vertex batcher (GR_TPE_Draw), against the
// anchor: the same quads, with the same corner and texture-coordinate
// arithmetic, each drawn by its own DrawPrimitiveUP call, in the same run.
// Both frames are whole (Start_Frame, the quads, End_Frame with present);
// the quads are 8 x 8 pixels, so that the software rasteriser under Xvfb
// does not hide the cost of the calls.
// Counters: "draw_calls" per frame, "page_changes" per frame and, on the
// batched frame, "time_ratio" to the anchor.
//
// Under a display (xvfb-run) the device is OpenGL; without one it is the
// recording device. The engine's own instructions per quad, the device
// excluded: with DISPLAY unset,
//   valgrind --tool=callgrind --toggle-collect='*::BatchedQuads()' bench_batch_quads \
//     --benchmark_filter=BM_BatchedQuads
//   callgrind_annotate --inclusive=yes callgrind.out.<pid>
// then (inclusive of BatchedQuads - inclusive of the device's calls made
// under it) / (50 frames x 10,000).
// The pattern names the function alone: '*BatchedQuads*' also matches
// BM_BatchedQuads, whose entry turns collection on and BatchedQuads' entry off.
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Quads = 10000;
constexpr int PerPage = Quads / 2;
constexpr int EntriesPerPage = 16;

struct Scene {
    int pages[2] = {-1, -1};
    TexturePageEntry entries[2][EntriesPerPage];
    float x[Quads], y[Quads];
};

Scene* g_scene = nullptr;

bool StartGraphics()
{
    static const bool started = [] {
        // Without a display: the recording device, no window.
        g_Options.headless = std::getenv("DISPLAY") == nullptr;
        g_GameHeader.windowWidth = 640;
        g_GameHeader.windowHeight = 480;
        if (!GR_Window_Create(640, 480) || !GR_D3D_Init(640, 480, 0))
            return false;
        GR_D3D_ShowPendingWindow();
        Draw_InitDefaults();
        static Scene scene;
        std::vector<uint32_t> pixels(256 * 256);
        for (int p = 0; p < 2; ++p) {
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = 0xFF000000u | uint32_t(i * (p ? 7919u : 104729u));
            scene.pages[p] = GR_Texture_CreateFromPixels(256, 256, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4);
            for (int e = 0; e < EntriesPerPage; ++e)
                scene.entries[p][e] = TexturePageEntry{int16_t((e % 4) * 64), int16_t((e / 4) * 64), 8, 8, 1, 1, 8, 8,
                                                       10, 10, int16_t(scene.pages[p])};
        }
        for (int i = 0; i < Quads; ++i) {
            scene.x[i] = float((i * 37) % 600);
            scene.y[i] = float((i * 53) % 440);
        }
        g_scene = &scene;
        return true;
    }();
    return started;
}

// Keeps the recording device's call list from growing over the run.
void ForgetRecordedCalls() { HostGraphics_ClearRecordedCalls(GR_D3D_Device()); }

__attribute__((noinline)) void BatchedQuads()
{
    const Scene& s = *g_scene;
    for (int i = 0; i < Quads; ++i)
        GR_TPE_Draw(const_cast<TexturePageEntry*>(&s.entries[i / PerPage][i % EntriesPerPage]), s.x[i], s.y[i]);
    GraphicsFlush();
}

// The same quads, one user-memory draw call each.
__attribute__((noinline)) void UnbatchedQuads()
{
    const Scene& s = *g_scene;
    Host::GraphicsDevice* device = GR_D3D_Device();
    device->SetFVF(GR_D3D_StrideToFVF(24));
    const float z = g_RenderShadows.depth2D;
    const uint32_t colour = ColourAlpha_ToARGB(0xFFFFFF, Draw_GetAlpha());
    for (int i = 0; i < Quads; ++i) {
        const TexturePageEntry& e = s.entries[i / PerPage][i % EntriesPerPage];
        const TextureRecord* r = GR_Texture_Get(e.textureId);
        GR_D3D_SetTexture(0, r->native);
        const float left = s.x[i] + e.xOffset, top = s.y[i] + e.yOffset;
        const float right = left + e.cropWidth, bottom = top + e.cropHeight;
        const float u0 = e.x * r->texelWidth, v0 = e.y * r->texelHeight;
        const float u1 = (e.x + e.width) * r->texelWidth, v1 = (e.y + e.height) * r->texelHeight;
        const VertexTex quad[6] = {{left, top, z, colour, u0, v0},     {right, top, z, colour, u1, v0},
                                   {right, bottom, z, colour, u1, v1}, {right, bottom, z, colour, u1, v1},
                                   {left, bottom, z, colour, u0, v1},  {left, top, z, colour, u0, v0}};
        device->DrawPrimitiveUP(PRIM_TRIANGLELIST, 2, quad, sizeof(VertexTex));
        ++g_DebugOverlay.drawBatches;
    }
}

double g_anchorNanoseconds = 0.0;

template <class Body>
void RunFrames(benchmark::State& state, Body body, double* nanosecondsPerFrame)
{
    uint64_t drawCalls = 0;
    std::chrono::nanoseconds elapsed{0};
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Start_Frame();
        body();
        drawCalls += g_DebugOverlay.drawBatches;
        End_Frame(true);
        elapsed += std::chrono::steady_clock::now() - begin;
        state.PauseTiming();
        ForgetRecordedCalls();
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    *nanosecondsPerFrame = static_cast<double>(elapsed.count()) / frames;
    state.counters["draw_calls"] = static_cast<double>(drawCalls) / frames;
    state.counters["page_changes"] = 2; // the first page's bind and the change to the second
    state.counters["ns_per_quad"] = *nanosecondsPerFrame / Quads;
}

void BM_UnbatchedQuads(benchmark::State& state)
{
    if (!StartGraphics()) {
        state.SkipWithError("no graphics device");
        return;
    }
    RunFrames(state, UnbatchedQuads, &g_anchorNanoseconds);
}
BENCHMARK(BM_UnbatchedQuads)->Iterations(50)->UseRealTime();

void BM_BatchedQuads(benchmark::State& state)
{
    if (!StartGraphics()) {
        state.SkipWithError("no graphics device");
        return;
    }
    double nanoseconds = 0.0;
    RunFrames(state, BatchedQuads, &nanoseconds);
    if (g_anchorNanoseconds > 0.0)
        state.counters["time_ratio"] = nanoseconds / g_anchorNanoseconds;
}
BENCHMARK(BM_BatchedQuads)->Iterations(50)->UseRealTime();

} // namespace
