#pragma once
// The Steam library bound at run time: its entry points by name and the
// interfaces its client object hands out by version.
//
// Steam_Binding loads "libsteam_api.so" through Host/Library, only from the program's folder or
// the system's library path, binds the entry points and asks the client for the interfaces by
// version.
#include "Files/Steam/SteamApi.h"

struct SteamEntryPoints {
    SteamAPI_InitFn init = nullptr; // bound, never called
    SteamAPI_InitSafeFn initSafe = nullptr;
    SteamClientFn client = nullptr;
    SteamAPI_RunCallbacksFn runCallbacks = nullptr;
    SteamAPI_ShutdownFn shutdown = nullptr;
    SteamAPI_GetHSteamUserFn getUser = nullptr;
    SteamAPI_GetHSteamPipeFn getPipe = nullptr;
    SteamAPI_RegisterCallbackFn registerCallback = nullptr;
    SteamAPI_UnregisterCallbackFn unregisterCallback = nullptr;
    SteamAPI_RegisterCallResultFn registerCallResult = nullptr;
    SteamAPI_UnregisterCallResultFn unregisterCallResult = nullptr;
};
extern SteamEntryPoints g_SteamApi;

// The interface pointers, null when not handed out. Only the user, friends,
// utilities, statistics, apps, remote-storage, screenshot and UGC interfaces
// are called; the others are asked for and kept.
struct SteamInterfaces {
    const SteamUserApi* user;
    const SteamFriendsApi* friends;
    const SteamUtilsApi* utils;
    const void* matchmaking;
    const SteamUserStatsApi* userStats;
    const SteamAppsApi* apps;
    const void* matchmakingServers;
    const void* networking;
    const SteamRemoteStorageApi* remoteStorage;
    const SteamScreenshotsApi* screenshots;
    const void* http;
    const void* unifiedMessages;
    const void* controller;
    const SteamUGCApi* ugc;
    const void* appList;
    const void* music;
    const void* musicRemote;
    const void* htmlSurface;
    const void* inventory;
    const void* video;
};
// Null while the layer is not started.
extern SteamInterfaces* g_SteamInterfaces;

// Loads the library (beside the program, else from the system's library path)
// and binds every entry point. Null on success, else the failure text, after
// the console lines of what failed.
const char* LoadSteamLib();
// Unloads the library and forgets the entry points.
void UnloadSteamLib();
// Asks the client for the interfaces in order; the first refusal stops the
// fetching and leaves the rest null. False when one was refused.
bool Steam_GetInterfaces(SteamInterfaces* interfaces);
