// Collision queries over a room of 10,000 instances (16 x 16 boxes spread over
// 4000 x 4000 pixels): the collision tree against the scan of the room list.
// Argument 1: tree (collision tracking on), 0: scan. The tree runs come first,
// so moves made by the scan runs (which the tree does not hear of) cannot
// slow them down.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Files/Motion/Motion_Instance.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_CollisionQuery.h"

namespace {

constexpr int kInstances = 10000;
constexpr float kRoomSize = 4000;

// The room shared by the benchmarks. Its constructor sets up the global mask services, collision
// state and object table first, then fills the room, since the instances refer to those objects
// and their sprite.
struct World {
    RoomInstances room;
    std::vector<CInstance*> instances;

    World()
    {
        CollisionMaskServices services;
        // Sprite 0 is the sole sprite. Its box runs from 0 to 15 inclusive, hence 16 pixels a
        // side, and with the origin at 8 an unscaled instance at x = 100 covers 92 to 107.
        services.spriteInfo = [](int32_t sprite, CollisionSpriteInfo* info) {
            if (sprite != 0)
                return false;
            *info = CollisionSpriteInfo();
            info->bbox[2] = info->bbox[3] = 15;
            info->xorigin = info->yorigin = 8;
            info->frames = 1;
            return true;
        };
        Motion_SetMaskServices(services);
        Collision_Init();
        // Tracking is on while the room is filled, whichever mode the first benchmark asks for.
        g_GameOptions.collisionTree = true;
        Object_InitTable();
        for (int i = 0; i < 2; ++i)
            Object_Get(Object_Add())->spriteIndex = 0;
        Instance_SetRoomLists(&room);
        // A fixed seed, so the layout does not change from run to run of the same build.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> at(0, kRoomSize);
        for (int i = 0; i < kInstances; ++i) {
            // The ids count up from 100001, and i % 2 deals the instances evenly between the two
            // objects.
            auto* instance = new CInstance(at(rng), at(rng), 100001 + i, i % 2, true);
            room.active.InsertByDepth(instance);
            Instance_AddToIdTable(instance);
            Collision_AddInstance(instance);
            instances.push_back(instance);
        }
        Collision_RefreshBoxes();
    }
};

// Built on the first call and never freed, so whatever one benchmark does to the room is still
// there for the next.
World& TheWorld()
{
    static World* world = new World();
    return *world;
}

// Changes a global option, which is why each benchmark sets it back to true at its end.
void SetMode(benchmark::State& state) { g_GameOptions.collisionTree = state.range(0) == 1; }

void BM_CollisionRectangle(benchmark::State& state)
{
    TheWorld();
    SetMode(state);
    // Reseeded on each call, so the tree and scan runs start on the same sequence of queries.
    std::mt19937 rng(1);
    // The upper bound leaves room for the 48-pixel side, so the rectangle does not reach past the
    // room's edge.
    std::uniform_real_distribution<float> at(0, kRoomSize - 48);
    int found = 0;
    for (auto _ : state) {
        const float x = at(rng), y = at(rng);
        // The comparison binds tighter than +=, so a hit adds 1 and a miss 0.
        found += Command_CollisionRectangle(nullptr, x, y, x + 48, y + 48, QUERY_ALL, false, false) != nullptr;
    }
    state.counters["hit%"] = 100.0 * found / double(state.iterations());
    g_GameOptions.collisionTree = true;
}

void BM_CollisionLine(benchmark::State& state)
{
    TheWorld();
    SetMode(state);
    std::mt19937 rng(2);
    // The end point lies up to 100 pixels from the start on each axis, and may fall outside the
    // room.
    std::uniform_real_distribution<float> at(0, kRoomSize), step(-100, 100);
    int found = 0;
    for (auto _ : state) {
        const float x = at(rng), y = at(rng);
        found += Command_CollisionLine(nullptr, x, y, x + step(rng), y + step(rng), QUERY_ALL, false, false) != nullptr;
    }
    state.counters["hit%"] = 100.0 * found / double(state.iterations());
    g_GameOptions.collisionTree = true;
}

void BM_PlaceMeeting(benchmark::State& state)
{
    World& world = TheWorld();
    SetMode(state);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(0, kRoomSize);
    std::uniform_int_distribution<int> pick(0, kInstances - 1);
    int found = 0;
    for (auto _ : state) {
        CInstance* self = world.instances[size_t(pick(rng))];
        found += Motion_PlaceMeeting(self, 1, at(rng), at(rng));
    }
    state.counters["hit%"] = 100.0 * found / double(state.iterations());
    g_GameOptions.collisionTree = true;
}

// PlaceMeeting is registered last, so its scan run comes after the tree runs of all three. Keep it
// there if benchmarks are added.
BENCHMARK(BM_CollisionRectangle)->Arg(1)->Arg(0);
BENCHMARK(BM_CollisionLine)->Arg(1)->Arg(0);
BENCHMARK(BM_PlaceMeeting)->Arg(1)->Arg(0);

} // namespace
