// Files of scripts in whole runs: names resolve into the save area under
// XDG_DATA_HOME, a name that leads elsewhere is refused, and what was written
// reads back.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Gives the paths relative to root and sorted, since the iterator promises no order. Folders are
// left out, so an empty one does not appear in the list.
std::vector<std::string> FilesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FilesProcess, BuffersAreSavedInTheSaveAreaAndLoadedBack)
{
    const fs::path root = TestPaths::MakeTempDir("files-process");
    fs::create_directories(root / "prog");
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    const std::string outside = (root / "outside.bin").string();
    // The log goes to a temporary folder of its own, because a log under root would appear in the
    // list of files compared at the end.
    const std::string debugLog = TestPaths::MakeTempDir("files-process-log") + "/debug.txt";
    // env sets the variables for the started runner alone and leaves the test's own environment
    // unchanged.
    ProcessResult result = RunProcess("/usr/bin/env",
                                      {"/usr/bin/env", "VELMORA_FIXTURE=files", "XDG_DATA_HOME=" + (root / "data").string(),
                                       "VELMORA_OUTSIDE_FILE=" + outside, exe, "-headless", "-debugoutput", debugLog},
                                      60, (root / "prog").string());
    // The exit code means something only if the process ended by itself, so the test stops here
    // otherwise.
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("buffer 0"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("loaded 0 size 8"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("md5 a2c5eba0bef059d6fbddea9a155da306"), std::string::npos) << result.output;
    const std::string debug = ReadTextFile(debugLog);
    EXPECT_NE(debug.find("Error! not allowing save with filename '" + outside + "'"), std::string::npos) << debug;
    // The list has to match completely: outside.bin would lie directly under root, so a refused
    // save that still wrote its file would add an entry.
    const std::vector<std::string> expected = {"data/Files Fixture/out.bin"};
    EXPECT_EQ(FilesBelow(root), expected);
}

} // namespace
