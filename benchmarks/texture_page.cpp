// Decoding and uploading a 2048 x 2048 texture page (the PNG image of a TXTR
// page) against libpng's own decode of the same file in the same run. Needs a
// display (run under xvfb-run). Compare DecodeAndUploadPage (made at once,
// with the full mip chain) and DecodeAndUploadPageOneLevel (made on first
// use with the page record's level count of 1) with LibpngDecode: the goal is
// at most 1.2 times the bare decode. Compare the medians of
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/test/benchmarks/bench_texture_page
//       --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// (one command line)
// and note /proc/loadavg. Times are wall-clock: a page is decoded on a second
// thread while the first fills the texture. Each iteration frees its page, so
// (as with the anchor's reused pixel buffer) the memory is warm: the device
// takes the released texture's storage again. A page whose storage is new
// costs more on a machine where first touches of memory are slow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Window/HostWindow.h"

namespace {

constexpr int Side = 2048;

// A page of packed sprites: soft discs and gradient boxes on transparency.
const std::vector<uint8_t>& PagePNG()
{
    static std::vector<uint8_t> file = [] {
        std::vector<uint8_t> rgba(size_t(Side) * Side * 4, 0);
        for (int cell = 0; cell < 256; ++cell) {
            int cx = (cell % 16) * 128, cy = (cell / 16) * 128;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x) {
                    uint8_t* p = &rgba[(size_t(cy + y) * Side + size_t(cx + x)) * 4];
                    float dx = (x - 60) / 60.0f, dy = (y - 60) / 60.0f, r = std::sqrt(dx * dx + dy * dy);
                    bool disc = cell % 2 == 0;
                    if (disc && r > 1.0f)
                        continue;
                    p[0] = uint8_t(cell * 7 + x);
                    p[1] = uint8_t(cell * 13 + y);
                    p[2] = uint8_t(cell * 29);
                    p[3] = disc ? uint8_t(255 * (1.0f - r * r)) : 255;
                }
        }
        std::vector<uint8_t> bytes;
        PNG_EncodeRGBA(rgba.data(), Side, Side, &bytes);
        return bytes;
    }();
    return file;
}

bool Device()
{
    static bool ready = [] {
        Host::WindowDesc desc;
        desc.width = 64;
        desc.height = 64;
        desc.visible = false;
        return HostWindow_Init(Host::WindowBackend::SDL) && HostWindow_Create(desc) && GR_D3D_Init(64, 64, 0);
    }();
    return ready;
}

void Report(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * Side * Side * 4);
    state.counters["file_KiB"] = double(PagePNG().size()) / 1024.0;
}

// The anchor: libpng decoding the file into blue-green-red-alpha pixels.
void LibpngDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PagePNG();
    std::vector<uint8_t> pixels(size_t(Side) * Side * 4);
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    Report(state);
}
BENCHMARK(LibpngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodePage(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PagePNG();
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* pixels = Image_DecodePNG(file.data(), file.size(), &w, &h, false);
        benchmark::DoNotOptimize(pixels);
        ReadPNG_Free(pixels);
    }
    Report(state);
}
BENCHMARK(DecodePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// What loading the game does per page: decode, create the device texture,
// upload. Made at once a page gets the full mip chain; made on demand
// (the record keeps the file, the first use decodes and uploads it) the page
// record's level count, 1 here.
void CreatePages(benchmark::State& state, bool onDemand)
{
    if (!Device()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const std::vector<uint8_t>& file = PagePNG();
    GR_Texture_SetCreateOnDemand(onDemand);
    const uint32_t levels = onDemand ? 1u : 12u;
    for (auto _ : state) {
        int id = GR_Texture_CreateFromPage(file.data(), file.size(), 0, false);
        NativeTexture* native = GR_Texture_GetNative(id);
        GR_NativeTexture_Ensure(native);
        if (!native || !native->texture || native->texture->GetLevelCount() != levels)
            state.SkipWithError("texture creation failed");
        GR_Texture_Free(id);
    }
    GR_Texture_SetCreateOnDemand(false);
    Report(state);
}

void DecodeAndUploadPage(benchmark::State& state)
{
    CreatePages(state, false);
}
BENCHMARK(DecodeAndUploadPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodeAndUploadPageOneLevel(benchmark::State& state)
{
    CreatePages(state, true);
}
BENCHMARK(DecodeAndUploadPageOneLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
