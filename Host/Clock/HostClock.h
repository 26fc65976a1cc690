#pragma once
// The monotonic clock and sleeping.
#include <cstdint>

// Microseconds of CLOCK_MONOTONIC: seconds x 1000000 + nanoseconds / 1000.
uint64_t HostClock_Microseconds();
// Sleeps the calling thread; 0 or less returns at once. A quit signal
// (Host/Signal) ends the sleep early.
void HostClock_SleepMicroseconds(int64_t microseconds);
