/*
 * Maps file names onto a few known folders and does whole-file reads, checked writes and deletes
 * on the resulting paths. A name is first made absolute and normalised, then compared with the
 * current and the working directory; what follows the matching folder is joined to the program
 * directory for reading or to the save folder for writing. The routines that take names apply one
 * of these two rules and hand the path to the routines that take paths, which use separate host
 * calls below the save folder. The folders are cached in file-level strings, filled when first
 * asked for or set from outside.
 */
#include "Files/IO/LoadSave.h"

#include "Files/Base/Console.h"
#include "Files/Base/UTF8.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Run/GameData.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Host/System/HostSystem.h"

#include <cctype>
#include <cwctype>
#include <cstdio>
#include <string_view>

const char* const kSaveFolderFallback = "Velmora Game";

DialogPathList g_OpenDialogPaths;
DialogPathList g_SaveDialogPaths;

namespace {
std::string g_exePath;
std::string g_programDirectory;
std::string g_savePrefix;
std::string g_workingDirectory;
// A separate flag is needed because an empty working directory is a valid result: a game file
// named without a folder leaves the string empty, yet later calls must not replace it.
bool g_workingDirectorySet = false;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The folder as a prefix: absolute, normalised, without its final '/'
// ("/" stays). Empty when the folder is unknown.
std::string FolderKey(const std::string& folder)
{
    return folder.empty() ? std::string() : LoadSave_AbsolutePath(folder.c_str());
}

// When path lies in folder (a FolderKey), the rest after the folder, beginning
// with '/' or empty for the folder itself.
bool RestUnder(const std::string& path, const std::string& folder, std::string* rest)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // The root already ends in the separator, so the test at path[folder.size()] below would look
    // at the first letter of a step and reject "/a".
    if (folder == "/") {
        *rest = path == "/" ? std::string() : path;
        return true;
    }
    if (path.size() != folder.size() && path[folder.size()] != '/')
        return false; // "/game" is no prefix of "/games/x"
    *rest = path.substr(folder.size());
    return true;
}

std::string Join(const std::string& folder, const std::string& rest)
{
    return folder == "/" ? (rest.empty() ? folder : rest) : folder + rest;
}

// True when the path, its links resolved, still lies in the folder (links
// resolved too): a link inside the folder that points out is refused.
bool StaysInside(const std::string& path, const std::string& folder)
{
    // Both sides are resolved because the folder itself may be reached through a link; a resolved
    // path compared with an unresolved folder would be rejected although it lies there.
    const std::string realFolder = HostFS_ResolveLinks(folder);
    const std::string realPath = HostFS_ResolveLinks(path);
    std::string rest;
    return !realFolder.empty() && !realPath.empty() && RestUnder(realPath, realFolder, &rest);
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The existing entry below folder whose steps equal rest's apart from letter
// case (exact matches first at every step); "" when there is none.
std::string MatchCase(const std::string& folder, const std::string& rest)
{
    std::string path = folder == "/" ? std::string() : folder;
    size_t start = 0;
    while (start < rest.size()) {
        if (rest[start] == '/') {
            ++start;
            continue;
        }
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string step = rest.substr(start, end - start);
        const std::string exact = path + "/" + step;
        // Only a step without an exact match costs a directory listing. With "/game" and
        // "/Data/A.txt", where just "/game/data/a.txt" exists, the first round gives "/game/data"
        // and the second "/game/data/a.txt". If several entries differ only in case, the first one
        // listed wins.
        if (!HostFS_FileExists(exact) && !HostFS_DirectoryExists(exact)) {
            std::string found;
            for (const Host::DirEntry& entry : HostFS_ListDirectory(path.empty() ? "/" : path))
                if (SameNoCase(entry.name, step)) {
                    found = entry.name;
                    break;
                }
            if (found.empty())
                return std::string();
            path += "/" + found;
        } else {
            path = exact;
        }
        start = end;
    }
    return path;
}

const std::string& CurrentKey(std::string* storage)
{
    *storage = HostFS_CurrentDirectory();
    return *storage;
}

std::string SaveKey()
{
    const std::string& prefix = Platform_GetSavePrePend();
    return FolderKey(prefix);
}
} // namespace

std::string LoadSave_SaveFolderName(const std::string& gameName)
{
    std::string name;
    for (unsigned char c : gameName)
        name += (c == '/' || c == '\\' || IsControl(c)) ? '_' : static_cast<char>(c);
    if (name.size() > 255) {
        // The limit counts bytes, so the cut may fall inside a character. A name then ending in E2
        // 82 loses the 82 in the loop and the lead byte E2 after it; a complete multi-byte
        // character at the cut is dropped as well.
        name.resize(255);
        // Do not leave half of a UTF-8 sequence at the end.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80) != 0)
            name.pop_back();
    }
    // Names made only of dots, underscores and blanks count as no name: a game called "/" first
    // becomes "_" and then gets the fallback. This also keeps "." and ".." from becoming path
    // steps.
    if (name.find_first_not_of("._ ") == std::string::npos)
        return kSaveFolderFallback;
    return name;
}

void DialogPathList_Add(DialogPathList* list, const char* path, bool prefix)
{
    if (path)
        list->nodes.push_back({path, prefix});
}

namespace {
bool MatchesNoCase(const std::string& node, const std::string& path)
{
    const char* a = node.c_str();
    const char* b = path.c_str();
    const char* aEnd = a + node.size();
    const char* bEnd = b + path.size();
    // Works on code points, because the two cases of a letter can have UTF-8 forms of different
    // length; byte sizes are therefore not compared up front. Both strings must be used up
    // together, so a longer path does not match.
    while (a < aEnd && b < bEnd) {
        const uint32_t ca = UTF8_DecodeChar(&a);
        const uint32_t cb = UTF8_DecodeChar(&b);
        if (std::towlower(ca) != std::towlower(cb))
            return false;
    }
    return a >= aEnd && b >= bEnd;
}
} // namespace

bool DialogPathList_Contains(const DialogPathList* list, const std::string& path)
{
    for (auto node = list->nodes.rbegin(); node != list->nodes.rend(); ++node) {
        // A prefix node is compared byte for byte, case included, and without a separator test:
        // "/a/b" also matches "/a/bc", while "/a/b/" covers just what lies below that folder.
        if (node->prefix ? path.compare(0, node->path.size(), node->path) == 0 : MatchesNoCase(node->path, path))
            return true;
    }
    return false;
}

bool DialogPathList_ContainsPrefix(const DialogPathList* list, const std::string& path)
{
    for (auto node = list->nodes.rbegin(); node != list->nodes.rend(); ++node)
        if (node->prefix && path.compare(0, node->path.size(), node->path) == 0)
            return true;
    return false;
}

std::string LoadSave_AbsolutePath(const char* name)
{
    if (name == nullptr || *name == '\0')
        return std::string();
    std::string text(name);
    for (char& c : text) {
        if (IsControl(static_cast<unsigned char>(c)))
            return std::string();
        if (c == '\\')
            c = '/';
    }
    if (text[0] != '/') {
        const std::string current = HostFS_CurrentDirectory();
        if (current.empty())
            return std::string();
        text = current + "/" + text;
    }
    // The steps are views into text, which must not change until the path is put together below.
    // From "/home/u", the name "a\..\b.txt" first gives the steps home, u, a; ".." takes a away
    // again, and the result is "/home/u/b.txt".
    std::vector<std::string_view> steps;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t cut = rest.find('/');
        const std::string_view step = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string path;
    for (const std::string_view& step : steps) {
        path += '/';
        path += step;
    }
    return path.empty() ? std::string("/") : path;
}

std::string LoadSave_MakeBundlePath(const char* name)
{
    const std::string absolute = LoadSave_AbsolutePath(name);
    if (absolute.empty())
        return std::string();
    const std::string program = FolderKey(Platform_GetProgramDirectory());
    std::string current;
    std::string rest;
    std::string result;
    // The call also fills current, which the choice below needs. Where both the current and the
    // working directory contain the name, the current one decides the rest.
    if (RestUnder(absolute, CurrentKey(&current), &rest)) {
        // A name below the current directory stands for the same name beside
        // the game. It is kept as it is only when it reaches into the game's
        // folder from a current directory above it; from a current directory
        // inside the game's folder (the save area's folder, say) the rest
        // after the current directory is what lies beside the game.
        std::string inProgram, currentInProgram;
        // With current "/home/u" and program "/home/u/game", the name "game/a.txt" already lies in
        // the game's folder and is kept, since joining would give "/home/u/game/game/a.txt". The
        // name "a.txt" does not, and becomes "/home/u/game/a.txt".
        const bool keep = RestUnder(absolute, program, &inProgram) && !RestUnder(current, program, &currentInProgram);
        result = keep ? absolute : (program.empty() ? std::string() : Join(program, rest));
    } else if (RestUnder(absolute, FolderKey(LoadSave_WorkingDirectory()), &rest)) {
        result = program.empty() ? std::string() : Join(program, rest);
    } else {
        // A path outside both directories passes only if an open-dialog node matches it, and is
        // then returned before the link test and the letter-case search.
        return DialogPathList_Contains(&g_OpenDialogPaths, absolute) ? absolute : std::string();
    }
    if (result.empty() || !StaysInside(result, program))
        return std::string();
    // When the letter-case search finds nothing, the original place is still returned, so a result
    // does not mean that the file exists.
    if (!HostFS_FileExists(result) && !HostFS_DirectoryExists(result)) {
        std::string inProgram;
        RestUnder(result, program, &inProgram);
        const std::string matched = MatchCase(program, inProgram);
        if (!matched.empty())
            return matched;
    }
    return result;
}

std::string LoadSave_MakeLibraryPath(const char* name)
{
    const std::string path = LoadSave_MakeBundlePath(name);
    const std::string program = FolderKey(Platform_GetProgramDirectory());
    // The program folder is tested again because the read rule may return a dialog path from
    // elsewhere.
    if (path.empty() || program.empty() || !StaysInside(path, program))
        return std::string();
    const std::string save = SaveKey();
    // The save folder may itself lie inside the program folder, hence this second test; without a
    // known save folder the first one decides alone.
    return !save.empty() && StaysInside(path, save) ? std::string() : path;
}

bool LoadSave_StaysInside(const std::string& path, const std::string& folder)
{
    return !path.empty() && !folder.empty() && StaysInside(path, FolderKey(folder));
}

std::string LoadSave_MakeSavePath(const char* name)
{
    const std::string absolute = LoadSave_AbsolutePath(name);
    if (absolute.empty())
        return std::string();
    // Being chosen lets a path through only when no folder below matches; a chosen path under the
    // current or working directory is still moved into the save folder, with a warning.
    const bool chosen = DialogPathList_Contains(&g_SaveDialogPaths, absolute);
    // The order of the tests lets the rule be applied to its own result. With save "/home/u/d" and
    // current "/home/u", testing the current directory first would move "/home/u/d/a.txt" to
    // "/home/u/d/d/a.txt".
    const std::string save = SaveKey();
    std::string current;
    std::string rest;
    std::string result;
    // A path already in the save area stays: the save area may lie below the
    // current or the working directory, and resolved paths come back here.
    if (!save.empty() && RestUnder(absolute, save, &rest))
        result = absolute;
    else if (!save.empty() && RestUnder(absolute, CurrentKey(&current), &rest))
        result = Join(save, rest);
    else if (!save.empty() && RestUnder(absolute, FolderKey(LoadSave_WorkingDirectory()), &rest))
        result = Join(save, rest);
    else if (chosen)
        return absolute;
    if (!result.empty() && StaysInside(result, save)) {
        if (chosen)
            dbg_csol->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
        return result;
    }
    dbg_csol->Output("Error! not allowing save with filename '%s'\n", absolute.c_str());
    return std::string();
}

namespace {
// When the path lies below the save area: the save folder and the names below
// it ("a/b.txt").
bool BelowSaveArea(const std::string& path, std::string* folder, std::string* relative)
{
    const std::string save = SaveKey();
    const std::string absolute = LoadSave_AbsolutePath(path.c_str());
    std::string rest;
    // The save folder itself has an empty rest and does not count as below. With the save folder
    // "/s", the path "/s/a/b.txt" gives "a/b.txt".
    if (save.empty() || absolute.empty() || !RestUnder(absolute, save, &rest) || rest.size() < 2)
        return false;
    *folder = save;
    *relative = rest.substr(1);
    return true;
}
} // namespace

namespace {
// A whole read of at most maxBytes; below the save area no link is followed.
Host::FileReadStatus ReadWhole(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    // An empty path is how the path rules refuse a name, so their result can be passed straight
    // in. The vector is left untouched in this case.
    if (path.empty())
        return Host::FileReadStatus::Missing;
    std::string folder, relative;
    if (BelowSaveArea(path, &folder, &relative))
        return HostFS_ReadRegularFileBelow(folder, relative, maxBytes, bytes);
    return HostFS_ReadRegularFile(path, maxBytes, bytes);
}
} // namespace

bool LoadSave_ReadFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    return ReadWhole(path, kBufferFileMaxBytes, bytes) == Host::FileReadStatus::Ok;
}

bool LoadSave_FileExists(const std::string& path) { return !path.empty() && HostFS_FileExists(path); }

bool LoadSave_ReadSettingsFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    // ReadWhole leaves the vector alone for an empty path, so old contents have to go here.
    bytes->clear();
    const Host::FileReadStatus status = ReadWhole(path, kSettingsFileMaxBytes, bytes);
    if (status == Host::FileReadStatus::TooLarge)
        rel_csol->Output("%s is larger than %llu bytes, too large for a settings file: it is not read\n", path.c_str(),
                         (unsigned long long)kSettingsFileMaxBytes);
    return status == Host::FileReadStatus::Ok;
}

namespace {
// The save-area path of a file to read: the letter case of the name may differ
// from the file's.
std::string SaveReadPath(const char* name)
{
    // The write rule decides here too, so a refused name is reported on the debug console even
    // during a read.
    const std::string path = LoadSave_MakeSavePath(name);
    if (path.empty() || HostFS_FileExists(path))
        return path;
    std::string rest;
    const std::string save = SaveKey();
    if (!RestUnder(path, save, &rest))
        return path;
    const std::string matched = MatchCase(save, rest);
    return matched.empty() ? path : matched;
}
} // namespace

bool LoadSave_ReadSaveFile(const char* name, std::vector<uint8_t>* bytes)
{
    return LoadSave_ReadFile(SaveReadPath(name), bytes);
}

bool LoadSave_ReadBundleFile(const char* name, std::vector<uint8_t>* bytes)
{
    return LoadSave_ReadFile(LoadSave_MakeBundlePath(name), bytes);
}

bool LoadSave_SaveFileExists(const char* name) { return LoadSave_FileExists(SaveReadPath(name)); }

bool LoadSave_BundleFileExists(const char* name) { return LoadSave_FileExists(LoadSave_MakeBundlePath(name)); }

std::string LoadSave_ExistingPath(const char* name, bool anyKind)
{
    const auto exists = [anyKind](const std::string& path) {
        return anyKind ? !path.empty() && HostFS_EntryExists(path) : LoadSave_FileExists(path);
    };
    const std::string save = SaveReadPath(name);
    if (exists(save))
        return save;
    const std::string bundle = LoadSave_MakeBundlePath(name);
    return exists(bundle) ? bundle : std::string();
}

std::string LoadSave_CommandLineReadPath(const char* name)
{
    const std::string absolute = LoadSave_AbsolutePath(name);
    if (absolute.empty())
        return std::string();
    if (HostFS_EntryExists(absolute))
        return absolute;
    // The save area and the game's folder stand for the current directory only
    // for names that stay in it (the write rule refuses the others aloud).
    std::string current, rest;
    // An absolute name gets no substitute even when it points into the current directory, and
    // "../x" fails the RestUnder test. A null name has already returned with the empty absolute
    // path.
    if (name[0] == '/' || name[0] == '\\' || !RestUnder(absolute, CurrentKey(&current), &rest))
        return std::string();
    return LoadSave_ExistingPath(name, true);
}

bool LoadSave_ReadExistingFile(const char* name, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    const std::string path = LoadSave_ExistingPath(name);
    return LoadSave_ReadFile(path, bytes);
}

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, size_t count)
{
    const std::string path = LoadSave_MakeSavePath(name);
    return !path.empty() && LoadSave_WriteFile(path, bytes, count, nullptr);
}

bool LoadSave_DeleteFile(const char* name)
{
    // The name is taken with the letter case given: there is no search for a similar name as in
    // the save-area reads.
    const std::string path = LoadSave_MakeSavePath(name);
    return !path.empty() && HostFS_DeleteFile(path);
}

bool File_MakeParentDirectories(const std::string& path, std::string* error)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    return HostFS_CreateDirectories(path.substr(0, slash), error);
}

std::FILE* LoadSave_OpenForWrite(const std::string& path, std::string* error)
{
    std::string folder, relative;
    // Below the save folder the parent folders are left to the host call, because
    // File_MakeParentDirectories would go through the ordinary one. The caller owns the returned
    // stream and must close it.
    if (BelowSaveArea(path, &folder, &relative))
        return HostFS_OpenBelowForWrite(folder, relative, error);
    return File_MakeParentDirectories(path, error) ? HostFS_OpenRegularForWrite(path, error) : nullptr;
}

std::FILE* LoadSave_OpenForRead(const std::string& path, std::string* error)
{
    std::string folder, relative;
    if (BelowSaveArea(path, &folder, &relative))
        return HostFS_OpenBelowForRead(folder, relative, error);
    return HostFS_OpenRegularForRead(path, error);
}

namespace {
// A refused write says why: into *error for a caller that reports it itself,
// else on the debug console.
bool Reported(bool done, const std::string& path, const std::string& reason, std::string* error)
{
    if (done)
        return true;
    if (error)
        *error = reason;
    else
        dbg_csol->Output("Error! cannot write '%s' (%s)\n", path.c_str(), reason.c_str());
    return false;
}
} // namespace

bool LoadSave_CreateDirectories(const std::string& path, std::string* error)
{
    std::string folder, relative, reason;
    // The save folder itself does not count as below the save area, so it is made by the ordinary
    // call.
    const bool made = BelowSaveArea(path, &folder, &relative) ? HostFS_CreateDirectoriesBelow(folder, relative, &reason)
                                                              : HostFS_CreateDirectories(path, &reason);
    return Reported(made, path, reason, error);
}

bool LoadSave_IsSaveAreaFolder(const char* name)
{
    const std::string absolute = LoadSave_AbsolutePath(name);
    const std::string save = SaveKey();
    std::string rest;
    // The name is judged where it stands, without being moved by the write rule. An unknown save
    // folder fails at RestUnder.
    return !absolute.empty() && RestUnder(absolute, save, &rest) && StaysInside(absolute, save);
}

bool LoadSave_WriteFile(const std::string& path, const void* bytes, size_t count, std::string* error)
{
    std::string reason;
    std::FILE* file = LoadSave_OpenForWrite(path, &reason);
    if (!file)
        return Reported(false, path, reason, error);
    // Zero bytes skip fwrite, so the pointer may be null then, and the opened file is left empty.
    bool written = count == 0 || std::fwrite(bytes, 1, count, file) == count;
    // fclose stands first in the condition because it has to run even after a failed write, and
    // buffered data may fail to reach the disk only at this point.
    written = std::fclose(file) == 0 && written;
    return Reported(written, path, "write failed", error);
}

const std::string& Platform_GetExePath()
{
    if (g_exePath.empty())
        g_exePath = HostFS_ExecutablePath();
    return g_exePath;
}

const std::string& Platform_GetProgramDirectory()
{
    if (g_programDirectory.empty()) {
        // "/games/x/a.dat" gives "/games/x/". A game file named without a folder leaves the cache
        // empty, so the next call tries again; until then the read rule can return only
        // open-dialog paths.
        std::string folder = LoadSave_FolderOf(g_GameFile);
        g_programDirectory = folder.empty() ? std::string() : folder + "/";
    }
    return g_programDirectory;
}

const std::string& Platform_GetSavePrePend()
{
    if (!g_savePrefix.empty())
        return g_savePrefix;
    // The game name becomes one safe folder component; a game without a name
    // gets a fixed folder, never the current directory.
    std::string base = HostSystem_UserDataFolder();
    if (base.empty())
        return g_savePrefix;
    if (base.back() != '/')
        base += '/';
    // The result stays cached until Platform_SetSavePrePend replaces it, so the game header must
    // hold the name before the first call. The game "A/B" below "/home/u/data" gives
    // "/home/u/data/A_B/".
    g_savePrefix = base + LoadSave_SaveFolderName(g_GameHeader.gameName) + "/";
    silent_csol->Output("SavePrePend = %s\n", g_savePrefix.c_str());
    return g_savePrefix;
}

void Platform_SetSavePrePend(const std::string& prefix) { g_savePrefix = prefix; }

void Platform_SetProgramDirectory(const std::string& folder) { g_programDirectory = folder; }

void LoadSave_SetWorkingDirectory(const char* gameFile)
{
    if (g_workingDirectorySet || gameFile == nullptr)
        return;
    g_workingDirectorySet = true;
    const char* slash = std::strrchr(gameFile, '/');
    if (slash == nullptr)
        slash = std::strrchr(gameFile, '\\');
    if (slash == nullptr) {
        g_workingDirectory.clear();
        return;
    }
    // The folder is kept as named, with its separator: "games/a.dat" gives "games/". A relative
    // folder is made absolute by FolderKey at each use, against the current directory of that
    // moment.
    g_workingDirectory.assign(gameFile, size_t(slash - gameFile) + 1);
    const std::string rule(73, '#');
    silent_csol->Output("%s\n", rule.c_str());
    silent_csol->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory.c_str());
    silent_csol->Output("%s\n", rule.c_str());
}

const char* LoadSave_WorkingDirectory() { return g_workingDirectory.c_str(); }

std::string LoadSave_FolderOf(const std::string& path)
{
    // The last '/' is preferred even when a backslash follows it: "a/b\c" gives "a".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
