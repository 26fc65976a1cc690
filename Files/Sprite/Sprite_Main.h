#pragma once
// Sprite table (SPRT): the chunk reader. Until the owning subsystem reads the records
// into its table, the reader checks the chunk's list and each record's name
// against the container's bounds and keeps the list for later.
#include "Files/Run/GameChunk.h"

// Empties the table before a container is read.
void Sprite_DeleteAll();
void Sprite_Load(const GameChunk& chunk);
// The list as read (empty before the chunk).
const GameDataList& Sprite_Records();
