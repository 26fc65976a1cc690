// Values from hostile saves and runaway scripts: nesting deeper than any walk
// may go, texts too large to build, loads whose counts claim more memory than
// their bytes can hold.
#include "values/ValueTestSupport.h"

#include "Files/Base/LoadBudget.h"
#include "Files/Support/TextBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <vector>

namespace {

using DeepValues = ValueTest;

// Arrays nested levels deep, each holding the next in element 0, the
// innermost the number 1.
RValue NestedArrays(int levels)
{
    RValue inner = Num(1);
    for (int i = 0; i < levels; ++i) {
        RValue outer = MakeKind(KIND_UNDEFINED);
        RValue_SetIndexed(&outer, &inner, 0);
        RValue_Free(&inner);
        inner = outer;
    }
    return inner;
}

// Far deeper than the native stack allows a recursive walk.
constexpr int kDeep = 200000;

TEST_F(DeepValues, FreeingADeeplyNestedArrayTakesNoStackPerLevel)
{
    RValue deep = NestedArrays(kDeep);
    RValue_Free(&deep);
    EXPECT_EQ(TakeError(), "");
}

// Values a static owner frees at exit, after the thread's own objects are
// gone: the arrays waiting for the outermost free need nothing of the
// thread's that could have gone before them (the sanitizers see a use after
// free otherwise).
RValue g_heldToExit;

TEST_F(DeepValues, NestedArraysFreedDuringTheExitAreFreed)
{
    EXPECT_EXIT(
        {
            // Arrays freed before the exit: whatever the list keeps for the thread is in use.
            RValue before = NestedArrays(3);
            RValue_Free(&before);
            g_heldToExit = NestedArrays(3);
            std::atexit([] {
                RValue_Release(&g_heldToExit);
                std::fputs("freed", stderr);
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "freed");
}

TEST_F(DeepValues, TextFormStopsAtTheNestingLimitWithAnError)
{
    RValue deep = NestedArrays(kDeep);
    const std::string text = TextOf(deep);
    EXPECT_EQ(TakeError(), "array nested too deeply to print");
    // The levels within the limit are printed.
    EXPECT_EQ(text.substr(0, 8), "{ { { { ");
    RValue_Free(&deep);
    // The next text form starts afresh.
    RValue shallow = NestedArrays(2);
    EXPECT_EQ(TextOf(shallow), "{ { { { 1 },  } },  }");
    EXPECT_EQ(TakeError(), "");
    RValue_Free(&shallow);
}

TEST_F(DeepValues, SavingStopsAtTheNestingLimitAndTheResultLoads)
{
    RValue deep = NestedArrays(kDeep);
    CGameStateStream stream(0);
    RValue_Serialise(&deep, &stream);
    EXPECT_EQ(TakeError(), "array nested too deeply to save");
    RValue_Free(&deep);
    stream.Rewind();
    RValue back = MakeKind(KIND_UNDEFINED);
    EXPECT_TRUE(RValue_Deserialise(&back, &stream));
    EXPECT_EQ(stream.BytesLeft(), 0);
    RValue_Free(&back);
}

// Reads through a byte stream, noting the most heap bytes alive at any read.
class PeakStream final : public IValueStream {
public:
    PeakStream(const std::vector<uint8_t>& bytes) : m_stream(bytes.data(), bytes.size()), m_base(MemoryManager::HeapBytes()) {}
    void WriteS32(int32_t) override {}
    void WriteF64(double) override {}
    void WriteU64(uint64_t) override {}
    void WriteString(const char*) override {}
    bool ReadS32(int32_t* v) override { return Note(m_stream.ReadS32(v)); }
    bool ReadF64(double* v) override { return Note(m_stream.ReadF64(v)); }
    bool ReadU64(uint64_t* v) override { return Note(m_stream.ReadU64(v)); }
    bool ReadString(char** t) override { return Note(m_stream.ReadString(t)); }
    int64_t BytesLeft() const override { return m_stream.BytesLeft(); }
    int64_t Peak() const { return m_peak; }

private:
    bool Note(bool ok)
    {
        m_peak = std::max(m_peak, MemoryManager::HeapBytes() - m_base);
        return ok;
    }
    CGameStateStream m_stream;
    int64_t m_base;
    int64_t m_peak = 0;
};

void AppendS32(std::vector<uint8_t>* bytes, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

TEST_F(DeepValues, DamagedSaveCannotClaimMoreMemoryThanItsBytesCanHold)
{
    // Each level claims one row as long as the bytes left allow, then nests
    // the next level in its first element; the padding at the end is what
    // every level claims again. Once each level took four times the bytes
    // left: a 200 KB save reached gigabytes.
    std::vector<uint8_t> bytes;
    const int levels = 1000;
    const size_t padding = 8000;
    const size_t total = size_t(levels) * 12 + 4 + padding;
    for (int i = 0; i < levels; ++i) {
        AppendS32(&bytes, KIND_ARRAY);
        AppendS32(&bytes, 1);
        AppendS32(&bytes, int32_t((total - bytes.size() - 4) / 4));
    }
    AppendS32(&bytes, KIND_UNDEFINED);
    bytes.resize(total, 0xFF);
    PeakStream stream(bytes);
    RValue back = MakeKind(KIND_UNDEFINED);
    EXPECT_FALSE(RValue_Deserialise(&back, &stream));
    EXPECT_EQ(back.kind, uint32_t{KIND_UNDEFINED});
    EXPECT_LE(stream.Peak(), int64_t(LoadBudget::ForInput(total).left)) << "bytes " << total;
}

TEST_F(DeepValues, GenuineDataLoadsWithinTheBudget)
{
    // The forms that take the most memory per saved byte: empty strings,
    // empty arrays and rows of one element.
    RValue array = MakeKind(KIND_UNDEFINED);
    RValue empty = Str("");
    RValue emptyArray = MakeKind(KIND_ARRAY);
    emptyArray.pRefArray = RefArray_Create(&emptyArray);
    for (int i = 0; i < 300; ++i) {
        RValue_SetIndexed(&array, &empty, i * ARRAY_ROW_STRIDE);
        RValue_SetIndexed(&array, &emptyArray, i * ARRAY_ROW_STRIDE + 1);
    }
    CGameStateStream stream(0);
    RValue_Serialise(&array, &stream);
    stream.Rewind();
    RValue back = MakeKind(KIND_UNDEFINED);
    EXPECT_TRUE(RValue_Deserialise(&back, &stream));
    EXPECT_EQ(TextOf(back), TextOf(array));
    for (RValue* v : {&array, &empty, &emptyArray, &back})
        RValue_Free(v);
}

TEST_F(DeepValues, TextFormPastItsLimitIsARuntimeErrorNotAWrite)
{
    // A text form of nearly TEXT_FORM_MAX_LENGTH bytes (its end only: no
    // byte past the small block is touched when the append is refused).
    size_t capacity = TEXT_FORM_MAX_LENGTH + 1;
    char* start = static_cast<char*>(MemoryManager::Alloc(16, "test", __LINE__, true));
    char* const block = start;
    char* cursor = start + (TEXT_FORM_MAX_LENGTH - 4);
    Text_AppendGrowing(&cursor, &start, &capacity, "0123456789");
    EXPECT_EQ(TakeError(), "text too large to build");
    EXPECT_EQ(start, block);
    EXPECT_EQ(cursor, block + (TEXT_FORM_MAX_LENGTH - 4));
    EXPECT_EQ(capacity, TEXT_FORM_MAX_LENGTH + 1);
    MemoryManager::Free(block);
}

TEST_F(DeepValues, TextBuilderSizesBeyondTheAddressSpaceAreRefused)
{
    CTextBuilder managed;
    managed.AppendText("kept");
    EXPECT_EQ(managed.Reserve(SIZE_MAX - 2), nullptr);
    EXPECT_EQ(TakeError(), "text too large to build");
    EXPECT_STREQ(managed.Text(), "kept");
    managed.AppendText(" and more");
    EXPECT_STREQ(managed.Text(), "kept and more");
    managed.Release();

    CTextBuilder heap;
    heap.Append("x");
    EXPECT_FALSE(heap.Grow(SIZE_MAX / 2));
    EXPECT_EQ(TakeError(), "text too large to build");
    EXPECT_EQ(heap.Length(), 1u);
    heap.Free();
}

} // namespace
