#include "Files/Run/Run_Unzip.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <zip.h>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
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

// Unix file kinds in the high half of an entry's external attributes.
constexpr zip_uint32_t kUnixKindMask = 0170000;
constexpr zip_uint32_t kUnixLink = 0120000;

bool IsLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
           system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixKindMask) == kUnixLink;
}

// Streams the entry into the file, never more than its claimed size; false
// after a failed read, a checksum mismatch, data past the claim or a failed
// write (the file is then removed, so no half-written entry stays).
enum class Copy { Done, ReadFailed, WriteFailed };
Copy CopyEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, const std::string& path)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return Copy::ReadFailed;
    std::FILE* out = LoadSave_OpenForWrite(path, nullptr);
    Copy result = out ? Copy::Done : Copy::WriteFailed;
    static constexpr size_t kChunk = 64 * 1024;
    auto* chunk = static_cast<uint8_t*>(MemoryManager::Alloc(kChunk, __FILE__, __LINE__, false));
    zip_uint64_t got = 0;
    while (result == Copy::Done && got < size) {
        const zip_uint64_t asked = std::min<zip_uint64_t>(kChunk, size - got);
        const zip_int64_t read = zip_fread(file, chunk, asked);
        if (read <= 0) {
            result = Copy::ReadFailed;
            break;
        }
        if (zip_uint64_t(read) < asked)
            std::printf("read underflow detected");
        if (std::fwrite(chunk, 1, size_t(read), out) != size_t(read))
            result = Copy::WriteFailed;
        got += zip_uint64_t(read);
    }
    // The checksum is tested when a read reaches the entry's end: one more
    // read must give 0 bytes and no error (more bytes than claimed fail too).
    if (result == Copy::Done && zip_fread(file, chunk, 1) != 0)
        result = Copy::ReadFailed;
    MemoryManager::Free(chunk);
    zip_fclose(file);
    if (out && std::fclose(out) != 0 && result == Copy::Done)
        result = Copy::WriteFailed;
    if (out && result != Copy::Done) {
        std::error_code error;
        fs::remove(path, error);
    }
    return result;
}

} // namespace

uint64_t Unzip_MostUnpackedBytes(uint64_t archiveBytes)
{
    constexpr uint64_t kAllowance = 1u << 20;
    return archiveBytes > (UINT64_MAX - kAllowance) / kUnzipMostRatio ? UINT64_MAX
                                                                        : archiveBytes * kUnzipMostRatio + kAllowance;
}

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
    // What the entries claim together, against what the archive's size can
    // hold; a bomb is refused before anything is written.
    std::error_code sizeError;
    const uintmax_t archiveBytes = fs::file_size(zipFile, sizeError);
    uint64_t claimed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            claimed = stat.size > UINT64_MAX - claimed ? UINT64_MAX : claimed + stat.size;
    }
    if (sizeError || claimed > Unzip_MostUnpackedBytes(archiveBytes)) {
        dbg_csol->Output("UNZIP: %s claims %llu bytes unpacked, more than its size allows\n", zipFile,
                         static_cast<unsigned long long>(claimed));
        zip_close(archive);
        return 0;
    }
    int done = 0;
    for (; done < count; ++done) {
        auto index = static_cast<zip_uint64_t>(done);
        const char* rawName = zip_get_name(archive, index, ZIP_FL_UNCHANGED);
        std::string name = rawName ? rawName : "";
        std::string path = std::string(folderText) + "/" + name;
        const bool link = IsLink(archive, index);
        bool accepted = !link && IsRelativeInside(name) && StaysInside(destination, destination / name);
        char* slot = names && done < numSlots && slotSize > 0 ? names + static_cast<size_t>(done) * slotSize : nullptr;
        if (slot)
            std::snprintf(slot, static_cast<size_t>(slotSize), "%s", accepted ? path.c_str() : "");
        if (!accepted) {
            dbg_csol->Output(link ? "UNZIP: Refused entry \"%s\": it is a link\n"
                                  : "UNZIP: Refused entry \"%s\": its path leaves the destination folder\n",
                             name.c_str());
            continue;
        }
        // Entries are opened by index: a look-up by name ignoring case could
        // find another entry whose name differs only in case.
        zip_stat_t stat;
        zip_stat_init(&stat);
        const bool sized = zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        if (sized && stat.size == 0)
            continue;
        // A path too long for the writer is not cut to another name.
        const Copy copy = !sized ? Copy::ReadFailed
                          : path.size() > kMaxPath ? Copy::WriteFailed
                                                   : CopyEntry(archive, index, stat.size, (destination / name).string());
        if (copy == Copy::ReadFailed) {
            if (slot)
                slot[0] = '\0';
            dbg_csol->Output("UNZIP: Failed to read compressed file entry %s\n", name.c_str());
            break;
        }
        if (copy == Copy::WriteFailed)
            dbg_csol->Output("UNZIP: Failed to write compressed file entry :o");
    }
    zip_close(archive);
    return done;
}
