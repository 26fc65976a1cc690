/*
 * Goes past SDL to Xlib. Both functions first fetch the native display and window through one
 * helper, and answer false or do nothing when that fails. Builds without SDL's X11 driver get
 * stubs that behave the same way.
 */
#include "Host/Window/SDL/SDLWindowX11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
bool X11Info(SDL_Window* window, SDL_SysWMinfo* info)
{
    // SDL checks this version to learn the struct layout the caller expects, so it must be set
    // before the query.
    SDL_VERSION(&info->version);
    return window != nullptr && SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}
} // namespace

bool SDLWindowX11_NoWindowManager(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, &info))
        return false;
    Display* display = info.info.x11.display;
    // An EWMH window manager names its check window on the root window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // With only-if-exists True, 0 means the name was never interned on this server.
    if (check == 0)
        return true;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, so the item count decides.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       data != nullptr && count == 1;
    if (data)
        XFree(data);
    return !found;
}

void SDLWindowX11_Place(SDL_Window* window, int x, int y, int width, int height)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, &info) || width <= 0 || height <= 0)
        return;
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, x, y, unsigned(width), unsigned(height));
    // Xlib buffers requests; without the flush the move could wait for later traffic.
    XFlush(info.info.x11.display);
}
#else
bool SDLWindowX11_NoWindowManager(SDL_Window*) { return false; }
void SDLWindowX11_Place(SDL_Window*, int, int, int, int) {}
#endif
