#pragma once
// The debug overlay's timing data: the step and the frame open and close
// named, coloured timing bars; the frame's end closes them and measures the
// frame rate and "fps_real"; clicks turn the overlay's switches. Drawing the
// bars, the frame rate and the panel, and reading the mouse for the clicks,
// belong to the graphics layer's end of frame.
// Main thread only.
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
};
extern DebugOverlayState g_DebugOverlay;

void DebugOverlay_Init();
// Starts the frame's bars with the "Total" bar (0xFF000080).
void DebugOverlay_BeginFrame();
// Opens a bar (begins the frame when none is running); a bar past the 1,024th is ignored.
void DebugOverlay_BeginTiming(uint32_t colour, const char* label);
// Closes the innermost open bar; nothing when none is open.
void DebugOverlay_EndTiming();
// Closes the frame: the innermost open bar, the displayed rate, "fps_real" and the frame counter.
void DebugOverlay_EndFrame();
// The overlay's answer to a click (a release of mouse button 1) at (x, y), with
// the width and height the game window was asked to have: the panel's "CLOSE",
// the switch menu's two switches, or the next click of the sequences that open
// the panel (corners of a 10 x 10 grid) and, while it is shown, the switch menu.
void DebugOverlay_HandleClick(int x, int y, int windowWidth, int windowHeight);
