#pragma once
// The save area, the path rules every file name of scripts and engine passes,
// and the checked whole-file routines on top of them.
//
// The save area is one folder per game under the user's data folder; its name
// comes from the container's game name, made into one safe folder component.
// Names are resolved against four folders: the current directory, the program
// directory (the game file's folder), the working directory (set when the game
// is loaded) and the save prefix. Backslashes count as separators, "." and
// ".." steps are resolved before any test, a folder is a prefix of a path only
// at a separator, and a symbolic link never leads a result out of its folder.
//
// The read rule (LoadSave_MakeBundlePath) places a name beside the game; the
// write rule (LoadSave_MakeSavePath) places it in the save area and refuses
// everything else with "Error! not allowing save with filename '%s'". Paths the
// player chose in a file dialog pass unchanged.
//
// The save area and the path rules (LoadSave.h: the safe save-folder name; the folders the rules
// resolve against: the program's path, the program directory, the save prefix and the working
// directory; the read rule LoadSave_MakeBundlePath beside the game and the write rule
// LoadSave_MakeSavePath into the save area, with "." and ".." resolved, prefixes tested at
// separators, links never followed out (below the save area every open,
// LoadSave_OpenForWrite/LoadSave_OpenForRead/LoadSave_ReadFile/LoadSave_CreateDirectories, walks
// the path through the host's HostFS_*Below calls and follows no link at all; a file with several
// hard links is not written), letter-case fallback for reads and the file-dialog path lists;
// whole-file reads, checked writes (a refused write or folder says why on the debug console,
// "Error! cannot write '<path>' (<reason>)", unless its caller reports the reason itself),
// deletes) and the size limits of files read whole (settings files, "options.ini" and
// "gamecontrollerdb.txt", at most 4 MB: a larger one is not read, with a line on the release
// console).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The folder name of a game's save area: the game name with every separator
// ('/', '\') and control character replaced by '_', at most 255 bytes; a name
// that is empty, "." or ".." (or only such characters) gives kSaveFolderFallback.
extern const char* const kSaveFolderFallback;
std::string LoadSave_SaveFolderName(const std::string& gameName);

// Paths chosen in file dialogs: newest first, never removed. A node with the
// prefix flag matches every path that begins with its text; one without it
// matches the whole path, compared case-insensitively.
struct DialogPathList {
    struct Node {
        std::string path;
        bool prefix;
    };
    std::vector<Node> nodes; // newest last
};
extern DialogPathList g_OpenDialogPaths;
extern DialogPathList g_SaveDialogPaths;
void DialogPathList_Add(DialogPathList* list, const char* path, bool prefix);
bool DialogPathList_Contains(const DialogPathList* list, const std::string& path);
bool DialogPathList_ContainsPrefix(const DialogPathList* list, const std::string& path);

// The absolute form of a name: backslashes become '/', a relative name is
// joined to the current directory, "." and ".." steps are resolved (".." stops
// at the root). Empty for a null or empty name or one with a control character.
std::string LoadSave_AbsolutePath(const char* name);

// The read rule: the name's place beside the game, or "" when it has none.
// When the file is missing but a name that differs only in letter case exists
// there, that one is given.
std::string LoadSave_MakeBundlePath(const char* name);
// The write rule: the name's place in the save area, or "" (with the refusal
// on the debug console) when it has none.
std::string LoadSave_MakeSavePath(const char* name);
// The rule for native libraries: the read rule's place for the name when it
// lies in the program directory (its links resolved) and not in the save
// area, which scripts, downloads and the chooser's picks fill; "" otherwise.
std::string LoadSave_MakeLibraryPath(const char* name);
// True when the path, its links resolved, lies in the folder (its links
// resolved too); false when either is empty or cannot be resolved.
bool LoadSave_StaysInside(const std::string& path, const std::string& folder);

// Whole-file routines on a path as it stands. Reads take regular files only,
// of at most kBufferFileMaxBytes; below the save area they follow no link.
bool LoadSave_ReadFile(const std::string& path, std::vector<uint8_t>* bytes);
bool LoadSave_FileExists(const std::string& path);
// The same through the write rule (save) or the read rule (bundle).
bool LoadSave_ReadSaveFile(const char* name, std::vector<uint8_t>* bytes);
bool LoadSave_ReadBundleFile(const char* name, std::vector<uint8_t>* bytes);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The path of an existing file: the save-area copy, else the copy beside the
// game; "" when neither exists. With anyKind an entry that is not a regular
// file (a FIFO, a folder) counts too, so that its opener can say what it is.
std::string LoadSave_ExistingPath(const char* name, bool anyKind = false);
// A file to read that the person starting the runner names on its command
// line (the playback file): the entry as named (absolute, or from the current
// directory), else, for a name inside the current directory, the save-area
// copy (where a recording is written) and then the copy beside the game; ""
// when there is none. Any kind of entry counts, as for ExistingPath's anyKind.
// Nothing is printed: the caller says why it reads nothing.
std::string LoadSave_CommandLineReadPath(const char* name);
// Reads the save-area copy, else the copy beside the game.
bool LoadSave_ReadExistingFile(const char* name, std::vector<uint8_t>* bytes);
// Resolves by the write rule, makes the missing parent folders and writes the
// bytes as the whole file; false when the file cannot be written.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, size_t count);
// Deletes the file the write rule gives; true when it was deleted.
bool LoadSave_DeleteFile(const char* name);

// Makes the missing folders above path; false with the reason in *error.
bool File_MakeParentDirectories(const std::string& path, std::string* error);

// Opens a file for writing (created when missing, emptied), making the missing
// parent folders; only a regular file is opened, never a FIFO or a device.
// Below the save area no symbolic link is followed at any step (a link planted
// meanwhile neither) and a file with more than one hard link is refused. Null
// with the reason in *error (may be null).
std::FILE* LoadSave_OpenForWrite(const std::string& path, std::string* error);
// Opens an existing regular file for reading; below the save area no link is followed.
std::FILE* LoadSave_OpenForRead(const std::string& path, std::string* error);
// Writes a whole file through LoadSave_OpenForWrite. False with the reason in
// *error; with a null error the reason goes to the debug console as
// "Error! cannot write '<path>' (<reason>)".
bool LoadSave_WriteFile(const std::string& path, const void* bytes, size_t count, std::string* error);
// Makes a folder and its missing parents; below the save area no link is
// followed. A refusal is reported as by LoadSave_WriteFile.
bool LoadSave_CreateDirectories(const std::string& path, std::string* error);
// True when the name is the save area or a folder below it, its links resolved.
bool LoadSave_IsSaveAreaFolder(const char* name);

// Limits of the files the runner reads whole.
constexpr uint64_t kGameFileMaxBytes = 0x7FFFFFFF;  // containers address themselves with 32-bit offsets
constexpr uint64_t kBufferFileMaxBytes = 0x7FFFFFFF; // buffers measure themselves with 32-bit sizes
constexpr uint64_t kSmallFileMaxBytes = 64 * 1024;    // "hiscore.dat" and its like
constexpr uint64_t kSaveFileMaxBytes = 256u << 20;    // saved games, debug information
constexpr uint64_t kSettingsFileMaxBytes = 4u << 20;  // "options.ini", "gamecontrollerdb.txt"

// Reads a settings file whole; one larger than kSettingsFileMaxBytes is not
// read, with a line saying so on the release console.
bool LoadSave_ReadSettingsFile(const std::string& path, std::vector<uint8_t>* bytes);

// The folders the rules resolve against. The program's own path; the program
// directory (the game file's folder, ending in '/'; found from the game file
// when first asked); the save prefix (the save area's folder, made from the
// game's name when first asked; empty without a user data folder).
const std::string& Platform_GetExePath();
const std::string& Platform_GetProgramDirectory();
const std::string& Platform_GetSavePrePend();
// Forgets the cached save prefix (a game change sets a new one).
void Platform_SetSavePrePend(const std::string& prefix);
// Sets the program directory (ending in '/'); empty: found again from the game file.
void Platform_SetProgramDirectory(const std::string& folder);
// The working directory: the folder of the first game file named (ending in
// '/'), kept for the rest of the process; empty for a name without a folder.
void LoadSave_SetWorkingDirectory(const char* gameFile);
const char* LoadSave_WorkingDirectory();
// The folder part of a path: up to its last '/', else its last '\'; empty when none.
std::string LoadSave_FolderOf(const std::string& path);
