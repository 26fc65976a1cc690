// The date built-ins called by name: making datetimes from parts and the
// clock, taking them apart, adding, spans, comparisons, text and the zone.
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Misc.h"
#include "support/BuiltinHarness.h"

#include <cmath>
#include <gtest/gtest.h>

using harness::Num;

namespace {

// Fixture that calls the built-ins by name through a BuiltinHarness. Make builds a datetime with
// date_create_datetime and Real passes it on to the built-in under test, so most expectations also
// rest on that built-in working.
class DateBuiltinsTest : public ::testing::Test {
protected:
    // With UTC on, the expected hours and days do not depend on the zone of the machine that runs
    // the tests. TearDown turns it off again, because the setting is not part of the fixture and
    // would otherwise stay on after the test.
    void SetUp() override { Date_SetUtc(true); }
    void TearDown() override { Date_SetUtc(false); }
    // Besides returning the number, this expects a quiet call. A failure value such as -1
    // therefore passes through here only when no error was reported with it; a call that is meant
    // to report has to use h.Call directly.
    double Real(const std::string& name, const std::vector<double>& numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(Num(n));
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name << (c.fatal.empty() ? "" : ": " + c.fatal[0]);
        return c.Real();
    }
    double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return Real("date_create_datetime", {double(y), double(mo), double(d), double(h), double(mi), double(s)});
    }

    // With false the external-library built-ins are registered too; the date built-ins are there
    // either way.
    BuiltinHarness h{[] { InitMiscFunctions(false); }};
};

TEST_F(DateBuiltinsTest, TheEpochIsDay25569WithHalfASecond)
{
    const double epoch = Make(1970, 1, 1);
    // Datetimes count days from 30 December 1899, which puts 1 January 1970 at day 25569. The
    // fraction is the half second, 0.5 of the 86400 seconds in a day.
    EXPECT_DOUBLE_EQ(epoch, 25569.0 + 0.5 / 86400.0);
    EXPECT_EQ(Real("date_get_year", {epoch}), 1970);
    EXPECT_EQ(Real("date_create_date", {1970, 1, 1}), epoch);
    // The half second makes the way back to the parts exact.
    const double t = Make(2021, 7, 14, 23, 59, 59);
    // Taking parts out of a day fraction cuts off downwards. Without the half second, a rounding
    // error just below 23:59:59 would read as second 58; with it the value sits in the middle of
    // the second.
    EXPECT_EQ(Real("date_get_second", {t}), 59);
    EXPECT_EQ(Real("date_get_minute", {t}), 59);
    EXPECT_EQ(Real("date_get_hour", {t}), 23);
    EXPECT_EQ(Real("date_get_day", {t}), 14);
    EXPECT_EQ(Real("date_get_month", {t}), 7);
    EXPECT_EQ(Real("date_get_weekday", {t}), 3); // a Wednesday
}

TEST_F(DateBuiltinsTest, PartsOfTheYearCountFromTheirFirstDay)
{
    // The rows are dates in 2019. The day of the year counts from 1, while hours, minutes and
    // seconds count from 0: 1 January 05:00 is hour 5 and minute 5 * 60 = 300, and the start of 2
    // January is second 86400. The week goes from 0 to 1 between 6 and 7 January.
    const struct {
        const char* builtin;
        int month, day, hour;
        double expected;
    } cases[] = {
        {"date_get_day_of_year", 1, 1, 0, 1},   {"date_get_day_of_year", 12, 31, 12, 365},
        {"date_get_hour_of_year", 1, 1, 5, 5},  {"date_get_minute_of_year", 1, 1, 5, 300},
        {"date_get_second_of_year", 1, 2, 0, 86400},
        {"date_get_week", 1, 6, 0, 0},          {"date_get_week", 1, 7, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Real(c.builtin, {Make(2019, c.month, c.day, c.hour)}), c.expected)
            << c.builtin << " " << c.month << "/" << c.day;
    EXPECT_EQ(Real("date_get_day_of_year", {Make(2020, 12, 31)}), 366);
}

TEST_F(DateBuiltinsTest, AddingNormalisesOverflowingFields)
{
    // A field is raised first and the date is then brought back into the calendar. 31 January plus
    // a month is 31 February, which is 3 March after the 28 days of 2019 but 2 March after the 29
    // of 2020. 29 February 2020 plus a year becomes 1 March in the same way.
    const struct {
        const char* builtin;
        int year, month, day;
        double amount;
        int toMonth, toDay;
    } cases[] = {
        {"date_inc_month", 2019, 1, 31, 1, 3, 3},  {"date_inc_month", 2020, 1, 31, 1, 3, 2},
        {"date_inc_day", 2019, 12, 31, 1, 1, 1},   {"date_inc_week", 2019, 2, 25, 1, 3, 4},
        {"date_inc_year", 2020, 2, 29, 1, 3, 1},   {"date_inc_hour", 2019, 1, 1, 48, 1, 3},
        {"date_inc_minute", 2019, 1, 1, -1, 12, 31}, {"date_inc_second", 2019, 1, 1, 86400, 1, 2},
    };
    for (const auto& c : cases) {
        const double moved = Real(c.builtin, {Make(c.year, c.month, c.day), c.amount});
        EXPECT_EQ(Real("date_get_month", {moved}), c.toMonth) << c.builtin;
        EXPECT_EQ(Real("date_get_day", {moved}), c.toDay) << c.builtin;
    }
    // A datetime that cannot be taken apart, or an amount that overflows the field.
    EXPECT_EQ(Real("date_inc_day", {100, 1}), -1);
    // 2147483647 is the largest 32-bit signed value and still fits as a count of seconds, about 68
    // years. As weeks it would be seven times as many days, which does not fit, so the next call
    // answers -1.
    EXPECT_EQ(Real("date_inc_second", {Make(2019, 1, 1), 2147483647.0}), Make(2087, 1, 19, 3, 14, 7));
    EXPECT_EQ(Real("date_inc_week", {Make(2019, 1, 1), 2147483647.0}), -1);
}

TEST_F(DateBuiltinsTest, ValidityFollowsTheCalendar)
{
    // Years divisible by 100 are leap years only when 400 divides them too: 2000 has a 29 February
    // and 2100, written 1900 + 200, has none. 31 December 1969 is a real date but is refused
    // because it lies before 1970.
    const struct {
        const char* builtin;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"date_valid_date", {2019, 2, 29}, 0},           {"date_valid_date", {2020, 2, 29}, 1},
        {"date_valid_date", {1969, 12, 31}, 0},          {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {1900 + 200, 2, 29}, 0},     {"date_valid_date", {2019, 13, 1}, 0},
        {"date_valid_time", {23, 59, 59}, 1},            {"date_valid_time", {24, 0, 0}, 0},
        {"date_valid_time", {0, -1, 0}, 0},              {"date_valid_datetime", {2020, 2, 29, 12, 0, 0}, 1},
        {"date_valid_datetime", {2020, 2, 29, 12, 60, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Real(c.builtin, c.args), c.expected) << c.builtin << " " << c.args[0] << "/" << c.args[1];
}

TEST_F(DateBuiltinsTest, SpansComparisonsAndParts)
{
    const double a = Make(2019, 3, 1, 8), b = Make(2019, 3, 1, 20);
    EXPECT_EQ(Real("date_compare_date", {a, b}), 0);
    EXPECT_EQ(Real("date_compare_datetime", {a, b}), -1);
    EXPECT_EQ(Real("date_compare_datetime", {b, a}), 1);
    // Only the time of day counts here: 20:00 is later than 08:00 although the second datetime
    // lies three days ahead.
    EXPECT_EQ(Real("date_compare_time", {b, a + 3}), 1);
    // Spans carry no sign, so swapping the two ends gives the same answer.
    EXPECT_EQ(Real("date_day_span", {a, b}), Real("date_day_span", {b, a}));
    EXPECT_DOUBLE_EQ(Real("date_hour_span", {a, b}), 12);
    // A year is taken as 365.25 days and a month as a twelfth of that, whatever calendar months
    // lie between the two datetimes.
    EXPECT_DOUBLE_EQ(Real("date_year_span", {a, a + 365.25}), 1);
    EXPECT_DOUBLE_EQ(Real("date_month_span", {a, a + 365.25}), 12);
    EXPECT_DOUBLE_EQ(Real("date_week_span", {a, a + 14}), 2);
    EXPECT_EQ(Real("date_date_of", {a}), std::trunc(a));
    EXPECT_DOUBLE_EQ(Real("date_time_of", {b}), b - std::trunc(b));
    EXPECT_EQ(Real("date_days_in_month", {Make(2020, 2, 10)}), 29);
    EXPECT_EQ(Real("date_days_in_month", {Make(2019, 4, 10)}), 30);
    EXPECT_EQ(Real("date_days_in_year", {Make(2020, 2, 10)}), 366);
    EXPECT_EQ(Real("date_leap_year", {Make(2100, 1, 1)}), 0);
    // A time alone is its fraction of a day.
    EXPECT_DOUBLE_EQ(Real("date_create_time", {18, 0, 0}), 0.75);
}

TEST_F(DateBuiltinsTest, DatetimesOutsideTheRangeGiveTheFailureValues)
{
    // Day 20000 lies before 25569, the first day of 1970, and 1e300 is far beyond any date. The
    // failure value differs by built-in: 0 cannot be a real day of the year, but it is also a
    // valid second of the year, and 365 is the length of a common year.
    const double before1970 = 20000;
    const struct {
        const char* builtin;
        double expected;
    } cases[] = {
        {"date_get_year", -1}, {"date_get_week", -1}, {"date_get_day_of_year", 0}, {"date_get_second_of_year", 0},
        {"date_days_in_month", 0}, {"date_days_in_year", 365}, {"date_leap_year", 0}, {"date_is_today", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Real(c.builtin, {before1970}), c.expected) << c.builtin;
        EXPECT_EQ(Real(c.builtin, {1e300}), c.expected) << c.builtin;
    }
    BuiltinCall text = h.Call("date_datetime_string", {Num(before1970)});
    EXPECT_EQ(text.Text(), "invalid time");
    BuiltinCall early = h.Call("date_create_date", {Num(1969), Num(12), Num(31)});
    ASSERT_EQ(early.fatal.size(), 1u);
    EXPECT_EQ(early.fatal[0], "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

TEST_F(DateBuiltinsTest, TheClockAndTheZone)
{
    const double now = Real("date_current_datetime", {});
    const double date = Real("date_current_date", {});
    EXPECT_NEAR(date, now, 2.0 / 86400); // the time of day is kept
    EXPECT_EQ(Real("date_is_today", {now}), 1);
    EXPECT_EQ(Real("date_is_today", {now - 1}), 0);
    // The setter answers 0 whatever it is given. The zone is kept as a flag, so 5 reads back as 1.
    EXPECT_EQ(Real("date_set_timezone", {0}), 0);
    EXPECT_EQ(Real("date_get_timezone", {}), 0);
    EXPECT_EQ(Real("date_set_timezone", {5}), 0);
    EXPECT_EQ(Real("date_get_timezone", {}), 1);
    HostCalendarTime tm;
    ASSERT_TRUE(Date_GetCurrentTm(&tm));
    // The year in HostCalendarTime counts from 1900, so 1900 is added before comparing.
    EXPECT_EQ(Real("date_get_year", {now}), tm.year + 1900);
    EXPECT_FALSE(h.Call("date_date_string", {Num(now)}).Text().empty());
}

} // namespace
