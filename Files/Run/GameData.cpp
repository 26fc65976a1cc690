/*
 * Keeps what the passes over a game data container share: where the block lies, how much memory
 * its records may still claim, the last error text, and the header and table values.
 * GameData_Begin sets the block and a fresh budget; lookups by address and by string index then
 * work until GameData_Forget clears the pointers. A separate debug-information file is handled
 * alike, but its list entries are checked when they are looked up, so a bad entry yields null and
 * does not fail the load. The last function turns option text into default settings.
 */
#include "Files/Run/GameData.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/LoadBudget.h"
#include "Platform/MemoryManager.h"

GameHeader g_GameHeader;
GameDataTables g_GameData;
GameDataSettings g_GameDataSettings;
GameDataHooks g_GameDataHooks;
DebugInfo g_DebugInfo;
IniDefaults g_IniDefaults;

namespace {

const uint8_t* s_containerStart = nullptr;
const uint8_t* s_containerEnd = nullptr;
std::string s_error;
// What the readers of the current pass may still allocate for the records
// they keep (see GameData_Charge).
LoadBudget s_budget{0};

} // namespace

namespace {
// An IFF file: a tag (the given one, or any when null), then the size of the rest.
void CheckFileHead(const char* name, const uint8_t* file, uint32_t size, const char* tag)
{
    // Both header words are read below and size - 8 is unsigned, so a shorter file has to be
    // refused first.
    if (size < 8) GameData_Fail(name, "file of %u bytes is too short", size);
    if (tag != nullptr && std::memcmp(file, tag, 4) != 0)
        GameData_Fail(name, "the file does not begin with \"%s\"", tag);
    uint32_t length;
    std::memcpy(&length, file + 4, 4);
    if (length != size - 8) GameData_Fail(name, "length %u does not match the file size %u", length, size);
}
} // namespace

void GameData_CheckForm(const uint8_t* container, uint32_t size) { CheckFileHead("FORM", container, size, "FORM"); }

const std::string& GameData_GetError() { return s_error; }

void GameData_SetError(const std::string& text) { s_error = text; }

void GameData_Begin(uint8_t* container, uint32_t size)
{
    // A null container leaves both pointers null, which the lookups take as "no block". The budget
    // is made anew on each call, so a second pass does not pay for the charges of the first.
    s_containerStart = container;
    s_containerEnd = container ? container + size : nullptr;
    s_budget = LoadBudget::ForInput(size);
}

bool GameData_Contains(const void* address)
{
    const uint8_t* p = static_cast<const uint8_t*>(address);
    // The upper bound is inclusive: the address just past the last byte is accepted too, so true
    // does not promise a readable byte.
    return s_containerStart != nullptr && p >= s_containerStart && p <= s_containerEnd;
}

// g_GameData.stringList keeps its value; the null start pointer is what stops GameData_String from
// following it.
void GameData_Forget() { s_containerStart = s_containerEnd = nullptr; }

void GameData_Charge(const GameChunk& chunk, uint64_t count, size_t each, const char* what)
{
    if (!s_budget.TakeCount(count, each))
        GameData_Fail(chunk.Name(), "%llu %s take more memory than a file of %u bytes can describe",
                      (unsigned long long)count, what, chunk.size);
}

const char* GameData_String(uint32_t index)
{
    // The index picks a 4-byte offset, the offset leads to a length word, and the text follows
    // that. In a block of 100 bytes, offset 40 with length 5 puts the text at 44 to 48 and its
    // terminator at 49.
    if (s_containerStart == nullptr || g_GameData.stringList == nullptr || index >= g_GameData.stringCount) return nullptr;
    uint32_t at;
    std::memcpy(&at, g_GameData.stringList + uint64_t(index) * 4, 4);
    const uint64_t size = uint64_t(s_containerEnd - s_containerStart);
    if (at == 0 || uint64_t(at) + 4 > size) return nullptr;
    uint32_t length;
    std::memcpy(&length, s_containerStart + at, 4);
    // The sum is made in 64 bits because a huge length would wrap in 32 bits and pass. The zero
    // byte is required since callers get a plain pointer without the length.
    if (uint64_t(at) + 4 + length + 1 > size || s_containerStart[uint64_t(at) + 4 + length] != 0) return nullptr;
    return reinterpret_cast<const char*>(s_containerStart + at + 4);
}

bool GameData_HasStatistics() { return g_GameHeader.statisticsBlock; }

void GameData_BindFailure(const char* format, const char* name)
{
    // format must take exactly one string, as name is the only argument. Text past 1023 characters
    // is cut.
    char text[1024];
    std::snprintf(text, sizeof text, format, name);
    if (!g_GameDataSettings.launchedByExitGame) throw GameDataError(text);
    dbg_csol->Output("%s", text);
    if (g_GameDataHooks.requestEndGame) g_GameDataHooks.requestEndGame();
}

namespace {

DebugInfoList ChunkList(const GameChunk& chunk)
{
    DebugInfoList list;
    list.count = chunk.Word(0, "debug information count");
    list.offsets = chunk.Field(4, 0, "debug information");
    // The bytes really present are kept beside the claimed count, so ListEntry can refuse the
    // surplus: a count of 10 with 20 bytes leaves 5 usable entries.
    list.bytes = chunk.length - 4;
    return list;
}

// A word of the file at offset (false when it does not lie whole inside).
bool FileWord(uint64_t offset, uint32_t* out)
{
    const DebugInfo& d = g_DebugInfo;
    // Comparing offset with size first keeps the subtraction from wrapping. In a file of 100
    // bytes, 96 is the last offset accepted.
    if (d.file == nullptr || offset > d.size || d.size - offset < 4) return false;
    std::memcpy(out, d.file + offset, 4);
    return true;
}

// Entry i of the list: an offset into the file.
bool ListEntry(const DebugInfoList& list, uint32_t index, uint32_t* offset)
{
    if (list.offsets == nullptr || index >= list.count || index >= list.bytes / 4) return false;
    std::memcpy(offset, list.offsets + uint64_t(index) * 4, 4);
    return true;
}

// Entry i names a word that holds the offset of a zero-terminated text.
const char* ListText(const DebugInfoList& list, uint32_t index)
{
    uint32_t at = 0, text = 0;
    // The text has to start below textEnd, so a zero byte lies at or after its first character.
    // Offset 0 stands for no text.
    if (!ListEntry(list, index, &at) || !FileWord(at, &text) || text == 0 || text >= g_DebugInfo.textEnd)
        return nullptr;
    return reinterpret_cast<const char*>(g_DebugInfo.file + text);
}

} // namespace

bool DebugInfo_Load(uint8_t* data, uint32_t size)
{
    g_DebugInfo = DebugInfo();
    try {
        // The first word is a tag of any value.
        CheckFileHead("debug information", data, size, nullptr);
        GameChunk_Walk(data, size, [](const GameChunk& chunk) {
            silent_csol->Output("Process Chunk: %s   %d\n", chunk.Name().c_str(), int(chunk.length));
            if (chunk.length == 0) return;
            switch (chunk.tag) {
            case GameChunk_Tag("DBGI"): g_DebugInfo.lines = ChunkList(chunk); break;
            case GameChunk_Tag("SCPT"): g_DebugInfo.sources = ChunkList(chunk); break;
            case GameChunk_Tag("INST"): g_DebugInfo.instances = ChunkList(chunk); break;
            default: break;
            }
        });
    } catch (const GameDataError& e) {
        // The error may come after some lists were stored, so the half-filled record is emptied
        // again.
        g_DebugInfo = DebugInfo();
        dbg_csol->Output("%s\n", e.what());
        return false;
    }
    // Set only once the walk has succeeded. The lists and this pointer refer to data without
    // copying it, so the block must stay until DebugInfo_Forget.
    g_DebugInfo.file = data;
    g_DebugInfo.size = size;
    // Searches backwards and stops at the last zero byte: one at position 79 gives textEnd 80.
    // Without any, textEnd stays 0 and ListText refuses every text.
    for (uint32_t i = size; i > 0 && g_DebugInfo.textEnd == 0; --i)
        if (data[i - 1] == 0) g_DebugInfo.textEnd = i;
    g_DebugInfo.budget = LoadBudget::ForInput(size);
    return true;
}

void DebugInfo_Forget() { g_DebugInfo = DebugInfo(); }

const char* DebugInfo_SourceText(uint32_t index) { return ListText(g_DebugInfo.sources, index); }

const char* DebugInfo_InstanceName(uint32_t index) { return ListText(g_DebugInfo.instances, index); }

int32_t* DebugInfo_CopyLineTable(uint32_t index, int32_t* bytes)
{
    *bytes = 0;
    uint32_t at = 0, words = 0;
    if (!ListEntry(g_DebugInfo.lines, index, &at) || !FileWord(at, &words)) return nullptr;
    // An odd last word is dropped: 7 words give 3 pairs, or 24 bytes. FileWord has shown that at +
    // 4 lies within the file, so the subtraction below cannot wrap. The budget is asked last, so a
    // table refused by an earlier test is not charged.
    const uint64_t pairs = words / 2;
    // The words must be present; the copy holds whole pairs only.
    if (pairs == 0 || pairs > (uint64_t(g_DebugInfo.size) - at - 4) / 8 || pairs > uint64_t(INT32_MAX) / 8 ||
        !g_DebugInfo.budget.TakeCount(pairs, 8))
        return nullptr;
    const size_t size = size_t(pairs) * 8;
    auto* table = static_cast<int32_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(table, g_DebugInfo.file + uint64_t(at) + 4, size);
    *bytes = int32_t(size);
    return table;
}

void Options_ReadDefaultSection(const IniLookup& lookup)
{
    static const char* const kOrientation[4] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                                "OrientPortraitFlipped"};
    for (int i = 0; i < 4; ++i) {
        const char* value = lookup("DEFAULT", kOrientation[i]);
        if (value == nullptr) continue;
        // Case matters: "True" and "False" are matched exactly, and other text goes through atoi,
        // so "2" gives 1 while "true" gives 0.
        if (std::strcmp(value, "True") == 0)
            g_IniDefaults.orientation[i] = 1;
        else if (std::strcmp(value, "False") == 0)
            g_IniDefaults.orientation[i] = 0;
        else
            g_IniDefaults.orientation[i] = std::atoi(value) != 0 ? 1 : 0;
    }
    if (const char* value = lookup("DEFAULT", "Debug")) g_IniDefaults.debugMode = std::atoi(value) != 0 ? 1 : 0;
    if (const char* value = lookup("DEFAULT", "Trace")) g_IniDefaults.trace = std::atoi(value) != 0 ? 1 : 0;
}
