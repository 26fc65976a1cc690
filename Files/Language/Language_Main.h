#pragma once
// Language table (LANG): texts point into the container.
#include <cstdint>
#include <vector>

#include "Files/Run/GameChunk.h"

struct LanguageRecord {
    const char* name;
    const char* region;
    std::vector<const char*> strings; // one per entry
};

void Language_Load(const GameChunk& chunk);
uint32_t Language_EntryCount();
const char* Language_EntryName(uint32_t entry);
const std::vector<LanguageRecord>& Language_Records();
// 0 after a chunk with languages and entries, else -1.
int Language_Current();
