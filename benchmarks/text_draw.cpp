// Drawing 1,000 short strings per frame with the built-in font and with a
// file font (DejaVu Sans through FreeType), against the anchor: the same
// glyph quads handed straight to the batcher (GR_D3D_DrawQuad) with their
// positions worked out beforehand. The ratio is the cost of the text layer
// (UTF-8 decoding, line splitting, alignment, glyph lookup) over the bare
// quads. Needs a display (run under xvfb-run). The strings lie left of the
// window, so the device clips them and the driver's rasteriser does not swamp
// the figures.
// Engine instructions per glyph: a frame's 1,000 strings (10,000 glyphs) are
// drawn by one call of TextStringsOnce, the anchor's by PrecomputedQuadsOnce:
//   valgrind --tool=callgrind --toggle-collect='*TextStringsOnce*' --toggle-collect='*PrecomputedQuadsOnce*'
//     bench_text_draw --benchmark_filter=BuiltinFont
// then callgrind_annotate --inclusive=yes: each function's count divided by
// its calls (callgrind_annotate --tree=caller shows them) and by 10,000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Host/Window/HostWindow.h"

namespace {

constexpr int kStrings = 1000;
const char* const kText = "Score 4210"; // 10 glyphs

bool Device()
{
    static bool ready = [] {
        Host::WindowDesc desc;
        desc.width = 640;
        desc.height = 480;
        desc.visible = false;
        if (!HostWindow_Init(Host::WindowBackend::SDL) || !HostWindow_Create(desc)) return false;
        g_MainWindow.clientWidth = 640;
        g_MainWindow.clientHeight = 480;
        if (!GR_D3D_Init(640, 480, 0) || !GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize))
            return false;
        Draw_InitDefaults();
        Font_Init();
        std::string folder = std::filesystem::temp_directory_path().string() + "/vl_bench_text_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder + "sans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        Platform_SetSavePrePend(folder);
        return Font_Add("sans.ttf", 12, false, false, 32, 127) == 0 && Font_GetDefault() != nullptr;
    }();
    return ready;
}

void BeginFrame()
{
    Start_Frame();
    GR_D3D_SetViewport(0, 0, 640, 480);
    GR_D3D_SetViewArea(0, 0, 640, 480, 0);
}

void EndFrame()
{
    GraphicsFlush();
    End_Frame(false);
}

void Report(benchmark::State& state)
{
    state.counters["glyphs"] = double(state.iterations()) * kStrings * 10;
    state.counters["ns_per_glyph"] =
        benchmark::Counter(double(state.iterations()) * kStrings * 10, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Quad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
};

__attribute__((noinline)) void PrecomputedQuadsOnce(NativeTexture* texture, const std::vector<Quad>& quads)
{
    for (int i = 0; i < kStrings; ++i) {
        float x = -2000.0f + float(i % 8) * 80, y = float(i / 8 % 40) * 12;
        for (const Quad& q : quads)
            GR_D3D_DrawQuad(texture, x + q.x0, y + q.y0, x + q.x1, y + q.y0, x + q.x1, y + q.y1, x + q.x0, y + q.y1,
                            q.u0, q.v0, q.u1, q.v1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    }
}

__attribute__((noinline)) void TextStringsOnce()
{
    for (int i = 0; i < kStrings; ++i) Text_Draw(-2000.0f + float(i % 8) * 80, float(i / 8 % 40) * 12, kText, -1, -1);
}

// The anchor: the quads of the same strings, positions computed once.
void PrecomputedQuads(benchmark::State& state, int font)
{
    if (!Device()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Text_SetFont(font);
    CFontVL* f = Text_CurrentFont();
    int pageX = 0, pageY = 0, id = -1;
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(f->GetPageEntry());
    id = entry ? entry->textureId : f->GetOwnTexture();
    if (entry) pageX = entry->x, pageY = entry->y;
    const TextureRecord* record = GR_Texture_Get(id);
    std::vector<Quad> quads;
    float pen = 0;
    for (const char* c = kText; *c; ++c) {
        const FontGlyph* g = f->GetGlyph(uint16_t(*c));
        quads.push_back({pen + g->offset, 0, pen + g->offset + g->width, float(g->height),
                         float(pageX + g->x) * record->texelWidth, float(pageY + g->y) * record->texelHeight,
                         float(pageX + g->x + g->width) * record->texelWidth,
                         float(pageY + g->y + g->height) * record->texelHeight});
        pen += g->shift;
    }
    for (auto _ : state) {
        BeginFrame();
        PrecomputedQuadsOnce(record->native, quads);
        EndFrame();
    }
    Report(state);
}

void TextDraw(benchmark::State& state, int font)
{
    if (!Device()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Text_SetFont(font);
    Draw_SetColour(0xFFFFFF);
    for (auto _ : state) {
        BeginFrame();
        TextStringsOnce();
        EndFrame();
    }
    Report(state);
}

// Word wrap of a run of 100,000 spaces between two words (at 200 pixels, in
// the built-in font): every space is looked at a bounded number of times, so
// the call stays within a few times one pass over the text.
void WrapSpaces(benchmark::State& state)
{
    if (!Device()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Text_SetFont(-1);
    const std::string text = "start" + std::string(100000, ' ') + "end" + std::string(100000, ' ');
    for (auto _ : state)
        benchmark::DoNotOptimize(Text_Height(text.c_str(), -1, 200));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK(WrapSpaces)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PrecomputedQuads, BuiltinFont, -1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TextDraw, BuiltinFont, -1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PrecomputedQuads, FileFont, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TextDraw, FileFont, 0)->Unit(benchmark::kMicrosecond);
