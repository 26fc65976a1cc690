// The saved form of values: exact bytes, round trips, damaged input.
#include "values/ValueTestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Serialise = ValueTest;

std::vector<uint8_t> Bytes(const RValue& v)
{
    CGameStateStream stream(0);
    RValue_Serialise(&v, &stream);
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Length());
}

std::vector<uint8_t> S32(int32_t v)
{
    std::vector<uint8_t> b(4);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    return b;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Reads bytes back into a fresh value; the stream must be used up.
bool Load(const std::vector<uint8_t>& bytes, RValue* out)
{
    CGameStateStream stream(bytes.data(), bytes.size());
    *out = MakeKind(KIND_UNDEFINED);
    bool ok = RValue_Deserialise(out, &stream);
    if (ok) {
        EXPECT_EQ(stream.BytesLeft(), 0);
    }
    return ok;
}

TEST_F(Serialise, ExactBytesOfEachKind)
{
    EXPECT_EQ(Bytes(I32(-2)), Join({S32(7), S32(-2)}));
    EXPECT_EQ(Bytes(Num(1.0)), Join({S32(0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}));
    EXPECT_EQ(Bytes(I64(0x0102030405060708LL)), Join({S32(10), {8, 7, 6, 5, 4, 3, 2, 1}}));
    EXPECT_EQ(Bytes(MakeKind(KIND_UNDEFINED)), S32(5));
    EXPECT_EQ(Bytes(MakeKind(0x01000005)), S32(0x01000005)); // the whole kind word
    RValue s = Str("hi");
    EXPECT_EQ(Bytes(s), Join({S32(1), {'h', 'i', 0}}));
    RValue_Free(&s);
    // A string without text is the one-byte text 0x04, and reads back as it.
    EXPECT_EQ(Bytes(MakeKind(KIND_STRING)), Join({S32(1), {4, 0}}));
    RValue back;
    ASSERT_TRUE(Load(Bytes(MakeKind(KIND_STRING)), &back));
    EXPECT_STREQ(RValue_GetStringText(&back), "\x04");
    RValue_Free(&back);
    // Arrays: row count, then per row its length and elements.
    RValue a = MakeKind(KIND_UNDEFINED);
    RValue n = I32(9);
    RValue_SetIndexed(&a, &n, 32000);
    EXPECT_EQ(Bytes(a), Join({S32(2), S32(2), S32(0), S32(1), S32(7), S32(9)}));
    RValue_Free(&a);
    // A missing array is written as an empty one, so the load stays in step.
    EXPECT_EQ(Bytes(MakeKind(KIND_ARRAY)), Join({S32(2), S32(0)}));
}

TEST_F(Serialise, RoundTrips)
{
    RValue inner = MakeKind(KIND_UNDEFINED);
    RValue s = Str("text");
    RValue_SetIndexed(&inner, &s, 1);
    RValue a = MakeKind(KIND_UNDEFINED);
    RValue values[] = {Num(-0.5), Bool(1), I32(INT32_MIN), I64(INT64_MIN), MakeKind(KIND_NULL), Num(NAN)};
    for (int i = 0; i < 6; ++i)
        RValue_SetIndexed(&a, &values[i], i);
    RValue_SetIndexed(&a, &inner, 32000 * 2 + 3);

    RValue back;
    ASSERT_TRUE(Load(Bytes(a), &back));
    EXPECT_EQ(TextOf(back), TextOf(a));
    EXPECT_EQ(Bytes(back), Bytes(a));
    EXPECT_EQ(back.pRefArray->owner, &back);
    RValue* e = Array_FindElement(&back, 2);
    EXPECT_EQ(e->kind, uint32_t{KIND_INT32});
    EXPECT_EQ(e->v32, INT32_MIN);
    EXPECT_TRUE(std::isnan(Array_FindElement(&back, 5)->val));
    RValue_Free(&back);

    RValue str = Str("round trip");
    ASSERT_TRUE(Load(Bytes(str), &back));
    EXPECT_STREQ(RValue_GetStringText(&back), "round trip");
    EXPECT_EQ(back.pRefString->length, 10);
    RValue_Free(&back);
    for (RValue* v : {&inner, &s, &a, &str})
        RValue_Free(v);
}

TEST_F(Serialise, PointersRestoreAsNull)
{
    int marker;
    RValue p = Ptr(&marker);
    std::vector<uint8_t> bytes = Bytes(p);
    EXPECT_EQ(bytes.size(), 12u);
    RValue back;
    ASSERT_TRUE(Load(bytes, &back));
    EXPECT_EQ(RValue_Kind(&back), KIND_PTR);
    EXPECT_EQ(back.ptr, nullptr);
}

TEST_F(Serialise, SelfContainingArrayIsWrittenOnce)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    RValue one = Num(1);
    RValue_SetIndexed(&a, &one, 0);
    RValue_SetIndexed(&a, &a, 1);
    std::vector<uint8_t> bytes = Bytes(a);
    EXPECT_EQ(bytes, Join({S32(2), S32(1), S32(2), S32(0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, S32(2), S32(0)}));
    RValue back;
    ASSERT_TRUE(Load(bytes, &back));
    EXPECT_EQ(TextOf(back), "{ { 1,{  } },  }");
    RValue_Free(&back);
    RValue_SetIndexed(&a, &one, 1);
    RValue_Free(&a);
}

TEST_F(Serialise, DamagedDataFailsTheLoad)
{
    const std::vector<uint8_t> cases[] = {
        {},                                             // no kind
        {7, 0, 0},                                      // short int32 kind
        Join({S32(7), {1, 2}}),                         // short payload
        Join({S32(0), {1, 2, 3}}),                      // short double
        Join({S32(1), {'a', 'b'}}),                     // text without its zero byte
        Join({S32(2)}),                                 // array without a row count
        Join({S32(2), S32(-1)}),                        // negative row count
        Join({S32(2), S32(0x7FFFFFFF)}),                // row count beyond the bytes left
        Join({S32(2), S32(1), S32(0x10000000)}),        // row length beyond the bytes left
        Join({S32(2), S32(1), S32(-5)}),                // negative row length
        Join({S32(2), S32(1), S32(2), S32(1), {'x', 0}, S32(7)}), // second element cut short
        Join({S32(10), {1, 2, 3, 4}}),                  // short int64
        Join({S32(3), {1, 2, 3, 4, 5, 6, 7}}),          // short pointer
    };
    for (const auto& bytes : cases) {
        RValue back;
        EXPECT_FALSE(Load(bytes, &back)) << bytes.size();
        EXPECT_EQ(back.kind, uint32_t{KIND_UNDEFINED});
        EXPECT_EQ(back.v64, 0);
    }
}

TEST_F(Serialise, DeepNestingIsRefused)
{
    // Each level: kind 2, one row of one element.
    std::vector<uint8_t> bytes;
    const int levels = VALUE_MAX_SAVED_DEPTH + 10;
    for (int i = 0; i < levels; ++i) {
        auto level = Join({S32(2), S32(1), S32(1)});
        bytes.insert(bytes.end(), level.begin(), level.end());
    }
    auto leaf = S32(5);
    bytes.insert(bytes.end(), leaf.begin(), leaf.end());
    RValue back;
    EXPECT_FALSE(Load(bytes, &back));

    // A legitimately nested value reads back.
    std::vector<uint8_t> shallow;
    for (int i = 0; i < 50; ++i) {
        auto level = Join({S32(2), S32(1), S32(1)});
        shallow.insert(shallow.end(), level.begin(), level.end());
    }
    shallow.insert(shallow.end(), leaf.begin(), leaf.end());
    ASSERT_TRUE(Load(shallow, &back));
    RValue_Free(&back);
}

TEST_F(Serialise, StreamGrowsAndReadsBack)
{
    CGameStateStream stream(0);
    for (int i = 0; i < 1000; ++i)
        stream.WriteS32(i);
    stream.WriteString("end");
    EXPECT_EQ(stream.Length(), 4004); // the text keeps its zero byte
    stream.Rewind();
    int32_t v = -1;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(stream.ReadS32(&v));
        ASSERT_EQ(v, i);
    }
    char* text = nullptr;
    ASSERT_TRUE(stream.ReadString(&text));
    EXPECT_STREQ(text, "end");
    MemoryManager::Free(text);
    EXPECT_FALSE(stream.ReadS32(&v));
    EXPECT_FALSE(stream.ReadString(&text));
}

} // namespace
