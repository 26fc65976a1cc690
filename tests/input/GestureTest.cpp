// Touch gestures: the touch tracks' sample ring, the settings built-ins, and
// the recognisers driven through the window intake and IO_Update on a room of
// a new-format game, whose objects record the gesture events they receive.
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Window/HostWindow.h"
#include "input/InputRoom.h"
#include "motion/MotionTestSupport.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/FakeClock.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using harness::Num;

// The event type that MakeObject and EventFunctionName pair with a subtype. Subtypes 0 to 12 are
// the instance forms of the thirteen kinds and 64 to 76 the global forms.
constexpr int ev_gesture = 13;

// --- The sample ring ---------------------------------------------------------------------

TEST(TouchTrackRing, HoldsTheLatestSixtyThreeSamplesAndTheOldestHasNoPrevious)
{
    TouchTrack track;
    EXPECT_EQ(TouchTrack_Latest(&track), nullptr);
    // Seventy samples overrun the ring, so the oldest seven must be gone. Raw x runs from 0 to 69,
    // and walking back from 69 over 63 samples ends at 7.
    for (int i = 0; i < 70; ++i)
        TouchTrack_AddSample(&track, 1000 * i, i, 2 * i);
    const TouchSample* sample = TouchTrack_Latest(&track);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->rawX, 69);
    int held = 1;
    // Walking back must give consecutive samples even where the ring has wrapped. The loop ends
    // when the oldest held sample reports no previous one, rather than running on into the newest.
    while (const TouchSample* before = TouchTrack_Previous(&track, sample)) {
        EXPECT_EQ(before->rawX, sample->rawX - 1);
        sample = before;
        ++held;
    }
    EXPECT_EQ(held, 63);
    EXPECT_EQ(sample->rawX, 70 - 63);
    // A sample that does not lie in the track's own ring has no previous one, and neither has
    // null.
    TouchSample outside;
    EXPECT_EQ(TouchTrack_Previous(&track, &outside), nullptr);
    EXPECT_EQ(TouchTrack_Previous(&track, nullptr), nullptr);
    // Here the pointer does lie in the ring, but the track has had no samples, so the slot must
    // not count as held.
    TouchTrack empty;
    EXPECT_EQ(TouchTrack_Previous(&empty, &empty.ring[3]), nullptr);
}

TEST(TouchTrackRing, VelocityComesFromTheEarlierSampleOfAnotherTime)
{
    TouchTrack track;
    TouchTrack_AddSample(&track, 0, 0, 0);
    TouchTrack_AddSample(&track, 0, 50, 0); // same time: no velocity
    EXPECT_EQ(TouchTrack_Latest(&track)->velocityX, 0.0f);
    // Times are in microseconds, so this sample comes 0.5 s after the one at raw x 50, and that is
    // the one its velocity is measured from. The expected value uses the samples' converted x
    // instead of rawX, so it holds at whatever scale the conversion applies.
    TouchTrack_AddSample(&track, 500000, 100, 0);
    const TouchSample* s = TouchTrack_Latest(&track);
    EXPECT_FLOAT_EQ(s->velocityX, (s->x - TouchTrack_Previous(&track, s)->x) / 0.5f);
    EXPECT_EQ(s->velocityY, 0.0f);
}

TEST(GestureSubtypes, InstanceAndGlobalFormsAndOutOfRangeKinds)
{
    // The global form adds 64 to the kind, so kind 12 gives 76. Kinds outside 0 to 12 give -1 in
    // either form, and the offset must not turn -1 into 63.
    struct Case {
        int kind;
        bool global;
        int subtype;
    } cases[] = {{0, false, 0}, {0, true, 64}, {12, false, 12}, {12, true, 76}, {13, false, -1}, {13, true, -1},
                 {-1, true, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Gesture_EventSubtype(c.kind, c.global), c.subtype) << c.kind << " " << c.global;
}

TEST(GestureDistance, PixelsAreMeasuredInInchesByTheScreensDotsPerInch)
{
    Gesture_Shutdown();
    const float dpiX = Platform_GetDpiX(), dpiY = Platform_GetDpiY();
    // The step's dots per inch are read by the pass; one with no touches sets them.
    Gesture_Step();
    // The cast drops the fraction of the dots per inch, which the tolerance allows for: at 96.5
    // dpi, 96 pixels measure about 0.995 inches.
    EXPECT_NEAR(Gesture_InchDistance(static_cast<int>(dpiX), 0), 1.0f, 1e-2f);
    EXPECT_NEAR(Gesture_InchDistance(0, static_cast<int>(2 * dpiY)), 2.0f, 2e-2f);
    EXPECT_EQ(Gesture_InchDistance(0, 0), 0.0f);
}

// --- The settings built-ins -----------------------------------------------------------------

TEST(GestureBuiltins, SettersThenGettersInTheirOrderAndTimesInSeconds)
{
    // The settings are global and shared with the other tests, so they are copied here and put
    // back at the end. The one ASSERT that can leave the test early comes before the first setter
    // call.
    const GestureSettings saved = g_GestureSettings;
    BuiltinHarness h({InitGestureFunctions});
    const std::vector<std::string> names = h.Names();
    // Eleven setters are followed by eleven getters in the same order, so index 10 is the last
    // setter and index 11 the first getter.
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names.front(), "gesture_drag_time");
    EXPECT_EQ(names[10], "gesture_tap_count");
    EXPECT_EQ(names[11], "gesture_get_drag_time");
    EXPECT_EQ(names.back(), "gesture_get_tap_count");

    // These are the defaults, and the gesture timings further down rely on them: 0.16 s to become
    // a drag, 0.1 s to wait for a second tap, and a flick speed of 2.
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_drag_time", {}).Real(), 0.16);
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_double_tap_time", {}).Real(), 0.1);
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_flick_speed", {}).Real(), 2.0);
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_tap_count", {}).Real(), 1.0);
    h.Call("gesture_drag_time", {Num(0.5)});
    h.Call("gesture_double_tap_time", {Num(0.25)});
    h.Call("gesture_rotate_time", {Num(0.0000019)}); // truncated to whole microseconds
    h.Call("gesture_rotate_angle", {Num(12.5)});
    h.Call("gesture_tap_count", {Num(0)});
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_drag_time", {}).Real(), 0.5);
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_double_tap_time", {}).Real(), 0.25);
    // The field is read directly to see the stored whole number: 1.9 microseconds is kept as 1,
    // where rounding would have given 2.
    EXPECT_EQ(g_GestureSettings.rotateTime, 1);
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_rotate_angle", {}).Real(), 12.5);
    EXPECT_DOUBLE_EQ(h.Call("gesture_get_tap_count", {}).Real(), 0.0);
    g_GestureSettings = saved;
}

TEST(GestureBuiltins, OnlyNewFormatGamesHaveThemAtTheEndOfTheInteractionGroup)
{
    const bool savedFormat = g_GameHeader.newFormat;
    for (bool newFormat : {false, true}) {
        SCOPED_TRACE(newFormat);
        // The flag has to be set before the harness is built, because it decides which functions
        // the init call registers.
        g_GameHeader.newFormat = newFormat;
        BuiltinHarness h({InitInteractionFunctions});
        const std::vector<std::string> names = h.Names();
        // Gives a name's position, or the number of names when it is absent. A result below count
        // therefore means registered, and one equal to count means missing.
        const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
        const long count = static_cast<long>(names.size());
        EXPECT_EQ(at("joystick_exists") < count, !newFormat);
        if (newFormat) {
            // The 22 gesture functions close the list, so the last function before them sits at
            // count - 23.
            EXPECT_EQ(at("F_GPIO_Set_Function"), count - 23);
            EXPECT_EQ(at("gesture_drag_time"), count - 22);
            EXPECT_EQ(names.back(), "gesture_get_tap_count");
        } else {
            EXPECT_EQ(at("gesture_drag_time"), count);
            EXPECT_EQ(names.back(), "F_GPIO_Set_Function");
        }
    }
    g_GameHeader.newFormat = savedFormat;
}

// --- The recognisers on a room ---------------------------------------------------------------

const char* const kKindNames[13] = {"tap", "double_tap", "drag_start", "dragging", "drag_end", "flick",
                                    "pinch_start", "pinch_in", "pinch_out", "pinch_end", "rotate_start",
                                    "rotating", "rotate_end"};

// A number of the running event's map, or NaN.
double EventValue(const char* key)
{
    const RValue value = Builtin_MapValue(g_BuiltinGlobals.eventData, key);
    // NaN compares unequal to everything, itself included, so a missing or non-numeric entry fails
    // an EXPECT_EQ instead of passing as 0.
    return RValue_Kind(&value) == KIND_NUMBER ? value.val : NAN;
}

// Runs a real room on the Null window backend. Tests feed input through the IO_On calls, Frame
// moves the fake clock and runs one step, and the handlers set up by Recorder write down what
// arrives. The order is Recorder first, then Load, then input and Frame, as the handlers are
// registered while the game description is being built.
class GestureRoomTest : public ::testing::Test {
protected:
    // One step at about 60 frames a second, in microseconds like all times given to Frame.
    static constexpr int64_t kFrame = 16667;

    GestureRoomTest() : clock(0), mode(false, false)
    {
        HostWindow_Init(Host::WindowBackend::Null);
        // Sprite 1 covers 0 to 15 both ways. Objects that use it can be found under a touch, so an
        // instance at 100,100 contains the point 104,104.
        sprites.Add(1, 0, 0, 15, 15, 0, 0);
        // Gestures are only recognised while the main window is visible, as the last test shows.
        g_MainWindow.visible = true;
        saved = g_GestureSettings;
        dpi = Platform_GetDpiX();
    }
    ~GestureRoomTest() override
    {
        // The game ends before the gesture and input state is shut down. The settings and window
        // state are then put back, since tests write to both globals.
        harness.End();
        Gesture_Shutdown();
        IO_Shutdown();
        g_GestureSettings = saved;
        g_MainWindow = MainWindowState();
        HostWindow_Shutdown();
    }
    void Load(vlpack::GameDescription game)
    {
        // Major version 2 makes the loader treat the game as new format, which the assertion below
        // confirms; without it no gesture events would arrive. The description is taken by value,
        // so the caller's copy keeps its own header.
        game.header.majorVersion = 2;
        game.options.flags = mode.OptionFlags(game.options.flags);
        ASSERT_TRUE(InputRoom_Load(harness, game)) << harness.Error();
        ASSERT_TRUE(g_GameHeader.newFormat);
        IO_Init();
        harness.Start();
        harness.recordIds = false;
        Frame();
    }
    // An object that records every gesture event it has, with the map's extra value.
    vlpack::Object Recorder(const std::string& name, std::vector<int> subtypes, int sprite = -1)
    {
        std::vector<vlpack::ObjectEvent> list;
        for (int subtype : subtypes) {
            list.push_back({ev_gesture, subtype});
            // Each subtype gets its own handler. It copies name and subtype because it runs long
            // after this function has returned, while received and values are reached through the
            // fixture.
            harness.On(vlpack::EventFunctionName(name, ev_gesture, subtype),
                       [this, name, subtype](CInstance* self, CInstance*, RValue*, int, RValue**) {
                           // Builds the text the tests compare. Subtype 68, for example, is 64 + 4
                           // and becomes "global drag_end", followed by 0 or 1 from the map's
                           // isflick.
                           std::string entry = (subtype >= 64 ? "global " : "") + std::string(kKindNames[subtype % 64]);
                           if (subtype % 64 == 0)
                               entry += " " + std::to_string(static_cast<int>(EventValue("tapcount")));
                           if (subtype % 64 == 4)
                               entry += " " + std::to_string(static_cast<int>(EventValue("isflick")));
                           const int kind = subtype % 64;
                           // Kinds 6 to 9 are the pinch events and carry scales; 10 to 12 are the
                           // rotation events and carry angles. Both go into the one list, so a
                           // test reads them by order of arrival.
                           if (kind >= 6 && kind <= 9)
                               values.push_back({EventValue("relativescale"), EventValue("absolutescale")});
                           if (kind >= 10)
                               values.push_back({EventValue("relativeangle"), EventValue("absoluteangle")});
                           // Tests with a single recording object name it obj_all to keep the
                           // entries short. Other names add the object and instance id, as in
                           // "obj_under:100001 tap 1".
                           if (name != "obj_all")
                               entry = name + ":" + std::to_string(self->id) + " " + entry;
                           received.push_back(entry);
                       });
        }
        vlpack::Object object = MakeObject(name, list);
        object.sprite = sprite;
        return object;
    }
    static std::vector<int> AllGlobal()
    {
        std::vector<int> all;
        for (int kind = 0; kind < 13; ++kind)
            all.push_back(64 + kind);
        return all;
    }
    // One step kFrame microseconds after the last; what arrived in it.
    std::vector<std::string> Frame(int64_t microseconds = kFrame)
    {
        // The clock moves before the step runs, so input given just before this call is handled at
        // the new time. Only received is cleared; values goes on growing through the whole test.
        clock.Advance(microseconds);
        received.clear();
        harness.RunFrames(1);
        return received;
    }
    // Gesture distances are in inches, so tests convert them by the screen's dpi instead of fixing
    // pixel counts. At 96 dpi, 0.2 inches is 19.2, rounded to 19 pixels.
    int Px(double inches) const { return static_cast<int>(std::lround(inches * dpi)); }
    void Press(int x, int y)
    {
        IO_OnMouseMove(x, y);
        IO_OnMouseDown(1, x, y);
    }
    void Release(int x, int y)
    {
        IO_OnMouseMove(x, y);
        IO_OnMouseUp(1, x, y);
    }

    // Declared before harness, so it is constructed first and still exists while the harness is
    // being destroyed.
    FakeClock clock;
    CollisionModeScope mode;
    GameHarness harness;
    TestSprites sprites;
    GestureSettings saved;
    float dpi = 96;
    std::vector<std::string> received;
    // The (relative, absolute) values of the pinch and rotate events received.
    std::vector<std::pair<double, double>> values;
};

using Steps = std::vector<std::string>;

TEST_F(GestureRoomTest, TheRecognisersFollowTheirThresholds)
{
    vlpack::GameDescription game;
    game.objects = {Recorder("obj_all", AllGlobal())};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);

    // Each case: actions per step ("down x y", "move x y", "up", "wait µs") and
    // what the step after them delivers.
    struct Step {
        // An empty action gives no input and just lets time pass. The time is how far the clock
        // moves for the step, and expected must match the step's events exactly, order included.
        std::string action;
        int64_t time;
        Steps expected;
    };
    struct Case {
        const char* name;
        // With tap counting on, a tap is reported at its release; with it off, the tap is held
        // back until the double-tap time shows that no second one follows.
        bool tapCount;
        std::vector<Step> steps;
    };
    const int x = 200, y = 200;
    // near stays within the range of a double tap, while far is beyond it and also long enough to
    // start a drag. One step of fast is about 3.75 inches a second at 96 dpi, above the default
    // flick speed of 2; one step of slow is about 0.6, well below it.
    const int near = Px(0.05), far = Px(0.2), slow = Px(0.01), fast = Px(0.06);
    auto at = [](int px, int py) { return " " + std::to_string(px) + " " + std::to_string(py); };
    // The waits are chosen around the default times. A second press after 120000 + 16667
    // microseconds is later than the 100000 allowed for a double tap, and 50000 + 60000 crosses
    // that limit in its second step. Holds of 170000, or of 100000 + 80000, pass the 160000 drag
    // time.
    const std::vector<Case> cases = {
        {"one tap at the release", true,
         {{"down" + at(x, y), kFrame, {}}, {"up", kFrame, {"global tap 1"}}, {"", 150000, {}}, {"", kFrame, {}}}},
        {"a second tap soon and near counts two and is a double tap", true,
         {{"down" + at(x, y), kFrame, {}},
          {"up", kFrame, {"global tap 1"}},
          {"down" + at(x + near, y), 50000, {}},
          {"up", kFrame, {"global tap 2", "global double_tap"}},
          {"", 150000, {}}}},
        {"a second press too far away ends the first tap", true,
         {{"down" + at(x, y), kFrame, {}},
          {"up", kFrame, {"global tap 1"}},
          {"down" + at(x + far, y), kFrame, {}},
          {"up", kFrame, {"global tap 1"}}}},
        {"a second press too late is a new tap", true,
         {{"down" + at(x, y), kFrame, {}},
          {"up", kFrame, {"global tap 1"}},
          {"", 120000, {}},
          {"down" + at(x, y), kFrame, {}},
          {"up", kFrame, {"global tap 1"}}}},
        {"without tap counting a tap waits for the double-tap time", false,
         {{"down" + at(x, y), kFrame, {}}, {"up", kFrame, {}}, {"", 50000, {}}, {"", 60000, {"global tap 1"}}}},
        {"without tap counting a second tap is only a double tap", false,
         {{"down" + at(x, y), kFrame, {}},
          {"up", kFrame, {}},
          {"down" + at(x, y), 40000, {}},
          {"up", kFrame, {"global double_tap"}},
          {"", 200000, {}}}},
        {"a second press held past the drag time becomes a drag", true,
         {{"down" + at(x, y), kFrame, {}},
          {"up", kFrame, {"global tap 1"}},
          {"down" + at(x, y), 40000, {}},
          {"", 170000, {"global drag_start"}},
          {"up", kFrame, {"global drag_end 0"}}}},
        {"without tap counting a held double tap is a tap and a drag", false,
         {{"down" + at(x, y), kFrame, {}},
          {"up", kFrame, {}},
          {"down" + at(x, y), 40000, {}},
          {"", 170000, {"global tap 1", "global drag_start"}},
          {"up", kFrame, {"global drag_end 0"}}}},
        {"holding still past the drag time drags without dragging events", true,
         {{"down" + at(x, y), kFrame, {}},
          {"", 100000, {}},
          {"", 80000, {"global drag_start"}},
          {"", kFrame, {}},
          {"up", kFrame, {"global drag_end 0"}}}},
        {"a long step is a drag; slow moves drag; a slow release is no flick", true,
         {{"down" + at(x, y), kFrame, {}},
          {"move" + at(x + far, y), kFrame, {"global drag_start"}},
          {"move" + at(x + far + slow, y), kFrame, {"global dragging"}},
          {"move" + at(x + far + 2 * slow, y), kFrame, {"global dragging"}},
          {"up", kFrame, {"global drag_end 0"}}}},
        {"a fast release is a flick", true,
         {{"down" + at(x, y), kFrame, {}},
          {"move" + at(x + far, y), kFrame, {"global drag_start"}},
          {"move" + at(x + far + fast, y), kFrame, {"global dragging"}},
          {"up", kFrame, {"global drag_end 1", "global flick"}}}},
        {"moving just under the drag distance stays a tap", true,
         {{"down" + at(x, y), kFrame, {}},
          {"move" + at(x + Px(0.08), y), kFrame, {}},
          {"up", kFrame, {"global tap 1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_GestureSettings.tapCount = c.tapCount;
        int step = 0;
        // Kept across steps, because "up" has no coordinates and releases where the touch was last
        // put.
        int lastX = x, lastY = y;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(step++);
            if (s.action.rfind("down", 0) == 0 || s.action.rfind("move", 0) == 0) {
                // Both action words are four letters long, so the coordinates start after them; %d
                // skips the space in front.
                std::sscanf(s.action.c_str() + 4, "%d %d", &lastX, &lastY);
                if (s.action[0] == 'd')
                    Press(lastX, lastY);
                else
                    IO_OnMouseMove(lastX, lastY);
            } else if (s.action == "up") {
                Release(lastX, lastY);
            }
            EXPECT_EQ(Frame(s.time), s.expected);
        }
        // Nothing is left running between cases.
        Frame(1000000);
        // The first long step outlasts the tap and drag times; the second lets tracks go that were
        // still held as released. Otherwise the next case's first press could count as a second
        // tap.
        Frame(1000000);
        EXPECT_EQ(Gesture_Count(), 0);
        EXPECT_EQ(Gesture_TrackCount(), 0);
    }
}

TEST_F(GestureRoomTest, ATouchHeldLongKeepsItsFirstSampleAndSixtyThreeLatest)
{
    vlpack::GameDescription game;
    game.objects = {Recorder("obj_all", {64})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);
    Press(10, 10);
    Frame();
    ASSERT_EQ(Gesture_TrackCount(), 1);
    // The first sample is stored apart from the ring, so it must survive the ring being
    // overwritten. The press and 70 moves give 71 positions, more than the 63 the ring can hand
    // back.
    const int64_t firstTime = Gesture_Track(0)->first.time;
    for (int i = 1; i <= 70; ++i) {
        IO_OnMouseMove(10 + i, 10);
        Frame();
    }
    const TouchTrack* track = Gesture_Track(0);
    EXPECT_EQ(track->first.time, firstTime);
    EXPECT_EQ(track->first.rawX, 10);
    EXPECT_EQ(TouchTrack_Latest(track)->rawX, 80);
    int held = 1;
    // The loop condition does the stepping: it moves s to the previous sample and stops at null,
    // so the body only counts.
    for (const TouchSample* s = TouchTrack_Latest(track); (s = TouchTrack_Previous(track, s));)
        ++held;
    EXPECT_EQ(held, 63);
    Release(80, 10);
    Frame();
    // A released track stays for the step that handles the release, marked as released, and is
    // gone after the following one.
    EXPECT_TRUE(Gesture_Track(0)->released);
    Frame();
    EXPECT_EQ(Gesture_TrackCount(), 0);
}

TEST_F(GestureRoomTest, InstanceFormsGoToTheInstancesUnderTheTouchThenGlobalForms)
{
    vlpack::GameDescription game;
    // obj_under at 100,100 (16 x 16), obj_away at 300,300; both have the instance tap event.
    game.objects = {Recorder("obj_under", {0, 64}, 1), Recorder("obj_away", {0}, 1)};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 100, 100), Placed(1, 100002, 300, 300)})};
    Load(game);
    Press(104, 104);
    Frame();
    IO_OnMouseUp(1, 104, 104);
    // The instance form comes before the global one. obj_away is not under the touch and has no
    // global form, so it receives nothing.
    EXPECT_EQ(Frame(), (Steps{"obj_under:100001 tap 1", "obj_under:100001 global tap 1"}));
    // The event map exists only while its event runs; afterwards the handle is -1 again.
    EXPECT_EQ(g_BuiltinGlobals.eventData, -1);
}

TEST_F(GestureRoomTest, DestroyedInItsOwnEventAndCreatedDuringThePassGetNothingMore)
{
    vlpack::GameDescription game;
    vlpack::Object doomed = MakeObject("obj_doomed", {{ev_gesture, 0}, {ev_gesture, 64}});
    vlpack::Object maker = MakeObject("obj_maker", {{ev_gesture, 0}});
    doomed.sprite = maker.sprite = 1;
    game.objects = {doomed, maker, Recorder("obj_late", {0, 64}, 1)};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 100, 100), Placed(1, 100002, 100, 100)})};
    // The first records and destroys itself (so its global form passes it by);
    // the second records and makes an obj_late under the touch.
    harness.On(vlpack::EventFunctionName("obj_doomed", ev_gesture, 0), [this](CInstance* self, CInstance*, RValue*, int, RValue**) {
        received.push_back("obj_doomed tap, map " + std::to_string(static_cast<int>(EventValue("tapcount"))));
        Command_DestroyInstance(self);
    });
    harness.On(vlpack::EventFunctionName("obj_doomed", ev_gesture, 64),
               [this](CInstance*, CInstance*, RValue*, int, RValue**) { received.push_back("obj_doomed global tap"); });
    harness.On(vlpack::EventFunctionName("obj_maker", ev_gesture, 0), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
        received.push_back("obj_maker tap");
        // Object 2 is obj_late, by its position in game.objects. It is created right under the
        // touch, so only the rule against instances made during the pass keeps it from receiving
        // this tap.
        Command_CreateInstance(2, 100, 100);
    });
    Load(game);
    Press(104, 104);
    Frame();
    IO_OnMouseUp(1, 104, 104);
    // The destroyed instance gets no global form, and the obj_late just created gets neither of
    // its two, although both events are still being delivered.
    EXPECT_EQ(Frame(), (Steps{"obj_doomed tap, map 1", "obj_maker tap"}));
    // The new instance is in the room and gets the next tap.
    Frame(200000);
    // The 200000 microseconds just waited exceed the double-tap time, so this press begins a new
    // tap and its count is 1 again.
    Press(104, 104);
    Frame();
    IO_OnMouseUp(1, 104, 104);
    const Steps next = Frame();
    // The tap makes obj_maker create a second obj_late, which must stay silent in this pass too;
    // if it did not, there would be more than three entries. The size is asserted because the
    // lines below index into the list.
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(next[0], "obj_maker tap");
    // The id of an instance created at run time is not fixed by the test, so only the parts around
    // it are checked.
    EXPECT_NE(next[1].find("obj_late"), std::string::npos);
    EXPECT_NE(next[1].find(" tap 1"), std::string::npos);
    EXPECT_NE(next[2].find("global tap 1"), std::string::npos);
}

TEST_F(GestureRoomTest, ASecondTouchMovingTowardsAStillOneIsAPinch)
{
    vlpack::GameDescription game;
    // Only the global pinch and rotation kinds, 64 + 6 to 64 + 12, are recorded, so taps or drags
    // from the same touches do not show up in the lists.
    game.objects = {Recorder("obj_all", {70, 71, 72, 73, 74, 75, 76})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);
    const int y = 200;
    Press(200, y);
    // The first touch comes from the mouse calls and this one from the touch calls with index 1;
    // the recogniser pairs the two.
    IO_OnTouchDown(1, 400, y);
    EXPECT_EQ(Frame(), Steps{});
    IO_OnTouchMove(1, 400 - Px(0.15), y); // beyond the pinch distance, straight towards the first touch
    EXPECT_EQ(Frame(), Steps{});
    IO_OnTouchMove(1, 400 - Px(0.3), y);
    EXPECT_EQ(Frame(), Steps{"global pinch_start"});
    IO_OnTouchMove(1, 400 - Px(0.6), y);
    EXPECT_EQ(Frame(), Steps{"global pinch_in"});
    IO_OnTouchMove(1, 400 - Px(0.2), y);
    EXPECT_EQ(Frame(), Steps{"global pinch_out"});
    EXPECT_EQ(Frame(), Steps{}); // nothing moved
    IO_OnTouchUp(1, 400 - Px(0.2), y);
    EXPECT_EQ(Frame(), Steps{"global pinch_end"});
    // One pair each for start, in, out and end. A rotation event would have added to the same
    // list.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], std::make_pair(1.0, 1.0));
    // The first touch stays at x 200, so these are the distances between the touches. At 96 dpi
    // they are 171, 142 and 181 pixels. Pinching in gives 142/171, about 0.83, for both scales;
    // pinching out gives 181/142, about 1.27, against the last event and 181/171, about 1.06,
    // against the start.
    const double start = 200 - Px(0.3), in = 200 - Px(0.6), out = 200 - Px(0.2);
    EXPECT_NEAR(values[1].first, in / start, 1e-3);
    EXPECT_NEAR(values[1].second, in / start, 1e-3);
    EXPECT_NEAR(values[2].first, out / in, 1e-3);
    EXPECT_NEAR(values[2].second, out / start, 1e-3);
    EXPECT_EQ(values[3], std::make_pair(1.0, 1.0));
    Release(200, y);
    Frame();
    Frame();
    EXPECT_EQ(Gesture_TrackCount(), 0);
}

TEST_F(GestureRoomTest, ASecondTouchCirclingAStillOneIsARotation)
{
    vlpack::GameDescription game;
    game.objects = {Recorder("obj_all", {70, 71, 72, 73, 74, 75, 76})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);
    const int cx = 300, cy = 300;
    const double radius = 2.0 * dpi, step = 3.0 * M_PI / 180.0;
    // Keeps the second touch on a circle around the first, so their distance changes by no more
    // than pixel rounding and the movement cannot be taken for a pinch.
    auto orbit = [&](int k, int* x, int* y) {
        *x = cx + static_cast<int>(std::lround(radius * std::cos(k * step)));
        *y = cy + static_cast<int>(std::lround(radius * std::sin(k * step)));
    };
    Press(cx, cy);
    int x, y;
    orbit(0, &x, &y);
    IO_OnTouchDown(1, x, y);
    Frame();
    // Turning 3 degrees a step: a rotation starts once more than 5 degrees
    // lie within the last 0.16 s; it then reports every step's turn.
    Steps all;
    // Sixteen steps last about 0.27 s and turn 48 degrees. The 0.16 s of history takes up roughly
    // the first ten, which leaves about six for rotating events; the bounds of 4 and 8 below allow
    // for where exactly it starts.
    for (int k = 1; k <= 16; ++k) {
        orbit(k, &x, &y);
        IO_OnTouchMove(1, x, y);
        for (const std::string& e : Frame())
            all.push_back(e);
    }
    IO_OnTouchUp(1, x, y);
    for (const std::string& e : Frame())
        all.push_back(e);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), "global rotate_start");
    EXPECT_EQ(all.back(), "global rotate_end");
    EXPECT_EQ(std::count(all.begin(), all.end(), "global rotating"), static_cast<long>(all.size() - 2));
    // The rotation starts after about 0.16 s of history and is no pinch.
    EXPECT_GE(all.size() - 2, 4u);
    EXPECT_LE(all.size() - 2, 8u);
    EXPECT_EQ(values.front(), std::make_pair(0.0, 0.0));
    double sum = 0;
    // Leaves out the first and last pairs, which belong to rotate_start and rotate_end. Each
    // absolute angle must equal the sum of the relative ones so far.
    for (size_t i = 1; i + 1 < values.size(); ++i) {
        // Touch positions are whole pixels, and at a radius of two inches one pixel is about 0.3
        // degrees at 96 dpi, hence the half-degree tolerance. The sign is left open.
        EXPECT_NEAR(std::fabs(values[i].first), 3.0, 0.5) << i;
        sum += values[i].first;
        EXPECT_NEAR(values[i].second, sum, 1e-3) << i;
    }
    // The end event turns no further but still reports the whole angle reached.
    EXPECT_EQ(values.back().first, 0.0);
    EXPECT_NEAR(values.back().second, sum, 1e-3);
    Release(cx, cy);
    Frame();
}

TEST_F(GestureRoomTest, AHiddenWindowOrAnOldFormatGameGetsNoGestures)
{
    vlpack::GameDescription game;
    game.objects = {Recorder("obj_all", AllGlobal())};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    Load(game);
    g_MainWindow.visible = false;
    Press(50, 50);
    Frame();
    Release(50, 50);
    EXPECT_EQ(Frame(), Steps{});
    // Waits past the double-tap time as well, so a tap that was only being held back would show
    // here.
    EXPECT_EQ(Frame(200000), Steps{});
    EXPECT_EQ(Gesture_TrackCount(), 0);
    // With the window visible again, the game format alone is what keeps gestures away in the
    // second half.
    g_MainWindow.visible = true;
    g_GameHeader.newFormat = false;
    Press(50, 50);
    Frame();
    Release(50, 50);
    EXPECT_EQ(Frame(), Steps{});
    EXPECT_EQ(Gesture_TrackCount(), 0);
    // The fixture's destructor does not reset this flag, so it is put back here.
    g_GameHeader.newFormat = true;
}

} // namespace
