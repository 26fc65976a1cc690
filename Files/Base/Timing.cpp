/*
 * Measures time from a start reading and waits in two phases, a coarse sleep and then a poll.
 * Clock reads and sleeps go through g_source, so Timing_Init belongs after Timing_SetSource: the
 * start reading only means something on the clock that gave it.
 */
#include "Files/Base/Timing.h"

#include "Files/Base/RunState.h"
#include "Host/Clock/HostClock.h"

namespace {
const TimingSource kHostSource = {HostClock_Microseconds, HostClock_SleepMicroseconds, HostClock_SleepUntil};
const TimingSource* g_source = &kHostSource;
uint64_t g_startCount = 0;
}

int32_t g_SleepMargin = 10;

int32_t Timing_ClampSleepMargin(int64_t milliseconds)
{
    return static_cast<int32_t>(milliseconds < 0 ? 0 : milliseconds > kSleepMarginMax ? kSleepMarginMax : milliseconds);
}

void Timing_SetSleepMargin(int64_t milliseconds) { g_SleepMargin = Timing_ClampSleepMargin(milliseconds); }

void Timing_SetSource(const TimingSource* source) { g_source = source ? source : &kHostSource; }

void Timing_Init() { g_startCount = g_source->now(); }

uint64_t Timing_GetMicroseconds() { return g_source->now() - g_startCount; }
uint64_t Timing_GetStartReading() { return g_startCount; }

void Timing_Sleep(int64_t microseconds, void (*pump)())
{
    if (microseconds <= 0)
        return;
    if (microseconds >= 3000000)
        microseconds = 3000000;
    uint64_t start = Timing_GetMicroseconds();
    uint64_t end = start + static_cast<uint64_t>(microseconds);
    const int64_t margin = Timing_ClampSleepMargin(g_SleepMargin);
    // With a margin of 10, a wait of 16667 sleeps 6 milliseconds and polls the rest. A wait
    // shorter than the margin goes straight to the poll.
    int64_t ms = (microseconds - margin * 1000) / 1000;
    if (ms > 0)
        g_source->sleep(ms * 1000);
    for (;;) {
        if (pump)
            pump();
        // A quit request ends the wait: the run ends without waiting out the frame.
        if (g_RunState.quit)
            break;
        uint64_t now = Timing_GetMicroseconds();
        // A reading earlier than the start ends the wait too, so a clock set back cannot prolong
        // it.
        if (now < start || now >= end)
            break;
        // The subtraction cannot wrap, since now is below end here. The nap takes a raw reading,
        // hence the start count added back.
        if (g_source->napUntil && end - now > static_cast<uint64_t>(kPollSpinMicroseconds))
            g_source->napUntil(g_startCount + end - kPollSpinMicroseconds);
    }
}

void Timing_Wait(int64_t microseconds, void (*pump)()) { Timing_Sleep(microseconds, pump); }

void Thread_Sleep(uint32_t milliseconds) { g_source->sleep(static_cast<int64_t>(milliseconds) * 1000); }
