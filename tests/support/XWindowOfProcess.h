#pragma once
// The X server's own view of a process's window, for tests that check what the
// display shows rather than what SDL reports (link X11).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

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

// RGB pixels of a grabbed window, rows top first.
struct Grab {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// An X error handler for windows that go away while they are read.
inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// What the X server shows of the child's window, or nothing while it is not shown.
inline Grab GrabWindowOf(Display* display, int pid)
{
    Grab grab;
    const Window window = XWindowOfProcess(display, pid);
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display, window, &attributes))
        return grab;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return grab;
    grab.width = attributes.width;
    grab.height = attributes.height;
    grab.rgb.resize(size_t(grab.width) * size_t(grab.height) * 3);
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &grab.rgb[(size_t(y) * size_t(grab.width) + size_t(x)) * 3];
            out[0] = uint8_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = uint8_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = uint8_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    XDestroyImage(image);
    return grab;
}
