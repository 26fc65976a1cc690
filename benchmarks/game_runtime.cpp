// The game's helper layer (game/Game_Runtime.h) against the engine's direct
// calls it wraps, on the game's own container and link record: an own-variable
// write and read, a built-in call (point_distance_3d, six numbers), a script
// call (point_dist_3d, six numbers) and a call by script index. The direct
// forms are what compiled code does without the helper: argument values built
// in an array, then CallBuiltin, the script function or CallScript.
//
// Each benchmark runs once a fixed number of calls inside one noinline
// function, so that callgrind's inclusive count of that function divided by
// kCalls is the instructions of one call:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out build/test/benchmarks/bench_game_runtime
//   callgrind_annotate --inclusive=yes cg.out | grep -E "Helper|Direct"
// The heap_requests counter is the number of C-heap requests (malloc, calloc,
// realloc; operator new goes through malloc) made while the kCalls calls run,
// counted by the wrappers below.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "Files/Code/Code_Execute.h"
#include "Files/Variable/Variable_Access.h"
#include "game/Game_Runtime.h"
#include "support/GameHarness.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_heapRequests{0};
void Count()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_heapRequests.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    Count();
    return __libc_realloc(p, size);
}
}

VLS_FUNCTION(vls_Script_point_dist_3d);

namespace {

constexpr int kCalls = 100000;

struct Game {
    Game()
    {
        if (!harness.LoadCompiledGame(CompiledGame_FillLink))
            std::abort();
        self = harness.CreateInstance(OBJ_obj_moveable, 10, 20);
        // One call of each form first: what the engine sets up once (the
        // stack bounds of the thread, for one) is not counted as per call.
        GameCode_Set(self, VAR_zoom, 1);
        GameCode_Call(self, self, BFN_point_distance_3d, 0, 0, 0, 3, 4, 12);
        GameCode_CallScript(vls_Script_point_dist_3d, self, self, 0, 0, 0, 3, 4, 12);
        GameCode_CallScriptIndex(self, self, SCR_point_dist_3d, 0, 0, 0, 3, 4, 12);
    }
    GameHarness harness;
    CInstance* self = nullptr;
};

Game& TheGame()
{
    static Game game;
    return game;
}

// Runs the calls with the heap counter on.
template <class Calls>
void Measure(benchmark::State& state, Calls calls)
{
    CInstance* self = TheGame().self;
    double sink = 0;
    long requests = 0;
    for (auto _ : state) {
        g_heapRequests = 0;
        g_counting = true;
        sink += calls(self);
        g_counting = false;
        requests += g_heapRequests;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["heap_requests"] = double(requests);
}

// --- Own variables -------------------------------------------------------------------------

__attribute__((noinline)) double HelperOwnVariables(CInstance* self)
{
    double sum = 0;
    for (int i = 0; i < kCalls; ++i) {
        GameCode_Set(self, VAR_zoom, double(i & 1023));
        sum += GameCode_Get(self, VAR_zoom).Real();
    }
    return sum;
}

__attribute__((noinline)) double DirectOwnVariables(CInstance* self)
{
    const int32_t id = g_GameVariableRecords[VAR_zoom].id;
    double sum = 0;
    RValue value, out;
    RValue_SetUndefined(&out);
    for (int i = 0; i < kCalls; ++i) {
        RValue_SetReal(&value, double(i & 1023));
        Variable_Set(self, id, VARIABLE_NO_INDEX, &value);
        Variable_Get(self, id, VARIABLE_NO_INDEX, &out);
        sum += out.val;
    }
    return sum;
}

void BM_OwnVariables_Helper(benchmark::State& state) { Measure(state, HelperOwnVariables); }
void BM_OwnVariables_Direct(benchmark::State& state) { Measure(state, DirectOwnVariables); }

// --- Built-in calls --------------------------------------------------------------------------

__attribute__((noinline)) double HelperBuiltinCalls(CInstance* self)
{
    double sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += GameCode_Call(self, self, BFN_point_distance_3d, 0, 0, 0, double(i & 7), 4, 12).Real();
    return sum;
}

__attribute__((noinline)) double DirectBuiltinCalls(CInstance* self)
{
    const int index = g_GameBuiltinRecords[BFN_point_distance_3d].index;
    double sum = 0;
    RValue args[6], result;
    RValue_SetUndefined(&result);
    for (int i = 0; i < kCalls; ++i) {
        const double values[6] = {0, 0, 0, double(i & 7), 4, 12};
        for (int k = 0; k < 6; ++k) RValue_SetReal(&args[k], values[k]);
        CallBuiltin(self, self, &result, 6, index, args);
        sum += result.val;
        RValue_Free(&result);
    }
    return sum;
}

void BM_BuiltinCall_Helper(benchmark::State& state) { Measure(state, HelperBuiltinCalls); }
void BM_BuiltinCall_Direct(benchmark::State& state) { Measure(state, DirectBuiltinCalls); }

// --- Script calls ----------------------------------------------------------------------------

__attribute__((noinline)) double HelperScriptCalls(CInstance* self)
{
    double sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += GameCode_CallScript(vls_Script_point_dist_3d, self, self, 0, 0, 0, double(i & 7), 4, 12).Real();
    return sum;
}

__attribute__((noinline)) double DirectScriptCalls(CInstance* self)
{
    double sum = 0;
    RValue args[6], result;
    RValue* pointers[6];
    RValue_SetUndefined(&result);
    for (int i = 0; i < kCalls; ++i) {
        const double values[6] = {0, 0, 0, double(i & 7), 4, 12};
        for (int k = 0; k < 6; ++k) {
            RValue_SetReal(&args[k], values[k]);
            pointers[k] = &args[k];
        }
        vls_Script_point_dist_3d(self, self, &result, 6, pointers);
        sum += result.val;
        RValue_Free(&result);
    }
    return sum;
}

__attribute__((noinline)) double HelperScriptIndexCalls(CInstance* self)
{
    double sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += GameCode_CallScriptIndex(self, self, SCR_point_dist_3d, 0, 0, 0, double(i & 7), 4, 12).Real();
    return sum;
}

__attribute__((noinline)) double DirectScriptIndexCalls(CInstance* self)
{
    double sum = 0;
    RValue args[6], result;
    RValue* pointers[6];
    RValue_SetUndefined(&result);
    for (int i = 0; i < kCalls; ++i) {
        const double values[6] = {0, 0, 0, double(i & 7), 4, 12};
        for (int k = 0; k < 6; ++k) {
            RValue_SetReal(&args[k], values[k]);
            pointers[k] = &args[k];
        }
        CallScript(self, self, &result, 6, SCR_point_dist_3d, pointers);
        sum += result.val;
        RValue_Free(&result);
    }
    return sum;
}

void BM_ScriptCall_Helper(benchmark::State& state) { Measure(state, HelperScriptCalls); }
void BM_ScriptCall_Direct(benchmark::State& state) { Measure(state, DirectScriptCalls); }
void BM_ScriptIndexCall_Helper(benchmark::State& state) { Measure(state, HelperScriptIndexCalls); }
void BM_ScriptIndexCall_Direct(benchmark::State& state) { Measure(state, DirectScriptIndexCalls); }

BENCHMARK(BM_OwnVariables_Helper)->Iterations(1);
BENCHMARK(BM_OwnVariables_Direct)->Iterations(1);
BENCHMARK(BM_BuiltinCall_Helper)->Iterations(1);
BENCHMARK(BM_BuiltinCall_Direct)->Iterations(1);
BENCHMARK(BM_ScriptCall_Helper)->Iterations(1);
BENCHMARK(BM_ScriptCall_Direct)->Iterations(1);
BENCHMARK(BM_ScriptIndexCall_Helper)->Iterations(1);
BENCHMARK(BM_ScriptIndexCall_Direct)->Iterations(1);

} // namespace
