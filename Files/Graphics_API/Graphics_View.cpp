/*
 * Keeps the matrices, viewport and view rectangle in g_View and passes changes on to the device.
 * The view set-ups and world transforms build a matrix and hand it to GR_D3D_SetMatrix, which
 * stores it, refreshes the two products and informs the device and the shaders. World changes made
 * through SetWorld also mark the culling bounds stale; GR_D3D_UpdateViewBounds later rebuilds them
 * from the view bounds and the inverse world matrix. Vectors are rows: translation sits in m[12]
 * and m[13], and the left matrix of a product applies first.
 */
#include "Files/Graphics_API/Graphics_View.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Shader_Main.h"

namespace {

ViewState StartState()
{
    ViewState v;
    for (Matrix4& m : v.matrices.m)
        Matrix_Identity(&m);
    return v;
}

} // namespace

ViewState g_View = StartState();

namespace {

using namespace Host::Gfx;

constexpr float kNear = 1.0f;
constexpr float kFar = 32000.0f;

Matrix4& Stored(int type) { return g_View.matrices.m[type]; }

// The culling bounds come from the inverse of the world matrix, so a new world matrix has to mark
// them stale.
void SetWorld(const Matrix4& m)
{
    GR_D3D_SetMatrix(MATRIX_WORLD, m);
    GR_D3D_InvalidateViewBounds();
}

// The new transform goes on the right, so it acts after those already in the world matrix:
// translating by 10 and then scaling by 2 takes x = 1 to 22.
void AddWorld(const Matrix4& m)
{
    Matrix4 product;
    Matrix_Multiply(&product, Stored(MATRIX_WORLD), m);
    SetWorld(product);
}

// The look-at view of the 2D set-up, centred on the rectangle, turned by angle.
void BuildAreaView(Matrix4* view, float x, float y, float w, float h, float angle, float eyeZ)
{
    // The angle turns the up vector: 0 gives (0, 1, 0), 90 gives about (-1, 0, 0).
    const float a = -angle * kDegToRad;
    const float cx = x + w / 2.0f, cy = y + h / 2.0f;
    Matrix_BuildLookAt(view, Vec3{cx, cy, eyeZ}, Vec3{cx, cy, 0.0f}, Vec3{std::sin(a), std::cos(a), 0.0f});
}

// Callers write this record before they pass the projection to GR_D3D_SetMatrix, which calls
// GR_D3D_UpdateFogRange at once; keep that order.
void SetProjectionRecord(bool orthographic)
{
    g_ProjectionRange.orthographic = orthographic;
    g_ProjectionRange.znear = kNear;
    g_ProjectionRange.zfar = kFar;
}

Matrix4 DeviceRotation(void (*build)(Matrix4*, float), float angle)
{
    Matrix4 m;
    build(&m, angle);
    return m;
}

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    Matrix_BuildTranslation(&m, x, y, z);
    return m;
}

Matrix4 Scaling(float x, float y, float z)
{
    Matrix4 m;
    Matrix_BuildScaling(&m, x, y, z);
    return m;
}

Matrix4 AxisRotation(float x, float y, float z, float angle)
{
    Matrix4 m;
    Vec3 axis{x, y, z};
    Matrix_BuildRotationAxis(&m, &axis, -angle);
    return m;
}

} // namespace

// Only g_View changes; the device keeps its transforms and viewport until the next setter call.
void GR_View_Reset() { g_View = StartState(); }

// Gives out view, projection and world only; for any other type *out stays as it was, so the
// caller must have filled it.
void GR_D3D_GetMatrix(int type, Matrix4* out)
{
    if (type >= 0 && type <= MATRIX_WORLD)
        *out = Stored(type);
}

void GR_D3D_SetMatrix(int type, const Matrix4& m)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device)
        return;
    // Vertices still in the batch were queued under the old matrices and must be drawn before
    // these change.
    GraphicsFlush();
    // Any type but view and projection lands in the world slot, so a caller cannot overwrite the
    // products: type 3 writes slot 2.
    const int slot = type == MATRIX_VIEW || type == MATRIX_PROJECTION ? type : MATRIX_WORLD;
    Matrix4& stored = Stored(slot);
    stored = m;
    // Clip space is 2 wide, so half a pixel is 1 / width, 0.0015625 for 640, where w is 1 as in an
    // orthographic projection. A later viewport change reaches the shift only with the next
    // projection. The stored matrix includes the shift, so setting back what GR_D3D_GetMatrix
    // returned shifts it again while the flag is on.
    if (slot == MATRIX_PROJECTION && g_View.halfPixel) {
        Draw_SetPixelOffsets(1.0f, 1.0f);
        const ViewportRect& vp = g_View.viewport;
        stored.m[12] = static_cast<float>(static_cast<double>(stored.m[12]) - 1.0 / static_cast<double>(vp.width));
        stored.m[13] = static_cast<float>(static_cast<double>(stored.m[13]) + 1.0 / static_cast<double>(vp.height));
    }
    MatrixBlock& b = g_View.matrices;
    // World x view comes first because the second product is built from it.
    Matrix_Multiply(&b.m[MATRIX_WORLD_VIEW], b.m[MATRIX_WORLD], b.m[MATRIX_VIEW]);
    Matrix_Multiply(&b.m[MATRIX_WORLD_VIEW_PROJECTION], b.m[MATRIX_WORLD_VIEW], b.m[MATRIX_PROJECTION]);
    Matrix deviceMatrix;
    std::memcpy(deviceMatrix.m, stored.m, sizeof stored.m);
    device->SetTransform(slot == MATRIX_VIEW ? TS_VIEW : slot == MATRIX_PROJECTION ? TS_PROJECTION : TS_WORLD, &deviceMatrix);
    if (slot == MATRIX_PROJECTION)
        GR_D3D_UpdateFogRange();
    Shader_MatricesChanged();
}

void GR_D3D_SetViewport(int x, int y, int width, int height)
{
    if (!GR_D3D_Device())
        return;
    GraphicsFlush();
    g_View.viewport = ViewportRect{x, y, width, height};
    GR_D3D_DeviceSetViewport(x, y, width, height);
}

void GR_D3D_GetViewport(ViewportRect* out) { *out = g_View.viewport; }

void GR_D3D_DeviceSetViewport(int x, int y, int width, int height)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device)
        return;
    Viewport viewport;
    // A negative value cast to unsigned would become huge. Clamping moves the origin but does not
    // shorten the width: x = -5 with width 100 covers 0 to 100.
    viewport.X = static_cast<uint32_t>(std::max(x, 0));
    viewport.Y = static_cast<uint32_t>(std::max(y, 0));
    viewport.Width = static_cast<uint32_t>(std::max(width, 0));
    viewport.Height = static_cast<uint32_t>(std::max(height, 0));
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    device->SetViewport(&viewport);
}

// Takes effect with the next projection set; the stored one is not changed.
void GR_D3D_SetHalfPixel(bool on) { g_View.halfPixel = on; }

void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle)
{
    g_View.area = ViewArea{x, y, w, h, angle};
    GR_D3D_ComputeViewBounds(x, y, w, h, angle);
    Matrix4 view, projection;
    if (g_RenderShadows.threeDMode && g_RenderShadows.perspective) {
        // The frustum is 1 wide at distance 1 and the eye stands w away, so at z = 0 it is w by h:
        // for a 640 x 480 view, 1 x 0.75 grows to 640 x 480.
        BuildAreaView(&view, x, y, w, h, angle, -w);
        SetProjectionRecord(false);
        Matrix_BuildPerspective(&projection, 1.0f, h / w, kNear, kFar);
    } else {
        // From z = -16000, the range 1 to 32000 covers depths -15999 to 16000.
        BuildAreaView(&view, x, y, w, h, angle, -16000.0f);
        SetProjectionRecord(true);
        // The negative height flips the picture, so room y grows downwards; 3D mode leaves it
        // growing upwards.
        Matrix_BuildOrtho(&projection, w, g_RenderShadows.threeDMode ? h : -h, kNear, kFar);
    }
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
}

void GR_D3D_GetViewArea(ViewArea* out) { *out = g_View.area; }

void GR_D3D_ComputeViewBounds(float x, float y, float w, float h, float angle)
{
    ViewBounds& b = g_View.bounds;
    // The margin widens the rectangle before truncation: x = 10 and w = 100 give 9 and 110. Only
    // angles near 0 come here; 360 takes the general path, which adds no margin.
    if (std::fabs(angle) < 0.001f) {
        constexpr float margin = 0.999f;
        // A view far outside the integer range (from a container's room)
        // converts as the processor does, not undefined.
        b.left = Real_ToInt32Trunc(x - margin);
        b.top = Real_ToInt32Trunc(y - margin);
        b.right = Real_ToInt32Trunc(x + w + margin);
        b.bottom = Real_ToInt32Trunc(y + h + margin);
        return;
    }
    const float radians = angle * kDegToRad;
    const float s = std::fabs(std::sin(radians)), c = std::fabs(std::cos(radians));
    // Size of the upright box round the turned rectangle, kept on the same centre: 640 x 480 at 0,
    // 0 turned by 90 becomes about 480 x 640, from 80 to 560 across and -80 to 560 down.
    const float W = c * w + s * h, H = s * w + c * h;
    b.left = Real_ToInt32Trunc((w - W) / 2.0f + x);
    b.right = Real_ToInt32Trunc((W + w) / 2.0f + x);
    b.top = Real_ToInt32Trunc((h - H) / 2.0f + y);
    b.bottom = Real_ToInt32Trunc((H + h) / 2.0f + y);
}

const ViewBounds& GR_D3D_GetViewBounds() { return g_View.bounds; }

void GR_D3D_InvalidateViewBounds() { g_View.culling.stale = true; }

void GR_D3D_UpdateViewBounds()
{
    CullingBounds& c = g_View.culling;
    if (!c.stale)
        return;
    // The inverse takes the view rectangle back to coordinates before the world transform: under a
    // scaling by 2, 0 to 640 becomes 0 to 320.
    Matrix4 inverse = Stored(MATRIX_WORLD);
    Matrix_Invert(&inverse); // a singular world matrix is used as it is
    const ViewBounds& b = g_View.bounds;
    // A rotation can make any corner the extreme one, so all four are transformed.
    const float corners[4][2] = {{float(b.left), float(b.top)},
                                 {float(b.right), float(b.top)},
                                 {float(b.right), float(b.bottom)},
                                 {float(b.left), float(b.bottom)}};
    const float* m = inverse.m;
    for (int i = 0; i < 4; ++i) {
        const float px = corners[i][0], py = corners[i][1];
        const int32_t x = static_cast<int32_t>(px * m[0] + py * m[4] + m[12]);
        const int32_t y = static_cast<int32_t>(px * m[1] + py * m[5] + m[13]);
        if (i == 0) {
            c.minX = c.maxX = x;
            c.minY = c.maxY = y;
        } else {
            c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
        }
    }
    c.stale = false;
}

// Returns the cached values; call GR_D3D_UpdateViewBounds first, as stale ones are not recomputed
// here.
const CullingBounds& GR_D3D_GetCullingBounds() { return g_View.culling; }

bool GR_D3D_GetViewCullingOff() { return g_View.viewCullingOff; }
void GR_D3D_SetViewCullingOff(bool off) { g_View.viewCullingOff = off; }

void GR_D3D_SetProjectionLookAt(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    Matrix4 view;
    Matrix_BuildLookAt(&view, eye, target, up);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_D3D_InvalidateViewBounds();
}

void GR_D3D_SetProjectionExt(const Vec3& eye, const Vec3& target, const Vec3& up, float angle, float aspect, float znear, float zfar)
{
    Matrix4 view, projection;
    Matrix_BuildLookAt(&view, eye, target, up);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    g_ProjectionRange.orthographic = false;
    g_ProjectionRange.znear = znear;
    g_ProjectionRange.zfar = zfar;
    Matrix_BuildPerspectiveFov(&projection, angle * kDegToRad, aspect, znear, zfar);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    g_View.viewCullingOff = false;
    GR_D3D_InvalidateViewBounds();
}

// Unlike GR_D3D_SetViewArea, this flips y whatever the 3D mode and leaves the stored area and view
// bounds alone.
void GR_D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle)
{
    Matrix4 view, projection;
    BuildAreaView(&view, x, y, w, h, angle, -16000.0f);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    SetProjectionRecord(true);
    Matrix_BuildOrtho(&projection, w, -h, kNear, kFar);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    g_View.viewCullingOff = true;
    GR_D3D_InvalidateViewBounds();
}

void GR_D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle)
{
    Matrix4 view, projection;
    BuildAreaView(&view, x, y, w, h, angle, -w);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    SetProjectionRecord(false);
    Matrix_BuildPerspective(&projection, 1.0f, h / w, kNear, kFar);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    g_View.viewCullingOff = false;
    GR_D3D_InvalidateViewBounds();
}

void GR_D3D_WorldSetIdentity() { SetWorld(Translation(0, 0, 0)); }
void GR_D3D_WorldSetTranslation(float x, float y, float z) { SetWorld(Translation(x, y, z)); }
void GR_D3D_WorldSetScaling(float x, float y, float z) { SetWorld(Scaling(x, y, z)); }
void GR_D3D_WorldSetRotationX(float angle) { SetWorld(DeviceRotation(Matrix_BuildRotationX, angle)); }
void GR_D3D_WorldSetRotationY(float angle) { SetWorld(DeviceRotation(Matrix_BuildRotationY, angle)); }
void GR_D3D_WorldSetRotationZ(float angle) { SetWorld(DeviceRotation(Matrix_BuildRotationZ, angle)); }
void GR_D3D_WorldSetRotationAxis(float x, float y, float z, float angle) { SetWorld(AxisRotation(x, y, z, angle)); }

void GR_D3D_WorldAddTranslation(float x, float y, float z) { AddWorld(Translation(x, y, z)); }
void GR_D3D_WorldAddScaling(float x, float y, float z) { AddWorld(Scaling(x, y, z)); }
void GR_D3D_WorldAddRotationX(float angle) { AddWorld(DeviceRotation(Matrix_BuildRotationX, angle)); }
void GR_D3D_WorldAddRotationY(float angle) { AddWorld(DeviceRotation(Matrix_BuildRotationY, angle)); }
void GR_D3D_WorldAddRotationZ(float angle) { AddWorld(DeviceRotation(Matrix_BuildRotationZ, angle)); }
void GR_D3D_WorldAddRotationAxis(float x, float y, float z, float angle) { AddWorld(AxisRotation(x, y, z, angle)); }

void GR_D3D_WorldStackClear() { g_View.worldTop = -1; }

bool GR_D3D_WorldStackEmpty() { return g_View.worldTop < 0; }

bool GR_D3D_WorldStackPush()
{
    // worldTop is the index of the last entry, -1 when empty, so the fiftieth push reaches 49 and
    // the next one fails.
    if (g_View.worldTop >= WorldMatrixStackDepth - 1)
        return false;
    g_View.worldStack[++g_View.worldTop] = Stored(MATRIX_WORLD);
    return true;
}

bool GR_D3D_WorldStackPop()
{
    if (g_View.worldTop < 0)
        return false;
    SetWorld(g_View.worldStack[g_View.worldTop]);
    --g_View.worldTop;
    return true;
}

bool GR_D3D_WorldStackTop()
{
    if (g_View.worldTop < 0)
        return false;
    GR_D3D_SetMatrix(MATRIX_WORLD, g_View.worldStack[g_View.worldTop]);
    return true;
}

// Drops the entry without touching the current world matrix.
bool GR_D3D_WorldStackDiscard()
{
    if (g_View.worldTop < 0)
        return false;
    --g_View.worldTop;
    return true;
}

void GR_D3D_TransformVertex(float* x, float* y, float* z)
{
    const Vec3 p = Matrix_TransformPoint(Stored(MATRIX_WORLD), *x, *y, *z);
    *x = p.x, *y = p.y, *z = p.z;
}
