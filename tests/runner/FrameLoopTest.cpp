/*
 * Tests the pacing and the step order of the runner's frame loop, from the pure wait computation
 * up to whole frames. The fixture registers a stage observer that logs each stage name and can
 * request a room change at a chosen one, so a test sees where DoAStep stops. Tests that run whole
 * frames create a FakeClock first and read the recorded sleeps and the fake time from it. The
 * loop's state is global, so the fixture resets it around every test.
 */
#include "Files/Base/Thread.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Runner/FrameLoop.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Lives outside the test because the observer that reads it is a plain function pointer and cannot
// capture the loop's code.
int32_t s_endCode = ROOM_CHANGE_NONE;

// Times are in microseconds, and the slot is cut to a whole number: 1000000 / 60 gives 16666, and
// with 6666 already elapsed 10000 remain.
TEST(FrameWait, Rules)
{
    struct Case {
        int32_t speed;
        int64_t elapsed;
        uint64_t wait;
    } cases[] = {
        {60, 0, 16666},       // one slot of a 60-per-second room
        {60, 6666, 10000},    // the rest of the slot
        {60, 20000, 0},       // a late frame waits 0
        {30, 0, 33333},
        {1, 0, 1000000},      // speed 1 (a room speed of 0 raised) waits one second
        {1, -500000, 1000000} // never more than one second
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runner_ComputeWait(c.speed, c.elapsed), c.wait) << c.speed << " " << c.elapsed;
}

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMainThread();
        g_Options = CommandLineOptions{};
        g_RunState = RunState{};
        g_RunState.running = 1;
        Run_PendingRoom = ROOM_CHANGE_NONE;
        s_stages.clear();
        s_setRoomAt = nullptr;
    }
    // The observer outlives a test unless it is removed here, and would go on being called in
    // later tests.
    void TearDown() override
    {
        Runner_SetStepStageObserver(nullptr);
        Run_PendingRoom = ROOM_CHANGE_NONE;
        g_RunState = RunState{};
    }
    // Logs the stage before requesting room 3, so the stage that asked for the change is in the
    // list and is the last entry if the step ends there.
    static void Record(const char* stage)
    {
        s_stages.push_back(stage);
        // The left side is a std::string, so this compares the text and not the pointers.
        if (s_setRoomAt && s_stages.back() == s_setRoomAt)
            Run_PendingRoom = 3;
    }
    static std::vector<std::string> s_stages;
    static const char* s_setRoomAt;
};
std::vector<std::string> FrameLoopTest::s_stages;
const char* FrameLoopTest::s_setRoomAt = nullptr;

TEST_F(FrameLoopTest, StepRunsEveryStageInOrder)
{
    Runner_SetStepStageObserver(&Record);
    DoAStep();
    std::vector<std::string> expected = {"GarbageCollector", "ReapplyRenderState", "QueuedLoad", "Input",
                                         "Resize", "AdvanceInstances", "Layers", "BeginStep", "Network",
                                         "Timelines", "Alarms", "Keyboard", "Joystick", "Mouse", "Step",
                                         "Motion", "Other", "Async", "Collision", "EndStep", "Particles",
                                         "Draw", "Scroll"};
    EXPECT_EQ(s_stages, expected);
    EXPECT_EQ(g_RunState.stepCounter, 1);
}

TEST_F(FrameLoopTest, RoomChangeInBeginStepEndsTheStepBeforeAlarms)
{
    Runner_SetStepStageObserver(&Record);
    s_setRoomAt = "BeginStep";
    DoAStep();
    ASSERT_FALSE(s_stages.empty());
    EXPECT_EQ(s_stages.back(), "BeginStep");
    // A step cut short by a room change is not counted.
    EXPECT_EQ(g_RunState.stepCounter, 0);
}

TEST_F(FrameLoopTest, RoomChangeInStepSkipsMotionAndEndStep)
{
    Runner_SetStepStageObserver(&Record);
    s_setRoomAt = "Step";
    DoAStep();
    EXPECT_EQ(s_stages.back(), "Step");
    EXPECT_EQ(g_RunState.stepCounter, 0);
}

TEST_F(FrameLoopTest, FramesWithoutARoomArePacedAtSixtyPerSecond)
{
    FakeClock clock;
    Run_EnterMainLoop();
    for (int frame = 0; frame < 180; ++frame) {
        // Drops the sleeps of earlier frames, so the size check below counts this frame's alone.
        clock.ClearSleeps();
        EXPECT_EQ(Runner_Frame(), 60);
        // The coarse sleep covers the slot less the 10 ms margin; the clock poll does the rest.
        ASSERT_EQ(clock.Sleeps().size(), 1u);
        // 16666 less the 10000 margin is 6666, inside the accepted 5000 to 7000.
        EXPECT_NEAR(static_cast<double>(clock.Sleeps()[0]), 6000.0, 1000.0);
    }
    EXPECT_EQ(g_RunState.targetSpeed, 60);
    // Sixty slots of 16666 make 999960, 40 short of a full second; the bounds accept 59 as well as
    // 60.
    EXPECT_GE(g_RunState.fps, 59);
    EXPECT_LE(g_RunState.fps, 60);
    EXPECT_EQ(g_RunState.stepCounter, 180);
}

TEST_F(FrameLoopTest, ManualVSyncRunsFramesBackToBack)
{
    FakeClock clock;
    // The device layer's alternate sync method ("-manualvsync") paces the frames itself.
    g_D3D.alternateSync = true;
    Run_EnterMainLoop();
    uint64_t before = clock.Now();
    for (int frame = 0; frame < 10; ++frame)
        Runner_Frame();
    // The fixture does not reset g_D3D, so the flag is cleared by hand or later tests would run
    // unpaced.
    g_D3D.alternateSync = false;
    EXPECT_TRUE(clock.Sleeps().empty());
    // Ten frames together must take less fake time than a single 60-per-second slot.
    EXPECT_LT(clock.Now() - before, 16666u);
}

TEST_F(FrameLoopTest, EndCodesStopTheLoop)
{
    FakeClock clock;
    for (int32_t code : {ROOM_CHANGE_END_GAME, ROOM_CHANGE_ABORT}) {
        // The pass before left this at 0, so it is set again for the next code.
        g_RunState.running = 1;
        s_setRoomAt = nullptr;
        Runner_SetStepStageObserver(+[](const char* stage) {
            if (std::string(stage) == "Step")
                Run_PendingRoom = s_endCode;
        });
        s_endCode = code;
        EXPECT_EQ(Runner_Frame(), 60);
        EXPECT_EQ(g_RunState.running, 0) << code;
    }
}

TEST_F(FrameLoopTest, DebuggerWaitRunsNoStep)
{
    FakeClock clock;
    g_RunState.debuggerWait = 1;
    Runner_Frame();
    EXPECT_EQ(g_RunState.stepCounter, 0);
}

} // namespace
