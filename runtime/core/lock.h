// A process-wide lock: a critical section on Windows, a mutex elsewhere (the
// native build used for fast tests). Statically constructed locks are ready
// at once; Init() is still called at start-up, as the runtime's main routine
// initialises its heap and string locks explicitly.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace vx {

class RuntimeLock {
public:
    RuntimeLock() { Init(); }
    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

    void Init() {
#ifdef _WIN32
        if (!initialised_) {
            InitializeCriticalSection(&section_);
            initialised_ = true;
        }
#endif
    }
    void Enter() {
#ifdef _WIN32
        EnterCriticalSection(&section_);
#else
        mutex_.lock();
#endif
    }
    void Leave() {
#ifdef _WIN32
        LeaveCriticalSection(&section_);
#else
        mutex_.unlock();
#endif
    }

private:
#ifdef _WIN32
    CRITICAL_SECTION section_;
    bool initialised_ = false;
#else
    std::recursive_mutex mutex_;
#endif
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
