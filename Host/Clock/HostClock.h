#pragma once
// The monotonic clock and sleeping.
#include <cstdint>

// Microseconds of CLOCK_MONOTONIC: seconds x 1000000 + nanoseconds / 1000.
uint64_t HostClock_Microseconds();
// Sleeps the calling thread; 0 or less returns at once. A quit signal
// (Host/Signal) ends the sleep early.
void HostClock_SleepMicroseconds(int64_t microseconds);
// Sleeps the calling thread until HostClock_Microseconds reads at least
// `reading` (an absolute wake-up, so the time spent getting here is not slept
// again); a reading already passed returns at once. A quit signal ends the
// sleep early.
void HostClock_SleepUntil(uint64_t reading);
