// The mixer: 64 looping sources of a 44.1 kHz mono buffer at different
// pitches and 3D positions, mixed into 48 kHz 16-bit stereo in updates of 1600
// frames. The anchor renders the same scene through OpenAL Soft's loopback
// device in the same run; "ns_per_frame" is the mixing thread's CPU time per
// output frame, "vs_openal_soft" ours over the anchor's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <vector>

#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "anchors/OpenALSoftScene.h"

namespace {

constexpr int kSources = 64;
constexpr int kUpdate = 1600;
// Written by the anchor benchmark and read by the engine's, which is registered after it. It stays
// 0 when the anchor is skipped or filtered out, and then no ratio is reported.
double g_anchorNsPerFrame = 0.0;

// Runs from 0.5 for source 0 to 1.484375 for source 63, so no two sources step through the buffer
// at the same rate.
float Pitch(int i) { return 0.5f + float(i) / 64.0f; }

void Position(int i, float* xyz)
{
    // Each source turns 0.7 radians further round the origin, at a distance of 1 to 16 and a
    // height of -2 to 2. Source 0 lands at (0, -2, -1).
    const float angle = float(i) * 0.7f;
    const float distance = 1.0f + float(i % 16);
    xyz[0] = distance * std::sin(angle);
    xyz[1] = float(i % 5) - 2.0f;
    xyz[2] = -distance * std::cos(angle);
}

const std::vector<int16_t>& Samples()
{
    // Built once, on the first call, so both mixers play the same samples and pointers into the
    // vector stay valid.
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> s(44100);
        uint32_t noise = 12345;
        for (size_t i = 0; i < s.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            // A sine of about 440 Hz at 44100 Hz plus noise. The shift leaves 0 to 4095, so the
            // noise is -2048 to 2047 and the sum stays within 10048 of zero, which fits 16 bits.
            s[i] = int16_t(8000.0 * std::sin(double(i) * 0.0627) + double(int32_t(noise >> 20) - 2048));
        }
        return s;
    }();
    return samples;
}

AudioScene Scene() { return {kSources, Samples().data(), int(Samples().size()), 44100, Pitch, Position}; }

// CPU time of the calling thread (both mixers render on it), in nanoseconds.
int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void BM_OpenALSoft_64Sources(benchmark::State& state)
{
    OpenALSoftScene* scene = OpenALSoftScene_Create(Scene());
    if (!scene) {
        state.SkipWithError("OpenAL Soft loopback device not available");
        return;
    }
    std::vector<int16_t> out(size_t(kUpdate) * 2);
    int64_t frames = 0;
    // Read after the set-up, so only the loop's rendering is charged to the frames.
    const int64_t start = ThreadCpuNs();
    for (auto _ : state) {
        OpenALSoftScene_Render(scene, out.data(), kUpdate);
        benchmark::DoNotOptimize(out.data());
        frames += kUpdate;
    }
    // The library may call this function several times while it settles the iteration count; the
    // last call's figure is the one that stays.
    g_anchorNsPerFrame = double(ThreadCpuNs() - start) / double(frames);
    state.counters["ns_per_frame"] = g_anchorNsPerFrame;
    OpenALSoftScene_Destroy(scene);
}
BENCHMARK(BM_OpenALSoft_64Sources)->Unit(benchmark::kMicrosecond);

void BM_OBOpenAL_64Sources(benchmark::State& state)
{
    ALCdevice_null device;
    Panning_Init(&device);
    ALCcontext* context = alcCreateContext(&device, nullptr);
    alcMakeContextCurrent(context);
    const AudioScene scene = Scene();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, scene.samples, scene.frames * 2, scene.frequency);
    std::vector<ALuint> sources(kSources);
    alGenSources(kSources, sources.data());
    for (int i = 0; i < kSources; ++i) {
        float p[3];
        Position(i, p);
        alSourcei(sources[size_t(i)], AL_BUFFER, ALint(buffer));
        alSourcei(sources[size_t(i)], AL_LOOPING, 1);
        alSourcef(sources[size_t(i)], AL_PITCH, Pitch(i));
        alSource3f(sources[size_t(i)], AL_POSITION, p[0], p[1], p[2]);
        alSourcePlay(sources[size_t(i)]);
    }
    // Two values a frame, for left and right.
    std::vector<int16_t> out(size_t(kUpdate) * 2);
    int64_t frames = 0;
    const int64_t start = ThreadCpuNs();
    for (auto _ : state) {
        ALu_MixAndAdvance(&device, out.data(), kUpdate);
        benchmark::DoNotOptimize(out.data());
        frames += kUpdate;
    }
    const double ns = double(ThreadCpuNs() - start) / double(frames);
    state.counters["ns_per_frame"] = ns;
    // Below 1 the engine's mixer used less CPU time per frame than the anchor; 0.5 means half.
    if (g_anchorNsPerFrame > 0.0)
        state.counters["vs_openal_soft"] = ns / g_anchorNsPerFrame;
    // The context is released before it is destroyed, and both happen while the local device still
    // exists.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}
BENCHMARK(BM_OBOpenAL_64Sources)->Unit(benchmark::kMicrosecond);

}
