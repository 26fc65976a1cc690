#pragma once
// Private to Host: the SDL window's event loop hands events of other windows
// to the open dialogs through this, and drops what is left of closed ones.
#include <SDL.h>

namespace Host {
// The window an event is for (0: none).
inline Uint32 SDLEvent_WindowOf(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

// True when the event belonged to an open dialog's window (it has been handled).
bool SDLDialog_TakeEvent(const SDL_Event& event);
}
