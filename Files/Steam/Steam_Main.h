#pragma once
// The Steam layer: on when the game header names a Steam application, started
// while the built-ins are registered, its callbacks run once per step, shut
// down with the runner. Steam's answers reach scripts as asynchronous events
// of subtype 69 whose map holds "event_type". Main thread only.
//
// Steam_Main writes "steam_appid.txt" beside the program, starts the API and the sub-layers
// (InitSteamFunctions calls Steam_Init before registering the 82 names), runs the callbacks once
// per step after the network poll (Steam_Update), and shuts down before the scores are saved.
//
// Broadcast callbacks (SteamBroadcast) and call results (Steam_AwaitResult, freed at shutdown when
// still waiting) carry Steam's answers, which reach scripts as asynchronous events of subtype 69.
//
// steam_userstats (statistics stored each step they changed, leaderboards found by name with a
// queue of requests waiting for their board, uploads with at most 256 bytes of details, downloads
// of at most 100 entries into a request record whose event carries the entries text).
#include <cstdint>
#include <functional>

#include "Files/Steam/Steam_Binding.h"

// Start-up (InitSteamFunctions calls it before registering the names).
void Steam_Init();
// Once per step after the network poll: the callbacks, then the statistics store.
void Steam_Update();
void Steam_Shutdown();
bool Steam_IsInitialised();
// Gives the client's warnings to the debug console.
void Steam_WarningHook(int32_t severity, const char* text);

// --- Shared by the sub-layers ------------------------------------------------------------

// The subtype of the Steam events.
constexpr int kSteamEventSubtype = 69;
// The running application's id (0 without the utilities interface).
uint32_t Steam_AppId();
// Whether a result's 64-bit game id names this game.
bool Steam_IsOwnGame(uint64_t gameId);
bool Steam_LoggedOn();

// A broadcast callback bound to an action; registered while it lives.
class SteamBroadcast : public SteamCallbackBase {
public:
    using Action = std::function<void(const void* result)>;
    SteamBroadcast(int32_t id, Action action);
    ~SteamBroadcast();
    SteamBroadcast(const SteamBroadcast&) = delete;
    SteamBroadcast& operator=(const SteamBroadcast&) = delete;

private:
    Action m_action;
};

// Registers an action for the result of one asynchronous call. The action
// returns a new call handle to wait again on the same record (a retry), or 0
// to be done, after which the record is unregistered and deleted. A zero
// handle registers nothing. Records still waiting at shutdown are freed.
using SteamResultAction = std::function<SteamAPICall(const void* result, bool ioFailure)>;
void Steam_AwaitResult(SteamAPICall call, int32_t callbackId, SteamResultAction action);
void Steam_FreeAwaitedResults();
