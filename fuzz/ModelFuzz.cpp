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

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "RecordingWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool open = Fuzz_OpenRecordingWindow();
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
