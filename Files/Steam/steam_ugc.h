#pragma once
// Steam workshop items and queries: the operations the steam_ugc_* built-ins
// call while the layer is initialised and the UGC interface is present.
// Request ids come from the shared asynchronous counter; handles are 64-bit.
//
// steam_ugc (workshop items: creation, updates, subscriptions, install and download state,
// downloads into the save area through its path rule, paged queries whose results become a list of
// maps; the install folders of subscribed and installed items are added to the readable paths,
// g_OpenDialogPaths).
#include <cstdint>
#include <string>
#include <vector>

void Steam_UGC_Init();
void Steam_UGC_Shutdown();
bool Steam_UGC_Available();

double UGC_CreateItem(uint32_t appId, int32_t fileType);
uint64_t UGC_StartItemUpdate(uint32_t appId, uint64_t publishedFileId);
double UGC_SetItemTitle(uint64_t handle, const char* title);
double UGC_SetItemDescription(uint64_t handle, const char* description);
double UGC_SetItemVisibility(uint64_t handle, int32_t visibility);
// 0 without a tag (no call is made).
double UGC_SetItemTags(uint64_t handle, const std::vector<std::string>& tags);
// The folder by the save-area rule, else beside the game.
double UGC_SetItemContent(uint64_t handle, const char* directory);
double UGC_SetItemPreview(uint64_t handle, const char* file);
double UGC_SubmitItemUpdate(uint64_t handle, const char* note);
// Fills the map (when its index is 0 or more) with the status and byte counts; 1.
double UGC_GetItemUpdateProgress(uint64_t handle, int32_t map);
double UGC_SubscribeItem(uint64_t publishedFileId);
double UGC_UnsubscribeItem(uint64_t publishedFileId);
double UGC_NumSubscribedItems();
// Empties the list, then adds the subscribed ids; the number added.
double UGC_GetSubscribedItems(int32_t list);
double UGC_GetItemInstallInfo(uint64_t publishedFileId, int32_t map);
double UGC_GetItemUpdateInfo(uint64_t publishedFileId, int32_t map);
double UGC_RequestItemDetails(uint64_t publishedFileId, uint32_t maxAgeSeconds);
uint64_t UGC_CreateQueryUser(int32_t listType, int32_t matching, int32_t sort, uint32_t page);
uint64_t UGC_CreateQueryUserEx(int32_t listType, int32_t matching, int32_t sort, uint32_t page, uint32_t account,
                               uint32_t creatorApp, uint32_t consumerApp);
uint64_t UGC_CreateQueryAll(int32_t queryType, int32_t matching, uint32_t page);
uint64_t UGC_CreateQueryAllEx(int32_t queryType, int32_t matching, uint32_t page, uint32_t creatorApp,
                              uint32_t consumerApp);
enum class UgcFilter {
    CloudFileName,
    MatchAnyTag,
    SearchText,
    RankedByTrendDays,
    RequiredTag,
    ExcludedTag,
    ReturnLongDescription,
    ReturnTotalOnly,
    AllowCachedResponse,
};
// A text filter reads text, the others value.
double UGC_QueryFilter(uint64_t query, UgcFilter filter, const char* text, int64_t value);
double UGC_SendQuery(uint64_t query);
// Downloads into the save area under the name; -1 when the name has no place there.
double UGC_Download(uint64_t ugcHandle, const char* destination);
