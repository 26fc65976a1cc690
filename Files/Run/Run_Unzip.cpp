#include "Files/Run/Run_Unzip.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <zip.h>

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxPath = 1023;

// False for an absolute name or one with a ".." component ('/' and '\\' both
// separate components, as archives made on Windows may use either).
bool IsRelativeInside(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// True when the target, with every existing link resolved, lies below the folder.
bool StaysInside(const fs::path& folder, const fs::path& target)
{
    std::error_code error;
    fs::path base = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error)
        return false;
    fs::path full = fs::weakly_canonical(fs::absolute(target, error), error);
    if (error)
        return false;
    if (base.has_relative_path() && base.filename().empty())
        base = base.parent_path();
    auto [inBase, inFull] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    return inBase == base.end() && inFull != full.end() && !inFull->empty();
}

// Reads the whole entry into a new block; null after a failed read or a
// checksum mismatch (the block is then freed).
uint8_t* ReadEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return nullptr;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    zip_uint64_t got = 0;
    while (block && got < size) {
        zip_int64_t asked = static_cast<zip_int64_t>(size - got);
        zip_int64_t read = zip_fread(file, block + got, size - got);
        if (read <= 0) {
            MemoryManager::Free(block);
            block = nullptr;
            break;
        }
        if (read < asked)
            std::printf("read underflow detected");
        got += static_cast<zip_uint64_t>(read);
    }
    // The checksum is tested when a read reaches the entry's end: one more
    // read must give 0 bytes and no error.
    uint8_t extra = 0;
    if (block && zip_fread(file, &extra, 1) != 0) {
        MemoryManager::Free(block);
        block = nullptr;
    }
    zip_fclose(file);
    return block;
}

bool WriteFile(const fs::path& path, const uint8_t* data, zip_uint64_t size)
{
    std::error_code error;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

} // namespace

int Command_Unzip(const char* zipFile, const char* folder, int numSlots, int slotSize, char* names)
{
    const char* folderText = folder ? folder : "";
    const fs::path destination = folderText[0] ? fs::path(folderText) : fs::path(".");
    int openError = 0;
    zip_t* archive = zip_open(zipFile ? zipFile : "", ZIP_RDONLY, &openError);
    if (!archive) {
        dbg_csol->Output("Unable to open %s for decompression\n", zipFile ? zipFile : "");
        return 0;
    }
    zip_int64_t count = zip_get_num_entries(archive, 0);
    int done = 0;
    for (; done < count; ++done) {
        auto index = static_cast<zip_uint64_t>(done);
        const char* rawName = zip_get_name(archive, index, ZIP_FL_UNCHANGED);
        std::string name = rawName ? rawName : "";
        std::string path = std::string(folderText) + "/" + name;
        bool accepted = IsRelativeInside(name) && StaysInside(destination, destination / name);
        char* slot = names && done < numSlots && slotSize > 0 ? names + static_cast<size_t>(done) * slotSize : nullptr;
        if (slot)
            std::snprintf(slot, static_cast<size_t>(slotSize), "%s", accepted ? path.c_str() : "");
        if (!accepted) {
            dbg_csol->Output("UNZIP: Refused entry \"%s\": its path leaves the destination folder\n", name.c_str());
            continue;
        }
        // Entries are opened by index: a look-up by name ignoring case could
        // find another entry whose name differs only in case.
        zip_stat_t stat;
        zip_stat_init(&stat);
        uint8_t* block = nullptr;
        bool sized = zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        if (sized && stat.size == 0)
            continue;
        if (sized)
            block = ReadEntry(archive, index, stat.size);
        if (!block) {
            if (slot)
                slot[0] = '\0';
            dbg_csol->Output("UNZIP: Failed to read compressed file entry %s\n", name.c_str());
            break;
        }
        // A path too long for the writer is not cut to another name.
        if (path.size() > kMaxPath || !WriteFile(destination / name, block, stat.size))
            dbg_csol->Output("UNZIP: Failed to write compressed file entry :o");
        MemoryManager::Free(block);
    }
    zip_close(archive);
    return done;
}
