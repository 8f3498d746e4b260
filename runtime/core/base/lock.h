// The runtime's one kind of lock, and who owns what. The UI thread runs
// compiled code, every event handler and the event loop; further threads
// exist only where the application starts them (Thread objects) or a
// subsystem documents a worker of its own. What those threads share with
// the UI thread is guarded by these locks: the heap's free lists and the
// string reference counts (RuntimeLock), and the graphics system (OwnerLock,
// re-entrant for the thread that holds it). Everything else belongs to the
// UI thread.
//
// RuntimeLock: a process-wide lock for the runtime's short critical
// sections: the heap's free lists and the string reference counts. Those sections are a few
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
        EnterContended();
    }

    void Leave() { locked_.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 100;

    // Out of line, so that the free lock's path inlined into its callers
    // keeps them small: no registers saved for the spinning.
    __attribute__((noinline)) void EnterContended() {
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

    static void SpinPause() {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }
    static void GiveWay() { platform::GiveWay(); }

    std::atomic<bool> locked_{false};
};

// Re-entrant for the thread that holds it: a drawing routine may call
// another while it owns the graphics system.
class OwnerLock {
public:
    void Enter() {
        const uint32_t self = platform::CurrentThreadId();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        lock_.Enter();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    void Leave() {
        if (--depth_ != 0) return;
        owner_.store(0, std::memory_order_relaxed);
        lock_.Leave();
    }

private:
    RuntimeLock lock_;
    std::atomic<uint32_t> owner_{0};
    int32_t depth_ = 0;
};

template <typename Lock>
class ScopedLock {
public:
    explicit ScopedLock(Lock& lock) : lock_(lock) { lock_.Enter(); }
    ~ScopedLock() { lock_.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lock& lock_;
};

using LockGuard = ScopedLock<RuntimeLock>;

}  // namespace vx
