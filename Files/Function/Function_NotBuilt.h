#pragma once
// The one handler of built-ins that are registered in their fixed place but
// whose work is not built yet. It does nothing, leaves the result undefined
// and says "Not built yet: <name>" on the debug console the first time each
// name runs.
#include "Files/Code/Code_Function.h"

void Function_NotBuilt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Whether the name has said so already in this process.
bool Function_NotBuilt_Said(const char* name);
