// The whole game from boot, headless as "-headless" runs it (no window, the
// recording device keeping no calls): the room's start places the layout, the
// camera stands at the player's start, and 600 frames run, once with the game
// as it is and once with every culled-away object doubled (each object the
// first case ends up culling is created once more at its place right after the
// boot, so culling takes twice as many away), in one run and in turn, so that
// the ratio of the two is measured at the same load. Culling exists to keep the
// frame flat: the doubled frames should cost less than 5 % more. The game's
// `randomize` seeds the generator with a count, so that both cases meet the
// same random numbers in every run. Counters: settled_frame_us and
// doubled_settled_frame_us (main-thread CPU a frame of frames 151 to 600) and
// their ratio. Instructions per frame:
//   valgrind --tool=callgrind --toggle-collect='*Frames*' --callgrind-out-file=cg.out
//     build/test/benchmarks/bench_world_frames
//   callgrind_annotate --inclusive=yes cg.out | grep Frames
// SettledFramesAsIs and SettledFramesDoubled are the settled frames of the two
// cases (divide by 3 x 450), StartFrames frames 1 to 150 of both; callgrind_annotate
// without --inclusive, summed by source folder, splits the frames' instructions
// into engine (Files/, Platform/), game code (game/) and driver (Host/: the
// recording device).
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
    HeadlessGame_Repeatable();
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
// 150 (culling waits 30 steps, then sweeps its windows) and the settled rest,
// whose entry names the case.
constexpr int kStartFrames = 150;
__attribute__((noinline)) void StartFrames(GameHarness& harness) { HeadlessGame_RunFrames(harness, kStartFrames); }
__attribute__((noinline)) void SettledFramesAsIs(GameHarness& harness)
{
    HeadlessGame_RunFrames(harness, kFrames - kStartFrames);
}
__attribute__((noinline)) void SettledFramesDoubled(GameHarness& harness)
{
    HeadlessGame_RunFrames(harness, kFrames - kStartFrames);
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

// One case's frames from boot: adds the main thread's CPU seconds of its
// settled frames to *settled and gives the count of culled objects.
double RunCase(const std::vector<Placed>& extra, void (*settledFrames)(GameHarness&), double* settled)
{
    GameHarness harness;
    Boot(harness, extra);
    StartFrames(harness);
    const double t0 = BenchThreadSeconds();
    settledFrames(harness);
    *settled += BenchThreadSeconds() - t0;
    const double culled = GameCode_Get(harness.FirstInstanceOf(OBJ_world), VAR_culled_obj_count).Real();
    harness.End();
    return culled;
}

void BM_WorldFrames(benchmark::State& state)
{
    double baseCulled = 0;
    const std::vector<Placed> doubled = CulledAway(&baseCulled);
    double culled = 0, doubledCulled = 0, settled = 0, doubledSettled = 0;
    for (auto _ : state) {
        culled = RunCase({}, SettledFramesAsIs, &settled);
        doubledCulled = RunCase(doubled, SettledFramesDoubled, &doubledSettled);
    }
    const double frames = double(state.iterations()) * (kFrames - kStartFrames);
    state.counters["culled"] = culled;
    state.counters["doubled_culled"] = doubledCulled;
    state.counters["settled_frame_us"] = settled / frames * 1e6;
    state.counters["doubled_settled_frame_us"] = doubledSettled / frames * 1e6;
    state.counters["doubled_over_as_is"] = doubledSettled / settled;
}
BENCHMARK(BM_WorldFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
