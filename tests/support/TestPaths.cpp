#include "TestPaths.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "Files/Graphics/Graphics_Support.h"

namespace TestPaths {
const char* RunnerExecutable() { return VL_RUNNER_PATH; }
const char* ProbeExecutable() { return VL_PROBE_PATH; }
const char* FixtureRunnerExecutable() { return VL_FIXTURE_RUNNER_PATH; }
const char* BuildDir() { return VL_BUILD_DIR; }
const char* SourceDir() { return VL_SOURCE_DIR; }

namespace {
// The folders this process made, removed when it exits (set VL_KEEP_TEST_TMP to
// keep them for a look): a folder per test run otherwise piles up gigabytes.
// A forked child that exits leaves its parent's folders alone.
struct TempDirs {
    pid_t owner = getpid();
    std::mutex lock;
    std::vector<std::filesystem::path> dirs;
    ~TempDirs()
    {
        if (getpid() != owner || std::getenv("VL_KEEP_TEST_TMP"))
            return;
        std::error_code ignored;
        for (const auto& dir : dirs)
            std::filesystem::remove_all(dir, ignored);
    }
};

TempDirs& MadeDirs()
{
    static TempDirs made;
    return made;
}
}

std::string MakeTempDir(const char* tag)
{
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::path(VL_BUILD_DIR) / "test-tmp" /
        (std::string(tag) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TempDirs& made = MadeDirs();
    std::lock_guard<std::mutex> hold(made.lock);
    made.dirs.push_back(dir);
    return dir.string();
}

bool WritePNG(const std::string& path, const unsigned char* rgba, int width, int height)
{
    std::vector<uint8_t> file;
    if (!PNG_EncodeRGBA(rgba, width, height, &file))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return bool(out);
}
}
