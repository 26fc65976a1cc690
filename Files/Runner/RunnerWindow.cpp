#include "Files/Runner/RunnerWindow.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/PendingSubsystems.h"
#include "Host/Window/HostWindow.h"

bool GR_Window_Create(int width, int height)
{
    bool started = false;
    if (!g_Options.headless) {
        started = HostWindow_Init(Host::WindowBackend::SDL);
        if (!started)
            dbg_csol->Output("No display: running without a window\n");
    }
    if (!started && !HostWindow_Init(Host::WindowBackend::Null))
        return false;
    Host::WindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.caption = Window_GetCaption();
    desc.fullscreen = (g_GameHeader.infoFlags & 1) != 0;
    if (HostWindow_Create(desc))
        return true;
    dbg_csol->Output("Unable to create the main window\n");
    return false;
}

void RunnerWindow_Focus() { HostWindow_Focus(); }

void RunnerWindow_Destroy()
{
    GR_Surface_PopAllTargets();
    GR_Texture_Shutdown();
    GR_D3D_Shutdown();
    HostWindow_Destroy();
    Host::Event event;
    while (HostWindow_PollEvent(&event)) {
    }
    HostWindow_Shutdown();
}
