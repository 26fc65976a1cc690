/*
 * Brings the Steam library up, runs its callbacks once per step and takes it down again, guided by
 * one shared state record. A non-zero application id in the game header writes the id file and
 * enables the layer; then the library is loaded, the API started, the interfaces fetched and the
 * sub-layers started, each step needing the one before. A failed start frees what was made and is
 * remembered, so a later start returns at once. Answers arrive through broadcasts, which live as
 * long as their owner keeps them, or through call-result records held in a set until they are
 * answered or shutdown frees them.
 */
#include "Files/Steam/Steam_Main.h"

#include <cstdio>
#include <set>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/GameData.h"
#include "Files/Steam/Steam_Internal.h"
#include "Files/Steam/steam_ugc.h"

namespace {

struct SteamLayer {
    bool initialised = false;
    bool startFailed = false;
    bool enabled = false;
    const char* failure = nullptr;
};
SteamLayer g_steam;

// A call result waiting for its answer.
class AwaitedResult : public SteamCallbackBase {
public:
    AwaitedResult(SteamAPICall call, int32_t id, SteamResultAction action) : m_call(call), m_action(std::move(action))
    {
        run = Run;
        callbackId = id;
    }
    void Register() { g_SteamApi.registerCallResult(this, m_call); }
    void Unregister() { g_SteamApi.unregisterCallResult(this, m_call); }

private:
    static void Run(SteamCallbackBase* self, const void* result, bool ioFailure, SteamAPICall);

    SteamAPICall m_call;
    SteamResultAction m_action;
};

// Holds the records still waiting. Each one owns itself until its answer comes, so this set is how
// shutdown finds the ones left over.
std::set<AwaitedResult*>& Awaited()
{
    static std::set<AwaitedResult*> awaited;
    return awaited;
}

void AwaitedResult::Run(SteamCallbackBase* base, const void* result, bool ioFailure, SteamAPICall)
{
    AwaitedResult* self = static_cast<AwaitedResult*>(base);
    const SteamAPICall again = self->m_action(result, ioFailure);
    // Unregistering passes m_call, so it must happen while m_call still holds the old handle; the
    // retry below then registers the same record under the new one.
    self->Unregister();
    if (again != 0) {
        self->m_call = again;
        self->Register();
        return;
    }
    // Taken out of the set before the delete, or shutdown would free the record a second time.
    Awaited().erase(self);
    delete self;
}

// Writes the application id beside the program, where the library looks for it.
void WriteAppIdFile(int32_t appId)
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s/steam_appid.txt", LoadSave_FolderOf(Platform_GetExePath()).c_str());
    dbg_csol->Output("steamfile:%s\n", path);
    // Set before the file is opened, so a folder that cannot be written to still lets Steam_Init
    // go on to load the library.
    g_steam.enabled = true;
    std::FILE* file = LoadSave_OpenForWrite(path, nullptr);
    if (!file) {
        dbg_csol->Output("Failed to open %s\n", path);
        return;
    }
    std::fprintf(file, "%d", appId);
    std::fclose(file);
}

bool StartApi()
{
    dbg_csol->Output("Steam - SteamAPI_InitSafe\n");
    if (!g_SteamApi.initSafe()) {
        dbg_csol->Output("SteamAPI_InitSafe() failed\n");
        g_steam.failure = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    // The sub-layers started below read this set of interfaces, so it must be filled before their
    // start-up runs.
    g_SteamInterfaces = new SteamInterfaces();
    Steam_GetInterfaces(g_SteamInterfaces);
    dbg_csol->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (SteamClientApi* client = g_SteamApi.client(); client && client->SetWarningMessageHook)
        client->SetWarningMessageHook(Steam_WarningHook);
    dbg_csol->Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    dbg_csol->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    dbg_csol->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    dbg_csol->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    dbg_csol->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    g_steam.initialised = true;
    dbg_csol->Output("g_bSteamInitialised being set to true");
    return true;
}

void FreeInterfaces()
{
    delete g_SteamInterfaces;
    g_SteamInterfaces = nullptr;
}

} // namespace

void Steam_Init()
{
    if (g_steam.initialised || g_steam.startFailed) {
        dbg_csol->Output("Steam already initialised\n");
        return;
    }
    const int32_t appId = static_cast<int32_t>(g_GameHeader.steamAppId);
    if (appId != 0)
        WriteAppIdFile(appId);
    // With application id 0 nothing has enabled the layer: the start ends here without being
    // recorded as a failure.
    if (!g_steam.enabled)
        return;
    dbg_csol->Output("Steam_Init\n");
    bool ok = false;
    if (const char* failure = LoadSteamLib()) {
        g_steam.failure = failure;
        dbg_csol->Output("Failed LoadSteamLib() call: %s\n", failure);
    } else {
        ok = StartApi();
        dbg_csol->Output("Steam_Init\n");
        if (ok) {
            dbg_csol->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    }
    g_steam.startFailed = true;
    if (g_steam.failure)
        dbg_csol->Output("SteamInit failed: %s\n", g_steam.failure);
    else
        dbg_csol->Output("SteamInit failed with no msg\n");
    // Also reached when the library failed to load; the interfaces are then still null, and
    // deleting null does nothing.
    FreeInterfaces();
    UnloadSteamLib();
}

void Steam_Update()
{
    if (!g_steam.initialised)
        return;
    // The actions of broadcasts and call results run inside this call, on the caller's thread.
    g_SteamApi.runCallbacks();
    Steam_UserStats_Update();
}

void Steam_Shutdown()
{
    if (!g_steam.initialised)
        return;
    dbg_csol->Output("Steam_Shutdown\n");
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    // Records and broadcasts unregister through g_SteamApi, so all of them must be gone before the
    // API is shut down and the library unloaded.
    Steam_FreeAwaitedResults();
    g_SteamApi.shutdown();
    g_steam.initialised = false;
    FreeInterfaces();
    UnloadSteamLib();
}

bool Steam_IsInitialised() { return g_steam.initialised; }

void Steam_WarningHook(int32_t, const char* text) { dbg_csol->Output("%s", text ? text : ""); }

uint32_t Steam_AppId()
{
    const SteamUtilsApi* utils = g_SteamInterfaces ? g_SteamInterfaces->utils : nullptr;
    return utils ? utils->GetAppID() : 0;
}

// The upper 32 bits must be zero and the lower 32 equal the application id: for application 480,
// game id 480 matches but 0x1000001E0, which has the same lower half, does not.
bool Steam_IsOwnGame(uint64_t gameId) { return (gameId >> 32) == 0 && uint32_t(gameId) == Steam_AppId(); }

bool Steam_LoggedOn()
{
    const SteamUserApi* user = g_SteamInterfaces ? g_SteamInterfaces->user : nullptr;
    return user && user->BLoggedOn();
}

SteamBroadcast::SteamBroadcast(int32_t id, Action action) : m_action(std::move(action))
{
    callbackId = id;
    run = [](SteamCallbackBase* self, const void* result, bool, SteamAPICall) {
        static_cast<SteamBroadcast*>(self)->m_action(result);
    };
    // Registered last, once the id and the run function are in place for the library to use.
    g_SteamApi.registerCallback(this, id);
}

SteamBroadcast::~SteamBroadcast() { g_SteamApi.unregisterCallback(this); }

void Steam_AwaitResult(SteamAPICall call, int32_t callbackId, SteamResultAction action)
{
    // The action is dropped without being run.
    if (call == 0)
        return;
    AwaitedResult* record = new AwaitedResult(call, callbackId, std::move(action));
    Awaited().insert(record);
    record->Register();
}

void Steam_FreeAwaitedResults()
{
    // The actions are not run. The set is emptied after the loop, because erasing inside it would
    // invalidate the iteration.
    for (AwaitedResult* record : Awaited()) {
        record->Unregister();
        delete record;
    }
    Awaited().clear();
}
