#include "runtime/core/win32/abandonguard.h"

namespace vx {
namespace {

// The innermost guard of this thread; each links to the one outside it.
thread_local AbandonGuard* t_innermost = nullptr;

}  // namespace

AbandonGuard::AbandonGuard(Routine onAbandon, void* context)
    : outer_(t_innermost), onAbandon_(onAbandon), context_(context) {
    t_innermost = this;
}

AbandonGuard::~AbandonGuard() {
    // Guards end innermost first; one that a jump already ran is no longer
    // in the list.
    if (t_innermost == this) t_innermost = outer_;
}

void RunAbandonGuards(uintptr_t stack) {
    // The stack grows down: guards at lower addresses belong to deeper frames.
    while (t_innermost && uintptr_t(t_innermost) < stack) {
        AbandonGuard* guard = t_innermost;
        t_innermost = guard->outer_;
        guard->onAbandon_(guard->context_);
    }
}

}  // namespace vx
