// game_save and game_load in a whole run: the state saved in the save area
// comes back after the game has changed it.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Runs the fixture runner headless as a separate process, with its data directory set to a new
// temporary folder, then checks the printed states and looks for the save file there.
TEST(SaveLoadProcess, AGameSavedThroughTheBuiltinsLoadsBackWhatItSaved)
{
    const fs::path root = TestPaths::MakeTempDir("gamecontrol-saveload");
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    ProcessResult result = RunProcess("/usr/bin/env",
                                      {"/usr/bin/env", "VELMORA_FIXTURE=save_load", "XDG_DATA_HOME=" + root.string(),
                                       exe, "-headless"},
                                      60, root.string());
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Matched as one unbroken block, so the order counts too. The third line still shows the
    // changed values, because the load takes effect only after the request.
    const std::string expected = "saved x 10 score 5 extras 0\n"
                                 "changed x 77 score 9 extras 2\n"
                                 "load requested x 77 score 9 extras 2\n"
                                 "loaded x 10 score 5 extras 0\n";
    EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
    bool saved = false;
    // Searches every subfolder, so the test does not depend on where below the data directory the
    // save lands.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        saved = saved || entry.path().filename() == "fixture.sav";
    EXPECT_TRUE(saved);
}
