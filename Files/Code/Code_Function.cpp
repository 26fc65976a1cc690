/*
 * Keeps a growing array of built-in function records and dispatches calls to their handlers by
 * index. Registration appends, so an index stays valid until the table is freed, while name lookup
 * yields an id from one number space that built-ins share with scripts and extension functions.
 * Calls by index pass through a wrapper that tracks the current built-in's name and pads short
 * argument lists.
 */
#include "Files/Code/Code_Function.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Platform/MemoryManager.h"

namespace {
BuiltinFunction* s_table = nullptr;
int s_count = 0;
int s_capacity = 0;
constexpr int kGrowth = 500;
} // namespace

FunctionNameLookups g_FunctionNameLookups;

int Function_Add(const char* name, BuiltinHandler handler, int argumentCount, uint8_t flag)
{
    if (s_count == s_capacity) {
        // Growing may move the array, so a pointer from Function_Get must not be kept across a
        // later Function_Add; the index still holds.
        s_capacity += kGrowth;
        MemoryManager::SetLength(&s_table, sizeof(BuiltinFunction) * size_t(s_capacity), __FILE__, __LINE__);
    }
    BuiltinFunction& entry = s_table[s_count];
    // Clearing the whole field keeps the name terminated, because strncpy writes at most 63 of its
    // 64 bytes. A null name stays empty, and Function_Find refuses empty names.
    std::memset(entry.name, 0, sizeof entry.name);
    if (name != nullptr) std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.handler = handler;
    entry.argumentCount = argumentCount;
    entry.flag = flag;
    return ++s_count;
}

void Function_Replace(const char* name, BuiltinHandler handler)
{
    if (name == nullptr) return;
    for (int i = 0; i < s_count; ++i)
        if (std::strcmp(s_table[i].name, name) == 0) {
            s_table[i].handler = handler;
            return;
        }
}

void Function_GetEntry(int index, const char** name, BuiltinHandler* handler, int* argumentCount, uint8_t* flag)
{
    if (index < 0 || index >= s_count) return;
    *name = s_table[index].name;
    *handler = s_table[index].handler;
    *argumentCount = s_table[index].argumentCount;
    *flag = s_table[index].flag;
}

BuiltinFunction* Function_Get(int index) { return index >= 0 && index < s_count ? &s_table[index] : nullptr; }

int Function_Count() { return s_count; }

void Function_CallHandler(int index, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const BuiltinFunction* entry = Function_Get(index);
    if (entry == nullptr || entry->handler == nullptr) return;
    // With argc at least 0, a registered count of -1 always takes the direct path below.
    if (argc < 0) argc = 0;
    const char* previous = Builtin_CurrentName();
    Builtin_SetCurrentName(entry->name);
    if (entry->argumentCount <= argc) {
        entry->handler(result, self, other, argc, args);
    } else {
        // Exactly as many values as the handler may read, so that a read past
        // them stays a fault a checker sees.
        std::vector<RValue> padded(static_cast<size_t>(entry->argumentCount));
        // Registered with 3 arguments and called with 1: three slots become undefined, args[0]
        // overwrites the first, and the handler still receives argc 1.
        for (RValue& v : padded) RValue_SetUndefined(&v);
        if (argc > 0)
            std::memcpy(static_cast<void*>(padded.data()), args, sizeof(RValue) * static_cast<size_t>(argc));
        entry->handler(result, self, other, argc, padded.data());
    }
    // A handler may itself call built-ins, so the outer name is put back rather than cleared.
    Builtin_SetCurrentName(previous);
}

void Function_CallNative(BuiltinHandler handler, int builtinIndex, RValue& result, CInstance* self, CInstance* other,
                         int argc, RValue* args)
{
    if (builtinIndex >= 0)
        Function_CallHandler(builtinIndex, result, self, other, argc, args);
    else if (handler != nullptr)
        handler(result, self, other, argc, args);
}

int Function_Capacity() { return s_capacity; }

// The first match wins, so a script hides an extension function or built-in of the same name.
// Script 7 gives 100007, extension function 2 gives 500002.
bool Function_Find(const char* name, int* id)
{
    *id = -1;
    if (name == nullptr || *name == 0) return false;
    int script = g_FunctionNameLookups.script ? g_FunctionNameLookups.script(name) : -1;
    if (script >= 0) {
        *id = FUNCTION_ID_SCRIPT + script;
        return true;
    }
    int extension = g_FunctionNameLookups.extensionFunction ? g_FunctionNameLookups.extensionFunction(name) : -1;
    if (extension >= 0) {
        *id = FUNCTION_ID_EXTENSION + extension;
        return true;
    }
    if (!GameLink_IsCompiled() && std::strcmp(name, "script_execute") == 0) {
        *id = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }
    for (int i = 0; i < s_count; ++i)
        if (std::strcmp(s_table[i].name, name) == 0) {
            *id = i;
            return true;
        }
    return false;
}

// Resetting count and capacity together makes the next Function_Add allocate a new array.
void Function_FreeTable()
{
    MemoryManager::Free(s_table);
    s_table = nullptr;
    s_count = 0;
    s_capacity = 0;
}
