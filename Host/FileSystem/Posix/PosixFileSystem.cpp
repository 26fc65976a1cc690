#include "Host/FileSystem/HostFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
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

bool HostFS_EntryExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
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

bool HostFS_NameMatches(const std::string& mask, const std::string& name)
{
    return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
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

namespace {
// Reads the whole of an opened file (closed here) of at most maxBytes; only a
// regular file is read.
Host::FileReadStatus ReadOpened(int fd, uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Host::FileReadStatus::NotRegular;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes || size > bytes->max_size()) {
        close(fd);
        return Host::FileReadStatus::TooLarge;
    }
    bytes->resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    // A file that grows meanwhile is read as far as its size at the open.
    const bool whole = done == bytes->size();
    close(fd);
    if (!whole) {
        bytes->clear();
        return Host::FileReadStatus::ReadError;
    }
    return Host::FileReadStatus::Ok;
}
} // namespace

Host::FileReadStatus HostFS_ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    // O_NONBLOCK: opening a FIFO without a writer returns at once.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Host::FileReadStatus::Missing : Host::FileReadStatus::Unopenable;
    return ReadOpened(fd, maxBytes, bytes);
}

bool HostFS_ReadFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    return HostFS_ReadRegularFile(path, maxBytes, bytes) == Host::FileReadStatus::Ok;
}

const char* HostFS_ReadStatusText(Host::FileReadStatus status)
{
    switch (status) {
    case Host::FileReadStatus::Ok: return "read";
    case Host::FileReadStatus::Missing: return "does not exist";
    case Host::FileReadStatus::Unopenable: return "cannot be opened";
    case Host::FileReadStatus::NotRegular: return "is not a regular file";
    case Host::FileReadStatus::TooLarge: return "is too large";
    case Host::FileReadStatus::ReadError: return "cannot be read";
    }
    return "cannot be read";
}

namespace {
// Opens a regular file for writing (created when missing and emptied) or for
// reading; anything else in its place is refused without blocking.
std::FILE* OpenRegular(const std::string& path, bool write, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::FILE* {
        if (error)
            *error = why;
        return nullptr;
    };
    // O_NONBLOCK: a FIFO without a peer fails (or opens) at once instead of waiting.
    int fd = write ? open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666)
                   : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        struct stat existing;
        if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
            return fail("not a regular file");
        return fail(std::strerror(code));
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail("not a regular file");
    }
    if ((write && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const std::string why = std::strerror(errno);
        close(fd);
        return fail(why);
    }
    std::FILE* file = fdopen(fd, write ? "w" : "rb");
    if (!file) {
        const std::string why = std::strerror(errno);
        close(fd);
        return fail(why);
    }
    return file;
}
} // namespace

std::FILE* HostFS_OpenRegularForWrite(const std::string& path, std::string* error)
{
    return OpenRegular(path, true, error);
}

std::FILE* HostFS_OpenRegularForRead(const std::string& path, std::string* error)
{
    return OpenRegular(path, false, error);
}

bool HostFS_CreateDirectories(const std::string& path, std::string* error)
{
    if (path.empty() || HostFS_DirectoryExists(path))
        return true;
    const size_t slash = path.find_last_of('/', path.size() - 2);
    if (slash != std::string::npos && slash > 0 && !HostFS_CreateDirectories(path.substr(0, slash), error))
        return false;
    if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && HostFS_DirectoryExists(path)))
        return true;
    if (error)
        *error = path + ": " + std::strerror(errno == EEXIST ? ENOTDIR : errno);
    return false;
}

namespace {
// The names of a relative path; false when there is none or one is "." or "..".
bool SplitNames(const std::string& relative, std::vector<std::string>* names)
{
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string name = relative.substr(start, end - start);
        if (name == "." || name == "..")
            return false;
        if (!name.empty())
            names->push_back(name);
        start = end + 1;
    }
    return !names->empty();
}

// Opens folder and walks the first `count` names below it, each opened from
// the last with O_NOFOLLOW | O_DIRECTORY (made first when `make`). The last
// folder's descriptor, or -1 with errno set.
int WalkFolders(const std::string& folder, const std::vector<std::string>& names, size_t count, bool make)
{
    if (make && !HostFS_CreateDirectories(folder, nullptr))
        return -1;
    int current = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; current >= 0 && i < count; ++i) {
        const char* name = names[i].c_str();
        if (make && mkdirat(current, name, 0777) != 0 && errno != EEXIST) {
            const int code = errno;
            close(current);
            errno = code;
            return -1;
        }
        const int next = openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int code = errno;
        close(current);
        errno = code;
        current = next;
    }
    return current;
}

// Why an entry of a folder could not be opened as a regular file.
std::string RefusalText(int folder, const char* name, int code)
{
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return "a symbolic link";
        if (!S_ISREG(info.st_mode))
            return "not a regular file";
    }
    return code == ELOOP || code == ENOTDIR ? "a symbolic link or not a folder on the way" : std::strerror(code);
}

// Opens folder/relative for writing (made when missing, emptied) or for
// reading, walking the folders on the way without following a link.
std::FILE* OpenBelow(const std::string& folder, const std::string& relative, bool write, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::FILE* {
        if (error)
            *error = why;
        return nullptr;
    };
    std::vector<std::string> names;
    if (!SplitNames(relative, &names))
        return fail("not a name below the folder");
    const int parent = WalkFolders(folder, names, names.size() - 1, write);
    if (parent < 0)
        return fail(errno == ELOOP || errno == ENOTDIR ? "a symbolic link or not a folder on the way" : std::strerror(errno));
    const char* name = names.back().c_str();
    // O_NOFOLLOW: a link in the file's place, dangling or not, fails the open.
    // O_NONBLOCK: a FIFO without a peer fails (or opens) at once instead of
    // waiting. No O_TRUNC: the file is emptied only once it passed the checks.
    const int fd = openat(parent, name, (write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const std::string why = RefusalText(parent, name, errno);
        close(parent);
        return fail(why);
    }
    close(parent);
    struct stat info;
    std::string why;
    if (fstat(fd, &info) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        why = "not a regular file";
    else if (write && info.st_nlink > 1)
        why = "a file with more than one hard link";
    else if ((write && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        why = std::strerror(errno);
    std::FILE* file = why.empty() ? fdopen(fd, write ? "w" : "rb") : nullptr;
    if (!file) {
        if (why.empty())
            why = std::strerror(errno);
        close(fd);
        return fail(why);
    }
    return file;
}
} // namespace

std::FILE* HostFS_OpenBelowForWrite(const std::string& folder, const std::string& relative, std::string* error)
{
    return OpenBelow(folder, relative, true, error);
}

std::FILE* HostFS_OpenBelowForRead(const std::string& folder, const std::string& relative, std::string* error)
{
    return OpenBelow(folder, relative, false, error);
}

Host::FileReadStatus HostFS_ReadRegularFileBelow(const std::string& folder, const std::string& relative,
                                                 uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    std::vector<std::string> names;
    if (!SplitNames(relative, &names))
        return Host::FileReadStatus::Missing;
    const int parent = WalkFolders(folder, names, names.size() - 1, false);
    if (parent < 0)
        return errno == ENOENT ? Host::FileReadStatus::Missing : Host::FileReadStatus::Unopenable;
    const int fd = openat(parent, names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int code = errno;
    close(parent);
    if (fd < 0)
        return code == ENOENT ? Host::FileReadStatus::Missing
               : code == ELOOP ? Host::FileReadStatus::NotRegular
                               : Host::FileReadStatus::Unopenable;
    return ReadOpened(fd, maxBytes, bytes);
}

bool HostFS_CreateDirectoriesBelow(const std::string& folder, const std::string& relative, std::string* error)
{
    std::vector<std::string> names;
    if (!SplitNames(relative, &names)) {
        if (error)
            *error = "not a name below the folder";
        return false;
    }
    const int last = WalkFolders(folder, names, names.size(), true);
    if (last < 0) {
        if (error)
            *error = errno == ELOOP || errno == ENOTDIR ? "a symbolic link or not a folder on the way" : std::strerror(errno);
        return false;
    }
    close(last);
    return true;
}

std::string HostFS_CurrentDirectory()
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return std::string();
    return cwd;
}

std::string HostFS_ResolveLinks(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return std::string();
    // The longest leading part that exists is resolved by the system; the
    // missing rest cannot hold a link.
    std::string head = path;
    std::string rest;
    for (;;) {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved)) {
            std::string result(resolved);
            if (!rest.empty())
                result += (result == "/" ? "" : "/") + rest;
            return result;
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return std::string();
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || head == "/")
            return std::string();
        rest = rest.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + rest;
        head = slash == 0 ? std::string("/") : head.substr(0, slash);
    }
}

bool HostFS_DeleteFile(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return unlink(path.c_str()) == 0;
}

bool HostFS_DeleteTree(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    for (const Host::DirEntry& entry : HostFS_ListDirectory(path)) {
        const std::string inner = path + "/" + entry.name;
        const bool removed = entry.isDirectory ? HostFS_DeleteTree(inner) : unlink(inner.c_str()) == 0;
        if (!removed)
            return false;
    }
    return rmdir(path.c_str()) == 0;
}

bool HostFS_IsReadOnly(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}
