/*
 * Tests the calendar arithmetic in vx::date. Ticks count from 1601-01-01, and CalendarFields
 * convert to and from them. Normalise carries out-of-range fields into a valid date and its tick
 * moment. TotalSeconds and MomentFromTotalSeconds count from 1904. The remaining tests cover day
 * and week of the year, shortening a date pattern, reading the month/day/year order from a
 * pattern, and tokenising date text. The Fields and Ticks helpers build the inputs.
 */
#include "runtime/services/datecalc.h"

#include <gtest/gtest.h>

namespace {

using namespace vx::date;

// Each value is narrowed to uint16_t, so negative arguments wrap; Normalise reads the wrapped
// month as negative, as the uint16_t(-11) case shows.
CalendarFields Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    CalendarFields f{};
    f.year = uint16_t(y);
    f.month = uint16_t(mo);
    f.day = uint16_t(d);
    f.hour = uint16_t(h);
    f.minute = uint16_t(mi);
    f.second = uint16_t(s);
    return f;
}

// t starts at -1, and EXPECT_TRUE marks a refused conversion as a test failure. Such a date then
// returns -1.
int64_t Ticks(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    int64_t t = -1;
    EXPECT_TRUE(TicksFromCalendar(Fields(y, mo, d, h, mi, s), &t));
    return t;
}

TEST(DateCalc, ConversionsRoundTripAndValidate) {
    EXPECT_EQ(Ticks(1601, 1, 1), 0);
    // 1970-01-01 is 11644473600 seconds after 1601-01-01.
    EXPECT_EQ(Ticks(1970, 1, 1), 11644473600LL * kTicksPerSecond);
    CalendarFields f{};
    // The extra 7 ms checks that milliseconds survive the round trip. 2024-02-29 checks the leap
    // day, and a dayOfWeek of 4 means Thursday with Sunday as 0.
    ASSERT_TRUE(CalendarFromTicks(Ticks(2024, 2, 29, 13, 14, 15) + 7 * kTicksPerMillisecond, &f));
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.dayOfWeek, 4);  // Thursday
    EXPECT_EQ(f.hour, 13);
    EXPECT_EQ(f.minute, 14);
    EXPECT_EQ(f.second, 15);
    EXPECT_EQ(f.millisecond, 7);

    int64_t t;
    // TicksFromCalendar checks fields and refuses out-of-range ones rather than carrying them:
    // April 31, February 29 of 2005, month 13, a date before 1601, hour 24 and day 0.
    for (const CalendarFields& bad : {Fields(2005, 4, 31), Fields(2005, 2, 29), Fields(2005, 13, 1), Fields(1600, 1, 1),
                                      Fields(2005, 1, 1, 24), Fields(2005, 1, 0)})
        EXPECT_FALSE(TicksFromCalendar(bad, &t));
    // Negative ticks, which fall before 1601, are refused.
    EXPECT_FALSE(CalendarFromTicks(-1, &f));
}

TEST(DateCalc, NormalisationCarriesOver) {
    // The month is read as signed. uint16_t(-11) is month -11, twelve months before January 2005,
    // that is January 2004. Month 25 is January 2007. Hour 25 on 2005-12-31 carries to 2006-01-01
    // 01:00.
    const struct {
        CalendarFields stored;
        int year, month, day, hour;
    } cases[] = {
        {Fields(2005, 1, 32), 2005, 2, 1, 0},
        {Fields(2005, 13, 1), 2006, 1, 1, 0},
        {Fields(2005, 3, 0), 2005, 2, 28, 0},
        {Fields(2005, 0, 15), 2004, 12, 15, 0},
        {Fields(2005, uint16_t(-11), 1), 2004, 1, 1, 0},
        {Fields(2005, 25, 1), 2007, 1, 1, 0},
        {Fields(2005, 1, 40), 2005, 2, 9, 0},
        {Fields(2005, 12, 31, 25), 2006, 1, 1, 1},
    };
    for (const auto& c : cases) {
        CalendarFields f = c.stored;
        int64_t moment = 0;
        ASSERT_TRUE(Normalise(&f, &moment));
        EXPECT_EQ(f.year, c.year);
        EXPECT_EQ(f.month, c.month);
        EXPECT_EQ(f.day, c.day);
        EXPECT_EQ(f.hour, c.hour);
        EXPECT_EQ(moment, Ticks(c.year, c.month, c.day, c.hour));
    }
    // Outside the calendar, also where the tick sum would pass the 64-bit
    // range (late in the last year plus the largest day or hour count).
    const CalendarFields outside[] = {Fields(1600, 1, 1), Fields(30827, 12, 32767), Fields(30827, 12, 31, 32767),
                                      Fields(30828, 0, 32767)};
    for (const CalendarFields& o : outside) {
        CalendarFields f = o;
        // moment is preset to 42 so the check below shows that a refusal leaves it unwritten.
        int64_t moment = 42;
        EXPECT_FALSE(Normalise(&f, &moment)) << o.year << "-" << o.month << "-" << o.day;
        EXPECT_EQ(moment, 42);
    }
}

TEST(DateCalc, TotalSecondsFrom1904) {
    EXPECT_EQ(TotalSeconds(Ticks(1904, 1, 1)), 0.0);
    EXPECT_EQ(TotalSeconds(Ticks(1904, 1, 2)), 86400.0);
    int64_t m = 0;
    ASSERT_TRUE(MomentFromTotalSeconds(86400.5, &m));
    EXPECT_EQ(m, Ticks(1904, 1, 2) + kTicksPerSecond / 2);
    // -1e12 s lands long before 1601, and 1e300 s lies past the 64-bit tick range, so both are
    // refused.
    EXPECT_FALSE(MomentFromTotalSeconds(-1e12, &m));
    EXPECT_FALSE(MomentFromTotalSeconds(1e300, &m));
}

// Hour 18 keeps each moment well inside its day. 2005-01-01 is a Saturday in week 1, and the
// following Sunday begins week 2, so weeks begin on Sunday. 2023-12-31 is a Sunday and therefore
// begins week 53.
TEST(DateCalc, DayAndWeekOfYear) {
    const struct {
        int y, m, d, dayOfYear, week;
    } cases[] = {
        {2005, 1, 1, 1, 1},  // a Saturday: the next day starts week 2
        {2005, 1, 2, 2, 2},
        {2004, 12, 31, 366, 53},
        {2023, 12, 31, 365, 53},
    };
    for (const auto& c : cases) {
        CalendarFields f{};
        const int64_t t = Ticks(c.y, c.m, c.d, 18);
        ASSERT_TRUE(CalendarFromTicks(t, &f));
        EXPECT_EQ(DayOfYear(t, f), c.dayOfYear) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(WeekOfYear(t, f), c.week) << c.y << "-" << c.m << "-" << c.d;
    }
    CalendarFields sunday{};
    ASSERT_TRUE(CalendarFromTicks(Ticks(2005, 3, 6), &sunday));
    EXPECT_EQ(sunday.dayOfWeek, 0);
}

TEST(DateCalc, AbbreviatedPattern) {
    // Runs of four or more d or M shrink to three. Text inside single quotes is left as it is.
    EXPECT_EQ(AbbreviatePattern("dddd, MMMM dd, yyyy"), "ddd, MMM dd, yyyy");
    EXPECT_EQ(AbbreviatePattern("ddddd MMMMMM"), "ddd MMM");
    EXPECT_EQ(AbbreviatePattern("dddd 'dddd MMMM' MMMM"), "ddd 'dddd MMMM' MMM");
}

// Each row gives the position of month, day and year. "dd/yy" has no M, so the month takes the
// position left after day and year. An empty pattern gives month, day, year.
TEST(DateCalc, FieldOrder) {
    const struct {
        const char* pattern;
        int month, day, year;
    } cases[] = {
        {"M/d/yyyy", 0, 1, 2}, {"dd.MM.yyyy", 1, 0, 2}, {"yyyy-MM-dd", 1, 2, 0}, {"dd/yy", 2, 0, 1}, {"", 0, 1, 2},
    };
    for (const auto& c : cases) {
        const FieldOrder o = OrderFromPattern(c.pattern);
        EXPECT_EQ(o.month, c.month) << c.pattern;
        EXPECT_EQ(o.day, c.day) << c.pattern;
        EXPECT_EQ(o.year, c.year) << c.pattern;
    }
}

TEST(DateCalc, ParseText) {
    const std::string months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    // The braces list the positions of month, day and year in that order. For example, dmy puts
    // the month at 1 and the day at 0.
    const FieldOrder mdy{0, 1, 2}, dmy{1, 0, 2}, ymd{1, 2, 0};
    const struct {
        const char* text;
        FieldOrder order;
        bool ok;
        int month, day, year;
    } cases[] = {
        {"3/4/05", mdy, true, 3, 4, 2005},
        {"3/4/2005", dmy, true, 4, 3, 2005},
        {"4 Mar 2005", mdy, true, 3, 4, 2005},
        {"2005 march 4", ymd, true, 3, 4, 2005},
        {"Friday 4 Mar 2005", mdy, false, 0, 0, 0},  // the first long word is taken as the month name
        {"at 4 Mar 2005", mdy, true, 3, 4, 2005},    // short words are passed over
        {"13/45/2005", mdy, true, 13, 45, 2005},     // range checks come later
        {"3/4", mdy, false, 0, 0, 0},
        {"4 Foo 2005", mdy, false, 0, 0, 0},
        {"", mdy, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedDate p{};
        // 2024 is passed as the current year, so "05" resolves to 2005.
        ASSERT_EQ(ParseDateText(c.text, c.order, months, 2024, &p), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.month, c.month);
        EXPECT_EQ(p.day, c.day);
        EXPECT_EQ(p.year, c.year);
    }
}

}  // namespace
