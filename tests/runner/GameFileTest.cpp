// The name of the debug-information file read beside the game file.
#include "Files/Runner/GameFile.h"

#include <gtest/gtest.h>

namespace {

TEST(GameFile, TheDebugInformationFileTakesTheGameFilesNameWithItsOwnExtension)
{
    const struct {
        const char* game;
        const char* debug;
    } cases[] = {
        {"/games/garden/data.win", "/games/garden/data.obdebug"},
        {"/games/my.garden.win", "/games/my.garden.obdebug"},
        {"data.win", "data.obdebug"},
        // No extension: no such file, whatever the folders are called.
        {"/games/v1.2/garden", ""},
        {"garden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Runner_DebugInfoFileName(c.game), c.debug) << c.game;
}

} // namespace
