// Checks of the store's own invariants in debug builds (NDEBUG unset): a
// broken one names itself on standard error and aborts. They guard this
// code's bookkeeping (pins, journaling, key order), never the bytes of a
// file, which are untrusted input and answer a "corrupt database" status;
// nor are they the runtime's assertion dialogs, which are product
// behaviour. Release builds compile them away.
#pragma once

namespace vx {
namespace db {

[[noreturn]] void invariantBroken(const char* what, const char* file, int line);

}  // namespace db
}  // namespace vx

#ifndef NDEBUG
#define VX_DB_INVARIANT(condition, what) \
    ((condition) ? void(0) : ::vx::db::invariantBroken(what, __FILE__, __LINE__))
#else
#define VX_DB_INVARIANT(condition, what) void(0)
#endif
