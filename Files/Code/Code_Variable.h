#pragma once
// Variable-name resolution: the tables that map variable names to ids and
// back. Ids: 0..9999 built-in variables, 100000 + n user variable n (global,
// instance or local by the scope the code names).
#include <cstdint>

#include "Files/Run/GameChunk.h"

class OBObjectBase;

constexpr int32_t VARIABLE_ID_USER = 100000;
constexpr int32_t VARIABLE_INDEX_ARGUMENTS = 10000000;

// A growable pointer array {capacity, used count, grow step, items}.
struct SlotArray {
    int capacity = 0;
    int used = 0;
    int growStep = 8;
    void** items = nullptr;
};
void SlotArray_Set(SlotArray* array, int index, void* item);
void* SlotArray_Get(const SlotArray* array, int index);
// 0 frees the items (capacity and used count 0); else reallocates to that
// capacity keeping the used count.
void SlotArray_SetCapacity(SlotArray* array, int capacity);
// The first empty slot below the used count, else appended (growing by the
// grow step when full); the item's index.
int SlotArray_Add(SlotArray* array, void* item);

// The built-in variable table belongs to the variable-access module; it hands
// its two lookups in here (until then no name is a built-in variable).
using BuiltinVariableFind = int (*)(const char* name);
using BuiltinVariableName = const char* (*)(int index);
void Variable_SetBuiltinLookup(BuiltinVariableFind find, BuiltinVariableName name);
// The built-in variable index of a name, -1 when none.
int Variable_FindBuiltin(const char* name);

// The global object (global variable access, object-mode slot lookup).
void Variable_SetGlobalObject(OBObjectBase* global);
OBObjectBase* Variable_GlobalObject();

void Variable_InitTables(int globalCount, int instanceCount);
// Counts Variable_InitTables' calls: a slot found by its name holds only while
// the tables are those it was found in (a game loaded later names its own).
uint32_t Variable_TablesGeneration();
// Adds a copy of the name to the global-name table (SlotArray_Add); its index.
int Variable_AddGlobalName(const char* name);
// Scope -5 global, -1 instance, -6 find only; any other scope index + 100000.
int Variable_Define(const char* name, int scope, int index);
// The FUNC chunk's table of each code body's local-variable names, at the
// chunk-relative offset rel.
void Variable_LoadLocals(const GameChunk& chunk, uint64_t rel);
// Built-in variable index, else the name's id in the flat table (appended when new).
int Variable_Lookup(const char* name);
int Variable_FindGlobal(const char* name);
int Variable_FindInstance(const char* name);
int Variable_FindSlot(OBObjectBase* object, const char* name);
int Variable_FindOrAddSlot(OBObjectBase* object, const char* name);
// The instance-variable index of the name, appended when new.
int Variable_FindOrAddInstance(const char* name);
// Appends the name to the instance-variable table, found by it from now on; its index.
int Variable_AddInstanceName(const char* name);
// kind 0 global, 1 instance, 2 local of the running code, 3 any.
int Variable_FindByKind(const char* name, int kind);
const char* Variable_GetName(const char* codeName, int scope, int id);
// The scripts stand above the variable tables: the name of the top-level
// script whose code a code record runs (object mode's locals), or null, through
// a lookup the runner connects at start-up (null until then: no script found).
void Variable_SetScriptNameLookup(const char* (*topLevelScriptName)(const char* codeName));
bool Variable_ScriptNameLookupConnected();
void Variable_FreeTables();

// Read access for the binding and the tests.
int Variable_GlobalCount();
const char* Variable_GlobalName(int index);
int Variable_InstanceCount();
const char* Variable_InstanceName(int index);
int Variable_FlatCount();
// The FUNC chunk's locals table: per entry the code body's name and its
// locals' names in order (null for an entry or local outside the table).
int Variable_LocalsEntryCount();
const char* Variable_LocalsCodeName(int entry);
int Variable_LocalsNameCount(int entry);
const char* Variable_LocalsName(int entry, int local);
