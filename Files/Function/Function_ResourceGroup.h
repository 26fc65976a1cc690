#pragma once
// Inside the "Resource.." group: the helpers its families share and the
// registration of each family, called in the group's order by
// InitResourceFunctions.
#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;

// The result becomes a new string of the name.
void Resource_SetName(RValue& result, const char* name);

// The registration lists: the current one (data-format version 800 or more)
// or the older one.
bool Resource_CurrentList();

// Arguments of handlers whose argument lists differ by count: an argument the
// call did not pass reads as 0 (a flag as off).
struct ResourceArgs {
    int argc;
    RValue* args;
    double Real(int i) const;
    int32_t Int(int i) const;
    bool Flag(int i) const; // OBGB's rule
    bool Positive(int i) const; // above 0
};

// sprite_add_sprite and its kin: -1 and "unsupported function" on the debug console.
void Resource_Unsupported(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The walk of a *_prefetch_multi or *_flush_multi built-in over its array of
// indices. The result starts at -1; a value that is not an array ("<name>:
// parameter should be array of sprite indices") or not one row ("<name>:
// array parameter invalid") ends the call there. The flush form draws the
// pending batch once. An element that is not a number gives "<name>: array
// entry %d has wrong type"; every other element goes to `each` (index, name,
// flush), which answers false to end the call at once. Result 0 at the end.
void Resource_WalkIndexArray(RValue& result, const RValue& value, const char* name, bool flush,
                             bool (*each)(int32_t index, const char* name, bool flush));

// A delete of the resource tables: "message" and 0 when the index names
// nothing, else 1 or 0 from the table's delete.
void Resource_DeleteChecked(RValue& result, int32_t index, bool (*exists)(int), bool (*remove)(int),
                            const char* message);

void Sprite_RegisterFunctions();
void Background_RegisterFunctions();
void Sound_RegisterFunctions();
void Font_RegisterFunctions();
