// The frame clock: fixed rates advance by whole microseconds, measured clocks
// by the real time between ticks.
#include "Files/Run/Run_FrameClock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameClock, AFixedRateOf60AdvancesBy16666PerTickWhateverTheRealTime)
{
    FakeClock clock(0);
    CFrameClock frameClock;
    // 1000000 / 60 is 16666.67, and the fraction is dropped, so each tick adds 16666.
    frameClock.SetFPS(60);
    uint64_t start = frameClock.LastTime();
    // No time at all, less than a frame, more than two frames and exactly one frame all give the
    // same step.
    for (uint64_t realTime : {0, 5000, 40000, 16666}) {
        clock.Advance(realTime);
        frameClock.Tick();
        EXPECT_EQ(frameClock.LastDelta(), 16666);
    }
    EXPECT_EQ(frameClock.LastTime(), start + 4 * 16666);
    EXPECT_EQ(frameClock.Accumulated(), 4u * 16666);
    EXPECT_EQ(frameClock.GetFPS(), 60.0);
}

TEST(FrameClock, AMeasuredClockReads30BeforeItsSecondTick)
{
    FakeClock clock(0);
    CFrameClock frameClock;
    frameClock.SetFPS(0);
    EXPECT_EQ(frameClock.GetFPS(), 30.0);
    clock.Advance(123456);
    frameClock.Tick();
    EXPECT_EQ(frameClock.GetFPS(), 30.0);
    // The first tick only sets the starting point, so the 123456 microseconds before it are not
    // counted.
    EXPECT_EQ(frameClock.Accumulated(), 0u);
    clock.Advance(20000);
    frameClock.Tick();
    EXPECT_EQ(frameClock.LastDelta(), 20000);
    // The measured rate comes from the last step: 1000000 / 20000 = 50.
    EXPECT_DOUBLE_EQ(frameClock.GetFPS(), 50.0);
    EXPECT_EQ(frameClock.Accumulated(), 20000u);
}

TEST(FrameClock, APausedClockKeepsItsTimeButFollowsTheFrames)
{
    FakeClock clock(0);
    CFrameClock frameClock;
    frameClock.SetFPS(30);
    frameClock.Tick();
    frameClock.SetPaused(true);
    uint64_t last = frameClock.LastTime();
    frameClock.Tick();
    frameClock.Tick();
    // Only the tick before the pause counts, 1000000 / 30 = 33333, while LastTime moved on by both
    // paused ticks.
    EXPECT_EQ(frameClock.Accumulated(), 33333u);
    EXPECT_EQ(frameClock.LastTime(), last + 2 * 33333);
    EXPECT_EQ(frameClock.LastDelta(), 33333);
    frameClock.SetPaused(false);
    frameClock.Tick();
    // The two paused ticks are not made up for after resuming.
    EXPECT_EQ(frameClock.Accumulated(), 2u * 33333);
}

TEST(FrameClock, ResetTakesTheTimeOnlyWithAFixedRate)
{
    FakeClock clock(0);
    clock.Advance(777);
    CFrameClock frameClock;
    frameClock.SetFPS(60);
    // A fixed rate starts from the current time of the clock, here 777.
    EXPECT_EQ(frameClock.LastTime(), 777u);
    frameClock.Tick();
    frameClock.SetPaused(true);
    // A rate below zero acts like 0 and gives a measured clock. Setting it also clears the times
    // and lifts the pause.
    frameClock.SetFPS(-5); // no fixed rate
    EXPECT_EQ(frameClock.LastTime(), 0u);
    EXPECT_EQ(frameClock.Accumulated(), 0u);
    EXPECT_EQ(frameClock.LastDelta(), 0);
    EXPECT_FALSE(frameClock.Paused());
    EXPECT_EQ(frameClock.GetFPS(), 30.0);
}

} // namespace
