// The steam_* built-ins with the layer off (a game without a Steam
// application): their order and counts, and each one's not-initialised answer.
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>

#include "Files/Steam/Steam_Functions.h"
#include "Files/Steam/Steam_Main.h"

using harness::Num;
using harness::Str;

namespace {

// Only the Steam names are registered here, so the count and the positions below belong to this
// group alone.
TEST(SteamBuiltins, WithTheLayerOffEveryNameAnswersItsNotInitialisedValue)
{
    BuiltinHarness h({InitSteamFunctions});
    // Fatal, because the answers below hold only while the layer is off.
    ASSERT_FALSE(Steam_IsInitialised());
    const std::vector<std::string> names = h.Names();
    // Fatal as well: names[4] is read without a bounds check.
    ASSERT_EQ(names.size(), 82u);
    EXPECT_EQ(names.front(), "steam_activate_overlay");
    EXPECT_EQ(names[4], "steam_initialised");
    EXPECT_EQ(names.back(), "steam_ugc_send_query");
    EXPECT_EQ(h.Call("steam_initialised", {}).Real(), 0);
    EXPECT_EQ(h.Call("steam_get_persona_name", {}).Text(), "");
    EXPECT_EQ(h.Call("steam_current_game_language", {Num(0)}).Text(), "");
    BuiltinCall id = h.Call("steam_get_user_steam_id", {});
    // The id is a 64-bit integer even when it is -1, so scripts get the same kind whether or not
    // Steam runs.
    EXPECT_EQ(id.Kind(), KIND_INT64);
    EXPECT_EQ(id.Real(), -1);
    // The overlay calls answer 0, while the file, score and statistics calls below answer -1.
    for (const char* name : {"steam_activate_overlay_store", "steam_activate_overlay_browser"})
        EXPECT_EQ(h.Call(name, {Num(1)}).Real(), 0) << name;
    EXPECT_EQ(h.Call("steam_file_exists", {Str("a")}).Real(), -1);
    EXPECT_EQ(h.Call("steam_upload_score", {Str("b"), Num(1)}).Real(), -1);
    EXPECT_EQ(h.Call("steam_download_friends_scores", {Str("b")}).Real(), -1);
    EXPECT_EQ(h.Call("steam_stats_ready", {}).Real(), -1);
    EXPECT_EQ(h.Call("steam_ugc_create_item", {Num(1), Num(0)}).Real(), -1);
    EXPECT_EQ(h.Call("steam_ugc_create_query_all", {Num(0), Num(0), Num(1)}).Kind(), KIND_INT64);
    // These two leave the result undefined, so a check for -1 would not notice that the layer is
    // off.
    for (const char* name : {"steam_reset_all_stats", "steam_reset_all_stats_achievements"})
        EXPECT_EQ(h.Call(name, {}).Kind(), KIND_UNDEFINED) << name;
    EXPECT_EQ(h.Call("steam_ugc_start_item_update", {Num(1), Num(2)}).Kind(), KIND_UNDEFINED);
    // Update and shutdown of a layer that never started do nothing.
    Steam_Update();
    // Both calls must be harmless without a start, and must not switch the layer on.
    Steam_Shutdown();
    EXPECT_FALSE(Steam_IsInitialised());
}

} // namespace
