#pragma once
// Saving the window's picture as a PNG file (action_snapshot).
#include <cstdint>

#include "Files/Graphics/Graphics_Support.h"

// Reads the back buffer: a new memory-manager block of width * height 32-bit
// pixels (blue, green, red, alpha in memory; top row first) with the size
// actually read, or null. The caller frees the block. The graphics layer
// installs it.
using ScreenPixelReader = uint8_t* (*)(int width, int height, int x, int y, int* outWidth, int* outHeight);
void ScreenSave_SetPixelReader(ScreenPixelReader reader);


// Reads the back buffer at the window's size, swaps red and blue and writes
// it as a PNG file. An empty or missing name reports "Trying to save screen to
// empty image file name." (not fatal); without a pixel reader nothing is read
// or written.
void Command_ScreenSave(const char* fileName);
