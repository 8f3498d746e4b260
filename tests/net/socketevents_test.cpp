/*
 * Tests the set of pending socket events. note records a flag, takeNext returns the next pending
 * flag or zero, and any reports whether something is still pending. Events come out in a fixed
 * order whatever order they were noted in.
 */
#include "runtime/net/socketevents.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::net {
namespace {

std::vector<uint32_t> Drain(PendingEvents& p) {
    std::vector<uint32_t> order;
    // The guard of 8 ends the loop even if takeNext never returns zero, so a fault fails the test
    // instead of hanging it.
    for (int guard = 0; guard < 8; ++guard) {
        uint32_t e = p.takeNext();
        if (!e) break;
        order.push_back(e);
    }
    return order;
}

TEST(PendingEvents, RaisesInTheFixedOrderWhateverTheNotingOrder) {
    struct Case {
        std::vector<EventFlag> noted;
        std::vector<uint32_t> raised;
    };
    // Every case expects Connected, Error, DataAvailable, SendComplete in that order. A flag noted
    // twice comes out once.
    const Case cases[] = {
        {{kEventSendComplete, kEventDataAvailable, kEventError, kEventConnected},
         {kEventConnected, kEventError, kEventDataAvailable, kEventSendComplete}},
        {{kEventDataAvailable, kEventConnected}, {kEventConnected, kEventDataAvailable}},
        {{kEventDataAvailable, kEventDataAvailable}, {kEventDataAvailable}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        PendingEvents p;
        for (EventFlag e : c.noted) p.note(e);
        EXPECT_EQ(Drain(p), c.raised);
        EXPECT_FALSE(p.any());
    }
}

TEST(PendingEvents, AnEventNotedWhileRaisingComesAfterTheCurrentOne) {
    PendingEvents p;
    p.note(kEventDataAvailable);
    EXPECT_EQ(p.takeNext(), kEventDataAvailable);
    // The DataAvailable handler writes and the write completes at once.
    p.note(kEventSendComplete);
    // DataAvailable was noted after SendComplete, yet it is taken first: the fixed order decides,
    // not the noting order.
    p.note(kEventDataAvailable);
    EXPECT_EQ(Drain(p), (std::vector<uint32_t>{kEventDataAvailable, kEventSendComplete}));
}

}  // namespace
}  // namespace vx::net
