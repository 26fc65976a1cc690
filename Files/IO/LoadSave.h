#pragma once
// The save area and the checked whole-file routines on top of it.
//
// The save area is one folder per game under the user's data folder; its name
// comes from the container's game name, made into one safe folder component.
// Every file the runner writes there is resolved by LoadSave_PathUnder, which
// checks the joined and normalised path, so no name can lead out of the folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The folder name of a game's save area: the game name with every separator
// ('/', '\') and control character replaced by '_', at most 255 bytes; a name
// that is empty, "." or ".." (or only such characters) gives kSaveFolderFallback.
extern const char* const kSaveFolderFallback;
std::string LoadSave_SaveFolderName(const std::string& gameName);

// The path of name inside folder (which ends in '/'), or the empty text when
// the folder is empty, the name is empty, absolute, holds a control character,
// or names a place outside the folder once "." and ".." steps are resolved.
std::string LoadSave_PathUnder(const std::string& folder, const std::string& name);

// Makes the missing folders above path; false with the reason in *error.
bool File_MakeParentDirectories(const std::string& path, std::string* error);

// Writes a whole file: missing parent folders are made, and only a regular
// file (new or existing) is written, never a FIFO or a device. False with the
// reason in *error (may be null).
bool LoadSave_WriteFile(const std::string& path, const void* bytes, size_t count, std::string* error);

// Limits of the files the runner reads whole.
constexpr uint64_t kGameFileMaxBytes = 0x7FFFFFFF;  // containers address themselves with 32-bit offsets
constexpr uint64_t kSmallFileMaxBytes = 64 * 1024;    // "hiscore.dat" and its like
constexpr uint64_t kSaveFileMaxBytes = 256u << 20;    // saved games, debug information
