// Script values: copy and free by kind, string concatenation, the arithmetic
// operators of compiled code, argument getters, the text form and the
// start-up registration of the built-in constants. A fixed
// iteration count keeps instruction counts under callgrind comparable.
#include <benchmark/benchmark.h>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Platform/MemoryManager.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_NumberText.h"

namespace {

// Passing this to Iterations() switches off the library's own search for a run length, so a
// callgrind total divided by 200,000 gives the cost of one pass, plus a tiny share of the setup.
constexpr int kIterations = 200000;

RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

RValue Int32(int32_t i)
{
    // Filled in field by field. The wide field is cleared before v32 is written, and that order
    // must stay wherever the two share storage, or the clear would wipe the number.
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.v32 = i;
    v.kind = KIND_INT32;
    return v;
}

RValue String(const char* text)
{
    RValue v;
    // RValue_SetString is also called on values that already hold a string (see BM_SetString), so
    // the new value gets a defined kind first.
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text);
    return v;
}

// Copy into a fresh value and free it again, for one value of each kind.
void CopyFree(benchmark::State& state, RValue source)
{
    for (auto _ : state) {
        // Left unset on purpose: RValue_Copy gets a fresh destination, unlike RValue_Assign in
        // BM_Assign_String, whose destination already holds a value.
        RValue copy;
        RValue_Copy(&copy, &source);
        benchmark::DoNotOptimize(copy);
        RValue_Free(&copy);
    }
    // The only release of the value the caller built. Callers hand it over and must not free it
    // themselves, as BM_CopyFree_Array shows.
    RValue_Free(&source);
}

void BM_CopyFree_Number(benchmark::State& state) { CopyFree(state, Number(2.5)); }
void BM_CopyFree_String(benchmark::State& state) { CopyFree(state, String("a string of some length")); }
void BM_CopyFree_Array(benchmark::State& state)
{
    RValue a;
    RValue_SetUndefined(&a);
    RValue n = Number(1);
    // Writing an element into an undefined value is what makes it an array.
    RValue_SetIndexed(&a, &n, 7);
    CopyFree(state, a);
}

void BM_Assign_String(benchmark::State& state)
{
    RValue a = String("left"), b = String("right");
    for (auto _ : state) {
        // Only the first pass replaces "left"; after that the destination already holds the text
        // of b, so the figure is for assigning over a string.
        RValue_Assign(&a, &b);
        benchmark::DoNotOptimize(a);
    }
    RValue_Free(&a);
    RValue_Free(&b);
}

void BM_SetString(benchmark::State& state)
{
    RValue v;
    RValue_SetUndefined(&v);
    for (auto _ : state) {
        // From the second pass on, v still holds the previous string, so replacing it is part of
        // the time. One string is left for the free after the loop.
        RValue_SetString(&v, "assigned text");
        benchmark::DoNotOptimize(v);
    }
    RValue_Free(&v);
}

void BM_Concat_Strings(benchmark::State& state)
{
    RValue a = String("hello, "), b = String("world");
    for (auto _ : state) {
        RValue r;
        // Each sum is a new string, so it is freed inside the loop and that free is timed too.
        RValue_Add_VV(&r, &a, &b);
        benchmark::DoNotOptimize(r);
        RValue_Free(&r);
    }
    RValue_Free(&a);
    RValue_Free(&b);
}

void BM_Add_Numbers(benchmark::State& state)
{
    // The result is reused without a free between passes, since a number owns no storage.
    RValue a = Number(1.5), b = Number(2.25), r;
    for (auto _ : state) {
        RValue_Add_VV(&r, &a, &b);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Add_NumberConstant(benchmark::State& state)
{
    RValue a = Number(1.5), r;
    for (auto _ : state) {
        RValue_Add_VD(&r, &a, 2.0);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Mul_Int32(benchmark::State& state)
{
    RValue a = Int32(7), b = Int32(3), r;
    for (auto _ : state) {
        RValue_Mul_VV(&r, &a, &b);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Div_Numbers(benchmark::State& state)
{
    RValue a = Number(7), b = Number(2), r;
    for (auto _ : state) {
        RValue_Div_VV(&r, &a, &b);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Sub_ConstantLeft(benchmark::State& state)
{
    RValue b = Number(2), r;
    for (auto _ : state) {
        // The constant is the left operand, so this gives 10 - 2 = 8; swapping the two would
        // change the result.
        RValue_Sub_DV(&r, 10.0, &b);
        benchmark::DoNotOptimize(r);
    }
}

void BM_ArrayWriteRead(benchmark::State& state)
{
    RValue a;
    RValue_SetUndefined(&a);
    RValue n = Number(3);
    int32_t i = 0;
    for (auto _ : state) {
        // The mask keeps the index in 0 to 63 (pass 64 writes index 0 again), so the array can
        // grow only in the first 64 passes and later ones overwrite existing elements.
        RValue_SetIndexed(&a, &n, i & 63);
        RValue out;
        RValue_SetUndefined(&out);
        RValue_GetIndexed(&out, &a, i & 63);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    RValue_Free(&a);
}

void BM_OBGR_Number(benchmark::State& state)
{
    RValue args[1] = {Number(2.5)};
    for (auto _ : state)
        benchmark::DoNotOptimize(OBGR(args, 0));
}

void BM_OBGI32_String(benchmark::State& state)
{
    // Text with a space on each side of the digits, so the getter is given a string to convert,
    // not a number.
    RValue args[1] = {String(" 12345 ")};
    for (auto _ : state)
        benchmark::DoNotOptimize(OBGI32(args, 0));
    RValue_Free(&args[0]);
}

void BM_TextForm_Number(benchmark::State& state)
{
    RValue v = Number(1234.5);
    for (auto _ : state) {
        char* text = RValue_TextForm(&v);
        benchmark::DoNotOptimize(text);
        // The caller owns the returned text and must give it back to MemoryManager; this is timed
        // with the conversion.
        MemoryManager::Free(text);
    }
}

void BM_FormatNumber_Shortest(benchmark::State& state)
{
    char text[256];
    double d = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(JS_FormatNumber(text, d, 0, sizeof text));
        // Moves to a new value each pass (0.1, 0.433..., 0.766..., up to about 66,667), so the
        // formatter does not see the same digits again and again.
        d += 1.0 / 3;
    }
}

// The start-up registration of every built-in constant (new-format game).
void BM_RegisterBuiltinConstants(benchmark::State& state)
{
    for (auto _ : state) {
        Constant_RegisterBuiltins(true, false);
        benchmark::DoNotOptimize(Constant_Count());
        // Empties the table so that the next pass registers from the start again; the clearing is
        // part of the measured time.
        Constant_FreeAll();
    }
}

} // namespace

BENCHMARK(BM_CopyFree_Number)->Iterations(kIterations);
BENCHMARK(BM_CopyFree_String)->Iterations(kIterations);
BENCHMARK(BM_CopyFree_Array)->Iterations(kIterations);
BENCHMARK(BM_Assign_String)->Iterations(kIterations);
BENCHMARK(BM_SetString)->Iterations(kIterations);
BENCHMARK(BM_Concat_Strings)->Iterations(kIterations);
BENCHMARK(BM_Add_Numbers)->Iterations(kIterations);
BENCHMARK(BM_Add_NumberConstant)->Iterations(kIterations);
BENCHMARK(BM_Mul_Int32)->Iterations(kIterations);
BENCHMARK(BM_Div_Numbers)->Iterations(kIterations);
BENCHMARK(BM_Sub_ConstantLeft)->Iterations(kIterations);
BENCHMARK(BM_ArrayWriteRead)->Iterations(kIterations);
BENCHMARK(BM_OBGR_Number)->Iterations(kIterations);
BENCHMARK(BM_OBGI32_String)->Iterations(kIterations);
BENCHMARK(BM_TextForm_Number)->Iterations(kIterations);
BENCHMARK(BM_FormatNumber_Shortest)->Iterations(kIterations);
// Each pass registers the whole set of constants, so 200 passes are enough; divide callgrind
// totals by 200 here, not by kIterations.
BENCHMARK(BM_RegisterBuiltinConstants)->Iterations(200);
