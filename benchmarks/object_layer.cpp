// The object layer against its anchor, Duktape 2.7 (Debian's libduktape),
// on the same work, both driven through their native interfaces (the
// layer's as compiled code and the interpreter call it, Duktape's C API):
//   - reads and writes of every member of an object of 10 and of 1,000
//     members (BM_*_Props/10, /1000; counter ns_per_access, one read and one
//     write each),
//   - a method found two prototypes up and called, a native function that
//     returns this object's member (BM_*_ProtoCall; ns_per_call),
//   - Object.keys of an object of 1,000 members (BM_*_Keys; ns_per_call),
//   - an Error made, thrown and caught by an enclosing try (BM_*_ThrowCatch,
//     ns_per_throw; ours as the bytecode of a game of the object mode,
//     Duktape's as its compiled function),
//   - number to text of 100,000 doubles (BM_*_NumberText; ns_per_number).
//   bench_object_layer --benchmark_enable_random_interleaving=true --benchmark_repetitions=9
#include <benchmark/benchmark.h>

#include <duktape.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_Access.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

constexpr uint32_t kObjectModeFlag = 0x8000;
constexpr int kNumbers = 100000;

// Member names p0, p1, ... shared by both sides.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 1000; ++i)
            list.push_back("p" + std::to_string(i));
        return list;
    }();
    return names;
}

// Doubles of every magnitude, the same for both sides.
const std::vector<double>& Numbers()
{
    static const std::vector<double> numbers = [] {
        std::mt19937_64 random(71);
        std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
        std::uniform_int_distribution<int> exponent(-30, 30);
        std::vector<double> list;
        for (int i = 0; i < kNumbers; ++i)
            list.push_back(i % 4 == 0 ? double(i) : mantissa(random) * std::pow(10.0, exponent(random)));
        return list;
    }();
    return numbers;
}

// One throw caught by the same call: try, new Error("x") (the constructor
// in global 0), throw, catch, the caught value returned.
const char* const kThrowCatch = R"(
    push.i -1
    conv.i.v
    push.i @catch
    conv.i.v
    call.i @@try_hook@@ 2
    popz.v
    push.s "x"
    conv.s.v
    push.v global 100000
    call.i @@new@@ 2
    call.i @@throw@@ 1
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    exit.i
catch:
    call.i @@try_unhook@@ 0
    popz.v
    call.i @@finish_catch@@ 0
    popz.v
    ret.v
)";

// A game of the object mode holding the throw entry (the layer built at its start-up).
GameHarness& Loaded()
{
    static std::unique_ptr<GameHarness> harness = [] {
        auto h = std::make_unique<GameHarness>();
        vlpack::GameDescription game;
        game.header.infoFlags |= kObjectModeFlag;
        game.objects = {MakeObject("obj_a", {})};
        game.rooms = {MakeRoom("room0", {})};
        vlpack::Assemble(game, "throw_catch", kThrowCatch);
        game.bytecode.localCount = 1;
        game.bytecode.globalCount = 1;
        game.bytecode.instanceCount = 2;
        game.bytecode.variables = {{"prototype", -1, 0, {}}, {"[[Elements]]", -1, 1, {}}, {"gv0", -5, 0, {}}};
        if (!h->LoadBytecode(game))
            std::abort();
        RValue error;
        JS_Get(Variable_GlobalObject(), &error, "Error");
        Variable_SetGlobal(100000, ARRAY_NO_INDEX, &error);
        RValue_Free(&error);
        return h;
    }();
    return *harness;
}

RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// A plain object of count members p0..: the number of each.
OBObjectBase* ObjectOf(int count)
{
    OBObjectBase* o = JS_NewPlainObject();
    for (int i = 0; i < count; ++i) {
        RValue v = Number(i);
        JS_Put(o, &v, Names()[size_t(i)].c_str(), false);
    }
    return o;
}

// Keeps an object from the collector for the benchmark's run.
struct Rooted {
    explicit Rooted(OBObjectBase* o) : object(o) { JS_SetObject(&value, o), Variable_SetGlobal(100000, ARRAY_NO_INDEX, &value); }
    ~Rooted() { Variable_SetGlobal(100000, ARRAY_NO_INDEX, &saved); }
    OBObjectBase* object;
    RValue value{};
    RValue saved = Saved();
    static RValue Saved()
    {
        RValue v;
        Variable_GetGlobal(100000, ARRAY_NO_INDEX, &v);
        return v;
    }
};

void Rate(benchmark::State& state, const char* counter, double perIteration)
{
    state.counters[counter] = benchmark::Counter(double(state.iterations()) * perIteration * 1e-9,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- the object layer -------------------------------------------------------------

void BM_VL_Props(benchmark::State& state)
{
    Loaded();
    const int count = int(state.range(0));
    Rooted rooted(ObjectOf(count));
    OBObjectBase* o = rooted.object;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const char* name = Names()[size_t(i)].c_str();
            RValue v;
            JS_Get(o, &v, name);
            v.val += 1.0;
            JS_Put(o, &v, name, false);
        }
    }
    Rate(state, "ns_per_access", count);
}

// The method: this.p0.
void ReturnP0(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    JS_Get(JS_ObjectOf(self), &result, "p0");
}

void BM_VL_ProtoCall(benchmark::State& state)
{
    Loaded();
    OBObjectBase* top = JS_NewPlainObject();
    RValue method;
    JS_SetObject(&method, JS_NewBuiltinFunction(ReturnP0, 0, false));
    JS_Put(top, &method, "m", false);
    OBObjectBase* middle = JS_NewPlainObject();
    middle->prototype = top;
    OBObjectBase* o = ObjectOf(1);
    o->prototype = middle;
    Rooted rooted(o);
    double sum = 0;
    for (auto _ : state) {
        RValue f;
        JS_Get(o, &f, "m");
        RValue result;
        RValue_SetUndefined(&result);
        JS_CallValue(o, &result, &f, 0, nullptr);
        sum += result.val;
        RValue_Free(&f);
    }
    benchmark::DoNotOptimize(sum);
    Rate(state, "ns_per_call", 1);
}

void BM_VL_Keys(benchmark::State& state)
{
    Loaded();
    OBObjectBase* o = ObjectOf(1000);
    Rooted rooted(o);
    RValue object;
    JS_Get(Variable_GlobalObject(), &object, "Object");
    RValue keys;
    JS_Get(JS_ObjectIn(&object), &keys, "keys");
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        JS_CallValue(JS_ObjectIn(&object), &result, &keys, 1, &rooted.value);
        RValue_Free(&result);
    }
    RValue_Free(&keys);
    RValue_Free(&object);
    Rate(state, "ns_per_call", 1);
}

void BM_VL_ThrowCatch(benchmark::State& state)
{
    Loaded();
    CCode code(0, false);
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        if (RValue_Kind(&result) != KIND_OBJECT)
            state.SkipWithError("the error was not caught");
        RValue_Free(&result);
    }
    Rate(state, "ns_per_throw", 1);
}

void BM_VL_NumberText(benchmark::State& state)
{
    Loaded();
    size_t length = 0;
    for (auto _ : state) {
        for (double d : Numbers()) {
            RValue n = Number(d);
            RValue text;
            JS_ToString(&text, &n);
            length += strlen(RValue_GetStringText(&text));
            RValue_Free(&text);
        }
    }
    benchmark::DoNotOptimize(length);
    Rate(state, "ns_per_number", kNumbers);
}

// --- Duktape ------------------------------------------------------------------------

struct Duk {
    Duk() : ctx(duk_create_heap_default()) {}
    ~Duk() { duk_destroy_heap(ctx); }
    duk_context* ctx;
};

// Pushes a plain object of count members p0..
void PushObject(duk_context* ctx, int count)
{
    duk_push_object(ctx);
    for (int i = 0; i < count; ++i) {
        duk_push_number(ctx, i);
        duk_put_prop_string(ctx, -2, Names()[size_t(i)].c_str());
    }
}

void BM_Duk_Props(benchmark::State& state)
{
    Duk duk;
    const int count = int(state.range(0));
    PushObject(duk.ctx, count);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const char* name = Names()[size_t(i)].c_str();
            duk_get_prop_string(duk.ctx, -1, name);
            const double v = duk_get_number(duk.ctx, -1) + 1.0;
            duk_pop(duk.ctx);
            duk_push_number(duk.ctx, v);
            duk_put_prop_string(duk.ctx, -2, name);
        }
    }
    Rate(state, "ns_per_access", count);
}

duk_ret_t DukReturnP0(duk_context* ctx)
{
    duk_push_this(ctx);
    duk_get_prop_string(ctx, -1, "p0");
    return 1;
}

void BM_Duk_ProtoCall(benchmark::State& state)
{
    Duk duk;
    duk_context* ctx = duk.ctx;
    duk_push_object(ctx); // top
    duk_push_c_function(ctx, DukReturnP0, 0);
    duk_put_prop_string(ctx, -2, "m");
    duk_push_object(ctx); // middle
    duk_dup(ctx, -2);
    duk_set_prototype(ctx, -2);
    PushObject(ctx, 1);
    duk_dup(ctx, -2);
    duk_set_prototype(ctx, -2);
    const duk_idx_t o = duk_get_top_index(ctx);
    double sum = 0;
    for (auto _ : state) {
        duk_push_string(ctx, "m");
        duk_call_prop(ctx, o, 0);
        sum += duk_get_number(ctx, -1);
        duk_pop(ctx);
    }
    benchmark::DoNotOptimize(sum);
    Rate(state, "ns_per_call", 1);
}

void BM_Duk_Keys(benchmark::State& state)
{
    Duk duk;
    duk_context* ctx = duk.ctx;
    duk_get_global_string(ctx, "Object");
    PushObject(ctx, 1000);
    for (auto _ : state) {
        duk_push_string(ctx, "keys");
        duk_dup(ctx, -2);
        duk_call_prop(ctx, -4, 1);
        duk_pop(ctx);
    }
    Rate(state, "ns_per_call", 1);
}

void BM_Duk_ThrowCatch(benchmark::State& state)
{
    Duk duk;
    duk_context* ctx = duk.ctx;
    duk_eval_string(ctx, "(function () { try { throw new Error('x'); } catch (e) { return e; } })");
    for (auto _ : state) {
        duk_dup(ctx, -1);
        duk_call(ctx, 0);
        if (!duk_is_error(ctx, -1))
            state.SkipWithError("the error was not caught");
        duk_pop(ctx);
    }
    Rate(state, "ns_per_throw", 1);
}

void BM_Duk_NumberText(benchmark::State& state)
{
    Duk duk;
    size_t length = 0;
    for (auto _ : state) {
        for (double d : Numbers()) {
            duk_push_number(duk.ctx, d);
            duk_size_t n = 0;
            duk_to_lstring(duk.ctx, -1, &n);
            length += n;
            duk_pop(duk.ctx);
        }
    }
    benchmark::DoNotOptimize(length);
    Rate(state, "ns_per_number", kNumbers);
}

BENCHMARK(BM_VL_Props)->Arg(10)->Arg(1000);
BENCHMARK(BM_Duk_Props)->Arg(10)->Arg(1000);
BENCHMARK(BM_VL_ProtoCall);
BENCHMARK(BM_Duk_ProtoCall);
BENCHMARK(BM_VL_Keys);
BENCHMARK(BM_Duk_Keys);
BENCHMARK(BM_VL_ThrowCatch);
BENCHMARK(BM_Duk_ThrowCatch);
BENCHMARK(BM_VL_NumberText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duk_NumberText)->Unit(benchmark::kMillisecond);

} // namespace
