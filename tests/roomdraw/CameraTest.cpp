// Cameras and the GUI transform: the default camera re-targeted at a view
// area, applied angles and bounds, following, the manager's ids and active
// camera, the GUI scale and offsets and the letterbox of the application
// surface.
#include <cmath>

#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"

#include <gtest/gtest.h>

namespace {

// The tests build cameras directly or through the default camera, apply or update them, and read
// the outcome from the camera's fields, g_View and the view bounds; the last three check the GUI
// transform and the letterbox arithmetic. Camera manager, room, instance lists, device sizes and
// GUI settings are all globals, so SetUp and TearDown bracket each test with known values. Target
// makes instances that cameras can follow by id; the fixture owns them and must take them out of
// the id table before deleting them.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CameraManager.Clear();
        GR_View_Reset();
        room.width = 600;
        room.height = 400;
        Room_SetCurrent(&room, 0);
        Instance_SetRoomLists(&room.lists);
    }
    void TearDown() override
    {
        Room_SetCurrent(nullptr, -1);
        Instance_SetRoomLists(nullptr);
        for (CInstance* instance : made) {
            Instance_RemoveFromIdTable(instance->id);
            delete instance;
        }
        g_CameraManager.Clear();
        g_DefaultCameraId = -1;
        // Tests write straight into these three globals, so fresh default values are assigned to
        // keep one test's sizes out of the next.
        g_GuiSettings = GuiSettings();
        g_D3D = D3DState();
        g_WindowMapping = WindowMappingInputs();
    }
    CInstance* Target(float x, float y)
    {
        // Ids run from 100500 by the number already made, so several targets in one test do not
        // collide.
        auto* instance = new CInstance(x, y, 100500 + int32_t(made.size()), -1, false);
        instance->bboxDirty = 0;
        Instance_AddToIdTable(instance);
        // This list is what TearDown deletes from; an instance left out of it would leak and stay
        // in the id table.
        made.push_back(instance);
        return instance;
    }
    CRoom room;
    std::vector<CInstance*> made;
};

TEST_F(CameraTest, TheDefaultCameraAppliedOverAnAreaGivesThatViewArea)
{
    Camera_CreateDefault();
    // The default camera is re-aimed at the rectangle, applied and made active in one call.
    Camera_SetViewArea(0, 0, 640, 480, 0);
    const CCamera* camera = g_CameraManager.GetActive();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->id, g_DefaultCameraId);
    EXPECT_TRUE(camera->is2D);
    EXPECT_NEAR(g_View.area.x, 0.0f, 1e-3);
    EXPECT_NEAR(g_View.area.y, 0.0f, 1e-3);
    EXPECT_NEAR(g_View.area.width, 640.0f, 1e-3);
    EXPECT_NEAR(g_View.area.height, 480.0f, 1e-3);
    EXPECT_NEAR(g_View.area.angle, 0.0f, 1e-3);
    const ViewBounds& b = GR_D3D_GetViewBounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, 640);
    EXPECT_EQ(b.bottom, 480);
    // Clip x of -1 and 1 map to room x 0 and 640.
    float m[16];
    // The two checks together fix both elements at 320: -320 + 320 = 0 and 320 + 320 = 640.
    ASSERT_TRUE(Camera_GetMatrix(camera->id, true, m));
    EXPECT_NEAR(-1 * m[0] + m[12], 0.0f, 1e-3);
    EXPECT_NEAR(1 * m[0] + m[12], 640.0f, 1e-3);
}

TEST_F(CameraTest, AnAngleOf30IsAppliedAs330WithTheSameBounds)
{
    Camera_CreateDefault();
    Camera_SetViewArea(0, 0, 640, 480, 30);
    // The area read back from the matrices holds the opposite turn, 360 - 30 = 330.
    EXPECT_NEAR(g_View.area.angle, 330.0f, 1e-2);
    // This must be a copy: the getter returns a reference, and the next call recomputes the bounds
    // behind it.
    const ViewBounds turned = GR_D3D_GetViewBounds();
    GR_D3D_ComputeViewBounds(0, 0, 640, 480, 30);
    const ViewBounds& direct = GR_D3D_GetViewBounds();
    // The bounds are whole numbers reached by two different calculations, so they may differ by
    // one.
    EXPECT_NEAR(turned.left, direct.left, 1);
    EXPECT_NEAR(turned.bottom, direct.bottom, 1);
}

TEST_F(CameraTest, IdsGrowDestroyingClosesTheGapAndClearsTheActiveCamera)
{
    CCamera* a = g_CameraManager.CreateCamera();
    CCamera* b = g_CameraManager.CreateCamera();
    CCamera* c = g_CameraManager.CreateCamera();
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(c->id, 2);
    g_CameraManager.SetActive(1);
    EXPECT_EQ(g_CameraManager.GetActive(), b);
    g_CameraManager.SetActive(7); // no such camera: unchanged
    EXPECT_EQ(g_CameraManager.GetActive(), b);
    // Destroying the active camera leaves none active; no neighbour takes its place.
    g_CameraManager.DestroyCamera(1);
    EXPECT_EQ(g_CameraManager.GetActive(), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
    // Lookup is by id and not by position, so c is still 2 after the gap closes.
    EXPECT_EQ(g_CameraManager.GetCamera(2), c);
    // The freed id 1 is not handed out again.
    EXPECT_EQ(g_CameraManager.CreateCamera()->id, 3);
    EXPECT_EQ(g_CameraManager.Count(), 3);
}

TEST_F(CameraTest, WithoutTheDefaultCameraSetViewAreaDoesNothing)
{
    Camera_CreateDefault();
    const int32_t id = g_DefaultCameraId;
    g_CameraManager.DestroyCamera(id);
    EXPECT_EQ(g_DefaultCameraId, id);
    // The reset puts the width at -1, so finding -1 after the next call shows that nothing was
    // applied.
    GR_View_Reset();
    Camera_SetViewArea(0, 0, 100, 100, 0);
    EXPECT_EQ(g_View.area.width, -1.0f);
    EXPECT_EQ(g_CameraManager.GetActive(), nullptr);
}

TEST_F(CameraTest, AFollowingCameraCentresKeepsInsideTheRoomAndHonoursItsSpeed)
{
    // The half pixel is dropped before centring, which is why the result below is a whole 200.
    CInstance* target = Target(300.5f, 200.0f);
    RoomView view;
    view.x = 0;
    view.y = 0;
    view.width = 200;
    view.height = 100;
    view.hborder = 100; // at least half the width: centred
    // Here the border is less than half the height, so the view moves just enough to keep the
    // target 10 inside its lower edge.
    view.vborder = 10;
    // A speed of -1 sets no limit, so one Update covers the whole distance.
    view.hspeed = view.vspeed = -1;
    view.follow = target->id;
    CCamera* camera = g_CameraManager.CreateFromView(view);
    camera->Update();
    EXPECT_EQ(camera->viewX, 200.0f); // 300 - 100
    EXPECT_EQ(camera->viewY, 110.0f); // 200 + 10 - 100
    // The inverse view holds the eye, which sits at the middle of the view: 200 + 200 / 2 = 300.
    EXPECT_NEAR(camera->inverseView.m[12], 300.0f, 1e-3);

    // Wider than the room: placed at 600 - 800.
    camera->viewWidth = 800;
    camera->borderX = 0;
    camera->Update();
    EXPECT_EQ(camera->viewX, -200.0f);

    // A speed of 0 freezes the camera.
    camera->speedX = camera->speedY = 0;
    // The target is now well outside the view vertically, so only the zero speed can keep the
    // camera still.
    target->x = 10;
    target->y = 10;
    camera->Update();
    EXPECT_EQ(camera->viewX, -200.0f);
    EXPECT_EQ(camera->viewY, 110.0f);

    // A target marked for deletion is not followed.
    camera->speedX = camera->speedY = -1;
    // The speed limit is lifted again and the target is still at (10, 10), so following it would
    // pull viewY up from 110.
    target->markedForDeletion = 1;
    camera->Update();
    EXPECT_EQ(camera->viewY, 110.0f);
}

TEST_F(CameraTest, APerspectiveProjectionIsNot2DAndRebuildsIn3D)
{
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->viewWidth = 640;
    camera->viewHeight = 480;
    camera->Build3D(320, 240);
    EXPECT_FALSE(camera->is2D);
    // A non-zero element 11 makes w depend on depth, which is what marks the projection as
    // perspective.
    EXPECT_NE(camera->projection.m[11], 0.0f);
    EXPECT_NEAR(camera->inverseView.m[14], -640.0f, 1e-3); // the eye at z = -width
    camera->Apply();
    // For a camera that is not 2D the area comes from the room, 600 by 400, and not from the
    // camera's 640 by 480.
    EXPECT_EQ(g_View.area.width, 600.0f); // the room's size
    EXPECT_EQ(g_View.area.height, 400.0f);
}

TEST_F(CameraTest, TheGuiSizeScalesOverTheApplicationSurface)
{
    g_D3D.backBufferWidth = 1280;
    g_D3D.backBufferHeight = 960;
    g_GuiSettings.width = 320;
    g_GuiSettings.height = 240;
    GuiTransform t;
    // The scale is back buffer over GUI size, 1280 / 320 and 960 / 240, and the offsets are minus
    // half the back buffer. So GUI x 320 lands at 320 * 4 - 640 = 640.
    GUI_ComputeTransform(&t);
    EXPECT_EQ(t.scaleX, 4.0f);
    EXPECT_EQ(t.scaleY, 4.0f);
    EXPECT_EQ(t.offsetX, -640.0f);
    EXPECT_EQ(t.offsetY, -480.0f);
    // GUI (320, 240) lands at the bottom-right corner (centred window coordinates).
    EXPECT_EQ(320 * t.world.m[0] + t.world.m[12], 640.0f);
    EXPECT_EQ(240 * t.world.m[5] + t.world.m[13], 480.0f);
    EXPECT_EQ(t.world.m[14], 1.0f);
    // Window pixel (1280, 960) maps back to GUI (320, 240); (0, 0) to (0, 0).
    EXPECT_EQ(1280 * t.inverse.m[0] + t.inverse.m[12], 320.0f);
    EXPECT_EQ(960 * t.inverse.m[5] + t.inverse.m[13], 240.0f);
    EXPECT_EQ(t.inverse.m[12], 0.0f);
}

TEST_F(CameraTest, MaximiseModeAddsOffsetsUnlessTheyAreTheNoOffsetValue)
{
    g_D3D.backBufferWidth = 800;
    g_D3D.backBufferHeight = 600;
    g_GuiSettings.maximise = true;
    g_GuiSettings.scaleX = 2.0f;
    g_GuiSettings.offsetX = kGuiNoOffset;
    // Unlike kGuiNoOffset, -1 is an ordinary offset and is added: -600 / 2 - 1 = -301. The x
    // offset is skipped and stays at -800 / 2 = -400.
    g_GuiSettings.offsetY = -1.0f;
    GuiTransform t;
    GUI_ComputeTransform(&t);
    EXPECT_EQ(t.scaleX, 2.0f);
    EXPECT_EQ(t.offsetX, -400.0f);
    EXPECT_EQ(t.offsetY, -301.0f);
}

TEST_F(CameraTest, KeepAspectLetterboxesTheSurface)
{
    struct Case {
        float sw, sh, w, h;
        bool keep;
        float left, top, right, bottom;
    } cases[] = {
        {640, 480, 1280, 800, true, 106.666664f, 0, 1173.3334f, 800},
        {640, 480, 1280, 1200, true, 0, 120, 1280, 1080},
        {640, 480, 1280, 960, true, 0, 0, 1280, 960},
        {640, 480, 1280, 800, false, 0, 0, 1280, 800},
    };
    // The surface is 4:3. In 1280 by 800 it becomes 800 * 4 / 3 = 1066.67 wide, and half of the
    // remaining 213.33 goes on either side. In 1280 by 1200 it becomes 960 high, leaving bars of
    // 120. With keep off it fills the window. Right and bottom are edge positions, not sizes.
    for (const Case& c : cases) {
        float left, top, right, bottom;
        AppSurface_Letterbox(c.sw, c.sh, c.w, c.h, c.keep, &left, &top, &right, &bottom);
        EXPECT_NEAR(left, c.left, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(top, c.top, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(right, c.right, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(bottom, c.bottom, 1e-3) << c.w << "x" << c.h;
    }
}

} // namespace
