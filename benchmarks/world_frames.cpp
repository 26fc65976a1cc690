// The whole game from boot, headless as "-headless" runs it (no window, the
// recording device keeping no calls): the room's start places the layout, the
// camera stands at the player's start, and 600 frames run. BM_WorldFrames/0 is
// the game as it is; BM_WorldFrames/1 has every culled-away object doubled
// (each object the first case ends up culling is created once more at its
// place right after the boot, so culling takes twice as many away). Culling
// exists to keep the frame flat: the second case's frames should cost less
// than 10 % more. Counters: frame_time (wall, all frames) and
// settled_frame_us (main-thread CPU a frame of frames 151 to 600). Instructions
// per frame:
//   valgrind --tool=callgrind --toggle-collect='*FramesOnce*' --callgrind-out-file=cg.out
//     build/test/benchmarks/bench_world_frames --benchmark_filter=BM_WorldFrames/0
//   callgrind_annotate --inclusive=yes cg.out | grep FramesOnce   (then divide by 3 x 600;
//   StartFrames and SettledFrames give frames 1 to 150 and 151 to 600 apart)
// and the same with /1; callgrind_annotate without --inclusive, summed by
// source folder, splits the frames' instructions into engine (Files/,
// Platform/), game code (game/) and driver (Host/: the recording device).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/FrameLoop.h"
#include "BenchWindow.h"
#include "HeadlessGame.h"
#include "game/Game_Runtime.h"

namespace {

constexpr int kFrames = 600;

struct Placed {
    int object;
    double x, y;
};

// The game booted with its camera at the player's start and the extra objects placed.
void Boot(GameHarness& harness, const std::vector<Placed>& extra)
{
    if (!HeadlessGame_StartDevice() || !harness.LoadCompiledGame(CompiledGame_FillLink)) std::abort();
    AppSurface_Init(800, 600);
    harness.Start();
    g_RunState.frameWait = 0;
    CInstance* camera = harness.FirstInstanceOf(OBJ_o_camera);
    CInstance* man = harness.FirstInstanceOf(OBJ_man);
    if (camera == nullptr || man == nullptr) std::abort();
    camera->x = man->x;
    camera->y = man->y;
    for (const Placed& p : extra) GameCode_Call(camera, camera, BFN_instance_create, p.x, p.y, p.object);
}

// The frames in two parts, each an entry of its own for callgrind: the first
// 150 (culling waits 30 steps, then sweeps its windows) and the settled rest.
constexpr int kStartFrames = 150;
__attribute__((noinline)) void StartFrames(GameHarness& harness) { HeadlessGame_RunFrames(harness, kStartFrames); }
__attribute__((noinline)) void SettledFrames(GameHarness& harness)
{
    HeadlessGame_RunFrames(harness, kFrames - kStartFrames);
}
// Adds the main thread's CPU seconds of the settled frames to *settled.
__attribute__((noinline)) void FramesOnce(GameHarness& harness, double* settled)
{
    StartFrames(harness);
    const double t0 = BenchThreadSeconds();
    SettledFrames(harness);
    *settled += BenchThreadSeconds() - t0;
}

// The placed objects that the game as it is has culled after its frames (what
// an object makes of its own, as a capsule's other end or a tree's crown and
// trunk handle, comes with it), and the count of culled objects.
std::vector<Placed> CulledAway(double* count)
{
    GameHarness harness;
    Boot(harness, {});
    HeadlessGame_RunFrames(harness, kFrames);
    CInstance* world = harness.FirstInstanceOf(OBJ_world);
    CInstance* editor = harness.FirstInstanceOf(OBJ_editor);
    std::set<int32_t> placed;
    for (int32_t k = 0; k < GameCode_Get(editor, VAR_created_obj_count).Int32(); ++k)
        placed.insert(GameCode_Get(editor, VAR_created_obj, k).Int32());
    std::vector<Placed> culled;
    const GValue n = GameCode_Get(world, VAR_culled_obj_count);
    *count = n.Real();
    for (int32_t k = 0; k < n.Int32(); ++k) {
        CInstance* i = Instance_FindById(GameCode_Get(world, VAR_culled_obj, k).Int32());
        if (i != nullptr && placed.count(i->id)) culled.push_back({i->objectIndex, i->x, i->y});
    }
    harness.End();
    return culled;
}

void BM_WorldFrames(benchmark::State& state)
{
    static double baseCulled = 0;
    static const std::vector<Placed> doubled = CulledAway(&baseCulled);
    double culled = 0, settled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameHarness harness;
        Boot(harness, state.range(0) ? doubled : std::vector<Placed>{});
        state.ResumeTiming();
        FramesOnce(harness, &settled);
        state.PauseTiming();
        culled = GameCode_Get(harness.FirstInstanceOf(OBJ_world), VAR_culled_obj_count).Real();
        harness.End();
        state.ResumeTiming();
    }
    state.counters["culled"] = culled;
    state.counters["culled_without_doubling"] = baseCulled;
    state.counters["settled_frame_us"] = settled / double(state.iterations()) / (kFrames - kStartFrames) * 1e6;
    state.counters["frame_time"] =
        benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
