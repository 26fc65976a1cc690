#include "Files/Run/Run_ScreenSave.h"

#include <cstring>
#include <png.h>
#include <utility>

#include "Files/Code/Code_ErrorReport.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

namespace {
ScreenPixelReader g_pixelReader = nullptr;
}

void ScreenSave_SetPixelReader(ScreenPixelReader reader) { g_pixelReader = reader; }

bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height)
{
    if (!fileName || !pixels || width <= 0 || height <= 0)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    bool written = png_image_write_to_file(&image, fileName, 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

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
    // Blue-green-red-alpha becomes red-green-blue-alpha.
    size_t count = static_cast<size_t>(readWidth) * static_cast<size_t>(readHeight);
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[i * 4], pixels[i * 4 + 2]);
    write_png_file(fileName, pixels, readWidth, readHeight);
    MemoryManager::Free(pixels);
}
