/*
 * Describes the displays through SDL's video subsystem. Neither function starts that subsystem;
 * both check for it first and report nothing without it.
 */
#include "Host/System/HostSystemInfo.h"

#include <SDL.h>

std::vector<Host::DisplayInfo> HostSystem_Displays()
{
    std::vector<Host::DisplayInfo> displays;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return displays;
    // A negative count, SDL's error result, simply skips the loop.
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        // A skipped display shifts the later ones, so a position in the result need not be SDL's
        // display index.
        if (SDL_GetCurrentDisplayMode(i, &mode) != 0)
            continue;
        Host::DisplayInfo display;
        const char* name = SDL_GetDisplayName(i);
        display.name = name ? name : "";
        display.width = mode.w;
        display.height = mode.h;
        // Bytes, not bits, decide: a 24-bit X display keeps 32-bit pixels.
        display.bitsPerPixel = static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8;
        display.refreshRate = mode.refresh_rate;
        displays.push_back(display);
    }
    return displays;
}

bool HostSystem_DisplayDpi(float* horizontal, float* vertical)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetNumVideoDisplays() < 1)
        return false;
    return SDL_GetDisplayDPI(0, nullptr, horizontal, vertical) == 0;
}
