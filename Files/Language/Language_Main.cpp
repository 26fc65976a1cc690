/*
 * Reads the language chunk into two file-wide tables, the entry names and one record per language,
 * which the getters hand out. The tables hold pointers into the chunk's texts, so that data must
 * outlive them, and a new load invalidates references to the earlier records.
 */
#include "Files/Language/Language_Main.h"

namespace {
std::vector<const char*> s_entryNames;
std::vector<LanguageRecord> s_languages;
int s_current = -1;
} // namespace

void Language_Load(const GameChunk& chunk)
{
    s_entryNames.clear();
    s_languages.clear();
    s_current = -1;
    uint32_t languages = chunk.Word(4, "language count");
    uint32_t entries = chunk.Word(8, "entry count");
    // Covers the whole name table, and below it all the records, before any word in them is read.
    // The 64-bit products cannot wrap as 32-bit ones could.
    chunk.Field(12, uint64_t(entries) * 4, "entry names");
    uint64_t recordSize = 8 + uint64_t(entries) * 4;
    chunk.Field(12 + uint64_t(entries) * 4, uint64_t(languages) * recordSize, "language records");
    if (languages == 0 || entries == 0) return;
    for (uint32_t e = 0; e < entries; ++e)
        s_entryNames.push_back(chunk.String(chunk.Word(12 + uint64_t(e) * 4), "entry name"));
    for (uint32_t l = 0; l < languages; ++l) {
        // With 3 entries a record takes 20 bytes, so the records start at 24, 44 and so on.
        uint64_t rel = 12 + uint64_t(entries) * 4 + l * recordSize;
        LanguageRecord record;
        record.name = chunk.String(chunk.Word(rel), "language name");
        record.region = chunk.String(chunk.Word(rel + 4), "language region");
        for (uint32_t e = 0; e < entries; ++e)
            record.strings.push_back(chunk.String(chunk.Word(rel + 8 + uint64_t(e) * 4), "language string"));
        s_languages.push_back(std::move(record));
    }
    s_current = 0;
}

uint32_t Language_EntryCount() { return uint32_t(s_entryNames.size()); }
const char* Language_EntryName(uint32_t entry) { return entry < s_entryNames.size() ? s_entryNames[entry] : nullptr; }
const std::vector<LanguageRecord>& Language_Records() { return s_languages; }
int Language_Current() { return s_current; }
