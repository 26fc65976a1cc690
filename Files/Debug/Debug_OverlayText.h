#pragma once
// The debug overlay's displays drawn over the finished frame (the audio
// displays), with the overlay's text and rectangles (Debug_Overlay.h) in
// window pixels. Draws happen between DebugOverlay_BeginDraw and
// DebugOverlay_EndDraw, which save and restore the view and the render
// states. Main thread only.
#include "Files/Debug/Debug_Overlay.h"

// The frame's audio displays (the overlay's switches 0x10 and 0x20), drawn
// after everything else of the frame.
void DebugOverlay_DrawAudio();
