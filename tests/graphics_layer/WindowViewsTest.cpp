// Mapping window points through the window/view table.
#include "GraphicsLayerFixture.h"

// Fixture that fixes both sides of the mapping by hand: a 640 x 480 client area and a 1280 x 960
// room, so that without views one window pixel is two room units. The tests then change
// g_WindowMapping, g_MainWindow and g_D3D directly and ask the GR_Window functions for the result,
// so a test that needs another state has to set it itself.
class WindowViewsTest : public GraphicsLayerTest {
protected:
    // The base class is set up first, then the device is started. A failed ASSERT_TRUE here ends
    // SetUp, and googletest then skips the test body.
    void SetUp() override
    {
        GraphicsLayerTest::SetUp();
        ASSERT_TRUE(Start(640, 480));
        GR_Window_InitViewTable();
        g_MainWindow.clientWidth = 640;
        g_MainWindow.clientHeight = 480;
        g_WindowMapping.hasRoom = true;
        g_WindowMapping.roomWidth = 1280;
        g_WindowMapping.roomHeight = 960;
        for (bool& visible : g_WindowMapping.viewVisible)
            visible = true;
    }
    // Slot 0: port (0, 0, 640, 480) showing view (100, 50, 320, 240).
    void OneView(float angle = 0.0f) { GR_Window_SetViewSlot(0, 0, 0, 640, 480, 100, 50, 320, 240, angle, -1, 0); }
    // The outputs start at -999, a value none of the mappings here gives, so a call that writes
    // nothing can be told from one that answers (0, 0).
    std::pair<int, int> ToRoom(int slot, int x, int y)
    {
        int rx = -999, ry = -999;
        GR_Window_PointToViewRoom(slot, x, y, &rx, &ry);
        return {rx, ry};
    }
};

TEST_F(WindowViewsTest, AWindowPointMapsThroughTheViewToTheRoom)
{
    OneView();
    // The port is twice the view's size: x = 100 + 320 * 320 / 640 = 260 and y = 50 + 240 * 240 /
    // 480 = 170.
    EXPECT_EQ(ToRoom(0, 320, 240), std::make_pair(260, 170));
    EXPECT_EQ(ToRoom(0, 0, 0), std::make_pair(100, 50));
    int wx, wy;
    // The way back: (260 - 100) * 640 / 320 = 320 and (170 - 50) * 480 / 240 = 240.
    GR_Window_RoomToViewPort(0, 260, 170, &wx, &wy);
    EXPECT_EQ(std::make_pair(wx, wy), std::make_pair(320, 240));
    // Unused or out-of-range slots leave the outputs untouched.
    EXPECT_EQ(ToRoom(1, 320, 240), std::make_pair(-999, -999));
    EXPECT_EQ(ToRoom(40, 320, 240), std::make_pair(-999, -999));
    // Unlike the mapping to the room, this direction writes its outputs even for a slot out of
    // range: they get the room point itself, rounded.
    GR_Window_RoomToViewPort(40, 12.5, 13.5, &wx, &wy);
    EXPECT_EQ(std::make_pair(wx, wy), std::make_pair(12, 14)); // halves to even
}

TEST_F(WindowViewsTest, ARotatedViewKeepsItsCentre)
{
    OneView(90.0f);
    EXPECT_EQ(ToRoom(0, 320, 240), std::make_pair(260, 170));
    // A quarter turn: moving right in the window moves along the view's y axis.
    const auto moved = ToRoom(0, 320 + 64, 240);
    // 64 window pixels are 32 view units, which a quarter turn moves from x to y. The test checks
    // that y changes but leaves the direction open.
    EXPECT_EQ(moved.first, 260);
    EXPECT_NE(moved.second, 170);
}

TEST_F(WindowViewsTest, TheHighestViewAnswersAndSurfaceViewsNever)
{
    OneView();
    GR_Window_SetViewSlot(3, 0, 0, 640, 480, 100, 50, 320, 240, 0, -1, 0);
    // Slots 0 and 3 are in use with a gap between them, and count is 2: it tells how many slots
    // are used, not where the last one lies.
    EXPECT_EQ(g_WindowViews.count, 2);
    EXPECT_EQ(GR_Window_ViewAtPoint(320, 240), 3);
    // A view with a surface of its own is passed over, so the search falls through to slot 0,
    // which covers the same port.
    g_WindowMapping.viewSurface[3] = 7;
    EXPECT_EQ(GR_Window_ViewAtPoint(320, 240), 0);
    g_WindowMapping.viewVisible[0] = false;
    EXPECT_EQ(GR_Window_ViewAtPoint(320, 240), -1);
    GR_Window_ClearViewSlot(3);
    EXPECT_EQ(g_WindowViews.count, 1);
    // Slot 0 is made visible again below, so the -1 comes from the missing room alone.
    g_WindowMapping.hasRoom = false;
    g_WindowMapping.viewVisible[0] = true;
    EXPECT_EQ(GR_Window_ViewAtPoint(320, 240), -1);
}

TEST_F(WindowViewsTest, WithoutViewsThePointIsScaledByTheRoomSize)
{
    int rx, ry;
    // 100 * 1280 / 640 = 200 and 50 * 960 / 480 = 100.
    GR_Window_PointToRoom(100, 50, &rx, &ry);
    EXPECT_EQ(std::make_pair(rx, ry), std::make_pair(200, 100));
    OneView();
    GR_Window_PointToRoom(320, 240, &rx, &ry);
    EXPECT_EQ(std::make_pair(rx, ry), std::make_pair(260, 170));
    // A point outside every view keeps the last view's mapping.
    GR_Window_SetViewSlot(0, 0, 0, 320, 240, 100, 50, 320, 240, 0, -1, 0);
    // The port is now 320 x 240 and shows a view of the same size, so the mapping is a plain
    // offset carried on past the port's edge: 600 + 100 = 700 and 400 + 50 = 450.
    GR_Window_PointToRoom(600, 400, &rx, &ry);
    EXPECT_EQ(std::make_pair(rx, ry), std::make_pair(700, 450));
    g_WindowMapping.hasRoom = false;
    GR_Window_PointToRoom(100, 50, &rx, &ry);
    EXPECT_EQ(std::make_pair(rx, ry), std::make_pair(100, 50));
}

TEST_F(WindowViewsTest, DeviceMiceMapThroughTheViews)
{
    OneView();
    Host::Event move;
    move.kind = Host::EventKind::MouseMove;
    move.x = 320;
    move.y = 240;
    GR_Window_HandleEvent(move);
    EXPECT_EQ(GR_Window_DeviceMouseRoomX(0), 260);
    EXPECT_EQ(GR_Window_DeviceMouseRoomY(0), 170);
    EXPECT_EQ(GR_Window_ViewMouseX(0), 260);
    EXPECT_EQ(GR_Window_ViewMouseY(5), 0); // a slot not in use
    // A device number out of range answers 0, as an unused view slot does, and not an error value.
    EXPECT_EQ(GR_Window_DeviceMouseRoomX(12), 0);
    EXPECT_EQ(GR_Window_DeviceMouseRoomY(-1), 0);
    g_WindowMapping.hasRoom = false;
    // No new event was sent, yet the answer changed from 260 to 320: the window position is what
    // is stored, and the mapping is applied when the value is read.
    EXPECT_EQ(GR_Window_DeviceMouseRoomX(0), 320);
}

TEST_F(WindowViewsTest, KeepAspectLetterboxesTheApplicationSurface)
{
    g_D3D.keepAspect = true;
    struct Case {
        int bw, bh, x1, y1, x2, y2;
    };
    // The 4:3 surface is centred in the spare space. At 800 x 480 it stays 640 wide with bars of
    // (800 - 640) / 2 = 80, at 640 x 600 it stays 480 high with bars of (600 - 480) / 2 = 60.
    const Case cases[] = {{800, 480, 80, 0, 720, 480}, {640, 600, 0, 60, 640, 540}, {640, 480, 0, 0, 640, 480}};
    for (const Case& c : cases) {
        g_D3D.backBufferWidth = c.bw;
        g_D3D.backBufferHeight = c.bh;
        int x1, y1, x2, y2;
        GR_Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
        EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{c.x1, c.y1, c.x2, c.y2})) << c.bw << "x" << c.bh;
    }
    // Letterboxed left and right in an 800 x 480 window: the bars are outside the surface.
    g_D3D.backBufferWidth = 800;
    g_D3D.backBufferHeight = 480;
    g_MainWindow.clientWidth = 800;
    OneView();
    // Window x 400 lies 400 - 80 = 320 pixels into the surface, the middle of the port, so the
    // room point is the one found without bars.
    EXPECT_EQ(ToRoom(0, 400, 240), std::make_pair(260, 170));
    g_D3D.keepAspect = false;
    int x1, y1, x2, y2;
    GR_Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 800);
}

TEST_F(WindowViewsTest, NewFormatGamesMapThroughTheCamera)
{
    g_GameHeader.newFormat = true;
    // Stands in for the camera system. It knows camera 4 alone and reports failure for other
    // numbers, which the last case of this test uses. The scale sits in elements 0 and 5, the
    // offset in 12 and 13.
    g_WindowMapping.cameraMatrix = [](int32_t camera, bool inverse, float out[16]) {
        if (camera != 4)
            return false;
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        // NDC to room: x = 160 nx + 260, y = 120 ny + 170 (and the inverse).
        out[0] = inverse ? 160.0f : 1.0f / 160.0f;
        out[5] = inverse ? 120.0f : 1.0f / 120.0f;
        out[12] = inverse ? 260.0f : -260.0f / 160.0f;
        out[13] = inverse ? 170.0f : -170.0f / 120.0f;
        out[15] = 1.0f;
        return true;
    };
    // The view rectangle is all zero, so the room point can come from camera 4's matrix alone.
    GR_Window_SetViewSlot(0, 0, 0, 640, 480, 0, 0, 0, 0, 0, -1, 4);
    EXPECT_EQ(ToRoom(0, 320, 240), std::make_pair(260, 170));
    // The port's corner is (1, 1) in NDC: 160 + 260 = 420 and 120 + 170 = 290.
    EXPECT_EQ(ToRoom(0, 640, 480), std::make_pair(420, 290));
    int wx, wy;
    GR_Window_RoomToViewPort(0, 420, 290, &wx, &wy); // a zero view size answers the rounded point
    EXPECT_EQ(std::make_pair(wx, wy), std::make_pair(420, 290));
    GR_Window_SetViewSlot(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, 4);
    // 420 / 160 - 260 / 160 = 1 and 290 / 120 - 170 / 120 = 1, which is the far corner of the
    // port.
    GR_Window_RoomToViewPort(0, 420, 290, &wx, &wy);
    EXPECT_EQ(std::make_pair(wx, wy), std::make_pair(640, 480));
    EXPECT_EQ(GR_Window_ViewAtPoint(320, 240), 0);
    // Without its camera the port point is the answer.
    GR_Window_SetViewSlot(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, 9);
    EXPECT_EQ(ToRoom(0, 100, 50), std::make_pair(100, 50));
}
