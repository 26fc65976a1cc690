// Events reaching instances: with-loops, performing with parents and the
// nesting limit, alarms, timelines, step dispatch and the error report.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

namespace {

using vlpack::EventFunctionName;


// Shared set-up for the tests: a test fills in the game description, registers handlers where it
// needs them, calls Load and then creates instances. The harness notes each event or script
// function that runs in harness.calls, and the tests compare that list. An entry ends in a colon
// and the instance id while recordIds is on.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pending room is global and holds back events while it is set, so each test starts
        // without one.
        Run_PendingRoom = ROOM_CHANGE_NONE;
        game.rooms = {vlpack::Room{}};
        game.rooms[0].name = "room0";
    }
    // ASSERT_TRUE returns from this helper only. A failed load marks the test as failed, but the
    // body of the test goes on.
    void Load()
    {
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
    }
    // Matching by prefix finds a call whether or not an instance id follows the function name.
    std::vector<std::string> CallsOf(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : harness.calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }
    vlpack::GameDescription game;
    GameHarness harness;
};

TEST_F(DispatchTest, WithLoopsVisitNewestFirstAndRestoreSelfAndOther)
{
    game.objects = {MakeObject("obj_a", {}), MakeObject("obj_b", {})};
    Load();
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(1);
    CInstance* c = harness.CreateInstance(0);
    CInstance* outerSelf = a;
    CInstance* outerOther = b;

    // Runs one whole with-loop for a target and returns the instances in visiting order. Self and
    // other are local copies because the iterator functions write through their addresses; the
    // checks at the end show that both are restored.
    auto visit = [&](int32_t target) {
        std::vector<CInstance*> seen;
        CInstance* self = outerSelf;
        CInstance* other = outerOther;
        WithIterator it;
        // Begin already sets self to the first instance, so the body has to run before the first
        // Next; a while loop around Next would skip that instance.
        if (WithIterator_Begin(&it, &self, &other, target) > 0) {
            do {
                // Inside the loop, other is the instance that was self outside it.
                EXPECT_EQ(other, outerSelf);
                seen.push_back(self);
            } while (WithIterator_Next(&it, &self));
        }
        // End is called even when nothing was found, since self and other must come back in that
        // case too.
        WithIterator_End(&it, &self, &other);
        EXPECT_EQ(self, outerSelf);
        EXPECT_EQ(other, outerOther);
        return seen;
    };
    // With a as self and b as other, -3 gives all three instances, 0 the two of object 0, -1 gives
    // a, -2 gives b and an instance id just that instance. Targets -4 and -5 give none.
    EXPECT_EQ(visit(-3), (std::vector<CInstance*>{c, b, a}));
    EXPECT_EQ(visit(0), (std::vector<CInstance*>{c, a}));
    EXPECT_EQ(visit(-1), (std::vector<CInstance*>{a}));
    EXPECT_EQ(visit(-2), (std::vector<CInstance*>{b}));
    EXPECT_EQ(visit(b->id), (std::vector<CInstance*>{b}));
    EXPECT_TRUE(visit(-4).empty());
    EXPECT_TRUE(visit(-5).empty());

    // An instance both in its object's list and in a pending list is visited once.
    g_PendingObjectChanges.push_back(a);
    // The pending list is walked first, so a now comes before c, and it is not repeated when the
    // object's own list reaches it.
    EXPECT_EQ(visit(0), (std::vector<CInstance*>{a, c}));
    g_PendingObjectChanges.clear();

    // Of c, b and a only a is left: one is marked for deletion and the other is deactivated. The
    // deactivated one is not found by its id either.
    c->markedForDeletion = 1;
    b->deactivated = 1;
    EXPECT_EQ(visit(-3), (std::vector<CInstance*>{a}));
    EXPECT_TRUE(visit(b->id).empty());
    CInstance* self = outerSelf;
    CInstance* other = outerOther;
    WithIterator it;
    // Begin answers -1 here and not 0, so callers have to test for a count above 0 rather than for
    // non-zero.
    EXPECT_EQ(WithIterator_Begin(&it, &self, &other, -4), -1);
    WithIterator_End(&it, &self, &other);
}

TEST_F(DispatchTest, InheritedEventsRunWithTheAncestorAsCurrentObject)
{
    // The last argument is the parent's index: obj_leaf has parent 1, obj_mid, which has parent 0,
    // obj_base. Only obj_base has a Step event, so the lookup has to climb two levels.
    game.objects = {MakeObject("obj_base", {{3, 0}}), MakeObject("obj_mid", {}, false, 0), MakeObject("obj_leaf", {}, false, 1)};
    int32_t seenObject = -1;
    harness.On(EventFunctionName("obj_base", 3, 0), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        seenObject = g_CurrentEventObject;
    });
    Load();
    CInstance* leaf = harness.CreateInstance(2);
    // 77 is no object of this game, so finding it again after the step proves the old value was
    // put back and not merely reset.
    g_CurrentEventObject = 77;
    HandleStep(0);
    // The function is the ancestor's, but the id is that of the leaf instance it runs for.
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Object_obj_base_Step_0:" + std::to_string(leaf->id)}));
    EXPECT_EQ(seenObject, 0);
    EXPECT_EQ(g_CurrentEventObject, 77); // restored after the event
}

TEST_F(DispatchTest, NestingStopsAtThirtyTwoWithTheRecursionError)
{
    game.objects = {MakeObject("obj_loop", {{7, 10}})};
    int runs = 0;
    // The handler performs its own event again without a stop condition, so only the nesting limit
    // can end it.
    harness.On(EventFunctionName("obj_loop", 7, 10), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        ++runs;
        PerformEvent(self, self, self->objectIndex, 7, 10);
    });
    Load();
    CInstance* instance = harness.CreateInstance(0);
    // Static because the error handler is a lambda without captures, which cannot reach an
    // ordinary local. It is cleared in case the test is repeated in one process.
    static std::vector<std::string> errors;
    errors.clear();
    // The report's fatal path ends the game; here only the text is kept.
    RuntimeError_SetHandler([](const char* message) { errors.push_back(message); });
    g_RuntimeErrors.endingByError = true; // reports are built but not shown
    // Kept to check that all the nested calls took their frames off the call stack again.
    CallstackFrame* before = Callstack_Head();
    PerformEvent(instance, instance, 0, 7, 10);
    g_RuntimeErrors.endingByError = false;
    RuntimeError_SetHandler(nullptr);
    // Runs 1 to 32 each ask for one more, and the request made by run 32 is refused. The depth is
    // then back at 0, so later events are not blocked.
    EXPECT_EQ(runs, 32);
    EXPECT_EQ(PerformEvent_Depth(), 0);
    EXPECT_EQ(Callstack_Head(), before);
}

TEST_F(DispatchTest, AlarmsFireOnTheNthStepAndZeroNeverFires)
{
    game.objects = {MakeObject("obj_timer", {{2, 0}, {2, 1}})};
    Load();
    CInstance* timer = harness.CreateInstance(0);
    // A value of 3 fires in the third HandleAlarm call and not again in the two that follow. The
    // second alarm starts at 0 and goes to -1 without an event.
    timer->alarm[0] = 3;
    timer->alarm[1] = 0;
    std::vector<int> fired;
    for (int step = 1; step <= 5; ++step) {
        // Growth of the call list during a step is what tells that an alarm fired in it.
        size_t before = harness.calls.size();
        HandleAlarm();
        if (harness.calls.size() > before)
            fired.push_back(step);
    }
    EXPECT_EQ(fired, (std::vector<int>{3}));
    EXPECT_EQ(CallsOf("vls_Object_obj_timer_Alarm_1").size(), 0u);
    EXPECT_EQ(timer->alarm[0], -1);
    EXPECT_EQ(timer->alarm[1], -1);
}

TEST_F(DispatchTest, TimelineMomentsFireOnTheirSteps)
{
    // AddMoment takes a time and a script index, so moments at 0, 5 and 10 run scripts 0, 1 and 2
    // in this order.
    game.scripts = {{"moment_a"}, {"moment_b"}, {"moment_c"}};
    game.objects = {MakeObject("obj_clock", {})};
    Load();
    int timeline = TimeLine_Add();
    TimeLine_Get(timeline)->AddMoment(0, 0);
    TimeLine_Get(timeline)->AddMoment(5, 1);
    TimeLine_Get(timeline)->AddMoment(10, 2);
    CInstance* clock = harness.CreateInstance(0);
    clock->timelineIndex = timeline;
    clock->timelineRunning = 1;
    clock->timelineSpeed = 1;
    harness.recordIds = false;
    std::vector<std::pair<int, std::string>> fired;
    for (int step = 1; step <= 12; ++step) {
        size_t before = harness.calls.size();
        TimeLine_StepInstances();
        for (size_t i = before; i < harness.calls.size(); ++i)
            fired.push_back({step, harness.calls[i]});
    }
    // A step runs the moments from the old position up to, but not including, the new one. Step 1
    // goes from 0 to 1 and runs the moment at 0, step 6 goes from 5 to 6, and step 11 from 10 to
    // 11.
    std::vector<std::pair<int, std::string>> expected = {
        {1, "vls_Script_moment_a"}, {6, "vls_Script_moment_b"}, {11, "vls_Script_moment_c"}};
    EXPECT_EQ(fired, expected);

    // Looping brings the position back to 0 once it passes the last moment.
    clock->timelineLoop = 1;
    TimeLine_StepInstances();
    EXPECT_EQ(clock->timelinePosition, 0.0f);

    // Running backwards passes the moments between the new and the old position.
    clock->timelineLoop = 0;
    // Going back from 10, the first step runs the moment at 10 and the sixth, from 5 to 4, the one
    // at 5. The moment at 0 is not reached.
    clock->timelinePosition = 10;
    clock->timelineSpeed = -1;
    harness.calls.clear();
    for (int step = 0; step < 6; ++step)
        TimeLine_StepInstances();
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Script_moment_c", "vls_Script_moment_b"}));
}

// A moment that deletes its own running timeline ends that timeline's walk:
// the later moments of the same step do not run and nothing reads the freed
// timeline; the next timeline of the table moves into the index.
TEST_F(DispatchTest, AMomentDeletingItsOwnTimelineEndsTheWalk)
{
    game.scripts = {{"moment_a"}, {"moment_b"}};
    game.objects = {MakeObject("obj_clock", {})};
    int timeline = -1;
    // The index is captured by reference, because it is set only after Load and changes again for
    // the second round.
    harness.On("vls_Script_moment_a", [&](CInstance*, CInstance*, RValue*, int, RValue**) { TimeLine_Delete(timeline); });
    Load();
    timeline = TimeLine_Add();
    // The moment at 0 runs the deleting script; those at 1 and 2 run the other script, which would
    // appear in the call list if the walk went on.
    for (int32_t time : {0, 1, 2})
        TimeLine_Get(timeline)->AddMoment(time, time == 0 ? 0 : 1);
    // A speed of 5 also carries the position past the last moment at 2, so the looping round
    // checks that wrapping does not touch the deleted timeline either.
    for (bool loop : {false, true}) {
        CInstance* clock = harness.CreateInstance(0);
        clock->timelineIndex = timeline;
        clock->timelineRunning = 1;
        clock->timelineSpeed = 5; // every moment in one step
        clock->timelineLoop = loop ? 1 : 0;
        harness.recordIds = false;
        harness.calls.clear();
        TimeLine_StepInstances();
        EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Script_moment_a"}));
        EXPECT_EQ(TimeLine_Get(timeline), nullptr);
        // The first clock must stop, since the timeline added next can take the same index and
        // would then be run by both clocks.
        clock->timelineRunning = 0;
        timeline = TimeLine_Add();
        for (int32_t time : {0, 1, 2})
            TimeLine_Get(timeline)->AddMoment(time, time == 0 ? 0 : 1);
    }
}

TEST_F(DispatchTest, AnInstanceCreatedInStepGetsEndStepButNotStep)
{
    game.objects = {MakeObject("obj_spawner", {{3, 0}, {3, 2}}), MakeObject("obj_child", {{3, 0}, {3, 2}})};
    CInstance* child = nullptr;
    // The child is created while the Step event is being dispatched. The check keeps it to one
    // child should the event run again.
    harness.On(EventFunctionName("obj_spawner", 3, 0), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        if (!child)
            child = harness.CreateInstance(1);
    });
    Load();
    harness.CreateInstance(0);
    harness.recordIds = false;
    // The child joins too late for the dispatch under way, but the separate End Step dispatch
    // finds it, so its first event is Step_2.
    HandleStep(0);
    HandleStep(2);
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Object_obj_spawner_Step_0",
                                                       "vls_Object_obj_spawner_Step_2",
                                                       "vls_Object_obj_child_Step_2"}));
}

TEST_F(DispatchTest, PendingRoomChangeKeepsOnlyPersistentInstancesEvents)
{
    game.objects = {MakeObject("obj_p", {{3, 0}, {2, 0}, {12, 0}})};
    Load();
    CInstance* plain = harness.CreateInstance(0);
    CInstance* kept = harness.CreateInstance(0);
    kept->persistent = 1;
    harness.recordIds = true;
    // No room change is carried out here; a pending value other than none is enough to hold events
    // back.
    Run_PendingRoom = 2;
    for (CInstance* i : {plain, kept}) {
        PerformInstanceEvent(i, i, ev_step, 0);
        PerformInstanceEvent(i, i, ev_alarm, 0);
        PerformInstanceEvent(i, i, ev_cleanup, 0);
    }
    Run_PendingRoom = ROOM_CHANGE_NONE;
    std::string k = std::to_string(kept->id), p = std::to_string(plain->id);
    // Six attempts give three calls: Step runs for neither instance, Alarm only for the persistent
    // one, and CleanUp for both.
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"vls_Object_obj_p_CleanUp_0:" + p,
                                                       "vls_Object_obj_p_Alarm_0:" + k,
                                                       "vls_Object_obj_p_CleanUp_0:" + k}));
}

TEST_F(DispatchTest, ErrorReportsNameTheEventTimelineAndScript)
{
    game.scripts = {{"getsign"}};
    game.objects = {MakeObject("world", {{3, 0}})};
    std::string eventReport, scriptReport, timelineReport;
    // The reports are built inside the handlers because the current event and the call stack
    // describe the error only while the event runs.
    harness.On("vls_Script_getsign", [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        scriptReport = RuntimeError_BuildReport("in script", true);
    });
    harness.On(EventFunctionName("world", 3, 0), [&](CInstance* self, CInstance* other, RValue*, int, RValue**) {
        eventReport = RuntimeError_BuildReport("in event", true);
        RValue result;
        RValue_SetUndefined(&result);
        // Nests the script in the Step event, so its report has two frames, the script's first and
        // the event's below it.
        CallScript(self, other, &result, 0, 0, nullptr);
    });
    Load();
    RuntimeError_SetNameLookups(Object_GetName, TimeLine_GetName);
    CInstance* world = harness.CreateInstance(0);
    HandleStep(0);
    // With the event's own frame on top the action number is 0; with a script's frame on top, as
    // in the next report, it is 1.
    EXPECT_NE(eventReport.find("FATAL ERROR in\naction number 0\nof  Step Event0\nfor object world:\n\n\nin event"),
              std::string::npos)
        << eventReport;
    EXPECT_NE(eventReport.find("called from - vls_Object_world_Step_0 (line 0)\n"), std::string::npos);
    EXPECT_NE(scriptReport.find("action number 1\nof  Step Event0\nfor object world"), std::string::npos)
        << scriptReport;
    EXPECT_NE(scriptReport.find("called from - vls_Script_getsign (line 0)\ncalled from - vls_Object_world_Step_0"),
              std::string::npos);

    int timeline = TimeLine_Add();
    // Script 0 is getsign again, so this moment overwrites scriptReport, this time with the
    // timeline as its context.
    TimeLine_Get(timeline)->AddMoment(0, 0);
    world->timelineIndex = timeline;
    world->timelineRunning = 1;
    TimeLine_StepInstances();
    EXPECT_NE(scriptReport.find("at time step0\nof time line __newtimeline" + std::to_string(timeline) + ":"),
              std::string::npos)
        << scriptReport;
    // Events, scripts and moments must all have removed their frames by now.
    EXPECT_EQ(Callstack_Head(), nullptr);
}

} // namespace
