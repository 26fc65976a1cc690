#pragma once
// File-system services the engine needs beyond the C++ standard library.
//
// The backends: Posix/ (exe path, rename without replace, wildcard name matching for file
// searches, moves into subfolders that never follow a link, listing; whole reads of regular files
// only, type and size checked on the open file; writes that refuse FIFOs and devices; opens below
// a folder (HostFS_OpenBelowForWrite/ForRead, HostFS_ReadRegularFileBelow,
// HostFS_CreateDirectoriesBelow) that walk the path with openat and O_NOFOLLOW, refusing links at
// every step and files with several hard links for writing; HostFS_EntryExists finds an entry of
// any kind).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Host {
enum class FileReadStatus : uint8_t {
    Ok,
    Missing,    // does not exist
    Unopenable, // exists but cannot be opened (permissions)
    NotRegular, // a folder, FIFO, socket or device (links are followed first)
    TooLarge,   // larger than the caller's limit
    ReadError,
};
struct DirEntry {
    std::string name;
    bool isRegular = false;   // a regular file (not a symlink, not a directory)
    bool isDirectory = false;
    bool isSymlink = false;
    bool isHidden = false;    // name begins with '.'
    bool isReadOnly = false;  // no write permission for the owner
};
}

// Absolute path of the running executable (UTF-8).
std::string HostFS_ExecutablePath();
// Absolute form of a path (the current directory prepended when relative), without resolving links.
std::string HostFS_FullPath(const std::string& path);
bool HostFS_FileExists(const std::string& path);     // a regular file (following links)
bool HostFS_EntryExists(const std::string& path);    // an entry of any kind (following links)
bool HostFS_DirectoryExists(const std::string& path);
bool HostFS_CreateDirectory(const std::string& path); // true when it exists afterwards
// Moves a file; never overwrites: fails when the target exists.
bool HostFS_RenameNoReplace(const std::string& from, const std::string& to);
// Moves folder/name to folder/parts[0]/.../parts[n-1], making the folders on
// the way; never overwrites, and never follows a symbolic link at any
// component, so the file cannot leave the folder. The parts must be plain
// names (no '/', not "." or "..").
bool HostFS_MoveIntoSubfolders(const std::string& folder, const std::string& name, const std::vector<std::string>& parts);
// Entries of a folder without "." and "..".
std::vector<Host::DirEntry> HostFS_ListDirectory(const std::string& path);
// Whether a file name matches a wildcard mask ('*' any run, '?' one character,
// "[...]" a set), letter case ignored.
bool HostFS_NameMatches(const std::string& mask, const std::string& name);
// Reads a whole regular file of at most maxBytes. The type and the size are
// checked on the opened file before a byte is read: a FIFO never blocks, a
// device is never read, a file over the limit is not read at all.
Host::FileReadStatus HostFS_ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes);
// HostFS_ReadRegularFile as a yes or no.
bool HostFS_ReadFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes);
// Why a read failed, for messages ("is not a regular file", ...).
const char* HostFS_ReadStatusText(Host::FileReadStatus status);
// Opens a regular file for writing, created when missing and emptied; a FIFO,
// device or folder in its place is refused without blocking. Null on failure,
// with the reason in *error (may be null).
std::FILE* HostFS_OpenRegularForWrite(const std::string& path, std::string* error);
// Opens an existing regular file for reading; a FIFO, device or folder is
// refused without blocking. Null on failure, with the reason in *error (may be null).
std::FILE* HostFS_OpenRegularForRead(const std::string& path, std::string* error);
// Creates the folder and every missing parent; false with the reason in *error (may be null).
bool HostFS_CreateDirectories(const std::string& path, std::string* error);

// Files below a folder the runner owns (the save area). The folder itself is
// taken as it stands (made when missing); below it the path is walked one name
// at a time, each folder opened from the one before without following a
// symbolic link, so no link at any step is followed, and a link planted during
// the walk is refused as well. `relative` holds plain names separated by '/'
// ("." and ".." are refused).
//
// Opens folder/relative for writing, created when missing and emptied; missing
// folders on the way are made. A link, FIFO, device or folder in its place is
// refused without blocking, and so is an existing file with more than one hard
// link (its other names may lie outside the folder). Null on failure, with the
// reason in *error (may be null).
std::FILE* HostFS_OpenBelowForWrite(const std::string& folder, const std::string& relative, std::string* error);
// Opens an existing regular file below the folder for reading, following no
// link; a FIFO, device or folder is refused without blocking.
std::FILE* HostFS_OpenBelowForRead(const std::string& folder, const std::string& relative, std::string* error);
// HostFS_ReadRegularFile of folder/relative, following no link below the folder.
Host::FileReadStatus HostFS_ReadRegularFileBelow(const std::string& folder, const std::string& relative,
                                                 uint64_t maxBytes, std::vector<uint8_t>* bytes);
// Makes folder/relative and the missing folders on the way, following no link
// below the folder; true when it is a folder afterwards.
bool HostFS_CreateDirectoriesBelow(const std::string& folder, const std::string& relative, std::string* error);
// The process's current directory (absolute, no trailing '/' except for "/"); empty when unknown.
std::string HostFS_CurrentDirectory();
// The path with every symbolic link of its existing leading part resolved and
// the rest appended as it stands (an absolute path in; "" when that fails).
std::string HostFS_ResolveLinks(const std::string& path);
// Deletes a file (not a folder); true when it is gone.
bool HostFS_DeleteFile(const std::string& path);
// Deletes a folder and everything below it; a symbolic link is removed, never
// followed. Stops at the first entry that cannot be removed; true when the
// folder is gone.
bool HostFS_DeleteTree(const std::string& path);
// True for an existing entry whose owner has no write permission.
bool HostFS_IsReadOnly(const std::string& path);
