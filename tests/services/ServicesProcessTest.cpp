// The services in a whole run: the OS variables after start-up, the pause
// event of a focus loss, and the achievement cache written back at shutdown.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Starts the fixture runner once in a prepared folder and checks what it leaves behind: its
// output, its debug log, the cache file and the program folder.
TEST(ServicesProcess, OsVariablesPauseEventAndCacheFile)
{
    const fs::path root = TestPaths::MakeTempDir("services-process");
    fs::create_directories(root / "prog");
    // The runner's own folder: a game without a Steam application writes nothing there.
    fs::create_hard_link(TestPaths::FixtureRunnerExecutable(), root / "prog" / "velmora_fixtures");
    // XDG_DATA_HOME is set to root/data for the child, so this is the game's save area. The cache
    // must be in place before the run for start-up to find it.
    const fs::path saveArea = root / "data" / "Services Fixture";
    fs::create_directories(saveArea);
    const std::vector<unsigned char> cache = {1, 0, 0, 0, 'a', 0, 1, 2, 3, 4,  2, 0, 0, 0, 'b', 'c', 0, 0, 0, 0x20,
                                              0x40, 7, 0, 0, 0, 0, 9, 9, 9, 9};
    WriteBinaryFile((saveArea / "playerachievementcache.dat").string(), cache);
    const std::string debugLog = TestPaths::MakeTempDir("services-process-log") + "/debug.txt";
    ProcessResult result = RunProcess("/usr/bin/env",
                                      {"/usr/bin/env", "VELMORA_FIXTURE=services",
                                       "XDG_DATA_HOME=" + (root / "data").string(), (root / "prog" / "velmora_fixtures").string(),
                                       "-headless", "-debugoutput", debugLog},
                                      60, (root / "prog").string());
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The step lines show the pause in one step only: 0 at step 3, 1 at step 4, then 0 again.
    for (const char* line : {"os_type 0\n", "os_browser -1\n", "os_device -1\n", "write os_type refused\n",
                             "md5 900150983cd24fb0d6963f7d28e17f72\n", "config Default\n", "achievement_available 0\n",
                             "step 3 paused 0\n", "step 4 paused 1\n", "step 5 paused 0\n", "step 6 paused 0\n"})
        EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
    const std::string debug = ReadTextFile(debugLog);
    const size_t on = debug.find("Pause event has been registered for this frame\n");
    EXPECT_NE(on, std::string::npos) << debug;
    // The search starts where the registration was found, so the removal must come after it in the
    // log.
    EXPECT_NE(debug.find("Pause event has been unregistered\n", on), std::string::npos) << debug;
    std::ifstream in(saveArea / "playerachievementcache.dat", std::ios::binary);
    const std::vector<unsigned char> after{std::istreambuf_iterator<char>(in), {}};
    // The file must come back byte for byte, so loading and writing may not drop, reorder or
    // normalise anything.
    EXPECT_EQ(after, cache);
    EXPECT_FALSE(fs::exists(root / "prog" / "steam_appid.txt"));
}

} // namespace
