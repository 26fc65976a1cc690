#pragma once
// The date built-ins: datetimes are days since 30 December 1899 with the time
// of day as the fraction (day 25569 is 1 January 1970). They are made from the
// clock or from calendar parts, taken apart, added to, compared and written as
// text, in local time or, after date_set_timezone, in UTC.
#include <cstdint>

#include "Host/Clock/HostClock.h"

// Registers the date_* built-ins (the event-and-variable group calls it).
void InitDateFunctions();
// Now, taken apart by the time-zone switch (the current_* built-in variables).
bool Date_GetCurrentTm(HostCalendarTime* out);
// The zone switch: false local (the start), true UTC.
void Date_SetUtc(bool utc);

// The conversions between seconds since 1970 and datetimes: the half second
// makes the round trip exact; seconds are truncated toward zero. False for a
// datetime whose seconds do not fit in 64 bits.
double Date_FromSeconds(int64_t seconds);
bool Date_ToSeconds(double datetime, int64_t* seconds);
bool Date_IsLeapYear(int64_t year);
