/*
 * Keeps one hidden window for the whole process, starts the graphics device on it at the size each
 * caller asks for, and decodes PNG files to RGBA bytes through libpng's simplified API.
 */
#include "support/DisplayDevice.h"

#include <cstring>
#include <png.h>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Host/Window/HostWindow.h"

bool TestDisplay_OpenDevice(int width, int height)
{
    // The initialiser runs on the first call only, so a failure is remembered too, and a later
    // call with another size changes just the client size set below.
    static bool window = [width, height] {
        Host::WindowDesc desc;
        desc.width = width;
        desc.height = height;
        desc.visible = false;
        return HostWindow_Init(Host::WindowBackend::SDL) && HostWindow_Create(desc);
    }();
    if (!window)
        return false;
    g_MainWindow.clientWidth = width; // the back buffer takes the window's size
    g_MainWindow.clientHeight = height;
    return GR_D3D_Init(width, height, 0);
}

std::vector<uint8_t> TestDisplay_ReadPng(const std::string& path, int* width, int* height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}
