// The text form of every kind, nested and self-containing arrays, objects.
#include "values/ValueTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using TextForm = ValueTest;

void Write(RValue* v, int32_t index, const RValue& element)
{
    RValue_SetIndexed(v, &element, index);
}

TEST_F(TextForm, Numbers)
{
    struct Case {
        double d;
        const char* text;
    } cases[] = {
        {3.0, "3"}, {-0.0, "0"}, {0.5, "0.50"}, {-2.25, "-2.25"}, {1.005, "1.00"}, {2.675, "2.67"},
        {1e20, "100000000000000000000.00"}, {-9223372036854775808.0, "-9223372036854775808"},
        {9007199254740993.0, "9007199254740992"}, {NAN, "NaN"}, {-NAN, "NaN"},
        // The C library's "%.2f" of the infinities (glibc).
        {INFINITY, "inf"}, {-INFINITY, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(Num(c.d)), c.text) << c.d;
    EXPECT_EQ(TextOf(Num(1e300)).size(), 304u); // 301 digits, point, two decimals
}

TEST_F(TextForm, OtherKinds)
{
    EXPECT_EQ(TextOf(Bool(0)), "0");
    EXPECT_EQ(TextOf(Bool(0.25)), "1");
    EXPECT_EQ(TextOf(I32(INT32_MIN)), "-2147483648");
    EXPECT_EQ(TextOf(I64(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(TextOf(MakeKind(KIND_UNDEFINED)), "undefined");
    EXPECT_EQ(TextOf(MakeKind(KIND_OBJECT)), "null");
    EXPECT_EQ(TextOf(MakeKind(KIND_STRING)), "");
    for (uint32_t k : {uint32_t{KIND_VEC3}, uint32_t{KIND_VEC4}, uint32_t{KIND_VEC44}, uint32_t{KIND_ACCESSOR}, uint32_t{KIND_NULL}, uint32_t{KIND_ITERATOR}, 99u})
        EXPECT_EQ(TextOf(MakeKind(k)), "") << k;
    RValue s = Str("plain \"text\"");
    EXPECT_EQ(TextOf(s), "plain \"text\"");
    RValue_Free(&s);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(TextOf(MakeKind(KIND_UNSET)), "");
    EXPECT_EQ(TakeError(), "STRING argument is unset");
}

// The Windows C runtime's "%p": upper-case hexadecimal, padded to the
// pointer's width; glibc's own would be "0x..." and "(nil)".
TEST_F(TextForm, PointersPrintLikeTheOriginalRuntime)
{
    EXPECT_EQ(TextOf(Ptr(nullptr)), std::string(2 * sizeof(void*), '0'));
    EXPECT_EQ(TextOf(Ptr(reinterpret_cast<void*>(uintptr_t{0xABCDEF12}))),
              std::string(2 * sizeof(void*) - 8, '0') + "ABCDEF12");
}

TEST_F(TextForm, Arrays)
{
    RValue empty = MakeKind(KIND_ARRAY);
    empty.pRefArray = RefArray_Create(&empty);
    EXPECT_EQ(TextOf(empty), "{  }");
    RValue_Free(&empty);

    RValue one = MakeKind(KIND_UNDEFINED);
    Write(&one, 0, Num(1));
    Write(&one, 1, Num(2));
    EXPECT_EQ(TextOf(one), "{ { 1,2 },  }");

    // Two rows holding 1, and 2 and 3; a string element has no quotes.
    RValue two = MakeKind(KIND_UNDEFINED);
    Write(&two, 0, Num(1));
    Write(&two, 32000, Num(2));
    Write(&two, 32001, Num(3));
    EXPECT_EQ(TextOf(two), "{ { 1 }, { 2,3 },  }");
    RValue s = Str("s");
    Write(&two, 1, s);
    EXPECT_EQ(TextOf(two), "{ { 1,s }, { 2,3 },  }");

    // Nested arrays, and the same array twice in one row, are printed in full.
    RValue outer = MakeKind(KIND_UNDEFINED);
    Write(&outer, 0, one);
    Write(&outer, 1, one);
    Write(&outer, 2, Num(0.5));
    EXPECT_EQ(TextOf(outer), "{ { { { 1,2 },  },{ { 1,2 },  },0.50 },  }");
    for (RValue* v : {&one, &two, &s, &outer})
        RValue_Free(v);
}

TEST_F(TextForm, SelfContainingArrayStops)
{
    for (int32_t position : {0, 1, 32000 + 1}) {
        RValue a = MakeKind(KIND_UNDEFINED);
        Write(&a, 0, Num(7));
        Write(&a, 1, Num(8));
        Write(&a, position, a); // a now holds itself
        const std::string text = TextOf(a);
        if (position == 0)
            EXPECT_EQ(text, "{ { {  },8 },  }");
        else if (position == 1)
            EXPECT_EQ(text, "{ { 7,{  } },  }");
        else
            EXPECT_EQ(text, "{ { 7,8 }, { 0,{  } },  }");
        // The printing leaves nothing marked: a second print is the same.
        EXPECT_EQ(TextOf(a), text);
        Write(&a, position, Num(0)); // break the cycle so the array can be freed
        RValue_Free(&a);
    }
}

TEST_F(TextForm, ArraysCycleThroughEachOther)
{
    RValue a = MakeKind(KIND_UNDEFINED), b = MakeKind(KIND_UNDEFINED);
    Write(&a, 0, Num(1));
    Write(&b, 0, Num(2));
    Write(&a, 1, b);
    Write(&b, 1, a); // b owns its array: a and b now hold each other
    const std::string text = TextOf(a);
    EXPECT_EQ(text.find("{ { 1,{ { 2,"), 0u) << text;
    EXPECT_LT(text.size(), 200u);
    Write(&b, 1, Num(0));
    RValue_Free(&a);
    RValue_Free(&b);
}

struct FakeObject {
    uint32_t stamp;
    const char* toString;
};

class TextFormObjects : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        m_saved = RValue_ObjectHooks();
        RValueObjectHooks hooks{};
        hooks.visitStamp = [](OBObjectBase* o) { return &reinterpret_cast<FakeObject*>(o)->stamp; };
        hooks.callToString = [](OBObjectBase* o, RValue* out) {
            if (const char* t = reinterpret_cast<FakeObject*>(o)->toString)
                RValue_SetString(out, t);
        };
        RValue_SetObjectHooks(hooks);
    }
    void TearDown() override
    {
        RValue_SetObjectHooks(m_saved);
        ValueTest::TearDown();
    }
    RValueObjectHooks m_saved{};
};

TEST_F(TextFormObjects, ObjectsPrintTheirToStringOnceAtATime)
{
    FakeObject named{0, "[object Thing]"};
    FakeObject silent{0, nullptr};
    RValue v = MakeKind(KIND_OBJECT);
    v.pObj = reinterpret_cast<OBObjectBase*>(&named);
    EXPECT_EQ(TextOf(v), "[object Thing]");
    EXPECT_EQ(TextOf(v), "[object Thing]");
    v.pObj = reinterpret_cast<OBObjectBase*>(&silent);
    EXPECT_EQ(TextOf(v), "");

    // Within one print an object stamped at or above the threshold is not
    // printed again: the threshold before the second element is the counter of
    // the first element's own call, which stamped the object.
    RValue arr = MakeKind(KIND_UNDEFINED);
    v.pObj = reinterpret_cast<OBObjectBase*>(&named);
    Write(&arr, 0, v);
    Write(&arr, 1, Num(1));
    Write(&arr, 2, v);
    EXPECT_EQ(TextOf(arr), "{ { [object Thing],1,[object Thing] },  }");
    Write(&arr, 1, v);
    EXPECT_EQ(TextOf(arr), "{ { [object Thing],,[object Thing] },  }");
    RValue_Free(&arr);
}

TEST_F(TextForm, AppendGrowingDoublesTheBlock)
{
    size_t capacity = 4;
    char* start = static_cast<char*>(MemoryManager::Alloc(4, "test", __LINE__, true));
    char* cursor = start;
    Text_AppendGrowing(&cursor, &start, &capacity, "ab");
    EXPECT_EQ(capacity, 4u);
    Text_AppendGrowing(&cursor, &start, &capacity, "cd"); // needs 5: max(8, 6)
    EXPECT_EQ(capacity, 8u);
    Text_AppendGrowing(&cursor, &start, &capacity, "0123456789"); // needs 15: max(16, 16)
    EXPECT_EQ(capacity, 16u);
    EXPECT_STREQ(start, "abcd0123456789");
    EXPECT_EQ(cursor - start, 14);
    MemoryManager::Free(start);
}

} // namespace
