#pragma once
// The runner's microsecond clock and the frame wait.
#include <cstdint>

// Where the clock reads and how the coarse part of a wait sleeps; tests install
// a fake. The default reads the host's monotonic clock.
struct TimingSource {
    uint64_t (*now)();                   // monotonic microseconds
    void (*sleep)(int64_t microseconds); // coarse sleep of the calling thread
};
void Timing_SetSource(const TimingSource* source); // null: the host clock

extern int32_t g_SleepMargin; // milliseconds polled at the end of a wait; default 10

void Timing_Init();
// Microseconds since Timing_Init.
uint64_t Timing_GetMicroseconds();
// The clock's raw reading taken by Timing_Init.
uint64_t Timing_GetStartReading();
// Sleeps all but the sleep margin, then polls the clock (pumping window
// messages) until the time is up. At most three seconds; 0 or less returns at once.
void Timing_Sleep(int64_t microseconds);
void Timing_Wait(int64_t microseconds);
void Thread_Sleep(uint32_t milliseconds);
