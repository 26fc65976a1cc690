#pragma once
// What the tests that draw under a display (xvfb-run) share: one hidden SDL
// window per process with the OpenGL device on it, and reading PNG files back.
#include <cstdint>
#include <string>
#include <vector>

// Makes the hidden window the first time (later calls reuse it), gives the
// window layer its client size and starts the device at that size. False
// without a display or when the device cannot be made.
bool TestDisplay_OpenDevice(int width, int height);

// The RGBA bytes of a PNG file (rows top first) and its size; empty when it
// cannot be read.
std::vector<uint8_t> TestDisplay_ReadPng(const std::string& path, int* width, int* height);
