#pragma once
// Audio engine chunk readers (SOND, AGRP, AUDO with the new audio system).
// Until the audio engine reads the records into its tables, the readers check
// the lists and records against the container's bounds and keep them.
#include "Files/Run/GameChunk.h"

void Audio_Load(const GameChunk& chunk);
void AudioGroup_Load(const GameChunk& chunk);
// AUDO entries of one audio group (0: the main container); chunk.base is the
// address the entry offsets count from.
void Audio_WAVs(const GameChunk& chunk, int group = 0);
// The AUDO list with every entry {length, bytes} checked.
GameDataList Audio_CheckEntries(const GameChunk& chunk);

const GameDataList& Audio_Records();
const GameDataList& AudioGroup_Records();
const GameDataList& Audio_Entries();
