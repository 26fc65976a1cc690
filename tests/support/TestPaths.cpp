#include "TestPaths.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "Files/Graphics/Graphics_Support.h"

namespace TestPaths {
const char* RunnerExecutable() { return VL_RUNNER_PATH; }
const char* ProbeExecutable() { return VL_PROBE_PATH; }
const char* FixtureRunnerExecutable() { return VL_FIXTURE_RUNNER_PATH; }
const char* BuildDir() { return VL_BUILD_DIR; }
const char* SourceDir() { return VL_SOURCE_DIR; }

std::string MakeTempDir(const char* tag)
{
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::path(VL_BUILD_DIR) / "test-tmp" /
        (std::string(tag) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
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
