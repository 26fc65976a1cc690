#pragma once
// The application surface's switches for scripts: application_surface_enable,
// application_surface_draw_enable and application_surface_is_enabled. Room
// drawing acts on them at the start of the next frame (Graphics_RoomDraw.h).

// Registers the three names (flag 1), in the services' registration step.
void AppSurface_RegisterFunctions();
