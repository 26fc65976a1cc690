#pragma once
// Date: time values in milliseconds since 1970-01-01T00:00:00 UTC (NaN for an
// invalid date), every component in UTC. Date.now, Date.UTC, Date.parse and
// toISOString work; the other methods of Date.prototype are listed and raise
// "unimplemented function".
#include "Files/Code/Code_Value.h"

// A new Date object holding the time value.
void JS_NewDateObject(RValue* result, double timeValue);
// Date.prototype and the Date constructor.
void JS_InitDate();
