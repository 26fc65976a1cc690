#pragma once
// Readers of the CODE, VARI and FUNC chunks of bytecode games.
#include <cstdint>

#include "Files/Run/GameChunk.h"

// One CODE entry as it lies in the container.
struct CodeEntry {
    const char* name = nullptr;
    uint8_t* code = nullptr;
    uint32_t length = 0;
    int32_t localsCount = 0;
    int32_t argumentWord = 0;
    int32_t startOffset = 0;
};
// Reads entry index of the CODE chunk (checked); false outside the chunk's list.
bool Code_ReadEntry(int index, CodeEntry* entry);
// True when address is where an instruction of some CODE entry starts.
bool Code_IsInstructionStart(const uint8_t* address);
// First pass: checks every CODE entry against the container.
void Code_CheckEntries(const GameChunk& chunk);

bool VARI_Load(const GameChunk& chunk);
bool Code_ConvertOld(const GameChunk& chunk);
bool FUNC_Load(const GameChunk& chunk);
