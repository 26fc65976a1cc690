#pragma once
// JPEG (libjpeg) and GIF (giflib) data in memory to 32-bit pixels: memory-
// manager blocks of width * height values 0xAARRGGBB (blue, green, red, alpha
// in memory), rows top first, owned by the caller. Data the decoder cannot
// read gives null with a message on the debug console; the process goes on.
#include <cstddef>
#include <cstdint>

uint8_t* ReadJPEG(const uint8_t* data, size_t size, int* width, int* height);
// The first image of a GIF over its logical screen; the transparent index of
// its graphic-control extension gets alpha 0.
uint8_t* ReadGIF(const uint8_t* data, size_t size, int* width, int* height);
