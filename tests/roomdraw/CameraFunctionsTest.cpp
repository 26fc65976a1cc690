// The camera_* and view_* built-ins called as compiled code calls them:
// registration order, argument-count messages, cameras made and changed by
// id, matrices through arrays, the default and active cameras, the room
// views' fields through the view built-ins, and the cameras of a saved game.
#include <cstring>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>

namespace {

using harness::Num;

// The tests call the camera and view built-ins by name through a harness, then check the returned
// value, the reported messages, or the state left in the camera manager, g_View and the current
// room's views. Matrix and Entries carry 16-number matrices into and out of the array values the
// built-ins use. Manager, default camera id, view state and current room are globals, so the
// fixture resets them around each test; expected ids such as 0 and 1 depend on that. The last two
// tests write the manager to a stream and read it back.
RValue Matrix(std::vector<double> values)
{
    RValue v;
    v.flags = 0;
    v.kind = KIND_ARRAY;
    v.pRefArray = RefArray_Create(&v);
    for (int32_t i = 0; i < int32_t(values.size()); ++i) {
        RValue element;
        RValue_SetReal(&element, values[size_t(i)]);
        Array_SetValue(&v, &element, i);
    }
    return v;
}

// Anything that is not an array with at least one row gives an empty vector, so a built-in that
// returned -1 fails the comparison in the test instead of being dereferenced. Only the first row
// is read.
std::vector<double> Entries(const BuiltinCall& call)
{
    std::vector<double> out;
    if (call.Kind() != KIND_ARRAY || !call.result.pRefArray || call.result.pRefArray->rowCount < 1) return out;
    const RefArrayRow& row = call.result.pRefArray->rows[0];
    for (int32_t i = 0; i < row.length; ++i) out.push_back(row.values[i].val);
    return out;
}

// Members are built before SetUp and destroyed after TearDown, so the built-ins are already
// registered with the harness when the globals are prepared, and the room is still alive when it
// is taken out of use.
class CameraFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing also restarts the ids at 0, which the tests count on when they name cameras by
        // number.
        g_CameraManager.Clear();
        // The default id is kept outside the manager and survives the loss of its camera, so it
        // needs its own reset.
        g_DefaultCameraId = -1;
        GR_View_Reset();
        Variable_InitBuiltins();
        room.width = 600;
        room.height = 400;
        // The view built-ins work on the views of the current room, so one must be set before they
        // are called.
        Room_SetCurrent(&room, 0);
    }
    void TearDown() override
    {
        // The global refers to the fixture's own room, so it is cleared before that room goes
        // away.
        Room_SetCurrent(nullptr, -1);
        Variable_FreeBuiltins();
        g_CameraManager.Clear();
        g_DefaultCameraId = -1;
    }
    // This drops any reported messages; tests that care about them use h.Call directly.
    double Real(const std::string& name, std::vector<RValue> args) { return h.Call(name, std::move(args)).Real(); }

    BuiltinHarness h{Camera_RegisterFunctions};
    CRoom room;
};

TEST_F(CameraFunctionsTest, The47BuiltinsRegisterInTheirOrder)
{
    const std::vector<std::string> expected = {
        "camera_create", "camera_create_view", "camera_destroy", "camera_apply", "camera_get_active",
        "camera_get_default", "camera_set_default", "camera_set_view_mat", "camera_set_proj_mat",
        "camera_set_update_script", "camera_set_begin_script", "camera_set_end_script", "camera_set_view_pos",
        "camera_set_view_size", "camera_set_view_speed", "camera_set_view_border", "camera_set_view_angle",
        "camera_set_view_target", "camera_get_view_mat", "camera_get_proj_mat", "camera_get_update_script",
        "camera_get_begin_script", "camera_get_end_script", "camera_get_view_x", "camera_get_view_y",
        "camera_get_view_width", "camera_get_view_height", "camera_get_view_speed_x", "camera_get_view_speed_y",
        "camera_get_view_border_x", "camera_get_view_border_y", "camera_get_view_angle", "camera_get_view_target",
        "view_get_camera", "view_get_visible", "view_get_xport", "view_get_yport", "view_get_wport",
        "view_get_hport", "view_get_surface_id", "view_set_camera", "view_set_visible", "view_set_xport",
        "view_set_yport", "view_set_wport", "view_set_hport", "view_set_surface_id"};
    // The two lists are compared whole, so an added, missing or moved name fails as well as a
    // misspelt one.
    EXPECT_EQ(h.Names(), expected);
}

TEST_F(CameraFunctionsTest, WrongArgumentCountsAreReportedAndDoNothing)
{
    struct Case {
        const char* name;
        int argc;
        const char* message; // null: no message
    };
    // camera_create_view sets a minimum of four arguments, while the other messages concern an
    // exact count. The two getters at the end accept surplus arguments without a report and return
    // -1 because no camera is active or default here.
    const Case cases[] = {
        {"camera_create", 1, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", 3, "camera_create_view() - must have at least 4 arguments"},
        {"camera_destroy", 0, "camera_destroy() - wrong number of arguments"},
        {"camera_set_view_pos", 2, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_get_view_border_y", 2, "camera_get_view_border_y() - wrong number of arguments"},
        {"camera_get_active", 3, nullptr},
        {"camera_get_default", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (int i = 0; i < c.argc; ++i) args.push_back(Num(0));
        const int before = g_CameraManager.Count();
        BuiltinCall call = h.Call(c.name, std::move(args));
        // A refused call returns -1, the same value a successful setter gives, so the messages and
        // the camera count have to be checked as well.
        EXPECT_EQ(call.Real(), -1.0);
        if (c.message)
            EXPECT_EQ(call.reports, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(call.Quiet());
        // For camera_create this shows that a surplus argument stops the camera from being made at
        // all.
        EXPECT_EQ(g_CameraManager.Count(), before);
    }
}

TEST_F(CameraFunctionsTest, ACameraMadeOverARectangleAppliesThatViewArea)
{
    const double id = Real("camera_create_view", {Num(0), Num(0), Num(640), Num(480)});
    ASSERT_EQ(id, 0.0);
    // With four arguments the remaining settings take their defaults: speeds and target of -1,
    // borders of 0.
    EXPECT_EQ(Real("camera_get_view_speed_x", {Num(id)}), -1.0);
    EXPECT_EQ(Real("camera_get_view_speed_y", {Num(id)}), -1.0);
    EXPECT_EQ(Real("camera_get_view_border_x", {Num(id)}), 0.0);
    EXPECT_EQ(Real("camera_get_view_target", {Num(id)}), -1.0);
    EXPECT_EQ(Real("camera_apply", {Num(id)}), -1.0);
    EXPECT_EQ(Real("camera_get_active", {}), -1.0) << "applying does not make a camera active";
    // Applying turns the camera's matrices back into a view area in g_View, hence the tolerances.
    const ViewArea& area = g_View.area;
    EXPECT_NEAR(area.x, 0.0f, 1e-3f);
    EXPECT_NEAR(area.y, 0.0f, 1e-3f);
    EXPECT_NEAR(area.width, 640.0f, 1e-2f);
    EXPECT_NEAR(area.height, 480.0f, 1e-2f);
    EXPECT_NEAR(area.angle, 0.0f, 1e-3f);

    // The optional settings in their order.
    const double second = Real("camera_create_view", {Num(10), Num(20), Num(300), Num(200), Num(30), Num(100001),
                                                      Num(4), Num(5), Num(60), Num(70)});
    // The six values after the rectangle are the angle 30, the target 100001, speeds 4 and 5, and
    // borders 60 and 70.
    EXPECT_EQ(second, 1.0);
    EXPECT_FLOAT_EQ(float(Real("camera_get_view_angle", {Num(second)})), 30.0f);
    EXPECT_EQ(Real("camera_get_view_target", {Num(second)}), 100001.0);
    EXPECT_EQ(Real("camera_get_view_speed_x", {Num(second)}), 4.0);
    EXPECT_EQ(Real("camera_get_view_speed_y", {Num(second)}), 5.0);
    EXPECT_EQ(Real("camera_get_view_border_x", {Num(second)}), 60.0);
    EXPECT_EQ(Real("camera_get_view_border_y", {Num(second)}), 70.0);
    Real("camera_apply", {Num(second)});
    // The getter returns the stored 30, but the applied area holds the opposite turn: 360 - 30 =
    // 330.
    EXPECT_NEAR(g_View.area.angle, 330.0f, 1e-2f);
}

TEST_F(CameraFunctionsTest, SettersChangeOnlyTheirFieldsAndGettersReadThem)
{
    const double id = Real("camera_create", {});
    // This is a copy and not a reference, so it can show later that the setters left the camera's
    // matrix alone.
    const Matrix4 before = g_CameraManager.GetCamera(int32_t(id))->view;
    // Setters have no useful result and return -1 even when they succeed.
    EXPECT_EQ(Real("camera_set_view_pos", {Num(id), Num(12.5), Num(-3)}), -1.0);
    Real("camera_set_view_size", {Num(id), Num(320), Num(240)});
    Real("camera_set_view_speed", {Num(id), Num(2), Num(3)});
    Real("camera_set_view_border", {Num(id), Num(40), Num(50)});
    Real("camera_set_view_angle", {Num(id), Num(15)});
    Real("camera_set_view_target", {Num(id), Num(7)});
    Real("camera_set_update_script", {Num(id), Num(3)});
    Real("camera_set_begin_script", {Num(id), Num(4)});
    Real("camera_set_end_script", {Num(id), Num(5)});
    const std::pair<const char*, double> expected[] = {
        {"camera_get_view_x", 12.5},       {"camera_get_view_y", -3},         {"camera_get_view_width", 320},
        {"camera_get_view_height", 240},   {"camera_get_view_speed_x", 2},    {"camera_get_view_speed_y", 3},
        {"camera_get_view_border_x", 40},  {"camera_get_view_border_y", 50},  {"camera_get_view_angle", 15},
        {"camera_get_view_target", 7},     {"camera_get_update_script", 3},   {"camera_get_begin_script", 4},
        {"camera_get_end_script", 5},
    };
    // Exact comparison works because each of these numbers, 12.5 included, is represented exactly
    // as a float.
    for (const auto& [name, value] : expected) EXPECT_EQ(Real(name, {Num(id)}), value) << name;
    const CCamera* camera = g_CameraManager.GetCamera(int32_t(id));
    // Setters store the new fields and raise this flag; they do not rebuild the matrices
    // themselves.
    EXPECT_TRUE(camera->viewChanged);
    EXPECT_EQ(0, std::memcmp(camera->view.m, before.m, sizeof before.m)) << "the matrices wait for the next rebuild";
    // A camera id that names no camera: -1, quietly.
    BuiltinCall missing = h.Call("camera_get_view_x", {Num(99)});
    // A result of -1 can thus mean a missing camera or a field that really is -1.
    EXPECT_EQ(missing.Real(), -1.0);
    EXPECT_TRUE(missing.Quiet());
}

TEST_F(CameraFunctionsTest, MatricesGoInAndOutThroughArraysOf16)
{
    const double id = Real("camera_create", {});
    std::vector<double> view(16, 0.0);
    // Indexes 0, 5, 10 and 15 are the diagonal, so this is the identity before the translation
    // goes into elements 12 and 13.
    for (int i = 0; i < 16; ++i) view[i] = i % 5 == 0 ? 1.0 : 0.0;
    view[12] = 30;
    view[13] = -40;
    BuiltinCall set = h.Call("camera_set_view_mat", {Num(id), Matrix(view)});
    EXPECT_TRUE(set.Quiet());
    EXPECT_EQ(Entries(h.Call("camera_get_view_mat", {Num(id)})), view);
    const CCamera* camera = g_CameraManager.GetCamera(int32_t(id));
    // Setting a view matrix also updates its inverse at once. With no rotation or scale, a
    // translation of 30 inverts to -30.
    EXPECT_FLOAT_EQ(camera->inverseView.m[12], -30.0f);

    BuiltinCall notArray = h.Call("camera_set_proj_mat", {Num(id), Num(4)});
    EXPECT_EQ(notArray.reports,
              std::vector<std::string>{"camera_set_proj_mat() - array invalid (has it been created properly?)"});
    // The 2.0 entries differ from the matrix already stored, so even a partial copy before the
    // refusal would be noticed below.
    BuiltinCall short15 = h.Call("camera_set_view_mat", {Num(id), Matrix(std::vector<double>(15, 2.0))});
    EXPECT_EQ(short15.reports, std::vector<std::string>{"camera_set_view_mat() - must be 16 entries in array"});
    EXPECT_EQ(Entries(h.Call("camera_get_view_mat", {Num(id)})), view) << "a refused matrix changes nothing";
    std::vector<double> identity(16, 0.0);
    for (int i = 0; i < 16; i += 5) identity[i] = 1.0;
    // The projection is still the identity a new camera starts with, which shows that the refused
    // non-array left it alone.
    EXPECT_EQ(Entries(h.Call("camera_get_proj_mat", {Num(id)})), identity);
}

TEST_F(CameraFunctionsTest, TheDefaultAndTheActiveCamera)
{
    // The default camera is made first and so gets id 0; the next one gets 1.
    Camera_CreateDefault();
    const double other = Real("camera_create", {});
    EXPECT_EQ(Real("camera_get_default", {}), 0.0);
    h.Call("camera_set_default", {Num(42)});
    EXPECT_EQ(Real("camera_get_default", {}), 0.0) << "an id without a camera keeps the old default";
    h.Call("camera_set_default", {Num(other)});
    EXPECT_EQ(Real("camera_get_default", {}), other);

    // This goes through the default camera, now id 1, and also makes it active, which camera_apply
    // does not do.
    Camera_SetViewArea(0, 0, 100, 100, 0);
    EXPECT_EQ(Real("camera_get_active", {}), other);
    EXPECT_EQ(Real("camera_destroy", {Num(other)}), -1.0);
    EXPECT_EQ(Real("camera_get_active", {}), -1.0) << "destroying the active camera leaves none active";
    EXPECT_EQ(Real("camera_get_default", {}), -1.0) << "the default id stays but names no camera";
    // The getter looks the id up in the manager and returns -1 when the camera is gone, while the
    // global still holds 1.
    EXPECT_EQ(g_DefaultCameraId, int32_t(other));
}

TEST_F(CameraFunctionsTest, ViewBuiltinsReadAndWriteTheRoomViews)
{
    EXPECT_TRUE(h.Call("view_set_xport", {Num(2), Num(33.6)}).Quiet());
    // Port values are stored as integers by rounding, not truncation: 33.6 becomes 34.
    EXPECT_EQ(room.views[2]->portX, 34);
    EXPECT_EQ(Real("view_get_xport", {Num(2)}), 34.0);
    h.Call("view_set_yport", {Num(3), Num(7)});
    h.Call("view_set_wport", {Num(3), Num(320)});
    h.Call("view_set_hport", {Num(3), Num(200)});
    h.Call("view_set_camera", {Num(3), Num(5)});
    h.Call("view_set_surface_id", {Num(3), Num(-1)});
    EXPECT_EQ(Real("view_get_yport", {Num(3)}), 7.0);
    EXPECT_EQ(Real("view_get_wport", {Num(3)}), 320.0);
    EXPECT_EQ(Real("view_get_hport", {Num(3)}), 200.0);
    // No camera exists in this test, so the view keeps the id 5 without checking that it names
    // one.
    EXPECT_EQ(Real("view_get_camera", {Num(3)}), 5.0);
    EXPECT_EQ(Real("view_get_surface_id", {Num(3)}), -1.0);

    // Visible: the nearest integer above 0.5.
    h.Call("view_set_visible", {Num(1), Num(0.6)});
    EXPECT_TRUE(room.views[1]->visible);
    EXPECT_EQ(Real("view_get_visible", {Num(1)}), 1.0);
    h.Call("view_set_visible", {Num(1), Num(0.4)});
    EXPECT_FALSE(room.views[1]->visible);

    // An index outside 0 to 7 addresses view 0.
    h.Call("view_set_xport", {Num(0), Num(11)});
    // View 0 was just given 11, so reading 11 through indexes 9 and -1 shows the fallback on both
    // sides of the range.
    EXPECT_EQ(Real("view_get_xport", {Num(9)}), 11.0);
    EXPECT_EQ(Real("view_get_xport", {Num(-1)}), 11.0);
    h.Call("view_set_wport", {Num(8), Num(99)});
    // The fallback holds for writing too: setting view 8 changes view 0.
    EXPECT_EQ(room.views[0]->portWidth, 99);
    // A setter without its value does nothing.
    h.Call("view_set_wport", {Num(0)});
    EXPECT_EQ(room.views[0]->portWidth, 99);
}

TEST_F(CameraFunctionsTest, CamerasOfASavedGameComeBackWithTheirIds)
{
    // The ids are now 0 for the default, 1 for a and 2 for b. Destroying 0 before saving leaves
    // ids that differ from list positions, so restoring by position would be caught.
    Camera_CreateDefault();
    const double a = Real("camera_create_view", {Num(10), Num(20), Num(300), Num(200), Num(30), Num(7)});
    const double b = Real("camera_create", {});
    // This leaves b with changed fields and matrices not yet rebuilt, a state the saved game must
    // preserve.
    Real("camera_set_view_pos", {Num(b), Num(5), Num(6)});
    Real("camera_destroy", {Num(0)});
    CGameStateStream out(256);
    g_CameraManager.WriteState(&out);
    const std::vector<uint8_t> bytes(out.Data(), out.Data() + out.Length());
    // The camera is copied by value because Clear below destroys the original.
    const CCamera saved = *g_CameraManager.GetCamera(int32_t(a));

    g_CameraManager.Clear();
    // These five cameras, ids 0 to 4, must be replaced and not merged: the count after reading is
    // 2.
    for (int i = 0; i < 5; ++i) g_CameraManager.CreateCamera();
    CGameStateStream in(bytes.data(), bytes.size());
    g_CameraManager.ReadState(&in);
    // Nothing left over means the reader consumed exactly what the writer produced.
    EXPECT_EQ(in.BytesLeft(), 0);
    ASSERT_EQ(g_CameraManager.Count(), 2);
    const CCamera* read = g_CameraManager.GetCamera(int32_t(a));
    ASSERT_NE(read, nullptr);
    // The derived matrix is compared byte for byte, since a has no pending change that would call
    // for a rebuild.
    EXPECT_EQ(0, std::memcmp(read->inverseViewProjection.m, saved.inverseViewProjection.m, sizeof saved.inverseViewProjection.m));
    EXPECT_EQ(read->viewX, 10.0f);
    EXPECT_EQ(read->angle, 30.0f);
    EXPECT_EQ(read->target, 7);
    EXPECT_TRUE(read->is2D);
    EXPECT_FALSE(read->viewChanged);
    const CCamera* moved = g_CameraManager.GetCamera(int32_t(b));
    ASSERT_NE(moved, nullptr);
    // The pending change of b comes back as well, unlike a, whose flag is clear.
    EXPECT_TRUE(moved->viewChanged);
    EXPECT_EQ(moved->viewY, 6.0f);
    EXPECT_EQ(g_CameraManager.GetActive(), nullptr);
    // Ids given out later stay above those read.
    EXPECT_GT(g_CameraManager.CreateCamera()->id, int32_t(b));
}

TEST_F(CameraFunctionsTest, ASavedCameraOfIdMinusOneTakesTheNextIdAndCutBytesStopTheRead)
{
    g_CameraManager.CreateCamera();
    g_CameraManager.CreateCamera();
    CGameStateStream out(256);
    g_CameraManager.WriteState(&out);
    std::vector<uint8_t> bytes(out.Data(), out.Data() + out.Length());
    // The first camera's id (after the count and its presence flag) becomes -1.
    for (int i = 8; i < 12; ++i) bytes[size_t(i)] = 0xFF;
    g_CameraManager.Clear();
    // These take ids 0, 1 and 2. Reading drops the cameras but does not restart the numbering, so
    // the saved camera with id -1 is given 3.
    for (int i = 0; i < 3; ++i) g_CameraManager.CreateCamera();
    CGameStateStream in(bytes.data(), bytes.size());
    g_CameraManager.ReadState(&in);
    ASSERT_EQ(g_CameraManager.Count(), 2);
    // The second saved camera has a valid id and keeps it.
    EXPECT_NE(g_CameraManager.GetCamera(1), nullptr);
    EXPECT_NE(g_CameraManager.GetCamera(3), nullptr) << "the next id after three cameras";

    // Cut in the middle of the second camera: the first is kept, nothing more.
    CGameStateStream cut(bytes.data(), bytes.size() - 10);
    // The manager still holds two cameras from the previous read; a count of 1 shows they were
    // dropped although this read breaks off early.
    g_CameraManager.ReadState(&cut);
    EXPECT_EQ(g_CameraManager.Count(), 1);
}

} // namespace
