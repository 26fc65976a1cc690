// buffer_write and buffer_read of u8, f32 and string values (the buffer
// object's typed Write and Read, as the built-ins call them) against memcpy
// into and out of a std::vector in the same run; and saved values (an array
// of numbers and strings written and read back through the saved-game stream
// over a buffer) against memcpy of the same bytes. Each pair has the same
// arguments; compare their times for the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Run/Run_SaveStream.h"

namespace {

constexpr int64_t kValues = 4096;

RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

void BM_BufferWriteRead(benchmark::State& state)
{
    const int32_t type = static_cast<int32_t>(state.range(0));
    RValue value = Number(42.5);
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "a short string");
    RValue* written = type == eBuffer_String ? &text : &value;
    Buffer_Standard buffer(1, eBuffer_Grow, 1);
    RValue out;
    RValue_SetUndefined(&out);
    for (auto _ : state) {
        buffer.Seek(eBuffer_SeekStart, 0);
        for (int64_t i = 0; i < kValues; ++i)
            buffer.Write(type, written);
        buffer.Seek(eBuffer_SeekStart, 0);
        for (int64_t i = 0; i < kValues; ++i)
            buffer.Read(type, &out);
        benchmark::DoNotOptimize(buffer.Data());
    }
    RValue_Release(&out);
    RValue_Release(&text);
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}

// The anchor: the same bytes copied into a vector and back with memcpy.
void BM_VectorMemcpy(benchmark::State& state)
{
    const int32_t type = static_cast<int32_t>(state.range(0));
    const std::string text = "a short string";
    const uint8_t u8 = 42;
    const float f32 = 42.5f;
    const void* source = type == eBuffer_String ? static_cast<const void*>(text.c_str())
                         : type == eBuffer_U8   ? static_cast<const void*>(&u8)
                                                : static_cast<const void*>(&f32);
    const size_t n = type == eBuffer_String ? text.size() + 1 : type == eBuffer_U8 ? 1 : 4;
    std::vector<uint8_t> bytes;
    uint8_t back[32];
    for (auto _ : state) {
        bytes.clear();
        for (int64_t i = 0; i < kValues; ++i) {
            const size_t at = bytes.size();
            bytes.resize(at + n);
            std::memcpy(bytes.data() + at, source, n);
        }
        size_t at = 0;
        for (int64_t i = 0; i < kValues; ++i, at += n) {
            std::memcpy(back, bytes.data() + at, n);
            benchmark::DoNotOptimize(back);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}

// An array of kValues elements, numbers and short strings by turns.
RValue SavedArray()
{
    RValue array;
    RValue_SetUndefined(&array);
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "a short string");
    for (int64_t i = 0; i < kValues; ++i) {
        RValue element = i % 2 ? Number(double(i) + 0.5) : text;
        RValue_SetIndexed(&array, &element, int32_t(i));
    }
    RValue_Release(&text);
    return array;
}

void BM_SavedValuesStream(benchmark::State& state)
{
    RValue array = SavedArray();
    for (auto _ : state) {
        CGameStateStream stream(1);
        RValue_Serialise(&array, &stream);
        stream.Rewind();
        RValue back;
        RValue_SetUndefined(&back);
        RValue_Deserialise(&back, &stream);
        RValue_Free(&back);
    }
    RValue_Free(&array);
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}

// The anchor: the saved bytes appended to a vector in 16-byte pieces and
// copied out again.
void BM_SavedValuesMemcpy(benchmark::State& state)
{
    RValue array = SavedArray();
    CGameStateStream saved(1);
    RValue_Serialise(&array, &saved);
    RValue_Free(&array);
    const uint8_t* source = saved.Data();
    std::vector<uint8_t> bytes;
    uint8_t back[32];
    for (auto _ : state) {
        bytes.clear();
        for (int64_t at = 0; at < saved.Length();) {
            const int64_t n = std::min<int64_t>(16, saved.Length() - at);
            bytes.insert(bytes.end(), source + at, source + at + n);
            at += n;
        }
        for (size_t at = 0; at < bytes.size(); at += 16) {
            std::memcpy(back, bytes.data() + at, std::min<size_t>(16, bytes.size() - at));
            benchmark::DoNotOptimize(back);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}

BENCHMARK(BM_SavedValuesStream);
BENCHMARK(BM_SavedValuesMemcpy);
BENCHMARK(BM_BufferWriteRead)->Arg(eBuffer_U8)->Arg(eBuffer_F32)->Arg(eBuffer_String);
BENCHMARK(BM_VectorMemcpy)->Arg(eBuffer_U8)->Arg(eBuffer_F32)->Arg(eBuffer_String);

} // namespace
