#pragma once
// Calls a registered built-in by name, as compiled code does through its index.
#include <vector>

#include "Files/Code/Code_Value.h"

// The built-in's result for number arguments (self and other null); the
// result starts undefined. A name that is not registered gives undefined.
RValue Builtin_CallNumbers(const char* name, const std::vector<double>& numbers);
// The same for values of any kind (the call releases them); the result is the caller's to release.
RValue Builtin_Call(const char* name, std::vector<RValue> args);
