#pragma once
// The path table: every path of the game by path number, read from the
// container's PATH chunk or made at run time, with its name; lookup by index
// and name, and the path built-ins. Slots are never removed: deleting a path
// empties its slot, so path numbers stay stable.
#include <cstdint>

#include "Files/Run/GameChunk.h"

class CPath;

// The start-up reset to an empty table.
void Path_ResetTable();
// Destroys every path, frees every name and empties the table.
void Path_FreeAll();
// Fills the table from the PATH chunk (an empty slot for a record offset 0).
void Path_Load(const GameChunk& chunk);

int Path_GetCount();
bool Path_Exists(int index);
// The path, or null (also outside the table).
CPath* Path_Get(int index);
// The name, or "<undefined>" when Path_Exists is false.
const char* Path_GetName(int index);
// The first existing path with exactly that name, else -1.
int Path_Find(const char* name);
// A new empty path named "__newpath" + its index; the index.
int Path_Add();
// A copy of the path in a new slot, or -1.
int Path_Duplicate(int index);
bool Path_Assign(int destination, int source);
bool Path_Delete(int index);

// Registers the path built-ins (part of the "Resource.." group).
void Path_RegisterFunctions();
