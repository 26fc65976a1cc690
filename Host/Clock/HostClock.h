#pragma once
// The monotonic clock and sleeping.
#include <cstddef>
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

// --- The wall clock and the calendar (the C library's conversions) -------------
// A broken-down calendar time: year since 1900, month 0..11, day 1..31, hour,
// minute, second, weekday 0 = Sunday, day of year 0..365 and the daylight flag
// (-1: let the conversion decide).
struct HostCalendarTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;
    int yearDay = 0;
    int daylight = -1;
};
// Seconds since 1 January 1970 UTC of the system clock.
int64_t HostClock_WallSeconds();
// Takes seconds since 1970 apart as local or as UTC calendar time; false when
// the C library cannot.
bool HostClock_BreakDown(int64_t seconds, bool utc, HostCalendarTime* out);
// The inverse: seconds since 1970 of the calendar time read as local or as UTC
// time, overflowing fields normalised; false when the conversion fails.
bool HostClock_Combine(const HostCalendarTime& time, bool utc, int64_t* seconds);
// Formats with strftime's format in the user's own locale (the process's
// locale is not touched); the length written, 0 when it does not fit.
size_t HostClock_FormatLocal(const HostCalendarTime& time, const char* format, char* out, size_t size);
