#pragma once
// Private to the SDL backends of Host/: an SDL hat position as a point-of-view
// angle in hundredths of degrees clockwise from up, 65535 when centred.
#include <SDL.h>
#include <cstdint>

namespace Host {
inline uint32_t SDLHat_ToPov(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 65535;
    }
}
} // namespace Host
