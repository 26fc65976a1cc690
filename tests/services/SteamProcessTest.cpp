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
    // A hard link needs both paths on the same file system. If the temporary directory is on
    // another one, this call throws and the test fails before the game starts.
    fs::create_hard_link(TestPaths::FixtureRunnerExecutable(), folder / "velmora_fixtures");
    if (withLibrary)
        fs::copy_file(VL_STEAM_STANDIN_PATH, folder / "libsteam_api.so");
    return folder.string();
}

// Runs the game through env, so the variables reach only the child and the test's own environment
// stays as it is. The save data goes below the program folder, and that folder is the last
// argument to RunProcess.
ProcessResult RunSteamGame(const std::string& folder, const std::string& debugLog,
                           const std::vector<std::string>& environment = {})
{
    std::vector<std::string> arguments = {"/usr/bin/env", "VELMORA_FIXTURE=steam", "XDG_DATA_HOME=" + folder + "/data"};
    // The extra variables must go in before the program's path. env takes assignments up to the
    // first argument without an equals sign and runs that as the command; anything later would be
    // passed to the game.
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.insert(arguments.end(), {folder + "/velmora_fixtures", "-headless", "-debugoutput", debugLog});
    return RunProcess("/usr/bin/env", arguments, 60, folder);
}

// Plain search for a part of the text, with case and spaces significant. It says nothing about
// order or about how often the part occurs.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One run covers the whole surface, and the text is then searched piece by piece. Exit and exit
// code are checked first, because a game that broke off early would otherwise show up as many
// missing lines.
TEST(SteamProcess, TheStandInLibraryAnswersThroughTheBuiltinsAndEvents)
{
    const std::string folder = ProgramFolder("steam-standin", true);
    const std::string debugLog = folder + "/debug.txt";
    ProcessResult result = RunSteamGame(folder, debugLog);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    // Compared as a whole: the file holds just the number, without a line end.
    EXPECT_EQ(ReadTextFile(folder + "/steam_appid.txt"), "4242");
    // Entries without a closing line end, such as "download missing", match only the start of a
    // line, because what follows is not fixed here.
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
    // The last entry of the capped download: scores fall by one for each rank from 500, so rank
    // 100 has 500 - 99 = 401. The closing brackets directly after it show that no entry 101
    // follows.
    EXPECT_TRUE(Has(out, "\"score\":401 , \"rank\":100 }\n]}\n")) << out;
    // A board without entries still succeeds with status 0 and keeps the wrapper around an empty
    // list, unlike a board that can't be found.
    EXPECT_TRUE(Has(out, "status=0 lb_name=empty num_entries=0 entries={\n\"entries\": [\n]}\n")) << out;
    // An entry with attached data has one more field, "data", after the rank. The entries of the
    // big board above end at the rank.
    EXPECT_TRUE(Has(out, "status=0 lb_name=one num_entries=1 entries={\n\"entries\": [\n{ \"name\":\"Ann \\\"A\\\" \\\\ B\" "
                         ", \"score\":500 , \"rank\":1, \"data\":\"AQAAAAIAAAA=\" }\n]}\n"))
        << out;
    EXPECT_TRUE(Has(out, "event event_type=leaderboard_download")) << out;
    EXPECT_TRUE(Has(out, "status=-1 lb_name=0 num_entries=0 entries=0")) << out; // the board Steam cannot find
    EXPECT_TRUE(Has(out, "event event_type=user_persona_name")) << out;
    // In the persona event the name appears as it is, without the escaping used in the entries
    // text.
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
    // The debug console goes to its own file, so these lines are searched there and not in the
    // game's output.
    const std::string debug = ReadTextFile(debugLog);
    EXPECT_TRUE(Has(debug, "Adding Workshop Item to whitelist: " + folder + "/items/11\n")) << debug;
    // The legacy item's folder text names its file: the folder holding it is allowed.
    EXPECT_TRUE(Has(debug, "Adding Workshop Item to whitelist: " + folder + "/items/12\n")) << debug;
    // A missing preview is logged and the run goes on: the exit code above is still 0.
    EXPECT_TRUE(Has(debug, "ERROR:failed to find preview file none.png\n")) << debug;
    for (const char* line : {"steamfile:", "Steam_Init\n", "Steam - SteamAPI_InitSafe\n",
                             "g_bSteamInitialised being set to true", "LoadSteamLib and _steamInit both ok\n",
                             "Received stats and achievements from Steam\n", "StoreStats called\n",
                             "StoreStats - success\n", "Failed to find leaderboard \"missing\"\n",
                             "Steam overlay now active\n", "Steam_Shutdown\n"})
        EXPECT_TRUE(Has(debug, line)) << line << "\n" << debug;
}

// The same game as above with no library beside it. It must run to its normal end, with the
// not-initialised answers as the only difference a script sees.
TEST(SteamProcess, WithoutTheLibraryTheLayerStaysOffAndAnswersNotInitialised)
{
    const std::string folder = ProgramFolder("steam-missing", false);
    const std::string debugLog = folder + "/debug.txt";
    ProcessResult result = RunSteamGame(folder, debugLog);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // "persona" is followed by a space and the line end, which stands for an empty name.
    for (const char* line : {"initialised 0\n", "persona \n", "file_exists -1\n", "steam_id -1\n",
                             "start_item_update (undefined)\n", "post -1\n", "download big -1\n"})
        EXPECT_TRUE(Has(result.output, line)) << line << "\n" << result.output;
    // With the layer off no request is sent, so no Steam event may reach the instance.
    EXPECT_FALSE(Has(result.output, "event event_type")) << result.output;
    const std::string debug = ReadTextFile(debugLog);
    const size_t init = debug.find("Steam_Init\n");
    const size_t load = debug.find("ERROR: Failed to load steam_api.dll error ");
    const size_t failed = debug.find("Failed LoadSteamLib() call: Error loading steam_api.dll\n");
    const size_t end = debug.find("SteamInit failed: Error loading steam_api.dll\n");
    // Only the last position needs its own check. A failed find gives npos, the largest value, so
    // a missing earlier line would break one of the three comparisons below.
    ASSERT_NE(end, std::string::npos) << debug;
    EXPECT_LT(init, load);
    EXPECT_LT(load, failed);
    EXPECT_LT(failed, end);
    // A layer that never started has nothing to close, so the shutdown line must be absent. The
    // run with the library requires the same line.
    EXPECT_FALSE(Has(debug, "Steam_Shutdown")) << debug;
}

TEST(SteamProcess, SteamMustBeRunning)
{
    // The library is present this time, so loading it is not what fails. The start-up must stop at
    // the next stage and give a different reason.
    const std::string folder = ProgramFolder("steam-not-running", true);
    const std::string debugLog = folder + "/debug.txt";
    ProcessResult result = RunSteamGame(folder, debugLog, {"STANDIN_NOT_RUNNING=1"});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Has(result.output, "initialised 0\n")) << result.output;
    EXPECT_TRUE(Has(ReadTextFile(debugLog), "SteamInit failed: Steam must be running to play this game "
                                            "(SteamAPI_InitSafe() failed)\n"));
}

// Checks the workshop lines on the debug console and the exact set of keys in each map a script
// receives. A second run then covers a library that lacks the workshop interface.
TEST(SteamProcess, WorkshopLinesAndEventKeys)
{
    const std::string folder = ProgramFolder("steam-workshop", true);
    const std::string debugLog = folder + "/debug.txt";
    ProcessResult result = RunSteamGame(folder, debugLog);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string debug = ReadTextFile(debugLog);
    // Both key lists start with a space so that they can follow a heading such as "keys update
    // info:" directly. The keys are in alphabetical order, and each full line ends with a line
    // end, so a key that is added, lost or renamed makes the search fail.
    const std::string items = " bytes_downloaded bytes_total";
    // The workshop's item keys, as a details result and each query result carry them.
    const std::string item = " accepted_for_use account_id_owner banned consumer_app_id creator_app_id description"
                             " file_size file_type filename handle_file handle_preview_file num_children"
                             " preview_file_size published_file_id result score steam_id_owner tags tags_truncated"
                             " time_added_to_user_list time_created time_updated title url visibility votes_down"
                             " votes_up";
    // The flag tells in which of the two texts a line is expected. A line that turns up in the
    // wrong one counts as missing.
    struct Line {
        bool console; // the debug console, else the game's output
        std::string text;
    } lines[] = {
        {true, "Logged in steam user id 76561197960265735\n"},
        {true, "Found 2 subscribed items\n"},
        {true, "Adding Workshop Item to whitelist: " + folder + "/items/11\n"},
        {true, "Steam UGC - an item was subscribed (11)\n"},
        {true, "SteamUGC - an item was installed (b)\n"},
        {true, "Steam UGC - an item was unsubscribed (11)\n"},
        {true, "ERROR:failed to find content directory " + folder + "/absent\n"}, // the last path tried
        {true, "Found content directory: " + folder + "/data/Steam Fixture/content\n"},
        {true, "SetItemContent result=1\n"},
        {true, "ERROR:failed to find preview file none.png\n"},
        {true, "found preview file: " + folder + "/data/Steam Fixture/preview.png\n"},
        {true, "SetItemPreview result=1\n"},
        {false, "ugc content 0 1 preview 1\n"},
        {false, "ugc statuses Invalid PreparingConfig PreparingContent UploadingContent UploadingPreviewFile "
                "CommittingChanges unknown unknown\n"},
        {false, "keys progress: bytes_processed bytes_total status_code status_string\n"},
        {false, "keys install: folder legacy_item size_on_disk\n"},
        {false, "ugc update info 1\n"},
        {false, "keys update info:" + items + " is_download_pending is_downloading is_installed is_legacy"
                " needs_update\n"},
        {false, "keys ugc_create_item: event_type id legal_agreement_required published_file_id result\n"},
        {false, "keys ugc_update_item: event_type id legal_agreement_required result\n"},
        {false, "keys ugc_subscribe_item: event_type id published_file_id result\n"},
        {false, "keys ugc_unsubscribe_item: event_type id published_file_id result\n"},
        {false, "keys ugc_item_subscribed: event_type published_file_id\n"},
        {false, "keys ugc_item_installed: event_type published_file_id\n"},
        {false, "keys ugc_item_unsubscribed: event_type published_file_id\n"},
        {false, "keys ugc_download: dest_filename event_type id original_filename result ugc_handle\n"},
        {false, "keys ugc_item_details: accepted_for_use account_id_owner banned cached_data consumer_app_id"
                " creator_app_id description event_type file_size file_type filename handle_file"
                " handle_preview_file id num_children preview_file_size published_file_id result score"
                " steam_id_owner tags tags_truncated time_added_to_user_list time_created time_updated title url"
                " visibility votes_down votes_up\n"},
        {false, "keys ugc_query: cached_data event_type id num_results result results_list total_matching"
                " ugc_query_handle\n"},
        {false, "keys query result:" + item + "\n"},
    };
    // Each line is searched for from the start of its text, so the order of the table does not
    // matter. On failure the message names the text that was searched and prints it.
    for (const Line& line : lines)
        EXPECT_TRUE(Has(line.console ? debug : result.output, line.text))
            << (line.console ? "debug console: " : "output: ") << line.text << "\n"
            << (line.console ? debug : result.output);

    // Without the workshop interface the start-up stops after the user's line.
    const std::string bare = ProgramFolder("steam-no-ugc", true);
    // Uses a folder of its own, so the debug log and save data of the first run can't satisfy or
    // spoil the checks below.
    ProcessResult noUgc = RunSteamGame(bare, bare + "/debug.txt", {"STANDIN_NO_UGC=1"});
    ASSERT_TRUE(noUgc.exited) << noUgc.output;
    const std::string noUgcDebug = ReadTextFile(bare + "/debug.txt");
    EXPECT_TRUE(Has(noUgcDebug, "SteamUGC is NULL, stopping init\n")) << noUgcDebug;
    // The first run logs "Found 2 subscribed items". Its absence here shows that start-up ended
    // before the items were looked up.
    EXPECT_FALSE(Has(noUgcDebug, "subscribed items")) << noUgcDebug;
}

} // namespace
