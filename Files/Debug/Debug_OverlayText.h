#pragma once
// The frame's audio displays of the debug overlay, drawn in window pixels over
// the finished frame with the overlay's text and rectangles (Debug_Overlay.h).
// Main thread only.

// The height of the built-in font's "@" plus 2 (15), the displays' line step.
float DebugOverlay_LineHeight();
// The audio displays (the overlay's switches 0x10 and 0x20), drawn after
// everything else of the frame.
void DebugOverlay_DrawAudio();
