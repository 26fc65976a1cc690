/*
 * Creates the graphics device, opens and closes each frame around it, clears, paces and presents,
 * and resets it when it is lost or the display changes. Nearly everything works on the shared
 * g_D3D, with window sizes and pending size requests in g_MainWindow. Options are read first,
 * since GR_D3D_CreateDevice, which GR_D3D_Init calls, bases its choices on them. Each frame then
 * runs Start_Frame, the draws and End_Frame, with frameBracketCount telling whether a bracket is
 * open. Resets go through GR_D3D_ApplyDisplayChange, which settles the sizes, tries simpler
 * presentation settings on failure and sets the render states again. GR_D3D_Shutdown frees what
 * lives on the device before the device itself.
 */
#include "Files/Graphics_API/Graphics_Device.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Debug/Debug_OverlayBars.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Base/RunState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Host/Signal/HostSignal.h"
#include "Host/Window/HostWindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

D3DState g_D3D;

namespace {

using namespace Host::Gfx;

bool HasDevice() { return g_D3D.device != nullptr; }

// Passes the shared presentation parameters by pointer, so the caller sets them up in g_D3D
// beforehand and can change them between attempts.
Result TryCreate(uint32_t behaviour)
{
    return HostGraphics_CreateDevice(0, behaviour, &g_D3D.presentParameters, &g_D3D.device);
}

void ReleaseDevice()
{
    // The targets are unwound while the device still exists to be switched back.
    GR_Surface_UnwindTargets();
    if (g_D3D.device) {
        // Releases until the count reaches zero, so a reference still held elsewhere cannot keep
        // the device alive past the host's shutdown.
        while (g_D3D.device->Release() > 0) {
        }
        g_D3D.device = nullptr;
    }
    HostGraphics_Shutdown();
    // -1 stands for no saved window size; GR_D3D_ApplyDisplayChange tests for it when leaving full
    // screen.
    g_MainWindow.preFullScreenWidth = g_MainWindow.preFullScreenHeight = -1;
}

// A display-settings change: the host keeps the desktop's mode, so only a mode
// the desktop already has is accepted; anything else is refused with a message.
bool ChangeDisplaySettings(int width, int height, int refresh, int bits, bool test)
{
    Host::DisplayMode desktop;
    if (!HostWindow_DesktopMode(&desktop))
        return false;
    // A value of 0 or less means "leave as it is" and matches anything. On a 1920x1080, 60 Hz
    // desktop, a request of 0, 0, 60, 0 is accepted, while 0, 0, 75, 0 is refused. A test gives
    // the same answer without the message.
    const bool same = (width <= 0 || width == desktop.width) && (height <= 0 || height == desktop.height) &&
                      (refresh <= 0 || refresh == desktop.refreshRate) && (bits <= 0 || bits == desktop.bitsPerPixel);
    if (!same && !test)
        dbg_csol->Output("Display mode change refused: the desktop keeps its mode (%dx%d, %d bits, %d Hz)\n", desktop.width,
                         desktop.height, desktop.bitsPerPixel, desktop.refreshRate);
    return same;
}

} // namespace

Host::GraphicsDevice* GR_D3D_Device() { return g_D3D.device; }

// Call before GR_D3D_Init: device creation reads these flags, and GR_D3D_CheckIntelAdapter may
// then switch manualClears and oneBatchPerBuffer on over what was read here.
void GR_D3D_ReadOptions()
{
    g_D3D.softwareVertexProcessing = g_Options.softwareVertexProcessing;
    g_D3D.manualClears = g_Options.manualClears;
    g_D3D.oneBatchPerBuffer = g_Options.oneBatchPerVertexBuffer;
    g_D3D.skipIntelTest = g_Options.vanillaGFX;
    g_D3D.alternateSync = g_Options.alternateSync;
    // -1 is no valid method, so without a command-line choice the current mode stays.
    GR_D3D_ReadVertexBufferMethod(-1);
}

// Returns false, with a message already shown, when the colour depth is unsuitable or the host's
// graphics cannot start. The device must exist before the matrices, states and textures below are
// set.
bool GR_D3D_Init(int width, int height, uint32_t headerFlags)
{
    g_D3D.screenWidth = std::min(width, g_MainWindow.clientWidth);
    g_D3D.screenHeight = std::min(height, g_MainWindow.clientHeight);
    // The depth is -1 when the desktop mode cannot be read, which is refused like any other
    // unsuitable depth.
    const int depth = GR_Display_GetColourDepth();
    if (depth != 16 && depth != 32) {
        Platform_MessageBox("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                            "your display properties and run again.");
        return false;
    }
    if (!GR_D3D_CreateDevice(g_D3D.screenWidth, g_D3D.screenHeight, headerFlags))
        return false;
    Matrix4 identity;
    Matrix_Identity(&identity);
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
    GR_Texture_FreeAll();
    g_GPUState.Reset();
    GR_D3D_RestoreStates();
    GR_D3D_Clear(0, 1.0f, 0, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL);
    GraphicsFlush();
    GR_D3D_SetViewport(0, 0, g_D3D.backBufferWidth, g_D3D.backBufferHeight);
    GR_D3D_SetViewArea(0.0f, 0.0f, static_cast<float>(g_D3D.backBufferWidth), static_cast<float>(g_D3D.backBufferHeight), 0.0f);
    // GR_D3D_BeginFrame opens a bracket only from 0, so this lets the first frame start.
    g_D3D.frameBracketCount = 0;
    DebugOverlay_Init();
    // -1 means not made yet. The id is stored only if the texture exists, so a failed creation is
    // tried again at the next GR_D3D_Init; GR_D3D_Shutdown sets it back to -1 because the texture
    // goes with the device.
    if (g_D3D.whiteTexture == -1) {
        // The shapes' texture: one opaque white texel.
        static const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        const int id = GR_Texture_CreateFromPixels(1, 1, white, sizeof white);
        if (GR_Texture_Exists(id))
            g_D3D.whiteTexture = id;
    }
    return true;
}

// Flag bits: 1 full screen, 2 vertical sync, 4 software vertex processing, 8 texture
// interpolation, 0x10 keep aspect. False is returned only when the host's graphics cannot start;
// if every attempt at a device fails, the run is ended through Run_ExitReleasing instead.
bool GR_D3D_CreateDevice(int width, int height, uint32_t flags)
{
    D3DState& d = g_D3D;
    // The desktop compositor stands where the desktop window manager library
    // does: present with a real window, absent in a run without a display.
    const bool compositor = HostWindow_Backend() == Host::WindowBackend::SDL;
    if (compositor) {
        silent_csol->Output("Enable DwmEnableMMCSS\n");
        d.legacyInterface = false;
    } else if (d.legacyInterface) {
        // Without a compositor the legacy interface rules out alternate sync, which would
        // otherwise ask for the flip presentation chosen below.
        d.alternateSync = false;
    }
    PresentParameters& pp = d.presentParameters;
    pp = PresentParameters();
    d.vsync = false;
    pp.PresentationInterval = d.alternateSync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
    if (flags & 2) {
        d.vsync = true;
        pp.PresentationInterval = PRESENT_INTERVAL_DEFAULT;
    }
    d.interpolateTextures = (flags & 8) != 0;
    // Every stage's shadow starts at the same setting, in step with interpolateTextures.
    std::fill(std::begin(g_RenderShadows.stageInterpolation), std::end(g_RenderShadows.stageInterpolation),
              uint8_t(d.interpolateTextures));
    uint32_t behaviour = (flags & 4) || d.softwareVertexProcessing ? CREATE_FPU_PRESERVE | CREATE_SOFTWARE_VERTEXPROCESSING
                                                                   : CREATE_FPU_PRESERVE | CREATE_HARDWARE_VERTEXPROCESSING;
    d.keepAspect = (flags & 0x10) != 0;

    const Host::GraphicsBackend backend = compositor ? Host::GraphicsBackend::OpenGL : Host::GraphicsBackend::Recording;
    silent_csol->Output(d.legacyInterface ? "Create D3D9 interface\n" : "Create D3D9Ex interface\n");
    if (!HostGraphics_Init(backend)) {
        GR_D3D_FatalMessage(d.legacyInterface ? "Failed to create Direct3D 9 device" : "Failed to create Direct3D 9ex device", 1);
        return false;
    }
    silent_csol->Output("Enumerate Adapters\n");
    GR_D3D_EnumerateAdapters();
    GR_D3D_CheckIntelAdapter();

    // Only the first adapter's modes are listed, so the device always lives on it.
    GR_D3D_FindDisplayMode(width, height);
    const bool fullScreen = (flags & 1) != 0;
    int bbWidth = width, bbHeight = height;
    // Full screen ignores the size asked for and takes the desktop's, so the display mode need not
    // change. With no adapter listed, the requested size is kept.
    if (fullScreen && !d.adapters.empty()) {
        bbWidth = d.adapters[0].desktopWidth;
        bbHeight = d.adapters[0].desktopHeight;
    }
    silent_csol->Output("Selected Resolution: %dx%d\n", bbWidth, bbHeight);
    silent_csol->Output("Prepare to create device\n");
    pp.BackBufferWidth = static_cast<uint32_t>(std::max(bbWidth, 1));
    pp.BackBufferHeight = static_cast<uint32_t>(std::max(bbHeight, 1));
    pp.BackBufferFormat = FMT_A8R8G8B8;
    pp.BackBufferCount = d.alternateSync ? 2 : 1;
    pp.SwapEffect = d.alternateSync ? SWAPEFFECT_FLIPEX : SWAPEFFECT_COPY;
    // Remembered for later resets, which put this effect back whenever flip presentation is not
    // used.
    d.swapEffectChoice = pp.SwapEffect;
    pp.MultiSampleType = 0;
    d.multisampleType = 0;
    pp.Windowed = !fullScreen;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = FMT_D24S8;
    d.fullScreen = fullScreen;

    silent_csol->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                        (behaviour & CREATE_SOFTWARE_VERTEXPROCESSING) ? "Software vertex processing" : "Hardware vertex processing");
    Result r = TryCreate(behaviour);
    // First fallback: give up alternate sync, and with it the flip effect and the second back
    // buffer, but keep the requested vertical sync. alternateSync is cleared in the shared state
    // too, so GR_D3D_WaitForVBlank stops pacing frames.
    if (Failed(r) && d.alternateSync) {
        d.alternateSync = false;
        pp.PresentationInterval = d.vsync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
        pp.BackBufferCount = 1;
        pp.SwapEffect = SWAPEFFECT_COPY;
        r = TryCreate(behaviour);
    }
    // Last fallback: a 16-bit depth buffer, the discard effect and software vertex processing
    // whatever was chosen above. With alternate sync on at the start this is the third attempt,
    // otherwise the second.
    if (Failed(r)) {
        pp.AutoDepthStencilFormat = FMT_D16;
        pp.SwapEffect = SWAPEFFECT_DISCARD;
        silent_csol->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        r = TryCreate(CREATE_FPU_PRESERVE | CREATE_SOFTWARE_VERTEXPROCESSING);
    }
    if (Failed(r)) {
        GR_D3D_FatalMessage("Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively "
                            "try switching your computer to a lower resolution to reduce graphics memory requirements.",
                            -1);
        Run_ExitReleasing(-1);
    }
    silent_csol->Output("Creating screen render target\n");
    // Taken from the parameters after creation, because the device was given a pointer to them.
    d.backBufferWidth = static_cast<int32_t>(pp.BackBufferWidth);
    d.backBufferHeight = static_cast<int32_t>(pp.BackBufferHeight);
    silent_csol->Output("Get Device Caps\n");
    d.device->GetDeviceCaps(&d.caps);
    d.multisampleSupport = 0;
    // The sample counts are distinct powers of two, so each serves as its own bit: support for 2
    // and 4 samples gives 6.
    for (uint32_t samples : {2u, 4u, 8u, 16u})
        if (HostGraphics_CheckDeviceMultiSampleType(0, pp.BackBufferFormat, true, samples) == OK)
            d.multisampleSupport |= samples;
    d.maxRenderTargets = std::min<uint32_t>(4, d.caps.NumSimultaneousRTs);
    g_MainWindow.requestedWidth = g_MainWindow.requestedHeight = -1;
    silent_csol->Output("Graphics initialisation end...\n");
    return true;
}

// Works in two passes: the first fills the list, the second links adapters of one group by
// pointers into it. Linking has to wait until the list has stopped growing, and the pointers last
// only until the list is cleared or refilled.
void GR_D3D_EnumerateAdapters()
{
    D3DState& d = g_D3D;
    d.adapters.clear();
    const uint32_t count = HostGraphics_GetAdapterCount();
    d.adapters.reserve(count);
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        Caps caps;
        // Adapters that report no capabilities or are not hardware devices are left out, so a
        // record's place in the list can differ from its ordinal; the ordinal is therefore stored.
        if (HostGraphics_GetDeviceCaps(ordinal, &caps) != OK || caps.DeviceType != DEVTYPE_HAL)
            continue;
        AdapterRecord& a = d.adapters.emplace_back();
        a.caps = caps;
        AdapterIdentifier id;
        if (HostGraphics_GetAdapterIdentifier(ordinal, &id) == OK) {
            std::snprintf(a.description, sizeof a.description, "%s", id.Description);
            std::snprintf(a.deviceName, sizeof a.deviceName, "%s", id.DeviceName);
        }
        a.groupAdapterCount = caps.NumberOfAdaptersInGroup;
        a.ordinal = ordinal;
        Host::DisplayMode desktop;
        // The host's displays stand for the adapters' monitors: the first one's desktop.
        if (ordinal == 0 && HostWindow_DesktopMode(&desktop)) {
            a.desktopWidth = desktop.width;
            a.desktopHeight = desktop.height;
            a.desktopBits = desktop.bitsPerPixel;
            a.desktopRefresh = desktop.refreshRate;
        }
        if (ordinal == 0) {
            // Numbers count every mode of the host, including those skipped for their depth. Modes
            // of 32, 24 and 32 bits give two entries, numbered 0 and 2.
            uint16_t number = 0;
            for (const Host::DisplayMode& mode : HostWindow_DisplayModes()) {
                // Only 16-bit and 32-bit modes are listed. The refresh rate is stored in one byte,
                // hence the clamp: 300 Hz becomes 255.
                if (mode.bitsPerPixel == 16 || mode.bitsPerPixel == 32)
                    a.modes.push_back(DisplayModeEntry{static_cast<uint16_t>(mode.width), static_cast<uint16_t>(mode.height),
                                                       static_cast<uint8_t>(mode.bitsPerPixel),
                                                       static_cast<uint8_t>(std::clamp(mode.refreshRate, 0, 255)), number, ordinal});
                ++number;
            }
        }
        // Flag 1 marks a desktop taller than it is wide.
        if (a.desktopWidth < a.desktopHeight)
            a.flags |= 1;
        // Direct3D reports a group size of 0 for an adapter that is not its group's master. Flag 2
        // marks such an adapter for the linking pass.
        if (a.groupAdapterCount == 0) {
            a.flags |= 2;
            a.masterOrdinal = caps.MasterAdapterOrdinal;
        }
    }
    // Each adapter with flag 2 is put directly behind its master, ahead of those linked earlier.
    // With master 0 and members 1 and 2, the chain ends as 0, 2, 1. If the master was left out of
    // the list, the adapter stays unlinked.
    for (AdapterRecord& head : d.adapters) {
        if (!(head.flags & 2))
            continue;
        for (AdapterRecord& master : d.adapters) {
            if (&master != &head && master.ordinal == head.masterOrdinal) {
                head.master = &master;
                head.nextInGroup = master.nextInGroup;
                master.nextInGroup = &head;
                break;
            }
        }
    }
}

// Picks the mode with the smallest squared distance in width and height. For 1300x700, 1280x720
// scores 400 + 400 = 800 and 1366x768 scores 4356 + 4624 = 8980, so the first wins. On a tie the
// earlier mode stays, so depth and refresh rate play no part. With no adapters or modes, a default
// entry is returned.
DisplayModeEntry GR_D3D_FindDisplayMode(int width, int height)
{
    DisplayModeEntry best;
    if (g_D3D.adapters.empty())
        return best;
    int64_t bestDistance = INT64_MAX;
    for (const DisplayModeEntry& mode : g_D3D.adapters[0].modes) {
        const int64_t dx = int64_t(mode.width) - width, dy = int64_t(mode.height) - height;
        const int64_t distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = mode;
        }
    }
    return best;
}

// Needs the adapter list, so it runs after the enumeration. It looks at the first adapter only and
// just switches the two workarounds on, never off.
void GR_D3D_CheckIntelAdapter()
{
    if (g_D3D.skipIntelTest || g_D3D.adapters.empty())
        return;
    std::string description = g_D3D.adapters[0].description;
    // Lower case makes the search ignore the driver's spelling. The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    for (char& c : description)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (description.find("intel") != std::string::npos) {
        g_D3D.manualClears = true;
        g_D3D.oneBatchPerBuffer = true;
        silent_csol->Output("Switching to manual clears\n");
    }
}

bool GR_D3D_ShadersSupported()
{
    // The low 16 bits hold the version as major and minor bytes, so 0x200 is shader model 2.0. The
    // mask drops the high half, which marks the shader kind: 0xFFFE0300 becomes 0x300 and passes.
    return (g_D3D.caps.VertexShaderVersion & 0xFFFF) >= 0x200 && (g_D3D.caps.PixelShaderVersion & 0xFFFF) >= 0x200;
}

void GR_D3D_GetScreenSize(int* width, int* height)
{
    *width = g_D3D.screenWidth;
    *height = g_D3D.screenHeight;
}

// Shows the message and returns; ending the program is left to the caller, with the exit code
// already recorded.
void GR_D3D_FatalMessage(const char* text, int exitCode)
{
    HostSignal_SetQuitExitCode(exitCode);
    const char* caption = GR_Window_GetCaption();
    HostMessageBox_Show(caption ? caption : "", text, {"OK"}, 0);
}

void GR_D3D_Shutdown()
{
    // No texture outlives its device: those of a game that ended with it (its
    // texture pages, sprites, fonts, surfaces) go with the device, so a game
    // started afterwards in this process keeps none of their memory.
    GR_Texture_DeleteAll();
    g_D3D.whiteTexture = -1;
    // The batcher's buffers and the device buffers of the scripts' vertex buffers are released
    // while the device still exists.
    GR_D3D_FreeVertexBuffers();
    VertexBuffer_ReleaseDevice();
    ReleaseDevice();
    g_D3D.adapters.clear();
}

// -1 when the desktop mode cannot be read.
int GR_Display_GetFrequency()
{
    Host::DisplayMode mode;
    return HostWindow_DesktopMode(&mode) ? mode.refreshRate : -1;
}

int GR_Display_GetColourDepth()
{
    Host::DisplayMode mode;
    return HostWindow_DesktopMode(&mode) ? mode.bitsPerPixel : -1;
}

bool GR_Display_TestMode(int width, int height, int refresh, int bits)
{
    return ChangeDisplaySettings(width, height, refresh, bits, true);
}

bool GR_Display_SetMode(int width, int height, int refresh, int bits)
{
    return ChangeDisplaySettings(width, height, refresh, bits, false);
}

// These setters pass 0 for what they do not change, so each is accepted only if its own values
// equal the desktop's.
bool GR_Display_SetSize(int width, int height) { return ChangeDisplaySettings(width, height, 0, 0, false); }
bool GR_Display_SetFrequency(int refresh) { return ChangeDisplaySettings(0, 0, refresh, 0, false); }
bool GR_Display_SetColourDepth(int bits) { return ChangeDisplaySettings(0, 0, 0, bits, false); }
int GR_Display_GetOrientation() { return 0; }

// ---- The frame bracket ----

bool Start_Frame()
{
    // The result tells only that there was a device on entry, not that this call opened the
    // bracket: it is also true when one was already open.
    if (!HasDevice())
        return false;
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_START_FRAME);
    GR_D3D_BeginFrame();
    if (g_ProfilerActive)
        g_Profiler.EndMark();
    return true;
}

// With present false the frame is closed but not shown, as GR_Window_LeaveFullScreen needs before
// a reset.
bool End_Frame(bool present)
{
    if (!HasDevice())
        return false;
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_END_FRAME);
    GR_D3D_EndFrame();
    // The measured time covers both the wait for the blank and the present itself.
    const uint64_t t0 = Timing_GetMicroseconds();
    GR_D3D_WaitForVBlank();
    if (present)
        GR_D3D_Present();
    g_D3D.presentTime = Timing_GetMicroseconds() - t0;
    if (g_ProfilerActive)
        g_Profiler.EndMark();
    return true;
}

// Does nothing while a bracket is open, so a repeated call cannot begin a second scene.
void GR_D3D_BeginFrame()
{
    if (!HasDevice() || g_D3D.frameBracketCount != 0)
        return;
    const Result cooperative = g_D3D.device->TestCooperativeLevel();
    // A device ready for reset is reset at once. A lost one is reset right away only on the newer
    // interface; on the legacy one Direct3D 9 refuses a reset until the device reports that it is
    // ready, so a later frame tries again.
    if (cooperative == ERR_DEVICENOTRESET || (cooperative == ERR_DEVICELOST && !g_D3D.legacyInterface))
        GR_D3D_ResetDevice();
    if (!HasDevice())
        return;
    GR_Texture_StartFrame();
    g_D3D.device->BeginScene();
    GR_Surface_UnwindTargets();
    // The client size is read again at each frame, so a window resized in between is noticed here.
    int width = 0, height = 0;
    HostWindow_GetSize(&width, &height);
    g_MainWindow.clientWidth = width;
    g_MainWindow.clientHeight = height;
    DebugOverlay_BeginFrame();
    g_D3D.frameBracketCount = 1;
}

// The order matters: the game's open batch is drawn first, then the overlay on top of it, then the
// targets are unwound. Only after the last flush may the vertex buffers end their frame, since a
// flush still draws from them.
void GR_D3D_EndFrame()
{
    if (!HasDevice() || g_D3D.frameBracketCount != 1)
        return;
    GraphicsFlush();
    DebugOverlay_EndFrame();
    // From here on GR_D3D_Clear does nothing until the next frame begins.
    g_D3D.frameBracketCount = 0;
    GraphicsFlush();
    // Targets a game left set are dropped, with the surface stack's entries
    // that saved them; the back buffer is the target again.
    GR_Surface_UnwindTargets();
    GraphicsFlush();
    GR_D3D_EndFrameBuffers();
    g_D3D.device->EndScene();
    GR_Surface_UnwindTargets();
}

// Paces frames when alternate sync and vertical sync are both on: sleeps through most of the time
// left, then polls for the vertical blank. All times are in microseconds, and ~0 in lastFrameEnd
// means no frame has been timed yet.
void GR_D3D_WaitForVBlank()
{
    D3DState& d = g_D3D;
    if (!d.alternateSync || !d.vsync || g_MainWindow.displayChangeCountdown == 1)
        return;
    // Copied before lastFrameEnd gets its first value below, so the first call keeps ~0 here and
    // makes no slack correction.
    d.previousFrameEnd = d.lastFrameEnd;
    float period = 16666.666f;
    if (!d.adapters.empty() && d.adapters[0].desktopRefresh > 0) {
        period = 1000000.0f / static_cast<float>(d.adapters[0].desktopRefresh);
        if (d.adapters[0].interlaced)
            period *= 0.5f;
    }
    const uint64_t now = Timing_GetMicroseconds();
    if (d.lastFrameEnd == ~uint64_t(0))
        d.lastFrameEnd = now;
    const int64_t elapsed = static_cast<int64_t>(now - d.lastFrameEnd);
    // The lower bound of 1 avoids a division by zero when the target speed is 0.
    const int64_t frame = static_cast<int64_t>(1000000.0 / std::max(g_RunState.targetSpeed, 1));
    if (elapsed - d.slack < frame) {
        // The sleep stops 0.9 of a refresh period early, leaving the rest to the polling. At 60 Hz
        // and a target speed of 30, with 5000 already passed and no slack, it is 33333 - 15000 -
        // 5000, about 13333. At a target speed of 60 it would be negative and is clamped to 0.
        double wait = static_cast<double>(frame) - 0.9 * period - static_cast<double>(elapsed) + static_cast<double>(d.slack);
        wait = std::clamp(std::trunc(wait), 0.0, 1000000.0);
        Timing_Wait(static_cast<int64_t>(wait), Platform_ProcessMessages);
        RasterStatus status;
        if (HasDevice() && d.device->GetRasterStatus(&status) == OK) {
            // Polls without sleeping until the blank starts, and gives up if the status can no
            // longer be read.
            while (!status.InVBlank && d.device->GetRasterStatus(&status) == OK) {
            }
        }
    }
    const uint64_t now2 = Timing_GetMicroseconds();
    d.lastFrameEnd = now2;
    if (d.previousFrameEnd != ~uint64_t(0)) {
        const int64_t limit = static_cast<int64_t>(period);
        // Carries the timing error over to the next frame. A frame meant to take 33333 that took
        // 34000 leaves a slack of -667, which shortens the next sleep by as much. The limit of one
        // refresh period either way keeps one long stall from being made up over many frames.
        d.slack = std::clamp<int64_t>(d.slack + frame - static_cast<int64_t>(now2 - d.previousFrameEnd), -limit, limit);
    }
}

void GR_D3D_PrintFPSStats() { DebugOverlay_PrintFrameStats(); }

bool GR_D3D_Present()
{
    // A window not shown yet is shown just before the first present.
    GR_D3D_ShowPendingWindow();
    return HasDevice() && g_D3D.device->Present() == OK;
}

// Works once for each pending window: true only in the call that showed it.
bool GR_D3D_ShowPendingWindow()
{
    if (!g_D3D.windowPending)
        return false;
    const int times = (g_MainWindow.headerFlags & WINDOW_FLAG_BORDERLESS) ? 1 : 10;
    for (int i = 0; i < times; ++i) {
        HostWindow_Show();
        Platform_ProcessMessages();
    }
    g_D3D.windowPending = false;
    g_MainWindow.visible = true;
    // The size events of the first showing are not a resize request.
    g_MainWindow.ignoreNextSize = false;
    return true;
}

// Clears only inside an open frame bracket and with at least one flag set. The flush comes first
// so that draws made before the clear do not land on top of it.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t, uint32_t flags)
{
    D3DState& d = g_D3D;
    if (!HasDevice() || flags == 0 || d.frameBracketCount == 0)
        return;
    GraphicsFlush();
    // Swaps the red and blue bytes for the device, leaving alpha and green in place: 0xFF0000FF
    // becomes 0xFFFF0000.
    const uint32_t deviceColour = (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | ((colour >> 16) & 0xFFu);
    if (!d.manualClears) {
        d.device->Clear(0, nullptr, flags, deviceColour, 1.0f, 0);
        return;
    }
    // Adapters whose Clear misbehaves: a quad over each target, with depth
    // writes only when the depth buffer is to be cleared, drawn without a shader.
    ShaderRecord* shader = Shader_GetCurrent();
    // The pending shader is kept apart from the current one, because unsetting the current shader
    // overwrites it.
    ShaderRecord* pending = Shader_GetPending();
    if (shader) {
        Shader_SetPending(nullptr);
        Shader_Apply();
    }
    g_GPUState.Push();
    // Depth testing has to be on, since Direct3D writes no depth while it is off.
    g_GPUState.SetRenderState(GPU_RS_ZENABLE, 1);
    g_GPUState.SetRenderState(GPU_RS_ZFUNC, 8);
    g_GPUState.SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    g_GPUState.SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
    g_GPUState.SetRenderState(GPU_RS_LIGHTING, 0);
    g_GPUState.SetRenderState(GPU_RS_CULLMODE, 0);
    // Without the target flag the colour mask is 0, so the quad changes depth or nothing but
    // leaves the colours as they are.
    g_GPUState.SetRenderState(GPU_RS_COLORWRITEENABLE, (flags & CLEAR_TARGET) ? 15 : 0);
    g_GPUState.SetRenderState(GPU_RS_ZWRITEENABLE, (flags & CLEAR_ZBUFFER) ? 1 : 0);
    Matrix saved[3];
    static constexpr uint32_t kTransforms[3] = {TS_WORLD, TS_VIEW, TS_PROJECTION};
    Matrix identity;
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    // With all three transforms at identity, the corners at -1 and 1 cover the whole viewport. The
    // old matrices are kept to be put back after the draw.
    for (int i = 0; i < 3; ++i) {
        d.device->GetTransform(kTransforms[i], &saved[i]);
        d.device->SetTransform(kTransforms[i], &identity);
    }
    // The quad goes straight to the device, past the batcher, so no flush would send these states
    // for it.
    g_GPUState.Apply();
    struct ClearVertex {
        float x, y, z;
        uint32_t colour;
    };
    const ClearVertex quad[4] = {{-1, -1, depth, deviceColour}, {-1, 1, depth, deviceColour},
                                 {1, -1, depth, deviceColour}, {1, 1, depth, deviceColour}};
    d.device->SetTexture(0, nullptr);
    d.device->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    d.device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(ClearVertex));
    g_GPUState.Pop();
    for (int i = 0; i < 3; ++i)
        d.device->SetTransform(kTransforms[i], &saved[i]);
    if (shader) {
        // Makes the old shader current again first, then restores what was pending, so a shader
        // change the game had asked for is not lost.
        Shader_SetPending(shader);
        Shader_Apply();
        Shader_SetPending(pending);
    }
}

// ---- Device loss, reset and display changes ----

namespace {

// The host window never grows past what the display can show; the back
// buffer keeps its own size.
void SetHostWindowSize(int width, int height)
{
    int screenWidth = 0, screenHeight = 0;
    HostWindow_DesktopSize(&screenWidth, &screenHeight);
    // A display size that is not positive sets no limit.
    if (screenWidth > 0)
        width = std::min(width, screenWidth);
    if (screenHeight > 0)
        height = std::min(height, screenHeight);
    HostWindow_SetSize(width, height);
}

} // namespace

// Surfaces are freed first because a Direct3D 9 reset fails while render targets are still held.
// If the change fails, false is returned and the surfaces are already gone.
bool GR_D3D_ResetDevice()
{
    // Surface_FreeAll unwinds the targets before it frees the surfaces.
    GR_Texture_FreeSurfaces();
    if (!GR_D3D_ApplyDisplayChange())
        return false;
    GR_D3D_Clear(0, 1.0f, 0, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL);
    if (g_GameHeader.newFormat)
        g_GPUState.Reapply();
    else
        GR_D3D_RestoreStates();
    return true;
}

// Rebuilds the back buffer for the current full-screen flag and any pending size request. In a
// window the size is the request, else the last windowed size; in full screen it is the desktop's.
// The early failure returns leave the request pending, so a later call can try it again.
bool GR_D3D_ApplyDisplayChange()
{
    D3DState& d = g_D3D;
    MainWindowState& w = g_MainWindow;
    bool restoringWindow = false;
    // On the way back from full screen, the size saved before it becomes the request unless a
    // newer one is waiting. Stored that way, it survives a failure further down.
    if (!d.fullScreen && w.preFullScreenWidth != -1) {
        restoringWindow = true;
        if (w.requestedWidth == -1) {
            w.requestedWidth = w.preFullScreenWidth;
            w.requestedHeight = w.preFullScreenHeight;
        }
        w.preFullScreenWidth = w.preFullScreenHeight = -1;
    }
    GR_Surface_UnwindTargets();
    if (!HasDevice())
        return false;
    DisplayMode mode;
    if (HostGraphics_GetAdapterDisplayMode(0, &mode) != OK)
        return false;
    // Multisampling is checked again for the display's present format and dropped if that format
    // does not support it.
    if (HostGraphics_CheckDeviceMultiSampleType(0, mode.Format, true, d.multisampleType) != OK) {
        d.multisampleType = 0;
        d.swapEffectChoice = SWAPEFFECT_COPY;
    }
    PresentParameters& pp = d.presentParameters;
    pp.PresentationInterval = d.alternateSync || d.vsync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
    const bool requested = w.requestedWidth != -1;
    int width = requested ? w.requestedWidth : d.backBufferWidth;
    int height = requested ? w.requestedHeight : d.backBufferHeight;
    if (d.fullScreen) {
        pp.Windowed = false;
        HostWindow_SetFullscreen(true);
        if (!d.adapters.empty()) {
            width = d.adapters[0].desktopWidth;
            height = d.adapters[0].desktopHeight;
        }
        d.backBufferWidth = width;
        d.backBufferHeight = height;
    } else {
        pp.Windowed = true;
        if (restoringWindow || HostWindow_IsFullscreen())
            HostWindow_SetFullscreen(false);
        if (!requested) {
            width = w.windowedWidth;
            height = w.windowedHeight;
            w.clientWidth = width;
            w.clientHeight = height;
        }
    }
    pp.BackBufferWidth = static_cast<uint32_t>(std::max(width, 1));
    pp.BackBufferHeight = static_cast<uint32_t>(std::max(height, 1));
    // Parameters already set to flip presentation keep their effect and buffer count.
    if (pp.SwapEffect != SWAPEFFECT_FLIPEX) {
        pp.BackBufferCount = d.alternateSync ? 2 : 1;
        pp.SwapEffect = d.alternateSync ? SWAPEFFECT_FLIPEX : d.swapEffectChoice;
    }
    pp.MultiSampleType = d.multisampleType;
    Result r = d.device->Reset(&pp);
    if (Failed(r)) {
        dbg_csol->Output("Reset() Failed: %X\n", r);
        if (d.alternateSync) {
            d.alternateSync = false;
            pp.PresentationInterval = d.vsync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
            pp.SwapEffect = d.swapEffectChoice;
            pp.BackBufferCount = 1;
            r = d.device->Reset(&pp);
        }
    }
    // The last attempt uses the discard effect without multisampling. Both choices are also stored
    // in the shared state, so later resets start from them.
    if (Failed(r)) {
        d.swapEffectChoice = SWAPEFFECT_DISCARD;
        pp.SwapEffect = SWAPEFFECT_DISCARD;
        d.multisampleType = 0;
        pp.MultiSampleType = 0;
        dbg_csol->Output("Change SWAP+Multisample type effect, try Reset() again\n");
        r = d.device->Reset(&pp);
        if (Failed(r))
            return false;
    }
    if (requested && !d.fullScreen) {
        d.backBufferWidth = w.requestedWidth;
        d.backBufferHeight = w.requestedHeight;
    }
    if (requested)
        GR_D3D_SetScreenSize(d.backBufferWidth, d.backBufferHeight);
    if (!d.fullScreen) {
        if (requested) {
            w.windowedWidth = w.requestedWidth;
            w.windowedHeight = w.requestedHeight;
        }
        // In a window, the client area, the back buffer and the windowed size are made equal.
        w.clientWidth = d.backBufferWidth = w.windowedWidth;
        w.clientHeight = d.backBufferHeight = w.windowedHeight;
        SetHostWindowSize(w.windowedWidth, w.windowedHeight);
        // Centres the window unless the user resized it: 1280x720 on a 1920x1080 desktop goes to
        // 320, 180.
        if (!w.userResized) {
            int screenWidth = 0, screenHeight = 0;
            HostWindow_DesktopSize(&screenWidth, &screenHeight);
            HostWindow_SetPosition((screenWidth - w.windowedWidth) / 2, (screenHeight - w.windowedHeight) / 2);
        }
        GR_D3D_SetScreenSize(d.backBufferWidth, d.backBufferHeight);
    } else if (requested) {
        // A size asked for in full screen is kept as the windowed size.
        w.windowedWidth = w.requestedWidth;
        w.windowedHeight = w.requestedHeight;
    }
    w.userResized = false;
    GR_D3D_Clear(0, 1.0f, 0, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL);
    // The request is used up only here, after every step that reads it.
    w.requestedWidth = w.requestedHeight = -1;
    // A device reset returns the render states to their defaults, so they have to be set again.
    GR_D3D_RestoreStates();
    return true;
}

// Sets the device up from the shadowed settings, so what the game had chosen for fog, depth,
// interpolation and repeat survives a reset.
void GR_D3D_RestoreStates()
{
    if (!HasDevice())
        return;
    GPU_EnableNormalizeNormals();
    g_GPUState.SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    // Depth testing needs both 3D mode and hidden-surface removal switched on.
    g_GPUState.SetRenderState(GPU_RS_ZENABLE, g_RenderShadows.threeDMode && g_RenderShadows.hiddenSurface ? 1 : 0);
    GR_D3D_SetFog(g_RenderShadows.fogEnabled, 0, static_cast<int16_t>(g_RenderShadows.fogStart),
                  static_cast<int16_t>(g_RenderShadows.fogEnd));
    GR_D3D_SetTexture(0, nullptr);
    GR_D3D_SetTextureInterpolation(g_D3D.interpolateTextures);
    GraphicsFlush();
    GR_D3D_SetStageCombiners(true);
    GR_D3D_SetTextureRepeat(g_RenderShadows.stageRepeat[0] != 0);
    g_GPUState.Reapply();
}

// Resizes only the window and the screen size. The request stays set, so GR_D3D_ApplyDisplayChange
// can still give the back buffer the same size.
void GR_D3D_ApplyRequestedWindowSize()
{
    const MainWindowState& w = g_MainWindow;
    if (g_D3D.fullScreen || w.requestedWidth == -1 || !HostWindow_Exists())
        return;
    // The client area keeps its top-left corner; the window manager adds the frame.
    SetHostWindowSize(w.requestedWidth, w.requestedHeight);
    GR_D3D_SetScreenSize(w.requestedWidth, w.requestedHeight);
}

void GR_D3D_SetScreenSize(int width, int height)
{
    int screenWidth = 0, screenHeight = 0;
    HostWindow_DesktopSize(&screenWidth, &screenHeight);
    width = std::min(width, screenWidth);
    height = std::min(height, screenHeight);
    // An unchanged size ends here, which makes repeated calls cheap and leaves a viewport or view
    // area set by the game alone.
    if (width == g_D3D.screenWidth && height == g_D3D.screenHeight)
        return;
    g_D3D.screenWidth = width;
    g_D3D.screenHeight = height;
    if (HasDevice()) {
        // Draws already batched belong to the old viewport, so they go out before it changes.
        GraphicsFlush();
        GR_D3D_SetViewport(0, 0, width, height);
    }
    GR_D3D_SetViewArea(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
}

void GR_Window_LeaveFullScreen()
{
    GR_D3D_ShowPendingWindow();
    if (!g_D3D.fullScreen)
        return;
    // Cleared first, because GR_D3D_ApplyDisplayChange takes the target mode from this flag.
    g_D3D.fullScreen = false;
    const bool frameOpen = g_D3D.frameBracketCount != 0;
    // The device must not be reset inside an open scene, so a running frame is closed without
    // being shown and opened again afterwards.
    if (frameOpen)
        End_Frame(false);
    GR_D3D_ApplyDisplayChange();
    if (frameOpen)
        Start_Frame();
}

// Only records the choice; it takes effect at the next GR_D3D_ApplyDisplayChange. Any count but 2,
// 4, 8 or 16 turns multisampling off. Direct3D 9 allows multisampling only with the discard
// effect, hence the pairing.
void GR_D3D_SetMultisample(int samples)
{
    if (samples == 2 || samples == 4 || samples == 8 || samples == 16) {
        g_D3D.multisampleType = static_cast<uint32_t>(samples);
        g_D3D.swapEffectChoice = SWAPEFFECT_DISCARD;
    } else {
        g_D3D.multisampleType = 0;
        g_D3D.swapEffectChoice = SWAPEFFECT_COPY;
    }
}

// GR_D3D_WaitForVBlank follows the new value at once, but the device's presentation interval
// changes only at the next GR_D3D_ApplyDisplayChange.
void GR_D3D_SetVSync(bool on) { g_D3D.vsync = on; }
