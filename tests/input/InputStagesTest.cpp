// The keyboard and mouse stages of the step on a room fixture: which events
// run, in which order, and for which instances.
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Window/HostWindow.h"
#include "input/InputRoom.h"
#include "motion/MotionTestSupport.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs whole game frames through the harness and compares, in order, which input event functions
// were called. A test describes its objects with Object, which also registers their event names,
// and Load then starts the game and runs a first frame. Raw input goes in through the IO_On calls,
// and Frame runs one step and returns the registered names that were called. Input has to follow
// Load, whose own frame would otherwise use it up. The main window state is a global shared
// between tests, so the fixture resets it at the end.
constexpr int ev_keyboard = 5, ev_mouse = 6, ev_keypress = 9, ev_keyrelease = 10;

class InputStagesTest : public ::testing::Test {
protected:
    InputStagesTest() : mode(false, false)
    {
        HostWindow_Init(Host::WindowBackend::Null);
        // Corners 0 and 15 cover the same 16 x 16 area as the sprite facts in InputRoom_Load: an
        // instance at (100, 100) takes the pixels 100 to 115 on both axes.
        sprites.Add(1, 0, 0, 15, 15, 0, 0);
        // Without a visible window the step runs no mouse events, so every mouse test depends on
        // this.
        g_MainWindow.visible = true;
    }
    ~InputStagesTest() override
    {
        // The game ends while the input state and the window still exist; they are taken down
        // after it.
        harness.End();
        IO_Shutdown();
        // Puts back the default size and visibility, so that a test that hides the window does not
        // affect the next one.
        g_MainWindow = MainWindowState();
        HostWindow_Shutdown();
    }
    void Load(vlpack::GameDescription game)
    {
        game.options.flags = mode.OptionFlags(game.options.flags);
        // A fatal assertion returns from the enclosing function without a value, so Load has to be
        // void.
        ASSERT_TRUE(InputRoom_Load(harness, game)) << harness.Error();
        IO_Init();
        harness.Start();
        // Calls are recorded as bare function names, the form Name returns. A test that needs
        // instance ids turns this on again after Load.
        harness.recordIds = false;
        // The first step after IO_Init drops the input that came before it. Running it here means
        // that input sent after Load reaches the first Frame.
        harness.RunFrames(1);
        harness.calls.clear();
    }
    // The calls of one frame, keeping only the input events.
    std::vector<std::string> Frame()
    {
        harness.calls.clear();
        harness.RunFrames(1);
        std::vector<std::string> kept;
        // Call order and repeats are kept, so two instances running the same event give two
        // entries. A call whose name is not in events is left out, which hides create, step and
        // other events the tests do not ask about.
        for (const std::string& call : harness.calls)
            if (std::find(events.begin(), events.end(), call) != events.end())
                kept.push_back(call);
        return kept;
    }
    // Gives the event's function name and registers it for Frame, once, so a test can use it
    // freely while writing its expected list.
    std::string Name(const std::string& object, int kind, int subtype)
    {
        std::string name = vlpack::EventFunctionName(object, kind, subtype);
        if (std::find(events.begin(), events.end(), name) == events.end())
            events.push_back(name);
        return name;
    }
    vlpack::Object Object(const std::string& name, std::vector<std::pair<int, int>> list, int sprite = -1)
    {
        std::vector<vlpack::ObjectEvent> objectEvents;
        for (auto [kind, subtype] : list) {
            objectEvents.push_back({kind, subtype});
            // Registering while the object is built means that Frame also reports an event the
            // test did not expect, instead of filtering it out.
            Name(name, kind, subtype);
        }
        vlpack::Object object = MakeObject(name, objectEvents);
        object.sprite = sprite;
        return object;
    }

    // Members are destroyed in reverse order, so the collision mode outlives the harness that runs
    // under it.
    CollisionModeScope mode;
    GameHarness harness;
    // After the harness: the test sprites' collision facts replace the sprite table's.
    TestSprites sprites;
    // The names Frame lets through. Tests that record ids replace the list with "name:id" entries,
    // since bare names no longer match.
    std::vector<std::string> events;
};

// Subtype 0 stands for no key and 1 for any key. The 65 events of all three kinds come before
// these two, and for each kind exactly one of 0 and 1 runs: in the first frame with 65 down,
// keyboard and keypress give 1 while keyrelease gives 0.
TEST_F(InputStagesTest, AHeldKeyGivesKeyboardEachStepPressOnceAndReleaseAtTheEnd)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_keys", {{ev_keyboard, 65}, {ev_keypress, 65}, {ev_keyrelease, 65}, {ev_keyboard, 0},
                                        {ev_keypress, 0}, {ev_keyrelease, 0}, {ev_keyboard, 1}, {ev_keypress, 1},
                                        {ev_keyrelease, 1}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);
    auto n = [&](int kind, int subtype) { return Name("obj_keys", kind, subtype); };

    EXPECT_EQ(Frame(), (std::vector<std::string>{n(ev_keyboard, 0), n(ev_keypress, 0), n(ev_keyrelease, 0)}));
    IO_OnKeyDown(65, false);
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(ev_keyboard, 65), n(ev_keypress, 65), n(ev_keyboard, 1),
                                                 n(ev_keypress, 1), n(ev_keyrelease, 0)}));
    // A repeat message keeps the key held but is no new press, so the keypress event falls back to
    // subtype 0.
    IO_OnKeyDown(65, true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(ev_keyboard, 65), n(ev_keyboard, 1), n(ev_keypress, 0),
                                                 n(ev_keyrelease, 0)}));
    // No message arrived for this frame; the key counts as held until its key-up.
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(ev_keyboard, 65), n(ev_keyboard, 1), n(ev_keypress, 0),
                                                 n(ev_keyrelease, 0)}));
    // In the release step the key is no longer down: keyboard gives 0 and keyrelease gives 65 and
    // 1.
    IO_OnKeyUp(65);
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(ev_keyrelease, 65), n(ev_keyboard, 0), n(ev_keypress, 0),
                                                 n(ev_keyrelease, 1)}));
}

// Both keys are held in the same step, so the missing event for 7 comes from its number and not
// from its timing.
TEST_F(InputStagesTest, KeysBelowEightGetNoEventOfTheirOwn)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_low", {{ev_keyboard, 7}, {ev_keyboard, 8}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);
    IO_OnKeyDown(7, false);
    IO_OnKeyDown(8, false);
    EXPECT_EQ(Frame(), (std::vector<std::string>{Name("obj_low", ev_keyboard, 8)}));
}

// The instances for a key are settled before its events run. The child made during key 65 misses
// that key but is found for key 66 in the same step.
TEST_F(InputStagesTest, AnInstanceCreatedByAKeyEventWaitsForTheNextKeyOfTheStep)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_spawner", {{ev_keyboard, 65}}), Object("obj_child", {{ev_keyboard, 65}, {ev_keyboard, 66}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    int created = 0;
    harness.On(vlpack::EventFunctionName("obj_spawner", ev_keyboard, 65), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        // Key 65 stays held, so the handler runs in both frames; the counter keeps the second one
        // from adding another child.
        if (created++ == 0)
            Command_CreateInstance(1, 0, 0);
    });
    Load(game);
    IO_OnKeyDown(65, false);
    IO_OnKeyDown(66, false);
    EXPECT_EQ(Frame(), (std::vector<std::string>{Name("obj_spawner", ev_keyboard, 65), Name("obj_child", ev_keyboard, 66)}));
    // The child now exists when the step begins and gets both keys, after the older spawner.
    EXPECT_EQ(Frame(), (std::vector<std::string>{Name("obj_spawner", ev_keyboard, 65), Name("obj_child", ev_keyboard, 65),
                                                 Name("obj_child", ev_keyboard, 66)}));
}

TEST_F(InputStagesTest, StagesRunKeyboardThenMouseThenGlobalMouse)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_all", {{ev_keypress, 65}, {ev_keyrelease, 66}, {ev_keyboard, 65}, {ev_mouse, 4},
                                       {ev_mouse, 12}, {ev_mouse, 53}, {ev_mouse, 0}, {ev_mouse, 50}, {ev_mouse, 7},
                                       {ev_mouse, 13}, {ev_mouse, 56}, {ev_mouse, 60}},
                           1)};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 100, 100)})};
    Load(game);
    auto n = [&](int kind, int subtype) { return Name("obj_all", kind, subtype); };
    IO_OnMouseMove(105, 105);
    IO_OnKeyDown(66, false);
    // Lets the press of 66 pass in a frame of its own, so that the next one sees just its release.
    Frame();
    IO_OnKeyDown(65, false);
    IO_OnKeyUp(66);
    IO_OnMouseDown(1, 105, 105);
    IO_OnWheelUp();
    // Old format: the held-button events come before the press events.
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(ev_keyboard, 65), n(ev_keypress, 65), n(ev_keyrelease, 66),
                                                 n(ev_mouse, 0), n(ev_mouse, 50), n(ev_mouse, 4), n(ev_mouse, 12),
                                                 n(ev_mouse, 53), n(ev_mouse, 60)}));
    // Key 65 is still held but no longer newly pressed. The held events 0 and 50 stop with the
    // button, and the wheel event 60 lasted one step.
    IO_OnMouseUp(1, 105, 105);
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(ev_keyboard, 65), n(ev_mouse, 7), n(ev_mouse, 13), n(ev_mouse, 56)}));
}

TEST_F(InputStagesTest, ButtonEventsAtTheMouseNeedTheMouseOverTheInstance)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_button", {{ev_mouse, 4}, {ev_mouse, 3}, {ev_mouse, 12}}, 1)};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 100, 100)})};
    Load(game);
    auto n = [&](int subtype) { return Name("obj_button", ev_mouse, subtype); };
    // The point (50, 50) is outside the instance, so 4 does not run, while 12 runs wherever the
    // mouse is.
    IO_OnMouseMove(50, 50);
    IO_OnMouseDown(1, 50, 50);
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(12)}));
    IO_OnMouseUp(1, 50, 50);
    EXPECT_EQ(Frame(), (std::vector<std::string>{}));
    // Offset (1, 14) is inside the 16 x 16 sprite. With no button held event 3 runs, and the press
    // below replaces it with 4.
    IO_OnMouseMove(101, 114);
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(3)}));
    IO_OnMouseDown(1, 101, 114);
    EXPECT_EQ(Frame(), (std::vector<std::string>{n(4), n(12)}));
}

TEST_F(InputStagesTest, EnterAndLeaveFollowTheMouse)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_hover", {{ev_mouse, 10}, {ev_mouse, 11}}, 1)};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 100, 100), Placed(0, 100002, 300, 300)})};
    Load(game);
    // Load switches id recording off, so this has to follow it.
    harness.recordIds = true;
    const std::string enter = Name("obj_hover", ev_mouse, 10), leave = Name("obj_hover", ev_mouse, 11);
    events = {enter + ":100001", leave + ":100001", enter + ":100002", leave + ":100002"};
    IO_OnMouseMove(105, 105);
    // The instance under the resting mouse is entered; the one elsewhere gets no leave.
    EXPECT_EQ(Frame(), (std::vector<std::string>{enter + ":100001"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{}));
    // Enter comes before leave even though the instance that is left has the lower id.
    IO_OnMouseMove(305, 305);
    EXPECT_EQ(Frame(), (std::vector<std::string>{enter + ":100002", leave + ":100001"}));
    // A new instance under the resting mouse is entered in its first step.
    CInstance* added = Command_CreateInstance(0, 300, 300);
    ASSERT_NE(added, nullptr);
    // The id is known only after creation, and Frame would drop the call without this entry.
    // Instance 100002, at the same place, was entered already and gets nothing.
    events.push_back(enter + ":" + std::to_string(added->id));
    EXPECT_EQ(Frame(), (std::vector<std::string>{enter + ":" + std::to_string(added->id)}));
}

TEST_F(InputStagesTest, AHiddenWindowGetsNoMouseEvents)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_global", {{ev_mouse, 12}, {ev_mouse, 3}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);
    // Event 12 needs no instance under the mouse, so its absence here is due to the hidden window.
    g_MainWindow.visible = false;
    IO_OnMouseDown(1, 0, 0);
    EXPECT_EQ(Frame(), (std::vector<std::string>{}));
}

TEST_F(InputStagesTest, DestroyingInstancesDuringAKeyEventIsSafe)
{
    vlpack::GameDescription game;
    game.objects = {Object("obj_victim", {{ev_keyboard, 65}, {ev_keyboard, 66}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001), Placed(0, 100002)})};
    // The second instance is already due for key 65 when the first destroys it, so the step has to
    // check again before calling it. Neither instance may then get key 66.
    harness.On(vlpack::EventFunctionName("obj_victim", ev_keyboard, 65), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        // The first instance destroys both: the second gets no events afterwards.
        for (int id : {100001, 100002})
            if (CInstance* i = Instance_FindById(id))
                Command_DestroyInstance(i);
        (void)self;
    });
    Load(game);
    harness.recordIds = true;
    const std::string a = Name("obj_victim", ev_keyboard, 65), b = Name("obj_victim", ev_keyboard, 66);
    events = {a + ":100001", a + ":100002", b + ":100001", b + ":100002"};
    IO_OnKeyDown(65, false);
    IO_OnKeyDown(66, false);
    EXPECT_EQ(Frame(), (std::vector<std::string>{a + ":100001"}));
}

} // namespace
