/*
 * Places the room's views and sets up the matrices for the GUI, the application surface and the
 * window overlay. View_UpdateAll moves the visible views or updates their cameras, then fills the
 * window/view slots and g_PortScale from the result. The GUI path runs from GUI_SetProjection
 * through GUI_UpdateTransform to GUI_ComputeTransform, and leaves g_GuiInverse behind for mapping
 * window positions back. The overlay calls bracket one shared saved state, so Begin comes before
 * End and the pairs cannot nest. The overlay and application surface paths flush the vertex batch
 * before they change states or matrices.
 */
#include "Files/Graphics/Graphics_ViewUpdate.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"

GuiSettings g_GuiSettings;
// Identity until the first GUI pass, so window positions map to themselves before then.
Matrix4 g_GuiInverse = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
PortScale g_PortScale;

namespace {

bool Followable(const CInstance* instance) { return instance && !instance->markedForDeletion && !instance->deactivated; }

// Moves the view just far enough that the target keeps border units from the edge. With view 0,
// size 640, border 100 and position 600, 700 passes 640 and the view goes to 60.
float FollowAxis(float position, float view, float size, float border)
{
    // Borders that meet or overlap leave no free zone to move in, so the target is centred
    // instead.
    if (2.0f * border >= size) return position - size * 0.5f;
    if (view > position - border) return position - border;
    if (position + border > view + size) return position + border - size;
    return view;
}

float KeepInside(float position, float size, float limit)
{
    // The far edge is tested last and wins: a view of 640 in a room of 500 ends at -140, with its
    // right edge on the room's.
    if (position < 0.0f) position = 0.0f;
    if (position + size > limit) position = limit - size;
    return position;
}

} // namespace

CInstance* View_FindFollowTarget(int32_t target)
{
    if (target < 0) return nullptr;
    // The two kinds of target share one number range: 99999 is the last value looked up as an
    // object, 100000 the first looked up as an instance id.
    if (target > 99999) {
        CInstance* instance = Instance_FindById(target);
        return Followable(instance) ? instance : nullptr;
    }
    const CObjectDef* object = Object_Get(target);
    if (!object) return nullptr;
    // Walks from the oldest instance to newer ones and skips the deleted and deactivated. A node
    // without an instance ends the search with no target.
    for (const ObjectInstanceNode* node = object->instances.oldest; node; node = node->newer) {
        if (!node->instance) return nullptr;
        if (Followable(node->instance)) return node->instance;
    }
    return nullptr;
}

void View_Follow(CInstance* target, float viewX, float viewY, float width, float height, float borderX, float borderY,
                 float roomWidth, float roomHeight, float* newX, float* newY)
{
    target->RefreshBox();
    // The target position is floored before the border test, so a fractional move within one unit
    // does not shift the view.
    const float ix = std::floor(target->x), iy = std::floor(target->y);
    *newX = KeepInside(FollowAxis(ix, viewX, width, borderX), width, roomWidth);
    *newY = KeepInside(FollowAxis(iy, viewY, height, borderY), height, roomHeight);
}

void View_LimitMove(float from, float speed, float* to)
{
    // A speed of 0 is a limit too and pins the view to from. With from 100, speed 4 and a wish of
    // 120, the result is 104.
    if (speed < 0.0f) return;
    if (*to < from - speed) *to = from - speed;
    if (*to > from + speed) *to = from + speed;
}

void View_UpdateAll()
{
    CRoom* room = Room_Current();
    if (!room) return;
    // With views off the slots are emptied and g_PortScale keeps its last value.
    if (!room->viewsEnabled) {
        for (int i = 0; i < 8; ++i) GR_Window_ClearViewSlot(i);
        return;
    }
    // All moves are done before the second loop publishes anything, so the slots hold this
    // update's positions.
    for (int i = 0; i < 8; ++i) {
        RoomView& view = *room->views[i];
        if (!view.visible) continue;
        if (g_GameHeader.newFormat) {
            if (view.cameraId != -1)
                if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) camera->Update();
            continue;
        }
        CInstance* target = View_FindFollowTarget(view.follow);
        if (!target) continue;
        float newX, newY;
        View_Follow(target, view.x, view.y, view.width, view.height, float(view.hborder), float(view.vborder),
                    float(room->width), float(room->height), &newX, &newY);
        // The speed limit comes after the room clamp. A view that starts outside the room
        // therefore glides back in at its speed instead of jumping.
        View_LimitMove(view.x, float(view.hspeed), &newX);
        View_LimitMove(view.y, float(view.vspeed), &newY);
        view.x = newX;
        view.y = newY;
    }
    // Starts as an inverted box that the first visible port replaces; the loop grows it to enclose
    // the visible ports.
    float minX = 999999.0f, minY = 999999.0f, maxX = -999999.0f, maxY = -999999.0f;
    for (int i = 0; i < 8; ++i) {
        GR_Window_ClearViewSlot(i);
        const RoomView& view = *room->views[i];
        if (!view.visible) continue;
        minX = std::fmin(minX, float(view.portX));
        minY = std::fmin(minY, float(view.portY));
        // Ports from a save or a script may lie far out: their ends are summed as floats.
        maxX = std::fmax(maxX, float(view.portX) + float(view.portWidth));
        maxY = std::fmax(maxY, float(view.portY) + float(view.portHeight));
        GR_Window_SetViewSlot(i, float(view.portX), float(view.portY), float(view.portWidth), float(view.portHeight),
                              view.x, view.y, view.width, view.height, view.angle, view.surfaceId, view.cameraId);
    }
    // Surface size over the extent of the ports: two ports covering 0 to 320 and 320 to 640 on a
    // surface 1280 wide give 2.
    g_PortScale.x = float(g_AppSurface.requestedWidth) / (maxX - minX);
    g_PortScale.y = float(g_AppSurface.requestedHeight) / (maxY - minY);
}

// Builds the GUI-to-view matrix and, separately, the window-to-GUI inverse. The two are not exact
// inverses of each other: view space has its origin at the window's centre, window positions at
// the top-left corner, so the inverse also carries half the window size.
void GUI_ComputeTransform(GuiTransform* out)
{
    Matrix_Identity(&out->world);
    Matrix_Identity(&out->inverse);
    const float windowWidth = float(g_D3D.backBufferWidth), windowHeight = float(g_D3D.backBufferHeight);
    const GuiSettings& gui = g_GuiSettings;
    const float gw = gui.width < 0 ? windowWidth : float(gui.width);
    const float gh = gui.height < 0 ? windowHeight : float(gui.height);
    int x1, y1, x2, y2;
    GR_Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    const float aw = float(x2 - x1), ah = float(y2 - y1);
    float sx, sy, ox, oy;
    // Maximised, the GUI takes its scale and offset from the settings and is placed against the
    // whole window. Otherwise it is fitted to the application surface's rectangle, with scale 1 on
    // an axis that has no size set.
    if (gui.maximise) {
        ox = -std::floor(windowWidth * 0.5f) + (gui.offsetX != kGuiNoOffset ? gui.offsetX : 0.0f);
        oy = -std::floor(windowHeight * 0.5f) + (gui.offsetY != kGuiNoOffset ? gui.offsetY : 0.0f);
        sx = gui.scaleX;
        sy = gui.scaleY;
    } else {
        sx = gui.width < 0 ? 1.0f : aw / gw;
        sy = gui.height < 0 ? 1.0f : ah / gh;
        ox = -std::floor(aw * 0.5f);
        oy = -std::floor(ah * 0.5f);
    }
    float* world = out->world.m;
    float* inverse = out->inverse.m;
    // Indices 0, 4 and 8 are the x column of the matrix and the ones after them the y column; the
    // translation sits in 12 to 14.
    for (int i : {0, 4, 8}) {
        world[i] *= sx;
        world[i + 1] *= sy;
        inverse[i] *= 1.0f / sx;
        inverse[i + 1] *= 1.0f / sy;
    }
    world[12] += ox;
    world[13] += oy;
    // Moves GUI depth 0 onto the projection's near plane at 1.
    world[14] += 1.0f;
    // For a GUI 640 wide over a 960 wide rectangle in a 1280 window, sx is 1.5 and ox is -480.
    // This term is then -106.67, and window x 160 maps to GUI x 0.
    inverse[12] += -((windowWidth * 0.5f + ox) / sx);
    inverse[13] += -((windowHeight * 0.5f + oy) / sy);
    inverse[14] -= 1.0f;
    out->scaleX = sx;
    out->scaleY = sy;
    out->offsetX = ox;
    out->offsetY = oy;
}

void GUI_UpdateTransform()
{
    GuiTransform transform;
    GUI_ComputeTransform(&transform);
    g_GuiInverse = transform.inverse;
    GR_D3D_SetMatrix(MATRIX_VIEW, transform.world);
    const float w = float(g_D3D.backBufferWidth), h = float(g_D3D.backBufferHeight);
    const float sx = transform.scaleX, sy = transform.scaleY, ox = transform.offsetX, oy = transform.offsetY;
    // Takes the window's edges back through the transform. Rounding is outward so partly covered
    // units count: with the numbers above, -106.67 to 746.67 becomes -107 to 747.
    g_View.bounds = ViewBounds{int32_t(std::floor((-w / 2 - ox) / sx)), int32_t(std::floor((-h / 2 - oy) / sy)),
                               int32_t(std::ceil((w / 2 - ox) / sx)), int32_t(std::ceil((h / 2 - oy) / sy))};
    GR_D3D_InvalidateViewBounds();
}

void GUI_SetProjection()
{
    const int w = g_D3D.backBufferWidth, h = g_D3D.backBufferHeight;
    GR_D3D_SetViewport(0, 0, w, h);
    Matrix4 projection;
    // The negative height turns the y axis over, so y grows downward as in window pixels.
    Matrix_BuildOrtho(&projection, float(w), -float(h), 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    GUI_UpdateTransform();
}

// Fits by comparing the height the full width would need with the height there is. 1920x1080 in
// 1024x768 needs 576, so it gets bars of 96 above and below; 640x480 in 1920x1080 needs 1440, so
// it is drawn 1440 wide from 240 to 1680.
void AppSurface_Letterbox(float sw, float sh, float width, float height, bool keepAspect, float* left, float* top,
                          float* right, float* bottom)
{
    *left = *top = 0.0f;
    *right = width;
    *bottom = height;
    if (!keepAspect) return;
    const float aspect = sw / sh;
    const float fitted = width / aspect;
    if (height > fitted) {
        const float drawn = (sh / sw) * width;
        *top = (height - drawn) * 0.5f;
        *bottom = *top + drawn;
    } else if (fitted > height) {
        const float drawn = height * aspect;
        *left = (width - drawn) * 0.5f;
        *right = *left + drawn;
    }
}

void AppSurface_DrawToScreen(int surface, float x, float y, float width, float height, bool keepAspect, bool setStates)
{
    // Quads queued earlier must be drawn under the states they were queued with, before the zeros
    // below reach the device.
    GraphicsFlush();
    if (!GR_Texture_GetNative(Surface_GetTexture(surface))) return;
    const float sw = float(Surface_GetWidth(surface)), sh = float(Surface_GetHeight(surface));
    if (setStates) {
        for (uint32_t state : {GPU_RS_CULLMODE, GPU_RS_ZENABLE, GPU_RS_LIGHTING, GPU_RS_FOGENABLE,
                               GPU_RS_ALPHABLENDENABLE, GPU_RS_ALPHATESTENABLE, GPU_RS_STENCILENABLE})
            GPUState_ApplyToDevice(state, 0);
    }
    float left, top, right, bottom;
    AppSurface_Letterbox(sw, sh, width, height, keepAspect, &left, &top, &right, &bottom);
    // One to one on the whole window, all channels written, no shader: the
    // quad's pixels are the texels, so the device copies them instead.
    if (setStates && x + left == 0.0f && y + top == 0.0f && right - left == sw && bottom - top == sh &&
        g_GPUState.GetRenderState(GPU_RS_COLORWRITEENABLE) == 0xF && !Shader_GetCurrent() && !Shader_GetPending() &&
        GR_D3D_CopyToBackBuffer(GR_Texture_GetNative(Surface_GetTexture(surface)))) {
        g_GPUState.Reapply();
        return;
    }
    Surface_DrawStretched(surface, x + left, y + top, right - left, bottom - top, 0xFFFFFF, 1.0f);
    // The quad has to leave the batch before Reapply, or it would be drawn with the game's states.
    GraphicsFlush();
    if (setStates) g_GPUState.Reapply();
}

namespace {
// One slot for the whole program: a second Begin before End would overwrite the matrices to be
// restored.
struct SavedWindowDraw {
    ViewportRect viewport;
    Matrix4 projection, view, world;
} g_savedWindowDraw;
} // namespace

void Overlay_BeginWindowDraw()
{
    GraphicsFlush();
    SavedWindowDraw& saved = g_savedWindowDraw;
    GR_D3D_GetViewport(&saved.viewport);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &saved.projection);
    GR_D3D_GetMatrix(MATRIX_VIEW, &saved.view);
    GR_D3D_GetMatrix(MATRIX_WORLD, &saved.world);
    g_GPUState.Push();
    for (uint32_t state : {GPU_RS_CULLMODE, GPU_RS_ZENABLE, GPU_RS_ZWRITEENABLE, GPU_RS_LIGHTING, GPU_RS_FOGENABLE,
                           GPU_RS_ALPHATESTENABLE, GPU_RS_STENCILENABLE})
        g_GPUState.SetRenderState(state, 0);
    g_GPUState.SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    const int w = g_D3D.backBufferWidth, h = g_D3D.backBufferHeight;
    GR_D3D_SetViewport(0, 0, w, h);
    Matrix4 m;
    Matrix_BuildOrtho(&m, float(w), -float(h), 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, m);
    // Window pixel (0, 0) is the top-left corner; the projection is centred.
    Matrix_BuildTranslation(&m, -float(w) * 0.5f, -float(h) * 0.5f, 1.0f);
    GR_D3D_SetMatrix(MATRIX_VIEW, m);
    Matrix_Identity(&m);
    GR_D3D_SetMatrix(MATRIX_WORLD, m);
}

// Flushes first, since vertices still in the batch would otherwise be drawn with the restored
// matrices.
void Overlay_EndWindowDraw()
{
    GraphicsFlush();
    const SavedWindowDraw& saved = g_savedWindowDraw;
    GR_D3D_SetViewport(saved.viewport.x, saved.viewport.y, saved.viewport.width, saved.viewport.height);
    // The saved projection already holds its half-pixel shift.
    const bool halfPixel = g_View.halfPixel;
    GR_D3D_SetHalfPixel(false);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, saved.projection);
    GR_D3D_SetHalfPixel(halfPixel);
    GR_D3D_SetMatrix(MATRIX_VIEW, saved.view);
    GR_D3D_SetMatrix(MATRIX_WORLD, saved.world);
    g_GPUState.Pop();
}

void Overlay_DrawWindowRectangles(const float* corners, int count)
{
    if (count <= 0)
        return;
    Overlay_BeginWindowDraw();
    // Six vertices make two triangles per rectangle. The 24 bytes are three position floats, a
    // colour and two texture coordinates.
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, Draw_WhiteTexture(), 24, 6 * count));
    // Without vertices nothing is drawn, but End still runs so the saved state comes back.
    if (v) {
        for (int i = 0; i < count; ++i) {
            const float* c = &corners[4 * i];
            const float x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3];
            const float points[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
            for (const auto& p : points)
                *v++ = VertexTex{p[0], p[1], 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
        }
    }
    Overlay_EndWindowDraw();
}
