#include "Files/Runner/RunnerWindow.h"

#include "Files/Function/Function_VertexBuffer.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Host/Window/HostWindow.h"

void RunnerWindow_Focus() { HostWindow_Focus(); }

void RunnerWindow_Destroy()
{
    GR_D3D_PrintFPSStats();
    GR_Surface_UnwindTargets();
    VertexBuffer_Shutdown();
    GR_Texture_Shutdown();
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    Host::Event event;
    while (HostWindow_PollEvent(&event)) {
    }
    HostWindow_Shutdown();
}
