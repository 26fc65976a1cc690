// The steam_* built-ins: each answers its not-initialised value while the
// layer is off (or the interface it needs is missing), else calls the layer.
#include "Files/Steam/Steam_Functions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Steam/Steam_Internal.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Steam/steam_remotestorage.h"
#include "Files/Steam/steam_ugc.h"

namespace {

// Ids and handles go out as 64-bit integers because a double holds whole numbers exactly only up
// to 2^53: 9007199254740993 would come back as 9007199254740992, a different id.
void SetInt64(RValue& result, int64_t value)
{
    // Whatever the result held is released first; once the payload and kind are overwritten, the
    // old contents could no longer be found to free them.
    RValue_Free(&result);
    result.v64 = value;
    result.flags = 0;
    result.kind = KIND_INT64;
}

// Tells only whether the layer runs. Handlers that depend on a particular interface combine it
// with a pointer test through Has.
bool On() { return Steam_IsInitialised(); }
// The layer runs and the interface is present.
bool Has(const void* api) { return On() && api != nullptr; }
// This accessor and the three below may be called while the layer is off: they test
// g_SteamInterfaces before reading it. That matters because Has(Storage()) evaluates its argument
// before Has gets to ask On().
const SteamRemoteStorageApi* Storage() { return g_SteamInterfaces ? g_SteamInterfaces->remoteStorage : nullptr; }
const SteamFriendsApi* Friends() { return g_SteamInterfaces ? g_SteamInterfaces->friends : nullptr; }
const SteamUserStatsApi* Stats() { return g_SteamInterfaces ? g_SteamInterfaces->userStats : nullptr; }
// Returned untyped because it is only compared with null; the screenshot itself goes through
// Screenshots_Send.
const void* Screens() { return g_SteamInterfaces ? g_SteamInterfaces->screenshots : nullptr; }

// Gives each handler the one signature that kNames stores. The two instances and the argument
// count are left unnamed, so a handler can't check how many arguments came; it may index args only
// below the count in its kNames row. The macro can follow a template header, which the workshop
// handlers use.
#define STEAM_BUILTIN(name) void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int, [[maybe_unused]] RValue* args)

// --- Overlay, user, application -------------------------------------------------------------

STEAM_BUILTIN(F_ActivateOverlay)
{
    RValue_SetReal(&result, On() ? Overlay_Activate(OBGI32(args, 0)) : -1);
}
STEAM_BUILTIN(F_IsOverlayEnabled) { RValue_SetReal(&result, On() ? Overlay_Enabled() : -1); }
STEAM_BUILTIN(F_IsOverlayActivated) { RValue_SetReal(&result, On() ? Overlay_Activated() : -1); }
// Keep the call and its c_str() in one expression: a string returned by value lives only until the
// end of this statement, and its text would dangle if the pointer were stored first.
STEAM_BUILTIN(F_GetPersonaName) { RValue_SetString(&result, On() ? Friends_PersonaName().c_str() : ""); }
// The one query here that answers 0 rather than -1 while the layer is off, so a script can use it
// directly as a condition.
STEAM_BUILTIN(F_Initialised) { RValue_SetReal(&result, On() ? 1 : 0); }

// --- Cloud ------------------------------------------------------------------------------------

STEAM_BUILTIN(F_CloudEnabledForApp) { RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_CloudEnabledForApp() : -1); }
STEAM_BUILTIN(F_CloudEnabledForAccount)
{
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_CloudEnabledForAccount() : -1);
}
STEAM_BUILTIN(F_FilePersisted)
{
    // The argument is converted before the layer is tested, here and in the other handlers that
    // take a name, so the conversion runs even when the answer will be -1.
    ArgText name(args, 0);
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_FilePersisted(name.c_str()) : -1);
}
// Total and free space come from the same call; true selects the total and false, in the next
// handler, the free part.
STEAM_BUILTIN(F_QuotaTotal) { RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_Quota(true) : -1); }
STEAM_BUILTIN(F_QuotaFree) { RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_Quota(false) : -1); }

// The size is bounded by the text given: bytes past its end are never read.
STEAM_BUILTIN(F_FileWrite)
{
    ArgText name(args, 0), text(args, 1);
    const int32_t size = OBGI32(args, 2);
    if (!Has(Storage())) {
        RValue_SetReal(&result, -1);
        return;
    }
    // The length ends at the first zero byte, so a text with one inside is written only up to it.
    const int64_t length = int64_t(std::strlen(text.c_str()));
    // The upper limit is the smaller of the text length and INT32_MAX, which also makes the
    // narrowing to 32 bits exact. For the text "hello", a size of 3 writes 3 bytes, 10 is cut to
    // 5, and -1 becomes 0.
    const int32_t bounded = int32_t(std::clamp<int64_t>(size, 0, std::min<int64_t>(length, INT32_MAX)));
    RValue_SetReal(&result, RemoteStorage_WriteFile(name.c_str(), text.c_str(), bounded));
}
STEAM_BUILTIN(F_FileWriteFile)
{
    ArgText cloud(args, 0), local(args, 1);
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_WriteLocalFile(cloud.c_str(), local.c_str()) : -1);
}
// A failed read and an empty file both give "", so a script that has to tell them apart needs
// steam_file_exists. The contents are handed on as a C string and therefore end at the first zero
// byte.
STEAM_BUILTIN(F_FileRead)
{
    ArgText name(args, 0);
    std::string text;
    if (Has(Storage()) && RemoteStorage_ReadFile(name.c_str(), &text))
        RValue_SetString(&result, text.c_str());
    else
        RValue_SetString(&result, "");
}
STEAM_BUILTIN(F_FileDelete)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_FileDelete(name.c_str()) : -1);
}
STEAM_BUILTIN(F_FileExists)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_FileExists(name.c_str()) : -1);
}
STEAM_BUILTIN(F_FileSize)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_FileSize(name.c_str()) : -1);
}
STEAM_BUILTIN(F_FileShare)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_ShareFile(name.c_str()) : -1);
}
STEAM_BUILTIN(F_PublishWorkshopFile)
{
    // The order of the four texts is fixed by the script call: file, preview, title, description.
    // They are passed on in that same order.
    ArgText file(args, 0), preview(args, 1), title(args, 2), description(args, 3);
    RValue_SetReal(&result, Has(Storage()) ? RemoteStorage_PublishWorkshopFile(file.c_str(), preview.c_str(),
                                                                                title.c_str(), description.c_str())
                                           : -1);
}

// --- Screenshots, user ------------------------------------------------------------------------

STEAM_BUILTIN(F_IsScreenshotRequested) { RValue_SetReal(&result, On() ? Screenshots_TakeRequested() : -1); }
STEAM_BUILTIN(F_SendScreenshot)
{
    ArgText file(args, 0);
    const int32_t width = OBGI32(args, 1), height = OBGI32(args, 2);
    RValue_SetReal(&result, Has(Screens()) ? Screenshots_Send(file.c_str(), width, height) : -1);
}
STEAM_BUILTIN(F_IsUserLoggedOn) { RValue_SetReal(&result, On() ? User_LoggedOn() : -1); }
// The unsigned id is reinterpreted as signed without losing bits. While the layer is off the
// result is -1, still of the 64-bit kind.
STEAM_BUILTIN(F_GetUserSteamId) { SetInt64(result, On() ? int64_t(User_SteamId()) : -1); }
STEAM_BUILTIN(F_CurrentGameLanguage) { RValue_SetString(&result, On() ? Apps_CurrentLanguage().c_str() : ""); }
STEAM_BUILTIN(F_AvailableLanguages) { RValue_SetString(&result, On() ? Apps_AvailableLanguages().c_str() : ""); }
STEAM_BUILTIN(F_ActivateOverlayBrowser)
{
    ArgText url(args, 0);
    // The overlay calls from here on, and the persona name request, answer 0 instead of -1 when
    // the layer or the friends interface is absent. steam_activate_overlay keeps -1.
    RValue_SetReal(&result, Has(Friends()) ? Overlay_ActivateBrowser(url.c_str()) : 0);
}
STEAM_BUILTIN(F_ActivateOverlayUser)
{
    ArgText dialog(args, 0);
    // Read as 64 bits, since a Steam id doesn't fit in 32. The cast to unsigned below keeps the
    // bit pattern.
    const int64_t id = OBGI64(args, 1);
    RValue_SetReal(&result, Has(Friends()) ? Overlay_ActivateUser(dialog.c_str(), uint64_t(id)) : 0);
}
STEAM_BUILTIN(F_ActivateOverlayStore)
{
    const int32_t app = OBGI32(args, 0);
    RValue_SetReal(&result, Has(Friends()) ? Overlay_ActivateStore(uint32_t(app)) : 0);
}
// The answer is the number from the request, not the name; steam_get_persona_name is the one that
// gives a text, and it takes no id.
STEAM_BUILTIN(F_GetUserPersonaName)
{
    const int64_t id = OBGI64(args, 0);
    RValue_SetReal(&result, Has(Friends()) ? Friends_RequestPersonaName(uint64_t(id)) : 0);
}

// --- Statistics and achievements --------------------------------------------------------------

STEAM_BUILTIN(F_SetAchievement)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, On() ? Steam_SetAchievement(name.c_str()) : -1);
}
STEAM_BUILTIN(F_GetAchievement)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, On() ? Steam_GetAchievement(name.c_str()) : -1);
}
STEAM_BUILTIN(F_ClearAchievement)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, On() ? Steam_ClearAchievement(name.c_str()) : -1);
}
STEAM_BUILTIN(F_SetStatInt)
{
    ArgText name(args, 0);
    const int32_t value = OBGI32(args, 1);
    RValue_SetReal(&result, On() ? Steam_SetStatInt(name.c_str(), value) : -1);
}
STEAM_BUILTIN(F_SetStatFloat)
{
    ArgText name(args, 0);
    const double value = OBGR(args, 1);
    RValue_SetReal(&result, On() ? Steam_SetStatFloat(name.c_str(), value) : -1);
}
// The average is described by two numbers, a count and the duration it was gathered over. Both are
// read as doubles, so fractions of either survive.
STEAM_BUILTIN(F_SetStatAvgRate)
{
    ArgText name(args, 0);
    const double count = OBGR(args, 1), duration = OBGR(args, 2);
    RValue_SetReal(&result, On() ? Steam_SetStatAvgRate(name.c_str(), count, duration) : -1);
}
STEAM_BUILTIN(F_GetStatInt)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, On() ? Steam_GetStatInt(name.c_str()) : -1);
}
// Serves two names in kNames: steam_get_stat_float and steam_get_stat_avg_rate. A change here
// alters both.
STEAM_BUILTIN(F_GetStatFloat)
{
    ArgText name(args, 0);
    RValue_SetReal(&result, On() ? Steam_GetStatFloat(name.c_str()) : -1);
}
// Both resets leave the result undefined, also while the layer runs.
STEAM_BUILTIN(F_ResetAllStats)
{
    // result isn't written on either path, so no -1 signals that the layer was off. The flag
    // passed on is the only difference between the two resets.
    if (On())
        Steam_ResetAllStats(false);
}
STEAM_BUILTIN(F_ResetAllStatsAchievements)
{
    if (On())
        Steam_ResetAllStats(true);
}
STEAM_BUILTIN(F_StatsReady) { RValue_SetReal(&result, On() ? Steam_StatsReady() : -1); }

// --- Leaderboards -----------------------------------------------------------------------------

bool BoardsUsable() { return Has(Stats()); }

// Sort and display are passed on as plain integers with no range check at this level.
STEAM_BUILTIN(F_CreateLeaderboard)
{
    ArgText name(args, 0);
    const int32_t sort = OBGI32(args, 1), display = OBGI32(args, 2);
    RValue_SetReal(&result, BoardsUsable() ? Leaderboard_FindOrCreate(name.c_str(), sort, display) : -1);
}

// Shared body of the four score uploads. The arguments are packed without gaps: name, score, then
// the buffer if there is one, then the force flag if there is one.
void Upload(RValue& result, RValue* args, bool withBuffer, bool withForce)
{
    ArgText name(args, 0);
    const int32_t score = OBGI32(args, 1);
    // -1 stands for no buffer. Reading args[2] regardless would go past the two arguments of
    // steam_upload_score, and would take the force flag for a buffer in steam_upload_score_ext.
    const int32_t buffer = withBuffer ? OBGI32(args, 2) : -1;
    // The flag moves with the buffer: index 2 in steam_upload_score_ext, index 3 in
    // steam_upload_score_buffer_ext. When withForce is false, && stops before any argument is read
    // and force is false.
    const bool force = withForce && OBGB(args, withBuffer ? 3 : 2);
    RValue_SetReal(&result, BoardsUsable() ? Leaderboard_UploadScore(name.c_str(), score, buffer, force) : -1);
}
STEAM_BUILTIN(F_UploadScore) { Upload(result, args, false, false); }
STEAM_BUILTIN(F_UploadScoreBuffer) { Upload(result, args, true, false); }
STEAM_BUILTIN(F_UploadScoreExt) { Upload(result, args, false, true); }
STEAM_BUILTIN(F_UploadScoreBufferExt) { Upload(result, args, true, true); }

// Shared body of the three downloads, told apart by type: 0 for the plain range, 1 for the range
// around the user, 2 for friends.
void Download(RValue& result, RValue* args, int32_t type)
{
    ArgText name(args, 0);
    // The friends download is registered with the name as its sole argument, so args[1] and
    // args[2] must not be touched and the range becomes 0 to 0. For the other types, a call with 1
    // and 10 passes start 1 and end 10.
    const int32_t start = type == 2 ? 0 : OBGI32(args, 1), end = type == 2 ? 0 : OBGI32(args, 2);
    RValue_SetReal(&result, BoardsUsable() ? Leaderboard_DownloadScores(name.c_str(), type, start, end) : -1);
}
STEAM_BUILTIN(F_DownloadScoresAroundUser) { Download(result, args, 1); }
STEAM_BUILTIN(F_DownloadScores) { Download(result, args, 0); }
STEAM_BUILTIN(F_DownloadFriendsScores) { Download(result, args, 2); }

STEAM_BUILTIN(F_GetAppId) { RValue_SetReal(&result, On() ? Utils_AppId() : -1); }
STEAM_BUILTIN(F_GetUserAccountId) { RValue_SetReal(&result, On() ? User_AccountId() : -1); }

// --- Workshop ----------------------------------------------------------------------------------

bool UgcUsable() { return On() && Steam_UGC_Available(); }

// Needs the remote-storage interface as well as the workshop one. && binds tighter than ?:, so the
// lack of either gives -1.
STEAM_BUILTIN(F_UgcDownload)
{
    const int64_t ugc = OBGI64(args, 0);
    ArgText destination(args, 1);
    RValue_SetReal(&result, UgcUsable() && Storage() ? UGC_Download(uint64_t(ugc), destination.c_str()) : -1);
}
STEAM_BUILTIN(F_UgcCreateItem)
{
    // The app id is read as a signed 32-bit number and then cast, which keeps its bits: -1 would
    // arrive as 4294967295.
    const int32_t app = OBGI32(args, 0), type = OBGI32(args, 1);
    RValue_SetReal(&result, UgcUsable() ? UGC_CreateItem(uint32_t(app), type) : -1);
}
// Undefined while the layer is off.
STEAM_BUILTIN(F_UgcStartItemUpdate)
{
    const int32_t app = OBGI32(args, 0);
    const int64_t id = OBGI64(args, 1);
    // With no else branch, result stays as the caller left it, also when the layer runs but the
    // workshop interface isn't available. The handle goes out as a 64-bit integer because the item
    // setters take it back through OBGI64.
    if (UgcUsable())
        SetInt64(result, int64_t(UGC_StartItemUpdate(uint32_t(app), uint64_t(id))));
}

// One body for the calls that take an update handle and a text: title, description, content,
// preview, and the submit call with its closing text. The target is a template argument, so each
// use in kNames is a separate plain function that fits BuiltinHandler without carrying any state.
template <double (*Set)(uint64_t, const char*)>
STEAM_BUILTIN(F_UgcSetText)
{
    const int64_t handle = OBGI64(args, 0);
    ArgText text(args, 1);
    RValue_SetReal(&result, UgcUsable() ? Set(uint64_t(handle), text.c_str()) : -1);
}
STEAM_BUILTIN(F_UgcSetVisibility)
{
    const int64_t handle = OBGI64(args, 0);
    const int32_t visibility = OBGI32(args, 1);
    RValue_SetReal(&result, UgcUsable() ? UGC_SetItemVisibility(uint64_t(handle), visibility) : -1);
}
// The texts are the string elements of the array's first row, in order.
STEAM_BUILTIN(F_UgcSetTags)
{
    const int64_t handle = OBGI64(args, 0);
    std::vector<std::string> tags;
    // rowCount is tested before rows[0] is read, as an array may have no rows. An argument that
    // isn't an array passes too, leaving the tag list empty.
    if (RValue_Kind(&args[1]) == KIND_ARRAY && args[1].pRefArray && args[1].pRefArray->rowCount > 0) {
        const RefArrayRow& row = args[1].pRefArray->rows[0];
        // Elements that aren't strings are skipped without an error, so the array "a", 5, "b"
        // gives the tags "a" and "b". Each text is copied into the vector, which then no longer
        // depends on the script's array.
        for (int32_t i = 0; i < row.length; ++i)
            if (const char* text = RValue_Kind(&row.values[i]) == KIND_STRING ? RValue_GetStringText(&row.values[i]) : nullptr)
                tags.emplace_back(text);
    }
    // An empty list is still passed on; it isn't treated as a failure here.
    RValue_SetReal(&result, UgcUsable() ? UGC_SetItemTags(uint64_t(handle), tags) : -1);
}
STEAM_BUILTIN(F_UgcUpdateProgress)
{
    const int64_t handle = OBGI64(args, 0);
    const int32_t map = OBGI32(args, 1);
    RValue_SetReal(&result, UgcUsable() ? UGC_GetItemUpdateProgress(uint64_t(handle), map) : -1);
}
// One body for the calls that need only an item id; kNames uses it to subscribe and to
// unsubscribe.
template <double (*Act)(uint64_t)>
STEAM_BUILTIN(F_UgcItem)
{
    const int64_t id = OBGI64(args, 0);
    RValue_SetReal(&result, UgcUsable() ? Act(uint64_t(id)) : -1);
}
// As F_UgcItem, with a map number as second argument. The returned number is the script's direct
// result; the map is only passed along.
template <double (*Act)(uint64_t, int32_t)>
STEAM_BUILTIN(F_UgcItemMap)
{
    const int64_t id = OBGI64(args, 0);
    const int32_t map = OBGI32(args, 1);
    RValue_SetReal(&result, UgcUsable() ? Act(uint64_t(id), map) : -1);
}
STEAM_BUILTIN(F_UgcNumSubscribed) { RValue_SetReal(&result, UgcUsable() ? UGC_NumSubscribedItems() : -1); }
STEAM_BUILTIN(F_UgcSubscribedItems)
{
    const int32_t list = OBGI32(args, 0);
    RValue_SetReal(&result, UgcUsable() ? UGC_GetSubscribedItems(list) : -1);
}
STEAM_BUILTIN(F_UgcRequestDetails)
{
    const int64_t id = OBGI64(args, 0);
    // Cast to unsigned below, so a negative age turns into a very large one: -1 becomes
    // 4294967295.
    const int32_t age = OBGI32(args, 1);
    RValue_SetReal(&result, UgcUsable() ? UGC_RequestItemDetails(uint64_t(id), uint32_t(age)) : -1);
}
// The query handle is returned as a 64-bit integer so that the filter calls and
// steam_ugc_send_query receive the same bits. A script creates the query, sets its filters, then
// sends it; -1 means there is no query to use.
STEAM_BUILTIN(F_UgcQueryUser)
{
    const int32_t list = OBGI32(args, 0), matching = OBGI32(args, 1), sort = OBGI32(args, 2), page = OBGI32(args, 3);
    SetInt64(result, UgcUsable() ? int64_t(UGC_CreateQueryUser(list, matching, sort, uint32_t(page))) : -1);
}
// The first four arguments match the short form. The three added ids follow in the order account,
// creator, consumer, and are cast to unsigned like the page.
STEAM_BUILTIN(F_UgcQueryUserEx)
{
    const int32_t list = OBGI32(args, 0), matching = OBGI32(args, 1), sort = OBGI32(args, 2), page = OBGI32(args, 3);
    const int32_t account = OBGI32(args, 4), creator = OBGI32(args, 5), consumer = OBGI32(args, 6);
    SetInt64(result, UgcUsable() ? int64_t(UGC_CreateQueryUserEx(list, matching, sort, uint32_t(page), uint32_t(account),
                                                                 uint32_t(creator), uint32_t(consumer)))
                                 : -1);
}
STEAM_BUILTIN(F_UgcQueryAll)
{
    const int32_t type = OBGI32(args, 0), matching = OBGI32(args, 1), page = OBGI32(args, 2);
    SetInt64(result, UgcUsable() ? int64_t(UGC_CreateQueryAll(type, matching, uint32_t(page))) : -1);
}
// Here the added ids start at index 3, not 4, because this query takes neither a list nor a
// separate sort, and there is no account id.
STEAM_BUILTIN(F_UgcQueryAllEx)
{
    const int32_t type = OBGI32(args, 0), matching = OBGI32(args, 1), page = OBGI32(args, 2);
    const int32_t creator = OBGI32(args, 3), consumer = OBGI32(args, 4);
    SetInt64(result, UgcUsable() ? int64_t(UGC_CreateQueryAllEx(type, matching, uint32_t(page), uint32_t(creator),
                                                                uint32_t(consumer)))
                                 : -1);
}
// One body for the query options. Filter picks the option and Text says whether the second
// argument is a text or a number; both are fixed at compile time for each row of kNames.
template <UgcFilter Filter, bool Text>
STEAM_BUILTIN(F_UgcFilter)
{
    const int64_t query = OBGI64(args, 0);
    ArgText text(args, 1);
    // Both forms go to UGC_QueryFilter, and Filter decides which one counts. For trend days of 7,
    // value is 7; for a required tag, value is 0 and the argument isn't read as a number, which it
    // need not be.
    const int64_t value = Text ? 0 : OBGI32(args, 1);
    RValue_SetReal(&result, UgcUsable() ? UGC_QueryFilter(uint64_t(query), Filter, text.c_str(), value) : -1);
}
STEAM_BUILTIN(F_UgcSendQuery)
{
    const int64_t query = OBGI64(args, 0);
    RValue_SetReal(&result, UgcUsable() ? UGC_SendQuery(uint64_t(query)) : -1);
}

#undef STEAM_BUILTIN

// One row of the registration table.
struct SteamName {
    const char* name;
    // The number of arguments the name is registered with. It must be greater than the highest
    // args index its handler reads, as the handler can't test this itself.
    int count;
    BuiltinHandler handler;
};

// Ties script names to handlers. A handler may appear more than once, and template handlers appear
// once for each function or filter they are built with. Since the signatures are alike, the
// compiler won't notice a name paired with the wrong handler.
const SteamName kNames[] = {
    {"steam_activate_overlay", 1, F_ActivateOverlay},
    {"steam_is_overlay_enabled", 0, F_IsOverlayEnabled},
    {"steam_is_overlay_activated", 0, F_IsOverlayActivated},
    {"steam_get_persona_name", 0, F_GetPersonaName},
    {"steam_initialised", 0, F_Initialised},
    {"steam_is_cloud_enabled_for_app", 0, F_CloudEnabledForApp},
    {"steam_is_cloud_enabled_for_account", 0, F_CloudEnabledForAccount},
    {"steam_file_persisted", 1, F_FilePersisted},
    {"steam_get_quota_total", 0, F_QuotaTotal},
    {"steam_get_quota_free", 0, F_QuotaFree},
    {"steam_file_write", 3, F_FileWrite},
    {"steam_file_write_file", 2, F_FileWriteFile},
    {"steam_file_read", 1, F_FileRead},
    {"steam_file_delete", 1, F_FileDelete},
    {"steam_file_exists", 1, F_FileExists},
    {"steam_file_size", 1, F_FileSize},
    {"steam_file_share", 1, F_FileShare},
    {"steam_publish_workshop_file", 4, F_PublishWorkshopFile},
    {"steam_is_screenshot_requested", 0, F_IsScreenshotRequested},
    {"steam_send_screenshot", 3, F_SendScreenshot},
    {"steam_is_user_logged_on", 0, F_IsUserLoggedOn},
    {"steam_get_user_steam_id", 0, F_GetUserSteamId},
    {"steam_current_game_language", 1, F_CurrentGameLanguage},
    {"steam_available_languages", 1, F_AvailableLanguages},
    {"steam_activate_overlay_browser", 1, F_ActivateOverlayBrowser},
    {"steam_activate_overlay_user", 2, F_ActivateOverlayUser},
    {"steam_activate_overlay_store", 1, F_ActivateOverlayStore},
    {"steam_get_user_persona_name", 1, F_GetUserPersonaName},
    {"steam_set_achievement", 1, F_SetAchievement},
    {"steam_get_achievement", 1, F_GetAchievement},
    {"steam_clear_achievement", 1, F_ClearAchievement},
    {"steam_set_stat_int", 2, F_SetStatInt},
    {"steam_set_stat_float", 2, F_SetStatFloat},
    {"steam_set_stat_avg_rate", 3, F_SetStatAvgRate},
    {"steam_get_stat_int", 1, F_GetStatInt},
    {"steam_get_stat_float", 1, F_GetStatFloat},
    {"steam_get_stat_avg_rate", 1, F_GetStatFloat},
    {"steam_reset_all_stats", 0, F_ResetAllStats},
    {"steam_reset_all_stats_achievements", 0, F_ResetAllStatsAchievements},
    {"steam_stats_ready", 0, F_StatsReady},
    {"steam_create_leaderboard", 3, F_CreateLeaderboard},
    {"steam_upload_score", 2, F_UploadScore},
    {"steam_download_scores_around_user", 3, F_DownloadScoresAroundUser},
    {"steam_download_scores", 3, F_DownloadScores},
    {"steam_download_friends_scores", 1, F_DownloadFriendsScores},
    {"steam_upload_score_buffer", 3, F_UploadScoreBuffer},
    {"steam_upload_score_ext", 3, F_UploadScoreExt},
    {"steam_upload_score_buffer_ext", 4, F_UploadScoreBufferExt},
    {"steam_get_app_id", 0, F_GetAppId},
    {"steam_get_user_account_id", 0, F_GetUserAccountId},
    {"steam_ugc_download", 2, F_UgcDownload},
    {"steam_ugc_create_item", 2, F_UgcCreateItem},
    {"steam_ugc_start_item_update", 2, F_UgcStartItemUpdate},
    {"steam_ugc_set_item_title", 2, F_UgcSetText<UGC_SetItemTitle>},
    {"steam_ugc_set_item_description", 2, F_UgcSetText<UGC_SetItemDescription>},
    {"steam_ugc_set_item_visibility", 2, F_UgcSetVisibility},
    {"steam_ugc_set_item_tags", 2, F_UgcSetTags},
    {"steam_ugc_set_item_content", 2, F_UgcSetText<UGC_SetItemContent>},
    {"steam_ugc_set_item_preview", 2, F_UgcSetText<UGC_SetItemPreview>},
    {"steam_ugc_submit_item_update", 2, F_UgcSetText<UGC_SubmitItemUpdate>},
    {"steam_ugc_get_item_update_progress", 2, F_UgcUpdateProgress},
    {"steam_ugc_subscribe_item", 1, F_UgcItem<UGC_SubscribeItem>},
    {"steam_ugc_unsubscribe_item", 1, F_UgcItem<UGC_UnsubscribeItem>},
    {"steam_ugc_num_subscribed_items", 0, F_UgcNumSubscribed},
    {"steam_ugc_get_subscribed_items", 1, F_UgcSubscribedItems},
    {"steam_ugc_get_item_install_info", 2, F_UgcItemMap<UGC_GetItemInstallInfo>},
    {"steam_ugc_get_item_update_info", 2, F_UgcItemMap<UGC_GetItemUpdateInfo>},
    {"steam_ugc_request_item_details", 2, F_UgcRequestDetails},
    {"steam_ugc_create_query_user", 4, F_UgcQueryUser},
    {"steam_ugc_create_query_user_ex", 7, F_UgcQueryUserEx},
    {"steam_ugc_create_query_all", 3, F_UgcQueryAll},
    {"steam_ugc_create_query_all_ex", 5, F_UgcQueryAllEx},
    {"steam_ugc_query_set_cloud_filename_filter", 2, F_UgcFilter<UgcFilter::CloudFileName, true>},
    {"steam_ugc_query_set_match_any_tag", 2, F_UgcFilter<UgcFilter::MatchAnyTag, false>},
    {"steam_ugc_query_set_search_text", 2, F_UgcFilter<UgcFilter::SearchText, true>},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, F_UgcFilter<UgcFilter::RankedByTrendDays, false>},
    {"steam_ugc_query_add_required_tag", 2, F_UgcFilter<UgcFilter::RequiredTag, true>},
    {"steam_ugc_query_add_excluded_tag", 2, F_UgcFilter<UgcFilter::ExcludedTag, true>},
    {"steam_ugc_query_set_return_long_description", 2, F_UgcFilter<UgcFilter::ReturnLongDescription, false>},
    {"steam_ugc_query_set_return_total_only", 2, F_UgcFilter<UgcFilter::ReturnTotalOnly, false>},
    {"steam_ugc_query_set_allow_cached_response", 2, F_UgcFilter<UgcFilter::AllowCachedResponse, false>},
    {"steam_ugc_send_query", 1, F_UgcSendQuery},
};
// Stops the build when a row is added or dropped without changing the number here, so a name can't
// vanish from the table unnoticed.
static_assert(sizeof kNames / sizeof kNames[0] == 82, "82 steam_* names");

} // namespace

void InitSteamFunctions()
{
    // The outcome isn't looked at: the names are registered whether or not the layer came up.
    // Scripts that mention them still find them, and the handlers answer with their
    // not-initialised values.
    Steam_Init();
    for (const SteamName& n : kNames)
        Function_Add(n.name, n.handler, n.count, 0);
}
