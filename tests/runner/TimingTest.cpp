/*
 * Checks the waiting and threading code: Timing_Sleep against a fake clock, the same calls against
 * the real clock, then CThread and CMutex. A wait is one coarse sleep up to a margin before the
 * deadline, then a poll that may nap once and spins the rest, calling the given message pump if
 * there is one. The sleep margin and the timing source are globals shared by the tests, so a test
 * that changes them sets them up itself or puts them back. After a direct Timing_SetSource,
 * Timing_Init runs before the first reading.
 */
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Clock/HostClock.h"
#include "Host/Window/HostWindow.h"
#include "support/FakeClock.h"

#include <atomic>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

class TimingTest : public ::testing::Test {
protected:
    // The margin is in milliseconds. Tests below overwrite this global, so it is reset on both
    // sides of each one.
    void SetUp() override { g_SleepMargin = 10; }
    void TearDown() override { g_SleepMargin = 10; }
};

TEST_F(TimingTest, ZeroOrNegativeReturnsAtOnce)
{
    FakeClock clock(50);
    for (int64_t t : {0, -1, -1000000}) {
        uint64_t before = clock.Now();
        Timing_Sleep(t, nullptr);
        EXPECT_EQ(clock.Now(), before) << t; // not even a clock read
    }
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(TimingTest, SleepsAllButTheMarginThenPolls)
{
    FakeClock clock(50);
    uint64_t before = Timing_GetMicroseconds();
    Timing_Sleep(25000, nullptr);
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    // 25,000 us asked less the 10 ms margin leaves 15,000 us for the coarse sleep.
    EXPECT_EQ(clock.Sleeps()[0], 15000);
    uint64_t after = Timing_GetMicroseconds();
    EXPECT_GE(after - before, 25000u);
    // The fake clock moves 50 us a read, so 300 us of slack allows about six reads of overshoot.
    EXPECT_LT(after - before, 25300u);
}

TEST_F(TimingTest, ThePollNapsAllButTheLastFractionOfAMillisecond)
{
    // One microsecond a clock read: a poll spinning the whole margin would read
    // the clock 10,000 times.
    FakeClock clock(1);
    uint64_t before = Timing_GetMicroseconds();
    Timing_Sleep(25000, nullptr);
    const uint64_t after = Timing_GetMicroseconds();
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    EXPECT_EQ(clock.Sleeps()[0], 15000);
    // One nap, after the first pump and read, up to the last kPollSpinMicroseconds.
    ASSERT_EQ(clock.Naps().size(), 1u);
    // The 10,000 us margin less the final spin; the 5 us of slack covers the reads made before the
    // nap, at 1 us each.
    EXPECT_GE(clock.Naps()[0], 10000 - kPollSpinMicroseconds - 5);
    EXPECT_LE(clock.Naps()[0], 10000 - kPollSpinMicroseconds);
    EXPECT_GE(after - before, 25000u);
    EXPECT_LT(after - before, 25010u);
}

TEST_F(TimingTest, APollShorterThanTheSpinDoesNotNap)
{
    FakeClock clock(10);
    g_SleepMargin = 0;
    Timing_Sleep(kPollSpinMicroseconds, nullptr);
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_TRUE(clock.Naps().empty());
}

TEST_F(TimingTest, ASourceWithoutAPreciseSleepPollsTheMargin)
{
    // Static, so that the lambdas in the source can reach them without a capture; hence the reset
    // below.
    static uint64_t now = 0;
    static int sleeps = 0;
    now = 1000;
    sleeps = 0;
    // A source with the clock and the coarse sleep but no precise sleep.
    const TimingSource source = {[] { return now += 10; }, [](int64_t us) { ++sleeps, now += uint64_t(us); }, nullptr};
    Timing_SetSource(&source);
    Timing_Init();
    const uint64_t before = Timing_GetMicroseconds();
    Timing_Sleep(25000, nullptr);
    // The sleep covers 15,000 us; at 10 us a read the remaining 10,000 us take about 1,000 reads.
    EXPECT_GE(Timing_GetMicroseconds() - before, 25000u);
    EXPECT_EQ(sleeps, 1);
    // The source is a local of this test, so it is unset before it goes out of scope.
    Timing_SetSource(nullptr);
}

TEST_F(TimingTest, LongRequestsAreCutToThreeSeconds)
{
    FakeClock clock(1000);
    uint64_t before = Timing_GetMicroseconds();
    Timing_Sleep(5000000, nullptr);
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    // 5,000,000 us is first cut to 3,000,000, then the 10,000 us margin comes off.
    EXPECT_EQ(clock.Sleeps()[0], 2990000);
    uint64_t slept = Timing_GetMicroseconds() - before;
    EXPECT_GE(slept, 3000000u);
    EXPECT_LT(slept, 3005000u);
}

TEST_F(TimingTest, MarginLargerThanTheRequestPollsTheWholeTime)
{
    FakeClock clock(50);
    g_SleepMargin = 10;
    // 8,000 us lies inside the 10,000 us margin, which leaves nothing for the coarse sleep.
    Timing_Sleep(8000, nullptr);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(TimingTest, TheMarginIsClampedToASaneRange)
{
    struct Case {
        int64_t given;
        int32_t kept;
    };
    for (Case c : {Case{-1000000, 0}, Case{-1, 0}, Case{0, 0}, Case{7, 7}, Case{kSleepMarginMax, kSleepMarginMax},
                   Case{11, kSleepMarginMax}, Case{2147483647, kSleepMarginMax}}) {
        Timing_SetSleepMargin(c.given);
        EXPECT_EQ(g_SleepMargin, c.kept) << c.given;
    }
}

TEST_F(TimingTest, AnOutOfRangeMarginSetDirectlyNeitherSleepsUnboundedNorPollsTheWholeWait)
{
    FakeClock clock(50);
    // Written past Timing_SetSleepMargin and its clamp, so Timing_Sleep has to limit the value
    // itself: here to 0, which sleeps the full 25,000 us.
    g_SleepMargin = -1000000; // would sleep 1000 seconds beyond the request
    Timing_Sleep(25000, nullptr);
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    EXPECT_EQ(clock.Sleeps()[0], 25000);
    clock.ClearSleeps();
    g_SleepMargin = 2147483647; // would poll the whole wait
    Timing_Sleep(25000, nullptr);
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    EXPECT_EQ(clock.Sleeps()[0], 25000 - kSleepMarginMax * 1000);
}

TEST_F(TimingTest, AQuitPumpedDuringThePollEndsTheWait)
{
    Thread_MarkMainThread();
    Run_Init();
    FakeClock clock(50);
    // Posted before the wait, yet seen only once the poll pumps messages: the 15,000 us coarse
    // sleep still runs in full.
    HostWindow_PostQuit();
    uint64_t before = Timing_GetMicroseconds();
    Timing_Sleep(25000, Platform_ProcessMessages);
    uint64_t slept = Timing_GetMicroseconds() - before;
    EXPECT_EQ(g_RunState.quit, 1);
    EXPECT_GE(slept, 15000u);
    EXPECT_LT(slept, 16000u); // the poll of the last 10 ms was cut short
    // The run state is global; it is set up again so the quit does not reach later tests.
    Run_Init();
}

TEST(RealClock, IsMonotonicMicroseconds)
{
    Timing_SetSource(nullptr);
    Timing_Init();
    uint64_t a = Timing_GetMicroseconds();
    Thread_Sleep(2);
    uint64_t b = Timing_GetMicroseconds();
    // Only a lower bound: a busy machine may wake the thread later.
    EXPECT_GE(b - a, 2000u);
}

TEST(RealClock, APollWithNapsEndsOnTimeAndNotBefore)
{
    Timing_SetSource(nullptr);
    Timing_Init();
    g_SleepMargin = 10;
    // A point in time on the host clock's own scale, not a duration.
    const uint64_t reading = HostClock_Microseconds() + 3000;
    HostClock_SleepUntil(reading);
    EXPECT_GE(HostClock_Microseconds(), reading);
    HostClock_SleepUntil(reading - 1000); // passed: returns at once
    const uint64_t a = Timing_GetMicroseconds();
    Timing_Sleep(12000, nullptr); // 2 ms slept, the 10 ms margin polled with naps
    EXPECT_GE(Timing_GetMicroseconds() - a, 12000u);
}

TEST(Threads, StartJoinAndMainThreadMarker)
{
    Thread_MarkMainThread();
    CThread thread;
    // -1 means the thread function has not run; 0 or 1 is its answer.
    static std::atomic<int> sawMain{-1};
    ASSERT_TRUE(thread.Start(
        [](CThread* self) -> uint32_t {
            sawMain = Thread_IsMainThread() ? 1 : 0;
            while (true) {
                // The flag is shared by two threads, so both sides touch it under this mutex. It
                // is released before the test of the copy, so the function never returns holding
                // it.
                self->terminationMutex->Lock();
                bool stop = self->stopRequested;
                self->terminationMutex->Unlock();
                if (stop)
                    return 7;
            }
        },
        nullptr));
    thread.terminationMutex->Lock();
    thread.stopRequested = true;
    thread.terminationMutex->Unlock();
    // The results are read only after the join, when the thread can no longer change them.
    thread.Join();
    EXPECT_EQ(sawMain.load(), 0);
    EXPECT_FALSE(thread.running);
    EXPECT_EQ(thread.lastError, 0);
    EXPECT_TRUE(Thread_IsMainThread());
}

TEST(Threads, StartingARunningThreadAgainIsRefused)
{
    CThread thread;
    auto waitForStop = [](CThread* self) -> uint32_t {
        for (;;) {
            self->terminationMutex->Lock();
            const bool stop = self->stopRequested;
            self->terminationMutex->Unlock();
            if (stop)
                return 0;
            Thread_Sleep(1);
        }
    };
    ASSERT_TRUE(thread.Start(waitForStop, nullptr));
    // A second start while the first thread runs once ended the process.
    EXPECT_FALSE(thread.Start(waitForStop, nullptr));
    EXPECT_EQ(thread.lastError, EBUSY);
    thread.terminationMutex->Lock();
    thread.stopRequested = true;
    thread.terminationMutex->Unlock();
    // Waits on the running flag instead of joining: the next Start must work with no Join in
    // between.
    while (thread.running)
        Thread_Sleep(1);
    // Once it has finished the CThread starts a new thread.
    static std::atomic<int> ran{0};
    // This function ignores stopRequested, still set from above, so the test does not show whether
    // Start clears it.
    ASSERT_TRUE(thread.Start([](CThread*) -> uint32_t { return uint32_t(++ran); }, nullptr));
    thread.Join();
    EXPECT_EQ(ran.load(), 1);
    // The EBUSY of the refused start must not outlast a successful one.
    EXPECT_EQ(thread.lastError, 0);
}

TEST(Threads, MutexIsRecursive)
{
    CMutex mutex("test");
    EXPECT_TRUE(mutex.Lock());
    // A plain mutex would block here on its own thread; each Lock needs its own Unlock, which
    // returns 0 on success.
    EXPECT_TRUE(mutex.Lock());
    EXPECT_EQ(mutex.Unlock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0);
}

} // namespace
