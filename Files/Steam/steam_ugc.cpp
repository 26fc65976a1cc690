// Steam workshop items and queries: creating and updating items, subscribing,
// install and download state, downloading user content into the save area,
// and paged, filtered queries. Every asynchronous answer arrives as a Steam
// event whose "id" is the id the starting call returned. The install folders
// of subscribed and installed items become readable paths for the game's
// file operations.
#include "Files/Steam/steam_ugc.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_DsTables.h"
#include "Host/FileSystem/HostFileSystem.h"

namespace {

// Looked up on each use, so no stale pointer outlives shutdown. The operations below call through
// it untested and may run only while Steam_UGC_Available answers true.
const SteamUGCApi* Ugc() { return g_SteamInterfaces ? g_SteamInterfaces->ugc : nullptr; }

// These broadcasts live from Steam_UGC_Init to Steam_UGC_Shutdown and turn Steam's item notices
// into script events.
SteamBroadcast* g_subscribed = nullptr;
SteamBroadcast* g_unsubscribed = nullptr;
SteamBroadcast* g_installed = nullptr;

// The lower 32 bits of the Steam id are the account number that user queries expect.
uint32_t OwnAccountId()
{
    const SteamUserApi* user = g_SteamInterfaces ? g_SteamInterfaces->user : nullptr;
    return user ? uint32_t(user->GetSteamID()) : 0;
}

// The item's install folder becomes a readable path (a legacy item's folder
// text names its file, whose directory is used).
void AllowItemFolder(uint64_t id)
{
    const uint32_t state = Ugc()->GetItemState(id);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    // An item that is not installed has no folder yet, so nothing is added; the install callback
    // comes back here once it has one.
    if (!Ugc()->GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp))
        return;
    // Ends the text even if the library filled the whole buffer.
    folder[sizeof folder - 1] = '\0';
    std::string path = folder;
    // Bit 2 of the state marks a legacy item, whose text names a file: for "/w/7/map.bin" the
    // directory holding map.bin is allowed, not the file path.
    if (state & 2)
        path = LoadSave_FolderOf(path);
    const std::string absolute = LoadSave_AbsolutePath(path.c_str());
    if (absolute.empty())
        return;
    // The closing slash keeps the prefix to this one folder: "/w/12" would also match "/w/123",
    // while "/w/12/" does not. A path that already ends in a slash gets no second one.
    const std::string prefix = absolute.back() == '/' ? absolute : absolute + "/";
    // The same item comes by at start-up, on each install notice and on each install query, so a
    // folder already covered is not added again.
    if (DialogPathList_ContainsPrefix(&g_OpenDialogPaths, prefix))
        return;
    dbg_csol->Output("Adding Workshop Item to whitelist: %s\n", path.c_str());
    DialogPathList_Add(&g_OpenDialogPaths, prefix.c_str(), true);
}

// Posts an event for something Steam reported by itself. It carries no "id", because no script
// call started it.
void PostItemEvent(const char* kind, uint64_t id)
{
    const int32_t map = DsMap_CreateFromEntries(1, "event_type", 0.0, kind);
    // Item ids are 64 bits wide and a real is exact only up to 2^53, so they go into maps as
    // integers. The cast to signed keeps all the bits.
    DsMap_AddInt64(map, "published_file_id", int64_t(id));
    Async_PostMapEvent(map, kSteamEventSubtype);
}

// A new result map with "id", "event_type" and "result" (0 on an IO failure).
int32_t ResultMap(int32_t requestId, const char* kind, int32_t result, bool ioFailure)
{
    const int32_t map = DsMap_CreateFromEntries(1, "id", double(requestId), nullptr);
    DsMap_AddString(map, "event_type", kind);
    // Scripts see success as 1, so the 0 put here for an IO failure cannot be mistaken for it.
    DsMap_AddReal(map, "result", ioFailure ? 0 : result);
    return map;
}

// The item keys of one item's details, in their order.
void AddItemKeys(int32_t map, const SteamUGCDetails& d)
{
    // A field filled to its last byte has no closing zero. The length is therefore bounded by the
    // field's size: four bytes "abcd" without a zero give "abcd" and nothing beyond.
    auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    DsMap_AddInt64(map, "published_file_id", int64_t(d.publishedFileId));
    DsMap_AddReal(map, "result", d.result);
    DsMap_AddReal(map, "file_type", d.fileType);
    DsMap_AddReal(map, "creator_app_id", d.creatorAppId);
    DsMap_AddReal(map, "consumer_app_id", d.consumerAppId);
    DsMap_AddString(map, "title", text(d.title, sizeof d.title).c_str());
    DsMap_AddString(map, "description", text(d.description, sizeof d.description).c_str());
    DsMap_AddInt64(map, "steam_id_owner", int64_t(d.owner));
    DsMap_AddReal(map, "time_created", d.timeCreated);
    DsMap_AddReal(map, "time_updated", d.timeUpdated);
    DsMap_AddReal(map, "time_added_to_user_list", d.timeAddedToUserList);
    DsMap_AddReal(map, "visibility", d.visibility);
    DsMap_AddReal(map, "banned", d.banned ? 1 : 0);
    DsMap_AddReal(map, "accepted_for_use", d.acceptedForUse ? 1 : 0);
    DsMap_AddReal(map, "tags_truncated", d.tagsTruncated ? 1 : 0);
    DsMap_AddString(map, "tags", text(d.tags, sizeof d.tags).c_str());
    DsMap_AddInt64(map, "handle_file", int64_t(d.file));
    DsMap_AddInt64(map, "handle_preview_file", int64_t(d.previewFile));
    DsMap_AddString(map, "filename", text(d.fileName, sizeof d.fileName).c_str());
    DsMap_AddReal(map, "file_size", d.fileSize);
    DsMap_AddReal(map, "preview_file_size", d.previewFileSize);
    DsMap_AddString(map, "url", text(d.url, sizeof d.url).c_str());
    DsMap_AddReal(map, "votes_up", d.votesUp);
    DsMap_AddReal(map, "votes_down", d.votesDown);
    DsMap_AddReal(map, "score", d.score);
    DsMap_AddReal(map, "num_children", d.numChildren);
    // The lower half of the owner's 64-bit id, so 0x100000005 gives 5.
    DsMap_AddReal(map, "account_id_owner", int32_t(uint32_t(d.owner)));
}

// Takes a request id and waits for the call's result with the action, which
// builds the event's map.
double Await(SteamAPICall call, int32_t callbackId, std::function<int32_t(int32_t, const void*, bool)> build)
{
    const int32_t id = Async_TakeRequestId();
    // Id and builder are captured by value, because the answer arrives long after this function
    // has returned.
    Steam_AwaitResult(call, callbackId, [id, build](const void* result, bool ioFailure) {
        Async_PostMapEvent(build(id, result, ioFailure), kSteamEventSubtype);
        // Zero ends the wait, so none of these calls is retried.
        return SteamAPICall(0);
    });
    return id;
}

} // namespace

bool Steam_UGC_Available() { return Ugc() != nullptr; }

// Registers the broadcasts first, then opens the folders of items the user is already subscribed
// to. Those installed in an earlier run send no new install notice, so without this pass their
// files would stay unreadable.
void Steam_UGC_Init()
{
    g_subscribed = new SteamBroadcast(STEAM_CB_ITEM_SUBSCRIBED, [](const void* result) {
        const SteamItemChanged* r = static_cast<const SteamItemChanged*>(result);
        // Steam can report items of other applications as well; those are ignored.
        if (r->appId != Steam_AppId())
            return;
        dbg_csol->Output("Steam UGC - an item was subscribed (%ld)\n", long(r->publishedFileId));
        PostItemEvent("ugc_item_subscribed", r->publishedFileId);
    });
    g_unsubscribed = new SteamBroadcast(STEAM_CB_ITEM_UNSUBSCRIBED, [](const void* result) {
        const SteamItemChanged* r = static_cast<const SteamItemChanged*>(result);
        if (r->appId != Steam_AppId())
            return;
        dbg_csol->Output("Steam UGC - an item was unsubscribed (%ld)\n", long(r->publishedFileId));
        PostItemEvent("ugc_item_unsubscribed", r->publishedFileId);
    });
    g_installed = new SteamBroadcast(STEAM_CB_ITEM_INSTALLED, [](const void* result) {
        const SteamItemChanged* r = static_cast<const SteamItemChanged*>(result);
        // The broadcasts are registered even when the workshop interface is missing, so this one
        // tests for it before AllowItemFolder uses it.
        if (r->appId != Steam_AppId() || !Ugc())
            return;
        dbg_csol->Output("SteamUGC - an item was installed (%x)\n", unsigned(r->publishedFileId));
        // The folder is opened before the event is posted, so a script that handles the event can
        // read the item's files.
        AllowItemFolder(r->publishedFileId);
        PostItemEvent("ugc_item_installed", r->publishedFileId);
    });
    // Steam_LoggedOn is true only with a user interface present, which makes the direct use below
    // valid.
    if (Steam_LoggedOn())
        dbg_csol->Output("Logged in steam user id %ld\n", long(g_SteamInterfaces->user->GetSteamID()));
    if (!Ugc()) {
        dbg_csol->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = Ugc()->GetNumSubscribedItems();
    dbg_csol->Output("Found %d subscribed items\n", int(count));
    if (count == 0)
        return;
    std::vector<uint64_t> ids(count);
    const uint32_t got = Ugc()->GetSubscribedItems(ids.data(), count);
    // Bounded by both numbers: got says how many ids were filled in, count how many the vector can
    // hold.
    for (uint32_t i = 0; i < got && i < count; ++i)
        AllowItemFolder(ids[i]);
}

// Each delete unregisters its callback through the library, so this has to run before the library
// is unloaded.
void Steam_UGC_Shutdown()
{
    delete g_subscribed;
    delete g_unsubscribed;
    delete g_installed;
    g_subscribed = g_unsubscribed = g_installed = nullptr;
}

// The new item's id is known only when the event arrives, under "published_file_id". The item has
// no content until an update is started and submitted for it.
double UGC_CreateItem(uint32_t appId, int32_t fileType)
{
    return Await(Ugc()->CreateItem(appId, fileType), STEAM_CB_CREATE_ITEM_RESULT,
                 [](int32_t id, const void* result, bool ioFailure) {
                     const SteamCreateItemResult* r = static_cast<const SteamCreateItemResult*>(result);
                     const int32_t map = ResultMap(id, "ugc_create_item", r->result, ioFailure);
                     DsMap_AddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
                     DsMap_AddInt64(map, "published_file_id", int64_t(r->publishedFileId));
                     return map;
                 });
}

// The handle returned here is what the UGC_SetItem functions take. They only collect changes;
// nothing is sent until UGC_SubmitItemUpdate.
uint64_t UGC_StartItemUpdate(uint32_t appId, uint64_t publishedFileId)
{
    return Ugc()->StartItemUpdate(appId, publishedFileId);
}

double UGC_SetItemTitle(uint64_t handle, const char* title) { return Ugc()->SetItemTitle(handle, title) ? 1 : 0; }

double UGC_SetItemDescription(uint64_t handle, const char* description)
{
    return Ugc()->SetItemDescription(handle, description) ? 1 : 0;
}

double UGC_SetItemVisibility(uint64_t handle, int32_t visibility)
{
    return Ugc()->SetItemVisibility(handle, visibility) ? 1 : 0;
}

double UGC_SetItemTags(uint64_t handle, const std::vector<std::string>& tags)
{
    // An empty list is refused without asking Steam, so this call cannot be used to clear an
    // item's tags.
    if (tags.empty())
        return 0;
    // Steam takes an array of C strings. These pointers lead into the caller's strings, which stay
    // unchanged until the call returns; the tags "map" and "co-op" give two pointers and a count
    // of 2.
    std::vector<const char*> texts;
    for (const std::string& t : tags)
        texts.push_back(t.c_str());
    return Ugc()->SetItemTags(handle, texts.data(), int32_t(texts.size())) ? 1 : 0;
}

// Looks for the directory in the save area first and then in the game's bundle, so a saved copy
// wins over a shipped one of the same name. Steam is given the resolved path, not the script's
// name.
double UGC_SetItemContent(uint64_t handle, const char* directory)
{
    std::string path = LoadSave_MakeSavePath(directory);
    if (!HostFS_DirectoryExists(path))
        path = LoadSave_MakeBundlePath(directory);
    // Tests whichever path was chosen last; when both places fail, the message shows the bundle
    // path.
    if (!HostFS_DirectoryExists(path)) {
        dbg_csol->Output("ERROR:failed to find content directory %s\n", path.c_str());
        return 0;
    }
    dbg_csol->Output("Found content directory: %s\n", path.c_str());
    const bool ok = Ugc()->SetItemContent(handle, path.c_str());
    dbg_csol->Output("SetItemContent result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

double UGC_SetItemPreview(uint64_t handle, const char* file)
{
    const std::string path = LoadSave_ExistingPath(file);
    // An empty path means that the file was not found, and the update is left without a change to
    // its preview.
    if (path.empty()) {
        dbg_csol->Output("ERROR:failed to find preview file %s\n", file);
        return 0;
    }
    dbg_csol->Output("found preview file: %s\n", path.c_str());
    const bool ok = Ugc()->SetItemPreview(handle, path.c_str());
    dbg_csol->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

// Sends the changes collected under the handle. The upload goes on in the background:
// UGC_GetItemUpdateProgress can be polled with the same handle until the "ugc_update_item" event
// arrives.
double UGC_SubmitItemUpdate(uint64_t handle, const char* note)
{
    return Await(Ugc()->SubmitItemUpdate(handle, note), STEAM_CB_SUBMIT_ITEM_UPDATE_RESULT,
                 [](int32_t id, const void* result, bool ioFailure) {
                     const SteamSubmitItemUpdateResult* r = static_cast<const SteamSubmitItemUpdateResult*>(result);
                     const int32_t map = ResultMap(id, "ugc_update_item", r->result, ioFailure);
                     DsMap_AddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
                     return map;
                 });
}

double UGC_GetItemUpdateProgress(uint64_t handle, int32_t map)
{
    static const char* const kStatus[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                          "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
    uint64_t processed = 0, total = 0;
    const int32_t status = Ugc()->GetItemUpdateProgress(handle, &processed, &total);
    // A negative map means that the caller wants no details; the function still answers 1.
    if (map >= 0) {
        DsMap_Clear(map);
        DsMap_AddReal(map, "status_code", status);
        // The status indexes the table above, so 3 gives "UploadingContent", while a number
        // outside 0 to 5, such as 6, gives "unknown" instead of reading past the end.
        DsMap_AddString(map, "status_string", status >= 0 && status <= 5 ? kStatus[status] : "unknown");
        DsMap_AddReal(map, "bytes_processed", double(processed));
        DsMap_AddReal(map, "bytes_total", double(total));
    }
    return 1;
}

namespace {

// Subscribing and unsubscribing answer with the same structure, so they share this and differ only
// in callback id and event name.
double Subscription(SteamAPICall call, int32_t callbackId, const char* kind)
{
    // Only the pointer kind is captured, not the text, so it must outlive the answer. Both callers
    // pass string literals, which last for the whole run.
    return Await(call, callbackId, [kind](int32_t id, const void* result, bool ioFailure) {
        const SteamSubscriptionResult* r = static_cast<const SteamSubscriptionResult*>(result);
        const int32_t map = ResultMap(id, kind, r->result, ioFailure);
        DsMap_AddInt64(map, "published_file_id", int64_t(r->publishedFileId));
        return map;
    });
}

} // namespace

double UGC_SubscribeItem(uint64_t id)
{
    return Subscription(Ugc()->SubscribeItem(id), STEAM_CB_SUBSCRIBE_ITEM_RESULT, "ugc_subscribe_item");
}

double UGC_UnsubscribeItem(uint64_t id)
{
    return Subscription(Ugc()->UnsubscribeItem(id), STEAM_CB_UNSUBSCRIBE_ITEM_RESULT, "ugc_unsubscribe_item");
}

double UGC_NumSubscribedItems() { return Ugc()->GetNumSubscribedItems(); }

double UGC_GetSubscribedItems(int32_t list)
{
    if (list < 0)
        return 0;
    // Emptied before anything is asked, so a user without subscriptions gets an empty list and not
    // the old entries.
    DsList_Clear(list);
    const uint32_t count = Ugc()->GetNumSubscribedItems();
    if (count == 0)
        return 0;
    std::vector<uint64_t> ids(count);
    // Limited to count, so the loop cannot read past the vector; the result is also the number of
    // entries added.
    const uint32_t got = std::min(Ugc()->GetSubscribedItems(ids.data(), count), count);
    for (uint32_t i = 0; i < got; ++i)
        DsList_AddInt64(list, int64_t(ids[i]));
    return got;
}

double UGC_GetItemInstallInfo(uint64_t id, int32_t map)
{
    // Cleared before the query, so an item that is not installed leaves an empty map behind and
    // not the details of an earlier one.
    if (map >= 0)
        DsMap_Clear(map);
    const uint32_t state = Ugc()->GetItemState(id);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[512] = {};
    if (!Ugc()->GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp))
        return 0;
    folder[sizeof folder - 1] = '\0';
    if (map >= 0) {
        DsMap_AddReal(map, "size_on_disk", double(size));
        DsMap_AddReal(map, "legacy_item", (state & 2) ? 1 : 0);
        DsMap_AddString(map, "folder", folder);
    }
    // The query also opens the item's folder for reading, even when no map was given.
    AllowItemFolder(id);
    return 1;
}

double UGC_GetItemUpdateInfo(uint64_t id, int32_t map)
{
    if (map >= 0)
        DsMap_Clear(map);
    uint64_t downloaded = 0, total = 0;
    // Without download information the answer is 0 and the map stays empty, whatever the item's
    // state is.
    if (!Ugc()->GetItemDownloadInfo(id, &downloaded, &total))
        return 0;
    // The state is a set of bits, each tested on its own below: 12 is 8 + 4, which sets
    // "needs_update" and "is_installed" and leaves the other flags at 0.
    const uint32_t state = Ugc()->GetItemState(id);
    if (map >= 0) {
        DsMap_AddReal(map, "needs_update", (state & 8) ? 1 : 0);
        DsMap_AddReal(map, "is_downloading", (state & 16) ? 1 : 0);
        DsMap_AddReal(map, "bytes_downloaded", double(downloaded));
        DsMap_AddReal(map, "bytes_total", double(total));
        DsMap_AddReal(map, "is_legacy", (state & 2) ? 1 : 0);
        DsMap_AddReal(map, "is_download_pending", (state & 32) ? 1 : 0);
        DsMap_AddReal(map, "is_installed", (state & 4) ? 1 : 0);
    }
    return 1;
}

// An answer that Steam has cached is accepted if it is no older than the given seconds;
// "cached_data" tells the script which kind it got.
double UGC_RequestItemDetails(uint64_t id, uint32_t maxAgeSeconds)
{
    return Await(Ugc()->RequestUGCDetails(id, maxAgeSeconds), STEAM_CB_UGC_DETAILS_RESULT,
                 [](int32_t requestId, const void* result, bool ioFailure) {
                     const SteamUGCDetailsResult* r = static_cast<const SteamUGCDetailsResult*>(result);
                     const int32_t map = ResultMap(requestId, "ugc_item_details", r->details.result, ioFailure);
                     DsMap_AddReal(map, "cached_data", r->cachedData ? 1 : 0);
                     // The item's own keys are added only for a good result. After a failure the
                     // event holds just the id, the type, the result and the cached flag.
                     if (!ioFailure && r->details.result == 1)
                         AddItemKeys(map, r->details);
                     return map;
                 });
}

// Creates a query for the user's own items in this game, with the creator application left at 0.
// Like the other three creators it only returns a handle: filters are set on it next, and
// UGC_SendQuery sends it.
uint64_t UGC_CreateQueryUser(int32_t listType, int32_t matching, int32_t sort, uint32_t page)
{
    return Ugc()->CreateQueryUserUGCRequest(OwnAccountId(), listType, matching, sort, 0, Steam_AppId(), page);
}

// The same query with the account and both applications chosen by the caller, so it can list
// another user's items.
uint64_t UGC_CreateQueryUserEx(int32_t listType, int32_t matching, int32_t sort, uint32_t page, uint32_t account,
                               uint32_t creatorApp, uint32_t consumerApp)
{
    return Ugc()->CreateQueryUserUGCRequest(account, listType, matching, sort, creatorApp, consumerApp, page);
}

uint64_t UGC_CreateQueryAll(int32_t queryType, int32_t matching, uint32_t page)
{
    return Ugc()->CreateQueryAllUGCRequest(queryType, matching, 0, Steam_AppId(), page);
}

uint64_t UGC_CreateQueryAllEx(int32_t queryType, int32_t matching, uint32_t page, uint32_t creatorApp,
                              uint32_t consumerApp)
{
    return Ugc()->CreateQueryAllUGCRequest(queryType, matching, creatorApp, consumerApp, page);
}

// One entry point for the query options. Each option uses either the text or the value and ignores
// the other; switches treat a non-zero value as on. Filters must be set before the query is sent.
double UGC_QueryFilter(uint64_t query, UgcFilter filter, const char* text, int64_t value)
{
    const SteamUGCApi* u = Ugc();
    // Stays false for a filter number that matches no case, so the answer is then 0.
    bool ok = false;
    switch (filter) {
    case UgcFilter::CloudFileName: ok = u->SetCloudFileNameFilter(query, text); break;
    case UgcFilter::MatchAnyTag: ok = u->SetMatchAnyTag(query, value != 0); break;
    case UgcFilter::SearchText: ok = u->SetSearchText(query, text); break;
    case UgcFilter::RankedByTrendDays: ok = u->SetRankedByTrendDays(query, uint32_t(value)); break;
    case UgcFilter::RequiredTag: ok = u->AddRequiredTag(query, text); break;
    case UgcFilter::ExcludedTag: ok = u->AddExcludedTag(query, text); break;
    case UgcFilter::ReturnLongDescription: ok = u->SetReturnLongDescription(query, value != 0); break;
    case UgcFilter::ReturnTotalOnly: ok = u->SetReturnTotalOnly(query, value != 0); break;
    case UgcFilter::AllowCachedResponse: ok = u->SetAllowCachedResponse(query, uint32_t(value)); break;
    }
    return ok ? 1 : 0;
}

// Sends the query and, once it is answered, copies the page of results into a list of maps inside
// the event. The handle is used up by this: the answer releases it.
double UGC_SendQuery(uint64_t query)
{
    return Await(Ugc()->SendQueryUGCRequest(query), STEAM_CB_UGC_QUERY_COMPLETED,
                 [](int32_t id, const void* result, bool ioFailure) {
                     const SteamUGCQueryCompleted* r = static_cast<const SteamUGCQueryCompleted*>(result);
                     const int32_t map = ResultMap(id, "ugc_query", r->result, ioFailure);
                     DsMap_AddReal(map, "num_results", r->numResults);
                     DsMap_AddReal(map, "total_matching", r->totalMatching);
                     DsMap_AddInt64(map, "ugc_query_handle", int64_t(r->query));
                     DsMap_AddReal(map, "cached_data", r->cachedData ? 1 : 0);
                     // "results_list" is present only when there are results, so a script has to
                     // check for the key or for "num_results" first.
                     if (!ioFailure && r->result == 1 && r->numResults > 0) {
                         const int32_t list = DsList_Create();
                         DsMap_AddList(map, "results_list", list);
                         SteamUGCDetails details;
                         for (uint32_t i = 0; i < r->numResults; ++i) {
                             // Zeroed for each item, so that nothing from the previous one shows
                             // through in fields the library leaves alone.
                             std::memset(&details, 0, sizeof details);
                             // An item that cannot be read is skipped, so the list may be shorter
                             // than "num_results".
                             if (!Ugc()->GetQueryUGCResult(r->query, i, &details))
                                 continue;
                             const int32_t item = DsMap_CreateFromEntries(0);
                             AddItemKeys(item, details);
                             DsList_AddMap(list, item);
                         }
                     }
                     // Released after the last result has been read, and after a failed query too.
                     // The "ugc_query_handle" in the event therefore serves to recognise the
                     // query, not to use it again.
                     Ugc()->ReleaseQueryUGCRequest(r->query);
                     return map;
                 });
}

double UGC_Download(uint64_t ugcHandle, const char* destination)
{
    // The name goes through the save area's rule, so that it cannot lead out of it.
    const std::string path = LoadSave_MakeSavePath(destination);
    // The path rule refused the name: nothing is asked of Steam, and -1 takes the place of a
    // request id.
    if (path.empty())
        return -1;
    // The event reports the script's own name, at most its first 1023 characters, and not the full
    // path. It is a copy, because the caller's text may be gone when the answer arrives.
    const std::string given = std::string(destination).substr(0, 1023);
    // The download goes through the cloud storage interface, not the workshop one, so that
    // interface must be present as well.
    const SteamRemoteStorageApi* storage = g_SteamInterfaces->remoteStorage;
    return Await(storage->UGCDownloadToLocation(ugcHandle, path.c_str(), 0), STEAM_CB_DOWNLOAD_UGC_RESULT,
                 [given](int32_t id, const void* result, bool ioFailure) {
                     const SteamDownloadUGCResult* r = static_cast<const SteamDownloadUGCResult*>(result);
                     const int32_t map = ResultMap(id, "ugc_download", r->result, ioFailure);
                     DsMap_AddString(map, "original_filename",
                                     std::string(r->fileName, strnlen(r->fileName, sizeof r->fileName)).c_str());
                     DsMap_AddString(map, "dest_filename", given.c_str());
                     DsMap_AddInt64(map, "ugc_handle", int64_t(r->ugc));
                     return map;
                 });
}
