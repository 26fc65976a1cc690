#pragma once
// Full screen where no window manager runs on an X display (a bare X server
// such as Xvfb): SDL asks the window manager for full screen, nobody answers,
// and the window keeps its size while SDL reports the display's. There the
// window is placed over the display, and back, by the X server directly.
#include <SDL.h>

// True only on an X display without an EWMH window manager.
bool SDLWindowX11_NoWindowManager(SDL_Window* window);
// Moves and sizes the window on the X server.
void SDLWindowX11_Place(SDL_Window* window, int x, int y, int width, int height);
