// Calendar arithmetic of Date objects, free of system calls: moments are
// 64-bit counts of 100-nanosecond ticks since 1601-01-01 00:00 (local time),
// calendar forms use the 16-bit field layout of the system's SYSTEMTIME.
// Conversions accept what the system's own conversions accept (years 1601
// to 30827, fields in range) and report failure otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace vx::date {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = 864000000000;
constexpr int64_t kTicksHalfDay = 432000000000;
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

struct CalendarFields {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;  // 0 = Sunday
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t millisecond;
};
static_assert(sizeof(CalendarFields) == 16, "SYSTEMTIME layout");

// False for a negative moment or one past the last year.
bool CalendarFromTicks(int64_t ticks, CalendarFields* out);
// False when a field is out of range (day of week is ignored).
bool TicksFromCalendar(const CalendarFields& fields, int64_t* out);

// Recomputes the moment from fields that may be out of range: the month
// carries into the year, the day (and the time of day) into the following
// days. Returns false, changing nothing, when the result lies outside the
// calendar; otherwise sets *moment and normalises *fields.
bool Normalise(CalendarFields* fields, int64_t* moment);

// Seconds since 1904-01-01 00:00.
int64_t TicksOf1904();
double TotalSeconds(int64_t moment);
// False when the seconds give a moment outside the calendar.
bool MomentFromTotalSeconds(double seconds, int64_t* moment);

int DayOfYear(int64_t moment, const CalendarFields& fields);
int WeekOfYear(int64_t moment, const CalendarFields& fields);

// The long-date pattern with "dddd" -> "ddd" and "MMMM" -> "MMM" outside
// single-quoted text.
std::string AbbreviatePattern(const std::string& longDatePattern);

// Positions (0, 1, 2) of month, day and year in a short-date pattern.
struct FieldOrder {
    int month;
    int day;
    int year;
};
FieldOrder OrderFromPattern(const std::string& shortDatePattern);

struct ParsedDate {
    int month;
    int day;
    int year;
};
// Steps of parsing that need no clock: tokens, month names, the order of
// the fields and the century of two-digit years. False when the text does
// not give three tokens or names no known month.
bool ParseDateText(const std::string& text, const FieldOrder& order, const std::string (&monthNames)[12],
                   int currentYear, ParsedDate* out);

}  // namespace vx::date
