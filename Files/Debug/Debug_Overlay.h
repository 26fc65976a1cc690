#pragma once
// The debug overlay: the frame's end (DebugOverlay_FrameEndDraw, the bars'
// frame-end hook) reads the mouse for the overlay's clicks and draws over the
// window what the switches show: the timing bars (Debug_OverlayBars.h) with
// the frame rate and the panel with its switches. Text is drawn with the
// built-in debug font.
// Main thread only.
//
// The debug overlay (Debug_Overlay.h: timing bars, the frame's end reads its clicks and draws the
// bars, the frame-rate line and the panel in window pixels with the built-in debug font).
#include "Files/Debug/Debug_OverlayBars.h"

// The frame's end after the bars are closed: the mouse's click and, when a
// device exists, the drawing of what the switches show.
void DebugOverlay_FrameEndDraw();

// Drawing in window pixels, between DebugOverlay_BeginDraw and
// DebugOverlay_EndDraw (or Overlay_BeginWindowDraw and Overlay_EndWindowDraw,
// Graphics_ViewUpdate.h). Colours are device colours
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

// The window-pixel drawing bracket of the overlay's displays: saves and
// restores the view and the render states.
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
// The height of the font's "@" plus 2 (15 with the built-in font).
float DebugOverlay_LineHeight();
