// The built-ins of services this platform lacks: advertising, clickables and
// rating, the leaderboard service, the social network, phone tiles, Windows 8,
// push notifications and the console, store and video services. Each checks
// or converts its arguments, hands them to an empty platform hook where there
// is one and gives a fixed answer; nothing here keeps state.
#include "Files/Function/Ombra_Functions.h"
#include "Files/Function/Ombra_Internal.h"

#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Runner/Platform_Services.h"
#include "Platform/MemoryManager.h"

namespace {


// --- Advertising, clickables, rating ------------------------------------------------

// Slots are 0 to 4, compared unsigned so negative ones are refused too.
bool SlotOk(int32_t slot)
{
    // The cast turns a negative slot into a huge number, so one comparison covers both ends: -1
    // becomes 4294967295 and fails, 4 passes, 5 fails.
    if (static_cast<uint32_t>(slot) > 4) {
        // Control can come back from the report, so the false returned after it is what makes the
        // callers skip their platform hook.
        RuntimeError_Report("Illegal advertising slot number", false);
        return false;
    }
    return true;
}

// The third argument goes to the hook as given and no slot check is made here. Nothing is written
// to the result, so the script sees whatever the caller had put there.
void F_AdsEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Converting into locals fixes the order as x, y, kind. Inside the hook's argument list the
    // order of the conversions, and so of any errors they raise, would be unspecified.
    const int32_t x = OBGI32(args, 0), y = OBGI32(args, 1), kind = OBGI32(args, 2);
    Platform_EnableAds(x, y, kind);
}

// Shares the hook with F_AdsEnable but reads just the first two arguments and passes 0 as the
// third value, so a change to what 0 means in the hook also changes this built-in.
void F_OmbraEnableAds(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t x = OBGI32(args, 0), y = OBGI32(args, 1);
    Platform_EnableAds(x, y, 0);
}

// The slot is converted first and then range checked; a slot outside 0 to 4 reports the error and
// never reaches the platform.
void F_AdsDisable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t slot = OBGI32(args, 0);
    if (SlotOk(slot))
        Platform_AdsDisable(slot);
}

void F_AdsMove(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The slot is the last argument here, not the first as in the other slot built-ins. All three
    // values are converted before the check, so a bad x or y is met even when the slot is refused
    // too.
    const int32_t x = OBGI32(args, 0), y = OBGI32(args, 1), slot = OBGI32(args, 2);
    if (SlotOk(slot))
        Platform_AdsMove(x, y, slot);
}

// The result is written only when the slot passes. After a refused slot it keeps what the caller
// put in it, so the caller has to supply a sensible default.
void F_AdsDisplayWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t slot = OBGI32(args, 0);
    if (SlotOk(slot))
        RValue_SetReal(&result, Platform_AdsGetDisplayWidth(slot));
}

// Same contract as the width query: the hook's number becomes a real, and a refused slot leaves
// the result as it was.
void F_AdsDisplayHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t slot = OBGI32(args, 0);
    if (SlotOk(slot))
        RValue_SetReal(&result, Platform_AdsGetDisplayHeight(slot));
}

// The hook is a template argument, so each instance is a separate plain function with the built-in
// signature and can be given straight to Function_Add. Only argument 0 is read, whatever count the
// name is registered with.
template <void (*Hook)(const char*)>
void TextHook(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A named local keeps the converted text alive until the hook has returned. A hook that wants
    // the text for longer must make its own copy.
    ArgText text(args, 0);
    Hook(text.c_str());
}

// Converts four texts, first to last, before the hook is called. All four stay alive across the
// call because they are locals of this function.
void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText a(args, 0), b(args, 1), c(args, 2), d(args, 3);
    Platform_ShopLeaveRating(a.c_str(), b.c_str(), c.c_str(), d.c_str());
}

// --- Leaderboard service ---------------------------------------------------------------

void F_OfStart(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The three-argument counterpart of TextHook, for the challenge and social messages. The texts
// reach the hook in script order, so a hook with its parameters in another order would still
// compile but receive them swapped.
template <void (*Hook)(const char*, const char*, const char*)>
void ThreeTextHook(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText a(args, 0), b(args, 1), c(args, 2);
    Hook(a.c_str(), b.c_str(), c.c_str());
}

// Takes no arguments and returns the hook's text to the script.
void F_OfAcceptChallenge(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // This is the one handler here that uses the owned setter; the social ones use
    // RValue_SetString. Which setter is right depends on who owns the text the hook returns, so
    // change the hook and the setter together.
    RValue_SetStringOwned(&result, Platform_OpenfeintAcceptChallenge());
}

// Mixed arguments: an integer first, then a text. The integer is converted before the text and
// passed on with no range check.
void F_OfSendResult(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t outcome = OBGI32(args, 0);
    ArgText text(args, 1);
    Platform_OpenfeintSendResult(outcome, text.c_str());
}

// --- Social network ----------------------------------------------------------------------

void F_FacebookInit(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The hook's answer is stored as a real, the number type scripts get back from the other
    // numeric handlers here too.
    RValue_SetReal(&result, Platform_FacebookInit());
}

// Both arguments are plain integers to this code. They are converted in order and passed on
// unchecked, so any limits on them are for the hook to enforce.
void F_FacebookLogin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t mode = OBGI32(args, 0), permissions = OBGI32(args, 1);
    RValue_SetReal(&result, Platform_FacebookLogin(mode, permissions));
}

void F_FacebookStatus(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Uses the plain string setter, as do the user id and access token handlers, so the three
    // hooks need to follow the same ownership rule for the text they return.
    RValue_SetString(&result, Platform_FacebookStatus());
}

// The two texts come first and the two integers after them. The integers are handed over as they
// are, with no check here that they refer to anything that exists.
void F_FacebookGraphRequest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText path(args, 0), method(args, 1);
    const int32_t parameters = OBGI32(args, 2), map = OBGI32(args, 3);
    RValue_SetReal(&result, Platform_FacebookGraphRequest(path.c_str(), method.c_str(), parameters, map));
}

// Laid out like the graph request but with one text, so the integers sit at positions 1 and 2
// instead of 2 and 3.
void F_FacebookDialog(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText kind(args, 0);
    const int32_t parameters = OBGI32(args, 1), map = OBGI32(args, 2);
    RValue_SetReal(&result, Platform_FacebookDialog(kind.c_str(), parameters, map));
}

void F_FacebookLogout(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_FacebookLogout());
}

void F_FacebookUserId(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, Platform_FacebookUserId());
}

void F_FacebookAccessToken(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, Platform_FacebookAccessToken());
}

// Takes seven texts and passes them on by position. They all have the same type, so the compiler
// cannot catch two that are swapped here or in the hook.
void F_FacebookPostMessage(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Reads args[0] to args[6] without looking at the count, so this handler relies on being
    // registered with exactly seven arguments.
    ArgText a(args, 0), b(args, 1), c(args, 2), d(args, 3), e(args, 4), f(args, 5), g(args, 6);
    RValue_SetReal(&result,
                   Platform_FacebookPostMessage(a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str(), f.c_str(), g.c_str()));
}

// Four texts followed by one integer at position 4, which matches the count of five it is
// registered with.
void F_FacebookSendInvite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText a(args, 0), b(args, 1), c(args, 2), d(args, 3);
    const int32_t map = OBGI32(args, 4);
    RValue_SetReal(&result, Platform_FacebookSendInvite(a.c_str(), b.c_str(), c.c_str(), d.c_str(), map));
}

// --- Phone tiles ---------------------------------------------------------------------------

const char kPhoneUnsupported[] = "Windows Phone functionality not supported on this platform\n";

// One row of the tile table. The name serves both to register the built-in and to fill in the
// usage message, so the two cannot drift apart; the parameter appears only in that message.
struct PhoneTile {
    const char* name;
    const char* parameter;
};
// A row's position is its identity: handler F_PhoneTile<i> reads row i, and registration pairs row
// i with handler i. New rows need a matching entry in kPhoneHandlers.
const PhoneTile kPhoneTiles[] = {
    {"winphone_tile_title", "title"},
    {"winphone_tile_back_title", "title"},
    {"winphone_tile_back_content", "content"},
    {"winphone_tile_back_content_wide", "content"},
    {"winphone_tile_front_image", "filename"},
    {"winphone_tile_front_image_small", "filename"},
    {"winphone_tile_front_image_wide", "filename"},
    {"winphone_tile_back_image", "filename"},
    {"winphone_tile_back_image_wide", "filename"},
    {"winphone_tile_icon_image", "filename"},
    {"winphone_tile_small_icon_image", "filename"},
    {"winphone_tile_small_background_image", "filename"},
};

// Built-in handlers get no word of the name they were called by, so the row number is compiled in.
// That lets one body serve the whole table and still name the right function in its message.
template <int Index>
void F_PhoneTile(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set before the arguments are looked at, so both the accepted and the refused call answer 0.
    RValue_SetReal(&result, 0);
    // The count is tested first, so args[0] is not read when there are no arguments. A number
    // passed to F_PhoneTile<4> prints "incorrect arguments to winphone_tile_front_image( filename
    // )", and no runtime error is raised.
    if (argc == 1 && RValue_Kind(&args[0]) == KIND_STRING)
        dbg_csol->Output("%s", kPhoneUnsupported);
    else
        dbg_csol->Output("incorrect arguments to %s( %s )\n", kPhoneTiles[Index].name, kPhoneTiles[Index].parameter);
}

// Written out by hand because a template argument must be a constant, so the registration loop
// could not form F_PhoneTile<i> from its counter. The indices have to run from 0 upwards without
// gaps or swaps.
constexpr BuiltinHandler kPhoneHandlers[] = {F_PhoneTile<0>, F_PhoneTile<1>, F_PhoneTile<2>,  F_PhoneTile<3>,
                                             F_PhoneTile<4>, F_PhoneTile<5>, F_PhoneTile<6>,  F_PhoneTile<7>,
                                             F_PhoneTile<8>, F_PhoneTile<9>, F_PhoneTile<10>, F_PhoneTile<11>};
// Catches a row added to one array and not the other; both now hold 12. It compares lengths only,
// so two handlers in the wrong order would still compile and print each other's names.
static_assert(sizeof kPhoneHandlers / sizeof kPhoneHandlers[0] == sizeof kPhoneTiles / sizeof kPhoneTiles[0]);

// Prints the notice and ignores its arguments. Unlike the handlers around it, it does not touch
// the result.
void F_PhoneUnsupported(RValue&, CInstance*, CInstance*, int, RValue*) { dbg_csol->Output("%s", kPhoneUnsupported); }

// Answers 0 and prints the notice whatever is passed, with no check of the arguments.
void F_PhoneWideContent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 0);
    dbg_csol->Output("%s", kPhoneUnsupported);
}

// Registered with an open argument count, so the limit of one to nine file names is enforced here.
void F_PhoneCycleImages(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    // The lower bound comes before the type test, which keeps args[0] from being read on an empty
    // call. Only the first argument's type is looked at: nine arguments led by a string pass,
    // while ten, none, or a leading number go on to the usage text.
    if (argc >= 1 && argc <= 9 && RValue_Kind(&args[0]) == KIND_STRING) {
        dbg_csol->Output("%s", kPhoneUnsupported);
        // Leaves before the usage text and the error below, which are for refused calls only.
        return;
    }
    dbg_csol->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    // A refused call here also raises a runtime error, which F_PhoneTile does not do. The result
    // is already 0 by this point.
    RuntimeError_Report("Illegal argument count", false);
}

// --- Windows 8 and push notifications ------------------------------------------------------

void F_Win8(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // One handler stands behind the whole win8_ table, so these calls all answer 0 and print the
    // same line, with their arguments unread.
    RValue_SetReal(&result, 0);
    dbg_csol->Output("Windows8 functionality not supported\n");
}

// Answers 0 with a notice on the console, while the other push built-ins are bound to a shared
// handler instead.
void F_PushLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 0);
    dbg_csol->Output("Push notification functionality not supported on this platform\n");
}

// A row for registering many names that share one handler: the built-in's name and the argument
// count handed to Function_Add.
struct NamedCount {
    const char* name;
    int count;
};

// Used in place of a count for built-ins that take a varying number of arguments. A handler
// registered this way must check argc itself before it reads args, as F_PhoneCycleImages does.
constexpr int kAny = -1;

} // namespace

// Binds the advertising, clickable and rating names. Several have a second Ombra_ name on the same
// handler, so a change to the handler affects both.
void Ombra_RegisterAdvertisingFunctions()
{
    Function_Add("ads_enable", F_AdsEnable, 3, 0);
    // Has its own handler, not F_AdsEnable, because its third argument is not read as the kind.
    Function_Add("Ombra_EnableAds", F_OmbraEnableAds, 5, 0);
    Function_Add("ads_disable", F_AdsDisable, 1, 0);
    Function_Add("Ombra_DisableAds", F_AdsDisable, 1, 0);
    Function_Add("ads_move", F_AdsMove, 3, 0);
    Function_Add("ads_get_display_width", F_AdsDisplayWidth, 1, 0);
    Function_Add("ads_get_display_height", F_AdsDisplayHeight, 1, 0);
    // Naming the hook in the template argument creates the handler, so another one-text service
    // call needs no new function, just a line like this.
    Function_Add("ads_event", TextHook<Platform_AdsEvent>, 1, 0);
    Function_Add("ads_event_preload", TextHook<Platform_AdsEventPreload>, 1, 0);
    Function_Add("ads_setup", TextHook<Platform_AdsSetup>, 2, 0);
    // These names have no platform hook behind them; they go straight to shared handlers declared
    // outside this namespace.
    Function_Add("ads_interstitial_available", Ombra_ResultZero, 0, 0);
    Function_Add("ads_interstitial_display", Ombra_ResultZero, 0, 0);
    Function_Add("ads_engagement_available", Ombra_ResultZero, 1, 0);
    Function_Add("ads_engagement_active", Ombra_ResultZero, 1, 0);
    Function_Add("ads_engagement_launch", Ombra_Untouched, 1, 0);
    Function_Add("ads_set_reward_callback", Ombra_Untouched, 1, 0);
    // The table is an ordinary local and is gone after this function, but the names are string
    // literals and stay valid for the whole run.
    const NamedCount clickables[] = {{"clickable_add", 6},    {"clickable_add_ext", 8}, {"clickable_change", 4},
                                     {"clickable_change_ext", 5}, {"clickable_delete", 1}, {"clickable_exists", 1},
                                     {"clickable_set_style", 2}};
    for (const NamedCount& c : clickables)
        Function_Add(c.name, Ombra_Untouched, c.count, 0);
    Function_Add("shop_leave_rating", F_ShopLeaveRating, 4, 0);
    Function_Add("Ombra_LeaveRating", F_ShopLeaveRating, 4, 0);
}

// Registers each service call under two names, an openfeint_ one and an Ombra_OF_ one. Keep
// handler and count the same within a pair, so scripts get the same behaviour from either name.
void Ombra_RegisterLeaderboardServiceFunctions()
{
    Function_Add("openfeint_start", F_OfStart, 0, 0);
    Function_Add("Ombra_OF_StartDashboard", F_OfStart, 0, 0);
    Function_Add("openfeint_send_challenge", ThreeTextHook<Platform_OpenfeintSendChallenge>, 3, 0);
    Function_Add("Ombra_OF_SendChallenge", ThreeTextHook<Platform_OpenfeintSendChallenge>, 3, 0);
    Function_Add("openfeint_send_invite", TextHook<Platform_OpenfeintSendInvite>, 1, 0);
    Function_Add("Ombra_OF_SendInvite", TextHook<Platform_OpenfeintSendInvite>, 1, 0);
    Function_Add("openfeint_send_social", ThreeTextHook<Platform_OpenfeintSendSocial>, 3, 0);
    Function_Add("Ombra_OF_SendSocial", ThreeTextHook<Platform_OpenfeintSendSocial>, 3, 0);
    Function_Add("openfeint_set_url", TextHook<Platform_OpenfeintSetUrl>, 1, 0);
    Function_Add("Ombra_OF_SetURL", TextHook<Platform_OpenfeintSetUrl>, 1, 0);
    Function_Add("openfeint_accept_challenge", F_OfAcceptChallenge, 0, 0);
    Function_Add("Ombra_OF_AcceptChallenge", F_OfAcceptChallenge, 0, 0);
    Function_Add("openfeint_send_result", F_OfSendResult, 2, 0);
    Function_Add("Ombra_OF_SendChallengeResult", F_OfSendResult, 2, 0);
}

// The counts must cover the highest argument index each handler reads: F_FacebookPostMessage reads
// up to args[6] and so needs 7, and F_FacebookSendInvite reads up to args[4] and needs 5.
void Ombra_RegisterSocialFunctions()
{
    Function_Add("facebook_init", F_FacebookInit, 0, 0);
    Function_Add("facebook_login", F_FacebookLogin, 2, 0);
    Function_Add("facebook_status", F_FacebookStatus, 0, 0);
    Function_Add("facebook_graph_request", F_FacebookGraphRequest, 4, 0);
    Function_Add("facebook_dialog", F_FacebookDialog, 3, 0);
    Function_Add("facebook_logout", F_FacebookLogout, 0, 0);
    Function_Add("facebook_user_id", F_FacebookUserId, 0, 0);
    Function_Add("facebook_accesstoken", F_FacebookAccessToken, 0, 0);
    Function_Add("facebook_launch_offerwall", Ombra_ResultZero, 1, 0);
    Function_Add("facebook_post_message", F_FacebookPostMessage, 7, 0);
    Function_Add("facebook_send_invite", F_FacebookSendInvite, 5, 0);
    Function_Add("facebook_check_permission", Ombra_ResultZero, 1, 0);
    Function_Add("facebook_request_read_permissions", Ombra_ResultZero, 1, 0);
    Function_Add("facebook_request_publish_permissions", Ombra_ResultZero, 1, 0);
    Function_Add("Ombra_GetSessionKey", Ombra_ResultZero, 0, 0);
}

void Ombra_RegisterPhoneTileFunctions()
{
    // Row i supplies the name and entry i the handler. The static_assert above guarantees that
    // both arrays are long enough for the shared index.
    for (size_t i = 0; i < sizeof kPhoneTiles / sizeof kPhoneTiles[0]; ++i)
        Function_Add(kPhoneTiles[i].name, kPhoneHandlers[i], 1, 0);
    Function_Add("winphone_tile_count", F_PhoneUnsupported, 1, 0);
    // Both spellings of the colour built-in share one handler.
    Function_Add("winphone_tile_background_color", F_PhoneUnsupported, 1, 0);
    Function_Add("winphone_tile_background_colour", F_PhoneUnsupported, 1, 0);
    Function_Add("winphone_tile_wide_content", F_PhoneWideContent, 2, 0);
    Function_Add("winphone_tile_cycle_images", F_PhoneCycleImages, kAny, 0);
}

void Ombra_RegisterConsoleFunctions()
{
    // Static, so the long table is not rebuilt on the stack when the function runs. The xboxone_
    // and xboxlive_ rows are not mirror images: xboxlive_user_is_signing_in, for one, has no
    // xboxone_ twin, so edit each set on its own.
    static const NamedCount names[] = {
        {"ps4_share_screenshot_enable", 1}, {"ps4_share_video_enable", 1},
        {"xboxone_get_user_count", 0}, {"xboxone_get_user", 1}, {"xboxone_get_activating_user", 1},
        {"xboxone_user_is_active", 1}, {"xboxone_user_is_guest", 1}, {"xboxone_user_is_signed_in", 1},
        {"xboxone_user_is_remote", 1}, {"xboxone_gamedisplayname_for_user", 1}, {"xboxone_appdisplayname_for_user", 1},
        {"xboxone_user_id_for_user", 1}, {"xboxone_agegroup_for_user", 1}, {"xboxone_gamerscore_for_user", 1},
        {"xboxone_reputation_for_user", 1}, {"xboxone_user_for_pad", 1}, {"xboxone_pad_count_for_user", 1},
        {"xboxone_pad_for_user", 2}, {"xboxone_sponsor_for_user", 2}, {"xboxone_show_account_picker", 2},
        {"xboxone_sprite_add_from_gamerpicture", 4}, {"xboxone_show_profile_card_for_user", 2},
        {"xboxone_generate_player_session_id", 0}, {"xboxone_set_savedata_user", 1}, {"xboxone_get_savedata_user", 0},
        {"xboxone_get_file_error", 0}, {"xboxone_was_terminated", 0}, {"xboxone_is_suspending", 0},
        {"xboxone_is_constrained", 0}, {"xboxone_suspend", 0}, {"xboxone_show_help", 1},
        {"xboxone_check_privilege", 3}, {"xboxone_fire_event", kAny}, {"xboxone_get_stats_for_user", kAny},
        {"xboxone_stats_setup", 2}, {"xboxone_stats_set_stat_real", 3}, {"xboxone_stats_set_stat_int", 3},
        {"xboxone_stats_set_stat_string", 3}, {"xboxone_stats_delete_stat", 2}, {"xboxone_stats_get_stat", 2},
        {"xboxone_stats_get_stat_names", 1}, {"xboxone_stats_add_user", 1}, {"xboxone_stats_remove_user", 1},
        {"xboxone_stats_flush_user", 2}, {"xboxone_stats_get_leaderboard", 6},
        {"xboxone_stats_get_social_leaderboard", 7}, {"xboxone_achievements_set_progress", 3},
        {"xboxone_set_rich_presence", 3}, {"xboxone_matchmaking_create", 4}, {"xboxone_matchmaking_find", 3},
        {"xboxone_matchmaking_start", 1}, {"xboxone_matchmaking_stop", 1},
        {"xboxone_matchmaking_session_get_users", 1}, {"xboxone_matchmaking_session_leave", 1},
        {"xboxone_matchmaking_send_invites", 3}, {"xboxone_matchmaking_set_joinable_session", 2},
        {"xboxone_matchmaking_join_invite", 4}, {"xboxone_matchmaking_join_session", 3},
        {"xboxone_chat_add_user_to_channel", 2}, {"xboxone_chat_remove_user_from_channel", 2},
        {"xboxone_chat_set_muted", 1}, {"xboxone_set_service_configuration_id", 1},
        {"xboxone_read_player_leaderboard", 4},
        {"xboxlive_get_user_count", 0}, {"xboxlive_get_user", 1}, {"xboxlive_get_activating_user", 1},
        {"xboxlive_user_is_active", 1}, {"xboxlive_user_is_guest", 1}, {"xboxlive_user_is_signed_in", 1},
        {"xboxlive_user_is_signing_in", 1}, {"xboxlive_user_is_remote", 1},
        {"xboxlive_gamedisplayname_for_user", 1}, {"xboxlive_appdisplayname_for_user", 1},
        {"xboxlive_gamertag_for_user", kAny}, {"xboxlive_user_id_for_user", 1}, {"xboxlive_agegroup_for_user", 1},
        {"xboxlive_gamerscore_for_user", 1}, {"xboxlive_reputation_for_user", 1}, {"xboxlive_user_for_pad", 1},
        {"xboxlive_pad_count_for_user", 1}, {"xboxlive_pad_for_user", 2}, {"xboxlive_sponsor_for_user", 2},
        {"xboxlive_show_account_picker", 2}, {"xboxlive_sprite_add_from_gamerpicture", 4},
        {"xboxlive_show_profile_card_for_user", 2}, {"xboxlive_generate_player_session_id", 0},
        {"xboxlive_read_player_leaderboard", 4}, {"xboxlive_set_savedata_user", 1},
        {"xboxlive_get_savedata_user", 0}, {"xboxlive_get_file_error", 0}, {"xboxlive_fire_event", kAny},
        {"xboxlive_get_stats_for_user", kAny}, {"xboxlive_stats_setup", 2}, {"xboxlive_stats_set_stat_real", 3},
        {"xboxlive_stats_set_stat_int", 3}, {"xboxlive_stats_set_stat_string", 3}, {"xboxlive_stats_delete_stat", 2},
        {"xboxlive_stats_get_stat", 2}, {"xboxlive_stats_get_stat_names", 1}, {"xboxlive_stats_add_user", 1},
        {"xboxlive_stats_remove_user", 1}, {"xboxlive_stats_flush_user", 2}, {"xboxlive_stats_get_leaderboard", 6},
        {"xboxlive_stats_get_social_leaderboard", 7}, {"xboxlive_achievements_set_progress", 3},
        {"xboxlive_set_rich_presence", 3}, {"xboxlive_matchmaking_create", 4}, {"xboxlive_matchmaking_find", 3},
        {"xboxlive_matchmaking_start", 1}, {"xboxlive_matchmaking_stop", 1},
        {"xboxlive_matchmaking_session_get_users", 1}, {"xboxlive_matchmaking_session_leave", 1},
        {"xboxlive_matchmaking_send_invites", 3}, {"xboxlive_matchmaking_set_joinable_session", 2},
        {"xboxlive_matchmaking_join_invite", 4}, {"xboxlive_matchmaking_join_session", 3},
        {"xboxlive_chat_add_user_to_channel", 2}, {"xboxlive_chat_remove_user_from_channel", 2},
        {"xboxlive_chat_set_muted", 2}, {"xboxlive_set_service_configuration_id", 1},
        {"uwp_was_terminated", 0}, {"uwp_is_suspending", 0}, {"uwp_is_constrained", 0}, {"uwp_suspend", 0},
        {"uwp_show_help", 1}, {"uwp_check_privilege", 3},
        {"psn_get_leaderboard_score_range", 4}, {"psn_default_user_name", 0}, {"psn_name_for_pad", 1},
        {"psn_unlock_trophy", 2}, {"psn_get_trophy_unlock_state", 1}, {"psn_init_np_libs", 3},
        {"psn_exit_np_libs", 0}, {"psn_get_leaderboard_score", 2}, {"psn_post_leaderboard_score", 3},
        {"psn_post_leaderboard_score_comment", 4}, {"psn_check_np_availability", 2}, {"psn_tick_error_dialog", 0},
        {"psn_get_friends_scores", 4}, {"psn_name_for_user", 1}, {"psn_default_user", 0}, {"psn_user_for_pad", 1},
        {"psn_set_content_restriction", 1}, {"psn_load_modules", 0}, {"psn_get_avatar_url", 1},
        {"psn_get_tus_data", 2}, {"psn_set_tus_data", 4}, {"psn_get_tus_variable", 2}, {"psn_set_tus_variable", 3},
        {"psn_delete_tus_data", 2}, {"psn_content_restriction_add", 2}, {"psn_net_check", 1},
        {"psn_setup_trophies", 0}, {"psn_tick", 0}, {"psn_init_trophy", 1}, {"psn_np_status", 1},
        {"psn_show_error_dialog", 1}, {"psn_check_free_space", 2},
        {"matchmaking_reset_create_params", 0}, {"matchmaking_add_create_param", 2},
        {"matchmaking_session_create", 2}, {"matchmaking_session_get_users", 1}, {"matchmaking_session_get_owner", 1},
        {"matchmaking_session_set_closed", 1}, {"matchmaking_session_set_open", 1},
        {"matchmaking_session_set_hidden", 1}, {"matchmaking_reset_find_params", 0}, {"matchmaking_add_find_param", 3},
        {"matchmaking_session_find", 0}, {"matchmaking_session_join", 1}, {"matchmaking_session_leave", 1},
        {"matchmaking_session_update", 1}, {"matchmaking_start", 2}, {"matchmaking_stop", 0},
        {"matchmaking_session_invite_start", 1}, {"matchmaking_send_invites_no_ui", 4},
        {"matchmaking_send_invites", 3}, {"matchmaking_tick_invites", 0}, {"matchmaking_join_invite", 1},
        {"video_open", 1}, {"video_close", 0}, {"video_draw", 0}, {"video_set_volume", 1},
    };
    // All these names share one handler, so no row can behave differently from the rest. To give a
    // name its own handler, take its row out of the table so that it is not registered twice. This
    // is also the one group that passes 1, not 0, as the last argument.
    for (const NamedCount& n : names)
        Function_Add(n.name, Ombra_ResultMinusOne, n.count, 1);
}

void Win8_RegisterFunctions()
{
    static const NamedCount names[] = {
        {"win8_livetile_tile_notification", 4}, {"win8_livetile_tile_clear", 0},
        {"win8_livetile_badge_notification", 1}, {"win8_livetile_badge_clear", 0},
        {"win8_livetile_queue_enable", 1}, {"win8_appbar_enable", 1}, {"win8_appbar_add_element", 6},
        {"win8_appbar_remove_element", 1}, {"win8_share_image", 3}, {"win8_share_screenshot", 2},
        {"win8_share_file", 3}, {"win8_share_url", 3}, {"win8_share_text", 3},
        {"win8_settingscharm_add_entry", 2}, {"win8_settingscharm_add_html_entry", 3},
        {"win8_settingscharm_add_xaml_entry", 4}, {"win8_settingscharm_set_xaml_property", 4},
        {"win8_settingscharm_get_xaml_property", 3}, {"win8_settingscharm_remove_entry", 1},
        {"win8_search_enable", 1}, {"win8_search_disable", 0}, {"win8_search_add_suggestions", 1},
        {"win8_device_touchscreen_available", 0}, {"win8_secondarytile_pin", 8}, {"win8_secondarytile_delete", 1},
        {"win8_secondarytile_badge_notification", 2}, {"win8_livetile_notification_begin", 1},
        {"win8_livetile_notification_secondary_begin", 2}, {"win8_livetile_notification_expiry", 1},
        {"win8_livetile_notification_tag", 1}, {"win8_livetile_notification_text_add", 1},
        {"win8_livetile_notification_image_add", 1}, {"win8_livetile_notification_end", 0},
    };
    // Differs from the console loop in its handler: these calls print a notice and answer 0.
    for (const NamedCount& n : names)
        Function_Add(n.name, F_Win8, n.count, 0);
}

// The three queries and cancel calls share Ombra_ResultMinusOne, so they print no notice from this
// code, unlike push_local_notification.
void Push_RegisterFunctions()
{
    // Goes to the silent console, not the dbg_csol that the unsupported notices use.
    silent_csol->Output("InitPushFunctions...");
    Function_Add("push_local_notification", F_PushLocalNotification, 4, 0);
    Function_Add("push_get_first_local_notification", Ombra_ResultMinusOne, 1, 0);
    Function_Add("push_get_next_local_notification", Ombra_ResultMinusOne, 1, 0);
    Function_Add("push_cancel_local_notification", Ombra_ResultMinusOne, 1, 0);
}
