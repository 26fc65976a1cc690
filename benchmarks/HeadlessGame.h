#pragma once
// The game's benchmarks run the compiled game as "-headless" runs it: an
// 800 x 600 window without a display and the recording device keeping no
// calls, so every event the game runs (the camera's window and surface
// switches too) has what it needs. A runtime error ends the game; the frames
// then stop early and a figure would measure nothing, so it ends the run.
#include <cstdio>
#include <cstdlib>

#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "support/GameHarness.h"

// Makes the headless window and device once; false when they cannot be made.
inline bool HeadlessGame_StartDevice()
{
    static const bool started = [] {
        g_Options.headless = true;
        HostGraphics_SetRecordingKeepsCalls(false);
        g_GameHeader.windowWidth = 800;
        g_GameHeader.windowHeight = 600;
        return GR_Window_Create(800, 600) && GR_D3D_Init(800, 600, 0);
    }();
    return started;
}

// Runs the frames; a game that stopped (a runtime error) ends the benchmark.
inline void HeadlessGame_RunFrames(GameHarness& harness, int frames)
{
    harness.RunFrames(frames);
    if (g_RunState.running != 1) {
        std::fprintf(stderr, "the game stopped during the benchmark's frames\n");
        std::abort();
    }
}
