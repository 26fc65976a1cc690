#pragma once
// Variables by numeric id: the built-in variable table (ids 0 to 499, each
// entry a getter and a setter), user variables (id 100000 + slot) of an
// instance or of the global object, the targets that name an object, an
// instance or all instances, the declared-global flags, and the global
// variables of a saved game.
#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class IValueStream;

// A getter overwrites out (without releasing it unless it says so); a setter
// returns false when it changed nothing. arrayIndex is a flat index or
// VARIABLE_NO_INDEX.
using BuiltinGetter = bool (*)(CInstance* instance, int32_t arrayIndex, RValue* out);
using BuiltinSetter = bool (*)(CInstance* instance, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
    char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;
    bool canSet;
};

constexpr int BUILTIN_VARIABLE_CAPACITY = 500;
constexpr int32_t VARIABLE_NO_INDEX = ARRAY_NO_INDEX;
constexpr int32_t VARIABLE_ID_BUILTIN_LIMIT = 10000;

// Empties the table and makes its name map (capacity 128); hands the name
// lookups to the variable-name tables.
void Variable_ResetBuiltins();
// Adds an entry at index count ("INTERNAL ERROR: Adding too many variables"
// in a message box when the table is full).
void Variable_AddBuiltin(const char* name, BuiltinGetter getter, BuiltinSetter setter);
// The entry's name, or "<unknown built-in variable>".
const char* Variable_BuiltinName(int index);
int Variable_BuiltinCount();
// The entry, or null outside the table.
const BuiltinVariable* Variable_BuiltinEntry(int index);
// True when the getter or setter belongs to an entry of the instance block
// (those read an instance; the global block's accept none).
bool Variable_BuiltinNeedsInstance(const void* getterOrSetter);
// Frees the names, clears the table and the declared-global flags.
void Variable_FreeBuiltins();

// Object mode: the stand-in instance whose built-in variables an object of the
// object layer reads and writes. The object layer stands above the variables:
// the runner connects it at start-up; until then an object reaches only the
// global block.
void Variable_SetEngineSelf(CInstance* (*engineSelf)(CInstance* self));
bool Variable_EngineSelfConnected();

// Variables of one instance. Ids outside 0..9999 and 100000 and up reach nothing.
bool Variable_Get(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_Set(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value);

// Global variables (slot id - 100000 of the global object).
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_IsGlobalVar(int32_t id);
void Variable_InitGlobalVarFlags();
int Variable_GlobalVarFlagCount();

// Targets: -3 all instances of the room, 0 to 99999 an object (with its
// descendants), 100000 and up an instance id.
extern uint8_t g_VariableNotFound;
// The first instance a target selects for reading (an id's instance unless
// it is being destroyed; an object's first live instance, with or without its
// descendants, then those on the pending lists), or null.
CInstance* Variable_FirstOnTarget(int32_t target, bool byAncestry);
bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out);
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value);
// Variable_SetSlotOnTarget for each of count slots and values (element
// arrayIndex of slots[k] set to values[k]), the target's instances found once.
bool Variable_SetSlotsOnTarget(int32_t target, int32_t count, const int32_t* slots, int32_t arrayIndex, RValue* values);
const char* Variable_TargetObjectName(int32_t target);

// Saved games: the global count, each global value, the flag count, each flag.
void Variable_SaveGlobals(IValueStream* stream);
// Reads exactly the saved number of values, keeping the first
// min(saved, game) of them ("Save game format has changed" when the counts
// differ). False when the stream ends early.
bool Variable_LoadGlobals(IValueStream* stream);
