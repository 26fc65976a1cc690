// The real game restarted (game_restart) again and again in one process: each
// start runs as the first did (the player stands where he stood after as many
// steps) and keeps no memory of the ones before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestPaths.h"

namespace {

TEST(RestartProcess, EveryRestartRunsAsTheFirstStartAndKeepsNoMemory)
{
    const std::string exe = TestPaths::ProbeExecutable();
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // The sanitizer's quarantine keeps freed memory resident (up to 256 MB):
    // without it the resident memory shows what a game holds.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // 100 steps a start, three restarts (a start keeping 20 MB shows at once).
    ProcessResult result =
        RunProcess("/usr/bin/env",
                   {"/usr/bin/env", "VELMORA_PROBE_RESTARTS=100,3",
                    std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0",
                    std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=0", exe, "-headless"},
                   300);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::regex line(R"(probe restart (\d+): (man [^\n]*) resident kb (\d+))");
    std::vector<std::string> places;
    std::vector<long> resident;
    for (std::sregex_iterator it(result.output.begin(), result.output.end(), line), end; it != end; ++it) {
        places.push_back((*it)[2]);
        resident.push_back(std::stol((*it)[3]));
    }
    ASSERT_EQ(places.size(), 4u) << result.output;
    for (size_t i = 1; i < places.size(); ++i) EXPECT_EQ(places[i], places[0]) << "start " << i;
    // The second start onwards holds what the first did (allowing for the allocator's own growth).
    EXPECT_LT(resident.back() - resident[1], 4 * 1024) << result.output;
}

} // namespace
