/*
 * Reports a broken store invariant with its source location on standard error, then aborts.
 */
#include "runtime/database/store/invariants.h"

#include <cstdio>
#include <cstdlib>

namespace vx {
namespace db {

void invariantBroken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: database invariant broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace db
}  // namespace vx
