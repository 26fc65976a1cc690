// Steam statistics, achievements and leaderboards: the statistics read once
// at start-up and stored whenever the game changed them; boards found or
// created by name, score uploads with up to 256 bytes of details, downloads of
// up to 100 entries as a JSON-like text. A request for a board whose handle is
// not known yet waits in a queue until Steam has found the board.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "Files/Base/Base64.h"
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/Async_Request.h"
#include "Files/Steam/Steam_Internal.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_DsTables.h"

namespace {

// Board names are cut to this many bytes before they serve as keys. In the download area the same
// size has to hold the terminator too, so at most 127 characters of a name fit there.
constexpr size_t kNameMax = 128;
constexpr int32_t kMaxEntries = 100;
// Details are counted in 32-bit words on Steam's side and in bytes on the game's side: 64 words
// are the 256 bytes below, so the two limits must change together.
constexpr int32_t kMaxDetails = 64;
constexpr int32_t kMaxDetailBytes = 256;

// The receive area of a download: board handle, name, count, 4 unused bytes,
// 100 entry records, then 100 details blocks (a count and 64 words).
struct LeaderboardDownloadBuffer {
    uint64_t handle;
    char name[kNameMax];
    int32_t count;
    int32_t unused;
    SteamLeaderboardEntry entries[kMaxEntries];
    struct {
        int32_t count;
        int32_t words[kMaxDetails];
    } details[kMaxEntries];
};
// The sizes add up as 8 + 128 + 4 + 4 = 144 for the head, 100 * 32 = 3200 for the entries and 100
// * (4 + 256) = 26000 for the details, which gives 29344. A changed limit or field breaks one of
// these checks.
static_assert(sizeof(SteamLeaderboardEntry) == 32, "an entry record is 32 bytes");
static_assert(sizeof(LeaderboardDownloadBuffer) == 29344, "the download area is 29344 bytes");

// A record is added as soon as a search starts, gets its handle when Steam answers, and is removed
// when Steam has no such board. Its name is the key.
struct LeaderboardRecord {
    uint64_t handle = 0;
    std::string name;
    // While this is false the search is still open and the handle must not be used.
    bool found = false;
    // Stops a second create call for the same board. A record added by a plain lookup leaves it
    // false, so a later create request still goes out.
    bool createRequested = false;
};

// One queue entry serves both kinds of request; the post flag tells which group of fields below is
// filled.
struct PendingRequest {
    std::string board;
    bool post = false;
    // post
    int32_t score = 0, postId = 0, method = 1;
    std::vector<int32_t> details;
    // get
    HTTP_REQ_CONTEXT* record = nullptr;
    int32_t type = 0, start = 0, end = 0;
};

// The state shared by the built-ins, the per-frame update and the Steam result handlers.
struct UserStatsState {
    // Gates the statistics calls: until Steam has delivered the current values, setters and
    // getters return 0.
    bool received = false;
    // Set by each successful change and cleared once Steam accepts a store call.
    bool changed = false;
    // FindBoard returns pointers into this vector, so adding or removing a board can invalidate
    // them.
    std::vector<LeaderboardRecord> boards;
    std::list<PendingRequest> pending;
    // The number given to the next upload; it is returned to the game and comes back as post_id in
    // the event.
    int32_t nextPostId = 1;
    SteamBroadcast* received_ = nullptr;
    SteamBroadcast* stored = nullptr;
    SteamBroadcast* achievementStored = nullptr;
};
UserStatsState g_stats;

// Null when either the interface table or its statistics entry is missing. It is read anew on each
// call, so no pointer is kept across a shutdown.
const SteamUserStatsApi* Stats() { return g_SteamInterfaces ? g_SteamInterfaces->userStats : nullptr; }

// A null name becomes the empty string. Names that agree in their first 128 bytes end up sharing
// one board record.
std::string BoardName(const char* name) { return std::string(name ? name : "").substr(0, kNameMax); }

LeaderboardRecord* FindBoard(const std::string& name)
{
    for (LeaderboardRecord& r : g_stats.boards)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Does not keep the order: removing A from A, B, C leaves C, B. An unknown name changes nothing.
void RemoveBoard(const std::string& name)
{
    std::vector<LeaderboardRecord>& boards = g_stats.boards;
    for (size_t i = 0; i < boards.size(); ++i)
        if (boards[i].name == name) {
            boards[i] = boards.back(); // the last record takes the slot
            boards.pop_back();
            return;
        }
}

const char* LeaderboardName(uint64_t handle)
{
    const char* name = Stats()->GetLeaderboardName(handle);
    return name ? name : "";
}

// --- Results ---------------------------------------------------------------------------

void AwaitUpload(SteamAPICall call, int32_t postId)
{
    // The handler runs after this function has returned, so it holds its own copy of the post id.
    // Each outcome, failures included, posts an event.
    Steam_AwaitResult(call, STEAM_CB_LEADERBOARD_SCORE_UPLOADED, [postId](const void* result, bool ioFailure) {
        const SteamLeaderboardScoreUploaded* r = static_cast<const SteamLeaderboardScoreUploaded*>(result);
        const std::string name = LeaderboardName(r->leaderboard);
        // Both stay 0 on an I/O error and on a refusal. Success 1 with updated 0 means that Steam
        // took the upload but left the stored score as it was.
        int success = 0, updated = 0;
        if (ioFailure) {
            dbg_csol->Output("IO Error uploading score %d to \"%s\"\n", r->score, name.c_str());
        } else if (r->success) {
            dbg_csol->Output(r->scoreChanged ? "uploaded score %d to lb %s - score was updated\n"
                                             : "uploaded score %d to lb %s - score was not updated\n",
                             r->score, name.c_str());
            success = 1;
            updated = r->scoreChanged;
        } else {
            dbg_csol->Output("Failed to upload score %d to \"%s\"\n", r->score, name.c_str());
        }
        const int32_t map = DsMap_CreateFromEntries(1, "event_type", 0.0, "leaderboard_upload");
        DsMap_AddString(map, "lb_name", name.c_str());
        DsMap_AddReal(map, "success", success);
        DsMap_AddReal(map, "updated", updated);
        DsMap_AddReal(map, "post_id", postId);
        DsMap_AddReal(map, "score", r->score);
        Async_PostMapEvent(map, kSteamEventSubtype);
        return SteamAPICall(0);
    });
}

// Walks the shared asynchronous list under its lock; null when no pending record has the id.
HTTP_REQ_CONTEXT* FindRequest(int32_t id)
{
    DsMutexGuard lock;
    for (HTTP_REQ_CONTEXT* r = Async_PendingHead(); r; r = r->next)
        if (r->id == id)
            return r;
    return nullptr;
}

void AwaitDownload(SteamAPICall call, int32_t requestId)
{
    // Captures the id and not the record pointer, so a record that has left the list by now is
    // noticed here instead of being used.
    Steam_AwaitResult(call, STEAM_CB_LEADERBOARD_SCORES_DOWNLOADED, [requestId](const void* result, bool ioFailure) {
        HTTP_REQ_CONTEXT* record = FindRequest(requestId);
        if (!record) {
            dbg_csol->Output("ERROR: failed to identify context for leaderboard download result\n");
            return SteamAPICall(0);
        }
        if (ioFailure) {
            // A negative status makes BuildDownloadEvent produce the failure form of the event;
            // the record is still finished below, so the game gets an answer.
            record->httpStatus = -1;
            dbg_csol->Output("Download leaderboard scores: IO Failure\n");
        } else {
            const SteamLeaderboardScoresDownloaded* r = static_cast<const SteamLeaderboardScoresDownloaded*>(result);
            LeaderboardDownloadBuffer* area = reinterpret_cast<LeaderboardDownloadBuffer*>(record->buffer);
            record->httpStatus = 1;
            // Bounds all writes into the fixed arrays: a reported 250 entries gives 100, a
            // negative count gives 0.
            const int32_t count = std::clamp(r->entryCount, 0, kMaxEntries);
            area->handle = r->leaderboard;
            std::snprintf(area->name, sizeof area->name, "%s", LeaderboardName(r->leaderboard));
            area->count = count;
            dbg_csol->Output("got scores for lb:%s %d entries\n", area->name, count);
            for (int32_t i = 0; i < count; ++i) {
                int32_t* words = area->details[i].words;
                // Clears the block first, so words that Steam does not fill read as 0.
                std::memset(words, 0, sizeof area->details[i].words);
                // An entry that cannot be read is blanked but keeps its place, so the count and
                // the later indexes stay right.
                if (!Stats()->GetDownloadedLeaderboardEntry(r->entries, i, &area->entries[i], words, kMaxDetails))
                    area->entries[i] = SteamLeaderboardEntry{};
                area->details[i].count = std::clamp(area->entries[i].detailCount, 0, kMaxDetails);
            }
        }
        // The state is written last and under the lock, because it marks the record as ready and
        // the area must be filled by then.
        DsMutexGuard lock;
        record->state = ASYNC_STATE_FINISHED;
        return SteamAPICall(0);
    });
}

// The details count passed on is in words, not bytes. The post is no longer needed after the call,
// so the caller may erase it.
void SendUpload(uint64_t handle, const PendingRequest& post)
{
    const SteamAPICall call = Stats()->UploadLeaderboardScore(handle, post.method, post.score, post.details.data(),
                                                              int32_t(post.details.size()));
    AwaitUpload(call, post.postId);
}

void SendDownload(uint64_t handle, int32_t requestId, int32_t type, int32_t start, int32_t end)
{
    AwaitDownload(Stats()->DownloadLeaderboardEntries(handle, type, start, end), requestId);
}

// Sends every queued request whose board is now found.
void SendPending()
{
    // The whole queue is checked, not just one board. Erasing returns the next element, so the
    // loop head has no increment and each branch moves on by itself.
    for (auto it = g_stats.pending.begin(); it != g_stats.pending.end();) {
        const LeaderboardRecord* board = FindBoard(it->board);
        if (!board || !board->found) {
            ++it;
            continue;
        }
        if (it->post) {
            dbg_csol->Output("Sending queued LB post: %s, %d \n", LeaderboardName(board->handle), it->score);
            SendUpload(board->handle, *it);
        } else {
            dbg_csol->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", it->board.c_str(), it->record->id, it->type,
                             it->start, it->end);
            SendDownload(board->handle, it->record->id, it->type, it->start, it->end);
        }
        it = g_stats.pending.erase(it);
    }
}

// Ends the queued requests of a board Steam cannot find: gets complete with
// status -1, posts are dropped.
void FailPending(const std::string& name)
{
    for (auto it = g_stats.pending.begin(); it != g_stats.pending.end();) {
        if (it->board != name) {
            ++it;
            continue;
        }
        if (!it->post) {
            // The lock covers status and state together, so a record seen as finished already
            // carries its -1.
            DsMutexGuard lock;
            it->record->httpStatus = -1;
            it->record->state = ASYNC_STATE_FINISHED;
        }
        it = g_stats.pending.erase(it);
    }
}

// Declared ahead because the handler in AwaitFind issues the search again after an I/O error.
SteamAPICall IssueFind(const std::string& name, bool create, int32_t sort, int32_t display);

// All arguments are copied into the handler, since a retry must repeat exactly the same call.
void AwaitFind(SteamAPICall call, const std::string& name, bool create, int32_t sort, int32_t display)
{
    Steam_AwaitResult(call, STEAM_CB_LEADERBOARD_FIND_RESULT,
                      [name, create, sort, display](const void* result, bool ioFailure) -> SteamAPICall {
                          // The record is looked up again by name: the vector may have grown or
                          // swapped its slots since the search began.
                          LeaderboardRecord* board = FindBoard(name);
                          if (!board) {
                              dbg_csol->Output("ERROR: failed to find entry for leaderboard: %s\n", name.c_str());
                              return 0;
                          }
                          if (ioFailure) {
                              dbg_csol->Output("IO Error finding leaderboard \"%s\" - retrying\n", name.c_str());
                              // The new call is returned to the waiting mechanism instead of 0.
                              // The record stays unfound, so queued requests go on waiting.
                              return IssueFind(name, create, sort, display);
                          }
                          const SteamLeaderboardFindResult* r = static_cast<const SteamLeaderboardFindResult*>(result);
                          if (r->found) {
                              dbg_csol->Output("found leaderboard: %s\n", name.c_str());
                              // Handle and flag must both be set before SendPending, which skips
                              // boards not marked as found.
                              board->handle = r->leaderboard;
                              board->found = true;
                              SendPending();
                          } else {
                              dbg_csol->Output("Failed to find leaderboard \"%s\"\n", name.c_str());
                              FailPending(name);
                              // With the record gone, a later request starts a new search; a
                              // leftover record would make LookupBoard wait for an answer that has
                              // already come. The captured name is passed because the record's own
                              // slot is overwritten.
                              RemoveBoard(name);
                          }
                          return 0;
                      });
}

// Sort and display matter only when creating; a plain search ignores them.
SteamAPICall IssueFind(const std::string& name, bool create, int32_t sort, int32_t display)
{
    return create ? Stats()->FindOrCreateLeaderboard(name.c_str(), sort, display) : Stats()->FindLeaderboard(name.c_str());
}

// A found board's handle (true), or false when the request must wait; a board
// not known yet is looked for.
bool LookupBoard(const std::string& name, uint64_t* handle)
{
    if (LeaderboardRecord* board = FindBoard(name)) {
        *handle = board->handle;
        return board->found;
    }
    // The record goes in before Steam answers, so further requests for this board find it and
    // queue up without starting another search.
    LeaderboardRecord record;
    record.name = name;
    g_stats.boards.push_back(record);
    AwaitFind(IssueFind(name, false, 0, 0), name, false, 0, 0);
    return false;
}

// The download's event: the entries text and the map.
int BuildDownloadEvent(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex)
{
    // The id entry is the number Leaderboard_DownloadScores returned, by which the game matches
    // event and request.
    const int32_t map = DsMap_CreateFromEntries(1, "event_type", 0.0, "leaderboard_download");
    DsMap_AddReal(map, "id", record->id);
    // Internal status 1 becomes 0 for the game and a negative one becomes -1. On failure the other
    // keys still exist but hold the number 0, even those that are otherwise strings.
    if (record->httpStatus < 0) {
        DsMap_AddReal(map, "status", -1);
        DsMap_AddReal(map, "lb_name", 0);
        DsMap_AddReal(map, "num_entries", 0);
        DsMap_AddReal(map, "entries", 0);
    } else {
        const LeaderboardDownloadBuffer* area = reinterpret_cast<const LeaderboardDownloadBuffer*>(record->buffer);
        // The length is bounded by the field, so reading the name does not depend on a terminator
        // being present.
        const std::string name(area->name, strnlen(area->name, sizeof area->name));
        DsMap_AddReal(map, "status", 0);
        DsMap_AddString(map, "lb_name", name.c_str());
        DsMap_AddReal(map, "num_entries", std::clamp(area->count, 0, kMaxEntries));
        DsMap_AddString(map, "entries", Leaderboard_EntriesText(record->buffer).c_str());
    }
    *mapIndex = map;
    return kSteamEventSubtype;
}

// The name with a backslash before every double quote and backslash.
std::string Escaped(const char* name)
{
    // For example, a"b\c becomes a\"b\\c, which keeps a player's name from ending the quoted text
    // early. A null name gives an empty string.
    std::string out;
    for (const char* p = name ? name : ""; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out;
}

} // namespace

// Turns a filled download area into one text object with an entries array. Without the friends
// interface the names are empty, while scores and ranks are still listed.
std::string Leaderboard_EntriesText(const uint8_t* downloadArea)
{
    const LeaderboardDownloadBuffer* area = reinterpret_cast<const LeaderboardDownloadBuffer*>(downloadArea);
    const int32_t count = std::clamp(area->count, 0, kMaxEntries);
    const SteamFriendsApi* friends = g_SteamInterfaces ? g_SteamInterfaces->friends : nullptr;
    std::string text = "{\n\"entries\": [\n";
    for (int32_t i = 0; i < count; ++i) {
        const SteamLeaderboardEntry& e = area->entries[i];
        const std::string name = Escaped(friends ? friends->GetFriendPersonaName(e.steamId) : "");
        std::string entry = "{ \"name\":\"" + name + "\" , \"score\":" + std::to_string(e.score) +
                            " , \"rank\":" + std::to_string(e.globalRank);
        const int32_t words = std::clamp(area->details[i].count, 0, kMaxDetails);
        // The data key appears only for entries with details, so readers of the text must allow
        // for its absence.
        if (words > 0) {
            uint8_t bytes[kMaxDetails * 4];
            // Writes each word low byte first whatever the host's byte order: 0x04030201 becomes
            // 01 02 03 04.
            for (int32_t w = 0; w < words; ++w)
                for (int b = 0; b < 4; ++b)
                    bytes[w * 4 + b] = uint8_t(uint32_t(area->details[i].words[w]) >> (8 * b));
            // Base64 turns each started group of 3 bytes into 4 characters: 256 bytes make 86
            // groups, so 344 characters and a terminator, 345 in all.
            char encoded[4 * ((kMaxDetails * 4 + 2) / 3) + 1];
            Base64_Encode(bytes, size_t(words) * 4, encoded);
            entry += ", \"data\":\"";
            entry += encoded;
            entry += "\" }";
        } else {
            entry += " }";
        }
        text += entry;
        // A comma follows each entry but the last; with no entries the array is simply empty.
        text += i + 1 < count ? ",\n" : "\n";
    }
    text += "]}";
    return text;
}

// The handlers are registered before the statistics are requested, so that the answer finds a
// listener.
void Steam_UserStats_Init()
{
    UserStatsState& s = g_stats;
    s.received_ = new SteamBroadcast(STEAM_CB_USER_STATS_RECEIVED, [](const void* result) {
        const SteamUserStatsReceived* r = static_cast<const SteamUserStatsReceived*>(result);
        // These broadcasts can concern other games as well; only those for the running game count.
        if (!Steam_IsOwnGame(r->gameId))
            return;
        if (r->result == 1) {
            dbg_csol->Output("Received stats and achievements from Steam\n");
            g_stats.received = true;
        } else {
            dbg_csol->Output("RequestStats - failed: %d\n", r->result);
        }
    });
    s.stored = new SteamBroadcast(STEAM_CB_USER_STATS_STORED, [](const void* result) {
        const SteamUserStatsStored* r = static_cast<const SteamUserStatsStored*>(result);
        if (!Steam_IsOwnGame(r->gameId))
            return;
        dbg_csol->Output(r->result == 1   ? "StoreStats - success\n"
                         : r->result == 8 ? "StoreStats - some failed to validate\n"
                                          : "Error storing stats\n");
    });
    s.achievementStored = new SteamBroadcast(STEAM_CB_USER_ACHIEVEMENT_STORED, [](const void* result) {
        if (Steam_IsOwnGame(static_cast<const SteamUserAchievementStored*>(result)->gameId))
            dbg_csol->Output("achievement store SUCCESS\n");
    });
    s.boards.clear();
    // This only spares reallocations; more than 64 boards still work, but the records then move in
    // memory.
    s.boards.reserve(64);
    // Cleared before the request below, as its answer sets the received flag.
    s.received = s.changed = false;
    if (Stats())
        Stats()->RequestCurrentStats();
}

// Gathers all changes since the last successful store into one call. If Steam refuses it, the
// changed flag stays set and the next update tries again.
void Steam_UserStats_Update()
{
    UserStatsState& s = g_stats;
    if (!s.received || !s.changed || !Stats())
        return;
    dbg_csol->Output("StoreStats called\n");
    if (Stats()->StoreStats())
        s.changed = false;
}

void Steam_UserStats_Shutdown()
{
    UserStatsState& s = g_stats;
    delete s.received_;
    delete s.stored;
    delete s.achievementStored;
    // With the pointers null, a second shutdown deletes nothing.
    s.received_ = s.stored = s.achievementStored = nullptr;
    s.boards.clear();
    // A pending get's record stays in the asynchronous list, uncompleted.
    s.pending.clear();
}

// --- Statistics --------------------------------------------------------------------------

namespace {

// Turns a setter's outcome into the 1 or 0 the game sees. A failed call leaves the flag alone, so
// earlier unsaved changes are still stored.
double Changed(bool ok)
{
    if (!ok)
        return 0;
    g_stats.changed = true;
    return 1;
}

// Tested before each use of the interface below, so the calls on it are never made through null.
bool StatsUsable() { return g_stats.received && Stats(); }

} // namespace

// The change reaches Steam's store only with a later Steam_UserStats_Update. A result of 0 means
// either not ready or refused.
double Steam_SetAchievement(const char* name) { return StatsUsable() ? Changed(Stats()->SetAchievement(name)) : 0; }
double Steam_ClearAchievement(const char* name) { return StatsUsable() ? Changed(Stats()->ClearAchievement(name)) : 0; }

// Gives 0 for a locked achievement as well as for a failed read.
double Steam_GetAchievement(const char* name)
{
    bool achieved = false;
    return StatsUsable() && Stats()->GetAchievement(name, &achieved) && achieved ? 1 : 0;
}

double Steam_SetStatInt(const char* name, int32_t value)
{
    return StatsUsable() ? Changed(Stats()->SetStatInt32(name, value)) : 0;
}

// The value is narrowed to float, so large whole numbers lose precision: 16777217 becomes
// 16777216.
double Steam_SetStatFloat(const char* name, double value)
{
    return StatsUsable() ? Changed(Stats()->SetStatFloat(name, float(value))) : 0;
}

// Only the count is narrowed to float; the duration stays a double.
double Steam_SetStatAvgRate(const char* name, double count, double duration)
{
    return StatsUsable() ? Changed(Stats()->UpdateAvgRateStat(name, float(count), duration)) : 0;
}

// A failed read gives 0, which looks the same as a statistic whose value is 0; Steam_StatsReady
// tells whether values have arrived at all.
double Steam_GetStatInt(const char* name)
{
    int32_t value = 0;
    return StatsUsable() && Stats()->GetStatInt32(name, &value) ? value : 0;
}

double Steam_GetStatFloat(const char* name)
{
    float value = 0;
    return StatsUsable() && Stats()->GetStatFloat(name, &value) ? value : 0;
}

double Steam_ResetAllStats(bool achievementsToo)
{
    if (!g_stats.received || !Stats())
        return 0;
    Stats()->ResetAllStats(achievementsToo);
    // The reset counts as a change, so the next update sends a store call.
    g_stats.changed = true;
    return 1;
}

double Steam_StatsReady() { return g_stats.received ? 1 : 0; }

// --- Leaderboards ------------------------------------------------------------------------

double Leaderboard_FindOrCreate(const char* name, int32_t sortMethod, int32_t displayType)
{
    if (!Steam_LoggedOn()) {
        dbg_csol->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    const std::string board = BoardName(name);
    LeaderboardRecord* record = FindBoard(board);
    // Returns 1 without a new call when the board is known or a create call was already made. So 1
    // means that the request is under way or done, not that the board exists.
    if (record && (record->found || record->createRequested))
        return 1;
    if (record) {
        // The record came from a plain lookup that is still open; it is reused, so the create
        // call's answer fills the same entry.
        record->createRequested = true;
    } else {
        LeaderboardRecord added;
        added.name = board;
        added.createRequested = true;
        g_stats.boards.push_back(added);
    }
    AwaitFind(IssueFind(board, true, sortMethod, displayType), board, true, sortMethod, displayType);
    return 1;
}

// Returns the post id at once, or -1 when not logged on; the outcome follows in the
// leaderboard_upload event.
double Leaderboard_UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool force)
{
    if (!Steam_LoggedOn()) {
        dbg_csol->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    PendingRequest post;
    post.post = true;
    post.board = BoardName(name);
    post.score = score;
    // In Steam's terms 2 replaces the stored score whatever it was, while 1 keeps the better one.
    post.method = force ? 2 : 1;
    post.postId = g_stats.nextPostId;
    if (bufferIndex >= 0) {
        IBuffer* buffer = Buffer_Get(bufferIndex);
        // A missing buffer costs only the details; the score itself is still uploaded.
        if (!buffer) {
            dbg_csol->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        } else if (buffer->Position() > 0 && buffer->Data()) {
            // The buffer's current position, not its size, decides how many bytes from its start
            // are sent.
            int32_t bytes = buffer->Position();
            if (bytes > kMaxDetailBytes) {
                dbg_csol->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", bytes);
                bytes = kMaxDetailBytes;
            }
            // The zero fill pads the last word: 10 bytes become (10 + 3) / 4 = 3 words, the final
            // two bytes being 0. At the limit, 256 bytes make 64 words.
            uint8_t area[kMaxDetailBytes] = {};
            std::memcpy(area, buffer->Data(), size_t(bytes));
            post.details.resize(size_t((bytes + 3) / 4));
            std::memcpy(post.details.data(), area, post.details.size() * 4);
        }
    }
    uint64_t handle = 0;
    if (LookupBoard(post.board, &handle))
        SendUpload(handle, post);
    else
        g_stats.pending.push_front(post);
    // The counter moves on only here, so the number returned equals the one stored in the post
    // above, whether it was sent or queued.
    return g_stats.nextPostId++;
}

double Leaderboard_DownloadScores(const char* name, int32_t type, int32_t start, int32_t end)
{
    if (!Steam_LoggedOn()) {
        dbg_csol->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    // The record's buffer must have exactly the layout's size, since the result handler and the
    // event builder both view it as that structure.
    HTTP_REQ_CONTEXT* record =
        new HTTP_REQ_CONTEXT(nullptr, int32_t(sizeof(LeaderboardDownloadBuffer)), BuildDownloadEvent, nullptr, nullptr, false);
    const int32_t id = record->id;
    const std::string board = BoardName(name);
    uint64_t handle = 0;
    if (LookupBoard(board, &handle)) {
        SendDownload(handle, id, type, start, end);
    } else {
        // The queued request keeps the record itself, so that FailPending can finish it if the
        // board turns out not to exist.
        PendingRequest get;
        get.board = board;
        get.record = record;
        get.type = type;
        get.start = start;
        get.end = end;
        g_stats.pending.push_front(get);
    }
    // The same id is returned whether the download was sent or is still waiting for its board.
    return id;
}
