/*
 * Supplies the clock and a fixed English locale from the C library. Moments are built from time()
 * plus the local offset, and the texts come from fixed printf formats using English month and day
 * names.
 */
#include <cstdio>
#include <ctime>

#include "runtime/services/datelocale.h"

namespace vx::date {

namespace {

constexpr int64_t kUnixEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

// Whole seconds only: the local offset is added to the UTC seconds, and the sum is moved to the
// 1601 origin before it is scaled to ticks.
int64_t CurrentLocalMoment() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (int64_t(now) + int64_t(local.tm_gmtoff) + kUnixEpochSeconds) * kTicksPerSecond;
}

int CurrentSystemYear() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc.tm_year + 1900;
}

std::string FormatDateText(int32_t kind, const CalendarFields& f) {
    char buffer[256];
    // Midnight and noon show as 12: hour 0 gives 12 AM, and hour 14 gives 2 PM.
    const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    const char* ampm = f.hour < 12 ? "AM" : "PM";
    switch (kind) {
        case kShortDate:
            std::snprintf(buffer, sizeof buffer, "%d/%d/%04d", f.month, f.day, f.year);
            break;
        case kLongDate:
            // Example: 2024-03-05 gives "Tuesday, March 05, 2024". The modulo keeps the table
            // indexes in range for any field values.
            std::snprintf(buffer, sizeof buffer, "%s, %s %02d, %04d", kDays[f.dayOfWeek % 7],
                          kMonths[(f.month + 11) % 12], f.day, f.year);
            break;
        case kAbbreviatedDate:
            std::snprintf(buffer, sizeof buffer, "%.3s, %.3s %02d, %04d", kDays[f.dayOfWeek % 7],
                          kMonths[(f.month + 11) % 12], f.day, f.year);
            break;
        case kShortTime:
            std::snprintf(buffer, sizeof buffer, "%d:%02d %s", hour12, f.minute, ampm);
            break;
        case kLongTime:
            std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", hour12, f.minute, f.second, ampm);
            break;
        default:
            return std::string();
    }
    return buffer;
}

// Month first, matching the kShortDate text above.
std::string ShortDatePattern() { return "M/d/yyyy"; }

void MonthNames(std::string (&names)[12]) {
    for (int i = 0; i < 12; ++i) names[i] = kMonths[i];
}

}  // namespace vx::date
