// The real game's frame, headless as "-headless" runs it (the compiled game,
// the recording device keeping no calls), driven by a key recording (support/GameRecordings.h)
// through the runner's own playback ("-playback"), in the game's own 800 x 600
// window and in a player's 1280 x 720 screen (the game goes full screen and
// sizes its view to the window: 1.9 times the area):
//   BM_GameFrames/Idle_<size>  walk_and_grab.rec up to its step 1204 (title, "play",
//                       the player walks out of the start area and stands),
//                       then 600 frames with no key down: idle at the start pocket;
//   BM_GameFrames/Play_<size>  letter_and_ladder.rec: its opening (857 steps), then the
//                       next 600 frames of play (the passage to the mailbox corner,
//                       the mailbox pulled loose).
// Only the 600 frames are the measure (MeasuredFrames). Instructions per frame:
//   valgrind --tool=callgrind --toggle-collect='*MeasuredFrames*' --callgrind-out-file=cg.out
//     build/test/benchmarks/bench_game_frames --benchmark_filter=BM_GameFrames/Idle_800x600
//   callgrind_annotate --inclusive=yes cg.out | grep MeasuredFrames   (then divide by 600)
// and the same with Play_800x600, Idle_1280x720 and Play_1280x720. The player's
// place after the frames is printed in full, so that a change of speed shows it
// changed nothing; the game's `randomize` seeds the generator with a count, so
// that runs repeat. The counters view_w and view_h give the view the game chose.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Option/Option_CommandLine.h"
#include "HeadlessGame.h"
#include "game/Game_Runtime.h"
#include "support/GameRecordings.h"
#include "support/TestPaths.h"

namespace {

constexpr int kMeasured = 600;

struct Route {
    const char* recording; // the key script (support/GameRecordings.h)
    int steps;             // steps of the recording played before the measure (-1: all of them)
    int before;            // frames run before the measure
};
constexpr Route kIdle = {"walk_and_grab.rec", 1204, 1204};
constexpr Route kPlay = {"letter_and_ladder.rec", -1, 857};

// The recording's first steps (all of them for -1) in a fresh save area, under
// its own name: once its records end, no key is down.
void PlaceRecording(const Route& route)
{
    const std::string area = TestPaths::MakeTempDir("game_frames");
    WriteGameRecording(route.recording, area, route.steps);
    Platform_SetSavePrePend(area + "/");
}

// The game booted with the recording playing back from its first step; its
// random numbers the same in every run.
void Boot(GameHarness& harness, const Route& route, int width, int height)
{
    if (!HeadlessGame_StartDevice(width, height) || !harness.LoadCompiledGame(CompiledGame_FillLink)) std::abort();
    AppSurface_Init(width, height);
    HeadlessGame_Repeatable();
    PlaceRecording(route);
    if (LoadSave_ExistingPath(route.recording, true).empty()) std::abort();
    g_Options.playback = true;
    g_Options.recordFile = route.recording;
    IO_Init();
    if (!IO_PlayingBack()) std::abort();
    harness.Start();
    g_RunState.frameWait = 0;
}

__attribute__((noinline)) void MeasuredFrames(GameHarness& harness) { HeadlessGame_RunFrames(harness, kMeasured); }

void BM_GameFrames(benchmark::State& state, const Route& route, int width, int height)
{
    CInstance* man = nullptr;
    double x = 0, y = 0, z = 0, viewWidth = 0, viewHeight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameHarness harness;
        Boot(harness, route, width, height);
        HeadlessGame_RunFrames(harness, route.before);
        state.ResumeTiming();
        MeasuredFrames(harness);
        state.PauseTiming();
        man = harness.FirstInstanceOf(OBJ_man);
        if (man == nullptr) std::abort();
        x = man->x;
        y = man->y;
        z = GameCode_Get(man, VAR_z).Real();
        viewWidth = GameCode_GetBuiltin(man, BVAR_view_wview, 0).Real();
        viewHeight = GameCode_GetBuiltin(man, BVAR_view_hview, 0).Real();
        harness.End();
        IO_Shutdown();
        state.ResumeTiming();
    }
    g_Options.playback = false;
    g_Options.recordFile.clear();
    Platform_SetSavePrePend("");
    std::printf("%s in %dx%d: the player at %.17g %.17g %.17g\n", route.recording, width, height, x, y, z);
    state.counters["man_x"] = x;
    state.counters["man_y"] = y;
    state.counters["man_z"] = z;
    state.counters["view_w"] = viewWidth;
    state.counters["view_h"] = viewHeight;
    state.counters["frame_time"] = benchmark::Counter(double(state.iterations()) * kMeasured,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_GameFrames, Idle_800x600, kIdle, 800, 600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_GameFrames, Play_800x600, kPlay, 800, 600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_GameFrames, Idle_1280x720, kIdle, 1280, 720)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_GameFrames, Play_1280x720, kPlay, 1280, 720)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
