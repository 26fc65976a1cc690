/*
 * Draws one frame of the current room and then the window-space parts over it. DrawRoom brings the
 * application surface up to date, draws either the visible views or the whole room through
 * DrawTheRoom, returns to the back buffer and ends with the GUI events and the cursor. DrawTheRoom
 * hands a room with layers to the layer code; otherwise it puts backgrounds behind and in front of
 * a walk that merges instances, tiles and particle systems from the greatest depth to the
 * smallest. That merge relies on the room's instance list being sorted and on SortTiles having run
 * earlier in the frame. g_PortScale, g_AppSurface and g_CurrentView carry state between the steps,
 * so their order matters.
 */
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_LayerDraw.h"

#include <algorithm>
#include <cmath>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Base/RunState.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

// Hooks to the particle side. A null maxDepth means there are no particles; drawAtDepth and
// nextDepthBelow are called without a null test, so they must be set whenever maxDepth is.
RoomDrawParticles g_RoomDrawParticles;
// Index of the view DrawViews is at, 0 for a room drawn without views. Scripts read it through the
// viewCurrent hook set in RoomDraw_ConnectHooks.
int32_t g_CurrentView = 0;

namespace {

constexpr int kEventDraw = 8;
// True while DrawViews has a view's own surface set as the target, so that it resets the target
// only for those views.
bool s_viewTarget = false;

// A profiler section open for the scope.
struct ProfileSection {
    explicit ProfileSection(uint32_t mark)
    {
        if (g_ProfilerActive) g_Profiler.BeginMark(PROFILE_KIND_ENGINE, mark);
    }
    ~ProfileSection()
    {
        if (g_ProfilerActive) g_Profiler.EndMark();
    }
};

// The walks ask this when they reach an instance, not beforehand, so one that an earlier event of
// the same walk hid, deactivated or marked for deletion is skipped.
bool Drawable(const CInstance* instance)
{
    return !instance->markedForDeletion && !instance->deactivated && instance->visible;
}

// Drawing order: greatest depth first, equal depths oldest first. The room's
// list is kept in ascending depth with equal depths in insertion order, so
// the walk goes backwards run by run and forwards inside a run.
CInstance* RunStart(CInstance* instance)
{
    // Goes back to the oldest instance of the same sortDepth; null stays null, which is how a walk
    // ends.
    while (instance && instance->previous && instance->previous->sortDepth == instance->sortDepth)
        instance = instance->previous;
    return instance;
}

// The tail has the greatest depth but is the newest of its run, so the walk starts at that run's
// first member.
CInstance* FirstToDraw(const RoomInstances* lists) { return lists ? RunStart(lists->active.tail) : nullptr; }

// With a and b at depth 0 and c and d at depth 5, the list is a, b, c, d and the walk gives c, d,
// a, b: after d it returns to c, steps back to b and from there to a. The links are read after the
// instance has been drawn, so an instance must stay linked until the walk has moved on.
CInstance* NextToDraw(CInstance* instance)
{
    if (instance->next && instance->next->sortDepth == instance->sortDepth) return instance->next;
    return RunStart(RunStart(instance)->previous);
}

void StoreRect(const DrawRect& rect)
{
    g_View.bounds = ViewBounds{rect.left, rect.top, rect.right, rect.bottom};
    GR_D3D_InvalidateViewBounds();
}

DrawRect CurrentBounds()
{
    const ViewBounds& b = GR_D3D_GetViewBounds();
    return DrawRect{b.left, b.top, b.right, b.bottom};
}

// The cap keeps everything drawn through here in front of the backgrounds, which DrawTheRoom puts
// at 12000: a depth of 15000 becomes 11000. Small depths are passed on as they are.
void SetDepth(float depth) { GR_D3D_SetDepth(std::min(depth, 11000.0f)); }

// The backgrounds (foreground slots or the others) tiled over the rect.
void DrawBackgrounds(const CRoom* room, const DrawRect& rect, bool foreground)
{
    for (const RoomBackground* slot : room->backgrounds) {
        if (!slot->visible || slot->foreground != foreground) continue;
        CBackground* background = Background_Get(slot->index);
        if (!background) continue;
        background->DrawTiled(slot->x, slot->y, slot->xscale, slot->yscale, slot->tileX, slot->tileY, float(rect.left),
                              float(rect.top), float(rect.right - rect.left), float(rect.bottom - rect.top),
                              uint32_t(slot->blend), slot->alpha);
    }
}

void DrawTile(const RoomTile& tile, const DrawRect& rect)
{
    CBackground* background = Background_Get(tile.background);
    if (!background) return;
    const float x2 = tile.x + float(tile.width) * tile.xscale, y2 = tile.y + float(tile.height) * tile.yscale;
    // A negative scale puts the far corner before the position, so both axes are ordered first: x
    // 100, width 32 and scale -1 span 68 to 100. The test below counts a tile that only touches
    // the rect's edge as visible.
    const float minX = std::min(tile.x, x2), maxX = std::max(tile.x, x2);
    const float minY = std::min(tile.y, y2), maxY = std::max(tile.y, y2);
    if (float(rect.right) >= minX && float(rect.bottom) >= minY && maxX >= float(rect.left) && maxY >= float(rect.top))
        background->DrawPart(float(tile.sourceX), float(tile.sourceY), float(tile.width), float(tile.height), tile.x,
                             tile.y, tile.xscale, tile.yscale, uint32_t(tile.blend), tile.alpha);
}

void ClearWithWindowColour() { Draw_Clear(GR_Window_GetColour()); }

} // namespace

// Draws one instance: its object's draw event replaces the default drawing entirely, so an
// instance with that event shows its sprite only if the event draws it. g_DrawingInstance names
// the instance during either way and is null afterwards.
void DrawInstance(CInstance* instance)
{
    if (!Drawable(instance)) return;
    if (instance->objectDef && instance->objectDef->HasEvent(kEventDraw, DRAW_EVENT_DRAW)) {
        g_DrawingInstance = instance;
        PerformInstanceEvent(instance, instance, kEventDraw, DRAW_EVENT_DRAW);
        g_DrawingInstance = nullptr;
        return;
    }
    CSprite* sprite = Sprite_Get(instance->spriteIndex);
    if (!sprite) return;
    g_DrawingInstance = instance;
    // An instance with no scaling, rotation, blending or transparency takes the simpler sprite
    // call. The frame is floored here, which differs from plain truncation only below zero: -0.5
    // becomes -1 rather than 0.
    if (instance->imageXScale == 1.0f && instance->imageYScale == 1.0f && instance->imageAngle == 0.0f &&
        instance->imageBlend == 0xFFFFFFu && instance->imageAlpha == 1.0f)
        SpriteDrawSimple(sprite, Real_ToInt32Trunc(std::floor(double(instance->imageIndex))), instance->x, instance->y);
    else
        SpriteDraw(sprite, Real_ToInt32Trunc(instance->imageIndex), instance->x, instance->y, instance->imageXScale,
                   instance->imageYScale, instance->imageAngle, instance->imageBlend, instance->imageAlpha);
    g_DrawingInstance = nullptr;
}

namespace {

// Whether an instance of the room may have the event: false when no object
// definition has it (an instance's definition is always one of the table's).
// Scanning the definitions is the cheaper test only while they are fewer than
// the instances.
bool EventMayRun(const RoomInstances* lists, int type, int subtype)
{
    // True here only means the walk is worth doing. With 3 instances and 50 definitions it answers
    // true unscanned; with 500 instances and 50 definitions it looks through the definitions. Null
    // lists give false.
    if (!lists || lists->active.count <= Object_Count()) return lists != nullptr;
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const CObjectDef* def = Object_Get(i);
        if (def && def->HasEvent(type, subtype)) return true;
    }
    return false;
}

} // namespace

// Runs one draw subtype over the instances in drawing order. The result tells the caller whether
// the target was cleared, so false with clear set means that no instance ran the event and the
// clearing is still to be done.
bool Draw_PerformEventClearing(const DrawRect& rect, int type, int subtype, bool clear)
{
    // Stored before the layer branch, so the events see this rect as the view bounds whichever
    // walk runs them.
    StoreRect(rect);
    if (Room_Current() && Room_Current()->layers.count > 0)
        return Layer_PerformDrawEvent(type, subtype, clear);
    bool cleared = false;
    RoomInstances* lists = Instance_RoomLists();
    if (!EventMayRun(lists, type, subtype)) return false;
    for (CInstance* instance = FirstToDraw(lists); instance; instance = NextToDraw(instance)) {
        if (Drawable(instance) && instance->objectDef && instance->objectDef->HasEvent(type, subtype)) {
            // Clearing waits for the first instance that really has the event and happens once; a
            // later clear would wipe what earlier instances drew.
            if (clear && !cleared) {
                ClearWithWindowColour();
                cleared = true;
            }
            PerformInstanceEvent(instance, instance, type, subtype);
        }
    }
    return cleared;
}

void Draw_PerformEvent(const DrawRect& rect, int type, int subtype)
{
    Draw_PerformEventClearing(rect, type, subtype, false);
}

void Room_DrawInstances()
{
    // Read once before the loop, so a draw event that switches 3D mode does not change how the
    // rest of this walk sets depths. Outside 3D mode the loop leaves the device depth alone and
    // relies on the order of drawing.
    const bool threeD = g_RenderShadows.threeDMode != 0;
    for (CInstance* instance = FirstToDraw(Instance_RoomLists()); instance; instance = NextToDraw(instance)) {
        if (!Drawable(instance)) continue;
        if (threeD) SetDepth(instance->depth);
        DrawInstance(instance);
    }
}

namespace {

// A particle depth at or below this ends the particle side of a merge.
constexpr float kParticleFloor = -1e8f;

// Without the hook the answer lies under kParticleFloor, so the merges below never call the other
// two hooks.
float ParticleMaxDepth() { return g_RoomDrawParticles.maxDepth ? g_RoomDrawParticles.maxDepth() : -1e9f; }

// Draws the systems at depth p; the next particle depth below it.
float DrawParticlesAt(float p)
{
    // The merges end only if nextDepthBelow returns a smaller depth each time and finally one at
    // or below kParticleFloor.
    g_RoomDrawParticles.drawAtDepth(p);
    return g_RoomDrawParticles.nextDepthBelow(p);
}

} // namespace

// Merges two descending sequences, the instances and the particle depths, for a room without
// tiles.
void Room_DrawInstancesAndParticles()
{
    const bool threeD = g_RenderShadows.threeDMode != 0;
    float p = ParticleMaxDepth();
    CInstance* instance = FirstToDraw(Instance_RoomLists());
    while (p > kParticleFloor) {
        while (instance && !Drawable(instance)) instance = NextToDraw(instance);
        // The comparison is strict, so at equal depths the instances go first. With particles at
        // 10 and instances at 10 and 5 the order is instance 10, particles, instance 5. When the
        // instances run out, the remaining particle depths are drained here.
        if (!instance || p > instance->depth) {
            if (threeD) SetDepth(p);
            p = DrawParticlesAt(p);
            continue;
        }
        if (threeD) SetDepth(instance->depth);
        DrawInstance(instance);
        instance = NextToDraw(instance);
    }
    // The particles are used up, so the remaining instances need no more comparing.
    for (; instance; instance = NextToDraw(instance)) {
        if (!Drawable(instance)) continue;
        if (threeD) SetDepth(instance->depth);
        DrawInstance(instance);
    }
}

// Merges instances, tiles and particle systems, taking the deepest head of the three each time.
// The tiles must already be sorted with the greatest depth first. With one of each at depth 100
// the order is instance, particles, tile. Unlike the two walks above, it sets the device depth in
// 2D as well.
void Room_DrawByDepth(const DrawRect& rect)
{
    CRoom* room = Room_Current();
    CInstance* instance = FirstToDraw(Instance_RoomLists());
    int tile = 0;
    float p = ParticleMaxDepth();
    for (;;) {
        while (instance && !Drawable(instance)) instance = NextToDraw(instance);
        while (tile < room->TileCount() && !room->Tile(tile).visible) ++tile;
        const bool tileLeft = tile < room->TileCount();
        // Hidden instances and tiles were skipped just above, so the heads compared below are
        // drawable ones, and the loop ends when all three sources are empty.
        if (!instance && !tileLeft && !(p > kParticleFloor)) break;
        // A particle system at an instance's depth draws after the instance,
        // at a tile's depth before the tile.
        if ((!instance || p > instance->depth) && (!tileLeft || p >= room->Tile(tile).depth) && p > kParticleFloor) {
            SetDepth(p);
            p = DrawParticlesAt(p);
        } else if (instance && (!tileLeft || room->Tile(tile).depth <= instance->depth)) {
            // An instance at a tile's depth draws first, so the tile covers it.
            SetDepth(instance->depth);
            DrawInstance(instance);
            instance = NextToDraw(instance);
        } else {
            // Reached only with a tile left: with neither an instance nor a tile, the particle
            // branch is taken, and an instance without tiles takes the second branch.
            const RoomTile& t = room->Tile(tile);
            SetDepth(t.depth);
            DrawTile(t, rect);
            ++tile;
        }
    }
    GraphicsFlush();
}

// Draws the room's contents once for the view area already set up by the caller, so a room with
// several visible views comes through here once for each.
void DrawTheRoom(const DrawRect& rect)
{
    ProfileSection section(PROFILE_MARK_DRAW_THE_ROOM);
    CRoom* room = Room_Current();
    StoreRect(rect);
    uint32_t flags = 0, colour = 0;
    if (g_RenderShadows.threeDMode || g_GameHeader.newFormat) flags = 2 | 4;
    // The room's colour gets full alpha, so 0x204060 is cleared as 0xFF204060. Without drawColour,
    // bit 1 stays out of the flags and the colour of 0 goes with bits 2 and 4 only.
    if (room->drawColour) {
        flags |= 1 | 2 | 4;
        colour = uint32_t(room->colour) | 0xFF000000u;
    }
    if (flags != 0) GR_D3D_Clear(colour, 1.0f, 0, flags);
    Draw_PerformEvent(rect, kEventDraw, DRAW_EVENT_BEGIN);
    // In a room with layers, Room_DrawLayers covers backgrounds, tiles, instances and particles,
    // so the slot backgrounds and depth walks below must not run as well.
    if (room->layers.count > 0) {
        Room_DrawLayers(rect);
        Draw_PerformEvent(rect, kEventDraw, DRAW_EVENT_END);
        return;
    }
    // Behind the 11000 that SetDepth allows at most. The foreground slots and the end event use
    // -12000 and -13000 to come in front.
    GR_D3D_SetDepth(12000.0f);
    DrawBackgrounds(room, rect, false);
    // Any tile needs the full merge. A room with no instances goes there too, since that walk
    // copes with an empty list and still draws particles. The null test comes before the list head
    // is read.
    if (room->TileCount() > 0 || !Instance_RoomLists() || !Instance_RoomLists()->active.head)
        Room_DrawByDepth(rect);
    else if (ParticleMaxDepth() > -1e9f)
        Room_DrawInstancesAndParticles();
    else
        Room_DrawInstances();
    GR_D3D_SetDepth(-12000.0f);
    DrawBackgrounds(room, rect, true);
    GR_D3D_SetDepth(-13000.0f);
    Draw_PerformEvent(rect, kEventDraw, DRAW_EVENT_END);
}

namespace {

void SetWindowViewArea(float width, float height)
{
    if (g_GameHeader.newFormat)
        Camera_SetViewArea(0.0f, 0.0f, width, height, 0.0f);
    else
        GR_D3D_SetViewArea(0.0f, 0.0f, width, height, 0.0f);
}

// Brings the application surface in line with the enabled flag at the start of a draw, before
// anything reads its id or size.
void KeepAppSurface()
{
    AppSurfaceState& s = g_AppSurface;
    if (s.enabled) {
        // inUse still holds the previous draw's state here, so this is the draw in which the
        // surface was switched on, and it starts from the restore size.
        if (!s.inUse) {
            s.requestedWidth = s.restoreWidth;
            s.requestedHeight = s.restoreHeight;
        }
        int id = Surface_GetApplicationSurface();
        // Covers both a surface never made and one that has since been freed; the new id must be
        // registered before a pending resize uses it.
        if (id < 0 || !Surface_Exists(id)) {
            id = Surface_Create(s.requestedWidth, s.requestedHeight, -1);
            Surface_SetApplicationSurface(id);
            g_MainWindow.windowedWidth = s.requestedWidth;
            g_MainWindow.windowedHeight = s.requestedHeight;
        }
        if (s.resizePending) {
            s.resizePending = false;
            Surface_Resize(id, s.pendingWidth, s.pendingHeight);
            s.requestedWidth = s.pendingWidth;
            s.requestedHeight = s.pendingHeight;
        }
    } else {
        // With the surface off, the requested size follows the back buffer, so DrawRoom can use it
        // for the viewport in both cases.
        s.requestedWidth = g_D3D.backBufferWidth;
        s.requestedHeight = g_D3D.backBufferHeight;
        const int id = Surface_GetApplicationSurface();
        if (id >= 0 && Surface_Exists(id)) Surface_Free(id, true);
        Surface_SetApplicationSurface(NoApplicationSurface);
    }
    // Must come last: the test above needs the old value to notice that the surface was just
    // switched on.
    s.inUse = s.enabled;
}

// Publishes what the mouse mapping reads of this frame's drawing.
void PublishMapping(const CRoom* room)
{
    WindowMappingInputs& m = g_WindowMapping;
    m.appSurfaceEnabled = g_AppSurface.enabled;
    m.appSurfaceInUse = g_AppSurface.inUse;
    m.appSurfaceWidth = g_AppSurface.requestedWidth;
    m.appSurfaceHeight = g_AppSurface.requestedHeight;
    m.portScaleX = g_PortScale.x;
    m.portScaleY = g_PortScale.y;
    m.hasRoom = true;
    m.roomWidth = room->width;
    m.roomHeight = room->height;
    for (int i = 0; i < 8; ++i) {
        // With views disabled all eight are published as invisible, whatever their own flags say.
        m.viewVisible[i] = room->viewsEnabled && room->views[i]->visible;
        m.viewSurface[i] = room->views[i]->surfaceId;
    }
}

void DrawViews(CRoom* room)
{
    if (room->drawFlag1) ClearWithWindowColour();
    for (int i = 0; i < 8; ++i) {
        g_CurrentView = i;
        const RoomView& view = *room->views[i];
        if (!view.visible) continue;
        s_viewTarget = false;
        // Put back after the view, so a change of port scale while it is drawn does not reach the
        // next view's port.
        const PortScale saved = g_PortScale;
        if (view.surfaceId != -1 && Surface_Exists(view.surfaceId)) {
            // What is batched so far belongs to the old target and has to be submitted before the
            // switch.
            GraphicsFlush();
            Surface_SetTarget(0, view.surfaceId);
            s_viewTarget = true;
            GR_D3D_SetViewport(0, 0, Surface_GetWidth(view.surfaceId), Surface_GetHeight(view.surfaceId));
        } else {
            // A port scale out of range (a window or port of no size) gives no wild cast.
            GR_D3D_SetViewport(Real_ToInt32Trunc(float(view.portX) * g_PortScale.x),
                               Real_ToInt32Trunc(float(view.portY) * g_PortScale.y),
                               Real_ToInt32Trunc(float(view.portWidth) * g_PortScale.x),
                               Real_ToInt32Trunc(float(view.portHeight) * g_PortScale.y));
        }
        if (g_GameHeader.newFormat) {
            // The view's camera stays active through its drawing, so scripts run meanwhile find it
            // as the current one.
            g_CameraManager.SetActive(view.cameraId);
            if (CCamera* camera = g_CameraManager.GetActive()) {
                // The begin script may destroy its own camera: it is applied
                // only when its id still names one afterwards.
                const int32_t id = camera->id;
                camera->BeginScript();
                if ((camera = g_CameraManager.GetCamera(id)) != nullptr) camera->Apply();
            }
        } else {
            GR_D3D_SetViewArea(view.x, view.y, view.width, view.height, view.angle);
        }
        DrawTheRoom(CurrentBounds());
        // Each surface set as a target above is matched by one reset; a missing one would leave
        // the surface stack unbalanced when DrawRoom checks it.
        if (s_viewTarget) {
            s_viewTarget = false;
            Surface_ResetTarget();
        }
        g_PortScale = saved;
        if (g_GameHeader.newFormat) {
            // Looked up again rather than kept from above, since a script run during the drawing
            // may have destroyed or replaced the camera.
            if (CCamera* active = g_CameraManager.GetActive()) active->EndScript();
            g_CameraManager.SetActive(-1);
        }
    }
    GraphicsFlush();
}

// The cursor sprite at the mouse's window position, in window space, never culled.
void DrawCursor(float windowWidth, float windowHeight)
{
    CSprite* sprite = Sprite_Get(g_BuiltinGlobals.cursorSprite);
    if (!sprite) return;
    Matrix4 view;
    // Moves the window's centre to the origin: for a 640 x 480 window the shift is -320, -240.
    // Only the view matrix is set, so the projection in force after the GUI events is used.
    Matrix_BuildTranslation(&view, -windowWidth * 0.5f, -windowHeight * 0.5f, 16000.0f);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    const bool cullingOff = GR_D3D_GetViewCullingOff();
    GR_D3D_SetViewCullingOff(true);
    // The step counter serves as the frame number, so an animated cursor advances with the steps.
    SpriteDraw(sprite, g_RunState.stepCounter, float(IO_MouseX()), float(IO_MouseY()), 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    GR_D3D_SetViewCullingOff(cullingOff);
}

} // namespace

void DrawRoom()
{
    ProfileSection section(PROFILE_MARK_DRAW_ROOM);
    CRoom* room = Room_Current();
    if (!room) return;
    // The draw's number, and the flag of a room draw in progress, for what
    // the game keeps through one draw.
    struct DrawInProgress {
        // Tied to the scope so that the flag is lowered on each way out, including the early
        // return for an unbalanced surface stack.
        DrawInProgress()
        {
            ++g_RunState.roomDraws;
            g_RunState.drawingRoom = 1;
        }
        ~DrawInProgress() { g_RunState.drawingRoom = 0; }
    } drawing;
    // Has to precede the read of inUse below, which it updates.
    KeepAppSurface();
    const bool inUse = g_AppSurface.inUse;
    bool threeD = g_RenderShadows.threeDMode != 0;
    if (g_GameHeader.newFormat) GR_D3D_Set3DMode(false);

    const float windowWidth = float(g_D3D.backBufferWidth), windowHeight = float(g_D3D.backBufferHeight);
    const DrawRect window{0, 0, g_D3D.backBufferWidth, g_D3D.backBufferHeight};
    GR_D3D_SetViewport(0, 0, window.right, window.bottom);
    SetWindowViewArea(windowWidth, windowHeight);
    g_PortScale = PortScale();

    const bool clearFirst = room->drawFlag2 && inUse;
    const bool clearOwed = clearFirst && !Draw_PerformEventClearing(window, kEventDraw, DRAW_EVENT_PRE, clearFirst);

    if (g_GameHeader.newFormat) GR_D3D_Set3DMode(threeD);
    if (inUse) Surface_SetTarget(0, Surface_GetApplicationSurface());
    View_UpdateAll();
    // Room_DrawByDepth compares only the next tile with the other heads, so it depends on this
    // order.
    room->SortTiles();
    PublishMapping(room);

    if (room->viewsEnabled) {
        DrawViews(room);
    } else {
        g_CurrentView = 0;
        GraphicsFlush();
        // Without views the entire room is fitted to the target: a room 1024 wide on a surface 512
        // wide appears at half size.
        GR_D3D_SetViewport(0, 0, g_AppSurface.requestedWidth, g_AppSurface.requestedHeight);
        if (g_GameHeader.newFormat)
            Camera_SetViewArea(0.0f, 0.0f, float(room->width), float(room->height), 0.0f);
        else
            GR_D3D_SetViewArea(0.0f, 0.0f, float(room->width), float(room->height), 0.0f);
        DrawTheRoom(CurrentBounds());
    }

    if (inUse) Surface_ResetTarget();
    // Read again because the room's events may have changed the mode; this newer value is what
    // gets restored at the end.
    threeD = g_RenderShadows.threeDMode != 0;
    GR_D3D_Set3DMode(false);
    GR_D3D_SetViewport(0, 0, window.right, window.bottom);
    GR_D3D_SetViewArea(0.0f, 0.0f, windowWidth, windowHeight, 0.0f);
    const PortScale savedScale = g_PortScale;
    g_PortScale = PortScale();
    if (clearOwed) ClearWithWindowColour();
    Draw_PerformEvent(window, kEventDraw, DRAW_EVENT_POST);

    // The application surface's own reset is done, so anything left was set by a script and not
    // reset. The draw stops here, without the copy to the screen, the GUI events or the cursor.
    if (Surface_StackCount() != 0) {
        RuntimeError_Show("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        GR_D3D_Set3DMode(threeD);
        return;
    }
    g_PortScale = savedScale;
    if (g_GameHeader.newFormat) GR_D3D_SetDepth(0.0f);
    // With autoDraw off the surface is not copied here and the game has to show it itself; without
    // a surface the room is already on the back buffer.
    if (g_AppSurface.autoDraw && inUse)
        AppSurface_DrawToScreen(Surface_GetApplicationSurface(), 0.0f, 0.0f, windowWidth, windowHeight, g_D3D.keepAspect, true);

    // Saved before the mode switches below and restored after the last of them, so neither they
    // nor the GUI events leave it changed.
    const bool perspective = g_RenderShadows.perspective != 0;
    GR_D3D_Set3DMode(threeD);
    GR_D3D_Set3DMode(false);
    if (!g_GameHeader.newFormat) GR_D3D_SetDepth(0.0f);

    Room_SetDrawingGUI(true);
    GUI_SetProjection();
    // Read after the GUI projection is set, so the events get the GUI's bounds and not the
    // window's or the last view's.
    const DrawRect gui = CurrentBounds();
    for (int subtype : {DRAW_EVENT_GUI_BEGIN, DRAW_EVENT_GUI, DRAW_EVENT_GUI_END}) Draw_PerformEvent(gui, kEventDraw, subtype);
    Room_SetDrawingGUI(false);
    DrawCursor(windowWidth, windowHeight);

    GR_D3D_Set3DMode(threeD);
    GR_D3D_SetPerspective(perspective);
    g_CurrentView = 0;
}

void Room_SetWindowSize()
{
    const CRoom* room = Room_Current();
    if (!room) return;
    // Ports from a container, a save or a script may lie far out: their ends
    // are summed in 64 bits before the display bounds them.
    int64_t width = room->width, height = room->height;
    if (room->viewsEnabled) {
        // The least size, kept when no view is visible. Otherwise the window reaches the furthest
        // port edge: ports at x 0 and 640, each 640 wide, give 1280.
        width = height = 8;
        for (const RoomView* view : room->views) {
            if (!view->visible) continue;
            width = std::max(width, int64_t(view->portX) + view->portWidth);
            height = std::max(height, int64_t(view->portY) + view->portHeight);
        }
    }
    const int shownWidth = int(std::min(width, int64_t(GR_Display_GetWidth())));
    const int shownHeight = int(std::min(height, int64_t(GR_Display_GetHeight())));
    // Compared with the desired size, so the screen size is set only when it would differ.
    if (shownWidth != GR_Window_GetDesiredWidth() || shownHeight != GR_Window_GetDesiredHeight())
        GR_D3D_SetScreenSize(shownWidth, shownHeight);
}

// Connects the variable, mouse mapping and game data code to the functions here and in the camera
// code; it has to run before they use these hooks.
void RoomDraw_ConnectHooks()
{
    g_BuiltinVariableServices.viewCurrent = [] { return g_CurrentView; };
    g_BuiltinVariableServices.applicationSurface = [] { return int32_t(Surface_GetApplicationSurface()); };
    g_BuiltinVariableServices.backgroundSize = [](int32_t index, int32_t* width, int32_t* height) {
        const CBackground* background = Background_Get(index);
        // An unknown background leaves width and height unwritten, so the caller must check the
        // result before using them.
        if (!background) return false;
        *width = background->GetWidth();
        *height = background->GetHeight();
        return true;
    };
    g_WindowMapping.cameraMatrix = Camera_GetMatrix;
    g_GameDataHooks.resetCameras = Camera_ResetForLoad;
}
