/*
 * RecordCursor's default helpers: field lookup by a name scan using namesEqual, and a field's text
 * through formatValue of value().
 */
#include "runtime/database/sql/engine.h"

#include "runtime/database/sql/valuetext.h"
#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace sql {

int RecordCursor::fieldIndex(const std::string& name) const {
    for (int i = 0; i < fieldCount(); ++i)
        if (namesEqual(fieldName(i), name)) return i;
    return -1;
}

std::string RecordCursor::text(int index) const { return formatValue(value(index)); }

}  // namespace sql
}  // namespace db
}  // namespace vx
