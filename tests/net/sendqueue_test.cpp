/*
 * Tests a queue of outgoing bytes that holds string handles and is emptied from the front by
 * partial sends. Tests append strings, release their own handle, and check that
 * front/frontSize/drop return every byte in order, that the string's reference count shows when
 * the queue holds it, and how drop and clear behave past the end.
 */
#include "runtime/net/sendqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::net {
namespace {

StringHandle Make(const std::string& bytes) { return NewString(bytes.data(), int32_t(bytes.size())); }

// Everything the queue holds, taken from the front in pieces of at most `step`.
std::string Drain(SendQueue& q, size_t step) {
    // Takes at most `step` bytes, but never more than the front piece, so a large step still
    // drains one piece at a time.
    std::string out;
    while (!q.empty()) {
        const size_t n = std::min(step, q.frontSize());
        out.append(q.front(), n);
        q.drop(n);
    }
    return out;
}

TEST(SendQueue, SendsEveryWriteInOrderWhateverTheSizesAndSteps) {
    // Small writes are copied together, large ones kept by reference;
    // partial sends cut pieces anywhere.
    const std::vector<size_t> sizes = {1, 5, 100000, 3, 40000, 70000, 16 << 10, (16 << 10) - 1, 2};
    // A 1 MB step takes each piece whole; 4096 and 7 cut pieces at many offsets, including inside
    // writes.
    for (size_t step : {size_t(1) << 20, size_t(4096), size_t(7)}) {
        SendQueue q;
        std::string expect;
        for (size_t i = 0; i < sizes.size(); ++i) {
            std::string bytes(sizes[i], '\0');
            // Each write gets its own letter sequence, so reordered or repeated bytes change
            // `expect`.
            for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char('a' + (i * 7 + k) % 26);
            StringHandle s = Make(bytes);
            ASSERT_TRUE(q.append(s));
            // The queue keeps its own reference, so the test's handle can be released right after
            // appending.
            RuntimeUnlockString(s);
            expect += bytes;
        }
        EXPECT_EQ(q.size(), expect.size());
        EXPECT_EQ(Drain(q, step), expect) << "step " << step;
        EXPECT_EQ(q.size(), 0u);
    }
}

TEST(SendQueue, HoldsALargeStringUntilItIsSentOrCleared) {
    const std::string bytes(100000, 'z');
    StringHandle s = Make(bytes);
    {
        SendQueue q;
        q.append(s);
        // Two references, the test's and the queue's; the next check shows the queue points at the
        // string's own bytes.
        EXPECT_EQ(s->refCount, 2);
        EXPECT_EQ(q.front(), StringBytes(s));  // no copy
        q.drop(99999);
        // A partial drop keeps the reference until the last byte goes.
        EXPECT_EQ(s->refCount, 2);
        q.drop(1);
        EXPECT_EQ(s->refCount, 1);
        q.append(s);
        // A null append adds no bytes: the size stays 100000.
        q.append(nullptr);
        EXPECT_EQ(q.size(), bytes.size());
        q.clear();
        EXPECT_EQ(s->refCount, 1);
        q.append(s);
    }
    // The queue's destruction lets go too.
    EXPECT_EQ(s->refCount, 1);
    RuntimeUnlockString(s);
}

TEST(SendQueue, DroppingMoreThanHeldEmptiesIt) {
    SendQueue q;
    StringHandle s = Make("abc");
    q.append(s);
    q.append(s);
    RuntimeUnlockString(s);
    // Four bytes cross the first "abc", leaving "bc" of the second.
    q.drop(4);
    EXPECT_EQ(std::string(q.front(), q.frontSize()), "bc");
    q.drop(100);
    EXPECT_TRUE(q.empty());
    // An empty queue reports a null front.
    EXPECT_EQ(q.front(), nullptr);
}

}  // namespace
}  // namespace vx::net
