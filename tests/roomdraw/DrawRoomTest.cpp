// Drawing a room on the recording device: the order of the draw events through
// two views, the views published to the mouse mapping, the port scale and
// the application surface's upkeep.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_AppSurface.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Room/Room_Class.h"
#include "Host/Window/HostWindow.h"
#include "RoomGameFixture.h"
#include "support/BuiltinHarness.h"

namespace {

using vlpack::EventFunctionName;

constexpr int kDraw = 8;

// LoadAndStart registers a recorder for each draw subtype, loads and starts the game, then empties
// the order list, so a test sees only the events of its own DrawRoom calls.
class DrawRoomTest : public RoomGameTest {
protected:
    // A room with two views side by side and one instance of an object with every draw event.
    vlpack::GameDescription TwoViewGame()
    {
        vlpack::GameDescription game;
        std::vector<vlpack::ObjectEvent> events;
        // These eight subtypes are repeated in LoadAndStart. A subtype added to one list alone
        // would either run without being recorded or be recorded without ever running.
        for (int subtype : {0, 64, 72, 73, 74, 75, 76, 77}) events.push_back({kDraw, subtype});
        game.objects = {MakeObject("obj", events)};
        vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 50, 60)});
        room.width = 2000;
        room.height = 1000;
        room.flags = 1; // views enabled
        room.views[0].visible = true;
        room.views[0].viewX = 100;
        room.views[0].viewY = 50;
        // The view is half the port in both directions (160 x 240 onto 320 x 480), so one room
        // unit covers two port pixels. The mouse test relies on this ratio.
        room.views[0].viewWidth = 160;
        room.views[0].viewHeight = 240;
        room.views[0].portWidth = 320;
        room.views[0].portHeight = 480;
        // The copy has to come after every field of view 0 is set. View 1 then differs only in its
        // place in the room and its port, and the two ports together cover 640 x 480.
        room.views[1] = room.views[0];
        room.views[1].viewX = 1000;
        room.views[1].portX = 320;
        game.rooms = {room};
        return game;
    }
    void Record(int subtype)
    {
        // The view index is read when the event runs, not when it is registered, so an entry such
        // as "72@1" means that subtype 72 ran while view 1 was current.
        harness.On(EventFunctionName("obj", kDraw, subtype), [this, subtype](CInstance*, CInstance*, RValue*, int, RValue**) {
            order.push_back(std::to_string(subtype) + "@" + std::to_string(g_CurrentView));
        });
    }
    void LoadAndStart(const vlpack::GameDescription& game)
    {
        for (int subtype : {0, 64, 72, 73, 74, 75, 76, 77}) Record(subtype);
        // A failed assertion here returns from this helper only, and the calling test goes on, so
        // look at the first failure reported.
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        AppSurface_Init(640, 480);
        harness.Start();
        // Drops whatever was recorded while the game started.
        order.clear();
    }
    std::vector<std::string> order;
};

TEST_F(DrawRoomTest, DrawEventsRunInFrameOrderThroughEachVisibleView)
{
    LoadAndStart(TwoViewGame());
    DrawRoom();
    // Subtype 76 opens the frame once, 72, 0 and 73 repeat for each visible view, and the last
    // four run once with view index 7: 1 + 2 * 3 + 4 = 11 entries.
    const std::vector<std::string> expected = {"76@0", "72@0", "0@0",  "73@0", "72@1", "0@1",
                                               "73@1", "77@7", "74@7", "64@7", "75@7"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(g_CurrentView, 0);
    EXPECT_TRUE(Surface_Exists(Surface_GetApplicationSurface()));
    // An empty stack after the frame shows that each surface set as a target while drawing was
    // also taken off again.
    EXPECT_EQ(Surface_StackCount(), 0);
}

TEST_F(DrawRoomTest, ViewsEnabledButNoneVisibleStillRunPreDrawPostDrawAndGui)
{
    vlpack::GameDescription game = TwoViewGame();
    game.rooms[0].views[0].visible = game.rooms[0].views[1].visible = false;
    LoadAndStart(game);
    DrawRoom();
    // The per-view subtypes 72, 0 and 73 drop out because there is no view to run them for. The
    // other five still run, with the same view indices as in the two-view frame.
    const std::vector<std::string> expected = {"76@0", "77@7", "74@7", "64@7", "75@7"};
    EXPECT_EQ(order, expected);
    EXPECT_LT(g_PortScale.x, 0.0f); // the empty port extent is negative
}

TEST_F(DrawRoomTest, WithoutViewsTheWholeRoomIsDrawnOnceAsViewZero)
{
    vlpack::GameDescription game = TwoViewGame();
    // Clearing the flag turns views off for the room even though both views are still marked
    // visible. The closing events then report view 0 instead of 7.
    game.rooms[0].flags = 0;
    LoadAndStart(game);
    DrawRoom();
    const std::vector<std::string> expected = {"76@0", "72@0", "0@0", "73@0", "77@0", "74@0", "64@0", "75@0"};
    EXPECT_EQ(order, expected);
}

TEST_F(DrawRoomTest, InvisibleAndDestroyedInstancesRunNoDrawEvents)
{
    vlpack::GameDescription game = TwoViewGame();
    game.rooms[0].flags = 0;
    game.rooms[0].instances.push_back(Placed(0, 100002, 0, 0));
    LoadAndStart(game);
    harness.recordIds = true;
    CInstance* first = harness.FirstInstanceOf(0);
    ASSERT_NE(first, nullptr);
    first->visible = 0;
    DrawRoom();
    // With views off each of the eight subtypes runs once per drawn instance, so 8 entries mean
    // one instance and 16 would mean both.
    EXPECT_EQ(order.size(), 8u); // one instance left
    // Made visible again first, so that only the deletion mark can keep the instance out of the
    // second frame.
    first->visible = 1;
    first->markedForDeletion = 1;
    order.clear();
    DrawRoom();
    EXPECT_EQ(order.size(), 8u);
    first->markedForDeletion = 0;
}

// More instances than definitions: the draw events a child only inherits
// still run for each of its instances, and an object without draw events
// adds nothing.
TEST_F(DrawRoomTest, InheritedDrawEventsRunForEveryInstanceOfTheChildren)
{
    vlpack::GameDescription game;
    vlpack::Object parent = MakeObject("parent", {{kDraw, 72}, {kDraw, 73}});
    vlpack::Object child = MakeObject("child", {});
    // The parent is given by its index in game.objects, so the order of that list matters. The
    // child has no events of its own.
    child.parent = 0;
    game.objects = {parent, child, MakeObject("plain", {})};
    game.rooms = {MakeRoom("room", {Placed(1, 100001), Placed(1, 100002), Placed(2, 100003), Placed(1, 100004)})};
    // Handlers are registered under the parent's name only, yet self is the child instance. The
    // ids recorded therefore show whose turn it was.
    for (int subtype : {72, 73})
        harness.On(EventFunctionName("parent", kDraw, subtype), [this, subtype](CInstance* self, CInstance*, RValue*, int, RValue**) {
            order.push_back(std::to_string(subtype) + "#" + std::to_string(self->id));
        });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    AppSurface_Init(640, 480);
    harness.Start();
    order.clear();
    DrawRoom();
    // One subtype goes through all instances before the next begins. Instance 100003 is of the
    // plain object and is missing from both rounds.
    const std::vector<std::string> expected = {"72#100001", "72#100002", "72#100004",
                                               "73#100001", "73#100002", "73#100004"};
    EXPECT_EQ(order, expected);
}

TEST_F(DrawRoomTest, TheMouseMapsThroughEachViewsPort)
{
    LoadAndStart(TwoViewGame());
    DrawRoom();
    EXPECT_EQ(g_PortScale.x, 1.0f);
    EXPECT_EQ(g_PortScale.y, 1.0f);
    // window point, view, room point (ports 320 x 480 over views 160 x 240)
    struct Case {
        // Window point (100, 200) lies in port 0 and gives 100 + 100 / 2 = 150 and 50 + 200 / 2 =
        // 150. For (420, 200) the port's left edge comes off first: 1000 + (420 - 320) / 2 = 1050.
        // Window x 320 already belongs to view 1.
        int wx, wy, view, rx, ry;
    } cases[] = {{0, 0, 0, 100, 50}, {100, 200, 0, 150, 150}, {318, 478, 0, 259, 289},
                 {320, 0, 1, 1000, 50}, {420, 200, 1, 1050, 150}, {638, 478, 1, 1159, 289}};
    for (const Case& c : cases) {
        EXPECT_EQ(GR_Window_ViewAtPoint(c.wx, c.wy), c.view) << c.wx << "," << c.wy;
        int rx = 0, ry = 0;
        GR_Window_PointToRoom(c.wx, c.wy, &rx, &ry);
        EXPECT_EQ(rx, c.rx) << c.wx << "," << c.wy;
        EXPECT_EQ(ry, c.ry) << c.wx << "," << c.wy;
    }
}

TEST_F(DrawRoomTest, PortScaleTurnsPortsIntoSurfacePixels)
{
    LoadAndStart(TwoViewGame());
    // The ports span 640 x 480, so a surface of 1280 x 960 gives a scale of 2 each way.
    // View_UpdateAll works this out without a frame being drawn.
    g_AppSurface.requestedWidth = 1280;
    g_AppSurface.requestedHeight = 960;
    View_UpdateAll();
    EXPECT_EQ(g_PortScale.x, 2.0f);
    EXPECT_EQ(g_PortScale.y, 2.0f);
}

TEST_F(DrawRoomTest, PortsFarOutGiveTheirScaleWithoutOverflow)
{
    // A loaded save once carried ports whose ends overflowed an int.
    LoadAndStart(TwoViewGame());
    g_AppSurface.requestedWidth = 1280;
    g_AppSurface.requestedHeight = 960;
    CRoom* room = Room_Current();
    // The right end is 1493172224 + 1634027520 = 3127199744, above the int limit of 2147483647, so
    // the sum must be formed in a wider type.
    room->views[0]->portX = 1493172224;
    room->views[0]->portWidth = 1634027520;
    room->views[1]->portY = 2147483647;
    room->views[1]->portHeight = 2147483647;
    View_UpdateAll();
    // The extent runs from the leftmost port edge, now view 1's 320, to the farthest right end.
    // Vertically it starts at view 0's edge at 0, so nothing is subtracted there.
    EXPECT_FLOAT_EQ(g_PortScale.x, 1280.0f / (1493172224.0f + 1634027520.0f - 320.0f));
    EXPECT_FLOAT_EQ(g_PortScale.y, 960.0f / (2147483647.0f + 2147483647.0f));
}

TEST_F(DrawRoomTest, PortsFarOutAskForAWindowNoLargerThanTheDisplay)
{
    // A container once gave ports whose ends overflowed an int when the room started.
    LoadAndStart(TwoViewGame());
    CRoom* room = Room_Current();
    // The right end comes to 1075790048 + 1075789855 = 2151579903, just past the int limit,
    // although each number fits by itself.
    room->views[0]->portX = 1075790048;
    room->views[0]->portWidth = 1075789855;
    room->views[1]->portHeight = 2147483647;
    room->views[1]->portY = 2147483647;
    Room_SetWindowSize();
    int desktopWidth = 0, desktopHeight = 0;
    HostWindow_DesktopSize(&desktopWidth, &desktopHeight);
    // The limit is the smaller of the display and the desktop size. It is read at run time, so the
    // test does not depend on the machine's screen.
    EXPECT_EQ(g_D3D.screenWidth, std::min(GR_Display_GetWidth(), desktopWidth));
    EXPECT_EQ(g_D3D.screenHeight, std::min(GR_Display_GetHeight(), desktopHeight));
}

TEST_F(DrawRoomTest, AViewFollowsItsTargetInsideTheRoomAtItsSpeed)
{
    vlpack::GameDescription game = TwoViewGame();
    // The target can be named in two ways: view 0 follows by object index 0, view 1 by instance id
    // 100001. Both lead to the same instance.
    game.rooms[0].views[0].follow = 0;
    game.rooms[0].views[0].speedX = 10;
    game.rooms[0].views[1].follow = 100001;
    game.rooms[0].views[1].borderX = 100; // at least half the width: centred
    LoadAndStart(game);
    CInstance* instance = harness.FirstInstanceOf(0);
    ASSERT_NE(instance, nullptr);
    // The fraction matters: the target counts as x 900. Rounding to 901 would put the centred view
    // 1 at 821 instead of 820.
    instance->x = 900.7f;
    instance->y = 990.0f;
    View_UpdateAll();
    const CRoom* room = Room_Current();
    EXPECT_EQ(room->views[0]->x, 110.0f);  // wants 900 - 160 + 32, moves 10
    EXPECT_EQ(room->views[0]->y, 760.0f);  // kept inside the room: 1000 - 240
    EXPECT_EQ(room->views[1]->x, 820.0f);  // 900 - 80
    instance->markedForDeletion = 1;
    View_UpdateAll();
    EXPECT_EQ(room->views[1]->x, 820.0f);  // a target marked for deletion is not followed
    instance->markedForDeletion = 0;
}

TEST_F(DrawRoomTest, DisablingTheApplicationSurfaceFreesItAtTheNextFrame)
{
    LoadAndStart(TwoViewGame());
    DrawRoom();
    // The id is kept because the getter returns NoApplicationSurface once the surface has been
    // freed.
    const int id = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(id));
    g_AppSurface.enabled = false;
    DrawRoom();
    EXPECT_FALSE(Surface_Exists(id));
    EXPECT_EQ(Surface_GetApplicationSurface(), NoApplicationSurface);
    EXPECT_EQ(g_AppSurface.requestedWidth, 640);
}

// The switches scripts set through application_surface_enable and
// application_surface_draw_enable take effect at the next frame; a surface
// enabled again takes the size it had when it was disabled.
TEST_F(DrawRoomTest, TheApplicationSurfaceBuiltinsSwitchItAtTheNextFrame)
{
    using harness::Num;
    LoadAndStart(TwoViewGame());
    BuiltinHarness builtins({AppSurface_RegisterFunctions});
    for (const char* name : {"application_surface_enable", "application_surface_draw_enable",
                             "application_surface_is_enabled"}) {
        const char* registered = nullptr;
        BuiltinHandler handler = nullptr;
        // The starting values -1 and 0 differ from every expected result, so an entry that is not
        // filled in fails the checks below.
        int count = -1;
        uint8_t flag = 0;
        Function_GetEntry(builtins.IndexOf(name), &registered, &handler, &count, &flag);
        EXPECT_EQ(flag, 1) << name;
        EXPECT_EQ(count, std::string(name) == "application_surface_is_enabled" ? 0 : 1) << name;
    }
    EXPECT_EQ(builtins.Call("application_surface_is_enabled", {}).Real(), 1.0);
    DrawRoom();
    const int first = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(first));
    // Gives the surface a size unlike the 640 x 480 window, so the later checks can tell a
    // remembered size from the window's size.
    g_AppSurface.resizePending = true, g_AppSurface.pendingWidth = 320, g_AppSurface.pendingHeight = 200;
    DrawRoom();
    ASSERT_EQ(Surface_GetWidth(first), 320);

    // The argument is a number read as a switch: 0.4 counts as off and 0.6, further down, as on.
    BuiltinCall off = builtins.Call("application_surface_enable", {Num(0.4)});
    EXPECT_TRUE(off.Quiet());
    EXPECT_EQ(off.Kind(), KIND_UNDEFINED); // untouched
    EXPECT_EQ(builtins.Call("application_surface_is_enabled", {}).Real(), 0.0);
    EXPECT_TRUE(Surface_Exists(first)); // until the next frame
    DrawRoom();
    EXPECT_FALSE(Surface_Exists(first));
    EXPECT_EQ(g_AppSurface.requestedWidth, 640); // the window's size while disabled

    // Disabling again keeps the size saved while it was enabled.
    builtins.Call("application_surface_enable", {Num(0)});
    // The enabled state changes at once, but the surface itself is made by the DrawRoom that
    // follows.
    builtins.Call("application_surface_enable", {Num(0.6)});
    EXPECT_EQ(builtins.Call("application_surface_is_enabled", {}).Real(), 1.0);
    DrawRoom();
    const int second = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(second));
    // 320 x 200 is the size from before the first disable. The 640 requested while disabled and
    // the second disable have not replaced it.
    EXPECT_EQ(Surface_GetWidth(second), 320);
    EXPECT_EQ(Surface_GetHeight(second), 200);

    EXPECT_TRUE(g_AppSurface.autoDraw);
    // This switch shows in the state at once, without a frame in between.
    builtins.Call("application_surface_draw_enable", {Num(0)});
    EXPECT_FALSE(g_AppSurface.autoDraw);
    builtins.Call("application_surface_draw_enable", {Num(1)});
    EXPECT_TRUE(g_AppSurface.autoDraw);
}

} // namespace
