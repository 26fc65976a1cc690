// 1,000 boxes falling into a pile in a walled pit, 600 steps of 1/60 s: the
// main-thread CPU time per step. BM_PhysicsRoomStep runs the room's physics
// stage (Room_StepPhysicsWorld: the world's sub-step, the write-back into the
// instances, the contacts recorded and dispatched) in a room built through the
// physics built-ins;
// BM_Box2DStep steps the same scene in a bare library world with the same
// iteration counts (10 and 10), so that the difference is the engine's own
// bookkeeping, and with LOVE's (8 and 3), so that the rest is the library. The anchor is LOVE 11's love.physics on the same scene
// (benchmarks/anchors/love_physics, compared by benchmarks/physics_vs_love.sh).
// BM_PhysicsParticleStep: 10,000 water particles (a 100 x 100 block) poured into
// a tank under 20 floating crates, 300 steps to settle and then 300 measured
// steps of the room's physics stage, against the same tank and crates without
// particles (argument 0).
// Counter: us_per_step.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <ctime>
#include <memory>

#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Run/Run_Command.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

using harness::Num;

constexpr int kColumns = 40, kRows = 25, kSteps = 600;
constexpr float kScale = 0.1f; // metres per pixel
constexpr float kHalf = 6;     // box half size, pixels

double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The pit (a floor and two walls, pixels) and the boxes' starting places.
struct Block {
    float x, y, halfWidth, halfHeight;
};
constexpr Block kPit[] = {{400, 590, 400, 10}, {10, 300, 10, 300}, {790, 300, 10, 300}};
Block BoxAt(int i)
{
    const int column = i % kColumns, row = i / kColumns;
    // Every other row shifted by half a box, so that the pile tumbles.
    return Block{120 + column * 14.0f + (row % 2) * 7.0f, 40 + row * 14.0f, kHalf, kHalf};
}

// Everything shares a positive collision group, so all of it collides without
// collision events (the events of the tests' harness record every call).
void BindBox(CInstance* instance, const Block& b, double density)
{
    const double f = Builtin_CallNumbers("physics_fixture_create", {}).val;
    Builtin_CallNumbers("physics_fixture_set_collision_group", {f, 1});
    Builtin_CallNumbers("physics_fixture_set_box_shape", {f, b.halfWidth, b.halfHeight});
    Builtin_CallNumbers("physics_fixture_set_density", {f, density});
    Builtin_CallNumbers("physics_fixture_set_friction", {f, 0.5});
    Builtin_Call("physics_fixture_bind", {Num(f), Num(-1)}, instance);
    Builtin_CallNumbers("physics_fixture_delete", {f});
}

void BM_PhysicsRoomStep(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_pit", {}), MakeObject("obj_box", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.rooms[0].speed = 60;
        game.rooms[0].physicsWorld = true;
        game.rooms[0].gravityX = 0;
        game.rooms[0].gravityY = 10;
        game.rooms[0].pixelsToMetres = kScale;
        auto harness = std::make_unique<GameHarness>();
        if (!harness->Load(game)) {
            state.SkipWithError("the room did not load");
            return;
        }
        harness->Start();
        for (const Block& b : kPit)
            BindBox(Command_CreateInstance(0, b.x, b.y), b, 0);
        for (int i = 0; i < kColumns * kRows; ++i) {
            const Block b = BoxAt(i);
            BindBox(Command_CreateInstance(1, b.x, b.y), b, 1);
        }
        const double t0 = ThreadSeconds();
        for (int step = 0; step < kSteps; ++step)
            Room_StepPhysicsWorld(false);
        seconds += ThreadSeconds() - t0;
        harness->End();
    }
    state.counters["us_per_step"] = seconds / double(state.iterations()) / kSteps * 1e6;
}
BENCHMARK(BM_PhysicsRoomStep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Box2DStep(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        b2World world(b2Vec2(0, 10));
        auto add = [&](const Block& b, bool dynamic) {
            b2BodyDef def;
            def.type = dynamic ? b2_dynamicBody : b2_staticBody;
            def.position = b2Vec2(b.x * kScale, b.y * kScale);
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(b.halfWidth * kScale, b.halfHeight * kScale);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = dynamic ? 1 : 0;
            fixture.friction = 0.5f;
            body->CreateFixture(&fixture);
        };
        for (const Block& b : kPit)
            add(b, false);
        for (int i = 0; i < kColumns * kRows; ++i)
            add(BoxAt(i), true);
        const double t0 = ThreadSeconds();
        for (int step = 0; step < kSteps; ++step)
            world.Step(1.0f / 60, static_cast<int32>(state.range(0)), static_cast<int32>(state.range(1)));
        seconds += ThreadSeconds() - t0;
    }
    state.counters["us_per_step"] = seconds / double(state.iterations()) / kSteps * 1e6;
}
// The room's iteration counts, and LOVE's (8 velocity, 3 position).
BENCHMARK(BM_Box2DStep)->Args({10, 10})->Args({8, 3})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PhysicsParticleStep(benchmark::State& state)
{
    constexpr int kSettle = 300;
    double seconds = 0;
    double particles = 0;
    for (auto _ : state) {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_pit", {}), MakeObject("obj_box", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.rooms[0].speed = 60;
        game.rooms[0].physicsWorld = true;
        game.rooms[0].gravityX = 0;
        game.rooms[0].gravityY = 10;
        game.rooms[0].pixelsToMetres = kScale;
        auto harness = std::make_unique<GameHarness>();
        if (!harness->Load(game)) {
            state.SkipWithError("the room did not load");
            return;
        }
        harness->Start();
        for (const Block& b : kPit)
            BindBox(Command_CreateInstance(0, b.x, b.y), b, 0);
        for (int i = 0; i < 20; ++i) {
            const Block b{200 + (i % 10) * 40.0f, 150 + (i / 10) * 40.0f, 12, 12};
            BindBox(Command_CreateInstance(1, b.x, b.y), b, 0.5);
        }
        if (state.range(0) > 0) {
            // 0.2-metre particles, 0.3 metres apart: 100 x 100 in a 30-metre square.
            Builtin_CallNumbers("physics_particle_set_radius", {2});
            Builtin_CallNumbers("physics_particle_group_begin", {0, 0, 400, 420, 0, 0, 0, 0, 0xFF8000, 1, 1, 0});
            Builtin_CallNumbers("physics_particle_group_box", {150, 150, 0});
            Builtin_CallNumbers("physics_particle_group_end", {});
        }
        particles = Builtin_CallNumbers("physics_particle_count", {}).val;
        for (int step = 0; step < kSettle; ++step)
            Room_StepPhysicsWorld(false);
        const double t0 = ThreadSeconds();
        for (int step = 0; step < kSteps / 2; ++step)
            Room_StepPhysicsWorld(false);
        seconds += ThreadSeconds() - t0;
        harness->End();
    }
    state.counters["us_per_step"] = seconds / double(state.iterations()) / (kSteps / 2) * 1e6;
    state.counters["particles"] = particles;
}
BENCHMARK(BM_PhysicsParticleStep)->Arg(10000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
