#pragma once
// The built-in function table and the function id space shared with scripts
// and extension functions.
//
//   0 .. count-1     built-in at that table index
//   100000 + n       script n
//   499999           "script_execute" in a bytecode game
//   500000 + n       extension function n
#include <cstdint>

struct RValue;
class CInstance;

using BuiltinHandler = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct BuiltinFunction {
    char name[64]; // NUL-terminated, at most 63 characters
    BuiltinHandler handler;
    int32_t argumentCount; // -1: any number
    uint8_t flag;
};

constexpr int32_t FUNCTION_ID_SCRIPT = 100000;
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t FUNCTION_ID_EXTENSION = 500000;

// Appends a record and returns the new count (the record's index + 1). A name
// longer than 63 characters is cut to 63.
int Function_Add(const char* name, BuiltinHandler handler, int argumentCount, uint8_t flag);
// Gives the first record of that name the new handler; nothing when none.
void Function_Replace(const char* name, BuiltinHandler handler);
// Fills the outputs from the record at index; unchanged outside the table.
void Function_GetEntry(int index, const char** name, BuiltinHandler* handler, int* argumentCount, uint8_t* flag);
// The record at index, or null.
BuiltinFunction* Function_Get(int index);
int Function_Count();
int Function_Capacity();
// Script, extension function, "script_execute" (bytecode games), built-in; id
// -1 and false when nothing has the name.
bool Function_Find(const char* name, int* id);
// The script and extension tables stand above the function table: Function_Find
// reaches their names through these lookups (index, or -1 when none), which the
// runner connects at start-up; a null lookup finds nothing.
struct FunctionNameLookups {
    int (*script)(const char* name) = nullptr;
    int (*extensionFunction)(const char* name) = nullptr;
};
extern FunctionNameLookups g_FunctionNameLookups;
void Function_FreeTable();

// Runs the handler of the built-in at index for a call from a script, the one
// way every caller (the interpreter, compiled code, method values, actions)
// reaches a built-in; the built-in is the current one (Builtin_CurrentName)
// while it runs. A call passing fewer arguments than the built-in was
// registered with hands the handler undefined for the missing ones while argc
// stays the count passed: the handler never reads past what it was given, and
// its own count or type check answers the short call. Nothing for an index
// outside the table.
void Function_CallHandler(int index, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The call of a native function value: a built-in of the table (builtinIndex
// >= 0) through Function_CallHandler, else the handler as it is (the object
// layer's own methods count their arguments themselves).
void Function_CallNative(BuiltinHandler handler, int builtinIndex, RValue& result, CInstance* self, CInstance* other,
                         int argc, RValue* args);
