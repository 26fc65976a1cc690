#pragma once
// The platform services on Linux: opening URLs, the OS version, language and
// region, display DPI, network state, the machine id, the graphics adapters
// and a system description, processor counts, the main window's size, the
// hooks of online services this platform lacks, and the device-mouse built-ins.
#include <cstdint>
#include <string>
#include <vector>

// --- OS types --------------------------------------------------------------------

constexpr int kOSTypeCount = 19;
// "Win32" for 0 up to "Windows UWP" for 18; "?" outside the table.
const char* Platform_GetOSTypeName(int type);

// --- URLs --------------------------------------------------------------------------

// Every backslash becomes '/', and a doubled slash loses its first '/' unless
// it follows a ':' (so "a//b" becomes "a/b" while "http://" stays).
std::string Platform_NormaliseUrl(const std::string& url);
// True for an http, https or mailto URL (scheme in any case) without control
// characters (C0, DEL or C1).
bool Platform_IsOpenableUrl(const std::string& url);
// Normalises the URL and, when it is openable, starts the desktop's opener
// ("xdg-open") with it as its one argument, never through a shell. False when
// the URL was refused or the opener could not start, with the console line
// that says which in *why.
bool Platform_LaunchUrl(const char* url, const char** why);
// Platform_LaunchUrl: 0 when the opener started; 1 otherwise, after logging
// why and reporting "Could not launch openUrl" (not fatal).
double OpenURL(const char* url);

// --- OS, locale, machine ------------------------------------------------------------

// The kernel release as major * 65536 + minor; -1 when unknown.
double Platform_GetOSVersion();
// The Windows primary language id (low 10 bits of a locale id) of a locale
// name such as "da_DK.UTF-8", "sr_RS@latin" or "C" (the C and POSIX locales
// are English); -1 when its language has no id.
int Platform_LocaleLanguageId(const std::string& locale);
// The language code of a primary language id: the first entry of the
// 120-entry table with that id; "--" when none has it.
const char* Platform_LanguageCode(int primaryLanguageId);
// The country part of a locale name ("DK" of "da_DK.UTF-8"); empty when it names none.
std::string Platform_LocaleRegion(const std::string& locale);
// The user's language code (locale from LC_ALL, LC_MESSAGES or LANG); "--" when not in the table.
const char* Platform_GetLanguage();
// The user's ISO 3166 country code; empty when the locale names no country.
std::string Platform_GetRegion();
// Dots per inch of the screen; 96 without a display.
float Platform_GetDpiX();
float Platform_GetDpiY();
// True when the machine has a default network route.
bool Platform_IsNetworkConnected();
// The text when it is a machine id of 32 hexadecimal digits, else "NOT SUPPORTED".
std::string Platform_CheckMachineId(const std::string& text);
// The machine id from /etc/machine-id, or "NOT SUPPORTED".
std::string Platform_GetMachineId();

// --- Graphics adapters, system description ------------------------------------------

// One graphics adapter. Here each display is one adapter: the video driver
// tells no driver version, GUID or video memory, so those stay 0.
struct PlatformAdapter {
    std::string description;
    std::string deviceName;
    int width = 0;
    int height = 0;
    int format = 0; // bits per pixel of the display mode
    int refreshRate = 0;
    uint32_t driverVersionHigh = 0;
    uint32_t driverVersionLow = 0;
    uint8_t guid[16] = {};
    uint32_t videoMemory = 0;
};
// The adapters: one per display ("DISPLAY1", ...), none without a display.
std::vector<PlatformAdapter> Platform_GetAdapters();

// One entry of a data-structure map: a text entry when isText, else a number.
struct PlatformMapEntry {
    std::string key;
    double number = 0.0;
    bool isText = false;
    std::string text;
};
// Makes a new map from the entries (under the data-structure lock) and
// returns its index. The data-structure subsystem installs it.
using PlatformMapMaker = int (*)(const std::vector<PlatformMapEntry>& entries);
void Platform_SetMapMaker(PlatformMapMaker maker);
// The five "video_adapter_%d_..." entries of each adapter, in adapter order.
std::vector<PlatformMapEntry> Platform_OSInfoEntries(const std::vector<PlatformAdapter>& adapters);
// A new map of the adapters' entries; -1 while no map maker is installed.
int Platform_GetOSInfo();

struct PlatformSystemFacts {
    std::string cpuName;
    int cores = 0;
    int logical = 0;
    bool os64 = false;
    uint64_t totalMemory = 0;
    int memoryLoad = 0; // percent of physical memory in use
    std::vector<PlatformAdapter> adapters;
};
PlatformSystemFacts Platform_GatherSystemFacts();
// The members "cpu", "cpuN", "w64", "phyM", "ldM" and "mon", each followed by
// a comma; the adapters are listed from the last to the first.
std::string Platform_FormatSystemInfoJson(const PlatformSystemFacts& facts);
std::string Platform_GetSystemInfoJson();

int Platform_CountBits(uint32_t mask);
void Platform_GetProcessorCounts(int* cores, int* logical);

// --- Window, device, player -----------------------------------------------------------

// The main window's client size (0 without a window).
double Platform_GetBrowserWidth();
double Platform_GetBrowserHeight();
// No device kind on this platform: -1.
int Platform_GetDevice();
// The achievement cache's name prefix: "player".
const char* Platform_GetPlayerName();
// Vertex data is never byte-swapped here.
bool Platform_NeedsByteSwap();
// Clears the online-services state word (turns achievements off) through the
// clearer that the services subsystem installs; nothing while none is.
void Platform_SetServicesStateClearer(void (*clearer)());
void Platform_ClearServicesState();

// --- Hooks of services this platform lacks ---------------------------------------------
// Each does nothing; those with a result return 0, false or the texts noted.

struct PlatformAnalyticsPair {
    const char* key;
    double value;
};

int Platform_ShopLeaveRating(const char* text1, const char* text2, const char* text3, const char* text4);
int Platform_AchievementLoginStatus();
int Platform_EnableAds(int x, int y, int kind);
int Platform_AdsDisable(int slot);
int Platform_AdsGetDisplayWidth(int slot);
int Platform_AdsGetDisplayHeight(int slot);
int Platform_GetCPUDetails();
bool Platform_AchievementSendQueued(int kind, const char* name, int32_t value);
bool Platform_AchievementSendQueuedEvent(int kind, const char* name, float value);
int Platform_FacebookInit();
int Platform_FacebookLogin(int mode, int permissions);
int Platform_FacebookGraphRequest(const char* path, const char* method, int parameters, int resultMap);
int Platform_FacebookDialog(const char* kind, int parameters, int resultMap);
int Platform_FacebookPostMessage(const char* title, const char* caption, const char* text, const char* link,
                                 const char* picture, const char* actionName, const char* actionLink);
int Platform_FacebookSendInvite(const char* title, const char* text, const char* recipients, const char* data,
                                int resultMap);
int Platform_FacebookLogout();
const char* Platform_FacebookUserId();      // ""
const char* Platform_FacebookAccessToken(); // ""
const char* Platform_FacebookStatus();      // "IDLE"
// A new empty memory-manager text; the caller frees it.
char* Platform_OpenfeintAcceptChallenge();

void Platform_ServicesTick();
void Platform_ServicesRegister();
void Platform_AdsSetup(const char* setting);
void Platform_AdsMove(int x, int y, int slot);
void Platform_AdsEvent(const char* name);
void Platform_AdsEventPreload(const char* name);
void Platform_AchievementPost(const char* name, float value);
void Platform_AchievementPostScore(const char* name, int32_t score);
void Platform_AchievementIncrement(const char* name, float value);
void Platform_AchievementMapAchievement(const char* name, const char* serviceName);
void Platform_AchievementMapLeaderboard(const char* name, const char* serviceName, int kind);
void Platform_AchievementShow(int kind, const char* name);
void Platform_AchievementShowChallengeNotifications(int received, int completed, int completedByRemote);
void Platform_AchievementSendChallenge(const char* to, const char* name, int score, int kind, const char* message);
void Platform_AchievementLoadLeaderboard(const char* name, int first, int last, int filter);
void Platform_AchievementGetPic(const char* player);
void Platform_AchievementEvent(const char* name);
void Platform_AchievementGetInfo(const char* player);
void Platform_OpenfeintSendChallenge(const char* text1, const char* text2, const char* text3);
void Platform_OpenfeintSendInvite(const char* text);
void Platform_OpenfeintSendSocial(const char* text1, const char* text2, const char* text3);
void Platform_OpenfeintSetUrl(const char* url);
void Platform_OpenfeintSendResult(int result, const char* text);
void Platform_PowerSaveEnable(bool on);
void Platform_AnalyticsEvent(const char* name);
void Platform_AnalyticsEventExt(const char* name, int pairCount, const PlatformAnalyticsPair* pairs);
void Platform_LockOrientation(int orientation);
// Cloud saving: the platform makes a request record with the result handler
// and completes it (nothing does on this platform).
class HTTP_REQ_CONTEXT;
using PlatformCloudHandler = int (*)(HTTP_REQ_CONTEXT* record, void* payload, int32_t* mapIndex);
void Platform_CloudSave(const char* data, const char* description, PlatformCloudHandler handler);
void Platform_CloudSynchronise(PlatformCloudHandler handler);

// --- Device-mouse built-ins -------------------------------------------------------------

// What the device-mouse built-ins ask the input and view layers; the input
// subsystem installs it. Each function may be null (its built-in then gives 0).
struct PlatformMouseQueries {
    bool (*checkButton)(int device, int button) = nullptr;         // held
    bool (*checkButtonPressed)(int device, int button) = nullptr;  // pressed this step
    bool (*checkButtonReleased)(int device, int button) = nullptr; // released this step
    double (*roomX)(int device) = nullptr; // the pointer's room x through the views
    double (*roomY)(int device) = nullptr;
};
void Platform_SetMouseQueries(const PlatformMouseQueries& queries);
// Registers device_mouse_check_button, device_mouse_check_button_pressed,
// device_mouse_check_button_released, device_mouse_x and device_mouse_y, each
// followed by its "Ombra_" alias.
void Platform_RegisterFunctions();
