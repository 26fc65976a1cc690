/*
 * Writes the window's current picture to a PNG file, taking the pixels from a reader function that
 * must be installed beforehand.
 */
#include "Files/Run/Run_ScreenSave.h"

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Support/Support_PixelBlock.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

namespace {
ScreenPixelReader g_pixelReader = nullptr;
}

void ScreenSave_SetPixelReader(ScreenPixelReader reader) { g_pixelReader = reader; }

void Command_ScreenSave(const char* fileName)
{
    if (!fileName || !fileName[0]) {
        RuntimeError_Report("Trying to save screen to empty image file name.", false);
        return;
    }
    if (!g_pixelReader)
        return;
    int width = 0, height = 0;
    HostWindow_GetSize(&width, &height);
    int readWidth = 0, readHeight = 0;
    uint8_t* pixels = g_pixelReader(width, height, 0, 0, &readWidth, &readHeight);
    if (!pixels)
        return;
    // Swaps in place, using the size actually read, which may differ from the window size asked
    // for.
    Bitmap_SwapRedBlue(pixels, readWidth, readHeight);
    write_png_file(fileName, pixels, readWidth, readHeight);
    // The reader hands over ownership of the block, so it is released here.
    MemoryManager::Free(pixels);
}
