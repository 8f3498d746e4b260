#include "runtime/services/timerclock.h"

namespace vx::timers {

int32_t StoredPeriod(int32_t requested) { return requested <= 0 ? 1 : requested; }

Restart RestartForNewPeriod(int32_t mode, int32_t period, uint32_t lastTick, uint32_t now) {
    const uint32_t elapsed = now - lastTick;
    const int64_t remaining = int64_t(period) - int64_t(elapsed);
    Restart restart = {uint32_t(remaining > 0 ? remaining : 0), false};
    if (remaining > 0) return restart;
    // A delay of 0 would be raised to the system's minimum; say what is meant.
    // A timer due right now fires now, in either mode.
    if (mode == kModeMultiple) {
        restart.delay = remaining == 0 ? 1 : uint32_t(period);
    } else {
        restart.delay = 1;
        restart.stopPending = elapsed > 0;
    }
    return restart;
}

}  // namespace vx::timers
