// libFuzzer target of the 3D model reader: the input is a model's text (the
// first line "100", a count line, then one command a line), read as
// d3d_model_load reads a file or a buffer. The model is then drawn (its
// commands replayed into a recorder on the recording device of a headless
// window), drawn again in another colour (the recorded colours replaced),
// written to a buffer and read back. Bad text must give an empty or shorter
// model, never read out of bounds, and take time and memory bounded by its
// size (a count line only bounds the commands read).
#include <cstdint>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"

namespace {

bool Open()
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    RuntimeError_SetHandler([](const char*) {});
    g_Options.headless = true;
    g_GameHeader.windowWidth = g_GameHeader.windowHeight = 64;
    HostGraphics_SetRecordingKeepsCalls(false);
    return GR_Window_Create(64, 64) && GR_D3D_Init(64, 64, 0) && Start_Frame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool open = Open();
    if (!open)
        return 0;
    const int id = D3DModel_Create();
    CD3DModel* model = D3DModel_Get(id);
    model->LoadText(data, size);
    Draw_SetColour(0xFFFFFF);
    D3DModel_Draw(id, 1, 2, 3, -1);
    Draw_SetColour(0x00FF00);
    D3DModel_Draw(id, 0, 0, 0, -1);
    GraphicsFlush();
    const int buffer = Buffer_Create(1, eBuffer_Grow, 1);
    if (D3DModel_SaveBuffer(id, buffer)) {
        const int again = D3DModel_Create();
        D3DModel_LoadBuffer(again, buffer);
        D3DModel_Destroy(again);
    }
    Buffer_Free(buffer);
    D3DModel_Destroy(id);
    return 0;
}
