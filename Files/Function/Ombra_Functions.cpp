// The registration of the service built-ins and those that work locally here:
// URLs, virtual keys, raw mouse positions and their GUI equivalents, the GUI
// size, release mode, running another game, analytics checks, extension
// placeholders and the OS and device queries; the per-step update with the
// pause event, the script-callback drain and the shutdown.
#include "Files/Function/Ombra_Functions.h"
#include "Files/Function/Ombra_Internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_AppSurface.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_VertexBuffer.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Room.h"
#include "Files/Base/RunState.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DsTables.h"

namespace {


// --- Pause event and script callbacks ---------------------------------------------------

struct PauseEvent {
    // Set by PauseEvent_Register and used up by the next PauseEvent_Update.
    bool pending = false;
    // What scripts see; it lasts from one PauseEvent_Update to the next unless the event is
    // registered again.
    bool paused = false;
};
PauseEvent g_pause;

// Index of the script queue that holds the callbacks; -1 means that none is set and nothing is
// drained.
int32_t g_callbackQueue = -1;

CMutex& CallbackLock()
{
    static CMutex lock("comsvlscallbacks");
    return lock;
}

// --- URLs ---------------------------------------------------------------------------------

// A name with no ":" or a drive letter's names a file.
bool NamesFile(const char* text)
{
    const char* colon = std::strchr(text, ':');
    return colon == nullptr || colon == text + 1;
}

// Shared by the url_open forms. Text without a protocol must lead to an existing file, which is
// opened through a file URL built here; other text goes to OpenURL as it stands. The result is 0
// after any report, else what OpenURL returned.
void OpenUrl(RValue& result, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (argc != 1) {
        RuntimeError_Report("Illegal argument count", false);
        return;
    }
    if (RValue_Kind(&args[0]) != KIND_STRING) {
        RuntimeError_Report("Illegal argument type", false);
        return;
    }
    const char* text = RValue_GetStringText(&args[0]);
    if (!text)
        text = "";
    if (NamesFile(text)) {
        const std::string path = LoadSave_ExistingPath(text);
        if (path.empty()) {
            RuntimeError_Report("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                                "saved or included file.",
                                false);
            return;
        }
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, "file:/%s", path.c_str());
        RValue_SetReal(&result, OpenURL(buffer));
        return;
    }
    // Compared without regard to case, so "FILE:/x" is refused too. File URLs are built above from
    // a path that was looked up, and not taken from the script.
    if (strncasecmp(text, "file:/", 6) == 0) {
        RuntimeError_Report("file URI protocol not support.", false);
        return;
    }
    RValue_SetReal(&result, OpenURL(text));
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { OpenUrl(result, argc, args); }
// The _ext and _full forms pass a count of 1 whenever they were given any argument.
void F_UrlOpenMore(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The further arguments are ignored. A call with none keeps its count of 0 and so still gets
    // the count error.
    OpenUrl(result, argc > 0 ? 1 : argc, args);
}

void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(&result, "localhost"); }

// --- Virtual keys ---------------------------------------------------------------------------

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stays as the answer when the table has no free slot.
    RValue_SetReal(&result, -1);
    const int32_t x = OBGI32(args, 0), y = OBGI32(args, 1), w = OBGI32(args, 2), h = OBGI32(args, 3);
    const int32_t key = OBGI32(args, 4);
    const int index = IO_VirtualKeyAlloc();
    VirtualButton* button = index >= 0 ? IO_VirtualKey(index) : nullptr;
    if (!button)
        return;
    button->x = x;
    button->y = y;
    button->w = w;
    button->h = h;
    button->key = key;
    // Added in 64 bits because overflow of a signed int is undefined; x 100 and w 50 give 150.
    button->right = static_cast<int32_t>(static_cast<int64_t>(x) + w);
    button->bottom = static_cast<int32_t>(static_cast<int64_t>(y) + h);
    button->u = button->v = 0;
    button->button = 0;
    // The key starts active but not visible; virtual_key_show sets the other bit.
    button->flags = VIRTUAL_BUTTON_ACTIVE;
    // Handles are one above the table index, so slot 0 has handle 1 and 0 is not a valid handle.
    // VirtualKeyIndex undoes this.
    RValue_SetReal(&result, index + 1);
}

// The table index of a handle, or -1 after the report.
int VirtualKeyIndex(RValue* args)
{
    const int32_t handle = OBGI32(args, 0);
    // Widened first, since subtracting 1 from the lowest 32-bit handle would overflow.
    const int64_t index = static_cast<int64_t>(handle) - 1;
    if (index < 0 || index >= kVirtualButtonCount) {
        RuntimeError_Report("Illegal virtual key handle", false);
        return -1;
    }
    return static_cast<int>(index);
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int index = VirtualKeyIndex(args);
    if (index >= 0)
        IO_VirtualKeyDelete(index);
}

// Adds the visible bit and leaves the others, so showing a key does not change whether it is
// active. A bad handle has already been reported by VirtualKeyIndex and is skipped.
void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int index = VirtualKeyIndex(args);
    if (index >= 0)
        IO_VirtualKey(index)->flags |= VIRTUAL_BUTTON_VISIBLE;
}

// Clears just the visible bit; the key keeps its slot and its handle and can be shown again.
void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int index = VirtualKeyIndex(args);
    if (index >= 0)
        IO_VirtualKey(index)->flags &= ~VIRTUAL_BUTTON_VISIBLE;
}

// --- Mouse devices, tilt, keypad ------------------------------------------------------------

bool DeviceOk(int32_t device) { return device >= 0 && device <= 9; }

// A device outside 0 to 9 gives 0, the same number as a pointer at the left edge.
void F_MouseRawX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t device = OBGI32(args, 0);
    RValue_SetReal(&result, DeviceOk(device) ? Mouse_GetRawX(device) : 0);
}

void F_MouseRawY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t device = OBGI32(args, 0);
    RValue_SetReal(&result, DeviceOk(device) ? Mouse_GetRawY(device) : 0);
}

// The window-to-GUI mapping of one axis (0 x, 1 y), in double precision from
// single-precision operands, stored as single precision.
float WindowToGuiAxis(float x, float y, int axis)
{
    // Picks one output axis of the 4 by 4 matrix: entries 0, 4 and 12 for x, and 1, 5 and 13 for
    // y. With 0.5, 0 and 0 for the x axis, a window x of 101 becomes 50.5.
    const float* m = g_GuiInverse.m;
    return static_cast<float>(double(x) * m[0 + axis] + double(y) * m[4 + axis] + m[12 + axis]);
}

template <int Axis>
void F_MouseToGui(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t device = OBGI32(args, 0);
    // Unlike the raw readers, this leaves the result as the caller set it.
    if (!DeviceOk(device))
        return;
    const float v = WindowToGuiAxis(float(Mouse_GetRawX(device)), float(Mouse_GetRawY(device)), Axis);
    // Rounded down, not toward zero, so 50.5 gives 50 and -0.5 gives -1.
    RValue_SetReal(&result, std::floor(v));
}

// --- GUI size -------------------------------------------------------------------------------

void RefreshGuiInverse()
{
    GuiTransform transform;
    GUI_ComputeTransform(&transform);
    g_GuiInverse = transform.inverse;
}

// Replaces the settings as a whole: offsets, scales and the maximise flag from an earlier
// display_set_gui_maximise are dropped along with the old size.
void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GuiSettings& g = g_GuiSettings;
    g.width = OBGI32(args, 0);
    g.height = OBGI32(args, 1);
    g.offsetX = g.offsetY = kGuiNoOffset;
    g.scaleX = g.scaleY = 1.0f;
    g.maximise = false;
    RefreshGuiInverse();
    RValue_SetReal(&result, 0);
}

void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    GuiSettings& g = g_GuiSettings;
    g.offsetX = g.offsetY = kGuiNoOffset;
    g.scaleX = g.scaleY = 1.0f;
    g.maximise = true;
    // Negative sizes mark that no fixed size is set; the two size getters then answer with the
    // browser size.
    g.width = g.height = -1;
    // The defaults are already in place, so an argument left out keeps scale 1 or no offset. The
    // order is x scale, y scale, x offset, y offset.
    if (argc > 0)
        g.scaleX = OBGF(args, 0);
    if (argc > 1)
        g.scaleY = OBGF(args, 1);
    if (argc > 2)
        g.offsetX = OBGF(args, 2);
    if (argc > 3)
        g.offsetY = OBGF(args, 3);
    RefreshGuiInverse();
}

// Gives the width that was set, or the browser width while it is negative, as after
// display_set_gui_maximise.
void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const int32_t w = g_GuiSettings.width;
    RValue_SetReal(&result, w < 0 ? Platform_GetBrowserWidth() : w);
}

void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const int32_t h = g_GuiSettings.height;
    RValue_SetReal(&result, h < 0 ? Platform_GetBrowserHeight() : h);
}

void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GR_Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    // The order is part of what scripts rely on: left and top first, then right and bottom.
    const double corners[4] = {double(x1), double(y1), double(x2), double(y2)};
    RValue_MakeRealArray(&result, 4, corners);
}

// --- Timer, platform, configuration, OS queries ----------------------------------------------

void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const int32_t map = DsMap_CreateFromEntries(0);
    for (const PlatformMapEntry& e : Platform_OSInfoEntries(Platform_GetAdapters())) {
        if (e.isText)
            DsMap_AddString(map, e.key.c_str(), e.text.c_str());
        else
            DsMap_AddReal(map, e.key.c_str(), e.number);
    }
    const std::string id = Platform_GetMachineId();
    // This exact text stands for "no id", and the key is then left out of the map. A real id is
    // cut to 2047 characters.
    if (id != "NOT YET SUPPORTED")
        DsMap_AddString(map, "udid", id.substr(0, 2047).c_str());
    RValue_SetReal(&result, map);
}

void F_OsGetLanguage(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, Platform_GetLanguage());
}

void F_OsGetRegion(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, Platform_GetRegion().c_str());
}

void F_OsGetConfig(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, g_GameHeader.configName.c_str());
}

void F_OsIsNetworkConnected(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_IsNetworkConnected() ? 1 : 0);
}

void F_OsIsPaused(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, g_pause.paused ? 1 : 0);
}

void F_WindowHasFocus(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, g_MainWindow.hasFocus ? 1 : 0);
}

void F_CodeIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }

void F_GetTimer(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // A double holds whole microseconds exactly up to 2 to the power 53, about 285 years.
    RValue_SetReal(&result, double(Timing_GetMicroseconds()));
}

void F_DpiX(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Platform_GetDpiX()); }
void F_DpiY(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Platform_GetDpiY()); }

void F_GetDevice(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_GetDevice());
}

void F_GetCPUDetails(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_GetCPUDetails());
}

void F_PowerSaveEnable(RValue&, CInstance*, CInstance*, int, RValue* args) { Platform_PowerSaveEnable(OBGB(args, 0)); }

void F_LockOrientation(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    Platform_LockOrientation(OBGI32(args, 0));
}

// --- Analytics ----------------------------------------------------------------------------------

void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    Platform_AnalyticsEvent(name.c_str());
}

// Takes an event name followed by pairs of text and number. One pair with wrong types rejects the
// whole event with a single report, and no pairs at all sends it as a plain event.
void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Registered with a count of -1, so the handler has to make sure itself that args[0] is there.
    if (argc < 1)
        return;
    ArgText name(args, 0);
    std::vector<PlatformAnalyticsPair> pairs;
    bool malformed = false;
    // Needs both halves of a pair, so a last key without a value is passed over: with argc 4 the
    // pair 1, 2 is read and argument 3 is not.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (args[i].kind == KIND_STRING && args[i + 1].kind == KIND_NUMBER) {
            const char* key = RValue_GetStringText(&args[i]);
            pairs.push_back({key ? key : "", args[i + 1].val});
        } else {
            malformed = true;
        }
    }
    if (malformed) {
        RuntimeError_Report("malformed analytics parameter must be string, number pair", false);
        return;
    }
    if (pairs.empty())
        Platform_AnalyticsEvent(name.c_str());
    else
        Platform_AnalyticsEventExt(name.c_str(), static_cast<int>(pairs.size()), pairs.data());
}

// --- Release mode, running games, extension placeholders ---------------------------------------

// Release mode binds the handlers without index tests.
void F_ReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // An argument of 0 keeps the index tests and 1 drops them. The setting applies to grids and
    // vertex writers together.
    const bool checked = OBGR(args, 0) < 0.5;
    DsGrid_BindAccessors(checked);
    VertexBuffer_SelectWriters(checked);
}

// Prefers a file that exists; otherwise it gives the place in the save area where a file of that
// name would be.
std::string ResolveGameFile(const char* name)
{
    const std::string existing = LoadSave_ExistingPath(name);
    return existing.empty() ? LoadSave_MakeSavePath(name) : existing;
}

void F_PlayerRun(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText game(args, 0), saveFolder(args, 1);
    const std::string gamePath = ResolveGameFile(game.c_str());
    const std::string savePath = LoadSave_MakeSavePath(saveFolder.c_str());
    // A game already noted in g_ExitGame is passed on unchanged, so a change from a second game to
    // a third still carries the first one. Otherwise it is the running game's file, or empty when
    // there is none.
    const std::string firstGame = !g_ExitGame.empty() ? g_ExitGame : g_HasGameFile ? g_GameFile : std::string();
    Run_RequestGameChange(gamePath, firstGame, savePath);
    dbg_csol->Output("Launching game from obg_player_run..\n");
}

void F_PlayerRestarted(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, g_LaunchedByChange ? 1 : 0);
}

void F_PlayerLaunchArgs(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, g_Options.launchArgs.c_str());
}

void F_StubString(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(&result, ""); }

// --- Registration groups -------------------------------------------------------------------------

void Add(const char* name, const char* alias, BuiltinHandler handler, int count, uint8_t flag = 0)
{
    Function_Add(name, handler, count, flag);
    if (alias)
        Function_Add(alias, handler, count, flag);
}

void RegisterVirtualKeys()
{
    Add("virtual_key_add", "Ombra_AddVirtualKey", F_VirtualKeyAdd, 5);
    Add("virtual_key_delete", "Ombra_DeleteVirtualKey", F_VirtualKeyDelete, 1);
    Add("virtual_key_show", "Ombra_ShowVirtualKey", F_VirtualKeyShow, 1);
    Add("virtual_key_hide", "Ombra_HideVirtualKey", F_VirtualKeyHide, 1);
}

// The counts 2 and 3 are those of the longer forms; F_UrlOpenMore cuts them to 1 before OpenUrl
// tests for exactly one argument.
void RegisterUrls()
{
    Add("url_open", "Ombra_OpenURL", F_UrlOpen, 1);
    Add("url_open_ext", "Ombra_OpenURL_ext", F_UrlOpenMore, 2);
    Add("url_open_full", "Ombra_OpenURL_full", F_UrlOpenMore, 3);
    Add("url_get_domain", nullptr, F_UrlGetDomain, 1);
}

void RegisterOsQueries()
{
    Add("get_timer", "Ombra_GetTimer", F_GetTimer, 0);
    Add("Ombra_GetPlatform", nullptr, Ombra_ResultZero, 0);
    Add("Ombra_GetDevice", nullptr, F_GetDevice, 0);
    Add("Ombra_GetCPUDetails", nullptr, F_GetCPUDetails, 0);
    Add("os_get_config", "Ombra_GetConfig", F_OsGetConfig, 0);
    Add("os_get_info", nullptr, F_OsGetInfo, 0);
    Add("os_get_language", nullptr, F_OsGetLanguage, 0);
    Add("os_get_region", nullptr, F_OsGetRegion, 0);
    Add("code_is_compiled", nullptr, F_CodeIsCompiled, 0);
    Add("display_get_dpi_x", nullptr, F_DpiX, 0);
    Add("display_get_dpi_y", nullptr, F_DpiY, 0);
    Add("os_request_permission", nullptr, Ombra_ResultZero, 1);
    Add("os_check_permission", nullptr, Ombra_ResultZero, 1);
}

void RegisterGuiSize()
{
    Add("display_set_gui_size", nullptr, F_DisplaySetGuiSize, 2);
    Add("display_set_gui_maximise", nullptr, F_DisplaySetGuiMaximise, 2);
    Add("display_get_gui_width", nullptr, F_DisplayGetGuiWidth, 0);
    Add("display_get_gui_height", nullptr, F_DisplayGetGuiHeight, 0);
    Add("application_get_position", nullptr, F_ApplicationGetPosition, 0);
}

void RegisterMouseTiltKeypad()
{
    Platform_RegisterFunctions();
    Add("device_mouse_raw_x", "Ombra_MouseXRaw", F_MouseRawX, 1);
    Add("device_mouse_raw_y", "Ombra_MouseYRaw", F_MouseRawY, 1);
    Add("device_mouse_x_to_gui", nullptr, F_MouseToGui<0>, 1);
    Add("device_mouse_y_to_gui", nullptr, F_MouseToGui<1>, 1);
    // Nothing tilts or opens a keypad here.
    Add("device_get_tilt_x", "Ombra_GetTiltX", Ombra_ResultZero, 0);
    Add("device_get_tilt_y", "Ombra_GetTiltY", Ombra_ResultZero, 0);
    Add("device_get_tilt_z", "Ombra_GetTiltZ", Ombra_ResultZero, 0);
    Add("device_is_keypad_open", "Ombra_IsKeypadOpen", Ombra_ResultZero, 0);
}

// os_is_paused reads the flag kept by PauseEvent_Update, while window_has_focus reads the window
// directly, so the two can differ.
void RegisterPauseFocus()
{
    Add("os_is_paused", "Ombra_OSPauseEvent", F_OsIsPaused, 0);
    Add("window_has_focus", nullptr, F_WindowHasFocus, 0);
}

void RegisterNetworkPowerOrientation()
{
    Add("os_is_network_connected", nullptr, F_OsIsNetworkConnected, 0);
    Add("os_powersave_enable", nullptr, F_PowerSaveEnable, 1);
    Add("os_lock_orientation", nullptr, F_LockOrientation, 1);
}

void RegisterAnalytics()
{
    Add("analytics_event", nullptr, F_AnalyticsEvent, 1);
    Add("analytics_event_ext", nullptr, F_AnalyticsEventExt, -1);
}

void RegisterReleaseModeAndSurface()
{
    Add("vls_release_mode", nullptr, F_ReleaseMode, 1, 1);
    AppSurface_RegisterFunctions();
}

void RegisterRunningGames()
{
    Add("obg_player_run", nullptr, F_PlayerRun, 4);
    Add("obg_player_restarted", nullptr, F_PlayerRestarted, 0);
    Add("obg_player_launch_args", nullptr, F_PlayerLaunchArgs, 0);
}

void RegisterExtensionPlaceholders()
{
    Add("extension_stubfunc_real", nullptr, Ombra_ResultZero, 0);
    Add("extension_stubfunc_string", nullptr, F_StubString, 0);
}

} // namespace

// For built-ins with nothing to do and no value to give: the result stays as the caller set it,
// where Ombra_ResultZero writes a number.
void Ombra_Untouched(RValue&, CInstance*, CInstance*, int, RValue*) {}
void Ombra_ResultZero(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 0); }
void Ombra_ResultMinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, -1); }

// Sets up the state before the built-ins that use it are registered: the callback mutex, the
// achievement queue with its saved posts, and a pause state with both flags off.
void OmbraServices_Init()
{
    // Called for its side effect: the static mutex inside is built now rather than at its first
    // use later.
    CallbackLock();
    Ombra_InitAchievementCache();
    g_pause = PauseEvent();
    RegisterVirtualKeys();
    Ombra_RegisterAchievementFunctions();
    Ombra_RegisterCloudFunctions();
    RegisterUrls();
    Ombra_RegisterAdvertisingFunctions();
    RegisterOsQueries();
    RegisterGuiSize();
    Ombra_RegisterLeaderboardServiceFunctions();
    RegisterMouseTiltKeypad();
    Ombra_RegisterSocialFunctions();
    RegisterPauseFocus();
    Ombra_RegisterDigestFunctions();
    RegisterNetworkPowerOrientation();
    RegisterAnalytics();
    Ombra_RegisterPhoneTileFunctions();
    RegisterReleaseModeAndSurface();
    RegisterRunningGames();
    RegisterExtensionPlaceholders();
    Ombra_RegisterConsoleFunctions();
}

// --- Update, pause event, callbacks, shutdown ---------------------------------------------------

void PauseEvent_Register() { g_pause.pending = true; }

// Turns a registered pause into a flag that lasts one update. Registered before update 1, paused
// is true after update 1 and false after update 2; registering again before update 2 keeps it
// true.
void PauseEvent_Update()
{
    if (g_pause.pending) {
        dbg_csol->Output("Pause event has been registered for this frame\n");
        g_pause.paused = true;
        g_pause.pending = false;
    } else if (g_pause.paused) {
        dbg_csol->Output("Pause event has been unregistered\n");
        g_pause.paused = false;
    }
}

bool PauseEvent_IsPaused() { return g_pause.paused; }

// The platform tick comes first, so an outcome it passes to AchievementCache_Report is handled by
// the cache in the same step.
void OmbraServices_Update()
{
    Platform_ServicesTick();
    AchievementCache_Update();
    PauseEvent_Update();
}

void OmbraServices_SetCallbackQueue(int32_t queueIndex) { g_callbackQueue = queueIndex; }

// Works off entries laid out flat in the queue: a script index, an argument count, then the
// arguments. The values 5, 2, "a", 7 call script 5 with "a" and 7. The lock is held until the
// queue is empty, including while the scripts run.
void OmbraServices_RunScriptCallbacks()
{
    CallbackLock().Lock();
    // The index and the size are read afresh each turn, so entries added by a called script are
    // run in the same drain, and setting the queue to -1 ends it.
    while (g_callbackQueue != -1 && DsQueue_Size(g_callbackQueue) > 0) {
        RValue head;
        RValue_SetUndefined(&head);
        DsQueue_Dequeue(g_callbackQueue, &head);
        // Written as "not at least 0" so that NaN is refused as well as negative numbers. Just
        // this one value is dropped, and the next one is tried as a script index.
        if (RValue_Kind(&head) != KIND_NUMBER || !(head.val >= 0)) {
            RValue_Free(&head);
            continue;
        }
        const int script = Real_ToInt32Trunc(head.val);
        RValue countValue;
        RValue_SetUndefined(&countValue);
        DsQueue_Dequeue(g_callbackQueue, &countValue);
        // Read before the value is freed; a count that is not a number is taken as 0.
        const double countReal = RValue_Kind(&countValue) == KIND_NUMBER ? countValue.val : 0;
        RValue_Free(&countValue);
        // The arguments present bound the count: a short entry takes what is there.
        const int32_t available = DsQueue_Size(g_callbackQueue);
        // Bounded while still a double, so a huge count cannot overflow the conversion or the
        // vector: 1e18 with 3 values left gives 3. Negative and NaN counts give 0.
        int32_t count = countReal > 0 ? Real_ToInt32Trunc(std::fmin(countReal, double(available))) : 0;
        std::vector<RValue> arguments(static_cast<size_t>(count));
        for (RValue& a : arguments) {
            RValue_SetUndefined(&a);
            DsQueue_Dequeue(g_callbackQueue, &a);
        }
        // Tested after the arguments were taken out, so those of an unknown script are gone and
        // the next turn starts at the following entry.
        if (Script_Get(script) == nullptr) {
            for (RValue& a : arguments)
                RValue_Free(&a);
            continue;
        }
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = Script_Perform(script, nullptr, nullptr, count, &result, count ? arguments.data() : nullptr);
        // A script that fails is reported and the drain goes on with the next entry.
        if (!ok)
            RuntimeError_Report(RuntimeError_RunErrorText(), false);
        RValue_Free(&result);
    }
    CallbackLock().Unlock();
}

void OmbraServices_RunQueuedCalls()
{
    // The push-notification tick does nothing here.
    OmbraServices_RunScriptCallbacks();
}

// Writes the posts still waiting, so that the next start can load them; the entries themselves are
// not freed here.
void OmbraServices_Shutdown() { AchievementCache_Save(); }
