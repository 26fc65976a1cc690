#include "TestPaths.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace TestPaths {
const char* RunnerExecutable() { return VL_RUNNER_PATH; }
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
}
