#pragma once
// Named constants: the engine's built-in constants, the game's constants from
// the options chunk and the extensions' constants. Lookups search from the
// newest entry, so a later definition of a name shadows an earlier one.
#include "Files/Code/Code_Value.h"

// Appends the name (copied) with an assignment copy of the value.
void Constant_Add(const char* name, const RValue* value);
void Constant_AddReal(const char* name, double value);
// Not empty, a letter or '_' first, then letters, digits and '_'.
bool Constant_IsValidName(const char* text);
// Defines the trimmed name with its value: a number when the value text reads
// as one, else the text. An invalid name shows "Constant name %s  is not
// valid." and gives false.
bool Constant_Define(const char* name, const char* valueText);
// Defines the game's constants from the options chunk; false at the first
// invalid name.
bool Code_Constant_Prepare();
// The newest constant whose name equals the text ignoring ASCII case; null when none.
const RValue* Constant_Find(const char* name);
// An asset index by name (sprite, sound, object, audio, background, path,
// font, timeline, script, room, shader in that order), else a copy of the
// newest constant of exactly that name; false (out the number -1) when none.
bool Constant_Lookup(const char* name, RValue* out);
// The asset lookups of Constant_Lookup, registered by the asset tables.
enum ConstantAssetKind {
    ASSET_SPRITE, ASSET_SOUND, ASSET_OBJECT, ASSET_AUDIO, ASSET_BACKGROUND, ASSET_PATH,
    ASSET_FONT, ASSET_TIMELINE, ASSET_SCRIPT, ASSET_ROOM, ASSET_SHADER, ASSET_KIND_COUNT
};
using AssetFinder = int (*)(const char* name);
void Constant_SetAssetFinder(ConstantAssetKind kind, AssetFinder finder);
// The index of the asset of that kind and exact name; -1 when none.
int Constant_FindAsset(ConstantAssetKind kind, const char* name);
// Every kind has its lookup.
bool Constant_AssetFindersConnected();
void Constant_FreeAll();
// The engine's built-in constants; some exist only in new-format games, one
// only in old-format games, two only while external DLL functions are allowed.
void Constant_RegisterBuiltins(bool newFormat, bool externalDllsOff);
int Constant_Count();
// The name and value of the constant at index (in definition order); null outside.
const char* Constant_NameAt(int index);
const RValue* Constant_ValueAt(int index);
