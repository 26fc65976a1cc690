#pragma once
// Object table (OBJT): the chunk reader. Until object definitions are built
// from the records, the reader checks every record (name, physics points,
// event lists, event and action records) against the container's bounds and
// keeps the chunk's list.
#include "Files/Run/GameChunk.h"

// Empties the object table before a container is read.
void Object_InitTable();
void Object_Load(const GameChunk& chunk);
const GameDataList& Object_Records();
// Number of entries of the OBJT chunk.
int Object_Count();
