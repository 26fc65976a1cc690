#pragma once
// The game's benchmarks run the compiled game as "-headless" runs it: an
// 800 x 600 window without a display and the recording device keeping no
// calls, so every event the game runs (the camera's window and surface
// switches too) has what it needs. A runtime error ends the game; the frames
// then stop early and a figure would measure nothing, so it ends the run.
#include <cstdio>
#include <cstdlib>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "support/GameHarness.h"

// Makes the headless window and device once (the game's 800 x 600), then sizes
// them to width x height as the runner applies a window size: a game that goes
// full screen on its first step gets a window of that size, a player's screen.
// False when they cannot be made.
inline bool HeadlessGame_StartDevice(int width = 800, int height = 600)
{
    static const bool started = [] {
        g_Options.headless = true;
        HostGraphics_SetRecordingKeepsCalls(false);
        g_GameHeader.windowWidth = 800;
        g_GameHeader.windowHeight = 600;
        return GR_Window_Create(800, 600) && GR_D3D_Init(800, 600, 0);
    }();
    if (!started) return false;
    // Windowed at that size, whatever an earlier game of the process left.
    g_D3D.fullScreen = false;
    g_MainWindow.requestedWidth = width;
    g_MainWindow.requestedHeight = height;
    return GR_D3D_ResetDevice();
}

// `randomize` of a repeatable run: the n-th call since HeadlessGame_Repeatable
// seeds the generator with n (the game seeds it from the clock otherwise).
inline int32_t g_HeadlessRandomizeCalls = 0;
inline void HeadlessGame_CountedRandomize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, double(Random_SetSeed(++g_HeadlessRandomizeCalls)));
}
// Makes the next game's random numbers the same in every run.
inline void HeadlessGame_Repeatable()
{
    g_HeadlessRandomizeCalls = 0;
    Function_Replace("randomize", HeadlessGame_CountedRandomize);
    Function_Replace("randomise", HeadlessGame_CountedRandomize);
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
