#pragma once
// One frame of the room: the application surface kept alive, the pre-draw
// event, every visible view drawn into the application surface (or the whole
// room when views are off), the post-draw event, the application surface put
// on the window, the three GUI events in window space and the cursor sprite.
// Rooms without layers draw their instances, legacy tiles and backgrounds by
// depth (greatest first).
//
// The 3D models (Graphics_3D_Model.h: command lists in text form in files and buffers, replayed
// once per texture argument into a recorder; the model table).
//
// Room drawing (Graphics_RoomDraw.h: DrawRoom with the application surface's upkeep, the draw
// events, the depth merge of instances, legacy tiles and particle systems with the background
// slots, an instance's sprite when it has no Draw event, the cursor sprite after the GUI events,
// Room_SetWindowSize).
#include <cstdint>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"

class CInstance;
class CRoom;

// Draw-event subtypes (event kind 8).
enum : int {
    DRAW_EVENT_DRAW = 0,
    DRAW_EVENT_GUI = 64,
    DRAW_EVENT_BEGIN = 72,
    DRAW_EVENT_END = 73,
    DRAW_EVENT_GUI_BEGIN = 74,
    DRAW_EVENT_GUI_END = 75,
    DRAW_EVENT_PRE = 76,
    DRAW_EVENT_POST = 77,
};

struct DrawRect {
    int32_t left, top, right, bottom;
};

// The current view index (view_current): 7 after the view loop, 0 when views are off and at frame end.
extern int32_t g_CurrentView;
void DrawRoom();
void DrawTheRoom(const DrawRect& rect);
void Draw_PerformEvent(const DrawRect& rect, int type, int subtype);
// As Draw_PerformEvent; with clear, the window colour clears the target just
// before the first instance that runs the event. Whether it cleared.
bool Draw_PerformEventClearing(const DrawRect& rect, int type, int subtype, bool clear);
// The room bodies of rooms without layers.
void Room_DrawByDepth(const DrawRect& rect);
void Room_DrawInstances();
// An instance's Draw event, else its sprite.
void DrawInstance(CInstance* instance);
// Sizes the window to the room's visible view ports (or the room) when a room starts.
void Room_SetWindowSize();

// The particle systems of rooms without layers, connected at start-up: the
// greatest depth of the systems drawn automatically, the next such depth
// below a depth (both -1e9 when there is none), and the drawing of the
// systems at a depth.
struct RoomDrawParticles {
    float (*maxDepth)() = nullptr;
    float (*nextDepthBelow)(float depth) = nullptr;
    void (*drawAtDepth)(float depth) = nullptr;
    // A system held by a layer's particle-system element.
    void (*drawElement)(int32_t system) = nullptr;
};
extern RoomDrawParticles g_RoomDrawParticles;
// Instances and particle systems merged by depth (rooms without tiles).
void Room_DrawInstancesAndParticles();

// The view_current, application_surface and background-size services of the
// built-in variables, and the cameras' matrices of the mouse mapping.
void RoomDraw_ConnectHooks();
