// Variable access by id and instance lookup by id: a built-in instance
// variable (x), a user variable of an instance, a global, and the id table
// with 1,000 instances. A fixed iteration count keeps instruction counts
// under callgrind comparable.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

constexpr int kIterations = 200000;
constexpr int kInstances = 1000;

// Setup order matters: built-ins and variable tables come first, then the global object, then the
// id table and an object for the instances to refer to. The instances are held as raw pointers and
// the struct has no destructor, so they last until the process ends.
struct World {
    World()
    {
        Variable_InitBuiltins();
        Variable_InitTables(16, 16);
        // Sixteen names, v0 to v15, match the i & 15 mask in the loops below; widening the mask
        // alone would reach ids with no name registered here.
        for (int i = 0; i < 16; ++i) {
            const std::string name = "v" + std::to_string(i);
            Variable_Define(name.c_str(), -1, i);
            Variable_AddGlobalName(name.c_str());
        }
        global = OBObjectBase::Alloc(16, KIND_UNSET, false);
        Variable_SetGlobalObject(global);
        Object_InitTable();
        const int object = Object_Add();
        for (int i = 0; i < kInstances; ++i) {
            // Ids run from 100000 to 100999 in step with x, so instances[10] has x 10 and id
            // 100010.
            instances.push_back(new CInstance(float(i), 0, 100000 + i, object, true));
            Instance_AddToIdTable(instances.back());
        }
    }
    OBObjectBase* global = nullptr;
    std::vector<CInstance*> instances;
};

World& TheWorld()
{
    // Built on the first call and shared by every benchmark; each one calls this before its timed
    // loop, which keeps the setup out of the measurement.
    static World world;
    return world;
}

void BM_GetBuiltinX(benchmark::State& state)
{
    CInstance* instance = TheWorld().instances[10];
    RValue out{};
    for (auto _ : state) {
        for (int i = 0; i < kIterations; ++i)
            Variable_Get(instance, 0, VARIABLE_NO_INDEX, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_GetBuiltinX)->Iterations(1);

void BM_SetBuiltinX(benchmark::State& state)
{
    CInstance* instance = TheWorld().instances[10];
    RValue value;
    for (auto _ : state) {
        for (int i = 0; i < kIterations; ++i) {
            // The value cycles through 0 to 1023, so consecutive writes differ; i = 1024 writes 0
            // again.
            RValue_SetReal(&value, double(i & 1023));
            Variable_Set(instance, 0, VARIABLE_NO_INDEX, &value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_SetBuiltinX)->Iterations(1);

void BM_GetSetUserVariable(benchmark::State& state)
{
    CInstance* instance = TheWorld().instances[10];
    RValue value, out{};
    for (auto _ : state) {
        for (int i = 0; i < kIterations; ++i) {
            RValue_SetReal(&value, double(i));
            Variable_Set(instance, VARIABLE_ID_USER + (i & 15), VARIABLE_NO_INDEX, &value);
            Variable_Get(instance, VARIABLE_ID_USER + (i & 15), VARIABLE_NO_INDEX, &out);
        }
        benchmark::DoNotOptimize(out);
    }
    // One item here is a set plus a get, so the rate counts pairs, not single calls.
    state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_GetSetUserVariable)->Iterations(1);

void BM_GetSetGlobal(benchmark::State& state)
{
    // Called only for its side effect: the global object must be set before the loop uses it.
    TheWorld();
    RValue value, out{};
    for (auto _ : state) {
        for (int i = 0; i < kIterations; ++i) {
            RValue_SetReal(&value, double(i));
            Variable_SetGlobal(VARIABLE_ID_USER + (i & 15), VARIABLE_NO_INDEX, &value);
            Variable_GetGlobal(VARIABLE_ID_USER + (i & 15), VARIABLE_NO_INDEX, &out);
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_GetSetGlobal)->Iterations(1);

void BM_FindInstanceById(benchmark::State& state)
{
    TheWorld();
    CInstance* found = nullptr;
    for (auto _ : state) {
        // 7919 shares no factor with 1000, so each run of 1,000 steps visits every id once in
        // scattered order: 100000, 100919, 100838. The largest product, 199999 * 7919, still fits
        // a 32-bit int; more than about 271,000 iterations would overflow it.
        for (int i = 0; i < kIterations; ++i)
            found = Instance_FindById(100000 + (i * 7919) % kInstances);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_FindInstanceById)->Iterations(1);

} // namespace
