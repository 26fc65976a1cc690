/*
 * Implements date arithmetic, queries and text for scripts on top of the host clock. A calendar
 * question turns the datetime into seconds, then into a HostCalendarTime; creating or adding goes
 * the other way, through HostClock_Combine and Date_FromSeconds. Comparisons, spans and the
 * splitting into day and time work on the plain number and never touch the calendar. The handlers
 * share one piece of state, the zone switch, which InitDateFunctions resets before it registers
 * them.
 */
#include "Files/Function/Function_Date.h"

#include <cmath>
#include <cstdlib>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"

namespace {

// Handlers index args without looking at argc, so a handler must read no more arguments than its
// row in InitDateFunctions declares.
#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
// The calendar conversions of the platform the datetimes were defined on take
// apart seconds from 1970 up to the end of the year 3000 (UTC); later or
// earlier seconds give the failure values.
constexpr int64_t kLastSecond = 32535215999;
constexpr const char* kInvalidConversion = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";

// A datetime carries no zone of its own: the switch only decides how it is taken apart or built
// from parts. Changing it leaves stored datetimes as they are, but the same number may then give
// another hour or day.
bool g_utc = false;

int DaysInMonth(int64_t year, int month) // month 1..12
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The table is indexed without a check, so callers must have month within 1..12 before they
    // call.
    return month == 2 && Date_IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Seconds from the start of the year (month 1..12).
int64_t SecondsOfYear(int64_t year, int month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    // Day 1 counts as zero elapsed days. For 1 March 2024 at midnight the loop adds 31 and 29, so
    // the result is 60 * 86400 = 5184000.
    int64_t days = day - 1;
    for (int m = 1; m < month && m <= 12; ++m)
        days += DaysInMonth(year, m);
    return second + 60 * minute + 3600 * hour + 86400 * days;
}

// The datetime taken apart by the zone switch (or as UTC when forced).
bool TakeApart(double datetime, HostCalendarTime* out, bool utc)
{
    int64_t seconds = 0;
    // The order matters: seconds is only meaningful once Date_ToSeconds succeeds, and the range is
    // checked before the host conversion sees the value. On false, callers must not read out.
    return Date_ToSeconds(datetime, &seconds) && seconds >= 0 && seconds <= kLastSecond &&
           HostClock_BreakDown(seconds, utc, out);
}
bool TakeApart(double datetime, HostCalendarTime* out) { return TakeApart(datetime, out, g_utc); }

// Calendar parts (year, month 1..12, ...) to a datetime by the zone switch;
// a time the conversion cannot represent (any before 1970) is the fatal error.
void Create(RValue& result, int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    HostCalendarTime time;
    time.year = int(year - 1900);
    time.month = int(month - 1);
    time.day = int(day);
    time.hour = int(hour);
    time.minute = int(minute);
    time.second = int(second);
    // A negative value leaves it to the conversion to find out whether daylight saving applies, as
    // in the C library's tm; the script gives no such information.
    time.daylight = -1;
    int64_t seconds = 0;
    // The arguments come from 32-bit integers, so only the subtractions above can leave the int
    // range, and only at the low end. Testing them first keeps a wrapped year or month away from
    // HostClock_Combine. On failure result is not written.
    if (year - 1900 < INT32_MIN || month - 1 < INT32_MIN || !HostClock_Combine(time, g_utc, &seconds) ||
        seconds < 0 || seconds > kLastSecond) {
        RuntimeError("%s", kInvalidConversion);
        return;
    }
    Builtin_SetReal(result, Date_FromSeconds(seconds));
}

bool ValidDate(int64_t year, int64_t month, int64_t day)
{
    // The month is tested before DaysInMonth is called, since that indexes its table by it.
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, int(month));
}
bool ValidTime(int64_t hour, int64_t minute, int64_t second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

HANDLER(F_DateCurrentDatetime) { Builtin_SetReal(result, Date_FromSeconds(HostClock_WallSeconds())); }

HANDLER(F_DateCreateDatetime)
{
    Create(result, OBGI32(args, 0), OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4),
           OBGI32(args, 5));
}
HANDLER(F_DateCreateDate) { Create(result, OBGI32(args, 0), OBGI32(args, 1), OBGI32(args, 2), 0, 0, 0); }

// A time of day alone: its fraction of a day on day 0 (as date_time_of gives
// it), so that it compares and adds like the time part of any datetime.
HANDLER(F_DateCreateTime)
{
    // Widened to 64 bits before multiplying, so large hours cannot overflow. 6, 30, 0 gives 23400
    // seconds, or 0.2708333 of a day; parts outside the clock's range are not rejected.
    const int64_t seconds = int64_t(OBGI32(args, 0)) * 3600 + int64_t(OBGI32(args, 1)) * 60 + OBGI32(args, 2);
    Builtin_SetReal(result, double(seconds) / kSecondsPerDay);
}

HANDLER(F_DateValidDatetime)
{
    Builtin_SetReal(result, ValidDate(OBGI32(args, 0), OBGI32(args, 1), OBGI32(args, 2)) &&
                            ValidTime(OBGI32(args, 3), OBGI32(args, 4), OBGI32(args, 5))
                        ? 1
                        : 0);
}
HANDLER(F_DateValidDate) { Builtin_SetReal(result, ValidDate(OBGI32(args, 0), OBGI32(args, 1), OBGI32(args, 2)) ? 1 : 0); }
HANDLER(F_DateValidTime) { Builtin_SetReal(result, ValidTime(OBGI32(args, 0), OBGI32(args, 1), OBGI32(args, 2)) ? 1 : 0); }

// Adding: taken apart as UTC, the amount added to one field, put together
// again by the UTC conversion, which normalises the overflow.
enum class Field { Year, Month, Week, Day, Hour, Minute, Second };
// Working in UTC keeps daylight saving changes out of the sum, so a day added is always 24 hours.
// Months and years keep the day number and let it run over: 31 January 2023 plus one month becomes
// 31 February, which normalises to 3 March. An input that cannot be taken apart gives -1.
template <Field F>
HANDLER(F_DateInc)
{
    HostCalendarTime time;
    const double datetime = OBGR(args, 0);
    const int64_t amount = OBGI32(args, 1);
    if (!TakeApart(datetime, &time, true)) {
        Builtin_SetReal(result, -1);
        return;
    }
    int* field = nullptr;
    int64_t step = amount;
    switch (F) {
    case Field::Year: field = &time.year; break;
    case Field::Month: field = &time.month; break;
    case Field::Week: field = &time.day; step = amount * 7; break;
    case Field::Day: field = &time.day; break;
    case Field::Hour: field = &time.hour; break;
    case Field::Minute: field = &time.minute; break;
    case Field::Second: field = &time.second; break;
    }
    // Summed in 64 bits because a week's step is seven times a 32-bit amount; the range test below
    // must come before the narrowing to int.
    const int64_t sum = int64_t(*field) + step;
    int64_t seconds = 0;
    time.daylight = 0;
    if (sum < INT32_MIN || sum > INT32_MAX) {
        Builtin_SetReal(result, -1);
        return;
    }
    *field = int(sum);
    Builtin_SetReal(result, HostClock_Combine(time, true, &seconds) ? Date_FromSeconds(seconds) : -1);
}

enum class Part { Year, Month, Day, Hour, Minute, Second, Weekday, Week, DayOfYear, HourOfYear, MinuteOfYear, SecondOfYear };
template <Part P>
HANDLER(F_DateGet)
{
    HostCalendarTime t;
    const bool ofYear = P == Part::DayOfYear || P == Part::HourOfYear || P == Part::MinuteOfYear || P == Part::SecondOfYear;
    if (!TakeApart(OBGR(args, 0), &t)) {
        Builtin_SetReal(result, ofYear ? 0 : -1);
        return;
    }
    const int64_t year = int64_t(t.year) + 1900;
    const int month = t.month + 1;
    // Passing the day plus one makes the count start at 1: 1 January gives 86400 / 86400 = 1 at
    // any hour. The second count below starts at 0, so 05:30 on that day is hour 5 of the year.
    const int64_t dayOfYear = SecondsOfYear(year, month, int64_t(t.day) + 1, t.hour, t.minute, t.second) / 86400;
    const int64_t secondOfYear = SecondsOfYear(year, month, t.day, t.hour, t.minute, t.second);
    double value = 0;
    switch (P) {
    case Part::Year: value = double(year); break;
    case Part::Month: value = month; break;
    case Part::Day: value = t.day; break;
    case Part::Hour: value = t.hour; break;
    case Part::Minute: value = t.minute; break;
    case Part::Second: value = t.second; break;
    case Part::Weekday: value = t.weekday; break;
    // Whole sevens of the 1-based day, not a calendar week: 1 to 6 January give 0, 7 January gives
    // 1.
    case Part::Week: value = double(dayOfYear / 7); break;
    case Part::DayOfYear: value = double(dayOfYear); break;
    case Part::HourOfYear: value = double(secondOfYear / 3600); break;
    case Part::MinuteOfYear: value = double(secondOfYear / 60); break;
    case Part::SecondOfYear: value = double(secondOfYear); break;
    }
    Builtin_SetReal(result, value);
}

// Spans never negative: the distance in days times the unit's share of a day.
template <int Unit>
HANDLER(F_DateSpan)
{
    // Indexed by Unit in the order year, month, week, day, hour, minute, second, which the
    // F_DateSpan rows must match. A year counts as 365.25 days and a month as a twelfth of that,
    // so 730.5 days are 2 years. Results keep their fraction.
    static const double kFactors[] = {0.0027378507871321013, 0.03285420944558522, 1.0 / 7.0, 1.0, 24.0, 1440.0, 86400.0};
    Builtin_SetReal(result, std::fabs(OBGR(args, 0) - OBGR(args, 1)) * kFactors[Unit]);
}

// Exact comparison without a tolerance; a NaN on either side falls through to -1.
double Compare(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }
double DayPart(double d) { return std::trunc(d); }
double TimePart(double d) { return d - std::trunc(d); }

HANDLER(F_DateCompareDatetime) { Builtin_SetReal(result, Compare(OBGR(args, 0), OBGR(args, 1))); }
HANDLER(F_DateCompareDate) { Builtin_SetReal(result, Compare(DayPart(OBGR(args, 0)), DayPart(OBGR(args, 1)))); }
HANDLER(F_DateCompareTime) { Builtin_SetReal(result, Compare(TimePart(OBGR(args, 0)), TimePart(OBGR(args, 1)))); }
HANDLER(F_DateDateOf) { Builtin_SetReal(result, DayPart(OBGR(args, 0))); }
HANDLER(F_DateTimeOf) { Builtin_SetReal(result, TimePart(OBGR(args, 0))); }

// Text in the user's locale: "%c" datetime, "%x" date, "%X" time.
template <char Conversion>
HANDLER(F_DateString)
{
    HostCalendarTime t;
    // This text is the answer when the datetime cannot be taken apart, as nothing then overwrites
    // it.
    char text[1024] = "invalid time";
    if (TakeApart(OBGR(args, 0), &t)) {
        const char format[3] = {'%', Conversion, '\0'};
        HostClock_FormatLocal(t, format, text, sizeof text);
    }
    RValue_Release(&result);
    RValue_SetUndefined(&result);
    RValue_SetString(&result, text);
}

HANDLER(F_DateDaysInMonth)
{
    HostCalendarTime t;
    Builtin_SetReal(result, TakeApart(OBGR(args, 0), &t) ? DaysInMonth(int64_t(t.year) + 1900, t.month + 1) : 0);
}
HANDLER(F_DateDaysInYear)
{
    HostCalendarTime t;
    // The conditional applies to the whole && expression, so a datetime that cannot be taken apart
    // answers 365.
    Builtin_SetReal(result, TakeApart(OBGR(args, 0), &t) && Date_IsLeapYear(int64_t(t.year) + 1900) ? 366 : 365);
}
HANDLER(F_DateLeapYear)
{
    HostCalendarTime t;
    Builtin_SetReal(result, TakeApart(OBGR(args, 0), &t) && Date_IsLeapYear(int64_t(t.year) + 1900) ? 1 : 0);
}
HANDLER(F_DateIsToday)
{
    HostCalendarTime t, now;
    // Both sides are taken apart by the same zone switch, so "today" means the UTC day once UTC is
    // chosen.
    const bool today = TakeApart(OBGR(args, 0), &t) && Date_GetCurrentTm(&now) && t.year == now.year &&
                       t.month == now.month && t.yearDay == now.yearDay;
    Builtin_SetReal(result, today ? 1 : 0);
}
HANDLER(F_DateSetTimezone)
{
    g_utc = OBGI32(args, 0) != 0;
    Builtin_SetReal(result, 0);
}
HANDLER(F_DateGetTimezone) { Builtin_SetReal(result, g_utc ? 1 : 0); }

} // namespace

// Most seconds have no exact value as a fraction of a day, and truncation on the way back could
// lose one. Second 0 is stored as 25569 plus 0.5 / 86400, and comes back as about 0.5, which
// truncates to 0.
double Date_FromSeconds(int64_t seconds) { return (double(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDay; }

bool Date_ToSeconds(double datetime, int64_t* seconds)
{
    const double s = (datetime - kUnixEpochDay) * kSecondsPerDay;
    // Written as a negated test so that NaN fails too. The bounds lie just inside the 64-bit
    // range, beyond which the cast below would be undefined.
    if (!(s > -9.2e18 && s < 9.2e18))
        return false;
    *seconds = int64_t(s); // truncated toward zero
    return true;
}

bool Date_IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void Date_SetUtc(bool utc) { g_utc = utc; }

bool Date_GetCurrentTm(HostCalendarTime* out) { return HostClock_BreakDown(HostClock_WallSeconds(), g_utc, out); }

void InitDateFunctions()
{
    struct Entry {
        const char* name;
        BuiltinHandler handler;
        int arguments;
    };
    static const Entry kEntries[] = {
        {"date_current_datetime", F_DateCurrentDatetime, 0},
        {"date_current_date", F_DateCurrentDatetime, 0},
        {"date_current_time", F_DateCurrentDatetime, 0},
        {"date_create_datetime", F_DateCreateDatetime, 6},
        {"date_create_date", F_DateCreateDate, 3},
        {"date_create_time", F_DateCreateTime, 3},
        {"date_valid_datetime", F_DateValidDatetime, 6},
        {"date_valid_date", F_DateValidDate, 3},
        {"date_valid_time", F_DateValidTime, 3},
        {"date_inc_year", F_DateInc<Field::Year>, 2},
        {"date_inc_month", F_DateInc<Field::Month>, 2},
        {"date_inc_week", F_DateInc<Field::Week>, 2},
        {"date_inc_day", F_DateInc<Field::Day>, 2},
        {"date_inc_hour", F_DateInc<Field::Hour>, 2},
        {"date_inc_minute", F_DateInc<Field::Minute>, 2},
        {"date_inc_second", F_DateInc<Field::Second>, 2},
        {"date_get_year", F_DateGet<Part::Year>, 1},
        {"date_get_month", F_DateGet<Part::Month>, 1},
        {"date_get_week", F_DateGet<Part::Week>, 1},
        {"date_get_day", F_DateGet<Part::Day>, 1},
        {"date_get_hour", F_DateGet<Part::Hour>, 1},
        {"date_get_minute", F_DateGet<Part::Minute>, 1},
        {"date_get_second", F_DateGet<Part::Second>, 1},
        {"date_get_weekday", F_DateGet<Part::Weekday>, 1},
        {"date_get_day_of_year", F_DateGet<Part::DayOfYear>, 1},
        {"date_get_hour_of_year", F_DateGet<Part::HourOfYear>, 1},
        {"date_get_minute_of_year", F_DateGet<Part::MinuteOfYear>, 1},
        {"date_get_second_of_year", F_DateGet<Part::SecondOfYear>, 1},
        {"date_year_span", F_DateSpan<0>, 2},
        {"date_month_span", F_DateSpan<1>, 2},
        {"date_week_span", F_DateSpan<2>, 2},
        {"date_day_span", F_DateSpan<3>, 2},
        {"date_hour_span", F_DateSpan<4>, 2},
        {"date_minute_span", F_DateSpan<5>, 2},
        {"date_second_span", F_DateSpan<6>, 2},
        {"date_compare_datetime", F_DateCompareDatetime, 2},
        {"date_compare_date", F_DateCompareDate, 2},
        {"date_compare_time", F_DateCompareTime, 2},
        {"date_date_of", F_DateDateOf, 1},
        {"date_time_of", F_DateTimeOf, 1},
        {"date_datetime_string", F_DateString<'c'>, 1},
        {"date_date_string", F_DateString<'x'>, 1},
        {"date_time_string", F_DateString<'X'>, 1},
        {"date_days_in_month", F_DateDaysInMonth, 1},
        {"date_days_in_year", F_DateDaysInYear, 1},
        {"date_leap_year", F_DateLeapYear, 1},
        {"date_is_today", F_DateIsToday, 1},
        {"date_set_timezone", F_DateSetTimezone, 1},
        {"date_get_timezone", F_DateGetTimezone, 0},
    };
    // Registering again therefore returns scripts to local time.
    g_utc = false;
    for (const Entry& entry : kEntries)
        Function_Add(entry.name, entry.handler, entry.arguments, 1);
}
