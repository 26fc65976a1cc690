#pragma once
// Bytecode text for the games tests build: a built-in called with its
// arguments (each the code that pushes one value; pushed last first), its
// result kept in a global variable or dropped. Globals are the game's global
// variables by slot (ids from 100000); GlobalNumber reads one back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Variable/Variable_Access.h"

namespace script {

inline std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return "push.d " + std::string(text) + "\nconv.d.v\n";
}

inline std::string Text(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }

inline std::string GlobalId(int slot) { return std::to_string(100000 + slot); }

// Pushes the global's value.
inline std::string Global(int slot) { return "push.v global " + GlobalId(slot) + "\n"; }

// Pushes the built-in's result.
inline std::string Call(const std::string& builtin, const std::vector<std::string>& arguments = {})
{
    std::string code;
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
        code += *argument;
    return code + "call.i " + builtin + " " + std::to_string(arguments.size()) + "\n";
}

// The value pushed by the code, stored in the global.
inline std::string Store(int slot, const std::string& value) { return value + "pop.v.v global " + GlobalId(slot) + "\n"; }

// The built-in called for its effect (its result dropped).
inline std::string Do(const std::string& builtin, const std::vector<std::string>& arguments = {})
{
    return Call(builtin, arguments) + "popz.v\n";
}

// The global grows by one.
inline std::string Count(int slot) { return Store(slot, Global(slot) + "pushi 1\nadd.i.v\n"); }

// The global's value (or its element at the index) as a number: a real, or a
// pointer-kind handle (texture values); -1e300 for anything else or no value.
inline double GlobalNumber(int slot, int32_t index = ARRAY_NO_INDEX)
{
    RValue v;
    RValue_SetUndefined(&v);
    double number = -1e300;
    if (Variable_GetGlobal(100000 + slot, index, &v))
        number = RValue_Kind(&v) == KIND_NUMBER ? v.val : RValue_Kind(&v) == KIND_PTR ? double(v.v64) : number;
    RValue_Free(&v);
    return number;
}

} // namespace script
