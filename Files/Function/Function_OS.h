#pragma once
// The process, window and clipboard built-ins: the main thread's priority, the
// window's title, the clipboard's text, and the handles of the main window and
// of its graphics device.
#include <cstdint>

// The pointer values window_handle and window_device give while the window
// (the device) exists: handles for an extension to hand back, not addresses.
constexpr intptr_t kOSWindowHandle = 1;
constexpr intptr_t kOSDeviceHandle = 2;

// Registers the group's built-ins (the event-and-variable group calls it).
void InitOSFunctions();
