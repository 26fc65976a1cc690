/*
 * Keeps a ranked table of ten scores in memory and converts it to and from a small binary file.
 * Each entry owns its name, so replacing, shifting and freeing entries all have to keep one owner
 * per allocation. Score_Add marks the table changed, and Score_Save writes only while that mark is
 * set. Encode and Score_LoadFromFile must agree on the layout, including the padding after names.
 */
#include "Files/Run/Run_Score.h"

#include "Files/IO/LoadSave.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

ScoreTexts g_ScoreTexts;

namespace {

struct ScoreEntry {
    char* name = nullptr; // owned, or null
    int32_t score = 0;
};

ScoreEntry g_table[kScoreEntries];
// Set only by Score_Add; a successful write or any load attempt clears it.
bool g_changed = false;

constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr uint32_t kMaxNameLength = 256;
constexpr uint8_t kPadByte = 0xF0;
const char kFileName[] = "hiscore.dat";

// Takes the length separately because names inside the file have no terminating zero.
char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Takes ownership of name and frees the old one, so the entry's current name must not be passed
// back in.
void SetEntry(ScoreEntry& entry, char* name, int32_t score)
{
    MemoryManager::Free(entry.name);
    entry.name = name;
    entry.score = score;
}

char* CopyNobody() { return CopyText(g_ScoreTexts.nobody.data(), g_ScoreTexts.nobody.size()); }

bool ValidPosition(int position) { return position >= 1 && position <= kScoreEntries; }

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The table as the file holds it.
std::vector<uint8_t> Encode()
{
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutU32(out, 0); // total length, patched below
    for (const ScoreEntry& entry : g_table) {
        // A null name and an empty one both get length 0, so an empty name comes back from the
        // file as null.
        uint32_t length = entry.name ? static_cast<uint32_t>(std::strlen(entry.name)) : 0;
        PutU32(out, length);
        out.insert(out.end(), entry.name, entry.name + length);
        // The first entry's name starts at offset 12; 5 bytes end at 17, and three pad bytes bring
        // the score to 20.
        while (out.size() % 4 != 0)
            out.push_back(kPadByte);
        PutU32(out, static_cast<uint32_t>(entry.score));
    }
    uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(total >> (8 * i));
    return out;
}

// Empty when the game has no save area.
std::string SavePath() { return LoadSave_MakeSavePath(kFileName); }

} // namespace

void Score_Init()
{
    for (ScoreEntry& entry : g_table)
        SetEntry(entry, CopyNobody(), 0);
}

void Score_Clear() { Score_Init(); }

void Score_Set(int position, const char* name, int32_t score)
{
    if (!ValidPosition(position))
        return;
    // The copy is made before SetEntry frees the old name, so passing the entry's own name is
    // fine.
    SetEntry(g_table[position - 1], name ? CopyText(name, std::strlen(name)) : CopyText("", 0), score);
}

int32_t Score_GetValue(int position) { return ValidPosition(position) ? g_table[position - 1].score : 0; }

const char* Score_GetName(int position) { return ValidPosition(position) ? g_table[position - 1].name : nullptr; }

void Score_Add(const char* name, int32_t score)
{
    int slot = 0;
    // Equal scores are passed over, so the earlier holder keeps the better rank: adding 70 to 90,
    // 70, 50 puts it third.
    while (slot < kScoreEntries && g_table[slot].score >= score)
        ++slot;
    if (slot == kScoreEntries)
        return;
    // The last name is freed first because the shift overwrites its pointer.
    MemoryManager::Free(g_table[kScoreEntries - 1].name);
    // Runs from the bottom up so that no entry is overwritten before it has been moved down.
    for (int i = kScoreEntries - 1; i > slot; --i)
        g_table[i] = g_table[i - 1];
    // Assigned directly rather than through SetEntry: after the shift the old pointer here belongs
    // to the entry below, and freeing it would leave that one dangling.
    g_table[slot].name = name ? CopyText(name, std::strlen(name)) : CopyText("", 0);
    g_table[slot].score = score;
    g_changed = true;
}

bool Score_Changed() { return g_changed; }

void Score_Show() {}

bool Score_SaveToFile(const std::string& path)
{
    if (path.empty())
        return false;
    const std::vector<uint8_t> bytes = Encode();
    const bool written = LoadSave_WriteFile(path, bytes.data(), bytes.size(), nullptr);
    // A failed write leaves the mark set, so a later Score_Save tries again.
    if (written)
        g_changed = false;
    return written;
}

void Score_LoadFromFile(const std::string& path)
{
    g_changed = false;
    std::vector<uint8_t> bytes;
    // A FIFO, a device or a file larger than any table is foreign: never read.
    if (!HostFS_ReadFile(path, kSmallFileMaxBytes, &bytes) || bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0 ||
        bytes.size() < GetU32(bytes.data() + 4))
        return;
    // The real size bounds the parsing; a file longer than its stated length is still accepted.
    const size_t end = bytes.size();
    size_t at = 8;
    int i = 0;
    for (; i < kScoreEntries; ++i) {
        ScoreEntry& entry = g_table[i];
        // Drops the old entry before parsing. On a break i still points here, so the final loop
        // also replaces a half-read entry and frees its name.
        SetEntry(entry, nullptr, 0);
        // at never passes end, so this unsigned subtraction cannot wrap.
        if (end - at < 4)
            break;
        uint32_t length = GetU32(&bytes[at]);
        at += 4;
        if (length > kMaxNameLength || end - at < length)
            break;
        if (length > 0) {
            entry.name = CopyText(reinterpret_cast<const char*>(&bytes[at]), length);
            at += length;
            // Rounds up to a multiple of 4, as Encode pads: 17 becomes 20. Without a name the
            // offset is already aligned.
            size_t padded = (at + 3) & ~size_t(3);
            if (padded > end)
                break;
            at = padded;
        }
        if (end - at < 4)
            break;
        entry.score = static_cast<int32_t>(GetU32(&bytes[at]));
        at += 4;
    }
    // A bad entry and the ones after it become empty entries.
    for (; i < kScoreEntries; ++i)
        SetEntry(g_table[i], CopyNobody(), 0);
}

void Score_Load()
{
    Score_LoadFromFile(LoadSave_ExistingPath(kFileName));
}

void Score_Save()
{
    // Without a save area the path is empty, and Score_SaveToFile refuses it with the mark still
    // set.
    if (g_changed)
        Score_SaveToFile(SavePath());
}

void Score_Free()
{
    for (ScoreEntry& entry : g_table)
        SetEntry(entry, nullptr, 0);
}
