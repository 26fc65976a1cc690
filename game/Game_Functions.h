#pragma once
// The compiled game's functions. Every script and object event has the
// compiled-function form (self, other, result, argument count, argument
// pointers) -> result and is named as its entry of the function table, which
// tools/vlgame generates from the game's description in the order the
// container's code records use.
#include "Files/Run/GameLink.h"

#define VLS_FUNCTION(name) RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)

extern CompiledFunctionEntry g_GameFunctions[];
extern const int g_GameFunctionCount;

// The functions that are not built yet (Game_Unbuilt.inc): each does nothing
// and returns the number 0.
extern const char* const g_GameUnbuiltFunctions[];
extern const int g_GameUnbuiltCount;
