// The drag-and-drop actions through the real built-in table in a running
// room: their registration, the relative flag and its save around events,
// motion, instance creation and destruction (also inside a with-loop), the
// tests and code actions, and the sound actions on either sound system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Resource.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/TestPaths.h"
#include "support/WavImage.h"
#include "Host/Audio/HostAudio.h"

using namespace harness;
using vlpack::EventFunctionName;

namespace {

// Indexes into description.objects, so they must follow the order in which the constructor lists
// the objects. The room places one instance of each: 100010 is obj_base, 100011 obj_child and
// 100012 obj_lone, and the tests find them by these ids.
constexpr int kBase = 0, kChild = 1, kLone = 2;
constexpr int kUser0 = 10; // other event 10: User Event 0

// The constructor only describes a small game and hooks its events. Begin loads it, builds the
// built-in table and starts the first room, so a derived fixture can still edit `description`
// before calling Begin. After that a test calls actions by name through Call or Number and reads
// the effect from the instances, the globals, the recorded `game.calls` or its own onEvent hook.
class ActionTest : public ::testing::Test {
protected:
    ActionTest()
    {
        // Each pair is an event kind and subtype: 0 create, 1 destroy, 12 clean up, 7 other.
        // obj_child has kBase as its parent and defines just create and User Event 0, so its
        // destroy, clean-up, 7/6 and 7/9 events come from obj_base.
        description.objects = {MakeObject("obj_base", {{0, 0}, {1, 0}, {12, 0}, {7, kUser0}, {7, 6}, {7, 9}}),
                               MakeObject("obj_child", {{0, 0}, {7, kUser0}}, false, kBase),
                               MakeObject("obj_lone", {{0, 0}, {7, kUser0}, {7, 6}, {7, 9}})};
        description.header.lastInstanceId = 100100;
        // The second room is empty. It is there so that the first room has a next room but no
        // previous one, which the room test actions are checked against.
        description.rooms = {MakeRoom("room0", {Placed(kBase, 100010, 100, 50), Placed(kChild, 100011, 0, 0),
                                                Placed(kLone, 100012, 300, 300)}),
                             MakeRoom("room1", {})};
        // Hooks a handler to each event of each object. The captured name is that of the object
        // owning the handler, not of the instance running it: an event obj_child inherits arrives
        // with the name "obj_base" and the child as self.
        for (const auto& object : description.objects)
            for (const auto& event : object.events)
                game.On(EventFunctionName(object.name, event.kind, event.subtype),
                        [this, name = object.name, event](CInstance* self, CInstance* other, RValue*, int, RValue**) {
                            // Looked up when the event runs, so a test can set onEvent after
                            // Begin. It is still empty while the room starts, and the create
                            // events of the placed instances then pass through unobserved.
                            if (onEvent)
                                onEvent(name, event.kind, event.subtype, self, other);
                        });
        // Makes the recorded calls end in the instance's id ("<function>:100010"), the form that
        // the tests counting destroy, clean-up and no-more events compare with.
        game.recordIds = true;
    }

    // prepareSound: the sound system starts between loading and starting,
    // as at the runner's game preparation.
    void Begin(bool prepareSound = false)
    {
        ASSERT_TRUE(game.Load(description)) << game.Error();
        if (prepareSound) {
            ASSERT_TRUE(SoundSystem_Prepare());
        }
        // Built between loading and starting, so the table is in place when the room's first
        // events run. InitMiscFunctions takes an argument and needs the lambda to fit the list of
        // plain initialisers.
        builtins.reset(new BuiltinHarness(
            {InitGameFunctions, [] { InitMiscFunctions(false); }, InitResourceFunctions, InitActionFunctions,
             InitSoundFunctions}));
        game.Start();
        // Starting the room has already run create events. Dropping their records lets a test
        // count from zero.
        game.calls.clear();
        g_ArgumentRelative = false;
    }
    ~ActionTest() override
    {
        // Particle types outlive their systems: the action particle tests leave some.
        Particle_FreeAll();
        // The flag and the audio switch are globals shared by every test in the process, so both
        // are put back whatever the test left in them.
        g_ArgumentRelative = false;
        g_GameOptions.newAudio = m_savedNewAudio;
    }
    // Read while the fixture is constructed, before a load or a test can change the option; the
    // destructor restores this value.
    const bool m_savedNewAudio = g_GameOptions.newAudio;

    // The built-in reads g_ArgumentRelative itself, so a caller wanting the relative form sets the
    // flag before this and clears it afterwards. Reports come back in the BuiltinCall instead of
    // failing the test here.
    BuiltinCall Call(const std::string& name, std::vector<RValue> args, CInstance* self = nullptr,
                     CInstance* other = nullptr)
    {
        return builtins->Call(name, std::move(args), self, other);
    }
    // A quiet call's result.
    double Number(const std::string& name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        // Self also stands in for other. A report fails the expectation below with its first text,
        // but the number is still returned, so the calling test goes on.
        BuiltinCall call = Call(name, std::move(args), self, self);
        EXPECT_TRUE(call.Quiet()) << name << ": " << (call.reports.empty() ? "" : call.reports[0]);
        return call.Real();
    }
    CInstance* ById(int32_t id) { return Instance_FindById(id); }
    // Matches whole records, so the text must include the ":<id>" ending.
    int Count(const std::string& call) { return int(std::count(game.calls.begin(), game.calls.end(), call)); }
    int Live(int object)
    {
        int n = 0;
        // A destroyed instance stays in the active list until the frame's end, hence the liveness
        // check. The object index must match exactly: Live(kBase) leaves out the obj_child
        // instance, although that descends from obj_base.
        for (CInstance* i = Instance_RoomLists()->active.head; i != nullptr; i = i->next)
            n += Instance_IsLive(i) && i->objectIndex == object;
        return n;
    }

    vlpack::GameDescription description;
    GameHarness game;
    std::unique_ptr<BuiltinHarness> builtins;
    // Receives the handler's owning object, the event kind and subtype, then self and other.
    std::function<void(const std::string&, int, int, CInstance*, CInstance*)> onEvent;
};

TEST_F(ActionTest, TheGroupRegistersItsNamesInTheirFixedOrder)
{
    // Holds the action group alone, so a position in its name list is also the index Function_Get
    // takes.
    BuiltinHarness only({InitActionFunctions});
    const std::vector<std::string> names = only.Names();
    // Stops the test on a different size, because the table below indexes up to 135, the last of
    // 136 entries.
    ASSERT_EQ(names.size(), 136u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 136u) << "no name twice";
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("action_", 0), 0u) << name;
    // Sample positions spread from the first entry to the last. An action inserted, removed or
    // moved between two of them shifts the later names and shows up here, as does a changed
    // argument count.
    const struct {
        int index;
        const char* name;
        int count;
    } places[] = {{0, "action_path_old", 3},         {9, "action_set_relative", 1},    {10, "action_move", 2},
                  {32, "action_kill_object", 0},     {42, "action_sound", 2},          {60, "action_message", 1},
                  {79, "action_execute_script", 6},  {81, "action_if_variable", 3},    {86, "action_highscore_show", 11},
                  {101, "action_parttype_color", 6}, {111, "action_cd_play", 2},       {117, "action_set_cursor", 2},
                  {135, "action_effect", 6}};
    for (const auto& place : places) {
        EXPECT_EQ(names[size_t(place.index)], place.name);
        EXPECT_EQ(Function_Get(place.index)->argumentCount, place.count) << place.name;
    }
    // The two spellings are separate entries that must share one handler.
    for (const auto& [a, b] : {std::pair{"action_sprite_color", "action_sprite_colour"},
                               std::pair{"action_parttype_color", "action_parttype_colour"},
                               std::pair{"action_color", "action_colour"}})
        EXPECT_EQ(Function_Get(only.IndexOf(a))->handler, Function_Get(only.IndexOf(b))->handler) << a;
}

// Relative forms add to self's own values; absolute ones set them.
TEST_F(ActionTest, RelativeAndAbsoluteFormsOfTheMotionActions)
{
    Begin();
    CInstance* self = ById(100010);
    using Field = std::function<double(const CInstance*)>;
    const Field x = [](const CInstance* i) { return i->x; }, y = [](const CInstance* i) { return i->y; };
    // The cases run in order on the same instance, and the loop resets nothing but its position. A
    // case that depends on another field has to set it in `before`.
    const struct Case {
        const char* name;
        std::vector<double> args;
        bool relative;
        // Puts the instance in its starting state. Alarms show why this matters: a relative 10 on
        // an alarm at -1 gives 10, not 9, since an idle alarm counts as 0, while on one at 5 it
        // gives 15. Index 12 is past the last alarm and leaves alarm 11 at its 5.
        std::function<void(CInstance*)> before;
        // Some readers pack two fields into one number. For relative gravity, direction 270 + 90
        // stays 360 instead of wrapping to 0, and strength is 0.5 + 1, so 360 * 10 + 1.5 = 3601.5.
        // For the sprite transform, mirror mode 3 negates both scales: -2 * 100 - 3 * 10 + 45.
        Field read;
        // Relative motion adds vectors: 3 to the right plus 3 upwards is speed 4.243 at 45
        // degrees, packed as 4.243 + 450 = 454.243. The path position is limited to 1: 0.5 + 0.75
        // gives 1, not 1.25.
        double expected;
    } cases[] = {
        {"action_move_to", {10, 0}, true, nullptr, x, 110},
        {"action_move_to", {10, 0}, true, nullptr, y, 50},
        {"action_move_to", {10, 7}, false, nullptr, y, 7},
        {"action_set_hspeed", {2}, true, [](CInstance* i) { i->SetHSpeed(3); }, [](const CInstance* i) { return i->hspeed; }, 5},
        {"action_set_vspeed", {-2}, false, [](CInstance* i) { i->SetVSpeed(3); }, [](const CInstance* i) { return i->vspeed; }, -2},
        {"action_set_friction", {0.5}, true, [](CInstance* i) { i->friction = 0.25f; }, [](const CInstance* i) { return i->friction; }, 0.75},
        {"action_set_gravity", {90, 1}, true, [](CInstance* i) { i->gravityDirection = 270; i->gravity = 0.5f; },
         [](const CInstance* i) { return i->gravityDirection * 10 + i->gravity; }, 3601.5},
        {"action_set_motion", {90, 3}, true, [](CInstance* i) { i->SetDirection(0); i->SetSpeed(3); },
         [](const CInstance* i) { return std::round(i->speed * 1000) / 1000 + std::round(i->direction) * 10; }, 454.243},
        {"action_set_motion", {90, 3}, false, [](CInstance* i) { i->SetDirection(0); i->SetSpeed(3); },
         [](const CInstance* i) { return i->vspeed; }, -3},
        {"action_path_speed", {2}, true, [](CInstance* i) { i->pathSpeed = 1; }, [](const CInstance* i) { return i->pathSpeed; }, 3},
        {"action_path_position", {0.75}, true, [](CInstance* i) { i->pathPosition = 0.5f; },
         [](const CInstance* i) { return i->pathPosition; }, 1},
        {"action_set_timeline_speed", {2}, true, [](CInstance* i) { i->timelineSpeed = 1; },
         [](const CInstance* i) { return i->timelineSpeed; }, 3},
        {"action_set_timeline_position", {5}, false, [](CInstance* i) { i->timelinePosition = 4; },
         [](const CInstance* i) { return i->timelinePosition; }, 5},
        {"action_set_alarm", {10, 0}, true, [](CInstance* i) { i->SetAlarm(0, -1); }, [](const CInstance* i) { return i->alarm[0]; }, 10},
        {"action_set_alarm", {10, 0}, true, [](CInstance* i) { i->SetAlarm(0, 5); }, [](const CInstance* i) { return i->alarm[0]; }, 15},
        {"action_set_alarm", {10, 3}, false, [](CInstance* i) { i->SetAlarm(3, 5); }, [](const CInstance* i) { return i->alarm[3]; }, 10},
        {"action_set_alarm", {10, 12}, true, [](CInstance* i) { i->SetAlarm(11, 5); }, [](const CInstance* i) { return i->alarm[11]; }, 5},
        {"action_reverse_xdir", {}, false, [](CInstance* i) { i->SetHSpeed(4); }, [](const CInstance* i) { return i->hspeed; }, -4},
        {"action_move_start", {}, false, nullptr, x, 100},
        {"action_sprite_transform", {2, 3, 45, 3}, false, nullptr,
         [](const CInstance* i) { return i->imageXScale * 100 + i->imageYScale * 10 + i->imageAngle; }, -200 - 30 + 45},
    };
    for (const Case& c : cases) {
        // Earlier cases move the instance, and the relative moves are worked out from 100, 50:
        // adding 10, 0 gives x 110 and y 50.
        self->SetPosition(100, 50);
        if (c.before)
            c.before(self);
        g_ArgumentRelative = c.relative;
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        BuiltinCall call = Call(c.name, std::move(args), self, self);
        g_ArgumentRelative = false;
        EXPECT_TRUE(call.Quiet()) << c.name;
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << c.name << " leaves the result as it was";
        // The instance fields are floats and some results pass through trigonometry, so an exact
        // comparison would be too strict.
        EXPECT_NEAR(c.read(self), c.expected, 1e-4) << c.name << (c.relative ? " relative" : "");
    }
}

TEST_F(ActionTest, TheRelativeFlagIsClearedInsideEveryEventAndRestoredAfter)
{
    Begin();
    std::vector<bool> seen;
    // The kind filter keeps the list to the one user event performed below, so a single entry is
    // expected.
    onEvent = [&](const std::string&, int kind, int, CInstance*, CInstance*) {
        if (kind == 7)
            seen.push_back(g_ArgumentRelative);
    };
    CInstance* self = ById(100010);
    EXPECT_TRUE(Call("action_set_relative", {Num(1)}, self).Quiet());
    EXPECT_TRUE(g_ArgumentRelative);
    PerformInstanceEvent(self, self, 7, kUser0);
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_TRUE(g_ArgumentRelative) << "the outer value is back after the event";
    // 0.4 switches the flag off: the argument is not simply tested for being other than zero.
    EXPECT_TRUE(Call("action_set_relative", {Num(0.4)}, self).Quiet());
    EXPECT_FALSE(g_ArgumentRelative);
}

TEST_F(ActionTest, MoveChoosesAMarkedDirection)
{
    Begin();
    CInstance* self = ById(100010);
    // The nine marks form a 3 by 3 pad read from the bottom row up, left to right: position 0 is
    // 225 degrees, 2 is 315, 4 the centre, 7 is 90 and 8 is 45. Strings of 8 or 10 marks are
    // reported and nine zeros are quiet; in these cases the motion stays at speed 2, direction 90.
    // The centre mark stops the instance.
    const struct Case {
        const char* marks;
        double speed;
        bool relative;
        // In the relative case just the speed is added, 2 + 3 = 5, and the marked direction
        // replaces the old one. This is unlike action_set_motion, which adds the two motions as
        // vectors.
        double expectedSpeed, expectedDirection;
        const char* report;
    } cases[] = {
        {"00001000", 3, false, 2, 90, "Wrong argument to action_move()."},
        {"0000100000", 3, false, 2, 90, "Wrong argument to action_move()."},
        {"000000000", 3, false, 2, 90, nullptr},
        {"000010000", 3, false, 0, 0, nullptr},
        {"000000001", 3, false, 3, 45, nullptr},
        {"100000000", 3, true, 5, 225, nullptr},
        {"000000010", 1, false, 1, 90, nullptr},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that a call which must change nothing can be told from one
        // that sets a motion.
        self->SetDirection(90);
        self->SetSpeed(2);
        g_ArgumentRelative = c.relative;
        BuiltinCall call = Call("action_move", {Str(c.marks), Num(c.speed)}, self, self);
        g_ArgumentRelative = false;
        EXPECT_EQ(call.reports, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{}) << c.marks;
        EXPECT_NEAR(self->speed, c.expectedSpeed, 1e-5) << c.marks;
        EXPECT_NEAR(self->direction, c.expectedDirection, 1e-4) << c.marks;
    }
    // Several marks: every choice is one of them.
    std::set<int> directions;
    // The direction is drawn at random. With two equally likely choices, 60 draws miss one of them
    // with a chance of about 2 in 2^60, so the exact set can be expected.
    for (int i = 0; i < 60; ++i) {
        Call("action_move", {Str("101000000"), Num(1)}, self, self);
        directions.insert(int(std::lround(self->direction)));
    }
    EXPECT_EQ(directions, (std::set<int>{225, 315}));
}

TEST_F(ActionTest, WrapAndAlignmentFollowTheirSwitches)
{
    Begin();
    CInstance* self = ById(100010);
    const CRoom* room = Room_Current();
    ASSERT_NE(room, nullptr);
    const float w = float(room->width), h = float(room->height);
    const struct {
        int which;
        bool wrapsX, wrapsY;
    } wraps[] = {{0, true, false}, {1, false, true}, {2, true, true}, {5, false, false}};
    for (const auto& c : wraps) {
        // Starts 40 beyond the right and bottom edges and moving further out, so both axes are due
        // to wrap. Which of them does depends on the switch alone: 0 horizontal, 1 vertical, 2
        // both, and 5 neither.
        self->SetPosition(w + 40, h + 40);
        self->SetHSpeed(1);
        self->SetVSpeed(1);
        EXPECT_TRUE(Call("action_wrap", {Num(c.which)}, self).Quiet());
        EXPECT_EQ(self->x < w, c.wrapsX) << c.which;
        EXPECT_EQ(self->y < h, c.wrapsY) << c.which;
    }
    // An instance 0.0005 off the grid still counts as aligned, one 0.01 off does not. A snap of 0
    // or below leaves its axis untested: x 32.01 passes with hsnap 0, and y 47 passes with vsnap
    // -1 but fails with 16.
    const struct {
        double x, y, hsnap, vsnap, expected;
    } aligned[] = {{32, 48, 16, 16, 1}, {32.0005, 48, 16, 16, 1}, {32.01, 48, 16, 16, 0},
                   {32.01, 48, 0, 16, 1}, {32, 47, 16, -1, 1},      {32, 47, 16, 16, 0}};
    for (const auto& c : aligned) {
        self->SetPosition(float(c.x), float(c.y));
        EXPECT_EQ(Number("action_if_aligned", {Num(c.hsnap), Num(c.vsnap)}, self), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(ActionTest, CreationRunsTheEventsWithTheMotionAlreadySet)
{
    Begin();
    CInstance* self = ById(100010);
    // Start at -1, a value the action never sets here, so a create event that did not run fails
    // the checks below.
    double speedInCreate = -1, directionInCreate = -1;
    onEvent = [&](const std::string& name, int kind, int, CInstance* instance, CInstance*) {
        // Sampling inside the create event proves the order: the speed and direction must be on
        // the instance before its create code runs, not set after creation returns.
        if (name == "obj_lone" && kind == 0) {
            speedInCreate = instance->speed;
            directionInCreate = instance->direction;
        }
    };
    // Missing object: reported, nothing made.
    BuiltinCall missing = Call("action_create_object", {Num(99), Num(0), Num(0)}, self, self);
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Creating instance for non-existing object: 99"});
    EXPECT_EQ(Live(kLone), 1);

    g_ArgumentRelative = true;
    EXPECT_TRUE(Call("action_create_object_motion", {Num(kLone), Num(5), Num(-5), Num(4), Num(180)}, self, self).Quiet());
    g_ArgumentRelative = false;
    EXPECT_EQ(Live(kLone), 2);
    EXPECT_EQ(speedInCreate, 4);
    EXPECT_EQ(directionInCreate, 180);
    CInstance* made = nullptr;
    // Finds the new instance by leaving out the placed one, 100012. The count of 2 just checked
    // means there is a single candidate.
    for (CInstance* i = Instance_RoomLists()->active.head; i != nullptr; i = i->next)
        if (i->objectIndex == kLone && i->id != 100012)
            made = i;
    ASSERT_NE(made, nullptr);
    // The relative flag offsets the position from self at 100, 50: 100 + 5 and 50 - 5.
    EXPECT_EQ(made->x, 105);
    EXPECT_EQ(made->y, 45);
    EXPECT_TRUE(made->created);

    // The random form draws among the objects that exist only.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Call("action_create_object_random", {Num(-1), Num(-1), Num(-1), Num(kLone), Num(0), Num(0)}, self).Quiet());
    // kLone was the one existing object among the candidates, so each of the five draws had to
    // pick it: 2 + 5 = 7. A draw that could land on -1 would have left fewer.
    EXPECT_EQ(Live(kLone), 7);
    // With no existing candidate the action makes nothing and reports nothing, unlike
    // action_create_object, which reports a missing object.
    BuiltinCall none = Call("action_create_object_random", {Num(-1), Num(77), Num(-5), Num(1e6), Num(0), Num(0)}, self);
    EXPECT_TRUE(none.Quiet());
    EXPECT_EQ(Live(kLone), 7);
}

TEST_F(ActionTest, KillObjectRunsDestroyAndCleanUpOnce)
{
    Begin();
    CInstance* self = ById(100010);
    EXPECT_TRUE(Call("action_kill_object", {}, self, self).Quiet());
    // The second call finds the instance already marked and must not run its events again.
    EXPECT_TRUE(Call("action_kill_object", {}, self, self).Quiet());
    EXPECT_EQ(Count(EventFunctionName("obj_base", 1, 0) + ":100010"), 1);
    EXPECT_EQ(Count(EventFunctionName("obj_base", 12, 0) + ":100010"), 1);
    // No frame has run since, so the pointer is still valid: destruction marks the instance at
    // once and removes it later.
    EXPECT_TRUE(self->markedForDeletion);
    EXPECT_FALSE(Instance_IsLive(self));
}

// Every obj_base instance (the child too) makes a lone instance and kills
// itself inside the loop; the loop visits only the instances it started with.
TEST_F(ActionTest, CreatingAndDestroyingInsideAWithLoop)
{
    Begin();
    CInstance* outer = ById(100012);
    CInstance* self = outer;
    CInstance* other = outer;
    std::vector<int32_t> visited;
    WithIterator it;
    // Begin returns the number of instances to visit and has already made the first one self,
    // hence the do-while.
    if (WithIterator_Begin(&it, &self, &other, kBase) > 0) {
        do {
            visited.push_back(self->id);
            // Makes another instance of obj_base, the very object being looped over. If the
            // iterator followed the live list instead of the set taken at the start, the new ones
            // would be visited too and the loop would keep feeding itself.
            EXPECT_TRUE(Call("action_create_object", {Num(kBase), Num(1), Num(1)}, self, other).Quiet());
            EXPECT_TRUE(Call("action_kill_object", {}, self, other).Quiet());
            // 300, 300 is where the outer instance stands. Just the absence of reports is checked
            // for this call.
            EXPECT_TRUE(Call("action_kill_position", {Num(300), Num(300)}, self, other).Quiet());
        } while (WithIterator_Next(&it, &self));
    }
    // Puts back the self and other that Begin replaced; it runs even when there was nothing to
    // visit.
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(self, outer);
    // Sorted because the visiting order is not what this test settles.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<int32_t>{100010, 100011}));
    // Both placed instances are marked by now, and the child would not count under this index
    // anyway.
    EXPECT_EQ(Live(kBase), 2) << "the two made in the loop";
    // Marked instances leave the room during a frame; until then they could still be reached.
    game.RunFrames(1);
    EXPECT_EQ(ById(100010), nullptr);
    EXPECT_EQ(ById(100011), nullptr);
}

TEST_F(ActionTest, TestsAnswerOneOrZero)
{
    Begin();
    CInstance* self = ById(100010);
    // Fixes the tolerance for equality between the first two cases: 2 and 2 + 1e-11 compare equal,
    // 2 and 2 + 1e-9 do not.
    MathEpsilon = 1e-10;
    // The last argument of action_if_variable picks the comparison: 0 equal, 1 less, 2 greater, 3
    // less or equal, 4 greater or equal. action_if_number counts descendants: obj_base has 2 with
    // its child, so 2 < 3 and 2 = 2 answer 1, while 2 > 2 answers 0. Dice of one side or fewer, or
    // of NaN sides, answer 1.
    const struct Case {
        const char* name;
        // A function rather than a list, so each case builds its values just before the call that
        // takes them over.
        std::function<std::vector<RValue>()> args;
        double expected;
    } cases[] = {
        {"action_if_variable", [] { return std::vector<RValue>{Num(2), Num(2 + 1e-11), Num(0)}; }, 1},
        {"action_if_variable", [] { return std::vector<RValue>{Num(2), Num(2 + 1e-9), Num(0)}; }, 0},
        {"action_if_variable", [] { return std::vector<RValue>{Num(1), Num(2), Num(1)}; }, 1},
        {"action_if_variable", [] { return std::vector<RValue>{Num(1), Num(2), Num(2)}; }, 0},
        {"action_if_variable", [] { return std::vector<RValue>{Num(2), Num(2), Num(3)}; }, 1},
        {"action_if_variable", [] { return std::vector<RValue>{Num(2), Num(2), Num(4)}; }, 1},
        {"action_if_variable", [] { return std::vector<RValue>{Num(3), Num(2), Num(3)}; }, 0},
        {"action_if_variable", [] { return std::vector<RValue>{Num(1), Num(2), Num(9)}; }, 0},
        {"action_if_variable", [] { return std::vector<RValue>{Str("abc"), Str("abc"), Num(0)}; }, 1},
        {"action_if_number", [] { return std::vector<RValue>{Num(kBase), Num(3), Num(1)}; }, 1},
        {"action_if_number", [] { return std::vector<RValue>{Num(kBase), Num(2), Num(0)}; }, 1},
        {"action_if_number", [] { return std::vector<RValue>{Num(kBase), Num(2), Num(2)}; }, 0},
        {"action_if_number", [] { return std::vector<RValue>{Num(kLone), Num(0), Num(2)}; }, 1},
        {"action_if_dice", [] { return std::vector<RValue>{Num(1)}; }, 1},
        {"action_if_dice", [] { return std::vector<RValue>{Num(0.5)}; }, 1},
        {"action_if_dice", [] { return std::vector<RValue>{Num(std::nan(""))}; }, 1},
        {"action_if_empty", [] { return std::vector<RValue>{Num(500), Num(500), Num(1)}; }, 1},
        {"action_if_collision", [] { return std::vector<RValue>{Num(500), Num(500), Num(0)}; }, 0},
        {"action_if_previous_room", [] { return std::vector<RValue>{}; }, 0},
        {"action_if_next_room", [] { return std::vector<RValue>{}; }, 1},
        {"action_if_sound", [] { return std::vector<RValue>{Num(0)}; }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(c.name, c.args(), self), c.expected) << c.name;
    // A number against a string follows the value comparison: never equal.
    EXPECT_EQ(Number("action_if_variable", {Num(2), Str("2"), Num(0)}, self), 0);
    // action_if hands back its value itself.
    BuiltinCall same = Call("action_if", {Str("kept")}, self);
    EXPECT_EQ(same.Text(), "kept");
    // Dice of two sides: 1001 of 2000 outcomes.
    int ones = 0;
    for (int i = 0; i < 400; ++i)
        ones += Number("action_if_dice", {Num(2)}, self) == 1;
    // 400 throws give about 200 ones with a standard deviation of 10, so these limits lie six
    // deviations out and a chance failure is practically ruled out.
    EXPECT_GT(ones, 140);
    EXPECT_LT(ones, 260);
}

TEST_F(ActionTest, InheritedRunsTheParentsHandlerOfTheRunningEvent)
{
    Begin();
    std::vector<std::string> ran;
    onEvent = [&](const std::string& name, int kind, int subtype, CInstance* self, CInstance* other) {
        if (kind != 7)
            return;
        ran.push_back(name);
        // The check is on the handler's owner, because self is the obj_child instance in both
        // runs. The parent's handler records itself and goes no further.
        if (name != "obj_base") {
            EXPECT_TRUE(Call("action_inherited", {}, self, other).Quiet());
        }
    };
    PerformInstanceEvent(ById(100011), ById(100011), 7, kUser0);
    EXPECT_EQ(ran, (std::vector<std::string>{"obj_child", "obj_base"}));
    ran.clear();
    PerformInstanceEvent(ById(100012), ById(100012), 7, kUser0);
    EXPECT_EQ(ran, std::vector<std::string>{"obj_lone"}) << "no parent: nothing more";
}

TEST_F(ActionTest, SoundsAndResourcesThatDoNotExistAreReported)
{
    Begin();
    CInstance* self = ById(100010);
    // With the audio engine the sound actions are the audio built-ins: quiet for a sound not playing.
    g_GameOptions.newAudio = true;
    EXPECT_EQ(Number("action_if_sound", {Num(0)}, self), 0);
    EXPECT_TRUE(Call("action_end_sound", {Num(0)}, self).Quiet());
    // Without it they name legacy sounds; this game has none.
    g_GameOptions.newAudio = false;
    // Testing a missing legacy sound answers 0 without a report, whereas playing, stopping or
    // replacing one is reported below.
    EXPECT_EQ(Number("action_if_sound", {Num(0)}, self), 0);
    const struct {
        const char* name;
        std::vector<double> numbers;
        const char* text;
        const char* report;
    } cases[] = {
        {"action_sound", {0, 0}, nullptr, "Trying to play non-existing sound."},
        {"action_end_sound", {0}, nullptr, "Trying to stop non-existing sound."},
        {"action_replace_sprite", {7}, "any.png", "Trying to replace non-existing resource."},
        {"action_replace_sound", {0}, "any.wav", "Trying to replace non-existing resource."},
        {"action_replace_background", {3}, "any.png", "Trying to replace non-existing resource."},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double n : c.numbers)
            args.push_back(Num(n));
        if (c.text) {
            args.push_back(Str(c.text));
            // The sprite action takes one more number after the file name than the sound and
            // background ones.
            if (std::string(c.name) == "action_replace_sprite")
                args.push_back(Num(1));
        }
        EXPECT_EQ(Call(c.name, std::move(args), self).reports, std::vector<std::string>{c.report}) << c.name;
    }
}

// A game on the legacy sound system (the audio-engine flag clear): sound 0 a
// 440 Hz tone of kind 2, not preloaded; index 1 empty. The game's folder
// holds "swap.wav".
class LegacySoundActionTest : public ActionTest {
protected:
    // Three kinds of index: a real sound, an entry inside the table that holds no sound, and a
    // number past the table's end.
    static constexpr int kTone = 0, kEmpty = 1, kBeyond = 9;

    void SetUp() override
    {
        // The null backend lets the sounds play without an audio device.
        HostAudio_SetBackend(Host::AudioBackend::Null);
        const std::string folder = std::filesystem::weakly_canonical(TestPaths::MakeTempDir("legacy_actions")).string();
        savedCwd = std::filesystem::current_path();
        // "swap.wav" is passed to the action as a bare name, so the process moves into the folder
        // that holds it. TearDown moves back.
        std::filesystem::current_path(folder);
        Platform_SetProgramDirectory(folder + "/");
        const std::vector<uint8_t> wav = SquareWav(8000, 0.1, 440, 8000);
        std::ofstream("swap.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));

        description.options.flags &= ~(1ull << 2);
        description.audioFiles = {SquareWav(8000, 0.5, 440, 8000)};
        vlpack::Sound tone;
        tone.name = "snd_tone", tone.flags = 2, tone.fileName = "tone.wav", tone.audioIndex = 0, tone.group = 0;
        vlpack::Sound empty;
        empty.present = false;
        description.sounds = {tone, empty};
        // Comes last, since loading reads the description edited above. Passing true prepares the
        // sound system before the room starts.
        Begin(true);
    }
    void TearDown() override
    {
        SoundSystem_Quit();
        std::filesystem::current_path(savedCwd);
        Platform_SetProgramDirectory("");
    }
    // Whether the tone's hardware sound plays, and whether the source of its
    // last play loops.
    bool TonePlaying() { return SoundSlot_IsPlaying(Sound_Get(kTone)->fileName, Sound_Get(kTone)->handle); }
    int LastPlayLoops()
    {
        const HardwareSound* hardware = SoundSlot_Hardware(Sound_Get(kTone)->handle);
        if (hardware == nullptr)
            return -1;
        // A sound's plays take its four sources in turn and nextSource is the one the next play
        // will use. The last play is therefore one step back, and adding 3 modulo 4 avoids a
        // negative index: next 0 gives source 3, next 1 gives source 0.
        const ALsource_struct* source =
            AL_FindSource(alcGetCurrentContext(), hardware->sources[(hardware->nextSource + 3) % 4]);
        return source != nullptr ? source->looping : -1;
    }

    std::filesystem::path savedCwd;
};

TEST_F(LegacySoundActionTest, SoundActionsPlayStopTestAndReplaceLegacySounds)
{
    ASSERT_FALSE(Audio_UsingAudioEngine());
    ASSERT_EQ(Sound_GetCount(), 2);
    ASSERT_EQ(Sound_Get(kTone)->handle, -1) << "not preloaded";
    CInstance* self = ById(100010);
    // One continuous sequence: each step starts from the state the previous one left, so rows
    // cannot be reordered freely. The refused steps come while the tone plays, and `playing`
    // staying true shows that a bad index or a missing file does not disturb it.
    const struct Step {
        const char* name;
        std::vector<double> numbers;
        const char* file;     // a text argument after the numbers, or null
        const char* report;   // the one report expected, or null for none
        double result;        // the answer of a test action (-1: an action that answers nothing)
        bool playing;         // the tone plays afterwards
        int loops;            // the last play's source loops (-1: not looked at)
    } steps[] = {
        {"action_if_sound", {kTone}, nullptr, nullptr, 0, false, -1},
        {"action_sound", {kTone, 1}, nullptr, nullptr, -1, true, 1},
        {"action_if_sound", {kTone}, nullptr, nullptr, 1, true, -1},
        {"action_end_sound", {kTone}, nullptr, nullptr, -1, false, -1},
        {"action_if_sound", {kTone}, nullptr, nullptr, 0, false, -1},
        {"action_sound", {kTone, 0}, nullptr, nullptr, -1, true, 0},
        {"action_sound", {kEmpty, 0}, nullptr, "Trying to play non-existing sound.", -1, true, -1},
        {"action_sound", {kBeyond, 1}, nullptr, "Trying to play non-existing sound.", -1, true, -1},
        {"action_end_sound", {kEmpty}, nullptr, "Trying to stop non-existing sound.", -1, true, -1},
        {"action_end_sound", {-1}, nullptr, "Trying to stop non-existing sound.", -1, true, -1},
        {"action_if_sound", {kEmpty}, nullptr, nullptr, 0, true, -1},
        {"action_if_sound", {kBeyond}, nullptr, nullptr, 0, true, -1},
        {"action_replace_sound", {kEmpty}, "swap.wav", "Trying to replace non-existing resource.", -1, true, -1},
        {"action_replace_sound", {kTone}, "none.wav", "File does not exist.", -1, true, -1},
        {"action_end_sound", {kTone}, nullptr, nullptr, -1, false, -1},
    };
    for (const Step& step : steps) {
        std::vector<RValue> args;
        for (double n : step.numbers)
            args.push_back(Num(n));
        if (step.file != nullptr)
            args.push_back(Str(step.file));
        BuiltinCall call = Call(step.name, std::move(args), self, self);
        const std::string what = std::string(step.name) + "(" + std::to_string(step.numbers[0]) + ")";
        EXPECT_TRUE(call.fatal.empty()) << what;
        EXPECT_EQ(call.reports, step.report ? std::vector<std::string>{step.report} : std::vector<std::string>{})
            << what;
        if (step.result >= 0) {
            EXPECT_EQ(call.Real(), step.result) << what;
        }
        EXPECT_EQ(TonePlaying(), step.playing) << what;
        if (step.loops >= 0) {
            EXPECT_EQ(LastPlayLoops(), step.loops) << what;
        }
    }
    EXPECT_EQ(Sound_Get(kTone)->fileName, "tone.wav") << "the failed replacement left the sound";

    // A replacement keeps the name, the kind and the preload switch; the new
    // file's sound plays.
    EXPECT_TRUE(Call("action_replace_sound", {Num(kTone), Str("swap.wav")}, self).Quiet());
    // Looked up again after the replacement instead of keeping an earlier pointer.
    const CSound* replaced = Sound_Get(kTone);
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(Sound_GetName(kTone), "snd_tone");
    EXPECT_EQ(replaced->fileName, "swap.wav");
    EXPECT_EQ(replaced->kind, 2);
    EXPECT_FALSE(replaced->preload);
    EXPECT_EQ(replaced->handle, -1) << "not preloaded: no slot until its first use";
    EXPECT_TRUE(Call("action_sound", {Num(kTone), Num(0)}, self).Quiet());
    EXPECT_NE(SoundSlot_Hardware(Sound_Get(kTone)->handle), nullptr);
    EXPECT_EQ(Number("action_if_sound", {Num(kTone)}, self), 1);
}

TEST_F(ActionTest, ScoreLivesAndHealthWithTheirNoMoreEvents)
{
    Begin();
    CInstance* self = ById(100010);
    BuiltinGlobalState& g = g_BuiltinGlobals;
    // Sets the flag for a single call and clears it again, so one relative step cannot leak into
    // the next. The returned number matters just for the test actions.
    const auto run = [&](const char* name, std::vector<RValue> args, bool relative = false) {
        g_ArgumentRelative = relative;
        BuiltinCall call = Call(name, std::move(args), self, self);
        g_ArgumentRelative = false;
        EXPECT_TRUE(call.Quiet()) << name;
        return call.Real();
    };
    // Other event 6 (No More Lives) and 9 (No More Health): obj_base, obj_child through
    // its parent, and obj_lone each have them.
    const auto noMore = [&](int subtype) {
        // The child has no such event of its own, so its run is recorded under obj_base's function
        // with the id 100011. One full round over the three instances adds 3.
        return Count(EventFunctionName("obj_base", 7, subtype) + ":100010") +
               Count(EventFunctionName("obj_base", 7, subtype) + ":100011") +
               Count(EventFunctionName("obj_lone", 7, subtype) + ":100012");
    };
    g.score = 5;
    run("action_set_score", {Num(10)}, true);
    EXPECT_EQ(g.score, 15);
    const struct {
        // The score is 15 at this point and is the left side of the comparison: 15 < 20 answers 1,
        // 15 > 20 answers 0 and 15 > 10 answers 1. Operation 7 answers 1 for equal values.
        double value, operation, expected;
    } scoreTests[] = {{15, 0, 1}, {20, 1, 1}, {20, 2, 0}, {10, 2, 1}, {15, 7, 1}, {14.5, 0, 0}};
    for (const auto& t : scoreTests)
        EXPECT_EQ(run("action_if_score", {Num(t.value), Num(t.operation)}), t.expected) << t.value << " " << t.operation;
    run("action_set_score", {Num(-3)});
    EXPECT_EQ(g.score, -3);

    g.lives = 3;
    // The event runs when lives pass from above 0 to 0 or below: 3 to 0 does, a second 0 does not,
    // and 2 - 2 = 0 does again, bringing the count to 6.
    run("action_set_life", {Num(0)});
    EXPECT_EQ(g.lives, 0);
    EXPECT_EQ(noMore(6), 3) << "once for every live instance";
    run("action_set_life", {Num(0)});
    EXPECT_EQ(noMore(6), 3) << "the old value is no longer above 0";
    run("action_set_life", {Num(2)}, true);
    EXPECT_EQ(g.lives, 2);
    EXPECT_EQ(run("action_if_life", {Num(3), Num(1)}), 1);
    EXPECT_EQ(run("action_if_life", {Num(2), Num(0)}), 1);
    run("action_set_life", {Num(-2)}, true);
    EXPECT_EQ(noMore(6), 6);

    g.health = 3;
    // 3 - 5 leaves -2: health is not held at 0, and passing below it runs the event once per
    // instance.
    run("action_set_health", {Num(-5)}, true);
    EXPECT_EQ(g.health, -2);
    EXPECT_EQ(noMore(9), 3);
    run("action_set_health", {Num(0.5)});
    EXPECT_EQ(run("action_if_health", {Num(0.25), Num(2)}), 1);
    EXPECT_EQ(run("action_if_health", {Num(0.5), Num(0)}), 1);
    // Rising from -2 to 0.5 runs no event, so the count stays at 3.
    EXPECT_EQ(noMore(9), 3);

    // Three pairs of a switch and a caption, for score, lives and health. The number 7 given as
    // the lives caption is stored as the text "7".
    run("action_set_caption", {Num(0), Str("Points: "), Num(1), Num(7), Num(1), Str("Health")});
    EXPECT_EQ(g.showScore, 0);
    EXPECT_EQ(g.showLives, 1);
    EXPECT_EQ(g.showHealth, 1);
    EXPECT_EQ(g.captionChanged, 1);
    ASSERT_NE(g.captionScore, nullptr);
    EXPECT_STREQ(g.captionScore->text, "Points: ");
    ASSERT_NE(g.captionLives, nullptr);
    EXPECT_STREQ(g.captionLives->text, "7");
    EXPECT_STREQ(g.captionHealth->text, "Health");
}

TEST_F(ActionTest, TheActionParticleSystemKeepsItsOwnTables)
{
    Begin();
    CInstance* self = ById(100010);
    const auto run = [&](const char* name, const std::vector<double>& numbers) {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(Num(n));
        return Call(name, std::move(args), self, self);
    };
    // Bursting from an emitter never made is reported; nothing else happens.
    BuiltinCall early = run("action_partemit_burst", {3, 0, 10});
    EXPECT_EQ(early.reports, std::vector<std::string>{"The particle emitter must first be created."});

    EXPECT_TRUE(run("action_partsyst_create", {5}).Quiet());
    // Types may exist before this test makes its own, so the new one is found by comparing the ids
    // before and after.
    std::set<int32_t> before;
    for (int32_t id = 0; id < ParticleType_TableSize(); ++id)
        if (ParticleType_Exists(id))
            before.insert(id);
    EXPECT_TRUE(run("action_parttype_create_old", {0, 1, 0.5, 1, 0xFF, 0xFF00}).Quiet());
    // Names entry 4 for the step particles and entry 0 for the death particles. The action
    // translates its own entry numbers into real type ids: the missing 4 becomes -1 but keeps its
    // count of 2, and 0 becomes the id found below.
    EXPECT_TRUE(run("action_parttype_secondary", {0, 4, 2, 0, 1}).Quiet());
    std::vector<int32_t> made;
    for (int32_t id = 0; id < ParticleType_TableSize(); ++id)
        if (ParticleType_Exists(id) && before.count(id) == 0)
            made.push_back(id);
    // Also shows that the secondary action made no type for the entry 4 it was given.
    ASSERT_EQ(made.size(), 1u) << "one type for table entry 0, made once";
    const ParticleType* type = ParticleType_Get(made[0]);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->stepType, -1) << "type 4 was never made: no step particles";
    EXPECT_EQ(type->stepNumber, 2);
    EXPECT_EQ(type->deathType, made[0]) << "type 0 is in the table";

    EXPECT_TRUE(run("action_partemit_create", {3, 0, 0, 10, 0, 10}).Quiet());
    EXPECT_TRUE(run("action_partemit_burst", {3, 0, 4}).Quiet());
    EXPECT_TRUE(run("action_partemit_stream", {3, 9, 4}).Quiet()) << "a type without an entry streams nothing";
    EXPECT_TRUE(run("action_partemit_destroy", {3}).Quiet());
    // Destroying the emitter empties its entry, so bursting reports just as it did before the
    // first creation.
    EXPECT_EQ(run("action_partemit_burst", {3, 0, 4}).reports,
              std::vector<std::string>{"The particle emitter must first be created."});
    EXPECT_TRUE(run("action_partemit_create", {3, 0, 0, 10, 0, 10}).Quiet());
    EXPECT_TRUE(run("action_partemit_burst", {3, 0, 4}).Quiet()) << "a new emitter for the same number";
    // Numbers outside the 16 entries name nothing.
    for (const char* name : {"action_partemit_create", "action_parttype_life", "action_partemit_burst"})
        EXPECT_TRUE(run(name, {16, 0, 0, 10, 0, 10}).Quiet()) << name;
    EXPECT_TRUE(run("action_partsyst_clear", {}).Quiet());
    EXPECT_TRUE(run("action_partsyst_destroy", {}).Quiet());
    // Destroying twice is allowed; the second call finds no system and stays quiet.
    EXPECT_TRUE(run("action_partsyst_destroy", {}).Quiet()) << "no system: nothing";
}

} // namespace
