#pragma once
// Calls a registered built-in by name, as compiled code does through its index.
#include <cstdint>
#include <vector>

#include "Files/Code/Code_Value.h"

class CInstance;

// The built-in's result for the arguments (released by the call) with self as
// self and other; the result starts undefined. A name that is not registered
// gives undefined.
RValue Builtin_Call(const char* name, std::vector<RValue> args, CInstance* self);
// The built-in's result for number arguments (self and other null).
RValue Builtin_CallNumbers(const char* name, const std::vector<double>& numbers);
// The value stored under a text key in a ds_map (undefined when the map or the
// key is missing); the map keeps ownership of any payload.
RValue Builtin_MapValue(int32_t map, const char* key);
