#pragma once
// The world's body lists as the body scripts use them: counted arrays of ids
// on the world instance.
#include "game/Game_Runtime.h"

// Appends id to the world's list: the element at index count, then the count.
void GameBodies_Append(GameVariable list, GameVariable count, const GValue& id);
// Takes the first entry equal to id out of the world's list (remove_from_array)
// and stores the new count.
void GameBodies_Remove(CInstance* self, CInstance* other, GameVariable list, GameVariable count, const GValue& id);
// Entry j of a world list while j is below its count (read again every time),
// the world found once for the pass that reads it.
bool GameBodies_Entry(const GameTarget& world, GameVariable list, GameVariable count, int32_t j, GValue& entry);
