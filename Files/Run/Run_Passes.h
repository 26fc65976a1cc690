#pragma once
// The container's two passes: the header pass before the window exists, and
// the chunk pass that empties the asset tables and hands every chunk to its
// reader (Files/Run/GameData.h holds what they read into).
//
// And the values both take in place of unsound ones: non-finite instance and tile scales and
// rotations, texture-page entries' texture indices that name no page.
#include <cstdint>

#include "Files/Run/GameChunk.h"

// First pass, before the window exists: header, CODE, STRG, VARI. False (with
// GameData_GetError) when the container is refused.
bool GameData_ReadHeader(uint8_t* container, uint32_t size);
// Second pass: empties the asset tables, hands every chunk to its reader and
// binds the link record's names. False when the container is missing or
// refused, a chunk has an unknown tag, or a name cannot be bound.
bool GameData_ProcessChunks(uint8_t* container, uint32_t size);

// Second-pass header reader and the room order it fills.
void GEN8_Load(const GameChunk& chunk);
void RoomOrder_Load(const GameChunk& chunk);
// Textures from the TXTR chunk; the TPAG entries get their texture ids.
void TXTR_Load(const GameChunk& chunk);
