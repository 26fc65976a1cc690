// CPU cost of one empty frame of the runner (Start_Frame, the step's GPU state
// re-send, End_Frame with present) against its anchor, a bare buffer swap of
// the same shown SDL window, in the same run; the frame reports its time
// ratio to the anchor ("time_ratio"). Needs a display (run under xvfb-run).
// Instructions per iteration:
//   valgrind --tool=callgrind --toggle-collect='*BareSwapOnce*' --toggle-collect='*EmptyFrameOnce*'
//     bench_graphics_frame
// then callgrind_annotate --inclusive=yes: each function's inclusive count
// divided by its 500 iterations, and the frame's over the swap's is the ratio.
// (The benchmarks are built without tail calls, so the swap and End_Frame are
// counted inside the functions that call them last.)
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Run/GameData.h"
#include "Host/Window/HostWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

bool StartGraphics()
{
    static const bool started = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        g_GameHeader.windowWidth = 640;
        g_GameHeader.windowHeight = 480;
        if (!GR_Window_Create(640, 480) || !GR_D3D_Init(640, 480, 0))
            return false;
        GR_D3D_ShowPendingWindow();
        return true;
    }();
    return started;
}

__attribute__((noinline)) void BareSwapOnce() { HostWindow_SwapBuffers(); }

__attribute__((noinline)) void EmptyFrameOnce()
{
    Start_Frame();
    g_GPUState.Reapply();
    End_Frame(true);
}

double g_anchorNanoseconds = 0.0;

template <class Body>
double NanosecondsPerIteration(benchmark::State& state, Body body)
{
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
           static_cast<double>(state.iterations());
}

void BM_BareSwap(benchmark::State& state)
{
    if (!StartGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    g_anchorNanoseconds = NanosecondsPerIteration(state, BareSwapOnce);
}
BENCHMARK(BM_BareSwap)->Iterations(500)->UseRealTime();

void BM_EmptyFrame(benchmark::State& state)
{
    if (!StartGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    const double nanoseconds = NanosecondsPerIteration(state, EmptyFrameOnce);
    if (g_anchorNanoseconds > 0.0)
        state.counters["time_ratio"] = nanoseconds / g_anchorNanoseconds;
}
BENCHMARK(BM_EmptyFrame)->Iterations(500)->UseRealTime();

} // namespace
