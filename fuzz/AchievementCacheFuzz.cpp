// libFuzzer target of the achievement cache's reader: any bytes are parsed
// without reading past them, the records load into the queue (whose limit
// holds), and the queue written out parses back to the same records.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Files/Function/Ombra_Functions.h"
#include "Files/IO/LoadSave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every add writes the cache file: into a folder of the fuzzer's own.
    static const bool saveArea = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vl_achievement_cache_fuzz";
        std::filesystem::create_directories(folder);
        Platform_SetSavePrePend(folder.string() + "/");
        return true;
    }();
    (void)saveArea;
    // A copy of exactly the input's size, so a read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const std::vector<AchievementCacheRecord> records = AchievementCache_Parse(bytes.data(), bytes.size());
    AchievementCache_Clear();
    for (const AchievementCacheRecord& r : records)
        AchievementCache_Add(r.kind, r.name.c_str(), r.value);
    if (AchievementCache_Count() > kAchievementCacheLimit + 1)
        std::abort();
    const std::vector<uint8_t> written = AchievementCache_Serialise();
    const std::vector<AchievementCacheRecord> again = AchievementCache_Parse(written.data(), written.size());
    if (again.size() != static_cast<size_t>(AchievementCache_Count()))
        std::abort();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i].kind != records[i].kind || again[i].value != records[i].value ||
            again[i].name != records[i].name.c_str())
            std::abort();
    AchievementCache_Clear();
    return 0;
}
