/*
 * Tests two helpers from vx::timers: how a requested period is stored, and what delay a running
 * timer gets when its period changes. Each test feeds a table of cases and names the failing row.
 */
#include "runtime/services/timerclock.h"

#include <gtest/gtest.h>

namespace {

using namespace vx::timers;

// Zero, negative and INT32_MIN requests are all stored as 1 ms; positive periods up to INT32_MAX
// are kept.
TEST(TimerClock, PeriodsBelowOneMillisecondAreStoredAsOne) {
    const struct {
        int32_t requested, stored;
    } cases[] = {{0, 1}, {-1, 1}, {INT32_MIN, 1}, {1, 1}, {250, 250}, {INT32_MAX, INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(c.stored, StoredPeriod(c.requested)) << c.requested;
}

// Elapsed is now minus lastTick in unsigned arithmetic, so beforeWrap plus 356 leaves 144 of 500.
// A due multiple timer gets delay 1; an overdue one gets a whole period. A due or overdue single
// timer gets delay 1 and a pending stop.
TEST(TimerClock, NewPeriodCountsFromTheLastTickAcrossTheCounterWrap) {
    const uint32_t beforeWrap = 0xFFFFFF00u;  // 256 ms before the counter wraps
    const struct {
        const char* what;
        int32_t mode, period;
        uint32_t lastTick, now;
        uint32_t delay;
        bool stopPending;
    } cases[] = {
        {"time left", kModeMultiple, 500, 1000, 1200, 300, false},
        {"time left across the wrap", kModeMultiple, 500, beforeWrap, beforeWrap + 356, 144, false},
        {"exactly due, multiple: fires now", kModeMultiple, 500, 1000, 1500, 1, false},
        {"exactly due across the wrap, multiple: fires now", kModeMultiple, 500, beforeWrap, beforeWrap + 500, 1,
         false},
        {"exactly due, single: fires now", kModeSingle, 500, 1000, 1500, 1, true},
        {"overdue multiple: a whole period", kModeMultiple, 100, beforeWrap, 4000, 100, false},
        {"overdue single fires at once", kModeSingle, 100, 1000, 5000, 1, true},
        {"overdue single across the wrap", kModeSingle, 100, beforeWrap, 50, 1, true},
        {"single with time left", kModeSingle, 300, beforeWrap, beforeWrap + 100, 200, false},
    };
    for (const auto& c : cases) {
        const Restart r = RestartForNewPeriod(c.mode, c.period, c.lastTick, c.now);
        EXPECT_EQ(c.delay, r.delay) << c.what;
        EXPECT_EQ(c.stopPending, r.stopPending) << c.what;
    }
}

}  // namespace
