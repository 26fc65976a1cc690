/*
 * Keeps the cameras, turns their view areas into view and projection matrices, and hands those to
 * the device. The manager owns the cameras in an array sorted by id, which lookup, saving and
 * loading share. Matrices are set through SetViewMat and SetProjMat, so that the inverses, the
 * products and is2D follow; loading instead reads them all back as saved. Update moves or rebuilds
 * a camera, and Apply must come after it for the device and g_View to see the result.
 */
#include "Files/Graphics/Graphics_Camera.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Script/Script_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Event/Event_Perform.h"

CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;

namespace {

void StoreWithInverse(Matrix4* matrix, Matrix4* inverse, const Matrix4& source)
{
    *matrix = source;
    *inverse = source;
    Matrix_Invert(inverse);
}

// Perspective and orthographic builds share the up vector and the target.
void LookAtCentre(Matrix4* out, float centreX, float centreY, float eyeZ, float angle)
{
    // The angle is in degrees: 0 gives the up vector (0, 1, 0) and 90 gives (-1, 0, 0).
    const float b = -angle * 0.01745329238474369f;
    Matrix_BuildLookAt(out, Vec3{centreX, centreY, eyeZ}, Vec3{centreX, centreY, 0.0f},
                       Vec3{std::sin(b), std::cos(b), 0.0f});
}

} // namespace

CCamera::CCamera()
{
    Matrix_Identity(&projection);
    Matrix_Identity(&view);
    Matrix_Identity(&inverseProjection);
    Matrix_Identity(&inverseView);
}

// Must run after each change of view or projection. Points are row vectors, so the view comes
// first in the product. is2D asks that the projection neither mixes axes nor takes w from depth,
// and that world x and y do not change the view depth, which means looking straight along z.
void CCamera::UpdateProducts()
{
    Matrix_Multiply(&viewProjection, view, projection);
    inverseViewProjection = viewProjection;
    Matrix_Invert(&inverseViewProjection);
    // Exact zero tests: a NaN counts as non-zero.
    const float* p = projection.m;
    auto zero = [](float v) { return v == 0.0f; };
    is2D = zero(p[1]) && zero(p[2]) && zero(p[4]) && zero(p[6]) && zero(p[8]) && zero(p[9]) && zero(p[11]) &&
           zero(view.m[2]) && zero(view.m[6]);
}

void CCamera::SetViewMat(const Matrix4& matrix)
{
    StoreWithInverse(&view, &inverseView, matrix);
    UpdateProducts();
}

void CCamera::SetProjMat(const Matrix4& matrix)
{
    StoreWithInverse(&projection, &inverseProjection, matrix);
    UpdateProducts();
}

// With the eye at z = -16000 and planes at 1 and 32000, depths from -15999 to 16000 are visible.
// Between the two setters the products pair the new view with the old projection, so nothing
// should read them there.
void CCamera::Build2D(float centreX, float centreY)
{
    Matrix4 matrix;
    LookAtCentre(&matrix, centreX, centreY, -16000.0f, angle);
    SetViewMat(matrix);
    Matrix_BuildOrtho(&matrix, viewWidth, viewHeight, 1.0f, 32000.0f);
    SetProjMat(matrix);
}

// Frames the plane z = 0 as Build2D does: a 640 x 360 view puts the eye 640 away, and a window 1
// wide and 0.5625 high at distance 1 grows to 640 x 360 there. The minus sign turns y over.
// viewWidth must not be zero, as it divides.
void CCamera::Build3D(float centreX, float centreY)
{
    Matrix4 matrix;
    LookAtCentre(&matrix, centreX, centreY, -viewWidth, angle);
    SetViewMat(matrix);
    Matrix_BuildPerspective(&matrix, 1.0f, -viewHeight / viewWidth, 1.0f, 32000.0f);
    SetProjMat(matrix);
}

// A non-zero m[11] means w depends on depth, so the projection is a perspective one. Only that
// kind is kept: matrices set by other means are replaced by ones built from the view fields.
void CCamera::Rebuild(float centreX, float centreY)
{
    if (projection.m[11] != 0.0f)
        Build3D(centreX, centreY);
    else
        Build2D(centreX, centreY);
}

// Works out the visible area for g_View from the matrices, not from viewX and the other fields, so
// it also holds for matrices set directly. A perspective camera has no single rectangle and
// reports the whole room, or 1 x 1 without a room.
void CCamera::Apply()
{
    float x, y, width, height, degrees = 0.0f;
    if (projection.m[11] != 0.0f) {
        const CRoom* room = Room_Current();
        x = y = 0.0f;
        width = room ? float(room->width) : 1.0f;
        height = room ? float(room->height) : 1.0f;
    } else {
        const float* m = inverseViewProjection.m;
        // Clip-space points transformed as p x M (w ignored: the matrix is affine here).
        auto transform = [m](float px, float py, float out[3]) {
            for (int c = 0; c < 3; ++c) out[c] = px * m[c] + py * m[4 + c] + m[12 + c];
        };
        float a[3], b[3], d[3];
        // The clip points x = 1 and x = -1 lie on opposite edges of the view, so the distance
        // between them in the world is its width; the y pair below gives the height in the same
        // way.
        transform(1, 0, a);
        transform(-1, 0, b);
        const float wx = a[0] - b[0], wy = a[1] - b[1], wz = a[2] - b[2];
        const float wSquared = wx * wx + wy * wy + wz * wz;
        // A NaN fails the comparison as well and becomes 0.
        width = wSquared > 0.0f ? std::sqrt(wSquared) : 0.0f;
        transform(0, 1, a);
        transform(0, -1, b);
        for (int c = 0; c < 3; ++c) d[c] = a[c] - b[c];
        const float hSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        height = hSquared > 0.0f ? std::sqrt(hSquared) : 0.0f;
        // The translation of the inverse view is the eye position, which is the centre of the
        // area.
        x = inverseView.m[12] - width * 0.5f;
        y = inverseView.m[13] - height * 0.5f;
        const float length = std::sqrt(hSquared);
        if (length > 0.0f) {
            const float ux = d[0] / length, uy = d[1] / length;
            // Clamped because rounding can push uy slightly past 1, where acos gives NaN. acos
            // covers only half a turn, so the sign of ux picks the side: direction (1, 0) gives 90
            // degrees and (-1, 0) gives 270.
            float radians = std::acos(std::fmax(-1.0f, std::fmin(1.0f, uy)));
            if (ux < 0.0f) radians = 6.2831854820251465f - radians;
            degrees = radians / 6.2831854820251465f * 360.0f;
        }
    }
    g_View.area = ViewArea{x, y, width, height, degrees};
    GR_D3D_ComputeViewBounds(x, y, width, height, degrees);
    // y flipped: projection x diag(1, -1, 1, 1).
    Matrix4 deviceProjection = projection;
    // Only this copy is flipped; the camera's own projection and its products keep their y
    // direction.
    for (int r = 0; r < 4; ++r) deviceProjection.m[r * 4 + 1] = -deviceProjection.m[r * 4 + 1];
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, deviceProjection);
}

// One source of movement wins: an update script replaces everything else, then a target is
// followed, and only without either does viewChanged cause a rebuild. If the target or the room is
// missing, the camera keeps its matrices.
void CCamera::Update()
{
    if (updateScript >= 0) {
        RunScript(updateScript);
        return;
    }
    if (target >= 0) {
        const CRoom* room = Room_Current();
        CInstance* instance = View_FindFollowTarget(target);
        if (!instance || !room) return;
        float newX, newY;
        View_Follow(instance, viewX, viewY, viewWidth, viewHeight, borderX, borderY, float(room->width),
                    float(room->height), &newX, &newY);
        // Limited against the old position, so both calls must come before viewX and viewY are
        // overwritten.
        View_LimitMove(viewX, speedX, &newX);
        View_LimitMove(viewY, speedY, &newY);
        viewX = newX;
        viewY = newY;
        Rebuild(newX + viewWidth * 0.5f, newY + viewHeight * 0.5f);
        return;
    }
    if (viewChanged) Rebuild(viewX + viewWidth * 0.5f, viewY + viewHeight * 0.5f);
}

// While the script runs, g_CurrentEventObject holds this camera's id; the old value is put back
// afterwards, so nested runs unwind properly. Outside object mode the script needs the manager's
// instance, and without one nothing runs.
void CCamera::RunScript(int32_t script)
{
    if (script == -1) return;
    CInstance* self = g_GameHeader.objectMode ? reinterpret_cast<CInstance*>(Variable_GlobalObject())
                                              : g_CameraManager.ScriptInstance();
    if (!self) return;
    const int32_t saved = g_CurrentEventObject;
    g_CurrentEventObject = id;
    RValue result;
    RValue_SetUndefined(&result);
    // The script may destroy this camera: nothing of it is read afterwards.
    Script_Perform(script, self, self, 0, &result, nullptr);
    RValue_Free(&result);
    g_CurrentEventObject = saved;
}

CCameraManager::~CCameraManager()
{
    Clear();
    // Clear deletes the cameras but keeps the pointer array for further use, so the array is freed
    // here.
    delete[] m_cameras;
}

// Takes ownership of the camera. The array doubles when full (1, 2, 4, 8), and only pointers move,
// so CCamera pointers held elsewhere stay good.
CCamera* CCameraManager::Append(CCamera* camera)
{
    if (m_count == m_capacity) {
        const int capacity = m_capacity ? m_capacity * 2 : 1;
        auto** grown = new CCamera*[size_t(capacity)];
        for (int i = 0; i < m_count; ++i) grown[i] = m_cameras[i];
        delete[] m_cameras;
        m_cameras = grown;
        m_capacity = capacity;
    }
    // Ascending ids: a camera read from a saved game may sit before others.
    int at = m_count;
    while (at > 0 && m_cameras[at - 1]->id > camera->id) {
        m_cameras[at] = m_cameras[at - 1];
        --at;
    }
    m_cameras[at] = camera;
    ++m_count;
    // Insertion may have shifted the remembered index.
    m_lastFound = -1;
    return camera;
}

// Ids only rise until Clear, so the id of a destroyed camera is not handed out again and a new
// camera lands at the end of the array.
CCamera* CCameraManager::CreateCamera()
{
    auto* camera = new CCamera();
    camera->id = m_nextId++;
    return Append(camera);
}

// Tries the last hit first, as the same camera is often asked for repeatedly. The search may stop
// at the first larger id because the array is sorted; a miss returns -1 and leaves the remembered
// index alone.
int CCameraManager::FindIndex(int32_t id)
{
    if (m_lastFound >= 0 && m_lastFound < m_count && m_cameras[m_lastFound]->id == id) return m_lastFound;
    for (int i = 0; i < m_count; ++i) {
        if (m_cameras[i]->id > id) break;
        if (m_cameras[i]->id == id) return m_lastFound = i;
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id)
{
    const int index = FindIndex(id);
    return index >= 0 ? m_cameras[index] : nullptr;
}

// -1 switches the active camera off, while an id that names no camera leaves the current one
// active.
void CCameraManager::SetActive(int32_t id)
{
    if (id == -1) {
        m_active = nullptr;
        return;
    }
    if (CCamera* camera = GetCamera(id)) m_active = camera;
}

void CCameraManager::DestroyCamera(int32_t id)
{
    const int index = FindIndex(id);
    if (index < 0) return;
    // Cleared before the delete, so the active pointer never points at a freed camera.
    if (m_active == m_cameras[index]) m_active = nullptr;
    delete m_cameras[index];
    // Closes the gap by shifting, not by moving the last camera in, to keep the ids ascending.
    for (int i = index + 1; i < m_count; ++i) m_cameras[i - 1] = m_cameras[i];
    --m_count;
    m_lastFound = -1;
}

CCamera* CCameraManager::CreateFromView(const RoomView& view)
{
    CCamera* camera = CreateCamera();
    camera->viewX = view.x;
    camera->viewY = view.y;
    camera->viewWidth = view.width;
    camera->viewHeight = view.height;
    camera->speedX = float(view.hspeed);
    camera->speedY = float(view.vspeed);
    camera->borderX = float(view.hborder);
    camera->borderY = float(view.vborder);
    camera->angle = 0.0f;
    camera->target = view.follow;
    // Build2D reads the size and angle from the camera, so those fields must be filled in first.
    camera->Build2D(view.x + view.width * 0.5f, view.y + view.height * 0.5f);
    return camera;
}

// Copies the view and projection instead of rebuilding them, so matrices set directly carry over.
// The source pointer survives CreateCamera, since growing the array moves pointers and not
// cameras. The clone gets its own id.
CCamera* CCameraManager::CloneCamera(int32_t id)
{
    const CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CCamera* camera = CreateCamera();
    camera->viewX = source->viewX;
    camera->viewY = source->viewY;
    camera->viewWidth = source->viewWidth;
    camera->viewHeight = source->viewHeight;
    camera->speedX = source->speedX;
    camera->speedY = source->speedY;
    camera->borderX = source->borderX;
    camera->borderY = source->borderY;
    camera->angle = source->angle;
    camera->target = source->target;
    camera->beginScript = source->beginScript;
    camera->endScript = source->endScript;
    camera->updateScript = source->updateScript;
    camera->SetViewMat(source->view);
    camera->SetProjMat(source->projection);
    return camera;
}

void CCameraManager::CreateScriptInstance()
{
    if (!m_scriptInstance) m_scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
}

void CCameraManager::DeleteScriptInstance()
{
    delete m_scriptInstance;
    m_scriptInstance = nullptr;
}

// Ids start again at 0, so an id kept from before may come to name a different camera.
void CCameraManager::Clear()
{
    for (int i = 0; i < m_count; ++i) delete m_cameras[i];
    m_count = 0;
    m_nextId = 0;
    m_active = nullptr;
    m_scriptInstance = nullptr;
    m_lastFound = -1;
}

namespace {

// The order of these three tables is the order in the saved data. WriteState and ReadState both
// walk them, so adding or moving an entry changes the format.
Matrix4 CCamera::*const kSavedMatrices[] = {&CCamera::projection,        &CCamera::view,
                                            &CCamera::viewProjection,    &CCamera::inverseProjection,
                                            &CCamera::inverseView,       &CCamera::inverseViewProjection};
float CCamera::*const kSavedFloats[] = {&CCamera::viewX,   &CCamera::viewY,   &CCamera::viewWidth,
                                        &CCamera::viewHeight, &CCamera::speedX, &CCamera::speedY,
                                        &CCamera::borderX, &CCamera::borderY, &CCamera::angle};
int32_t CCamera::*const kSavedInts[] = {&CCamera::target, &CCamera::beginScript, &CCamera::endScript,
                                        &CCamera::updateScript};

} // namespace

// Each camera takes 113 values: a presence mark, the id, 6 x 16 matrix floats, 9 floats, 4
// integers and 2 flags. The active camera and the next id are not written.
void CCameraManager::WriteState(CGameStateStream* s) const
{
    s->WriteS32(m_count);
    for (int i = 0; i < m_count; ++i) {
        const CCamera* camera = m_cameras[i];
        s->WriteS32(1);
        s->WriteS32(camera->id);
        for (Matrix4 CCamera::*matrix : kSavedMatrices)
            for (float value : (camera->*matrix).m) s->WriteF32(value);
        for (float CCamera::*field : kSavedFloats) s->WriteF32(camera->*field);
        for (int32_t CCamera::*field : kSavedInts) s->WriteS32(camera->*field);
        s->WriteS32(camera->is2D ? 1 : 0);
        s->WriteS32(camera->viewChanged ? 1 : 0);
    }
}

// Destroys the cameras one by one because Clear would also restart the ids. If the data ends
// early, the cameras read so far stay. The products and is2D come from the data and are not worked
// out again.
void CCameraManager::ReadState(CGameStateStream* s)
{
    while (m_count > 0) DestroyCamera(m_cameras[0]->id);
    int32_t count = 0;
    if (!s->ReadCount(&count, 4)) return;
    for (int32_t i = 0; i < count; ++i) {
        int32_t present = 0;
        if (!s->ReadS32(&present)) return;
        // An absent camera is this one value, with no fields after it.
        if (present == 0) continue;
        auto* camera = new CCamera();
        bool ok = s->ReadS32(&camera->id);
        for (Matrix4 CCamera::*matrix : kSavedMatrices)
            for (float& value : (camera->*matrix).m) ok = ok && s->ReadF32(&value);
        for (float CCamera::*field : kSavedFloats) ok = ok && s->ReadF32(&(camera->*field));
        for (int32_t CCamera::*field : kSavedInts) ok = ok && s->ReadS32(&(camera->*field));
        int32_t is2D = 0, viewChanged = 0;
        ok = ok && s->ReadS32(&is2D) && s->ReadS32(&viewChanged);
        if (!ok) {
            delete camera;
            return;
        }
        camera->is2D = is2D != 0;
        camera->viewChanged = viewChanged != 0;
        // A camera saved without an id gets the next free one.
        if (camera->id == -1) camera->id = m_nextId++;
        // A second camera of one id could never be found: the later one is dropped.
        if (camera->id < 0 || camera->id == INT32_MAX || FindIndex(camera->id) >= 0) {
            // INT32_MAX is refused too, as the id + 1 below would overflow.
            delete camera;
            continue;
        }
        // Ids given out later stay above every id read.
        if (camera->id >= m_nextId) m_nextId = camera->id + 1;
        Append(camera);
    }
}

// The ids restart, so the new default camera gets id 0.
void Camera_ResetForLoad()
{
    g_CameraManager.Clear();
    Camera_CreateDefault();
}

void Camera_CreateDefault() { g_DefaultCameraId = g_CameraManager.CreateCamera()->id; }

// Points the default camera at an area, then makes it active and applies it at once. A 2D camera
// stores the area in its fields; otherwise only the matrices change, so a later Rebuild goes back
// to the stored fields. In that case width must not be zero.
void Camera_SetViewArea(float x, float y, float width, float height, float angle)
{
    CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
    if (!camera) return;
    const float centreX = x + width * 0.5f, centreY = y + height * 0.5f;
    if (camera->is2D) {
        camera->viewX = x;
        camera->viewY = y;
        camera->viewWidth = width;
        camera->viewHeight = height;
        camera->angle = angle;
        camera->Build2D(centreX, centreY);
    } else {
        Matrix4 matrix;
        LookAtCentre(&matrix, centreX, centreY, -width, angle);
        camera->SetViewMat(matrix);
        Matrix_BuildPerspective(&matrix, 1.0f, -height / width, 1.0f, 32000.0f);
        camera->SetProjMat(matrix);
    }
    g_CameraManager.SetActive(camera->id);
    camera->Apply();
}

// No active camera counts as 2D.
bool Camera_ActiveIs2D()
{
    const CCamera* camera = g_CameraManager.GetActive();
    return !camera || camera->is2D;
}

// The result is the combined view and projection, or its inverse. For an unknown id, out is left
// untouched.
bool Camera_GetMatrix(int32_t cameraId, bool inverse, float out[16])
{
    const CCamera* camera = g_CameraManager.GetCamera(cameraId);
    if (!camera) return false;
    std::memcpy(out, inverse ? camera->inverseViewProjection.m : camera->viewProjection.m, sizeof(float) * 16);
    return true;
}
