#include "runtime/net/socketevents.h"

namespace vx::net {

uint32_t PendingEvents::takeNext() {
    // For example, flags 12 returns 4 (DataAvailable) and leaves 8 pending.
    static constexpr EventFlag kOrder[] = {kEventConnected, kEventError, kEventDataAvailable, kEventSendComplete};
    for (EventFlag e : kOrder) {
        if (flags_ & e) {
            flags_ &= ~uint32_t(e);
            return e;
        }
    }
    return 0;
}

}  // namespace vx::net
