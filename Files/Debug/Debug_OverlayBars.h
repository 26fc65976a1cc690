#pragma once
// The debug overlay's timing bars and frame figures: the step and the frame
// open and close named, coloured bars; the frame's end closes them and
// measures the displayed rate and "fps_real", then hands over to the
// overlay's drawing (Debug_Overlay.h) through the hook connected at start-up.
// The graphics layer opens and closes the frame and counts its batches here.
// Main thread only.
//
// The frame statistics (least, greatest and mean displayed rate of a pass, printed by
// GR_D3D_PrintFPSStats when the window is torn down).
#include <cstdint>

constexpr int kDebugOverlayMaxBars = 1024;
constexpr double kDebugOverlayTimeScale = 66666.664; // microseconds per window width

// Bits of the overlay switch byte.
enum : uint8_t {
    DEBUG_OVERLAY_PANEL = 0x01,
    DEBUG_OVERLAY_TIMING = 0x02, // timing bars and frame rate ("show_debug_overlay", "Debug" in options.ini)
    DEBUG_OVERLAY_SWITCH_MENU = 0x08,
    DEBUG_OVERLAY_AUDIO = 0x10,
    DEBUG_OVERLAY_AUDIO_SYNC = 0x20,
};

struct DebugOverlayBar {
    uint64_t start; // microseconds
    uint64_t end;
    uint32_t colour; // ARGB
    const char* label;
};

struct DebugOverlayState {
    DebugOverlayBar bars[kDebugOverlayMaxBars];
    int barCount = 0;
    int stack[kDebugOverlayMaxBars]; // indices of the open bars, innermost last
    int depth = 0;
    uint64_t frameStart = 0;
    bool inFrame = false;
    uint32_t frameCounter = 0;
    uint32_t textureChanges = 0; // raised by the graphics layer
    uint32_t drawBatches = 0;
    uint64_t presentTime = 0;    // how long the previous frame's end took, from the graphics layer
    int32_t displayedRate = 0;   // frames per second shown with the bars
    float fpsReal = 0.0f;        // read by the built-in variable "fps_real"
    uint8_t switches = 0;
    uint32_t clickSequence = 0;  // clicks of the opening sequence matched so far
    // The frame statistics of the pass: the displayed rates' least, greatest and sum.
    int32_t minRate = 0, maxRate = 0;
    uint64_t rateSum = 0;
    uint32_t rateFrames = 0;
};
extern DebugOverlayState g_DebugOverlay;

void DebugOverlay_Init();
// Starts the frame's bars with the "Total" bar (0xFF000080).
void DebugOverlay_BeginFrame();
// Opens a bar (begins the frame when none is running); a bar past the 1,024th is ignored.
void DebugOverlay_BeginTiming(uint32_t colour, const char* label);
// Closes the innermost open bar; nothing when none is open.
void DebugOverlay_EndTiming();
// Closes the frame: the innermost open bar, the displayed rate, "fps_real" and
// the frame counter; then the mouse's click and, when a device exists, the
// drawing of what the switches show.
void DebugOverlay_EndFrame();
// The frame statistics report (at shutdown, through GR_D3D_PrintFPSStats): a
// line of dashes, "minFPS, maxFPS, avgFPS", the least, greatest and mean rate
// shown over the pass's frames (0 without a frame), the dashes again, on the
// debug console.
void DebugOverlay_PrintFrameStats();
// The overlay's own work at the frame's end (reading its clicks, drawing what
// the switches show), called by DebugOverlay_EndFrame; connected at start-up.
void DebugOverlay_SetFrameEndHook(void (*hook)());
bool DebugOverlay_FrameEndHookConnected();
