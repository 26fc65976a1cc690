/*
 * Starts programs through HostProcess_Spawn and checks three things: arguments arrive unchanged, a
 * failed start returns false, and an installed callback takes over until it is removed. A started
 * program runs on its own, so its effect is observed by polling the file system.
 */
#include "Host/Process/HostProcess.h"
#include "support/TestPaths.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool WaitForFile(const fs::path& path)
{
    // Gives up after 200 waits of 5 ms, about one second, and returns early once the file appears.
    for (int i = 0; i < 200 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(path);
}

TEST(HostProcess, ArgumentsReachTheProgramUninterpreted)
{
    fs::path dir = TestPaths::MakeTempDir("process");
    // A shell would split this at the blanks, run the command after ';' and expand $(...).
    fs::path odd = dir / "a b;touch injected $(touch expanded)";
    ASSERT_TRUE(HostProcess_Spawn("touch", {odd.string()}));
    ASSERT_TRUE(WaitForFile(odd));
    // An absence cannot be polled for, so stray files get 20 ms to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_FALSE(fs::exists(dir / "injected"));
    EXPECT_FALSE(fs::exists("expanded"));
}

TEST(HostProcess, MissingProgramIsAFailure)
{
    EXPECT_FALSE(HostProcess_Spawn("velmora-no-such-program", {"x"}));
    EXPECT_FALSE(HostProcess_Spawn("", {}));
}

TEST(HostProcess, InstalledSpawnerReplacesTheRealOneUntilRemoved)
{
    std::vector<std::string> seen;
    // The callback holds seen by reference, so it must be removed before this test returns.
    HostProcess_SetSpawner([&](const std::string& program, const std::vector<std::string>& arguments) {
        seen.push_back(program);
        seen.insert(seen.end(), arguments.begin(), arguments.end());
        return false;
    });
    EXPECT_FALSE(HostProcess_Spawn("true", {"one", "two"}));
    HostProcess_SetSpawner(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"true", "one", "two"}));
    EXPECT_TRUE(HostProcess_Spawn("true", {}));
}

} // namespace
