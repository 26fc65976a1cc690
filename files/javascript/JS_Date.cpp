/*
 * Converts between calendar fields and a millisecond count held in a double, and exposes the
 * result to scripts as Date. TimeValueOf picks the source by argument count: the clock, a single
 * text or number, or separate components run through MakeDay, MakeTime, MakeDate and TimeClip.
 * JS_NewDateObject stores the count under "[[PrimitiveValue]]", and ToISOString reads that member
 * back and splits it into fields. NaN marks an invalid date and passes through the helpers as
 * such. JS_InitDate has to run before a Date object is made, because it sets the shared
 * g_JSLayer.datePrototype that new objects take as their prototype.
 */
#include "files/javascript/JS_Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "Files/Base/UTF8.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_ArgText.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_GlobalFunctions.h"
#include "files/javascript/JS_Method.h"
#include "files/javascript/JS_Object.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

// x modulo y with the sign of y.
double Modulo(double x, double y)
{
    // fmod keeps the sign of x, so times before 1970 need the added y: Modulo(-1, 1000) is 999,
    // not -1.
    const double r = std::fmod(x, y);
    return r < 0 ? r + y : r;
}

// Rounds down, not towards zero: t = -1 lies in day -1, the last day of 1969.
double Day(double t) { return std::floor(t / kMsPerDay); }

double DaysInYear(double y)
{
    // Centuries are common years unless divisible by 400: 1900 has 365 days, 2000 has 366.
    if (std::fmod(y, 4) != 0)
        return 365;
    if (std::fmod(y, 100) != 0)
        return 366;
    return std::fmod(y, 400) == 0 ? 366 : 365;
}

double DayFromYear(double y)
{
    // The offsets make each leap day count from the year after it. For 1973 this is 365 * 3 + 1 =
    // 1096, the 1 being the leap day of 1972; for 1970 all terms are 0.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double TimeFromYear(double y) { return kMsPerDay * DayFromYear(y); }

double YearFromTime(double t)
{
    // An estimate, then corrected to the largest year whose start is at or before t.
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (TimeFromYear(y) > t)
        --y;
    // The estimate can be a year short: day 365 (1971-01-01) divides to just under 1 and gives
    // 1970, and this loop moves it on to 1971.
    while (TimeFromYear(y + 1) <= t)
        ++y;
    return y;
}

// The first day of each month (within its year) for a year of l leap days.
double MonthStart(int month, int l)
{
    static const int starts[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // The leap day shifts only the months from March on.
    return starts[month] + (month >= 2 ? l : 0);
}

int InLeapYear(double t) { return DaysInYear(YearFromTime(t)) == 366 ? 1 : 0; }

int MonthFromTime(double t)
{
    const double d = Day(t) - DayFromYear(YearFromTime(t));
    const int l = InLeapYear(t);
    int m = 0;
    // The bound of 11 keeps MonthStart within its table. Day 59 of a common year reaches the start
    // of March (59); in a leap year March starts at 60, so the same day stays in February.
    while (m < 11 && d >= MonthStart(m + 1, l))
        ++m;
    return m;
}

double DateFromTime(double t)
{
    const double d = Day(t) - DayFromYear(YearFromTime(t));
    // d counts from 0, the date from 1: day 59 of a leap year is 59 + 1 - 31 = 29 February.
    return d + 1 - MonthStart(MonthFromTime(t), InLeapYear(t));
}

bool Finite(double x) { return std::isfinite(x); }

double MakeTime(double h, double m, double s, double ms)
{
    if (!Finite(h) || !Finite(m) || !Finite(s) || !Finite(ms))
        return JS_NaN();
    // Fields have no upper limit here; the excess simply adds up, so 90 minutes give 5400000 ms.
    return std::floor(h) * 3600000.0 + std::floor(m) * 60000.0 + std::floor(s) * 1000.0 + std::floor(ms);
}

double MakeDay(double year, double month, double date)
{
    if (!Finite(year) || !Finite(month) || !Finite(date))
        return JS_NaN();
    const double y = std::floor(year), mth = std::floor(month);
    // Months outside 0 to 11 move the year: month 14 of 2020 becomes month 2 (March) of 2021,
    // month -1 becomes month 11 of 2019. This must precede the leap year test, which needs the
    // final year.
    const double ym = y + std::floor(mth / 12);
    const int mn = int(Modulo(mth, 12));
    const int l = DaysInYear(ym) == 366 ? 1 : 0;
    // The date isn't limited to the month's length either: date 0 is the last day of the month
    // before.
    return DayFromYear(ym) + MonthStart(mn, l) + std::floor(date) - 1;
}

double MakeDate(double day, double time)
{
    if (!Finite(day) || !Finite(time))
        return JS_NaN();
    return day * kMsPerDay + time;
}

double TimeClip(double t)
{
    // 8.64e15 ms is 100,000,000 days on either side of 1970; both ends are still valid.
    if (!Finite(t) || std::fabs(t) > 8.64e15)
        return JS_NaN();
    return std::floor(t);
}

// std::time counts whole seconds, so the milliseconds of this value are always 0.
double Now() { return double(std::time(nullptr)) * 1000.0; }

// A numeric argument (NaN and the infinities pass through), or the fallback
// when it is absent.
double NumberArg(int argc, RValue* args, int i, double fallback)
{
    if (i >= argc)
        return fallback;
    const RValue* v = &args[i];
    // The kind is tested first, since val holds a double only for KIND_NUMBER. Everything but NaN
    // and the infinities goes through OBGR.
    if (RValue_Kind(v) == KIND_NUMBER && !Finite(v->val))
        return v->val;
    return OBGR(args, i);
}

// The time value of Date.UTC and of the Date function with two or more arguments.
double FromComponents(int argc, RValue* args, double monthFallback)
{
    double year = NumberArg(argc, args, 0, 0);
    const double month = NumberArg(argc, args, 1, monthFallback);
    const double date = NumberArg(argc, args, 2, 1);
    const double hours = NumberArg(argc, args, 3, 0), minutes = NumberArg(argc, args, 4, 0);
    const double seconds = NumberArg(argc, args, 5, 0), ms = NumberArg(argc, args, 6, 0);
    // Years 0 to 99 mean 1900 to 1999: 70 becomes 1970, while 100 stays the year 100.
    if (!std::isnan(year) && year >= 0 && year <= 99)
        year = 1900 + std::floor(year);
    return TimeClip(MakeDate(MakeDay(year, month, date), MakeTime(hours, minutes, seconds, ms)));
}

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// The time value of a text of the form YYYY-MM-DDTHH:mm:ss.sss+HH:mm, read as
// far as it fits (the fields not reached keep their start values).
double Parse(const char* text)
{
    double field[7] = {1970, 1, 1, 0, 0, 0, 0};
    double zone[2] = {0, 0};
    int zoneSign = 1;
    struct Step {
        char separator; // 0: a group of digits follows directly
        int digits;
        double* into;
    };
    // The fields in reading order. '\1' is no character to match but marks the place of the zone's
    // sign, which may be plus or minus.
    const Step steps[] = {
        {0, 4, &field[0]},   {'-', 2, &field[1]}, {'-', 2, &field[2]}, {'T', 2, &field[3]}, {':', 2, &field[4]},
        {':', 2, &field[5]}, {'.', 3, &field[6]}, {'\1', 2, &zone[0]}, {':', 2, &zone[1]},
    };
    const char* cursor = text;
    for (const Step& step : steps) {
        if (step.separator == '\1') {
            // A "Z" after the milliseconds ends the reading here and leaves the zone at 0, which
            // is UTC.
            const uint32_t c = UTF8_DecodeChar(&cursor);
            if (c != '+' && c != '-')
                break;
            zoneSign = c == '-' ? -1 : 1;
        } else if (step.separator != 0 && UTF8_DecodeChar(&cursor) != uint32_t(step.separator)) {
            break;
        }
        // The group is collected aside and stored only when complete, so "2020-7" leaves the month
        // at its start value 1.
        double value = 0;
        bool digits = true;
        for (int i = 0; i < step.digits; ++i) {
            const uint32_t c = UTF8_DecodeChar(&cursor);
            if (!IsDigit(c)) {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (!digits)
            break;
        *step.into = value;
    }
    // Months count from 1 in the text but from 0 in MakeDay.
    const double date = MakeDay(field[0], field[1] - 1, field[2]);
    const double time = MakeTime(field[3], field[4], field[5], field[6]);
    if (!Finite(date) || !Finite(time))
        return JS_NaN();
    // The offset is taken off to reach UTC: 12:00 with +02:00 is 10:00 UTC, and with -02:00 it is
    // 14:00.
    return MakeDate(date, time) - zoneSign * MakeTime(zone[0], zone[1], 0, 0);
}

double TimeValueOf(int argc, RValue* args)
{
    if (argc == 0)
        return Now();
    if (argc == 1) {
        if (args[0].kind == KIND_STRING)
            return Parse(ArgText(args, 0).c_str());
        return NumberArg(argc, args, 0, 0);
    }
    const double t = FromComponents(argc, args, 0);
    // Converting an argument may have raised an error; 0 then replaces a value built from
    // incomplete arguments.
    return JS_Unwinding() ? 0 : t;
}

void DateCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue date;
    RValue_SetUndefined(&date);
    JS_NewDateObject(&date, TimeValueOf(argc, args));
    RValue text;
    RValue_SetUndefined(&text);
    // On success the text's ownership passes to result, so it is freed here only on the other
    // path. The temporary date is freed on both.
    if (JS_ToString(&text, &date) == JS_DONE) {
        RValue_Free(&result);
        result = text;
    } else {
        RValue_Free(&text);
    }
    RValue_Free(&date);
}

// Runs for "new Date" and yields the object itself, where DateCall yields its text.
void DateConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Free(&result);
    JS_NewDateObject(&result, TimeValueOf(argc, args));
}

void DateNow(RValue& result, CInstance*, CInstance*, int, RValue*) { JS_ResultNumber(result, Now()); }

void DateUTC(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A lone year means its first of January: UTC(2020) is 1577836800000.
    JS_ResultNumber(result, FromComponents(argc, args, 0));
}

void DateParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_ResultNumber(result, Parse(argc > 0 ? ArgText(args, 0).c_str() : ""));
}

// An invalid date (NaN, or a number outside the time range, which the Date
// function keeps unclipped from a single number) has no ISO text: RangeError,
// as for a missing time value.
void ToISOString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    const RValue* primitive = object != nullptr ? object->FindVariable("[[PrimitiveValue]]") : nullptr;
    // The comparison is written negated so that NaN, for which it is false, is refused too.
    if (primitive == nullptr || !JS_IsSet(primitive) || !(std::fabs(JS_NumberOf(primitive)) <= 8.64e15)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    const double t = JS_NumberOf(primitive);
    char text[1024];
    // Each unit is floored before its modulo, which keeps times before 1970 right: t = -1 prints
    // as 1969-12-31T23:59:59.999Z.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", Real_ToInt32Trunc(YearFromTime(t)),
                  MonthFromTime(t) + 1, Real_ToInt32Trunc(DateFromTime(t)),
                  Real_ToInt32Trunc(Modulo(std::floor(t / 3600000.0), 24)),
                  Real_ToInt32Trunc(Modulo(std::floor(t / 60000.0), 60)),
                  Real_ToInt32Trunc(Modulo(std::floor(t / 1000.0), 60)), Real_ToInt32Trunc(Modulo(t, 1000)));
    RValue_SetString(&result, text);
}

} // namespace

void JS_NewDateObject(RValue* result, double timeValue)
{
    OBObjectBase* date = JS_NewPlainObject();
    JS_SetObject(result, date);
    date->className = "Date";
    date->prototype = g_JSLayer.datePrototype;
    // The value is stored as given, without TimeClip. The leading brackets of the name keep the
    // member out of key listings that don't ask for internal names.
    date->AddReal("[[PrimitiveValue]]", timeValue, 0);
}

void JS_InitDate()
{
    OBObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "Date";
    g_JSLayer.datePrototype = prototype;
    const char* const methods[] = {
        "toString",           "toDateString",       "toTimeString",   "toLocaleString",    "toLocaleDateString",
        "toLocaleTimeString", "valueOf",            "getTime",        "getFullYear",       "getUTCFullYear",
        "getMonth",           "getUTCMonth",        "getDate",        "getUTCDate",        "getDay",
        "getUTCDay",          "getHours",           "getUTCHours",    "getMinutes",        "getUTCMinutes",
        "getSeconds",         "getUTCSeconds",      "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset",
        "setTime",            "setMilliseconds",    "setUTCMilliseconds", "setSeconds",    "setUTCSeconds",
        "setMinutes",         "setUTCMinutes",      "setHours",       "setUTCHours",       "setDate",
        "setUTCDate",         "setMonth",           "setUTCMonth",    "setFullYear",       "setUTCFullYear",
        "toUTCString",        "toISOString",        "toJSON",
    };
    for (const char* name : methods) {
        // The string_view compares the characters; comparing the two pointers would not.
        const bool iso = std::string_view(name) == "toISOString";
        prototype->AddObject(name, JS_NewBuiltinFunction(iso ? ToISOString : JS_UnimplementedFunction, 0, false),
                             JS_CONFIGURABLE | JS_WRITABLE);
    }
    CScriptRef* constructor = JS_NewBuiltinFunction(DateCall, 7, false);
    // The one function object serves both uses: DateCall for a plain call, this hook for
    // construction.
    constructor->construct = DateConstruct;
    constructor->AddObject("now", JS_NewBuiltinFunction(DateNow, 0, false), 0);
    constructor->AddObject("UTC", JS_NewBuiltinFunction(DateUTC, 7, false), 0);
    constructor->AddObject("parse", JS_NewBuiltinFunction(DateParse, 0, false), 0);
    prototype->AddObject("constructor", constructor, 0);
    // Closes the circle with the "constructor" member above, so each of the two objects leads to
    // the other. The cell may be absent and is then skipped.
    if (RValue* slot = constructor->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype, JS_CONFIGURABLE | JS_WRITABLE);
    // Without a global object only the name "Date" is missing; JS_NewDateObject still has its
    // prototype.
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("Date", constructor, 0);
}
