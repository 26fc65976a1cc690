#pragma once
// The debug overlay: the step and the frame open and close named, coloured
// timing bars; the frame's end (called by the graphics layer's end of frame)
// closes them, measures the frame rate and "fps_real", reads the mouse for the
// overlay's clicks and draws over the window what the switches show: the bars
// with the frame rate and the panel with its switches. Text is drawn with the
// built-in debug font.
// Main thread only.
//
// The debug overlay (Debug_Overlay.h: timing bars, the frame's end reads its clicks and draws the
// bars, the frame-rate line and the panel in window pixels with the built-in debug font).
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

// Drawing in window pixels, between Overlay_BeginWindowDraw and
// Overlay_EndWindowDraw (Graphics_ViewUpdate.h). Colours are device colours
// 0xAARRGGBB.
// A filled rectangle (depth 0.5).
void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour);
// The first length bytes of text (all of it for a negative length) at (x, y)
// in the debug font, scaled, one quad per character at depth 0.7; a tab moves
// to the next multiple of 64 pixels. Returns the width drawn.
float DebugOverlay_Text(float x, float y, float xscale, float yscale, uint32_t colour, const char* text, int length);
// The width of the first length bytes (all of them for a negative length).
float DebugOverlay_TextWidth(const char* text, int length);
// Formatted text (at most 2,048 characters; nothing for a null format).
void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The text four times in the outline colour at (x +- 1, y +- 1), then in the
// colour at (x, y); returns the width + 2.
float DebugOverlay_Printf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The text at x = (width + 1 - text width) / 2.
void DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The overlay's answer to a click (a release of mouse button 1) at (x, y), with
// the width and height the game window was asked to have: the panel's "CLOSE",
// the switch menu's two switches, or the next click of the sequences that open
// the panel (corners of a 10 x 10 grid) and, while it is shown, the switch menu.
void DebugOverlay_HandleClick(int x, int y, int windowWidth, int windowHeight);
