// Extension packages of a game's container over the test library beside the
// game: preparation defines their functions, scripts call them by name, the
// initialisation and finalisation functions run at the game's start and end,
// and the maker's own package takes no part.
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Base/RunState.h"
#include "Host/Window/HostWindow.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class ExtensionPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::weakly_canonical(TestPaths::MakeTempDir("extensionpackages")).string();
        fs::copy_file(VL_EXTERNAL_LIBRARY_PATH, root + "/libvlexternal.so");
        Platform_SetProgramDirectory(root + "/");
        game.rooms = {MakeRoom("room0", {})};
        game.objects = {MakeObject("obj", {})};
    }
    void TearDown() override
    {
        harness.Unload();
        DLL_ForgetAll();
        Platform_SetProgramDirectory("");
    }
    double CallExtension(const char* name)
    {
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        RValue out;
        RValue_SetReal(&out, -1);
        EXPECT_TRUE(Extension_Call(id - FUNCTION_ID_EXTENSION, 0, nullptr, &out)) << name;
        return out.val;
    }
    static vlpack::ExtensionFile File(const char* init, const char* final,
                                      std::vector<vlpack::ExtensionFunction> functions)
    {
        vlpack::ExtensionFile file;
        file.fileName = "libvlexternal.so";
        file.initName = init;
        file.finalName = final;
        file.functions = std::move(functions);
        return file;
    }

    std::string root;
    vlpack::GameDescription game;
    GameHarness harness;
};

TEST_F(ExtensionPackageTest, InitialisationAndFinalisationRunAtTheGamesStartAndEnd)
{
    vlpack::Extension tools, maker;
    tools.name = "Tools";
    tools.files = {File("my_init", "my_final",
                        {{"my_init", 1, 2, 2, "ext_init", {}},
                         {"my_final", 2, 2, 2, "ext_final", {}},
                         {"my_counts", 3, 2, 2, "ext_counts", {}},
                         {"my_add", 4, 2, 2, "add3", {0, 0, 0}},
                         {"my_missing", 5, 2, 2, "no_such_function", {}}})};
    maker.name = "Ombra";
    maker.files = {File("maker_init", "", {{"maker_call", 6, 2, 2, "ext_init", {}}})};
    game.extensions = {maker, tools};
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    int id = -1;
    EXPECT_FALSE(Function_Find("maker_call", &id)); // the maker's package is left out

    const double before = CallExtension("my_counts");
    harness.Start();
    EXPECT_EQ(CallExtension("my_counts"), before + 100); // my_init ran once
    harness.End();
    EXPECT_EQ(CallExtension("my_counts"), before + 101); // and my_final once
    // Calls with arguments, and a function whose entry point is missing answers 0.
    int add = -1;
    ASSERT_TRUE(Function_Find("my_add", &add));
    RValue args[3], out;
    for (int i = 0; i < 3; ++i)
        RValue_SetReal(&args[i], i + 1);
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Extension_Call(add - FUNCTION_ID_EXTENSION, 3, args, &out));
    EXPECT_EQ(out.val, 6);
    EXPECT_EQ(CallExtension("my_missing"), 0);
    EXPECT_FALSE(Extension_Call(6, 0, nullptr, &out)); // the maker's id names nothing
}

TEST_F(ExtensionPackageTest, AMissingInitialisationFunctionStopsTheGamesStart)
{
    vlpack::Extension tools;
    tools.name = "Tools";
    tools.files = {File("not_there", "", {{"my_init", 1, 2, 2, "ext_init", {}}})};
    game.extensions = {tools};
    game.rooms[0].instances = {Placed(0, 100001)};
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    const bool headless = g_Options.headless;
    g_Options.headless = true; // the fatal error is printed, not shown in a dialog
    harness.Start();
    const char* shown = g_RuntimeErrors.lastErrorText != nullptr ? g_RuntimeErrors.lastErrorText->text : nullptr;
    EXPECT_STREQ(shown, "Could not locate initialization function not_there");
    EXPECT_EQ(harness.FirstInstanceOf(0), nullptr); // no room started
    g_Options.headless = headless;
    g_RuntimeErrors.endingByError = false;
    g_RuntimeErrors.errorSeen = false;
    g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
    Run_PendingRoom = ROOM_CHANGE_NONE;
    HostWindow_DiscardQuit();
}

} // namespace
