#pragma once
// Surfaces: off-screen render targets that scripts create, draw into and draw
// with, kept in the surface map under script-visible ids (never reused within
// a run), the application surface's place among them, and the surface stack
// that saves the viewport, the view area, the view-culling flag and the four
// target slots around every surface_set_target. The textures are render-target
// texture ids of the texture table. Main thread only.
#include <cstdint>
#include <vector>

class TBitmap;

// The application surface's upkeep (its id is kept by the surface map).
struct AppSurfaceState {
    bool enabled = true;
    bool inUse = true;
    int32_t requestedWidth = 0, requestedHeight = 0;
    int32_t restoreWidth = 0, restoreHeight = 0;
    bool resizePending = false;
    int32_t pendingWidth = 0, pendingHeight = 0;
    bool autoDraw = true;
};
extern AppSurfaceState g_AppSurface;

// Game load: the requested size of the application surface from the game header.
void AppSurface_Init(int32_t width, int32_t height);

struct SurfaceRecord {
    int32_t id;
    int32_t texture; // -1 while a resize is in progress
    int32_t width, height;
};

// The application surface's id while there is none.
constexpr int32_t NoApplicationSurface = int32_t(0xFEEEDEADu);
constexpr int SurfaceStackEntryWords = 14;
constexpr int SurfaceStackWords = 515;

SurfaceRecord* Surface_Get(int id);
bool Surface_Exists(int id);
// Every surface's id in the order of the surface map.
std::vector<int32_t> Surface_Ids();
// id < 0 makes a new surface; id >= 0 re-creates the texture of that existing
// surface. -1 on failure; "Invalid surface dimensions" (not fatal) and -1,
// before anything is allocated, for a width or height of 0 or less or a size
// whose pixels overflow.
int Surface_Create(int width, int height, int id);
// As Surface_Create, the texture with a depth buffer and the given kind.
int Surface_CreateSpecial(int width, int height, int id, int format);
// The application surface is left alone unless forced.
void Surface_Free(int id, bool force);
bool Surface_Resize(int id, int width, int height);
// -1 when absent; for the application surface's id its requested size.
int Surface_GetWidth(int id);
int Surface_GetHeight(int id);
int Surface_GetTexture(int id);
// Slot 0 saves the drawing state on the surface stack and the render targets
// on the render-target stack, then draws into the surface with a viewport and
// view of its size; slots 1..3 only bind.
bool Surface_SetTarget(int slot, int id);
// Restores what the last slot-0 set saved; false when there was nothing.
bool Surface_ResetTarget();
// Takes both stacks down together wherever the device's targets all go (the
// frame's start and end, a device reset, a display change, leaving full
// screen): each entry of the surface stack with the render-target level saved
// with it, restoring what it saved, then any level left. The device layer
// reaches it through GR_Surface_UnwindTargets (connected at start-up); an
// unbalanced stack is still reported by room drawing before the frame's end.
void Surface_UnwindTargets();
// The surface id bound in a target slot (-1: none).
int Surface_GetTarget(int slot);
// Entries on the surface stack.
int Surface_StackCount();
// Frees every surface (render targets do not survive a device reset) once the
// targets are unwound, so that no saved level keeps one; ids stay used.
void Surface_FreeAll();

int Surface_GetApplicationSurface();
void Surface_SetApplicationSurface(int id);
// The application surface's requested size (what Surface_GetWidth/Height give
// for its id) before room drawing re-creates it at that size.
void Surface_SetApplicationSize(int width, int height);

bool Surface_Draw(int id, float x, float y);
bool Surface_DrawExt(int id, float x, float y, float xScale, float yScale, float degrees, uint32_t colour, float alpha);
bool Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha);
// Reports "Trying to use non-existing surface." for an absent surface.
bool Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha);
bool Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float degrees, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                         uint32_t colour4, float alpha);
bool Surface_DrawTiled(int id, float x, float y, float xScale, float yScale, bool tileAcross, bool tileDown, float areaX,
                       float areaY, float areaWidth, float areaHeight, uint32_t colour, float alpha);
// Whether a w x h block may be read from a surface: both sides positive and
// no larger than the largest texture the device makes (what a script names
// beyond that is refused before anything is allocated).
bool Surface_BlockSizeAllowed(int width, int height);
// A new memory-manager block of w x h 32-bit pixels (device order: blue,
// green, red, alpha) of the rectangle; only the part inside the surface is
// read, the rest is 0. Null without a device, surface or texture, for a size
// Surface_BlockSizeAllowed refuses, or when the read fails. The caller frees it.
uint8_t* Surface_ReadBlock(int id, int x, int y, int width, int height);
// A w x h 32-bit bitmap of the rectangle; parts outside the surface are 0.
// Null without a device, surface or texture, or when the read fails.
TBitmap* Surface_GrabBitmap(int id, int x, int y, int width, int height);
// Copies the source rectangle to (x, y) of the destination (clipped to both),
// drawing into the destination as a target so the copy lands after what was
// drawn before; false when either surface is absent.
bool Surface_Copy(int destination, int x, int y, int source, int sourceX, int sourceY, int width, int height);
