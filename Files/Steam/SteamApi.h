/* The Steam library's flat interface as this runner binds it: the entry points
 * it looks up by name, the interface tables the client object hands out by
 * version, the callback record the library calls back through, and the result
 * structures with their callback ids. Plain C, so that a library of any make
 * can provide it; every layout here is this runner's own. */
#ifndef VELMORA_STEAM_API_H
#define VELMORA_STEAM_API_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's file, looked for beside the program, then on the system's library path. */
#define STEAM_LIBRARY_NAME "libsteam_api.so"

typedef uint64_t SteamAPICall; /* an asynchronous call's handle; 0 is none */
typedef int32_t SteamPipeHandle;
typedef uint64_t SteamLeaderboard;
typedef uint64_t SteamLeaderboardEntries;

/* A registered callback or call result. The library calls run on the thread
 * that runs SteamAPI_RunCallbacks, with the result structure of callbackId;
 * ioFailure is set when a call's answer was lost. */
typedef struct SteamCallbackBase SteamCallbackBase;
struct SteamCallbackBase {
    void (*run)(SteamCallbackBase* self, const void* result, bool ioFailure, SteamAPICall call);
    int32_t callbackId;
};

/* Callback ids and their result structures. */
enum {
    STEAM_CB_USER_STATS_RECEIVED = 1,
    STEAM_CB_USER_STATS_STORED = 2,
    STEAM_CB_USER_ACHIEVEMENT_STORED = 3,
    STEAM_CB_LEADERBOARD_FIND_RESULT = 4,
    STEAM_CB_LEADERBOARD_SCORE_UPLOADED = 5,
    STEAM_CB_LEADERBOARD_SCORES_DOWNLOADED = 6,
    STEAM_CB_GAME_OVERLAY_ACTIVATED = 7,
    STEAM_CB_SCREENSHOT_REQUESTED = 8,
    STEAM_CB_FILE_SHARE_RESULT = 9,
    STEAM_CB_PUBLISH_FILE_RESULT = 10,
    STEAM_CB_ITEM_SUBSCRIBED = 11,
    STEAM_CB_ITEM_UNSUBSCRIBED = 12,
    STEAM_CB_ITEM_INSTALLED = 13,
    STEAM_CB_DOWNLOAD_UGC_RESULT = 14,
    STEAM_CB_CREATE_ITEM_RESULT = 15,
    STEAM_CB_SUBMIT_ITEM_UPDATE_RESULT = 16,
    STEAM_CB_SUBSCRIBE_ITEM_RESULT = 17,
    STEAM_CB_UNSUBSCRIBE_ITEM_RESULT = 18,
    STEAM_CB_UGC_DETAILS_RESULT = 19,
    STEAM_CB_UGC_QUERY_COMPLETED = 20
};

typedef struct {
    uint64_t gameId; /* high half 0, low half the application id */
    int32_t result;  /* 1: success */
} SteamUserStatsReceived;
typedef struct {
    uint64_t gameId;
    int32_t result; /* 1 success, 8 some failed to validate */
} SteamUserStatsStored;
typedef struct {
    uint64_t gameId;
} SteamUserAchievementStored;
typedef struct {
    SteamLeaderboard leaderboard;
    uint8_t found;
} SteamLeaderboardFindResult;
typedef struct {
    uint8_t success;
    SteamLeaderboard leaderboard;
    int32_t score;
    uint8_t scoreChanged;
} SteamLeaderboardScoreUploaded;
typedef struct {
    SteamLeaderboard leaderboard;
    SteamLeaderboardEntries entries;
    int32_t entryCount;
} SteamLeaderboardScoresDownloaded;
/* One downloaded entry: 32 bytes. */
typedef struct {
    uint64_t steamId;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;
    uint64_t ugc;
} SteamLeaderboardEntry;
typedef struct {
    uint8_t active;
} SteamGameOverlayActivated;
typedef struct {
    uint8_t unused;
} SteamScreenshotRequested;
typedef struct {
    int32_t result;
} SteamFileShareResult;
typedef struct {
    int32_t result;
    uint64_t publishedFileId;
} SteamPublishFileResult;

/* A workshop item subscribed, unsubscribed or installed. */
typedef struct {
    uint64_t publishedFileId;
    uint32_t appId;
} SteamItemChanged;
typedef struct {
    int32_t result;
    uint64_t ugc;
    uint32_t appId;
    int32_t size;
    char fileName[260];
} SteamDownloadUGCResult;
typedef struct {
    int32_t result;
    uint64_t publishedFileId;
    uint8_t legalAgreementRequired;
} SteamCreateItemResult;
typedef struct {
    int32_t result;
    uint8_t legalAgreementRequired;
} SteamSubmitItemUpdateResult;
/* Both the subscribe and the unsubscribe results. */
typedef struct {
    int32_t result;
    uint64_t publishedFileId;
} SteamSubscriptionResult;
/* One workshop item's details. */
typedef struct {
    uint64_t publishedFileId;
    int32_t result;
    int32_t fileType;
    uint32_t creatorAppId;
    uint32_t consumerAppId;
    char title[129];
    char description[8000];
    uint64_t owner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    uint8_t banned;
    uint8_t acceptedForUse;
    uint8_t tagsTruncated;
    char tags[1025];
    uint64_t file;
    uint64_t previewFile;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
} SteamUGCDetails;
typedef struct {
    SteamUGCDetails details;
    uint8_t cachedData;
} SteamUGCDetailsResult;
typedef struct {
    uint64_t query;
    int32_t result;
    uint32_t numResults;
    uint32_t totalMatching;
    uint8_t cachedData;
} SteamUGCQueryCompleted;

/* Interface tables. Each function is the method of the one interface object. */
typedef struct {
    bool (*BLoggedOn)(void);
    uint64_t (*GetSteamID)(void);
} SteamUserApi;

typedef struct {
    const char* (*GetPersonaName)(void);
    const char* (*GetFriendPersonaName)(uint64_t steamId);
    /* true while the name is being fetched, false when it is known */
    bool (*RequestUserInformation)(uint64_t steamId, bool nameOnly);
    void (*ActivateGameOverlay)(const char* dialog);
    void (*ActivateGameOverlayToWebPage)(const char* url);
    void (*ActivateGameOverlayToUser)(const char* dialog, uint64_t steamId);
    void (*ActivateGameOverlayToStore)(uint32_t appId, int32_t flag);
} SteamFriendsApi;

typedef struct {
    uint32_t (*GetAppID)(void);
    bool (*IsOverlayEnabled)(void);
} SteamUtilsApi;

typedef struct {
    bool (*RequestCurrentStats)(void);
    bool (*SetAchievement)(const char* name);
    bool (*ClearAchievement)(const char* name);
    bool (*GetAchievement)(const char* name, bool* achieved);
    bool (*SetStatInt32)(const char* name, int32_t value);
    bool (*SetStatFloat)(const char* name, float value);
    bool (*GetStatInt32)(const char* name, int32_t* value);
    bool (*GetStatFloat)(const char* name, float* value);
    bool (*UpdateAvgRateStat)(const char* name, float count, double duration);
    bool (*StoreStats)(void);
    bool (*ResetAllStats)(bool achievementsToo);
    SteamAPICall (*FindLeaderboard)(const char* name);
    SteamAPICall (*FindOrCreateLeaderboard)(const char* name, int32_t sortMethod, int32_t displayType);
    const char* (*GetLeaderboardName)(SteamLeaderboard leaderboard);
    /* method 1 keeps the best score, 2 forces the update */
    SteamAPICall (*UploadLeaderboardScore)(SteamLeaderboard leaderboard, int32_t method, int32_t score,
                                           const int32_t* details, int32_t detailCount);
    /* type 0 global, 1 around the user, 2 friends */
    SteamAPICall (*DownloadLeaderboardEntries)(SteamLeaderboard leaderboard, int32_t type, int32_t start, int32_t end);
    bool (*GetDownloadedLeaderboardEntry)(SteamLeaderboardEntries entries, int32_t index, SteamLeaderboardEntry* entry,
                                          int32_t* details, int32_t detailsMax);
} SteamUserStatsApi;

typedef struct {
    const char* (*GetCurrentGameLanguage)(void);
    const char* (*GetAvailableGameLanguages)(void);
} SteamAppsApi;

typedef struct {
    bool (*IsCloudEnabledForApp)(void);
    bool (*IsCloudEnabledForAccount)(void);
    bool (*FilePersisted)(const char* name);
    bool (*GetQuota)(uint64_t* total, uint64_t* available);
    bool (*FileForget)(const char* name);
    bool (*FileWrite)(const char* name, const void* data, int32_t size);
    bool (*SetSyncPlatforms)(const char* name, uint32_t platforms);
    int32_t (*FileRead)(const char* name, void* data, int32_t size);
    bool (*FileDelete)(const char* name);
    bool (*FileExists)(const char* name);
    int32_t (*GetFileSize)(const char* name);
    SteamAPICall (*FileShare)(const char* name);
    SteamAPICall (*PublishWorkshopFile)(const char* file, const char* preview, uint32_t appId, const char* title,
                                        const char* description, int32_t visibility, int32_t fileType);
    /* priority 0 is the lowest */
    SteamAPICall (*UGCDownloadToLocation)(uint64_t ugc, const char* path, uint32_t priority);
} SteamRemoteStorageApi;

typedef struct {
    void (*HookScreenshots)(bool hook);
    uint32_t (*AddScreenshotToLibrary)(const char* path, const char* thumbnail, int32_t width, int32_t height);
} SteamScreenshotsApi;

typedef struct {
    SteamAPICall (*CreateItem)(uint32_t appId, int32_t fileType);
    uint64_t (*StartItemUpdate)(uint32_t appId, uint64_t publishedFileId);
    bool (*SetItemTitle)(uint64_t update, const char* title);
    bool (*SetItemDescription)(uint64_t update, const char* description);
    bool (*SetItemVisibility)(uint64_t update, int32_t visibility);
    bool (*SetItemTags)(uint64_t update, const char* const* tags, int32_t count);
    bool (*SetItemContent)(uint64_t update, const char* folder);
    bool (*SetItemPreview)(uint64_t update, const char* file);
    SteamAPICall (*SubmitItemUpdate)(uint64_t update, const char* note);
    /* the status (0 to 5) */
    int32_t (*GetItemUpdateProgress)(uint64_t update, uint64_t* processed, uint64_t* total);
    SteamAPICall (*SubscribeItem)(uint64_t publishedFileId);
    SteamAPICall (*UnsubscribeItem)(uint64_t publishedFileId);
    uint32_t (*GetNumSubscribedItems)(void);
    uint32_t (*GetSubscribedItems)(uint64_t* ids, uint32_t max);
    /* bits: 1 subscribed, 2 legacy, 4 installed, 8 needs update, 16 downloading, 32 download pending */
    uint32_t (*GetItemState)(uint64_t publishedFileId);
    bool (*GetItemInstallInfo)(uint64_t publishedFileId, uint64_t* size, char* folder, uint32_t folderSize,
                               uint32_t* timeStamp);
    bool (*GetItemDownloadInfo)(uint64_t publishedFileId, uint64_t* downloaded, uint64_t* total);
    SteamAPICall (*RequestUGCDetails)(uint64_t publishedFileId, uint32_t maxAgeSeconds);
    uint64_t (*CreateQueryUserUGCRequest)(uint32_t accountId, int32_t listType, int32_t matchingType, int32_t sortOrder,
                                          uint32_t creatorAppId, uint32_t consumerAppId, uint32_t page);
    uint64_t (*CreateQueryAllUGCRequest)(int32_t queryType, int32_t matchingType, uint32_t creatorAppId,
                                         uint32_t consumerAppId, uint32_t page);
    bool (*SetCloudFileNameFilter)(uint64_t query, const char* name);
    bool (*SetMatchAnyTag)(uint64_t query, bool any);
    bool (*SetSearchText)(uint64_t query, const char* text);
    bool (*SetRankedByTrendDays)(uint64_t query, uint32_t days);
    bool (*AddRequiredTag)(uint64_t query, const char* tag);
    bool (*AddExcludedTag)(uint64_t query, const char* tag);
    bool (*SetReturnLongDescription)(uint64_t query, bool on);
    bool (*SetReturnTotalOnly)(uint64_t query, bool on);
    bool (*SetAllowCachedResponse)(uint64_t query, uint32_t maxAgeSeconds);
    SteamAPICall (*SendQueryUGCRequest)(uint64_t query);
    bool (*GetQueryUGCResult)(uint64_t query, uint32_t index, SteamUGCDetails* details);
    bool (*ReleaseQueryUGCRequest)(uint64_t query);
} SteamUGCApi;

/* The client object: interfaces by version (null when refused) and the
 * warning hook. The utilities are asked for with the pipe only (user 0). */
typedef struct {
    void* (*GetInterface)(SteamPipeHandle user, SteamPipeHandle pipe, const char* version);
    void (*SetWarningMessageHook)(void (*hook)(int32_t severity, const char* text));
} SteamClientApi;

/* The entry points, bound by name. */
typedef bool (*SteamAPI_InitFn)(void);
typedef bool (*SteamAPI_InitSafeFn)(void);
typedef SteamClientApi* (*SteamClientFn)(void);
typedef void (*SteamAPI_RunCallbacksFn)(void);
typedef void (*SteamAPI_ShutdownFn)(void);
typedef SteamPipeHandle (*SteamAPI_GetHSteamUserFn)(void);
typedef SteamPipeHandle (*SteamAPI_GetHSteamPipeFn)(void);
typedef void (*SteamAPI_RegisterCallbackFn)(SteamCallbackBase* callback, int32_t callbackId);
typedef void (*SteamAPI_UnregisterCallbackFn)(SteamCallbackBase* callback);
typedef void (*SteamAPI_RegisterCallResultFn)(SteamCallbackBase* callback, SteamAPICall call);
typedef void (*SteamAPI_UnregisterCallResultFn)(SteamCallbackBase* callback, SteamAPICall call);

#ifdef __cplusplus
}
#endif

#endif
