// 10,000 live particles of one type whose colour and size change over their
// life (three colours, growing, fading, moving and turning), kept at that
// count by a stream, in an 800 x 600 frame: main-thread CPU time of the
// update (ParticleSystem_UpdateAll) and of the drawing (ParticleSystem_Draw
// up to the flush) per frame, and per particle.
//
// Under a display (xvfb-run) the device is OpenGL; without one it is the
// recording device. Counters: "particles", "ns_per_particle".
#include "BenchWindow.h"
#include "Files/Base/Random.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Particle/Particle_System.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kParticles = 10000;
constexpr int kLife = 100;

int32_t g_system = -1;

bool StartScene()
{
    static const bool started = [] {
        if (!BenchWindow_Open())
            return false;
        Particle_FreeAll();
        Particle_InitTextures();
        Random_SetSeed(1);
        const int32_t type = ParticleType_Create();
        ParticleType_SetShape(type, PT_SHAPE_SPHERE);
        ParticleType_SetSize(type, 0.1f, 0.2f, 0.002f, 0);
        ParticleType_SetColour3(type, 0x40A0FF, 0x40FF40, 0xFF4040);
        ParticleType_SetAlpha3(type, 1, 0.8f, 0);
        ParticleType_SetSpeed(type, 0.5f, 2, 0, 0);
        ParticleType_SetDirection(type, 0, 360, 0, 0);
        ParticleType_SetOrientation(type, 0, 360, 2, 0, false);
        ParticleType_SetLife(type, kLife, kLife);
        g_system = ParticleSystem_Create(-1, true);
        const int32_t emitter = ParticleEmitter_Create(g_system);
        ParticleEmitter_SetRegion(g_system, emitter, 100, 700, 100, 500, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
        // A full life's worth of particles, then a stream that replaces those that die.
        for (int age = 0; age < kLife; ++age) {
            ParticleEmitter_Burst(g_system, emitter, type, kParticles / kLife);
            ParticleSystem_UpdateAll();
        }
        ParticleEmitter_SetStream(g_system, emitter, type, kParticles / kLife);
        return true;
    }();
    return started;
}

void BM_ParticleFrame(benchmark::State& state)
{
    if (!StartScene()) {
        state.SkipWithError("no device");
        return;
    }
    double update = 0, draw = 0;
    for (auto _ : state) {
        if (!Start_Frame()) {
            state.SkipWithError("frame refused");
            return;
        }
        const double t0 = BenchThreadSeconds();
        ParticleSystem_UpdateAll();
        const double t1 = BenchThreadSeconds();
        ParticleSystem_Draw(g_system);
        GraphicsFlush();
        const double t2 = BenchThreadSeconds();
        End_Frame(false);
        update += t1 - t0;
        draw += t2 - t1;
    }
    const double frames = double(state.iterations());
    const double count = ParticleSystem_CountParticles(g_system);
    state.counters["particles"] = count;
    state.counters["update_us"] = update / frames * 1e6;
    state.counters["draw_us"] = draw / frames * 1e6;
    state.counters["ns_per_particle"] = (update + draw) / frames / count * 1e9;
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
