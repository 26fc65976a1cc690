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
//   - number to text of 100,000 doubles (BM_*_NumberText; ns_per_number),
//   - the standard objects' methods on large data, each called as a script
//     calls it (a primitive string wrapped for its method; comparison functions
//     native on both sides, as compiled code's are):
//       JSON.parse and JSON.stringify of a document of about 1 MB (BM_*_JsonParse,
//       BM_*_JsonStringify; an array of 13,000 records of five members; the
//       layer's parsed array is given enumerable elements, as a literal's are,
//       so that both write every record),
//       Array.prototype.sort of 100,000 numbers and of 100,000 texts of six
//       letters, without (/0) and with (/1) a comparison function
//       (BM_*_SortNumbers, BM_*_SortTexts; the unsorted array is made outside
//       the timing),
//       split(/\s+/) and replace(/ipsum/g, "IPSUM") over 1 MB of words
//       (BM_*_SplitRegExp, BM_*_ReplaceRegExp; the layer replaces the first 100
//       matches, as its global replace does, after finding all 20,000 of them),
//       indexOf of a word found only at the end of that text (BM_*_IndexOf).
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
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_Access.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_ToObject.h"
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
        RValue_SetUndefined(&v);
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

// --- the standard objects' methods on large data ----------------------------------

constexpr int kSorted = 100000;

// About 1 MB of JSON: an array of records of five members.
const std::string& JsonDocument()
{
    static const std::string text = [] {
        std::string t = "[";
        for (int i = 0; t.size() < 1000000; ++i) {
            t += i > 0 ? "," : "";
            t += "{\"id\":" + std::to_string(i) + ",\"name\":\"record " + std::to_string(i) + "\",\"score\":" +
                 std::to_string(i % 1000) + ".375,\"active\":" + (i % 3 ? "true" : "false") + ",\"tag\":\"t" +
                 std::to_string(i % 17) + "\"}";
        }
        return t + "]";
    }();
    return text;
}

// 100,000 whole and fractional numbers, and as many texts of six letters.
const std::vector<double>& SortNumbers()
{
    static const std::vector<double> numbers = [] {
        std::mt19937 random(72);
        std::uniform_int_distribution<int> n(0, 1000000);
        std::vector<double> list;
        for (int i = 0; i < kSorted; ++i)
            list.push_back(i % 2 ? n(random) : n(random) / 8.0);
        return list;
    }();
    return numbers;
}
const std::vector<std::string>& SortTexts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(73);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::vector<std::string> list;
        for (int i = 0; i < kSorted; ++i) {
            std::string t(6, ' ');
            for (char& c : t)
                c = char(letter(random));
            list.push_back(t);
        }
        return list;
    }();
    return texts;
}

// About 1 MB of words between spaces and line ends, and a word only at its end.
const char* const kNeedle = "needleword";
const std::string& Words()
{
    static const std::string text = [] {
        const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};
        std::mt19937 random(74);
        std::string t;
        while (t.size() < 1000000) {
            t += words[random() % 10];
            t += random() % 8 == 0 ? "\n" : " ";
        }
        return t + kNeedle;
    }();
    return text;
}

// A standard object's member: Global[object][member] (owned).
RValue Standard(const char* object, const char* member)
{
    RValue holder, value;
    RValue_SetUndefined(&holder);
    RValue_SetUndefined(&value);
    JS_Get(Variable_GlobalObject(), &holder, object);
    JS_Get(JS_ObjectIn(&holder), &value, member);
    RValue_Free(&holder);
    return value;
}

RValue Text(const std::string& text)
{
    RValue v;
    RValue_CreateString(&v, text.c_str());
    return v;
}

// this.name(args) with a primitive this wrapped as a script's call wraps it.
void CallMethod(const RValue* thisValue, const char* name, int argc, RValue* args, RValue* result)
{
    RValue wrapped, method;
    RValue_SetUndefined(&wrapped);
    RValue_SetUndefined(&method);
    F_JS_ToObject(&wrapped, thisValue);
    JS_Get(JS_ObjectIn(&wrapped), &method, name);
    RValue_SetUndefined(result);
    JS_CallValue(JS_ObjectIn(&wrapped), result, &method, argc, args);
    RValue_Free(&method);
    RValue_Free(&wrapped);
}

// Ends a timed region's garbage outside the timing.
void Collect(benchmark::State& state)
{
    state.PauseTiming();
    GC_Collect();
    state.ResumeTiming();
}

void BM_VL_JsonParse(benchmark::State& state)
{
    Loaded();
    RValue parse = Standard("JSON", "parse"), text = Text(JsonDocument());
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        JS_CallValue(nullptr, &result, &parse, 1, &text);
        if (RValue_Kind(&result) != KIND_OBJECT)
            state.SkipWithError("not parsed");
        RValue_Free(&result);
        Collect(state);
    }
    RValue_Free(&text);
    RValue_Free(&parse);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(JsonDocument().size()));
}

void BM_VL_JsonStringify(benchmark::State& state)
{
    Loaded();
    RValue parse = Standard("JSON", "parse"), stringify = Standard("JSON", "stringify"), text = Text(JsonDocument());
    RValue document;
    RValue_SetUndefined(&document);
    JS_CallValue(nullptr, &document, &parse, 1, &text);
    OBObjectBase* store = JS_ElementStore(JS_ObjectIn(&document));
    for (int i = 0; store != nullptr && i < store->slotCount; ++i)
        store->slots[i].flags = JS_ATTRIBUTES;
    Rooted rooted(JS_ObjectIn(&document));
    size_t length = 0;
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        JS_CallValue(nullptr, &result, &stringify, 1, &document);
        length += std::strlen(RValue_GetStringText(&result));
        RValue_Free(&result);
    }
    benchmark::DoNotOptimize(length);
    RValue_Free(&document);
    RValue_Free(&text);
    RValue_Free(&stringify);
    RValue_Free(&parse);
}

void NativeAscending(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, JS_NumberOf(&args[0]) - JS_NumberOf(&args[1]));
}
void NativeTextOrder(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, std::strcmp(RValue_GetStringText(&args[0]), RValue_GetStringText(&args[1])));
}

// Sorts a new array of the values each turn, with the comparison function or without.
void SortEach(benchmark::State& state, const std::vector<RValue>& values, BuiltinHandler comparison)
{
    RValue function;
    JS_SetObject(&function, JS_NewBuiltinFunction(comparison, 2, false));
    Rooted rooted(function.pObj);
    const bool withFunction = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        RValue array;
        RValue_SetUndefined(&array);
        JS_NewArrayLiteral(array, nullptr, nullptr, int(values.size()), const_cast<RValue*>(values.data()));
        state.ResumeTiming();
        RValue result;
        RValue_SetUndefined(&result);
        CallMethod(&array, "sort", withFunction ? 1 : 0, &function, &result);
        RValue_Free(&result);
        RValue_Free(&array);
        Collect(state);
    }
}

void BM_VL_SortNumbers(benchmark::State& state)
{
    Loaded();
    std::vector<RValue> values;
    for (double d : SortNumbers())
        values.push_back(Number(d));
    SortEach(state, values, NativeAscending);
}

void BM_VL_SortTexts(benchmark::State& state)
{
    Loaded();
    std::vector<RValue> values;
    for (const std::string& t : SortTexts())
        values.push_back(Text(t));
    SortEach(state, values, NativeTextOrder);
    for (RValue& v : values)
        RValue_Free(&v);
}

// The method of the words' text with one argument, each turn.
void WordsMethod(benchmark::State& state, const char* method, int argc, RValue* args)
{
    RValue text = Text(Words());
    for (auto _ : state) {
        RValue result;
        CallMethod(&text, method, argc, args, &result);
        if (RValue_Kind(&result) == KIND_UNDEFINED)
            state.SkipWithError("no result");
        RValue_Free(&result);
        Collect(state);
    }
    RValue_Free(&text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Words().size()));
}

// A RegExp object of the pattern and flags (rooted by the caller).
RValue NewRegExp(const char* pattern, const char* flags)
{
    RValue constructor;
    RValue_SetUndefined(&constructor);
    JS_Get(Variable_GlobalObject(), &constructor, "RegExp");
    RValue args[2] = {Text(pattern), Text(flags)}, made;
    RValue_SetUndefined(&made);
    static_cast<CScriptRef*>(constructor.pObj)->construct(made, nullptr, nullptr, 2, args);
    for (RValue& a : args)
        RValue_Free(&a);
    RValue_Free(&constructor);
    return made;
}

void BM_VL_SplitRegExp(benchmark::State& state)
{
    Loaded();
    RValue separator = NewRegExp("\\s+", "");
    Rooted rooted(separator.pObj);
    WordsMethod(state, "split", 1, &separator);
}

void BM_VL_ReplaceRegExp(benchmark::State& state)
{
    Loaded();
    RValue args[2] = {NewRegExp("ipsum", "g"), Text("IPSUM")};
    Rooted rooted(args[0].pObj);
    WordsMethod(state, "replace", 2, args);
    RValue_Free(&args[1]);
}

void BM_VL_IndexOf(benchmark::State& state)
{
    Loaded();
    RValue needle = Text(kNeedle);
    WordsMethod(state, "indexOf", 1, &needle);
    RValue_Free(&needle);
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

void BM_Duk_JsonParse(benchmark::State& state)
{
    Duk duk;
    duk_context* ctx = duk.ctx;
    for (auto _ : state) {
        duk_push_lstring(ctx, JsonDocument().data(), JsonDocument().size());
        duk_json_decode(ctx, -1);
        if (!duk_is_array(ctx, -1))
            state.SkipWithError("not parsed");
        duk_pop(ctx);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(JsonDocument().size()));
}

void BM_Duk_JsonStringify(benchmark::State& state)
{
    Duk duk;
    duk_context* ctx = duk.ctx;
    duk_push_lstring(ctx, JsonDocument().data(), JsonDocument().size());
    duk_json_decode(ctx, -1);
    size_t length = 0;
    for (auto _ : state) {
        duk_dup(ctx, -1);
        length += std::strlen(duk_json_encode(ctx, -1));
        duk_pop(ctx);
    }
    benchmark::DoNotOptimize(length);
}

duk_ret_t DukAscending(duk_context* ctx)
{
    duk_push_number(ctx, duk_get_number(ctx, 0) - duk_get_number(ctx, 1));
    return 1;
}
duk_ret_t DukTextOrder(duk_context* ctx)
{
    duk_push_number(ctx, std::strcmp(duk_get_string(ctx, 0), duk_get_string(ctx, 1)));
    return 1;
}

// Sorts a new array of the values pushed by push(i) each turn.
template <typename Push> void DukSortEach(benchmark::State& state, duk_c_function comparison, Push push)
{
    Duk duk;
    duk_context* ctx = duk.ctx;
    const bool withFunction = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        const duk_idx_t array = duk_push_array(ctx);
        for (int i = 0; i < kSorted; ++i) {
            push(ctx, i);
            duk_put_prop_index(ctx, array, duk_uarridx_t(i));
        }
        duk_push_string(ctx, "sort");
        if (withFunction)
            duk_push_c_function(ctx, comparison, 2);
        state.ResumeTiming();
        duk_call_prop(ctx, array, withFunction ? 1 : 0);
        duk_pop_2(ctx);
    }
}

void BM_Duk_SortNumbers(benchmark::State& state)
{
    DukSortEach(state, DukAscending, [](duk_context* ctx, int i) { duk_push_number(ctx, SortNumbers()[size_t(i)]); });
}

void BM_Duk_SortTexts(benchmark::State& state)
{
    DukSortEach(state, DukTextOrder, [](duk_context* ctx, int i) { duk_push_string(ctx, SortTexts()[size_t(i)].c_str()); });
}

// The method of the words' text with the arguments the source pushes, each turn.
void DukWordsMethod(benchmark::State& state, const char* method, const char* arguments, int argc)
{
    Duk duk;
    duk_context* ctx = duk.ctx;
    duk_push_lstring(ctx, Words().data(), Words().size());
    const duk_idx_t text = duk_get_top_index(ctx);
    duk_eval_string(ctx, arguments); // an array of the arguments
    const duk_idx_t list = duk_get_top_index(ctx);
    for (auto _ : state) {
        duk_push_string(ctx, method);
        for (int i = 0; i < argc; ++i)
            duk_get_prop_index(ctx, list, duk_uarridx_t(i));
        duk_call_prop(ctx, text, argc);
        if (duk_is_undefined(ctx, -1))
            state.SkipWithError("no result");
        duk_pop(ctx);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Words().size()));
}

void BM_Duk_SplitRegExp(benchmark::State& state) { DukWordsMethod(state, "split", "[/\\s+/]", 1); }
void BM_Duk_ReplaceRegExp(benchmark::State& state) { DukWordsMethod(state, "replace", "[/ipsum/g, 'IPSUM']", 2); }
void BM_Duk_IndexOf(benchmark::State& state) { DukWordsMethod(state, "indexOf", "['needleword']", 1); }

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
BENCHMARK(BM_VL_JsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duk_JsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VL_JsonStringify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duk_JsonStringify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VL_SortNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duk_SortNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VL_SortTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duk_SortTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VL_SplitRegExp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duk_SplitRegExp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VL_ReplaceRegExp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duk_ReplaceRegExp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VL_IndexOf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Duk_IndexOf)->Unit(benchmark::kMicrosecond);

} // namespace
