// The rows of a record cursor that a WHERE condition matches, for engines
// that hand over a whole table and leave conditions to the front end. The
// condition's columns are found among the cursor's fields by name (a table
// name, when written, must be the cursor's table); literals are read as the
// field's type and compared as the built-in engine compares them. Moves skip
// the rows that do not match; edit, setField, update and deleteRecord act on
// the row the filtered cursor stands on.
#pragma once
#include <memory>
#include <string>

#include "runtime/database/sql/engine.h"

namespace vx {
namespace db {
namespace sql {

// Null, with the front end's error code and text set, when the condition
// names a column the cursor lacks or holds a literal its column cannot take.
std::unique_ptr<RecordCursor> FilterRows(std::unique_ptr<RecordCursor> rows, const std::string& table,
                                         const Condition& where, int& errorCode, std::string& errorMessage);

}  // namespace sql
}  // namespace db
}  // namespace vx
