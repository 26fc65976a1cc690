#pragma once
// Calls registered built-in functions by name the way compiled code does
// (through CallBuiltin) and captures what they do besides their result: fatal
// script errors (which return to the built-in, as an ignoring handler would),
// non-fatal error reports, and the lines written to the debug and release
// consoles.
//
//   BuiltinHarness h({InitMathFunctions});
//   BuiltinCall c = h.Call("sqrt", {Num(-4)});
//   EXPECT_EQ(c.reports, {"Cannot apply sqrt to negative number."});
//
// The harness owns the built-in table while it lives: it is emptied, the given
// groups register into it, and it is emptied again at the end.
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "support/RecordingConsole.h"

class CInstance;

// What one call did. The result is owned by the record (released with it).
struct BuiltinCall {
    BuiltinCall();
    ~BuiltinCall();
    BuiltinCall(BuiltinCall&& other) noexcept;
    BuiltinCall& operator=(BuiltinCall&& other) noexcept;
    BuiltinCall(const BuiltinCall&) = delete;
    BuiltinCall& operator=(const BuiltinCall&) = delete;

    RValue result;
    std::vector<std::string> fatal;   // RuntimeError messages, in order
    std::vector<std::string> reports; // messages of reports (RuntimeError_Report) and shown errors (RuntimeError_Show)
    std::string console;              // debug-console text
    std::string release;              // release-console text other than error reports

    double Real() const;       // the result as a number (kind number, bool, int32 or int64), else NaN
    std::string Text() const;  // the result's text when it is a string, else ""
    uint32_t Kind() const { return RValue_Kind(&result); }
    bool Quiet() const { return fatal.empty() && reports.empty(); }
};

class BuiltinHarness {
public:
    using RegisterGroup = void (*)();
    explicit BuiltinHarness(std::initializer_list<RegisterGroup> groups);
    ~BuiltinHarness();
    BuiltinHarness(const BuiltinHarness&) = delete;
    BuiltinHarness& operator=(const BuiltinHarness&) = delete;

    // Calls the built-in registered under name with the arguments (which the
    // call releases afterwards) for self and other. An unknown name fails the
    // current test and returns an undefined result.
    BuiltinCall Call(const std::string& name, std::vector<RValue> args, CInstance* self = nullptr,
                     CInstance* other = nullptr);
    // The index the name was registered at, or -1.
    int IndexOf(const std::string& name) const;
    // The registered names in table order.
    std::vector<std::string> Names() const;

private:
    RecordingConsole m_debug;
    RecordingConsole m_release;
    tagIConsole* m_savedDebug;
    tagIConsole* m_savedRelease;
    RuntimeErrorHandler m_savedHandler;
    bool m_savedHeadless;
    bool m_savedQuiet;
};

// Value builders for arguments (namespaced: the value tests have their own).
namespace harness {
RValue Num(double d);
RValue Str(const char* text); // a new holder: the value owns one reference
RValue Undefined();
// A value of any kind word (mark bits included) with a raw 64-bit payload.
RValue OfKind(uint32_t kindWord, int64_t payload = 0);
} // namespace harness
