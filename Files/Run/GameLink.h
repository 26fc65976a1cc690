#pragma once
// The link record between the runner and a game compiled to native code, and
// the binding of its name tables.
#include <cstdint>

struct RValue;
class CInstance;
struct CallstackFrame;

// Every compiled script and event: (self, other, result, argument count,
// argument pointers) -> result.
using CompiledFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

struct CompiledFunctionEntry {
    const char* name;
    CompiledFunction function;
};
struct CompiledVariable {
    const char* name;
    int32_t id; // slot of an own variable; -1 for a built-in variable until bound
};
struct CompiledBuiltin {
    const char* name;
    int32_t index; // filled at binding
};

struct CompiledGameLink {
    const uint8_t* container = nullptr; // embedded "FORM" block, or null
    uint32_t containerSize = 0;
    int32_t globalCount = 0;
    int32_t instanceCount = 0;
    int32_t functionCount = 0;
    CompiledVariable** variables = nullptr; // ends with a null pointer
    CompiledBuiltin** builtins = nullptr;   // ends with a null pointer
    CompiledFunctionEntry* functions = nullptr;
    CallstackFrame** callstackHead = nullptr;
};

// Filled by the compiled game.
void CompiledGame_FillLink(CompiledGameLink* link);

// The link record the runner binds (null for a game without compiled code).
void GameLink_Set(CompiledGameLink* link);
CompiledGameLink* GameLink_Get();
// True when a link record is present: code records take compiled functions.
bool GameLink_IsCompiled();
// The function entry at index, or null outside the table.
const CompiledFunctionEntry* GameLink_Function(int index);
