#include "Host/Clock/HostClock.h"
#include "Host/Signal/HostSignal.h"

#include <cerrno>
#include <locale.h>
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

int64_t HostClock_WallSeconds() { return static_cast<int64_t>(time(nullptr)); }

namespace {
void ToTm(const HostCalendarTime& in, struct tm* tm)
{
    *tm = {};
    tm->tm_year = in.year;
    tm->tm_mon = in.month;
    tm->tm_mday = in.day;
    tm->tm_hour = in.hour;
    tm->tm_min = in.minute;
    tm->tm_sec = in.second;
    tm->tm_wday = in.weekday;
    tm->tm_yday = in.yearDay;
    tm->tm_isdst = in.daylight;
}
} // namespace

bool HostClock_BreakDown(int64_t seconds, bool utc, HostCalendarTime* out)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm;
    if ((utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)) == nullptr)
        return false;
    out->year = tm.tm_year;
    out->month = tm.tm_mon;
    out->day = tm.tm_mday;
    out->hour = tm.tm_hour;
    out->minute = tm.tm_min;
    out->second = tm.tm_sec;
    out->weekday = tm.tm_wday;
    out->yearDay = tm.tm_yday;
    out->daylight = tm.tm_isdst;
    return true;
}

bool HostClock_Combine(const HostCalendarTime& time, bool utc, int64_t* seconds)
{
    struct tm tm;
    ToTm(time, &tm);
    // -1 is also a real second (the last one of 1969); the weekday field tells
    // a conversion that ran from one that failed, as it is rewritten on success.
    tm.tm_wday = -1;
    const time_t t = utc ? timegm(&tm) : mktime(&tm);
    if (t == static_cast<time_t>(-1) && tm.tm_wday == -1)
        return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

size_t HostClock_FormatLocal(const HostCalendarTime& time, const char* format, char* out, size_t size)
{
    struct tm tm;
    ToTm(time, &tm);
    locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        user = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const size_t written = strftime_l(out, size, format, &tm, user);
    freelocale(user);
    if (size > 0 && written == 0)
        out[0] = '\0';
    return written;
}
