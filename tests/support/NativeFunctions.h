#pragma once
// Native bodies for a packed game's compiled functions: one distinct native
// entry per position of the function table, each pushing its call-stack frame,
// recording the call and running the body given for its name.
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Run/GameLink.h"

class CInstance;

using NativeFunction = std::function<void(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)>;

class NativeFunctionTable {
public:
    static constexpr int kMaxFunctions = 128;
    NativeFunctionTable();
    ~NativeFunctionTable();
    NativeFunctionTable(const NativeFunctionTable&) = delete;
    NativeFunctionTable& operator=(const NativeFunctionTable&) = delete;

    void On(const std::string& functionName, NativeFunction body);
    // Entries for the function table's names, in order; false when there are too many.
    bool Bind(const std::vector<std::string>& names);
    CompiledFunctionEntry* Entries() { return m_entries.data(); }
    int Count() const { return static_cast<int>(m_entries.size()); }

    // The calls, in order, as "function:id" (or "function" without ids or self).
    std::vector<std::string> calls;
    bool recordIds = true;

    template <int N>
    static RValue* Trampoline(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

private:
    RValue* Call(int index, CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
    std::vector<std::pair<std::string, NativeFunction>> m_bodies;
    std::vector<std::string> m_names;
    std::vector<CompiledFunctionEntry> m_entries;
    static NativeFunctionTable* s_current;
};
