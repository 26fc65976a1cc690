// The bytecode interpreter against its anchor, Lua 5.4 (Debian's liblua5.4),
// on the same loops: 10 million turns of adding 1 to a local counter and
// comparing it (BM_VM_AddLoop, BM_Lua_AddLoop), 1 million turns of calling a
// script with two arguments (BM_VM_CallLoop, BM_Lua_CallLoop), and 10,000
// turns of appending a text to a growing one (BM_VM_ConcatLoop,
// BM_Lua_ConcatLoop). Counters: ns_per_turn. The bytecode is what the
// compiler makes of "while (x < n) x = x + 1": the local read with push.l,
// stored with pop.v.v to the local target.
//   bench_interpreter --benchmark_enable_random_interleaving=true --benchmark_repetitions=9
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <memory>
#include <string>

#include "Assembler.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

constexpr int kAddTurns = 10000000;
constexpr int kCallTurns = 1000000;
constexpr int kConcatTurns = 10000;

const std::string kAddLoop = R"(
    pushi 0
    conv.i.v
    pop.v.v local 100000
loop:
    pushl 100000
    push.i 10000000
    set.i.v lt
    bf done
    pushl 100000
    pushi 1
    add.i.v
    pop.v.v local 100000
    b loop
done:
    pushl 100000
    ret.v
)";

const std::string kAdd2 = "push.v arg 0\npush.v arg 1\nadd.v.v\nret.v";

const std::string kCallLoop = R"(
    pushi 0
    conv.i.v
    pop.v.v local 100000
loop:
    pushl 100000
    push.i 1000000
    set.i.v lt
    bf done
    pushi 1
    conv.i.v
    pushl 100000
    call.i add2 2
    pop.v.v local 100000
    b loop
done:
    pushl 100000
    ret.v
)";

const std::string kConcatLoop = R"(
    pushi 0              ; [n]
    push.s ""            ; [n, s]
loop:
    push.s "x"
    add.s.s              ; [n, s + "x"]
    pop.e.i 1            ; [s, n]
    pushi 1
    add.i.i
    dup.i 0
    push.i 10000
    set.i.i lt           ; [s, n, n < 10000]
    bf done
    pop.e.i 1            ; [n, s]
    b loop
done:
    popz.i
    conv.s.v
    ret.v
)";

// The harness holding the loaded bytecode game (built once).
GameHarness& Loaded()
{
    static std::unique_ptr<GameHarness> harness = [] {
        auto h = std::make_unique<GameHarness>();
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_a", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.scripts = {{"add2"}};
        game.bytecode.localCount = 1;
        vlpack::Assemble(game, "add", kAddLoop);
        vlpack::Assemble(game, "concat", kConcatLoop);
        vlpack::Assemble(game, "call", kCallLoop);
        vlpack::Assemble(game, vlpack::ScriptFunctionName("add2"), kAdd2);
        if (!h->LoadBytecode(game)) std::abort();
        return h;
    }();
    return *harness;
}

void RunVM(benchmark::State& state, int entry, int turns)
{
    Loaded();
    CCode code(entry, false);
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(result);
        RValue_Free(&result);
    }
    state.counters["ns_per_turn"] =
        benchmark::Counter(double(state.iterations()) * turns * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunLua(benchmark::State& state, const char* source, int turns)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, source) != LUA_OK) std::abort();
    const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_type(lua, -1));
        lua_pop(lua, 1);
    }
    state.counters["ns_per_turn"] =
        benchmark::Counter(double(state.iterations()) * turns * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lua_close(lua);
}

void BM_VM_AddLoop(benchmark::State& state) { RunVM(state, 0, kAddTurns); }
void BM_Lua_AddLoop(benchmark::State& state)
{
    RunLua(state, "local x = 0 while x < 10000000 do x = x + 1 end return x", kAddTurns);
}
void BM_VM_CallLoop(benchmark::State& state) { RunVM(state, 2, kCallTurns); }
void BM_Lua_CallLoop(benchmark::State& state)
{
    RunLua(state,
           "local function add2(a, b) return a + b end local i = 0 while i < 1000000 do i = add2(i, 1) end return i",
           kCallTurns);
}
void BM_VM_ConcatLoop(benchmark::State& state) { RunVM(state, 1, kConcatTurns); }
void BM_Lua_ConcatLoop(benchmark::State& state)
{
    RunLua(state, "local s = '' local n = 0 while n < 10000 do s = s .. 'x' n = n + 1 end return s", kConcatTurns);
}

BENCHMARK(BM_VM_AddLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_AddLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_CallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_CallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_ConcatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_ConcatLoop)->Unit(benchmark::kMillisecond);

} // namespace
