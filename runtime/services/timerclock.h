// The time arithmetic of timers, on the system's 32-bit millisecond tick
// count, which wraps about every 49.7 days: elapsed time is the unsigned
// difference of two readings, so a wrap between them changes nothing.
#pragma once

#include <cstdint>

namespace vx::timers {

constexpr int32_t kModeOff = 0;
constexpr int32_t kModeSingle = 1;
constexpr int32_t kModeMultiple = 2;
constexpr int32_t kDefaultPeriod = 1000;

// A period as stored: at least 1 millisecond.
int32_t StoredPeriod(int32_t requested);

// An armed timer whose period changed runs again for what remains of the new
// period since it last started or fired: `delay` milliseconds from `now`. A
// timer that is due now fires at once (1 ms); a single timer that is
// overdue fires at once too, and its pending system timer is stopped first
// when time has passed since the last tick; an overdue multiple timer waits
// one whole period.
struct Restart {
    uint32_t delay;
    bool stopPending;
};
Restart RestartForNewPeriod(int32_t mode, int32_t period, uint32_t lastTick, uint32_t now);

}  // namespace vx::timers
