// The Steam layer in whole runs of a game whose header names application
// 4242: with the stand-in library beside the program (uploads numbered 1, 2,
// 3, downloads capped at 100 entries, the entries text, the statistics, the
// cloud, the overlay and persona names, every answer reaching the instance as
// a Steam event), and with no library at all (the start-up's lines, then the
// not-initialised answers).
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A folder holding the fixture runner (a hard link, so its own folder is the
// program's folder) and, when asked, the stand-in library beside it.
std::string ProgramFolder(const char* tag, bool withLibrary)
{
    const fs::path folder = TestPaths::MakeTempDir(tag);
    fs::create_hard_link(TestPaths::FixtureRunnerExecutable(), folder / "velmora_fixtures");
    if (withLibrary)
        fs::copy_file(VL_STEAM_STANDIN_PATH, folder / "libsteam_api.so");
    return folder.string();
}

ProcessResult RunSteamGame(const std::string& folder, const std::string& debugLog,
                           const std::vector<std::string>& environment = {})
{
    std::vector<std::string> arguments = {"/usr/bin/env", "VELMORA_FIXTURE=steam", "XDG_DATA_HOME=" + folder + "/data"};
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.insert(arguments.end(), {folder + "/velmora_fixtures", "-headless", "-debugoutput", debugLog});
    return RunProcess("/usr/bin/env", arguments, 60, folder);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SteamProcess, TheStandInLibraryAnswersThroughTheBuiltinsAndEvents)
{
    const std::string folder = ProgramFolder("steam-standin", true);
    const std::string debugLog = folder + "/debug.txt";
    ProcessResult result = RunSteamGame(folder, debugLog);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    EXPECT_EQ(ReadTextFile(folder + "/steam_appid.txt"), "4242");
    for (const char* line :
         {"initialised 1\n", "persona Stand-in\n", "file_exists 0\n", "steam_id 76561197960265735\n",
          "achievement before stats 0\n", "post 1\n", "post 2\n", "post 3\n", "download missing", "stats ready 1\n",
          "achievement 1 1\n", "stat 1 7\n", "post 4\n", "write 1\n", "read cloud text\n", "overlay 0 1\n",
          "app 4242 account 7\n", "overlay activated 1\n"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    // Queued and immediate uploads alike come back with their post ids.
    for (const char* post : {"post_id=1 score=10", "post_id=2 score=11", "post_id=3 score=12", "post_id=4 score=40"})
        EXPECT_TRUE(Has(out, std::string("event event_type=leaderboard_upload lb_name=scores ") + post)) << post;
    EXPECT_TRUE(Has(out, "status=0 lb_name=big num_entries=100 entries={\n\"entries\": [\n{ \"name\":\"Ann \\\"A\\\" \\\\ B\" , "
                         "\"score\":500 , \"rank\":1 },\n"))
        << out;
    EXPECT_TRUE(Has(out, "\"score\":401 , \"rank\":100 }\n]}\n")) << out;
    EXPECT_TRUE(Has(out, "status=0 lb_name=empty num_entries=0 entries={\n\"entries\": [\n]}\n")) << out;
    EXPECT_TRUE(Has(out, "status=0 lb_name=one num_entries=1 entries={\n\"entries\": [\n{ \"name\":\"Ann \\\"A\\\" \\\\ B\" "
                         ", \"score\":500 , \"rank\":1, \"data\":\"AQAAAAIAAAA=\" }\n]}\n"))
        << out;
    EXPECT_TRUE(Has(out, "event event_type=leaderboard_download")) << out;
    EXPECT_TRUE(Has(out, "status=-1 lb_name=0 num_entries=0 entries=0")) << out; // the board Steam cannot find
    EXPECT_TRUE(Has(out, "event event_type=user_persona_name")) << out;
    EXPECT_TRUE(Has(out, "persona_name=Ann \"A\" \\ B")) << out;
    // Workshop items and queries.
    for (const char* line :
         {"ugc create ", "ugc update 1005 title 1 preview 0\n", "ugc progress UploadingContent\n",
          "ugc subscribed 2 2 listed 2\n", "ugc install 1\n", "ugc legacy 1\n", "ugc query 41 search 1 sent ",
          "ugc user query 33\n", "event event_type=ugc_item_subscribed published_file_id=11\n",
          " result=1 published_file_id=555\n", "event event_type=ugc_update_item ",
          "result=1 published_file_id=11 title=Bridge \"one\"\n", "result=1 num_results=2 results_list size 2 First Second\n",
          "result=1 dest_filename=got.bin original_filename=remote.bin\n"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    const std::string debug = ReadTextFile(debugLog);
    EXPECT_TRUE(Has(debug, "Adding Workshop Item to whitelist: " + folder + "/items/11\n")) << debug;
    // The legacy item's folder text names its file: the folder holding it is allowed.
    EXPECT_TRUE(Has(debug, "Adding Workshop Item to whitelist: " + folder + "/items/12\n")) << debug;
    EXPECT_TRUE(Has(debug, "ERROR:failed to find preview file none.png\n")) << debug;
    for (const char* line : {"steamfile:", "Steam_Init\n", "Steam - SteamAPI_InitSafe\n",
                             "g_bSteamInitialised being set to true", "LoadSteamLib and _steamInit both ok\n",
                             "Received stats and achievements from Steam\n", "StoreStats called\n",
                             "StoreStats - success\n", "Failed to find leaderboard \"missing\"\n",
                             "Steam overlay now active\n", "Steam_Shutdown\n"})
        EXPECT_TRUE(Has(debug, line)) << line << "\n" << debug;
}

TEST(SteamProcess, WithoutTheLibraryTheLayerStaysOffAndAnswersNotInitialised)
{
    const std::string folder = ProgramFolder("steam-missing", false);
    const std::string debugLog = folder + "/debug.txt";
    ProcessResult result = RunSteamGame(folder, debugLog);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const char* line : {"initialised 0\n", "persona \n", "file_exists -1\n", "steam_id -1\n",
                             "start_item_update (undefined)\n", "post -1\n", "download big -1\n"})
        EXPECT_TRUE(Has(result.output, line)) << line << "\n" << result.output;
    EXPECT_FALSE(Has(result.output, "event event_type")) << result.output;
    const std::string debug = ReadTextFile(debugLog);
    const size_t init = debug.find("Steam_Init\n");
    const size_t load = debug.find("ERROR: Failed to load steam_api.dll error ");
    const size_t failed = debug.find("Failed LoadSteamLib() call: Error loading steam_api.dll\n");
    const size_t end = debug.find("SteamInit failed: Error loading steam_api.dll\n");
    ASSERT_NE(end, std::string::npos) << debug;
    EXPECT_LT(init, load);
    EXPECT_LT(load, failed);
    EXPECT_LT(failed, end);
    EXPECT_FALSE(Has(debug, "Steam_Shutdown")) << debug;
}

TEST(SteamProcess, SteamMustBeRunning)
{
    const std::string folder = ProgramFolder("steam-not-running", true);
    const std::string debugLog = folder + "/debug.txt";
    ProcessResult result = RunSteamGame(folder, debugLog, {"STANDIN_NOT_RUNNING=1"});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Has(result.output, "initialised 0\n")) << result.output;
    EXPECT_TRUE(Has(ReadTextFile(debugLog), "SteamInit failed: Steam must be running to play this game "
                                            "(SteamAPI_InitSafe() failed)\n"));
}

} // namespace
