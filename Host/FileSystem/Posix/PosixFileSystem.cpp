#include "Host/FileSystem/HostFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

std::string HostFS_ExecutablePath()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

std::string HostFS_FullPath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return path;
    std::string full(cwd);
    if (full.empty() || full.back() != '/')
        full += '/';
    return full + path;
}

bool HostFS_FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool HostFS_DirectoryExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HostFS_CreateDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && HostFS_DirectoryExists(path);
}

namespace {
// Renames between two folders' entries, refusing an existing target.
bool RenameAtNoReplace(int fromFolder, const char* from, int toFolder, const char* to)
{
    // renameat2 with RENAME_NOREPLACE refuses an existing target atomically.
    constexpr unsigned kRenameNoReplace = 1;
    if (syscall(SYS_renameat2, fromFolder, from, toFolder, to, kRenameNoReplace) == 0)
        return true;
    if (errno != ENOSYS && errno != EINVAL)
        return false;
    // File systems without renameat2: link + unlink never replaces either.
    if (linkat(fromFolder, from, toFolder, to, 0) != 0)
        return false;
    return unlinkat(fromFolder, from, 0) == 0;
}
} // namespace

bool HostFS_RenameNoReplace(const std::string& from, const std::string& to)
{
    return RenameAtNoReplace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

bool HostFS_MoveIntoSubfolders(const std::string& folder, const std::string& name, const std::vector<std::string>& parts)
{
    if (parts.empty())
        return false;
    const int base = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0)
        return false;
    // Each step opens the next folder relative to the last one with
    // O_NOFOLLOW: a symbolic link in its place fails the move.
    int current = base;
    bool ok = true;
    for (size_t i = 0; ok && i + 1 < parts.size(); ++i) {
        const char* part = parts[i].c_str();
        if (mkdirat(current, part, 0777) != 0 && errno != EEXIST) {
            ok = false;
            break;
        }
        const int next = openat(current, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (current != base)
            close(current);
        current = next;
        ok = next >= 0;
    }
    if (ok)
        ok = RenameAtNoReplace(base, name.c_str(), current, parts.back().c_str());
    if (current != base && current >= 0)
        close(current);
    close(base);
    return ok;
}

std::vector<Host::DirEntry> HostFS_ListDirectory(const std::string& path)
{
    std::vector<Host::DirEntry> entries;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return entries;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        Host::DirEntry entry;
        entry.name = name;
        entry.isHidden = name[0] == '.';
        std::string full = path.empty() ? name : path + "/" + name;
        struct stat info;
        if (lstat(full.c_str(), &info) == 0) {
            entry.isSymlink = S_ISLNK(info.st_mode);
            entry.isRegular = S_ISREG(info.st_mode);
            entry.isDirectory = S_ISDIR(info.st_mode);
            entry.isReadOnly = (info.st_mode & S_IWUSR) == 0;
        }
        entries.push_back(entry);
    }
    closedir(dir);
    return entries;
}

bool HostFS_ReadFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
