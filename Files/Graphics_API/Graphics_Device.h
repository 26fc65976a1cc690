#pragma once
// The graphics device of the main window: start-up with its fallback chain,
// the adapters and display modes, the frame bracket with clears, pacing and
// presentation, and device loss, reset and display changes. The real device
// draws through OpenGL into the SDL window; a run without a display gets the
// recording device, which draws nothing.
//
// The device layer: start-up with its fallback chain, adapters and display modes, the frame
// bracket (clears, pacing, present; GR_D3D_PrintFPSStats, the frame statistics at the window's
// tear-down), device loss and reset (Graphics_Device.h, globals g_D3D).
#include <cstdint>
#include <vector>

#include "Host/Graphics/HostGraphicsDevice.h"

struct DisplayModeEntry {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t refreshRate = 0;
    uint16_t modeNumber = 0;
    uint32_t adapter = 0;
};

struct AdapterRecord {
    uint32_t flags = 0; // 1: the desktop is taller than wide; 2: a subordinate head
    uint32_t groupAdapterCount = 0;
    Host::Gfx::Caps caps;
    char description[512] = {};
    char deviceName[512] = {};
    std::vector<DisplayModeEntry> modes;
    int32_t desktopX = 0, desktopY = 0, desktopWidth = 640, desktopHeight = 480, desktopBits = 8, desktopRefresh = 60;
    bool interlaced = false;
    uint32_t ordinal = 0;
    uint32_t masterOrdinal = 0;
    AdapterRecord* master = nullptr;
    AdapterRecord* nextInGroup = nullptr;
};

// The device-layer globals.
struct D3DState {
    Host::GraphicsDevice* device = nullptr;
    Host::Gfx::PresentParameters presentParameters;
    Host::Gfx::Caps caps;
    bool legacyInterface = true; // no desktop compositor: the plain interface
    bool alternateSync = false;
    bool vsync = false;
    bool fullScreen = false;
    uint32_t multisampleType = 0;
    uint32_t swapEffectChoice = Host::Gfx::SWAPEFFECT_COPY;
    uint32_t multisampleSupport = 0; // bits 2, 4, 8, 16
    uint32_t maxRenderTargets = 1;
    bool manualClears = false;
    bool oneBatchPerBuffer = false;
    bool skipIntelTest = false;
    bool softwareVertexProcessing = false;
    bool interpolateTextures = false;
    bool keepAspect = false;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    int32_t frameBracketCount = 0;
    int32_t whiteTexture = -1;
    std::vector<AdapterRecord> adapters;
    // Frame bracket.
    bool windowPending = true;
    uint64_t lastFrameEnd = ~uint64_t(0);
    uint64_t previousFrameEnd = ~uint64_t(0);
    int64_t slack = 0;
    uint64_t presentTime = 0;
};
extern D3DState g_D3D;

Host::GraphicsDevice* GR_D3D_Device();

// Takes the graphics switches of the command line and "options.ini" ("-software",
// "-intel", "-vanillaGFX", "-manualvsync" / "AlternateSyncMethod").
void GR_D3D_ReadOptions();
// Start-up: the device for the main window; false when it cannot be made.
bool GR_D3D_Init(int width, int height, uint32_t headerFlags);
bool GR_D3D_CreateDevice(int width, int height, uint32_t headerFlags);
void GR_D3D_EnumerateAdapters();
// The first adapter's listed mode nearest the size; a zero entry when it has none.
DisplayModeEntry GR_D3D_FindDisplayMode(int width, int height);
void GR_D3D_CheckIntelAdapter();
bool GR_D3D_ShadersSupported();
void GR_D3D_GetScreenSize(int* width, int* height);
// The message box of a failure that ends the process with exitCode, with the
// window's caption; a quit request while it shows ends it with the same code.
void GR_D3D_FatalMessage(const char* text, int exitCode);
// Releases every texture, the device and the interface (program end, or a
// game that ends with its device).
void GR_D3D_Shutdown();
// The frame statistics at shutdown: least, greatest and mean frame rate on the debug console.
void GR_D3D_PrintFPSStats();

// Desktop display settings. Values of 0 or less are left as they are.
int GR_Display_GetFrequency();
int GR_Display_GetColourDepth();
bool GR_Display_TestMode(int width, int height, int refresh, int bits);
bool GR_Display_SetMode(int width, int height, int refresh, int bits);
bool GR_Display_SetSize(int width, int height);
bool GR_Display_SetFrequency(int refresh);
bool GR_Display_SetColourDepth(int bits);
int GR_Display_GetOrientation();

// The frame bracket.
bool Start_Frame();
bool End_Frame(bool present);
void GR_D3D_BeginFrame();
void GR_D3D_EndFrame();
void GR_D3D_WaitForVBlank();
bool GR_D3D_Present();
bool GR_D3D_ShowPendingWindow();
// flags: 1 target, 2 depth, 4 stencil; colour in script order (0xAABBGGRR).
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);

// Device loss, reset and display changes.
bool GR_D3D_ResetDevice();
bool GR_D3D_ApplyDisplayChange();
void GR_D3D_RestoreStates();
void GR_D3D_ApplyRequestedWindowSize();
void GR_D3D_SetScreenSize(int width, int height);
void GR_Window_LeaveFullScreen();
void GR_D3D_SetMultisample(int samples);
void GR_D3D_SetVSync(bool on);
