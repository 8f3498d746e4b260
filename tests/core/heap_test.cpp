/*
 * Exercises the runtime heap. Small requests round up to whole words, come from per-size free
 * lists and are counted in a bytes-in-use total that larger requests leave alone. An injected
 * system failure makes one request return null, and exhausting the heap runs an emergency cleanup
 * and then an exit hook. Records carry a size and a guard word before a zeroed body, and a second
 * release is refused with an assertion. The fixture routes assertions into a counter for each
 * test, then restores the previous presenter and clears the failure injection.
 */
#include "runtime/core/base/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "runtime/core/base/assertion.h"

namespace {

using namespace vx;

int g_assertions = 0;
// Counts each assertion and returns true; tests compare g_assertions with the faults they provoke.
bool CountAssertion(const char*) {
    ++g_assertions;
    return true;
}

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is global, so it is reset before each test.
        g_assertions = 0;
        previous_ = SetAssertionPresenter(CountAssertion);
    }
    void TearDown() override {
        SetAssertionPresenter(previous_);
        // 0 switches the injected failure off, also for tests that ended early on an ASSERT.
        SetHeapSystemFailureForTesting(0);
    }
    AssertionPresenter previous_ = nullptr;
};

TEST_F(HeapTest, SmallBlocksAreReusedFromTheirSizeClass) {
    void* a = RuntimeHeapAllocate(17);  // 5 words
    RuntimeHeapRelease(a, 17);
    // The block just released is the first one handed out again for its size class.
    EXPECT_EQ(a, RuntimeHeapAllocate(20));  // also 5 words: same free list
    void* b = RuntimeHeapAllocate(21);      // 6 words: another list
    EXPECT_NE(a, b);
    RuntimeHeapRelease(a, 20);
    RuntimeHeapRelease(b, 21);
}

TEST_F(HeapTest, CounterFollowsSmallRequestsOnly) {
    uint32_t start = RuntimeHeapBytesInUse();
    // A request of exactly kHeapSmallMaxBytes is still small and adds its full size; one byte more
    // adds nothing.
    void* small = RuntimeHeapAllocate(kHeapSmallMaxBytes);
    EXPECT_EQ(start + kHeapSmallMaxBytes, RuntimeHeapBytesInUse());
    void* large = RuntimeHeapAllocate(kHeapSmallMaxBytes + 1);
    EXPECT_EQ(start + kHeapSmallMaxBytes, RuntimeHeapBytesInUse());
    // Writing every byte checks that the large block really has that size.
    std::memset(large, 0xAB, kHeapSmallMaxBytes + 1);
    RuntimeHeapRelease(large, kHeapSmallMaxBytes + 1);
    RuntimeHeapRelease(small, kHeapSmallMaxBytes);
    EXPECT_EQ(start, RuntimeHeapBytesInUse());
}

TEST_F(HeapTest, CarvedBlocksDoNotOverlap) {
    // Enough blocks to span several chunks; each is filled with its own
    // pattern and checked after all were written.
    constexpr int kCount = 2000;
    static uint8_t* blocks[kCount];
    for (int i = 0; i < kCount; ++i) {
        // Sizes cycle 4, 8, ..., 240 bytes, and the fill byte is the block's index modulo 256.
        size_t n = 4 + (i % 60) * 4;
        blocks[i] = static_cast<uint8_t*>(RuntimeHeapAllocate(n));
        ASSERT_NE(nullptr, blocks[i]);
        std::memset(blocks[i], i & 0xFF, n);
    }
    for (int i = 0; i < kCount; ++i) {
        size_t n = 4 + (i % 60) * 4;
        // A block overlapping a later one would show that block's fill byte here.
        for (size_t k = 0; k < n; ++k) ASSERT_EQ(uint8_t(i & 0xFF), blocks[i][k]) << "block " << i;
        RuntimeHeapRelease(blocks[i], n);
    }
}

TEST_F(HeapTest, SystemFailureReturnsNullAndLosesNothing) {
    void* kept = RuntimeHeapAllocate(1000);
    std::memset(kept, 0x5A, 1000);
    // With 1 set, the first 5000-byte request returns null and the identical one after it
    // succeeds.
    SetHeapSystemFailureForTesting(1);
    EXPECT_EQ(nullptr, RuntimeHeapAllocate(5000));
    void* after = RuntimeHeapAllocate(5000);
    EXPECT_NE(nullptr, after);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(0x5A, static_cast<uint8_t*>(kept)[i]);
    RuntimeHeapRelease(after, 5000);
    RuntimeHeapRelease(kept, 1000);
}

TEST_F(HeapTest, RecordsCarryTheGuardAndRefuseADoubleRelease) {
    auto* record = static_cast<uint32_t*>(RuntimeAllocateRecord(12));
    // The size sits two words before the body and the guard just before it; the 12-byte body is
    // zero.
    EXPECT_EQ(12u, record[-2]);
    EXPECT_EQ(kRecordGuard, record[-1]);
    EXPECT_EQ(0u, record[0] | record[1] | record[2]);
    RuntimeReleaseRecord(record);
    // The free-list link overlays the guard where pointers are 8 bytes.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(kRecordGuardReleased, record[-1]);
    }
    EXPECT_EQ(0, g_assertions);

    // The second release asserts and leaves the free list alone: two
    // allocations of the same size then get two different blocks.
    RuntimeReleaseRecord(record);
    // Exactly one assertion, for the second release.
    EXPECT_EQ(1, g_assertions);
    void* first = RuntimeAllocateRecord(12);
    void* second = RuntimeAllocateRecord(12);
    // Had the block gone onto the free list twice, both allocations would return it.
    EXPECT_NE(first, second);
    RuntimeReleaseRecord(first);
    RuntimeReleaseRecord(second);
}

// Thrown by the exit hook so that control comes back to EXPECT_THROW instead of the process
// ending.
struct OutOfMemory : std::runtime_error {
    OutOfMemory() : std::runtime_error("out of memory") {}
};
int g_cleanups = 0;

TEST_F(HeapTest, ExhaustionRunsTheEmergencyCleanupAndEnds) {
    g_cleanups = 0;
    SetEmergencyCleanup([] { ++g_cleanups; });
    SetOutOfMemoryExitForTesting([] { throw OutOfMemory(); });
    SetHeapSystemFailureForTesting(1);
    // A 100000-byte request with the system failing: the cleanup runs once, then the exit hook
    // throws.
    EXPECT_THROW(RuntimeHeapAllocateOrDie(100000), OutOfMemory);
    EXPECT_EQ(1, g_cleanups);
    EXPECT_EQ(1, g_assertions);  // large requests also assert
    SetEmergencyCleanup(nullptr);
    SetOutOfMemoryExitForTesting(nullptr);
}

TEST(AssertionMessage, HasCodeModuleAndLine) {
    char buffer[256];
    FormatAssertionMessage(buffer, 4, "string", 90);
    EXPECT_STREQ(
        "Failed Assertion: 4\nPress OK to Continue\nPress Cancel to Quit.\n\n"
        "Please report what caused this error\nalong with the information below.\n\n string : 90",
        buffer);
    FormatAssertionMessage(buffer, 0x18000, "objects", 471);  // the code is shown as 16 bits
    // Only the low 16 bits of 0x18000 count, and 0x8000 read as a signed 16-bit value is -32768.
    EXPECT_NE(nullptr, std::strstr(buffer, "Failed Assertion: -32768\n"));
}

}  // namespace
