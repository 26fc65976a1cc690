#pragma once
// The X server's own view of a process's window, for tests that check what the
// display shows rather than what SDL reports (link X11).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The viewable window (at any depth) that carries the process id (_NET_WM_PID), or 0.
inline Window XWindowOfProcess(Display* display, Window window, long pid, Atom pidAtom)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        const long found = count == 1 ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        XWindowAttributes attributes;
        if (found == pid && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window result = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !result; ++i)
            result = XWindowOfProcess(display, children[i], pid, pidAtom);
        if (children)
            XFree(children);
    }
    return result;
}

inline Window XWindowOfProcess(Display* display, long pid)
{
    return XWindowOfProcess(display, DefaultRootWindow(display), pid, XInternAtom(display, "_NET_WM_PID", False));
}
