// Options chunk layouts, the game's constants and the dump tool's reading of a fixture.
#include <sstream>

#include "ContainerFixture.h"
#include "Files/Base/Timing.h"
#include "Dump.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Option/Option_Main.h"
#include "Host/MessageBox/HostMessageBox.h"

namespace {

// Loads variants of SmallGame with changed options and compares the resulting option globals, then
// tests the constant table directly and the dump tool on a packed image. The container tests pack
// a description, run the passes and read g_GameOptions or g_SleepMargin; the constant test needs
// no container at all. The sleep margin, the constant table and the message box provider are
// global, so the tests that change them restore or clear them at their end.
TEST_F(ContainerTest, OptionsLayoutsAndSpecialConstants)
{
    // Both chunk layouts and both spellings of the colour must give the same options, so one set
    // of checks serves all four combinations.
    for (bool current : {true, false}) {
        for (const char* colour : {"0x0000ff", "255"}) {
            vlpack::GameDescription game = SmallGame();
            game.options.currentLayout = current;
            // Bit 0 asks for full screen and bit 21 makes all errors fatal.
            game.options.flags = (1ull << 0) | (1ull << 21);
            game.options.constants = {{"@@SleepMargin", "0"}, {"@@DrawColour", colour}, {"VersionMajor", "3"},
                                      {"SPEED", "4"}, {"LABEL", "4"}};
            Pack(game);
            ASSERT_TRUE(BothPasses()) << GameData_GetError();
            EXPECT_TRUE(g_GameOptions.fullScreen);
            EXPECT_TRUE(g_GameOptions.allErrorsFatal);
            // The margin is 0 here, so a separate flag is needed to tell a margin that was set
            // from one that was not given.
            EXPECT_TRUE(g_GameOptions.sleepMarginSet);
            EXPECT_EQ(g_GameOptions.sleepMargin, 0);
            EXPECT_EQ(g_GameOptions.drawColour, 255u) << colour;
            EXPECT_EQ(g_GameOptions.versionMajor, 3);
            // The two names starting with @@ are taken out as settings, which leaves three of
            // five. VersionMajor sets an option and is still counted, so LABEL is at index 2.
            EXPECT_EQ(g_GameOptions.constantCount, 3u);
            EXPECT_EQ(g_GameOptions.constantNames[2], "LABEL");
            EXPECT_EQ(g_GameOptions.constantValues[2], "4"); // shares its string with SPEED's value
        }
    }
    // The window setting wins over flag bit 0, which the game packed below sets.
    g_GameDataSettings.inAWindow = true;
    Pack(SmallGame());
    vlpack::GameDescription game = SmallGame();
    game.options.flags = 1;
    Pack(game);
    ASSERT_TRUE(BothPasses());
    EXPECT_FALSE(g_GameOptions.fullScreen);
}

// The game's sleep margin is kept within 0 to 10 ms, as the other margins are:
// what is stored is what the waits apply.
TEST_F(ContainerTest, TheGamesSleepMarginIsStoredClamped)
{
    // The load overwrites this global, so its value is kept and put back at the end.
    const int32_t saved = g_SleepMargin;
    struct Case {
        const char* text;
        int32_t margin;
    };
    // Values inside the range pass unchanged, and 11 becomes the maximum of 10. The eleven-digit
    // texts do not fit 32 bits and must still end at the limit on their own side.
    for (const Case& c : {Case{"-5", 0}, Case{"4", 4}, Case{"11", kSleepMarginMax}, Case{"99999999999", kSleepMarginMax},
                          Case{"-99999999999", 0}}) {
        vlpack::GameDescription game = SmallGame();
        game.options.constants = {{"@@SleepMargin", c.text}};
        Pack(game);
        ASSERT_TRUE(BothPasses()) << GameData_GetError();
        EXPECT_EQ(g_SleepMargin, c.margin) << c.text;
        EXPECT_EQ(g_GameOptions.sleepMargin, c.margin) << c.text;
    }
    g_SleepMargin = saved;
}

TEST_F(ContainerTest, OptionsOfAnotherVersionFailTheLoad)
{
    vlpack::GameDescription game = SmallGame();
    // The first pass does not mind the version; the second one refuses it.
    game.options.version = 3;
    Pack(game);
    ASSERT_TRUE(FirstPass());
    EXPECT_FALSE(SecondPass());
}

TEST_F(ContainerTest, ConstantsCarryTheirValues)
{
    std::string shown;
    // Catches the message so that no real box opens. The lambda refers to a local string, so the
    // provider must be removed before this test returns.
    HostMessageBox_SetProvider([&](const std::string&, const std::string& text, const std::vector<std::string>&) {
        shown = text;
        return 0;
    });
    Constant_FreeAll();
    Constant_RegisterBuiltins(false, false);
    // Blanks around the name are dropped: it is found below as speed, which also shows that
    // Constant_Find ignores case.
    EXPECT_TRUE(Constant_Define("  SPEED ", "4"));
    EXPECT_TRUE(Constant_Define("GREETING", "hello"));
    // A name may not begin with a digit, nor contain a minus sign as in a-b below.
    EXPECT_FALSE(Constant_Define("2fast", "1"));
    EXPECT_EQ(shown, "Constant name 2fast  is not valid.");
    EXPECT_FALSE(Constant_Define("a-b", "1"));
    const RValue* speed = Constant_Find("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->val, 4.0);
    EXPECT_STREQ(RValue_GetStringText(Constant_Find("GREETING")), "hello");
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Constant_Lookup("c_red", &out));
    EXPECT_EQ(out.val, 255.0);
    // Constant_Lookup is exact about case, unlike Constant_Find, and stores -1 in the output when
    // it fails.
    EXPECT_FALSE(Constant_Lookup("C_RED", &out));
    EXPECT_EQ(out.val, -1.0);
    EXPECT_NE(Constant_Find("C_RED"), nullptr);
    EXPECT_NE(Constant_Find("os_psp"), nullptr);
    EXPECT_EQ(Constant_Find("ev_cleanup"), nullptr);
    EXPECT_NE(Constant_Find("ev_clean_up"), nullptr);
    EXPECT_NE(Constant_Find("dll_cdecl"), nullptr);
    Constant_FreeAll();
    // The same names are checked under the other settings: with both arguments true, os_psp and
    // the dll constants are not registered.
    Constant_RegisterBuiltins(true, true);
    EXPECT_EQ(Constant_Find("os_psp"), nullptr);
    EXPECT_NE(Constant_Find("tf_linear"), nullptr);
    EXPECT_EQ(Constant_Find("dll_stdcall"), nullptr);
    Constant_FreeAll();
    HostMessageBox_SetProvider({});
}

TEST_F(ContainerTest, DumpReadsTheRecordsItWasGiven)
{
    vlpack::GameDescription game = SmallGame();
    vlpack::Path loop;
    loop.name = "pth_loop";
    loop.kind = 1;
    loop.closed = 0;
    loop.points = {{0, 0, 100}, {32, 16.5f, 50}};
    vlpack::Path empty;
    // An absent path still takes index 0. The dump counts two paths but goes straight on to [1].
    empty.present = false;
    game.paths = {empty, loop};
    Pack(game);
    std::ostringstream out;
    ASSERT_TRUE(vldump::Dump(image, out));
    std::string text = out.str();
    for (const char* expected :
         {"paths (2)\n  [1] \"pth_loop\" kind 1 closed 0 precision 4, 2 points: (0,0 speed 100) (32,16.5 speed 50)\n",
          "game name \"Garden\"", "window 800x600", "[1] \"init\" code 1", "[0] \"obj_player\"", "depth -10",
          "event Alarm 5 code 3", "[1] \"obj_wall\" sprite -1 visible 1 solid 1 depth 0 persistent 0 parent 0",
          "[0] \"room0\" caption \"The garden\"", "instance 100001: object 0 at 32,48"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // Cutting off three bytes leaves an image shorter than its contents claim, which the dump must
    // report instead of reading on.
    image.resize(image.size() - 3);
    std::ostringstream bad;
    EXPECT_FALSE(vldump::Dump(image, bad));
    EXPECT_NE(bad.str().find("bad game file"), std::string::npos);
}

} // namespace
