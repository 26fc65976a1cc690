#pragma once
// Room table (ROOM) and room order: the chunk reader and the order from the
// header. Until room definitions are built from the records, the reader checks
// every record (name, caption, background, view, instance and tile lists)
// against the container's bounds and keeps the chunk's list.
#include <cstdint>
#include <vector>

#include "Files/Run/GameChunk.h"

// Empties the room table and the room order before a container is read.
void Room_TableReset();
void Room_Load(const GameChunk& chunk);
const GameDataList& Room_Records();

// The room order: count room indices (unaligned little-endian words).
void Room_SetOrder(const uint8_t* list, uint32_t count);
const std::vector<int32_t>& Room_Order();
