/*
 * Opens the Steam library, turns its exported names into the typed pointers of g_SteamApi, and
 * fetches versioned interfaces through them. LoadSteamLib has to return null before
 * Steam_GetInterfaces runs, because that calls three of the bound pointers without testing them.
 * UnloadSteamLib closes the library and clears the entry points, but leaves interface pointers
 * fetched earlier as they are, so their holder has to drop them.
 */
#include "Files/Steam/Steam_Binding.h"

#include <cstddef>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Host/Library/HostLibrary.h"

SteamEntryPoints g_SteamApi;
SteamInterfaces* g_SteamInterfaces = nullptr;

namespace {

Host::Library* g_library = nullptr;

// Fn is deduced from the slot, so the untyped address is cast to the type the field declares. On
// failure the slot keeps its old value.
template <typename Fn>
bool Bind(const char* name, Fn* slot)
{
    int code = 0;
    void* address = HostLibrary_Symbol(g_library, name, &code);
    if (!address) {
        dbg_csol->Output("ERROR: Failed to find function %s error %d\n", name, code);
        return false;
    }
    *slot = reinterpret_cast<Fn>(address);
    return true;
}

} // namespace

const char* LoadSteamLib()
{
    // Only the program's own folder and the system's library path are searched.
    std::string error;
    int code = 0;
    const std::string folder = LoadSave_FolderOf(Platform_GetExePath());
    // With an empty folder the joined path would start at "/", the root of the file system, so
    // that attempt is skipped.
    if (!folder.empty())
        g_library = HostLibrary_Open(folder + "/" + STEAM_LIBRARY_NAME, nullptr, nullptr);
    if (!g_library)
        g_library = HostLibrary_Open(STEAM_LIBRARY_NAME, &error, &code);
    if (!g_library) {
        dbg_csol->Output("ERROR: Failed to load steam_api.dll error %d\n", code);
        return "Error loading steam_api.dll";
    }
    SteamEntryPoints& a = g_SteamApi;
    // &= does not short-circuit: a missing name doesn't stop the later ones from being bound, and
    // one run logs each name that is missing.
    bool all = true;
    all &= Bind("SteamAPI_Init", &a.init);
    all &= Bind("SteamAPI_InitSafe", &a.initSafe);
    all &= Bind("SteamClient", &a.client);
    all &= Bind("SteamAPI_RunCallbacks", &a.runCallbacks);
    all &= Bind("SteamAPI_Shutdown", &a.shutdown);
    all &= Bind("SteamAPI_GetHSteamUser", &a.getUser);
    all &= Bind("SteamAPI_GetHSteamPipe", &a.getPipe);
    all &= Bind("SteamAPI_RegisterCallback", &a.registerCallback);
    all &= Bind("SteamAPI_UnregisterCallback", &a.unregisterCallback);
    all &= Bind("SteamAPI_RegisterCallResult", &a.registerCallResult);
    all &= Bind("SteamAPI_UnregisterCallResult", &a.unregisterCallResult);
    return all ? nullptr : "Failed to find steam api functions";
}

void UnloadSteamLib()
{
    HostLibrary_Close(g_library);
    g_library = nullptr;
    // The old pointers lead into the library just closed, so they go back to null.
    g_SteamApi = SteamEntryPoints();
}

// The struct isn't cleared here; pass it zeroed if slots after a refusal are to read as null.
bool Steam_GetInterfaces(SteamInterfaces* out)
{
    SteamClientApi* client = g_SteamApi.client();
    if (!client || !client->GetInterface)
        return false;
    const SteamPipeHandle user = g_SteamApi.getUser(), pipe = g_SteamApi.getPipe();
    struct Wanted {
        const char* version;
        const void** slot;
        // True when the interface is asked for with the pipe alone, with 0 as the user.
        bool pipeOnly;
    };
    // If the eighth entry, SteamNetworking005, is refused, the first seven slots stay filled and
    // the rest are untouched.
    const Wanted wanted[] = {
        {"SteamUser018", reinterpret_cast<const void**>(&out->user), false},
        {"SteamFriends015", reinterpret_cast<const void**>(&out->friends), false},
        {"SteamUtils007", reinterpret_cast<const void**>(&out->utils), true},
        {"SteamMatchMaking009", &out->matchmaking, false},
        {"SteamMatchMakingServers002", &out->matchmakingServers, false},
        {"STEAMUSERSTATS_INTERFACE_VERSION011", reinterpret_cast<const void**>(&out->userStats), false},
        {"STEAMAPPS_INTERFACE_VERSION007", reinterpret_cast<const void**>(&out->apps), false},
        {"SteamNetworking005", &out->networking, false},
        {"STEAMREMOTESTORAGE_INTERFACE_VERSION013", reinterpret_cast<const void**>(&out->remoteStorage), false},
        {"STEAMSCREENSHOTS_INTERFACE_VERSION002", reinterpret_cast<const void**>(&out->screenshots), false},
        {"STEAMHTTP_INTERFACE_VERSION002", &out->http, false},
        {"STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", &out->unifiedMessages, false},
        {"SteamController003", &out->controller, false},
        {"STEAMUGC_INTERFACE_VERSION007", reinterpret_cast<const void**>(&out->ugc), false},
        {"STEAMAPPLIST_INTERFACE_VERSION001", &out->appList, false},
        {"STEAMMUSIC_INTERFACE_VERSION001", &out->music, false},
        {"STEAMMUSICREMOTE_INTERFACE_VERSION001", &out->musicRemote, false},
        {"STEAMHTMLSURFACE_INTERFACE_VERSION_003", &out->htmlSurface, false},
        {"STEAMINVENTORY_INTERFACE_V001", &out->inventory, false},
        {"STEAMVIDEO_INTERFACE_V001", &out->video, false},
    };
    for (const Wanted& w : wanted) {
        void* found = client->GetInterface(w.pipeOnly ? 0 : user, pipe, w.version);
        if (!found)
            return false;
        *w.slot = found;
    }
    return true;
}
