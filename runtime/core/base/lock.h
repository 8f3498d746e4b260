// A process-wide lock for the runtime's short critical sections: the heap's
// free lists and the string reference counts. Those sections are a few
// instructions long and run several times for every string the runtime
// makes, so the lock is a test-and-set word: taking and leaving a free lock
// costs one atomic exchange and a plain store (a system critical section
// costs about three times as much under Wine). A contended lock spins
// briefly, then yields the processor to the holder. Not recursive.
#pragma once

#include <atomic>

#include "runtime/core/base/platform.h"

namespace vx {

class RuntimeLock {
public:
    RuntimeLock() = default;
    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

    // The lock is free from construction. Init() puts it in its free state;
    // start-up calls it for the heap and string locks before a second
    // thread exists.
    void Init() { locked_.store(false, std::memory_order_release); }

    void Enter() {
        if (!locked_.exchange(true, std::memory_order_acquire)) return;
        for (int spins = 0;; ++spins) {
            while (locked_.load(std::memory_order_relaxed)) {
                if (spins < kSpinsBeforeYield) {
                    ++spins;
                    SpinPause();
                } else {
                    GiveWay();
                }
            }
            if (!locked_.exchange(true, std::memory_order_acquire)) return;
        }
    }

    void Leave() { locked_.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 100;

    static void SpinPause() {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }
    static void GiveWay() { platform::GiveWay(); }

    std::atomic<bool> locked_{false};
};

class LockGuard {
public:
    explicit LockGuard(RuntimeLock& lock) : lock_(lock) { lock_.Enter(); }
    ~LockGuard() { lock_.Leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    RuntimeLock& lock_;
};

}  // namespace vx
