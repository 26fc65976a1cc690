// The text forms of the data structures: golden texts written and read back,
// the older and legacy readings, and texts refused whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "support/AddressSpace.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

class TextFormTest : public ::testing::Test {
protected:
    void SetUp() override { Ds_FreeAll(); }
    void TearDown() override { Ds_FreeAll(); }
    BuiltinHarness h{InitDSFunctions};
    double Make(const char* kind, std::vector<RValue> args = {})
    {
        return h.Call(std::string("ds_") + kind + "_create", std::move(args)).Real();
    }
    std::string Write(const char* kind, double id)
    {
        BuiltinCall c = h.Call(std::string("ds_") + kind + "_write", {Num(id)});
        EXPECT_TRUE(c.Quiet());
        return c.Text();
    }
    // Reads the text; true when it was taken (no refusal line).
    bool Read(const char* kind, double id, const std::string& text, int legacy = -1)
    {
        std::vector<RValue> args{Num(id), Str(text.c_str())};
        if (legacy >= 0)
            args.push_back(Num(legacy));
        BuiltinCall c = h.Call(std::string("ds_") + kind + "_read", std::move(args));
        EXPECT_TRUE(c.Quiet());
        return c.console.find("not a valid data structure") == std::string::npos;
    }
};

TEST_F(TextFormTest, GoldenTextsOfEachKind)
{
    double list = Make("list");
    h.Call("ds_list_add", {Num(list), Num(1), Str("a")});
    EXPECT_EQ(Write("list", list), "2E0100000200000000000000000000000000F03F010000000100000061");

    double stack = Make("stack");
    EXPECT_EQ(Write("stack", stack), "6600000000000000");
    h.Call("ds_stack_push", {Num(stack), Num(2)});
    EXPECT_EQ(Write("stack", stack), "6600000001000000000000000000000000000040");

    double map = Make("map");
    h.Call("ds_map_add", {Num(map), Str("k"), OfKind(KIND_INT32, 7)});
    EXPECT_EQ(Write("map", map), "920100000100000001000000010000006B0700000007000000");

    double priority = Make("priority");
    h.Call("ds_priority_add", {Num(priority), Str("v"), Num(1)});
    EXPECT_EQ(Write("priority", priority), "F60100000100000000000000000000000000F03F010000000100000076");

    double grid = Make("grid", {Num(2), Num(1)});
    h.Call("ds_grid_set", {Num(grid), Num(1), Num(0), OfKind(KIND_UNDEFINED)});
    EXPECT_EQ(Write("grid", grid), "5A020000020000000100000000000000000000000000000005000000");
}

TEST_F(TextFormTest, EveryKindReadsBackWhatItWrote)
{
    double q = Make("queue");
    for (int i = 0; i < 20; ++i)
        h.Call("ds_queue_enqueue", {Num(q), Num(i)});
    for (int i = 0; i < 3; ++i)
        h.Call("ds_queue_dequeue", {Num(q)});
    std::string text = Write("queue", q);
    double q2 = Make("queue");
    ASSERT_TRUE(Read("queue", q2, text));
    EXPECT_EQ(h.Call("ds_queue_head", {Num(q2)}).Real(), 3);
    EXPECT_EQ(h.Call("ds_queue_tail", {Num(q2)}).Real(), 19);
    EXPECT_EQ(h.Call("ds_queue_size", {Num(q2)}).Real(), 17);
    EXPECT_EQ(Write("queue", q2), text);

    // A nested array, an int64 and kinds without an encoding.
    double l = Make("list");
    RValue array;
    RValue_SetUndefined(&array);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c <= r; ++c) {
            RValue v = Num(r * 10 + c);
            RValue_SetIndexed(&array, &v, r * ARRAY_ROW_STRIDE + c);
        }
    RValue shared;
    RValue_Copy(&shared, &array);
    h.Call("ds_list_add", {Num(l), shared, OfKind(KIND_INT64, -5), OfKind(KIND_VEC3)});
    BuiltinCall written = h.Call("ds_list_write", {Num(l)});
    EXPECT_EQ(written.console, "Attempting to WriteValue for unsupported type 4\n");
    double l2 = Make("list");
    BuiltinCall read = h.Call("ds_list_read", {Num(l2), Str(written.Text().c_str())});
    EXPECT_EQ(read.console, "Attempting to ReadValue for unsupported type 4\n");
    BuiltinCall back = h.Call("ds_list_find_value", {Num(l2), Num(0)});
    ASSERT_EQ(back.Kind(), KIND_ARRAY);
    EXPECT_NE(back.result.pRefArray, array.pRefArray);
    ASSERT_EQ(back.result.pRefArray->rowCount, 2);
    EXPECT_EQ(back.result.pRefArray->rows[1].length, 2);
    EXPECT_EQ(back.result.pRefArray->rows[1].values[1].val, 11);
    EXPECT_EQ(h.Call("ds_list_find_value", {Num(l2), Num(1)}).result.v64, -5);
    EXPECT_EQ(h.Call("ds_list_find_value", {Num(l2), Num(2)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(h.Call("ds_list_size", {Num(l2)}).Real(), 3);
    RValue_Free(&array);

    double g = Make("grid", {Num(3), Num(2)});
    h.Call("ds_grid_set", {Num(g), Num(2), Num(1), Str("corner")});
    std::string gridText = Write("grid", g);
    double g2 = Make("grid", {Num(1), Num(1)});
    ASSERT_TRUE(Read("grid", g2, gridText));
    EXPECT_EQ(h.Call("ds_grid_width", {Num(g2)}).Real(), 3);
    EXPECT_EQ(h.Call("ds_grid_get", {Num(g2), Num(2), Num(1)}).Text(), "corner");

    double m = Make("map");
    h.Call("ds_map_add", {Num(m), Str("a"), Num(1)});
    h.Call("ds_map_add", {Num(m), Num(2), Str("b")});
    std::string mapText = Write("map", m);
    double m2 = Make("map");
    ASSERT_TRUE(Read("map", m2, mapText));
    EXPECT_EQ(Write("map", m2), mapText);
}

TEST_F(TextFormTest, OlderAndLegacyReadings)
{
    // Version 601: values in the older mode; with the legacy flag every value is kind, real and string.
    double g = Make("grid", {Num(1), Num(1)});
    ASSERT_TRUE(Read("grid", g, "5902000001000000010000000000000000000000000008400"));
    EXPECT_EQ(h.Call("ds_grid_get", {Num(g), Num(0), Num(0)}).Real(), 3);
    ASSERT_TRUE(Read("grid", g, "590200000100000001000000010000000000000000000000010000007A", 1));
    EXPECT_EQ(h.Call("ds_grid_get", {Num(g), Num(0), Num(0)}).Text(), "z");

    // The legacy map text.
    double m = Make("map");
    ASSERT_TRUE(Read("map", m, "2:3FF0:41,1:41:C004"));
    EXPECT_EQ(h.Call("ds_map_find_value", {Num(m), Num(1)}).Text(), "A");
    EXPECT_EQ(h.Call("ds_map_find_value", {Num(m), Str("A")}).Real(), -2.5);

    // ds_priority_read reads its flag with OBGB: 0.7 is legacy.
    double p = Make("priority");
    h.Call("ds_priority_add", {Num(p), Num(5), Num(1)});
    std::string text = Write("priority", p);
    EXPECT_FALSE(Read("priority", p, text, 1)); // a current text read as legacy runs out of bytes
    std::vector<RValue> args{Num(p), Str(text.c_str()), Num(0.7)};
    EXPECT_NE(h.Call("ds_priority_read", std::move(args)).console.find("not a valid"), std::string::npos);
    EXPECT_EQ(h.Call("ds_priority_size", {Num(p)}).Real(), 1);
}

TEST_F(TextFormTest, BadTextsAreRefusedAndChangeNothing)
{
    double l = Make("list");
    h.Call("ds_list_add", {Num(l), Num(4), Num(5)});
    const std::string keep = Write("list", l);
    const char* bad[] = {
        "6600000000000000",                         // a stack's version
        "2E01",                                     // no count
        "2E010000FFFFFFFF",                         // a negative count
        "2E010000FFFFFF7F",                         // a count far beyond the bytes
        "2E01000001000000",                         // a value missing
        "2E0100000100000001000000FFFFFF00",         // a string longer than the text
        "2E01000001000000020000000100000005000000", // an array row longer than the text
        "zz",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(Read("list", l, text)) << text;
        EXPECT_EQ(Write("list", l), keep) << text;
    }
    // Deep nesting is refused too.
    std::string deep = "2E01000001000000";
    for (int i = 0; i < 100; ++i)
        deep += "0200000001000000" "01000000";
    EXPECT_FALSE(Read("list", l, deep));
    EXPECT_EQ(Write("list", l), keep);

    double m = Make("map");
    h.Call("ds_map_add", {Num(m), Str("k"), Num(1)});
    for (const char* text : {"9", "9301000001000000", "2:3FF:41", "2:3FF0", "0:112233445566778899:00", "4:00:00,7"}) {
        EXPECT_FALSE(Read("map", m, text)) << text;
        EXPECT_EQ(h.Call("ds_map_size", {Num(m)}).Real(), 1) << text;
    }
    double q = Make("queue");
    h.Call("ds_queue_enqueue", {Num(q), Num(1)});
    // start after end
    EXPECT_FALSE(Read("queue", q, "CA000000000000000100000001000000000000000000000000000000"));
    EXPECT_EQ(h.Call("ds_queue_size", {Num(q)}).Real(), 1);
    double g = Make("grid", {Num(2), Num(2)});
    EXPECT_FALSE(Read("grid", g, "5A020000FFFF0000FFFF0000"));
    EXPECT_FALSE(Read("grid", g, "5A020000FFFFFF7FFFFFFF7F")); // a cell count whose byte size overflows
    EXPECT_EQ(h.Call("ds_grid_width", {Num(g)}).Real(), 2);
    // A grid of no rows however wide reads, writes and sums at once.
    ASSERT_TRUE(Read("grid", g, "5A020000FFFFFF7F00000000"));
    EXPECT_EQ(Write("grid", g), "5A020000FFFFFF7F00000000");
    EXPECT_EQ(h.Call("ds_grid_get_sum", {Num(g), Num(0), Num(0), Num(2147483647), Num(5)}).Real(), 0);
}

// Each nesting level of arrays may claim the bytes left, so without one budget
// for the whole text a 2 MiB text of nested arrays would take 64 levels of
// 16 MiB before its end refused it. With the budget (16 bytes per byte) it is
// refused within 256 MiB of address space.
TEST_F(TextFormTest, NestedArraysThatEachClaimTheWholeTextAreRefusedWithinTheBudget)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator reserves more address space than the limit";
    constexpr uint32_t kBytes = 2u << 20;
    std::vector<uint8_t> bytes;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    word(302);
    word(1);
    for (int level = 0; level < 64; ++level) {
        word(KIND_ARRAY);
        word(kBytes / 4 - 1024); // rows
        word(kBytes / 4 - 1024); // the first row's length
    }
    bytes.resize(kBytes, 0xFF);
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    const double l = Make("list");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AddressSpace_Limit(256u << 20);
            std::fprintf(stderr, Read("list", l, text) ? "taken\n" : "refused\n");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "refused");
}

} // namespace
