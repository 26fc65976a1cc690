// A tile layer scrolled by a 1280 x 720 view: one tilemap of 16 x 16 tiles
// (64 x 64, 256 x 256 or 1024 x 1024 cells, every cell a tile with mixed
// mirror, flip and rotate bits) drawn a frame through Layer_DrawTilemap, the
// view moving 3 pixels right and 2 down each frame. Only the cells under the
// view are visited, so the cost per frame should not depend on the map's size.
// Counters: "draw_calls" and "tiles" (quads written) per frame.
//
// The engine's own instructions per frame for the tile layer, the device
// excluded: with DISPLAY unset (the recording device),
//   valgrind --tool=callgrind --toggle-collect='*TilemapFrame*' bench_tilemap
//   callgrind_annotate --inclusive=yes callgrind.out.<pid>
// then (inclusive of TilemapFrame - inclusive of the device's calls under it) / frames.
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_LayerDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kViewWidth = 1280, kViewHeight = 720, kTile = 16;

// Frame table of four tiles, one frame each: tile i shows tile i.
const int32_t kFrameTable[4] = {0, 1, 2, 3};

int g_tileset = -1;

bool StartGraphics()
{
    static const bool started = [] {
        g_Options.headless = std::getenv("DISPLAY") == nullptr;
        g_GameHeader.windowWidth = 640;
        g_GameHeader.windowHeight = 480;
        if (!GR_Window_Create(640, 480) || !GR_D3D_Init(640, 480, 0))
            return false;
        GR_D3D_ShowPendingWindow();
        Draw_InitDefaults();
        g_tileset = Background_AddNew();
        CBackground* set = Background_Get(g_tileset);
        set->CreateColour(64, 16, 0x808080, true);
        const int32_t words[9] = {kTile, kTile, 0, 0, 4, 4, 1, 0, 0};
        std::copy(words, words + 9, set->tileSet);
        set->tileData = reinterpret_cast<const uint8_t*>(kFrameTable);
        return true;
    }();
    return started;
}

__attribute__((noinline)) void TilemapFrame(CLayer* layer, CLayerTilemapElement* tilemap)
{
    Layer_DrawTilemap(layer, tilemap, 0, 0, 0);
    GraphicsFlush();
}

void BM_TileLayer(benchmark::State& state)
{
    if (!StartGraphics()) {
        state.SkipWithError("no graphics device");
        return;
    }
    const int32_t side = int32_t(state.range(0));
    std::vector<uint32_t> cells(size_t(side) * size_t(side));
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint32_t(1 + i % 3) | (uint32_t(i * 7 % 8) << 28);
    CLayer layer;
    CLayerTilemapElement tilemap;
    tilemap.kind = eLayerElement_Tilemap;
    tilemap.tileset = g_tileset;
    tilemap.width = tilemap.height = side;
    tilemap.cells = cells.data();
    const int32_t span = std::max(side * kTile - kViewWidth, 1), spanY = std::max(side * kTile - kViewHeight, 1);
    uint64_t drawCalls = 0, frame = 0, tiles = 0;
    for (auto _ : state) {
        const int32_t x = int32_t(frame * 3 % uint64_t(span)), y = int32_t(frame * 2 % uint64_t(spanY));
        g_View.bounds = ViewBounds{x, y, x + kViewWidth, y + kViewHeight};
        // The cells the view covers, whole or in part (every cell holds a tile).
        tiles += uint64_t(std::min((x + kViewWidth + kTile) / kTile, side) - x / kTile) *
                 uint64_t(std::min((y + kViewHeight + kTile) / kTile, side) - y / kTile);
        Start_Frame();
        TilemapFrame(&layer, &tilemap);
        drawCalls += g_DebugOverlay.drawBatches;
        End_Frame(true);
        state.PauseTiming();
        HostGraphics_ClearRecordedCalls(GR_D3D_Device());
        state.ResumeTiming();
        ++frame;
    }
    const double frames = double(state.iterations());
    state.counters["draw_calls"] = double(drawCalls) / frames;
    state.counters["tiles"] = double(tiles) / frames;
}
BENCHMARK(BM_TileLayer)->Arg(64)->Arg(256)->Arg(1024)->Iterations(200)->UseRealTime();

} // namespace
