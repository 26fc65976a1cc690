#pragma once
// The high-score table: the ten best scores with a player name each, in rank
// order (position 1 is the best), kept in "hiscore.dat" in the save area.
//
// "hiscore.dat" (little-endian): "HISC", u32 total file length, then ten
// entries, best first: u32 name length n (0: no name), n bytes of the name,
// bytes of 0xF0 up to the next multiple of 4, s32 score.
#include <cstdint>
#include <string>

constexpr int kScoreEntries = 10;

// Texts the highscore_* settings change. Only the table's display would use
// the last three, and it shows nothing on this platform.
struct ScoreTexts {
    std::string nobody = "<nobody>"; // the name of empty entries
    std::string fontName = "Times New Roman";
    std::string caption = "Top Ten Players";
    std::string closeHint = "press <Escape> to close";
};
extern ScoreTexts g_ScoreTexts;

// Every entry := (a copy of the nobody name, 0); the changed flag is kept.
void Score_Init();
void Score_Clear();
// position 1..10; a null name is stored as the empty text. The changed flag is kept.
void Score_Set(int position, const char* name, int32_t score);
// position 1..10; 0 and null outside the table. A name read from a file as
// length 0 is null.
int32_t Score_GetValue(int position);
const char* Score_GetName(int position);
// Inserts below every score that is at least as high; the tenth entry drops
// out. Nothing changes (and the table is not marked changed) when the score is
// lower than all ten.
void Score_Add(const char* name, int32_t score);
bool Score_Changed();
// The table's display: nothing on this platform.
void Score_Show();

// Writes the table (creating missing folders) and clears the changed flag;
// false when the file cannot be written.
bool Score_SaveToFile(const std::string& path);
// Reads the table from the file. A missing or foreign file leaves the table
// as it is; an entry that does not fit in the file (or has a name longer than
// 256 bytes) and every entry after it become (nobody, 0). The changed flag is
// cleared in every case.
void Score_LoadFromFile(const std::string& path);
// Start-up: "hiscore.dat" from the save area, else beside the game.
void Score_Load();
// Shut-down: writes "hiscore.dat" to the save area when the table changed.
void Score_Save();
// Frees the entries' names.
void Score_Free();
