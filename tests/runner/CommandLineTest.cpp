/*
 * Feeds token lists to ParseCommandLine and checks the globals it fills: g_Options, the game file,
 * the exit game, the sleep margin and g_Parameters. Because that state outlives a parse, the
 * fixture resets it before each test. Some tests call SetUp again for a clean second case, while
 * others parse twice without it to see what the parse itself resets.
 */
#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Runner/CommandLine.h"

#include <gtest/gtest.h>

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    // g_HasGameFile matters most here: left true by an earlier test, it would make the parse
    // ignore "-debug". g_Parameters is not reset, so the exact list compared in the first test
    // also needs the parse to drop older tokens.
    void SetUp() override
    {
        g_Options = CommandLineOptions{};
        g_ConsoleSettings = ConsoleSettings{};
        g_HasGameFile = false;
        g_GameFile.clear();
        g_ExitGame.clear();
        g_SleepMargin = 10;
    }
    void TearDown() override
    {
        g_ConsoleSettings = ConsoleSettings{};
        Console_ApplyDebugOutput();
    }
    // The program's path goes in front as token 0, as in argv, so the options under test start at
    // index 1. The list is taken by value because it is changed here.
    void Parse(std::vector<std::string> tokens)
    {
        tokens.insert(tokens.begin(), "/opt/game/velmora");
        ParseCommandLine(tokens);
    }
};

TEST_F(CommandLineTest, GamePathWithBlanksIsOneTokenAndEveryTokenIsAParameter)
{
    Parse({"-game", "/home/me/My Games/data file.win", "-noaudio"});
    EXPECT_TRUE(g_HasGameFile);
    EXPECT_EQ(g_GameFile, "/home/me/My Games/data file.win");
    EXPECT_TRUE(g_Options.noAudio);
    std::vector<std::string> expected = {"/opt/game/velmora", "-game", "/home/me/My Games/data file.win",
                                         "-noaudio"};
    EXPECT_EQ(g_Parameters, expected);
}

TEST_F(CommandLineTest, DebugCountsOnlyBeforeAGameFileIsSet)
{
    // "-debug" is met while g_HasGameFile is still false, so it counts; in the next parse "-game"
    // has already set the flag and the same switch does nothing.
    Parse({"-debug", "-game", "a.win"});
    EXPECT_TRUE(g_Options.debugMode);
    EXPECT_EQ(g_Options.debugFlags, 2);

    SetUp();
    Parse({"-game", "a.win", "-debug"});
    EXPECT_FALSE(g_Options.debugMode);
    EXPECT_EQ(g_Options.debugFlags, 0);

    // "data.win" beside the executable was already chosen before the parse.
    SetUp();
    g_HasGameFile = true;
    g_GameFile = "/opt/game/data.win";
    Parse({"-debug"});
    EXPECT_FALSE(g_Options.debugMode);
}

TEST_F(CommandLineTest, ValuedOptions)
{
    // "-profiledump" takes two values, a file and an interval. "-3" is taken as the value of
    // "-sleepmargin" although it begins with a dash like an option.
    Parse({"-profiledump", "prof.txt", "10", "-sleepmargin", "-3", "-exit", "next.win", "-dir", "d",
           "-record", "rec.bin"});
    EXPECT_EQ(g_Options.profileDumpFile, "prof.txt");
    EXPECT_EQ(g_Options.profileDumpInterval, 10);
    EXPECT_EQ(g_SleepMargin, 0); // clamped: a negative margin would make the sleep unbounded
    EXPECT_TRUE(g_Options.sleepMarginFromCommandLine);
    EXPECT_EQ(g_ExitGame, "next.win");
    EXPECT_EQ(g_Options.dir, "d");
    EXPECT_TRUE(g_Options.recording);
    EXPECT_EQ(g_Options.recordFile, "rec.bin");
}

TEST_F(CommandLineTest, RepeatedOptionKeepsTheLastValueAndMissingValueIsEmpty)
{
    // "-profiledump" is the last token, so both its values are missing: the file stays empty and
    // the interval 0, with nothing read past the end of the list.
    Parse({"-game", "first.win", "-game", "second.win", "-profiledump"});
    EXPECT_EQ(g_GameFile, "second.win");
    EXPECT_EQ(g_Options.profileDumpFile, "");
    EXPECT_EQ(g_Options.profileDumpInterval, 0);
}

TEST_F(CommandLineTest, LaunchArgumentForms)
{
    // The two slashes after the colon are optional and a closing slash is dropped, so all four
    // forms give the same name.
    struct Case {
        const char* token;
        const char* expected;
    } cases[] = {
        {"vlplayer://garden/", "garden"},
        {"vlplayer:garden", "garden"},
        {"vlplayer://garden", "garden"},
        {"vlplayer:garden/", "garden"},
    };
    for (const Case& c : cases) {
        // Every case expects "garden", so without this reset a form that failed to parse would
        // pass on the value left by the one before.
        SetUp();
        Parse({c.token});
        EXPECT_EQ(g_Options.launchArgs, c.expected) << c.token;
    }
}

TEST_F(CommandLineTest, SwitchTable)
{
    // The list ends in an unknown switch, which must be passed over without disturbing the others.
    Parse({"-trace", "-vmtrace", "-ext", "-noerrors", "-oldexec", "-inawindow", "-steam", "-software", "-intel",
           "-audiodebug", "-networkdebug", "-vanillaGFX", "-multivb", "-compresstextures", "-manualvsync",
           "-nodirectinput", "-unknown"});
    EXPECT_TRUE(g_Options.trace);
    EXPECT_TRUE(g_Options.vmTrace);
    EXPECT_TRUE(g_Options.extensionCallsOff);
    EXPECT_FALSE(g_Options.errorDialog);
    EXPECT_FALSE(g_Options.newExecutor);
    EXPECT_TRUE(g_Options.inAWindow);
    EXPECT_TRUE(g_Options.steam);
    EXPECT_TRUE(g_Options.softwareVertexProcessing);
    EXPECT_TRUE(g_Options.manualClears);
    EXPECT_TRUE(g_Options.oneBatchPerVertexBuffer);
    // The whole value is compared, so the 2 that "-debug" gives must not be in it.
    EXPECT_EQ(g_Options.debugFlags, 0x10);
    EXPECT_TRUE(g_Options.networkDebug);
    EXPECT_TRUE(g_Options.vanillaGFX);
    EXPECT_TRUE(g_Options.vertexBufferMethodFromCommandLine);
    EXPECT_FALSE(g_Options.singleVertexBuffer);
    EXPECT_TRUE(g_Options.compressTextures);
    EXPECT_TRUE(g_Options.alternateSync);
    EXPECT_TRUE(g_Options.alternateSyncFromCommandLine);
    EXPECT_TRUE(g_Options.noDirectInput);

    // The defaults come back on the next parse; the sticky switches stay.
    Parse({"-novb"});
    // SetUp did not run between the two parses, so these values were put back by ParseCommandLine
    // itself.
    EXPECT_TRUE(g_Options.newExecutor);
    EXPECT_FALSE(g_Options.inAWindow);
    EXPECT_FALSE(g_Options.extensionCallsOff);
    EXPECT_EQ(g_Options.debugFlags, 0);
    EXPECT_TRUE(g_Options.softwareVertexPath);
}

TEST_F(CommandLineTest, DebuggerPortsTakeTheirNumber)
{
    Parse({"-debugport", "7001", "-debugping", "7002"});
    EXPECT_EQ(g_Options.debugPort, 7001);
    EXPECT_EQ(g_Options.debugPingPort, 7002);
    // A port the network cannot take is none.
    Parse({"-debugport", "70000", "-debugping", "0"});
    // 70000 is above 65535, the highest port number, and 0 is no port to connect to. Both give -1,
    // not the 7001 and 7002 of the parse before.
    EXPECT_EQ(g_Options.debugPort, -1);
    EXPECT_EQ(g_Options.debugPingPort, -1);
}

TEST_F(CommandLineTest, OptionsAreCaseSensitive)
{
    Parse({"-NOAUDIO", "-Headless"});
    EXPECT_FALSE(g_Options.noAudio);
    EXPECT_FALSE(g_Options.headless);
}

TEST_F(CommandLineTest, OverlongTokensAreCutAndTheParameterListIsBounded)
{
    // With the program's path, 1 + 150 + 2 = 153 tokens go in. The fillers only use up room in
    // g_Parameters; "-game" stands behind them, so its value must still be acted on that far down
    // the list.
    std::vector<std::string> tokens(150, "-x");
    tokens.push_back("-game");
    tokens.push_back(std::string(5000, 'g'));
    Parse(tokens);
    // The 5000 characters are cut to the limit and the rest is dropped; the option itself is still
    // accepted.
    EXPECT_EQ(g_GameFile.size(), kCommandLineMaxTokenLength);
    EXPECT_EQ(g_Parameters.size(), kCommandLineMaxParameters);
}

} // namespace
