#pragma once
// The memory-backed file object of the file built-ins and the engine's own
// readers and writers: opening reads the whole file into a grow buffer, reads
// and writes work on that buffer, and closing writes it back into the save area.
#include <cstdint>
#include <string>

class IBuffer;

struct LoadSaveFile {
    IBuffer* contents = nullptr;
    bool textMode = false;   // the mode text holds "t"
    bool hasSaveName = false;
    std::string saveName;    // where a written file goes back
    bool write = false;      // written back on close
};

// Mode letters: "t" text, "r" read, "w" write, "a" append (read, write, at the
// end), "+" write. Reads take the copy beside the game, else the save-area
// copy; a text-mode read skips a UTF-8 byte-order mark. Null when a read-only
// open finds no file.
LoadSaveFile* LoadSaveFOpen_Open(const char* name, const char* mode);
// Writes bytes 0 up to the used size back to the save name when written; frees the object.
void LoadSaveFOpen_Close(LoadSaveFile* file);
int64_t LoadSaveFOpen_Tell(const LoadSaveFile* file);
int64_t LoadSaveFOpen_Size(const LoadSaveFile* file);
// Origin 0 start, 1 current, 2 end; another origin only returns the position.
int64_t LoadSaveFOpen_Seek(LoadSaveFile* file, int64_t offset, int origin);
int64_t LoadSaveFOpen_Read(void* dest, int64_t size, int64_t count, LoadSaveFile* file);
int64_t LoadSaveFOpen_Write(const void* source, int64_t size, int64_t count, LoadSaveFile* file);
// The next byte; 255 (moving one further) at or past the end.
int LoadSaveFOpen_ReadChar(LoadSaveFile* file);
bool LoadSaveFOpen_AtEnd(const LoadSaveFile* file);
// At the end, or at a CR or LF.
bool LoadSaveFOpen_AtLineEnd(const LoadSaveFile* file);
// Skips white space, reads the longest decimal number there; the count of
// characters used (0 and the number 0 when none begins there).
int64_t LoadSaveFOpen_ReadReal(LoadSaveFile* file, double* value);
// Writes the text with every LF not after a CR as CR LF; bytes written.
int64_t LoadSaveFOpen_WriteText(LoadSaveFile* file, const char* text);
