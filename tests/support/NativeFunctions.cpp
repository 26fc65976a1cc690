/*
 * Routes plain function pointers to std::function bodies. A function pointer carries no object, so
 * each index has its own Trampoline, which forwards to the table in s_current; Call turns the
 * index into a name, logs it and runs the bodies given for it.
 */
#include "support/NativeFunctions.h"

#include "Files/Code/Code_Execute.h"
#include "Files/Object/Instance_Class.h"

#include <utility>

NativeFunctionTable* NativeFunctionTable::s_current = nullptr;

namespace {
template <class Seq>
struct TrampolineList;
template <int... N>
struct TrampolineList<std::integer_sequence<int, N...>> {
    static std::vector<CompiledFunction> Get() { return {&NativeFunctionTable::Trampoline<N>...}; }
};
} // namespace

NativeFunctionTable::NativeFunctionTable() { s_current = this; }

NativeFunctionTable::~NativeFunctionTable()
{
    // A table made or bound later may have taken over and must stay current.
    if (s_current == this)
        s_current = nullptr;
}

template <int N>
RValue* NativeFunctionTable::Trampoline(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    return s_current->Call(N, self, other, result, argc, args);
}

void NativeFunctionTable::On(const std::string& functionName, NativeFunction body)
{
    m_bodies.emplace_back(functionName, std::move(body));
}

bool NativeFunctionTable::Bind(const std::vector<std::string>& names)
{
    if (names.size() > static_cast<size_t>(kMaxFunctions))
        return false;
    static const std::vector<CompiledFunction> trampolines =
        TrampolineList<std::make_integer_sequence<int, kMaxFunctions>>::Get();
    s_current = this;
    m_names = names;
    m_entries.clear();
    // The entries point into the strings of m_names, which must therefore stay unchanged while
    // they are in use.
    for (size_t i = 0; i < m_names.size(); ++i)
        m_entries.push_back({m_names[i].c_str(), trampolines[i]});
    return true;
}

RValue* NativeFunctionTable::Call(int index, CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    const std::string& name = m_names[static_cast<size_t>(index)];
    CallstackFrameGuard frame(name.c_str(), 0);
    // Set before the bodies run, so a function without one returns 0.
    RValue_Free(result);
    RValue_SetReal(result, 0.0);
    calls.push_back(recordIds && self ? name + ":" + std::to_string(self->id) : name);
    for (auto& [bodyName, body] : m_bodies)
        if (bodyName == name)
            body(self, other, result, argc, args);
    return result;
}
