#include "Host/Clock/HostClock.h"
#include "Host/Signal/HostSignal.h"

#include <cerrno>
#include <time.h>

uint64_t HostClock_Microseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void HostClock_SleepMicroseconds(int64_t microseconds)
{
    if (microseconds <= 0)
        return;
    timespec request;
    request.tv_sec = static_cast<time_t>(microseconds / 1000000);
    request.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
    // Other signals (a reaped child) resume the sleep; a quit request ends it.
    while (nanosleep(&request, &request) != 0 && errno == EINTR && !HostSignal_QuitPending()) {
    }
}

void HostClock_SleepUntil(uint64_t reading)
{
    timespec until;
    until.tv_sec = static_cast<time_t>(reading / 1000000u);
    until.tv_nsec = static_cast<long>((reading % 1000000u) * 1000u);
    // clock_nanosleep returns the error number itself; an absolute sleep
    // resumed after a signal keeps its wake-up time.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !HostSignal_QuitPending()) {
    }
}
