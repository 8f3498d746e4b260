// The bytes DatabaseCursorField.NativeValue gives: a value in the form the
// database file stores it (FORMAT.md), without the record's framing, so
// they are the same on every platform and compare like the stored values.
//   smallint  2 bytes, integer 4 bytes: big-endian two's complement
//   float     4 bytes, double 8 bytes: IEEE, big-endian
//   boolean   1 byte, 0 or 1
//   date, time the 6 stored bytes (year with its top bit inverted,
//             big-endian, month, day, 0, 0; hour, minute, second,
//             microseconds as a 24-bit big-endian count)
//   char, binary, long varchar, long varbinary: the bytes themselves (no
//             length; long values read whole, not their blob reference)
//   null      no bytes
// Values a query computes (count, sum, avg, ...) take the form of their type.
#pragma once

#include <string>

#include "runtime/database/store/value.h"

namespace vx {
namespace db {
namespace sql {

std::string NativeBytes(const Value& value);

}  // namespace sql
}  // namespace db
}  // namespace vx
