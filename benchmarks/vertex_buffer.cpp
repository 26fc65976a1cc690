// 100,000 coloured, textured vertices (a triangle list of small triangles
// over an 800 x 600 window) drawn each frame from a script vertex buffer,
// whole frames with present; the scene of benchmarks/anchors/love_vertices,
// which vertex_buffer_vs_love.sh runs alternately with this one.
//   BM_FrozenBuffer: the buffer is written once and frozen; each frame submits it.
//   BM_BuiltEachFrame/0: each frame writes the vertices again through the
//     vertex_position, vertex_colour and vertex_texcoord built-ins (the
//     checking writers) and submits them; /1: the same with the fast writers
//     of release mode.
// The built-ins are called by index through CallBuiltin, as compiled code
// calls them. Counters per frame as in bench_sprites: "cpu_us", "wall_us",
// "draw_us" (the main thread's CPU from the first write to the batch's flush).
#include "BenchWindow.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_VertexBuffer.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kVertices = 100000;

struct Corner {
    float x, y, u, v;
    uint32_t colour; // script colour 0xBBGGRR
};

// The same triangles as the LOVE scene: a linear congruential walk places
// each one, its three corners 6 pixels apart, coloured by the walk.
std::vector<Corner> Corners()
{
    std::vector<Corner> corners(kVertices);
    uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    static const float kDx[3] = {0, 6, 0}, kDy[3] = {0, 0, 6};
    for (int t = 0; t + 2 < kVertices; t += 3) {
        const float x = float(next() % 794), y = float(next() % 594);
        const uint32_t colour = next() | uint32_t(next()) << 15;
        for (int k = 0; k < 3; ++k)
            corners[size_t(t + k)] = Corner{x + kDx[k], y + kDy[k], kDx[k] / 6, kDy[k] / 6, colour & 0xFFFFFF};
    }
    corners[kVertices - 1] = corners[0];
    return corners;
}

struct Scene {
    int position = -1, colour = -1, texcoord = -1, begin = -1, end = -1, submit = -1, freeze = -1;
    double format = -1, texture = -1;
    std::vector<Corner> corners;
};

int Index(const char* name)
{
    int id = -1;
    Function_Find(name, &id);
    return id;
}

double Call(int index, std::vector<RValue> args)
{
    RValue result;
    RValue_SetUndefined(&result);
    CallBuiltin(nullptr, nullptr, &result, int(args.size()), index, args.data());
    const double v = RValue_Kind(&result) == KIND_NUMBER ? result.val : -1;
    RValue_Free(&result);
    return v;
}

RValue Num(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

Scene* StartScene()
{
    static Scene* const scene = []() -> Scene* {
        if (!BenchWindow_Open())
            return nullptr;
        VertexFormat_RegisterFunctions();
        VertexBuffer_RegisterFunctions();
        auto* s = new Scene();
        s->position = Index("vertex_position");
        s->colour = Index("vertex_colour");
        s->texcoord = Index("vertex_texcoord");
        s->begin = Index("vertex_begin");
        s->end = Index("vertex_end");
        s->submit = Index("vertex_submit");
        s->freeze = Index("vertex_freeze");
        Call(Index("vertex_format_begin"), {});
        Call(Index("vertex_format_add_position"), {});
        Call(Index("vertex_format_add_colour"), {});
        Call(Index("vertex_format_add_texcoord"), {});
        s->format = Call(Index("vertex_format_end"), {});
        std::vector<uint32_t> pixels(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[size_t(y * 16 + x)] = ((x / 4 + y / 4) % 2) ? 0xFFFFFFFFu : 0xFF808080u;
        s->texture = GR_Texture_CreateFromPixels(16, 16, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4);
        s->corners = Corners();
        return s;
    }();
    return scene;
}

// Writes the scene's vertices, moved by (dx, 0), into the buffer through the built-ins.
void Write(const Scene& s, double buffer, float dx)
{
    Call(s.begin, {Num(buffer), Num(s.format)});
    RValue args[3];
    for (const Corner& c : s.corners) {
        RValue result;
        RValue_SetUndefined(&result);
        args[0] = Num(buffer), args[1] = Num(c.x + dx), args[2] = Num(c.y);
        CallBuiltin(nullptr, nullptr, &result, 3, s.position, args);
        args[0] = Num(buffer), args[1] = Num(c.colour), args[2] = Num(1);
        CallBuiltin(nullptr, nullptr, &result, 3, s.colour, args);
        args[0] = Num(buffer), args[1] = Num(c.u), args[2] = Num(c.v);
        CallBuiltin(nullptr, nullptr, &result, 3, s.texcoord, args);
    }
    Call(s.end, {Num(buffer)});
}

// One whole frame: start, draw (timed into *draw), flush, end with present.
template <class Draw>
bool Frame(benchmark::State& state, double* cpu, double* wall, double* draw, Draw&& body)
{
    const double w0 = BenchWallSeconds();
    const double t0 = BenchThreadSeconds();
    if (!Start_Frame()) {
        state.SkipWithError("frame refused");
        return false;
    }
    const double t1 = BenchThreadSeconds();
    body();
    GraphicsFlush();
    const double t2 = BenchThreadSeconds();
    End_Frame(true);
    *cpu += BenchThreadSeconds() - t0;
    *wall += BenchWallSeconds() - w0;
    *draw += t2 - t1;
    return true;
}

void Report(benchmark::State& state, double cpu, double wall, double draw)
{
    const double frames = double(state.iterations());
    state.counters["cpu_us"] = cpu / frames * 1e6;
    state.counters["wall_us"] = wall / frames * 1e6;
    state.counters["draw_us"] = draw / frames * 1e6;
}

void BM_FrozenBuffer(benchmark::State& state)
{
    Scene* s = StartScene();
    if (!s) {
        state.SkipWithError("no device");
        return;
    }
    static double buffer = -1;
    if (buffer < 0) {
        buffer = Call(Index("vertex_create_buffer"), {});
        Write(*s, buffer, 0);
        Call(s->freeze, {Num(buffer)});
    }
    double cpu = 0, wall = 0, draw = 0;
    for (auto _ : state)
        if (!Frame(state, &cpu, &wall, &draw, [&] { Call(s->submit, {Num(buffer), Num(PRIM_TRIANGLELIST), Num(s->texture)}); }))
            return;
    Report(state, cpu, wall, draw);
}
BENCHMARK(BM_FrozenBuffer)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_BuiltEachFrame(benchmark::State& state)
{
    Scene* s = StartScene();
    if (!s) {
        state.SkipWithError("no device");
        return;
    }
    VertexBuffer_SelectWriters(state.range(0) == 0);
    static double buffer = -1;
    if (buffer < 0)
        buffer = Call(Index("vertex_create_buffer"), {});
    double cpu = 0, wall = 0, draw = 0;
    int frame = 0;
    for (auto _ : state) {
        const bool ok = Frame(state, &cpu, &wall, &draw, [&] {
            Write(*s, buffer, float(frame % 8));
            Call(s->submit, {Num(buffer), Num(PRIM_TRIANGLELIST), Num(s->texture)});
        });
        if (!ok)
            return;
        ++frame;
    }
    VertexBuffer_SelectWriters(true);
    Report(state, cpu, wall, draw);
}
BENCHMARK(BM_BuiltEachFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
