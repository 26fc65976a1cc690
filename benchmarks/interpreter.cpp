// The bytecode interpreter against its anchor, Lua 5.4 (Debian's liblua5.4),
// on the same work, a turn at a time (counter ns_per_turn):
//   AddLoop    10 million turns of adding 1 to a local counter and comparing it
//   CallLoop   1 million calls of a script with two arguments
//   CallLocalsLoop 1 million calls of a script with two arguments that keeps
//              their sum in a local before returning it
//   ConcatLoop 10,000 appends of a text to a growing one
//   ArrayLoop  1 million element reads summed: 1,000 passes of a for-loop over
//              a 1,000-element array (its length read once)
//   MemberLoop 1 million reads of a named variable of an instance held in a
//              local (p.x), summed; Lua reads a field of a table
// The bytecode is what the compiler makes of the loops ("while (x < n) x =
// x + 1": the local read with push.l, stored with pop.v.v to the local target;
// "s += a[i]": the index converted to an integer, then push.v with "[]").
// Time, interleaved:
//   bench_interpreter --benchmark_enable_random_interleaving=true --benchmark_repetitions=9
// Instructions (exact), both sides in the same run; divide each
// benchmark's inclusive Ir by its iterations times its turns:
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.out bench_interpreter
//       --benchmark_min_time=0 (one line; one iteration each)
//   callgrind_annotate --inclusive=yes /tmp/cg.out | grep -E "BM_(VM|Lua)_"
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <memory>
#include <string>

#include "Assembler.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

constexpr int kAddTurns = 10000000;
constexpr int kCallTurns = 1000000;
constexpr int kConcatTurns = 10000;
constexpr int kArrayTurns = 1000000;
constexpr int kMemberTurns = 1000000;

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
// add2 with its sum held in a local (t = a + b; return t).
const std::string kAdd2Local = "push.v arg 0\npush.v arg 1\nadd.v.v\npop.v.v local 100000\npushl 100000\nret.v";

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

const std::string kCallLocalsLoop = R"(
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
    call.i add2l 2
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

// Locals: a 100000, s 100001, pass 100002, i 100003, n 100004.
const std::string kArrayLoop = R"(
    pushi 1
    conv.i.v
    push.i 1000
    conv.i.v
    call.i array_create 2
    pop.v.v local 100000
    pushl 100000
    call.i array_length_1d 1
    pop.v.v local 100004
    pushi 0
    conv.i.v
    pop.v.v local 100001
    pushi 0
    conv.i.v
    pop.v.v local 100002
pass:
    pushl 100002
    push.i 1000
    set.i.v lt
    bf done
    pushi 0
    conv.i.v
    pop.v.v local 100003
element:
    pushl 100003
    pushl 100004
    set.v.v lt
    bf next
    pushl 100001
    pushl 100003
    conv.v.i
    push.v local 100000 []
    add.v.v
    pop.v.v local 100001
    pushl 100003
    pushi 1
    add.i.v
    pop.v.v local 100003
    b element
next:
    pushl 100002
    pushi 1
    add.i.v
    pop.v.v local 100002
    b pass
done:
    pushl 100001
    ret.v
)";

// Locals: p 100000 (the instance, from global 100000), s 100001, n 100002;
// the instance's variable x is 100000.
const std::string kMemberLoop = R"(
    push.v global 100000
    pop.v.v local 100000
    pushi 0
    conv.i.v
    pop.v.v local 100001
    pushi 0
    conv.i.v
    pop.v.v local 100002
loop:
    pushl 100002
    push.i 1000000
    set.i.v lt
    bf done
    pushl 100001
    pushl 100000
    conv.v.i
    push.v stacktop 100000
    add.v.v
    pop.v.v local 100001
    pushl 100002
    pushi 1
    add.i.v
    pop.v.v local 100002
    b loop
done:
    pushl 100001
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
        game.scripts = {{"add2"}, {"add2l"}};
        game.bytecode.localCount = 5;
        game.bytecode.globalCount = 1;
        game.bytecode.instanceCount = 3;
        game.bytecode.variables = {{"p", -5, 0, {}}, {"x", -1, 0, {}}, {"y", -1, 1, {}}, {"z", -1, 2, {}}};
        vlpack::Assemble(game, "add", kAddLoop);
        vlpack::Assemble(game, "concat", kConcatLoop);
        vlpack::Assemble(game, "call", kCallLoop);
        vlpack::Assemble(game, vlpack::ScriptFunctionName("add2"), kAdd2);
        vlpack::Assemble(game, "array", kArrayLoop);
        vlpack::Assemble(game, "member", kMemberLoop);
        vlpack::Assemble(game, "call_locals", kCallLocalsLoop);
        vlpack::Assemble(game, vlpack::ScriptFunctionName("add2l"), kAdd2Local);
        if (!h->LoadBytecode(game)) std::abort();
        // The member loop's instance, x y z = 1 2 3, named by global 100000.
        CInstance* p = h->CreateInstance(0);
        for (int i = 0; i < 3; ++i) {
            RValue v;
            RValue_SetReal(&v, i + 1);
            Variable_Set(p, 100000 + i, ARRAY_NO_INDEX, &v);
        }
        RValue id;
        RValue_SetReal(&id, p->id);
        Variable_SetGlobal(100000, ARRAY_NO_INDEX, &id);
        return h;
    }();
    return *harness;
}

// Runs code entry entry; a run that fails, or whose number is not expected
// (when given), ends the benchmark with an error.
void RunVM(benchmark::State& state, int entry, int turns, double expected = -1)
{
    Loaded();
    CCode code(entry, false);
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        const bool ran = VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(result);
        const bool right = ran && (expected < 0 || (RValue_Kind(&result) == KIND_NUMBER && result.val == expected));
        RValue_Free(&result);
        if (!right) {
            state.SkipWithError("the bytecode did not give its result");
            break;
        }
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

void BM_VM_AddLoop(benchmark::State& state) { RunVM(state, 0, kAddTurns, kAddTurns); }
void BM_Lua_AddLoop(benchmark::State& state)
{
    RunLua(state, "local x = 0 while x < 10000000 do x = x + 1 end return x", kAddTurns);
}
void BM_VM_CallLoop(benchmark::State& state) { RunVM(state, 2, kCallTurns, kCallTurns); }
void BM_Lua_CallLoop(benchmark::State& state)
{
    RunLua(state,
           "local function add2(a, b) return a + b end local i = 0 while i < 1000000 do i = add2(i, 1) end return i",
           kCallTurns);
}
void BM_VM_CallLocalsLoop(benchmark::State& state) { RunVM(state, 6, kCallTurns, kCallTurns); }
void BM_Lua_CallLocalsLoop(benchmark::State& state)
{
    RunLua(state,
           "local function add2l(a, b) local t = a + b return t end "
           "local i = 0 while i < 1000000 do i = add2l(i, 1) end return i",
           kCallTurns);
}
void BM_VM_ConcatLoop(benchmark::State& state) { RunVM(state, 1, kConcatTurns); }
void BM_Lua_ConcatLoop(benchmark::State& state)
{
    RunLua(state, "local s = '' local n = 0 while n < 10000 do s = s .. 'x' n = n + 1 end return s", kConcatTurns);
}

void BM_VM_ArrayLoop(benchmark::State& state) { RunVM(state, 4, kArrayTurns, kArrayTurns); }
void BM_Lua_ArrayLoop(benchmark::State& state)
{
    RunLua(state,
           "local a = {} for i = 1, 1000 do a[i] = 1 end local s = 0 "
           "for pass = 1, 1000 do for i = 1, #a do s = s + a[i] end end return s",
           kArrayTurns);
}
void BM_VM_MemberLoop(benchmark::State& state) { RunVM(state, 5, kMemberTurns, kMemberTurns); }
void BM_Lua_MemberLoop(benchmark::State& state)
{
    RunLua(state,
           "local p = {x = 1, y = 2, z = 3} local s = 0 local n = 0 "
           "while n < 1000000 do s = s + p.x n = n + 1 end return s",
           kMemberTurns);
}

BENCHMARK(BM_VM_AddLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_AddLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_CallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_CallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_CallLocalsLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_CallLocalsLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_ConcatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_ConcatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_ArrayLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_ArrayLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_MemberLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_MemberLoop)->Unit(benchmark::kMillisecond);

} // namespace
