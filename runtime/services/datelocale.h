// What Date objects take from the system: the clock and the user's locale
// (date and time texts, the short-date pattern, month names). The target
// build asks Win32; the native build has a fixed English locale and the C
// library's clock, for tests of the platform-free parts.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/services/datecalc.h"

namespace vx::date {

enum DateText : int32_t {
    kShortDate = 0,
    kLongDate = 1,
    kAbbreviatedDate = 2,
    kShortTime = 3,
    kLongTime = 4,
};

// Now, as local ticks since 1601.
int64_t CurrentLocalMoment();
// The year of the system (UTC) time.
int CurrentSystemYear();
// The locale's text for the moment of `fields`; empty for another kind.
std::string FormatDateText(int32_t kind, const CalendarFields& fields);
std::string ShortDatePattern();
void MonthNames(std::string (&names)[12]);

}  // namespace vx::date
