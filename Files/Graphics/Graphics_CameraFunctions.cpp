// The camera_* and view_* built-ins: cameras created, changed and queried by
// id, and the room views' ports, surfaces and cameras through the built-in
// view variables (an index outside 0 to 7 addresses view 0).
#include <cstdio>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Variable/Variable_Access.h"

namespace {

// The parameter names are part of the contract: the handler bodies and the generating macros below
// refer to result, argc and args directly. The two instance pointers stay unnamed because no
// handler here needs them.
#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

// "<name>() - wrong number of arguments" when argc differs from the count.
bool CountFits(const char* name, int argc, int expected)
{
    // The argument count must match exactly, so surplus arguments are refused as well. After a
    // mismatch the report may return, so callers must test the result and leave the arguments
    // alone.
    if (argc == expected) return true;
    char text[128];
    std::snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
    RuntimeError_Show(text, false);
    return false;
}

// The camera of the first argument after the count check; the result is -1
// first either way.
CCamera* CameraArg(RValue& result, const char* name, int argc, int expected, RValue* args)
{
    // Stored before the checks, so each early exit leaves a number in the result. Handlers that
    // only act on the camera leave this -1 in place on success too, so scripts can't read it as a
    // failure sign.
    RValue_SetReal(&result, -1.0);
    if (!CountFits(name, argc, expected)) return nullptr;
    // args[0] is read only once the count fits, so expected must be at least 1. Callers have to
    // test the pointer: null means either a wrong count, already reported, or an id for which the
    // manager gave no camera.
    return g_CameraManager.GetCamera(OBGI32(args, 0));
}

HANDLER(F_CameraCreate)
{
    // The result stays -1 when the call is refused. Otherwise the script gets the id, never the
    // pointer, since the manager keeps ownership of the camera.
    RValue_SetReal(&result, -1.0);
    if (argc != 0) {
        RuntimeError_Show("camera_create() - doesn't take any arguments", false);
        return;
    }
    RValue_SetReal(&result, g_CameraManager.CreateCamera()->id);
}

HANDLER(F_CameraCreateView)
{
    RValue_SetReal(&result, -1.0);
    // Checked before the camera is made, so a refused call leaves no stray camera in the manager.
    if (argc < 4) {
        RuntimeError_Show("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->viewX = OBGF(args, 0);
    camera->viewY = OBGF(args, 1);
    camera->viewWidth = OBGF(args, 2);
    camera->viewHeight = OBGF(args, 3);
    // Arguments past the fourth are optional and each is tested by its position. With six
    // arguments, for example, angle and target are read, both speeds become -1 and both borders 0.
    // The speeds thus default to -1 here, while a plain new camera starts with 0.
    camera->angle = argc > 4 ? OBGF(args, 4) : 0.0f;
    camera->target = argc > 5 ? OBGI32(args, 5) : -1;
    camera->speedX = argc > 6 ? OBGF(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? OBGF(args, 7) : -1.0f;
    camera->borderX = argc > 8 ? OBGF(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? OBGF(args, 9) : 0.0f;
    // Comes last because the rebuild needs the fields stored above. It takes the centre rather
    // than the corner: x 100 with width 640 gives 420.
    camera->Rebuild(camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
    RValue_SetReal(&result, camera->id);
}

HANDLER(F_CameraDestroy)
{
    // The lookup only proves that the camera exists; the manager then removes it by id, and the
    // pointer must not be used after that.
    if (CameraArg(result, "camera_destroy", argc, 1, args)) g_CameraManager.DestroyCamera(OBGI32(args, 0));
}

HANDLER(F_CameraApply)
{
    if (CCamera* camera = CameraArg(result, "camera_apply", argc, 1, args)) camera->Apply();
}

HANDLER(F_CameraGetActive)
{
    // No count check here: surplus arguments are ignored, and -1 stands for having no active
    // camera.
    const CCamera* camera = g_CameraManager.GetActive();
    RValue_SetReal(&result, camera ? camera->id : -1);
}

HANDLER(F_CameraGetDefault)
{
    // The stored id can outlive its camera, because destroying a camera here does not touch
    // g_DefaultCameraId. The lookup turns such an id into -1.
    RValue_SetReal(&result, g_CameraManager.GetCamera(g_DefaultCameraId) ? g_DefaultCameraId : -1);
}

HANDLER(F_CameraSetDefault)
{
    // Returns without a report when the argument is missing, and leaves the result as the caller
    // set it up.
    if (argc < 1) return;
    const int32_t id = OBGI32(args, 0);
    // An unknown id is ignored, so the previous default stays in force.
    if (g_CameraManager.GetCamera(id)) g_DefaultCameraId = id;
}

// The 16 entries of the array's first row, or false after the report.
bool ReadMatrix(const char* name, RValue* value, Matrix4* out)
{
    char text[128];
    // The kind is tested before the array pointer, which has meaning only for an array value. Both
    // failure paths return before the copy, so out is untouched when false comes back.
    if (value->kind != KIND_ARRAY || value->pRefArray == nullptr) {
        std::snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
        RuntimeError_Report(text, false);
        return false;
    }
    const RefArray* array = value->pRefArray;
    // The row count is tested first because rows[0] is read right after it. The length must be
    // exactly 16, so 17 entries fail too, while further rows are ignored.
    if (array->rowCount < 1 || array->rows[0].length != 16) {
        std::snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
        RuntimeError_Report(text, false);
        return false;
    }
    // Elements go over in index order and are narrowed from double to single precision.
    for (int i = 0; i < 16; ++i) out->m[i] = float(RValue_ToReal(&array->rows[0].values[i]));
    return true;
}

HANDLER(F_CameraSetViewMat)
{
    // Holds usable values only after ReadMatrix returned true. The matrix then goes in through the
    // camera's setter rather than the field, because the inverse and the combined matrices have to
    // follow it.
    Matrix4 matrix;
    if (CCamera* camera = CameraArg(result, "camera_set_view_mat", argc, 2, args))
        if (ReadMatrix("camera_set_view_mat", &args[1], &matrix)) camera->SetViewMat(matrix);
}

HANDLER(F_CameraSetProjMat)
{
    Matrix4 matrix;
    if (CCamera* camera = CameraArg(result, "camera_set_proj_mat", argc, 2, args))
        if (ReadMatrix("camera_set_proj_mat", &args[1], &matrix)) camera->SetProjMat(matrix);
}

// One body for the fields that hold a single integer. The value is stored as given, and -1 puts
// back the state a new camera starts with.
#define SCRIPT_SETTER(handler, name, field)                                                                           \
    HANDLER(handler)                                                                                                  \
    {                                                                                                                 \
        if (CCamera* camera = CameraArg(result, name, argc, 2, args)) camera->field = OBGI32(args, 1);                \
    }

// The view target shares the setter of the scripts because it is also one integer. None of these
// four touches viewChanged.
SCRIPT_SETTER(F_CameraSetUpdateScript, "camera_set_update_script", updateScript)
SCRIPT_SETTER(F_CameraSetBeginScript, "camera_set_begin_script", beginScript)
SCRIPT_SETTER(F_CameraSetEndScript, "camera_set_end_script", endScript)
SCRIPT_SETTER(F_CameraSetViewTarget, "camera_set_view_target", target)

#define PAIR_SETTER(handler, name, first, second, changes)                                                            \
    HANDLER(handler)                                                                                                  \
    {                                                                                                                 \
        if (CCamera* camera = CameraArg(result, name, argc, 3, args)) {                                               \
            camera->first = OBGF(args, 1);                                                                            \
            camera->second = OBGF(args, 2);                                                                           \
            if (changes) camera->viewChanged = true;                                                                  \
        }                                                                                                             \
    }

PAIR_SETTER(F_CameraSetViewPos, "camera_set_view_pos", viewX, viewY, true)
PAIR_SETTER(F_CameraSetViewSize, "camera_set_view_size", viewWidth, viewHeight, true)
PAIR_SETTER(F_CameraSetViewSpeed, "camera_set_view_speed", speedX, speedY, false)
PAIR_SETTER(F_CameraSetViewBorder, "camera_set_view_border", borderX, borderY, false)

HANDLER(F_CameraSetViewAngle)
{
    if (CCamera* camera = CameraArg(result, "camera_set_view_angle", argc, 2, args)) {
        camera->angle = OBGF(args, 1);
        // Position, size and angle raise this flag, while speed and border do not. The matrices
        // are not rebuilt at this point, so a script that reads them straight afterwards still
        // gets the earlier ones.
        camera->viewChanged = true;
    }
}

// The member pointer is a template argument, so view and projection share one body and the field
// is chosen at compile time.
template <Matrix4 CCamera::*Field>
void GetMatrix(RValue& result, const char* name, int argc, RValue* args)
{
    if (const CCamera* camera = CameraArg(result, name, argc, 1, args)) {
        // Only reached with a camera, so a failed call keeps the plain -1 and scripts can tell it
        // from an array. The old value is released before kind and pointer are overwritten.
        RValue_Release(&result);
        result.flags = 0;
        result.kind = KIND_ARRAY;
        result.pRefArray = RefArray_Create(&result);
        // The last element first, so the row grows once.
        for (int32_t i = 16; i-- > 0;) {
            RValue element;
            // Element i of the array is m[i], the same order ReadMatrix uses, so an array fetched
            // here can be handed back to the matching setter unchanged.
            RValue_SetReal(&element, (camera->*Field).m[i]);
            Array_SetValue(&result, &element, i);
        }
    }
}

HANDLER(F_CameraGetViewMat) { GetMatrix<&CCamera::view>(result, "camera_get_view_mat", argc, args); }
HANDLER(F_CameraGetProjMat) { GetMatrix<&CCamera::projection>(result, "camera_get_proj_mat", argc, args); }

// Integer and float fields both widen to double. A float keeps its single precision, so an angle
// set to 0.1 reads back as about 0.1000000015.
#define GETTER(handler, name, field)                                                                                  \
    HANDLER(handler)                                                                                                  \
    {                                                                                                                 \
        if (const CCamera* camera = CameraArg(result, name, argc, 1, args)) RValue_SetReal(&result, camera->field);   \
    }

GETTER(F_CameraGetUpdateScript, "camera_get_update_script", updateScript)
GETTER(F_CameraGetBeginScript, "camera_get_begin_script", beginScript)
GETTER(F_CameraGetEndScript, "camera_get_end_script", endScript)
GETTER(F_CameraGetViewX, "camera_get_view_x", viewX)
GETTER(F_CameraGetViewY, "camera_get_view_y", viewY)
GETTER(F_CameraGetViewWidth, "camera_get_view_width", viewWidth)
GETTER(F_CameraGetViewHeight, "camera_get_view_height", viewHeight)
GETTER(F_CameraGetViewSpeedX, "camera_get_view_speed_x", speedX)
GETTER(F_CameraGetViewSpeedY, "camera_get_view_speed_y", speedY)
GETTER(F_CameraGetViewBorderX, "camera_get_view_border_x", borderX)
GETTER(F_CameraGetViewBorderY, "camera_get_view_border_y", borderY)
GETTER(F_CameraGetViewAngle, "camera_get_view_angle", angle)
GETTER(F_CameraGetViewTarget, "camera_get_view_target", target)

// The view built-ins go through the built-in view variables with the view
// index as the array index, so they read and write what scripts see there.
const BuiltinVariable* ViewVariable(const char* name) { return Variable_BuiltinEntry(Variable_FindBuiltin(name)); }

// Missing arguments are never read: such a call does nothing.
template <const char* Name>
void GetView(RValue& result, int argc, RValue* args)
{
    // Looked up by name on each call. If the variable or its getter is absent, the result is left
    // as it was. The getter runs with a null instance, since these variables belong to the room's
    // views and not to an object.
    const BuiltinVariable* variable = ViewVariable(Name);
    if (argc >= 1 && variable && variable->getter) variable->getter(nullptr, OBGI32(args, 0), &result);
}

template <const char* Name>
void SetView(int argc, RValue* args)
{
    const BuiltinVariable* variable = ViewVariable(Name);
    // Two arguments are required because args[1] is passed by address. The value goes over
    // unconverted, which leaves its interpretation to the variable's own setter.
    if (argc >= 2 && variable && variable->setter) variable->setter(nullptr, OBGI32(args, 0), &args[1]);
}

// Named arrays because a string literal can't be a template argument, whereas the address of an
// array with static storage can.
constexpr char kViewCamera[] = "view_camera";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXPort[] = "view_xport";
constexpr char kViewYPort[] = "view_yport";
constexpr char kViewWPort[] = "view_wport";
constexpr char kViewHPort[] = "view_hport";
constexpr char kViewSurface[] = "view_surface_id";

// Makes both handlers from one variable name, so a getter and its setter can't drift apart. The
// setter handler writes nothing to the result.
#define VIEW_PAIR(getter, setter, name)                                                                               \
    HANDLER(getter) { GetView<name>(result, argc, args); }                                                            \
    HANDLER(setter) { SetView<name>(argc, args); }

VIEW_PAIR(F_ViewGetCamera, F_ViewSetCamera, kViewCamera)
VIEW_PAIR(F_ViewGetVisible, F_ViewSetVisible, kViewVisible)
VIEW_PAIR(F_ViewGetXPort, F_ViewSetXPort, kViewXPort)
VIEW_PAIR(F_ViewGetYPort, F_ViewSetYPort, kViewYPort)
VIEW_PAIR(F_ViewGetWPort, F_ViewSetWPort, kViewWPort)
VIEW_PAIR(F_ViewGetHPort, F_ViewSetHPort, kViewHPort)
VIEW_PAIR(F_ViewGetSurfaceId, F_ViewSetSurfaceId, kViewSurface)

struct Entry {
    const char* name;
    BuiltinHandler handler;
    // Handed to Function_Add next to the handler. It does not replace the checks in the handlers,
    // which test argc themselves.
    int argumentCount;
};

// Each handler above becomes reachable only through its row here. camera_create_view is listed
// with 4, its minimum, although the handler reads up to ten arguments.
const Entry kFunctions[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGetCamera, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGetXPort, 1},
    {"view_get_yport", F_ViewGetYPort, 1},
    {"view_get_wport", F_ViewGetWPort, 1},
    {"view_get_hport", F_ViewGetHPort, 1},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1},
    {"view_set_camera", F_ViewSetCamera, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSetXPort, 2},
    {"view_set_yport", F_ViewSetYPort, 2},
    {"view_set_wport", F_ViewSetWPort, 2},
    {"view_set_hport", F_ViewSetHPort, 2},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2},
};

} // namespace

// Walks the table once, so a new built-in needs only a handler and a row.
void Camera_RegisterFunctions()
{
    for (const Entry& entry : kFunctions) Function_Add(entry.name, entry.handler, entry.argumentCount, 0);
}
