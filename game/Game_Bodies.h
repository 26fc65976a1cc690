#pragma once
// The world's body lists as the body scripts use them: counted arrays of ids
// on the world instance.
#include "game/Game_Runtime.h"

// Appends id to the world's list: the element at index count, then the count.
void GameBodies_Append(GameVariable list, GameVariable count, const GValue& id);
// Takes the first entry equal to id out of the world's list (remove_from_array)
// and stores the new count.
void GameBodies_Remove(CInstance* self, CInstance* other, GameVariable list, GameVariable count, const GValue& id);

// The stricter flag test of the body scripts: the value truncated toward zero
// is at least 1 (0.5 and 0.99 are off).
bool GameBodies_FlagOn(const GValue& flag);
// Adds change to a variable of an instance (a read-modify-write of that one variable).
void GameBodies_Add(const GValue& instance, GameVariable variable, const GValue& change);
