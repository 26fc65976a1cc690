// Cost of a profiler mark site: the byte test when profiling is off, and a
// BeginMark/EndMark pair (three clock reads) when it records.
#include "Files/Base/Timing.h"
#include "Files/Debug/Debug_Profiler.h"

#include <benchmark/benchmark.h>

namespace {

void MarkSite()
{
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_HANDLE_STEP);
    benchmark::ClobberMemory();
    if (g_ProfilerActive)
        g_Profiler.EndMark();
}

void BM_MarkSiteProfilingOff(benchmark::State& state)
{
    g_ProfilerActive = 0;
    for (auto _ : state)
        MarkSite();
}
BENCHMARK(BM_MarkSiteProfilingOff);

void BM_MarkSiteRecording(benchmark::State& state)
{
    Timing_Init();
    g_Profiler.Init("/dev/null", 0);
    g_Profiler.FrameBegin();
    for (auto _ : state)
        MarkSite();
    g_Profiler.FrameEnd();
    g_Profiler.Free();
}
BENCHMARK(BM_MarkSiteRecording);

} // namespace
