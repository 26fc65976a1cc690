#pragma once
// The per-frame arithmetic between the room's views and the window: views
// following their targets, the window/view table of the mouse mapping, the
// port scale from view ports to application-surface pixels, the GUI transform,
// and the application surface drawn onto the window (letterboxed when the
// keep-aspect option is on).
#include <cstdint>

#include "Files/Graphics_API/Graphics_Matrix.h"

class CInstance;

// GUI settings (display_set_gui_size and display_set_gui_maximise).
constexpr float kGuiNoOffset = 2147483648.0f;
struct GuiSettings {
    int32_t width = -1, height = -1; // negative: the window size
    bool maximise = false;
    float offsetX = kGuiNoOffset, offsetY = kGuiNoOffset; // kGuiNoOffset: none
    float scaleX = 1.0f, scaleY = 1.0f;
};
extern GuiSettings g_GuiSettings;
// Maps window positions back to GUI coordinates (last GUI pass).
extern Matrix4 g_GuiInverse;

// Application-surface pixels per view-port unit.
struct PortScale {
    float x = 1.0f, y = 1.0f;
};
extern PortScale g_PortScale;

// The follow target of a view or camera: an object index below 100000 (its
// oldest live, active instance), else an instance id; null when none.
CInstance* View_FindFollowTarget(int32_t target);
// The view's new position keeping the target inside the borders, then inside the room.
void View_Follow(CInstance* target, float viewX, float viewY, float width, float height, float borderX, float borderY,
                 float roomWidth, float roomHeight, float* newX, float* newY);
// A move limited to speed (negative: no limit).
void View_LimitMove(float from, float speed, float* to);

// Moves the legacy views after their targets (or updates the cameras),
// publishes the views to the window/view table and computes the port scale.
void View_UpdateAll();

struct GuiTransform {
    Matrix4 world;
    Matrix4 inverse;
    float scaleX, scaleY, offsetX, offsetY;
};
void GUI_ComputeTransform(GuiTransform* out);
// Window-space viewport and projection, then GUI_UpdateTransform.
void GUI_SetProjection();
void GUI_UpdateTransform();

// The application surface stretched over (x, y, width, height) of the window,
// letterboxed with keepAspect; setStates switches culling, depth, lighting, fog,
// blending, alpha test and stencil off on the device for the draw.
void AppSurface_DrawToScreen(int surface, float x, float y, float width, float height, bool keepAspect,
                             bool setStates);
// The letterbox of a surface (sw x sh) in (width x height): offsets and far edges.
void AppSurface_Letterbox(float surfaceWidth, float surfaceHeight, float width, float height, bool keepAspect,
                          float* left, float* top, float* right, float* bottom);

// Drawing in window pixels over the finished frame (the on-screen virtual
// buttons). Begin flushes, saves the states and matrices it changes and sets
// the window's viewport and pixel projection with culling, depth, lighting,
// fog, alpha test and stencil off and alpha blending on; End flushes and
// restores them.
void Overlay_BeginWindowDraw();
void Overlay_EndWindowDraw();
// Opaque white rectangles, x1 y1 x2 y2 each in window pixels, in one bracket.
void Overlay_DrawWindowRectangles(const float* corners, int count);
