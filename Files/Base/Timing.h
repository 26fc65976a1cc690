#pragma once
// The runner's microsecond clock and the frame wait.
//
// Timing and sleep (Timing.h: the frame wait's poll pumps what its caller passes (the window's
// message pump) and naps on the host's precise sleep, HostClock_SleepUntil, and reads the clock in
// a loop only for its last 250 microseconds).
#include <cstdint>

// Where the clock reads and how a wait sleeps; tests install a fake. The
// default reads the host's monotonic clock.
struct TimingSource {
    uint64_t (*now)();                   // monotonic microseconds
    void (*sleep)(int64_t microseconds); // coarse sleep of the calling thread
    void (*napUntil)(uint64_t reading);  // precise sleep until `now` reads at least this; null: the poll spins
};
void Timing_SetSource(const TimingSource* source); // null: the host clock

extern int32_t g_SleepMargin; // milliseconds polled at the end of a wait; default 10

// The poll of a wait's margin pumps messages, naps on the precise sleep until
// this many microseconds are left, then reads the clock (pumping) in a loop
// only for those: the host wakes a nap within a fraction of a millisecond, so
// the frame still starts on its slot without keeping a core busy for the whole
// margin. (Each wake-up costs the host more than a pump: one nap a wait.)
constexpr int64_t kPollSpinMicroseconds = 250;

// The sleep margin is kept within 0 .. kSleepMarginMax milliseconds: a negative
// margin would make the coarse sleep unbounded, and a margin beyond a frame
// turns every wait into polling that keeps a core busy. The coarse sleep here
// wakes well within a millisecond, so the default is also the largest margin.
constexpr int32_t kSleepMarginMax = 10;
int32_t Timing_ClampSleepMargin(int64_t milliseconds);
// Sets the margin, clamped ("-sleepmargin", "SleepMargin" of "options.ini").
void Timing_SetSleepMargin(int64_t milliseconds);

void Timing_Init();
// Microseconds since Timing_Init.
uint64_t Timing_GetMicroseconds();
// The clock's raw reading taken by Timing_Init.
uint64_t Timing_GetStartReading();
// Sleeps all but the sleep margin, then polls the clock, calling pump (the
// window's message pump; null: nothing is pumped) and napping all but the last
// kPollSpinMicroseconds, until the time is up. At most three seconds; 0 or less
// returns at once. A quit request (g_RunState.quit: a Quit event pumped, a quit
// signal) ends the wait.
void Timing_Sleep(int64_t microseconds, void (*pump)());
void Timing_Wait(int64_t microseconds, void (*pump)());
void Thread_Sleep(uint32_t milliseconds);
