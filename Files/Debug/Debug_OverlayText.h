#pragma once
// Text and rectangles of the debug overlay's displays, in window pixels over
// the finished frame: the built-in font whatever the game chose, colours as
// 0xAARRGGBB. Draws happen between DebugOverlay_BeginDraw and
// DebugOverlay_EndDraw, which save and restore the view, the render states
// and the text state. Main thread only.
#include <cstdint>

void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
// Formatted text at (x, y): four copies one pixel off in the outline colour,
// then the text; nothing for a null format.
void DebugOverlay_Printf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// A filled rectangle.
void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour);
// Pixel width of the text's first `limit` bytes (all of them for a negative limit).
float DebugOverlay_TextWidth(const char* text, int limit);
// The height of the font's "@" plus 2 (15 with the built-in font).
float DebugOverlay_LineHeight();
// The frame's audio displays (the overlay's switches 0x10 and 0x20), drawn
// after everything else of the frame.
void DebugOverlay_DrawAudio();
