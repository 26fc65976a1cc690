#pragma once
// The graphics device of the main window and the frame bracket. The real
// device draws through OpenGL into the SDL window; a run without a display
// gets the recording device, which draws nothing.
#include <cstdint>

namespace Host {
class GraphicsDevice;
}

// Creates the device for the main window with the back-buffer size; false when it cannot.
bool GR_D3D_Init(int width, int height, uint32_t flags);
// Releases the device (before the window goes).
void GR_D3D_Shutdown();
Host::GraphicsDevice* GR_D3D_Device();
// Begins a frame: a lost device is reset first, then the scene begins and the
// back buffer is cleared.
void Start_Frame();
// Ends the frame; shows it when asked.
void End_Frame(bool presentRequested);
