#pragma once
// Shared helpers of the value tests: value builders, the text form as a
// std::string, and a fixture that captures script errors instead of ending
// the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Run/Run_SaveStream.h"
#include "Platform/MemoryManager.h"

inline RValue MakeKind(uint32_t kind)
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
    return v;
}
inline RValue Num(double d)
{
    RValue v = MakeKind(KIND_NUMBER);
    v.val = d;
    return v;
}
inline RValue Bool(double d)
{
    RValue v = MakeKind(KIND_BOOL);
    v.val = d;
    return v;
}
inline RValue I32(int32_t i)
{
    RValue v = MakeKind(KIND_INT32);
    v.v32 = i;
    return v;
}
inline RValue I64(int64_t i)
{
    RValue v = MakeKind(KIND_INT64);
    v.v64 = i;
    return v;
}
inline RValue Ptr(void* p)
{
    RValue v = MakeKind(KIND_PTR);
    v.ptr = p;
    return v;
}
// A string value with a new holder; free it with RValue_Free.
inline RValue Str(const char* text)
{
    RValue v = MakeKind(KIND_UNDEFINED);
    RValue_SetString(&v, text);
    return v;
}

// The value's text form.
inline std::string TextOf(const RValue& v)
{
    char* text = RValue_TextForm(&v);
    std::string s = text;
    MemoryManager::Free(text);
    return s;
}

// Captures RuntimeError messages; the error then returns to its caller.
class ValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Errors().clear();
        m_previous = RuntimeError_SetHandler(Capture);
        Builtin_SetCurrentName("test_builtin");
        g_ArrayIndexFault = ArrayIndexFault{};
    }
    void TearDown() override
    {
        RuntimeError_SetHandler(m_previous);
        Builtin_SetCurrentName(nullptr);
    }
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }
    // The only error raised since the last call, or "" (and clears them).
    static std::string TakeError()
    {
        std::string e = Errors().empty() ? std::string() : Errors().back();
        EXPECT_LE(Errors().size(), 1u) << "more than one error raised";
        Errors().clear();
        return e;
    }

private:
    static void Capture(const char* message) { Errors().push_back(message); }
    RuntimeErrorHandler m_previous = nullptr;
};
