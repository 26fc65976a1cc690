// Steam cloud files (written, read, deleted, queried, shared, published to
// the workshop by the older route), screenshots, the overlay and the user's
// and application's identity. File operations and screenshots run at once;
// sharing and publishing report only on the debug console.
#include "Files/Steam/steam_remotestorage.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam_Internal.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_DsTables.h"

namespace {

// These accessors look the interface up on each use and give null while there is no set of
// interfaces, so no interface pointer is kept past shutdown. The cloud operations call through
// Storage() without testing it, so they may run only while that interface is present.
const SteamRemoteStorageApi* Storage() { return g_SteamInterfaces ? g_SteamInterfaces->remoteStorage : nullptr; }
const SteamFriendsApi* Friends() { return g_SteamInterfaces ? g_SteamInterfaces->friends : nullptr; }
const SteamUtilsApi* Utils() { return g_SteamInterfaces ? g_SteamInterfaces->utils : nullptr; }
const SteamUserApi* User() { return g_SteamInterfaces ? g_SteamInterfaces->user : nullptr; }

// The state of the one workshop publish that can run at a time. It moves from sharing the file,
// and the preview if there is one, to the publish call, and inProgress stays true until the last
// answer.
struct WorkshopPublishState {
    bool inProgress = false;
    bool shareFailed = false;
    int32_t sharesOutstanding = 0;
    // Copies, because the publish call is made from a later callback, when the caller's pointers
    // may no longer be valid.
    std::string file, preview, title, description;
};
WorkshopPublishState g_publish;

SteamBroadcast* g_overlayCallback = nullptr;
bool g_overlayActive = false;
SteamBroadcast* g_screenshotCallback = nullptr;
bool g_screenshotRequested = false;

// Runs once for each share that has answered, and goes on only at the last one. With a preview the
// count starts at 2: the first answer leaves 1 and returns, the second leaves 0 and publishes.
void PublishWhenShared()
{
    if (--g_publish.sharesOutstanding > 0)
        return;
    // Looked at only after the last answer. Ending the publish at the first failure would let a
    // new one start while the other share is still out, and that late answer would lower the new
    // publish's count.
    if (g_publish.shareFailed) {
        g_publish.inProgress = false;
        return;
    }
    const SteamAPICall call =
        Storage()->PublishWorkshopFile(g_publish.file.c_str(), g_publish.preview.c_str(), Steam_AppId(),
                                       g_publish.title.c_str(), g_publish.description.c_str(), 0, 0);
    Steam_AwaitResult(call, STEAM_CB_PUBLISH_FILE_RESULT, [](const void* result, bool ioFailure) {
        const SteamPublishFileResult* r = static_cast<const SteamPublishFileResult*>(result);
        if (r->result == 1 && !ioFailure)
            dbg_csol->Output("workshop publish success\n");
        else
            dbg_csol->Output("Error publishing to workshop - error code %d\n", r->result);
        // Cleared on success and on error alike, so that another publish can start.
        g_publish.inProgress = false;
        return SteamAPICall(0);
    });
}

// Starts one share and records a failure in the shared state instead of acting on it;
// PublishWhenShared decides what happens once the shares are in.
void SharePublishFile(const std::string& name)
{
    Steam_AwaitResult(Storage()->FileShare(name.c_str()), STEAM_CB_FILE_SHARE_RESULT,
                      [](const void* result, bool ioFailure) {
                          const SteamFileShareResult* r = static_cast<const SteamFileShareResult*>(result);
                          if (ioFailure) {
                              dbg_csol->Output("File share failed: IO Failure\n");
                              g_publish.shareFailed = true;
                          } else if (r->result != 1) {
                              dbg_csol->Output("File share failed with error: %d\n", r->result);
                              g_publish.shareFailed = true;
                          } else {
                              dbg_csol->Output("File share success\n");
                          }
                          // Called for a failed share too, since the count has to reach zero for
                          // the publish to end.
                          PublishWhenShared();
                          return SteamAPICall(0);
                      });
}

} // namespace

// The other fields need no reset here, because starting a publish sets each of them.
void Steam_RemoteStorage_Init() { g_publish.inProgress = false; }

// Forgets a publish still under way. Steam_Shutdown frees the waiting records afterwards without
// running their actions, so no late answer touches the cleared state.
void Steam_RemoteStorage_Shutdown() { g_publish = WorkshopPublishState(); }

void Steam_Screenshots_Init()
{
    g_screenshotRequested = false;
    // The callback only raises a flag for the script to poll, so several requests between two
    // polls count as one.
    g_screenshotCallback =
        new SteamBroadcast(STEAM_CB_SCREENSHOT_REQUESTED, [](const void*) { g_screenshotRequested = true; });
    // Hooking makes Steam hand a screenshot request to the game instead of taking the picture
    // itself. The broadcast is registered first, so that no request goes unheard.
    if (g_SteamInterfaces && g_SteamInterfaces->screenshots)
        g_SteamInterfaces->screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown()
{
    delete g_screenshotCallback;
    g_screenshotCallback = nullptr;
}

void Steam_Friends_Init()
{
    g_overlayActive = false;
    // Steam reports changes of the overlay, not its state on demand, so the last reported state is
    // kept in the flag.
    g_overlayCallback = new SteamBroadcast(STEAM_CB_GAME_OVERLAY_ACTIVATED, [](const void* result) {
        g_overlayActive = static_cast<const SteamGameOverlayActivated*>(result)->active != 0;
        dbg_csol->Output(g_overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    });
}

void Steam_Friends_Shutdown()
{
    delete g_overlayCallback;
    // Overlay_Activated tests this pointer, so it answers 0 after shutdown even if the flag was
    // left true.
    g_overlayCallback = nullptr;
}

// --- Cloud -------------------------------------------------------------------------------

double RemoteStorage_CloudEnabledForApp() { return Storage()->IsCloudEnabledForApp() ? 1 : 0; }
double RemoteStorage_CloudEnabledForAccount() { return Storage()->IsCloudEnabledForAccount() ? 1 : 0; }
double RemoteStorage_FilePersisted(const char* name) { return Storage()->FilePersisted(name) ? 1 : 0; }

// Steam gives both numbers in one call and one is picked. They pass through a double, which is
// exact up to 2^53 bytes.
double RemoteStorage_Quota(bool total)
{
    uint64_t all = 0, available = 0;
    Storage()->GetQuota(&all, &available);
    return double(total ? all : available);
}

// Replaces the file's content and returns 1 only if the write succeeded. The results of the forget
// and of the platform setting are not looked at.
double RemoteStorage_WriteFile(const char* name, const void* data, int32_t size)
{
    Storage()->FileForget(name);
    if (!Storage()->FileWrite(name, data, size))
        return 0;
    // The mask has all its bits set, so no platform is left out of the sync. It is set after the
    // write, when the file is known to exist.
    Storage()->SetSyncPlatforms(name, 0xFFFFFFFFu);
    return 1;
}

// Finds the local file by the game's own path rules, loads it whole into memory and hands it to
// RemoteStorage_WriteFile, whose answer it returns.
double RemoteStorage_WriteLocalFile(const char* cloudName, const char* localName)
{
    const std::string path = LoadSave_ExistingPath(localName);
    if (path.empty()) {
        dbg_csol->Output("Failed to find local file %s\n", localName);
        return 0;
    }
    std::vector<uint8_t> bytes;
    // The size is passed on as a signed 32-bit number: 2147483647 bytes still fit, while one more
    // would turn negative in the cast below. A file that is too large gives the same message as an
    // unreadable one.
    if (!LoadSave_ReadFile(path, &bytes) || bytes.size() > 0x7FFFFFFFu) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return 0;
    }
    return RemoteStorage_WriteFile(cloudName, bytes.data(), int32_t(bytes.size()));
}

// The caller's string is assigned only after a complete read, so a call that returns false leaves
// it as it was.
bool RemoteStorage_ReadFile(const char* name, std::string* text)
{
    if (!Storage()->FileExists(name)) {
        dbg_csol->Output("File read failed: file does not exist\n");
        return false;
    }
    const int32_t size = Storage()->GetFileSize(name);
    if (size <= 0)
        return false;
    std::string bytes(size_t(size), '\0');
    if (Storage()->FileRead(name, bytes.data(), size) != size)
        return false;
    *text = bytes.c_str(); // a text ends at its first zero byte
    return true;
}

double RemoteStorage_FileDelete(const char* name) { return Storage()->FileDelete(name) ? 1 : 0; }
double RemoteStorage_FileExists(const char* name) { return Storage()->FileExists(name) ? 1 : 0; }
double RemoteStorage_FileSize(const char* name) { return Storage()->GetFileSize(name); }

// A 1 means that the share was asked for, not that it worked; the outcome comes later. The file
// must already be in cloud storage, as nothing is uploaded from disk here.
double RemoteStorage_ShareFile(const char* name)
{
    if (!Steam_LoggedOn()) {
        dbg_csol->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Storage()->FileExists(name)) {
        dbg_csol->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    dbg_csol->Output("Uploading %s to cloud...\n", name);
    Steam_AwaitResult(Storage()->FileShare(name), STEAM_CB_FILE_SHARE_RESULT, [](const void* result, bool ioFailure) {
        const SteamFileShareResult* r = static_cast<const SteamFileShareResult*>(result);
        if (ioFailure)
            dbg_csol->Output("File share failed : IO Failure\n");
        else if (r->result != 1)
            dbg_csol->Output("File share failed with error: %d\n", r->result);
        else
            dbg_csol->Output("File share success\n");
        return SteamAPICall(0);
    });
    return 1;
}

// Publishes in two stages: the file and the optional preview are shared first, then
// PublishWhenShared makes the publish call. A 1 means only that the sharing has begun.
double RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                         const char* description)
{
    if (g_publish.inProgress) {
        dbg_csol->Output("Workshop publish already in progress...\n");
        return 0;
    }
    // An empty preview text means no preview. The pointer itself must not be null, since its first
    // character is read.
    const bool withPreview = preview[0] != '\0';
    // A missing preview stands in this list as null and is skipped by the test below.
    for (const char* name : {file, withPreview ? preview : nullptr}) {
        if (name && !Storage()->FileExists(name)) {
            dbg_csol->Output("Write file \"%s\" to remote storage first\n", name);
            return 0;
        }
    }
    if (!Steam_LoggedOn()) {
        dbg_csol->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    dbg_csol->Output("workshop publish - uploading to cloud...\n");
    // The state is changed only after the checks have passed, so a refused call leaves the next
    // one free to start.
    g_publish.inProgress = true;
    g_publish.shareFailed = false;
    // The full count is set before the first share is asked for; counting up share by share could
    // let one answer reach zero too early.
    g_publish.sharesOutstanding = withPreview ? 2 : 1;
    g_publish.file = file;
    g_publish.preview = preview;
    g_publish.title = title;
    g_publish.description = description;
    SharePublishFile(g_publish.file);
    if (withPreview)
        SharePublishFile(g_publish.preview);
    return 1;
}

// --- Screenshots, overlay, user ------------------------------------------------------------

double Screenshots_TakeRequested()
{
    const bool requested = g_screenshotRequested;
    g_screenshotRequested = false;
    return requested ? 1 : 0;
}

double Screenshots_Send(const char* file, int32_t width, int32_t height)
{
    const std::string path = LoadSave_ExistingPath(file);
    if (path.empty()) {
        dbg_csol->Output("steam_send_screenshot: failed to find file %s\n", file);
        return -1;
    }
    // Width and height are passed on as given; the picture is not opened here to compare them. The
    // null stands for the optional thumbnail file.
    return double(g_SteamInterfaces->screenshots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height));
}

double Overlay_Enabled() { return Utils() && Utils()->IsOverlayEnabled() ? 1 : 0; }
double Overlay_Activated() { return g_overlayCallback && g_overlayActive ? 1 : 0; }

double Overlay_Activate(int32_t dialog)
{
    // The position in this table is the dialog number scripts pass, so the order must stay: 0
    // opens "Friends", 5 opens "Achievements", and 6 is refused below.
    static const char* const kDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                           "Achievements"};
    if (dialog < 0 || dialog > 5 || !Friends())
        return 0;
    Friends()->ActivateGameOverlay(kDialogs[dialog]);
    return 1;
}

// Like the two calls after it, this answers 1 once the request has been handed to Steam, which
// does not tell whether the overlay opened. The friends interface must be present.
double Overlay_ActivateBrowser(const char* url)
{
    Friends()->ActivateGameOverlayToWebPage(url);
    return 1;
}

double Overlay_ActivateUser(const char* dialog, uint64_t steamId)
{
    Friends()->ActivateGameOverlayToUser(dialog, steamId);
    return 1;
}

double Overlay_ActivateStore(uint32_t appId)
{
    Friends()->ActivateGameOverlayToStore(appId, 0);
    return 1;
}

std::string Friends_PersonaName()
{
    if (!Friends())
        return "Unknown";
    const char* name = Friends()->GetPersonaName();
    // A std::string cannot be built from a null pointer, so a missing name becomes an empty text.
    return name ? name : "";
}

double Friends_RequestPersonaName(uint64_t steamId)
{
    // Steam answers false when it already has the user's data, and true when it must fetch it
    // first. The second argument asks for the name only, without the avatar.
    const bool fetching = Friends()->RequestUserInformation(steamId, true);
    // Taken in both cases, because the caller is given an id whether or not the event is posted
    // here.
    const int32_t id = Async_TakeRequestId();
    if (!fetching) {
        const char* name = Friends()->GetFriendPersonaName(steamId);
        const int32_t map = DsMap_CreateFromEntries(1, "id", double(id), nullptr);
        DsMap_AddString(map, "event_type", "user_persona_name");
        DsMap_AddString(map, "persona_name", name ? name : "");
        // Kept as a 64-bit integer, since a double would lose the low digits of a Steam id.
        DsMap_AddInt64(map, "steamid", int64_t(steamId));
        Async_PostMapEvent(map, kSteamEventSubtype);
    }
    return id;
}

double User_LoggedOn() { return Steam_LoggedOn() ? 1 : 0; }
uint64_t User_SteamId() { return User() ? User()->GetSteamID() : 0; }
// The account number is the lower half of the 64-bit Steam id: 0x100000005 gives 5. Without the
// user interface the id is 0, and so is this.
double User_AccountId() { return double(uint32_t(User_SteamId())); }
double Utils_AppId() { return double(Steam_AppId()); }

std::string Apps_CurrentLanguage()
{
    const SteamAppsApi* apps = g_SteamInterfaces ? g_SteamInterfaces->apps : nullptr;
    const char* text = apps ? apps->GetCurrentGameLanguage() : nullptr;
    return text ? text : "";
}

// Steam's comma-separated list, passed on unsplit; empty without the interface or when Steam gives
// null.
std::string Apps_AvailableLanguages()
{
    const SteamAppsApi* apps = g_SteamInterfaces ? g_SteamInterfaces->apps : nullptr;
    const char* text = apps ? apps->GetAvailableGameLanguages() : nullptr;
    return text ? text : "";
}
