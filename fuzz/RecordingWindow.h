#pragma once
// The start of the fuzz targets that draw: quiet consoles, runtime errors that
// only return, and a headless 64 x 64 window whose device records (keeping no
// calls) with a frame open.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"

inline bool Fuzz_OpenRecordingWindow()
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    RuntimeError_SetHandler([](const char*) {});
    g_Options.headless = true;
    g_GameHeader.windowWidth = g_GameHeader.windowHeight = 64;
    HostGraphics_SetRecordingKeepsCalls(false);
    return GR_Window_Create(64, 64) && GR_D3D_Init(64, 64, 0) && Start_Frame();
}
