// Date objects through their entry points (native: fixed English locale;
// under Wine: the prefix's locale).
#include "runtime/services/date.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "runtime/services/datelocale.h"
#include "tests/support/stringhandles.h"

namespace {

using namespace vx;

// Each date made through New or At is recorded in made_ and unlocked in TearDown, so an assertion
// that stops a test early still releases everything. Parse pushes the dates that parseDate creates
// onto made_ for the same reason.
class DateTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (ObjectHandle d : made_) RuntimeUnlockObject(d);
    }
    ObjectHandle New() {
        made_.push_back(CreateInstance(DateClass()));
        return made_.back();
    }
    // Stores y, m and d in fields 0 to 2 without range checks, then 12, 0 and 0 in fields 3 to 5.
    // Out-of-range values stay stored as given until a field read normalises them, which is what
    // FieldsCarryOverOnRead and TextShowsNormalisedDateButKeepsPendingFields rely on.
    ObjectHandle At(int y, int m, int d) {
        ObjectHandle date = New();
        dateFieldSetter(date, 0, y);
        dateFieldSetter(date, 1, m);
        dateFieldSetter(date, 2, d);
        dateFieldSetter(date, 3, 12);
        dateFieldSetter(date, 4, 0);
        dateFieldSetter(date, 5, 0);
        return date;
    }
    std::vector<ObjectHandle> made_;
};

// The date is read between two clock samples. The 0.001 s slack on each side allows for the
// tick-to-seconds conversion landing just outside the samples.
TEST_F(DateTest, NewDateReadsAsNow) {
    const int64_t before = date::CurrentLocalMoment();
    ObjectHandle d = New();
    const double seconds = dateTotalSecondsGetter(d, 0);
    const int64_t after = date::CurrentLocalMoment();
    EXPECT_GE(seconds, date::TotalSeconds(before) - 0.001);
    EXPECT_LE(seconds, date::TotalSeconds(after) + 0.001);
}

// Each row stores y, m and d unchecked and expects the carried result. For example, month 13 of
// 2005 reads back as January 2006, and day 32 of January reads back as 1 February.
TEST_F(DateTest, FieldsCarryOverOnRead) {
    const struct {
        int y, m, d;
        int year, month, day;
    } cases[] = {
        {2005, 3, 0, 2005, 2, 28},    // day 0: last day of the previous month
        {2005, 0, 10, 2004, 12, 10},  // month 0: December of the previous year
        {2005, 1, 32, 2005, 2, 1},
        {2005, 13, 1, 2006, 1, 1},
    };
    for (const auto& c : cases) {
        ObjectHandle d = At(c.y, c.m, c.d);
        EXPECT_EQ(dateFieldGetter(d, 0), c.year);
        EXPECT_EQ(dateFieldGetter(d, 1), c.month);
        EXPECT_EQ(dateFieldGetter(d, 2), c.day);
    }
}

// 2005-03-06 is a Sunday, and field 6 reads it as 1, although datecalc's dayOfWeek gives 0 for
// Sunday. Field 7 is the day of the year, so 2004-12-31 gives 366 in a leap year.
TEST_F(DateTest, WeekdaysAndDayNumbers) {
    ObjectHandle sunday = At(2005, 3, 6);
    EXPECT_EQ(dateFieldGetter(sunday, 6), 1);
    ObjectHandle lastOfLeapYear = At(2004, 12, 31);
    EXPECT_EQ(dateFieldGetter(lastOfLeapYear, 7), 366);
    // An assigned day of week does not last, whatever the value.
    for (int32_t value : {4, 0, INT32_MIN, INT32_MAX}) {
        dateFieldSetter(sunday, 6, value);
        EXPECT_EQ(dateFieldGetter(sunday, 6), 1) << value;
    }
    // An unknown field index reads as 0, and an unknown string index gives nullptr, rather than
    // raising.
    EXPECT_EQ(dateFieldGetter(sunday, 99), 0);
    EXPECT_EQ(dateStringGetter(sunday, 5), nullptr);
}

// Fields pushed past the end of the calendar keep the date they had.
TEST_F(DateTest, FieldsBeyondTheLastYearKeepTheDate) {
    // 30827-12-31 is the last date the calendar holds. Each case pushes the day, hour or minute to
    // 32767, or the year to 30828. The setter must then leave year 30827 and day 31 in place.
    const struct { int32_t field, value; } cases[] = {{2, 32767}, {3, 32767}, {4, 32767}, {0, 30828}};
    for (const auto& c : cases) {
        // A fresh date for each case, so a change made by one case's setter cannot carry into the
        // next.
        ObjectHandle late = At(30827, 12, 31);
        ASSERT_EQ(dateFieldGetter(late, 0), 30827);
        dateFieldSetter(late, c.field, c.value);
        EXPECT_EQ(dateFieldGetter(late, 0), 30827) << c.field << " " << c.value;
        EXPECT_EQ(dateFieldGetter(late, 2), 31) << c.field << " " << c.value;
    }
}

// 86400 seconds after the 1904 start is 1904-01-02 00:00:00, and reading back gives exactly 86400.
TEST_F(DateTest, TotalSeconds) {
    ObjectHandle d = New();
    dateTotalSecondsSetter(d, 0, 86400);
    EXPECT_EQ(dateFieldGetter(d, 0), 1904);
    EXPECT_EQ(dateFieldGetter(d, 1), 1);
    EXPECT_EQ(dateFieldGetter(d, 2), 2);
    EXPECT_EQ(dateTotalSecondsGetter(d, 0), 86400.0);
    ObjectHandle start = At(1904, 1, 1);
    // At leaves 12:00:00, so clearing field 3 moves the date to 1904-01-01 00:00:00, which is 0
    // whole seconds.
    dateFieldSetter(start, 3, 0);
    // Field setters leave the milliseconds of the moment the date was filled.
    EXPECT_GE(dateTotalSecondsGetter(start, 0), 0.0);
    EXPECT_LT(dateTotalSecondsGetter(start, 0), 1.0);
}

// Day 40 of January 2005 is 31 + 9, that is 9 February. The text getters therefore match a date
// built directly as 2005-02-09.
TEST_F(DateTest, TextShowsNormalisedDateButKeepsPendingFields) {
    ObjectHandle d = At(2005, 1, 40);
    ObjectHandle same = At(2005, 2, 9);
    EXPECT_EQ(Take(dateStringGetter(d, 0)), Take(dateStringGetter(same, 0)));
    EXPECT_FALSE(Take(dateStringGetter(d, 1)).empty());
    EXPECT_FALSE(Take(dateStringGetter(d, 4)).empty());
    // The stored day is still 40 until a field read normalises it.
    EXPECT_EQ(reinterpret_cast<DateObject*>(d)->fields.day, 40);
    EXPECT_EQ(dateFieldGetter(d, 2), 9);
}

// Text in the locale's short-date order.
std::string InLocaleOrder(const std::string& month, const std::string& day, const std::string& year) {
    // Places each part at the position the short-date pattern gives. With the pattern
    // "dd.MM.yyyy", the day is at 0, the month at 1 and the year at 2, so ("3", "4", "05") becomes
    // "4/3/05".
    const date::FieldOrder order = date::OrderFromPattern(date::ShortDatePattern());
    std::string parts[3];
    parts[order.month] = month;
    parts[order.day] = day;
    parts[order.year] = year;
    return parts[0] + "/" + parts[1] + "/" + parts[2];
}

TEST_F(DateTest, Parse) {
    ObjectHandle variable = nullptr;
    StringHandle text = NewStringFromCString(InLocaleOrder("3", "4", "05").c_str());
    ASSERT_EQ(parseDate(text, &variable), 1);
    RuntimeUnlockString(text);
    made_.push_back(variable);
    // The two-digit year "05" is put into the system year's century: year / 100 * 100 drops the
    // last two digits, and 5 is added.
    EXPECT_EQ(dateFieldGetter(variable, 0), date::CurrentSystemYear() / 100 * 100 + 5);
    EXPECT_EQ(dateFieldGetter(variable, 1), 3);
    EXPECT_EQ(dateFieldGetter(variable, 2), 4);

    // A month name: day and year from the other two tokens.
    std::string months[12];
    date::MonthNames(months);
    // Takes the first three letters of the third month name in the current locale, so the word is
    // found as March under any locale.
    text = NewStringFromCString(("4 " + months[2].substr(0, 3) + " 2005").c_str());
    ASSERT_EQ(parseDate(text, &variable), 1);
    RuntimeUnlockString(text);
    made_.push_back(variable);
    EXPECT_EQ(dateFieldGetter(variable, 1), 3);
    EXPECT_EQ(dateFieldGetter(variable, 2), 4);
    EXPECT_EQ(dateFieldGetter(variable, 0), 2005);

    // The inputs are refused for different reasons: month 13 with day 45, and April 31, fail the
    // range check after tokenising; "3/4" has only two tokens; "Xyz" names no month.
    for (const std::string& bad : {InLocaleOrder("13", "45", "2005"), InLocaleOrder("4", "31", "2005"),
                                   std::string("3/4"), std::string("4 Xyz 2005")}) {
        StringHandle s = NewStringFromCString(bad.c_str());
        EXPECT_EQ(parseDate(s, &variable), 0) << bad;
        RuntimeUnlockString(s);
        // A refused parse leaves the output handle untouched, so it still points at the last
        // parsed date held in made_.
        EXPECT_EQ(variable, made_.back());
    }
}

}  // namespace
