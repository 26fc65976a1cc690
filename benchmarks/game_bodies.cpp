// The game's body physics in the running game (the game's own container and
// room through the tests' harness): a scene of N bodies (12 balls, 5 capsules
// and 3 cylinders in every 20) scattered over a 2000 x 2000 field around the
// player, every moving ball and capsule allowed to meet moving bodies, run for
// 300 steps (the room's drawing off, culling off). One benchmark iteration is
// one fresh scene and its steps, for N = 250, 500 and 1000; BM_BodySteps/N/20
// are the same scenes' first 20 steps, short enough for callgrind.
//
// Instructions per step: callgrind's inclusive count of RunSteps divided by the steps:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out
//       build/test/benchmarks/bench_game_bodies --benchmark_filter='BM_BodySteps/500/20'
//   callgrind_annotate --inclusive=yes cg.out | grep RunSteps
// The helper layer's share: the self cost of the value-handling functions
// (game/Game_Runtime.*: GValue, GameCode_Get/Set/GetOn/SetOn, the comparisons,
// the arithmetic, the argument arrays, and the RValue_* routines they call)
// over the same total (callgrind_annotate without --inclusive).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Files/Runner/FrameLoop.h"
#include "game/Game_Bodies.h"
#include "HeadlessGame.h"
#include "game/Game_Runtime.h"
#include "support/GameHarness.h"

VLS_FUNCTION(vls_Script_clear_objects);

namespace {

constexpr int kSteps = 300;

struct Scene {
    explicit Scene(int bodies)
    {
        if (!HeadlessGame_StartDevice() || !harness.LoadCompiledGame(CompiledGame_FillLink))
            std::abort();
        harness.Start();
        CInstance* world = harness.FirstInstanceOf(OBJ_world);
        CInstance* camera = harness.FirstInstanceOf(OBJ_o_camera);
        if (world == nullptr || camera == nullptr)
            std::abort();
        // The world emptied as the game empties it (the camera kept): the scene's bodies only.
        GameCode_Set(camera, VAR_dont_clear, GValue(1));
        GameCode_CallScript(vls_Script_clear_objects, world, world);
        GameCode_Set(world, VAR_culling_enabled, GValue(0));
        // What the camera's Create would give the depth of a body's step.
        const std::pair<GameVariable, double> view[] = {{VAR_m00, 1}, {VAR_m11, 1}, {VAR_m01, 0},    {VAR_m10, 0},
                                                        {VAR_zoom, 1}, {VAR_yscale, 0.5}, {VAR_zscale, 0.5}};
        for (const auto& [variable, value] : view) GameCode_Set(camera, variable, GValue(value));
        g_RunState.drawSwitch = 0;
        auto create = [&](int object, double x, double y) {
            return Instance_FindById(GameCode_Call(world, world, BFN_instance_create, x, y, object).Int32());
        };
        // Cylinders collide within 300 of the player. Its Create (until its own is
        // built) is the capsule's, which lists it; standing still, it steps no
        // capsule and is taken out of the list, so the pass runs once a step.
        CInstance* player = create(OBJ_man, 1000, 1000);
        GameBodies_Remove(world, world, VAR_capsule_obj, VAR_capsule_count, GValue(double(player->id)));
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        int counts[3] = {};
        for (int k = 0; k < bodies; ++k) {
            const int kind = k % 20;
            ++counts[kind < 12 ? 0 : kind < 17 ? 1 : 2];
            const int object = kind < 12 ? OBJ_obj_ball : kind < 17 ? OBJ_obj_capsule : OBJ_obj_cylinder;
            CInstance* body = create(object, next() * 2000, next() * 2000);
            if (object == OBJ_obj_cylinder) {
                GameCode_Set(body, VAR_radius, GValue(20));
                GameCode_Set(body, VAR_height, GValue(100));
            } else {
                GameCode_Set(body, VAR_collide_only_with_statics, GValue(0));
                GameCode_Set(body, VAR_z, GValue(next() * 60));
            }
        }
        // The world's lists hold the scene's bodies and nothing else.
        const std::pair<GameVariable, int> listed[] = {
            {VAR_ball_count, counts[0]}, {VAR_capsule_count, counts[1]}, {VAR_misc_collider_count, counts[2]}};
        for (const auto& [count, expected] : listed)
            if (GameCode_Get(world, count).Real() != expected)
                std::abort();
    }
    ~Scene()
    {
        harness.End();
        g_RunState.drawSwitch = 1;
    }
    GameHarness harness;
};

__attribute__((noinline)) void RunSteps(GameHarness& harness, int steps) { HeadlessGame_RunFrames(harness, steps); }

void BM_BodySteps(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(int(state.range(0)));
        state.ResumeTiming();
        RunSteps(scene->harness, int(state.range(1)));
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(double(state.range(1)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Bodies, steps: the scaling runs, and a short run for callgrind.
BENCHMARK(BM_BodySteps)
    ->Args({250, kSteps})
    ->Args({500, kSteps})
    ->Args({1000, kSteps})
    ->Args({250, 20})
    ->Args({500, 20})
    ->Args({1000, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
