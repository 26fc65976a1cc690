#pragma once
// Legacy sound system chunk readers (SOND and AUDO when the game does not use
// the new audio system). Until the legacy sound table is built, the readers
// check the records against the container's bounds and keep them.
#include "Files/Run/GameChunk.h"

// Empties the legacy sound table before a container is read.
void Sound_Clear();
void Sound_Init(const GameChunk& chunk);
void Wave_Init(const GameChunk& chunk);

const GameDataList& Sound_Records();
const GameDataList& Sound_Waves();
