#include "Files/IO/LoadSave.h"

#include "Host/FileSystem/HostFileSystem.h"

#include <cstdio>
#include <string_view>

const char* const kSaveFolderFallback = "Velmora Game";

namespace {
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
} // namespace

std::string LoadSave_SaveFolderName(const std::string& gameName)
{
    std::string name;
    for (unsigned char c : gameName)
        name += (c == '/' || c == '\\' || IsControl(c)) ? '_' : static_cast<char>(c);
    if (name.size() > 255) {
        name.resize(255);
        // Do not leave half of a UTF-8 sequence at the end.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80) != 0)
            name.pop_back();
    }
    if (name.find_first_not_of("._ ") == std::string::npos)
        return kSaveFolderFallback;
    return name;
}

std::string LoadSave_PathUnder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() != '/' || name.empty() || name.front() == '/' || name.front() == '\\')
        return {};
    // The name's steps, "." dropped and ".." taking back one step; a ".." with
    // nothing to take back would leave the folder.
    std::vector<std::string_view> steps;
    std::string_view rest(name);
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of("/\\");
        const std::string_view step = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        for (unsigned char c : step)
            if (IsControl(c))
                return {};
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            if (steps.empty())
                return {};
            steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    if (steps.empty())
        return {};
    std::string path = folder;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i)
            path += '/';
        path += steps[i];
    }
    // Checked after joining: the result lies below the folder.
    if (path.compare(0, folder.size(), folder) != 0 || path.size() <= folder.size())
        return {};
    return path;
}

bool File_MakeParentDirectories(const std::string& path, std::string* error)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    return HostFS_CreateDirectories(path.substr(0, slash), error);
}

bool LoadSave_WriteFile(const std::string& path, const void* bytes, size_t count, std::string* error)
{
    if (!File_MakeParentDirectories(path, error))
        return false;
    std::FILE* file = HostFS_OpenRegularForWrite(path, error);
    if (!file)
        return false;
    bool written = std::fwrite(bytes, 1, count, file) == count;
    written = std::fclose(file) == 0 && written;
    if (!written && error)
        *error = "write failed";
    return written;
}
