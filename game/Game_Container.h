#pragma once
// The embedded data container: the bytes from g_GameContainer up to
// g_GameContainerEnd.
#include <cstdint>

extern "C" const uint8_t g_GameContainer[];
extern "C" const uint8_t g_GameContainerEnd[];
