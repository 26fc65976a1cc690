#pragma once
// The current matrices (view, projection, world and their two products), the
// viewport and the 2D view set-up: a look-at view over a rectangle of the
// room, turned by an angle, with an orthographic (in 3D mode with perspective
// on, a perspective) projection. From the view rectangle come the integer view
// bounds and, when asked, the culling bounds in world space that sprite drawing
// tests against. Also the old-format projection and world-transform operations
// of the d3d_set_projection* and d3d_transform_* built-ins (screen reads over
// the view bounds are Graphics_FunctionsM.h's). Main thread only; without a device the setters do
// nothing.
#include <cstdint>

#include "Files/Graphics_API/Graphics_Matrix.h"

enum MatrixType : int { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WORLD_VIEW_PROJECTION = 4 };

// View, projection, world, world x view, world x view x projection.
struct MatrixBlock {
    Matrix4 m[5];
};

struct ViewportRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct ViewArea {
    float x = -1.0f, y = -1.0f, width = -1.0f, height = -1.0f, angle = -1.0f;
};

struct ViewBounds {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct CullingBounds {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool stale = true;
};

constexpr int WorldMatrixStackDepth = 50;

struct ViewState {
    MatrixBlock matrices;
    ViewportRect viewport;
    bool halfPixel = true; // off only inside manual clears and layer background drawing
    ViewArea area;
    ViewBounds bounds;
    CullingBounds culling;
    bool viewCullingOff = false; // set by the old-format projections, read by sprite drawing
    Matrix4 worldStack[WorldMatrixStackDepth];
    int worldTop = -1;
};
extern ViewState g_View;

// Back to the program-start values (identity matrices, empty world stack).
void GR_View_Reset();

void GR_D3D_GetMatrix(int type, Matrix4* out);
// Flushes the batch, stores the matrix (the projection moved half a pixel
// left and up while the half-pixel flag is on), recomputes the products and
// sends it to the device.
void GR_D3D_SetMatrix(int type, const Matrix4& m);
void GR_D3D_SetViewport(int x, int y, int width, int height);
void GR_D3D_GetViewport(ViewportRect* out);
void GR_D3D_DeviceSetViewport(int x, int y, int width, int height);
void GR_D3D_SetHalfPixel(bool on);
// The 2D view over (x, y, width, height) turned by angle degrees.
void GR_D3D_SetViewArea(float x, float y, float width, float height, float angle);
void GR_D3D_GetViewArea(ViewArea* out);
void GR_D3D_ComputeViewBounds(float x, float y, float width, float height, float angle);
const ViewBounds& GR_D3D_GetViewBounds();
void GR_D3D_InvalidateViewBounds();
// Recomputes the culling bounds when stale (called by sprite drawing before culling).
void GR_D3D_UpdateViewBounds();
const CullingBounds& GR_D3D_GetCullingBounds();
bool GR_D3D_GetViewCullingOff();
void GR_D3D_SetViewCullingOff(bool off);

// Old-format projection and world transforms (angles in degrees).
void GR_D3D_SetProjectionLookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
void GR_D3D_SetProjectionExt(const Vec3& eye, const Vec3& target, const Vec3& up, float angle, float aspect, float znear, float zfar);
void GR_D3D_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void GR_D3D_SetProjectionPerspective(float x, float y, float width, float height, float angle);
void GR_D3D_WorldSetIdentity();
void GR_D3D_WorldSetTranslation(float x, float y, float z);
void GR_D3D_WorldSetScaling(float x, float y, float z);
void GR_D3D_WorldSetRotationX(float angle);
void GR_D3D_WorldSetRotationY(float angle);
void GR_D3D_WorldSetRotationZ(float angle);
void GR_D3D_WorldSetRotationAxis(float x, float y, float z, float angle);
void GR_D3D_WorldAddTranslation(float x, float y, float z);
void GR_D3D_WorldAddScaling(float x, float y, float z);
void GR_D3D_WorldAddRotationX(float angle);
void GR_D3D_WorldAddRotationY(float angle);
void GR_D3D_WorldAddRotationZ(float angle);
void GR_D3D_WorldAddRotationAxis(float x, float y, float z, float angle);
void GR_D3D_WorldStackClear();
bool GR_D3D_WorldStackEmpty();
bool GR_D3D_WorldStackPush();
bool GR_D3D_WorldStackPop();
bool GR_D3D_WorldStackTop();
bool GR_D3D_WorldStackDiscard();
// (x, y, z) through the world matrix.
void GR_D3D_TransformVertex(float* x, float* y, float* z);
