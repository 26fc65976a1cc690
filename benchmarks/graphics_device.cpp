// CPU cost of the OpenGL device's user-pointer draw: one DrawPrimitiveUP of a
// two-triangle quad (24-byte position, colour, uv vertices), the call the
// sprite batcher makes per batch. Needs a display (run under xvfb-run).
// Instructions per call:
//   valgrind --tool=callgrind --toggle-collect='*DrawPrimitiveUPQuad*'
//     bench_graphics_device --benchmark_filter='FirstDraw|DrawPrimitiveUPQuad'
// then divide the collected total by the 20000 iterations. FirstDraw runs the
// first draw, which compiles the shader, outside the collected function.
// VertexBufferQuad is measured the same way.
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Window/HostWindow.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Host;
using namespace Host::Gfx;

namespace {

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

GraphicsDevice* Device()
{
    static GraphicsDevice* device = [] {
        GraphicsDevice* created = nullptr;
        WindowDesc desc;
        desc.width = 256;
        desc.height = 256;
        desc.visible = false;
        if (!HostWindow_Init(WindowBackend::SDL) || !HostWindow_Create(desc) || !HostGraphics_Init(GraphicsBackend::OpenGL))
            return created;
        PresentParameters params;
        params.BackBufferWidth = 256;
        params.BackBufferHeight = 256;
        if (HostGraphics_CreateDevice(0, CREATE_HARDWARE_VERTEXPROCESSING, &params, &created) != OK)
            return created;
        Matrix projection;
        projection.m[0][0] = 2.0f / 256;
        projection.m[1][1] = -2.0f / 256;
        projection.m[2][2] = projection.m[3][3] = 1.0f;
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
        created->SetTransform(TS_PROJECTION, &projection);
        created->SetRenderState(RS_LIGHTING, 0);
        created->SetRenderState(RS_ALPHABLENDENABLE, 1);
        created->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        created->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        created->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        created->BeginScene();
        return created;
    }();
    return device;
}

const Vertex Quad[6] = {{8, 8, 0, 0xFFFFFFFFu, 0, 0},  {24, 8, 0, 0xFFFFFFFFu, 1, 0}, {8, 24, 0, 0xFFFFFFFFu, 0, 1},
                        {24, 8, 0, 0xFFFFFFFFu, 1, 0}, {24, 24, 0, 0xFFFFFFFFu, 1, 1}, {8, 24, 0, 0xFFFFFFFFu, 0, 1}};

void FirstDraw(benchmark::State& state)
{
    GraphicsDevice* device = Device();
    if (!device) {
        state.SkipWithError("no OpenGL window (run under xvfb-run)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, Quad, sizeof(Vertex)));
}
BENCHMARK(FirstDraw)->Iterations(1);

void DrawPrimitiveUPQuad(benchmark::State& state)
{
    GraphicsDevice* device = Device();
    if (!device) {
        state.SkipWithError("no OpenGL window (run under xvfb-run)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, Quad, sizeof(Vertex)));
}
BENCHMARK(DrawPrimitiveUPQuad)->Iterations(20000);

// The same quad through the engine's default path: a dynamic ring buffer
// locked from its used part (discarding when it wraps), written, unlocked and
// drawn with DrawPrimitive.
void VertexBufferQuad(benchmark::State& state)
{
    GraphicsDevice* device = Device();
    if (!device) {
        state.SkipWithError("no OpenGL window (run under xvfb-run)");
        return;
    }
    const uint32_t capacity = 294912;
    GraphicsVertexBuffer* ring = nullptr;
    device->CreateVertexBuffer(capacity, USAGE_DYNAMIC | USAGE_WRITEONLY, 0, POOL_SYSTEMMEM, &ring);
    uint32_t used = 0;
    for (auto _ : state) {
        if (used + sizeof Quad > capacity)
            used = 0;
        void* data = nullptr;
        ring->Lock(used, capacity - used, &data, used == 0 ? LOCK_DISCARD : LOCK_NOOVERWRITE);
        std::memcpy(data, Quad, sizeof Quad);
        ring->Unlock();
        device->SetStreamSource(0, ring, used, sizeof(Vertex));
        benchmark::DoNotOptimize(device->DrawPrimitive(PT_TRIANGLELIST, 0, 2));
        used += sizeof Quad;
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    ring->Release();
}
BENCHMARK(VertexBufferQuad)->Iterations(20000);

} // namespace
