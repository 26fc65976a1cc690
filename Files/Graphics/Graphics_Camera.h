#pragma once
// Cameras: a view and a projection matrix with their product and inverses,
// the 2D view rectangle they were built from, the follow settings of a view and
// three scripts. One manager owns every camera by id, knows the active camera
// (the one being drawn) and the default camera that window-space and surface
// drawing re-target. New-format rooms draw each view through its camera;
// old-format rooms keep their views in the room and set the view area directly.
//
// Cameras and their manager (Graphics_Camera.h: the default camera, Camera_SetViewArea, following,
// the cameras of saved games) and the camera_* and view_* built-ins (Graphics_CameraFunctions.cpp,
// registered by Camera_RegisterFunctions in Runner_InitSubsystems, before the groups of the
// container's first pass).
#include <cstdint>

#include "Files/Graphics_API/Graphics_Matrix.h"

struct RoomView;
class CInstance;
class CGameStateStream;

class CCamera {
public:
    int32_t id = -1;
    Matrix4 projection;
    Matrix4 view;
    Matrix4 viewProjection = {};
    Matrix4 inverseProjection;
    Matrix4 inverseView;
    Matrix4 inverseViewProjection = {};
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float speedX = 0, speedY = 0;
    float borderX = 0, borderY = 0;
    float angle = 0;
    int32_t target = -1;
    int32_t beginScript = -1, endScript = -1, updateScript = -1;
    bool is2D = true;
    bool viewChanged = false;

    CCamera();
    // Store the matrix and its inverse, then the product, its inverse and the 2D flag.
    void SetViewMat(const Matrix4& matrix);
    void SetProjMat(const Matrix4& matrix);
    void Build2D(float centreX, float centreY);
    void Build3D(float centreX, float centreY);
    // 3D when the projection is a perspective one (element 11 non-zero), else 2D.
    void Rebuild(float centreX, float centreY);
    // Puts the camera on the device: view area, view bounds, view and projection.
    void Apply();
    // The per-frame follow step (or the update script).
    void Update();
    void RunScript(int32_t script);
    void BeginScript() { RunScript(beginScript); }
    void EndScript() { RunScript(endScript); }

private:
    void UpdateProducts();
};

class CCameraManager {
public:
    ~CCameraManager();
    CCamera* CreateCamera();
    int FindIndex(int32_t id);
    CCamera* GetCamera(int32_t id);
    CCamera* GetActive() const { return m_active; }
    // -1: none; an id without a camera leaves the active camera as it was.
    void SetActive(int32_t id);
    void DestroyCamera(int32_t id);
    CCamera* CreateFromView(const RoomView& view);
    CCamera* CloneCamera(int32_t id);
    // The room start makes the plain instance camera scripts run with; the room end deletes it.
    void CreateScriptInstance();
    void DeleteScriptInstance();
    CInstance* ScriptInstance() const { return m_scriptInstance; }
    // Every camera freed; ids start again at 0.
    void Clear();
    int Count() const { return m_count; }
    // The cameras of a saved game: the count, then per slot a presence flag and
    // the camera. Reading destroys every camera first and keeps the ids read
    // (-1 takes the next id); the stream is a checked section.
    void WriteState(CGameStateStream* stream) const;
    void ReadState(CGameStateStream* stream);

private:
    CCamera* Append(CCamera* camera);

    int32_t m_nextId = 0;
    CCamera* m_active = nullptr;
    CInstance* m_scriptInstance = nullptr;
    CCamera** m_cameras = nullptr;
    int m_capacity = 0;
    int m_count = 0;
    int m_lastFound = -1;
};

extern CCameraManager g_CameraManager;
extern int32_t g_DefaultCameraId;

// Game data load: frees the cameras and makes the default one.
void Camera_ResetForLoad();
void Camera_CreateDefault();
// Re-targets the default camera at the rectangle, makes it active and applies it.
void Camera_SetViewArea(float x, float y, float width, float height, float angle);
// The active camera draws in 2D (true without an active camera).
bool Camera_ActiveIs2D();
// The camera's inverse view-projection (inverse) or view-projection; false without the camera.
bool Camera_GetMatrix(int32_t cameraId, bool inverse, float out[16]);

// Registers the camera_* and view_* built-ins (start-up, before the groups of
// the container's first pass).
void Camera_RegisterFunctions();
