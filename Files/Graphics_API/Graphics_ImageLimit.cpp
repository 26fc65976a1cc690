/*
 * Works out how many pixels a decoded image may have and tests sizes against that. The limit is
 * computed afresh on each query from the hook and the budget, so a change to either counts from
 * the next check.
 */
#include "Files/Graphics_API/Graphics_ImageLimit.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Host/Graphics/HostGraphicsDevice.h"

namespace {
int g_globalScale = 1;
uint64_t g_imageBudget = GR_MaxImagePixelBytes;
int (*g_maxSide)() = nullptr;
} // namespace

void GR_Texture_SetGlobalScale(int scale)
{
    // A power of two shares no bit with itself minus one: 4 & 3 is 0, but 6 & 5 is 4, so 6 is
    // ignored and the old scale stays.
    if (scale >= 1 && (scale & (scale - 1)) == 0)
        g_globalScale = scale;
}

int GR_Texture_GetGlobalScale() { return g_globalScale; }

void GR_ImageLimit_SetMaxSideHook(int (*maxSide)()) { g_maxSide = maxSide; }

bool GR_ImageLimit_MaxSideHookConnected() { return g_maxSide != nullptr; }

void GR_D3D_SetImageBudget(uint64_t pixelBytes) { g_imageBudget = std::min(pixelBytes, GR_MaxImagePixelBytes); }

uint64_t GR_D3D_MaxImagePixels()
{
    const uint64_t side = uint64_t(g_maxSide ? g_maxSide() : int(Host::Gfx::MaxTextureSide));
    // Four bytes a pixel: the full budget allows 67,108,864 pixels, so a largest side of 16384 is
    // cut to the area of 8192 x 8192.
    return std::min(side * side, g_imageBudget / 4);
}

bool GR_D3D_ImagePixelsFit(uint64_t width, uint64_t height)
{
    const uint64_t most = GR_D3D_MaxImagePixels();
    // Dividing avoids the 64-bit overflow that width * height could hit with huge header values.
    // The zero test must come before the division.
    if (width <= most && height <= most && (width == 0 || height <= most / width))
        return true;
    dbg_csol->Output("Image error: %llu x %llu pixels are more than the device can hold (%llu pixels)\n",
                     (unsigned long long)width, (unsigned long long)height, (unsigned long long)most);
    return false;
}
