#pragma once
// The audio debug display: one line per playing source of the current
// OBOpenAL context (its numbers, its buffer queue as boxes and a marker at the
// playing sample), drawn by the frame's debug overlay while its switch 0x10 is
// on. Reads the sources under the context's lock. Main thread only.
//
// The audio debug display (Audio_Debug: OBOpenAL's playing sources, drawn with the sync display by
// DebugOverlay_DrawAudio, Files/Debug/Debug_OverlayText.h, after the step while the overlay's
// switches 0x10 / 0x20 are on).
void AudioDebug_Draw();
