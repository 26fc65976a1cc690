#pragma once
// The 800 x 600 window and device of the scene benchmarks measured against
// LOVE (particles, sprites): OpenGL under a display (xvfb-run), the recording
// device without one; and the main thread's CPU clock.
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"

#include <cstdlib>
#include <ctime>

inline double BenchThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double BenchWallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Opens the window and the device once; false when they cannot be made.
inline bool BenchWindow_Open()
{
    static const bool opened = [] {
        g_Options.headless = std::getenv("DISPLAY") == nullptr;
        g_GameHeader.windowWidth = 800;
        g_GameHeader.windowHeight = 600;
        if (!GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize) ||
            !GR_Window_Create(800, 600) || !GR_D3D_Init(800, 600, 0))
            return false;
        GR_D3D_ShowPendingWindow();
        Draw_InitDefaults();
        return true;
    }();
    return opened;
}
