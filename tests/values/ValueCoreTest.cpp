// Value layout, copying and freeing of every kind, strings, kind names and the
// object hooks.
#include "values/ValueTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using ValueCore = ValueTest;

// The payload fills bytes 0 to 7, flags bytes 8 to 11 and kind bytes 12 to 15, so no padding is
// left. A member added, widened or moved in RValue fails here first.
TEST(ValueLayout, IsSixteenBytesWithPayloadFlagsKind)
{
    EXPECT_EQ(sizeof(RValue), 16u);
    EXPECT_EQ(offsetof(RValue, flags), 8u);
    EXPECT_EQ(offsetof(RValue, kind), 12u);
    EXPECT_EQ(sizeof(static_cast<RValue*>(nullptr)->ptr), sizeof(void*));
}

TEST(ValueLayout, FloatToIntegerHelpersGiveIndefiniteOutOfRange)
{
    // Truncation goes toward zero before the range matters: 2147483647.9 still fits as 2147483647,
    // while 2147483648.0 does not. A result that does not fit, and NaN, give the type's minimum,
    // so INT32_MIN alone does not tell a real -2147483648 from a failed conversion.
    struct Case {
        double d;
        int32_t i32;
        int64_t i64;
    } cases[] = {
        {3.99, 3, 3},
        {-3.99, -3, -3},
        {2147483647.9, 2147483647, 2147483647},
        {2147483648.0, INT32_MIN, 2147483648LL},
        {-2147483648.9, INT32_MIN, -2147483648LL},
        {-2147483649.0, INT32_MIN, -2147483649LL},
        {1e20, INT32_MIN, INT64_MIN},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
        {9223372036854775808.0, INT32_MIN, INT64_MIN},
        {NAN, INT32_MIN, INT64_MIN},
        {INFINITY, INT32_MIN, INT64_MIN},
        {-INFINITY, INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real_ToInt32Trunc(c.d), c.i32) << c.d;
        EXPECT_EQ(Real_ToInt64Trunc(c.d), c.i64) << c.d;
    }
}

// Every kind: what a copy carries and what a free releases.
TEST_F(ValueCore, CopyAndFreeOfEveryKind)
{
    // Strings, arrays and objects are left out because their payload is a pointer that copy and
    // free follow, and the payload below is made up.
    struct Case {
        uint32_t kind;
        bool payloadCopied;
    } cases[] = {
        {KIND_NUMBER, true}, {KIND_PTR, true}, {KIND_VEC3, false}, {KIND_UNDEFINED, false},
        {KIND_INT32, true}, {KIND_VEC4, false}, {KIND_VEC44, false}, {KIND_INT64, true},
        {KIND_ACCESSOR, false}, {KIND_NULL, false}, {KIND_BOOL, true}, {KIND_ITERATOR, true},
        {KIND_UNSET, false},
    };
    for (const Case& c : cases) {
        RValue src = MakeKind(c.kind | 0x12000000); // high bits of the kind word travel too
        // All eight bytes differ, so a copy that moved just the low 32 bits of an int32 value
        // would fail.
        src.v64 = 0x1122334455667788LL;
        // These bits must not include RVALUE_FLAG_OWNED, or freeing the KIND_PTR case would delete
        // the made-up pointer.
        src.flags = 0x5;
        RValue dest = MakeKind(KIND_NUMBER);
        // The destination starts with a non-zero payload, so a 0 afterwards proves that the copy
        // cleared it.
        dest.v64 = 0x0BADF00D0BADF00DLL;
        RValue_Copy(&dest, &src);
        EXPECT_EQ(dest.kind, src.kind) << c.kind;
        EXPECT_EQ(dest.flags, 0x5u) << c.kind;
        EXPECT_EQ(dest.v64, c.payloadCopied ? src.v64 : 0) << c.kind;
        RValue_Free(&dest); // nothing to release for these kinds
        // RValue_Free leaves the kind word as it was, whereas RValue_Release also turns the value
        // into undefined.
        EXPECT_EQ(dest.kind, src.kind);
    }
}

TEST_F(ValueCore, StringCopySharesTheHolderAndLastReleaseFreesIt)
{
    RValue a = Str("hello");
    RefString* holder = a.pRefString;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->refCount, 1);
    EXPECT_EQ(holder->length, 5);

    RValue b = MakeKind(KIND_UNDEFINED);
    RValue_Copy(&b, &a);
    EXPECT_EQ(b.pRefString, holder);
    EXPECT_EQ(holder->refCount, 2);

    RValue_Free(&a);
    EXPECT_EQ(a.pRefString, nullptr);
    EXPECT_STREQ(RValue_GetStringText(&b), "hello");
    // Reading the holder is still valid here because b keeps the last reference. The release of b
    // below ends that, so the holder is not read again.
    EXPECT_EQ(holder->refCount, 1);
    RValue_Release(&b);
    EXPECT_EQ(b.kind, KIND_UNDEFINED);
    RValue_Release(&b); // a second free of an undefined value does nothing
    EXPECT_EQ(b.kind, KIND_UNDEFINED);
}

// Null text is not the same as an empty string: the value becomes a string with a real holder,
// length 0 and a null text pointer. Readers of the text have to expect null, and the holder still
// needs freeing.
TEST_F(ValueCore, SetStringOfNullMakesAHolderWithoutText)
{
    RValue v = Num(1);
    EXPECT_TRUE(RValue_SetString(&v, nullptr));
    EXPECT_EQ(RValue_Kind(&v), KIND_STRING);
    ASSERT_NE(v.pRefString, nullptr);
    EXPECT_EQ(v.pRefString->text, nullptr);
    EXPECT_EQ(v.pRefString->length, 0);
    EXPECT_EQ(RValue_GetStringText(&v), nullptr);
    RValue_Free(&v);
}

TEST_F(ValueCore, SetStringReplacesAndSetRefStringShares)
{
    RValue v = Str("one");
    RValue_SetString(&v, "two");
    EXPECT_STREQ(RValue_GetStringText(&v), "two");

    // The test holds the first reference itself and the value takes the second, which gives the
    // count of 2. After the value is freed, the test's own reference is left for RefString_Drop.
    RefString* stored = new RefString("stored");
    RValue_SetRefString(&v, stored);
    EXPECT_EQ(v.pRefString, stored);
    EXPECT_EQ(stored->refCount, 2);
    RValue_SetRefString(&v, stored); // the same holder again keeps it alive
    EXPECT_EQ(stored->refCount, 2);
    RValue_Free(&v);
    EXPECT_EQ(stored->refCount, 1);
    EXPECT_EQ(RefString_Drop(stored), nullptr);
    EXPECT_EQ(RefString_Drop(nullptr), nullptr);
}

TEST_F(ValueCore, StringHelpers)
{
    char* d = String_Duplicate("abc");
    EXPECT_STREQ(d, "abc");
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    // Each non-null result is a new block owned by the caller, even when one side is null, so
    // every one goes to Mem_Free below.
    char* ab = String_Concat("ab", "cd");
    char* a = String_Concat("ab", nullptr);
    char* b = String_Concat(nullptr, "cd");
    EXPECT_STREQ(ab, "abcd");
    EXPECT_STREQ(a, "ab");
    EXPECT_STREQ(b, "cd");
    EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
    // The result is the smaller of the text's length and the bound: 3 for six characters bounded
    // by 3, and 2 for two characters bounded by 10.
    EXPECT_EQ(String_LengthBounded("abcdef", 3), 3u);
    EXPECT_EQ(String_LengthBounded("ab", 10), 2u);
    for (char* p : {d, ab, a, b})
        Mem_Free(p);
}

TEST_F(ValueCore, OwnedPointerIsDeletedWithTheValue)
{
    // The destructor overrides a virtual one in CValueOwned, so a delete through the base pointer
    // still reaches the counter.
    struct Counted : CValueOwned {
        int* deaths;
        explicit Counted(int* d) : deaths(d) {}
        ~Counted() override { ++*deaths; }
    };
    int deaths = 0;
    RValue owned = Ptr(new Counted(&deaths));
    owned.flags = RVALUE_FLAG_OWNED;
    RValue copy = MakeKind(KIND_UNDEFINED);
    RValue_Copy(&copy, &owned); // the copy carries the pointer and the flag
    EXPECT_EQ(copy.ptr, owned.ptr);
    EXPECT_EQ(copy.flags, RVALUE_FLAG_OWNED);
    // Copies share the pointee: freeing both deletes it once, with the last.
    RValue_Free(&owned);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(owned.ptr, nullptr);
    RValue again = MakeKind(KIND_UNDEFINED);
    RValue_Assign(&again, &copy);
    RValue_Free(&copy);
    EXPECT_EQ(deaths, 0);
    RValue_Free(&again);
    EXPECT_EQ(deaths, 1);

    // Declared before the stack object, so the counter is still alive when that object's
    // destructor increments it at the end of the scope. Without the owned flag the free must leave
    // the object alone, as deleting a stack object is undefined.
    int notOwned = 0;
    Counted stack(&notOwned);
    RValue plain = Ptr(&stack);
    RValue_Free(&plain);
    EXPECT_EQ(notOwned, 0);
}

TEST_F(ValueCore, AssignReleasesTheOldAndSurvivesSelfAssignment)
{
    RValue a = Str("left");
    RefString* oldHolder = a.pRefString;
    RValue b = Str("right");
    RValue_Assign(&a, &b);
    EXPECT_EQ(a.pRefString, b.pRefString);
    EXPECT_EQ(b.pRefString->refCount, 2);
    (void)oldHolder; // freed: the sanitizer build checks it is not touched again
    // The holder is shared by a and b, so the count must be 2 before and after; a reference lost
    // or gained by self-assignment would change it.
    RValue_Assign(&a, &a);
    EXPECT_STREQ(RValue_GetStringText(&a), "right");
    EXPECT_EQ(b.pRefString->refCount, 2);
    RValue_Free(&a);
    RValue_Free(&b);
}

TEST_F(ValueCore, KindNames)
{
    // Plain numbers instead of the KIND_ constants tie each name to its numeric kind. The last row
    // shows that the high byte of the kind word does not affect the name.
    struct Case {
        uint32_t kind;
        const char* name;
    } cases[] = {
        {0, "number"}, {1, "string"}, {2, "array"}, {3, "ptr"}, {4, "vec3"}, {5, "undefined"},
        {6, "object"}, {7, "int32"}, {8, "vec4"}, {9, "vec44"}, {10, "int64"}, {11, "accessor"},
        {12, "null"}, {13, "bool"}, {14, "iterator"}, {15, "unknown"}, {KIND_UNSET, "unknown"},
        {0x01000007, "int32"},
    };
    for (const Case& c : cases) {
        RValue v = MakeKind(c.kind);
        EXPECT_STREQ(RValue_KindName(&v), c.name) << c.kind;
    }
}

// A stand-in object for the object layer's hooks.
struct FakeObject {
    int objectKind;
    uint32_t stamp;
    const char* toString; // null: no callable toString
    int barrierHits;
};
// No real OBObjectBase lies behind this pointer; it is meant for the hooks, which cast it back
// with AsFake.
OBObjectBase* AsObject(FakeObject* o) { return reinterpret_cast<OBObjectBase*>(o); }
FakeObject* AsFake(const OBObjectBase* o) { return reinterpret_cast<FakeObject*>(const_cast<OBObjectBase*>(o)); }

class ValueObjects : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        // The hooks are global, so they are saved before being replaced. TearDown puts them back,
        // or the fakes would stay in place for a later test that expects no object layer.
        m_saved = RValue_ObjectHooks();
        RValueObjectHooks hooks{};
        hooks.writeBarrier = [](OBObjectBase* o) { ++AsFake(o)->barrierHits; };
        hooks.objectKind = [](const OBObjectBase* o) { return AsFake(o)->objectKind; };
        RValue_SetObjectHooks(hooks);
    }
    void TearDown() override
    {
        RValue_SetObjectHooks(m_saved);
        ValueTest::TearDown();
    }
    RValueObjectHooks m_saved{};
};

TEST_F(ValueObjects, CopyPassesTheWriteBarrierAndFunctionValuesAreMethods)
{
    FakeObject plain{0, 0, nullptr, 0};
    FakeObject method{OBJECT_KIND_SCRIPTREF, 0, nullptr, 0};
    RValue v = MakeKind(KIND_OBJECT);
    v.pObj = AsObject(&plain);
    RValue copy = MakeKind(KIND_UNDEFINED);
    RValue_Copy(&copy, &v);
    EXPECT_EQ(copy.pObj, v.pObj);
    EXPECT_EQ(plain.barrierHits, 1);
    EXPECT_STREQ(RValue_KindName(&v), "object");
    v.pObj = AsObject(&method);
    EXPECT_STREQ(RValue_KindName(&v), "method");

    // Both fake hooks read through their argument, so calling either one with this null object
    // would crash. Passing shows that copying and naming skip them for null.
    RValue nullObject = MakeKind(KIND_OBJECT);
    RValue_Copy(&copy, &nullObject);
    EXPECT_EQ(copy.pObj, nullptr);
    EXPECT_STREQ(RValue_KindName(&nullObject), "object");
}

TEST_F(ValueCore, NewObjectWithoutTheObjectLayerIsANullObject)
{
    RValue v = Num(1);
    // The value held 1.0 before, so a null pObj shows that the old payload was replaced as well as
    // the kind.
    RValue_NewObject(&v);
    EXPECT_EQ(RValue_Kind(&v), KIND_OBJECT);
    EXPECT_EQ(v.pObj, nullptr);
    RValue_NewScriptRef(&v);
    EXPECT_EQ(RValue_Kind(&v), KIND_OBJECT);
    EXPECT_EQ(v.pObj, nullptr);
}

} // namespace
