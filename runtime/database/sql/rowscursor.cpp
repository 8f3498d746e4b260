#include "runtime/database/sql/rowscursor.h"

#include <algorithm>

namespace vx {
namespace db {
namespace sql {

bool RowsCursor::move(long to) {
    leaving();
    pos_ = std::max(-1L, std::min(to, long(rowCount())));
    return onRow();
}

}  // namespace sql
}  // namespace db
}  // namespace vx
