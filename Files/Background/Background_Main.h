#pragma once
// Background table (BGND): the chunk reader. Until the owning subsystem reads the records
// into its table, the reader checks the chunk's list and each record's name
// against the container's bounds and keeps the list for later.
#include "Files/Run/GameChunk.h"

// Empties the table before a container is read.
void Background_DeleteAll();
void Background_Load(const GameChunk& chunk);
// The list as read (empty before the chunk).
const GameDataList& Background_Records();
