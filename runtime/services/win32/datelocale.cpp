/*
 * Bridges the portable date code to the Windows locale functions for the user's default locale. It
 * reads the local clock as a 64-bit file time and the UTC year, formats calendar fields as date or
 * time text, and fetches locale patterns and month names. A failing Windows call gives an empty
 * string.
 */
#include <windows.h>

#include "runtime/services/datelocale.h"

namespace vx::date {

namespace {

constexpr int kTextBuffer = 256;
constexpr int kPatternBuffer = 80;

SYSTEMTIME ToSystemTime(const CalendarFields& f) {
    SYSTEMTIME st;
    st.wYear = f.year;
    st.wMonth = f.month;
    st.wDayOfWeek = f.dayOfWeek;
    st.wDay = f.day;
    st.wHour = f.hour;
    st.wMinute = f.minute;
    st.wSecond = f.second;
    st.wMilliseconds = f.millisecond;
    return st;
}

// Returns the locale string for an item. It gives an empty string when GetLocaleInfoA fails, which
// includes a value too long for the 80-character buffer.
std::string LocaleInfo(LCTYPE type) {
    char buffer[kPatternBuffer] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer) <= 0) return std::string();
    return buffer;
}

}  // namespace

int64_t CurrentLocalMoment() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    FileTimeToLocalFileTime(&utc, &local);
    // Joins the two 32-bit halves into one count of 100-nanosecond intervals since 1601, shifted
    // to local time.
    return int64_t(uint64_t(local.dwHighDateTime) << 32 | local.dwLowDateTime);
}

int CurrentSystemYear() {
    SYSTEMTIME st;
    GetSystemTime(&st);
    return st.wYear;
}

std::string FormatDateText(int32_t kind, const CalendarFields& fields) {
    const SYSTEMTIME st = ToSystemTime(fields);
    char buffer[kTextBuffer] = {};
    int n = 0;
    switch (kind) {
        case kShortDate:
            n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, sizeof buffer);
            break;
        case kLongDate:
            n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, buffer, sizeof buffer);
            break;
        case kAbbreviatedDate: {
            // The abbreviated form has no Windows flag of its own, so its pattern is derived from
            // the locale's long-date pattern and passed explicitly.
            const std::string pattern = AbbreviatePattern(LocaleInfo(LOCALE_SLONGDATE));
            n = GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, pattern.c_str(), buffer, sizeof buffer);
            break;
        }
        case kShortTime:
            n = GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buffer, sizeof buffer);
            break;
        case kLongTime:
            n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer);
            break;
        default:
            return std::string();
    }
    return n > 0 ? std::string(buffer) : std::string();
}

std::string ShortDatePattern() { return LocaleInfo(LOCALE_SSHORTDATE); }

void MonthNames(std::string (&names)[12]) {
    // Relies on the twelve month-name items following LOCALE_SMONTHNAME1 in order. A name that
    // cannot be read stays empty.
    for (int i = 0; i < 12; ++i) names[i] = LocaleInfo(LOCALE_SMONTHNAME1 + i);
}

}  // namespace vx::date
