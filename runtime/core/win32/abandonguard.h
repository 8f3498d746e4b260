// Work a runtime frame must do even when a language exception leaves it.
// Such exceptions jump from the raise to a handler in compiled code or to
// the loop's recovery point, over the C++ frames between, without running
// their destructors. A frame that calls into compiled code while it holds
// something (a use count, a busy flag, a reference) keeps an AbandonGuard
// on its stack: when a jump abandons the frame, the guard's routine runs
// first (innermost guard first); when the frame returns normally, the guard
// goes away without running. Routines run on the abandoned stack before the
// jump, so they must not raise; references are best released with
// DeferRelease.
#pragma once

#include <cstdint>

namespace vx {

class AbandonGuard {
public:
    using Routine = void (*)(void* context);
    AbandonGuard(Routine onAbandon, void* context);
    ~AbandonGuard();
    AbandonGuard(const AbandonGuard&) = delete;
    AbandonGuard& operator=(const AbandonGuard&) = delete;

private:
    friend void RunAbandonGuards(uintptr_t stack);
    AbandonGuard* outer_;
    Routine onAbandon_;
    void* context_;
};

// Runs and forgets this thread's guards that live below `stack` (the frames
// a jump to `stack` abandons).
void RunAbandonGuards(uintptr_t stack);

}  // namespace vx
