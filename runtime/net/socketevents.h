// A connection's states and its pending events. Events are noted as flags
// while the network layer works and raised later in one fixed order:
// Connected, Error, DataAvailable, SendComplete. Raising takes one flag at
// a time, so a handler that notes new events (a write that completes, data
// that a poll received) gets them raised after it returns, in order, and
// never inside itself.
#pragma once

#include <cstdint>

namespace vx::net {

enum ConnectionState : int32_t {
    kStateClosed = 0,
    kStatePeerClosed = 1,
    kStateConnecting = 4,
    kStateConnected = 5,
};

enum EventFlag : uint32_t {
    kEventConnected = 1,
    kEventError = 2,
    kEventDataAvailable = 4,
    kEventSendComplete = 8,
};

class PendingEvents {
public:
    void note(EventFlag e) { flags_ |= e; }
    bool any() const { return flags_ != 0; }
    uint32_t flags() const { return flags_; }
    void clear() { flags_ = 0; }
    // Clears and returns the first pending event in raising order; 0 for none.
    uint32_t takeNext();

private:
    uint32_t flags_ = 0;
};

}  // namespace vx::net
