#pragma once
// Scripts: the SCPT table, lookups, running a script by index and the
// start-up step that compiles scripts and runs the global initialisation code.
#include <cstdint>

#include "Files/Run/GameChunk.h"
#include "Files/Script/Script_Class.h"

struct RValue;
class CInstance;

void Script_Load(const GameChunk& chunk);
int Script_Count();
bool Script_Exists(int index);
// The name, or "<undefined>".
const char* Script_GetName(int index);
CScript* Script_Get(int index);
// Searched from the last index down; exact, case-sensitive; -1 when none.
int Script_Find(const char* name);
// The top-level script of that name (its code starts at offset 0 of its bytecode); -1 when none.
int Script_FindTopLevel(const char* name);
// The name of the top-level script a code record of that name runs, or null
// (the variable tables' lookup, Variable_SetScriptNameLookup).
const char* Script_TopLevelName(const char* codeName);
// arguments: argc values, or null.
bool Script_Perform(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* arguments);
// The arguments of the script being run (what the argument built-ins read).
RValue* Script_CurrentArguments(int* argc);
// The interpreter sets them around a run (and moves them with its stack).
void Script_SetCurrentArguments(RValue* arguments, int argc);
bool Script_Prepare();
void Script_FreeAll();
