#pragma once
// The maker's service built-ins: OS and device queries, URLs, virtual keys,
// the GUI size, release mode, running another game, analytics, digests and
// Base64, the achievement and cloud built-ins over the achievement cache, and
// the built-ins of services this platform lacks (advertising, social, phone
// tiles, Windows 8, push notifications, consoles), each with its fixed answer.
// Also the services' per-step update (the pause event), the script-callback
// drain of the asynchronous stage and the shutdown that saves the cache.
// Main thread only, apart from the two locks noted below.
//
// The maker's service built-ins (Ombra_Functions.h): OmbraServices_Init registers them in their
// group order (with the application surface's switches of Function_AppSurface.cpp and the device-
// mouse names of Platform_Services).
//
// URLs through OpenURL, virtual keys over the input's button table, raw mouse positions mapped to
// the GUI, the GUI size, release mode (the checked or unchecked grid and vertex-buffer handlers),
// obg_player_run as a game change, OS and device queries, analytics checks (Ombra_Functions.cpp).
//
// The achievement cache, a queue of posts kept in the save area as "playerachievementcache.dat"
// (read at start-up by a bounded reader, written back after every change and at shutdown, its
// sender idle here because the achievement service is off), and the achievement and cloud built-
// ins (Ombra_Achievements.cpp; Cloud_Result is the result handler handed to the platform's cloud
// hooks, answering the cloud event 67 with its map).
//
// The fixed answers of advertising, social, phone-tile, Windows 8, push and console names
// (Ombra_Absent.cpp). OmbraServices_Update runs after the input update (platform tick, cache
// sender, the pause event that a focus loss registers through the window intake's pauseRequested,
// connected as IO_SetPauseHandler).
//
// The asynchronous stage's runQueuedCalls drains the script-callback queue (none is made on this
// platform).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- Registration, update, shutdown ------------------------------------------------------

// Makes the two locks, empties and loads the achievement cache, turns the
// achievement service off and registers every service built-in in its group
// order (the application surface and device-mouse names among them).
void OmbraServices_Init();
// Once per step after the input update: the platform tick, the cache sender
// and the pause event.
void OmbraServices_Update();
// The start of the asynchronous stage: the push tick, then the script callbacks.
void OmbraServices_RunQueuedCalls();
void OmbraServices_RunScriptCallbacks();
// Saves the achievement cache once more.
void OmbraServices_Shutdown();
// The Windows 8 and push-notification names (their own registration steps).
void Win8_RegisterFunctions();
void Push_RegisterFunctions();

// --- Cloud results -----------------------------------------------------------------------

class HTTP_REQ_CONTEXT;
// The result handler that cloud_string_save, cloud_file_save and
// cloud_synchronise hand to the platform with their request: when the
// platform completes such a request (its data in the receive buffer, its
// status in the record's status field), the asynchronous stage calls it, and
// it answers the cloud event (subtype 67) with a map of "id", "status",
// "errorString" (the data, for a negative status), "resultString" (the data
// after its first zero byte for status 0, the data for a positive status) and
// "description" (the data up to its first zero byte for status 0); the
// entries that do not apply hold 0. Nothing on this platform completes one.
constexpr int kCloudEventSubtype = 67;
int Cloud_Result(HTTP_REQ_CONTEXT* record, void* payload, int32_t* mapIndex);

// --- Pause event ------------------------------------------------------------------------

// The window lost the activation to another program: the next update turns
// os_is_paused on for one step.
void PauseEvent_Register();
void PauseEvent_Update();
bool PauseEvent_IsPaused();

// --- Script-callback queue --------------------------------------------------------------

// The data-structure queue a platform service fills with runs of (script
// index, argument count, arguments...); -1 (the start) when there is none.
void OmbraServices_SetCallbackQueue(int32_t queueIndex);

// --- Achievement cache ------------------------------------------------------------------

// A queued post: kind 1, 2 or 3 is sent, any other kind dropped; value holds
// an IEEE single for kinds 2 and 3, raw bits for kind 1.
struct AchievementCacheEntry {
    AchievementCacheEntry* next;
    AchievementCacheEntry* previous;
    int32_t kind;
    char* name; // in the same allocation, right after the entry
    uint32_t value;
};
// More entries than this and an add is refused (so at most 2049 are held).
constexpr int32_t kAchievementCacheLimit = 2048;
// Sender states.
enum AchievementSendState { ACH_IDLE = 0, ACH_IN_FLIGHT = 1, ACH_SENT = 2, ACH_FAILED = 3, ACH_WAITING = 4 };

// The file name: the player name and "achievementcache.dat" ("" without a player).
std::string AchievementCache_FileName();
void AchievementCache_Add(int32_t kind, const char* name, uint32_t value);
void AchievementCache_Remove(AchievementCacheEntry* entry);
// Writes the whole queue to the save area; nothing for an empty queue.
void AchievementCache_Save();
// Reads the file when the queue is empty; stops at the first record that runs
// past the file's end (a damaged tail adds nothing).
void AchievementCache_Load();
// Parses a cache file's bytes into (kind, name, value) records, bounded by
// the bytes present; a record without its terminating zero or its value ends
// the walk. Used by the load and the fuzz target.
struct AchievementCacheRecord {
    int32_t kind;
    std::string name;
    uint32_t value;
};
std::vector<AchievementCacheRecord> AchievementCache_Parse(const uint8_t* bytes, size_t size);
// The cache file's bytes of the current queue.
std::vector<uint8_t> AchievementCache_Serialise();
void AchievementCache_Update();
// Empties the queue (start-up) and frees every entry.
void AchievementCache_Clear();
void Achievements_SetAvailable(bool on);
int32_t AchievementCache_Count();
AchievementCacheEntry* AchievementCache_Head();
// The sender's state and in-flight entry; a platform report sets 2 (sent) or 3 (failed).
int32_t AchievementCache_State();
void AchievementCache_Report(bool sent);
