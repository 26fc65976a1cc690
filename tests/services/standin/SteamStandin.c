/* A stand-in for the Steam library in the services tests: the entry points the
 * runner binds, answering from fixed data. It is logged on (unless
 * STANDIN_LOGGED_OFF is set), knows every board except those named "missing",
 * and answers a download with a count chosen by the board's name ("empty" 0,
 * "one" 1 with two detail words, "big" 250, any other 3). Results are
 * delivered by the next SteamAPI_RunCallbacks, in the order they were asked.
 * With STANDIN_NO_UGC set it has no workshop interface. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "Files/Steam/SteamApi.h"

/* Plain getters and setters answer at once from constants or a few static variables, while
   requests that Steam answers later copy a result structure into a pending list through Queue and
   hand back a call number. The runner registers a callback object for that number, or for a
   broadcast id, and SteamAPI_RunCallbacks then delivers each pending result to the objects that
   match. The functions are reached as tables of pointers: SteamClient gives the client table, and
   its GetInterface picks the others by version string. All state is static and unlocked, so the
   calls belong on one thread, and it lasts until the process ends because shutting down clears
   nothing. */
#define MAX_RESULTS 256
#define MAX_CALLBACKS 64
#define MAX_BOARDS 32
/* Upper limit for one result structure; Queue refuses anything larger, so this must grow if a
   bigger structure is ever sent. */
#define RESULT_BYTES 10240

/* One result waiting for delivery. It holds its own copy of the structure, so the functions that
   queue can build theirs on the stack. */
typedef struct {
    SteamAPICall call; /* 0 for a broadcast */
    int32_t id;
    _Alignas(8) unsigned char bytes[RESULT_BYTES]; /* aligned for any result structure */
} Pending;

/* Filled from slot 0 upwards by Queue and emptied as a whole by SteamAPI_RunCallbacks. At 256
   slots of 10240 bytes it takes about 2.6 MB, which is too much for many stacks. */
static Pending g_pending[MAX_RESULTS];
static int g_pendingCount;
/* The pointers are borrowed: a registered object must stay alive until it is unregistered, since
   every delivery reads its callbackId. */
static SteamCallbackBase* g_broadcasts[MAX_CALLBACKS];
static int g_broadcastCount;
/* Pairs a call number with the object that waits for it. Delivery does not remove a pair; only
   SteamAPI_UnregisterCallResult does. */
static struct {
    SteamCallbackBase* callback;
    SteamAPICall call;
} g_awaited[MAX_RESULTS];
static int g_awaitedCount;
/* Starts at 1 because 0 already has two meanings: a broadcast in Pending and a refusal from Queue. */
static SteamAPICall g_nextCall = 1;
/* A board's handle is its index here plus one, which leaves 0 free to mean no board. Names keep up
   to 128 characters and a terminator. */
static char g_boards[MAX_BOARDS][129];
static int g_boardCount;
/* One flag for all achievements: setting any name makes every other name read as achieved too.
   g_statInt is shared between the integer statistics in the same way. */
static int g_achievement;
static int32_t g_statInt;
static void (*g_warningHook)(int32_t, const char*);

/* Returns the new call number, or 0 both for a broadcast and when the list is full or the result
   too large. Broadcasts use up no call number. */
static SteamAPICall Queue(int32_t id, const void* result, size_t size, int broadcast)
{
    if (g_pendingCount == MAX_RESULTS || size > RESULT_BYTES)
        return 0;
    Pending* p = &g_pending[g_pendingCount++];
    p->call = broadcast ? 0 : g_nextCall++;
    p->id = id;
    /* Slots are used again after each run, so without this the tail behind a short result would
       still hold bytes of an earlier, longer one. */
    memset(p->bytes, 0, sizeof p->bytes);
    memcpy(p->bytes, result, size);
    return p->call;
}

/* The application id from steam_appid.txt beside the program. */
static uint32_t AppId(void)
{
    char exe[1024];
    /* readlink adds no terminator and cuts a long path silently. Reading at most 992 bytes leaves
       room for the terminator and for the 16 bytes of "steam_appid.txt" written after the last
       slash. */
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 32);
    if (n <= 0)
        return 0;
    exe[n] = '\0';
    char* slash = strrchr(exe, '/');
    if (!slash)
        return 0;
    strcpy(slash + 1, "steam_appid.txt");
    FILE* file = fopen(exe, "r");
    unsigned id = 0;
    if (file) {
        /* An empty file or one that does not begin with a number gives 0, the same answer as a
           missing file. The file is read again on each call, so a change shows at once. */
        if (fscanf(file, "%u", &id) != 1)
            id = 0;
        fclose(file);
    }
    return id;
}

/* --- User, utilities, apps, friends ------------------------------------------------ */

static bool BLoggedOn(void) { return getenv("STANDIN_LOGGED_OFF") == NULL; }
/* The low 32 bits are 7, which is the account number QueryUser accepts. */
static uint64_t GetSteamID(void) { return 0x0110000100000007ull; }
static const SteamUserApi g_user = {BLoggedOn, GetSteamID};

static uint32_t GetAppID(void) { return AppId(); }
static bool IsOverlayEnabled(void) { return true; }
static const SteamUtilsApi g_utils = {GetAppID, IsOverlayEnabled};

static const char* CurrentLanguage(void) { return "english"; }
static const char* AvailableLanguages(void) { return "english,german"; }
static const SteamAppsApi g_apps = {CurrentLanguage, AvailableLanguages};

static const char* GetPersonaName(void) { return "Stand-in"; }
static const char* GetFriendPersonaName(uint64_t id)
{
    /* The first entry's player has a quote and a backslash in the name. */
    return id == 1000 ? "Ann \"A\" \\ B" : "Player";
}
/* For other ids this says that the data is still to come, yet nothing is queued to announce its
   arrival; GetFriendPersonaName answers for them at any time. */
static bool RequestUserInformation(uint64_t id, bool nameOnly)
{
    (void)nameOnly;
    return id != 1000; /* only the first player's name is known */
}
static void ActivateGameOverlay(const char* dialog)
{
    (void)dialog;
    /* Only the opening of the overlay is announced; no closing broadcast follows. */
    SteamGameOverlayActivated r = {1};
    Queue(STEAM_CB_GAME_OVERLAY_ACTIVATED, &r, sizeof r, 1);
}
static void ActivateToWebPage(const char* url) { (void)url; }
static void ActivateToUser(const char* dialog, uint64_t id) { (void)dialog, (void)id; }
static void ActivateToStore(uint32_t app, int32_t flag) { (void)app, (void)flag; }
static const SteamFriendsApi g_friends = {GetPersonaName,     GetFriendPersonaName, RequestUserInformation,
                                          ActivateGameOverlay, ActivateToWebPage,    ActivateToUser,
                                          ActivateToStore};

/* --- Statistics and leaderboards ------------------------------------------------------ */

static bool RequestCurrentStats(void)
{
    /* The 1 is Steam's OK result. The answer is a broadcast because the function returns a bool
       and so has no call number to give; a listener must be registered before the next run or it
       misses it. */
    SteamUserStatsReceived r = {AppId(), 1};
    Queue(STEAM_CB_USER_STATS_RECEIVED, &r, sizeof r, 1);
    return true;
}
static bool SetAchievement(const char* name) { (void)name; g_achievement = 1; return true; }
static bool ClearAchievement(const char* name) { (void)name; g_achievement = 0; return true; }
static bool GetAchievement(const char* name, bool* achieved) { (void)name; *achieved = g_achievement; return true; }
static bool SetStatInt32(const char* name, int32_t value) { (void)name; g_statInt = value; return true; }
static bool SetStatFloat(const char* name, float value) { (void)name, (void)value; return true; }
static bool GetStatInt32(const char* name, int32_t* value) { (void)name; *value = g_statInt; return true; }
/* Values given to SetStatFloat are not kept, so a read gives 1.5 whatever was written. Integer
   statistics do read back, through g_statInt. */
static bool GetStatFloat(const char* name, float* value) { (void)name; *value = 1.5f; return true; }
static bool UpdateAvgRateStat(const char* name, float count, double duration)
{
    (void)name, (void)count, (void)duration;
    return true;
}
static bool StoreStats(void)
{
    SteamUserStatsStored r = {AppId(), 1};
    Queue(STEAM_CB_USER_STATS_STORED, &r, sizeof r, 1);
    return true;
}
static bool ResetAllStats(bool achievementsToo) { (void)achievementsToo; return true; }

/* A board that is not found still gets a queued answer, with both members 0. Each successful
   search takes a new slot, even for a name already found, so the 33rd gives the same answer as
   "missing". */
static SteamAPICall Find(const char* name)
{
    SteamLeaderboardFindResult r = {0, 0};
    if (strcmp(name, "missing") != 0 && g_boardCount < MAX_BOARDS) {
        snprintf(g_boards[g_boardCount], sizeof g_boards[0], "%s", name);
        /* The increment comes first, so the name stored at index 0 gets handle 1. */
        r.leaderboard = (SteamLeaderboard)(++g_boardCount);
        r.found = 1;
    }
    return Queue(STEAM_CB_LEADERBOARD_FIND_RESULT, &r, sizeof r, 0);
}
/* Creating follows the same path as finding, so "missing" cannot be created either. */
static SteamAPICall FindOrCreate(const char* name, int32_t sort, int32_t display)
{
    (void)sort, (void)display;
    return Find(name);
}
static const char* BoardName(SteamLeaderboard board)
{
    /* The lower bound keeps board - 1 from going below 0. A handle out of range gives a string and
       not NULL, so callers can compare the name without a check. */
    return board >= 1 && board <= (SteamLeaderboard)g_boardCount ? g_boards[board - 1] : "";
}
/* The board and score are echoed in the answer but not stored, so later downloads show the same
   entries as before. */
static SteamAPICall Upload(SteamLeaderboard board, int32_t method, int32_t score, const int32_t* details, int32_t count)
{
    (void)method, (void)details, (void)count;
    SteamLeaderboardScoreUploaded r = {1, board, score, 1};
    return Queue(STEAM_CB_LEADERBOARD_SCORE_UPLOADED, &r, sizeof r, 0);
}
/* Download and GetEntry both take the count from here, so the number announced and the entries
   that can be read agree. */
static int32_t EntryCount(SteamLeaderboard board)
{
    const char* name = BoardName(board);
    return strcmp(name, "empty") == 0 ? 0 : strcmp(name, "one") == 0 ? 1 : strcmp(name, "big") == 0 ? 250 : 3;
}
static SteamAPICall Download(SteamLeaderboard board, int32_t type, int32_t start, int32_t end)
{
    (void)type, (void)start, (void)end;
    /* The board handle also serves as the handle of the downloaded entries, which is how GetEntry
       finds the board's name again. The range asked for is ignored: a request for ranks 1 to 1
       still reports the full count. */
    SteamLeaderboardScoresDownloaded r = {board, board, EntryCount(board)};
    return Queue(STEAM_CB_LEADERBOARD_SCORES_DOWNLOADED, &r, sizeof r, 0);
}
/* Entries are computed from the index: index 2 gives player 1002, rank 3 and score 498. On an
   index out of range nothing is written. */
static bool GetEntry(SteamLeaderboardEntries entries, int32_t index, SteamLeaderboardEntry* entry, int32_t* details,
                     int32_t max)
{
    if (index < 0 || index >= EntryCount(entries))
        return false;
    entry->steamId = 1000 + (uint64_t)index;
    entry->globalRank = index + 1;
    entry->score = 500 - index;
    entry->ugc = 0;
    /* The count is the full number of details even when the caller's array is shorter. With max 1
       on board "one", detailCount is 2 but only details[0] is written; with max 0 the array is not
       touched. */
    entry->detailCount = strcmp(BoardName(entries), "one") == 0 ? 2 : 0;
    for (int32_t i = 0; i < entry->detailCount && i < max; ++i)
        details[i] = i + 1;
    return true;
}
/* The tables are filled by position, so the entries must keep the order of the members in
   SteamApi.h. Two functions with the same signature could be swapped without a compiler error. */
static const SteamUserStatsApi g_stats = {RequestCurrentStats, SetAchievement, ClearAchievement, GetAchievement,
                                          SetStatInt32,        SetStatFloat,   GetStatInt32,     GetStatFloat,
                                          UpdateAvgRateStat,   StoreStats,     ResetAllStats,    Find,
                                          FindOrCreate,        BoardName,      Upload,           Download,
                                          GetEntry};

/* --- Cloud and screenshots ------------------------------------------------------------- */

static char g_cloudName[256];
/* The cloud holds a single file. Its bytes have no terminator; g_cloudSize tells how many count. */
static char g_cloudData[256];
/* -1 means that there is no file, which keeps an empty file of size 0 distinct from none. */
static int32_t g_cloudSize = -1;

static bool CloudOn(void) { return true; }
static bool FilePersisted(const char* name) { return g_cloudSize >= 0 && strcmp(name, g_cloudName) == 0; }
static bool GetQuota(uint64_t* total, uint64_t* available)
{
    *total = 1000000;
    *available = 999000;
    return true;
}
static bool FileForget(const char* name) { (void)name; return true; }
static bool FileWrite(const char* name, const void* data, int32_t size)
{
    /* Checked before anything is stored, so a refused write leaves the earlier file whole. A
       successful write replaces that file whatever its name: after "a" and then "b", only "b"
       exists. */
    if (size < 0 || size > (int32_t)sizeof g_cloudData)
        return false;
    snprintf(g_cloudName, sizeof g_cloudName, "%s", name);
    memcpy(g_cloudData, data, (size_t)size);
    g_cloudSize = size;
    return true;
}
static bool SetSyncPlatforms(const char* name, uint32_t platforms) { (void)name, (void)platforms; return true; }
static int32_t FileRead(const char* name, void* data, int32_t size)
{
    /* A buffer smaller than the file gets nothing instead of the first part. A result of 0 can
       also mean an empty file, which FilePersisted can tell apart. */
    if (!FilePersisted(name) || size < g_cloudSize)
        return 0;
    memcpy(data, g_cloudData, (size_t)g_cloudSize);
    return g_cloudSize;
}
static bool FileDelete(const char* name)
{
    if (!FilePersisted(name))
        return false;
    /* The name and bytes stay behind, but FilePersisted looks at the size first, so the file
       counts as gone. */
    g_cloudSize = -1;
    return true;
}
static int32_t GetFileSize(const char* name) { return FilePersisted(name) ? g_cloudSize : 0; }
static SteamAPICall FileShare(const char* name)
{
    /* 2 is Steam's general failure and 1 its OK. The name alone decides; the file need not have
       been written. */
    SteamFileShareResult r = {strcmp(name, "unshareable") == 0 ? 2 : 1};
    return Queue(STEAM_CB_FILE_SHARE_RESULT, &r, sizeof r, 0);
}
static SteamAPICall PublishWorkshopFile(const char* file, const char* preview, uint32_t app, const char* title,
                                        const char* description, int32_t visibility, int32_t type)
{
    (void)file, (void)preview, (void)app, (void)title, (void)description, (void)visibility, (void)type;
    SteamPublishFileResult r = {1, 77};
    return Queue(STEAM_CB_PUBLISH_FILE_RESULT, &r, sizeof r, 0);
}
static SteamAPICall DownloadToLocation(uint64_t ugc, const char* path, uint32_t priority)
{
    (void)path, (void)priority;
    SteamDownloadUGCResult r;
    /* The structure goes through Queue as raw bytes, so the members not set below must be cleared
       first. Nothing is written to path; the size of 3 is only reported. */
    memset(&r, 0, sizeof r);
    r.result = 1;
    r.ugc = ugc;
    r.appId = AppId();
    r.size = 3;
    snprintf(r.fileName, sizeof r.fileName, "remote.bin");
    return Queue(STEAM_CB_DOWNLOAD_UGC_RESULT, &r, sizeof r, 0);
}
/* CloudOn fills the first two places and FilePersisted both the third and the tenth, since their
   signatures and answers fit. */
static const SteamRemoteStorageApi g_storage = {CloudOn,   CloudOn,     FilePersisted, GetQuota,   FileForget,
                                                FileWrite, SetSyncPlatforms, FileRead, FileDelete, FilePersisted,
                                                GetFileSize, FileShare, PublishWorkshopFile, DownloadToLocation};

static void HookScreenshots(bool hook) { (void)hook; }
static uint32_t AddScreenshot(const char* path, const char* thumbnail, int32_t width, int32_t height)
{
    (void)path, (void)thumbnail, (void)width, (void)height;
    return 5;
}
static const SteamScreenshotsApi g_screenshots = {HookScreenshots, AddScreenshot};

/* --- Workshop ------------------------------------------------------------------------------ */

/* Items 11 (installed) and 12 (a legacy item, installed as one file) are subscribed; their
 * folders lie in "items" beside the program. */
static void ItemFolder(uint64_t id, char* out, uint32_t size)
{
    char exe[900];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    /* If the link cannot be read the path becomes empty, and the results then start at "/items". */
    exe[n > 0 ? n : 0] = '\0';
    char* slash = strrchr(exe, '/');
    if (slash)
        *slash = '\0';
    /* For a program at /t/run, item 11 gives /t/items/11 and item 12 gives /t/items/12/item.bin: a
       legacy item's path names the file itself, not a folder. */
    if (id == 12)
        snprintf(out, size, "%s/items/12/item.bin", exe);
    else
        snprintf(out, size, "%s/items/%llu", exe, (unsigned long long)id);
}

/* Clears the whole structure first, so members not named here are 0 and old contents of the
   caller's structure do not show through. */
static void FillDetails(SteamUGCDetails* d, uint64_t id, const char* title)
{
    memset(d, 0, sizeof *d);
    d->publishedFileId = id;
    d->result = 1;
    d->creatorAppId = AppId();
    d->consumerAppId = AppId();
    snprintf(d->title, sizeof d->title, "%s", title);
    snprintf(d->description, sizeof d->description, "about %s", title);
    d->owner = GetSteamID();
    snprintf(d->tags, sizeof d->tags, "maps,levels");
    d->score = 0.5f;
    d->votesUp = 3;
}

static SteamAPICall CreateItem(uint32_t app, int32_t type)
{
    (void)app, (void)type;
    SteamCreateItemResult r = {1, 555, 1};
    return Queue(STEAM_CB_CREATE_ITEM_RESULT, &r, sizeof r, 0);
}
/* The handle carries the item's id, which lets UpdateProgress choose a status by item: item 5
   gives handle 1005 and status 3. */
static uint64_t StartItemUpdate(uint32_t app, uint64_t id) { (void)app; return id + 1000; }
/* Fills four places in g_ugc that take a handle and a text. The setters refuse only the handle 0. */
static bool SetText(uint64_t update, const char* text) { (void)text; return update != 0; }
static bool SetVisibility(uint64_t update, int32_t visibility) { (void)visibility; return update != 0; }
/* Succeeds only for exactly two tags, so a caller that splits its tag list wrongly sees a failure.
   The texts are not read. */
static bool SetTags(uint64_t update, const char* const* tags, int32_t count) { (void)tags; return update != 0 && count == 2; }
static SteamAPICall SubmitItemUpdate(uint64_t update, const char* note)
{
    (void)update, (void)note;
    SteamSubmitItemUpdateResult r = {1, 0};
    return Queue(STEAM_CB_SUBMIT_ITEM_UPDATE_RESULT, &r, sizeof r, 0);
}
/* The update handles 1002 to 1009 (items 2 to 9) report the statuses 0 to 7; any other 3. */
static int32_t UpdateProgress(uint64_t update, uint64_t* processed, uint64_t* total)
{
    *processed = 50;
    *total = 100;
    return update >= 1002 && update <= 1009 ? (int32_t)(update - 1002) : 3;
}
static SteamAPICall Subscribe(uint64_t id)
{
    SteamSubscriptionResult r = {1, id};
    SteamItemChanged changed = {id, AppId()};
    /* Both broadcasts are queued before the call's own result, so listeners hear of the
       subscription and the installation before the subscriber gets its answer. The list given by
       Subscribed does not change. */
    Queue(STEAM_CB_ITEM_SUBSCRIBED, &changed, sizeof changed, 1);
    Queue(STEAM_CB_ITEM_INSTALLED, &changed, sizeof changed, 1);
    return Queue(STEAM_CB_SUBSCRIBE_ITEM_RESULT, &r, sizeof r, 0);
}
static SteamAPICall Unsubscribe(uint64_t id)
{
    SteamSubscriptionResult r = {1, id};
    SteamItemChanged changed = {id, AppId()};
    Queue(STEAM_CB_ITEM_UNSUBSCRIBED, &changed, sizeof changed, 1);
    return Queue(STEAM_CB_UNSUBSCRIBE_ITEM_RESULT, &r, sizeof r, 0);
}
static uint32_t NumSubscribed(void) { return 2; }
static uint32_t Subscribed(uint64_t* ids, uint32_t max)
{
    /* Each id is written only if there is room: max 1 gives just 11, and max 0 writes nothing and
       returns 0. */
    uint32_t n = 0;
    if (n < max)
        ids[n++] = 11;
    if (n < max)
        ids[n++] = 12;
    return n;
}
/* Steam's state bits: 1 subscribed, 2 legacy, 4 installed, 8 needs an update, 16 downloading. Item
   12 gives 7, item 11 gives 5 and any other 24. */
static uint32_t ItemState(uint64_t id) { return id == 12 ? 1 | 2 | 4 : id == 11 ? 1 | 4 : 8 | 16; }
static bool InstallInfo(uint64_t id, uint64_t* size, char* folder, uint32_t folderSize, uint32_t* stamp)
{
    /* On refusal the output parameters are left as they were, so the caller must not read them. */
    if (id != 11 && id != 12)
        return false;
    *size = 4096;
    *stamp = 7;
    ItemFolder(id, folder, folderSize);
    return true;
}
static bool DownloadInfo(uint64_t id, uint64_t* downloaded, uint64_t* total)
{
    (void)id;
    *downloaded = 5;
    *total = 10;
    return true;
}
static SteamAPICall RequestDetails(uint64_t id, uint32_t age)
{
    (void)age;
    /* Static to keep a large structure off the stack. Using it again is harmless because Queue
       copies it before returning. */
    static SteamUGCDetailsResult r;
    FillDetails(&r.details, id, "Bridge \"one\"");
    r.cachedData = 1;
    return Queue(STEAM_CB_UGC_DETAILS_RESULT, &r, sizeof r, 0);
}
static uint64_t QueryUser(uint32_t account, int32_t list, int32_t matching, int32_t sort, uint32_t creator,
                          uint32_t consumer, uint32_t page)
{
    (void)list, (void)matching, (void)sort, (void)creator, (void)page;
    /* 0 is the refusal, and the query setters below return false for it. Handle 33 is accepted by
       them but brings no results. */
    return account == 7 && consumer == AppId() ? 33 : 0;
}
static uint64_t QueryAll(int32_t type, int32_t matching, uint32_t creator, uint32_t consumer, uint32_t page)
{
    (void)type, (void)matching, (void)creator, (void)consumer;
    /* The page is carried in the handle, so page 1 becomes query 41, the one that has results. */
    return 40 + page;
}
static bool QueryText(uint64_t query, const char* text) { (void)text; return query != 0; }
static bool QueryFlag(uint64_t query, bool on) { (void)on; return query != 0; }
static bool QueryNumber(uint64_t query, uint32_t value) { (void)value; return query != 0; }
static int g_queriesReleased;
static SteamAPICall SendQuery(uint64_t query)
{
    /* Query 41 (page 1 of all items) has two results; any other none. */
    SteamUGCQueryCompleted r = {query, 1, query == 41 ? 2u : 0u, query == 41 ? 2u : 0u, 0};
    return Queue(STEAM_CB_UGC_QUERY_COMPLETED, &r, sizeof r, 0);
}
static bool QueryResult(uint64_t query, uint32_t index, SteamUGCDetails* details)
{
    /* Only the indexes 0 and 1 exist, matching the two results SendQuery announces; they give
       items 100 and 101. */
    if (query != 41 || index > 1)
        return false;
    FillDetails(details, 100 + index, index == 0 ? "First" : "Second");
    return true;
}
static bool ReleaseQuery(uint64_t query)
{
    (void)query;
    ++g_queriesReleased;
    return true;
}
/* Several functions fill more than one place because only the signature and the check for handle 0
   matter. As in the other tables, the order follows the structure. */
static const SteamUGCApi g_ugc = {CreateItem,  StartItemUpdate, SetText,        SetText,      SetVisibility,
                                  SetTags,     SetText,         SetText,        SubmitItemUpdate, UpdateProgress,
                                  Subscribe,   Unsubscribe,     NumSubscribed,  Subscribed,   ItemState,
                                  InstallInfo, DownloadInfo,    RequestDetails, QueryUser,    QueryAll,
                                  QueryText,   QueryFlag,       QueryText,      QueryNumber,  QueryText,
                                  QueryText,   QueryFlag,       QueryFlag,      QueryNumber,  SendQuery,
                                  QueryResult, ReleaseQuery};

/* --- Client ----------------------------------------------------------------------------- */

static int g_other; /* the address handed out for interfaces the runner never calls */

/* Versions must match exactly. The casts drop const because the result is a plain void pointer;
   the tables must not be written through it. */
static void* GetInterface(SteamPipeHandle user, SteamPipeHandle pipe, const char* version)
{
    (void)user, (void)pipe;
    if (strcmp(version, "SteamUser018") == 0)
        return (void*)&g_user;
    if (strcmp(version, "SteamFriends015") == 0)
        return (void*)&g_friends;
    if (strcmp(version, "SteamUtils007") == 0)
        return (void*)&g_utils;
    if (strcmp(version, "STEAMUSERSTATS_INTERFACE_VERSION011") == 0)
        return (void*)&g_stats;
    if (strcmp(version, "STEAMAPPS_INTERFACE_VERSION007") == 0)
        return (void*)&g_apps;
    if (strcmp(version, "STEAMREMOTESTORAGE_INTERFACE_VERSION013") == 0)
        return (void*)&g_storage;
    if (strcmp(version, "STEAMSCREENSHOTS_INTERFACE_VERSION002") == 0)
        return (void*)&g_screenshots;
    if (strcmp(version, "STEAMUGC_INTERFACE_VERSION007") == 0)
        return getenv("STANDIN_NO_UGC") == NULL ? (void*)&g_ugc : NULL;
    return &g_other;
}
/* The hook stays until it is replaced, and NULL turns it off, since SteamAPI_RunCallbacks tests it
   before calling. */
static void SetWarningMessageHook(void (*hook)(int32_t, const char*)) { g_warningHook = hook; }
static SteamClientApi g_client = {GetInterface, SetWarningMessageHook};

bool SteamAPI_Init(void) { return true; }
bool SteamAPI_InitSafe(void) { return getenv("STANDIN_NOT_RUNNING") == NULL; }
SteamClientApi* SteamClient(void) { return &g_client; }
SteamPipeHandle SteamAPI_GetHSteamUser(void) { return 1; }
SteamPipeHandle SteamAPI_GetHSteamPipe(void) { return 2; }

void SteamAPI_RegisterCallback(SteamCallbackBase* callback, int32_t id)
{
    (void)id;
    /* The id is not stored: delivery compares callbackId in the object, so that must be set before
       a run. An object registered twice is called twice, and one beyond 64 is dropped silently. */
    if (g_broadcastCount < MAX_CALLBACKS)
        g_broadcasts[g_broadcastCount++] = callback;
}

void SteamAPI_UnregisterCallback(SteamCallbackBase* callback)
{
    for (int i = 0; i < g_broadcastCount; ++i)
        if (g_broadcasts[i] == callback) {
            /* The last entry fills the gap, so removal keeps the list dense but may change the
               order in which listeners are called. */
            g_broadcasts[i] = g_broadcasts[--g_broadcastCount];
            return;
        }
}

/* Must happen before the next SteamAPI_RunCallbacks, because a result that nobody awaits by then
   is dropped and not offered again. */
void SteamAPI_RegisterCallResult(SteamCallbackBase* callback, SteamAPICall call)
{
    if (g_awaitedCount < MAX_RESULTS) {
        g_awaited[g_awaitedCount].callback = callback;
        g_awaited[g_awaitedCount].call = call;
        ++g_awaitedCount;
    }
}

void SteamAPI_UnregisterCallResult(SteamCallbackBase* callback, SteamAPICall call)
{
    for (int i = 0; i < g_awaitedCount; ++i)
        if (g_awaited[i].callback == callback && g_awaited[i].call == call) {
            g_awaited[i] = g_awaited[--g_awaitedCount];
            return;
        }
}

void SteamAPI_RunCallbacks(void)
{
    /* Only what was asked before this run; answers may queue more for the next. */
    static Pending batch[MAX_RESULTS];
    const int count = g_pendingCount;
    /* The callbacks below may queue new results, which go into g_pending from slot 0. Without the
       copy they would overwrite results not yet delivered. The batch is shared between calls, so a
       callback must not run this function itself. */
    memcpy(batch, g_pending, sizeof(Pending) * (size_t)count);
    g_pendingCount = 0;
    /* Called once per run, and only if there is something to deliver. */
    if (g_warningHook && count > 0)
        g_warningHook(0, "");
    for (int i = 0; i < count; ++i) {
        const Pending* p = &batch[i];
        if (p->call == 0) {
            /* Every listener with the matching id gets the broadcast. The count is read on each
               turn because a listener may register or unregister others. */
            for (int b = 0; b < g_broadcastCount; ++b)
                if (g_broadcasts[b]->callbackId == p->id)
                    g_broadcasts[b]->run(g_broadcasts[b], p->bytes, false, 0);
            continue;
        }
        for (int a = 0; a < g_awaitedCount; ++a)
            if (g_awaited[a].call == p->call) {
                /* The pointer is taken out first and the search ends after the call, because the
                   callback may unregister itself and so rearrange the list. Only the first match
                   gets the result. */
                SteamCallbackBase* callback = g_awaited[a].callback;
                callback->run(callback, p->bytes, false, p->call);
                break;
            }
    }
}

void SteamAPI_Shutdown(void) {}
