/*
 * Converts between tick moments and calendar fields with integer day arithmetic counted from
 * 1970-01-01, shifted to the 1601 origin through kEpochDays1601. Normalise builds on these
 * conversions to carry out-of-range fields. The total-seconds pair maps moments to and from a 1904
 * origin, and DayOfYear and WeekOfYear derive counts from a moment together with its own fields.
 * The pattern helpers and ParseDateText work on plain strings: OrderFromPattern yields the
 * FieldOrder that ParseDateText uses to tell its numeric tokens apart.
 */
#include "runtime/services/datecalc.h"

#include <cctype>
#include <cmath>

namespace vx::date {

namespace {

constexpr int kDaysPer400Years = 146097;
constexpr int kMonthsPerYear = 12;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counting the year from March puts the leap day last, so January and February count in the
    // previous year; era is a floored division, so years before 0 fall into the earlier 400-year
    // cycle.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Months are counted from March here, and (153 * mp + 2) / 5 gives the days before month mp:
    // mp 1 (April) gives 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * kDaysPer400Years + doe - 719468;
}

// Inverse of DaysFromCivil: splits the day count into 400-year eras, rebuilds the March-based
// year, month and day, then turns the month back into 1..12 and moves January and February into
// the next year.
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - kDaysPer400Years + 1) / kDaysPer400Years;
    const int64_t doe = z - era * kDaysPer400Years;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

// A negative number: the day of 1601-01-01 counted from 1970, used to move between the two day
// origins.
const int64_t kEpochDays1601 = DaysFromCivil(kFirstYear, 1, 1);

// The tick at the midnight that starts the given date; 1601-01-01 gives 0.
int64_t TicksOfDay(int64_t y, int m, int d) { return (DaysFromCivil(y, m, d) - kEpochDays1601) * kTicksPerDay; }

// The last tick of 30827-12-31; any later moment is refused.
int64_t LastTick() { return TicksOfDay(kLastYear + 1, 1, 1) - 1; }

// January 1 of the fields' year at the fields' time of day, down to the millisecond; DayOfYear
// measures from it and TicksFromCalendar rebuilds around it.
int64_t StartOfYearSameTime(const CalendarFields& f) {
    return TicksOfDay(f.year, 1, 1) +
           (f.hour * kSecondsPerHour + f.minute * kSecondsPerMinute + f.second) * kTicksPerSecond +
           f.millisecond * kTicksPerMillisecond;
}

}  // namespace

// Splits the ticks into whole days and a remainder, converts the days to a date, then peels hours,
// minutes, seconds and milliseconds off the remainder; ticks below a millisecond are dropped.
bool CalendarFromTicks(int64_t ticks, CalendarFields* out) {
    if (ticks < 0 || ticks > LastTick()) return false;
    const int64_t days = ticks / kTicksPerDay;
    int64_t rest = ticks % kTicksPerDay;
    int64_t y;
    int m, d;
    CivilFromDays(days + kEpochDays1601, &y, &m, &d);
    out->year = uint16_t(y);
    out->month = uint16_t(m);
    out->day = uint16_t(d);
    // 1601-01-01 was a Monday.
    out->dayOfWeek = uint16_t((days + 1) % 7);
    out->hour = uint16_t(rest / (kSecondsPerHour * kTicksPerSecond));
    rest %= kSecondsPerHour * kTicksPerSecond;
    out->minute = uint16_t(rest / (kSecondsPerMinute * kTicksPerSecond));
    rest %= kSecondsPerMinute * kTicksPerSecond;
    out->second = uint16_t(rest / kTicksPerSecond);
    out->millisecond = uint16_t(rest % kTicksPerSecond / kTicksPerMillisecond);
    return true;
}

bool TicksFromCalendar(const CalendarFields& f, int64_t* out) {
    // Unlike Normalise, nothing carries here: February 30 or hour 24 is refused.
    if (f.year < kFirstYear || f.year > kLastYear || f.month < 1 || f.month > 12) return false;
    if (f.day < 1 || f.day > DaysInMonth(f.year, f.month)) return false;
    if (f.hour > 23 || f.minute > 59 || f.second > 59 || f.millisecond > 999) return false;
    *out = StartOfYearSameTime(f) - TicksOfDay(f.year, 1, 1) + TicksOfDay(f.year, f.month, f.day);
    return true;
}

// The year limits are checked after the month carry; the rest is checked through the tick sum and
// CalendarFromTicks, which refuses negative or too-late moments.
bool Normalise(CalendarFields* fields, int64_t* moment) {
    // Fields are read as signed 16-bit numbers so that 0 and negative values
    // carry backwards.
    int64_t year = int16_t(fields->year);
    int64_t month = int16_t(fields->month);
    const int64_t day = int16_t(fields->day);
    // Months 1..12 per year: 13 is January of the next year, 0 December of
    // the previous one.
    const int64_t shift = (month > 0 ? (month - 1) / kMonthsPerYear : -((kMonthsPerYear - month) / kMonthsPerYear));
    // Month 13 gives shift 1 (year + 1, month 1); month 0 gives shift -1 (year - 1, month 12);
    // month -12 gives shift -2 and month 12.
    year += shift;
    month -= shift * kMonthsPerYear;
    if (year < kFirstYear || year > kLastYear) return false;
    // The time of day carries like the day does.
    const int64_t seconds =
        int16_t(fields->hour) * kSecondsPerHour + int16_t(fields->minute) * kSecondsPerMinute + int16_t(fields->second);
    // The first of a month late in the last year plus a large day count
    // passes the 64-bit range: such a sum lies outside the calendar.
    int64_t ticks = 0;
    // Day 32 of January 2000 lands 31 days after 2000-01-01, on February 1; day 0 lands on the
    // last day of the month before.
    if (__builtin_add_overflow(TicksOfDay(year, int(month), 1), (day - 1) * kTicksPerDay, &ticks) ||
        __builtin_add_overflow(ticks, seconds * kTicksPerSecond + int64_t(fields->millisecond) * kTicksPerMillisecond,
                               &ticks))
        return false;
    CalendarFields normalised;
    // Refilling from the ticks also recomputes the day of week, which the input fields may hold
    // out of date.
    if (!CalendarFromTicks(ticks, &normalised)) return false;
    *fields = normalised;
    *moment = ticks;
    return true;
}

int64_t TicksOf1904() { return TicksOfDay(1904, 1, 1); }

// Divided rather than multiplied by 1e-7 (not exact in binary), so that whole
// seconds come out as whole numbers whatever precision the FPU works in.
double TotalSeconds(int64_t moment) { return double(moment - TicksOf1904()) / double(kTicksPerSecond); }

// Example: 1.5 seconds is 15000000 ticks after 1904-01-01; the cast truncates any fraction of a
// tick toward zero.
bool MomentFromTotalSeconds(double seconds, int64_t* moment) {
    const double ticks = seconds * double(kTicksPerSecond);
    // Range check in doubles first: the cast of an out-of-range value is undefined.
    if (!std::isfinite(ticks) || ticks < -double(TicksOf1904()) || ticks > double(LastTick() - TicksOf1904()))
        return false;
    *moment = TicksOf1904() + int64_t(ticks);
    return true;
}

// The difference from January 1 at the same time of day is counted in days, and the half day
// rounds it to the nearest whole day. February 1 is 31 days on, so it gives 32.
int DayOfYear(int64_t moment, const CalendarFields& fields) {
    return int((moment - StartOfYearSameTime(fields) + kTicksHalfDay) / kTicksPerDay) + 1;
}

// Weeks start on Sunday, and week 1 is the one holding January 1. Example: with January 1 on a
// Saturday (6), January 2 (n 1) gives (1 + 6) / 7 + 1 = 2.
int WeekOfYear(int64_t moment, const CalendarFields& fields) {
    const int n = DayOfYear(moment, fields) - 1;
    CalendarFields january = {};
    CalendarFromTicks(TicksOfDay(fields.year, 1, 1), &january);
    return (n + january.dayOfWeek) / 7 + 1;
}

// Unquoted text collects in run and is rewritten on flush; a quote flushes it before toggling, so
// quoted text is copied unchanged. Example: "dddd, MMMM d" becomes "ddd, MMM d".
std::string AbbreviatePattern(const std::string& pattern) {
    std::string out;
    std::string run;  // unquoted text waiting for its replacements
    auto flush = [&] {
        // Each match erases one letter, and the loop repeats until nothing matches, so any run of
        // four or more d or M collapses to three: "ddddd" becomes "ddd".
        for (bool changed = true; changed;) {
            changed = false;
            for (const char* from : {"dddd", "MMMM"}) {
                const size_t at = run.find(from);
                if (at != std::string::npos) {
                    run.erase(at, 1);
                    changed = true;
                }
            }
        }
        out += run;
        run.clear();
    };
    bool quoted = false;
    for (char c : pattern) {
        if (c == '\'') {
            if (!quoted) flush();
            quoted = !quoted;
            out.push_back(c);
        } else if (quoted) {
            out.push_back(c);
        } else {
            run.push_back(c);
        }
    }
    flush();
    return out;
}

// Each field takes the next position at its first letter in the pattern; fields absent from it
// take the positions left over, in month, day, year order. Example: "d/M/yyyy" gives day 0, month
// 1, year 2, and "yyyy" gives year 0, month 1, day 2.
FieldOrder OrderFromPattern(const std::string& pattern) {
    FieldOrder order{-1, -1, -1};
    int next = 0;
    for (char c : pattern) {
        int* slot = c == 'M' ? &order.month : c == 'd' ? &order.day : c == 'y' ? &order.year : nullptr;
        if (slot && *slot < 0) *slot = next++;
    }
    for (int* slot : {&order.month, &order.day, &order.year})
        if (*slot < 0) *slot = next++;
    return order;
}

// Scans for at most three tokens: runs of digits, and one run of three or more ASCII letters, kept
// as its first three letters. Shorter letter runs, later long ones and every other character are
// skipped.
bool ParseDateText(const std::string& text, const FieldOrder& order, const std::string (&monthNames)[12],
                   int currentYear, ParsedDate* out) {
    constexpr int kTokens = 3;
    constexpr size_t kMonthNameLength = 3;
    std::string tokens[kTokens];
    int found = 0;
    int monthToken = -1;
    size_t i = 0;
    while (i < text.size() && found < kTokens) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t j = i;
        if (std::isdigit(c)) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            tokens[found++] = text.substr(i, j - i);
        } else if (std::isalpha(c) && c < 0x80) {
            while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j])) &&
                   static_cast<unsigned char>(text[j]) < 0x80)
                ++j;
            // Only the first long word is taken as a month name; its slot among the tokens is kept
            // so that the other two can be told apart.
            if (j - i >= kMonthNameLength && monthToken < 0) {
                monthToken = found;
                tokens[found++] = text.substr(i, kMonthNameLength);
            }
        } else {
            j = i + 1;
        }
        i = j;
    }
    // Example: "12 Mar" gives only two tokens and fails.
    if (found < kTokens) return false;

    // Decimal value, saturating so that long digit runs cannot overflow.
    auto value = [](const std::string& digits) {
        int64_t v = 0;
        // Digits are added only while the value is below 100000000; later ones leave it unchanged,
        // so it stays below 10^9 and fits an int.
        for (char c : digits) v = v < 100000000 ? v * 10 + (c - '0') : v;
        return int(v);
    };
    auto upper = [](std::string s) {
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    std::string yearToken;
    if (monthToken < 0) {
        out->month = value(tokens[order.month]);
        out->day = value(tokens[order.day]);
        yearToken = tokens[order.year];
    } else {
        out->month = 0;
        const std::string wanted = upper(tokens[monthToken]);
        // Names match on their first three letters, ignoring case, so "mar" and "MARCH" both give
        // 3.
        for (int m = 0; m < 12 && out->month == 0; ++m)
            if (upper(monthNames[m].substr(0, kMonthNameLength)) == wanted) out->month = m + 1;
        if (out->month == 0) return false;
        const std::string* rest[2];
        int r = 0;
        for (int t = 0; t < kTokens; ++t)
            if (t != monthToken) rest[r++] = &tokens[t];
        // With the month named, only year and day remain, and the pattern's order of those two
        // decides which token is which. Example: for "M/d/yyyy" the day comes first, so "Mar 5
        // 2024" reads as day 5, year 2024.
        const bool yearFirst = order.year < order.day;
        yearToken = *rest[yearFirst ? 0 : 1];
        out->day = value(*rest[yearFirst ? 1 : 0]);
    }
    out->year = value(yearToken);
    // Years of one or two digits take the current century: "24" with currentYear 2025 gives 2024,
    // and "7" gives 2007.
    if (yearToken.size() <= 2) out->year += currentYear / 100 * 100;
    return true;
}

}  // namespace vx::date
