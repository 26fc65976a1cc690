// Texts longer than a string holds (its holder counts bytes in 32 bits): every
// maker of a text refuses one with a runtime error, decided before the text is
// allocated, and no length ever turns negative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "Files/Code/Code_ValueOperators.h"
#include "Files/Function/Function_Math.h"
#include "interpreter/InterpreterSupport.h"
#include "support/BuiltinHarness.h"
#include "values/ValueTestSupport.h"

namespace {

constexpr size_t kHalf = size_t{1} << 30; // two of them are one byte too many

// A holder of bytes bytes whose text is allocated but never written (its pages
// stay untouched): for makers that take the length from the holder.
RefString* UnwrittenText(size_t bytes)
{
    auto* holder = new RefString(nullptr);
    holder->text = static_cast<char*>(MemoryManager::Alloc(bytes + 1, "test", __LINE__, false));
    holder->text[bytes] = '\0';
    holder->length = int32_t(bytes);
    return holder;
}

// A text of bytes fill characters and its terminator whose pages are a few
// megabytes mapped again and again, so that reading it costs no gigabyte of
// memory; its holder (one reference, the test's) never frees the mapping.
class MappedText {
public:
    MappedText(size_t bytes, char fill) : m_total((bytes / kChunk + 1) * kChunk)
    {
        m_base = static_cast<char*>(mmap(nullptr, m_total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        const int fd = memfd_create("text", 0);
        EXPECT_EQ(ftruncate(fd, off_t(kChunk)), 0);
        char* chunk = static_cast<char*>(mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        std::memset(chunk, fill, kChunk);
        munmap(chunk, kChunk);
        // Private mappings: the terminator's page alone becomes a copy of its own.
        for (size_t at = 0; at < m_total; at += kChunk)
            mmap(m_base + at, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
        close(fd);
        m_base[bytes] = '\0';
        m_holder = new RefString(nullptr);
        m_holder->text = m_base;
        m_holder->length = int32_t(std::min(bytes, STRING_MAX_BYTES));
    }
    ~MappedText()
    {
        EXPECT_EQ(m_holder->refCount, 1);
        m_holder->text = nullptr;
        RefString_Release(m_holder);
        munmap(m_base, m_total);
    }
    // A value sharing the holder (free it with RValue_Free).
    RValue Value() const
    {
        ++m_holder->refCount;
        RValue v = MakeKind(KIND_STRING);
        v.pRefString = m_holder;
        return v;
    }

private:
    static constexpr size_t kChunk = size_t{2} << 20;
    size_t m_total;
    char* m_base = nullptr;
    RefString* m_holder = nullptr;
};

RValue StringOf(RefString* holder)
{
    RValue v = MakeKind(KIND_STRING);
    v.pRefString = holder;
    return v;
}

constexpr uint32_t ADD = 0x0C, MUL = 0x08;

TEST(LongTexts, InterpreterJoinsAndRepeatsPastTheLimitAreExecutionErrors)
{
    RefString* half = UnwrittenText(kHalf);
    struct Case {
        const char* what;
        uint32_t word;
        bool leftVariable, rightVariable;
    };
    const Case cases[] = {
        {"add.s.s", Word(ADD, VM_STRING, VM_STRING), false, false},
        {"add.v.v", Word(ADD, VM_VARIABLE, VM_VARIABLE), true, true},
        {"add.v.s", Word(ADD, VM_STRING, VM_VARIABLE), true, false},
    };
    // The operands stay on the stack after the error; the frame releases them.
    const auto run = [half](uint32_t word, VMHandler handler, bool leftVariable, bool rightVariable, const Item* left,
                            std::vector<std::string>* messages, int64_t* depth) {
        ErrorRecorder errors;
        TestFrame t;
        const auto push = [&](bool variable) {
            ++half->refCount;
            if (variable) {
                t.sp = VM_Reserve(&t.f, t.sp, 16);
                t.sp = VM_PushValue(&t.f, t.sp, StringOf(half));
            } else {
                t.sp = VM_PushString(&t.f, t.sp, VMString_Add(half));
            }
        };
        if (left)
            t.Push(*left);
        else
            push(leftVariable);
        push(rightVariable);
        t.Run(handler, word);
        *messages = ErrorRecorder::Messages();
        *depth = t.Depth();
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        int64_t depth = 0;
        run(c.word, DoAdd, c.leftVariable, c.rightVariable, nullptr, &messages, &depth);
        EXPECT_EQ(messages, std::vector<std::string>{"DoAdd :: Execution Error"}) << c.what;
        EXPECT_EQ(depth, (c.leftVariable ? 16 : 4) + (c.rightVariable ? 16 : 4)) << c.what;
        EXPECT_EQ(half->refCount, 1) << c.what << ": the operands went with the frame";
    }
    // 2 * 2^30 bytes, and a count whose product passes the limit by far.
    for (double count : {2.0, 1e9}) {
        std::vector<std::string> messages;
        int64_t depth = 0;
        const Item left = D(count);
        run(Word(MUL, VM_STRING, VM_DOUBLE), DoMul, false, false, &left, &messages, &depth);
        EXPECT_EQ(messages, std::vector<std::string>{"DoMul :: Execution Error"}) << count;
    }
    EXPECT_EQ(half->refCount, 1);
    RefString_Release(half);
}

TEST(LongTexts, CompiledCodeJoinPastTheLimitIsARuntimeErrorAndGivesTheEmptyText)
{
    ErrorRecorder errors;
    RefString* half = UnwrittenText(kHalf);
    RValue left = StringOf(half), right = StringOf(half);
    ++half->refCount;
    RValue sum = MakeKind(KIND_UNDEFINED);
    RValue_Add_VV(&sum, &left, &right);
    EXPECT_EQ(errors.First(), "+ :: text too large to build (2147483648 bytes; a string holds at most 2147483647)");
    ASSERT_EQ(RValue_Kind(&sum), KIND_STRING);
    EXPECT_STREQ(RValue_GetStringText(&sum), "");
    EXPECT_EQ(sum.pRefString->length, 0);
    RValue_Free(&sum);
    RValue_Free(&left);
    RValue_Free(&right);
}

// Built-ins whose result would pass the limit: refused at once with the
// runtime error naming them, the result the empty string. Small arguments
// that would grow into gigabytes show that nothing is built first.
TEST(LongTexts, StringBuiltinsPastTheLimitAreRuntimeErrorsBeforeAnyAllocation)
{
    BuiltinHarness h{InitMathFunctions};
    const std::string mebibyte(size_t{1} << 20, 'a'), replacement(2048, 'b');
    // 2^30 + 1 characters: inserted into itself it passes the limit.
    const MappedText half(kHalf + 1, 'x');
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"string_repeat", {harness::Str("abcd"), harness::Num(6e8)}, "2400000000"});
    cases.push_back({"string_repeat", {harness::Str("ab"), harness::Num(1073741824)}, "2147483648"});
    cases.push_back({"string_replace_all",
                     {harness::Str(mebibyte.c_str()), harness::Str("a"), harness::Str(replacement.c_str())},
                     "2147483648"});
    cases.push_back({"string_insert", {half.Value(), half.Value(), harness::Num(1)}, "2147483650"});
    for (Case& c : cases) {
        BuiltinCall call = h.Call(c.name, std::move(c.args));
        ASSERT_EQ(call.fatal.size(), 1u) << c.name;
        EXPECT_EQ(call.fatal[0], std::string(c.name) + " :: text too large to build (" + c.bytes +
                                     " bytes; a string holds at most 2147483647)");
        EXPECT_EQ(call.Kind(), KIND_STRING) << c.name;
        EXPECT_EQ(call.Text(), "") << c.name;
    }

    // Just within the limit a replacement is built whole.
    BuiltinCall fits = h.Call("string_replace_all", {harness::Str("aaaa"), harness::Str("a"), harness::Str("bcd")});
    EXPECT_TRUE(fits.Quiet());
    EXPECT_EQ(fits.Text(), "bcdbcdbcdbcd");
    BuiltinCall repeated = h.Call("string_repeat", {harness::Str("abc"), harness::Num(5)});
    EXPECT_EQ(repeated.Text(), "abcabcabcabcabc");
}

} // namespace
