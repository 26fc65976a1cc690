/*
 * Runs built-ins against a private setup: the constructor swaps the consoles, error handler and
 * error settings for its own and fills the table, and the destructor puts them back. During a
 * call, fatal messages go straight into the record through a global pointer, while console text is
 * collected and sorted into reports and other lines afterwards. Because the table and settings are
 * global, a second harness alive at the same time would empty the table of the first.
 */
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Runner/CommandLine.h"

namespace {

// Set only while CallBuiltin runs, so a fatal error raised at another time is dropped instead of
// reaching a dead record.
BuiltinCall* g_capturing = nullptr;

void CaptureFatal(const char* message)
{
    if (g_capturing)
        g_capturing->fatal.emplace_back(message ? message : "");
}

// Splits the release console's text into the messages of the error reports it
// holds ("ERROR!!! :: " + report, or one shown line) and the other lines. A report's message
// stands between the blank lines after its header and the closing rule of '#';
// its call stack (a rule of '-' and "called from" lines) follows.
void SplitReleaseText(const std::string& text, BuiltinCall* call)
{
    static const std::string marker = "ERROR!!! :: ";
    static const std::string hashRule = "\n" + std::string(92, '#');
    static const std::string dashRule = std::string(92, '-') + "\n";
    size_t position = 0;
    while (position < text.size()) {
        size_t start = text.find(marker, position);
        if (start == std::string::npos) {
            call->release += text.substr(position);
            return;
        }
        call->release += text.substr(position, start - position);
        // An error shown without a report (RuntimeError_Show) is one line.
        size_t nextMarker = text.find(marker, start + marker.size());
        // A rule found beyond the next marker belongs to a later report, so this error is a single
        // line and ends at its newline.
        size_t rule = text.find(hashRule, start);
        if (rule == std::string::npos || (nextMarker != std::string::npos && rule > nextMarker)) {
            size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            call->reports.push_back(text.substr(start + marker.size(), end - start - marker.size()));
            position = end == text.size() ? end : end + 1;
            continue;
        }
        // The three newlines are skipped with + 3, and hashRule begins with a newline of its own,
        // so the message carries no line break from the layout.
        size_t messageStart = text.find("\n\n\n", start);
        size_t messageEnd = messageStart == std::string::npos ? std::string::npos : text.find(hashRule, messageStart + 3);
        size_t stack = messageEnd == std::string::npos ? std::string::npos : text.find(dashRule, messageEnd);
        if (stack == std::string::npos) {
            ADD_FAILURE() << "an error report in an unknown layout: " << text.substr(start);
            return;
        }
        call->reports.push_back(text.substr(messageStart + 3, messageEnd - messageStart - 3));
        position = stack + dashRule.size();
        // 14 is the length of "called from - ". The position is capped at the text's size, since
        // compare throws when it starts beyond that.
        while (text.compare(position, 14, "called from - ") == 0) {
            size_t end = text.find('\n', position);
            position = end == std::string::npos ? text.size() : end + 1;
        }
        // The one newline after the stack is part of the report and must not turn up as release
        // text.
        if (position < text.size() && text[position] == '\n')
            ++position;
    }
}

} // namespace

BuiltinCall::BuiltinCall() { RValue_SetUndefined(&result); }
BuiltinCall::~BuiltinCall() { RValue_Free(&result); }
BuiltinCall::BuiltinCall(BuiltinCall&& other) noexcept
    : result(other.result), fatal(std::move(other.fatal)), reports(std::move(other.reports)),
      console(std::move(other.console)), release(std::move(other.release))
{
    // The value now belongs to this record; without the reset both destructors would free the same
    // payload.
    RValue_SetUndefined(&other.result);
}

BuiltinCall& BuiltinCall::operator=(BuiltinCall&& other) noexcept
{
    // Assigning a record to itself would otherwise free the result and then copy the freed value.
    if (this != &other) {
        RValue_Free(&result);
        result = other.result;
        RValue_SetUndefined(&other.result);
        fatal = std::move(other.fatal);
        reports = std::move(other.reports);
        console = std::move(other.console);
        release = std::move(other.release);
    }
    return *this;
}

double BuiltinCall::Real() const
{
    switch (Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return result.val;
    case KIND_INT32:
        return result.v32;
    case KIND_INT64:
        return static_cast<double>(result.v64);
    default:
        // NaN equals nothing, so a test that expects a number fails when the result is of another
        // kind.
        return std::nan("");
    }
}

std::string BuiltinCall::Text() const
{
    const char* text = Kind() == KIND_STRING ? RValue_GetStringText(&result) : nullptr;
    return text ? text : "";
}

BuiltinHarness::BuiltinHarness(std::initializer_list<RegisterGroup> groups)
    : m_savedDebug(dbg_csol), m_savedRelease(rel_csol), m_savedHandler(RuntimeError_SetHandler(CaptureFatal)),
      m_savedHeadless(g_Options.headless), m_savedQuiet(g_RuntimeErrors.quietError)
{
    dbg_csol = &m_debug;
    rel_csol = &m_release;
    // Reports are printed, never shown in a dialog.
    g_Options.headless = true;
    g_RuntimeErrors.quietError = false;
    Function_FreeTable();
    for (RegisterGroup group : groups)
        group();
}

// Runs before the members are destroyed, so the global console pointers are moved away from
// m_debug and m_release while those still exist. Error flags and the last error text are cleared
// too, so nothing carries over to the next test.
BuiltinHarness::~BuiltinHarness()
{
    Function_FreeTable();
    RuntimeError_SetHandler(m_savedHandler);
    dbg_csol = m_savedDebug;
    rel_csol = m_savedRelease;
    g_Options.headless = m_savedHeadless;
    g_RuntimeErrors.quietError = m_savedQuiet;
    g_RuntimeErrors.endingByError = false;
    g_RuntimeErrors.errorSeen = false;
    g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
}

BuiltinCall BuiltinHarness::Call(const std::string& name, std::vector<RValue> args, CInstance* self, CInstance* other)
{
    BuiltinCall call;
    int index = IndexOf(name);
    if (index < 0) {
        ADD_FAILURE() << "no built-in named " << name;
    } else {
        // Cleared for each call, so that the record holds only what this built-in printed.
        m_debug.text.clear();
        m_release.text.clear();
        g_capturing = &call;
        CallBuiltin(self, other, &call.result, static_cast<int>(args.size()), index, args.data());
        g_capturing = nullptr;
        call.console = m_debug.text;
        SplitReleaseText(m_release.text, &call);
        // A fatal report would end the game; the harness goes on with the next call.
        g_RuntimeErrors.endingByError = false;
    }
    // Arguments are freed for an unknown name too, so the caller hands them over in either case.
    for (RValue& arg : args)
        RValue_Free(&arg);
    return call;
}

int BuiltinHarness::IndexOf(const std::string& name) const
{
    for (int i = 0; i < Function_Count(); ++i) {
        const BuiltinFunction* entry = Function_Get(i);
        // Empty entries are passed over, and the first match wins if a name is registered twice.
        if (entry && name == entry->name)
            return i;
    }
    return -1;
}

std::vector<std::string> BuiltinHarness::Names() const
{
    std::vector<std::string> names;
    for (int i = 0; i < Function_Count(); ++i)
        names.emplace_back(Function_Get(i)->name);
    return names;
}

namespace harness {

RValue Num(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

RValue Str(const char* text)
{
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text);
    return v;
}

RValue Undefined()
{
    RValue v;
    RValue_SetUndefined(&v);
    return v;
}

RValue OfKind(uint32_t kindWord, int64_t payload)
{
    RValue v;
    // Fields are written directly, without a setter, so any kind word and payload bits reach the
    // built-in unchanged.
    v.v64 = payload;
    v.flags = 0;
    v.kind = kindWord;
    return v;
}

} // namespace harness
